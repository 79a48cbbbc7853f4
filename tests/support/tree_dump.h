// Reading the toolkit's widget-tree dumps in tests: a window's or a widget's dump as a string, the
// form a text takes in a dump (every UTF-16 unit of 128 or more written as \uXXXX), and what one
// widget of a dump says. Header only; a program that only reads dump files (the viewer's
// "dumptree" files) needs nothing of the toolkit from it.
#pragma once

#include <cstdio>
#include <string>

#include "toolkit/api/ui_api.h"

namespace testsupport {

inline std::string DumpWidget(uint64_t widget) {
  char* text = ui_debug_dump_widget(widget);
  std::string out = text ? text : "";
  ui_debug_free(text);
  return out;
}

inline std::string DumpWindow(uint64_t window) {
  char* text = ui_debug_dump_tree(window);
  std::string out = text ? text : "";
  ui_debug_free(text);
  return out;
}

inline std::string JsonText(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    if (c < 128) {
      out += char(c);
    } else {
      char buf[8];
      snprintf(buf, sizeof(buf), "\\u%04x", unsigned(c));
      out += buf;
    }
  }
  return out;
}

// The members of the innermost widget object of `dump` that holds `member` (a whole member as
// written, such as "\"text\": \"Settings\"" or "\"id\": \"nav_about\""), from its opening brace up
// to the member or its first child list, whichever ends the widget's own members; empty when the
// dump holds no such member. Members of one widget stand one to a line before its children.
inline std::string WidgetMembers(const std::string& dump, const std::string& member) {
  const size_t at = dump.find(member);
  if (at == std::string::npos) return "";
  const size_t open = dump.rfind("{\n", at);
  if (open == std::string::npos) return "";
  // A widget's children come after all its own members; the first brace after the member closes
  // the widget itself unless a child list opens before it.
  const size_t children = dump.find("\"children\": [", at);
  const size_t close = dump.find('}', at);
  const size_t end = children < close ? children : close;
  return dump.substr(open, end == std::string::npos ? std::string::npos : end - open);
}

// The rectangle ("rect": [left, top, right, bottom], whole DIPs) of that widget; false when it has
// none.
inline bool WidgetRect(const std::string& dump, const std::string& member, float* left, float* top, float* right,
                       float* bottom) {
  const std::string own = WidgetMembers(dump, member);
  const size_t rect = own.find("\"rect\": [");
  if (rect == std::string::npos) return false;
  return std::sscanf(own.c_str() + rect + 9, "%f, %f, %f, %f", left, top, right, bottom) == 4;
}

}  // namespace testsupport
