# docs/script-commands.md is what "hotool script table --markdown" prints from the command tables the game
# registers: a command added, removed or changed without regenerating the file fails here. To regenerate,
# from the source folder: build/hotool script table --markdown > docs/script-commands.md
execute_process(COMMAND ${HOTOOL} script table --markdown RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "hotool script table --markdown: exit ${rc}\n${err}")
endif()
file(READ ${SOURCE_DIR}/docs/script-commands.md committed)
if(NOT out STREQUAL committed)
  file(WRITE ${WORK_DIR}/script-commands.md "${out}")
  message(FATAL_ERROR "docs/script-commands.md is out of date (the generated text is in "
                      "${WORK_DIR}/script-commands.md); regenerate it from the source folder with\n"
                      "  build/hotool script table --markdown > docs/script-commands.md")
endif()
# The reference holds the rows of the main table and of the mini-games' tables.
# Each row says what it does; a '|' in a sentence is escaped, so that it stays in its cell.
foreach(row "| `hide` | command | `e` | `hide ELEMENT`: makes the element"
            "| `on_click` | element event | `*B` | `on_click POINTER { ... }`: "
            "| `include` | include | `x` | `include NAME`: " "| `drop_side` | command | `e*` | `drop_side "
            "`&&` or `\\|\\|` (`&&` binds tighter)")
  string(FIND "${out}" "${row}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "hotool script table --markdown: row '${row}' missing")
  endif()
endforeach()
