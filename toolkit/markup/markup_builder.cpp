/*
 * Turns a parsed markup tree into widgets. BuildWidgetTree makes one TreeBuilder and hands the
 * root to Node. Node sends Include elements to a nested parse of another file, Repeater elements
 * to one copy of the children per list item, and all other elements to Element. Element computes
 * the cascaded attributes from the ancestor chain kept on a thread-local stack, creates the
 * widget, warns about unknown names, applies attributes and state styles, then builds the children
 * according to the container kind, and only after that applies what needs them. Errors and
 * warnings collect in one string owned by the caller.
 */
#include "toolkit/markup/markup_builder.h"

#include <cstdio>
#include <new>

#include "toolkit/markup/markup_apply.h"
#include "toolkit/markup/markup_attributes.h"
#include "toolkit/markup/markup_cascade.h"
#include "toolkit/markup/markup_elements.h"
#include "toolkit/markup/markup_parser.h"
#include "toolkit/markup/markup_values.h"
#include "toolkit/widgets/flyout.h"
#include "toolkit/widgets/layouts.h"
#include "toolkit/widgets/menu_bar.h"
#include "toolkit/widgets/scroll_view.h"
#include "toolkit/widgets/split_view.h"
#include "toolkit/widgets/tab_control.h"
#include "toolkit/widgets/title_bar.h"
#include "toolkit/window/context_menu.h"

