/*
 * Decides whether a path ends in a supported image extension by matching its suffix from the last
 * dot against the fixed 47-entry table, folding ASCII letters only.
 */
#include "viewer/app/files/supported_extensions.h"

#include <cwchar>

const wchar_t* const kSupportedExtensions[kSupportedExtensionCount] = {
    L".jpg", L".jpeg", L".jpe", L".png", L".bmp", L".dib", L".gif", L".tiff", L".tif", L".ico",
    L".webp", L".avif", L".heif", L".heic", L".jp2", L".j2k", L".jpf", L".jpx", L".jpm", L".jxr",
    L".wdp", L".tga", L".ppm", L".pgm", L".pbm", L".pnm", L".hdr", L".exr", L".svg", L".arw",
    L".cr2", L".cr3", L".nef", L".nrw", L".dng", L".raf", L".orf", L".rw2", L".pef", L".srw",
    L".x3f", L".raw", L".gpr", L".ai", L".eps", L".psd", L".psb"};

namespace {

wchar_t ascii_lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; }

// The table is ASCII, so folding ASCII letters alone compares exactly as the C library's
// case-insensitive comparison does in the "C" locale.
bool equals_ignoring_ascii_case(const wchar_t* a, const wchar_t* b) {
  // Walks both texts in step and fails at the first differing letter. After the loop, equal ends
  // mean equal lengths: ".JPG" matches ".jpg", ".jpgx" does not.
  for (; *a && *b; ++a, ++b) {
    if (ascii_lower(*a) != ascii_lower(*b)) return false;
  }
  return *a == *b;
}

}  // namespace

bool is_supported_extension(const wchar_t* path) {
  if (!path) return false;
  // The last dot anywhere in the path is taken. For an extension-less file in a folder named
  // "v1.2", the suffix ".2\name" contains a backslash, so no entry matches.
  const wchar_t* dot = wcsrchr(path, L'.');
  if (!dot) return false;
  for (const wchar_t* extension : kSupportedExtensions) {
    if (equals_ignoring_ascii_case(dot, extension)) return true;
  }
  return false;
}
