// ui::ButtonWidget: a push button with a text, in the standard (light fill, thin outline) or the
// primary (accent fill) style, with an optional glyph of the icon font before the text. Colours
// come from the theme at each draw; a fixed text colour and a background tint of its own can be
// added but not taken away. Under a window the window reports the click (it clears `pressed` and
// calls `onClick` when a press is released inside, before the button's own release handler); the
// button's handlers click by themselves only when driven without a window.
//
// Its size hint estimates the width from the character count (0.7 em a unit) and widens it where
// the text measured with DirectWrite (text_measure.h) would not fit: ideographs are a whole em
// wide, and a text cut with an ellipsis on a button hides what it does.
//
// UI thread only.
#pragma once

#include <d2d1.h>

#include <cstdint>
#include <memory>
#include <string>

#include "toolkit/ui_export.h"
#include "toolkit/widgets/text_measure.h"
#include "toolkit/widgets/widget.h"

namespace ui {

// Any other value draws as standard.
enum ButtonType : int32_t { kButtonStandard = 0, kButtonPrimary = 1 };

class BEXA_API ButtonWidget : public Widget {
 public:
  const char* TypeName() const override { return "Button"; }
  explicit ButtonWidget(std::wstring text);
  ~ButtonWidget() override;

  void SetText(const std::wstring& value) { text = value; }
  const std::wstring& Text() const { return text; }
  // Icon-font glyph text, drawn before the text; empty for none.
  void SetIcon(const std::wstring& glyphs) { icon = glyphs; }
  void SetType(ButtonType value) { type = value; }
  std::shared_ptr<Widget> FontSize(float size) override;
  // The text colour in every state from now on.
  void SetTextColor(const D2D1_COLOR_F& color);
  // Filled over the style's background, darkened while hovered and pressed.
  void SetCustomBgColor(const D2D1_COLOR_F& color);

  void OnDraw(Renderer& r) override;
  bool OnMouseMove(const MouseEvent& e) override;
  bool OnMouseDown(const MouseEvent& e) override;
  bool OnMouseUp(const MouseEvent& e) override;
  D2D1_SIZE_F SizeHint() const override;

  std::wstring text;
  std::wstring icon;
  float fontSize = 14;
  ButtonType type = kButtonStandard;
  D2D1_COLOR_F textColor{0, 0, 0, 0};
  D2D1_COLOR_F customBgColor{0, 0, 0, 0};
  bool hasTextColor = false;
  bool hasCustomBgColor = false;

 private:
  // Each draws the style's background and gives the style's text colour for the current state.
  D2D1_COLOR_F DrawPrimaryBackground(Renderer& r) const;
  D2D1_COLOR_F DrawStandardBackground(Renderer& r) const;

  mutable TextMeasureCache measure;  // the size hint's text width
};

}  // namespace ui
