/*
 * Turns paths and the source's extension into the Save As choices: the lower-cased extension, the
 * dialog's filter list with the source's format first, the extension a 1-based filter index picks,
 * the renamed target, the copy-or-encode decision, encoder quality and the temporary name. Every
 * name rule here goes through extension_dot, so a dot inside a folder name never counts as an
 * extension.
 */
#include "viewer/app/shell/save_as_rules.h"

#include <cwctype>

namespace {

const SaveFormat kFormats[] = {
    {L".jpg", L"JPEG 图片 (*.jpg)", L"*.jpg"},
    {L".png", L"PNG 图片 (*.png)", L"*.png"},
    {L".webp", L"WebP 图片 (*.webp)", L"*.webp"},
};

// The position of the extension's "." in the name, or npos when the name part has none.
size_t extension_dot(const std::wstring& path) {
  const size_t dot = path.find_last_of(L'.');
  if (dot == std::wstring::npos) return dot;
  const size_t separator = path.find_last_of(L"/\\");
  // A separator after the dot means the dot belongs to a folder, so "C:\a.b\photo" has no
  // extension.
  if (separator != std::wstring::npos && separator > dot) return std::wstring::npos;
  return dot;
}

void append_entry(std::wstring& list, const std::wstring& text) {
  list += text;
  list.push_back(L'\0');
}

}  // namespace

int save_formats(const SaveFormat** table) {
  if (table) *table = kFormats;
  return int(sizeof(kFormats) / sizeof(kFormats[0]));
}

std::wstring save_extension(const std::wstring& path) {
  const size_t dot = extension_dot(path);
  if (dot == std::wstring::npos) return std::wstring();
  std::wstring ext = path.substr(dot);
  for (wchar_t& c : ext) c = wchar_t(std::towlower(wint_t(c)));
  // ".JPEG" is lower-cased and then becomes ".jpg", so it matches the JPEG entry of kFormats and a
  // JPEG source is not offered JPEG twice.
  if (ext == L".jpeg") ext = L".jpg";
  return ext;
}

SaveFilters save_filters(const std::wstring& source_extension) {
  SaveFilters filters;
  append_entry(filters.text, L"保持原格式 (*" + source_extension + L")");
  append_entry(filters.text, L"*" + source_extension);
  filters.extensions.push_back(source_extension);
  for (const SaveFormat& format : kFormats) {
    // The source's own format is already first, so it is skipped here; for ".png" the extensions
    // come out as ".png", ".jpg", ".webp".
    if (source_extension == format.extension) continue;
    append_entry(filters.text, format.filter_name);
    append_entry(filters.text, format.pattern);
    filters.extensions.push_back(format.extension);
  }
  // Each entry already ends in a NUL, so this one more NUL gives the list its closing double NUL.
  filters.text.push_back(L'\0');
  return filters;
}

std::wstring chosen_save_extension(const SaveFilters& filters, int filter_index) {
  if (filter_index >= 1 && size_t(filter_index) <= filters.extensions.size()) {
    return filters.extensions[size_t(filter_index) - 1];
  }
  // An index outside 1..size falls back to the first entry, the source's own extension.
  return filters.extensions.empty() ? std::wstring() : filters.extensions[0];
}

std::wstring name_with_save_extension(const std::wstring& name, const std::wstring& extension) {
  // "photo.JPEG" with ".jpg" is returned as it is, because its save extension is already ".jpg".
  if (save_extension(name) == extension) return name;
  const size_t dot = extension_dot(name);
  return (dot == std::wstring::npos ? name : name.substr(0, dot)) + extension;
}

bool save_is_copy(const std::wstring& destination, const std::wstring& source_extension, int rotation) {
  return rotation == 0 && save_extension(destination) == source_extension;
}

SaveEncoderOptions save_encoder_options(const std::wstring& destination) {
  const std::wstring ext = save_extension(destination);
  SaveEncoderOptions options;
  if (ext == L".jpg" || ext == L".webp") options.q = 90;
  if (ext == L".avif") {
    options.q = 60;
    options.av1 = true;
  }
  return options;
}

std::wstring save_temp_path(const std::wstring& destination, const std::wstring& unique) {
  const size_t dot = extension_dot(destination);
  const std::wstring stem = dot == std::wstring::npos ? destination : destination.substr(0, dot);
  const std::wstring ext = dot == std::wstring::npos ? std::wstring() : destination.substr(dot);
  // "C:\x\a.png" with unique "12-3" gives "C:\x\a.tvsave-12-3.png".
  return stem + L".tvsave-" + unique + ext;
}
