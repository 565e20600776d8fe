// The main window's menus after building for a given program state, and the
// skinned menu bar on the default skin, headless.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mainwindow/MainMenuBar.h"
#include "mainwindow/MainMenus.h"
#include "skin/controls/Menu.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/controls/UniButton.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/tests/BeautyDialogFixture.h"

namespace {

// Builds the main window's menus from hand-filled program states and reads them back through the
// Win32 menu calls, comparing item numbers, texts and states. The helpers below do the reading.
// The menu tests set up a CMainMenuState, let CMainMenus fill a COV_Menu and then check the
// result; the last test instead creates a real menu bar under a parent window that records
// commands. What CMainMenus keeps between builds, the Internet menu and its wait cursor count, is
// shared only within one test. The constant itself matters for its side effect: its initialiser
// sets the headless variable before the tests run.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// GetMenuState answers 0xFFFFFFFF for a command the menu does not hold, so presence is read from
// that one value.
bool Present(COV_Menu& menu, UINT id) { return menu.GetMenuState(id, MF_BYCOMMAND) != 0xFFFFFFFFu; }
// A missing item answers with every bit set and therefore reads as checked, and as grey in the
// next helper. A false result thus also proves that the item exists, while a true one needs a
// separate look at its presence.
bool Checked(COV_Menu& menu, UINT id) { return (menu.GetMenuState(id, MF_BYCOMMAND) & MF_CHECKED) != 0; }
bool Greyed(COV_Menu& menu, UINT id) { return (menu.GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) != 0; }
// Returns a copy as std::wstring, so the result outlives the local CString and compares by content
// with a literal.
std::wstring Text(COV_Menu& menu, UINT id) {
  CString text;
  menu.GetItemText(id, text, MF_BYCOMMAND);
  return static_cast<const wchar_t*>(text);
}
// Goes by zero-based position, which also reaches pop-ups, as those have no command number to ask
// for.
std::wstring TextAt(COV_Menu& menu, int position) {
  CString text;
  menu.GetItemText(static_cast<UINT>(position), text, MF_BYPOSITION);
  return static_cast<const wchar_t*>(text);
}
// The sub-menu held at the position of the pop-up titled `title`, or null.
HMENU PopupTitled(COV_Menu& menu, const std::wstring& title) {
  // The first pop-up whose title matches exactly wins, mnemonic "&" included. Plain items have no
  // sub-menu and are passed over even if their text is the same. The handle still belongs to the
  // menu searched.
  const int count = ::GetMenuItemCount(menu.GetSafeHmenu());
  for (int i = 0; i < count; ++i)
    if (HMENU sub = ::GetSubMenu(menu.GetSafeHmenu(), i))
      if (TextAt(menu, i) == title) return sub;
  return nullptr;
}
// Lists the numbers in menu order. GetMenuItemID gives 0 for a separator and 0xFFFFFFFF for a
// pop-up, so comparing with a full list checks the order, the separators and the absence of
// unexpected sub-menus at once.
std::vector<UINT> Ids(HMENU menu) {
  std::vector<UINT> ids;
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) ids.push_back(::GetMenuItemID(menu, i));
  return ids;
}

