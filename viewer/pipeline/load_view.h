// What the load roads do to the main window when a load finishes: the label refresh, the failure
// hint, the zoom of a preview, and the image view's shown size. UI thread only.
#pragma once

// borderless fit, zoom label, title, index label, file information, information window.
void refresh_load_labels();
// Ends a load that could show nothing: the view emptied, the hint, the labels, and the load
// recorded as failed under the method.
void end_load_failed(const char* method);
// Zooms a preview so that the full image it stands for fits the image panel.
void apply_preview_zoom();
// The image view's shown size (0 when it shows nothing).
int view_width();
int view_height();
