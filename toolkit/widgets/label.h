// ui::LabelWidget: a piece of text drawn in the theme's button-text colour or a colour of its own,
// on one line (vertically centred, cut with an ellipsis) or wrapped at word boundaries from the
// top. Its size hint measures the text with DirectWrite (text_measure.h: remembered until the
// text, size or weight changes): its one-line width, and for a wrapping label its height at the
// wrapping width, which a line limit caps (the drawing itself is only clipped to the rectangle).
// Where no text format can exist (no toolkit, no window) the width is estimated from the
// character count and the height is one line.
//
// UI thread only.
#pragma once

#include <d2d1.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "toolkit/ui_export.h"
#include "toolkit/widgets/text_measure.h"
#include "toolkit/widgets/widget.h"

namespace ui {

class BEXA_API LabelWidget : public Widget {
 public:
  const char* TypeName() const override { return "Label"; }
  explicit LabelWidget(std::wstring text);
  ~LabelWidget() override;

  // Inline: programs that link the toolkit as a DLL compile these into themselves.
  void SetText(const std::wstring& value) { text = value; }
  const std::wstring& Text() const { return text; }

  std::shared_ptr<Widget> FontSize(float size) override;
  // Turns bold on; there is no way back through it.
  std::shared_ptr<Widget> Bold() override;
  std::shared_ptr<Widget> TextColor(const D2D1_COLOR_F& color) override;
  // A DirectWrite text alignment: 0 leading, 1 trailing, 2 centre, 3 justified.
  std::shared_ptr<Widget> Align(int value) override;
  void SetWrap(bool value) { wrap = value; }
  // 0 or less: unlimited.
  void SetMaxLines(int value) { maxLines = value; }
  // Called at every draw; its result becomes `textColor`.
  void SetTextColorFn(std::function<D2D1_COLOR_F()> fn);

  void OnDraw(Renderer& r) override;
  D2D1_SIZE_F SizeHint() const override;

  std::wstring text;
  float fontSize = 14;
  bool bold = false;
  bool wrap = false;
  int32_t maxLines = 0;
  bool hasTextColor = false;
  D2D1_COLOR_F textColor{0, 0, 0, 0};
  std::function<D2D1_COLOR_F()> textColorFn;
  int32_t align = 0;

 private:
  mutable TextMeasureCache measure;  // what the size hint measured
};

}  // namespace ui
