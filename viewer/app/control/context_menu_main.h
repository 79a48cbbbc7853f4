// The main window's keys and right-click menu: the toolkit callbacks on_window_key,
// show_context_menu and on_menu_command (registered at start-up with a null user pointer) and the
// commands behind them. The full menu is built anew at every right click while the folder holds
// files; the short one (settings, exit) is built once for an empty folder and kept until
// destroy_context_menus (language, borderless, theme). UI thread only.
#pragma once

#include <cstdint>

void on_window_key(uint64_t window, int virtual_key, void* user);
void show_context_menu(uint64_t window, float x, float y, void* user);
void on_menu_command(uint64_t window, int item_id, void* user);
// Forgets the cached menus, so the next right click builds them with the current texts.
void destroy_context_menus();
// Runs a menu command as choosing its item does.
void run_menu_command(int item_id);

// The cached menus' ids, for tests (0 when none).
uint64_t full_context_menu();
uint64_t short_context_menu();
