# The programs are clients of the library: a file of cli/ or suite/ includes
# the public headers (sonivex/...), the support target (sonivex_support/...),
# its own folder's headers by name and system headers, nothing else. The
# build already refuses "lib/src/..." and "cli/src/..." there (the project
# root is not on the programs' include path); this catches what a relative
# path ("../lib/src/...") would still reach. Unit tests (*_test.cc) may look
# inside and are not checked.
# Usage: cmake -DSOURCE_DIR=<project root> -P check_program_includes.cmake
file(GLOB_RECURSE program_files
  ${SOURCE_DIR}/cli/*.cc ${SOURCE_DIR}/cli/*.h ${SOURCE_DIR}/suite/*.cc ${SOURCE_DIR}/suite/*.h)
list(FILTER program_files EXCLUDE REGEX "_test\\.cc$")
set(strays "")
foreach(file IN LISTS program_files)
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" header "${line}")
    if(header MATCHES "^(sonivex|sonivex_support)/" OR NOT header MATCHES "/")
      continue()
    endif()
    file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
    list(APPEND strays "${name}: ${header}")
  endforeach()
endforeach()
if(strays)
  list(JOIN strays "\n  " text)
  message(FATAL_ERROR "program files include what is not the public API or the support target:\n  ${text}")
endif()
