# The include check run on a small source tree made to break its rules
# (tests/data/include_layers/src): it must fail and name exactly the includes
# that point the wrong way, and nothing that is allowed.
#
#   cmake -DCHECK=<include_layers.cmake> -DSOURCE_DIR=<the fixture's src> -P include_layers_selftest.cmake
execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${SOURCE_DIR} -P "${CHECK}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with upward includes:\n${output}")
endif()
set(expected
    "console/upward.h: control/exit_handling.h (console may not include control)"
    "extra/new.cpp: in extra, which is no layer"
    "files/upward.cpp: control/options.h (files may not include control)"
    "pack/wide.cpp: files/actions.h (pack uses archive and platform only)"
    "platform/hosted/upward.cpp: console/print.h (platform may not include console)")
string(REGEX MATCHALL "wrong way: [^\n]+" reported "${output}")
set(found "")
foreach(line IN LISTS reported)
  string(REPLACE "wrong way: " "" line "${line}")
  list(APPEND found "${line}")
endforeach()
if(NOT found STREQUAL expected)
  list(JOIN expected "\n  " expected_text)
  message(FATAL_ERROR "expected:\n  ${expected_text}\ngot:\n${output}")
endif()
message(STATUS "the check names every upward include of the fixture and nothing else")
