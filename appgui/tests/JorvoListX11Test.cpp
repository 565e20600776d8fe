// A player list in the details view on a real X server: alternating rows
// and the rating stars from a test skin's image list, checked by pixel and
// saved as a picture; and the program's tip of the item under a resting
// pointer (the test command starts Xvfb around this program).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "appgui/JorvoBaseListbox.h"
#include "appgui/JorvoDialog.h"
#include "appgui/JorvoMenu.h"
#include "appgui/JorvoOVTLCView.h"
#include "appgui/ListColumnTable.h"
#include "appgui/MVJorvoItem.h"
#include "appgui/RatingColumnControl.h"
#include "appgui/SkinImages.h"
#include "appgui/Tooltip.h"
#include "appgui/tests/AppGuiTestSupport.h"
#include "media/FileInfo.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XInput.h"
#include "platform/win32/gdi/Testing.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/controls/HeadCtrlEx.h"
#include "skin/treelist/TreeListBaseListbox.h"
#include "skin/treelist/TreeListCtrl.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

constexpr int kStar = 12;
constexpr COLORREF kBack = RGB(30, 30, 60);
constexpr COLORREF kAlternate = RGB(60, 90, 30);

COLORREF StarColour(int i) { return RGB(20 * i + 10, 140, 220); }

// The record of the song "C:\Musik\Lied <n>.mp3".
CFileInfo* SongRecord(int n) {
  auto* record = new CFileInfo();
  record->SetFileType(CFileInfo::eTypeMp3);
  record->SetPathText((L"C:\\Musik\\Lied " + std::to_wstring(n) + L".mp3").c_str());
  return record;
}

// The test skin: the rating stars, star i in StarColour(i). Every list of
// the program asks for them: the first list made without them keeps the
// rating column off for the program's lifetime.
void UseTestSkin() {
  const std::string skin = appguitest::MakeFolder("listskin");
  appguitest::WriteBmp(skin + "stars.bmp", 9 * kStar, kStar, [](int x, int) { return StarColour(x / kStar); });
  appguitest::WriteText(skin + "Surface.ini",
                        "[IMAGELIST]\r\nRatingButton_Name=stars.bmp\r\nRatingButton_Number=9\r\n"
                        "RatingButton_TransCol=255,0,255\r\n");
  SetCurrentSkinFolder(appguitest::Mapped(skin).c_str());
  CSkinImageListMgr::GetInstance()->SetSkinFolder(appguitest::Mapped(skin).c_str());
}

