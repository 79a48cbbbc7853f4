/*
 * Hands out load generations from one atomic counter; the overlay calls have empty bodies.
 */
#include "viewer/app/loading_overlay.h"

#include <atomic>

namespace {
std::atomic<uint32_t> g_load_generation{0};
}

uint32_t next_load_generation() { return ++g_load_generation; }

// Placeholders until the overlay is written.
void create_loading_overlay(uint64_t) {}
void show_loading_overlay() {}
void hide_loading_overlay() {}
void loading_overlay_tick() {}
