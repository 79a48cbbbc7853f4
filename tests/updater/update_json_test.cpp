// The check's JSON: the key-search reader on well-formed, odd and hostile answers, and the
// request body the client writes.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "updater/update_json.h"
#include "version/program_version.h"

namespace updater {
namespace {

// find_json_value returns the offset where the key's value starts, after the closing quote, the
// colon and any spaces or tabs, or -1. In the first case the 7 is at index 8: brace 0, quotes 1
// and 3, key 2, space 4, colon 5, tab 6, space 7. In the second case only the first "a" counts,
// and its value is at 6.
TEST(JsonReader, FindsTheFirstOccurrenceOnlyAndNeedsAColon) {
  EXPECT_EQ(find_json_value(R"({"a" :	 7})", "a"), 8);
  EXPECT_EQ(find_json_value(R"({"a": 1, "a": 2})", "a"), 6);
  // The first "a" is a value, not a key; no later occurrence is tried.
  EXPECT_EQ(find_json_value(R"({"x": "a", "a": 2})", "a"), -1);
  // The quote after the key must follow at once, so "ab" is not a match for "a".
  EXPECT_EQ(find_json_value(R"({"ab": 1})", "a"), -1);
  // A key with nothing after its closing quote has no colon, so it is not found.
  EXPECT_EQ(find_json_value(R"({"a")", "a"), -1);
  // Here the value offset 5 equals the length of the 5-character text, so a caller must check the
  // offset against the end before it reads a value.
  EXPECT_EQ(find_json_value(R"({"a":)", "a"), 5);  // the value offset may be the end
  // The third argument starts the search past the end of this 8-character text, so the result is
  // -1 and nothing outside the text is read.
  EXPECT_EQ(find_json_value(R"({"a": 1})", "a", 100), -1);
}

TEST(JsonReader, ReadsStringEscapes) {
  struct Case {
    const char* json;
    const char* expected;
  };
  const Case cases[] = {
      {R"("plain")", "plain"},
      {R"("q\"s\/b\\")", "q\"s/b\\"},
      {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
      {R"("\x\q")", "xq"},
      {R"("\u0041\u00e9\u00E9")", "A\xC3\xA9\xC3\xA9"},
      {R"("\u4e2d")", "\xE4\xB8\xAD"},
      {R"("\ud83d")", "\xED\xA0\xBD"},              // a lone high surrogate: three bytes
      {R"("\ude00x")", "\xED\xB8\x80x"},            // a lone low surrogate
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},    // a pair is one four-byte character
      {R"("\ud83dA")", "\xED\xA0\xBD" "A"},
      {"\"raw \xE4\xB8\xAD\"", "raw \xE4\xB8\xAD"},
      {R"("")", ""},
  };
  for (const Case& c : cases) {
    // Each read starts from "unchanged", so the empty-string case proves that a successful read
    // overwrites the output.
    std::string out = "unchanged";
    EXPECT_TRUE(read_json_string(c.json, 0, &out)) << c.json;
    EXPECT_EQ(out, c.expected) << c.json;
  }
}

TEST(JsonReader, RejectsBrokenStrings) {
  const char* cases[] = {R"(abc)", R"("open)", R"("ends in \)", R"("\u12")", R"("\u12g4")",
                         R"("\u)", "", R"( "space first")"};
  for (const char* json : cases) {
    std::string out = "unchanged";
    EXPECT_FALSE(read_json_string(json, 0, &out)) << json;
    // A failed read must leave no partial text in the output.
    EXPECT_EQ(out, "unchanged") << json;
  }
  std::string out;
  // Offset 3 is the end of the 3-character text "x" in quotes, and 99 is far past it. Both must
  // fail without reading outside the string.
  EXPECT_FALSE(read_json_string("\"x\"", 3, &out));
  EXPECT_FALSE(read_json_string("\"x\"", 99, &out));
}

// get_json_int64 takes an optional minus and the digits that follow, and stops at the first other
// character, so 12abc gives 12 and 3.9 gives 3. The lowest int64 value is accepted even though its
// magnitude is one more than INT64_MAX, while 9223372036854775808 overflows and fails.
TEST(JsonReader, ReadsIntegersWithinSixtyFourBits) {
  struct Case {
    const char* json;
    bool ok;
    int64_t value;
  };
  const Case cases[] = {
      {R"({"n": 42})", true, 42},
      {R"({"n":-17,"m":1})", true, -17},
      {R"({"n": 12abc})", true, 12},
      {R"({"n": 3.9})", true, 3},
      {R"({"n": 9223372036854775807})", true, INT64_MAX},
      {R"({"n": -9223372036854775808})", true, INT64_MIN},
      {R"({"n": 9223372036854775808})", false, 0},
      {R"({"n": 99999999999999999999999999})", false, 0},
      {R"({"n": "42"})", false, 0},
      {R"({"n": -})", false, 0},
      {R"({"n": })", false, 0},
      {R"({"n": true})", false, 0},
      {R"({"m": 1})", false, 0},
  };
  for (const Case& c : cases) {
    // The value is checked only for successful reads; what a failed read does to v is not
    // asserted.
    int64_t v = -1;
    EXPECT_EQ(get_json_int64(c.json, "n", &v), c.ok) << c.json;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.json;
    }
  }
}