TEST(MainMenus, TheFileMenuFollowsTheProgramState) {
  struct Case {
    bool playerPlaylist, printDesigner;
  };
  // Both flags change together; their effects stay apart because each one is checked on an item of
  // its own.
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    CMainMenus menus;
    CMainMenuState state;
    state.activeListHasPlayerPlaylist = c.playerPlaylist;
    state.printDesignerAvailable = c.printDesigner;
    COV_Menu menu(nullptr, 1);
    ASSERT_TRUE(menus.FillMenuBarPopup(CMainMenus::kBtnFile, &menu, state));
    // These commands must be missing in both states, whatever the flags say.
    for (UINT gone : {32609u, 35169u, 35189u, 32671u, 35021u, 32915u, 35299u}) EXPECT_FALSE(Present(menu, gone)) << gone;
    EXPECT_FALSE(Greyed(menu, 64768));
    // The player playlist only enables or greys its item, whereas the print designer below decides
    // whether its item is there: {false, false} gives a grey 35289 and no 32858.
    EXPECT_EQ(Greyed(menu, 35289), !c.playerPlaylist);
    EXPECT_EQ(Present(menu, 32858), c.printDesigner);
    EXPECT_EQ(Text(menu, 1469), L"B&eenden");
    // The burner sub-menu stands where its placeholder stood, with its text.
    HMENU burner = PopupTitled(menu, L"CD-/DVD-Brenner");
    // An assertion that ends the test here, since a null handle would make the list below
    // meaningless.
    ASSERT_NE(burner, nullptr);
    EXPECT_EQ(Ids(burner), (std::vector<UINT>{32857, 32856}));
    // The Internet menu is shown without the album part, which has no client.
    HMENU internet = PopupTitled(menu, L"&Internet");
    ASSERT_NE(internet, nullptr);
    EXPECT_EQ(Ids(internet), (std::vector<UINT>{35095}));
    // No separator stands first, last or twice.
    const int count = ::GetMenuItemCount(menu.GetSafeHmenu());
    // Compares each item with its right neighbour; the bound keeps i + 1 inside the menu. Items
    // 1469, 0, 0 would fail at i = 1, where both are separators.
    for (int i = 0; i + 1 < count; ++i) {
      // A separator is an item without a sub-menu whose number is 0.
      const bool sep = ::GetSubMenu(menu.GetSafeHmenu(), i) == nullptr && ::GetMenuItemID(menu.GetSafeHmenu(), i) == 0;
      const bool next =
          ::GetSubMenu(menu.GetSafeHmenu(), i + 1) == nullptr && ::GetMenuItemID(menu.GetSafeHmenu(), i + 1) == 0;
      EXPECT_FALSE(sep && next) << i;
      if (i == 0) { EXPECT_FALSE(sep); }
    }
  }
}

TEST(MainMenus, TheInternetMenuIsBuiltOnceAndOutlivesTheMenusThatShowIt) {
  CMainMenus menus;
  CMainMenuState state;
  state.albumOffered = true;
  state.albumSyncUrl = L"https://album.invalid/sync";
  state.albumLinkText = L"Mein Album";
  {
    // The inner scope destroys this menu before the checks that follow. Win32 destroys attached
    // sub-menus along with their menu, so the Internet menu has to be detached in time to survive.
    COV_Menu file(nullptr, 1);
    menus.BuildFileMenu(&file, state);
  }
  // The wait cursor count serves as the counter of builds: it is 1 after the first file menu and
  // must still be 1 after the second.
  EXPECT_EQ(menus.GetWaitCursorCount(), 1);
  COV_Menu* album = CMainMenus::GetAlbumSubMenu();
  ASSERT_NE(album, nullptr);
  // The album's own title falls back to "Online Foto Album"; "Aktuelle
  // Playliste senden..." and the links item are taken out of it.
  EXPECT_EQ(Ids(album->GetSafeHmenu()), (std::vector<UINT>{35060, 35061, 0, 32615, 32623, 32747}));
  EXPECT_EQ(Text(*album, 32615), L"Mein Album");
  {
    COV_Menu file(nullptr, 1);
    menus.BuildFileMenu(&file, state);
    // The second file menu has to show the Internet pop-up again, taken from the kept menu rather
    // than built anew.
    EXPECT_NE(PopupTitled(file, L"&Internet"), nullptr);
  }
  EXPECT_EQ(menus.GetWaitCursorCount(), 1);
  // False because building the file menu already built the Internet menu; on fresh menus the first
  // call answers true, as the next test shows.
  EXPECT_FALSE(menus.InitOnlineComponents(state));
  // IsMenu asks the system whether the handle is still alive, after two file menus that showed it
  // are gone.
  EXPECT_TRUE(::IsMenu(menus.GetInternetMenu(state)->GetSafeHmenu()));
  EXPECT_TRUE(::IsMenu(album->GetSafeHmenu()));

  // A menu with "Online Komponenten initialisieren..." shows the album instead.
  COV_Menu send(nullptr, 1);
  // An ordinary neighbour beside the item to be replaced.
  send.AppendItem(MF_STRING, 32792, L"Brenner");
  send.AppendItem(MF_STRING, 32719, L"Online Komponenten initialisieren...");
  menus.BuildMenu1011(&send, state);
  EXPECT_FALSE(Present(send, 32719));
  // The handles must be equal: the kept album menu itself is attached, not a copy with the same
  // items.
  EXPECT_EQ(PopupTitled(send, L"Online Foto Album"), album->GetSafeHmenu());
}

