// Menu objects, items and their states, menu templates from resources,
// window menu bars and accelerator tables.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <functional>
#include <iterator>
#include <string>
#include <cstring>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/user/Headless.h"
#include "platform/win32/user/Menu.h"
#include "platform/win32/user/tests/TestWindow.h"

using namespace sonvera::win32;
using namespace sonvera::win32::user;
using namespace sonvera::win32::user::testing;
namespace res = sonvera::win32::res;

namespace {

std::wstring Text(HMENU menu, UINT item, UINT flags) {
  wchar_t buffer[64] = L"?";
  int n = GetMenuStringW(menu, item, buffer, 64, flags);
  return std::wstring(buffer, static_cast<size_t>(n));
}

// Bytes that end right where an inaccessible page starts: reading one byte
// past them faults, and the test program dies with it.
class GuardedBytes {
 public:
  explicit GuardedBytes(const std::vector<BYTE>& bytes) : page_(static_cast<size_t>(sysconf(_SC_PAGESIZE))) {
    void* m = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return;
    map_ = static_cast<BYTE*>(m);
    if (mprotect(map_ + page_, page_, PROT_NONE) != 0) return;
    data_ = map_ + page_ - bytes.size();
    if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
  }
  ~GuardedBytes() {
    if (map_) munmap(map_, 2 * page_);
  }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;
  const BYTE* data() const { return data_; }

 private:
  size_t page_;
  BYTE* map_ = nullptr;
  BYTE* data_ = nullptr;
};

}  // namespace

