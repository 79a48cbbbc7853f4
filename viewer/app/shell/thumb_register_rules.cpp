/*
 * Holds the registration's platform-free parts: the fixed 25-row extension table, the binding key
 * text, selection filtering and matching, and the list-file format with its parser.
 * thumb_list_text and thumb_list_extensions round-trip any extension of at most 63 units that has
 * no trailing space.
 */
#include "viewer/app/shell/thumb_register_rules.h"

#include "viewer/app/shell/file_assoc_rules.h"

namespace {

const ThumbnailRow kThumbnails[] = {
    {L".psd", L"Photoshop"},      {L".psb", L"Photoshop Big"}, {L".ai", L"Adobe Illustrator"},
    {L".eps", L"EPS"},            {L".svg", L"SVG"},           {L".arw", L"Sony RAW"},
    {L".cr2", L"Canon RAW"},      {L".cr3", L"Canon RAW"},     {L".nef", L"Nikon RAW"},
    {L".nrw", L"Nikon RAW"},      {L".dng", L"DNG"},           {L".raf", L"Fuji RAW"},
    {L".orf", L"Olympus RAW"},    {L".rw2", L"Panasonic RAW"}, {L".pef", L"Pentax RAW"},
    {L".srw", L"Samsung RAW"},    {L".gpr", L"GoPro RAW"},     {L".avif", L"AVIF"},
    {L".heif", L"HEIF"},          {L".heic", L"HEIC"},         {L".webp", L"WebP"},
    {L".tga", L"Truevision TGA"}, {L".exr", L"OpenEXR"},       {L".hdr", L"Radiance HDR"},
    {L".jp2", L"JPEG 2000"},
};

}  // namespace

int thumbnail_extensions(const ThumbnailRow** table) {
  // A null table pointer still gets the count.
  if (table) *table = kThumbnails;
  return int(sizeof(kThumbnails) / sizeof(kThumbnails[0]));
}

std::wstring thumb_binding_key(const wchar_t* extension) {
  return std::wstring(L"Software\\Classes\\") + (extension ? extension : L"") + L"\\ShellEx\\" + kThumbHandlerKey;
}

std::vector<std::wstring> thumb_selection(const wchar_t* const* extensions, int count) {
  std::vector<std::wstring> selection;
  // A null array, or a count of 0 or less, gives an empty selection; duplicates are kept.
  for (int i = 0; extensions && i < count; ++i) {
    if (extensions[i] && extensions[i][0] == L'.') selection.emplace_back(extensions[i]);
  }
  return selection;
}

bool thumb_selection_holds(const std::vector<std::wstring>& selection, const wchar_t* extension) {
  for (const std::wstring& entry : selection) {
    if (extension_equals(entry.c_str(), extension)) return true;
  }
  return false;
}

std::vector<std::wstring> thumb_list_extensions(const std::wstring& text) {
  std::vector<std::wstring> out;
  size_t at = 0;
  while (at < text.size()) {
    // One read: up to 63 units, ending after a line feed.
    size_t end = at;
    // Example: .psd\r\n.heic\n is read as .psd\r\n and .heic\n, which strip to .psd and .heic. A
    // 70-unit line is read as 63 units and then 7; the tail is kept only if it begins with a dot.
    while (end < text.size() && end - at < 63) {
      if (text[end++] == L'\n') break;
    }
    std::wstring piece = text.substr(at, end - at);
    at = end;
    while (!piece.empty() && (piece.back() == L'\n' || piece.back() == L'\r' || piece.back() == L' ')) piece.pop_back();
    // Leading spaces are not stripped, so " .psd" is dropped.
    if (!piece.empty() && piece[0] == L'.') out.push_back(piece);
  }
  return out;
}

std::wstring thumb_list_text(const std::vector<std::wstring>& selection) {
  std::wstring text;
  for (const std::wstring& extension : selection) text += extension + L"\n";
  return text;
}

std::wstring thumb_elevated_parameters(const std::wstring& list_file) {
  // The path is quoted so that a temp folder containing spaces stays one argument.
  return L"--thumb-apply-elevated \"" + list_file + L"\"";
}