// Only the bare literals true and false count. A cut-off literal, a number or a quoted word is
// rejected.
TEST(JsonReader, ReadsBooleans) {
  bool v = false;
  EXPECT_TRUE(get_json_bool(R"({"b": true})", "b", &v));
  EXPECT_TRUE(v);
  EXPECT_TRUE(get_json_bool(R"({"b":false})", "b", &v));
  EXPECT_FALSE(v);
  EXPECT_FALSE(get_json_bool(R"({"b": tru})", "b", &v));
  EXPECT_FALSE(get_json_bool(R"({"b": 1})", "b", &v));
  EXPECT_FALSE(get_json_bool(R"({"b": "true"})", "b", &v));
}

// find_first_file_object gives the half-open range of the first element of the "files" array, and
// only when that element is an object. Braces are matched while skipping those inside strings,
// including after an escaped quote. An empty array, an object in place of the array, an unclosed
// element, or "files" used only as a value all fail.
TEST(JsonReader, FindsTheFirstFileObject) {
  struct Case {
    const char* json;
    const char* object;  // null: no object
  };
  const Case cases[] = {
      {R"({"files": [ {"url": "u"}, {"url": "v"}]})", R"({"url": "u"})"},
      {R"({"files":[{"a":{"b":{}}},{}]})", R"({"a":{"b":{}}})"},
      {R"({"files":[{"s":"} { \" }"}]})", R"({"s":"} { \" }"})"},
      {R"({"files": []})", nullptr},
      {R"({"files": {"url": "u"}})", nullptr},
      {R"({"files": ["u"]})", nullptr},
      {R"({"files": [{"url": "u")", nullptr},
      {R"({"files": [{"s": "}})", nullptr},
      {R"({"name": "files", "x": 1})", nullptr},
      {R"({})", nullptr},
  };
  for (const Case& c : cases) {
    std::string json = c.json;
    size_t begin = 0, end = 0;
    bool found = find_first_file_object(json, &begin, &end);
    EXPECT_EQ(found, c.object != nullptr) << c.json;
    if (found && c.object) {
      // end is one past the closing brace, so end - begin is the length of the object.
      EXPECT_EQ(json.substr(begin, end - begin), c.object) << c.json;
    }
  }
}

