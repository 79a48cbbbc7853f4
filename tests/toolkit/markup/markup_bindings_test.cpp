// Bindings and handlers: listeners under shared names, the value alternatives each setter sends,
// repeater lists, the five handler name spaces and the callbacks that reach handlers at build time
// or at each event. Runs on Windows and natively.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/markup/markup_bindings.h"

namespace ui {
namespace {

// Records each call as "tag:value" so order and alternatives show in one comparison.
struct Log {
  // Every listener made by Listener appends here, so one vector comparison checks both the call
  // order and which alternative each listener received.
  std::vector<std::string> calls;
  // The listener captures this and a copy of tag, so the Log must outlive every context that still
  // holds the listener.
  BindingListener Listener(const std::string& tag) {
    return [this, tag](const BindingValue& v) { calls.push_back(tag + ":" + Describe(v)); };
  }
  // Maps v.index() to a label: 0 is bool, 1 is int, 2 is float and anything else is read as
  // std::wstring. Floats go through std::to_string, so 0.5f prints as "0.500000".
  static std::string Describe(const BindingValue& v) {
    switch (v.index()) {
      case 0: return std::get<bool>(v) ? "bool true" : "bool false";
      case 1: return "int " + std::to_string(std::get<int>(v));
      case 2: return "float " + std::to_string(std::get<float>(v));
      // Narrows by copying each wchar_t into a char, which reads back correctly only for the ASCII
      // text these tests use.
      default: return "text " + std::string(std::get<std::wstring>(v).begin(), std::get<std::wstring>(v).end());
    }
  }
};

// Three listeners share "title" and one sits on "other". SetText("title") calls only the three, in
// the order they were registered.
TEST(BindingContext, SetReachesEveryListenerOfTheNameInRegistrationOrder) {
  BindingContext ctx;
  Log log;
  ctx.Register("title", log.Listener("first"));
  ctx.Register("other", log.Listener("other"));
  ctx.Register("title", log.Listener("second"));
  ctx.Register("title", log.Listener("third"));

  ctx.SetText("title", L"Hello");
  EXPECT_EQ(log.calls, (std::vector<std::string>{"first:text Hello", "second:text Hello", "third:text Hello"}));

  log.calls.clear();
  // Names are matched exactly. A name with no listeners is a silent no-op, and a different case or
  // a trailing space counts as a different name.
  ctx.SetBool("nobody", true);
  ctx.SetText("Title", L"case matters");
  ctx.SetText("title ", L"so do spaces");
  EXPECT_TRUE(log.calls.empty());
}

// Each case stores a captureless lambda as a plain function pointer, so a const array can hold one
// setter call per row.
TEST(BindingContext, EachSetterSendsItsOwnAlternative) {
  struct Case {
    void (*set)(BindingContext&);
    const char* expected;
  };
  const Case cases[] = {
      {[](BindingContext& c) { c.SetBool("n", true); }, "n:bool true"},
      {[](BindingContext& c) { c.SetBool("n", false); }, "n:bool false"},
      {[](BindingContext& c) { c.SetInt("n", 40); }, "n:int 40"},
      {[](BindingContext& c) { c.SetInt("n", -7); }, "n:int -7"},
      {[](BindingContext& c) { c.SetFloat("n", 0.5f); }, "n:float 0.500000"},
      {[](BindingContext& c) { c.SetText("n", L""); }, "n:text "},
      {[](BindingContext& c) { c.Set("n", BindingValue(std::wstring(L"direct"))); }, "n:text direct"},
  };
  // A fresh context and log for each case keep one setter's call out of the next case's
  // expectation.
  for (const Case& c : cases) {
    BindingContext ctx;
    Log log;
    ctx.Register("n", log.Listener("n"));
    c.set(ctx);
    EXPECT_EQ(log.calls, std::vector<std::string>{c.expected});
  }
}

// Each run of the outer listener registers one more "late". On the second Set only the "late"
// added during the first Set is called, not the one added during the current Set.
TEST(BindingContext, ListenersChangedDuringASet) {
  BindingContext ctx;
  Log log;
  // One registered while the name is being set hears the next Set only.
  ctx.Register("n", [&](const BindingValue& v) {
    log.calls.push_back("outer:" + Log::Describe(v));
    ctx.Register("n", log.Listener("late"));
  });
  ctx.SetInt("n", 1);
  EXPECT_EQ(log.calls, std::vector<std::string>{"outer:int 1"});
  log.calls.clear();
  ctx.SetInt("n", 2);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"outer:int 2", "late:int 2"}));

  // A listener that drops every listener (a rebuild) stops the rest of that Set: they belong to
  // the old tree.
  BindingContext rebuilt;
  log.calls.clear();
  rebuilt.Register("n", log.Listener("before"));
  // This listener clears every listener and registers a new one in the middle of the Set. Neither
  // "old tree" nor "new tree" may run for this value.
  rebuilt.Register("n", [&](const BindingValue&) {
    log.calls.push_back("rebuild");
    rebuilt.ClearListeners();
    rebuilt.Register("n", log.Listener("new tree"));
  });
  // Registered third, so it would run right after "rebuild" if the Set went on past the clear.
  rebuilt.Register("n", log.Listener("old tree"));
  rebuilt.SetBool("n", true);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"before:bool true", "rebuild"}));
  log.calls.clear();
  rebuilt.SetBool("n", false);
  EXPECT_EQ(log.calls, std::vector<std::string>{"new tree:bool false"});
}

