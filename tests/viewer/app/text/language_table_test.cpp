// The language files' reader, the table and tr. No Windows calls: also built natively.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "viewer/app/text/language_table.h"

namespace {

// Some lookups here return null (language_text_u16 on a miss), so null maps to an empty string to
// keep the comparisons well defined.
std::u16string u16(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

// A record on the heap (it is about 140 KB).
std::unique_ptr<LanguageFile> parse(const std::string& text, int* result) {
  // The record stays off the stack because of its size.
  auto record = std::make_unique<LanguageFile>();
  *result = parse_language_json(text.c_str(), *record);
  return record;
}

// Loads texts as the table's languages (code, file text), selecting the first.
void load_table(std::initializer_list<std::pair<const char16_t*, std::string>> files) {
  // Clearing first makes the files' indexes start at 0, so the first one loaded is current.
  clear_languages();
  for (const auto& [code, text] : files) {
    // next_language_slot hands out the next free record, or null once the table is full. Only
    // commit_language_slot makes it count as a language.
    LanguageFile* slot = next_language_slot();
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(parse_language_json(text.c_str(), *slot), 0) << text;
    // The code field is zeroed before the copy, so the copied units need no terminator of their
    // own. The byte count is length × 2 because each char16_t takes two bytes.
    std::memset(slot->code, 0, sizeof(slot->code));
    std::memcpy(slot->code, code, std::char_traits<char16_t>::length(code) * 2);
    commit_language_slot();
  }
}

// result is 0 for a valid text and -1 for an invalid one; the name, count and key fields are
// checked only for a valid text.
struct ParseCase {
  const char* name;
  std::string text;
  int result;
  const char16_t* lang_name;
  int count;
  const char* key;            // an entry to check (null: none)
  const char16_t* value;
};

void check_case(const ParseCase& c) {
  SCOPED_TRACE(c.name);
  int result = 0;
  auto record = parse(c.text, &result);
  EXPECT_EQ(result, c.result);
  // An invalid parse leaves no record worth checking.
  if (c.result != 0) return;
  EXPECT_EQ(u16(record->name), u16(c.lang_name));
  EXPECT_EQ(record->count, c.count);
  if (c.key) {
    bool found = false;
    // Stops at the first entry with the key. Duplicates are stored in order, so
    // "twice_stored_twice" checks the first value, "1", while count is 2.
    for (int i = 0; i < record->count && !found; ++i) {
      if (std::strcmp(record->strings[i].key, c.key) == 0) {
        found = true;
        EXPECT_EQ(u16(record->strings[i].value), u16(c.value));
      }
    }
    EXPECT_TRUE(found) << c.key;
  }
}

// 63 bytes is the longest key accepted; the 64-byte key makes the whole parse fail.
const std::string kKey63(63, 'k');
const std::string kKey64(64, 'k');

TEST(LanguageParse, AcceptsTheSubsetAndNothingMore) {
  const ParseCase cases[] = {
        ParseCase{"plain", R"({"lang_name":"English","strings":{"app_title":"Viewer"}})", 0, u"English", 1,
                  "app_title", u"Viewer"},
        ParseCase{"crlf_no_comma_trailing_comma",
                  "{\r\n  \"lang_name\": \"English\"\r\n  \"strings\": {\"app_title\": \"Viewer\",}\r\n}\r\n", 0,
                  u"English", 1, "app_title", u"Viewer"},
        ParseCase{"escapes", R"({"lang_name":"E","strings":{"k":"a\tb\u0041 \"q\" \/ \\ \n\r\z"}})", 0, u"E", 1, "k",
                  u"a\tbu0041 \"q\" / \\ \n\rz"},
        ParseCase{"utf8_text", "{\"lang_name\":\"简体中文\",\"strings\":{\"hint\":\"拖入图片\"}}", 0, u"简体中文", 1,
                  "hint", u"拖入图片"},
        ParseCase{"other_string_member_ignored", R"({"version":"3","lang_name":"E","strings":{}})", 0, u"E", 0,
                  nullptr, nullptr},
        ParseCase{"number_member_invalid", R"({"lang_name":"E","version":2,"strings":{}})", -1, nullptr, 0, nullptr,
                  nullptr},
        ParseCase{"boolean_text_invalid", R"({"lang_name":"E","strings":{"a":true}})", -1, nullptr, 0, nullptr,
                  nullptr},
        ParseCase{"array_member_invalid", R"({"lang_name":"E","x":["a"]})", -1, nullptr, 0, nullptr, nullptr},
        ParseCase{"null_member_invalid", R"({"lang_name":null})", -1, nullptr, 0, nullptr, nullptr},
        ParseCase{"object_member_invalid", R"({"lang_name":"E","x":{}})", -1, nullptr, 0, nullptr, nullptr},
        ParseCase{"no_object", R"("lang_name")", -1, nullptr, 0, nullptr, nullptr},
        ParseCase{"missing_colon", R"({"lang_name" "E"})", -1, nullptr, 0, nullptr, nullptr},
        ParseCase{"unquoted_name", R"({lang_name:"E"})", -1, nullptr, 0, nullptr, nullptr},
        ParseCase{"end_closes_objects", R"({"lang_name":"E","strings":{"a":"b")", 0, u"E", 1, "a", u"b"},
        ParseCase{"end_closes_string", R"({"lang_name":"E","strings":{"a":"b)", 0, u"E", 1, "a", u"b"},
        ParseCase{"end_after_backslash", "{\"lang_name\":\"E\",\"strings\":{\"a\":\"b\\", 0, u"E", 1, "a", u"b"},
        ParseCase{"empty_text", "", -1, nullptr, 0, nullptr, nullptr},
        ParseCase{"empty_object_valid_but_nameless", "{}", 0, u"", 0, nullptr, nullptr},
        ParseCase{"key_63_bytes", "{\"lang_name\":\"E\",\"strings\":{\"" + kKey63 + "\":\"v\"}}", 0, u"E", 1,
                  kKey63.c_str(), u"v"},
        ParseCase{"key_64_bytes_invalid", "{\"lang_name\":\"E\",\"strings\":{\"" + kKey64 + "\":\"v\"}}", -1,
                  nullptr, 0, nullptr, nullptr},
        ParseCase{"value_1535_bytes", "{\"lang_name\":\"E\",\"strings\":{\"k\":\"" + std::string(1535, 'v') + "\"}}",
                  0, u"E", 1, nullptr, nullptr},
        ParseCase{"value_1536_bytes_invalid",
                  "{\"lang_name\":\"E\",\"strings\":{\"k\":\"" + std::string(1536, 'v') + "\"}}", -1, nullptr, 0,
                  nullptr, nullptr},
        ParseCase{"twice_stored_twice", R"({"lang_name":"E","strings":{"a":"1","a":"2"}})", 0, u"E", 2, "a", u"1"},
  };
  // Each case runs under its own SCOPED_TRACE name, so a failure names the case.
  for (const ParseCase& c : cases) check_case(c);
}

