# Nine common mistakes of a game author, each made in its own copy of the sample game: "hotool check" names
# each (the file, the line where the reader knows it, and what is wrong), the game's log names each, and the
# two that cannot play (an unknown start scene, a scene list naming a missing file) make the game exit with a
# failure status and the reason on standard error. The untouched sample checks clean.
#
# Lines follow from the sample's own files: in room.script "set_tooltip $lantern lantern_tip" is line 8,
# "hide $note" line 12, and "action glow_box $box {" opens at line 41 and closes at line 49; in room.scene the
# lantern begins at line 15 ("O lantern") and its x key "K 0 640" is line 24. The rooms are the content "hollow", which the game builds once the
# player has typed a name on the start screen (the content "main") and started (lib/Demo.cmake); the start
# screen's scene is data/start/start/start.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/tests/cli/lib/Demo.cmake)
include(${SOURCE_DIR}/tests/cli/lib/Lines.cmake)
set(sample ${SOURCE_DIR}/samples/demo)
set(room data/main/scenes/room)
set(start data/start/start)
demo_add_frames(start_input -${DEMO_SPLASH_FRAMES} ${DEMO_START_INPUT})
string(REPLACE ";" "\n" start_input "${start_input}")
math(EXPR frames "160 + ${DEMO_START_SHIFT} - ${DEMO_SPLASH_FRAMES}")

# The sample itself: nothing to say, exit 0.
execute_process(COMMAND ${HOTOOL} check ${sample} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "hotool check of the sample: exit ${rc}\n${out}${err}")
endif()

# replace_in(FILE FROM TO): FROM must be in the copy's FILE once; it becomes TO.
function(replace_in file from to)
  file(READ ${file} text)
  string(FIND "${text}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${file} does not hold '${from}'")
  endif()
  string(REPLACE "${from}" "${to}" text "${text}")
  file(WRITE ${file} "${text}")
endfunction()

function(expect_in what text part)
  string(FIND "${text}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${what} does not name '${part}':\n${text}")
  endif()
endfunction()

# mistake(NAME CHECK_STATUS GAME_STATUS "CHECK_PART" "LOG_PART"): the copy WORK_DIR/NAME, already broken by the
# caller, is checked and played.
function(mistake name checkStatus gameStatus checkPart logPart)
  set(game ${WORK_DIR}/${name})
  execute_process(COMMAND ${HOTOOL} check ${game} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL checkStatus)
    message(FATAL_ERROR "hotool check (${name}): exit ${rc}, expected ${checkStatus}\n${out}${err}")
  endif()
  expect_in("hotool check (${name})" "${out}" "${checkPart}")
  # The game, past the splash, starting the rooms; without HO_LOG_FILE its log is the state folder's log.txt.
  file(WRITE ${WORK_DIR}/${name}.txt "${start_input}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2
                          XDG_DATA_HOME=${WORK_DIR}/${name}-state HO_FIXED_FRAME_MS=16 HO_QUIT_AFTER_FRAMES=${frames}
                          HO_SKIP_SPLASH=1 HO_INPUT_SCRIPT=${WORK_DIR}/${name}.txt ${HOGAME}
                  WORKING_DIRECTORY ${game} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL gameStatus)
    message(FATAL_ERROR "hogame (${name}): exit ${rc}, expected ${gameStatus}\n${out}${err}")
  endif()
  file(GLOB_RECURSE logs ${WORK_DIR}/${name}-state/log.txt)
  list(LENGTH logs count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "hogame (${name}): no log.txt in the state folder")
  endif()
  file(READ ${logs} log)
  expect_in("the log of ${name}" "${log}" "${logPart}")
  # What the log calls a problem shows on standard error too.
  expect_in("the standard error of ${name}" "${err}" "${logPart}")
endfunction()

set(names unknown_command missing_brace misspelled_element deleted_picture missing_text_key unknown_start_scene
          missing_scene_file bad_number deleted_task_script)
foreach(name ${names})
  file(COPY ${sample}/ DESTINATION ${WORK_DIR}/${name})
endforeach()

