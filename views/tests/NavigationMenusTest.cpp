// The navigation menus of the files context menu: their items (texts, ids,
// states) from the installed sources, their targets, and a chosen item
// reaching its target through the view that embeds the menu.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/user/Menu.h"
#include "views/NavigationMenus.h"
#include "views/tests/ContentViewTestSupport.h"

namespace {

using namespace contentview_test;
using OvOSAL::OvString;

class FakeSources : public INavigationMenuSources {
 public:
  FakeSources() { m_before = SetNavigationMenuSources(this); }
  ~FakeSources() override { SetNavigationMenuSources(m_before); }

  // Notes each limit asked for, so a test can check both the value and the number of queries. The
  // size is compared before a row is added, so a limit of 50 on sixty playlists gives 50 rows and
  // a limit of 0 gives none.
  std::vector<OvString> QueryPlaylists(int limit) override {
    limits.push_back(limit);
    std::vector<OvString> rows;
    for (const std::wstring& p : playlists) {
      if (static_cast<int>(rows.size()) == limit) break;
      rows.emplace_back(p.c_str());
    }
    return rows;
  }
  std::vector<Library> GetLibraries() override {
    // Counted here because the menu's content alone cannot show whether a second Refresh read the
    // list again and ignored it.
    ++libraryReads;
    std::vector<Library> out;
    for (const auto& [name, folder] : libraries) out.push_back({OvString(name.c_str()), OvString(folder.c_str())});
    return out;
  }
  std::vector<OvString> GetDevices() override {
    std::vector<OvString> out;
    for (const std::wstring& d : devices) out.emplace_back(d.c_str());
    return out;
  }

  // Plain lists that the tests fill. They are converted anew on each query, so a change between
  // two Refresh calls is seen by whichever menu asks again.
  std::vector<std::wstring> playlists, devices;
  std::vector<std::pair<std::wstring, std::wstring>> libraries;
  std::vector<int> limits;
  int libraryReads = 0;

