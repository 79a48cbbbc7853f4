// The command pipe's texts read into commands: the fixed table of outside-tool commands ("open:",
// "next", "zoom:", "dumptree", "state", "quit" ...) tried in order, first match wins, compared
// case-sensitively, whole or by prefix as each command says. Numbers are read the same way in any
// C locale. No Windows calls, so the table can be checked anywhere; ipc_commands.cpp runs the
// result on the UI thread.
#pragma once

#include <string>

enum class IpcCommandKind {
  None,  // matches nothing: ignored without a log line
  Open,
  Next,
  Prev,
  Zoom,
  Pan,
  Rotate,
  Info,
  Borderless,
  Memlog,
  ReadPixel,
  Settings,
  SettingsPage,
  ThumbApplyAll,
  ThumbClearAll,
  DumpTree,
  State,
  Cache,
  TileStats,
  DecodePath,
  Perf,
  Highlight,
  Screenshot,
  Quit,
};

// The window a dump or a screenshot is taken of.
enum class IpcTarget { Main, Settings, Info };

enum class IpcCacheOp { None, Stats, List, Clear, Query };

struct IpcCommand {
  IpcCommandKind kind = IpcCommandKind::None;
  // open: the path; memlog: the label (when hasText); highlight: the id; cache query: the path.
  std::wstring text;
  bool hasText = false;
  float zoom = 0;  // zoom: the factor (the command does nothing unless it is above 0)
  float panX = 0, panY = 0;
  int page = 0;  // settings:
  IpcTarget target = IpcTarget::Main;
  IpcCacheOp cacheOp = IpcCacheOp::None;
  bool clearHighlight = false;
};

IpcCommand parse_ipc_command(const wchar_t* text);

// A decimal number at the start of the text after white space (sign, digits, point, exponent),
// as _wtof reads one; 0 when there is none. Infinite or NaN results count as no number.
// *end, when given, receives the first unit after the number (the text itself when none).
float read_decimal(const wchar_t* text, const wchar_t** end = nullptr);
// A decimal integer as _wtoi reads one (saturated to the int range); 0 when there is none.
int read_integer(const wchar_t* text);