TEST(UserMenu, ItemsByPositionAndCommandWithStates) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuW(file, MF_STRING, 100, L"&\u00d6ffnen\tStrg+O"));
  ASSERT_TRUE(AppendMenuW(file, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenuW(file, MF_STRING | MF_GRAYED, 101, L"&Beenden"));
  ASSERT_TRUE(AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&Datei"));
  ASSERT_TRUE(InsertMenuW(file, 101, MF_BYCOMMAND | MF_STRING, 102, L"Speichern"));

  EXPECT_EQ(GetMenuItemCount(bar), 1);
  EXPECT_EQ(GetMenuItemCount(file), 4);
  EXPECT_EQ(GetSubMenu(bar, 0), file);
  EXPECT_EQ(GetMenuItemID(bar, 0), static_cast<UINT>(-1));  // a popup has no id
  EXPECT_EQ(GetMenuItemID(file, 2), 102u);                    // inserted before 101
  EXPECT_EQ(GetMenuItemID(file, 9), static_cast<UINT>(-1));
  EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), (4u << 8) | MF_POPUP);
  EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION), MF_SEPARATOR);
  // By command the search goes into submenus.
  EXPECT_EQ(GetMenuState(bar, 101, MF_BYCOMMAND), MF_GRAYED);
  EXPECT_EQ(Text(bar, 100, MF_BYCOMMAND), L"&\u00d6ffnen\tStrg+O");
  EXPECT_EQ(GetMenuStringW(file, 0, nullptr, 0, MF_BYPOSITION), 14);

  EXPECT_EQ(CheckMenuItem(bar, 100, MF_CHECKED), MF_UNCHECKED);
  EXPECT_EQ(CheckMenuItem(bar, 100, MF_UNCHECKED), MF_CHECKED);
  EXPECT_EQ(CheckMenuItem(bar, 555, MF_CHECKED), static_cast<DWORD>(-1));
  EXPECT_EQ(EnableMenuItem(bar, 101, MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(file, 101, MF_BYCOMMAND), 0u);
  EXPECT_EQ(EnableMenuItem(file, 7, MF_BYPOSITION | MF_GRAYED), -1);

  ASSERT_TRUE(ModifyMenuW(file, 102, MF_BYCOMMAND | MF_STRING | MF_CHECKED, 103, L"Speichern &unter"));
  EXPECT_EQ(GetMenuItemID(file, 2), 103u);
  EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION), MF_CHECKED);
  ASSERT_TRUE(RemoveMenu(file, 1, MF_BYPOSITION));
  EXPECT_EQ(GetMenuItemCount(file), 3);
  SetLastError(0);
  EXPECT_FALSE(DeleteMenu(file, 999, MF_BYCOMMAND));
  EXPECT_EQ(GetLastError(), ERROR_MENU_ITEM_NOT_FOUND);

  // Deleting a popup item destroys its submenu; destroying the bar destroys the rest.
  HMENU extra = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(extra), L"Extra"));
  ASSERT_TRUE(DeleteMenu(bar, 1, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(extra));
  ASSERT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(IsMenu(file));
  SetLastError(0);
  EXPECT_EQ(GetMenuItemCount(file), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
  EXPECT_FALSE(AppendMenuW(bar, MF_STRING, 1, L"x"));
  EXPECT_FALSE(AppendMenuW(CreatePopupMenu(), MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"stale"));
}

TEST(UserMenu, RadioItemsAndItemInfo) {
  HMENU m = CreatePopupMenu();
  for (UINT id = 10; id <= 13; ++id) AppendMenuW(m, MF_STRING, id, L"Ansicht");
  ASSERT_TRUE(CheckMenuRadioItem(m, 10, 12, 11, MF_BYCOMMAND));
  ASSERT_TRUE(CheckMenuRadioItem(m, 10, 12, 12, MF_BYCOMMAND));
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_FTYPE | MIIM_STATE;
  ASSERT_TRUE(GetMenuItemInfoW(m, 12, FALSE, &info));
  EXPECT_EQ(info.fType, MFT_RADIOCHECK);
  EXPECT_EQ(info.fState, MFS_CHECKED);
  ASSERT_TRUE(GetMenuItemInfoW(m, 1, TRUE, &info));
  EXPECT_EQ(info.fState, 0u);  // 11 lost its check
  EXPECT_FALSE(CheckMenuRadioItem(m, 10, 12, 40, MF_BYCOMMAND));

  MENUITEMINFOW add{};
  add.cbSize = sizeof(add);
  add.fMask = MIIM_ID | MIIM_FTYPE | MIIM_DATA | MIIM_STATE | MIIM_BITMAP;
  add.fType = MFT_OWNERDRAW;
  add.wID = 77;
  add.dwItemData = 0xC0FFEE;
  add.fState = MFS_DEFAULT;
  add.hbmpItem = HBMMENU_CALLBACK;
  ASSERT_TRUE(InsertMenuItemW(m, 0, TRUE, &add));
  MENUITEMINFOW back{};
  back.cbSize = sizeof(back);
  back.fMask = MIIM_ID | MIIM_FTYPE | MIIM_DATA | MIIM_STATE | MIIM_BITMAP;
  ASSERT_TRUE(GetMenuItemInfoW(m, 0, TRUE, &back));
  EXPECT_EQ(back.wID, 77u);
  EXPECT_EQ(back.fType, MFT_OWNERDRAW);
  EXPECT_EQ(back.dwItemData, 0xC0FFEEu);
  EXPECT_EQ(back.hbmpItem, HBMMENU_CALLBACK);
  EXPECT_EQ(GetMenuDefaultItem(m, FALSE, 0), 77u);

  // Text through MIIM_STRING: the length with no buffer, truncation with a small one.
  MENUITEMINFOW text{};
  text.cbSize = sizeof(text);
  text.fMask = MIIM_STRING;
  text.dwTypeData = const_cast<LPWSTR>(L"Neuer Text");
  ASSERT_TRUE(SetMenuItemInfoW(m, 10, FALSE, &text));
  MENUITEMINFOW get{};
  get.cbSize = sizeof(get);
  get.fMask = MIIM_STRING;
  ASSERT_TRUE(GetMenuItemInfoW(m, 10, FALSE, &get));
  EXPECT_EQ(get.cch, 10u);
  wchar_t small[6];
  get.dwTypeData = small;
  get.cch = 6;
  ASSERT_TRUE(GetMenuItemInfoW(m, 10, FALSE, &get));
  EXPECT_STREQ(small, L"Neuer");
  EXPECT_EQ(get.cch, 5u);

  MENUITEMINFOW bad = get;
  bad.cbSize = 12;
  SetLastError(0);
  EXPECT_FALSE(GetMenuItemInfoW(m, 10, FALSE, &bad));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(SetMenuItemInfoW(m, 999, FALSE, &text));
  EXPECT_EQ(GetLastError(), ERROR_MENU_ITEM_NOT_FOUND);

  MENUINFO mi{};
  mi.cbSize = sizeof(mi);
  mi.fMask = MIM_STYLE | MIM_BACKGROUND | MIM_MENUDATA;
  mi.dwStyle = MNS_NOCHECK;
  mi.hbrBack = GetSysColorBrush(COLOR_HIGHLIGHT);
  mi.dwMenuData = 5;
  ASSERT_TRUE(SetMenuInfo(m, &mi));
  MENUINFO out{};
  out.cbSize = sizeof(out);
  out.fMask = MIM_STYLE | MIM_BACKGROUND | MIM_MENUDATA;
  ASSERT_TRUE(GetMenuInfo(m, &out));
  EXPECT_EQ(out.dwStyle, MNS_NOCHECK);
  EXPECT_EQ(out.hbrBack, mi.hbrBack);
  EXPECT_EQ(out.dwMenuData, 5u);
  DestroyMenu(m);
}

// The legacy calls read lpNewItem by type: an owner-drawn entry's data (a
// separator's too, for owner-drawn separators), a string otherwise; a plain
// separator ignores it.
TEST(UserMenu, LegacyCallsKeepOwnerDrawDataOfSeparatorsToo) {
  const auto data = reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(0xBEEF));
  struct Case {
    UINT flags;
    LPCWSTR content;
    ULONG_PTR data;
    UINT type;
  } cases[] = {
      {MF_SEPARATOR | MF_OWNERDRAW, data, 0xBEEF, MFT_SEPARATOR | MFT_OWNERDRAW},
      {MF_OWNERDRAW, data, 0xBEEF, MFT_OWNERDRAW},
      {MF_SEPARATOR, L"ignored", 0, MFT_SEPARATOR},
      {MF_STRING, L"Text", 0, MFT_STRING},
  };
  enum { kAppend, kInsert, kModify };
  for (int call : {kAppend, kInsert, kModify}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "call " << call << " flags " << c.flags);
      HMENU m = CreatePopupMenu();
      AppendMenuW(m, MF_STRING, 1, L"first");
      BOOL ok = FALSE;
      if (call == kAppend) ok = AppendMenuW(m, c.flags, 5, c.content);
      if (call == kInsert) ok = InsertMenuW(m, 0, MF_BYPOSITION | c.flags, 5, c.content);
      if (call == kModify) ok = ModifyMenuW(m, 1, MF_BYCOMMAND | c.flags, 5, c.content);
      ASSERT_TRUE(ok);
      const UINT position = call == kAppend ? 1 : 0;
      MENUITEMINFOW info{};
      info.cbSize = sizeof(info);
      info.fMask = MIIM_FTYPE | MIIM_DATA;
      ASSERT_TRUE(GetMenuItemInfoW(m, position, TRUE, &info));
      EXPECT_EQ(info.dwItemData, c.data);
      EXPECT_EQ(info.fType, c.type);
      const std::wstring text = Text(m, position, MF_BYPOSITION);
      EXPECT_EQ(text, c.flags == MF_STRING ? L"Text" : L"");
      DestroyMenu(m);
    }
  }
}

