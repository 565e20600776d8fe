// The online page's list of titles: its columns, the link messages posted
// from other threads and handled on the pane's own, held updates, download
// progress and finished downloads, as the list's cells show them.
#include "navigation/tabs/WebLinkListDlg.h"
#include "appgui/OvDragDrop.h"
#include "appgui/OvDropTarget.h"
#include <typeinfo>
#include "online/WebStreamFileInfo.h"
#include "media/FileInfoArray.h"
#include "skin/controls/Menu.h"
#include "skin/treelist/TreeListView.h"

#include <gtest/gtest.h>

#include "appgui/SkinImages.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <chrono>
#include <functional>

#include "appgui/GUIThreadCallsAdapter.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "config/RegistrySettings.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/tests/JorvoMainFakes.h"
#include "media/GuiThreadCalls.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "appgui/PlaylistEntry.h"
#include "appgui/PlayerPlaylist.h"
#include "mainwindow/GUIPlaylist.h"
#include "views/lists/FilesListboxController.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/commctrl/Progress.h"
#include "platform/wininet/tests/LoopbackServer.h"

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);
// No skin is loaded here: the lists' picture lists stay empty without a
// message box.
[[maybe_unused]] const int kQuietSkinImages = (CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {}), 0);

void Pump() {
  MSG msg;
  for (int round = 0; round < 3; ++round)
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
}

CWebBrowserLink Link(const wchar_t* url, const wchar_t* title = L"") {
  CWebBrowserLink link;
  link.SetURL(url);
  link.SetTitle(title);
  return link;
}

std::wstring Text(const CString& text) { return static_cast<const wchar_t*>(text); }

class WebLinkListDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program's way to the interface thread, which the pane posts through.
    manager = new COvAPCManagerGUIThread();
    manager->AddRef();
    ASSERT_TRUE(manager->CreateMessageWindow());
    calls = std::make_unique<CGUIThreadCallsAdapter>(manager);
    SetGuiThreadCalls(calls.get());
    ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"frame", WS_POPUP | WS_VISIBLE, 0, 0, 900, 300, nullptr,
                               nullptr));
    ASSERT_TRUE(list.Create(&frame, 1000, RECT{0, 0, 900, 300}));
  }
  void TearDown() override {
    list.DestroyWindow();
    frame.DestroyWindow();
    Pump();
    SetGuiThreadCalls(nullptr);
    calls.reset();
    manager->Shutdown();
    manager->Release();
  }
  // Posts from a thread of its own, as the download threads do.
  void PostFromAnotherThread(uint32_t kind, const CWebBrowserLink& link) {
    bool posted = false;
    std::thread([&] { posted = list.PostLinkMessage(kind, link); }).join();
    EXPECT_TRUE(posted);
  }
  COvAPCManagerGUIThread* manager = nullptr;
  std::unique_ptr<CGUIThreadCallsAdapter> calls;
  CWnd frame;
  CWebLinkListDlg list;
};

TEST_F(WebLinkListDlgTest, ColumnsAreThoseOfTheTitleListWithAHiddenFirstOne) {
  COV_OVTLCView* view = list.GetList().GetView();
  ASSERT_NE(view, nullptr) << "the titles are rows of the skinned list";
  const wchar_t* headings[] = {L"", L"Name", L"K\u00fcnstler", L"Album", L"Titell\u00e4nge", L"Download", L"Bitrate",
                               L"Genre"};
  const int ids[] = {-1, 1, 2, 3, 5, 7, 6, 4};
  const int widths[] = {0, 200, 200, 200, 70, 160, 55, 90};
  ASSERT_EQ(view->GetHeaderItemCount(), 8);
  for (int i = 0; i < 8; ++i) {
    wchar_t text[64] = {};
    HDITEMW item{};
    item.mask = HDI_TEXT | HDI_WIDTH | HDI_LPARAM;
    item.pszText = text;
    item.cchTextMax = 64;
    ASSERT_TRUE(view->GetHeaderItem(i, &item));
    EXPECT_EQ(std::wstring(text), headings[i]) << i;
    EXPECT_EQ(item.cxy, widths[i]) << i;
    EXPECT_EQ(static_cast<int>(item.lParam), ids[i]) << i;
  }
  // Play length and bit rate are right-aligned, the address is cut in its
  // middle; the cells take their texts from the row's record.
  list.HandleLinkMessage(CWebLinkListDlg::eAddItem, Link(L"http://example.org/a/b/c.mp3", L"Titel"));
  CWebLinkListItem* row = list.GetList().GetRow(0);
  ASSERT_NE(row, nullptr);
  for (int id : ids) {
    const UINT format = row->GetColumnFormat(id);
    EXPECT_EQ((format & DT_RIGHT) != 0, id == CWebLinkList::eColLength || id == CWebLinkList::eColBitrate) << id;
  }
  EXPECT_NE(row->GetColumnFormat(CWebLinkList::eColAddress) & DT_PATH_ELLIPSIS, 0u);
  CFileInfo* record = row->GetFileInfo();
  ASSERT_NE(record, nullptr);
  record->SetArtist(L"Jemand");
  record->SetAlbum(L"Platte");
  record->SetGenre(L"Jazz");
  record->SetBitrate(128000.0f);
  EXPECT_EQ(Text(list.GetCellText(0, CWebLinkList::eColName)), L"Titel");
  EXPECT_EQ(Text(list.GetCellText(0, CWebLinkList::eColArtist)), L"Jemand");
  EXPECT_EQ(Text(list.GetCellText(0, CWebLinkList::eColAlbum)), L"Platte");
  EXPECT_EQ(Text(list.GetCellText(0, CWebLinkList::eColGenre)), L"Jazz");
  EXPECT_EQ(Text(list.GetCellText(0, CWebLinkList::eColBitrate)), L"128");
  EXPECT_EQ(Text(list.GetCellText(0, CWebLinkList::eColLength)), L"") << "no length: no text";
  EXPECT_EQ(Text(list.GetCellText(0, CWebLinkList::eColAddress)), L"http://example.org/a/b/c.mp3");
  wchar_t none[16] = {L'x'};
  EXPECT_FALSE(row->GetColumnText(CWebLinkList::eColDownload, none, 16)) << "the panel covers the cell";
}

