/*
 * Tests for ui::HandleTable: handles count up from 1 and are never reused, even after Remove or
 * Clear, and 0 always means no widget. The table holds a shared reference that keeps a widget
 * alive, but it never changes the widget tree. One widget may hold several handles.
 */
#include "toolkit/window/handle_table.h"

#include <gtest/gtest.h>

#include "toolkit/widgets/widget.h"

using ui::HandleTable;
using ui::Widget;

namespace {

TEST(HandleTableTest, HandlesAreNeverReused) {
  HandleTable t;
  // A null insert answers 0 and uses up no number.
  EXPECT_EQ(t.Insert(nullptr), 0u);
  const uint64_t first = t.Insert(std::make_shared<Widget>());
  EXPECT_EQ(first, 1u);  // the empty insert took nothing
  EXPECT_TRUE(t.Remove(first));
  EXPECT_FALSE(t.Remove(first));
  const uint64_t second = t.Insert(std::make_shared<Widget>());
  EXPECT_EQ(second, 2u);
  t.Clear();
  EXPECT_EQ(t.LookupRaw(second), nullptr);
  // Clear empties the table but keeps the counter, so after 1 and 2 the next handle is 3.
  EXPECT_EQ(t.Insert(std::make_shared<Widget>()), 3u);
  EXPECT_EQ(t.LookupRaw(0), nullptr);
  EXPECT_EQ(t.Lookup(0), nullptr);
}

TEST(HandleTableTest, AHandleKeepsItsWidgetAlive) {
  HandleTable t;
  std::weak_ptr<Widget> weak;
  uint64_t h;
  {
    auto w = std::make_shared<Widget>();
    weak = w;
    h = t.Insert(w);
  }
  // The local shared_ptr is gone, so the table's reference is what keeps the widget alive until
  // Remove.
  EXPECT_FALSE(weak.expired());
  EXPECT_EQ(t.Lookup(h).get(), weak.lock().get());
  t.Remove(h);
  EXPECT_TRUE(weak.expired());
}

TEST(HandleTableTest, RemovingTheHandleLeavesTheTreeAlone) {
  HandleTable t;
  auto parent = std::make_shared<Widget>();
  auto child = std::make_shared<Widget>();
  parent->AddChild(child);
  const uint64_t h = t.Insert(child);
  EXPECT_EQ(t.FindHandle(child.get()), h);
  Widget* raw = child.get();
  child.reset();
  // The parent still holds the child, so dropping the table's reference does not free it.
  t.Remove(h);
  ASSERT_EQ(parent->Children().size(), 1u);
  EXPECT_EQ(parent->Children()[0].get(), raw);
  EXPECT_EQ(t.FindHandle(raw), 0u);
  EXPECT_EQ(t.FindHandle(nullptr), 0u);
}

TEST(HandleTableTest, AWidgetMayHoldSeveralHandles) {
  HandleTable t;
  auto w = std::make_shared<Widget>();
  const uint64_t a = t.Insert(w), b = t.Insert(w);
  EXPECT_NE(a, b);
  t.Remove(a);
  EXPECT_EQ(t.LookupRaw(b), w.get());
  // Once a is removed, b is the only handle FindHandle can find.
  EXPECT_EQ(t.FindHandle(w.get()), b);
}

}  // namespace
