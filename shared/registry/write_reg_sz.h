// write_reg_sz: the one registry write that the viewer and talvo-view-thumb share. Each program
// compiles write_reg_sz.cpp into itself (talvo-view-thumb links nothing of ours), so the two
// write their class entries the same way.
#pragma once

#include <windows.h>

// Creates or opens `subkey` under `root` with write access (non-volatile) and sets the REG_SZ
// value `valueName` (null: the key's default value) to `text`. Returns the registry error code,
// ERROR_SUCCESS (0) when the value is written.
LONG write_reg_sz(HKEY root, const wchar_t* subkey, const wchar_t* valueName, const wchar_t* text);