 private:
  INavigationMenuSources* m_before = nullptr;
};

// The host of the program's kind: the real navigation menus.
class MenuHost : public FakeHost {
 public:
  // Passes the kind to the same factory the other tests call directly, so a view under this host
  // embeds real menus that read from FakeSources.
  IContentViewNavigationMenu* CreateNavigationMenu(EContentViewNavigationMenu kind) override {
    ++made;
    return CreateContentViewNavigationMenu(kind);
  }
  int made = 0;
};

// "text id" per item, "-" for a separator, " [g]" / " [d]" for grayed or
// disabled items.
std::vector<std::wstring> Items(COV_Menu* menu) {
  std::vector<std::wstring> out;
  // Reads the items back from the menu handle rather than from the navigation menu object, so the
  // comparison covers what a user would be shown.
  HMENU h = menu->GetSafeHmenu();
  for (int i = 0; i < ::GetMenuItemCount(h); ++i) {
    const UINT id = ::GetMenuItemID(h, i);
    // A separator has no command and reports id 0, so it is written as "-" without text or state.
    if (id == 0) {
      out.push_back(L"-");
      continue;
    }
    CString text;
    menu->GetItemText(static_cast<UINT>(i), text, MF_BYPOSITION);
    std::wstring line = std::wstring(static_cast<const wchar_t*>(text)) + L" " + std::to_wstring(id);
    const UINT state = ::GetMenuState(h, static_cast<UINT>(i), MF_BYPOSITION);
    // Grayed is tested first and ends the choice, so an item with both bits set is written with "
    // [g]" alone.
    if ((state & MF_GRAYED) == MF_GRAYED) line += L" [g]";
    else if (state & MF_DISABLED) line += L" [d]";
    out.push_back(line);
  }
  return out;
}

// Numbers start at 1: prefix "Player ", an empty suffix and a count of 25 give "Player 1" to
// "Player 25". A count of 0 gives an empty list.
std::vector<std::wstring> Numbered(const std::wstring& prefix, const std::wstring& suffix, int count) {
  std::vector<std::wstring> out;
  for (int i = 0; i < count; ++i) out.push_back(prefix + std::to_wstring(i + 1) + suffix);
  return out;
}

// The expected form of Items() for a run of entries. Texts count from 1 but ids from firstId, so
// entry n has id firstId + n - 1: 49 entries from 3730 end with "Liste49.m3u 3778".
std::vector<std::wstring> NumberedItems(const std::wstring& prefix, const std::wstring& suffix, int count,
                                        UINT firstId) {
  std::vector<std::wstring> out;
  for (int i = 0; i < count; ++i)
    out.push_back(prefix + std::to_wstring(i + 1) + suffix + L" " + std::to_wstring(firstId + i));
  return out;
}

struct MenuCase {
  const char* name;
  EContentViewNavigationMenu kind;
  // May be null for a case that needs no preparation; the sources are then empty and the host
  // keeps its defaults.
  std::function<void(FakeSources&, FakeHost&)> setUp;
  std::vector<std::wstring> items;
  // id -> expected target ("" for none)
  std::vector<std::pair<UINT, std::wstring>> targets;
};

TEST(NavigationMenus, ItemsAndTargetsFollowTheSources) {
  // Sixty paths, more than both the 50 rows the menu asks for and the 49 it shows, so the two
  // limits can be told apart.
  const std::vector<std::wstring> fiftyNine = Numbered(L"C:\\Listen\\Liste", L".m3u", 60);
  std::vector<std::wstring> fortyNineItems = NumberedItems(L"Liste", L".m3u", 49, 3730);
  // The entry for the last playlist has an id of its own, 3238, outside the run that starts at
  // 3730. The numbered playlists therefore keep their ids whether it is present or not.
  std::vector<std::wstring> withLast = {L"Zuletzt ge\u00f6ffnete Playliste 3238", L"-"};
  withLast.insert(withLast.end(), fortyNineItems.begin(), fortyNineItems.end());
  std::vector<std::pair<std::wstring, std::wstring>> twelveLibraries;
  for (int i = 0; i < 12; ++i)
    twelveLibraries.emplace_back(L"Bibliothek " + std::to_wstring(i + 1), L"C:\\Bib\\" + std::to_wstring(i + 1));

  // Ids run from 3730 for playlists, 3921 for libraries and 3950 for devices. Most cases also ask
  // for the id just past the last entry, which must give an empty target and not a neighbour's.
  const MenuCase cases[] = {
      {"two playlists without a last playlist", EContentViewNavigationMenu::eMyPlaylists,
       [](FakeSources& s, FakeHost&) { s.playlists = {L"C:\\Listen\\Party.m3u", L"D:/Andere/Ruhig.pls"}; },
       {L"Party.m3u 3730", L"Ruhig.pls 3731"},
       {{3730, L"C:\\Listen\\Party.m3u"}, {3731, L"D:/Andere/Ruhig.pls"}, {3732, L""}, {3238, L""}, {3729, L""}}},
      {"the last playlist comes first, then a separator", EContentViewNavigationMenu::eMyPlaylists,
       [](FakeSources& s, FakeHost& h) {
         s.playlists = {L"C:\\Listen\\Party.m3u"};
         h.lastPlaylist = L"C:\\Zuletzt.m3u";
       },
       {L"Zuletzt ge\u00f6ffnete Playliste 3238", L"-", L"Party.m3u 3730"},
       {{3730, L"C:\\Listen\\Party.m3u"}, {3238, L""}}},
      {"sixty playlists: the first 49 of the query", EContentViewNavigationMenu::eMyPlaylists,
       [&](FakeSources& s, FakeHost& h) {
         // The query returns Liste1 to Liste50, but the menu ends with Liste49 at 3778. The
         // fiftieth row gets neither an item nor a target, so 3779 stays empty.
         s.playlists = fiftyNine;
         h.lastPlaylist = L"C:\\Zuletzt.m3u";
       },
       withLast,
       {{3778, L"C:\\Listen\\Liste49.m3u"}, {3779, L""}}},
      {"no playlists at all", EContentViewNavigationMenu::eMyPlaylists, nullptr, {}, {{3730, L""}}},
      {"twelve libraries: nine are offered", EContentViewNavigationMenu::eLibraries,
       [&](FakeSources& s, FakeHost&) { s.libraries = twelveLibraries; },
       NumberedItems(L"Bibliothek ", L"", 9, 3921),
       {{3921, L"C:\\Bib\\1"}, {3929, L"C:\\Bib\\9"}, {3930, L""}}},
      {"device names lose their WPD and WMD prefixes", EContentViewNavigationMenu::ePortableDevices,
       [](FakeSources& s, FakeHost&) {
         // The character after the colon goes with the prefix, be it a blank or an underscore,
         // while other prefixes such as "Kamera:" stay. A bare "WPD:" leaves an empty text, hence
         // the expected " 3954". Targets keep the full device name, since only the shown text is
         // shortened.
         s.devices = {L"WPD: Player Eins", L"WMD:_Zwei", L"Kamera: Drei", L"USB-Stick", L"WPD:"};
       },
       {L"Player Eins 3950", L"Zwei 3951", L"Kamera: Drei 3952", L"USB-Stick 3953", L" 3954"},
       {{3950, L"WPD: Player Eins"}, {3951, L"WMD:_Zwei"}, {3953, L"USB-Stick"}, {3955, L""}}},
      {"no device connected", EContentViewNavigationMenu::ePortableDevices, nullptr,
       {L"Kein portables Ger\u00e4t vorhanden! 3950"}, {{3950, L""}}},
      {"twenty-five devices: nineteen are listed", EContentViewNavigationMenu::ePortableDevices,
       [](FakeSources& s, FakeHost&) { s.devices = Numbered(L"Player ", L"", 25); },
       NumberedItems(L"Player ", L"", 19, 3950), {{3968, L"Player 19"}, {3969, L""}}},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.name);
    // New for each case and declared before the menu is made, so no playlist, device or recorded
    // limit carries over from the case before.
    FakeSources sources;
    MenuHost host;
    // Calling an empty std::function throws, so cases with a null setUp skip it.
    if (c.setUp) c.setUp(sources, host);
    IContentViewNavigationMenu* menu = CreateContentViewNavigationMenu(c.kind);
    ASSERT_NE(menu, nullptr);
    menu->Refresh();
    EXPECT_EQ(Items(menu->GetMenu()), c.items);
    for (const auto& [id, target] : c.targets)
      EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(menu->GetTarget(id))), target) << id;
    if (c.kind == EContentViewNavigationMenu::eMyPlaylists) {
      // Comparing the whole vector checks two things: Refresh queried exactly once, and it asked
      // for 50 rows. The braces make one element with the value 50, not fifty zeros.
      EXPECT_EQ(sources.limits, std::vector<int>{50});
    }
    // Zero means that the creator's reference was the last one, so neither Refresh nor the lookups
    // left another behind.
    EXPECT_EQ(menu->Release(), 0);
  }
}

