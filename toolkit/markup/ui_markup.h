// ui::UiMarkup, the markup facade programs use: it loads a document from a file or a string,
// parses it and builds its widget tree, keeps the tree, the document, the handlers and the
// bindings, rebuilds the tree for a window size when the document has size queries, and holds a
// language table that translates the language references ("@key") of the built widgets.
//
// The facade creates no window: the program puts Root() into a window of its own, and the tree
// lives on there after the facade is gone (the click and change callbacks share the handler
// tables, so they stay safe to call). One facade holds one document at a time.
//
// Exported from bexa-ui; the constructor, destructor and the small accessors below are inline and
// compile into the program. Nothing here throws across the interface. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "toolkit/ui_export.h"
#include "toolkit/markup/markup_bindings.h"
#include "toolkit/markup/markup_document.h"
#include "toolkit/widgets/widget.h"

namespace ui {

namespace markup_detail {
// The handler kind a callable's call operator takes, so that SetHandler("x", [](bool) {}) picks
// the value overload instead of being ambiguous among bool, int and float.
template <class Sig>
struct HandlerOf {};
template <class C, class R>
struct HandlerOf<R (C::*)() const> {
  using type = ClickHandler;
};
template <class C, class R, class A>
struct HandlerOf<R (C::*)(A) const> {
  using type = std::function<void(A)>;
};
template <class C, class R>
struct HandlerOf<R (C::*)()> : HandlerOf<R (C::*)() const> {};
template <class C, class R, class A>
struct HandlerOf<R (C::*)(A)> : HandlerOf<R (C::*)(A) const> {};
}  // namespace markup_detail

class BEXA_API UiMarkup {
 public:
  UiMarkup() = default;
  ~UiMarkup() = default;
  UiMarkup(const UiMarkup&) = delete;
  UiMarkup& operator=(const UiMarkup&) = delete;

  // Reads the file's bytes unchanged (a leading UTF-8 byte-order mark is dropped), keeps the path
  // and builds. A file that cannot be opened sets the error "cannot open file" and changes nothing
  // else.
  bool LoadFile(const std::wstring& path);
  // The text becomes the source, the path is cleared, and the tree is built. A byte-order mark is
  // not removed here.
  bool LoadStringW(const std::string& markup);
  // Parses the source and builds the tree with the document's style rules. True when a root was
  // built; a failed parse keeps the previous root and sets the parser's "line N: " message.
  // After a build the error text is empty or holds the build's messages and warnings.
  bool Build();
  // The last load again: the file is read anew, or the string source rebuilt; without either the
  // error becomes "no source to reload".
  bool Reload();
  // Rebuilds the tree for a client size in DIPs when the document has size queries (the document's
  // rules, then those of every query the size falls in, bounds inclusive). The new root is not put
  // into any window and the language is not applied: the caller installs Root() in its window,
  // calls ApplyLanguage and lays out. Messages of this rebuild are dropped.
  void OnResize(float width, float height);

  // The first widget in pre-order whose id is `id`; null when there is none or nothing is built.
  // The tree owns the widget.
  Widget* FindById(const std::string& id) const;
  template <class T>
  T* FindByIdAs(const std::string& id) const {
    return dynamic_cast<T*>(FindById(id));
  }

  // Stores a handler under a name (replacing an earlier one of the same kind); the five kinds
  // have separate names. A click handler set before the build is copied into the widget; every
  // other binding looks the name up at each event.
  void SetHandler(const std::string& name, ClickHandler handler);
  void SetHandler(const std::string& name, ValueHandler handler);
  void SetHandler(const std::string& name, FloatHandler handler);
  void SetHandler(const std::string& name, SelectionHandler handler);
  void SetHandler(const std::string& name, StringHandler handler);
  template <class F, class Kind = typename markup_detail::HandlerOf<decltype(&std::decay_t<F>::operator())>::type>
  void SetHandler(const std::string& name, F&& handler) {
    SetHandler(name, Kind(std::forward<F>(handler)));
  }

  // Send a value to the listeners the current tree registered under the name.
  void SetBool(const std::string& name, bool value);
  void SetFloat(const std::string& name, float value);
  void SetInt(const std::string& name, int value);
  void SetText(const std::string& name, const std::wstring& value);
  // The list a Repeater with model "{name}" (or "name") repeats over; used from the next build.
  void SetList(const std::string& name, const BindingList& items);

  // Language text: "key = value" lines, "#" and ";" comment lines. A file that cannot be opened
  // sets "cannot open language file" and keeps the table; a text always loads.
  bool LoadLanguage(const std::wstring& path);
  bool LoadLanguageString(const std::string& text);
  // The table's text for the key, or the key itself when the table has none.
  std::wstring Tr(const std::string& key) const;
  // Sets the translated texts, tooltips and titles of the widgets that carry language keys.
  void ApplyLanguage();

  std::shared_ptr<Widget> Root() const { return root; }
  const WindowHints& Hints() const { return document.hints; }
  const std::string& Error() const { return error; }
  const UiDocument& Document() const { return document; }

 private:
  bool BuildWithRules(const std::vector<StyleRule>& rules, std::string& messages, std::shared_ptr<Widget>& out);
  std::wstring BaseDirectory() const;

  std::shared_ptr<Widget> root;  // the last tree built; shared with the window it is put in
  UiDocument document;           // the last document parsed
  HandlerMap handlers;           // its tables are shared with the callbacks of every built tree
  BindingContext bindings;       // listeners of the current tree and the repeater lists
  std::string error;             // UTF-8
  std::wstring filePath;         // empty for a string source
  std::string source;            // the UTF-8 markup last loaded
  std::unordered_map<std::string, std::wstring> language;
};

}  // namespace ui
