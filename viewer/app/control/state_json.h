// The texts an outside tool reads back from a running viewer: "state.json" (the shown file, the
// view, the last load, the cache and memory figures, the theme) and the JSON escaping of path
// texts that it and the debug report share. Plain formatting with no Windows calls; the pipe's
// "state" command fills the snapshot from the live objects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct StateSnapshot {
  std::string file;  // UTF-8; empty when no file is current
  std::string dir;
  int fileIndex = -1;
  int fileCount = 0;
  int imageWidth = 0;
  int imageHeight = 0;
  float zoom = 1;
  float panX = 0;
  float panY = 0;
  int rotation = 0;
  bool loading = false;
  bool visible = false;
  std::string decodeMethod;
  double decodeDuration = 0;
  bool decodeSuccess = false;
  bool cacheHit = false;
  bool tiled = false;
  int cacheEntries = 0;
  double cacheTotalMB = 0;
  int cacheHits = 0;
  int cacheMisses = 0;
  uint64_t workingSetMB = 0;
  uint64_t pageFileMB = 0;
  bool darkTheme = true;
};

// The text between the quotes of a JSON string: every backslash doubled and every double quote
// preceded by a backslash. Paths (the only texts put through it) hold no control characters.
std::string json_escape_text(std::string_view text);

// "state.json": "{" and "}" on lines of their own, one key per line indented by two spaces, LF
// line ends, the cache and memory objects on one line each; a final LF after "}".
std::string format_state_json(const StateSnapshot& state);