// Programs bind the menu-information calls by name from user32 (they are
// newer than the rest of the menu API).
TEST(UserMenu, User32ExportsTheMenuInformationCalls) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  ASSERT_NE(user32, nullptr);
  EXPECT_EQ(LoadLibraryW(L"USER32.DLL"), user32);
  using SetProc = BOOL (*)(HMENU, LPCMENUINFO);
  using GetProc = BOOL (*)(HMENU, LPMENUINFO);
  auto set = reinterpret_cast<SetProc>(GetProcAddress(user32, "SetMenuInfo"));
  auto get = reinterpret_cast<GetProc>(GetProcAddress(user32, "GetMenuInfo"));
  ASSERT_NE(set, nullptr);
  ASSERT_NE(get, nullptr);
  HMENU m = CreatePopupMenu();
  MENUINFO in{};
  in.cbSize = sizeof(in);
  in.fMask = MIM_MENUDATA;
  in.dwMenuData = 0x5151;
  ASSERT_TRUE(set(m, &in));
  MENUINFO out{};
  out.cbSize = sizeof(out);
  out.fMask = MIM_MENUDATA;
  ASSERT_TRUE(get(m, &out));
  EXPECT_EQ(out.dwMenuData, 0x5151u);
  DestroyMenu(m);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(user32, "SetMenuInfoW"), nullptr);  // no such export
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
}

