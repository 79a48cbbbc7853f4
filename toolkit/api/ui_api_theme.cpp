/*
 * Forwards theme, font and text-render calls either to the process-wide theme module or to one
 * window's renderer. Each process-wide setter then asks every window to repaint, and each
 * per-window setter invalidates only its own window. Render modes cross the boundary as integers 0
 * to 4 and are mapped in both directions, so values outside 1 to 4 fall back to grayscale natural.
 * Text measuring uses the shared measuring renderer, which the CJK font setter refreshes before
 * repainting.
 */
#include "toolkit/api/ui_api_theme.h"

#include "toolkit/api/ui_api_internal.h"
#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/widget.h"

using namespace ui::flat;

namespace {

theme::TextRenderMode ToThemeMode(int mode) {
  // Example: 3 is cast straight to mode 3, while 0, 7 or -1 become kTextGrayscaleNatural.
  return (mode >= 1 && mode <= 4) ? theme::TextRenderMode(mode) : theme::kTextGrayscaleNatural;
}

// Any stored mode outside 1 to 4 is reported as 0.
int FromThemeMode(theme::TextRenderMode mode) { return (mode >= 1 && mode <= 4) ? int(mode) : 0; }

void RepaintAll() { Ctx().InvalidateAllWindows(); }

}  // namespace

void ui_theme_set_mode(int mode) {
  // Only 1 selects light; 0, 2 or -1 all give dark.
  theme::SetMode(mode == 1 ? theme::Light : theme::Dark);
  RepaintAll();
}

int ui_theme_get_mode(void) { return theme::CurrentMode() == theme::Light ? 1 : 0; }

UiColor ui_theme_bg(void) { return FromD2D(theme::kWindowBg()); }
UiColor ui_theme_content_bg(void) { return FromD2D(theme::kContentBg()); }
UiColor ui_theme_sidebar_bg(void) { return FromD2D(theme::kSidebarBg()); }
UiColor ui_theme_toolbar_bg(void) { return FromD2D(theme::kToolbarBg()); }
UiColor ui_theme_accent(void) { return FromD2D(theme::kAccent()); }
UiColor ui_theme_text(void) { return FromD2D(theme::kBtnText()); }
UiColor ui_theme_divider(void) { return FromD2D(theme::kDivider()); }

void ui_theme_set_default_font(const wchar_t* family) {
  theme::SetDefaultFontFamily(family);
  RepaintAll();
}

const wchar_t* ui_theme_get_default_font(void) { return theme::DefaultFontFamily(); }

void ui_theme_set_cjk_font(const wchar_t* latinFamily, const wchar_t* cjkFamily) {
  theme::SetCjkFonts(latinFamily, cjkFamily);
  // The refresh comes before the repaint, so measured widths and label size hints follow the new
  // fonts.
  Ctx().RefreshMeasuringRenderer();
  RepaintAll();
}

const wchar_t* ui_theme_get_cjk_latin_font(void) { return theme::LatinFontFamily(); }
const wchar_t* ui_theme_get_cjk_cjk_font(void) { return theme::CjkFontFamily(); }

void ui_theme_set_text_render_mode(int mode) {
  theme::SetTextRenderMode(ToThemeMode(mode));
  RepaintAll();
}

int ui_theme_get_text_render_mode(void) { return FromThemeMode(theme::GetTextRenderMode()); }

float ui_text_measure_width(const wchar_t* text, float fontSize, int weight) {
  ui::Renderer* r = ui::g_measureRenderer;
  // The measuring renderer is null before ui_init, so the result is then 0.
  if (!r || !text || !*text) return 0;
  // Example: weight 600 passes through; 0, 1000 or -3 become DWRITE_FONT_WEIGHT_NORMAL.
  const DWRITE_FONT_WEIGHT w = weight > 0 && weight < 1000 ? DWRITE_FONT_WEIGHT(weight) : DWRITE_FONT_WEIGHT_NORMAL;
  return r->MeasureTextWidth(text, fontSize, nullptr, w);
}

void ui_window_set_default_font(uint64_t window, const wchar_t* family) {
  ui::UiWindowImpl* w = Win(window);
  if (!w) return;
  // Win has already returned non-null here, and its renderer is used without a null check.
  w->GetRenderer()->SetDefaultFontFamily(family);
  w->Invalidate();
}

void ui_window_set_cjk_font(uint64_t window, const wchar_t* latinFamily, const wchar_t* cjkFamily) {
  ui::UiWindowImpl* w = Win(window);
  if (!w) return;
  w->GetRenderer()->SetCjkFonts(latinFamily, cjkFamily);
  w->Invalidate();
}

void ui_window_set_text_render_mode(uint64_t window, int mode) {
  ui::UiWindowImpl* w = Win(window);
  if (!w) return;
  w->GetRenderer()->SetTextRenderMode(ToThemeMode(mode));
  w->Invalidate();
}

void ui_window_clear_font_override(uint64_t window) {
  ui::UiWindowImpl* w = Win(window);
  if (!w) return;
  ui::Renderer* r = w->GetRenderer();
  r->SetDefaultFontFamily(nullptr);
  r->SetCjkFonts(nullptr, nullptr);
  // The mode is set to the current process-wide value rather than cleared, so later process-wide
  // mode changes do not reach this window.
  r->SetTextRenderMode(theme::GetTextRenderMode());
  w->Invalidate();
}
