// ui::HandleTable: the 64-bit widget handles of the flat interface. Each handle holds one shared
// reference to its widget, beside those of the widget's parent and a window's root slot, so a
// handle keeps its widget alive and dropping it releases only the table's reference. Handles start
// at 1 and are never handed out twice, not even after Remove or Clear; 0 names nothing.
// The one instance is ui::Context::handles. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "toolkit/ui_export.h"

namespace ui {

class Widget;

class BEXA_API HandleTable {
 public:
  uint64_t Insert(std::shared_ptr<Widget> widget);
  std::shared_ptr<Widget> Lookup(uint64_t handle) const;
  Widget* LookupRaw(uint64_t handle) const;
  bool Remove(uint64_t handle);
  void Clear();
  // Linear search for a handle of `widget`; 0 when it has none. Only look-up by id uses it.
  uint64_t FindHandle(const Widget* widget) const;

 private:
  std::unordered_map<uint64_t, std::shared_ptr<Widget>> widgets;
  uint64_t nextHandle = 1;
};

}  // namespace ui
