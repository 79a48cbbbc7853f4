// The viewer's file associations, per user: one ProgID per associated extension (open command,
// icon, type name) and the extension's OpenWithProgids entry naming it. Which program is the
// default stays the user's choice, made in the system's default-apps settings: the viewer only
// offers itself there and reads that choice back, never writes it.
//
// Every registry write is checked: a function that answers bool answers false when any of its
// writes failed, so the settings page and the start-up switches can report the failure.
// UI thread, or start-up before any window exists. The tables and texts: file_assoc_rules.h.
#pragma once

#include <string>

#include "viewer/app/shell/file_assoc_rules.h"

// The program folder + "resources\Icons\" + the extension's icon file.
std::wstring association_icon_path(const wchar_t* extension);

// The ProgID of the extension: its open command, DefaultIcon and FriendlyTypeName. False when any
// of the three could not be written (nothing more is tried after a failed command key).
bool register_prog_id(const wchar_t* extension);
// register_prog_id for every row of the table; false when any of them failed.
bool register_all_prog_ids();
// The extension's ProgID and its OpenWithProgids entry; false when any write failed.
bool register_open_with(const wchar_t* extension);
// All ProgIDs, then the OpenWithProgids entries of the given extensions, then the shell is told.
bool register_extensions(const wchar_t* const* extensions, int count);
// Removes the OpenWithProgids entries of the given extensions (the ProgIDs stay), then tells the
// shell. An entry that was not there counts as removed; false when a removal failed.
bool unregister_extensions(const wchar_t* const* extensions, int count);

// The user's chosen ProgID for the extension is the viewer's.
bool is_default_for_extension(const wchar_t* extension);
// The extension lists the viewer's ProgID in its OpenWithProgids entry: the state that
// register_extensions writes and unregister_extensions removes (what the settings page ticks).
bool is_open_with_registered(const wchar_t* extension);

// SHChangeNotify(SHCNE_ASSOCCHANGED).
void notify_association_changed();

// The start-up switches: --register-file-assoc registers all 41 extensions; --unregister-file-assoc
// removes their OpenWithProgids entries and the ProgID trees. Both notify the shell; false when
// any write or deletion failed (the process then exits with 1).
bool register_all_file_associations();
bool unregister_all_file_associations();
