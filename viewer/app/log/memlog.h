// The diagnostics log "memlog.txt": one line per event with the time since boot, the message and
// the process's working-set and page-file use. Any thread may write; one lock guards the lazy
// opening and each line, so lines never interleave and the file is created (empty) at most once
// per folder. Every line reaches the disk at once (no buffering), so a killed viewer loses
// nothing. A log that cannot be opened drops its lines silently and the next line tries again.
//
// The folder: the one memlog_set_folder names; until then the folder of the settings file
// (a folder the user can write, by the settings location rule), or the temporary folder while no
// settings file is located.
#pragma once

// Appends one line. The message is UTF-8 and by convention begins with a tag and a colon
// ("load_current: "). Callable from any thread.
void memlog_write(const char* message);

// Opens the log when it is not open yet (truncating any file of an earlier run). memlog_write
// calls it under the lock; exposed for start-up, which may open the log before the first line.
void memlog_open();

// Chooses the folder of the log and closes an open log there, so the next line starts a fresh
// file in the new folder. Null or empty returns to the default folder.
void memlog_set_folder(const wchar_t* folder);
