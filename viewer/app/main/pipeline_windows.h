// The windows' side of the loading pipeline's window link (viewer/pipeline/window_link.h): the
// main window's image target and the view actions, labels, information window and minimap the
// pipeline reports to. Installed at start-up, once the main window's handles exist.
#pragma once

// Hands the pipeline g_main as its target and the windows' calls. UI thread.
void install_pipeline_windows();
