/*
 * Maps handles to widgets: Insert stores one shared reference under the next counter value, the
 * look-ups return it or null, and Remove and Clear take references out of the map before they are
 * released.
 */
#include "toolkit/window/handle_table.h"

#include "toolkit/widgets/widget.h"

namespace ui {

uint64_t HandleTable::Insert(std::shared_ptr<Widget> widget) {
  // A null widget gets 0 and uses up no handle.
  if (!widget) return 0;
  const uint64_t handle = nextHandle++;
  widgets.emplace(handle, std::move(widget));
  return handle;
}

std::shared_ptr<Widget> HandleTable::Lookup(uint64_t handle) const {
  auto it = widgets.find(handle);
  return it == widgets.end() ? nullptr : it->second;
}

Widget* HandleTable::LookupRaw(uint64_t handle) const {
  auto it = widgets.find(handle);
  return it == widgets.end() ? nullptr : it->second.get();
}

bool HandleTable::Remove(uint64_t handle) {
  auto it = widgets.find(handle);
  if (it == widgets.end()) return false;
  // Move the reference out first: the widget's destructor may run now, and it must not find the
  // table half-changed.
  std::shared_ptr<Widget> dropped = std::move(it->second);
  widgets.erase(it);
  return true;
}

void HandleTable::Clear() {
  // The widgets are released when `dropped` goes out of scope, after the table is already empty.
  auto dropped = std::move(widgets);
  widgets.clear();
}

uint64_t HandleTable::FindHandle(const Widget* widget) const {
  if (!widget) return 0;
  // Insert does not check for duplicates, so a widget inserted twice has two handles; which one
  // this returns follows the map's order.
  for (const auto& [handle, w] : widgets)
    if (w.get() == widget) return handle;
  return 0;
}

}  // namespace ui
