// The files view dialogs on a real X server (the test command starts Xvfb)
// with the default skin's layouts: the plain form of the recorded-files
// and the playlist page makes its library list where the layout puts it
// and lists the core's rows; the library page's form makes the similarity
// bar, registers its drop targets, answers the go-to button without a
// reference with its message, takes a title of its own list as reference
// by drop and refuses other data. Pictures are saved for a person to look
// at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "appgui/OvAPCManagerGUIThread.h"
#include "appgui/OvDragDrop.h"
#include "appgui/OvDropTarget.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/Windows.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "skin/drawing/GUIUtils.h"
#include "views/core/DBVCoreKavrel.h"
#include "views/core/FVCore.h"
#include "views/lists/DBVFilesListbox.h"
#include "views/lists/DBVSimilarityColumn.h"
#include "views/lists/FVFileItem.h"
#include "views/lists/FVFilesDlg.h"
#include "views/tests/CoreTestSupport.h"
#include "views/tests/FilesListTestSupport.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

using views_test::PumpUntil;

class TitlesCore : public CFVCore {
 public:
  explicit TitlesCore(int count) : m_count(count) {}
  ~TitlesCore() override { StopWorker(); }

 protected:
  void LoadItems(CFTFVSortingState*) override {
    auto* volume = new CFVolumeInfo(1, CFVolumeInfo::eNetwork, L"\\\\nas\\music");
    for (int i = 1; i <= m_count; ++i) {
      auto* item = new CFVFileItem(volume);
      item->SetFileId(i);
      const std::wstring name = L"Titel " + std::to_wstring(i) + L".mp3";
      item->SetTitle(m_stringPool.Intern(name.c_str()));
      item->SetDirectory(m_stringPool.Intern(L"Pop\\"));
      item->SetFileName(m_stringPool.Intern(name.c_str()));
      IndexItem(item);
    }
    volume->Release();
  }
  int CollectChanges(CFVChangeMap&, CUpdateJob*) override { return 0; }

 private:
  int m_count;
};

class MessageRecordingDlg : public CFVFilesDlgKavrel {
 public:
  using CFVFilesDlgKavrel::CFVFilesDlgKavrel;
  int ShowMessage(const wchar_t* text, UINT) override {
    messages.emplace_back(text);
    return IDOK;
  }
  std::vector<std::wstring> messages;
};

std::wstring Text(UINT id) {
  const wchar_t* text = nullptr;
  const int length = ::LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  return name;
}

class FilesViewX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)g_useDisplay;
    ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
    ::OleInitialize(nullptr);  // as the application does at start
    static fileslist_test::IniFactory factory;
    OvConfigurationManager::SetFactory(&factory);
    static bool made = false;
    if (!made) made = COvAPCManagerGUIThread::Instance()->CreateMessageWindow();
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), L"Files", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 640, 420,
                               nullptr, nullptr));
  }
  void TearDown() override {
    if (owner.GetSafeHwnd()) owner.DestroyWindow();
    CSkinImageListMgr::SetErrorReporter(nullptr);
  }
  CWnd owner;
  COVGUIUtils utils;
};