TEST_F(WebLinkListDlgTest, MessagesFromOtherThreadsAreHandledOnThePanesThreadByKind) {
  PostFromAnotherThread(CWebLinkListDlg::eAddItem, Link(L"http://example.org/a.mp3", L"Erster Titel"));
  PostFromAnotherThread(CWebLinkListDlg::eAddItem, Link(L"http://example.org/b.ogg"));
  EXPECT_EQ(list.GetItemCount(), 0) << "nothing happens on the posting thread";
  Pump();
  ASSERT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(Text(list.GetCellText(0, CWebLinkList::eColName)), L"Erster Titel");
  EXPECT_EQ(Text(list.GetCellText(1, CWebLinkList::eColName)), L"http://example.org/b.ogg") << "no title: the address";
  EXPECT_EQ(Text(list.GetCellText(0, CWebLinkList::eColDownload)), L"Download");
  EXPECT_EQ(list.GetLinks().Links().size(), 2u);

  // Kind 3 takes over the first row of the address (letter case ignored);
  // kinds 0 and unknown ones change nothing.
  PostFromAnotherThread(CWebLinkListDlg::eUpdateItem, Link(L"HTTP://EXAMPLE.ORG/b.ogg", L"Zweiter Titel"));
  PostFromAnotherThread(CWebLinkListDlg::eDownloadStarted, Link(L"http://example.org/a.mp3", L"anders"));
  PostFromAnotherThread(9, Link(L"http://example.org/a.mp3", L"anders"));
  Pump();
  ASSERT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(Text(list.GetCellText(0, CWebLinkList::eColName)), L"Erster Titel");
  EXPECT_EQ(Text(list.GetCellText(1, CWebLinkList::eColName)), L"Zweiter Titel");

  // While updates are held, kind 3 changes no row; kind 4 ends the hold
  // and hides the activity text.
  list.SetHoldUpdates(true);
  EXPECT_TRUE(list.IsActivityShown());
  PostFromAnotherThread(CWebLinkListDlg::eUpdateItem, Link(L"http://example.org/a.mp3", L"Neu"));
  PostFromAnotherThread(CWebLinkListDlg::eLoadingEnded, CWebBrowserLink());
  Pump();
  EXPECT_EQ(Text(list.GetCellText(0, CWebLinkList::eColName)), L"Erster Titel");
  EXPECT_FALSE(list.IsHoldingUpdates());
  EXPECT_FALSE(list.IsActivityShown());
  PostFromAnotherThread(CWebLinkListDlg::eUpdateItem, Link(L"http://example.org/a.mp3", L"Neu"));
  Pump();
  EXPECT_EQ(Text(list.GetCellText(0, CWebLinkList::eColName)), L"Neu");

  // Kind 5 removes every row.
  PostFromAnotherThread(CWebLinkListDlg::eRemoveAll, CWebBrowserLink());
  Pump();
  EXPECT_EQ(list.GetItemCount(), 0);
  EXPECT_EQ(list.GetList().GetCount(), 0);
  list.PageComplete();
  EXPECT_EQ(std::wstring(list.GetTitleText()), L"Keine Titel auf dieser Seite");
}

TEST_F(WebLinkListDlgTest, ProgressGoesToTheFirstRowOfTheAddressAndNeverBack) {
  for (const wchar_t* title : {L"eins", L"zwei"})
    list.HandleLinkMessage(CWebLinkListDlg::eAddItem, Link(L"http://example.org/same.mp3", title));
  const CWebBrowserLink same = Link(L"http://example.org/same.mp3");
  std::thread([&] { list.OnDownloadProgress(nullptr, same, 0.0f, 600, 1000); }).join();
  Pump();
  EXPECT_EQ(Text(list.GetCellText(0, CWebLinkList::eColDownload)), L"60 %");
  EXPECT_EQ(Text(list.GetCellText(1, CWebLinkList::eColDownload)), L"Download");
  // 40 % after 60 %: the row stays at 60 %.
  std::thread([&] { list.OnDownloadProgress(nullptr, same, 0.0f, 400, 1000); }).join();
  Pump();
  EXPECT_EQ(Text(list.GetCellText(0, CWebLinkList::eColDownload)), L"60 %");
  EXPECT_EQ(list.GetRows()[0]->highestPercent, 60);
  // 100 %: the title is there.
  list.OnDownloadProgress(nullptr, same, 0.0f, 1000, 1000);
  Pump();
  EXPECT_EQ(Text(list.GetCellText(0, CWebLinkList::eColDownload)), L"Listen");
  EXPECT_FALSE(list.GetRows()[0]->downloading);
}

TEST_F(WebLinkListDlgTest, AFinishedDownloadMarksEveryRowOfItsAddressWhoseFileIsThere) {
  for (const wchar_t* url : {L"http://example.org/t.mp3", L"http://example.org/T.MP3", L"http://example.org/x.mp3"})
    list.HandleLinkMessage(CWebLinkListDlg::eAddItem, Link(url));
  const std::string folder = sonvera::testing::TestRoot() + "/weblinks";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/t.mp3") << "ID3";
  CWebBrowserLink done = Link(L"http://example.org/t.mp3");
  // No file there yet: nothing changes.
  done.SetDownloadLocation(sonvera::win32::HostToMappedPath(folder + "/missing.mp3").c_str());
  list.OnDownloadEnded(nullptr, done, false, std::wstring());
  Pump();
  EXPECT_EQ(Text(list.GetCellText(0, CWebLinkList::eColDownload)), L"Download");
  done.SetDownloadLocation(sonvera::win32::HostToMappedPath(folder + "/t.mp3").c_str());
  list.OnDownloadEnded(nullptr, done, false, std::wstring());
  Pump();
  EXPECT_EQ(Text(list.GetCellText(0, CWebLinkList::eColDownload)), L"Listen");
  EXPECT_EQ(Text(list.GetCellText(1, CWebLinkList::eColDownload)), L"Listen");
  EXPECT_EQ(Text(list.GetCellText(2, CWebLinkList::eColDownload)), L"Download");
  EXPECT_TRUE(list.GetRows()[1]->available);
  // The end report's path is where the file went, also when the link does
  // not say so; a cancelled one is not taken.
  std::ofstream(folder + "/x.mp3") << "ID3";
  const std::wstring x = sonvera::win32::HostToMappedPath(folder + "/x.mp3");
  list.OnDownloadEnded(nullptr, Link(L"http://example.org/x.mp3"), true, x);
  Pump();
  EXPECT_EQ(Text(list.GetCellText(2, CWebLinkList::eColDownload)), L"Download");
  list.OnDownloadEnded(nullptr, Link(L"http://example.org/x.mp3"), false, x);
  Pump();
  EXPECT_EQ(Text(list.GetCellText(2, CWebLinkList::eColDownload)), L"Listen");
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(list.GetRows()[2]->link.GetDownloadLocation())), x);
}

TEST_F(WebLinkListDlgTest, APaneWithoutItsWindowDropsWhatIsPosted) {
  list.DestroyWindow();
  EXPECT_FALSE(list.PostLinkMessage(CWebLinkListDlg::eAddItem, Link(L"http://example.org/a.mp3")));
  Pump();
  EXPECT_EQ(list.GetItemCount(), 0);
}

}  // namespace

