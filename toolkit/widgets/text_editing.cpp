#include "toolkit/widgets/text_editing.h"

#include <windows.h>

#include <cstring>

#include "shared/win/unique_handle.h"

namespace ui {

unsigned CaretBlinkPeriodFor(unsigned systemBlinkMs) {
  const unsigned ms = (systemBlinkMs == 0 || systemBlinkMs == INFINITE) ? 530u : systemBlinkMs;
  return static_cast<unsigned>(static_cast<double>(ms) * 1.7);
}

bool CaretVisibleAt(uint64_t blinkStart, uint64_t now, unsigned periodMs) {
  if (blinkStart == 0 || periodMs == 0) return true;
  // A clock that reads earlier than the reset (a test clock set back) counts as the reset itself.
  const uint64_t elapsed = now > blinkStart ? now - blinkStart : 0;
  return (elapsed / periodMs) % 2 == 0;
}

void WriteClipboardText(const std::wstring& text, HWND owner) {
  if (!OpenClipboard(owner)) return;
  EmptyClipboard();
  const SIZE_T bytes = (text.size() + 1) * sizeof(wchar_t);
  win::UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE, bytes));
  if (void* p = block ? GlobalLock(block.get()) : nullptr) {
    std::memcpy(p, text.c_str(), bytes);
    GlobalUnlock(block.get());
    // On success the clipboard owns the block; on failure it is still ours to free.
    if (SetClipboardData(CF_UNICODETEXT, block.get())) block.release();
  }
  CloseClipboard();
}

std::wstring ReadClipboardText(HWND owner) {
  if (!OpenClipboard(owner)) return {};
  std::wstring out;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* p = static_cast<const wchar_t*>(GlobalLock(data))) {
      // Another program's block need not hold a NUL: never read past its end.
      const size_t units = GlobalSize(data) / sizeof(wchar_t);
      size_t n = 0;
      while (n < units && p[n] != L'\0') ++n;
      out.assign(p, n);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return out;
}

bool CtrlHeld() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }
bool ShiftHeld() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }

bool AcceptsTypedUnit(const std::wstring& text, int at, wchar_t c, int maxLength) {
  const int n = static_cast<int>(text.size());
  if (maxLength >= 0 && n >= maxLength) return false;
  if (IsHighSurrogate(c)) return maxLength < 0 || n + 2 <= maxLength;
  if (IsLowSurrogate(c)) return at > 0 && at <= n && IsHighSurrogate(text[at - 1]);
  return true;
}

}  // namespace ui