TEST(JorvoListX11, DetailRowsAlternateAndShowTheirStars) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr);
  UseTestSkin();

  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"list", WS_POPUP | WS_VISIBLE, 40, 40, 420, 200, nullptr,
                             nullptr));
  auto* list = new CJorvoBaseListbox();
  list->AddRef();
  ASSERT_EQ(list->Create(&frame, 2951, 0, 0, 420, 200), 0);
  ILBColumnController* controller = nullptr;
  ASSERT_TRUE(list->GetColumnController(eColRating, &controller));
  EXPECT_TRUE(dynamic_cast<CRatingColumnControl*>(controller)->IsActive());
  controller->Release();

  CJorvoOVTLCView* view = list->GetJorvoView();
  list->SetViewMode(CJorvoBaseListbox::eModeDetails);
  view->SetColumns(L"0,1,35", L"1,200,100", L"\"\",\"Name\",\"Wertung\"");
  list->SetBackColor(kBack);
  view->SetColor(OVTLCV_COL_ALTBKG, kAlternate | 0xFF000000u);
  auto* ctrl = view->GetControl();
  ctrl->SetStyle2(ctrl->GetStyle2() | 0x100);
  std::vector<CMVFileItem*> items;
  for (int stars = 0; stars <= 5; ++stars) {
    CFileInfo* record = SongRecord(stars);
    if (stars > 0) record->GetRating().SetStars(stars);
    auto* item = new CMVFileItem(record);
    ASSERT_TRUE(list->AddItem(item));
    items.push_back(item);
  }
  HWND control = list->GetViewHwnd();
  ASSERT_NE(control, nullptr);
  ::ShowWindow(control, SW_SHOW);
  ::InvalidateRect(control, nullptr, TRUE);
  skintest::PumpFor(300);

  RECT column{0, 0, 0, 0};
  for (int x = 0; x < 420 && column.right == 0; ++x) {
    int kind = -1;
    RECT r{};
    if (list->HitTestColumn(x, &kind, &r) && kind == eColRating) column = r;
  }
  ASSERT_GT(column.right, column.left);
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    RECT row{};
    ASSERT_TRUE(list->GetItemRectInView(items[i], &row));
    const int y = (row.top + row.bottom) / 2;
    // Past the name's text, the row shows its background.
    const COLORREF background = sonvera::gdi::testing::ClientPixel(control, column.left - 10, y) & 0xFFFFFF;
    EXPECT_EQ(background, i % 2 == 1 ? kAlternate : kBack);
    // Star 1: filled (icon 4) from one star up, else the empty star (icon 0);
    // star 5: filled only at five stars, else the rated (3) or empty star.
    const int stars = static_cast<int>(i);
    const COLORREF first = sonvera::gdi::testing::ClientPixel(control, column.left + kStar / 2, y) & 0xFFFFFF;
    EXPECT_EQ(first, StarColour(stars >= 1 ? 4 : 0));
    const COLORREF last = sonvera::gdi::testing::ClientPixel(control, column.left + 4 * kStar + kStar / 2, y) & 0xFFFFFF;
    EXPECT_EQ(last, StarColour(stars == 5 ? 8 : (stars > 0 ? 3 : 0)));
  }
  const std::string path = sonvera::testing::ScreenshotPath("listbox-rating.png");
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(frame.GetSafeHwnd(), path));
  EXPECT_GT(std::filesystem::file_size(path), 100u);

  list->Release();
  frame.DestroyWindow();
  SetCurrentSkinFolder(nullptr);
}

