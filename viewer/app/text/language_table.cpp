// The language table, the current language and `tr`.
#include <atomic>
#include <cstring>

#include "viewer/app/text/language_table.h"

namespace {

// Fixed records filled in place; the slot at g_language_count is the one being filled, and only
// indices below the count are ever read.
LanguageFile g_languages[kMaxLanguages];
int g_language_count = 0;
// Atomic so that tr on other threads reads a whole index while the UI thread selects a language.
std::atomic<int> g_current{0};

// One miss buffer per thread that calls tr.
thread_local char16_t t_miss[kLanguageValueUnits];

// Returned for an index outside the table, so callers never receive null.
const char16_t kEmpty[1] = {u'\0'};

// Only ASCII A–Z are folded; every other character must match exactly.
char16_t fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Null when the table is empty or the index lies outside it, for example right after
// clear_languages.
const LanguageFile* current_file() {
  const int i = g_current.load();
  if (g_language_count <= 0 || i < 0 || i >= g_language_count) return nullptr;
  return &g_languages[i];
}

// The first text of the file under the key, byte for byte; null when there is none.
const char16_t* find_text(const LanguageFile* file, const char* key) {
  if (!file) return nullptr;
  for (int i = 0; i < file->count; ++i) {
    if (std::strcmp(file->strings[i].key, key) == 0) return file->strings[i].value;
  }
  return nullptr;
}

}  // namespace

// The records are not wiped: resetting the count hides them, and later fills overwrite them.
void clear_languages() {
  g_language_count = 0;
  g_current.store(0);
}

// The slot does not count until commit_language_slot runs, so a file that fails to parse is
// overwritten by the next call.
LanguageFile* next_language_slot() {
  if (g_language_count >= kMaxLanguages) return nullptr;
  return &g_languages[g_language_count];
}

void commit_language_slot() {
  if (g_language_count < kMaxLanguages) ++g_language_count;
}

int language_count() { return g_language_count; }

const char16_t* language_name_u16(int i) {
  return (i >= 0 && i < g_language_count) ? g_languages[i].name : kEmpty;
}

const char16_t* language_code_u16(int i) {
  return (i >= 0 && i < g_language_count) ? g_languages[i].code : kEmpty;
}

int find_language_u16(const char16_t* code) {
  if (!code) return -1;
  for (int i = 0; i < g_language_count; ++i) {
    const char16_t* a = g_languages[i].code;
    const char16_t* b = code;
    while (*a && fold(*a) == fold(*b)) ++a, ++b;
    if (*a == u'\0' && *b == u'\0') return i;
  }
  return -1;
}

void select_language(int i) {
  if (i >= 0 && i < g_language_count) g_current.store(i);
}

int current_language() { return g_current.load(); }

// A miss returns the key itself, converted, so an untranslated key shows as its own name.
const char16_t* tr_u16(const char* key) {
  if (!key) key = "";
  if (const char16_t* text = find_text(current_file(), key)) return text;
  utf8_to_utf16(key, std::strlen(key), t_miss, kLanguageValueUnits);
  return t_miss;
}

const char16_t* language_text_u16(int i, const char* key) {
  if (!key || i < 0 || i >= g_language_count) return nullptr;
  return find_text(&g_languages[i], key);
}

void for_each_string(void (*callback)(const char* key, const char16_t* value, void* user), void* user) {
  const LanguageFile* file = current_file();
  if (!callback || !file) return;
  for (int i = 0; i < file->count; ++i) callback(file->strings[i].key, file->strings[i].value, user);
}

// The capture-less lambda converts to the plain function pointer, and the string travels through
// user.
std::string build_language_text() {
  std::string text;
  for_each_string(
      [](const char* key, const char16_t* value, void* user) {
        auto& out = *static_cast<std::string*>(user);
        out += key;
        out += '=';
        // Only the value is capped; the key is at most 63 bytes anyway.
        utf16_to_utf8_append(value, out, 511);
        out += '\n';
      },
      &text);
  return text;
}