replace_in(${WORK_DIR}/unknown_command/${room}/room.script "  hide $note\n" "  hide $note\n  frobnicate\n")
mistake(unknown_command 1 0 "${room}/room.script:13: Error in script room, line 13: Unknown command - frobnicate"
        "Unknown command - frobnicate (${room}/room.script)")

replace_in(${WORK_DIR}/missing_brace/${room}/room.script "    hide $glow\n  }\n}\n" "    hide $glow\n  }\n")
mistake(missing_brace 1 0 "${room}/room.script:" "Expected } (the block opened at line 41) (${room}/room.script)")

replace_in(${WORK_DIR}/misspelled_element/${room}/room.script "  hide $note\n" "  hide $notte\n")
mistake(misspelled_element 0 0 "${room}/room.script:12: Warning: script room, line 12: hide $notte names no element of scene room"
        "hide $notte names no element of scene room (${room}/room.script)")

file(REMOVE ${WORK_DIR}/deleted_picture/${room}/lantern.png)
mistake(deleted_picture 1 0 "${room}/room.scene:15: ERROR: picture ${room}/lantern.png of element lantern cannot be found"
        "ERROR: picture ${room}/lantern.png cannot be read")

replace_in(${WORK_DIR}/missing_text_key/data/texts/Localization.xml
           "<Row><Cell><Data>lantern_tip</Data></Cell><Cell><Data>Lantern</Data></Cell></Row>" "")
mistake(missing_text_key 0 0 "${room}/room.script:8: Warning: script room, line 8: set_tooltip: text key lantern_tip"
        "set_tooltip: text key lantern_tip has no translation (${room}/room.script)")

replace_in(${WORK_DIR}/unknown_start_scene/data/game.cfg "startup=start\n" "startup=sttart\n")
mistake(unknown_start_scene 1 1
        "data/start/scenes.cfg: Loading error: the start scene \"sttart\" is not in the scene list data/start/scenes.cfg"
        "Loading error: the start scene \"sttart\" is not in the scene list data/start/scenes.cfg")

file(REMOVE ${WORK_DIR}/missing_scene_file/${start}/start.scene)
mistake(missing_scene_file 1 1
        "${start}/start.scene: ERROR: no scene file ${start}/start.scene (listed in data/start/scenes.cfg)"
        "Loading error: data/start/scenes.cfg names missing scene files: ${start}/start.scene")

replace_in(${WORK_DIR}/bad_number/${room}/room.scene "K 0 640\n" "K 0 64O\n")
mistake(bad_number 0 0 "${room}/room.scene:24: Warning: scene ${room}/room.scene, line 24: bad number '64O' in record K"
        "Warning: scene ${room}/room.scene, line 24: bad number '64O' in record K")

file(REMOVE ${WORK_DIR}/deleted_task_script/data/scripts/task_inventory.script)
mistake(deleted_task_script 0 0
        "data/scripts/task_inventory.script: Warning: script inline task_inventory, line 1: include finds no file"
        "include finds no file data/scripts/task_inventory.script in scene room")


# line_count(OUT FILE): the number of lines of FILE; line_of(OUT FILE TEXT): the line (from 1) that is TEXT.
function(line_count out file)
  file(READ ${file} text)
  string(REGEX MATCHALL "\n" ends "${text}")
  list(LENGTH ends count)
  set(${out} ${count} PARENT_SCOPE)
endfunction()
function(line_of out file text)
  file(READ ${file} all)
  string(FIND "\n${all}" "\n${text}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${file} has no line '${text}'")
  endif()
  string(SUBSTRING "${all}" 0 ${at} before)
  string(REGEX MATCHALL "\n" ends "${before}")
  list(LENGTH ends count)
  math(EXPR line "${count} + 1")
  set(${out} ${line} PARENT_SCOPE)
endfunction()

