/*
 * Implements the containers declared in layouts.h. The column and the row share one flow routine,
 * driven by a BoxAxis that maps main and cross onto height and width. It applies percentages,
 * sizes fixed and flexible children along the main axis and spreads leftover space. It then aligns
 * each child across, sets its rect and calls its DoLayout, after which the box places its absolute
 * children. The grid packs visible children into rows of column cells and sizes each row to its
 * tallest cell. The stack gives every page the whole content box and lays out and draws only the
 * active one.
 */
#include "toolkit/widgets/layouts.h"

#include <algorithm>
#include <vector>

namespace ui {

namespace {

// The max is applied before the min, so when lo exceeds hi the result is hi.
float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// One axis of a box, so the column and the row share a single layout: a column's main axis is
// vertical and its cross axis horizontal, a row's the other way round.
struct BoxAxis {
  bool vertical;

  BoxAxis Cross() const { return BoxAxis{!vertical}; }
  float Fixed(const Widget& w) const { return vertical ? w.height : w.width; }
  float Min(const Widget& w) const { return vertical ? w.minHeight : w.minWidth; }
  float Max(const Widget& w) const { return vertical ? w.maxHeight : w.maxWidth; }
  float Lead(const Insets& i) const { return vertical ? i.top : i.left; }
  float Trail(const Insets& i) const { return vertical ? i.bottom : i.right; }
  float Of(const D2D1_SIZE_F& s) const { return vertical ? s.height : s.width; }
  // What a flow child with neither a fixed size nor a hint gets along the main axis.
  float DefaultMain() const { return vertical ? 24.0f : 60.0f; }
};

struct BoxSettings {
  float gap;
  int32_t crossAlign;
  int32_t justify;
  bool vertical;
};

// A fixed size counts even on an expanding child.
bool IsFlexible(const Widget& c, const BoxAxis& main) { return c.expand && main.Fixed(c) <= 0; }

// A size counts as fixed only when it is above zero; `!(size > 0)` also sends NaN to the hint.
// Example: a row child with width 0 and a hint width of 0 gets 60, then clamped to
// minWidth..maxWidth.
float FixedMainSize(const Widget& c, const BoxAxis& main) {
  float size = main.Fixed(c);
  if (!(size > 0)) {
    size = main.Of(c.SizeHint());
    if (size <= 0) size = main.DefaultMain();
  }
  return Clamp(size, main.Min(c), main.Max(c));
}

// Order of choice: a fixed cross size, then the whole available space when stretching, then the
// hint, then the available space again when the hint is zero or less.
float CrossSize(const Widget& c, const BoxAxis& cross, float avail, int32_t crossAlign) {
  const float lo = cross.Min(c), hi = cross.Max(c);
  if (cross.Fixed(c) > 0) return Clamp(cross.Fixed(c), lo, hi);
  if (crossAlign == kCrossStretch) return Clamp(avail, lo, hi);
  const float hinted = cross.Of(c.SizeHint());
  return Clamp(hinted > 0 ? hinted : avail, lo, hi);
}

// A negative percentage means unset. Otherwise it overwrites the child's own width or height with
// a share of the content box, e.g. 50 in a 300 wide box sets width 150, so percentages then behave
// as fixed sizes.
void ApplyPercentages(Widget& c, float W, float H) {
  if (c.percentWidth >= 0) c.width = c.percentWidth * W / 100;
  if (c.percentHeight >= 0) c.height = c.percentHeight * H / 100;
}

// Where the first flow item starts along the main axis and the extra space after each one, for
// leftover space that no flexible item claimed.
void Justify(int32_t justify, float leftover, size_t n, float& start, float& extra) {
  switch (justify) {
    case kJustifyCenter:
      start += leftover / 2;
      break;
    case kJustifyEnd:
      start += leftover;
      break;
    case kJustifySpaceBetween:
      // With one item there is no space between, so `extra` stays 0 and the item stays at the
      // start.
      if (n > 1) extra = leftover / static_cast<float>(n - 1);
      break;
    case kJustifySpaceAround:
      if (n > 0) {
        extra = leftover / static_cast<float>(n);
        // Half a share goes before the first item, e.g. leftover 90 over 3 items: extra 30, start
        // moved by 15, leaving 15 after the last item.
        start += extra / 2;
      }
      break;
    default:
      break;
  }
}

// Main-axis sizes of the flow items: fixed items keep their own size, flexible ones share what is
// left by their flex weights. A clamp's surplus or shortfall is not handed on to the others.
std::vector<float> MainSizes(const std::vector<Widget*>& flow, const BoxAxis& main, float mainLen, float gaps,
                             float& flexTotal) {
  float fixed = 0;
  flexTotal = 0;
  for (const Widget* c : flow) {
    // Margins count as fixed space for every item, flexible ones included.
    fixed += main.Lead(c->margin) + main.Trail(c->margin);
    if (IsFlexible(*c, main))
      flexTotal += c->flex;
    else
      fixed += FixedMainSize(*c, main);
  }
  // Floored at zero: when fixed items and gaps overflow the box, flexible items get zero before
  // their own min clamp.
  const float freeSpace = std::max(0.0f, mainLen - fixed - gaps);
  std::vector<float> sizes;
  sizes.reserve(flow.size());
  for (const Widget* c : flow) {
    float size;
    if (IsFlexible(*c, main))
      size = flexTotal > 0 ? c->flex / flexTotal * freeSpace : 0;
    else
      size = FixedMainSize(*c, main);
    sizes.push_back(Clamp(size, main.Min(*c), main.Max(*c)));
  }
  return sizes;
}

// Lays out the visible flow children of a box and returns its visible absolute children, which
// the box places on their anchors afterwards.
std::vector<Widget*> LayOutBoxFlow(Widget& box, const BoxSettings& s) {
  const BoxAxis main{s.vertical}, cross = main.Cross();
  const float L = box.ContentLeft(), T = box.ContentTop(), W = box.ContentWidth(), H = box.ContentHeight();
  const float mainStart = s.vertical ? T : L, mainLen = s.vertical ? H : W;
  const float crossStart = s.vertical ? L : T, crossLen = s.vertical ? W : H;

  std::vector<Widget*> flow, placed;
  for (auto& child : box.Children()) {
    // Hidden children take neither space nor a gap.
    if (!child->visible) continue;
    (child->absolute ? placed : flow).push_back(child.get());
  }
  // Percentages go first so MainSizes and CrossSize read them as fixed sizes.
  for (Widget* c : flow) ApplyPercentages(*c, W, H);

  const size_t n = flow.size();
  const float gaps = n >= 2 ? static_cast<float>(n - 1) * s.gap : 0;
  float flexTotal = 0;
  const std::vector<float> sizes = MainSizes(flow, main, mainLen, gaps, flexTotal);

  float used = 0;
  for (size_t i = 0; i < n; ++i) used += sizes[i] + main.Lead(flow[i]->margin) + main.Trail(flow[i]->margin);
  used += gaps;
  const float leftover = mainLen - used;
  float pos = mainStart, extra = 0;
  // Leftover is spread only when it is positive and no weight is shared out. This includes boxes
  // whose flexible children all have flex 0.
  if (leftover > 0 && flexTotal == 0) Justify(s.justify, leftover, n, pos, extra);

  for (size_t i = 0; i < n; ++i) {
    Widget& c = *flow[i];
    const float size = sizes[i];
    pos += main.Lead(c.margin);
    // The cross space a child may use excludes its own cross margins; alignment offsets are
    // measured within it.
    const float avail = crossLen - cross.Lead(c.margin) - cross.Trail(c.margin);
    const float cs = CrossSize(c, cross, avail, s.crossAlign);
    float cpos = crossStart + cross.Lead(c.margin);
    if (s.crossAlign == kCrossCenter)
      cpos += (avail - cs) / 2;
    else if (s.crossAlign == kCrossEnd)
      cpos += avail - cs;
    c.rect = s.vertical ? D2D1::RectF(cpos, pos, cpos + cs, pos + size) : D2D1::RectF(pos, cpos, pos + size, cpos + cs);
    // The child lays out its own subtree only after its rect is final.
    c.DoLayout();
    // `extra` follows every item, the last one too, which leaves the trailing space of
    // SpaceAround.
    pos += size + main.Trail(c.margin) + s.gap + extra;
  }
  return placed;
}

D2D1_SIZE_F BoxSizeHint(const Widget& box, float gap, bool vertical) {
  const BoxAxis main{vertical}, cross = main.Cross();
  float crossMax = cross.Fixed(box), sum = 0;
  int count = 0;
  // Only the children's hints count here, not their fixed sizes.
  for (const auto& child : box.Children()) {
    const Widget& c = *child;
    if (!c.visible) continue;
    const D2D1_SIZE_F hint = c.SizeHint();
    // A cross hint of zero or less counts as 0, not as the box's default.
    const float cs = cross.Of(hint) > 0 ? cross.Of(hint) : 0;
    crossMax = std::max(crossMax, cs + cross.Lead(c.margin) + cross.Trail(c.margin));
    float ms = main.Of(hint);
    if (ms <= 0) ms = main.DefaultMain();
    ms = Clamp(ms, main.Min(c), main.Max(c));
    sum += main.Lead(c.margin) + ms + main.Trail(c.margin);
    ++count;
  }
  if (count > 1) sum += gap * static_cast<float>(count - 1);
  // The box's own fixed size wins. Otherwise it is the sum plus padding, e.g. two children hinted
  // 24 high, gap 4 and padding 8 top and bottom give 24 + 24 + 4 + 16 = 68.
  const float mainSize = main.Fixed(box) > 0 ? main.Fixed(box) : sum + main.Lead(box.padding) + main.Trail(box.padding);
  const float crossSize =
      cross.Fixed(box) > 0 ? cross.Fixed(box) : crossMax + cross.Lead(box.padding) + cross.Trail(box.padding);
  return vertical ? D2D1::SizeF(crossSize, mainSize) : D2D1::SizeF(mainSize, crossSize);
}

struct GridCell {
  Widget* widget;
  int column;
  int span;
};
using GridRow = std::vector<GridCell>;

// Example with 3 columns and spans 2, 2, 1: the first fills columns 0-1, the second does not fit
// and starts a new row at 0, and the third takes column 2 and closes that row.
std::vector<GridRow> FillGridRows(const std::vector<Widget*>& items, int cols) {
  std::vector<GridRow> rows;
  GridRow row;
  int cursor = 0;
  auto closeRow = [&] {
    rows.push_back(std::move(row));
    // Clearing after the move leaves the row in a known empty state for reuse.
    row.clear();
    cursor = 0;
  };
  for (Widget* c : items) {
    // The span is clamped to 1..cols, so an oversized span fills one whole row.
    const int span = std::min(std::max(static_cast<int>(c->gridColumnSpan), 1), cols);
    if (cursor + span > cols) closeRow();
    row.push_back(GridCell{c, cursor, span});
    cursor += span;
    if (cursor >= cols) closeRow();
  }
  if (!row.empty()) rows.push_back(std::move(row));
  return rows;
}

float GridRowHeight(const GridRow& row) {
  float rowH = 0;
  bool first = true;
  for (const GridCell& cell : row) {
    const Widget& c = *cell.widget;
    float h = c.height;
    if (!(h > 0)) {
      h = c.SizeHint().height;
      if (h <= 0) h = 24;
    }
    h = Clamp(h, c.minHeight, c.maxHeight) + c.margin.top + c.margin.bottom;
    // The row is as tall as its tallest cell including that cell's margins; a child with no height
    // and no hint counts as 24.
    rowH = first ? h : std::max(rowH, h);
    first = false;
  }
  return rowH;
}

}  // namespace

// ---- Boxes ----

std::shared_ptr<Widget> VBoxWidget::Gap(float value) {
  gap = value;
  return weak_from_this().lock();
}

D2D1_SIZE_F VBoxWidget::SizeHint() const { return BoxSizeHint(*this, gap, true); }

// Absolute children get no percentages, margins or clamps.
void VBoxWidget::DoLayout() {
  // Flow children are laid out first; absolute children are then placed against the content box
  // and laid out afterwards.
  for (Widget* c : LayOutBoxFlow(*this, BoxSettings{gap, crossAlign, justify, true})) {
    PlaceAbsolute(*c, ContentLeft(), ContentTop(), ContentWidth(), ContentHeight(), 24);
    c->DoLayout();
  }
}

std::shared_ptr<Widget> HBoxWidget::Gap(float value) {
  gap = value;
  return weak_from_this().lock();
}

D2D1_SIZE_F HBoxWidget::SizeHint() const { return BoxSizeHint(*this, gap, false); }

// Not a mirror of the column: an absolute child without a height takes the row's content height.
void HBoxWidget::DoLayout() {
  for (Widget* c : LayOutBoxFlow(*this, BoxSettings{gap, crossAlign, justify, false})) {
    PlaceAbsolute(*c, ContentLeft(), ContentTop(), ContentWidth(), ContentHeight(), ContentHeight());
    c->DoLayout();
  }
}

// ---- Grid ----

std::shared_ptr<Widget> GridWidget::Gap(float value) {
  rowGap = value;
  columnGap = value;
  return weak_from_this().lock();
}

void GridWidget::DoLayout() {
  std::vector<Widget*> items;
  for (auto& child : children)
    if (child->visible) items.push_back(child.get());
  // With no visible child there is nothing to place and child rects are left as they were.
  if (items.empty()) return;

  const int cols = std::max(1, static_cast<int>(columns));
  const float colGaps = cols > 1 ? static_cast<float>(cols - 1) * columnGap : 0;
  // Example: content width 300, 3 columns, gap 4: (300 - 8) / 3 = 97.33 per column.
  const float colW = (ContentWidth() - colGaps) / static_cast<float>(cols);

  float y = ContentTop();
  for (const GridRow& row : FillGridRows(items, cols)) {
    const float rowH = GridRowHeight(row);
    for (const GridCell& cell : row) {
      Widget& c = *cell.widget;
      const float x = ContentLeft() + (colW + columnGap) * static_cast<float>(cell.column) + c.margin.left;
      // A spanning cell also covers the gaps it crosses, e.g. span 2 gives 2 × 97.33 + 4 = 198.67,
      // less its margins.
      const float w = Clamp(static_cast<float>(cell.span) * colW + static_cast<float>(cell.span - 1) * columnGap -
                                c.margin.left - c.margin.right,
                            c.minWidth, c.maxWidth);
      const float top = y + c.margin.top;
      // A fixed height is kept; otherwise the child fills its row height less its vertical
      // margins.
      const float h = Clamp(c.height > 0 ? c.height : rowH - c.margin.top - c.margin.bottom, c.minHeight, c.maxHeight);
      c.rect = D2D1::RectF(x, top, x + w, top + h);
      c.DoLayout();
    }
    // Rows advance without any check against the content bottom.
    y += rowH + rowGap;
  }
}

// An estimate: one cell per child whatever its span, no margins or clamps.
D2D1_SIZE_F GridWidget::SizeHint() const {
  const int cols = std::max(1, static_cast<int>(columns));
  float maxW = 0, rowMax = 0, total = 0;
  int rows = 0, cursor = 0;
  for (const auto& child : children) {
    if (!child->visible) continue;
    const D2D1_SIZE_F hint = child->SizeHint();
    maxW = std::max(maxW, hint.width > 0 ? hint.width : 60.0f);
    rowMax = std::max(rowMax, hint.height > 0 ? hint.height : 24.0f);
    // Each child advances one cell here whatever its span.
    if (++cursor >= cols) {
      total += rowMax;
      ++rows;
      rowMax = 0;
      cursor = 0;
    }
  }
  if (cursor > 0) {
    total += rowMax;
    ++rows;
  }
  if (rows > 1) total += rowGap * static_cast<float>(rows - 1);
  const float w = width > 0 ? width
                            : static_cast<float>(cols) * maxW + static_cast<float>(cols - 1) * columnGap + padding.left +
                                  padding.right;
  const float h = height > 0 ? height : total + padding.top + padding.bottom;
  return D2D1::SizeF(w, h);
}

// ---- Stack ----

void StackWidget::SetActiveIndex(int index) {
  // Indices at or past the child count are ignored, as are negative ones.
  if (index < 0 || static_cast<size_t>(index) >= children.size()) return;
  activeIndex = index;
  for (size_t i = 0; i < children.size(); ++i) children[i]->visible = (static_cast<int>(i) == index);
  if (onActiveChanged) onActiveChanged(index);
}

// Pages ignore their own size fields, margins and anchors: each one is the whole content box.
void StackWidget::DoLayout() {
  const D2D1_RECT_F content = D2D1::RectF(ContentLeft(), ContentTop(), ContentRight(), ContentBottom());
  for (size_t i = 0; i < children.size(); ++i) {
    Widget& c = *children[i];
    // Visibility is reasserted from activeIndex at every layout, overriding any other change to a
    // page's `visible`.
    c.visible = static_cast<int>(i) == activeIndex;
    c.rect = content;
    // Hidden pages get the rect but are not laid out until they become active.
    if (c.visible) c.DoLayout();
  }
}

void StackWidget::DrawTree(Renderer& r) {
  if (!visible) return;
  OnDraw(r);
  DrawFocusRing(r);
  // Only the active page is drawn, after the stack's own background and focus ring.
  if (activeIndex >= 0 && static_cast<size_t>(activeIndex) < children.size()) children[activeIndex]->DrawTree(r);
}

// Hidden pages count too, so switching pages does not change the stack's size.
D2D1_SIZE_F StackWidget::SizeHint() const {
  float w = 0, h = 0;
  for (const auto& child : children) {
    const D2D1_SIZE_F hint = child->SizeHint();
    w = std::max(w, hint.width);
    h = std::max(h, hint.height);
  }
  return D2D1::SizeF(width > 0 ? width : w + padding.left + padding.right,
                     height > 0 ? height : h + padding.top + padding.bottom);
}

// ---- Spacer ----

SpacerWidget::SpacerWidget(float size) {
  // Any other size leaves width and height unset and sets expand, so a box treats the spacer as
  // flexible.
  if (size > 0) {
    width = size;
    height = size;
  } else {
    expand = true;
  }
}

}  // namespace ui