// An empty std::function is not stored. Calling one would throw std::bad_function_call, so if it
// were kept, SetInt would throw before reaching "real".
TEST(BindingContext, EmptyListenerIsNotKept) {
  BindingContext ctx;
  Log log;
  ctx.Register("n", BindingListener());
  ctx.Register("n", log.Listener("real"));
  ctx.SetInt("n", 3);  // would throw if the empty function were called
  EXPECT_EQ(log.calls, std::vector<std::string>{"real:int 3"});
}

// Lists live apart from listeners. They are stored by name, copied on set, replaced whole and kept
// when listeners are cleared.
TEST(BindingContext, ListsAreCopiedReplacedAndSurviveClearingListeners) {
  BindingContext ctx;
  EXPECT_EQ(ctx.GetList("files"), nullptr);

  Log log;
  ctx.Register("files", log.Listener("files"));
  BindingList items = {{{"name", "a.png"}, {"size", "12"}}, {{"name", "b.png"}}};
  // SetList stores a copy, so changing items afterwards leaves the stored "name" as "a.png".
  ctx.SetList("files", items);
  EXPECT_TRUE(log.calls.empty());  // lists call no listener
  items[0]["name"] = "changed";
  ASSERT_NE(ctx.GetList("files"), nullptr);
  EXPECT_EQ(ctx.GetList("files")->size(), 2u);
  EXPECT_EQ(ctx.GetList("files")->at(0).at("name"), "a.png");
  // Rows need not share keys: the second row has no "size" entry.
  EXPECT_EQ(ctx.GetList("files")->at(1).count("size"), 0u);
  EXPECT_EQ(ctx.GetList("File"), nullptr);

  // Setting the same name again replaces the whole list rather than merging rows, so one row
  // remains.
  ctx.SetList("files", {{{"name", "only.png"}}});
  ASSERT_EQ(ctx.GetList("files")->size(), 1u);
  EXPECT_EQ(ctx.GetList("files")->at(0).at("name"), "only.png");

  // An empty list is still stored. GetList returns a non-null pointer, which tells an empty list
  // apart from one that was never set.
  ctx.SetList("empty", {});
  ASSERT_NE(ctx.GetList("empty"), nullptr);
  EXPECT_TRUE(ctx.GetList("empty")->empty());

  // ClearListeners removes listeners only. The later SetText reaches nobody, while the "files"
  // list keeps its row.
  ctx.ClearListeners();
  ctx.SetText("files", L"x");
  EXPECT_TRUE(log.calls.empty());
  ASSERT_NE(ctx.GetList("files"), nullptr);
  EXPECT_EQ(ctx.GetList("files")->at(0).at("name"), "only.png");
}

// Move assignment replaces the target's own listeners with the source's, so "dropped" is never
// called and the source's list arrives too.
TEST(BindingContext, MoveAssignmentTakesListenersAndLists) {
  Log log;
  BindingContext source;
  source.Register("n", log.Listener("moved"));
  source.SetList("l", {{{"k", "v"}}});
  BindingContext target;
  target.Register("n", log.Listener("dropped"));
  target = std::move(source);
  target.SetInt("n", 5);
  EXPECT_EQ(log.calls, std::vector<std::string>{"moved:int 5"});
  ASSERT_NE(target.GetList("l"), nullptr);
}

