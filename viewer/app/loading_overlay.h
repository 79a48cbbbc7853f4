// The load generation and the loading overlay (spinner) over the image stack. A generation is
// taken for each background load and each PSD conversion; loading messages of an older
// generation are ignored by the main window procedure.
#pragma once

#include <cstdint>

// Advanced atomically; the first value is 1, so 0 can mean "no load". Any thread.
uint32_t next_load_generation();

// UI thread.
void create_loading_overlay(uint64_t image_stack);
void show_loading_overlay();
void hide_loading_overlay();
void loading_overlay_tick();
