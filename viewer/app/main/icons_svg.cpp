#include "viewer/app/main/icons_svg.h"

// The group makes every shape a stroke unless it fills itself (the dots).
#define TV_ICON(body)                                                                          \
  "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">"                           \
  "<g fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.8\">" body "</g></svg>"

namespace icons {

// A ring with a dot and a stem.
const char kInfo[] = TV_ICON(
    "<circle cx=\"12\" cy=\"12\" r=\"9\" fill=\"none\" stroke-width=\"1.8\"/>"
    "<path d=\"M12 11v6\" stroke-width=\"2\"/>"
    "<circle cx=\"12\" cy=\"7.6\" r=\"1.1\" fill=\"currentColor\" stroke=\"none\"/>");
// A folder with its tab.
const char kOpen[] = TV_ICON("<path d=\"M3 5.5h6l2 2.5h10v11.5H3z\" stroke-width=\"1.8\"/>");
const char kPrev[] = TV_ICON("<path d=\"M15 5l-7 7 7 7\" stroke-width=\"2\"/>");
const char kNext[] = TV_ICON("<path d=\"M9 5l7 7-7 7\" stroke-width=\"2\"/>");
// A magnifier with minus or plus.
const char kZoomOut[] = TV_ICON(
    "<circle cx=\"10.5\" cy=\"10.5\" r=\"6.5\" fill=\"none\" stroke-width=\"1.8\"/>"
    "<path d=\"M15.3 15.3L20.5 20.5M7.5 10.5h6\" stroke-width=\"1.8\"/>");
const char kZoomIn[] = TV_ICON(
    "<circle cx=\"10.5\" cy=\"10.5\" r=\"6.5\" fill=\"none\" stroke-width=\"1.8\"/>"
    "<path d=\"M15.3 15.3L20.5 20.5M7.5 10.5h6M10.5 7.5v6\" stroke-width=\"1.8\"/>");
// "1:1" in a frame.
const char kActualSize[] = TV_ICON(
    "<path d=\"M4.5 4.5h15v15h-15z\" stroke-width=\"1.6\"/>"
    "<path d=\"M8 9.5l1.5-1v7M15 9.5l1.5-1v7\" stroke-width=\"1.6\"/>"
    "<circle cx=\"12\" cy=\"10.5\" r=\"0.9\" fill=\"currentColor\" stroke=\"none\"/>"
    "<circle cx=\"12\" cy=\"14\" r=\"0.9\" fill=\"currentColor\" stroke=\"none\"/>");
// Four corners pointing outwards.
const char kFit[] = TV_ICON("<path d=\"M4 9V4h5M15 4h5v5M20 15v5h-5M9 20H4v-5\" stroke-width=\"1.8\"/>");
// An open circle with an arrowhead, anticlockwise and clockwise.
const char kRotateCcw[] = TV_ICON(
    "<path d=\"M5 12a7 7 0 1 0 2.05-4.95\" stroke-width=\"1.8\"/>"
    "<path d=\"M6.5 3.5v4h4\" stroke-width=\"1.8\"/>");
const char kRotateCw[] = TV_ICON(
    "<path d=\"M19 12a7 7 0 1 1-2.05-4.95\" stroke-width=\"1.8\"/>"
    "<path d=\"M17.5 3.5v4h-4\" stroke-width=\"1.8\"/>");
// A push pin.
const char kPin[] = TV_ICON("<path d=\"M9 4h6l-1 5 3 3H7l3-3zM12 12v8\" stroke-width=\"1.7\"/>");

}  // namespace icons
