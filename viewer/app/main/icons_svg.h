// The viewer's own icons: single-colour SVG texts (paths and circles on a 24-unit grid, stroked),
// drawn by the toolkit in the colour of the button that holds them.
#pragma once

namespace icons {
extern const char kInfo[];
extern const char kOpen[];
extern const char kPrev[];
extern const char kNext[];
extern const char kZoomOut[];
extern const char kZoomIn[];
extern const char kActualSize[];
extern const char kFit[];
extern const char kRotateCcw[];
extern const char kRotateCw[];
extern const char kPin[];
}  // namespace icons
