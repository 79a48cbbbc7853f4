// The parsed form of a bexa-ui markup document: window hints, style rules, size queries and one
// tree of elements. Plain values with copy and move; every string holds UTF-8 bytes as they stand
// in the text (attribute values after entity decoding). The parser (markup_parser) fills them; the
// tree builder gives element and attribute names their meaning. Free of Windows headers.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace ui {

// The window-level attributes of the `ui` element, read by the program that creates the window.
struct WindowHints {
  int width = 0;  // 0 when not given
  int height = 0;
  int resizable = -1;  // -1 not given, 1 for "true" or "1", 0 for any other value
  int tabNavigation = -1;
  std::string title;  // as written; may be a language reference ("@" and a key)
};

// One element: its name, its attributes (a repeated name keeps the last value), its child
// elements in document order and the line of its opening "<" (lines count from 1). Text between
// elements is not kept.
struct UiNode {
  std::string type;
  std::map<std::string, std::string> attrs;
  std::vector<UiNode> children;
  int line = 0;
};

// One rule of a style block: the selector with trailing white space removed and its properties
// (a repeated property keeps the last value).
struct StyleRule {
  std::string selector;
  std::map<std::string, std::string> props;
};

// A size query: its rules apply to a window of w x h when minWidth <= w <= maxWidth and
// minHeight <= h <= maxHeight.
struct MediaQuery {
  float minWidth = 0.0f;
  float maxWidth = 1e9f;
  float minHeight = 0.0f;
  float maxHeight = 1e9f;
  std::vector<StyleRule> rules;
};

struct UiDocument {
  int version = 1;  // stored and read by nobody
  WindowHints hints;
  std::vector<StyleRule> styles;  // every rule of every top-level style block, in document order
  std::vector<MediaQuery> media;  // every size query, in document order
  UiNode root;                    // the one widget element inside `ui`
};

}  // namespace ui