# Mistakes an author can make that play shows late or never, all in one copy, where no report hides another;
# "hotool check" names each with its file and line, as a warning where the game takes the data as it is, as
# an error where a file cannot be read. Each line below follows from the sample's files as the copy has them.
set(many ${WORK_DIR}/many)
file(COPY ${sample}/ DESTINATION ${many})
# room.scene: a portal to a scene no list has, a close-up without its scene, two elements of one name.
line_count(scene_lines ${many}/${room}/room.scene)
file(APPEND ${many}/${room}/room.scene "O portal_attic\nO zz_drawer\nO twin\nO twin\n")
math(EXPR portal_line "${scene_lines} + 1")
math(EXPR drawer_line "${scene_lines} + 2")
math(EXPR twin_line "${scene_lines} + 3")
math(EXPR twin_again "${scene_lines} + 4")
# room.script: a function of one parameter called with two, a call to a function no script defines, a goto to
# a scene no list has.
line_count(script_lines ${many}/${room}/room.script)
file(APPEND ${many}/${room}/room.script
     "fun greet %who {\n}\naction wander $moth {\n  on_click {\n    call greet 1 2\n    call nobody\n    goto c'attic\n  }\n}\n")
math(EXPR greet_line "${script_lines} + 1")
math(EXPR call_line "${script_lines} + 5")
math(EXPR nobody_line "${script_lines} + 6")
math(EXPR goto_line "${script_lines} + 7")
# room2.script: an "on_use" of an item no inventory list has.
line_count(room2_lines ${many}/data/main/scenes/room2/room2.script)
file(APPEND ${many}/data/main/scenes/room2/room2.script "task use_cion $door {\n  on_use ^cion {\n  }\n}\n")
math(EXPR on_use_line "${room2_lines} + 2")
# A hidden-object scene of the second room without an object to find, listed last.
file(WRITE ${many}/data/main/scenes/room2/ho_empty/ho_empty.scene "O shelf\n")
file(APPEND ${many}/data/main/scenes.cfg "data/main/scenes/room2/ho_empty/ho_empty\n")
line_count(list_line ${many}/data/main/scenes.cfg)
# A template of a class no template may name; the tooltips' font and the credits title's font (its "G"
# record, of the element begun by "O e_credits_title") numbers that fonts.cfg (one font) does not give; a
# content whose folder does not exist.
file(APPEND ${many}/data/templates.cfg "room2=HoSceneNothing\n")
line_count(template_line ${many}/data/templates.cfg)
replace_in(${many}/data/game.cfg "hud.tooltip.font=1\n" "hud.tooltip.font=7\n")
line_of(tooltip_line ${many}/data/game.cfg "hud.tooltip.font=7")
replace_in(${many}/data/main/scenes/credits/credits.scene "G 1 1 255 224 128" "G 3 1 255 224 128")
line_of(title_line ${many}/data/main/scenes/credits/credits.scene "O e_credits_title")
file(APPEND ${many}/data/content.cfg "extra=nowhere\n")
line_count(extra_line ${many}/data/content.cfg)
# A picture of 40000 x 1 pixels (the star's), a sound of float samples (the room's music), the font's glyph
# table cut in half.
file(COPY_FILE ${SOURCE_DIR}/tests/data/check/wide.png ${many}/${room}/star.png)
line_of(star_line ${many}/${room}/room.scene "O star")
file(COPY_FILE ${SOURCE_DIR}/tests/data/check/float.wav ${many}/data/music/room.wav)
file(SIZE ${many}/data/texts/font_1.ktext font_size)
math(EXPR font_half "${font_size} / 2")
execute_process(COMMAND truncate -s ${font_half} ${many}/data/texts/font_1.ktext RESULT_VARIABLE rc)