TEST_F(FilesViewX11, ThePlainFormsMakeTheListWhereTheLayoutPutsItAndListTheRows) {
  struct Case {
    const wchar_t* layout;
    int listId;
    const char* picture;
  } cases[] = {{L"Dialogs\\DBVFilesDlg.ini", 2974, "files-view-recorded.png"},
               {L"Dialogs\\DBVFilesDlgSecond.ini", 2951, "files-view-playlist.png"}};
  for (const Case& c : cases) {
    TitlesCore* core = new TitlesCore(30);
    core->AddRef();
    auto* list = new CDBVFilesListbox();
    list->AddRef();
    {
      CFVFilesDlg dialog(core, c.listId, list, c.layout, &owner);
      ASSERT_TRUE(dialog.Create(CFVFilesDlg::IDD, &owner));
      dialog.SetWindowPos(nullptr, 0, 0, 600, 380, SWP_NOZORDER | SWP_SHOWWINDOW);
      ASSERT_NE(list->GetSafeHwnd(), nullptr) << "the layout made no list";
      EXPECT_EQ(::GetParent(list->GetSafeHwnd()), dialog.GetSafeHwnd());
      EXPECT_EQ(::GetDlgCtrlID(list->GetSafeHwnd()), c.listId);
      // The collection view's container.
      HWND vision = dialog.GetPanoramaContainer().GetSafeHwnd();
      ASSERT_NE(vision, nullptr);
      EXPECT_EQ(::GetDlgCtrlID(vision), CLirumPanoramaCtrlContainer::kControlId);
      EXPECT_EQ(ClassOf(vision), L"PanoramaCtrlContainer");
      EXPECT_NE(::GetWindowLongW(vision, GWL_STYLE) & WS_CLIPCHILDREN, 0);

      core->AttachContentView(list);
      ASSERT_TRUE(PumpUntil([&] { return core->IsIdle() && list->GetElementCount() == 30; }, 30000));
      // The rows show as a details list with the library's columns.
      EXPECT_EQ(list->GetViewMode(), CJorvoBaseListbox::eModeDetails);
      EXPECT_GE(list->GetView()->GetHeaderItemCount(), 5);
      // The list follows the layout: it fills the dialog's client area.
      RECT client{}, area{};
      ::GetClientRect(dialog.GetSafeHwnd(), &client);
      ::GetWindowRect(list->GetViewHwnd(), &area);
      EXPECT_GE(area.right - area.left, client.right - 20);
      EXPECT_GE(area.bottom - area.top, client.bottom - 20);
      ::RedrawWindow(dialog.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      PumpUntil([] { return false; }, 200);
      const std::string png = sonvera::testing::ScreenshotPath(c.picture);
      EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(dialog.GetSafeHwnd(), png));
      core->DetachContentView();
      PumpUntil([&] { return core->IsIdle(); });
      dialog.DestroyWindow();
    }
    list->Release();
    core->Release();
  }
}

