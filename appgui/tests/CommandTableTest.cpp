// The main window's table of routable commands.
#include "appgui/CommandTable.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "appgui/ActiveKeyboardTarget.h"
#include "appgui/KeyToCommandMap.h"
#include "appgui/MultiCtrlAction.h"
#include "appgui/RoutableCmd.h"
#include "platform/mfc/AfxWin.h"

namespace {

// The table in a map of its own, kept out of the process-wide list so the
// tests don't see each other's maps.
class CommandTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    map = new CKeyToCommandMap(&CMainWindowCommandTable::InitCommandMap);
    commands = &map->GetCommands();
  }
  void TearDown() override { delete map; }
  // Positions count from 1 as in the table, the vector from 0: At(1) is element 0 and At(359)
  // element 358. There is no range check. The pointer must not be used once TearDown has deleted
  // the map.
  CRoutableCmd* At(int position) { return (*commands)[static_cast<size_t>(position - 1)].get(); }
  CKeyToCommandMap* map = nullptr;
  const std::vector<std::unique_ptr<CRoutableCmd>>* commands = nullptr;
};

std::wstring Name(const CRoutableCmd* c) { return c->GetName(); }
std::wstring Key(const CRoutableCmd* c) { return c->GetDefaultKey(); }

TEST_F(CommandTableTest, HoldsTheCommandsInTableOrder) {
  // ASSERT ends the test here if the size is wrong, so At(359) below can't index past the end of a
  // shorter table.
  ASSERT_EQ(commands->size(), 359u);
  EXPECT_EQ(Name(At(1)), L"ViewCD_Import");
  EXPECT_EQ(Name(At(359)), L"NewsFeedMessage");
  EXPECT_EQ(Name(At(101)), L"CVideoFXShortcutManager::OnToggleVideoMonitor");
  EXPECT_EQ(Name(At(274)), L"CVideoFXShortcutManager::OnExportBitmap");
  EXPECT_EQ(Name(At(160)), L"ActivateNextKeyTarget");
  EXPECT_EQ(Name(At(78)), L"Panorama x-axis");
}

TEST_F(CommandTableTest, KindsOfCommandsAsTheTableCountsThem) {
  std::map<std::string, int> kinds;
  int local = 0;
  for (const auto& c : *commands) {
    // The dereference makes typeid give the object's dynamic type, so a derived command counts
    // under its own class and not under its base. How the name is spelled is up to the compiler,
    // which is why CCallCommand is searched for as a part of the text.
    const std::string kind = typeid(*c).name();
    if (kind.find("CCallCommand") != std::string::npos)
      ++local;
    else
      ++kinds[kind];
  }
  // The counts cover the whole table: 287 + 20 + 9 + 7 + 14 + 2 + 2 + 16 local commands + 2 video
  // rows = 359. A row that changes its class therefore moves two of these numbers.
  EXPECT_EQ(kinds[typeid(CActionRoutableBtn).name()], 287);
  EXPECT_EQ(kinds[typeid(CActionRoutableHldBtn).name()], 20);
  EXPECT_EQ(kinds[typeid(CActionRoutableFadr).name()], 9);
  EXPECT_EQ(kinds[typeid(CActiveKeyTargetSuggestedAction).name()], 7);
  EXPECT_EQ(kinds[typeid(CActiveTableAction).name()], 14);
  EXPECT_EQ(kinds[typeid(CActiveTableHldBtn).name()], 2);
  EXPECT_EQ(kinds[typeid(CActiveTableFader).name()], 2);
  EXPECT_EQ(local, 16);
  // The video rows were already counted in kinds under their full type names. They are summed
  // again by a part of the name, so the exact type need not be spelled out here.
  int video = 0;
  for (const auto& c : *commands)
    if (std::string(typeid(*c).name()).find("CMultiCtrlAction") != std::string::npos) ++video;
  EXPECT_EQ(video, 2);
}