execute_process(COMMAND ${HOTOOL} check ${many} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "hotool check (many): exit ${rc}, expected 1 (the picture, sound and font are errors)\n${out}${err}")
endif()
set(script_file ${room}/room.script)
foreach(report
    "${room}/room.scene:${portal_line}: Warning: element portal_attic of scene room is a portal for the scene attic, which no scene list of the content has: it leads nowhere"
    "${room}/room.scene:${drawer_line}: Warning: element zz_drawer of scene room is a close-up (zoom zone) element for the scene room_zz_drawer, which no scene list of the content has: it leads nowhere"
    "${room}/room.scene:${twin_again}: Warning: scene room has two elements named twin (the first at line ${twin_line}): scripts and saves reach only the first"
    "${script_file}:${call_line}: Warning: script room, line ${call_line}: call gives the function greet 2 arguments; it takes 1 (line ${greet_line} of ${script_file}), the rest are dropped"
    "${script_file}:${nobody_line}: Warning: script room, line ${nobody_line}: call calls the function nobody, which no script defines: the call does nothing"
    "${script_file}:${goto_line}: Warning: script room, line ${goto_line}: goto names the scene c'attic, which no scene list of the content has: it names no scene"
    "data/main/scenes/room2/room2.script:${on_use_line}: Warning: script room2, line ${on_use_line}: on_use names the inventory item ^cion, which no inventory list of the content has: it names no item"
    "data/main/scenes.cfg:${list_line}: Warning: the hidden-object scene ho_empty (data/main/scenes/room2/ho_empty/ho_empty.scene) has no object to find: none of its elements is named ho_..."
    "data/templates.cfg:${template_line}: Warning: data/templates.cfg: the scene \"room2\" names the class \"HoSceneNothing\", which no template may name (HoSceneStrategyGuide, ESceneCredits, NSMatch3::EMatch3, HoSceneMahjong); the scene's name gives its class"
    "data/game.cfg:${tooltip_line}: Warning: hud.tooltip.font names font 7, which data/texts/fonts.cfg does not give: those texts are not drawn"
    "data/main/scenes/credits/credits.scene:${title_line}: Warning: element e_credits_title of scene credits uses font 3, which data/texts/fonts.cfg does not give: its text is not drawn"
    "data/content.cfg:${extra_line}: Warning: the folder data/nowhere of the content \"extra\" does not exist: changing to it shows nothing"
    "${room}/room.scene:${star_line}: ERROR: picture ${room}/star.png of element star cannot be read: 40000 x 1 pixels: a picture has at most 32768 pixels a side and 67108864 in all"
    "data/music/room.wav: Error loading sound data/music/room.wav: its samples are not PCM (format tag 3); the engine plays PCM WAVE")
  expect_line("hotool check (many)" "${out}" "${report}")
endforeach()
if(NOT out MATCHES "(^|\n)data/texts/font_1.ktext: ERROR: font data/texts/font_1.ktext is damaged: it promises 95 glyphs and holds [0-9]+; the glyphs it lacks draw nothing\n")
  message(FATAL_ERROR "hotool check (many) does not name the cut font:\n${out}")
endif()

