// The file-association tables and the texts derived from them: the 41 associated extensions with
// their type names, the icon table, ProgIDs, icon file names, friendly type names and the open
// command. No Windows calls, so it also builds natively; file_assoc.* writes these to the registry.
#pragma once

#include <string>

struct AssociationRow {
  const wchar_t* extension;  // with its leading dot, lower case: ".jpg"
  const wchar_t* type_name;  // "JPEG"
};

// The association table and its row count (41), in the order the settings page lists it.
int association_extensions(const AssociationRow** table);

// "TalvoView." + the extension without its leading dot, upper-cased: ".jpg" -> "TalvoView.JPG".
std::wstring prog_id_for_extension(const wchar_t* extension);
// The icon file name of the extension ("JPEG.ico"), found in the icon table ignoring case;
// "default.ico" when the table has no row for it.
std::wstring association_icon_file(const wchar_t* extension);
// The type name followed by " 图片"; "Talvo View" for an extension outside the table.
std::wstring association_friendly_name(const wchar_t* extension);
// "\"<exe>\" \"%1\"".
std::wstring association_open_command(const std::wstring& exe_path);
// Case-insensitive comparison of two extensions (ASCII and the C runtime's wide mapping).
bool extension_equals(const wchar_t* a, const wchar_t* b);