namespace {

using Item = CWebLinkListItemDlg;

// Which of a row panel's parts show, in the order Download, Abbrechen,
// Listen, Vorhören, Kaufen, the bar.
std::string Shown(const CWebLinkListItemDlg* dialog) {
  std::string shown;
  for (UINT id : {Item::IDC_BTN_DOWNLOAD, Item::IDC_BTN_CANCEL, Item::IDC_BTN_READY, Item::IDC_BTN_PLAY,
                  Item::IDC_BTN_BUY, Item::IDC_PROGRESS_DOWNLOAD})
    shown += dialog->IsShown(id) ? '1' : '0';
  return shown;
}

// A row's panel through a download's events: the bar and "Abbrechen" while
// it runs, "Listen" at 100 %, back to "Download" when the download failed or
// its folder dialog was closed; a lower percentage never moves the bar back.
TEST_F(WebLinkListDlgTest, ARowsPanelFollowsItsDownload) {
  struct Step {
    const char* what;
    uint32_t kind;  // 0: progress of `percent`
    int percent;
    const char* shown;
    int position;
  };
  const Step steps[] = {
      {"idle", ~0u, 0, "100000", 0},
      {"40 %", 0, 40, "010001", 40},
      {"30 % after 40 %", 0, 30, "010001", 40},
      {"failed", 0x102, 0, "100000", 0},
      {"again 20 %", 0, 20, "010001", 20},
      {"folder dialog closed", 0x101, 0, "100000", 0},
      {"70 %", 0, 70, "010001", 70},
      {"100 %", 0, 100, "001000", 100},
  };
  list.HandleLinkMessage(CWebLinkListDlg::eAddItem, Link(L"http://example.org/a.mp3", L"A"));
  CWebLinkListItemDlg* dialog = list.GetItemDialog(0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(::GetParent(dialog->GetSafeHwnd()), list.GetList().GetViewHwnd()) << "a child of the list's view";
  EXPECT_EQ(std::wstring(dialog->GetCaption(Item::IDC_BTN_CANCEL)), L"Abbrechen");
  EXPECT_EQ(std::wstring(dialog->GetCaption(Item::IDC_BTN_PLAY)), L"Vorh\u00f6ren");
  const CWebBrowserLink link = Link(L"http://example.org/A.MP3");
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.kind == 0)
      list.OnDownloadProgress(nullptr, link, 0.0f, static_cast<unsigned long long>(step.percent), 100);
    else if (step.kind == 0x101)
      list.OnDownloadGivenUp(link);
    else if (step.kind == 0x102)
      list.OnDownloadEnded(nullptr, link, true, std::wstring());
    Pump();
    EXPECT_EQ(Shown(dialog), step.shown);
    EXPECT_EQ(dialog->GetProgressPos(), step.position);
  }
  // The panel sits in the row's "Download" cell.
  RECT cell{};
  ASSERT_TRUE(list.GetList().GetCellRect(list.GetList().GetRow(0), CWebLinkList::eColDownload, &cell));
  RECT placed{};
  dialog->GetWindowRect(&placed);
  ::MapWindowPoints(nullptr, list.GetList().GetViewHwnd(), reinterpret_cast<POINT*>(&placed), 2);
  EXPECT_EQ(placed.top, cell.top);
  EXPECT_EQ(placed.left, cell.left + 1);
  EXPECT_TRUE(dialog->IsWindowVisible());
  // A row that becomes hidden takes its panel along.
  list.GetList().SetItemHidden(list.GetList().GetRow(0), true, 1);
  EXPECT_FALSE(dialog->IsWindowVisible());
}

// The "Download" cell is drawn white, on a selected row in the row's own
// selection ground, and the row's panel takes the cell's ground.
TEST_F(WebLinkListDlgTest, TheDownloadCellIsWhiteOrTheSelectedRowsGroundAndItsPanelTakesIt) {
  list.HandleLinkMessage(CWebLinkListDlg::eAddItem, Link(L"http://example.org/a.mp3", L"A"));
  Pump();
  CWebLinkList& rows = list.GetList();
  CWebLinkListItem* row = rows.GetRow(0);
  ASSERT_NE(row, nullptr);
  ASSERT_NE(row->dialog, nullptr);
  RECT cell{};
  ASSERT_TRUE(rows.GetCellRect(row, CWebLinkList::eColDownload, &cell));
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 1000, 400);
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  const int x = (cell.left + cell.right) / 2, y = cell.bottom - 1;
  ASSERT_TRUE(rows.DrawColumn(dc, cell, CWebLinkList::eColDownload, row, 0));
  EXPECT_EQ(::GetPixel(dc, x, y) & 0xFFFFFF, RGB(255, 255, 255));
  EXPECT_EQ(row->dialog->GetBackground(), RGB(255, 255, 255));
  rows.SelectRow(0, true);
  COLORREF selected = RGB(255, 255, 255);
  ASSERT_TRUE(rows.GetView()->GetItemBackgroundColor(&selected, row, 0x2));
  selected &= 0xFFFFFF;
  ASSERT_NE(selected, RGB(255, 255, 255));
  ASSERT_TRUE(rows.DrawColumn(dc, cell, CWebLinkList::eColDownload, row, 0x2));
  EXPECT_EQ(rows.GetDrawState(), 0x2u);
  EXPECT_EQ(::GetPixel(dc, x, y) & 0xFFFFFF, selected);
  EXPECT_EQ(row->dialog->GetBackground(), selected);
  ::SelectObject(dc, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);
}

// The standard file commands work on the rows' records in list order: all
// or the selected ones; checked, a title only there as a stream ends the
// collection with nothing, unchecked it is taken as its stream record.
TEST_F(WebLinkListDlgTest, TheFileCommandsTakeTheRowsRecordsAndCheckedOnlyFilesThatAreThere) {
  const std::string folder = sonvera::testing::TestRoot() + "/weblink-collect";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/da.mp3") << "ID3";
  CWebBrowserLink there = Link(L"http://example.org/da.mp3", L"Da");
  const std::wstring file = sonvera::win32::HostToMappedPath(folder + "/da.mp3");
  there.SetDownloadLocation(file.c_str());
  list.HandleLinkMessage(CWebLinkListDlg::eAddItem, Link(L"http://example.org/weg.ogg", L"Weg"));
  list.HandleLinkMessage(CWebLinkListDlg::eAddItem, there);
  CWebLinkList& rows = list.GetList();
  auto paths = [](CFileInfoArray& files) {
    std::vector<std::wstring> out;
    for (int i = 0; i < files.GetCount(); ++i) out.push_back(std::wstring(static_cast<const wchar_t*>(files.GetPathAt(i).ToString())));
    return out;
  };
  CFileInfoArray files;
  EXPECT_EQ(rows.CollectSelectedFiles(files, nullptr, 0, 1, 0), 0) << "nothing selected";
  rows.SelectRow(1, true);
  ASSERT_EQ(rows.CollectSelectedFiles(files, nullptr, 0, 1, 0), 1);
  EXPECT_EQ(paths(files), std::vector<std::wstring>{file});
  rows.SelectRow(0, true);
  EXPECT_EQ(rows.CollectSelectedFiles(files, nullptr, 0, 1, 0), 0) << "a stream is no file to work on";
  ASSERT_EQ(rows.CollectSelectedFiles(files, nullptr, CFilesListbox::eCollectNoCheck, 1, 0), 1);
  EXPECT_EQ(paths(files), (std::vector<std::wstring>{L"http://example.org/weg.ogg", file}));
  rows.SelectRow(0, false);
  rows.SelectRow(1, false);
  ASSERT_EQ(rows.CollectSelectedFiles(files, nullptr, CFilesListbox::eCollectAllItems | CFilesListbox::eCollectNoCheck, 1, 0), 1);
  EXPECT_EQ(files.GetCount(), 2) << "all rows";
  // The six commands that make no sense for online titles are taken out.
  ContentViewCommandStates states;
  rows.GetCommandStates(states, eCommandEnabled);
  for (int entry : {0, 2, 3, 36, 41, 43}) EXPECT_EQ(states[entry], eCommandRemoved) << entry;
  EXPECT_NE(states[1], eCommandRemoved) << "copy stays";
  EXPECT_NE(states[4], eCommandRemoved) << "select all stays";
}

