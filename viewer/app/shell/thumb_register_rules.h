// The thumbnail-provider registration without Windows: the 25 types Explorer may draw through
// talvo-view-thumb, the fixed registry texts, selections, and the list file that carries a
// selection to the elevated copy of the viewer. Also built natively; thumb_register.* writes the
// registry and starts the elevated copy.
#pragma once

#include <string>
#include <vector>

struct ThumbnailRow {
  const wchar_t* extension;  // ".psd"
  const wchar_t* type_name;  // "Photoshop" (shown by the settings page only)
};

// The type table and its row count (25), in the order the settings page lists it.
int thumbnail_extensions(const ThumbnailRow** table);

inline constexpr const wchar_t* kThumbClassId = L"{5C1E7B02-3D4A-4F68-A0B9-2E7D41C6F835}";
inline constexpr const wchar_t* kThumbHandlerKey = L"{E357FCCD-A995-4576-B01F-234630154E96}";
inline constexpr const wchar_t* kThumbDisplayName = L"Talvo Thumbnail Provider";

// "Software\Classes\<ext>\ShellEx\{IThumbnailProvider}".
std::wstring thumb_binding_key(const wchar_t* extension);

// The non-null entries that begin with ".".
std::vector<std::wstring> thumb_selection(const wchar_t* const* extensions, int count);
// The selection holds the extension, ignoring case.
bool thumb_selection_holds(const std::vector<std::wstring>& selection, const wchar_t* extension);

// The extensions a list file's text gives: read as pieces of at most 63 units that end at a line
// feed, each stripped of trailing line feeds, carriage returns and spaces, kept when it is not
// empty and begins with ".".
std::vector<std::wstring> thumb_list_extensions(const std::wstring& text);
// The list file's text: one "<ext>\n" per entry.
std::wstring thumb_list_text(const std::vector<std::wstring>& selection);
// The elevated copy's parameters: --thumb-apply-elevated "<list file>".
std::wstring thumb_elevated_parameters(const std::wstring& list_file);
