// Shared by the widget family's sources (not exported).
#pragma once

namespace ui {
class Widget;
}

// Clears every pointer that a toolkit window of the calling thread keeps into the subtree of
// `widget` (hover, focus, press, tooltip, active dialog). Call it while the widget is still in its
// tree, before a tree operation takes it out.
void ForgetWidgetInWindows(ui::Widget* widget);

// Whether putting `child` under `parent` would close a loop: the child is the parent itself or
// holds it somewhere in its subtree. Layout, drawing and the dump would then recurse without end.
bool WouldMakeCycle(const ui::Widget* parent, const ui::Widget* child);