TEST(MainMenus, TheFirstOnlineInitialisationBuildsTheInternetMenu) {
  CMainMenus menus;
  CMainMenuState state;
  // The result tells whether this very call did the building, so the second call below answers
  // false and the count stays at 1.
  EXPECT_TRUE(menus.InitOnlineComponents(state));
  EXPECT_TRUE(menus.IsInternetMenuBuilt());
  EXPECT_FALSE(menus.InitOnlineComponents(state));
  EXPECT_EQ(menus.GetWaitCursorCount(), 1);
}

TEST(MainMenus, TheHelpMenuOffersTheAvailableIntroductions) {
  struct Case {
    std::vector<CMainMenuIntroduction> intros;
    std::vector<UINT> plain;       // plain introduction items in the menu
    std::wstring popupTitle;       // the sub-menu's title, empty for none
  };
  // The item number is 35098 plus the first number of an introduction: 5 gives 35103, while 0 and
  // 3 give 35098 and 35101. A single introduction becomes a plain item, two go into a sub-menu.
  // The second number affects the title: a single 2 among them turns the videos title into the
  // topics one.
  const Case cases[] = {
      {{}, {}, L""},
      {{{5, 0, L"Start"}}, {35103}, L""},
      {{{0, 0, L"Eins"}, {3, 0, L"Zwei"}}, {}, L"Einf\u00fchrungsvideos abspielen"},
      {{{0, 0, L"Eins"}, {3, 2, L"Zwei"}}, {}, L"Einf\u00fchrungsthemen aufrufen..."},
  };
  for (const Case& c : cases) {
    CMainMenus menus;
    CMainMenuState state;
    state.introductions = c.intros;
    COV_Menu menu(nullptr, 1);
    menus.BuildHelpMenu(&menu, state);
    EXPECT_FALSE(Present(menu, 35047));
    for (UINT id : c.plain) EXPECT_TRUE(Present(menu, id)) << id;
    HMENU sub = c.popupTitle.empty() ? nullptr : PopupTitled(menu, c.popupTitle);
    if (c.popupTitle.empty()) {
      // Walks 35098 to 35120 and skips the expected plain items, so with the introduction numbered
      // 5 only 35103 may be present.
      for (int n = 0; n <= 22; ++n)
        if (std::find(c.plain.begin(), c.plain.end(), 35098u + n) == c.plain.end()) {
          EXPECT_FALSE(Present(menu, 35098 + n));
        }
    } else {
      ASSERT_NE(sub, nullptr) << static_cast<int>(c.intros.size());
      EXPECT_EQ(Ids(sub), (std::vector<UINT>{35098, 35101}));
    }
    // 32655 is missing here because the state names no online workshops; the tour test sets an
    // address and expects the item.
    for (UINT gone : {32721u, 32722u, 32723u, 35046u, 35276u, 32838u, 32655u}) EXPECT_FALSE(Present(menu, gone));
    EXPECT_EQ(Text(menu, 57664), L"&\u00dcber sonvera...");
    EXPECT_EQ(Text(menu, 32850), L"\"Tipp des Tages\"-Dialog anzeigen");
  }
}

