// The debug report: a JSON object of nine blocks (app, system, process, window, image, decode,
// perf, cache, config) about the program, the machine and the current image, shown by the debug
// window and copied from it. Plain formatting with no Windows calls; debug_window.cpp gathers the
// figures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct DebugFigures {
  // system
  unsigned long osMajor = 0, osMinor = 0, osBuild = 0;
  std::string cpu = "unknown";  // UTF-8
  unsigned long cores = 0;
  uint64_t totalMemoryMB = 0;
  std::string gpu = "unknown";
  int screenWidth = 0, screenHeight = 0;
  unsigned dpi = 96;
  // process
  unsigned long workingSetMB = 0, pageFileMB = 0;
  // window (client pixels)
  long windowWidth = 0, windowHeight = 0;
  // image
  std::optional<std::string> path;  // UTF-8; none without a current file
  std::optional<double> fileSizeMB;  // none when the file's attributes cannot be read
  int imageWidth = 0, imageHeight = 0;
  float zoom = 1;
  int fileIndex = -1, fileCount = 0;
  // decode
  std::string method;
  double durationMs = 0, uiDurationMs = 0;
  int decodeWidth = 0, decodeHeight = 0, origWidth = 0, origHeight = 0;
  bool cacheHit = false, tiled = false, success = false;
  // perf
  double startupTotalMs = 0, prepareRtMs = 0, openFileMs = 0, showImmediateMs = 0, lastDecodeMs = 0, lastUiMs = 0;
  // cache
  int cacheEntries = 0;
  double cacheTotalMB = 0;
  double cacheMaxMB = 0;
  int cacheHits = 0, cacheMisses = 0;
  // config
  std::string language = "zh-CN";
  bool darkTheme = true;
};

// The report: "{", the blocks with two- and four-space indents, "}" with no line end after it.
// cpu, gpu and path are escaped (backslash, double quote); method and language stand as they are.
std::string format_debug_report(const DebugFigures& figures);