// Three listeners on one name each take a single alternative. BindingBool yields only for bool,
// BindingNumber for int and float but not bool, and BindingText returns a pointer only for
// wstring.
TEST(BindingContext, ListenersTakeOnlyTheirAlternatives) {
  // Stand-ins for a visibility flag, a slider value and a label text bound to one name.
  struct Target {
    bool visible = true;
    float value = 0;
    std::wstring text = L"{n}";
  };
  auto target = std::make_shared<Target>();
  BindingContext ctx;
  RegisterFor(ctx, "n", target, [](Target& t, const BindingValue& v) {
    if (auto b = BindingBool(v)) t.visible = *b;
  });
  RegisterFor(ctx, "n", target, [](Target& t, const BindingValue& v) {
    if (auto f = BindingNumber(v)) t.value = *f;
  });
  RegisterFor(ctx, "n", target, [](Target& t, const BindingValue& v) {
    if (const std::wstring* s = BindingText(v)) t.text = *s;
  });

  // Trace: the float 0 reaches value only. SetInt(40) then sets value to 40.0f. A bool after that
  // changes visible and leaves value at 40, and text changes only on SetText.
  ctx.SetFloat("n", 0.0f);  // a number never reaches visibility
  EXPECT_TRUE(target->visible);
  EXPECT_EQ(target->value, 0.0f);
  ctx.SetInt("n", 40);
  EXPECT_EQ(target->value, 40.0f);
  EXPECT_TRUE(target->visible);
  ctx.SetBool("n", false);
  EXPECT_FALSE(target->visible);
  EXPECT_EQ(target->value, 40.0f);  // a bool is no number
  EXPECT_EQ(target->text, L"{n}");
  ctx.SetText("n", L"shown");
  EXPECT_EQ(target->text, L"shown");
  EXPECT_FALSE(target->visible);
  EXPECT_EQ(target->value, 40.0f);
}

// RegisterFor does not keep its target alive. Once a target is gone its listener is skipped:
// setText runs once, for kept only.
TEST(BindingContext, ListenerOfADestroyedTargetDoesNothing) {
  BindingContext ctx;
  int updates = 0;
  auto kept = std::make_shared<std::wstring>();
  auto dropped = std::make_shared<std::wstring>();
  auto setText = [&updates](std::wstring& t, const BindingValue& v) {
    ++updates;
    if (const std::wstring* s = BindingText(v)) t = *s;
  };
  RegisterFor(ctx, "title", dropped, setText);
  RegisterFor(ctx, "title", kept, setText);
  dropped.reset();  // the program destroyed a bound widget that left the tree
  ctx.SetText("title", L"after");
  EXPECT_EQ(*kept, L"after");
  EXPECT_EQ(updates, 1);
}

// The same name "go" is registered as all five handler kinds. Each Find looks only in its own kind
// and returns a pointer to the stored handler.
TEST(HandlerMap, FiveKindsHaveSeparateNameSpaces) {
  HandlerMap map;
  std::vector<std::string> calls;
  map.SetClick("go", [&] { calls.push_back("click"); });
  map.SetValue("go", [&](bool v) { calls.push_back(v ? "value true" : "value false"); });
  map.SetFloat("go", [&](float v) { calls.push_back("float " + std::to_string(v)); });
  map.SetSelection("go", [&](int i) { calls.push_back("selection " + std::to_string(i)); });
  map.SetString("go", [&](const std::wstring& t) { calls.push_back("string " + std::string(t.begin(), t.end())); });

  (*map.FindClick("go"))();
  (*map.FindValue("go"))(true);
  (*map.FindFloat("go"))(2.5f);
  (*map.FindSelection("go"))(3);
  (*map.FindString("go"))(L"abc");
  EXPECT_EQ(calls, (std::vector<std::string>{"click", "value true", "float 2.500000", "selection 3", "string abc"}));

  HandlerMap onlyClick;
  onlyClick.SetClick("ok", [] {});
  // A click under "ok" is invisible to the other four kinds. Lookups are case-sensitive, and an
  // empty name finds nothing.
  EXPECT_NE(onlyClick.FindClick("ok"), nullptr);
  EXPECT_EQ(onlyClick.FindValue("ok"), nullptr);
  EXPECT_EQ(onlyClick.FindFloat("ok"), nullptr);
  EXPECT_EQ(onlyClick.FindSelection("ok"), nullptr);
  EXPECT_EQ(onlyClick.FindString("ok"), nullptr);
  EXPECT_EQ(onlyClick.FindClick("OK"), nullptr);
  EXPECT_EQ(onlyClick.FindClick(""), nullptr);
}