TEST(LanguageParseLimits, TakesTheFirst128TextsAndReadsOnAfterThem) {
  // 200 entries followed by lang_name: only the first 128 are stored, but reading goes on past
  // them, so the name after "strings" is still found.
  std::string text = "{\"strings\":{";
  for (int i = 0; i < 200; ++i) text += "\"k" + std::to_string(i) + "\":\"v" + std::to_string(i) + "\",";
  text += "},\"lang_name\":\"After\"}";
  int result = -1;
  auto record = parse(text, &result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(record->count, 128);
  EXPECT_STREQ(record->strings[127].key, "k127");
  EXPECT_EQ(u16(record->name), u"After");
}

TEST(LanguageParseLimits, AValueLongerThan511UnitsIsCut) {
  int result = -1;
  auto record = parse("{\"lang_name\":\"E\",\"strings\":{\"k\":\"" + std::string(600, 'a') + "\"}}", &result);
  ASSERT_EQ(result, 0);
  // A value holds at most 511 UTF-16 units, so 600 'a's keep 511, even though values of up to 1535
  // bytes parse.
  EXPECT_EQ(std::u16string(record->strings[0].value), std::u16string(511, u'a'));
  // A surrogate pair that does not fit is left out whole, never half.
  record = parse("{\"lang_name\":\"E\",\"strings\":{\"k\":\"" + std::string(510, 'a') + "\xF0\x9F\x98\x80\"}}",
                 &result);
  ASSERT_EQ(result, 0);
  // 510 units plus the emoji's two would need 512, so the pair is dropped. With 509 units the pair
  // fits in exactly 511.
  EXPECT_EQ(std::u16string(record->strings[0].value), std::u16string(510, u'a'));
  record = parse("{\"lang_name\":\"E\",\"strings\":{\"k\":\"" + std::string(509, 'a') + "\xF0\x9F\x98\x80\"}}",
                 &result);
  EXPECT_EQ(std::u16string(record->strings[0].value), std::u16string(509, u'a') + u"\U0001F600");
}

TEST(LanguageParseLimits, MalformedUtf8BecomesReplacementCharacters) {
  char16_t out[16];
  // Per the expected output, the overlong pair C0 80 gives two replacement characters, one per
  // byte. The encoded surrogate ED A0 80 gives three. The cut-off E4 B8 at the end gives two.
  const char bad[] = "a\xC0\x80" "b\xED\xA0\x80" "c\xE4\xB8";
  utf8_to_utf16(bad, sizeof(bad) - 1, out, 16);
  EXPECT_EQ(std::u16string(out), u"a\uFFFD\uFFFDb\uFFFD\uFFFD\uFFFDc\uFFFD\uFFFD");
}

class LanguageTableTest : public testing::Test {
 protected:
  // The table is global, so each test clears what it loaded.
  void TearDown() override { clear_languages(); }
};

TEST_F(LanguageTableTest, TrFindsTextsAndReturnsMissingKeysThemselves) {
  load_table({{u"en", R"({"lang_name":"English","strings":{"app_title":"Viewer"}})"}});
  EXPECT_EQ(u16(tr_u16("app_title")), u"Viewer");
  EXPECT_EQ(u16(tr_u16("hint")), u"hint");
  // Lookup is byte-exact: a key differing only in case is a miss and comes back as itself.
  EXPECT_EQ(u16(tr_u16("APP_TITLE")), u"APP_TITLE");  // byte-exact keys
  // A found text is a pointer into the table and survives later misses.
  const char16_t* found = tr_u16("app_title");
  tr_u16("something_else");
  EXPECT_EQ(u16(found), u"Viewer");
}

TEST_F(LanguageTableTest, WithoutLanguagesEveryKeyIsItself) {
  clear_languages();
  EXPECT_EQ(language_count(), 0);
  EXPECT_EQ(u16(tr_u16("app_title")), u"app_title");
  EXPECT_EQ(u16(language_name_u16(0)), u"");
  EXPECT_EQ(build_language_text(), "");
}

TEST_F(LanguageTableTest, AMissBufferBelongsToItsThread) {
  clear_languages();
  // Each thread has its own miss buffer: another thread's miss does not overwrite "first_key".
  const char16_t* mine = tr_u16("first_key");
  std::u16string other;
  std::thread([&other] {
    const char16_t* theirs = tr_u16("a_key_of_another_thread");
    other = theirs;
  }).join();
  EXPECT_EQ(u16(mine), u"first_key");
  EXPECT_EQ(other, u"a_key_of_another_thread");
}

TEST_F(LanguageTableTest, FindIgnoresCaseAndSelectIgnoresBadIndexes) {
  load_table({{u"de", R"({"lang_name":"Deutsch","strings":{"app_title":"Betrachter"}})"},
              {u"zh-CN", R"({"lang_name":"中文","strings":{"app_title":"看图"}})"}});
  // The code must match whole but may differ in case: "zh" is not a match for "zh-CN".
  EXPECT_EQ(find_language_u16(u"ZH-cn"), 1);
  EXPECT_EQ(find_language_u16(u"zh"), -1);
  EXPECT_EQ(find_language_u16(u"fr"), -1);
  EXPECT_EQ(current_language(), 0);
  select_language(1);
  EXPECT_EQ(u16(tr_u16("app_title")), u"看图");
  // Indexes 2 (one past the end) and -1 are ignored, leaving language 1 current.
  select_language(2);
  select_language(-1);
  EXPECT_EQ(current_language(), 1);
  EXPECT_EQ(u16(language_name_u16(0)), u"Deutsch");
  EXPECT_EQ(u16(language_code_u16(1)), u"zh-CN");
  // An index with no language gives an empty code rather than null.
  EXPECT_EQ(u16(language_code_u16(5)), u"");
}

// Any loaded language's texts, whichever is current: what a column must fit.
TEST_F(LanguageTableTest, LanguageTextLooksUpAnyLanguageWithoutFallingBackToTheKey) {
  // language_text_u16 returns the first of two twin entries and null on a miss, never the key. It
  // reads any language without changing the current one.
  load_table({{u"en", R"({"lang_name":"English","strings":{"k":"first","k":"second","only_en":"x"}})"},
              {u"zh-CN", R"({"lang_name":"中文","strings":{"k":"看图"}})"}});
  EXPECT_EQ(u16(language_text_u16(0, "k")), u"first");
  EXPECT_EQ(u16(language_text_u16(1, "k")), u"看图");
  EXPECT_EQ(current_language(), 0);
  EXPECT_EQ(language_text_u16(1, "only_en"), nullptr);
  EXPECT_EQ(language_text_u16(1, "K"), nullptr);
  EXPECT_EQ(language_text_u16(2, "k"), nullptr);
  EXPECT_EQ(language_text_u16(-1, "k"), nullptr);
  EXPECT_EQ(language_text_u16(0, nullptr), nullptr);
  clear_languages();
  EXPECT_EQ(language_text_u16(0, "k"), nullptr);
}

TEST_F(LanguageTableTest, TheToolkitTextHasOneLinePerTextAndTheFirstOfTwinsWinsForTr) {
  load_table({{u"en", R"({"lang_name":"E","strings":{"a":"one","b":"x=y","a":"two","c":"line\nbreak=here"}})"}});
  // The toolkit text has one key=value line for every stored entry, twins included. An "=" or a
  // newline inside a value is written as it is.
  EXPECT_EQ(build_language_text(), "a=one\nb=x=y\na=two\nc=line\nbreak=here\n");
  EXPECT_EQ(u16(tr_u16("a")), u"one");
}

TEST_F(LanguageTableTest, TheToolkitTextCutsLongTextsAt511Bytes) {
  std::string value;
  // "字" takes 3 bytes in UTF-8, so 200 of them make 600 bytes, still within the 511-unit parse
  // limit. The output keeps 170 whole characters (510 bytes), since 171 would need 513.
  for (int i = 0; i < 200; ++i) value += "字";  // 600 bytes
  load_table({{u"en", "{\"lang_name\":\"E\",\"strings\":{\"k\":\"" + value + "\"}}"}});
  const std::string text = build_language_text();
  // "k=" + 170 whole characters (510 bytes) + "\n".
  EXPECT_EQ(text.size(), 2u + 510u + 1u);
}

// The table holds 32 languages at most; the 33rd request gets null, and a commit without a slot
// leaves the count at 32.
TEST_F(LanguageTableTest, TheTableHoldsAtMost32Languages) {
  clear_languages();
  for (int i = 0; i < 32; ++i) {
    LanguageFile* slot = next_language_slot();
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(parse_language_json(R"({"lang_name":"L"})", *slot), 0);
    commit_language_slot();
  }
  EXPECT_EQ(next_language_slot(), nullptr);
  commit_language_slot();
  EXPECT_EQ(language_count(), 32);
}

}  // namespace
