// The context menu "Files": command states from the selection, the menu
// built from its resources with the sub-menus attached in place of their
// placeholders, and the command table.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "appgui/JorvoMenu.h"
#include "appgui/KeyboardHandlerBase.h"
#include "platform/win32/user/Headless.h"
#include "media/FileInfo.h"
#include "platform/win32/user/Menu.h"
#include "views/ContextMenuResources.h"
#include "views/tests/ContentViewTestSupport.h"

namespace {

using namespace contentview_test;

// One line per item: text (or "-"), id, "[g]" grayed, "[d]" disabled,
// "[x]" checked; pop-ups as "text >" followed by their items indented.
void Dump(COV_Menu* menu, std::vector<std::wstring>& out, const std::wstring& indent = L"") {
  // Goes by position, because separators and pop-ups have no command id of their own to look them
  // up by. A null handle gives a count of -1, and the loop does not run.
  HMENU h = menu->GetSafeHmenu();
  for (int i = 0; i < ::GetMenuItemCount(h); ++i) {
    CString text;
    menu->GetItemText(static_cast<UINT>(i), text, MF_BYPOSITION);
    const UINT state = ::GetMenuState(h, static_cast<UINT>(i), MF_BYPOSITION);
    std::wstring line = indent;
    // Pop-ups must be sorted out before the id is read: GetMenuItemID gives -1 for them, which
    // would be printed as a huge number.
    if (COV_Menu* sub = content_view_menu::SubMenuAt(menu, i)) {
      line += std::wstring(static_cast<const wchar_t*>(text)) + L" >";
      out.push_back(line);
      // Each level adds two spaces, so an expected line also states how deep its item sits: "
      // Brenner 32792" is inside a pop-up of the top menu.
      Dump(sub, out, indent + L"  ");
      continue;
    }
    const UINT id = ::GetMenuItemID(h, i);
    // Id 0 is taken for a separator, and its state is not printed.
    if (id == 0) {
      out.push_back(indent + L"-");
      continue;
    }
    line += std::wstring(static_cast<const wchar_t*>(text)) + L" " + std::to_wstring(id);
    // Grayed wins over disabled, so an item with both bits gets a single mark. The checked mark is
    // independent and may follow either.
    if ((state & MF_GRAYED) == MF_GRAYED) line += L" [g]";
    else if (state & MF_DISABLED) line += L" [d]";
    if (state & MF_CHECKED) line += L" [x]";
    out.push_back(line);
  }
}

// The menu and its holders live only for this call; what is returned is text, so a test can
// compare builds after the menus are gone. The holder array must have kSubMenuHolderCount
// elements, as BuildContextMenu gets a bare pointer without a length. Each call builds anew from
// the view's current selection and the host's current answers.
std::vector<std::wstring> Build(FakeFilesView& view, int defaultState) {
  COV_Menu menu;
  std::vector<COV_Menu> holders(CContentView::kSubMenuHolderCount);
  view.BuildContextMenu(&menu, holders.data(), 0, 0, defaultState);
  std::vector<std::wstring> lines;
  Dump(&menu, lines);
  return lines;
}

// ---- command states from the selection ------------------------------------------------------

struct StateCase {
  // The selection is a function rather than a list, so records are created only when their case
  // runs and the view then owns them. setUp may be empty. expected names just the entries that
  // matter for the case; others are not checked.
  const char* name;
  std::function<std::vector<CFileInfo*>()> select;
  std::function<void(FakeHost&)> setUp;
  std::map<int, int32_t> expected;
};

// Differs from 0, so an entry that the selection enabled can be told from one left at the default.
constexpr int32_t D = 1;  // the caller's default state in the table
// The state value that takes an item out of the menu, where 0 enables it and 1 grays it.
constexpr int32_t R = 512;

// Many cases are best read against "one MP3 file": one property of the record or the host is
// changed, and the entries listed are those expected to react or to stay as they were.
TEST(ContextMenu, StatesFollowTheSelection) {
  const StateCase cases[] = {
      {"nothing selected", [] { return std::vector<CFileInfo*>{}; }, nullptr,
       {{36, 0}, {0, D}, {1, D}, {2, 0}, {3, D}, {4, 0}, {7, D}, {22, D}, {26, D}, {35, D}, {41, D}, {42, R},
        {55, D}, {68, D}, {69, D}, {56, R}, {59, R}, {43, D}}},
      {"only the parent entry", [] { return std::vector<CFileInfo*>{Parent()}; }, nullptr,
       {{0, D}, {1, D}, {3, D}, {7, D}, {8, D}, {26, D}, {27, D}, {19, D}, {22, D}, {41, D}, {36, R}, {4, 0},
        {2, 0}, {11, 0}, {31, 0}}},
      {"one MP3 file", [] { return std::vector<CFileInfo*>{Mp3()}; }, nullptr,
       {{0, 0}, {1, 0}, {3, 0}, {7, 0}, {8, 0}, {9, D}, {36, R}, {41, 0}, {42, R}, {45, 0}, {46, 0}, {47, 0},
        {51, R}, {52, 0}, {53, 0}, {62, 0}, {63, 0}, {64, 0}, {65, 0}, {69, 0}, {25, D}, {22, 0}, {48, 0},
        {49, D}}},
      {"one MP3 file without an external editor", [] { return std::vector<CFileInfo*>{Mp3()}; },
       [](FakeHost& h) { h.editor = false; }, {{8, D}, {52, 0}}},
      {"two MP3 files", [] { return std::vector<CFileInfo*>{Mp3(), Mp3(L"C:\\Musik\\Zwei.mp3")}; }, nullptr,
       {{10, D}, {25, D}, {37, D}, {52, D}, {11, D}, {45, 0}}},
      {"a picture", [] { return std::vector<CFileInfo*>{Picture()}; }, nullptr,
       {{10, 0}, {12, 0}, {17, 0}, {18, 0}, {37, 0}, {38, 0}, {55, 0}, {62, D}, {8, D}}},
      {"a video", [] { return std::vector<CFileInfo*>{Video()}; }, nullptr, {{9, 0}, {10, D}}},
      {"a folder", [] { return std::vector<CFileInfo*>{Folder()}; }, nullptr,
       {{22, 1}, {11, 0}, {31, 0}, {39, 0}, {66, D}, {69, D}}},
      {"a folder on a system with libraries", [] { return std::vector<CFileInfo*>{Folder()}; },
       [](FakeHost& h) { h.libraries = true; }, {{66, 0}}},
      {"a folder excluded from the library",
       [] {
         // With this flag entry 39 falls back from 0, as for the plain folder above, to the
         // default, while entry 31 stays enabled.
         CFileInfo* f = Folder();
         f->SetFolderFlagA(true);
         return std::vector<CFileInfo*>{f};
       },
       nullptr, {{39, D}, {31, 0}}},
      {"an audio-CD track", [] { return std::vector<CFileInfo*>{CDTrack()}; }, nullptr,
       {{22, 1}, {8, D}, {69, D}, {62, 0}}},
      {"a stream", [] { return std::vector<CFileInfo*>{Stream()}; }, nullptr,
       {{5, D}, {6, D}, {27, D}, {69, D}, {52, D}, {62, 0}}},
      {"a playlist", [] { return std::vector<CFileInfo*>{PlaylistFile()}; }, nullptr, {{25, 0}, {69, D}}},
      {"a part of a web-radio recording",
       [] {
         CFileInfo* r = Mp3(L"C:\\Aufnahmen\\Sendung.mp3\\Teil 1");
         // The record keeps its MP3 type; the kind flag alone is what takes entry 69 from 0 to the
         // default. Entry 52 stays enabled.
         r->SetKindFlags(CFileInfo::eKindRegion);
         return std::vector<CFileInfo*>{r};
       },
       nullptr, {{52, 0}, {19, D}, {26, D}, {27, D}, {69, D}}},
      {"a hidden file", [] { return std::vector<CFileInfo*>{Hidden(Mp3())}; }, nullptr, {{41, R}, {42, 0}}},
      {"a title locked for other users",
       [] {
         CFileInfo* r = Mp3();
         // Swaps the pair 48 and 49: the plain MP3 has 48 at 0 and 49 at the default, this one the
         // reverse.
         r->SetLibraryText(L"andere");
         return std::vector<CFileInfo*>{r};
       },
       nullptr, {{49, 0}, {48, D}}},
      {"without the per-user rights", [] { return std::vector<CFileInfo*>{Mp3()}; },
       [](FakeHost& h) { h.optionFlag8 = false; }, {{48, R}, {49, R}}},
      {"while hidden files are shown", [] { return std::vector<CFileInfo*>{Mp3()}; },
       [](FakeHost& h) { h.showingHidden = true; }, {{43, 8}}},
      {"with a bitmap on the clipboard and no mail", [] { return std::vector<CFileInfo*>{Mp3()}; },
       [](FakeHost& h) {
         // Entries 60 and 61 depend on the clipboard alone here, while the missing mail program
         // moves entry 22 from 0 to 1.
         h.clipboardBitmap = true;
         h.mail = false;
       },
       {{60, 0}, {61, 0}, {22, 1}}},
  };
  for (const StateCase& c : cases) {
    // A fresh host and view per case keep options and selection from leaking into the next one.
    // The host exists before the view and is set up before the states are asked.
    FakeHost host;
    // Calling an empty std::function would throw, and the cases with nullptr have no set-up.
    if (c.setUp) c.setUp(host);
    FakeFilesView view;
    view.Select(c.select());
    ContentViewCommandStates states;
    view.GetCommandStates(states, D);
    // Checked for every case, because entry 60 ignores the default: it is 0 with a bitmap on the
    // clipboard and 512 without, never D.
    EXPECT_EQ(states[60], host.clipboardBitmap ? 0 : R) << c.name;
    for (const auto& [entry, value] : c.expected) EXPECT_EQ(states[entry], value) << c.name << ", entry " << entry;
    // The selection is asked with flags 0.
    EXPECT_EQ(view.lastCollectFlags, 0) << c.name;
  }
}

// The video and the picture are selected on purpose: they enable entries 9 and 10, so the later
// 512 proves that the removal overrides a state the selection had granted.
TEST(ContextMenu, UnsupportedCommandsEndRemovedWhateverTheSelection) {
  FakeHost host;
  FakeFilesView view;
  view.Select({Video(), Picture(), Mp3()});
  ContentViewCommandStates states;
  view.GetCommandStates(states, 0);
  EXPECT_EQ(states[9], 0);
  EXPECT_EQ(states[10], 0);
  view.RemoveUnsupportedCommands(states);
  for (int entry : {24, 21, 12, 18, 51, 53, 67, 10, 29, 30, 19, 20, 33, 17, 37, 38, 9, 55, 63})
    EXPECT_EQ(states[entry], R) << entry;
  // An entry outside the list keeps its state, so the removal does not simply clear the whole
  // table.
  EXPECT_EQ(states[0], 0);
}

// ---- the menu --------------------------------------------------------------------------------

bool Contains(const std::vector<std::wstring>& lines, const std::wstring& line) {
  // Compares whole lines, with indent and marks: "Kopieren 57634" is not found if the menu has
  // "Kopieren 57634 [g]".
  for (const auto& l : lines)
    if (l == line) return true;
  return false;
}
// Finds an id whatever its text, indent or marks. The leading space keeps 2712 from matching
// inside 32712; the id must end the line or be followed by a mark, as in "Kopieren 57634 [g]".
// Pop-up lines carry no id and are not found this way.
bool MentionsId(const std::vector<std::wstring>& lines, UINT id) {
  const std::wstring tail = L" " + std::to_wstring(id);
  for (const auto& l : lines)
    if (l.size() >= tail.size() && (l.compare(l.size() - tail.size(), tail.size(), tail) == 0 ||
                                    l.find(tail + L" [") != std::wstring::npos))
      return true;
  return false;
}

// Compares the complete dump, so a changed order, a stray separator, a leftover placeholder or a
// different mark fails it. A change to the menu resources or their texts has to be repeated here.
TEST(ContextMenu, TheMenuOfOneMp3FileWithItsSubMenusInPlace) {
  FakeHost host;
  FakeFilesView view;
  view.Select({Mp3()});
  const std::vector<std::wstring> expected = {
      L"Album online abfragen / senden (freeDB) >",
      L"  Album- oder CD-Titel-Info online suchen (freeDB)... 32602",
      L"  CD-Titel-Info an freeDB \u00fcbermitteln... 34057",
      L"Cover suchen... 32901",
      L"&\u00c4hnliche Titel >",
      L"  Titel nach \u00c4hnlichkeit sortieren 32785",
      L"  -",
      L"  Aktuelle Titelauswahl analysieren 32832",
      L"  Musiksammlung analysieren 32840",
      L"Titel von \u00c4hnlichkeitsanalyse ausschlie\u00dfen 32831",
      L"-",
      L"Titel schneiden 35221",
      L"Titel im externen Editor bearbeiten 32859",
      L"-",
      L"K\u00fcnstlernamen korrigieren... 32667",
      L"Mehrfach umbenennen... 32579",
      L"Doppelte Titel suchen... 32802",
      L"Titel-Info aufr\u00e4umen >",
      L"  Titel-Info aus Dateinamen erstellen... 32707",
      L"  Titel-Info abgleichen 32582",
      L"  Titel-Info suchen und ersetzen... 32720",
      L"  Titel automatisch durchnummerieren... 6531",
      L"-",
      L"Senden an >",
      L"  Brenner 32792",
      L"  E-Mail-Empf\u00e4nger... 32905",
      L"&Playliste >",
      L"  Automatische Playliste erzeugen... 7037",
      L"iTunes >",
      L"  Markierte Titel an iTunes senden... 32799",
      L"  Markierte Titel als Klingelton an iTunes senden... 32800",
      L"-",
      L"Konvertieren >",
      L"  Markierte konvertieren... 35023",
      L"  Alle konvertieren... 35024",
      L"Umbenennen 35022",
      L"L\u00f6schen 57632",
      L"Ausblenden 32735",
      L"-",
      L"Alles markieren 57642",
      L"Kopieren 57634",
      L"Ausschneiden 57635",
      L"Einf\u00fcgen 57637",
      L"In Ordner kopieren... 35228",
      L"-",
      L"Playliste in Explorer anzeigen... 35136 [g]",
      L"Dateispeicherort \u00f6ffnen... 32599",
      L"Im Dateimanager \u00f6ffnen 34238",
      L"-",
      L"Datenbank >",
      L"  In Datenbank \u00fcbernehmen 34075 [g]",
      L"  CD-Inhalt in Datenbank \u00fcbernehmen 34091 [g]",
      L"  Ordner aus Datenbank ausschlie\u00dfen 32635 [g]",
      L"  -",
      L"  F\u00fcr andere Nutzer sperren 32669",
      L"  F\u00fcr alle Nutzer freigeben 32670 [g]",
      L"-",
      L"&Eigenschaften (Titel-Info) bearbeiten... 32889",
  };
  // With the default 1, commands that do not fit an MP3 file stay in the list with "[g]" instead
  // of vanishing, which makes their places visible too.
  EXPECT_EQ(Build(view, 1), expected);
}

// Builds twice from the same empty selection and changes only the default state, 1 and then 512,
// so any difference between the two dumps comes from that default.
TEST(ContextMenu, WithNothingSelectedTheMenuOffersNewAndTheSelectionCommandsTakeTheDefault) {
  FakeHost host;
  FakeFilesView view;
  const auto grayed = Build(view, 1);
  EXPECT_TRUE(Contains(grayed, L"Neu >"));
  EXPECT_TRUE(Contains(grayed, L"  Neuer Ordner 35039"));
  for (const wchar_t* line : {L"Kopieren 57634 [g]", L"Ausschneiden 57635 [g]", L"L\u00f6schen 57632 [g]",
                              L"Umbenennen 35022 [g]", L"Einf\u00fcgen 57637", L"Alles markieren 57642"})
    EXPECT_TRUE(Contains(grayed, line)) << static_cast<const char*>(CStringA(line));
  // With the default "removed" they are gone.
  const auto removed = Build(view, 512);
  // The "Neu" pop-up and paste do not follow the default: they are present in both builds.
  EXPECT_TRUE(Contains(removed, L"Neu >"));
  // Searches by id, not by line, so an item that was merely grayed instead of removed would be
  // noticed as well.
  for (UINT id : {57634u, 57635u, 57632u, 35022u, 32889u}) EXPECT_FALSE(MentionsId(removed, id)) << id;
  EXPECT_TRUE(MentionsId(removed, 57637));
}

// The parent entry is no file to work on, so the file commands look as if nothing were selected.
// The difference is "Neu", which is offered only without it.
TEST(ContextMenu, OnlyTheParentEntryLeavesTheFileCommandsAtTheDefault) {
  FakeHost host;
  FakeFilesView view;
  view.Select({Parent()});
  const auto lines = Build(view, 1);
  for (const wchar_t* line : {L"Kopieren 57634 [g]", L"Ausschneiden 57635 [g]", L"L\u00f6schen 57632 [g]",
                              L"Umbenennen 35022 [g]", L"&Eigenschaften (Titel-Info) bearbeiten... 32889 [g]"})
    EXPECT_TRUE(Contains(lines, line)) << static_cast<const char*>(CStringA(line));
  EXPECT_FALSE(Contains(lines, L"Neu >"));
}

TEST(ContextMenu, ASubMenuWithoutItemsLeavesNoEmptyPopUp) {
  FakeHost host;
  // Both resources load without items, while the state entries stay as usual; only the missing
  // content can be the reason for the pop-ups to go.
  host.emptyResources = {{views::IDR_MENU_CONVERT, 1}, {views::IDR_MENU_ITUNES, 1}};
  FakeFilesView view;
  view.Select({Mp3()});
  const auto lines = Build(view, 0);
  EXPECT_FALSE(Contains(lines, L"Konvertieren >"));
  EXPECT_FALSE(Contains(lines, L"iTunes >"));
  // No plain item with one of these ids may stay behind where the pop-ups are missing.
  EXPECT_FALSE(MentionsId(lines, 32637));
  EXPECT_FALSE(MentionsId(lines, 35302));
  // A sub-menu that does have items must survive the clean-up of the empty ones.
  EXPECT_TRUE(Contains(lines, L"Senden an >"));
}

// The folder flag, the missing option and the default 512 together strip the database sub-menu
// down to a single command, which is then expected in the top menu itself, without an indent.
TEST(ContextMenu, ADatabaseSubMenuWithOneItemLeftBecomesThatItem) {
  FakeHost host;
  host.optionFlag8 = false;  // no per-user rights
  FakeFilesView view;
  CFileInfo* folder = Folder();
  folder->SetFolderFlagA(true);  // already excluded from the library
  view.Select({folder});
  const auto lines = Build(view, 512);
  EXPECT_FALSE(Contains(lines, L"Datenbank >"));
  EXPECT_TRUE(Contains(lines, L"In Datenbank \u00fcbernehmen 34075"));
  // It stands where the placeholder stood: just before the properties.
  auto at = std::find(lines.begin(), lines.end(), L"In Datenbank \u00fcbernehmen 34075");
  // The order of these checks matters: each one proves that the next step of the iterator stays
  // within the list, and a failing ASSERT leaves the test before the end is dereferenced.
  ASSERT_NE(at, lines.end());
  ASSERT_NE(at + 1, lines.end());
  ASSERT_NE(at + 2, lines.end());
  // Two lines on, because one more line lies between the command and the properties; that line is
  // not checked.
  EXPECT_EQ(*(at + 2), L"&Eigenschaften (Titel-Info) bearbeiten... 32889");
  // With no item at all the placeholder only goes.
  FakeFilesView none;
  // The host still has optionFlag8 off, so the two per-user entries are removed for this MP3 as
  // well and nothing is left of the sub-menu.
  none.Select({Mp3()});
  EXPECT_FALSE(MentionsId(Build(none, 512), 35295));
}

// Builds with the default 0, where untouched commands would appear enabled. An id that is missing
// here was therefore removed, not just left at a default that hides it.
TEST(ContextMenu, NetworkPathsVideoCuttingAndThumbnailsNeverAppearInTheFileView) {
  FakeHost host;
  FakeFilesView view;
  view.Select({Video(), Picture(), Folder()});
  const auto lines = Build(view, 0);
  for (UINT id : {40318u, 40319u, 40320u, 40321u, 32621u, 32631u, 35277u, 32622u, 32611u, 34288u, 35171u, 32633u,
                  35168u, 32639u, 32719u, 32686u, 35250u, 35251u, 32810u, 32812u, 32813u, 32784u})
    EXPECT_FALSE(MentionsId(lines, id)) << id;
}

TEST(ContextMenu, TheDeviceAndPlaylistMenusAreAttachedInPlaceAndRefreshedEveryTime) {
  FakeHost host;
  // The item text and its target differ, so the checks on the hand-over below can tell which of
  // the two was passed on.
  host.navigation[EContentViewNavigationMenu::ePortableDevices] = {3950, {{L"Player Eins", L"WPD: Player Eins"}}};
  host.navigation[EContentViewNavigationMenu::eMyPlaylists] = {3730, {{L"Party.m3u", L"C:\\Listen\\Party.m3u"}}};
  FakeFilesView view;
  view.Select({Mp3()});
  const auto lines = Build(view, 0);
  const std::vector<std::wstring> send = {L"Senden an >", L"  Brenner 32792", L"  Portablen Player >",
                                          L"    Player Eins 3950", L"  E-Mail-Empf\u00e4nger... 32905"};
  auto at = std::find(lines.begin(), lines.end(), send[0]);
  ASSERT_NE(at, lines.end());
  // Compares five lines in a row, which fixes the place of the device pop-up between its
  // neighbours and the depth of its item.
  EXPECT_EQ(std::vector<std::wstring>(at, at + 5), send);
  EXPECT_TRUE(Contains(lines, L"  Titel auf Playliste setzen >"));
  EXPECT_TRUE(Contains(lines, L"    Party.m3u 3730"));
  Build(view, 0);
  auto* devices = dynamic_cast<FakeNavigationMenu*>(view.GetNavigationMenu(EContentViewNavigationMenu::ePortableDevices));
  ASSERT_NE(devices, nullptr);
  // Two builds, two refreshes. The menu object is the same both times, so its Refresh has to drop
  // the old items before adding them again.
  EXPECT_EQ(devices->refreshes, 2);
  EXPECT_EQ(host.navigationMade, 2);  // made once each, kept
  // Choosing a playlist transfers the selection there and drops the menu.
  EXPECT_EQ(view.OnCommand(3730), 1);
  ASSERT_EQ(host.handOvers.size(), 1u);
  EXPECT_EQ(host.handOvers[0].what, EContentViewHandOver::eTransfer);
  EXPECT_EQ(host.handOvers[0].target, L"C:\\Listen\\Party.m3u");
  EXPECT_FALSE(host.handOvers[0].move);
  EXPECT_FALSE(host.handOvers[0].ask);
  // The view has let go of its playlist menu, and the count of living menus falls from 2 to 1. The
  // device menu is kept, which is why its item can still be chosen below.
  EXPECT_EQ(view.GetNavigationMenu(EContentViewNavigationMenu::eMyPlaylists), nullptr);
  EXPECT_EQ(host.navigationAlive, 1);
  // A device item sends the selection to that device.
  EXPECT_EQ(view.OnCommand(3950), 1);
  ASSERT_EQ(host.handOvers.size(), 2u);
  EXPECT_EQ(host.handOvers[1].what, EContentViewHandOver::eSendToDevice);
  // The target is the second text of the pair, not the "Player Eins" shown in the menu.
  EXPECT_EQ(host.handOvers[1].target, L"WPD: Player Eins");
}

// Libraries are switched on from the start, so in the first build the library pop-up can only be
// absent because the host has no such menu to give.
TEST(ContextMenu, WithoutNavigationMenusTheirPlaceholdersGo) {
  FakeHost host;
  host.libraries = true;
  FakeFilesView view;
  view.Select({Folder()});
  const auto lines = Build(view, 0);
  for (UINT id : {32825u, 32811u, 35244u}) EXPECT_FALSE(MentionsId(lines, id)) << id;
  EXPECT_FALSE(Contains(lines, L"In Bibliothek aufnehmen >"));
  // The library menu is attached only for folders on a system with
  // libraries (or when the caller's default state is "enabled").
  host.navigation[EContentViewNavigationMenu::eLibraries] = {3921, {{L"Musik", L"C:\\Bibliotheken\\Musik"}}};
  // The same view finds the menu that was configured after its first build, so an earlier null
  // must not be remembered as final.
  const auto folderLines = Build(view, 1);
  EXPECT_TRUE(Contains(folderLines, L"In Bibliothek aufnehmen >"));
  EXPECT_TRUE(Contains(folderLines, L"  Musik 3921"));
  FakeFilesView files;
  files.Select({Mp3()});
  // The default must not be 0 here, since that would attach the library menu for an MP3 file too.
  EXPECT_FALSE(Contains(Build(files, 1), L"In Bibliothek aufnehmen >"));
  // A library item adds the first selected folder to that library.
  EXPECT_EQ(view.OnCommand(3921), 1);
  ASSERT_EQ(host.handOvers.size(), 1u);
  EXPECT_EQ(host.handOvers[0].what, EContentViewHandOver::eAddToLibrary);
  EXPECT_EQ(host.handOvers[0].target, L"C:\\Bibliotheken\\Musik");
  EXPECT_EQ(host.handOvers[0].paths, (std::vector<std::wstring>{L"C:\\Musik\\Alben\\"}));
  // Outside the library menu's items nothing happens.
  EXPECT_EQ(view.OnCommand(3925), 1);
  // 3925 lies beyond the only item, 3921, so the menu gives an empty target. The command still
  // counts as taken, but nothing is handed over.
  EXPECT_EQ(host.handOvers.size(), 1u);
}

// The command id is 32840 in both states; only the text follows the running analysis, so the test
// has to compare whole lines.
TEST(ContextMenu, TheAnalysisEntryNamesWhatItWillDo) {
  FakeHost host;
  host.analysing = true;
  FakeFilesView view;
  view.Select({Mp3()});
  const auto lines = Build(view, 0);
  EXPECT_TRUE(Contains(lines, L"  Analyse anhalten 32840"));
  EXPECT_FALSE(Contains(lines, L"  Musiksammlung analysieren 32840"));
}

TEST(ContextMenu, ShowingTheMenuTracksTheBuiltMenuAndRunsTheChosenCommand) {
  FakeHost host;
  host.copyDestination = L"C:\\Ziel\\";
  host.copyMove = true;
  FakeFilesView view;
  view.Select({Mp3()});
  std::vector<std::wstring> tracked;
  // Dumps the menu from inside the tracking call, which is where the test gets hold of the menu
  // that ShowContextMenu builds.
  view.onTrack = [&](COV_Menu* menu) { Dump(menu, tracked); };
  // The answer is run as the chosen command: 35228 asks the host for a destination, and the path
  // and move flag set above must arrive unchanged in the hand-over.
  view.trackAnswer = 35228;
  view.ShowContextMenu(5, 5, nullptr, 1);
  EXPECT_TRUE(Contains(tracked, L"In Ordner kopieren... 35228"));
  ASSERT_EQ(host.handOvers.size(), 1u);
  EXPECT_EQ(host.handOvers[0].what, EContentViewHandOver::eTransfer);
  EXPECT_EQ(host.handOvers[0].target, L"C:\\Ziel\\");
  EXPECT_TRUE(host.handOvers[0].move);
  EXPECT_FALSE(host.handOvers[0].ask);
}

// Commands are sent straight to OnCommand without a menu. The hand-over log keeps growing through
// the test, so each step checks the total as well as the new entry.
TEST(ContextMenu, DeleteTakesTheShiftKeyAndTheLastPlaylistTakesTheSelection) {
  FakeHost host;
  FakeFilesView view;
  view.Select({Mp3()});
  host.shift = true;
  EXPECT_EQ(view.OnCommand(57632), 1);
  ASSERT_EQ(host.handOvers.size(), 1u);
  EXPECT_EQ(host.handOvers[0].what, EContentViewHandOver::eDelete);
  // For a deletion the move field carries the state of the shift key, true here and false for the
  // second call.
  EXPECT_TRUE(host.handOvers[0].move);
  host.shift = false;
  EXPECT_EQ(view.OnCommand(57632), 1);
  EXPECT_FALSE(host.handOvers[1].move);
  // Without a last playlist nothing is transferred, but the command is taken.
  EXPECT_EQ(view.OnCommand(3238), 1);
  // The count stays at 2, which shows that the command answered 1 without handing anything over.
  EXPECT_EQ(host.handOvers.size(), 2u);
  host.lastPlaylist = L"C:\\Listen\\Zuletzt.m3u";
  EXPECT_EQ(view.OnCommand(3238), 1);
  ASSERT_EQ(host.handOvers.size(), 3u);
  EXPECT_EQ(host.handOvers[2].target, L"C:\\Listen\\Zuletzt.m3u");
  EXPECT_EQ(view.OnCommand(57642), 1);
  EXPECT_EQ(view.OnCommand(6454), 1);
  // Neither of the last two commands may add a hand-over, although both are taken.
  EXPECT_EQ(host.handOvers.size(), 3u);
}

TEST(ContextMenu, AKeyboardHandlerViewAddsShortcutTextsToTheMenuAndEveryAttachedSubMenu) {
  // The view is its own keyboard handler, so no window or dialog is needed to find one.
  class HandlerView : public FakeFilesView, public CKeyboardHandlerBase {};
  FakeHost host;
  HandlerView view;
  view.Select({Mp3()});
  // Does not use Build, because the pointers in shortcutCalls are compared with the attached
  // sub-menus, so the menu and its holders have to stay alive until the end.
  COV_Menu menu;
  std::vector<COV_Menu> holders(CContentView::kSubMenuHolderCount);
  view.BuildContextMenu(&menu, holders.data(), 0, 0, 1);
  // A set, since only membership counts: a menu that gets its texts twice does not fail the test.
  std::set<COV_Menu*> menus;
  for (const auto& [handler, target] : host.shortcutCalls) {
    EXPECT_EQ(handler, static_cast<CKeyboardHandlerBase*>(&view));
    menus.insert(target);
  }
  EXPECT_TRUE(menus.count(&menu));
  for (COV_Menu* sub : menu.GetSubMenus()) EXPECT_TRUE(menus.count(sub)) << "a sub-menu without shortcut texts";
}

// The owner of a tracked menu plays the user from WM_ENTERIDLE, one step
// each time the menu loop's queue runs dry; owner-drawn items are measured
// and painted by the skinned menu.
class MenuOwner : public CWnd {
 public:
  // Played from the front, one per WM_ENTERIDLE. They must be filled before the menu is shown,
  // because the menu loop does not return to the test until the menu closes.
  std::deque<std::function<void()>> steps;
  bool ranOut = false;
  std::vector<UINT> opened;  // observer notifications

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_ENTERIDLE) {
      // Without steps left the menu would wait for input forever, so it is closed from here.
      // ranOut tells the test that the scripted keys did not close it.
      if (steps.empty()) {
        ranOut = true;
        ::EndMenu();
      } else {
        // The step is taken out of the queue before it runs, so if it leads to another
        // WM_ENTERIDLE, the next step is already in front.
        auto step = std::move(steps.front());
        steps.pop_front();
        step();
      }
      return 0;
    }
    // Both owner-draw messages are offered to the skinned menu first; one it does not take falls
    // through to CWnd.
    if (message == WM_MEASUREITEM && COV_Menu::RouteMeasureItem(this, reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)))
      return TRUE;
    if (message == WM_DRAWITEM && COV_Menu::RouteDrawItem(this, reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)))
      return TRUE;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Logs the notifications as numbers in one list, so a single comparison checks both that they came
