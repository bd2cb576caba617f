# Checks that the includes of the sources point one way. The stub's layers,
# lowest first, are platform < console < archive < decode < files < control:
# a file may include its own layer and those below it, never one above. The
# packer (pack) may include archive, platform and pack only. A file's layer
# is its first folder under the source folder; a folder not named here is an
# error too, so that a new one gets its place. Only includes of the form
# #include "layer/..." are read.
#
#   cmake -DSOURCE_DIR=<the src folder> -P include_layers.cmake
#
# Prints each include that points the wrong way ("wrong way: FILE: INCLUDE
# (why)") and fails when there is one.
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<src folder> -P include_layers.cmake")
endif()

set(layers platform console archive decode files control)
set(pack_may_include archive platform pack)

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
list(SORT sources)
set(wrong "")
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" from "${source}")
  list(FIND layers "${from}" from_rank)
  if(from_rank LESS 0 AND NOT from STREQUAL "pack")
    list(APPEND wrong "${source}: in ${from}, which is no layer")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"(([^\"/]+)/[^\"]*)\".*" "\\1" target "${line}")
    string(REGEX REPLACE "/.*" "" to "${target}")
    if(from STREQUAL "pack")
      list(FIND pack_may_include "${to}" allowed)
      if(allowed LESS 0)
        list(APPEND wrong "${source}: ${target} (pack uses archive and platform only)")
      endif()
    else()
      list(FIND layers "${to}" to_rank)
      if(to_rank LESS 0 OR to_rank GREATER from_rank)
        list(APPEND wrong "${source}: ${target} (${from} may not include ${to})")
      endif()
    endif()
  endforeach()
endforeach()

list(LENGTH sources checked)
if(wrong)
  foreach(line IN LISTS wrong)
    message("wrong way: ${line}")
  endforeach()
  list(LENGTH wrong count)
  message(FATAL_ERROR "${count} include(s) point the wrong way")
endif()
message(STATUS "${checked} files, every include points down")