// Every prefix of a real answer and a few kinds of junk: a read past the end of the text would
// crash this program; a prefix without the version code's digits never counts as an answer.
TEST(JsonReader, SurvivesTruncatedAndJunkAnswers) {
  // The answer is cut at every length. Reading past the end of any prefix would show up as a
  // crash, since only a few results are asserted.
  const std::string full =
      R"({"version_code": 43, "version": "2.2.0", "changelog": "x\u00e9\"", )"
      R"("files": [{"url": "https://d.example/a.exe", "md5": "abc", "size": 5}], )"
      R"("min_check_interval_seconds": 60})";
  for (size_t n = 0; n <= full.size(); ++n) {
    std::string prefix = full.substr(0, n);
    UpdateInfo info = parse_update_response(prefix, 42);
    // "version_code" followed by a colon and a space ends at 17 characters, so a prefix of 17 or
    // fewer has no digit. Length 18 reads 4, not 43, so it is asserted neither way.
    if (n < 18) {
      EXPECT_FALSE(info.ok) << n;
    } else if (n >= 19) {
      EXPECT_EQ(info.version_code, 43) << n;
    }
  }
  std::string junk;
  // 131 is odd, so each run of 256 values of i gives every byte value once. The 4096 bytes
  // therefore cover NUL and the high bytes 16 times.
  for (int i = 0; i < 4096; ++i) junk.push_back(static_cast<char>((i * 131 + 7) & 0xFF));
  const std::string odd[] = {junk, std::string(100000, '{'), std::string(100000, '"'),
                             "\"files\":[" + std::string(100000, '{'),
                             R"("version_code":"files":["version_code":)",
                             std::string("\0\"version_code\":1", 18)};
  for (const std::string& text : odd) parse_update_response(text, 42);
  // The count 18 covers the leading NUL, the 16 visible characters and the literal's terminating
  // NUL. The key is still found after the embedded NUL, and the number stops at the trailing one.
  UpdateInfo with_nul = parse_update_response(std::string("\0\"version_code\":1", 18), 42);
  EXPECT_TRUE(with_nul.ok);
  EXPECT_EQ(with_nul.version_code, 1);
}

// Every key is read. The mixed-case md5 is kept as given, and the \n escape in the changelog
// becomes a real newline.
TEST(UpdateResponse, ReadsEveryKey) {
  const char* body = R"({
    "version": "2.2.0", "version_code": 43, "force_update": false,
    "changelog": "Faster\nloading", "official_url": "https://talvo.example/",
    "min_check_interval_seconds": 7200, "download_required_auth": false,
    "files": [ {"name": "setup.exe", "url": "https://d.example/setup.exe",
                "md5": "0123456789ABCDEF0123456789abcdef", "size": 12345678} ]
  })";
  UpdateInfo info = parse_update_response(body, 42);
  EXPECT_TRUE(info.ok);
  EXPECT_TRUE(info.error.empty());
  EXPECT_TRUE(info.has_update);
  EXPECT_EQ(info.version, "2.2.0");
  EXPECT_EQ(info.version_code, 43);
  EXPECT_EQ(info.changelog, "Faster\nloading");
  EXPECT_EQ(info.official_url, "https://talvo.example/");
  EXPECT_EQ(info.min_check_interval_seconds, 7200);
  EXPECT_EQ(info.url, "https://d.example/setup.exe");
  EXPECT_EQ(info.md5, "0123456789ABCDEF0123456789abcdef");
  EXPECT_EQ(info.size, 12345678);
}