TEST(UserMenu, TemplatesFromResourcesLoadWithItemsAndStates) {
  static const ResourceRegistrar resources(
      &resources,
      {{RT_MENU, 300, 0,
        res::BuildMenuTemplate({res::Popup(L"&Datei", {res::Item(L"&Neu\tStrg+N", 1001), res::Separator(),
                                                     res::Popup(L"&Zuletzt", {res::Item(L"a.mp3", 1100, MF_CHECKED)}),
                                                     res::Item(L"&Beenden", 1002, MF_GRAYED)}),
                                res::Item(L"&Hilfe", 1003, MF_HELP)})},
       {RT_MENU, L"CONTEXT", 0, [] {
          res::MenuItem radio = res::Item(L"&Liste", 2001, MF_CHECKED);
          radio.exType = MFT_RADIOCHECK;
          return res::BuildMenuExTemplate({res::Popup(L"x", {radio, res::Separator(), res::Item(L"&Kacheln", 2002)})});
        }()}});
  HMENU menu = LoadMenuW(nullptr, MAKEINTRESOURCEW(300));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 2);
  HMENU file = GetSubMenu(menu, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(Text(menu, 0, MF_BYPOSITION), L"&Datei");
  ASSERT_EQ(GetMenuItemCount(file), 4);
  EXPECT_EQ(GetMenuItemID(file, 0), 1001u);
  EXPECT_EQ(Text(file, 0, MF_BYPOSITION), L"&Neu\tStrg+N");
  EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION), MF_SEPARATOR);
  EXPECT_EQ(GetMenuState(menu, 1100, MF_BYCOMMAND), MF_CHECKED);
  EXPECT_EQ(GetMenuState(menu, 1002, MF_BYCOMMAND), MF_GRAYED);
  EXPECT_EQ(GetMenuState(menu, 1003, MF_BYCOMMAND), MF_HELP);
  DestroyMenu(menu);

  HMENU ex = LoadMenuW(nullptr, L"context");
  ASSERT_NE(ex, nullptr);
  HMENU popup = GetSubMenu(ex, 0);
  ASSERT_EQ(GetMenuItemCount(popup), 3);
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID;
  ASSERT_TRUE(GetMenuItemInfoW(popup, 0, TRUE, &info));
  EXPECT_EQ(info.fType, MFT_RADIOCHECK);
  EXPECT_EQ(info.fState, MFS_CHECKED);
  EXPECT_EQ(info.wID, 2001u);
  ASSERT_TRUE(GetMenuItemInfoW(popup, 1, TRUE, &info));
  EXPECT_EQ(info.fType, MFT_SEPARATOR);
  DestroyMenu(ex);

  SetLastError(0);
  EXPECT_EQ(LoadMenuW(nullptr, MAKEINTRESOURCEW(301)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

// A template with no items (an empty MENU or MENUEX resource) is an empty
// menu; a template cut short anywhere is refused, and neither is read
// beyond its last byte.
TEST(UserMenu, TemplatesAreReadNoFurtherThanTheirEnd) {
  for (const auto& empty : {res::BuildMenuTemplate({}), res::BuildMenuExTemplate({})}) {
    GuardedBytes bytes(empty);
    ASSERT_NE(bytes.data(), nullptr);
    HMENU menu = LoadMenuTemplate(bytes.data(), empty.size());
    ASSERT_NE(menu, nullptr) << empty.size() << " bytes";
    EXPECT_EQ(GetMenuItemCount(menu), 0);
    DestroyMenu(menu);
  }

  const std::vector<BYTE> full[] = {
      res::BuildMenuTemplate({res::Popup(L"&Datei", {res::Item(L"&Neu", 1001), res::Separator()}),
                              res::Item(L"&Hilfe", 1003)}),
      res::BuildMenuExTemplate({res::Popup(L"x", {res::Item(L"&Liste", 2001)}), res::Item(L"&Kacheln", 2002)}),
  };
  for (const std::vector<BYTE>& whole : full) {
    {
      GuardedBytes bytes(whole);
      HMENU menu = LoadMenuTemplate(bytes.data(), whole.size());
      ASSERT_NE(menu, nullptr);
      EXPECT_EQ(GetMenuItemCount(menu), 2);
      EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 0)), whole[0] == 0 ? 2 : 1);
      DestroyMenu(menu);
    }
    // Shorter than its header, or items without their last one.
    const size_t header = whole[0] == 0 ? 4u : 8u;
    for (size_t size = 0; size < whole.size(); ++size) {
      if (size == header) continue;  // that is the empty menu above
      std::vector<BYTE> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
      GuardedBytes bytes(cut);
      ASSERT_NE(bytes.data(), nullptr);
      SetLastError(0);
      EXPECT_EQ(LoadMenuTemplate(bytes.data(), size), nullptr) << size << " of " << whole.size() << " bytes";
      EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
  }

  // A header whose items would start beyond the end.
  const std::vector<BYTE> pastEnd{0, 0, 0x10, 0};
  GuardedBytes bytes(pastEnd);
  EXPECT_EQ(LoadMenuTemplate(bytes.data(), pastEnd.size()), nullptr);
}

