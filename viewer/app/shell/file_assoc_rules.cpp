/*
 * Holds the association and icon tables and derives from them the texts written to the registry:
 * ProgIDs, icon file names, friendly type names and the open command. Each lookup scans a table
 * with extension_equals, so case does not matter, and an extension missing from a table gets a
 * fixed fallback. The two tables hold different extensions, so .jp2 has a type name but its icon
 * is default.ico.
 */
#include "viewer/app/shell/file_assoc_rules.h"

#include <cwctype>

namespace {

// No terminator: association_extensions counts the rows with sizeof. Rows that share a type name,
// such as .jpg and .jpeg, still get ProgIDs of their own, because the ProgID is built from the
// extension.
const AssociationRow kAssociations[] = {
    {L".jpg", L"JPEG"},        {L".jpeg", L"JPEG"},         {L".jpe", L"JPEG"},
    {L".png", L"PNG"},         {L".bmp", L"BMP"},           {L".dib", L"BMP"},
    {L".gif", L"GIF"},         {L".tiff", L"TIFF"},         {L".tif", L"TIFF"},
    {L".ico", L"ICO"},         {L".webp", L"WebP"},         {L".avif", L"AVIF"},
    {L".heif", L"HEIF"},       {L".heic", L"HEIC"},         {L".jp2", L"JPEG 2000"},
    {L".jxr", L"JPEG XR"},     {L".wdp", L"JPEG XR"},       {L".tga", L"TGA"},
    {L".ppm", L"PPM"},         {L".pgm", L"PGM"},           {L".pbm", L"PBM"},
    {L".hdr", L"HDR"},         {L".exr", L"EXR"},           {L".svg", L"SVG"},
    {L".arw", L"Sony RAW"},    {L".cr2", L"Canon RAW"},     {L".cr3", L"Canon RAW"},
    {L".nef", L"Nikon RAW"},   {L".nrw", L"Nikon RAW"},     {L".dng", L"DNG"},
    {L".raf", L"Fuji RAW"},    {L".orf", L"Olympus RAW"},   {L".rw2", L"Panasonic RAW"},
    {L".pef", L"Pentax RAW"},  {L".srw", L"Samsung RAW"},   {L".raw", L"RAW"},
    {L".gpr", L"GoPro RAW"},   {L".ai", L"Adobe Illustrator"}, {L".eps", L"EPS"},
    {L".psd", L"Photoshop"},   {L".psb", L"Photoshop Big"},
};

struct IconRow {
  const wchar_t* extension;
  const wchar_t* icon;
};

// Ends at a null extension.
const IconRow kIcons[] = {
    {L".jpg", L"JPEG"}, {L".jpeg", L"JPEG"}, {L".jpe", L"JPEG"}, {L".jfif", L"JPEG"}, {L".png", L"default"},
    {L".bmp", L"BMP"},  {L".dib", L"BMP"},   {L".gif", L"GIF"},  {L".tiff", L"TIFF"}, {L".tif", L"TIF"},
    {L".ico", L"ICO"},  {L".webp", L"WEBP"}, {L".avif", L"AVIF"}, {L".heif", L"HEIF"}, {L".heic", L"HEIF"},
    {L".jxr", L"JXR"},  {L".wdp", L"WDP"},   {L".hdp", L"HDP"},  {L".svg", L"SVG"},   {L".arw", L"ARW"},
    {L".cr2", L"CR2"},  {L".cr3", L"CR3"},   {L".crw", L"CRW"},  {L".nef", L"NEF"},   {L".nrw", L"NEF"},
    {L".srw", L"default"}, {L".sr2", L"SR2"}, {L".srf", L"SRF"}, {L".ai", L"AI"},     {L".psd", L"PSD"},
    {L".psb", L"PSD"},  {nullptr, nullptr},
};

}  // namespace

// A null table asks only for the count.
int association_extensions(const AssociationRow** table) {
  if (table) *table = kAssociations;
  return int(sizeof(kAssociations) / sizeof(kAssociations[0]));
}

// Equal only when both strings end together: ".jp" against ".jpg" leaves 'g' over and answers
// false. A null on either side answers false, even when both are null.
bool extension_equals(const wchar_t* a, const wchar_t* b) {
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b) {
    if (std::towlower(wint_t(*a)) != std::towlower(wint_t(*b))) return false;
  }
  return *a == *b;
}

// The leading dot is optional, so "png" and ".png" both give "TalvoView.PNG". A null extension
// yields the prefix alone.
std::wstring prog_id_for_extension(const wchar_t* extension) {
  std::wstring id = L"TalvoView.";
  if (!extension) return id;
  const wchar_t* p = extension[0] == L'.' ? extension + 1 : extension;
  for (; *p; ++p) id.push_back(wchar_t(std::towupper(wint_t(*p))));
  return id;
}

// Each spelling has its own row: ".tif" gives "TIF.ico" but ".tiff" gives "TIFF.ico".
std::wstring association_icon_file(const wchar_t* extension) {
  for (const IconRow* row = kIcons; row->extension; ++row) {
    if (extension_equals(row->extension, extension)) return std::wstring(row->icon) + L".ico";
  }
  return L"default.ico";
}

std::wstring association_friendly_name(const wchar_t* extension) {
  for (const AssociationRow& row : kAssociations) {
    if (extension_equals(row.extension, extension)) return std::wstring(row.type_name) + L" 图片";
  }
  return L"Talvo View";
}

// Both the program path and %1 are quoted so that spaces keep each one a single argument. The
// shell puts the opened file's path in place of %1.
std::wstring association_open_command(const std::wstring& exe_path) {
  return L"\"" + exe_path + L"\" \"%1\"";
}
