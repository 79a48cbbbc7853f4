// The image files the viewer takes: 47 extensions, each with its leading dot, compared without
// regard to case. The one table decides which files the folder list holds and which dropped or
// command-line files the viewer opens. No Windows calls.
#pragma once

inline constexpr int kSupportedExtensionCount = 47;

// ".jpg" ... ".psb", in the table's order.
extern const wchar_t* const kSupportedExtensions[kSupportedExtensionCount];

// True when the text from the path's last "." to its end is one of the table's entries
// (a.txt.jpg is supported, a.jpg.txt is not, a path without "." never is).
bool is_supported_extension(const wchar_t* path);
