/*
 * Keeps binding listeners and named lists, and the handler tables that widget callbacks reach by
 * name. Set copies the listeners under a name before calling them, and stops when ClearListeners
 * ran in the meantime. HandlerMap's Set methods store or erase through Store, and its Find methods
 * return pointers into the shared tables. The Late factories capture a share of those tables and
 * look the name up at each call, then invoke a copy of what they find.
 */
#include "toolkit/markup/markup_bindings.h"

#include <utility>

namespace ui {
namespace {

template <class Handler>
void Store(std::map<std::string, Handler>& map, const std::string& name, Handler handler) {
  // An empty function erases the name instead of being stored, so Find never hands back a handler
  // that cannot be called.
  if (handler) {
    map[name] = std::move(handler);
  } else {
    map.erase(name);
  }
}

template <class Handler>
const Handler* Find(const std::map<std::string, Handler>& map, const std::string& name) {
  auto it = map.find(name);
  // The pointer stays valid while the entry exists; std::map does not move its elements when
  // others are inserted or erased.
  return it == map.end() ? nullptr : &it->second;
}

// Calls a copy: a handler that sets its own name again would otherwise destroy the function
// object it is running in.
template <class Handler, class... Args>
void CallCopy(const Handler* found, const Args&... args) {
  if (!found) return;
  Handler copy = *found;
  copy(args...);
}

}  // namespace

void BindingContext::Register(const std::string& name, BindingListener listener) {
  // Several listeners under one name are all kept; multimap places each new one after the equal
  // keys, which gives registration order.
  if (listener) listeners.emplace(name, std::move(listener));
}

void BindingContext::Set(const std::string& name, const BindingValue& value) {
  auto range = listeners.equal_range(name);
  if (range.first == range.second) return;
  // The copy is needed because a listener that registers or clears listeners would otherwise
  // invalidate the iterators being walked.
  std::vector<BindingListener> current;
  for (auto it = range.first; it != range.second; ++it) current.push_back(it->second);
  // A counter rather than an emptiness test: a rebuild started by a listener may already have
  // registered new listeners under the same name by the time that listener returns.
  const unsigned clearsBefore = clearCount;
  for (const BindingListener& listener : current) {
    listener(value);
    if (clearCount != clearsBefore) return;
  }
}

void BindingContext::SetList(const std::string& name, const BindingList& items) { lists[name] = items; }

const BindingList* BindingContext::GetList(const std::string& name) const {
  auto it = lists.find(name);
  return it == lists.end() ? nullptr : &it->second;
}

void HandlerMap::SetClick(const std::string& name, ClickHandler handler) {
  // tables is never null here: it is created with the object, and HandlerMap can be neither copied
  // nor moved.
  Store(tables->clicks, name, std::move(handler));
}
void HandlerMap::SetValue(const std::string& name, ValueHandler handler) {
  Store(tables->values, name, std::move(handler));
}
void HandlerMap::SetFloat(const std::string& name, FloatHandler handler) {
  Store(tables->floats, name, std::move(handler));
}
void HandlerMap::SetSelection(const std::string& name, SelectionHandler handler) {
  Store(tables->selections, name, std::move(handler));
}
void HandlerMap::SetString(const std::string& name, StringHandler handler) {
  Store(tables->strings, name, std::move(handler));
}

const ClickHandler* HandlerMap::FindClick(const std::string& name) const { return Find(tables->clicks, name); }
const ValueHandler* HandlerMap::FindValue(const std::string& name) const { return Find(tables->values, name); }
const FloatHandler* HandlerMap::FindFloat(const std::string& name) const { return Find(tables->floats, name); }
const SelectionHandler* HandlerMap::FindSelection(const std::string& name) const {
  return Find(tables->selections, name);
}
const StringHandler* HandlerMap::FindString(const std::string& name) const {
  return Find(tables->strings, name);
}

ClickHandler ClickCallback(const HandlerMap& handlers, const std::string& name) {
  // A handler present now is copied into the callback, so a later Set or removal under that name
  // leaves this widget's callback unchanged; only an absent name gets the lookup at each event.
  if (const ClickHandler* now = handlers.FindClick(name)) return *now;
  return LateClick(handlers, name);
}

ClickHandler LateClick(const HandlerMap& handlers, std::string name) {
  // The lambda owns a share of the tables rather than a pointer to the HandlerMap, and keeps its
  // own copy of the name, so it stays usable after both are gone.
  return [tables = handlers.Shared(), name = std::move(name)] { CallCopy(Find(tables->clicks, name)); };
}

ValueHandler LateValue(const HandlerMap& handlers, std::string name) {
  // Same pattern as LateClick; each form reads only its own table, so a click handler and a value
  // handler with the same name never collide.
  return [tables = handlers.Shared(), name = std::move(name)](bool v) { CallCopy(Find(tables->values, name), v); };
}

FloatHandler LateFloat(const HandlerMap& handlers, std::string name) {
  return [tables = handlers.Shared(), name = std::move(name)](float v) { CallCopy(Find(tables->floats, name), v); };
}

SelectionHandler LateSelection(const HandlerMap& handlers, std::string name) {
  return [tables = handlers.Shared(), name = std::move(name)](int index) {
    CallCopy(Find(tables->selections, name), index);
  };
}

StringHandler LateString(const HandlerMap& handlers, std::string name) {
  return [tables = handlers.Shared(), name = std::move(name)](const std::wstring& text) {
    CallCopy(Find(tables->strings, name), text);
  };
}

}  // namespace ui
