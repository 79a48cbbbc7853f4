/*
 * Maps each element name to a factory that builds its widget from the effective attributes.
 * FindElement scans kElements in order, and CreateWidget calls the matching factory or falls back
 * to an empty PanelWidget for any other name. Factories read only constructor arguments and a few
 * settings made at creation. Displayed text is read through AttrText, while identifiers such as
 * svg, group and items are read with AttrString.
 */
#include "toolkit/markup/markup_elements.h"

#include <iterator>
#include <string>

#include "toolkit/markup/markup_theme_colors.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/combo_box.h"
#include "toolkit/widgets/custom_widget.h"
#include "toolkit/widgets/expander.h"
#include "toolkit/widgets/flyout.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/layouts.h"
#include "toolkit/widgets/menu_bar.h"
#include "toolkit/widgets/nav_item.h"
#include "toolkit/widgets/number_box.h"
#include "toolkit/widgets/progress_bar.h"
#include "toolkit/widgets/radio_button.h"
#include "toolkit/widgets/scroll_view.h"
#include "toolkit/widgets/separator.h"
#include "toolkit/widgets/slider.h"
#include "toolkit/widgets/split_view.h"
#include "toolkit/widgets/splitter.h"
#include "toolkit/widgets/tab_control.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_input.h"
#include "toolkit/widgets/title_bar.h"
#include "toolkit/widgets/toggle.h"
#include "toolkit/window/image_view.h"
#include "toolkit/window/image_view_plus.h"

