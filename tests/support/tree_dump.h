// Reading the toolkit's widget-tree dumps in tests: a window's or a widget's dump as a string, the
// form a text takes in a dump (every UTF-16 unit of 128 or more written as \uXXXX), one widget's
// own members and rectangle, and every widget of a dump with its kind, text and flags. Header
// only; a program that only reads dump files (the viewer's "dumptree" files) needs nothing of the
// toolkit from it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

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

// The own members of the widget of `dump` that has `member` (a member as written, such as
// "\"text\": \"Settings\"" or "\"id\": \"nav_about\""), from its opening brace to its closing brace
// or its child list; empty when the dump holds no such member.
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

// One widget of a dump as its own members give it: its kind, its text as the dump writes it (JSON
// escapes kept, as JsonText makes them; empty without one), and its enabled and visible flags.
struct DumpedWidget {
  std::string type;
  std::string text;
  bool enabled = true;
  bool visible = true;
};

// Every widget of a dump in the dump's order, a parent before its children. A widget's members
// stand one to a line at one indentation, "type" first and "children" last.
inline std::vector<DumpedWidget> DumpedWidgets(const std::string& dump) {
  std::vector<DumpedWidget> out;
  size_t indent = std::string::npos;
  for (size_t start = 0; start < dump.size();) {
    size_t end = dump.find('\n', start);
    if (end == std::string::npos) end = dump.size();
    const std::string line = dump.substr(start, end - start);
    start = end + 1;
    const size_t at = line.find_first_not_of(' ');
    if (at == std::string::npos) continue;
    std::string member = line.substr(at);
    if (!member.empty() && member.back() == ',') member.pop_back();
    if (member.rfind("\"type\": \"", 0) == 0) {
      out.push_back({});
      out.back().type = member.substr(9, member.size() - 10);
      indent = at;
      continue;
    }
    if (out.empty() || at != indent) continue;
    if (member.rfind("\"children\"", 0) == 0) {
      indent = std::string::npos;
    } else if (member.rfind("\"text\": \"", 0) == 0) {
      out.back().text = member.substr(9, member.size() - 10);
    } else if (member == "\"enabled\": false") {
      out.back().enabled = false;
    } else if (member == "\"visible\": false") {
      out.back().visible = false;
    }
  }
  return out;
}

}  // namespace testsupport
