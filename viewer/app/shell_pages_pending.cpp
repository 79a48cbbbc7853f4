// Stand-ins for the shell integration until it is built: the tables as the registry code will
// hand them out, the Open With look-up, and apply operations that report failure without
// touching the registry.
#include <windows.h>

#include <cwchar>
#include <cwctype>

#include "viewer/app/settings_shell_calls.h"

namespace {

// Table handed out by settings_association_rows: each row pairs an extension, written with its
// leading dot, with a display label, and several extensions share one label; it has 41 rows.
const ShellExtensionRow kAssociation[] = {
    {L".jpg", L"JPEG"},         {L".jpeg", L"JPEG"},        {L".jpe", L"JPEG"},         {L".png", L"PNG"},
    {L".bmp", L"BMP"},          {L".dib", L"BMP"},          {L".gif", L"GIF"},          {L".tiff", L"TIFF"},
    {L".tif", L"TIFF"},         {L".ico", L"ICO"},          {L".webp", L"WebP"},        {L".avif", L"AVIF"},
    {L".heif", L"HEIF"},        {L".heic", L"HEIC"},        {L".jp2", L"JPEG 2000"},    {L".jxr", L"JPEG XR"},
    {L".wdp", L"JPEG XR"},      {L".tga", L"TGA"},          {L".ppm", L"PPM"},          {L".pgm", L"PGM"},
    {L".pbm", L"PBM"},          {L".hdr", L"HDR"},          {L".exr", L"EXR"},          {L".svg", L"SVG"},
    {L".arw", L"Sony RAW"},     {L".cr2", L"Canon RAW"},    {L".cr3", L"Canon RAW"},    {L".nef", L"Nikon RAW"},
    {L".nrw", L"Nikon RAW"},    {L".dng", L"DNG"},          {L".raf", L"Fuji RAW"},     {L".orf", L"Olympus RAW"},
    {L".rw2", L"Panasonic RAW"}, {L".pef", L"Pentax RAW"},  {L".srw", L"Samsung RAW"},  {L".raw", L"RAW"},
    {L".gpr", L"GoPro RAW"},    {L".ai", L"Adobe Illustrator"}, {L".eps", L"EPS"},      {L".psd", L"Photoshop"},
    {L".psb", L"Photoshop Big"},
};

// Table handed out by settings_thumbnail_rows, 25 rows; every extension here also appears in
// kAssociation, though the labels for .tga, .exr and .hdr differ.
const ShellExtensionRow kThumbnail[] = {
    {L".psd", L"Photoshop"},    {L".psb", L"Photoshop Big"}, {L".ai", L"Adobe Illustrator"}, {L".eps", L"EPS"},
    {L".svg", L"SVG"},          {L".arw", L"Sony RAW"},     {L".cr2", L"Canon RAW"},    {L".cr3", L"Canon RAW"},
    {L".nef", L"Nikon RAW"},    {L".nrw", L"Nikon RAW"},    {L".dng", L"DNG"},          {L".raf", L"Fuji RAW"},
    {L".orf", L"Olympus RAW"},  {L".rw2", L"Panasonic RAW"}, {L".pef", L"Pentax RAW"},  {L".srw", L"Samsung RAW"},
    {L".gpr", L"GoPro RAW"},    {L".avif", L"AVIF"},        {L".heif", L"HEIF"},        {L".heic", L"HEIC"},
    {L".webp", L"WebP"},        {L".tga", L"Truevision TGA"}, {L".exr", L"OpenEXR"},    {L".hdr", L"Radiance HDR"},
    {L".jp2", L"JPEG 2000"},
};

}  // namespace

// Points *rows at the static table, which lives for the whole program, and returns its row count;
// rows must not be null because it is written unconditionally.
int settings_association_rows(const ShellExtensionRow** rows) {
  *rows = kAssociation;
  // Element count from the array size: 41 for this table, 25 for the thumbnail one.
  return static_cast<int>(sizeof(kAssociation) / sizeof(kAssociation[0]));
}

int settings_thumbnail_rows(const ShellExtensionRow** rows) {
  *rows = kThumbnail;
  return static_cast<int>(sizeof(kThumbnail) / sizeof(kThumbnail[0]));
}

// Tests whether the current user's OpenWithProgids key of the extension lists this program's prog
// id; any failure to build the key name or open the key counts as not listed.
bool settings_association_listed(const wchar_t* extension) {
  // The prog id takes the extension without its dot, while the registry key at the next step uses
  // the extension exactly as passed.
  const wchar_t* bare = extension[0] == L'.' ? extension + 1 : extension;
  wchar_t prog_id[64];
  swprintf(prog_id, 64, L"TalvoView.%ls", bare);
  // Index 10 is the length of the fixed prefix, so only the extension part is upper-cased; for
  // example ".png" ends the id in "PNG".
  for (wchar_t* p = prog_id + 10; *p; ++p) *p = static_cast<wchar_t>(std::towupper(*p));
  wchar_t key[128];
  if (swprintf(key, 128, L"Software\\Classes\\%ls\\OpenWithProgids", extension) < 0) return false;
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return false;
  // All output pointers are null, so the query only tests that a value of that name exists,
  // whatever its type or data.
  const bool listed = RegQueryValueExW(handle, prog_id, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(handle);
  return listed;
}

// Both report failure for any list and never open the registry.
bool settings_register_extensions(const wchar_t* const*, int) { return false; }
bool settings_unregister_extensions(const wchar_t* const*, int) { return false; }
// Every extension is reported as not bound.
bool settings_thumb_bound(const wchar_t*) { return false; }
// Returns the fixed value 2 for every input and ignores the list.
int settings_apply_thumbnails(const wchar_t* const*, int) { return 2; }
