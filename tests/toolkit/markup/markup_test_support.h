// Shared by the markup's tree tests: a document built through the facade, the tree's shape as
// text, the widget-tree dump, and include files written into a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "toolkit/api/ui_debug.h"
#include "toolkit/markup/ui_markup.h"
#include "toolkit/widgets/widget.h"

namespace markuptest {

// "VBox(Label,HBox(Button))": the classes of a tree as the dump names them.
inline std::string Shape(const ui::Widget* w) {
  if (!w) return "null";
  std::string out = ui::widgetTypeName(const_cast<ui::Widget*>(w));
  if (w->Children().empty()) return out;
  out += "(";
  for (size_t i = 0; i < w->Children().size(); ++i) out += (i ? "," : "") + Shape(w->Children()[i].get());
  return out + ")";
}

inline std::string Dump(const ui::Widget* w) { return ui::DebugDumpTree(const_cast<ui::Widget*>(w), nullptr, 0); }

// A markup document in a <ui> element.
inline std::string Doc(const std::string& body, const std::string& style = "") {
  return "<ui>" + (style.empty() ? "" : "<style>" + style + "</style>") + body + "</ui>";
}

inline std::wstring WriteText(const testsupport::TempDir& dir, const std::wstring& name, const std::string& text) {
  return dir.Write(name, std::vector<uint8_t>(text.begin(), text.end()));
}

inline std::string Narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s += static_cast<char>(c < 0x80 ? c : '?');
  return s;
}

}  // namespace markuptest
