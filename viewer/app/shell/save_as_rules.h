// Save As without Windows: the save extension of a path, the formats offered, the save dialog's
// filter list, the name the chosen filter gives, the copy-or-encode decision, the encoder options
// and the temporary name a save is written under before it replaces its target. Also built
// natively; save_as.* runs the dialog and the worker.
#pragma once

#include <string>
#include <vector>

struct SaveFormat {
  const wchar_t* extension;    // ".jpg"
  const wchar_t* filter_name;  // "JPEG 图片 (*.jpg)"
  const wchar_t* pattern;      // "*.jpg"
};

// The formats offered besides the file's own (JPEG, PNG, WebP), and their count.
int save_formats(const SaveFormat** table);

// The text from the path's last "." on, lower-cased, when that "." follows the last "/" or "\";
// otherwise empty. ".jpeg" becomes ".jpg".
std::wstring save_extension(const std::wstring& path);

// The dialog's filters: "保持原格式 (*<ext>)" first, then the formats whose extension differs from
// the source's. `text` is the double-NUL-terminated list; `extensions[i]` is the extension of
// filter index i + 1.
struct SaveFilters {
  std::wstring text;
  std::vector<std::wstring> extensions;
};
SaveFilters save_filters(const std::wstring& source_extension);

// The extension of the 1-based filter index (the source's own for index 1 or one out of range).
std::wstring chosen_save_extension(const SaveFilters& filters, int filter_index);

// The name with the chosen extension: unchanged when its save extension already is the chosen
// one, else its extension (if any) replaced by the chosen one. The filter decides the format.
std::wstring name_with_save_extension(const std::wstring& name, const std::wstring& extension);

// The file is copied unchanged: same save extension as the source and no rotation.
bool save_is_copy(const std::wstring& destination, const std::wstring& source_extension, int rotation);

// Encoder options by the destination's save extension: JPEG and WebP Q 90, AVIF Q 60 with AV1;
// q 0 means none (libvips chooses by the file name).
struct SaveEncoderOptions {
  int q = 0;
  bool av1 = false;
};
SaveEncoderOptions save_encoder_options(const std::wstring& destination);

// The name a save is written under beside its destination before it replaces it: same folder,
// the destination's extension last (libvips picks its writer by it), `unique` in between.
std::wstring save_temp_path(const std::wstring& destination, const std::wstring& unique);
