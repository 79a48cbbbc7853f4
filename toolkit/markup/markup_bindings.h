// The two links between a built markup tree and its program. Bindings carry values from the
// program to widgets: an attribute written as "{name}" registers a listener under that name, and
// the program's later Set calls every listener of the name. Handlers carry events from widgets to
// the program: an attribute such as onClick names a handler the program registers under that name.
//
// ui::UiMarkup owns one BindingContext and one HandlerMap; the tree builder fills the listeners and
// reads handlers and the lists that feed repeaters. Values are not stored: a Set reaches only the
// listeners registered at that moment. UI thread only; no locks. Free of Windows headers.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "toolkit/ui_export.h"

namespace ui {

using BindingValue = std::variant<bool, int, float, std::wstring>;
using BindingListener = std::function<void(const BindingValue&)>;
// One item of a repeater's list: field name to UTF-8 value.
using BindingItem = std::map<std::string, std::string>;
using BindingList = std::vector<BindingItem>;

class BEXA_API BindingContext {
 public:
  BindingContext() = default;
  ~BindingContext() = default;
  // Listeners refer to the widgets of one tree; a copy would let them outlive it unnoticed.
  BindingContext(const BindingContext&) = delete;
  BindingContext& operator=(const BindingContext&) = delete;
  BindingContext(BindingContext&&) = default;
  BindingContext& operator=(BindingContext&&) = default;

  // Adds the listener after those already under the name; an empty function is not kept.
  void Register(const std::string& name, BindingListener listener);
  // Calls the listeners under the name in registration order. The set is taken before the first
  // call: a listener registered during the call hears only the next Set. When a listener clears
  // the listeners (a rebuild started from inside it), the rest of the set is not called, since
  // they belong to the tree being replaced.
  void Set(const std::string& name, const BindingValue& value);
  void SetBool(const std::string& name, bool value) { Set(name, BindingValue(value)); }
  void SetInt(const std::string& name, int value) { Set(name, BindingValue(value)); }
  void SetFloat(const std::string& name, float value) { Set(name, BindingValue(value)); }
  void SetText(const std::string& name, const std::wstring& value) { Set(name, BindingValue(value)); }

  // Drops every listener and keeps the lists: the facade calls it before it builds a new tree.
  void ClearListeners() {
    listeners.clear();
    ++clearCount;
  }

  // Stores a copy under the name, replacing an earlier list; calls no listener.
  void SetList(const std::string& name, const BindingList& items);
  // The stored list, or null; valid until the next SetList of that name.
  const BindingList* GetList(const std::string& name) const;

 private:
  std::multimap<std::string, BindingListener> listeners;
  std::map<std::string, BindingList> lists;
  unsigned clearCount = 0;  // lets a Set in progress see that its listeners were dropped
};

// What a listener takes from a value; each gives nothing for the other alternatives. Visibility,
// check boxes and toggles take a bool; sliders and progress bars a number (float or int); labels
// and editors a text.
inline std::optional<bool> BindingBool(const BindingValue& v) {
  if (const bool* b = std::get_if<bool>(&v)) return *b;
  return std::nullopt;
}
inline std::optional<float> BindingNumber(const BindingValue& v) {
  if (const float* f = std::get_if<float>(&v)) return *f;
  if (const int* i = std::get_if<int>(&v)) return static_cast<float>(*i);
  return std::nullopt;
}
inline const std::wstring* BindingText(const BindingValue& v) { return std::get_if<std::wstring>(&v); }

// Registers a listener that calls update(target, value) while the target lives. It holds a weak
// reference, so a widget that the program destroyed after taking it out of the tree is left alone
// instead of being written through a dangling pointer.
template <class T, class Update>
void RegisterFor(BindingContext& ctx, const std::string& name, const std::shared_ptr<T>& target, Update update) {
  std::weak_ptr<T> weak = target;
  ctx.Register(name, [weak, update](const BindingValue& v) {
    if (std::shared_ptr<T> live = weak.lock()) update(*live, v);
  });
}

using ClickHandler = std::function<void()>;
using ValueHandler = std::function<void(bool)>;
using FloatHandler = std::function<void(float)>;
using SelectionHandler = std::function<void(int)>;
using StringHandler = std::function<void(const std::wstring&)>;

// Five maps with separate name spaces: one name may denote a click and a float handler at once.
// Setting an empty function removes the name from its map, so a found handler is always callable.
//
// The maps live in one shared block: the widget callbacks made by the Late forms below hold a
// share of it, so a tree that lives on in its window after the facade that built it is gone
// still finds the handlers (and never reaches a destroyed map).
class BEXA_API HandlerMap {
 public:
  HandlerMap() = default;
  // Callbacks already share the tables; a copy sharing them too would be a surprise.
  HandlerMap(const HandlerMap&) = delete;
  HandlerMap& operator=(const HandlerMap&) = delete;

  struct Tables {
    std::map<std::string, ClickHandler> clicks;
    std::map<std::string, ValueHandler> values;
    std::map<std::string, FloatHandler> floats;
    std::map<std::string, SelectionHandler> selections;
    std::map<std::string, StringHandler> strings;
  };

  void SetClick(const std::string& name, ClickHandler handler);
  void SetValue(const std::string& name, ValueHandler handler);
  void SetFloat(const std::string& name, FloatHandler handler);
  void SetSelection(const std::string& name, SelectionHandler handler);
  void SetString(const std::string& name, StringHandler handler);

  // The stored handler, or null; valid until the name is set again in that map.
  const ClickHandler* FindClick(const std::string& name) const;
  const ValueHandler* FindValue(const std::string& name) const;
  const FloatHandler* FindFloat(const std::string& name) const;
  const SelectionHandler* FindSelection(const std::string& name) const;
  const StringHandler* FindString(const std::string& name) const;

  // The shared block, for callbacks that must outlive this object.
  std::shared_ptr<const Tables> Shared() const { return tables; }

 private:
  std::shared_ptr<Tables> tables = std::make_shared<Tables>();
};

// Widget callbacks that reach handlers by name. The Late forms look the name up at each event and
// call what they find (nothing when none is registered), so a handler set after the build works
// at the next event; the handler is copied before the call, so it may replace itself. They share
// the map's tables, so they may outlive the HandlerMap object itself.
// ClickCallback copies a click handler registered now and falls back to the late form otherwise.
ClickHandler ClickCallback(const HandlerMap& handlers, const std::string& name);
ClickHandler LateClick(const HandlerMap& handlers, std::string name);
ValueHandler LateValue(const HandlerMap& handlers, std::string name);
FloatHandler LateFloat(const HandlerMap& handlers, std::string name);
SelectionHandler LateSelection(const HandlerMap& handlers, std::string name);
StringHandler LateString(const HandlerMap& handlers, std::string name);

}  // namespace ui