// The list's menu for its selected rows: "Download" once for rows that can
// be downloaded, "Abbrechen" for one that runs, nothing for a title that is
// there, then a separator and "Alles auswählen".
TEST_F(WebLinkListDlgTest, TheMenuOffersWhatTheSelectedRowsCanDo) {
  for (const wchar_t* url : {L"http://example.org/1.mp3", L"http://example.org/2.mp3", L"http://example.org/3.mp3"})
    list.HandleLinkMessage(CWebLinkListDlg::eAddItem, Link(url));
  list.OnDownloadProgress(nullptr, Link(L"http://example.org/3.mp3"), 0.0f, 100, 100);
  Pump();
  CWebLinkList& rows = list.GetList();
  struct Case {
    std::vector<int> selected;
    std::vector<UINT> commands;
  };
  const Case cases[] = {
      {{0, 1}, {CWebLinkListDlg::kCmdDownload, 0}},
      {{2}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) rows.SelectRow(i, false);
    for (int i : c.selected) rows.SelectRow(i, true);
    EXPECT_EQ(list.BuildContextMenu(), c.commands);
  }
  // The menu itself: the entries at the top, with the row's caption, then
  // their separator, before the files list's own entries.
  for (int i = 0; i < 3; ++i) rows.SelectRow(i, i < 2);
  {
    COV_Menu menu(nullptr, 0);
    rows.BuildContextMenu(&menu, nullptr, 0, 0, 0);
    ASSERT_NE(menu.GetSafeHmenu(), nullptr);
    ASSERT_GE(::GetMenuItemCount(menu.GetSafeHmenu()), 2);
    EXPECT_EQ(::GetMenuItemID(menu.GetSafeHmenu(), 0), CWebLinkListDlg::kCmdDownload);
    wchar_t text[64] = {};
    ::GetMenuStringW(menu.GetSafeHmenu(), 0, text, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(text), L"Download");
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE;
    ASSERT_TRUE(::GetMenuItemInfoW(menu.GetSafeHmenu(), 1, TRUE, &info));
    EXPECT_NE(info.fType & MFT_SEPARATOR, 0u);
  }
  list.OnDownloadProgress(nullptr, Link(L"http://example.org/1.mp3"), 0.0f, 10, 100);
  Pump();
  for (int i = 0; i < 3; ++i) rows.SelectRow(i, i == 0);
  EXPECT_EQ(list.BuildContextMenu(), (std::vector<UINT>{CWebLinkListDlg::kCmdCancel, 0}));
  {
    COV_Menu menu(nullptr, 0);
    rows.BuildContextMenu(&menu, nullptr, 0, 0, 0);
    wchar_t text[64] = {};
    ::GetMenuStringW(menu.GetSafeHmenu(), 0, text, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(text), L"Abbrechen") << "the caption of the row's cancel button";
  }
  list.RunCommand(CWebLinkListDlg::kCmdSelectAll);
  EXPECT_EQ(rows.GetSelectedCount(), 3);
}

}  // namespace

namespace {

std::wstring g_downloadFolder;
int g_folderDialogs = 0;
bool ChooseTestFolder(const std::wstring&, std::wstring& chosen) {
  ++g_folderDialogs;
  chosen = g_downloadFolder;
  return !chosen.empty();
}

bool PumpUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 500 && !done(); ++i) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

std::string Served(int n) { return std::string(30000 + n, static_cast<char>('a' + n)); }

// A row's "Download" and the list's "Download" for several rows reach the
// download queue: the folder is asked for (once for the rows together), the
// files arrive whole (cmp), and the rows show "Listen".
TEST_F(WebLinkListDlgTest, DownloadsOfTheRowsArriveAndMarkTheirRows) {
  using sonvera::inet::testing::LoopbackServer;
  LoopbackServer server([](LoopbackServer&, int fd, const LoopbackServer::Request& r) {
    const std::string body = Served(std::atoi(r.Path().c_str() + 2));
    LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                 "\r\nConnection: close\r\n\r\n" + body);
  });
  const std::string folder = sonvera::testing::TestRoot() + "/weblink-downloads";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  g_downloadFolder = sonvera::win32::HostToMappedPath(folder);
  g_folderDialogs = 0;
  {
    CRegString last(L"WebBrowserOptions", L"LastDownloadDir", L"", CJorvoDRBase::ePerUser);
    last = L"";
    last.Store();
  }
  CWebBrowserStatus::SetDownloadFolderChooser(&ChooseTestFolder);
  jorvo_test::FakeFileActions actions;
  CJorvoMain::GetInstance()->ConnectFileActions(&actions);
  for (int n = 1; n <= 3; ++n) {
    CWebBrowserLink link = Link(sonvera::win32::Utf8ToWide(server.Url("/t" + std::to_string(n))).c_str(),
                                (L"Titel " + std::to_wstring(n) + (n < 3 ? L".mp3" : L"")).c_str());
    link.SetGuid(CGuid::Create());
    list.HandleLinkMessage(CWebLinkListDlg::eAddItem, link);
  }
  // The first row's own button.
  list.GetItemDialog(0)->OnDownload();
  EXPECT_EQ(Text(list.GetCellText(0, CWebLinkList::eColDownload)), L"0 %");
  ASSERT_TRUE(PumpUntil([&] { return list.GetRows()[0]->available; }));
  EXPECT_EQ(g_folderDialogs, 1);
  // The other two through the list's command: one more folder dialog.
  CWebLinkList& rows = list.GetList();
  rows.SelectRow(1, true);
  rows.SelectRow(2, true);
  list.RunCommand(CWebLinkListDlg::kCmdDownload);
  ASSERT_TRUE(PumpUntil([&] { return list.GetRows()[1]->available && list.GetRows()[2]->available; }));
  EXPECT_EQ(g_folderDialogs, 2);
  CWebBrowserStatus::SetDownloadFolderChooser(nullptr);
  CJorvoMain::GetInstance()->ConnectFileActions(nullptr);
  Pump();
  // The media files joined the library; the third, of no media type, not.
  std::vector<std::wstring> added = actions.library;
  std::sort(added.begin(), added.end());
  EXPECT_EQ(added, (std::vector<std::wstring>{g_downloadFolder + L"\\Titel 1.mp3",
                                               g_downloadFolder + L"\\Titel 2.mp3"}));
  CRegString last(L"WebBrowserOptions", L"LastDownloadDir", L"", CJorvoDRBase::ePerUser);
  last.Load();
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(last)), g_downloadFolder) << "the folder is remembered";
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Text(list.GetCellText(n - 1, CWebLinkList::eColDownload)), L"Listen");
    EXPECT_EQ(Shown(list.GetItemDialog(n - 1)), "001000");
    std::ofstream(folder + "/served.tmp", std::ios::binary) << Served(n);
    const std::string file = folder + "/Titel " + std::to_string(n) + (n < 3 ? ".mp3" : "");
    EXPECT_EQ(std::system(("cmp -s '" + file + "' '" + folder + "/served.tmp'").c_str()), 0) << file;
  }
}

}  // namespace

