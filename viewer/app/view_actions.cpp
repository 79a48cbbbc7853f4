/*
 * Gives each main-window action a body that returns at once, so callers link and run while the
 * calls have no effect.
 */
#include "viewer/app/view_actions.h"

// Placeholders until the main window's actions are written.
void update_zoom_label() {}
void update_index_label() {}
void update_file_info_label() {}
void update_title() {}
void fit_image() {}
void show_image_view(bool) {}
void open_file_dialog() {}
void show_prev() {}
void show_next() {}
void zoom_in() {}
void zoom_out() {}
void zoom_fit() {}
void zoom_actual_size() {}
void rotate_cw() {}
void rotate_ccw() {}
void confirm_delete() {}
void on_info_click() {}
