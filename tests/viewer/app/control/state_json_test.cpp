// "state.json" as outside tools read it: key order, two-space indent, LF line ends, the one-line
// objects and the escaping of paths. No Windows calls: also built natively.
#include <gtest/gtest.h>

#include <string>

#include "viewer/app/control/state_json.h"

namespace {

// The fixed precisions: zoom gets four decimals, while pan, decodeDuration and cache totalMB get
// one. So 10.04 gives "10.0", -3.26 gives "-3.3", 12.345 gives "12.3" and 1.25 gives "1.2".
TEST(StateJson, KeysInOrderWithTwoSpaceIndentAndLfLineEnds) {
  StateSnapshot s;
  s.file = "C:\\pics\\\"quoted\".png";
  s.dir = "C:\\pics";
  s.fileIndex = 2;
  s.fileCount = 5;
  s.imageWidth = 320;
  s.imageHeight = 200;
  s.zoom = 2.5f;
  s.panX = 10.04f;
  s.panY = -3.26f;
  s.rotation = 90;
  s.loading = false;
  s.visible = true;
  s.decodeMethod = "sync";
  s.decodeDuration = 12.345;
  s.decodeSuccess = true;
  s.cacheHit = false;
  s.tiled = false;
  s.cacheEntries = 3;
  s.cacheTotalMB = 1.25;
  s.cacheHits = 4;
  s.cacheMisses = 6;
  s.workingSetMB = 87;
  s.pageFileMB = 40;
  s.darkTheme = false;
  // The path's backslashes are doubled and its quotes backslash-guarded. The cache counters and
  // memory figures each go into one-line objects, and darkTheme false is written as "light".
  const std::string expected =
      "{\n"
      "  \"file\": \"C:\\\\pics\\\\\\\"quoted\\\".png\",\n"
      "  \"dir\": \"C:\\\\pics\",\n"
      "  \"fileIndex\": 2,\n"
      "  \"fileCount\": 5,\n"
      "  \"imageWidth\": 320,\n"
      "  \"imageHeight\": 200,\n"
      "  \"zoom\": 2.5000,\n"
      "  \"panX\": 10.0,\n"
      "  \"panY\": -3.3,\n"
      "  \"rotation\": 90,\n"
      "  \"loading\": false,\n"
      "  \"visible\": true,\n"
      "  \"decodeMethod\": \"sync\",\n"
      "  \"decodeDuration\": 12.3,\n"
      "  \"decodeSuccess\": true,\n"
      "  \"cacheHit\": false,\n"
      "  \"tiled\": false,\n"
      "  \"cache\": { \"entries\": 3, \"totalMB\": 1.2, \"hits\": 4, \"misses\": 6 },\n"
      "  \"memory\": { \"workingSetMB\": 87, \"pageFileMB\": 40 },\n"
      "  \"theme\": \"light\"\n"
      "}\n";
  EXPECT_EQ(format_state_json(s), expected);
}

TEST(StateJson, NothingShownGivesEmptyTextsAndTheDarkTheme) {
  // A default snapshot writes empty file and dir, fileIndex -1, zoom 1.0000 and the dark theme.
  const std::string text = format_state_json(StateSnapshot{});
  EXPECT_NE(text.find("  \"file\": \"\",\n  \"dir\": \"\",\n  \"fileIndex\": -1,\n  \"fileCount\": 0,\n"),
            std::string::npos);
  EXPECT_NE(text.find("  \"zoom\": 1.0000,\n"), std::string::npos);
  EXPECT_NE(text.find("  \"theme\": \"dark\"\n}\n"), std::string::npos);
  // No CR appears anywhere: line ends are LF alone.
  EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(StateJson, EscapingDoublesBackslashesAndGuardsQuotesOnly) {
  // Only backslash and double quote are escaped. Multi-byte UTF-8 and "/" pass unchanged, and
  // empty gives empty.
  EXPECT_EQ(json_escape_text("a\\b\"c"), "a\\\\b\\\"c");
  EXPECT_EQ(json_escape_text("\xE5\x9B\xBE/\xC3\xA9"), "\xE5\x9B\xBE/\xC3\xA9");  // UTF-8 passes as it is
  EXPECT_EQ(json_escape_text(""), "");
}

}  // namespace