namespace {

// A row's media record: the title's stream record until its file is there,
// then the file's; a title whose file is there already starts as "Listen".
TEST_F(WebLinkListDlgTest, ARowsRecordIsItsStreamUntilItsFileIsThere) {
  const std::string folder = sonvera::testing::TestRoot() + "/weblink-records";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/da.ogg") << "OggS";
  list.HandleLinkMessage(CWebLinkListDlg::eAddItem, Link(L"http://example.org/Lied.OGG", L"Lied"));
  CWebBrowserLink there = Link(L"http://example.org/da.mp3", L"Da");
  const std::wstring file = sonvera::win32::HostToMappedPath(folder + "/da.ogg");
  there.SetDownloadLocation(file.c_str());
  list.HandleLinkMessage(CWebLinkListDlg::eAddItem, there);
  ASSERT_EQ(list.GetItemCount(), 2);

  CWebLinkListItem& stream = *list.GetRows()[0];
  auto* record = dynamic_cast<CWebStreamFileInfo*>(stream.GetFileInfo());
  ASSERT_NE(record, nullptr) << "a title without its file is a stream";
  EXPECT_EQ(record->GetStationDef().kind, CRadioDef::eKindOGG);
  EXPECT_TRUE(IsKnownStreamType(record->GetStation()));
  EXPECT_EQ(Text(CString(static_cast<const wchar_t*>(record->GetPath()))), L"http://example.org/Lied.OGG");
  EXPECT_FALSE(stream.available);
  EXPECT_EQ(Text(list.GetCellText(0, CWebLinkList::eColDownload)), L"Download");

  CWebLinkListItem& file0 = *list.GetRows()[1];
  ASSERT_NE(file0.GetFileInfo(), nullptr);
  EXPECT_EQ(dynamic_cast<CWebStreamFileInfo*>(file0.GetFileInfo()), nullptr);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(file0.GetFileInfo()->GetPath())), file);
  EXPECT_TRUE(file0.available);
  EXPECT_EQ(Text(list.GetCellText(1, CWebLinkList::eColDownload)), L"Listen");
  EXPECT_EQ(Shown(list.GetItemDialog(1)), "001000") << "Listen shown, Download hidden";
  EXPECT_EQ(file0.GetFileInfo()->GetRefCount(), 1) << "the row holds its record once";

  // The stream's download ends: its row takes the file's record.
  std::ofstream(folder + "/Lied.ogg") << "OggS";
  CWebBrowserLink done = Link(L"http://example.org/lied.ogg");
  done.SetDownloadLocation(sonvera::win32::HostToMappedPath(folder + "/Lied.ogg").c_str());
  list.OnDownloadEnded(nullptr, done, false, std::wstring(done.GetDownloadLocation()));
  Pump();
  EXPECT_TRUE(list.GetRows()[0]->available);
  EXPECT_EQ(dynamic_cast<CWebStreamFileInfo*>(list.GetRows()[0]->GetFileInfo()), nullptr);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(list.GetRows()[0]->GetFileInfo()->GetPath())),
            sonvera::win32::HostToMappedPath(folder + "/Lied.ogg"));
  EXPECT_EQ(Text(list.GetCellText(0, CWebLinkList::eColDownload)), L"Listen");
}

}  // namespace

namespace {

// A drag of the selected rows: a title that is there as a file goes as its
// media record with its path, one that is not as its web link.
TEST_F(WebLinkListDlgTest, ADragCarriesFilesWhereTheyAreAndLinksElse) {
  const std::string folder = sonvera::testing::TestRoot() + "/weblink-drag";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/da.mp3") << "ID3";
  CWebBrowserLink there = Link(L"http://example.org/da.mp3", L"Da");
  const std::wstring file = sonvera::win32::HostToMappedPath(folder + "/da.mp3");
  there.SetDownloadLocation(file.c_str());
  list.HandleLinkMessage(CWebLinkListDlg::eAddItem, Link(L"http://example.org/weg.ogg", L"Weg"));
  list.HandleLinkMessage(CWebLinkListDlg::eAddItem, there);
  list.HandleLinkMessage(CWebLinkListDlg::eAddItem, Link(L"http://example.org/drei.mp3"));

  COvDataSource* source = list.GetList().MakeDragSource({1, 0}, nullptr);
  ASSERT_NE(source, nullptr);
  const std::vector<COvElementPtr>& elements = source->GetElementList();
  ASSERT_EQ(elements.size(), 2u);
  CFileInfo* record = elements[0]->GetValueAs<CFileInfo>();
  ASSERT_NE(record, nullptr) << "a title that is there drags as a file";
  EXPECT_EQ(elements[0]->m_fileFlag, 1);
  EXPECT_EQ(elements[0]->m_text, file);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(record->GetPath())), file);
  CWebBrowserLink* link = elements[1]->GetValueAs<CWebBrowserLink>();
  ASSERT_NE(link, nullptr) << "a title that is not there drags as its link";
  EXPECT_EQ(elements[1]->m_fileFlag, 0);
  EXPECT_EQ(Text(link->GetURL()), L"http://example.org/weg.ogg");
  EXPECT_EQ(elements[1]->m_text, L"Weg");
  EXPECT_EQ(elements[1]->GetValueAs<CFileInfo>(), nullptr);
  source->ExternalRelease();
  EXPECT_EQ(list.GetList().MakeDragSource({}, nullptr), nullptr);

  // The list's own drag carries the selected rows so, as a receiver of the
  // program reads them; nothing selected drags nothing.
  COvDataObject_Jorvo* data = nullptr;
  EXPECT_FALSE(list.GetList().GetDragDataObject(&data, 0));
  EXPECT_EQ(data, nullptr);
  list.GetList().SelectRow(0, true);
  list.GetList().SelectRow(1, true);
  ASSERT_TRUE(list.GetList().GetDragDataObject(&data, 0));
  ASSERT_NE(data, nullptr);
  {
    COvDataObject reader(data->GetInterface());
    EXPECT_EQ(reader.GetProviderClassName(), typeid(CWebLinkList).name());
    CWebLinkList* from = nullptr;
    EXPECT_TRUE(reader.GetSourceAs(&from));
    EXPECT_EQ(from, &list.GetList());
    const std::vector<COvElementPtr>& dragged = reader.GetElements();
    ASSERT_EQ(dragged.size(), 2u);
    ASSERT_NE(dragged[0]->GetValueAs<CWebBrowserLink>(), nullptr) << "the first row's title is not there";
    EXPECT_EQ(Text(dragged[0]->GetValueAs<CWebBrowserLink>()->GetURL()), L"http://example.org/weg.ogg");
    ASSERT_NE(dragged[1]->GetValueAs<CFileInfo>(), nullptr) << "the second row's title is a file";
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(dragged[1]->GetValueAs<CFileInfo>()->GetPath())), file);
  }
  data->ExternalRelease();
  EXPECT_EQ(list.GetList().MakeDragSource({7}, nullptr), nullptr) << "no such row";
}

}  // namespace