// and in which order. The creation entry also carries the opening command, added to 100.
class ObservingOwner : public MenuOwner, public IOVJorvoMenuListener {
 public:
  void OnMenuCreated(COVJorvoMenu* menu) override { opened.push_back(100 + menu->GetOpeningCommand()); }
  void OnMenuDestroyed(COVJorvoMenu*) override { opened.push_back(3); }
  void OnMenuOpening(COVJorvoMenu*) override { opened.push_back(2); }
};

// Injects a full key stroke, down and then up, into the headless backend; it has no effect on a
// real keyboard.
void Press(UINT vk) {
  sonvera::win32::user::headless::Key(vk, true);
  sonvera::win32::user::headless::Key(vk, false);
}

TEST(ContextMenu, ARealMenuLoopChoosesByKeyboardAndEscapeDismisses) {
  FakeHost host;
  ObservingOwner owner;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), L"Liste", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                             nullptr, nullptr));
  ::SetFocus(owner.GetSafeHwnd());
  FakeFilesView view;
  // Sends TrackContextMenu to the real implementation, so trackAnswer and onTrack play no part and
  // the result comes from the injected keys.
  view.realTracking = true;
  CFileInfo* titled = Mp3();
  titled->SetAlbum(L"Blau");
  view.Select({titled});
  std::vector<int> log;
  class Listener : public IListenerContentViewMenu {
   public:
    std::vector<UINT> ids;
    // Answers 0 for not taken, so it only records which ids get as far as the listeners.
    int OnContentViewCommand(UINT id, CContentView*) override {
      ids.push_back(id);
      return 0;
    }
  } listener;
  view.AddMenuListener(&listener);

  // Escape: the dismissed menu gives 0 to the listeners.
  owner.steps = {[] { Press(VK_DOWN); }, [] { Press(VK_ESCAPE); }};
  // The call returns only after the menu has closed, so the log and the flags can be checked right
  // away.
  view.ShowContextMenu(20, 20, &owner, 1);
  // Proves that Escape closed the menu, not the emergency exit in WindowProc.
  EXPECT_FALSE(owner.ranOut);
  EXPECT_EQ(listener.ids, (std::vector<UINT>{0u}));
  EXPECT_FALSE(view.IsContextMenuOpen());
  // The parent heard of the menu 2712 being made, opened and destroyed.
  EXPECT_EQ(owner.opened, (std::vector<UINT>{100 + IDM_FILES_MENU_OPENING, 2, 3}));

  // Down twice reaches "Cover suchen..." (the first entry is the album
  // lookup's pop-up); Enter chooses it and the view runs the cover lookup.
  owner.steps = {[] { Press(VK_DOWN); }, [] { Press(VK_DOWN); }, [] { Press(VK_RETURN); }};
  view.ShowContextMenu(20, 20, &owner, 1);
  // ranOut is not reset between the two runs, which works because the first check has shown it to
  // be false.
  EXPECT_FALSE(owner.ranOut);
  EXPECT_EQ(host.coverDialogs, (std::vector<std::pair<std::wstring, bool>>{{L"C:\\Musik\\Lied.mp3", false}}));
  // Still the single 0 from the dismissed menu: the view took the cover command itself, so it was
  // not passed on to the listener.
  EXPECT_EQ(listener.ids.size(), 1u);
  owner.DestroyWindow();
}

}  // namespace