TEST(JorvoListX11, ARestingPointerShowsTheItemsTipBesideIt) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr);
  UseTestSkin();
  InstallJorvoToolTip();
  CMVJorvoItem::Formatters().duration = [](ULONGLONG ms) {
    return OvOSAL::OvString((std::to_wstring(ms / 1000) + L" s").c_str());
  };
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"tips", WS_POPUP | WS_VISIBLE, 60, 60, 360, 200, nullptr,
                             nullptr));
  auto* list = new CJorvoBaseListbox();
  list->AddRef();
  ASSERT_EQ(list->Create(&frame, 2962, 0, 0, 360, 200), 0);
  list->SetViewMode(CJorvoBaseListbox::eModeList);
  std::vector<CMVFileItem*> items;
  for (int i = 0; i < 3; ++i) {
    CFileInfo* record = SongRecord(i);
    record->SetStreamLength((i + 1) * 600000000LL);
    record->SetUpToDate(true);
    auto* item = new CMVFileItem(record);
    ASSERT_TRUE(list->AddItem(item));
    items.push_back(item);
  }
  HWND control = list->GetViewHwnd();
  ASSERT_NE(control, nullptr);
  ::ShowWindow(control, SW_SHOW);
  skintest::PumpFor(200);
  // The player's lists switch the control's hover notice on.
  list->GetJorvoView()->GetControl()->SetHoverDelay(TRUE, 200);

  const auto restOn = [&](CMVFileItem* item) {
    RECT row{};
    EXPECT_TRUE(list->GetItemRectInView(item, &row));
    POINT at{row.left + 12, (row.top + row.bottom) / 2};
    ::ClientToScreen(control, &at);
    ::SetCursorPos(at.x, at.y);
    return at;
  };
  const auto tipText = [&]() -> std::wstring {
    auto* tip = dynamic_cast<CJorvoToolTip*>(list->GetToolTip());
    if (tip == nullptr || !::IsWindowVisible(tip->GetSafeHwnd()) || tip->FindTool(0) == nullptr) return L"";
    return tip->FindTool(0)->text;
  };
  const POINT at = restOn(items[1]);
  ASSERT_TRUE(skintest::PumpUntil([&] { return tipText().find(L"Lied 1.mp3") != std::wstring::npos; }))
      << "no tip over the resting pointer";
  auto* tip = dynamic_cast<CJorvoToolTip*>(list->GetToolTip());
  ASSERT_NE(tip, nullptr);
  EXPECT_NE(tipText().find(L"120 s"), std::wstring::npos) << "the item's play length";
  skintest::PumpFor(300);
  EXPECT_TRUE(::IsWindowVisible(tip->GetSafeHwnd())) << "it stays while the pointer rests on the item";
  RECT shown{};
  tip->GetWindowRect(&shown);
  EXPECT_GE(shown.left, at.x);
  EXPECT_GT(shown.top, at.y) << "below the pointer";
  EXPECT_GT(shown.right - shown.left, 40);
  const std::string path = sonvera::testing::ScreenshotPath("list-item-tooltip.png");
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(tip->GetSafeHwnd(), path));
  EXPECT_GT(std::filesystem::file_size(path), 100u);

  // Resting on the next item: the same window shows that item's tip.
  restOn(items[2]);
  ASSERT_TRUE(skintest::PumpUntil([&] { return tipText().find(L"Lied 2.mp3") != std::wstring::npos; }));
  EXPECT_EQ(dynamic_cast<CJorvoToolTip*>(list->GetToolTip()), tip);
  // Off the list the tip goes.
  ::SetCursorPos(5, 5);
  EXPECT_TRUE(skintest::PumpUntil([&] { return !::IsWindowVisible(tip->GetSafeHwnd()); }));

  list->Release();
  frame.DestroyWindow();
  CMVJorvoItem::Formatters().duration = nullptr;
  CJorvoBaseListbox::ToolTipFactory() = nullptr;
  SetJorvoToolTipFactory(nullptr);
  SetCurrentSkinFolder(nullptr);
}

// A cell controller that notes each click it is given: the item and the
// cell, and the click's point.
class RecordingController : public ILBColumnController {
 public:
  bool OnCellClick(POINT point, CMVJorvoItem* item, const RECT& cell, CJorvoBaseListbox*) override {
    clicks.push_back(Click{point, item, cell});
    return true;
  }
  struct Click {
    POINT point;
    CMVJorvoItem* item;
    RECT cell;
  };
  std::vector<Click> clicks;
};

// A list's tip that notes where it was asked to show.
class RecordingTip : public IListToolTip {
 public:
  void Show(const wchar_t* text, const RECT& item, int) override {
    shown.push_back(std::make_pair(std::wstring(text), item));
  }
  void Hide() override {}
  std::vector<std::pair<std::wstring, RECT>> shown;
};

// The rows of colour `colour` along column x of the control, as [top, bottom).
std::vector<std::pair<int, int>> RowsOfColour(HWND control, int x, int height, COLORREF colour) {
  std::vector<std::pair<int, int>> rows;
  int start = -1;
  for (int y = 0; y <= height; ++y) {
    const bool on = y < height && (sonvera::gdi::testing::ClientPixel(control, x, y) & 0xFFFFFF) == colour;
    if (on && start < 0) start = y;
    if (!on && start >= 0) {
      rows.emplace_back(start, y);
      start = -1;
    }
  }
  return rows;
}

