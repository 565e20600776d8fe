// CListboxPlaylist bound to a real list box of the program: the slots
// follow the list box's items, its current item and its view's marking.

#include <gtest/gtest.h>

#include <string>

#include "appgui/JorvoBaseListbox.h"
#include "appgui/JorvoOVTLCView.h"
#include "appgui/MVJorvoItem.h"
#include "appgui/SkinImages.h"
#include "mainwindow/GUIPlaylistListbox.h"
#include "media/FileInfo.h"
#include "platform/mfc/AfxWin.h"

namespace {

CFileInfo* Record(const std::wstring& path) {
  auto* record = new CFileInfo();
  record->AddRef();
  record->SetPathText(path.c_str());
  record->SetFileType(CFileInfo::eTypeMp3);
  record->SetUpToDate(true);
  record->SetExists(true);
  return record;
}

}  // namespace

TEST(GUIPlaylistListbox, SlotsFollowTheListBox) {
  // No skin here: the list's rating stars stay off quietly.
  CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr));
  auto* listbox = new CJorvoBaseListbox();
  listbox->AddRef();
  ASSERT_EQ(listbox->Create(&parent, 4711, 0, 0, 300, 200), 0);
  CMVJorvoItem* items[4];
  for (int n = 0; n < 4; ++n) {
    CFileInfo* record = Record(L"/music/t" + std::to_wstring(n) + L".mp3");
    items[n] = new CMVFileItem(record);
    record->Release();
    ASSERT_TRUE(listbox->AddItem(items[n]));
  }
  items[2]->GetFileInfo()->SetExists(false);

  auto* list = new CGUIPlaylistListbox(listbox, 2972);
  auto* playlist = new CListboxPlaylist();
  playlist->SetListbox(list);
  EXPECT_EQ(playlist->GetListId(), 2972);
  // This test has no GUI-thread call manager: it runs the updates itself.
  playlist->UpdateFromGUI(0);
  // Nothing current or selected: the first item is the selection.
  EXPECT_EQ(playlist->GetSlotItem(6), items[0]);
  listbox->SetCurrentItem(items[1]);
  playlist->UpdateFromGUI(0);
  EXPECT_EQ(playlist->GetSlotItem(6), items[1]);
  playlist->TakeSelection(0);
  playlist->UpdateFromGUI(0);
  EXPECT_EQ(playlist->GetSlotItem(0), items[1]);
  EXPECT_EQ(playlist->GetSlotItem(2), items[3]);  // t2.mp3 is missing
  EXPECT_EQ(playlist->GetSlotItem(4), items[0]);
  playlist->OnTitleStarted(0);
  playlist->UpdateFromGUI(CGUIPlaylist::kMarkPlaying);
  ASSERT_NE(listbox->GetJorvoView(), nullptr);
  EXPECT_EQ(listbox->GetJorvoView()->GetMarkedItem(), items[1]);
  listbox->SetCurrentItem(items[3]);
  playlist->UpdateFromGUI(CGUIPlaylist::kMarkSelection);
  EXPECT_EQ(listbox->GetJorvoView()->GetMarkedItem(), items[3]);
  // Repeat: past the end the next title is the list's first.
  playlist->SetRepeatMode(1);
  playlist->TakeSelection(1);
  playlist->UpdateFromGUI(0);
  EXPECT_EQ(playlist->GetSlotItem(1), items[3]);
  EXPECT_EQ(playlist->GetSlotItem(3), items[0]);

  playlist->SetListbox(nullptr);
  playlist->Release();
  list->Release();
  listbox->Release();
  parent.DestroyWindow();
  CSkinImageListMgr::SetErrorReporter(nullptr);
}
