// Reading one attribute out of an element's effective attributes (its own merged with the style
// cascade) with the value readers of markup_values: absent attributes give the caller's default,
// like unreadable ones. Shared by widget creation and attribute application. Free of Windows
// headers.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "toolkit/markup/markup_values.h"

namespace ui {

using MarkupAttrs = std::map<std::string, std::string>;

// The value as written, or null when the attribute is absent.
inline const std::string* FindAttr(const MarkupAttrs& attrs, const std::string& name) {
  auto it = attrs.find(name);
  return it == attrs.end() ? nullptr : &it->second;
}

// Present and not empty.
inline bool HasValue(const MarkupAttrs& attrs, const std::string& name) {
  const std::string* v = FindAttr(attrs, name);
  return v && !v->empty();
}

// The value as written; empty when absent.
inline std::string AttrString(const MarkupAttrs& attrs, const std::string& name) {
  const std::string* v = FindAttr(attrs, name);
  return v ? *v : std::string();
}

// The value in UTF-16; empty when absent.
inline std::wstring AttrText(const MarkupAttrs& attrs, const std::string& name) {
  const std::string* v = FindAttr(attrs, name);
  return v ? ToWide(*v) : std::wstring();
}

inline float AttrFloat(const MarkupAttrs& attrs, const std::string& name, float fallback) {
  const std::string* v = FindAttr(attrs, name);
  return v ? ParseFloat(*v, fallback) : fallback;
}

inline int AttrInt(const MarkupAttrs& attrs, const std::string& name, int fallback) {
  const std::string* v = FindAttr(attrs, name);
  return v ? ParseInt(*v, fallback) : fallback;
}

// True only when present and read as true ("true", "1", "yes").
inline bool AttrBool(const MarkupAttrs& attrs, const std::string& name) {
  const std::string* v = FindAttr(attrs, name);
  return v && ParseBool(*v);
}

}  // namespace ui
