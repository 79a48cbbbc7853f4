// The viewer's languages: the table of loaded language files, the reader of their JSON subset,
// the current language and `tr`, which looks a text up by key. The language files themselves
// live in the folder "lang" beside the program (language_scan.h reads them); each gives a display
// name and up to 128 texts by key, and its file name without extension is the language's code.
//
// Each language is one fixed record without heap parts, so a loaded table never allocates and
// pointers into it stay valid from start-up until clear_languages. Texts are kept as UTF-16
// (char16_t here, so this file builds without Windows; on Windows it is the same as wchar_t).
//
// Threads: the table is filled on the UI thread before any reader thread exists, and emptied
// after the message loop ended; the current index is atomic. `tr` may run on any thread: a miss
// is written into a buffer of the calling thread, so two threads never overwrite each other's
// result.
#pragma once

#include <cstddef>
#include <string>

inline constexpr int kMaxLanguages = 32;
inline constexpr int kMaxLanguageStrings = 128;
inline constexpr int kLanguageKeyBytes = 64;     // 63 bytes and a terminator
inline constexpr int kLanguageValueUnits = 512;  // 511 UTF-16 units and a terminator
inline constexpr int kLanguageCodeUnits = 32;    // 31 units and a terminator
// A member name or value is decoded into this many bytes (with the terminator) before it is
// converted; a longer one makes the file invalid.
inline constexpr int kLanguageNameReadBytes = 64;
inline constexpr int kLanguageValueReadBytes = 1536;

struct LanguageString {
  char key[kLanguageKeyBytes];
  char16_t value[kLanguageValueUnits];
};

struct LanguageFile {
  char16_t name[kLanguageValueUnits];  // the file's "lang_name"
  char16_t code[kLanguageCodeUnits];   // the file name without its extension
  LanguageString strings[kMaxLanguageStrings];
  int count;  // used entries of strings, in file order
};

// Reads one language file's text (UTF-8, terminated, byte-order mark already dropped) into the
// record: 0 when the text is valid, -1 otherwise. The name may still be empty; the caller
// rejects such a file. Accepted: one object of string members, whose member "strings" is an
// object of string members; escapes \" \/ \\ \n \r \t, and a backslash before any other
// character gives that character; commas may be left out, a trailing one is accepted, and the
// end of the text closes open objects and strings. Names over 63 bytes or values over 1535
// decoded bytes make the text invalid; texts after the 128th of "strings" are read and dropped.
int parse_language_json(const char* text, LanguageFile& record);

// UTF-8 to UTF-16 into `out` of `capacity` units, always terminated; a text that does not fit is
// cut before the code point that would not fit (a surrogate pair is never split). Malformed
// bytes become U+FFFD. Returns the units written without the terminator.
size_t utf8_to_utf16(const char* text, size_t bytes, char16_t* out, size_t capacity);
// UTF-16 to UTF-8 appended to `out`, at most `max_bytes` bytes, cut before a code point that
// would not fit.
void utf16_to_utf8_append(const char16_t* text, std::string& out, size_t max_bytes);

// The table. language_slot(i) is the record a reader fills next; commit_language makes it loaded.
void clear_languages();
LanguageFile* next_language_slot();  // null when 32 languages are loaded
void commit_language_slot();
int language_count();
// Display name and code of language i; an empty text for an index outside the table.
const char16_t* language_name_u16(int i);
const char16_t* language_code_u16(int i);
// Index of the first loaded language whose code equals `code` without regard to case, or -1.
int find_language_u16(const char16_t* code);
void select_language(int i);  // ignored outside 0 .. count - 1
int current_language();

// The current language's text for the key (byte-exact, first entry in file order), or the key
// itself in the calling thread's buffer, valid until that thread's next miss.
const char16_t* tr_u16(const char* key);
// Language i's text for the key (as tr finds it); null for an index outside the table or a key
// the language lacks. For sizing what must fit the texts of every language.
const char16_t* language_text_u16(int i, const char* key);

// Calls back every text of the current language in table order; nothing without a language.
void for_each_string(void (*callback)(const char* key, const char16_t* value, void* user), void* user);
// The current language as "key=text\n" lines for the toolkit's language table; each text is cut
// to 511 UTF-8 bytes.
std::string build_language_text();

#ifdef _WIN32
static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 wchar_t");
inline const wchar_t* tr(const char* key) { return reinterpret_cast<const wchar_t*>(tr_u16(key)); }
inline const wchar_t* language_name(int i) { return reinterpret_cast<const wchar_t*>(language_name_u16(i)); }
inline const wchar_t* language_code(int i) { return reinterpret_cast<const wchar_t*>(language_code_u16(i)); }
inline const wchar_t* language_text(int i, const char* key) {
  return reinterpret_cast<const wchar_t*>(language_text_u16(i, key));
}
inline int find_language(const wchar_t* code) {
  return find_language_u16(reinterpret_cast<const char16_t*>(code));
}
#endif