# The game names the picture and the sound with their reasons in its log and on standard error (the font is
# whole again: without the glyphs of the player's name the start screen cannot start the rooms).
file(COPY_FILE ${sample}/data/texts/font_1.ktext ${many}/data/texts/font_1.ktext)
file(WRITE ${WORK_DIR}/many.txt "${start_input}\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2
                        XDG_DATA_HOME=${WORK_DIR}/many-state HO_FIXED_FRAME_MS=16 HO_QUIT_AFTER_FRAMES=${frames}
                        HO_SKIP_SPLASH=1 HO_LOG_FILE=${WORK_DIR}/many.log HO_INPUT_SCRIPT=${WORK_DIR}/many.txt ${HOGAME}
                WORKING_DIRECTORY ${many} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(READ ${WORK_DIR}/many.log log)
foreach(part "ERROR: picture ${room}/star.png cannot be read: 40000 x 1 pixels: a picture has at most 32768 pixels"
             "Error loading sound data/music/room.wav: its samples are not PCM (format tag 3)")
  expect_in("the log of many" "${log}" "${part}")
  expect_in("the standard error of many" "${err}" "${part}")
endforeach()

# A damaged or missing font, font list, inventory list, templates list or level file, one at a time in one copy (each put
# back after its case): "hotool check" names the file. A zeroed file holds only zero bytes; one that is not
# text is not read.
set(lists ${WORK_DIR}/lists)
file(COPY ${sample}/ DESTINATION ${lists})
function(list_case file how status report)
  set(path ${lists}/${file})
  file(COPY_FILE ${path} ${WORK_DIR}/kept)
  if(how STREQUAL "zeroed")
    file(SIZE ${path} size)
    execute_process(COMMAND truncate -s 0 ${path})
    execute_process(COMMAND truncate -s ${size} ${path})
  else()
    file(REMOVE ${path})
  endif()
  execute_process(COMMAND ${HOTOOL} check ${lists} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(COPY_FILE ${WORK_DIR}/kept ${path})
  if(NOT rc EQUAL status)
    message(FATAL_ERROR "hotool check (${file} ${how}): exit ${rc}, expected ${status}\n${out}${err}")
  endif()
  expect_line("hotool check (${file} ${how})" "${out}" "${report}")
endfunction()
set(inventory data/main/inventory/inventory.cfg)
list_case(data/texts/fonts.cfg zeroed 1
          "data/texts/fonts.cfg: ERROR: font list data/texts/fonts.cfg is not a text file (byte 0), it is not read")
list_case(data/texts/fonts.cfg deleted 0
          "data/texts/fonts.cfg: Warning: there is no font list data/texts/fonts.cfg, and the game draws text (element KUIEdit_name of scene start): no font draws it")
list_case(data/texts/font_1.ktext zeroed 1
          "data/texts/font_1.ktext: ERROR: font data/texts/font_1.ktext cannot be read: it does not begin with \"%ktext \"")
list_case(data/texts/font_1.ktext deleted 1
          "data/texts/font_1.ktext: ERROR: font data/texts/font_1.ktext cannot be read: there is no such file")
list_case(${inventory} zeroed 1 "${inventory}: ERROR: ${inventory} is not a text file (byte 0), it is not read")
list_case(${inventory} deleted 0
          "${inventory}: Warning: the inventory list ${inventory} does not exist: the element coin of scene room picks up nothing")
list_case(data/templates.cfg zeroed 1
          "data/templates.cfg: ERROR: data/templates.cfg is not a text file (byte 0), it is not read")
list_case(data/templates.cfg deleted 0
          "data/templates.cfg: Warning: there is no data/templates.cfg, and scene credits has the element e_credits_target: the scene's class comes from its name")
set(level data/main/scenes/lanterns/lanterns.m3bin)
list_case(${level} zeroed 1
          "${level}: ERROR: level file ${level} is not a version 1 level file, the built-in level is used")
list_case(${level} deleted 0 "${level}: Warning: there is no level file ${level}, the built-in level is used")

# A content list without "main" cannot start: "hotool check" says so naming data/content.cfg, and the game
# exits 1 with the reason on standard error (a window shows it in a message box); "main" without a folder is
# named at its line.
file(WRITE ${lists}/data/content.cfg "hollow=main\n")
set(no_main "Loading error: data/content.cfg names no content \"main\", the content the game starts with")
execute_process(COMMAND ${HOTOOL} check ${lists} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "hotool check (no main): exit ${rc}\n${out}${err}")
endif()
expect_line("hotool check (no main)" "${out}" "data/content.cfg: ${no_main}")
file(WRITE ${WORK_DIR}/no_main.txt "2 down left\n4 up left\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2
                        XDG_DATA_HOME=${WORK_DIR}/no_main-state HO_FIXED_FRAME_MS=16 HO_QUIT_AFTER_FRAMES=20
                        HO_SKIP_SPLASH=1
                        HO_INPUT_SCRIPT=${WORK_DIR}/no_main.txt ${HOGAME}
                WORKING_DIRECTORY ${lists} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "hogame (no main): exit ${rc}, expected 1\n${out}${err}")
endif()
expect_in("the standard error of hogame (no main)" "${err}" "${no_main}")
file(WRITE ${lists}/data/content.cfg "main=\nhollow=main\n")
execute_process(COMMAND ${HOTOOL} check ${lists} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "hotool check (main=): exit ${rc}\n${out}${err}")
endif()
expect_line("hotool check (main=)" "${out}"
              "data/content.cfg:1: Loading error: data/content.cfg: the content \"main\" names no folder")
file(WRITE ${lists}/data/content.cfg "hollow=main\nmain=nowhere\n")
execute_process(COMMAND ${HOTOOL} check ${lists} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "hotool check (main=nowhere): exit ${rc}\n${out}${err}")
endif()
expect_line("hotool check (main=nowhere)" "${out}"
            "data/content.cfg:2: Loading error: data/content.cfg: the folder data/nowhere of the content \"main\" does not exist")