// Setting a name again replaces its handler. Setting an empty handler erases the entry, so Find
// returns null rather than a pointer to an empty function.
TEST(HandlerMap, SettingANameAgainReplacesAndAnEmptyHandlerRemoves) {
  HandlerMap map;
  std::string last;
  map.SetFloat("zoom", [&](float) { last = "first"; });
  map.SetFloat("zoom", [&](float) { last = "second"; });
  (*map.FindFloat("zoom"))(1);
  EXPECT_EQ(last, "second");

  map.SetFloat("zoom", FloatHandler());
  EXPECT_EQ(map.FindFloat("zoom"), nullptr);
  map.SetClick("never", ClickHandler());
  EXPECT_EQ(map.FindClick("never"), nullptr);
}

// When the handler exists at build time, ClickCallback copies it. Later replacement or removal in
// the map cannot reach the copy.
TEST(HandlerCallbacks, ClickRegisteredBeforeTheBuildIsCopied) {
  HandlerMap map;
  std::string last;
  map.SetClick("save", [&] { last = "at build"; });
  ClickHandler onClick = ClickCallback(map, "save");
  map.SetClick("save", [&] { last = "replaced later"; });
  onClick();
  EXPECT_EQ(last, "at build");
  map.SetClick("save", ClickHandler());
  last.clear();
  onClick();
  EXPECT_EQ(last, "at build");
}

// When nothing is registered at build time, the callback looks the name up on every call and does
// nothing while the name is missing.
TEST(HandlerCallbacks, ClickRegisteredAfterTheBuildIsFoundAtEachClick) {
  HandlerMap map;
  std::string last;
  ClickHandler onClick = ClickCallback(map, "open");
  onClick();  // nothing registered: nothing happens
  EXPECT_EQ(last, "");
  map.SetClick("open", [&] { last = "first"; });
  onClick();
  EXPECT_EQ(last, "first");
  map.SetClick("open", [&] { last = "second"; });
  onClick();
  EXPECT_EQ(last, "second");
  map.SetClick("open", ClickHandler());
  last.clear();
  onClick();
  EXPECT_EQ(last, "");
}

// The Late* callbacks always look the handler up at call time and pass their argument on. Calls
// made before registration are dropped, not queued.
TEST(HandlerCallbacks, LateCallbacksPassTheirArgumentToTheHandlerOfTheMoment) {
  HandlerMap map;
  std::vector<std::string> calls;
  ValueHandler onToggle = LateValue(map, "h");
  FloatHandler onValue = LateFloat(map, "h");
  SelectionHandler onSelect = LateSelection(map, "h");
  StringHandler onText = LateString(map, "h");
  ClickHandler onClick = LateClick(map, "h");
  // Nothing registered yet: every call is a no-op.
  onToggle(true);
  onValue(1);
  onSelect(1);
  onText(L"x");
  onClick();

  map.SetValue("h", [&](bool v) { calls.push_back(v ? "on" : "off"); });
  map.SetFloat("h", [&](float v) { calls.push_back("f" + std::to_string(static_cast<int>(v))); });
  map.SetSelection("h", [&](int i) { calls.push_back("s" + std::to_string(i)); });
  map.SetString("h", [&](const std::wstring& t) { calls.push_back(std::string(t.begin(), t.end())); });
  map.SetClick("h", [&] { calls.push_back("click"); });
  onToggle(false);
  onValue(40);
  onSelect(-1);
  onText(L"typed");
  onClick();
  EXPECT_EQ(calls, (std::vector<std::string>{"off", "f40", "s-1", "typed", "click"}));
}

// The running closure replaces itself and then still reads its captured tag. The expected "aaa"
// requires that call to survive the destruction of the stored function object.
TEST(HandlerCallbacks, AHandlerMayReplaceItselfWhileRunning) {
  HandlerMap map;
  std::vector<std::string> calls;
  // The captured string lives in the function object that the replacement destroys.
  const std::string tag(64, 'a');
  map.SetString("edit", [&, tag](const std::wstring&) {
    map.SetString("edit", [&](const std::wstring&) { calls.push_back("replacement"); });
    calls.push_back(tag.substr(0, 3));
  });
  map.SetClick("edit", [&, tag] {
    map.SetClick("edit", ClickHandler());
    calls.push_back(tag.substr(0, 2));
  });
  // The first call swaps in "replacement" and the second call reaches it. The click handler erases
  // itself, so the second late() finds nothing and "aa" appears once.
  StringHandler onText = LateString(map, "edit");
  onText(L"1");
  onText(L"2");
  ClickHandler late = LateClick(map, "edit");
  late();
  late();
  EXPECT_EQ(calls, (std::vector<std::string>{"aaa", "replacement", "aa"}));
}

}  // namespace
}  // namespace ui
