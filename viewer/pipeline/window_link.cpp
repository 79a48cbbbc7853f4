/*
 * Keeps one copy of the installed link and returns its target, or an empty target before
 * installation.
 */
#include "viewer/pipeline/window_link.h"

namespace {

WindowLink g_link;
const ImageTarget kNoTarget;

}  // namespace

void install_window_link(const WindowLink& link) { g_link = link; }

const WindowLink& window_link() { return g_link; }

// The empty target has every id at 0 and a null hwnd, so nothing is drawn.
const ImageTarget& image_target() { return g_link.target ? *g_link.target : kNoTarget; }