TEST(NavigationMenus, RefreshRebuildsPlaylistsAndDevicesButLibrariesAreReadOnce) {
  FakeSources sources;
  MenuHost host;
  sources.devices = {L"WPD: Alt"};
  sources.libraries = {{L"Musik", L"C:\\Bib\\Musik"}};
  // Both menus are made while the first lists are in place; the lists change only after the first
  // Refresh. What each menu shows after the second Refresh tells which of them asks its source
  // again.
  IContentViewNavigationMenu* devices = CreateContentViewNavigationMenu(EContentViewNavigationMenu::ePortableDevices);
  IContentViewNavigationMenu* libraries = CreateContentViewNavigationMenu(EContentViewNavigationMenu::eLibraries);
  devices->Refresh();
  libraries->Refresh();
  sources.devices = {L"Neu A", L"Neu B"};
  sources.libraries = {{L"Videos", L"C:\\Bib\\Videos"}};
  devices->Refresh();
  libraries->Refresh();
  EXPECT_EQ(Items(devices->GetMenu()), (std::vector<std::wstring>{L"Neu A 3950", L"Neu B 3951"}));
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(devices->GetTarget(3951))), L"Neu B");
  // Filled once, from the list read when the menu was made.
  EXPECT_EQ(Items(libraries->GetMenu()), (std::vector<std::wstring>{L"Musik 3921"}));
  EXPECT_EQ(sources.libraryReads, 1);
  // Without devices the placeholder takes the first device id, 3950. Its target has to be empty,
  // or choosing it would look like choosing a device.
  sources.devices.clear();
  devices->Refresh();
  EXPECT_EQ(Items(devices->GetMenu()), (std::vector<std::wstring>{L"Kein portables Ger\u00e4t vorhanden! 3950"}));
  EXPECT_TRUE(devices->GetTarget(3950).IsEmpty());
  // The view's reference and a second one: the menu lives until the last goes.
  EXPECT_EQ(devices->AddRef(), 2);
  EXPECT_EQ(devices->Release(), 1);
  EXPECT_EQ(devices->Release(), 0);
  EXPECT_EQ(libraries->Release(), 0);
}