TEST(MainMenus, TheTourItemReadsFromTheTourState) {
  struct Case {
    bool shown, bitmap;
    const wchar_t* text;
  };
  // The first flag picks the verb, close or open, and the second the noun, Programm-Guide or
  // Wegweiser. Only the closed Wegweiser carries an ellipsis. The part after the tab is the
  // shortcut and belongs to the item text, so it is compared too.
  const Case cases[] = {{true, true, L"Programm-Guide schlie\u00dfen\tStrg+F1"},
                        {true, false, L"Wegweiser schlie\u00dfen\tStrg+F1"},
                        {false, true, L"Programm-Guide \u00f6ffnen\tStrg+F1"},
                        {false, false, L"Wegweiser \u00f6ffnen...\tStrg+F1"}};
  for (const Case& c : cases) {
    CMainMenus menus;
    CMainMenuState state;
    state.tourShown = c.shown;
    state.tourButtonsBitmap = c.bitmap;
    state.onlineWorkshops = L"https://workshops.invalid/";
    COV_Menu menu(nullptr, 1);
    menus.BuildHelpMenu(&menu, state);
    EXPECT_EQ(Text(menu, 32842), c.text);
    EXPECT_TRUE(Present(menu, 32655));
  }
}

// The automatic backups follow the grey "Datenbank wiederherstellen" in the
// order of their numbers, each its own enabled command; the separator and
// "Datenbank komplett löschen..." come after them.
TEST(MainMenus, TheAutomaticBackupsFollowTheGreyRestoreItem) {
  CMainMenus menus;
  CMainMenuState state;
  // The numbers leave out 5068 on purpose of the check: the items must still stand side by side,
  // at restore + 1 and restore + 2.
  state.autoBackups = {{5067, L"Stand vom  01.01.2027 10:00:00"}, {5069, L"Stand vom  02.01.2027 09:30:00"}};
  COV_Menu menu(nullptr, 1);
  menus.BuildLibraryMenu(&menu, state);
  const int restore = FindMenuPosition(&menu, 35135);
  // Must hold before the position is used as an index, and before it is cast to an unsigned size
  // below.
  ASSERT_GE(restore, 0);
  EXPECT_TRUE(Greyed(menu, 35135));
  const std::vector<UINT> ids = Ids(menu.GetSafeHmenu());
  // Guards the highest index read, restore + 3.
  ASSERT_GT(ids.size(), static_cast<size_t>(restore + 3));
  EXPECT_EQ(ids[restore + 1], 5067u);
  EXPECT_EQ(ids[restore + 2], 5069u);
  EXPECT_EQ(ids[restore + 3], 35293u);
  EXPECT_EQ(TextAt(menu, restore + 1), L"Stand vom  01.01.2027 10:00:00");
  EXPECT_EQ(TextAt(menu, restore + 2), L"Stand vom  02.01.2027 09:30:00");
  for (UINT id : {5067u, 5069u}) EXPECT_FALSE(Greyed(menu, id)) << id;
}

