# GoogleTest, compiled from its source with the build's own compiler: the Windows test programs
# cannot link a Linux build of it, and the native ones are built with the sanitizers' flags.
# The source tree is looked for under the system prefixes (a distribution's googletest package
# installs it as <prefix>/src/googletest); GOOGLETEST_SOURCE_DIR, as a cache entry or in the
# environment, names another one.
find_path(GOOGLETEST_SOURCE_DIR
  NAMES googletest/include/gtest/gtest.h
  HINTS ENV GOOGLETEST_SOURCE_DIR
  PATHS ${CMAKE_SYSTEM_PREFIX_PATH}
  PATH_SUFFIXES src/googletest
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
  DOC "Source tree of GoogleTest (the folder holding googletest/ and googlemock/)")
if(NOT GOOGLETEST_SOURCE_DIR)
  message(FATAL_ERROR "GoogleTest's source was not found; install the googletest package (scripts/setup does) or set GOOGLETEST_SOURCE_DIR")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)
