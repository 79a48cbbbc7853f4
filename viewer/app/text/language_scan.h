// Loading the language files of a folder into the language table (language_table.h). UI thread.
#pragma once

// Loads the "*.json" files of the folder, in the order the file system lists them, into a fresh
// table (at most 32 with a non-empty "lang_name"); the first becomes current. 0 when at least
// one language was loaded, -1 otherwise (also when the folder cannot be listed).
int scan_languages(const wchar_t* folder);