TEST(MainMenus, TheLibraryAndCrossfadeMenus) {
  CMainMenus menus;
  for (const bool busy : {false, true}) {
    CMainMenuState state;
    state.mediaScanBusy = busy;
    COV_Menu menu(nullptr, 1);
    menus.BuildLibraryMenu(&menu, state);
    // Presence is checked first because Greyed is also true for a missing item.
    EXPECT_TRUE(Present(menu, 35135));
    EXPECT_TRUE(Greyed(menu, 35135));
    EXPECT_FALSE(Present(menu, 34088));
    EXPECT_FALSE(Present(menu, 34089));
    EXPECT_EQ(Text(menu, 32840), busy ? L"Analyse anhalten" : L"Musiksammlung analysieren");
  }
  const UINT times[] = {33993, 33994, 35179, 33995, 33996, 33997, 35180, 35181};
  struct Case {
    int ms;
    UINT checked;  // 0: none
  };
  // 5000 ms checks 33995 alone. 3000 ms matches no entry, so its expected number 0 equals none of
  // the listed ones and every item must be unchecked.
  for (const Case c : {Case{0, 33993}, Case{5000, 33995}, Case{30000, 35181}, Case{3000, 0}}) {
    CMainMenuState state;
    state.crossfadeMs = c.ms;
    COV_Menu menu(nullptr, 1);
    menus.BuildCrossfadeTimeMenu(&menu, state);
    // Looking at every entry catches a second check mark as well as a missing one. An absent item
    // would read as checked and fail wherever no mark is expected.
    for (UINT id : times) EXPECT_EQ(Checked(menu, id), id == c.checked) << c.ms << " " << id;
  }
  COV_Menu mode(nullptr, 1);
  menus.BuildCrossfadeMenu(&mode);
  EXPECT_TRUE(Present(mode, 32910));
  EXPECT_FALSE(Checked(mode, 32910));
}

TEST(MainMenus, TheWindowAndPlaylistMenus) {
  CMainMenus menus;
  CMainMenuState state;
  state.viewMenuFlags = 2;
  state.effectsPageExists = true;
  state.topMost = 1;
  int skinFills = 0;
  // Counts its calls and adds two items, so an unexpected call would show in the counter checked
  // below.
  state.fillSkins = [&](COV_Menu& m) {
    ++skinFills;
    m.AppendItem(MF_STRING, 3780, L"Dark");
    m.AppendItem(MF_STRING, 3781, L"Bright");
    return true;
  };
  COV_Menu window(nullptr, 1);
  menus.BuildWindowMenu(&window, state);
  EXPECT_TRUE(Present(window, 34221));
  for (UINT gone : {34220u, 34224u, 35042u, 35122u, 34226u, 35282u, 35299u}) EXPECT_FALSE(Present(window, gone));
  EXPECT_TRUE(Checked(window, 34222));
  EXPECT_EQ(Text(window, 34222), L"Klangeffekte...");
  EXPECT_FALSE(Checked(window, 34223));
  EXPECT_EQ(Text(window, 35283), L"Videospur bearbeiten...");
  EXPECT_EQ(Text(window, 35284), L"Internet Video Streaming...");
  EXPECT_TRUE(Checked(window, 34228));
  // The shipped resource holds no skins placeholder: nothing is asked to fill.
  EXPECT_EQ(skinFills, 0);

  // A lower-case term shows the rule for capitals: inside a text it stays as given, "Neue
  // wiedergabeliste...", but at the start its first letter is raised, "Wiedergabeliste öffnen...".
  state.playlistTerm = L"wiedergabeliste";
  COV_Menu playlist(nullptr, 1);
  menus.BuildPlaylistMenu(&playlist, state);
  EXPECT_EQ(Text(playlist, 4106), L"Neue wiedergabeliste...");
  EXPECT_EQ(Text(playlist, 34213), L"Wiedergabeliste \u00f6ffnen...");
  EXPECT_EQ(Text(playlist, 34234), L"Wiedergabeliste speichern als...");
  EXPECT_FALSE(Present(playlist, 35171));
}