// An empty MENU resource loads as an empty menu, from its name and from
// its bytes; one too short for a header is no menu.
TEST(UserMenu, EmptyMenuResourcesLoadAsEmptyMenus) {
  static const ResourceRegistrar resources(
      &resources, {{RT_MENU, 310, 0, res::BuildMenuTemplate({})},
                   {RT_MENU, 311, 0, res::BuildMenuExTemplate({})},
                   {RT_MENU, 312, 0, std::vector<BYTE>{0, 0}}});
  for (int id : {310, 311}) {
    HMENU menu = LoadMenuW(nullptr, MAKEINTRESOURCEW(id));
    ASSERT_NE(menu, nullptr) << id;
    EXPECT_EQ(GetMenuItemCount(menu), 0);
    DestroyMenu(menu);
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_MENU);
    ASSERT_NE(found, nullptr);
    HMENU indirect =
        LoadMenuIndirectW(static_cast<const MENUTEMPLATEW*>(LockResource(LoadResource(nullptr, found))));
    ASSERT_NE(indirect, nullptr) << id;
    EXPECT_EQ(GetMenuItemCount(indirect), 0);
    DestroyMenu(indirect);
  }
  EXPECT_EQ(LoadMenuW(nullptr, MAKEINTRESOURCEW(312)), nullptr);
  HRSRC shortOne = FindResourceW(nullptr, MAKEINTRESOURCEW(312), RT_MENU);
  ASSERT_NE(shortOne, nullptr);
  EXPECT_EQ(LoadMenuIndirectW(static_cast<const MENUTEMPLATEW*>(LockResource(LoadResource(nullptr, shortOne)))),
            nullptr);
}