// has_update needs a version_code above the installed 42 and a non-empty url inside the first file
// object. An equal or lower code is still ok. A quoted or missing version_code, including in an
// empty body, fails with the error text.
TEST(UpdateResponse, VersionCodeDecidesWithAUrl) {
  struct Case {
    const char* body;
    bool ok;
    bool has_update;
    const wchar_t* error;
  };
  const Case cases[] = {
      {R"({"version_code": 42, "files": [{"url": "https://d/x"}]})", true, false, L""},
      {R"({"version_code": 43, "files": [{"url": "https://d/x"}]})", true, true, L""},
      {R"({"version_code": 43, "files": [{"url": ""}]})", true, false, L""},
      {R"({"version_code": 43, "files": []})", true, false, L""},
      {R"({"version_code": 43, "files": "https://d/x"})", true, false, L""},
      {R"({"version_code": 41, "files": [{"url": "https://d/x"}]})", true, false, L""},
      // The url outside the first file object is not the download.
      {R"({"version_code": 43, "url": "https://d/x", "files": [{}]})", true, false, L""},
      {R"({"version_code": "43"})", false, false, L"missing version_code"},
      {R"({"version": "2.2.0"})", false, false, L"missing version_code"},
      // The first occurrence, the changelog's value, has no colon after it.
      {R"({"changelog": "version_code", "version_code": 43})", false, false,
       L"missing version_code"},
      // Quoted inside a text it is escaped, so it is not an occurrence of the key.
      {R"({"changelog": "see \"version_code\": 1", "version_code": 43,)"
       R"( "files": [{"url": "https://d/x"}]})",
       true, true, L""},
      {"", false, false, L"missing version_code"},
  };
  for (const Case& c : cases) {
    UpdateInfo info = parse_update_response(c.body, 42);
    EXPECT_EQ(info.ok, c.ok) << c.body;
    EXPECT_EQ(info.has_update, c.has_update) << c.body;
    EXPECT_EQ(info.error, c.error) << c.body;
  }
}

// Keys that are absent keep the values of a default UpdateInfo, such as the 3600-second interval
// and a size of 0.
TEST(UpdateResponse, MissingKeysKeepTheNewRecordValues) {
  UpdateInfo info = parse_update_response(R"({"version_code": 43})", 42);
  EXPECT_TRUE(info.ok);
  EXPECT_EQ(info.min_check_interval_seconds, 3600);
  EXPECT_TRUE(info.version.empty());
  EXPECT_TRUE(info.url.empty());
  EXPECT_TRUE(info.md5.empty());
  EXPECT_EQ(info.size, 0);

  // The interval is read even when the version code then fails; huge values saturate.
  UpdateInfo failed = parse_update_response(R"({"min_check_interval_seconds": 60})", 42);
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.min_check_interval_seconds, 60);
  // 99999999999 is above INT32_MAX (2147483647), so the interval is clamped to that value rather
  // than wrapped.
  UpdateInfo huge = parse_update_response(
      R"({"version_code": 1, "min_check_interval_seconds": 99999999999})", 42);
  EXPECT_EQ(huge.min_check_interval_seconds, INT32_MAX);
}

// The request body has no whitespace and its keys come in this fixed order. The product, channel
// and os values are fixed, and an unset ClientInfo carries the program's version and build.
TEST(CheckRequest, IsCompactInTheFixedOrder) {
  ClientInfo client;  // the program's own version unless set
  client.install_id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  EXPECT_EQ(build_check_request_json(client, "10.0.19045", "en-US"),
            R"({"product":"tv_view","app_version":")" + std::string(kProgramVersion) +
                R"(","version_code":)" + std::to_string(kProgramBuild) + "," +
                R"("install_id":"0f8fad5b-d9cb-469f-a165-70867728950e","channel":"stable",)"
                R"("env":{"os":"Windows","os_version":"10.0.19045","locale":"en-US"}})");
}

TEST(CheckRequest, EscapesValuesSoTheyReadBackUnchanged) {
  ClientInfo client;
  // The id holds a quote, a backslash, a newline, control bytes and UTF-8. It ends with text that
  // would add a second channel key if it were written unescaped.
  client.install_id = std::string("a\"b\\c\n\x01\x1f d\xE4\xB8\xAD\",\"channel\":\"beta");
  std::string body = build_check_request_json(client, "10.0", "zh-CN");
  // The newline is written escaped, so the body holds no raw line break.
  EXPECT_EQ(body.find('\n'), std::string::npos);
  std::string id;
  ASSERT_TRUE(get_json_string(body, "install_id", &id));
  EXPECT_EQ(id, client.install_id);
  std::string channel;
  // channel still reads stable, so the escaped id stayed inside its own value.
  ASSERT_TRUE(get_json_string(body, "channel", &channel));
  EXPECT_EQ(channel, "stable");
  EXPECT_EQ(json_escape("\x01\x7f"), "\\u0001\x7f");
}

// Numbers are written and read without the C library's locale.
TEST(CheckRequest, NumbersDoNotFollowTheCLocale) {
  // Querying with nullptr does not change the locale. The name is copied because a later setlocale
  // call may overwrite the returned string.
  const char* old = std::setlocale(LC_ALL, nullptr);
  std::string saved = old ? old : "C";
  // This switches to a locale whose number marks differ from C's. If the name is unknown,
  // setlocale returns null and the old locale stays.
  std::setlocale(LC_ALL, "German_Germany.1252");
  ClientInfo client;
  client.version_code = 1234567;
  std::string body = build_check_request_json(client, "10.0", "de-DE");
  int64_t v = 0;
  EXPECT_TRUE(get_json_int64(body, "version_code", &v));
  EXPECT_EQ(v, 1234567);
  // The number must be plain digits followed directly by the comma, with no grouping marks.
  EXPECT_NE(body.find("\"version_code\":1234567,"), std::string::npos);
  // EXPECT failures do not return early, so the old locale is always restored for later tests.
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
}  // namespace updater
