// The online page's list of titles: its columns, the link messages posted
// from other threads and handled on the pane's own, held updates, download
// progress and finished downloads, as the list's cells show them.
#include "navigation/tabs/WebLinkListDlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "appgui/GUIThreadCallsAdapter.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "media/GuiThreadCalls.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/user/Messages.h"

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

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
  CHeaderCtrl* header = list.GetList().GetHeaderCtrl();
  ASSERT_NE(header, nullptr);
  const wchar_t* headings[] = {L"", L"Name", L"K\u00fcnstler", L"Album", L"Titell\u00e4nge", L"Download", L"Bitrate",
                               L"Genre"};
  const int widths[] = {0, 200, 200, 200, 70, 160, 55, 90};
  ASSERT_EQ(header->GetItemCount(), 8);
  for (int i = 0; i < 8; ++i) {
    wchar_t text[64] = {};
    HDITEM item{};
    item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    item.pszText = text;
    item.cchTextMax = 64;
    ASSERT_TRUE(header->GetItem(i, &item));
    EXPECT_EQ(std::wstring(text), headings[i]) << i;
    EXPECT_EQ(item.cxy, widths[i]) << i;
    EXPECT_EQ((item.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT, i == 4 || i == 6) << i;
  }
}

TEST_F(WebLinkListDlgTest, MessagesFromOtherThreadsAreHandledOnThePanesThreadByKind) {
  PostFromAnotherThread(CWebLinkListDlg::eAddItem, Link(L"http://example.org/a.mp3", L"Erster Titel"));
  PostFromAnotherThread(CWebLinkListDlg::eAddItem, Link(L"http://example.org/b.ogg"));
  EXPECT_EQ(list.GetItemCount(), 0) << "nothing happens on the posting thread";
  Pump();
  ASSERT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(Text(list.GetCellText(0, 1)), L"Erster Titel");
  EXPECT_EQ(Text(list.GetCellText(1, 1)), L"http://example.org/b.ogg") << "no title: the address";
  EXPECT_EQ(Text(list.GetCellText(0, 5)), L"Download");
  EXPECT_EQ(list.GetLinks().Links().size(), 2u);

  // Kind 3 takes over the first row of the address (letter case ignored);
  // kinds 0 and unknown ones change nothing.
  PostFromAnotherThread(CWebLinkListDlg::eUpdateItem, Link(L"HTTP://EXAMPLE.ORG/b.ogg", L"Zweiter Titel"));
  PostFromAnotherThread(CWebLinkListDlg::eDownloadStarted, Link(L"http://example.org/a.mp3", L"anders"));
  PostFromAnotherThread(9, Link(L"http://example.org/a.mp3", L"anders"));
  Pump();
  ASSERT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(Text(list.GetCellText(0, 1)), L"Erster Titel");
  EXPECT_EQ(Text(list.GetCellText(1, 1)), L"Zweiter Titel");

  // While updates are held, kind 3 changes no row; kind 4 ends the hold
  // and hides the activity text.
  list.SetHoldUpdates(true);
  EXPECT_TRUE(list.IsActivityShown());
  PostFromAnotherThread(CWebLinkListDlg::eUpdateItem, Link(L"http://example.org/a.mp3", L"Neu"));
  PostFromAnotherThread(CWebLinkListDlg::eLoadingEnded, CWebBrowserLink());
  Pump();
  EXPECT_EQ(Text(list.GetCellText(0, 1)), L"Erster Titel");
  EXPECT_FALSE(list.IsHoldingUpdates());
  EXPECT_FALSE(list.IsActivityShown());
  PostFromAnotherThread(CWebLinkListDlg::eUpdateItem, Link(L"http://example.org/a.mp3", L"Neu"));
  Pump();
  EXPECT_EQ(Text(list.GetCellText(0, 1)), L"Neu");

  // Kind 5 removes every row.
  PostFromAnotherThread(CWebLinkListDlg::eRemoveAll, CWebBrowserLink());
  Pump();
  EXPECT_EQ(list.GetItemCount(), 0);
  EXPECT_EQ(list.GetList().GetItemCount(), 0);
  list.PageComplete();
  EXPECT_EQ(std::wstring(list.GetText()), L"Keine Titel auf dieser Seite");
}

TEST_F(WebLinkListDlgTest, ProgressGoesToTheFirstRowOfTheAddressAndNeverBack) {
  for (const wchar_t* title : {L"eins", L"zwei"})
    list.HandleLinkMessage(CWebLinkListDlg::eAddItem, Link(L"http://example.org/same.mp3", title));
  const CWebBrowserLink same = Link(L"http://example.org/same.mp3");
  std::thread([&] { list.OnDownloadProgress(same, 600, 1000); }).join();
  Pump();
  EXPECT_EQ(Text(list.GetCellText(0, 5)), L"60 %");
  EXPECT_EQ(Text(list.GetCellText(1, 5)), L"Download");
  // 40 % after 60 %: the row stays at 60 %.
  std::thread([&] { list.OnDownloadProgress(same, 400, 1000); }).join();
  Pump();
  EXPECT_EQ(Text(list.GetCellText(0, 5)), L"60 %");
  EXPECT_EQ(list.GetRows()[0].highestPercent, 60);
  // 100 %: the title is there.
  list.OnDownloadProgress(same, 1000, 1000);
  Pump();
  EXPECT_EQ(Text(list.GetCellText(0, 5)), L"Listen");
  EXPECT_FALSE(list.GetRows()[0].downloading);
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
  list.OnDownloadFinished(done);
  Pump();
  EXPECT_EQ(Text(list.GetCellText(0, 5)), L"Download");
  done.SetDownloadLocation(sonvera::win32::HostToMappedPath(folder + "/t.mp3").c_str());
  list.OnDownloadFinished(done);
  Pump();
  EXPECT_EQ(Text(list.GetCellText(0, 5)), L"Listen");
  EXPECT_EQ(Text(list.GetCellText(1, 5)), L"Listen");
  EXPECT_EQ(Text(list.GetCellText(2, 5)), L"Download");
  EXPECT_TRUE(list.GetRows()[1].available);
}

TEST_F(WebLinkListDlgTest, APaneWithoutItsWindowDropsWhatIsPosted) {
  list.DestroyWindow();
  EXPECT_FALSE(list.PostLinkMessage(CWebLinkListDlg::eAddItem, Link(L"http://example.org/a.mp3")));
  Pump();
  EXPECT_EQ(list.GetItemCount(), 0);
}

}  // namespace
