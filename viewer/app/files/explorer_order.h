// Explorer's view order: the names of the items an open Explorer window shows for a folder, in
// the order the user sees them there (its sort column and direction). The folder list asks once
// after each listing, at the first step, so that stepping follows Explorer.
//
// UI thread: the calls are blocking cross-process COM calls into Explorer. COM is initialised
// as a single-threaded apartment for the call and balanced before it returns.
#pragma once

#include <string>
#include <vector>

struct IShellBrowser;

using NamePredicate = bool (*)(const wchar_t* name);

// Fills out with the names of the first Explorer window that shows the folder, in its view order,
// keeping those the predicate accepts (all when it is null). True only when such a window was
// found and out is not empty.
bool explorer_view_order(const wchar_t* folder, NamePredicate predicate, std::vector<std::wstring>& out);

// The browser's current folder as a file-system path. False for virtual folders without one,
// and when the path does not fit size - 1 units (out is then empty, never a cut path).
bool shell_browser_folder(IShellBrowser* browser, wchar_t* out, unsigned size);

// Appends the names, relative to the folder in parsing form, of every item of the browser's view
// in view order, keeping those the predicate accepts. True when at least one name was appended.
bool shell_view_file_names(IShellBrowser* browser, NamePredicate predicate, std::vector<std::wstring>& out);

// Whether two folder texts name the same folder: slashes taken as backslashes, trailing ones
// ignored, case ignored. False when either is null.
bool same_folder_path(const wchar_t* a, const wchar_t* b);