// A list away from its parent's origin, its header shown: an item's
// rectangle is where the item is drawn, and a click at a cell's centre
// reaches that item's cell controller with the cell around the click.
TEST(JorvoListX11, RowRectanglesMatchTheDrawnRowsOfAListInsideItsParent) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr);
  UseTestSkin();
  constexpr int kLeft = 37, kTop = 53, kWidth = 420, kHeight = 220;

  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"placed", WS_POPUP | WS_VISIBLE, 30, 30, kLeft + kWidth + 20,
                             kTop + kHeight + 20, nullptr, nullptr));
  auto* list = new CJorvoBaseListbox();
  list->AddRef();
  ASSERT_EQ(list->Create(&frame, 2973, kLeft, kTop, kLeft + kWidth, kTop + kHeight), 0);
  CJorvoOVTLCView* view = list->GetJorvoView();
  list->SetViewMode(CJorvoBaseListbox::eModeDetails);
  view->SetColumns(L"0,1,35", L"1,200,100", L"\"\",\"Name\",\"Wertung\"");
  list->SetBackColor(kBack);
  view->SetColor(OVTLCV_COL_ALTBKG, kAlternate | 0xFF000000u);
  auto* ctrl = view->GetControl();
  ctrl->SetStyle2(ctrl->GetStyle2() | 0x100);
  auto* recorder = new RecordingController();
  ASSERT_TRUE(list->SetColumnController(eColRating, recorder, true));
  std::vector<CMVFileItem*> items;
  for (int n = 0; n < 6; ++n) {
    auto* item = new CMVFileItem(SongRecord(n));
    ASSERT_TRUE(list->AddItem(item));
    items.push_back(item);
  }
  HWND control = list->GetViewHwnd();
  ASSERT_NE(control, nullptr);
  // A dialog's layout places the list box's window; the control follows it.
  ::MoveWindow(list->GetSafeHwnd(), kLeft, kTop, kWidth, kHeight, TRUE);
  ::ShowWindow(control, SW_SHOW);
  ::InvalidateRect(control, nullptr, TRUE);
  skintest::PumpFor(300);

  // The control stands where it was placed, the header above its rows.
  RECT placed{};
  ::GetWindowRect(control, &placed);
  ::MapWindowPoints(nullptr, frame.GetSafeHwnd(), reinterpret_cast<POINT*>(&placed), 2);
  ASSERT_EQ(placed.left, kLeft);
  ASSERT_EQ(placed.top, kTop);
  RECT header{};
  ASSERT_TRUE(view->GetHeaderWindowRect(&header));
  ASSERT_GT(header.bottom - header.top, 0);

  RECT column{0, 0, 0, 0};
  for (int x = 0; x < kWidth && column.right == 0; ++x) {
    int kind = -1;
    RECT r{};
    if (list->HitTestColumn(x, &kind, &r) && kind == eColRating) column = r;
  }
  ASSERT_GT(column.right, column.left);

  // Every other row is drawn in the alternate colour: those drawn rows are
  // the rectangles of items 1, 3 and 5.
  const int probe = column.left - 10;
  const auto drawn = RowsOfColour(control, probe, kHeight, kAlternate);
  ASSERT_EQ(drawn.size(), 3u) << "alternate rows seen at x " << probe;
  for (size_t i = 0; i < drawn.size(); ++i) {
    SCOPED_TRACE(i);
    RECT row{};
    ASSERT_TRUE(list->GetItemRectInView(items[2 * i + 1], &row));
    EXPECT_EQ(row.top, drawn[i].first);
    EXPECT_EQ(row.bottom, drawn[i].second);
    // The rows lie below the header, in the control's own coordinates.
    POINT top{row.left, row.top};
    ::ClientToScreen(control, &top);
    EXPECT_GE(top.y, header.bottom);
  }

  // A user's click at the centre of each rating cell reaches the cell's
  // controller with that row's item and a cell around the click.
  for (int n : {0, 3, 5}) {
    SCOPED_TRACE(n);
    RECT row{};
    ASSERT_TRUE(list->GetItemRectInView(items[n], &row));
    POINT at{(column.left + column.right) / 2, (row.top + row.bottom) / 2};
    POINT screen = at;
    ::ClientToScreen(control, &screen);
    const size_t before = recorder->clicks.size();
    ASSERT_TRUE(sonvera::testing::XClickAt(screen.x, screen.y));
    ASSERT_TRUE(skintest::PumpUntil([&] { return recorder->clicks.size() > before; })) << "no click reached the cell";
    const auto& click = recorder->clicks.back();
    EXPECT_EQ(click.item, items[n]);
    EXPECT_EQ(click.point.x, at.x);
    EXPECT_EQ(click.point.y, at.y);
    EXPECT_EQ(click.cell.left, column.left);
    EXPECT_EQ(click.cell.right, column.right);
    EXPECT_EQ(click.cell.top, row.top);
    EXPECT_EQ(click.cell.bottom, row.bottom);
    EXPECT_TRUE(::PtInRect(&click.cell, click.point)) << "cell " << click.cell.top << ".." << click.cell.bottom;
    skintest::PumpFor(400);  // apart from the next click: no double click
  }

  // The tip of the item under a resting pointer is given that item's
  // rectangle on the screen.
  RecordingTip* tip = nullptr;
  CJorvoBaseListbox::ToolTipFactory() = [&tip](CJorvoBaseListbox*) { return tip = new RecordingTip(); };
  view->GetControl()->SetHoverDelay(TRUE, 200);
  {
    RECT row{};
    ASSERT_TRUE(list->GetItemRectInView(items[4], &row));
    POINT screen{row.left + 12, (row.top + row.bottom) / 2};
    ::ClientToScreen(control, &screen);
    ASSERT_TRUE(sonvera::testing::XMoveTo(screen.x, screen.y));
    ASSERT_TRUE(skintest::PumpUntil([&] { return tip != nullptr && !tip->shown.empty(); })) << "no tip asked for";
    const auto& [text, rect] = tip->shown.back();
    EXPECT_NE(text.find(L"Lied 4.mp3"), std::wstring::npos);
    RECT expected = row;
    ::MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&expected), 2);
    EXPECT_EQ(rect.top, expected.top);
    EXPECT_EQ(rect.bottom, expected.bottom);
    EXPECT_EQ(rect.left, expected.left);
    EXPECT_TRUE(::PtInRect(&rect, screen));
  }
  ::SetCursorPos(5, 5);
  const std::string path = sonvera::testing::ScreenshotPath("listbox-placed-in-parent.png");
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(frame.GetSafeHwnd(), path));

  list->Release();
  frame.DestroyWindow();
  CJorvoBaseListbox::ToolTipFactory() = nullptr;
  SetCurrentSkinFolder(nullptr);
}