namespace {

struct SelectionListener : IWebLinkListDlg {
  void ShowWebLinkList(bool) override {}
  void OnWebLinkSelectionChanged(CJorvoBaseListbox* view, IPlaylist* playlist) override {
    ++changes;
    lastView = view;
    lastPlaylist = playlist;
  }
  int changes = 0;
  CJorvoBaseListbox* lastView = nullptr;
  IPlaylist* lastPlaylist = nullptr;
};

}  // namespace

// The page hears of every row that becomes selected or loses its
// selection, and of nothing else the rows' states do.
TEST_F(WebLinkListDlgTest, TheListenersHearOfEachChangeOfTheSelection) {
  for (const wchar_t* url : {L"http://example.org/1.mp3", L"http://example.org/2.mp3"})
    list.HandleLinkMessage(CWebLinkListDlg::eAddItem, Link(url));
  Pump();
  SelectionListener listener;
  list.AddListener(&listener);
  CWebLinkList& rows = list.GetList();
  enum Change { eSelect, eDeselect, eFocus };
  struct Step {
    int row;
    Change change;
    int changes;  // counted so far
  } const steps[] = {
      {0, eSelect, 1},
      {0, eSelect, 1},  // already selected
      {1, eSelect, 2},
      {1, eFocus, 2},   // the focus alone
      {0, eDeselect, 3},
  };
  for (const Step& step : steps) {
    if (step.change == eFocus)
      rows.SetCurrentItem(rows.GetRow(step.row));
    else
      rows.SelectRow(step.row, step.change == eSelect);
    Pump();
    EXPECT_EQ(listener.changes, step.changes) << step.row << "/" << step.change;
  }
  EXPECT_EQ(listener.lastView, static_cast<CJorvoBaseListbox*>(&rows)) << "the list's view is told";
  ASSERT_NE(listener.lastPlaylist, nullptr) << "the list's playlist is told";
  EXPECT_EQ(listener.lastPlaylist, list.GetPlaylist(CWebLinkListDlg::kListId));
  EXPECT_EQ(listener.lastPlaylist->GetListId(), CWebLinkListDlg::kListId);
  list.RemoveListener(&listener);
  rows.SelectRow(1, false);
  Pump();
  EXPECT_EQ(listener.changes, 3);
}

namespace {

// The player as the list reaches it: the playlist it was asked to play and
// the file the deck got from it (the player's own steps: start afresh,
// take the focused title, read the deck's entry).
struct PlayerRecorder : IFilesListboxController {
  void ActivatePlaylist(int) override {}
  void PostFileChange(const wchar_t*, const wchar_t*, DWORD) override {}
  void SendCommandToMainWindow(UINT) override {}
  int GetActiveDeck() override { return 0; }
  int GetPlayerPlaylistId() override { return -1; }
  bool IsDeckPlaying(int, const CFileInfo&) override { return false; }
  bool IsNothingPlaying() override { return true; }
  bool GetPlayingFile(CFileInfo&) override { return false; }
  bool PlayFocusedTitle(IPlaylist* list, int deck) override {
    lists.push_back(list);
    decks.push_back(deck);
    list->Reset();
    if (list->TakeSelection(deck) == 0) return false;
    CPlaylistEntry entry;
    if (list->GetEntry(entry, deck) == 0) return false;
    CFileInfo* record = entry.GetFileInfo(true);
    if (record != nullptr) files.emplace_back(static_cast<const wchar_t*>(record->GetPath()));
    return record != nullptr;
  }
  void SavePlaylistAsNew(ISetupPlaylist*) override {}
  void NewPlaylist(ISetupPlaylist*) override {}
  void ImportPlaylists() override {}
  void ExportPlaylistAsM3U(ISetupPlaylist*) override {}
  std::vector<IPlaylist*> lists;
  std::vector<int> decks;
  std::vector<std::wstring> files;
};

// A short real MP3 (ffmpeg), so that the file's record is read from it.
std::string MakeMp3(const std::string& folder, const std::string& name) {
  const std::string path = folder + "/" + name;
  const auto made = sonvera::testing::RunTool(
      {"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1",
       "-c:a", "libmp3lame", path});
  EXPECT_EQ(made.exitCode, 0) << made.err;
  return path;
}

// A title that is there as a file is played on deck 0 through the list's
// own playlist (list id 2978, the rows in their order); a title that is
// only a web address plays nothing.
TEST_F(WebLinkListDlgTest, ARowWhoseFileIsThereIsPlayedThroughTheListsPlaylist) {
  const std::string folder = sonvera::testing::TestRoot() + "/weblink-play";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::wstring first = sonvera::win32::HostToMappedPath(MakeMp3(folder, "eins.mp3"));
  const std::wstring second = sonvera::win32::HostToMappedPath(MakeMp3(folder, "zwei.mp3"));
  PlayerRecorder player;
  IFilesListboxController* before = SetFilesListboxController(&player);

  IPlaylist* playlist = list.GetPlaylist(CWebLinkListDlg::kListId);
  ASSERT_NE(playlist, nullptr) << "the list has a playlist of its own";
  EXPECT_EQ(playlist->GetListId(), CWebLinkListDlg::kListId);
  EXPECT_EQ(list.GetPlaylist(2950), nullptr) << "only for its own list id";

  list.HandleLinkMessage(CWebLinkListDlg::eAddItem, Link(L"http://example.org/nur-adresse.mp3", L"Adresse"));
  CWebBrowserLink one = Link(L"http://example.org/eins.mp3", L"Eins");
  one.SetDownloadLocation(first.c_str());
  CWebBrowserLink two = Link(L"http://example.org/zwei.mp3", L"Zwei");
  two.SetDownloadLocation(second.c_str());
  list.HandleLinkMessage(CWebLinkListDlg::eAddItem, one);
  list.HandleLinkMessage(CWebLinkListDlg::eAddItem, two);
  ASSERT_EQ(list.GetItemCount(), 3);
  CFileInfo* record = list.GetRows()[2]->GetFileInfo();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetMediaClass(), CFileInfo::eMediaAudio) << "the file's record is read from the file";
  EXPECT_EQ(Text(list.GetCellText(2, CWebLinkList::eColName)), L"Zwei") << "a file without a title keeps the link's";