TEST(UserMenu, WindowMenuBar) {
  HWND top = CreateWindowExW(0, RecordingClass(), L"m", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                             nullptr, nullptr);
  HWND child = CreateWindowExW(0, RecordingClass(), L"c", WS_CHILD, 0, 0, 30, 20, top, nullptr, nullptr, nullptr);
  HMENU bar = CreateMenu();
  AppendMenuW(bar, MF_STRING, 1, L"&Wiedergabe");
  EXPECT_EQ(GetMenu(top), nullptr);
  ASSERT_TRUE(SetMenu(top, bar));
  EXPECT_EQ(GetMenu(top), bar);
  EXPECT_TRUE(DrawMenuBar(top));
  SetLastError(0);
  EXPECT_FALSE(SetMenu(child, bar));
  EXPECT_EQ(GetLastError(), ERROR_CHILD_WINDOW_MENU);
  EXPECT_FALSE(SetMenu(top, reinterpret_cast<HMENU>(0x1234)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
  ASSERT_TRUE(SetMenu(top, nullptr));
  EXPECT_EQ(GetMenu(top), nullptr);
  // CreateWindowEx's menu of a top-level window is its menu bar.
  HWND withMenu = CreateWindowExW(0, RecordingClass(), L"w", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, bar,
                                  nullptr, nullptr);
  EXPECT_EQ(GetMenu(withMenu), bar);
  HMENU system = GetSystemMenu(top, FALSE);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(GetMenuState(system, SC_CLOSE, MF_BYCOMMAND), 0u);
  EXPECT_EQ(GetSystemMenu(top, FALSE), system);
  DestroyWindow(withMenu);
  DestroyWindow(top);
  DestroyMenu(bar);
  Pump();
}

namespace {

// Runs injected input through the usual loop with TranslateAcceleratorW in
// front, and gives the WM_COMMAND wParams the window got.
std::vector<WPARAM> Commands(HWND hwnd, HACCEL table, const std::function<void()>& inject) {
  Pump();
  ClearLog();
  inject();
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (TranslateAcceleratorW(hwnd, table, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  std::vector<WPARAM> out;
  std::lock_guard<std::mutex> g(LogLock());
  for (const Recorded& r : Log())
    if (r.hwnd == hwnd && r.msg == WM_COMMAND) out.push_back(r.wParam);
  return out;
}

void Chord(std::initializer_list<UINT> keys) {
  for (UINT k : keys) headless::Key(k, true);
  for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) headless::Key(*it, false);
}

}  // namespace

TEST(UserMenu, AcceleratorsTranslateKeysIntoCommands) {
  static const ResourceRegistrar resources(
      &resources, {{RT_ACCELERATOR, 400, 0,
                    res::BuildAcceleratorTable({{FVIRTKEY | FCONTROL, 'O', 100},
                                                {FVIRTKEY, VK_F5, 101},
                                                {FVIRTKEY | FALT, VK_RETURN, 102},
                                                {0, L'+', 103},
                                                {FVIRTKEY | FCONTROL | FSHIFT, 'S', 104}})}});
  HACCEL table = LoadAcceleratorsW(nullptr, MAKEINTRESOURCEW(400));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(CopyAcceleratorTableW(table, nullptr, 0), 5);
  HWND hwnd = CreateWindowExW(0, RecordingClass(), L"a", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                              nullptr, nullptr, nullptr, nullptr);
  SetFocus(hwnd);
  struct Case {
    std::function<void()> input;
    std::vector<WPARAM> commands;
  } cases[] = {
      {[] { Chord({VK_CONTROL, 'O'}); }, {MAKEWPARAM(100, 1)}},
      {[] { Chord({'O'}); }, {}},  // Ctrl is part of it
      {[] { Chord({VK_CONTROL, VK_SHIFT, 'O'}); }, {}},  // Shift must not be down
      {[] { Chord({VK_F5}); }, {MAKEWPARAM(101, 1)}},
      {[] { Chord({VK_MENU, VK_RETURN}); }, {MAKEWPARAM(102, 1)}},
      {[] { Chord({VK_RETURN}); }, {}},
      {[] { headless::Type(L"+"); }, {MAKEWPARAM(103, 1)}},  // a character entry
      {[] { Chord({VK_CONTROL, VK_SHIFT, 'S'}); }, {MAKEWPARAM(104, 1)}},
  };
  int n = 0;
  for (const Case& c : cases) EXPECT_EQ(Commands(hwnd, table, c.input), c.commands) << "case " << n++;

  // A disabled item of the window's menu takes the key without a command,
  // after the menu had its WM_INITMENU / WM_INITMENUPOPUP to update itself.
  HMENU bar = CreateMenu(), file = CreatePopupMenu();
  AppendMenuW(file, MF_STRING | MF_GRAYED, 101, L"&Aktualisieren\tF5");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&Ansicht");
  SetMenu(hwnd, bar);
  Pump();
  ClearLog();
  MSG f5{hwnd, WM_KEYDOWN, VK_F5, 0, 0, {0, 0}};
  EXPECT_NE(TranslateAcceleratorW(hwnd, table, &f5), 0);
  EXPECT_EQ(Messages(hwnd, {}), (std::vector<UINT>{WM_INITMENU, WM_INITMENUPOPUP}));
  EnableMenuItem(bar, 101, MF_ENABLED);
  ClearLog();
  EXPECT_NE(TranslateAcceleratorW(hwnd, table, &f5), 0);
  EXPECT_EQ(Messages(hwnd, {}), (std::vector<UINT>{WM_INITMENU, WM_INITMENUPOPUP, WM_COMMAND}));

  EXPECT_TRUE(DestroyAcceleratorTable(table));
  SetLastError(0);
  EXPECT_EQ(TranslateAcceleratorW(hwnd, table, &f5), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ACCEL_HANDLE);
  DestroyWindow(hwnd);
  DestroyMenu(bar);
  Pump();
}
