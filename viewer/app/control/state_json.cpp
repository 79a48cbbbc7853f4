/*
 * Builds the state.json text from a StateSnapshot. Each value is first turned into its JSON text:
 * quoted and escaped strings, fixed-decimal numbers, true or false. The key table is then written
 * in its declared order, with a comma after every row but the last.
 */
#include "viewer/app/control/state_json.h"

#include <cinttypes>
#include <cstdio>

namespace {

const char* flag(bool value) { return value ? "true" : "false"; }

std::string quoted(std::string_view text) { return "\"" + json_escape_text(text) + "\""; }

// %.*f takes the decimal count from the argument: fixed(1.23456, 4) gives "1.2346" and
// fixed(12.34, 1) gives "12.3".
std::string fixed(double value, int decimals) {
  char buf[64];
  snprintf(buf, sizeof(buf), "%.*f", decimals, value);
  return buf;
}

}  // namespace

std::string json_escape_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

std::string format_state_json(const StateSnapshot& s) {
  char cache[192], memory[128];
  // The nested cache and memory objects are formatted into their own buffers first, so each lands
  // on a single line as one finished value of the table.
  snprintf(cache, sizeof(cache), "{ \"entries\": %d, \"totalMB\": %.1f, \"hits\": %d, \"misses\": %d }", s.cacheEntries,
           s.cacheTotalMB, s.cacheHits, s.cacheMisses);
  snprintf(memory, sizeof(memory), "{ \"workingSetMB\": %" PRIu64 ", \"pageFileMB\": %" PRIu64 " }", s.workingSetMB,
           s.pageFileMB);
  // Strings go through quoted, numbers go in bare, and the nested objects are inserted as ready
  // JSON; theme is a quoted literal picked by darkTheme.
  const std::pair<const char*, std::string> keys[] = {
      {"file", quoted(s.file)},
      {"dir", quoted(s.dir)},
      {"fileIndex", std::to_string(s.fileIndex)},
      {"fileCount", std::to_string(s.fileCount)},
      {"imageWidth", std::to_string(s.imageWidth)},
      {"imageHeight", std::to_string(s.imageHeight)},
      {"zoom", fixed(s.zoom, 4)},
      {"panX", fixed(s.panX, 1)},
      {"panY", fixed(s.panY, 1)},
      {"rotation", std::to_string(s.rotation)},
      {"loading", flag(s.loading)},
      {"visible", flag(s.visible)},
      {"decodeMethod", quoted(s.decodeMethod)},
      {"decodeDuration", fixed(s.decodeDuration, 1)},
      {"decodeSuccess", flag(s.decodeSuccess)},
      {"cacheHit", flag(s.cacheHit)},
      {"tiled", flag(s.tiled)},
      {"cache", cache},
      {"memory", memory},
      {"theme", s.darkTheme ? "\"dark\"" : "\"light\""},
  };
  std::string out = "{\n";
  const size_t n = sizeof(keys) / sizeof(keys[0]);
  for (size_t i = 0; i < n; ++i) {
    out += "  \"";
    out += keys[i].first;
    out += "\": ";
    out += keys[i].second;
    // i + 1 < n is false only for the last row, so there is no trailing comma: of the 20 keys,
    // rows 0 to 18 end with ",".
    out += i + 1 < n ? ",\n" : "\n";
  }
  out += "}\n";
  return out;
}