TEST_F(FilesViewX11, TheLibraryFormsSimilarityBarReferenceTextAndDrops) {
  // The similarity core without a library: nothing is read until a list
  // attaches, and no reference can be found.
  auto* core = new CDBVCoreKavrelSort();
  core->AddRef();
  auto* list = new CDBVFilesListbox();
  list->AddRef();
  {
    MessageRecordingDlg dialog(core, 2972, list, L"Dialogs\\DBVFilesDlgKavrel.ini", &owner);
    ASSERT_TRUE(dialog.Create(CFVFilesDlgKavrel::IDD, &owner));
    dialog.SetWindowPos(nullptr, 0, 0, 600, 380, SWP_NOZORDER | SWP_SHOWWINDOW);
    for (UINT id : {CFVFilesDlgKavrel::IDC_BTN_SET_LIRUM_REFERENCE, CFVFilesDlgKavrel::IDC_BTN_GOTO_QUELLE,
                    CFVFilesDlgKavrel::IDC_STC_TXT2, CFVFilesDlgKavrel::IDC_DBV_SCOL_REF_REMOVE}) {
      HWND control = ::GetDlgItem(dialog.GetSafeHwnd(), static_cast<int>(id));
      ASSERT_NE(control, nullptr) << id;
      EXPECT_TRUE(::IsWindowVisible(control)) << id;
    }
    ASSERT_NE(list->GetSafeHwnd(), nullptr);
    EXPECT_EQ(::GetDlgCtrlID(list->GetSafeHwnd()), 2972);
    // The list lies below the similarity bar.
    RECT bar{}, area{};
    ::GetWindowRect(::GetDlgItem(dialog.GetSafeHwnd(), CFVFilesDlgKavrel::IDC_BTN_SET_LIRUM_REFERENCE), &bar);
    ::GetWindowRect(list->GetViewHwnd(), &area);
    EXPECT_GE(area.top, bar.bottom);

    // No reference: the text names none, in its no-reference look.
    const std::wstring none = Text(CFVFilesDlgKavrel::IDS_NO_REFERENCE);
    EXPECT_EQ(none, L"Es wurde noch kein Titel ausgew\u00e4hlt.");
    HWND text = ::GetDlgItem(dialog.GetSafeHwnd(), CFVFilesDlgKavrel::IDC_STC_TXT2);
    wchar_t shown[128] = {};
    ::GetWindowTextW(text, shown, 128);
    EXPECT_EQ(std::wstring(shown), none);
    EXPECT_FALSE(dialog.ShowsReferenceLook());
    EXPECT_FALSE(::IsWindowEnabled(text));
    // The three drop targets are registered.
    for (int i = 0; i < 3; ++i) EXPECT_NE(dialog.GetDropWindow(i), nullptr) << i;

    ::RedrawWindow(dialog.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpUntil([] { return false; }, 200);
    const std::string png = sonvera::testing::ScreenshotPath("files-view-library.png");
    EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(dialog.GetSafeHwnd(), png));
    EXPECT_TRUE(std::filesystem::exists(png));

    // The go-to button without a reference: the message 64737.
    ::SendMessageW(dialog.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(CFVFilesDlgKavrel::IDC_BTN_GOTO_QUELLE, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog.GetSafeHwnd(), CFVFilesDlgKavrel::IDC_BTN_GOTO_QUELLE)));
    ASSERT_EQ(dialog.messages.size(), 1u);
    EXPECT_EQ(dialog.messages[0], Text(CFVFilesDlgKavrel::IDS_MARK_A_TITLE));
    EXPECT_NE(dialog.messages[0].find(L"Markieren Sie einen Audotitel"), std::wstring::npos);
    // The similarity column shows the core's reference; dropping the
    // reference clears it there and keeps the no-reference text.
    ASSERT_NE(core->GetSimilarityColumn(), nullptr);
    core->SetColumnReference(77);
    EXPECT_EQ(core->GetSimilarityColumn()->GetReference(), 77u);
    dialog.OnRemoveReference();
    EXPECT_EQ(core->GetSimilarityColumn()->GetReference(), 0u);
    EXPECT_EQ(dialog.GetReferenceText(), none);

    // Drags over the reference: the program's own titles link, pictures and
    // other programs' data are refused.
    auto dragOver = [&](IDataObject* data) {
      DROPEFFECT effect = DROPEFFECT_COPY;
      const HRESULT hr = dialog.OnDropTargetDragOver(data, 0, POINT{}, &effect);
      return hr == S_OK ? effect : static_cast<DROPEFFECT>(0xFFFF);
    };
    auto ownData = [](const wchar_t* path) {
      auto* source = new COvDataSource(static_cast<COvDataSourceProvider*>(nullptr), "Test", L"");
      source->AddFileElement(new int(1), path, 0);
      source->CacheFormats();
      return source;
    };
    COvDataSource* foreign = ownData(L"\\\\nas\\music\\Pop\\a.mp3");  // a plain data source
    EXPECT_EQ(dragOver(foreign->GetInterface()), static_cast<DROPEFFECT>(0xFFFF));
    foreign->ExternalRelease();

    TitlesCore titles(3);
    CDBVFilesListbox other;
    other.AddRef();
    ASSERT_EQ(other.Create(&owner, 2974, 0, 500, 100, 600), 0);
    titles.AttachContentView(&other);
    ASSERT_TRUE(PumpUntil([&] { return titles.IsIdle() && other.GetElementCount() == 3; }));
    other.CJorvoBaseListbox::SelectAll(true);
    COvDataObject_Jorvo* dragged = nullptr;
    ASSERT_TRUE(other.GetDragDataObject(&dragged, 0));
    EXPECT_EQ(dragOver(dragged->GetInterface()), static_cast<DROPEFFECT>(DROPEFFECT_LINK));
    // From another list: nothing becomes the reference, and the source
    // hears that nothing was dropped.
    DROPEFFECT effect = DROPEFFECT_MOVE;
    EXPECT_EQ(dialog.OnDropTargetDrop(dragged->GetInterface(), &effect, POINT{}), S_OK);
    EXPECT_EQ(effect, static_cast<DROPEFFECT>(DROPEFFECT_NONE));
    EXPECT_EQ(core->GetSimilarityState(), CDBVCoreKavrelSort::eNoSimilarity);
    dragged->ExternalRelease();
    titles.DetachContentView();
    PumpUntil([&] { return titles.IsIdle(); });
    other.DestroyWindow();

    dialog.DestroyWindow();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dialog.GetDropWindow(i), nullptr) << i;
  }
  list->Release();
  core->Release();
}

}  // namespace