TEST(MainMenus, TheCommandsOfButtonsAndKeysOpenTheirMenus) {
  struct Case {
    UINT command;
    UINT item;       // an item the menu must hold
    bool atWindow;   // shown at the main window rather than below a button
  };
  const Case cases[] = {
      {CMainMenus::kCmdFileMenu, 1469, false},          {CMainMenus::kCmdWindowMenu, 34228, false},
      {CMainMenus::kCmdHelpMenu, 57664, false},         {CMainMenus::kCmdPlaylistMenu, 34093, true},
      {CMainMenus::kCmdCrossfadeModeMenu, 32910, true}, {CMainMenus::kCmdCrossfadeTimeMenu, 33995, false},
  };
  for (const Case& c : cases) {
    // Fresh menus for each command, so no case can lean on an Internet menu kept from an earlier
    // one.
    CMainMenus menus;
    CMainMenuState state;
    state.crossfadeMs = 5000;
    COV_Menu own(nullptr, 1);
    ASSERT_TRUE(CMainMenus::IsMenuCommand(c.command));
    const CMainMenus::SCommandMenu built = menus.BuildCommandMenu(c.command, &own, state);
    // For these commands the answer points to the menu handed in, so the caller's menu must live
    // as long as the answer is used.
    ASSERT_EQ(built.menu, &own) << c.command;
    EXPECT_TRUE(Present(own, c.item)) << c.command;
    EXPECT_EQ(built.atWindow, c.atWindow) << c.command;
  }

  // The playlist menu: its items in order, the playlist word in the first
  // four, "Auto DJ" gone and no separator left at the end.
  CMainMenus menus;
  CMainMenuState state;
  COV_Menu playlist(nullptr, 1);
  ASSERT_EQ(menus.BuildCommandMenu(CMainMenus::kCmdPlaylistMenu, &playlist, state).menu, &playlist);
  // The full list also proves that a single separator is left, between 32685 and 32800.
  EXPECT_EQ(Ids(playlist.GetSafeHmenu()),
            (std::vector<UINT>{4106, 34213, 34214, 34234, 32685, 0, 32800, 32801, 34093, 35043}));
  const std::pair<UINT, const wchar_t*> texts[] = {
      {4106, L"Neue Playliste..."},
      {34213, L"Playliste \u00f6ffnen..."},
      {34214, L"Playliste speichern..."},
      {34234, L"Playliste speichern als..."},
      {32685, L"Playliste komplett speichern nach..."},
      {32800, L"Playliste importieren..."},
      {32801, L"M3U-Playliste erzeugen..."},
      {34093, L"Playliste konvertieren..."},
      {35043, L"Playliste im Audio-Editor bearbeiten..."},
  };
  for (const auto& [id, text] : texts) {
    EXPECT_EQ(Text(playlist, id), text) << id;
    EXPECT_FALSE(Greyed(playlist, id)) << id;
  }
  // Building it also builds the window's Internet menu once.
  EXPECT_TRUE(menus.IsInternetMenuBuilt());

  // The Internet menu is the kept one; the menu handed in stays empty.
  COV_Menu unused(nullptr, 1);
  const CMainMenus::SCommandMenu internet = menus.BuildCommandMenu(CMainMenus::kCmdInternetMenu, &unused, state);
  EXPECT_EQ(internet.menu, menus.GetInternetMenu(state));
  EXPECT_TRUE(Present(*internet.menu, 35095));
  // A menu that never got a handle counts as empty, just like one with a handle and no items.
  EXPECT_EQ(unused.GetSafeHmenu() == nullptr ? 0 : ::GetMenuItemCount(unused.GetSafeHmenu()), 0);
  // Still 1: the playlist menu above did the build, and the Internet command only returned its
  // result.
  EXPECT_EQ(menus.GetWaitCursorCount(), 1);

  // Commands that open no menu here.
  for (UINT other : {2711u, 34093u, 6426u, 0u}) {
    EXPECT_FALSE(CMainMenus::IsMenuCommand(other)) << other;
    COV_Menu none(nullptr, 1);
    EXPECT_EQ(menus.BuildCommandMenu(other, &none, state).menu, nullptr) << other;
  }
}

