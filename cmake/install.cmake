# What `cmake --install` puts under the prefix, and the packages CPack makes
# of it:
#   bin/sonivex-cli
#   bin/sonivex-suite                      a whole package of pairs in one run
#   share/man/man1/sonivex-cli.1
#   share/man/man1/sonivex-suite.1
#   include/sonivex/*.h                    the public API
#   lib/libsonivex.a, lib/libsonivex_mld.a, the comparison library, the
#   lib/libsonivex_support.a               loudness engine and the support code
#                                          it links; or, built with
#                                          BUILD_SHARED_LIBS, the shared
#   lib/libsonivex.so.X.Y.Z                library alone (SOVERSION X.Y)
#   lib/cmake/sonivex/                     find_package(sonivex) -> sonivex::sonivex
#   lib/pkgconfig/sonivex.pc               pkg-config --cflags --libs sonivex
# The straightforward engine (mld/reference), the tests, the benchmarks and
# the program's own library stay out.
include(CMakePackageConfigHelpers)

set(SONIVEX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/sonivex)

# A consumer links one target, sonivex::sonivex (the comparison library); it
# brings the loudness engine (sonivex::mld), Threads and the dynamic loader
# library along as link dependencies.
set_target_properties(sonivex_lib PROPERTIES OUTPUT_NAME sonivex EXPORT_NAME sonivex)
set_target_properties(sonivex_mld PROPERTIES OUTPUT_NAME sonivex_mld EXPORT_NAME mld)
add_library(sonivex::sonivex ALIAS sonivex_lib)
add_library(sonivex::mld ALIAS sonivex_mld)

install(TARGETS sonivex-cli sonivex-suite
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A static library's users link what it links privately as well: the
# loudness engine and the support code (operating system, quoting, numbers)
# come along as libraries of their own, without headers.
set(SONIVEX_INSTALLED_LIBRARIES sonivex_lib)
if(NOT BUILD_SHARED_LIBS)
  list(APPEND SONIVEX_INSTALLED_LIBRARIES sonivex_mld sonivex_support)
endif()
install(TARGETS ${SONIVEX_INSTALLED_LIBRARIES}
  EXPORT sonivexTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/sonivex
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")
install(FILES ${PROJECT_BINARY_DIR}/include/sonivex/version.h
  ${PROJECT_BINARY_DIR}/include/sonivex/export.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/sonivex)
install(FILES ${PROJECT_SOURCE_DIR}/docs/sonivex-cli.1 ${PROJECT_SOURCE_DIR}/docs/sonivex-suite.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The CMake package. The targets file locates everything relative to itself,
# so the installed tree can be moved (and packaged under /usr by CPack). No
# export() of the build tree and no entry in the user package registry: a
# consumer finds an installed prefix or nothing.
install(EXPORT sonivexTargets
  NAMESPACE sonivex::
  FILE sonivexTargets.cmake
  DESTINATION ${SONIVEX_CMAKE_DIR})
configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/sonivexConfig.cmake.in
  ${PROJECT_BINARY_DIR}/sonivexConfig.cmake
  INSTALL_DESTINATION ${SONIVEX_CMAKE_DIR})
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/sonivexConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/sonivexConfig.cmake
  ${PROJECT_BINARY_DIR}/sonivexConfigVersion.cmake
  DESTINATION ${SONIVEX_CMAKE_DIR})

# pkg-config, relocatable as well: the prefix is found from the .pc file's own
# directory.
file(RELATIVE_PATH SONIVEX_PC_TO_PREFIX
  /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" SONIVEX_PC_TO_PREFIX "${SONIVEX_PC_TO_PREFIX}")
# A static library's own dependencies belong in Libs, not Libs.private; a
# shared one carries them itself.
if(BUILD_SHARED_LIBS)
  set(SONIVEX_PC_LIBS "-lsonivex")
else()
  set(SONIVEX_PC_LIBS "-lsonivex -lsonivex_mld -lsonivex_support -pthread")
  foreach(lib IN LISTS CMAKE_DL_LIBS)
    string(APPEND SONIVEX_PC_LIBS " -l${lib}")
  endforeach()
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/sonivex.pc.in ${PROJECT_BINARY_DIR}/sonivex.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/sonivex.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# cpack -G DEB, cpack -G TGZ (from the build directory).
set(CPACK_PACKAGE_NAME sonivex)
set(CPACK_PACKAGE_VENDOR "sonivex")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Compares a reference WAV file with a codec decoder's output: bit-exactness and MLD")
set(CPACK_PACKAGE_DESCRIPTION
  "sonivex-cli compares a reference WAV file with the output of a speech or audio codec \
decoder under test and tells whether they are bit-exact. When they are not, it diagnoses \
the difference: the first differing sample, clippings, wrap-arounds, non-bit-exact frames \
and the Maximum Loudness Difference (MLD) from a psychoacoustic loudness model. The package \
also holds the comparison library with its headers, CMake package and pkg-config file.")
set(SONIVEX_PACKAGE_CONTACT "sonivex maintainers <sonivex@localhost>" CACHE STRING
  "Maintainer named in the packages CPack makes")
set(CPACK_PACKAGE_CONTACT "${SONIVEX_PACKAGE_CONTACT}")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_GENERATOR "TGZ;DEB")
set(CPACK_STRIP_FILES bin/sonivex-cli bin/sonivex-suite)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The program needs only the C and C++ runtime libraries; dpkg-shlibdeps
# (package dpkg-dev) names them with their versions when it is there.
find_program(SONIVEX_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(SONIVEX_DPKG_SHLIBDEPS)
if(SONIVEX_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
endif()
# cpack --config CPackSourceConfig.cmake: the sources without build trees.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}")
set(CPACK_SOURCE_IGNORE_FILES "/[.]git/" "/[.]git$" "/build/" "/build-[^/]*/")
include(CPack)
