# Imported targets for the Windows dependencies that scripts/setup builds into its cache:
#   talvo::vips    libvips and GLib/GObject (DLL) with the C++ interface (static)
#   talvo::libraw  LibRaw (static, thread-safe)
#   talvo::exiv2   Exiv2 with XMP through expat (static)
# TALVO_DEPS names the cache folder; the DLLs travel into the output folder.
set(TALVO_DEPS "" CACHE PATH "Folder of the Windows dependencies (scripts/setup prints it)")
if(NOT EXISTS "${TALVO_DEPS}/.complete")
  message(FATAL_ERROR "TALVO_DEPS='${TALVO_DEPS}' is not a finished dependency folder; run scripts/setup.")
endif()

add_library(talvo::vips INTERFACE IMPORTED GLOBAL)
target_include_directories(talvo::vips SYSTEM INTERFACE
  ${TALVO_DEPS}/vips/include ${TALVO_DEPS}/vips/include/glib-2.0 ${TALVO_DEPS}/vips/lib/glib-2.0/include)
target_link_libraries(talvo::vips INTERFACE
  ${TALVO_DEPS}/vips/lib/libvips-cpp.a ${TALVO_DEPS}/vips/lib/libvips.lib)

add_library(talvo::libraw INTERFACE IMPORTED GLOBAL)
target_include_directories(talvo::libraw SYSTEM INTERFACE ${TALVO_DEPS}/include)
target_compile_definitions(talvo::libraw INTERFACE LIBRAW_NODLL LIBRAW_WIN32_UNICODEPATHS)
target_link_libraries(talvo::libraw INTERFACE ${TALVO_DEPS}/lib/libraw_r.a ws2_32)

# Exiv2 compresses PNG text chunks with zlib: the cross toolchain's own (mingw-w64 zlib), linked
# statically like everything else.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)

add_library(talvo::exiv2 INTERFACE IMPORTED GLOBAL)
target_include_directories(talvo::exiv2 SYSTEM INTERFACE ${TALVO_DEPS}/include)
target_compile_definitions(talvo::exiv2 INTERFACE XML_STATIC)
target_link_libraries(talvo::exiv2 INTERFACE
  ${TALVO_DEPS}/lib/libexiv2.a ${TALVO_DEPS}/lib/libexiv2-xmp.a ${TALVO_DEPS}/lib/libexpat.a
  ZLIB::ZLIB psapi ws2_32 shell32)

file(COPY ${TALVO_DEPS}/vips/bin/libvips-42.dll DESTINATION ${CMAKE_BINARY_DIR}/bin)