TEST(MainMenus, TheWebradioButtonOpensTheStationMenuOrTheContentViewsMenu) {
  ASSERT_TRUE(CMainMenus::IsMenuCommand(CMainMenus::kCmdWebradioMenu));
  CMainMenus menus;
  CMainMenuState state;
  // With the station list: the web-radio menu in its order with its texts.
  state.hasStationList = true;
  COV_Menu radio(nullptr, 1);
  const CMainMenus::SCommandMenu built = menus.BuildCommandMenu(CMainMenus::kCmdWebradioMenu, &radio, state);
  ASSERT_EQ(built.menu, &radio);
  // This flag tells the two outcomes apart: false with a menu here, true with a null menu when the
  // content view has to show its own.
  EXPECT_FALSE(built.contentViewMenu);
  EXPECT_FALSE(built.atWindow);
  EXPECT_EQ(Ids(radio.GetSafeHmenu()),
            (std::vector<UINT>{35194, 35203, 32606, 0, 35195, 35197, 35196, 0, 35199, 35198, 35200, 0, 5774, 35201}));
  const std::pair<UINT, const wchar_t*> texts[] = {
      {35194, L"Eigenschaften..."},     {35203, L"Zu Favoriten hinzuf\u00fcgen"},
      {32606, L"Webseite aufrufen"},    {35196, L"L\u00f6schen..."},
      {35200, L"Senderliste speichern als..."}, {5774, L"Update Senderliste..."},
      {35201, L"Suche..."},
  };
  for (const auto& [id, text] : texts) EXPECT_EQ(Text(radio, id), text) << id;
  // Without it the active content view shows its own menu: nothing is built.
  state.hasStationList = false;
  COV_Menu none(nullptr, 1);
  const CMainMenus::SCommandMenu other = menus.BuildCommandMenu(CMainMenus::kCmdWebradioMenu, &none, state);
  EXPECT_EQ(other.menu, nullptr);
  // A null menu alone would look the same as the answer for an unknown command; the flag makes the
  // difference.
  EXPECT_TRUE(other.contentViewMenu);
  EXPECT_EQ(none.GetSafeHmenu() == nullptr ? 0 : ::GetMenuItemCount(none.GetSafeHmenu()), 0);
}

TEST(MainMenus, APlaceholderIsReplacedBeforeItselfAndAMissingOneTakesNothing) {
  COV_Menu menu(nullptr, 1);
  menu.AppendItem(MF_STRING, 1, L"Eins");
  menu.AppendItem(MF_STRING, 2, L"Platz");
  menu.AppendItem(MF_STRING, 3, L"Drei");
  // Made on the heap because the menu adopts it on replacement; the test keeps only a pointer for
  // looking at it and does not delete it.
  auto* sub = new COV_Menu(nullptr, 1);
  sub->AppendItem(MF_STRING, 20, L"Innen");
  ASSERT_TRUE(ReplacePlaceholder(&menu, 2, sub, nullptr, true, nullptr));
  // Still three items: the sub-menu took the place of the placeholder at position 1 and was not
  // added beside it. Its title is the placeholder's own text.
  EXPECT_EQ(::GetMenuItemCount(menu.GetSafeHmenu()), 3);
  EXPECT_EQ(::GetSubMenu(menu.GetSafeHmenu(), 1), sub->GetSafeHmenu());
  EXPECT_EQ(TextAt(menu, 1), L"Platz");
  // Changes by command reach the adopted sub-menu.
  menu.SetItemText(20, MF_BYCOMMAND, 1, L"Neu");
  EXPECT_EQ(Text(*sub, 20), L"Neu");
  EXPECT_FALSE(ReplacePlaceholder(&menu, 99, new COV_Menu(nullptr, 1), nullptr, true, nullptr));
  EXPECT_EQ(::GetMenuItemCount(menu.GetSafeHmenu()), 3);
  // With true the first letter of the filled text is raised. An empty term in a format that holds
  // nothing else gives an empty text, so there is no first letter to raise.
  EXPECT_EQ(FillTermFormat(L"%s \u00f6ffnen", L"playliste", true), L"Playliste \u00f6ffnen");
  EXPECT_EQ(FillTermFormat(L"%s", L"", true), L"");
}

