// Editing helpers under the two text editors (ui::TextInputWidget and ui::TextAreaWidget): the
// caret blink period, the system clipboard as UTF-16 text, the modifier keys, and the length rule
// for typed units. Plain functions over plain values; the state they work on is ui::TextEditState
// (text_edit_state.h). The caret stops (never inside a surrogate pair or a CR LF pair) are in
// text_lines.h, which needs no Windows. UI thread only; the clipboard is opened with the editor's
// window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "toolkit/ui_export.h"
#include "toolkit/widgets/text_lines.h"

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

// Whether a typed printable unit `c` may go into `text` at index `at` (the caret, or the start of
// the selection it replaces) under the length limit `maxLength` (negative: none). A full text
// refuses everything. A surrogate pair arrives as two characters: its first half needs room for
// both, and a second half must follow a first half, so no lone half is ever stored.
BEXA_API bool AcceptsTypedUnit(const std::wstring& text, int at, wchar_t c, int maxLength);

}  // namespace ui
