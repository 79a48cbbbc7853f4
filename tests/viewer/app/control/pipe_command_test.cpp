// The command pipe's table: which command a text is (order, exact or prefix, case), its
// arguments, and the number readers. No Windows calls: also built natively.
#include <gtest/gtest.h>

#include <string>

#include "viewer/app/control/pipe_command.h"

namespace {

using K = IpcCommandKind;

// One row of the table: a text and the kind parse_ipc_command must give it.
struct KindCase {
  const wchar_t* text;
  IpcCommandKind kind;
};

// Prefix commands take any tail, even an empty one: "open:" is Open and "memlogX" is Memlog. Exact
// commands take nothing more: "settings" is Settings, but "settings3" and "highlight" with no
// colon are None.
TEST(PipeCommandTable, EachTextFindsItsCommandAndOnlyIt) {
  const KindCase cases[] = {
      {L"open:C:\\a.png", K::Open},   {L"open:", K::Open},           {L"next", K::Next},
      {L"prev", K::Prev},             {L"zoom:2", K::Zoom},          {L"pan:1,2", K::Pan},
      {L"rotate", K::Rotate},         {L"info", K::Info},            {L"borderless", K::Borderless},
      {L"memlog", K::Memlog},         {L"memlogX", K::Memlog},       {L"memlog:hi", K::Memlog},
      {L"readpixel", K::ReadPixel},   {L"settings", K::Settings},    {L"settings:3", K::SettingsPage},
      {L"thumb:apply_all", K::ThumbApplyAll},                        {L"thumb:clear_all", K::ThumbClearAll},
      {L"dumptree", K::DumpTree},     {L"dumptree:whatever", K::DumpTree},
      {L"state", K::State},           {L"cache:stats", K::Cache},    {L"cache:", K::Cache},
      {L"tilestats", K::TileStats},   {L"decodepath", K::DecodePath}, {L"perf", K::Perf},
      {L"highlight:btn_fit", K::Highlight},                          {L"screenshot", K::Screenshot},
      {L"screenshot:info", K::Screenshot},                           {L"quit", K::Quit},
      // Exact commands match whole texts only, case-sensitively; a line end spoils them.
      {L"next\r\n", K::None},         {L"Next", K::None},            {L"QUIT", K::None},
      {L"quit ", K::None},            {L"stat", K::None},            {L"states", K::None},
      {L"rotate90", K::None},         {L"screenshotx", K::None},     {L"thumb:apply", K::None},
      {L"", K::None},                 {L"highlight", K::None},       {L"Open:C:\\a.png", K::None},
      {L"settings3", K::None},
  };
  for (const KindCase& c : cases) {
    // The message narrows each wide unit to one char, which is enough for these ASCII texts.
    EXPECT_EQ(parse_ipc_command(c.text).kind, c.kind) << std::string(c.text, c.text + wcslen(c.text));
  }
  // A null text is None, like the empty one.
  EXPECT_EQ(parse_ipc_command(nullptr).kind, K::None);
}

TEST(PipeCommandTable, PrefixCommandsKeepTheirArgumentAsItStands) {
  // Nothing is trimmed after the prefix: the blank inside the path and the trailing "\r\n" stay in
  // the text.
  IpcCommand c = parse_ipc_command(L"open:C:\\pics\\a b.png\r\n");
  EXPECT_EQ(c.text, L"C:\\pics\\a b.png\r\n");

  c = parse_ipc_command(L"memlog:  label: x");
  ASSERT_TRUE(c.hasText);
  EXPECT_EQ(c.text, L"  label: x");
  // Without a colon there is no argument: "memlog;x" is still the Memlog kind, as "memlogX" is,
  // but hasText stays false.
  EXPECT_FALSE(parse_ipc_command(L"memlog").hasText);
  EXPECT_FALSE(parse_ipc_command(L"memlog;x").hasText);

  // "clear" is the one argument that sets clearHighlight; any other argument lands in text
  // instead.
  c = parse_ipc_command(L"highlight:clear");
  EXPECT_TRUE(c.clearHighlight);
  c = parse_ipc_command(L"highlight:btn_fit");
  EXPECT_FALSE(c.clearHighlight);
  EXPECT_EQ(c.text, L"btn_fit");
}

TEST(PipeCommandTable, TargetsOfDumpsAndScreenshots) {
  // Only an exact "settings" or "info" after the colon picks a secondary window. "infos", a
  // missing colon or no argument all fall back to Main.
  EXPECT_EQ(parse_ipc_command(L"dumptree:settings").target, IpcTarget::Settings);
  EXPECT_EQ(parse_ipc_command(L"dumptree:info").target, IpcTarget::Info);
  EXPECT_EQ(parse_ipc_command(L"dumptree").target, IpcTarget::Main);
  EXPECT_EQ(parse_ipc_command(L"dumptree:infos").target, IpcTarget::Main);
  EXPECT_EQ(parse_ipc_command(L"dumptreesettings").target, IpcTarget::Main);
  EXPECT_EQ(parse_ipc_command(L"screenshot:settings").target, IpcTarget::Settings);
  EXPECT_EQ(parse_ipc_command(L"screenshot:info").target, IpcTarget::Info);
  EXPECT_EQ(parse_ipc_command(L"screenshot:main").target, IpcTarget::Main);
  EXPECT_EQ(parse_ipc_command(L"screenshot").target, IpcTarget::Main);
}

TEST(PipeCommandTable, CacheSubCommands) {
  // Sub-commands are matched whole: a trailing blank or an unknown word gives IpcCacheOp::None,
  // while the kind stays Cache. After "cache:query:" the rest is kept as the path.
  EXPECT_EQ(parse_ipc_command(L"cache:stats").cacheOp, IpcCacheOp::Stats);
  EXPECT_EQ(parse_ipc_command(L"cache:list").cacheOp, IpcCacheOp::List);
  EXPECT_EQ(parse_ipc_command(L"cache:clear").cacheOp, IpcCacheOp::Clear);
  EXPECT_EQ(parse_ipc_command(L"cache:stats ").cacheOp, IpcCacheOp::None);
  EXPECT_EQ(parse_ipc_command(L"cache:purge").cacheOp, IpcCacheOp::None);
  const IpcCommand q = parse_ipc_command(L"cache:query:D:\\x.jpg");
  EXPECT_EQ(q.cacheOp, IpcCacheOp::Query);
  EXPECT_EQ(q.text, L"D:\\x.jpg");
}

TEST(PipeCommandNumbers, ZoomPanAndPageAreReadLikeTheCrt) {
  // Leading blanks are skipped, and reading stops at the first character that cannot continue the
  // number. So " 1.5x" gives 1.5, and "2e" with no exponent digits gives 2.
  EXPECT_FLOAT_EQ(parse_ipc_command(L"zoom:2.5").zoom, 2.5f);
  EXPECT_FLOAT_EQ(parse_ipc_command(L"zoom:100").zoom, 100.0f);
  EXPECT_FLOAT_EQ(parse_ipc_command(L"zoom: 1.5x").zoom, 1.5f);
  EXPECT_FLOAT_EQ(parse_ipc_command(L"zoom:.5").zoom, 0.5f);
  EXPECT_FLOAT_EQ(parse_ipc_command(L"zoom:2e1").zoom, 20.0f);
  EXPECT_FLOAT_EQ(parse_ipc_command(L"zoom:2e").zoom, 2.0f);
  EXPECT_FLOAT_EQ(parse_ipc_command(L"zoom:-3").zoom, -3.0f);
  // None of these may give a positive zoom. The check accepts zero, a negative or NaN, so an
  // unread, infinite or overflowing value must not come out as a usable zoom.
  for (const wchar_t* none : {L"zoom:", L"zoom:big", L"zoom:inf", L"zoom:nan", L"zoom:1e999", L"zoom:0x10",
                              L"zoom:.", L"zoom:-"}) {
    const float z = parse_ipc_command(none).zoom;
    EXPECT_TRUE(z == 0.0f || !(z > 0)) << std::string(none, none + wcslen(none)) << " gave " << z;
  }
  // Hex is not read: only the leading 0 counts.
  EXPECT_FLOAT_EQ(parse_ipc_command(L"zoom:0x10").zoom, 0.0f);  // the 0 before x

  // Without a comma the second value stays 0.
  IpcCommand p = parse_ipc_command(L"pan:10");
  EXPECT_FLOAT_EQ(p.panX, 10);
  EXPECT_FLOAT_EQ(p.panY, 0);
  p = parse_ipc_command(L"pan:-12.5, 7");
  EXPECT_FLOAT_EQ(p.panX, -12.5f);
  EXPECT_FLOAT_EQ(p.panY, 7);
  // An unreadable first value stops reading before the comma, so neither value is set.
  p = parse_ipc_command(L"pan:x,7");  // reading stops at the first failure
  EXPECT_FLOAT_EQ(p.panX, 0);
  EXPECT_FLOAT_EQ(p.panY, 0);
  // The blank ends the first number, and the comma is then not next, so panY is never read.
  p = parse_ipc_command(L"pan:3 ,7");  // the comma must follow at once
  EXPECT_FLOAT_EQ(p.panX, 3);
  EXPECT_FLOAT_EQ(p.panY, 0);

  EXPECT_EQ(parse_ipc_command(L"settings:3").page, 3);
  // A leading blank is skipped and the trailing "z" ends the number.
  EXPECT_EQ(parse_ipc_command(L"settings: -2z").page, -2);
  EXPECT_EQ(parse_ipc_command(L"settings:abc").page, 0);
  // Out-of-range integers saturate at the int limits. The lowest is written -2147483647 - 1
  // because 2147483648 is not an int literal.
  EXPECT_EQ(read_integer(L"99999999999999999999"), 2147483647);
  EXPECT_EQ(read_integer(L"-99999999999999999999"), -2147483647 - 1);
}

TEST(PipeCommandNumbers, TheEndOfTheNumberIsReported) {
  // Two blanks plus the four characters "4.25" give an end 6 units in, on the comma.
  const wchar_t* text = L"  4.25,9";
  const wchar_t* end = nullptr;
  EXPECT_FLOAT_EQ(read_decimal(text, &end), 4.25f);
  EXPECT_EQ(end, text + 6);
  // When nothing is read, end stays at the start of the text, so the whole "word" remains.
  EXPECT_FLOAT_EQ(read_decimal(L"word", &end), 0);
  EXPECT_EQ(std::wstring(end), L"word");
}

}  // namespace