  // The web address alone: no file, nothing asked of the player.
  list.PlayItem(list.GetRows()[0]->link);
  EXPECT_TRUE(player.lists.empty());
  EXPECT_FALSE(list.PlayRow(list.GetRows()[0]));
  EXPECT_TRUE(player.lists.empty());

  EXPECT_TRUE(list.PlayRow(list.GetRows()[2]));
  ASSERT_EQ(player.lists.size(), 1u);
  EXPECT_EQ(player.lists[0], playlist);
  EXPECT_EQ(player.decks[0], 0);
  EXPECT_EQ(player.files, std::vector<std::wstring>{second});
  // The double click's way: the first row of the address.
  list.PlayItem(one);
  ASSERT_EQ(player.files.size(), 2u);
  EXPECT_EQ(player.files[1], first);
  // The player goes on with the row below the played one; the web address
  // above it is none of the deck's.
  auto* rows = dynamic_cast<CGUIPlaylist*>(playlist);
  ASSERT_NE(rows, nullptr);
  rows->UpdateFromGUI(0);
  EXPECT_EQ(rows->GetSlotItem(0), list.GetRows()[1]);
  EXPECT_EQ(rows->GetSlotItem(2), list.GetRows()[2]);
  // The next page empties the list while the deck still plays its title:
  // the player's steps find no rows and keep what it holds.
  list.EmptyList();
  EXPECT_EQ(list.GetItemCount(), 0);
  rows->UpdateFromGUI(0);
  playlist->Step(0, 1);
  rows->UpdateFromGUI(0);
  CPlaylistEntry after;
  playlist->GetEntry(after, 0);
  EXPECT_NE(playlist->GetListId(), 0);
  SetFilesListboxController(before);
}

// Which links of a page are titles: addresses of sound and video files
// (the query and fragment do not count), anchors typed as audio; pages,
// pictures, scripts and other schemes are not.
TEST_F(WebLinkListDlgTest, APagesLinksToSoundAndVideoFilesBecomeItsTitlesOnce) {
  struct Case {
    const wchar_t* url;
    const wchar_t* type;
    bool title;
  };
  const Case cases[] = {
      {L"http://example.org/musik/lied.mp3", L"", true},
      {L"https://example.org/LIED.OGG?session=1#anfang", L"", true},
      {L"http://example.org/film.avi", L"", true},
      {L"http://example.org/stueck.wma", L"", true},
      {L"http://example.org/stream", L"audio/mpeg", true},
      {L"http://example.org/seite.html", L"", false},
      {L"http://example.org/bild.jpg", L"", false},
      {L"http://example.org/", L"", false},
      {L"http://example.org/seite.php?datei=lied.mp3", L"", false},
      {L"ftp://example.org/lied.mp3", L"", false},
      {L"file:///home/lied.mp3", L"", false},
      {L"javascript:play('lied.mp3')", L"", false},
  };
  CWebBrowserLinkList page;
  int titles = 0;
  for (const Case& c : cases) {
    CWebBrowserLink link = Link(c.url, L"");
    link.SetMimeType(c.type);
    EXPECT_EQ(CWebLinkListDlg::IsTitleLink(link), c.title) << sonvera::win32::WideToUtf8(c.url);
    page.Links().push_back(link);
    titles += c.title ? 1 : 0;
  }
  // The same address again (in other letters' case) adds no second row.
  page.Links().push_back(Link(L"HTTP://EXAMPLE.ORG/musik/lied.mp3", L"noch einmal"));
  EXPECT_FALSE(list.IsExpanded());
  EXPECT_EQ(list.ShowPageTitles(page), titles);
  EXPECT_EQ(list.GetItemCount(), titles);
  EXPECT_TRUE(list.IsExpanded()) << "a page with titles shows its list";
  EXPECT_EQ(Text(list.GetCellText(0, CWebLinkList::eColAddress)), L"http://example.org/musik/lied.mp3");
  EXPECT_EQ(Text(list.GetCellText(0, CWebLinkList::eColDownload)), L"Download");
  list.PageComplete();
  EXPECT_EQ(std::wstring(list.GetTitleText()), std::to_wstring(titles) + L" Titel auf dieser Seite");
  // A page without any: nothing added, the caption says so.
  list.EmptyList();
  CWebBrowserLinkList none;
  none.Links().push_back(Link(L"http://example.org/seite.html"));
  EXPECT_EQ(list.ShowPageTitles(none), 0);
  EXPECT_EQ(list.GetItemCount(), 0);
  list.PageComplete();
  EXPECT_EQ(std::wstring(list.GetTitleText()), L"Keine Titel auf dieser Seite");
}

}  // namespace

