// Editing helpers under the two text editors (ui::TextInputWidget and ui::TextAreaWidget): the
// caret blink period, the system clipboard as UTF-16 text, the modifier keys, and caret steps that
// never split a UTF-16 surrogate pair. Plain functions over plain values; the state they work on
// is ui::TextEditState (text_edit_state.h). UI thread only; the clipboard is opened with the
// editor's window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "toolkit/ui_export.h"

namespace ui {

// The blink half-period for a system caret blink time in milliseconds: 0 and INFINITE stand for
// 530; the time is stretched by 1.7 in double precision and truncated (530 gives 901).
BEXA_API unsigned CaretBlinkPeriodFor(unsigned systemBlinkMs);

// Whether the caret shows at tick `now` for a blink cycle that began at `blinkStart` (0: always).
BEXA_API bool CaretVisibleAt(uint64_t blinkStart, uint64_t now, unsigned periodMs);

// Replaces the clipboard's content with `text` as CF_UNICODETEXT, the clipboard opened by `owner`
// (the window of the editor; with none, Windows makes no one the owner and may refuse the data).
// When the clipboard cannot be opened nothing changes; when the block cannot be made the
// clipboard is left empty.
BEXA_API void WriteClipboardText(const std::wstring& text, HWND owner = nullptr);
// The clipboard's CF_UNICODETEXT up to its first NUL; empty when there is none or on failure.
BEXA_API std::wstring ReadClipboardText(HWND owner = nullptr);

// Ctrl or Shift held at this moment (GetKeyState).
bool CtrlHeld();
bool ShiftHeld();

inline bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Whether index `pos` falls between the two halves of a surrogate pair.
BEXA_API bool SplitsPair(const std::wstring& text, int pos);
// The caret stop one step before / after `pos`: two units over a surrogate pair, one otherwise.
// Callers pass 0 < pos (before) or pos < length (after).
BEXA_API int PrevCaretStop(const std::wstring& text, int pos);
BEXA_API int NextCaretStop(const std::wstring& text, int pos);

// Whether a typed printable unit `c` may go into `text` at index `at` (the caret, or the start of
// the selection it replaces) under the length limit `maxLength` (negative: none). A full text
// refuses everything. A surrogate pair arrives as two characters: its first half needs room for
// both, and a second half must follow a first half, so no lone half is ever stored.
BEXA_API bool AcceptsTypedUnit(const std::wstring& text, int at, wchar_t c, int maxLength);

}  // namespace ui
