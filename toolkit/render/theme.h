// The process-wide look of bexa-ui: the current colour set (light or dark), the default, Latin and
// CJK font families and the text render mode that every renderer falls back on, colour helpers
// and the design constants. Header only: every function is inline and its state lives in
// function-local statics, so all of the toolkit's sources share one copy. Not exported; programs
// reach it through the flat interface. UI thread only.
#pragma once

#include <d2d1.h>

#include <string>

namespace theme {

namespace detail {
// Bits 16-23 become red, 8-15 green and 0-7 blue, each divided by 255 with alpha 1. For example,
// 0x336699 gives 51/255, 102/255 and 153/255, that is 0.2, 0.4 and 0.6. Being constexpr, the
// tables and brand colours are folded at compile time.
constexpr D2D1_COLOR_F Hex(unsigned rgb) {
  return D2D1_COLOR_F{float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f,
                      float(rgb & 0xFF) / 255.0f, 1.0f};
}
// Hexa keeps the channels of Hex and replaces only alpha; Hexa(0x000000, 0.0f) is fully
// transparent.
constexpr D2D1_COLOR_F Hexa(unsigned rgb, float alpha) {
  D2D1_COLOR_F c = Hex(rgb);
  c.a = alpha;
  return c;
}
// Grey N%: N * 255 / 100 rounded half up.
constexpr D2D1_COLOR_F Grey(unsigned percent) {
  // Adding 50 before the integer division rounds half up. Grey(50) is (12750 + 50) / 100 = 128, so
  // 128/255 ≈ 0.502; Grey(2) is 560 / 100 = 5.
  const float v = float((percent * 255 + 50) / 100) / 255.0f;
  return D2D1_COLOR_F{v, v, v, 1.0f};
}
}  // namespace detail

// The 45 colour slots in their fixed order. Slots named slotNN are part of both tables but read by
// nothing.
struct ColorSet {
  // Field order must match the positional entries of MakeLight and MakeDark, whose trailing
  // comments give each index.
  D2D1_COLOR_F titleBarBg;
  D2D1_COLOR_F titleBarText;
  D2D1_COLOR_F windowBg;
  D2D1_COLOR_F windowBorder;
  D2D1_COLOR_F toolbarBg;
  D2D1_COLOR_F statusBarBg;
  D2D1_COLOR_F statusBarText;
  D2D1_COLOR_F contentBg;
  D2D1_COLOR_F contentText;
  D2D1_COLOR_F btnNormal;
  D2D1_COLOR_F btnHover;
  D2D1_COLOR_F btnPress;
  D2D1_COLOR_F btnText;
  D2D1_COLOR_F closeBtnHover;
  D2D1_COLOR_F closeBtnPress;
  D2D1_COLOR_F accent;
  D2D1_COLOR_F accentHover;
  D2D1_COLOR_F accentPress;
  D2D1_COLOR_F slot18;
  D2D1_COLOR_F slot19;
  D2D1_COLOR_F sidebarBg;
  D2D1_COLOR_F sidebarItemHover;
  D2D1_COLOR_F sidebarText;
  D2D1_COLOR_F divider;
  D2D1_COLOR_F slot24;
  D2D1_COLOR_F inputBg;
  D2D1_COLOR_F inputBorder;
  D2D1_COLOR_F slot27;
  D2D1_COLOR_F slot28;
  D2D1_COLOR_F slot29;
  D2D1_COLOR_F slot30;
  D2D1_COLOR_F slot31;
  D2D1_COLOR_F slot32;
  D2D1_COLOR_F slot33;
  D2D1_COLOR_F slot34;
  D2D1_COLOR_F slot35;
  D2D1_COLOR_F slot36;
  D2D1_COLOR_F slot37;
  D2D1_COLOR_F slot38;
  D2D1_COLOR_F slot39;
  D2D1_COLOR_F slot40;
  D2D1_COLOR_F slot41;
  D2D1_COLOR_F slot42;
  D2D1_COLOR_F slot43;
  D2D1_COLOR_F slot44;
};
// A missing entry in either table would compile and leave the trailing slots value-initialised to
// zero, that is transparent black. So any new field means editing both tables and this count.
static_assert(sizeof(ColorSet) == 45 * sizeof(D2D1_COLOR_F));

// SetMode builds the light table only for Light and the dark table for any other value, while
// IsDark is true only for Dark.
enum Mode : int { Dark = 0, Light = 1 };

// Text render presets; the renderer gives each its DirectWrite parameters.
enum TextRenderMode : int {
  kTextGrayscaleNatural = 0,
  kTextClearTypeNatural = 1,
  kTextClearTypeGdi = 2,
  kTextGrayscaleGdi = 3,
  kTextAliased = 4,
};

// MakeLight returns a fresh set by value; SetMode assigns it over the stored one.
inline ColorSet MakeLight() {
  using detail::Hex;
  using detail::Hexa;
  return ColorSet{
      Hex(0xFAFAFA),  // 0 titleBarBg
      Hex(0x242424),  // 1 titleBarText
      Hex(0xFFFFFF),  // 2 windowBg
      Hex(0xD1D1D1),  // 3 windowBorder
      Hex(0xF5F5F5),  // 4 toolbarBg
      Hex(0xFAFAFA),  // 5 statusBarBg
      Hex(0x616161),  // 6 statusBarText
      Hex(0xFFFFFF),  // 7 contentBg
      Hex(0x424242),  // 8 contentText
      Hexa(0x000000, 0.0f),  // 9 btnNormal
      Hex(0xF5F5F5),  // 10 btnHover
      Hex(0xE0E0E0),  // 11 btnPress
      Hex(0x242424),  // 12 btnText
      Hex(0xD13438),  // 13 closeBtnHover
      Hex(0xA4262C),  // 14 closeBtnPress
      Hex(0x0F6CBD),  // 15 accent
      Hex(0x115EA3),  // 16 accentHover
      Hex(0x0C3B5E),  // 17 accentPress
      Hex(0x0F6CBD),  // 18 slot18
      Hex(0x0F548C),  // 19 slot19
      Hex(0xFAFAFA),  // 20 sidebarBg
      Hex(0xF5F5F5),  // 21 sidebarItemHover
      Hex(0x424242),  // 22 sidebarText
      Hex(0xD1D1D1),  // 23 divider
      Hex(0xE0E0E0),  // 24 slot24
      Hex(0xFFFFFF),  // 25 inputBg
      Hex(0xD1D1D1),  // 26 inputBorder
      Hex(0xC7C7C7),  // 27 slot27
      Hex(0x0F6CBD),  // 28 slot28
      Hex(0xFFFFFF),  // 29 slot29
      Hex(0xD1D1D1),  // 30 slot30
      Hex(0xF0F0F0),  // 31 slot31
      Hex(0xBDBDBD),  // 32 slot32
      Hex(0x242424),  // 33 slot33
      Hex(0x424242),  // 34 slot34
      Hex(0x616161),  // 35 slot35
      Hex(0x707070),  // 36 slot36
      Hex(0xFFFFFF),  // 37 slot37
      Hex(0xFFFFFF),  // 38 slot38
      Hex(0xFAFAFA),  // 39 slot39
      Hex(0xF5F5F5),  // 40 slot40
      Hex(0xF0F0F0),  // 41 slot41
      Hex(0xEBEBEB),  // 42 slot42
      Hexa(0x000000, 0.12f),  // 43 slot43
      Hexa(0x000000, 0.14f),  // 44 slot44
  };
}

// MakeDark uses the same slot order. Several of its hover and press slots are white at low alpha,
// so they lighten whatever lies beneath instead of replacing it.
inline ColorSet MakeDark() {
  using detail::Hex;
  using detail::Hexa;
  return ColorSet{
      Hex(0x1F1F1F),  // 0 titleBarBg
      Hex(0xFFFFFF),  // 1 titleBarText
      Hex(0x292929),  // 2 windowBg
      Hex(0x474747),  // 3 windowBorder
      Hex(0x141414),  // 4 toolbarBg
      Hex(0x1F1F1F),  // 5 statusBarBg
      Hex(0xADADAD),  // 6 statusBarText
      Hex(0x292929),  // 7 contentBg
      Hex(0xD6D6D6),  // 8 contentText
      Hexa(0x000000, 0.0f),  // 9 btnNormal
      Hexa(0xFFFFFF, 0.08f),  // 10 btnHover
      Hexa(0xFFFFFF, 0.04f),  // 11 btnPress
      Hex(0xFFFFFF),  // 12 btnText
      Hex(0xD13438),  // 13 closeBtnHover
      Hex(0xA4262C),  // 14 closeBtnPress
      Hex(0x115EA3),  // 15 accent
      Hex(0x0F6CBD),  // 16 accentHover
      Hex(0x0E4775),  // 17 accentPress
      Hex(0x479EF5),  // 18 slot18
      Hex(0x0F548C),  // 19 slot19
      Hex(0x1F1F1F),  // 20 sidebarBg
      Hexa(0xFFFFFF, 0.08f),  // 21 sidebarItemHover
      Hex(0xD6D6D6),  // 22 sidebarText
      Hex(0x424242),  // 23 divider
      Hex(0x383838),  // 24 slot24
      Hex(0x141414),  // 25 inputBg
      Hex(0x424242),  // 26 inputBorder
      Hex(0x4D4D4D),  // 27 slot27
      Hex(0x479EF5),  // 28 slot28
      Hex(0x333333),  // 29 slot29
      Hex(0x424242),  // 30 slot30
      Hex(0x141414),  // 31 slot31
      Hex(0x5C5C5C),  // 32 slot32
      Hex(0xFFFFFF),  // 33 slot33
      Hex(0xD6D6D6),  // 34 slot34
      Hex(0xADADAD),  // 35 slot35
      Hex(0x999999),  // 36 slot36
      Hex(0xFFFFFF),  // 37 slot37
      Hex(0x292929),  // 38 slot38
      Hex(0x1F1F1F),  // 39 slot39
      Hex(0x141414),  // 40 slot40
      Hex(0x0A0A0A),  // 41 slot41
      Hex(0x050505),  // 42 slot42
      Hexa(0x000000, 0.24f),  // 43 slot43
      Hexa(0x000000, 0.28f),  // 44 slot44
  };
}

inline ColorSet& Current() {
  // This is a function-local static in an inline function, so it is built on the first call and
  // shared by every source. It always starts with the light table.
  static ColorSet colors = MakeLight();
  return colors;
}

inline Mode& CurrentMode() {
  // The mode starts as Light to match Current's first table; SetMode changes the two together.
  static Mode mode = Light;
  return mode;
}

inline bool IsDark() { return CurrentMode() == Dark; }

inline void SetMode(Mode mode) {
  CurrentMode() = mode;
  // The whole set is assigned in place, so the object keeps its address and references from the
  // accessors stay valid.
  Current() = mode == Light ? MakeLight() : MakeDark();
}

// Slot accessors: references into the current set, so a reference held across a mode switch
// reads the new colour.
inline const D2D1_COLOR_F& kTitleBarBg() { return Current().titleBarBg; }
inline const D2D1_COLOR_F& kTitleBarText() { return Current().titleBarText; }
inline const D2D1_COLOR_F& kWindowBg() { return Current().windowBg; }
inline const D2D1_COLOR_F& kWindowBorder() { return Current().windowBorder; }
inline const D2D1_COLOR_F& kToolbarBg() { return Current().toolbarBg; }
inline const D2D1_COLOR_F& kStatusBarBg() { return Current().statusBarBg; }
inline const D2D1_COLOR_F& kStatusBarText() { return Current().statusBarText; }
inline const D2D1_COLOR_F& kContentBg() { return Current().contentBg; }
inline const D2D1_COLOR_F& kContentText() { return Current().contentText; }
inline const D2D1_COLOR_F& kBtnNormal() { return Current().btnNormal; }
inline const D2D1_COLOR_F& kBtnHover() { return Current().btnHover; }
inline const D2D1_COLOR_F& kBtnPress() { return Current().btnPress; }
inline const D2D1_COLOR_F& kBtnText() { return Current().btnText; }
inline const D2D1_COLOR_F& kCloseBtnHover() { return Current().closeBtnHover; }
inline const D2D1_COLOR_F& kCloseBtnPress() { return Current().closeBtnPress; }
// Slots without an accessor here, such as accentPress, are read through Current() directly.
inline const D2D1_COLOR_F& kAccent() { return Current().accent; }
inline const D2D1_COLOR_F& kAccentHover() { return Current().accentHover; }
inline const D2D1_COLOR_F& kSidebarBg() { return Current().sidebarBg; }
inline const D2D1_COLOR_F& kSidebarItemHover() { return Current().sidebarItemHover; }
inline const D2D1_COLOR_F& kSidebarText() { return Current().sidebarText; }
inline const D2D1_COLOR_F& kDivider() { return Current().divider; }
inline const D2D1_COLOR_F& kInputBg() { return Current().inputBg; }
inline const D2D1_COLOR_F& kInputBorder() { return Current().inputBorder; }

// Components are divided by 255 without clamping: Rgb(255, 128, 0) gives 1, about 0.502 and 0, and
// values outside 0-255 leave the 0-1 range.
inline D2D1_COLOR_F Rgb(int r, int g, int b) { return D2D1_COLOR_F{r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }
inline D2D1_COLOR_F Rgba(int r, int g, int b, float a) { return D2D1_COLOR_F{r / 255.0f, g / 255.0f, b / 255.0f, a}; }

// ---- Fonts and the text render mode -------------------------------------------------------------

inline std::wstring& _defaultFontStorage() {
  // Like the colour set, each storage static is shared program-wide through its inline function.
  static std::wstring family = L"Segoe UI";
  return family;
}
inline std::wstring& _latinFontStorage() {
  static std::wstring family;
  return family;
}
inline std::wstring& _cjkFontStorage() {
  static std::wstring family;
  return family;
}
inline TextRenderMode& _renderModeStorage() {
  static TextRenderMode mode = kTextGrayscaleNatural;
  return mode;
}

// The pointer stays usable until the family is set again, since assignment may reallocate the
// string.
inline const wchar_t* DefaultFontFamily() { return _defaultFontStorage().c_str(); }
// The text is copied into storage, so the caller's buffer may be freed afterwards; null restores
// the Segoe UI default.
inline void SetDefaultFontFamily(const wchar_t* family) { _defaultFontStorage() = family ? family : L"Segoe UI"; }
// Empty means unset and reads back as null.
inline const wchar_t* LatinFontFamily() { return _latinFontStorage().empty() ? nullptr : _latinFontStorage().c_str(); }
// An empty family, whether set from null or from L"", reads back as null.
inline const wchar_t* CjkFontFamily() { return _cjkFontStorage().empty() ? nullptr : _cjkFontStorage().c_str(); }
// Both families are replaced together, so setting only one clears the other.
inline void SetCjkFonts(const wchar_t* latin, const wchar_t* cjk) {
  _latinFontStorage() = latin ? latin : L"";
  _cjkFontStorage() = cjk ? cjk : L"";
}
inline TextRenderMode GetTextRenderMode() { return _renderModeStorage(); }
// The value is stored without a range check against the five presets.
inline void SetTextRenderMode(TextRenderMode mode) { _renderModeStorage() = mode; }

// ---- Design constants -----------------------------------------------------------------------------

inline constexpr const wchar_t* kFontFamily = L"Segoe UI";

namespace brand {
// Shades run darker and tints lighter around primary. primary is the light table's accent, shade20
// its accentPress, shade10 the dark accentPress, and tint20 the dark slot18.
inline constexpr D2D1_COLOR_F shade50 = detail::Hex(0x061724), shade40 = detail::Hex(0x082338),
                              shade30 = detail::Hex(0x0A2E4A), shade20 = detail::Hex(0x0C3B5E),
                              shade10 = detail::Hex(0x0E4775), primary = detail::Hex(0x0F6CBD),
                              tint10 = detail::Hex(0x2886DE), tint20 = detail::Hex(0x479EF5),
                              tint30 = detail::Hex(0x62ABF5), tint40 = detail::Hex(0x77B7F7),
                              tint50 = detail::Hex(0x96C6FA), tint60 = detail::Hex(0xEBF3FC);
}  // namespace brand

namespace grey {
using detail::Grey;
// Each step goes through Grey's rounding, so g50 is 128/255 rather than exactly 0.5.
inline constexpr D2D1_COLOR_F g2 = Grey(2);
inline constexpr D2D1_COLOR_F g4 = Grey(4);
inline constexpr D2D1_COLOR_F g6 = Grey(6);
inline constexpr D2D1_COLOR_F g8 = Grey(8);
inline constexpr D2D1_COLOR_F g10 = Grey(10);
inline constexpr D2D1_COLOR_F g12 = Grey(12);
inline constexpr D2D1_COLOR_F g14 = Grey(14);
inline constexpr D2D1_COLOR_F g16 = Grey(16);
inline constexpr D2D1_COLOR_F g18 = Grey(18);
inline constexpr D2D1_COLOR_F g20 = Grey(20);
inline constexpr D2D1_COLOR_F g22 = Grey(22);
inline constexpr D2D1_COLOR_F g24 = Grey(24);
inline constexpr D2D1_COLOR_F g26 = Grey(26);
inline constexpr D2D1_COLOR_F g28 = Grey(28);
inline constexpr D2D1_COLOR_F g30 = Grey(30);
inline constexpr D2D1_COLOR_F g36 = Grey(36);
inline constexpr D2D1_COLOR_F g38 = Grey(38);
inline constexpr D2D1_COLOR_F g44 = Grey(44);
inline constexpr D2D1_COLOR_F g50 = Grey(50);
inline constexpr D2D1_COLOR_F g60 = Grey(60);
inline constexpr D2D1_COLOR_F g68 = Grey(68);
inline constexpr D2D1_COLOR_F g74 = Grey(74);
inline constexpr D2D1_COLOR_F g78 = Grey(78);
inline constexpr D2D1_COLOR_F g82 = Grey(82);
inline constexpr D2D1_COLOR_F g84 = Grey(84);
inline constexpr D2D1_COLOR_F g86 = Grey(86);
inline constexpr D2D1_COLOR_F g88 = Grey(88);
inline constexpr D2D1_COLOR_F g90 = Grey(90);
inline constexpr D2D1_COLOR_F g92 = Grey(92);
inline constexpr D2D1_COLOR_F g94 = Grey(94);
inline constexpr D2D1_COLOR_F g96 = Grey(96);
inline constexpr D2D1_COLOR_F g98 = Grey(98);
}  // namespace grey

// transparent is black with zero alpha.
inline constexpr D2D1_COLOR_F white{1, 1, 1, 1}, black{0, 0, 0, 1}, transparent{0, 0, 0, 0};

namespace status {
// danger has the same value as closeBtnHover in both colour tables.
inline constexpr D2D1_COLOR_F danger = detail::Hex(0xD13438), success = detail::Hex(0x107C10),
                              warning = detail::Hex(0xFDE300), info = detail::Hex(0x0078D4);
}  // namespace status

// Several names share a size: kFontSizeTitle and kFontSizeNormal equal kFontSizeBody at 14,
// kFontSizeSmall equals kFontSizeCaption at 12, and kFontSizeIcon equals kFontSizeCaption2 at 10.
inline constexpr float kFontSizeCaption2 = 10, kFontSizeCaption = 12, kFontSizeBody = 14, kFontSizeBody2 = 16,
                       kFontSizeSubtitle = 20, kFontSizeTitle3 = 24, kFontSizeTitle2 = 28, kFontSizeTitle1 = 32,
                       kFontSizeLarge = 40, kFontSizeDisplay = 68, kFontSizeTitle = 14, kFontSizeNormal = 14,
                       kFontSizeSmall = 12, kFontSizeIcon = 10;

namespace spacing {
// Steps double from 2 to 32 with intermediate values, and the two nudges, 6 and 10, sit between s,
// m and their lower neighbours.
inline constexpr float none = 0, xxs = 2, xs = 4, sNudge = 6, s = 8, mNudge = 10, m = 12, l = 16, xl = 20, xxl = 24,
                       xxxl = 32;
}
namespace radius {
inline constexpr float none = 0, small = 2, medium = 4, large = 6, xLarge = 8, xxLarge = 12, circular = 9999;
}
namespace stroke {
inline constexpr float thin = 1, thick = 2, thicker = 3, thickest = 4;
}
namespace shadow {
struct Shadow {
  // In every preset keyOffsetY is half of keyBlur and the name gives keyBlur; ambientBlur is 2 up
  // to s16 and 8 above it.
  float ambientBlur, keyOffsetY, keyBlur;
};
inline constexpr Shadow s2{2, 1, 2}, s4{2, 2, 4}, s8{2, 4, 8}, s16{2, 8, 16}, s28{8, 14, 28}, s64{8, 32, 64};
}  // namespace shadow
namespace duration {
inline constexpr float ultraFast = 50, faster = 100, fast = 150, normal = 200, gentle = 250, slow = 300, slower = 400,
                       ultraSlow = 500;
}
namespace curve {
struct Bezier {
  float x1, y1, x2, y2;
};
inline constexpr Bezier decelerateMax{0.1f, 0.9f, 0.2f, 1}, decelerateMid{0, 0, 0, 1}, decelerateMin{0.33f, 0, 0.1f, 1},
    accelerateMax{0.9f, 0.1f, 1, 0.2f}, accelerateMid{1, 0, 1, 1}, accelerateMin{0.8f, 0, 0.78f, 1},
    easyEaseMax{0.8f, 0, 0.2f, 1}, easyEase{0.33f, 0, 0.67f, 1}, linear{0, 0, 1, 1};
}  // namespace curve

// kCornerRadius matches radius::xLarge and kBtnCornerRadius matches radius::medium; kBorderWidth
// equals stroke::thin.
inline constexpr float kTitleBarHeight = 36, kToolbarHeight = 44, kStatusBarHeight = 28, kSidebarWidth = 200,
                       kBorderWidth = 1, kResizeBorder = 6, kCornerRadius = 8, kBtnCornerRadius = 4,
                       kCaptionBtnWidth = 46;
// The minimum size is below the default in both directions, 480 by 360 against 1024 by 680.
inline constexpr int kDefaultWidth = 1024, kDefaultHeight = 680, kMinWidth = 480, kMinHeight = 360;

}  // namespace theme