namespace ui {
namespace {

// Factory for widgets whose constructors take no arguments; the attributes are ignored here.
template <class T>
std::shared_ptr<Widget> Plain(const MarkupAttrs&) {
  return std::make_shared<T>();
}

std::shared_ptr<Widget> MakeSpacer(const MarkupAttrs& a) {
  return std::make_shared<SpacerWidget>(AttrFloat(a, "size", 0));
}

std::shared_ptr<Widget> MakeLabel(const MarkupAttrs& a) { return std::make_shared<LabelWidget>(AttrText(a, "text")); }

std::shared_ptr<Widget> MakeButton(const MarkupAttrs& a) {
  auto button = std::make_shared<ButtonWidget>(AttrText(a, "text"));
  // Any type other than exactly "primary" leaves the button type the constructor gave it.
  if (AttrString(a, "type") == "primary") button->SetType(kButtonPrimary);
  return button;
}

std::shared_ptr<Widget> MakeCheckBox(const MarkupAttrs& a) {
  return std::make_shared<CheckBoxWidget>(AttrText(a, "text"));
}

std::shared_ptr<Widget> MakeSeparator(const MarkupAttrs& a) {
  return std::make_shared<SeparatorWidget>(AttrBool(a, "vertical"));
}

std::shared_ptr<Widget> MakeSlider(const MarkupAttrs& a) {
  const float min = AttrFloat(a, "min", 0);
  // The value defaults to min rather than 0, so min=10 with no value starts at 10; max defaults to
  // 100.
  return std::make_shared<SliderWidget>(min, AttrFloat(a, "max", 100), AttrFloat(a, "value", min));
}

std::shared_ptr<Widget> MakeTextInput(const MarkupAttrs& a) {
  return std::make_shared<TextInputWidget>(AttrText(a, "placeholder"));
}

std::shared_ptr<Widget> MakeTextArea(const MarkupAttrs& a) {
  return std::make_shared<TextAreaWidget>(AttrText(a, "placeholder"));
}

std::shared_ptr<Widget> MakeComboBox(const MarkupAttrs& a) {
  return std::make_shared<ComboBoxWidget>(SplitItems(AttrString(a, "items")));
}

std::shared_ptr<Widget> MakeRadioButton(const MarkupAttrs& a) {
  return std::make_shared<RadioButtonWidget>(AttrText(a, "text"), AttrString(a, "group"));
}

std::shared_ptr<Widget> MakeToggle(const MarkupAttrs& a) { return std::make_shared<ToggleWidget>(AttrText(a, "text")); }

std::shared_ptr<Widget> MakeProgressBar(const MarkupAttrs& a) {
  return std::make_shared<ProgressBarWidget>(AttrFloat(a, "min", 0), AttrFloat(a, "max", 100),
                                             AttrFloat(a, "value", 0));
}

std::shared_ptr<Widget> MakeTitleBar(const MarkupAttrs& a) {
  return std::make_shared<TitleBarWidget>(AttrText(a, "title"));
}

std::shared_ptr<Widget> MakeIconButton(const MarkupAttrs& a) {
  return std::make_shared<IconButtonWidget>(AttrString(a, "svg"), AttrBool(a, "ghost"));
}

// themedBg 0, 1 and 2 follow the sidebar, toolbar and content colours of the current theme at
// every draw, so a panel changes with the theme mode without being rebuilt.
std::shared_ptr<Widget> MakePanel(const MarkupAttrs& a) {
  auto panel = std::make_shared<PanelWidget>();
  if (!HasValue(a, "themedBg")) return panel;
  static const char* const kThemedNames[] = {"theme.sidebarBg", "theme.toolbarBg", "theme.contentBg"};
  const int kind = AttrInt(a, "themedBg", -1);
  // Indexes outside 0..2 leave the panel without a colour provider; themedBg=3, for example, gives
  // a plain panel.
  if (kind < 0 || kind >= static_cast<int>(std::size(kThemedNames))) return panel;
  // When FindThemeColor finds nothing, the accessor tests false and no provider is set.
  if (ThemeColorAccessor accessor = FindThemeColor(kThemedNames[kind])) {
    // The accessor is copied into the lambda, which reads the theme colour at each call rather
    // than once at creation.
    panel->bgColorProvider = [accessor] { return accessor(); };
  }
  return panel;
}

std::shared_ptr<Widget> MakeSplitter(const MarkupAttrs& a) {
  auto splitter = std::make_shared<SplitterWidget>(AttrBool(a, "vertical"));
  // The ratio is 0.3 when not given.
  splitter->SetRatio(AttrFloat(a, "ratio", 0.3f));
  return splitter;
}

std::shared_ptr<Widget> MakeNumberBox(const MarkupAttrs& a) {
  auto box = std::make_shared<NumberBoxWidget>(AttrFloat(a, "min", 0), AttrFloat(a, "max", 100),
                                               AttrFloat(a, "value", 0), AttrFloat(a, "step", 1));
  // Decimals are set only when the attribute is given; otherwise the constructor's setting stays.
  // The step defaults to 1.
  if (HasValue(a, "decimals")) box->SetDecimals(AttrInt(a, "decimals", 0));
  return box;
}

std::shared_ptr<Widget> MakeExpander(const MarkupAttrs& a) {
  auto expander = std::make_shared<ExpanderWidget>(AttrText(a, "header"));
  // Three cases: a value that ParseBool accepts expands, the exact text "false" collapses, and any
  // other value (or no attribute at all) leaves the constructor's state.
  if (const std::string* expanded = FindAttr(a, "expanded")) {
    if (ParseBool(*expanded)) {
      expander->SetExpandedImmediate(true);
    } else if (*expanded == "false") {
      expander->SetExpandedImmediate(false);
    }
  }
  return expander;
}

std::shared_ptr<Widget> MakeNavItem(const MarkupAttrs& a) {
  auto item = std::make_shared<NavItemWidget>(AttrText(a, "text"), AttrString(a, "svg"));
  // The glyph is set only when present, while the svg is always passed to the constructor, even
  // when empty.
  if (HasValue(a, "glyph")) item->SetGlyph(AttrText(a, "glyph"));
  if (AttrBool(a, "selected")) item->SetSelected(true);
  return item;
}

std::shared_ptr<Widget> MakeFlyout(const MarkupAttrs& a) {
  auto flyout = std::make_shared<FlyoutWidget>();
  // A missing or unknown placement leaves the constructor's placement.
  const std::string placement = AttrString(a, "placement");
  if (placement == "top") {
    flyout->SetPlacement(kFlyoutTop);
  } else if (placement == "bottom") {
    flyout->SetPlacement(kFlyoutBottom);
  } else if (placement == "left") {
    flyout->SetPlacement(kFlyoutLeft);
  } else if (placement == "right") {
    flyout->SetPlacement(kFlyoutRight);
  }
  return flyout;
}

std::shared_ptr<Widget> MakeSplitView(const MarkupAttrs& a) {
  auto view = std::make_shared<SplitViewWidget>();
  const std::string mode = AttrString(a, "mode");
  if (mode == "overlay") {
    view->SetDisplayMode(kSplitViewOverlay);
  } else if (mode == "inline") {
    view->SetDisplayMode(kSplitViewInline);
  } else if (mode == "compactOverlay") {
    view->SetDisplayMode(kSplitViewCompactOverlay);
  } else {
    // Any missing or unknown mode, including a name in a different case, gives compact inline.
    view->SetDisplayMode(kSplitViewCompactInline);
  }
  // Pane lengths are set only when the attribute has a value; otherwise the widget keeps its own
  // lengths, and 320 and 48 serve only as AttrFloat's fallbacks.
  if (HasValue(a, "openPaneLength")) view->SetOpenPaneLength(AttrFloat(a, "openPaneLength", 320));
  if (HasValue(a, "compactPaneLength")) view->SetCompactPaneLength(AttrFloat(a, "compactPaneLength", 48));
  // Only true is set here; a false or missing value leaves the pane as the constructor left it.
  if (AttrBool(a, "open")) view->SetPaneOpenImmediate(true);
  return view;
}

// Each name appears once, so FindElement's linear scan returns the only row for a name;
// ElementTable exposes this order.
const ElementKind kElements[] = {
    {"VBox", &Plain<VBoxWidget>},
    {"HBox", &Plain<HBoxWidget>},
    {"Grid", &Plain<GridWidget>},
    {"Stack", &Plain<StackWidget>},
    {"Spacer", &MakeSpacer},
    {"Label", &MakeLabel},
    {"Button", &MakeButton},
    {"CheckBox", &MakeCheckBox},
    {"Separator", &MakeSeparator},
    {"Slider", &MakeSlider},
    {"TextInput", &MakeTextInput},
    {"TextArea", &MakeTextArea},
    {"ComboBox", &MakeComboBox},
    {"RadioButton", &MakeRadioButton},
    {"Toggle", &MakeToggle},
    {"ProgressBar", &MakeProgressBar},
    {"ScrollView", &Plain<ScrollViewWidget>},
    {"TabControl", &Plain<TabControlWidget>},
    {"ImageView", &Plain<ImageViewWidget>},
    {"ImageViewPlus", &Plain<ImageViewPlusWidget>},
    {"TitleBar", &MakeTitleBar},
    {"IconButton", &MakeIconButton},
    {"Custom", &Plain<CustomWidget>},
    {"MenuBar", &Plain<MenuBarWidget>},
    {"Panel", &MakePanel},
    {"Splitter", &MakeSplitter},
    {"NumberBox", &MakeNumberBox},
    {"Expander", &MakeExpander},
    {"NavItem", &MakeNavItem},
    {"Flyout", &MakeFlyout},
    {"SplitView", &MakeSplitView},
};

}  // namespace

const ElementKind* ElementTable(size_t& count) {
  count = std::size(kElements);
  return kElements;
}

const ElementKind* FindElement(std::string_view name) {
  for (const ElementKind& kind : kElements) {
    // Exact, case-sensitive comparison: "vbox" finds nothing.
    if (name == kind.name) return &kind;
  }
  return nullptr;
}

std::shared_ptr<Widget> CreateWidget(std::string_view name, const MarkupAttrs& attrs) {
  if (const ElementKind* kind = FindElement(name)) return kind->create(attrs);
  // The fallback panel is built without the attributes, so themedBg on an unknown element has no
  // effect at creation.
  return std::make_shared<PanelWidget>();
}

}  // namespace ui
