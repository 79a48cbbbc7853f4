// The reader of the language files' JSON subset and the UTF-8 / UTF-16 conversions.
#include <cstring>

#include "viewer/app/text/language_table.h"

namespace {

// Only the four JSON whitespace characters are skipped; the terminator is not one of them, so
// skipping always stops at the end of the text.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A cursor over terminated text; every step stops at the terminator, so reading never runs past
// it, and the parse functions share one Reader to continue where another stopped.
struct Reader {
  const char* p;

  void skip_space() {
    while (is_space(*p)) ++p;
  }
  bool at_end() const { return *p == '\0'; }

  // A string into buf of `size` bytes (terminated). False when no string starts here or its
  // decoded text needs more than size - 1 bytes. The string ends at its closing quote or at the
  // end of the text.
  bool read_string(char* buf, size_t size, size_t* length = nullptr) {
    if (*p != '"') return false;
    ++p;
    size_t n = 0;
    while (*p != '\0' && *p != '"') {
      char c = *p++;
      if (c == '\\') {
        // A backslash as the last character ends the string without adding anything.
        if (*p == '\0') break;
        const char e = *p++;
        switch (e) {
          case 'n': c = '\n'; break;
          case 'r': c = '\r'; break;
          case 't': c = '\t'; break;
          default: c = e; break;  // \" \/ \\ and any other character stand for themselves
        }
      }
      // One byte is always kept for the terminator: with size 64, the 63rd byte is stored and a
      // 64th makes the read fail.
      if (n + 1 >= size) return false;
      buf[n++] = c;
    }
    // A missing closing quote is accepted, because the loop already stopped at the end of the
    // text.
    if (*p == '"') ++p;
    buf[n] = '\0';
    if (length) *length = n;
    return true;
  }

  // Consumes the character only when it matches, so a failed expect leaves the cursor unchanged.
  bool expect(char c) {
    if (*p != c) return false;
    ++p;
    return true;
  }