namespace {

// What a row panel asked its list for, in order.
struct RecordingOwner : IWebLinkItem {
  std::vector<std::string> asked;
  void RequestLinkDownload(const CWebBrowserLink&) override { asked.push_back("request"); }
  void CancelLinkDownload(const CWebBrowserLink&) override { asked.push_back("cancel"); }
  void PlayItem(const CWebBrowserLink&) override { asked.push_back("play"); }
  bool ToggleLinkDownload(const CWebBrowserLink&) override {
    asked.push_back("toggle");
    return true;
  }
};

// A row panel's show and hide rules, one table per kind: after each step
// the parts shown (Download, Abbrechen, Listen, Vorhören, Kaufen, the bar),
// the bar's position and what the list was asked for.
TEST(WebLinkListItemDlg, ThePanelsPartsFollowItsStateByKind) {
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"frame", WS_POPUP | WS_VISIBLE, 0, 0, 300, 60, nullptr,
                             nullptr));
  enum Op { kInit, kAvailable, kUnavailable, kProgress, kReset, kDownload, kCancel, kBuy, kPlay };
  struct Step {
    const char* what;
    Op op;
    int value;
    const char* shown;
    int position;
    const char* asked;  // the owner's calls so far, comma-separated
  };
  struct Table {
    const char* what;
    int kind;
    const wchar_t* url;
    std::vector<Step> steps;
  };
  const Table tables[] = {
      {"kind 0: download, cancel, again, done",
       0,
       L"http://example.org/a.mp3",
       {{"made", kInit, 0, "100000", 0, ""},
        {"Kaufen does nothing", kBuy, 0, "100000", 0, ""},
        {"Vorhören is not offered", kPlay, 0, "100000", 0, ""},
        {"Download pressed", kDownload, 0, "010001", 0, "toggle"},
        {"a second Download is not there to press", kDownload, 0, "010001", 0, "toggle"},
        {"30 %", kProgress, 30, "010001", 30, "toggle"},
        {"Abbrechen", kCancel, 0, "100000", 0, "toggle,cancel"},
        {"Abbrechen again is not there", kCancel, 0, "100000", 0, "toggle,cancel"},
        {"Download again", kDownload, 0, "010001", 0, "toggle,cancel,toggle"},
        {"the file is there while downloading: the bar stays", kAvailable, 0, "010001", 0, "toggle,cancel,toggle"},
        {"100 %", kProgress, 100, "001000", 100, "toggle,cancel,toggle"},
        {"the file went again", kUnavailable, 0, "100000", 100, "toggle,cancel,toggle"},
        {"the folder dialog was closed", kReset, 0, "100000", 0, "toggle,cancel,toggle"}}},
      {"kind 0: a title whose file is there",
       0,
       L"http://example.org/b.mp3",
       {{"made", kInit, 0, "100000", 0, ""},
        {"there", kAvailable, 0, "001000", 0, ""},
        {"Download is not there to press", kDownload, 0, "001000", 0, ""},
        {"given up keeps Listen", kReset, 0, "001000", 0, ""}}},
      {"kind 1: a title to buy with an address",
       1,
       L"http://example.org/c.mp3",
       {{"made", kInit, 0, "000110", 0, ""},
        {"Kaufen changes nothing", kBuy, 0, "000110", 0, ""},
        {"Vorhören", kPlay, 0, "000110", 0, "play"},
        {"no Download to press", kDownload, 0, "000110", 0, "play"},
        {"not there: Download stays hidden", kUnavailable, 0, "000110", 0, "play"},
        {"there", kAvailable, 0, "001110", 0, "play"},
        {"given up", kReset, 0, "001110", 0, "play"}}},
      {"kind 1: a title to buy without an address",
       1,
       L"",
       {{"made", kInit, 0, "000010", 0, ""}, {"no Vorhören to press", kPlay, 0, "000010", 0, ""}}},
  };
  for (const Table& table : tables) {
    SCOPED_TRACE(table.what);
    RecordingOwner owner;
    CWebLinkListItemDlg panel(&owner, Link(table.url, L"Titel"), table.kind);
    ASSERT_TRUE(panel.Create(&frame));
    panel.MoveWindow(0, 0, 160, 17);
    EXPECT_FALSE(panel.IsWindowVisible()) << "made hidden: its row places it";
    EXPECT_EQ(panel.IsPreListenOffered(), table.kind == 1 && table.url[0] != 0);
    for (const Step& step : table.steps) {
      SCOPED_TRACE(step.what);
      switch (step.op) {
        case kInit: break;
        case kAvailable: panel.SetAvailable(true); break;
        case kUnavailable: panel.SetAvailable(false); break;
        case kProgress: panel.ShowProgress(static_cast<unsigned>(step.value)); break;
        case kReset: panel.ResetAfterGivingUp(); break;
        case kDownload: panel.OnDownload(); break;
        case kCancel: panel.OnCancelDownload(); break;
        case kBuy: panel.SendMessage(WM_COMMAND, MAKEWPARAM(Item::IDC_BTN_BUY, BN_CLICKED), 0); break;
        case kPlay: panel.SendMessage(WM_COMMAND, MAKEWPARAM(Item::IDC_BTN_PLAY, BN_CLICKED), 0); break;
      }
      EXPECT_EQ(Shown(&panel), step.shown);
      EXPECT_EQ(panel.GetProgressPos(), step.position);
      std::string asked;
      for (const std::string& call : owner.asked) asked += (asked.empty() ? "" : ",") + call;
      EXPECT_EQ(asked, step.asked);
    }
    panel.DestroyWindow();
  }
  frame.DestroyWindow();
}

// The panel is a dialog of its own template: its captions, the bar's
// range, the help topic and layout it names; Enter and Escape close
// nothing, and a click on "Listen" asks for nothing.
TEST(WebLinkListItemDlg, ThePanelIsADialogOfItsTemplateThatEnterAndEscapeLeaveOpen) {
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"frame", WS_POPUP | WS_VISIBLE, 0, 0, 300, 60, nullptr,
                             nullptr));
  RecordingOwner owner;
  CWebLinkListItemDlg panel(&owner, Link(L"http://example.org/a.mp3", L"A"), 0);
  ASSERT_TRUE(panel.Create(&frame));
  EXPECT_EQ(panel.GetDialogId(), 1627u);
  EXPECT_EQ(std::wstring(CWebLinkListItemDlg::kLayoutFile), L"Dialogs\\WebLinkItem.ini");
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(panel.GetHelpTopic())), L"CWebLinkListItemDlg");
  const std::pair<UINT, const wchar_t*> captions[] = {{Item::IDC_BTN_DOWNLOAD, L"Download"},
                                                      {Item::IDC_BTN_CANCEL, L"Abbrechen"},
                                                      {Item::IDC_BTN_READY, L"Listen"},
                                                      {Item::IDC_BTN_PLAY, L"Vorh\u00f6ren"},
                                                      {Item::IDC_BTN_BUY, L"Kaufen"}};
  for (const auto& [id, caption] : captions) EXPECT_EQ(Text(panel.GetCaption(id)), caption) << id;
  HWND bar = ::GetDlgItem(panel.GetSafeHwnd(), Item::IDC_PROGRESS_DOWNLOAD);
  ASSERT_NE(bar, nullptr);
  PBRANGE range{};
  ::SendMessageW(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(range.iLow, 0);
  EXPECT_EQ(range.iHigh, 100);
  panel.ShowProgress(150);
  EXPECT_EQ(panel.GetProgressPos(), 100) << "the bar stops at its end";
  panel.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  panel.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  panel.SendMessage(WM_COMMAND, MAKEWPARAM(Item::IDC_BTN_READY, BN_CLICKED), 0);
  EXPECT_TRUE(::IsWindow(panel.GetSafeHwnd())) << "Escape and Enter leave the panel";
  EXPECT_TRUE(owner.asked.empty());
  panel.DestroyWindow();
  frame.DestroyWindow();
}

}  // namespace