// The share of a screen picture's part that ImageMagick finds darker than
// 35 % grey, and the share lighter than 65 %.
std::pair<double, double> DarkAndLightShares(const std::string& png, const RECT& r) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  return {sonvera::testing::GreyShare(png, 35, true, r.left, r.top, w, h),
          sonvera::testing::GreyShare(png, 65, false, r.left, r.top, w, h)};
}

// A top-level window that measures and draws the skinned menus it owns, as
// the program's main window (a skinned dialog) does.
class MenuFrame : public CWnd {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_MEASUREITEM && wParam == 0 &&
        COV_Menu::RouteMeasureItem(this, reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)))
      return TRUE;
    if (message == WM_DRAWITEM && wParam == 0 && COV_Menu::RouteDrawItem(this, reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)))
      return TRUE;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// The open column menu, seen from a timer inside its loop: its window's
// place, a screen picture with it, then a click on its first entry.
struct OpenColumnMenu {
  POINT at{};
  RECT place{};
  std::string picture;
  bool seen = false;
};
OpenColumnMenu g_columnMenu;

TEST(JorvoListX11, TheHeadersColumnMenuIsTheSkinsAndItsEntriesStillSwitchColumns) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr);
  // The default skin's menu look.
  const std::string skin = appguitest::MakeFolder("columnmenuskin");
  appguitest::WriteText(skin + "Surface.ini",
                        "[MAINMENU]\r\nTextHeights=11,12\r\nMenuColor=30,34,42\r\nMenuColorSelected=40,100,180\r\n"
                        "TextColor=220,224,232\r\nTextColorSelected=255,255,255\r\nTextColorDisabled=120,124,132\r\n"
                        "SubmenuArrow=1\r\nfont.name=Arial\r\nfont.height=12\r\nfont.weight=400\r\n");
  SetCurrentSkinFolder(appguitest::Mapped(skin).c_str());
  InstallSkinnedColumnMenus();

  struct Columns : COV_OVTLCBaseListbox {
    std::vector<UINT> commands;
    CMenu* GetColumnMenu() override {
      auto* m = new CMenu;
      m->CreatePopupMenu();
      m->AppendMenu(MF_STRING, 1, L"Name");
      m->AppendMenu(MF_STRING, 12, L"Album");
      m->AppendMenu(MF_STRING, 14, L"Bitratentyp");
      return m;
    }
    void OnColumnMenuCommand(UINT command) override {
      commands.push_back(command);
      COV_OVTLCBaseListbox::OnColumnMenuCommand(command);
    }
  } list;
  MenuFrame frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"columns", WS_POPUP | WS_VISIBLE, 40, 40, 420, 260, nullptr,
                             nullptr));
  ASSERT_EQ(list.Create(&frame, 2990, 0, 0, 420, 260), 0);
  COV_OVTLCView* view = list.GetView();
  ASSERT_NE(view, nullptr);
  ::ShowWindow(list.GetViewHwnd(), SW_SHOW);
  skintest::PumpFor(200);
  RECT header{};
  ::GetWindowRect(view->GetHeader()->GetSafeHwnd(), &header);
  g_columnMenu = OpenColumnMenu{};
  g_columnMenu.at = POINT{header.left + 30, header.top + 4};
  g_columnMenu.picture = sonvera::testing::ScreenshotPath("column-menu-skinned.png");
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 400, [](HWND, UINT, UINT_PTR id, DWORD) {
    OpenColumnMenu& m = g_columnMenu;
    HWND popup = ::WindowFromPoint(POINT{m.at.x + 20, m.at.y + 10});
    wchar_t name[16] = {};
    if (m.seen || popup == nullptr || ::GetClassNameW(popup, name, 16) == 0 || std::wstring(name) != L"#32768") return;
    m.seen = true;
    ::KillTimer(nullptr, id);
    ::GetWindowRect(popup, &m.place);
    sonvera::testing::RunTool({"import", "-window", "root", m.picture});
    // "Album", the second of three entries of one height.
    const int entry = (m.place.bottom - m.place.top) / 3;
    sonvera::testing::XClickAt(m.place.left + 30, m.place.top + entry + entry / 2);
  });
  const UINT_PTR guard = ::SetTimer(nullptr, 0, 15000, [](HWND, UINT, UINT_PTR, DWORD) { ::EndMenu(); });
  ASSERT_TRUE(list.OnContextMenu(g_columnMenu.at));
  skintest::PumpFor(300);
  ::KillTimer(nullptr, timer);
  ::KillTimer(nullptr, guard);
  ASSERT_TRUE(g_columnMenu.seen) << "no menu opened";
  // The skin's dark menu with light letters; the system's is light grey.
  const auto [dark, light] = DarkAndLightShares(g_columnMenu.picture, g_columnMenu.place);
  EXPECT_GT(dark, 0.6) << "dark " << dark << " light " << light;
  EXPECT_GT(light, 0.01) << "dark " << dark << " light " << light;
  EXPECT_LT(light, 0.4) << "dark " << dark << " light " << light;
  // The entry's command is the list's renumbered one, and the column came.
  EXPECT_EQ(list.commands, std::vector<UINT>{1027u});
  bool album = false;
  for (int h = 0; h < view->GetHeaderItemCount(); ++h) {
    HDITEMW hd{};
    hd.mask = HDI_LPARAM;
    if (view->GetHeaderItem(h, &hd) && hd.lParam == 12) album = true;
  }
  EXPECT_TRUE(album);

  COV_OVTLCBaseListbox::SetColumnMenuTracker(nullptr);
  list.DestroyWindow();
  frame.DestroyWindow();
  SetCurrentSkinFolder(nullptr);
}

}  // namespace