// The context menu of a files view holds the real menus, and a chosen item
// reaches its target.
TEST(NavigationMenus, AChosenItemReachesItsTargetThroughTheView) {
  FakeSources sources;
  MenuHost host;
  host.libraries = true;
  sources.playlists = {L"C:\\Listen\\Party.m3u", L"C:\\Listen\\Ruhig.m3u"};
  sources.devices = {L"WPD: Player Eins", L"WMD: Player Zwei"};
  sources.libraries = {{L"Musik", L"C:\\Bib\\Musik"}, {L"Videos", L"C:\\Bib\\Videos"}};
  FakeFilesView view;
  view.Select({Mp3()});
  {
    // The popup and its holders end with this block, before any command is sent. The commands
    // below can therefore reach their targets only through the navigation menus the view keeps.
    COV_Menu menu;
    std::vector<COV_Menu> holders(CContentView::kSubMenuHolderCount);
    view.BuildContextMenu(&menu, holders.data(), 0, 0, 0);
  }
  // Borrowed from the view and not released here. The playlists pointer must not be used after the
  // command below, since the view drops that menu once it has served.
  IContentViewNavigationMenu* playlists = view.GetNavigationMenu(EContentViewNavigationMenu::eMyPlaylists);
  IContentViewNavigationMenu* devices = view.GetNavigationMenu(EContentViewNavigationMenu::ePortableDevices);
  ASSERT_NE(playlists, nullptr);
  ASSERT_NE(devices, nullptr);
  EXPECT_EQ(Items(playlists->GetMenu()), (std::vector<std::wstring>{L"Party.m3u 3730", L"Ruhig.m3u 3731"}));
  EXPECT_EQ(Items(devices->GetMenu()), (std::vector<std::wstring>{L"Player Eins 3950", L"Player Zwei 3951"}));

  // 3731 is the second playlist, 3730 + 1. The hand-over must carry its full path, although the
  // item shows only the file name.
  EXPECT_EQ(view.OnCommand(3731), 1);
  ASSERT_EQ(host.handOvers.size(), 1u);
  EXPECT_EQ(host.handOvers[0].what, EContentViewHandOver::eTransfer);
  EXPECT_EQ(host.handOvers[0].target, L"C:\\Listen\\Ruhig.m3u");
  EXPECT_EQ(host.handOvers[0].paths, (std::vector<std::wstring>{L"C:\\Musik\\Lied.mp3"}));
  // The playlists menu is dropped after use.
  EXPECT_EQ(view.GetNavigationMenu(EContentViewNavigationMenu::eMyPlaylists), nullptr);

  EXPECT_EQ(view.OnCommand(3951), 1);
  ASSERT_EQ(host.handOvers.size(), 2u);
  EXPECT_EQ(host.handOvers[1].what, EContentViewHandOver::eSendToDevice);
  // The device is handed over under its full name, prefix included, not under the "Player Zwei"
  // shown in the menu.
  EXPECT_EQ(host.handOvers[1].target, L"WMD: Player Zwei");
  // An id past the devices does nothing.
  EXPECT_EQ(view.OnCommand(3952), 1);
  // The view still takes 3952, as it lies in the device range, so the return value is 1. Only the
  // unchanged count shows that nothing was handed over.
  EXPECT_EQ(host.handOvers.size(), 2u);

  // A folder's menu offers the libraries; the chosen one gets the folder.
  FakeFilesView folders;
  folders.Select({Folder()});
  {
    COV_Menu menu;
    std::vector<COV_Menu> holders(CContentView::kSubMenuHolderCount);
    folders.BuildContextMenu(&menu, holders.data(), 0, 0, 1);
  }
  IContentViewNavigationMenu* libraries = folders.GetNavigationMenu(EContentViewNavigationMenu::eLibraries);
  ASSERT_NE(libraries, nullptr);
  EXPECT_EQ(Items(libraries->GetMenu()), (std::vector<std::wstring>{L"Musik 3921", L"Videos 3922"}));
  // 3922 is the second library, 3921 + 1. The same host serves both views, so this is the third
  // hand-over in its list.
  EXPECT_EQ(folders.OnCommand(3922), 1);
  ASSERT_EQ(host.handOvers.size(), 3u);
  EXPECT_EQ(host.handOvers[2].what, EContentViewHandOver::eAddToLibrary);
  EXPECT_EQ(host.handOvers[2].target, L"C:\\Bib\\Videos");
  EXPECT_EQ(host.handOvers[2].paths, (std::vector<std::wstring>{L"C:\\Musik\\Alben\\"}));
}

}  // namespace
