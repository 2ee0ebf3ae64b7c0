# expect_line(WHAT TEXT LINE): TEXT holds LINE as one whole line (the checks of tool reports and dumps).
function(expect_line what text line)
  string(FIND "\n${text}" "\n${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${what}: no line '${line}' in:\n${text}")
  endif()
endfunction()
