// Shared by the widget family's sources (not exported).
#pragma once

namespace ui {
class Widget;
}

// Clears every pointer that a toolkit window of the calling thread keeps into the subtree of
// `widget` (hover, focus, press, tooltip, active dialog). Call it while the widget is still in its
// tree, before a tree operation takes it out.
void ForgetWidgetInWindows(ui::Widget* widget);