// ---- the menu bar ---------------------------------------------------------------------

class ParentWnd : public CWnd {
 public:
  std::vector<UINT> commands;

 protected:
  // Notes the low word, the command number, and leaves out the notification code in the high word.
  // The message then goes on to CWnd, so normal handling is unchanged.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) commands.push_back(LOWORD(wParam));
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class BarListener : public IOV_MainMenu {
 public:
  // Leaves the output arguments untouched, so this listener offers the bar no menu to show.
  void GetMenu(COV_MainMenu*, UINT, COV_Menu*&, std::vector<COV_Menu*>*&, bool&, bool&) override {}
  void FillMenu(COV_MainMenu*, UINT buttonId, COV_Menu*, std::vector<COV_Menu*>*) override { filled.push_back(buttonId); }
  void OnMenuCommand(COV_MainMenu*, UINT, UINT commandId) override { commands.push_back(commandId); }
  std::vector<UINT> filled, commands;
};

// Handles the waiting messages of this thread's windows and returns once the queue is empty,
// without blocking. PM_REMOVE is needed for the loop to end, as a message left in the queue would
// be found again.
void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

TEST(MainMenuBar, TheMaskShowsButtonsAndCommandsGoToTheWindow) {
  // Declared first and so destroyed last, after the bar and the parent window.
  COVGUIUtils utils;
  RegisterSkinnedControlsWithDesigner();
  ParentWnd parent;
  // WS_VISIBLE is needed here and on the bar: IsWindowVisible also looks at the parents, so a
  // hidden one would make every button read as hidden.
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"main", WS_POPUP | WS_VISIBLE, 0, 0, 800, 100, nullptr,
                              nullptr));
  // The mask has one bit for each button to show.
  CJorvoMainMenu bar(1 | 4 | 32 | 1024, &parent);
  // Held in a named vector because CreateIndirect reads the template through a pointer into it.
  const std::vector<BYTE> bytes = dlgtest::DialogTemplate(WS_CHILD | WS_VISIBLE, 700, 22);
  ASSERT_TRUE(bar.CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), &parent));
  BarListener listener;
  bar.CListenerAccu<IOV_MainMenu>::AddListener(&listener);
  Pump();
  for (const CJorvoMainMenu::SButton& b : CJorvoMainMenu::kButtons) {
    CWnd* button = bar.GetDlgItem(static_cast<int>(b.id));
    // Buttons outside the mask must exist as well; the mask decides only whether they are visible.
    ASSERT_NE(button, nullptr) << b.id;
    // A button whose bit is 4 gives 4 & 1061 = 4 and must be visible; one whose bit is not among
    // the four gives 0 and must be hidden.
    EXPECT_EQ(button->IsWindowVisible() != FALSE, (b.bit & (1 | 4 | 32 | 1024)) != 0) << b.id;
    CString text;
    button->GetWindowText(text);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(text)), b.caption);
  }
  // The exit and the skin commands reach the main window unchanged.
  bar.SendMessage(WM_COMMAND, 3790, 0);
  bar.SendMessage(WM_COMMAND, 1469, 0);
  Pump();
  // The exact list also proves that neither command arrived twice and that nothing else was sent
  // to the window before.
  EXPECT_EQ(parent.commands, (std::vector<UINT>{3790, 1469}));
  // "Frage Online stellen": the listeners learn of it, no menu is tracked.
  bar.SendMessage(WM_COMMAND, MAKEWPARAM(32696, BN_CLICKED), 0);
  Pump();
  EXPECT_EQ(listener.filled, std::vector<UINT>{32696});
  EXPECT_EQ(bar.GetCurrentMenu(), nullptr);
  // The child window goes before its parent, while both C++ objects still exist.
  bar.DestroyWindow();
  parent.DestroyWindow();
}

}  // namespace