namespace ui {
namespace {

// The elements being built on this thread, outermost first. Include, Repeater, Tab, Menu and
// MenuItem are never on it, so what they hold sees the element around them as its parent.
thread_local std::vector<const UiNode*> t_ancestors;

// Pushes on construction and pops on destruction, so the stack stays balanced even when building a
// child throws bad_alloc.
class AncestorScope {
 public:
  explicit AncestorScope(const UiNode& node) { t_ancestors.push_back(&node); }
  ~AncestorScope() { t_ancestors.pop_back(); }
  AncestorScope(const AncestorScope&) = delete;
  AncestorScope& operator=(const AncestorScope&) = delete;
};

// Converts UTF-16 to UTF-8 for error messages; a surrogate without its partner becomes U+FFFD.
std::string ToUtf8(const std::wstring& w) {
  std::string out;
  for (size_t i = 0; i < w.size(); ++i) {
    uint32_t cp = static_cast<uint16_t>(w[i]);
    // A high surrogate followed by a low one joins into one code point: U+D83D U+DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is then written as four bytes.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<uint16_t>(w[++i]) - 0xDC00);
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    // Below 0x80 the code point takes one byte, below 0x800 two, below 0x10000 three, and four
    // otherwise; for example, U+00E9 gives 0xC3 0xA9.
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

class TreeBuilder {
 public:
  TreeBuilder(const std::vector<StyleRule>& rules, BindingContext& bindings, HandlerMap& handlers, std::string& error)
      : rules(rules), bindings(bindings), handlers(handlers), error(error) {}

  // Include and Repeater return without an AncestorScope, which is why they never appear on the
  // ancestor stack; only Include raises depth.
  std::shared_ptr<Widget> Node(const UiNode& node, const std::wstring& baseDir, int depth) {
    if (node.type == "Include") return Include(node, baseDir, depth);
    if (node.type == "Repeater") return Repeater(node, baseDir, depth);
    return Element(node, baseDir, depth);
  }

 private:
  // Each include failure replaces the whole error text; later warnings are appended after it.
  std::shared_ptr<Widget> IncludeFails(std::string message) {
    // The null return means the included tree is not added; most containers skip null children,
    // while ScrollView, Flyout and SplitView hand it to their setter.
    error = std::move(message);
    return nullptr;
  }

  std::shared_ptr<Widget> Include(const UiNode& node, const std::wstring& baseDir, int depth) {
    // depth counts nested includes only, so a file that includes itself stops at kMaxIncludeDepth
    // instead of recursing without end.
    if (depth >= kMaxIncludeDepth) return IncludeFails("Include depth limit exceeded");
    const std::string* src = FindAttr(node.attrs, "src");
    if (!src) return IncludeFails("<Include> missing src attribute");
    // A relative src is joined to the including file's directory with '/'; with no base directory,
    // src is used as written.
    const std::wstring path = baseDir.empty() ? ToWide(*src) : baseDir + L"/" + ToWide(*src);
    std::string text;
    if (!ReadMarkupFile(path, text)) return IncludeFails("Include: cannot open " + ToUtf8(path));
    UiDocument doc;
    std::string parseError;
    if (!ParseUiMarkup(IncludeMarkup(std::move(text)), doc, parseError)) return IncludeFails(parseError);
    // The Include element's own attributes serve as the props substituted into the included tree.
    SubstituteProps(doc.root, node.attrs);
    const std::wstring dir = DirectoryOf(path);
    // Includes inside the included file resolve against that file's directory; when its path has
    // none, the current base directory is kept.
    return Node(doc.root, dir.empty() ? baseDir : dir, depth + 1);
  }

  std::shared_ptr<Widget> Repeater(const UiNode& node, const std::wstring& baseDir, int depth) {
    const std::string* model = FindAttr(node.attrs, "model");
    // No model, or no template children, gives no widget at all, while a model naming no stored
    // list gives an empty box.
    if (!model || node.children.empty()) return nullptr;
    std::string listName;
    // The model may be written as "{items}" or as a bare "items".
    if (!IsBinding(*model, listName)) listName = *model;
    auto box = std::make_shared<VBoxWidget>();
    // A gap of 0, so the stamped copies sit edge to edge.
    box->gap = 0;
    const BindingList* list = bindings.GetList(listName);
    if (!list) return box;
    // A copy: a listener or handler run during the build could replace the stored list.
    const BindingList items = *list;
    for (const BindingItem& item : items) {
      for (const UiNode& child : node.children) {
        // Each item works on a fresh copy of the template, so one item's substitutions never leak
        // into the next; 3 items with 2 template children give the box up to 6 children.
        UiNode copy = child;
        SubstituteItem(copy, item);
        if (auto built = Node(copy, baseDir, depth)) box->AddChild(std::move(built));
      }
    }
    return box;
  }

  std::shared_ptr<Widget> Element(const UiNode& node, const std::wstring& baseDir, int depth) {
    // Each included file may nest as deep as a document; together they must not exhaust the stack
    // of the builder or of the code that walks the tree later.
    if (t_ancestors.size() >= static_cast<size_t>(kMaxMarkupDepth)) {
      // The element and everything below it are dropped with a warning, and the rest of the build
      // goes on.
      Append("line " + std::to_string(node.line) + ": elements nest too deep, <" + node.type + "> left out");
      return nullptr;
    }
    AncestorScope scope(node);
    // Everything except the element just pushed: its ancestors, outermost first, as the cascade
    // expects.
    const std::vector<const UiNode*> ancestors(t_ancestors.begin(), t_ancestors.end() - 1);
    const MarkupAttrs attrs = EffectiveAttributes(node, rules, ancestors);
    std::shared_ptr<Widget> widget = CreateWidget(node.type, attrs);
    // Validation runs on the effective attributes, so a misspelt name that comes from a style rule
    // is reported at this element's line.
    ValidateAttributes(node, attrs, error);
    ApplyCommonAttrs(widget, attrs, bindings, handlers);
    ApplySpecificAttrs(widget, node.type, attrs, bindings);
    ApplyStateStyles(*widget, node, rules);
    std::string key;
    // Only a text that IsLanguageReference accepts stores its key; a TitleBar does the same with
    // its title below.
    if (const std::string* text = FindAttr(attrs, "text"); text && IsLanguageReference(*text, key)) {
      widget->textKey = key;
    }
    if (node.type == "TitleBar") {
      if (const std::string* title = FindAttr(attrs, "title"); title && IsLanguageReference(*title, key)) {
        widget->titleKey = key;
      }
    }
    // Children are built while this element's AncestorScope is still alive, so each child sees it
    // as its nearest ancestor.
    Children(*widget, node, baseDir, depth);
    ApplyAfterChildren(*widget, node.type, attrs);
    return widget;
  }

  void Children(Widget& widget, const UiNode& node, const std::wstring& baseDir, int depth) {
    const std::string& type = node.type;
    if (type == "ScrollView") {
      // Only the first child becomes the content; any further children are not built.
      if (!node.children.empty()) static_cast<ScrollViewWidget&>(widget).SetContent(Node(node.children[0], baseDir, depth));
    } else if (type == "TabControl") {
      Tabs(static_cast<TabControlWidget&>(widget), node, baseDir, depth);
    } else if (type == "TitleBar") {
      for (const UiNode& child : node.children) {
        if (auto built = Node(child, baseDir, depth)) static_cast<TitleBarWidget&>(widget).AddCustomWidget(built);
      }
    } else if (type == "Flyout") {
      if (!node.children.empty()) static_cast<FlyoutWidget&>(widget).SetContent(Node(node.children[0], baseDir, depth));
    } else if (type == "SplitView") {
      auto& view = static_cast<SplitViewWidget&>(widget);
      // The first child becomes the pane and the second the content; any further children are not
      // built.
      if (node.children.size() > 0) view.SetPane(Node(node.children[0], baseDir, depth));
      if (node.children.size() > 1) view.SetContent(Node(node.children[1], baseDir, depth));
    } else if (type == "MenuBar") {
      // Menus reads the child nodes directly instead of building them, so menus pass through
      // neither the cascade nor validation.
      Menus(static_cast<MenuBarWidget&>(widget), node);
    } else {
      for (const UiNode& child : node.children) {
        if (auto built = Node(child, baseDir, depth)) widget.AddChild(std::move(built));
      }
    }
  }

  void Tabs(TabControlWidget& tabs, const UiNode& node, const std::wstring& baseDir, int depth) {
    for (const UiNode& child : node.children) {
      // Children that are not Tab are built and added as plain children of the control.
      if (child.type != "Tab") {
        if (auto built = Node(child, baseDir, depth)) tabs.AddChild(std::move(built));
        continue;
      }
      std::shared_ptr<Widget> content;
      if (child.children.size() == 1) {
        content = Node(child.children[0], baseDir, depth);
      } else if (child.children.size() > 1) {
        content = std::make_shared<VBoxWidget>();
        for (const UiNode& part : child.children) {
          if (auto built = Node(part, baseDir, depth)) content->AddChild(std::move(built));
        }
      }
      // The title comes from the Tab's own attributes, not from the cascade.
      if (content) tabs.AddTab(ToWide(AttrString(child.attrs, "title")), content);
    }
  }

  // Menu choices reach the program by id through the window's menu callback; a MenuItem's onClick
  // is not bound.
  static void Menus(MenuBarWidget& bar, const UiNode& node) {
    for (const UiNode& child : node.children) {
      if (child.type != "Menu") continue;
      auto menu = std::make_shared<ContextMenu>();
      for (const UiNode& entry : child.children) {
        if (entry.type == "Separator") {
          menu->AddSeparator();
        } else if (entry.type == "MenuItem") {
          // A missing or unreadable id becomes 0.
          const int id = AttrInt(entry.attrs, "id", 0);
          const std::wstring text = AttrText(entry.attrs, "text");
          // A shortcut that is present but empty counts as no shortcut.
          if (HasValue(entry.attrs, "shortcut")) {
            menu->AddItemEx(id, text, AttrText(entry.attrs, "shortcut"), std::string(), nullptr);
          } else {
            menu->AddItem(id, text);
          }
        }
      }
      bar.AddMenu(AttrText(child.attrs, "text"), menu);
    }
  }

  void Append(const std::string& message) {
    if (!error.empty()) error += '\n';
    error += message;
  }

  const std::vector<StyleRule>& rules;
  BindingContext& bindings;
  HandlerMap& handlers;
  std::string& error;
};

}  // namespace

// Only bad_alloc is caught; as it propagates, the builder's AncestorScopes pop their entries, so
// the thread-local stack is left empty.
std::shared_ptr<Widget> BuildWidgetTree(const UiNode& node, const std::vector<StyleRule>& rules,
                                        BindingContext& bindings, HandlerMap& handlers, std::string& error,
                                        const std::wstring& baseDir, int depth) {
  // Nothing may leave the toolkit as an exception; a build that runs out of memory yields nothing.
  try {
    TreeBuilder builder(rules, bindings, handlers, error);
    return builder.Node(node, baseDir, depth);
  } catch (const std::bad_alloc&) {
    if (!error.empty()) error += '\n';
    error += "out of memory";
    return nullptr;
  }
}

bool ReadMarkupFile(const std::wstring& path, std::string& out) {
  // _wfopen takes the UTF-16 path directly; binary mode keeps the bytes and line endings exactly
  // as written.
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return false;
  std::string data;
  // The file is read in 64 KiB chunks through a buffer on the stack.
  char buffer[65536];
  bool ok = true;
  try {
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.append(buffer, n);
    // A read error fails the whole file rather than returning the part read so far.
    ok = !std::ferror(f);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  std::fclose(f);
  // out is written only on success, so a failed read leaves the caller's string unchanged.
  if (ok) out = std::move(data);
  return ok;
}

}  // namespace ui
