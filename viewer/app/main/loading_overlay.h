// The loading overlay: a dark rounded 72 x 72 box centred over the image
// stack with a ring of eight dots whose brightness turns clockwise, drawn through the toolkit's
// immediate drawing calls. A spinner thread posts WM_SPINNER_TICK every 80 ms while it is up;
// when to show and hide it is decided by the main window procedure from the loading messages.
//
// It shows for the newest load generation only (load_messages.h).
#pragma once

#include <cstdint>

#include "viewer/pipeline/load_messages.h"

// UI thread.
uint64_t create_loading_overlay(uint64_t image_stack);
void show_loading_overlay();
void hide_loading_overlay();
void loading_overlay_tick();

// For tests: the animation phase, whether the overlay is up and whether a spinner thread runs.
int loading_overlay_phase();
bool loading_overlay_visible();
bool loading_spinner_running();
