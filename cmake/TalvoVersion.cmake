# The one place the versions are written. talvo-view, talvo-view-updater, talvo-view-thumb and
# talvo-decoder carry the program's version; bexa-ui carries its own. Everything else is made from
# these two lines: the project's version, the version resources (talvo_version_resource), the
# viewer's manifest (viewer/CMakeLists.txt) and the headers "version/program_version.h" and
# "version/bexa_version.h" in the build tree, which every target here may include. Included before
# project(), so it makes nothing that needs a compiler.
set(TALVO_PROGRAM_VERSION 2.1.4.42)
set(TALVO_BEXA_VERSION 1.3.0.4)

# Splits a.b.c.d into PREFIX_MAJOR, _MINOR, _PATCH, _BUILD and PREFIX_SHORT ("a.b.c").
macro(talvo_split_version prefix version)
  string(REPLACE "." ";" _talvo_parts "${version}")
  list(LENGTH _talvo_parts _talvo_count)
  if(NOT _talvo_count EQUAL 4)
    message(FATAL_ERROR "Version ${version} is not major.minor.patch.build")
  endif()
  list(GET _talvo_parts 0 ${prefix}_MAJOR)
  list(GET _talvo_parts 1 ${prefix}_MINOR)
  list(GET _talvo_parts 2 ${prefix}_PATCH)
  list(GET _talvo_parts 3 ${prefix}_BUILD)
  set(${prefix}_SHORT "${${prefix}_MAJOR}.${${prefix}_MINOR}.${${prefix}_PATCH}")
endmacro()
talvo_split_version(TALVO_PROGRAM_VERSION ${TALVO_PROGRAM_VERSION})
talvo_split_version(TALVO_BEXA_VERSION ${TALVO_BEXA_VERSION})

set(TALVO_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/program_version.h.in ${TALVO_GENERATED_DIR}/version/program_version.h @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/bexa_version.h.in ${TALVO_GENERATED_DIR}/version/bexa_version.h @ONLY)
include_directories(${TALVO_GENERATED_DIR})

# talvo_version_resource(TARGET VERSION a.b.c.d DESCRIPTION text)
function(talvo_version_resource target)
  cmake_parse_arguments(ARG "" "VERSION;DESCRIPTION" "" ${ARGN})
  string(REPLACE "." "," VERSION_COMMAS ${ARG_VERSION})
  set(VERSION_DOTS ${ARG_VERSION})
  set(DESCRIPTION "${ARG_DESCRIPTION}")
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(FILE_TYPE VFT_APP)
    set(FILE_NAME ${target}.exe)
  else()
    set(FILE_TYPE VFT_DLL)
    set(FILE_NAME ${target}.dll)
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