TEST_F(CommandTableTest, CategoriesByPosition) {
  struct Range {
    int first, last;
    UINT category;
  };
  // Both ends of a range are included, and the ranges follow each other without a gap from 1 to
  // 359, so each row is checked exactly once. {17, 17, 6} is a single row between two stretches of
  // category 11. A row inserted into the table shifts the ranges after it.
  const Range ranges[] = {
      {1, 16, 11},    {17, 17, 6},    {18, 100, 11},  {101, 115, 0},  {116, 127, 1},  {128, 128, 0},
      {129, 129, 6},  {130, 135, 3},  {136, 141, 4},  {142, 159, 5},  {160, 172, 6},  {173, 201, 10},
      {202, 214, 6},  {215, 218, 0},  {219, 259, 6},  {260, 260, 8},  {261, 270, 3},  {271, 273, 4},
      {274, 274, 0},  {275, 296, 8},  {297, 355, 10}, {356, 359, 0},
  };
  for (const Range& r : ranges)
    for (int p = r.first; p <= r.last; ++p) EXPECT_EQ(At(p)->GetCategory(), r.category) << "position " << p;
}

TEST_F(CommandTableTest, RowsWithTheirKeysAndIds) {
  struct Row {
    int position;
    const wchar_t* name;
    const wchar_t* key;
    UINT commandId, textId, dialogId;
  };
  // The key is compared as the text the row holds, so "0x21" and "PAUSE" must match character by
  // character. An id of 0 is checked like the others: StopActiveTable at 121 has no command id and
  // keeps its number as the word tested below.
  const Row rows[] = {
      {59, L"PlaylistSkipBack", L"PageUp", 6559, 34050, 1616},
      {62, L"TransportKonsoleStop", L"0x39-LCtrl", 6185, 34044, 1616},
      {71, L"GotoPlayingSong", L"G-Ctrl", 6832, 6832, 1616},
      {101, L"CVideoFXShortcutManager::OnToggleVideoMonitor", L"0x2f", 0, 0, 0},
      {102, L"VideomonitorESC", L"ESC", 0, 0, 0},
      {103, L"FX/MasterEQ", L"0x21", 34222, 0, 0},
      {119, L"PauseLeft", L"PAUSE-LCtrl", 2503, 34049, 0},
      {121, L"StopActiveTable", L"", 0, 0, 0},
      {124, L"PauseActiveTable", L"PAUSE", 0, 0, 0},
      {126, L"EQPresetList", L"0", 2309, 34055, 0},
      {132, L"Pitch/TempoLeft", L"0", 2538, 59442, 0},
      {135, L"Pitch/TempoRight", L"0", 2638, 59442, 0},
      {161, L"ActivatePrevKeyTarget", L"Shift-TAB", 0, 0, 0},
      {168, L"SelFilesToPlaylistEnd", L"", 3238, 3238, 0},
      {210, L"EditDelete", L"DEL", 57632, 57632, 0},
      {211, L"EditDestroy", L"Shift-DEL", 0, 0, 0},
      {215, L"HistoryBack", L"", 6771, 62364, 0},
      {248, L"SavePlaylist", L"0x1F-Ctrl", 34214, 0, 0},
      {274, L"CVideoFXShortcutManager::OnExportBitmap", L"Ctrl-E", 0, 0, 0},
      {278, L"VidmonPresetPrev", L"NUMDIV", 3201, 59586, 0},
      {279, L"VidmonPresetNext", L"NUMULT", 3202, 59587, 0},
      {296, L"DecreaseSlideshowTime", L"0x1b", 3246, 62530, 0},
      {302, L"NaviOpenPrev", L"", 0, 0, 0},
  };
  // The active-deck rows keep the left deck's id as their word.
  EXPECT_EQ(At(121)->GetWord(), 6185u);
  // 2503 is also the command id of PauseLeft at position 119, so both rows name the same command
  // of the left deck.
  EXPECT_EQ(At(124)->GetWord(), 2503u);
  EXPECT_EQ(At(269)->GetWord(), 6238u);
  for (const Row& r : rows) {
    const CRoutableCmd* c = At(r.position);
    EXPECT_EQ(Name(c), r.name) << r.position;
    EXPECT_EQ(Key(c), r.key) << r.position;
    EXPECT_EQ(c->GetCommandId(), r.commandId) << r.position;
    EXPECT_EQ(c->GetTextId(), r.textId) << r.position;
    EXPECT_EQ(c->GetDialogId(), r.dialogId) << r.position;
  }
}

