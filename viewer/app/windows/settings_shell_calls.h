// What the file-association and thumbnail pages of the settings window need of the shell
// integration (file associations, thumbnail-provider registration): the two extension tables, the
// registration state of an extension, and the apply operations. The pages call only these.
//
// UI thread only.
#pragma once

struct ShellExtensionRow {
  const wchar_t* extension;  // with its dot, as the table writes it
  const wchar_t* type_name;
};

// The association table (41 rows) and the thumbnail table (25 rows); the row count.
int settings_association_rows(const ShellExtensionRow** rows);
int settings_thumbnail_rows(const ShellExtensionRow** rows);
// The extension lists the viewer's ProgID under its Open With entries: the state that
// settings_register_extensions writes and settings_unregister_extensions removes.
bool settings_association_listed(const wchar_t* extension);
// Lists the ticked extensions under their Open With entries (and the viewer's ProgIDs), and
// removes the viewer from the Open With entries of the others; true when every write succeeded.
bool settings_register_extensions(const wchar_t* const* extensions, int count);
bool settings_unregister_extensions(const wchar_t* const* extensions, int count);
// The thumbnail provider: bound to the extension; the selection applied (elevated when needed):
// 0 applied, 1 the user declined elevation, other values failed.
bool settings_thumb_bound(const wchar_t* extension);
int settings_apply_thumbnails(const wchar_t* const* extensions, int count);
