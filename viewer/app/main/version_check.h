// The program-version check: decoded pixels in the on-disk image cache are valid only for the
// viewer version that wrote them. At every start the version recorded in the settings (key
// `version` of section `app`) is compared with this program's; when they differ the image cache
// is emptied and the new version recorded. Runs on a detached thread so start-up never waits
// for the deletions; it touches only the settings file and the image cache (under its lock).
#pragma once

class ImageCache;

// Starts version_check on a detached thread; returns at once. Call once, after the image cache
// was scanned and limited.
void version_check_async();
// The check itself, on the viewer's image cache or the given one.
void version_check();
void version_check(ImageCache& cache);

// A NUL-terminated UTF-8 text into a UTF-16 buffer of size units (always terminated when size
// is at least 1).
void utf8_to_utf16(const char* text, wchar_t* buffer, int size);
