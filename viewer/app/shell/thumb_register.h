// Registration of talvo-view-thumb as Explorer's thumbnail provider for a selection of the 25
// thumbnail types: the class (InprocServer32 naming the library beside the viewer), its approval,
// and one binding per selected type; unbinding the others and removing the class again.
//
// Where it registers follows who can change the library: machine-wide (HKLM, and HKCU as well)
// only when the library and its folder can be written by administrators alone, since every
// user's Explorer would load it; otherwise for the current user only (HKCU), which needs no
// elevation. Machine-wide changes need an elevated process: a viewer that is not elevated writes
// the selection into a list file and starts an elevated copy of itself with
// --thumb-apply-elevated, which applies it and exits with the result.
//
// Every registry write is checked: installing or binding answers false when any write failed.
// Progress goes to the diagnostics log. Calling thread (the UI thread, or start-up).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "viewer/app/shell/thumb_register_rules.h"

// The viewer's folder + "\talvo-view-thumb.dll"; empty when the folder cannot be had.
std::wstring thumb_library_path();
// Tests point the library elsewhere (null: back to the viewer's folder).
void thumb_set_library_path(const wchar_t* path);
// The library and its folder can be written by administrators (and the system) only.
bool thumb_library_admin_only();
// The rule for one object: owned by the system, Administrators or the installer service, with a
// DACL that lets nobody else write, delete or re-permission it.
bool security_descriptor_admin_only(PSECURITY_DESCRIPTOR sd);
// Tests decide the scope: 1 machine-wide, 0 per user, -1 by the library's permissions again.
// (Wine makes every file's permissions up from the Unix ones, so no folder is admin-only there.)
void thumb_set_scope_for_test(int machine_wide);

// The class registration (class key, server key, threading model, approval): false when the
// library is missing or any write failed.
bool thumb_install();
// Removes the class and the approval where the registration lives; true when nothing of them is
// left there.
bool thumb_uninstall();
// Binds the extension to the provider; true when every write of the registration's scope worked.
bool thumb_bind(const wchar_t* extension);
// Removes the binding of the registration's scope; true when a binding key was deleted.
bool thumb_unbind(const wchar_t* extension);
// The binding of the registration's scope names the provider.
bool is_thumb_bound(const wchar_t* extension);
bool is_process_elevated();

// Installs and binds the selection (unbinding the other types), or removes the provider for an
// empty selection: 0 done, 2 failed.
int thumb_apply(const std::vector<std::wstring>& selection);
// Run by the elevated copy: the list file's selection applied, the file deleted; 2 when it
// cannot be read.
int thumb_apply_from_list_file(const wchar_t* list_file);
// Starts the elevated copy with a list file and waits up to 15 s: its exit code, 1 when the
// user declined elevation, 2 when it could not start, 259 while it still runs.
int run_thumb_apply_elevated(const std::vector<std::wstring>& selection);
// The settings page's apply: in place when elevated or registering per user, else through the
// elevated copy. 0 done, 1 declined, other values failed.
int apply_thumbnails_elevated(const wchar_t* const* extensions, int count);
// The pipe commands' apply: all 25 types (true) or none (false).
int apply_thumbnails_elevated_all(bool all);