TEST_F(CommandTableTest, ClassValuesOfTheTellingRows) {
  // The cast is not checked at run time, so each position used in this test must hold a row of the
  // class it is cast to. When rows move in the table, these numbers have to move with them.
  EXPECT_TRUE(static_cast<CActionRoutableBtn*>(At(171))->Repeats()) << "DestroySelected repeats";
  EXPECT_FALSE(static_cast<CActionRoutableBtn*>(At(172))->Repeats());
  // The sign gives the direction and the pairs mirror each other: 130 has -100 and 131 has 100.
  // DecreaseSlideshowTime at 296 has -1, its neighbour at 295 has 1.
  const std::pair<int, int> divisors[] = {{130, -100}, {131, 100}, {133, -100}, {134, 100},
                                          {285, 1},    {295, 1},   {296, -1}};
  for (auto [position, divisor] : divisors)
    EXPECT_EQ(static_cast<CActionRoutableFadr*>(At(position))->GetStepDivisor(), divisor) << position;
  // These are all seven rows of this class, each with its own code from 1 to 7. The codes don't
  // follow the table order: position 209 has 6, while EditDelete at 210 has 4 and EditDestroy at
  // 211 has 5.
  const std::pair<int, int> actions[] = {{168, 7}, {206, 1}, {207, 2}, {208, 3}, {209, 6}, {210, 4}, {211, 5}};
  for (auto [position, action] : actions)
    EXPECT_EQ(static_cast<CActiveKeyTargetSuggestedAction*>(At(position))->GetActionCode(), action) << position;
}

// The query is handed over as the address of a plain function, which can't capture anything, so
// the deck it reports lives outside the test.
int g_deck = 0;
int ActiveDeck() { return g_deck; }

TEST_F(CommandTableTest, ActiveDeckRowsPostTheIdOfTheActiveDeck) {
  CWnd window;
  ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), L"main", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
  RoutableCommands::SetActiveDeckQuery(&ActiveDeck);
  // Takes the window's waiting messages within the given number range off the queue and returns
  // them without blocking. PM_REMOVE matters: a message left in the queue would be counted again
  // by the next case.
  auto posted = [&](UINT first, UINT last) {
    std::vector<std::pair<UINT, std::pair<WPARAM, LPARAM>>> out;
    MSG m;
    while (PeekMessageW(&m, window.GetSafeHwnd(), first, last, PM_REMOVE)) out.push_back({m.message, {m.wParam, m.lParam}});
    return out;
  };
  struct Case {
    const wchar_t* name;
    int deck;
    UINT id;
  };
  // The right deck's id is no fixed distance from the left one's. Pause goes from 2503 to 2603,
  // but stop goes from the word 6185 to 6189, so the id can't be found by adding a constant.
  const Case cases[] = {{L"PauseActiveTable", 0, 2503}, {L"PauseActiveTable", 1, 2603},
                        {L"StopActiveTable", 1, 6189},  {L"SyncActiveTable", 0, 6268},
                        {L"MarkerEditorActiveTable", 1, 2613}};
  for (const Case& c : cases) {
    // The deck is set before Execute because the row asks for it when it runs. The two
    // PauseActiveTable cases use the same command object and still post different ids.
    g_deck = c.deck;
    map->FindByName(c.name)->Execute(1, &window);
    const auto got = posted(WM_COMMAND, WM_COMMAND);
    ASSERT_EQ(got.size(), 1u) << std::wstring(c.name).size();
    // WM_COMMAND carries the command id in the low word of wParam; the high word holds a
    // notification code.
    EXPECT_EQ(LOWORD(got[0].second.first), c.id);
  }
  // SpeedUpActiveTable held: the start value on the press and on every repeat (step 0).
  g_deck = 1;
  CRoutableCmd* speedUp = map->FindByName(L"SpeedUpActiveTable");
  // One press and two repeats must give three messages. They arrive under the number 6239 itself
  // and not as WM_COMMAND, with the same number in wParam and the step value 100 in lParam.
  for (int trigger : {1, 2, 2}) speedUp->Execute(trigger, &window);
  const auto steps = posted(6239, 6239);
  ASSERT_EQ(steps.size(), 3u);
  for (const auto& s : steps) {
    EXPECT_EQ(s.second.first, 6239u);
    EXPECT_EQ(s.second.second, 100);
  }
  // The query stays set beyond this test's objects, so it is taken back for the tests that run
  // later.
  RoutableCommands::SetActiveDeckQuery(nullptr);
  window.DestroyWindow();
}

