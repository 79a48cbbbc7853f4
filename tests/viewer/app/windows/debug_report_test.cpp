// The debug report's text: blocks and keys in order, indents, the last line without a line end,
// the optional image lines and the escaping. No Windows calls: also built natively.
#include <gtest/gtest.h>

#include <string>

#include "version/program_version.h"
#include "viewer/app/windows/debug_report.h"

namespace {

// Fills every figure except the image ones, so the expected text fixes all of the report: blocks
// and keys in order, two and four space indents, and a closing brace with no line end after it,
// since the comparison is exact.
TEST(DebugReport, WithoutAnImageEveryBlockInOrder) {
  DebugFigures f;
  f.osMajor = 10;
  f.osBuild = 19045;
  // The quotes inside the CPU name must come out as \" in the report, and the backslash in the GPU
  // name below as \\.
  f.cpu = "Fast \"Quoted\" CPU";
  f.cores = 8;
  f.totalMemoryMB = 16384;
  f.gpu = "GPU\\1";
  f.screenWidth = 1920;
  f.screenHeight = 1080;
  // 144 dpi is 1.5 times 96, written with two decimals as "dpiScale": 1.50.
  f.dpi = 144;
  f.workingSetMB = 80;
  f.pageFileMB = 60;
  f.windowWidth = 1008;
  f.windowHeight = 729;
  f.method = "sync";
  // The report rounds 12.34 to one decimal, 12.3, while the image zoom keeps four decimals.
  f.durationMs = 12.34;
  f.success = true;
  // One value is written twice, as cache.maxMB and as config.cacheMaxMB.
  f.cacheMaxMB = 2048;
  f.language = "en-US";
  // A light theme is written as "light"; the second test shows that unset figures give "dark".
  f.darkTheme = false;
  const std::string expected =
      "{\n"
      "  \"app\": {\n"
      "    \"name\": \"Talvo View\",\n"
      "    \"version\": \"" + std::string(kProgramVersion) + "\",\n"
      "    \"build\": " + std::to_string(kProgramBuild) + "\n"
      "  },\n"
      "  \"system\": {\n"
      "    \"os\": \"Windows 10.0.19045\",\n"
      "    \"cpu\": \"Fast \\\"Quoted\\\" CPU\",\n"
      "    \"cores\": 8,\n"
      "    \"totalMemoryMB\": 16384,\n"
      "    \"gpu\": \"GPU\\\\1\",\n"
      "    \"screenWidth\": 1920,\n"
      "    \"screenHeight\": 1080,\n"
      "    \"dpi\": 144,\n"
      "    \"dpiScale\": 1.50\n"
      "  },\n"
      "  \"process\": {\n"
      "    \"workingSetMB\": 80,\n"
      "    \"pageFileMB\": 60\n"
      "  },\n"
      "  \"window\": {\n"
      "    \"width\": 1008,\n"
      "    \"height\": 729\n"
      "  },\n"
      "  \"image\": {\n"
      "    \"path\": null,\n"
      "    \"width\": 0,\n"
      "    \"height\": 0,\n"
      "    \"zoom\": 1.0000,\n"
      "    \"fileIndex\": -1,\n"
      "    \"fileCount\": 0\n"
      "  },\n"
      "  \"decode\": {\n"
      "    \"method\": \"sync\",\n"
      "    \"durationMs\": 12.3,\n"
      "    \"uiDurationMs\": 0.0,\n"
      "    \"width\": 0,\n"
      "    \"height\": 0,\n"
      "    \"origWidth\": 0,\n"
      "    \"origHeight\": 0,\n"
      "    \"cacheHit\": false,\n"
      "    \"tiled\": false,\n"
      "    \"success\": true\n"
      "  },\n"
      "  \"perf\": {\n"
      "    \"startupTotalMs\": 0.0,\n"
      "    \"prepareRtMs\": 0.0,\n"
      "    \"openFileMs\": 0.0,\n"
      "    \"showImmediateMs\": 0.0,\n"
      "    \"lastDecodeMs\": 0.0,\n"
      "    \"lastUiMs\": 0.0\n"
      "  },\n"
      "  \"cache\": {\n"
      "    \"entries\": 0,\n"
      "    \"totalMB\": 0.0,\n"
      "    \"maxMB\": 2048,\n"
      "    \"hits\": 0,\n"
      "    \"misses\": 0\n"
      "  },\n"
      "  \"config\": {\n"
      "    \"language\": \"en-US\",\n"
      "    \"theme\": \"light\",\n"
      "    \"cacheMaxMB\": 2048\n"
      "  }\n"
      "}";
  EXPECT_EQ(format_debug_report(f), expected);
}

// Sets only a few figures; the others keep their defaults, which the expected text of the first
// test shows, such as a null path.
TEST(DebugReport, AnImageAddsItsPathAndSizeWhenKnown) {
  DebugFigures f;
  // The UTF-8 bytes of the name pass through unchanged; only the backslashes are doubled.
  f.path = "C:\\pics\\\xE5\x9B\xBE.png";
  // The fileSizeMB line sits between path and width, with two decimals: 1.5 becomes 1.50.
  f.fileSizeMB = 1.5;
  f.imageWidth = 320;
  f.zoom = 0.25f;
  f.fileIndex = 0;
  f.fileCount = 1;
  std::string text = format_debug_report(f);
  EXPECT_NE(text.find("  \"image\": {\n    \"path\": \"C:\\\\pics\\\\\xE5\x9B\xBE.png\",\n    \"fileSizeMB\": 1.50,\n"
                      "    \"width\": 320,\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("    \"zoom\": 0.2500,\n    \"fileIndex\": 0,\n    \"fileCount\": 1\n  },"), std::string::npos);
  EXPECT_NE(text.find("\"dpi\": 96,\n    \"dpiScale\": 1.00\n"), std::string::npos);
  EXPECT_NE(text.find("\"theme\": \"dark\""), std::string::npos);

  // Once the size is reset, width follows path directly and no fileSizeMB key is written.
  f.fileSizeMB.reset();  // attributes not readable: no line
  text = format_debug_report(f);
  EXPECT_EQ(text.find("fileSizeMB"), std::string::npos);
  EXPECT_NE(text.find(".png\",\n    \"width\": 320"), std::string::npos);
}

}  // namespace
