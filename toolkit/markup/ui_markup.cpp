/*
 * Implements the UiMarkup facade. Loading stores the markup text in `source` (and the path for a
 * file), and Build parses it into `document` and then builds the widget tree through
 * BuildWithRules. BuildWithRules clears the binding listeners before each build. OnResize rebuilds
 * from the same document with the matching query rules appended, and installs the new root only
 * when that build yields one. ApplyLanguage walks only the tree present at the call, so a tree
 * built later needs another call.
 */
#include "toolkit/markup/ui_markup.h"

#include <new>

#include "toolkit/markup/markup_builder.h"
#include "toolkit/markup/markup_cascade.h"
#include "toolkit/markup/markup_language.h"
#include "toolkit/markup/markup_parser.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/nav_item.h"
#include "toolkit/widgets/radio_button.h"
#include "toolkit/widgets/title_bar.h"
#include "toolkit/widgets/toggle.h"

namespace ui {
namespace {

// Pre-order depth-first search: a node's own id is checked before its children, so with duplicate
// ids the first one met in pre-order wins.
Widget* FindInTree(Widget* w, const std::string& id) {
  if (w->id == id) return w;
  for (const auto& child : w->Children()) {
    if (Widget* found = FindInTree(child.get(), id)) return found;
  }
  return nullptr;
}

// Only these six widget kinds take the text; any other widget carrying a text key is left
// unchanged.
void SetTranslatedText(Widget& w, const std::wstring& text) {
  if (auto* x = dynamic_cast<LabelWidget*>(&w)) {
    x->SetText(text);
  } else if (auto* x = dynamic_cast<ButtonWidget*>(&w)) {
    x->SetText(text);
  } else if (auto* x = dynamic_cast<CheckBoxWidget*>(&w)) {
    x->SetText(text);
  } else if (auto* x = dynamic_cast<ToggleWidget*>(&w)) {
    x->SetText(text);
  } else if (auto* x = dynamic_cast<RadioButtonWidget*>(&w)) {
    x->SetText(text);
  } else if (auto* x = dynamic_cast<NavItemWidget*>(&w)) {
    x->SetText(text);
  }
}

// An empty key means nothing to translate, and a title key is applied only to a TitleBarWidget;
// every child is visited recursively.
void Translate(Widget& w, const LanguageTable& table) {
  if (!w.textKey.empty()) SetTranslatedText(w, TranslateKey(table, w.textKey));
  if (!w.tooltipKey.empty()) w.tooltip = TranslateKey(table, w.tooltipKey);
  if (!w.titleKey.empty()) {
    if (auto* bar = dynamic_cast<TitleBarWidget*>(&w)) bar->SetTitle(TranslateKey(table, w.titleKey));
  }
  for (const auto& child : w.Children()) Translate(*child, table);
}

}  // namespace

bool UiMarkup::LoadFile(const std::wstring& path) {
  std::string text;
  if (!ReadMarkupFile(path, text)) {
    error = "cannot open file";
    return false;
  }
  // Drops a leading UTF-8 byte-order mark so those three bytes do not reach the parser;
  // LoadStringW does not do this.
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  source = std::move(text);
  filePath = path;
  return Build();
}

bool UiMarkup::LoadStringW(const std::string& markup) {
  source = markup;
  filePath.clear();
  return Build();
}

bool UiMarkup::Build() {
  try {
    // The document is reset before parsing, so a failed parse leaves an empty document while
    // `root` still holds the previous tree.
    document = UiDocument();
    if (!ParseUiMarkup(source, document, error)) return false;
    std::shared_ptr<Widget> built;
    // Success is judged by whether a root came out, not by the returned bool; `error` receives the
    // build's messages.
    BuildWithRules(document.styles, error, built);
    root = std::move(built);
    return root != nullptr;
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    return false;
  }
}

bool UiMarkup::Reload() {
  // A copy is passed because LoadFile assigns `filePath` from its argument, which would otherwise
  // alias that member.
  if (!filePath.empty()) return LoadFile(std::wstring(filePath));
  // An empty string source counts as no source at all.
  if (!source.empty()) return Build();
  error = "no source to reload";
  return false;
}

void UiMarkup::OnResize(float width, float height) {
  if (document.media.empty() || !root) return;
  try {
    std::vector<StyleRule> rules = document.styles;
    for (const MediaQuery& q : document.media) {
      // Bounds are inclusive on both axes: with minWidth 600 and maxWidth 900, widths 600 and 900
      // both match.
      if (q.minWidth <= width && width <= q.maxWidth && q.minHeight <= height && height <= q.maxHeight) {
        rules.insert(rules.end(), q.rules.begin(), q.rules.end());
      }
    }
    // Messages go to a scratch string, so `error` keeps the text of the last load.
    std::string scratch;
    std::shared_ptr<Widget> built;
    // A rebuild that yields no root keeps the current root.
    if (BuildWithRules(rules, scratch, built) && built) root = std::move(built);
  } catch (const std::bad_alloc&) {
  }
}

bool UiMarkup::BuildWithRules(const std::vector<StyleRule>& rules, std::string& messages,
                              std::shared_ptr<Widget>& out) {
  // Listeners of the previous tree are dropped first, so values sent afterwards reach only the
  // listeners this build registers.
  bindings.ClearListeners();
  // BaseDirectory is derived from `filePath`, which is empty for a string source.
  out = BuildWidgetTree(document.root, rules, bindings, handlers, messages, BaseDirectory(), 0);
  return out != nullptr;
}

std::wstring UiMarkup::BaseDirectory() const { return DirectoryOf(filePath); }

// Null before any build has produced a root.
Widget* UiMarkup::FindById(const std::string& id) const { return root ? FindInTree(root.get(), id) : nullptr; }

void UiMarkup::SetHandler(const std::string& name, ClickHandler handler) { handlers.SetClick(name, std::move(handler)); }
void UiMarkup::SetHandler(const std::string& name, ValueHandler handler) { handlers.SetValue(name, std::move(handler)); }
void UiMarkup::SetHandler(const std::string& name, FloatHandler handler) { handlers.SetFloat(name, std::move(handler)); }
void UiMarkup::SetHandler(const std::string& name, SelectionHandler handler) {
  handlers.SetSelection(name, std::move(handler));
}
void UiMarkup::SetHandler(const std::string& name, StringHandler handler) {
  handlers.SetString(name, std::move(handler));
}

void UiMarkup::SetBool(const std::string& name, bool value) { bindings.SetBool(name, value); }
void UiMarkup::SetFloat(const std::string& name, float value) { bindings.SetFloat(name, value); }
void UiMarkup::SetInt(const std::string& name, int value) { bindings.SetInt(name, value); }
void UiMarkup::SetText(const std::string& name, const std::wstring& value) { bindings.SetText(name, value); }
void UiMarkup::SetList(const std::string& name, const BindingList& items) { bindings.SetList(name, items); }

bool UiMarkup::LoadLanguage(const std::wstring& path) {
  std::string text;
  if (!ReadMarkupFile(path, text)) {
    error = "cannot open language file";
    return false;
  }
  return LoadLanguageString(text);
}

bool UiMarkup::LoadLanguageString(const std::string& text) {
  // Always reports success, whatever the text holds.
  ParseLanguageText(text, language);
  return true;
}

std::wstring UiMarkup::Tr(const std::string& key) const { return TranslateKey(language, key); }

void UiMarkup::ApplyLanguage() {
  if (root) Translate(*root, language);
}

}  // namespace ui