TEST_F(CommandTableTest, NamesThatOccurTwice) {
  std::map<std::wstring, int> counts;
  for (const auto& c : *commands) ++counts[c->GetName()];
  std::vector<std::wstring> twice;
  // A std::map is walked in key order, so the names arrive sorted and the expected list has to be
  // sorted too. With 16 names used twice and none more often, the 359 rows carry 343 different
  // names. For these 16, a name alone does not identify a row.
  for (const auto& [name, n] : counts) {
    EXPECT_LE(n, 2) << std::string(name.begin(), name.end());
    if (n == 2) twice.push_back(name);
  }
  const std::vector<std::wstring> expected = {
      L"BurnCD", L"CreateNewStation", L"DeleteStation", L"ExToggleDstNavi", L"NaviDbAlbumSort", L"NaviExplorer",
      L"NaviFotoManager", L"PlaylistLoop", L"PortableDevices", L"ViewBurn_Burn", L"ViewCD_Import",
      L"WebRadioJobDelete", L"WebRadioJobNew", L"WebRadioJobProps", L"WebRadioJobStart", L"WebRadioJobStop"};
  EXPECT_EQ(twice, expected);
}

// A main window of the test: records what the table's commands asked.
class Host : public IMainWindowCommandHost {
 public:
  void CloseVideoWindow() override { calls.push_back("close video"); }
  void StartStopActiveDeck() override { calls.push_back("start/stop"); }
  void ToggleVideoWindow() override { calls.push_back("toggle video"); }
  void GotoLibrarySearchResult(int previous) override { calls.push_back(previous ? "prev result" : "next result"); }
  void NaviOpenNext() override { calls.push_back("open next"); }
  void NaviOpenPrev() override { calls.push_back("open prev"); }
  void ToggleVideoDescription() override { calls.push_back("video description"); }
  bool GoBackInHistory(CWnd*) override { return Add("back"); }
  bool GoForwardInHistory(CWnd*) override { return Add("forward"); }
  bool TogglePane(CWnd*, int which) override { return Add(which ? "navigator" : "container 2"); }
  bool ActivateSearchOnFirstTab(CWnd*) override { return Add("first tab search"); }
  // Returns true so that an override with a bool result can record its call and report success in
  // one statement.
  bool Add(const char* what) {
    calls.push_back(what);
    return true;
  }
  std::vector<std::string> calls;
};

TEST_F(CommandTableTest, TheTablesOwnCommandsActOnAKeyPressOnly) {
  Host host;
  // The host is registered by address and lives on this test's stack, so it must be unregistered
  // before the test ends.
  SetMainWindowCommandHost(&host);
  const std::pair<const wchar_t*, const char*> cases[] = {
      {L"VideomonitorESC", "close video"},
      {L"StartStopSelected", "start/stop"},
      {L"CVideoFXShortcutManager::OnToggleVideoMonitor", "toggle video"},
      {L"HistoryBack", "back"},
      {L"HistoryFor", "forward"},
      {L"NavigatorToggle", "navigator"},
      {L"Container2Toggle", "container 2"},
      {L"NextDBSearchResult", "next result"},
      {L"PrevDBSearchResult", "prev result"},
      {L"ActivateSearchOnFirstTab", "first tab search"},
      {L"ActivateVidDesc", "video description"},
      {L"NaviOpenNext", "open next"},
      {L"NaviOpenPrev", "open prev"},
  };
  for (auto [name, expected] : cases) {
    CRoutableCmd* c = map->FindByName(name);
    ASSERT_NE(c, nullptr);
    // The record is emptied for each row, so the check after the press proves exactly one call,
    // and the right one, for that row alone.
    host.calls.clear();
    for (int trigger : {2, 4, 8}) c->Execute(trigger, nullptr);
    EXPECT_TRUE(host.calls.empty()) << "repeat or release ran " << expected;
    c->Execute(1, nullptr);
    EXPECT_EQ(host.calls, std::vector<std::string>{expected});
  }
  host.calls.clear();
  map->FindByName(L"CVideoFXShortcutManager::OnExportBitmap")->Execute(1, nullptr);
  EXPECT_TRUE(host.calls.empty()) << "the export does nothing";
  SetMainWindowCommandHost(nullptr);
  map->FindByName(L"VideomonitorESC")->Execute(1, nullptr);  // without a main window: nothing, no crash
}

// The program's shortcut manager as the two video rows see it.
class ShortcutCommands : public IVideoFXShortcutCommands {
 public:
  void OnToggleVideoMonitor() override { calls.push_back("manager toggle"); }
  void OnExportBitmap() override { calls.push_back("manager export"); }
  std::vector<std::string> calls;
};

