/*
 * Builds the debug report's JSON text from one DebugFigures snapshot, with no Windows calls. Each
 * block is a name with an ordered list of key and value pairs, and every value is already a
 * finished JSON literal (a quoted string, a number, true/false or null), so the writer loop only
 * joins text and places commas. The image block's entry in the table is left empty; its keys are
 * built apart because the path and the file size are optional, and the loop swaps them in when it
 * meets the block by name.
 */
#include "viewer/app/windows/debug_report.h"

#include <cstdarg>
#include <cstdio>
#include <utility>
#include <vector>

#include "version/program_version.h"
#include "viewer/app/control/state_json.h"

namespace {

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// vsnprintf always ends the text inside the 256-byte stack buffer, cutting anything longer, and
// the returned string copies it up to that end.
std::string format(const char* fmt, ...) {
  char buf[256];
  va_list args;
  va_start(args, fmt);
  vsnprintf(buf, sizeof(buf), fmt, args);
  va_end(args);
  return buf;
}

// Adds quotes with no escaping, so it is used only for values the program itself makes: version,
// decode method, language.
std::string quoted(const std::string& text) { return "\"" + text + "\""; }
// For text that comes from the machine or the file system (cpu, gpu, path): escaped first, then
// quoted.
std::string escaped(const std::string& text) { return quoted(json_escape_text(text)); }
const char* flag(bool value) { return value ? "true" : "false"; }

using Keys = std::vector<std::pair<const char*, std::string>>;

}  // namespace

std::string format_debug_report(const DebugFigures& f) {
  // The order of this array is the order of the blocks in the output. dpiScale is the DPI over 96,
  // so 144 gives "1.50". cacheMaxMB is written twice, in cache and in config.
  const std::pair<const char*, Keys> blocks[] = {
      {"app",
       {{"name", "\"Talvo View\""},
        {"version", quoted(kProgramVersion)},
        {"build", std::to_string(kProgramBuild)}}},
      {"system",
       {{"os", format("\"Windows %lu.%lu.%lu\"", f.osMajor, f.osMinor, f.osBuild)},
        {"cpu", escaped(f.cpu)},
        {"cores", format("%lu", f.cores)},
        {"totalMemoryMB", format("%llu", (unsigned long long)f.totalMemoryMB)},
        {"gpu", escaped(f.gpu)},
        {"screenWidth", format("%d", f.screenWidth)},
        {"screenHeight", format("%d", f.screenHeight)},
        {"dpi", format("%u", f.dpi)},
        {"dpiScale", format("%.2f", f.dpi / 96.0)}}},
      {"process", {{"workingSetMB", format("%lu", f.workingSetMB)}, {"pageFileMB", format("%lu", f.pageFileMB)}}},
      {"window", {{"width", format("%ld", f.windowWidth)}, {"height", format("%ld", f.windowHeight)}}},
      {"image", {}},
      {"decode",
       {{"method", quoted(f.method)},
        {"durationMs", format("%.1f", f.durationMs)},
        {"uiDurationMs", format("%.1f", f.uiDurationMs)},
        {"width", format("%d", f.decodeWidth)},
        {"height", format("%d", f.decodeHeight)},
        {"origWidth", format("%d", f.origWidth)},
        {"origHeight", format("%d", f.origHeight)},
        {"cacheHit", flag(f.cacheHit)},
        {"tiled", flag(f.tiled)},
        {"success", flag(f.success)}}},
      {"perf",
       {{"startupTotalMs", format("%.1f", f.startupTotalMs)},
        {"prepareRtMs", format("%.1f", f.prepareRtMs)},
        {"openFileMs", format("%.1f", f.openFileMs)},
        {"showImmediateMs", format("%.1f", f.showImmediateMs)},
        {"lastDecodeMs", format("%.1f", f.lastDecodeMs)},
        {"lastUiMs", format("%.1f", f.lastUiMs)}}},
      {"cache",
       {{"entries", format("%d", f.cacheEntries)},
        {"totalMB", format("%.1f", f.cacheTotalMB)},
        {"maxMB", format("%.0f", f.cacheMaxMB)},
        {"hits", format("%d", f.cacheHits)},
        {"misses", format("%d", f.cacheMisses)}}},
      {"config",
       {{"language", quoted(f.language)},
        {"theme", f.darkTheme ? "\"dark\"" : "\"light\""},
        {"cacheMaxMB", format("%.0f", f.cacheMaxMB)}}},
  };
  // Without a current file the path is the literal null and fileSizeMB is left out, so this block
  // has 6 or 7 keys; the size also needs the attributes to have been read.
  Keys image;
  image.emplace_back("path", f.path ? escaped(*f.path) : "null");
  if (f.path && f.fileSizeMB) image.emplace_back("fileSizeMB", format("%.2f", *f.fileSizeMB));
  image.emplace_back("width", format("%d", f.imageWidth));
  image.emplace_back("height", format("%d", f.imageHeight));
  image.emplace_back("zoom", format("%.4f", f.zoom));
  image.emplace_back("fileIndex", format("%d", f.fileIndex));
  image.emplace_back("fileCount", format("%d", f.fileCount));

  // Every key line and every block line except the last of its list ends with a comma. With 9
  // blocks, b = 8 writes "  }\n" and the others "  },\n".
  std::string out = "{\n";
  const size_t n = sizeof(blocks) / sizeof(blocks[0]);
  for (size_t b = 0; b < n; ++b) {
    // A name compare picks the separately built image keys in place of the table's empty list.
    const Keys& keys = std::string(blocks[b].first) == "image" ? image : blocks[b].second;
    out += "  \"";
    out += blocks[b].first;
    out += "\": {\n";
    for (size_t k = 0; k < keys.size(); ++k) {
      out += "    \"";
      out += keys[k].first;
      out += "\": ";
      out += keys[k].second;
      out += k + 1 < keys.size() ? ",\n" : "\n";
    }
    out += b + 1 < n ? "  },\n" : "  }\n";
  }
  // The closing brace has no line end after it.
  out += "}";
  return out;
}