  // The comma is optional, so members separated only by whitespace and a comma before the closing
  // brace are both accepted.
  void skip_comma() {
    skip_space();
    if (*p == ',') {
      ++p;
      skip_space();
    }
  }
};

// Reads the "strings" object into record, using the caller's name and value buffers as scratch;
// entries past kMaxLanguageStrings are still parsed, so a malformed one still fails the file, but
// they are not stored.
bool read_strings_object(Reader& r, LanguageFile& record, char* name, char* value) {
  r.skip_space();
  if (!r.expect('{')) return false;
  r.skip_space();
  while (!r.at_end() && *r.p != '}') {
    if (!r.read_string(name, kLanguageNameReadBytes)) return false;
    r.skip_space();
    if (!r.expect(':')) return false;
    r.skip_space();
    size_t length = 0;
    if (!r.read_string(value, kLanguageValueReadBytes, &length)) return false;
    if (record.count < kMaxLanguageStrings) {
      LanguageString& entry = record.strings[record.count++];
      // The name is at most 63 bytes because read_string was limited to kLanguageNameReadBytes, so
      // it always fits key together with its terminator.
      std::memcpy(entry.key, name, std::strlen(name) + 1);
      // Up to 1535 decoded bytes go into 512 units; a longer text is cut at a whole code point.
      utf8_to_utf16(value, length, entry.value, kLanguageValueUnits);
    }
    r.skip_comma();
  }
  // A missing closing brace is accepted at the end of the text.
  if (*r.p == '}') ++r.p;
  return true;
}

// Appends one code point as UTF-16 when it fits before the terminator.
bool put_code_point(unsigned cp, char16_t* out, size_t capacity, size_t& n) {
  // A supplementary code point takes two units plus the terminator: for example U+1F600 becomes
  // 0xF600 after the subtraction and is written as D83D DE00; at n = 510 with capacity 512 it is
  // refused whole.
  if (cp >= 0x10000) {
    if (n + 2 >= capacity) return false;
    cp -= 0x10000;
    out[n++] = static_cast<char16_t>(0xD800 + (cp >> 10));
    out[n++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    return true;
  }
  if (n + 1 >= capacity) return false;
  out[n++] = static_cast<char16_t>(cp);
  return true;
}

}  // namespace

// Top-level members are read in order: "lang_name" is converted, "strings" is parsed as an object,
// and any other member must still be a string and is dropped. On -1, the entries read so far stay
// in the record.
int parse_language_json(const char* text, LanguageFile& record) {
  record.count = 0;
  record.name[0] = u'\0';
  if (!text) return -1;
  char name[kLanguageNameReadBytes];
  char value[kLanguageValueReadBytes];
  Reader r{text};
  r.skip_space();
  if (!r.expect('{')) return -1;
  r.skip_space();
  for (;;) {
    // Anything after the top-level closing brace is never inspected.
    if (r.at_end() || *r.p == '}') return 0;
    if (!r.read_string(name, sizeof(name))) return -1;
    r.skip_space();
    if (!r.expect(':')) return -1;
    r.skip_space();
    // A repeated "lang_name" overwrites the earlier one.
    if (std::strcmp(name, "lang_name") == 0) {
      size_t length = 0;
      if (!r.read_string(value, sizeof(value), &length)) return -1;
      utf8_to_utf16(value, length, record.name, kLanguageValueUnits);
    } else if (std::strcmp(name, "strings") == 0) {
      if (!read_strings_object(r, record, name, value)) return -1;
    } else {
      if (!r.read_string(value, sizeof(value))) return -1;
    }
    r.skip_comma();
  }
}

size_t utf8_to_utf16(const char* text, size_t bytes, char16_t* out, size_t capacity) {
  if (!out || capacity == 0) return 0;
  size_t n = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  // A null text decodes as empty, though the output is still terminated.
  while (text && i < bytes) {
    const unsigned c = s[i];
    unsigned cp = 0xFFFD;
    size_t extra = 0;
    if (c < 0x80) {
      cp = c;
    } else if (c >= 0xC2 && c <= 0xDF) {
      cp = c & 0x1F, extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      cp = c & 0x0F, extra = 2;
    } else if (c >= 0xF0 && c <= 0xF4) {
      cp = c & 0x07, extra = 3;
    }
    size_t used = 1;
    if (extra) {
      // Every continuation byte must lie before `bytes`; a sequence cut off by the count fails.
      bool ok = i + extra < bytes;
      for (size_t k = 1; ok && k <= extra; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) ok = false;
        else cp = (cp << 6) | (s[i + k] & 0x3F);
      }
      // Rejects overlong forms, values past U+10FFFF and surrogates; for example E0 80 80 decodes
      // to 0, below 0x800, and becomes U+FFFD.
      const unsigned minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
      if (ok && (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
      // On failure only the lead byte is consumed, so its following bytes are examined again as
      // new characters.
      if (ok) used = 1 + extra;
      else cp = 0xFFFD;
    }
    if (!put_code_point(cp, out, capacity, n)) break;
    i += used;
  }
  // In bounds because put_code_point always leaves one unit free.
  out[n] = u'\0';
  return n;
}

// written counts only this call's bytes, not what out already holds; the first code point that
// does not fit ends the whole conversion.
void utf16_to_utf8_append(const char16_t* text, std::string& out, size_t max_bytes) {
  size_t written = 0;
  for (size_t i = 0; text && text[i]; ++i) {
    unsigned cp = text[i];
    // A pair is joined only when a low surrogate follows; at worst text[i + 1] is the terminator,
    // so the read stays inside the text.
    if (cp >= 0xD800 && cp <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    char buf[4];
    size_t n;
    if (cp < 0x80) {
      buf[0] = static_cast<char>(cp), n = 1;
    } else if (cp < 0x800) {
      buf[0] = static_cast<char>(0xC0 | (cp >> 6)), buf[1] = static_cast<char>(0x80 | (cp & 0x3F)), n = 2;
    } else if (cp < 0x10000) {
      buf[0] = static_cast<char>(0xE0 | (cp >> 12)), buf[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      buf[2] = static_cast<char>(0x80 | (cp & 0x3F)), n = 3;
    } else {
      buf[0] = static_cast<char>(0xF0 | (cp >> 18)), buf[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      buf[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), buf[3] = static_cast<char>(0x80 | (cp & 0x3F)), n = 4;
    }
    if (written + n > max_bytes) return;
    out.append(buf, n);
    written += n;
  }
}