TEST_F(CommandTableTest, TheVideoRowsGoToTheInstalledShortcutManagerAndBackToTheStandIn) {
  Host host;
  SetMainWindowCommandHost(&host);
  ShortcutCommands manager;
  CRoutableCmd* toggle = map->FindByName(L"CVideoFXShortcutManager::OnToggleVideoMonitor");
  CRoutableCmd* exportBitmap = map->FindByName(L"CVideoFXShortcutManager::OnExportBitmap");
  ASSERT_NE(toggle, nullptr);
  ASSERT_NE(exportBitmap, nullptr);
  // The setter returns the manager installed before. Null here means that none was installed, not
  // that the rows do nothing: without a manager the toggle still reaches the main window, as the
  // end of this test shows.
  EXPECT_EQ(SetVideoFXShortcutCommands(&manager), nullptr);
  // The rows made before the manager came call it: they hold the pointer's
  // place, not its value.
  toggle->Execute(2, nullptr);
  exportBitmap->Execute(4, nullptr);
  EXPECT_TRUE(manager.calls.empty()) << "only a press acts";
  toggle->Execute(1, nullptr);
  exportBitmap->Execute(1, nullptr);
  EXPECT_EQ(manager.calls, (std::vector<std::string>{"manager toggle", "manager export"}));
  EXPECT_TRUE(host.calls.empty()) << "the main window is the manager's to ask";
  // Removed, the stand-in takes the rows again.
  EXPECT_EQ(SetVideoFXShortcutCommands(nullptr), &manager);
  toggle->Execute(1, nullptr);
  exportBitmap->Execute(1, nullptr);
  // Still two entries, so the removed manager was not called again. Of the two rows only the
  // toggle gets through to the host now; the export has no effect without a manager.
  EXPECT_EQ(manager.calls.size(), 2u);
  EXPECT_EQ(host.calls, std::vector<std::string>{"toggle video"});
  EXPECT_EQ(GetMainWindowCommandHost(), &host);
  SetMainWindowCommandHost(nullptr);
  EXPECT_EQ(GetMainWindowCommandHost(), nullptr);
}

// A window with a keyboard handler: the aggregator of its targets.
class HandlerWindow : public CWnd, public CActiveKeyTragetAggregator {};
// The tests only look at which target is active, so this one declines each action it is offered.
class KeyTarget : public CActiveKeyboardTarget {
 public:
  bool OnTargetAction(UINT, UINT, UINT, BOOL, int) override { return false; }
};

TEST_F(CommandTableTest, TabAndShiftTabMoveTheActiveKeyboardTargetOfTheWindow) {
  // No window is ever created for this object; the commands work on the C++ object alone and need
  // no handle.
  HandlerWindow window;
  KeyTarget a, b, c;
  window.AddTarget(&a, 0);
  window.AddTarget(&b, 1);
  window.AddTarget(&c, 2);
  map->FindByName(L"ActivateNextKeyTarget")->Execute(1, &window);
  // Nothing was activated by hand, so the step from a to b shows that the first target added was
  // already the active one.
  EXPECT_EQ(window.GetActiveTarget(), &b);
  // Two steps back from b: the first reaches a, the second wraps round from the first target to
  // the last, c.
  map->FindByName(L"ActivatePrevKeyTarget")->Execute(1, &window);
  map->FindByName(L"ActivatePrevKeyTarget")->Execute(1, &window);
  EXPECT_EQ(window.GetActiveTarget(), &c);
  CWnd plain;  // a window without a handler: nothing
  map->FindByName(L"ActivateNextKeyTarget")->Execute(1, &plain);
}

TEST_F(CommandTableTest, TheVideoMonitorToggleAnswersForItsControls) {
  CRoutableCmd* toggle = At(101);
  OvOSAL::OvString text;
  // The row's own command id is 0, so these matches come from control ids tied to the row
  // separately.
  for (UINT id : {34223u, 3200u, 35230u}) EXPECT_TRUE(toggle->Matches(id, nullptr)) << id;
  EXPECT_FALSE(toggle->Matches(6078, nullptr)) << "bound to dialog 1387";
  // This id belongs to the export row at 274, so the two video rows must not answer for each
  // other's controls.
  EXPECT_FALSE(toggle->Matches(35058, nullptr));
  EXPECT_TRUE(At(274)->Matches(35058, nullptr));
  EXPECT_FALSE(toggle->GetDescription(text, 1, nullptr)) << "no condition for id 1";
  EXPECT_TRUE(toggle->GetDescription(text, 3200, nullptr));
}

}  // namespace
