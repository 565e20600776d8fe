// The file-information dialog: its tabs for a picture, an MP3, a region and
// a selection, the remembered tab, the rename on OK, and the end codes of
// Page Down, a replace button and Escape inside a page.
#include "media/dialogs/FileInfoDlgEx.h"

#include <gtest/gtest.h>

#include "media/dialogs/tests/SkinnedControls.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appgui/FoundationSeams.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/FileInfoEx.h"
#include "media/dialogs/CommonFileInfoPage.h"
#include "media/dialogs/ImageInfoPage.h"
#include "media/dialogs/MultiInfoPage.h"
#include "platform/mfc/tests/DialogTestSupport.h"

namespace {

using namespace mfc_dialog_test;
using D = CFileInfoDlgEx;

std::wstring W(const OvOSAL::OvString& s) { return static_cast<const wchar_t*>(s); }
std::wstring S(const CString& s) { return static_cast<LPCWSTR>(s); }

CFileInfoEx* Record(const wchar_t* path, UINT type) {
  auto* r = new CFileInfoEx;
  r->AddRef();
  r->SetPathText(path);
  r->SetFileType(type);
  return r;
}

class FileInfoDlgEx : public ::testing::Test {
 protected:
  void SetUp() override { InstallFoundationSeams(); }
  void TearDown() override { RemoveFoundationSeams(); }
  Owner owner;
};

TEST_F(FileInfoDlgEx, TabsFollowTheRecord) {
  struct Case {
    const char* name;
    const wchar_t* path;
    UINT type;
    BYTE kind;
    std::vector<int> tabs;
    int selected;
  } cases[] = {
      {"mp3", L"C:\\Musik\\lied.mp3", CFileInfo::eTypeMp3, 0, {1, 3, 6, 7}, 1},
      {"mp3 region", L"C:\\Musik\\teil.mp3", CFileInfo::eTypeMp3, CFileInfo::eKindRegion, {1, 3}, 1},
      {"picture", L"C:\\Bilder\\bild.jpg", CFileInfo::eTypePicture, 0, {0, 3}, 0},
      {"ogg", L"C:\\Musik\\lied.ogg", CFileInfo::eTypeOgg, 0, {1, 3}, 1},
  };
  for (const Case& c : cases) {
    CFileInfoEx* r = Record(c.path, c.type);
    r->SetKindFlags(c.kind);
    D dialog(r, D::IDD, owner.wnd());
    ASSERT_TRUE(dialog.Create(D::IDD, owner.wnd())) << c.name;
    EXPECT_EQ(dialog.GetTabs(), c.tabs) << c.name;
    EXPECT_EQ(dialog.GetSelectedTab(), c.selected) << c.name;
    EXPECT_TRUE(D::IsAnyOpen());
    if (c.tabs.size() == 4) {
      EXPECT_EQ(S(dialog.GetTabText(1)), L"Inhalte");
      EXPECT_EQ(S(dialog.GetTabText(3)), L"Allgemein");
      EXPECT_EQ(S(dialog.GetTabText(6)), L"ID3-Erweiterung");
      EXPECT_EQ(S(dialog.GetTabText(7)), L"ID3-Erweiterung");
    }
    // The name and its folder above the pages.
    const std::wstring path = c.path;
    EXPECT_EQ(S(dialog.GetNameText()), path.substr(path.rfind(L'\\') + 1)) << c.name;
    EXPECT_EQ(S(dialog.GetFolderText()), path.substr(0, path.rfind(L'\\') + 1)) << c.name;
    // Only the selected tab's page shows.
    for (int tab : {0, 1, 3, 4, 6, 7})
      EXPECT_EQ((::GetWindowLongW(dialog.GetPage(tab)->GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE) != 0,
                tab == c.selected)
          << c.name << " " << tab;
    dialog.DestroyWindow();
    r->Release();
  }
  EXPECT_FALSE(D::IsAnyOpen());
}

TEST_F(FileInfoDlgEx, ASelectionOfTwoFilesAndAFolderShowsTheMultiPage) {
  CFileInfoArray list;
  list.Add(Record(L"C:\\Musik\\a.mp3", CFileInfo::eTypeMp3));
  list.Add(Record(L"C:\\Musik\\b.mp3", CFileInfo::eTypeMp3));
  list.Add(Record(L"C:\\Musik\\Ordner", CFileInfo::eTypeFolder));
  CFileInfoEx merged;
  merged.SetPathText(L"C:\\Musik\\a.mp3");
  merged.SetFileType(CFileInfo::eTypeMp3);
  D dialog(nullptr, D::IDD, owner.wnd());
  owner.Steps({[&](HWND d) {
    EXPECT_EQ(S(dialog.GetNameText()), L"2 Dateien, 1 Ordner");
    EXPECT_TRUE(dialog.IsMultiMode());
    EXPECT_EQ(dialog.GetTabs(), (std::vector<int>{3, 4}));
    // Mixed media classes leave the merged record without a default tab:
    // the tab control keeps its own selection, the first tab.
    EXPECT_EQ(dialog.GetSelectedTab(), 3);
    EXPECT_EQ(::GetWindowLongW(::GetDlgItem(d, D::IDC_NEXT_FILE), GWL_STYLE) & WS_VISIBLE, 0);
    EXPECT_EQ(::GetWindowLongW(::GetDlgItem(d, D::IDC_PREV_FILE), GWL_STYLE) & WS_VISIBLE, 0);
    Press(VK_ESCAPE);
  }});
  EXPECT_EQ(dialog.Show(&merged, owner.wnd(), &list), IDCANCEL);
  // The selection's records have a folder among them: the merged record
  // became the common part of their paths, with no type of its own.
  EXPECT_EQ(merged.GetFileType(), 0u);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(merged.GetPath())), L"C:\\Musik\\");
  dialog.DestroyWindow();
}

TEST_F(FileInfoDlgEx, ARenamedFileKeepsItsExtension) {
  CFileInfoEx* r = Record(L"C:\\Musik\\song.mp3", CFileInfo::eTypeMp3);
  D dialog(r, D::IDD, owner.wnd());
  owner.Steps({[&](HWND d) {
    ::SetWindowTextW(::GetDlgItem(d, D::IDC_FILENAME), L"new.txt");
    ::SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }});
  EXPECT_EQ(dialog.Show(r, owner.wnd(), nullptr), IDOK);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(r->GetPath())), L"C:\\Musik\\new.mp3");
  EXPECT_TRUE(dialog.IsChanged());
  dialog.DestroyWindow();
  r->Release();
}

TEST_F(FileInfoDlgEx, PageDownAReplaceButtonAndEscapeInAPageEndTheDialog) {
  CFileInfoEx* r = Record(L"C:\\Musik\\lied.mp3", CFileInfo::eTypeMp3);
  r->SetArtist(L"Anna");
  D dialog(r, D::IDD, owner.wnd());
  struct Case {
    const char* name;
    int code;
    std::function<void(HWND page)> act;
  } cases[] = {
      {"Page Down in the album field", 4510,
       [](HWND page) {
         ::SetFocus(::GetDlgItem(page, CMultiInfoPage::IDC_ALBUM));
         Press(VK_NEXT);
       }},
      {"Page Up", 4509,
       [](HWND page) {
         ::SetFocus(::GetDlgItem(page, CMultiInfoPage::IDC_ARTIST));
         Press(VK_PRIOR);
       }},
      {"Ersetzen beside the artist", 4562,
       [](HWND page) {
         HWND button = ::GetDlgItem(page, CMultiInfoPage::IDC_ALL_ARTIST);
         ::SendMessageW(page, WM_COMMAND, MAKEWPARAM(CMultiInfoPage::IDC_ALL_ARTIST, BN_CLICKED),
                        reinterpret_cast<LPARAM>(button));
       }},
      {"Escape", IDCANCEL,
       [](HWND page) {
         ::SetFocus(::GetDlgItem(page, CMultiInfoPage::IDC_ALBUM));
         Press(VK_ESCAPE);
       }},
  };
  for (const Case& c : cases) {
    std::wstring album;
    owner.Steps({[&](HWND) {
      ::SetWindowTextW(::GetDlgItem(dialog.GetID3Page().GetSafeHwnd(), CMultiInfoPage::IDC_ALBUM), L"Zweites");
      c.act(dialog.GetID3Page().GetSafeHwnd());
    }});
    EXPECT_EQ(dialog.Show(r, owner.wnd(), nullptr), c.code) << c.name;
    // The key did not reach the field as text, and every end but cancel took the values.
    EXPECT_EQ(W(r->GetAlbum()), c.code == IDCANCEL || c.code == 4562 ? L"" : L"Zweites") << c.name;
    r->SetAlbum(L"");
  }
  dialog.DestroyWindow();
  r->Release();
}

TEST_F(FileInfoDlgEx, TheGeneralTabStaysSelectedFromAPictureToASong) {
  CFileInfoEx* picture = Record(L"C:\\Bilder\\bild.jpg", CFileInfo::eTypePicture);
  CFileInfoEx* song = Record(L"C:\\Musik\\lied.ogg", CFileInfo::eTypeOgg);
  D dialog(picture, D::IDD, owner.wnd());
  ASSERT_TRUE(dialog.Create(D::IDD, owner.wnd()));
  dialog.SelectTab(3);
  EXPECT_EQ(dialog.GetSelectedTab(), 3);
  dialog.LoadFileInfo(song, nullptr);
  EXPECT_EQ(dialog.GetTabs(), (std::vector<int>{1, 3}));
  EXPECT_EQ(dialog.GetSelectedTab(), 3);
  dialog.DestroyWindow();
  picture->Release();
  song->Release();
}

TEST_F(FileInfoDlgEx, ASelectionOfPicturesIsAppliedThroughTheImagePage) {
  CFileInfoArray list;
  CFileInfoEx* a = Record(L"C:\\Bilder\\a.jpg", CFileInfo::eTypePicture);
  CFileInfoEx* b = Record(L"C:\\Bilder\\b.jpg", CFileInfo::eTypePicture);
  list.Add(a);
  list.Add(b);
  CFileInfoEx merged;
  merged.SetPathText(L"C:\\Bilder\\a.jpg");
  merged.SetFileType(CFileInfo::eTypePicture);
  D dialog(nullptr, D::IDD, owner.wnd());
  ASSERT_TRUE(dialog.Create(D::IDD, owner.wnd()));
  dialog.LoadFileInfo(&merged, &list);
  EXPECT_EQ(dialog.GetTabs(), (std::vector<int>{0, 3}));
  ::SetWindowTextW(::GetDlgItem(dialog.GetImagePage().GetSafeHwnd(), CImageInfoPage::IDC_ARTIST), L"Anna");
  ASSERT_TRUE(dialog.GetImagePage().UpdateData(TRUE));
  EXPECT_EQ(dialog.ApplyToFileInfo(b, CImageInfoPage::IDC_ALL_ARTIST), 1);
  EXPECT_EQ(W(b->GetArtist()), L"Anna");
  dialog.DestroyWindow();
}

}  // namespace

namespace {

// Names that cannot be one file name bring the message, keep the dialog
// open and change nothing of the record; a plain new name still renames.
TEST_F(FileInfoDlgEx, ANameThatIsNoFileNameIsRefusedAndChangesNothing) {
  const wchar_t* refused[] = {L"", L".", L"..", L"a\\b", L"a/b", L"a:b", L"wer?", L"lied.", L"lied ", L"CON",
                              L"nul.mp3", L"LPT1"};
  for (const wchar_t* name : refused) {
    SCOPED_TRACE(std::string("name \"") + static_cast<const char*>(CStringA(name)) + "\"");
    CFileInfoEx* r = Record(L"C:\\Musik\\song.mp3", CFileInfo::eTypeMp3);
    r->SetTitle(L"Lied");
    D dialog(r, D::IDD, owner.wnd());
    std::unique_ptr<MessageBoxCatcher> catcher;
    owner.Steps({
        [&](HWND d) {
          ::SetWindowTextW(::GetDlgItem(d, D::IDC_FILENAME), name);
          ::SetWindowTextW(::GetDlgItem(dialog.GetID3Page().GetSafeHwnd(), CMultiInfoPage::IDC_SONGTITLE), L"Neu");
          catcher = std::make_unique<MessageBoxCatcher>(d);
          ::SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        },
        [&](HWND d) { ::SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); },
    });
    EXPECT_EQ(dialog.Show(r, owner.wnd(), nullptr), IDCANCEL) << "the dialog stayed open until cancelled";
    ASSERT_TRUE(catcher);
    ASSERT_EQ(catcher->texts().size(), 1u);
    EXPECT_NE(catcher->texts()[0].find(L"Dateiname"), std::wstring::npos);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(r->GetPath())), L"C:\\Musik\\song.mp3");
    EXPECT_EQ(W(r->GetTitle()), L"Lied");
    dialog.DestroyWindow();
    r->Release();
  }
  // The name as loaded is no rename, and a good name still is one.
  for (const wchar_t* name : {L"song.mp3", L"Neues Lied"}) {
    CFileInfoEx* r = Record(L"C:\\Musik\\song.mp3", CFileInfo::eTypeMp3);
    D dialog(r, D::IDD, owner.wnd());
    owner.Steps({[&](HWND d) {
      ::SetWindowTextW(::GetDlgItem(d, D::IDC_FILENAME), name);
      ::SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }});
    EXPECT_EQ(dialog.Show(r, owner.wnd(), nullptr), IDOK);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(r->GetPath())), std::wstring(L"C:\\Musik\\") + (name[0] == L's' ? L"song.mp3" : L"Neues Lied.mp3"));
    EXPECT_EQ(dialog.IsChanged(), name[0] != L's');
    dialog.DestroyWindow();
    r->Release();
  }
}

// A folder that is no full path is refused like a bad name: an emptied
// folder field made the new path a bare name, which moves the file into
// the program's working folder. A full folder moves the record, also when
// the name stays.
TEST_F(FileInfoDlgEx, AFolderThatIsNoFullPathIsRefusedAndChangesNothing) {
  struct Case {
    const wchar_t* folder;
    const wchar_t* name;
  } refused[] = {
      {L"", L"neu.mp3"},          {L"Musik\\", L"song.mp3"},     {L"\\Musik\\", L"neu"},
      {L"C:Musik\\", L"neu"},    {L"C:\\Mu\nsik\\", L"neu"}, {L"C:\\Mu*sik\\", L"song.mp3"},
      {L"C:\\Mu:sik\\", L"neu"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(std::string("folder \"") + static_cast<const char*>(CStringA(c.folder)) + "\"");
    CFileInfoEx* r = Record(L"C:\\Musik\\song.mp3", CFileInfo::eTypeMp3);
    r->SetTitle(L"Lied");
    D dialog(r, D::IDD, owner.wnd());
    std::unique_ptr<MessageBoxCatcher> catcher;
    owner.Steps({
        [&](HWND d) {
          ::SetWindowTextW(::GetDlgItem(d, D::IDC_PATH), c.folder);
          ::SetWindowTextW(::GetDlgItem(d, D::IDC_FILENAME), c.name);
          ::SetWindowTextW(::GetDlgItem(dialog.GetID3Page().GetSafeHwnd(), CMultiInfoPage::IDC_SONGTITLE), L"Neu");
          catcher = std::make_unique<MessageBoxCatcher>(d);
          ::SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        },
        [&](HWND d) { ::SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); },
    });
    EXPECT_EQ(dialog.Show(r, owner.wnd(), nullptr), IDCANCEL) << "the dialog stayed open until cancelled";
    ASSERT_TRUE(catcher);
    ASSERT_EQ(catcher->texts().size(), 1u);
    EXPECT_NE(catcher->texts()[0].find(L"Ordner"), std::wstring::npos);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(r->GetPath())), L"C:\\Musik\\song.mp3");
    EXPECT_EQ(W(r->GetTitle()), L"Lied");
    dialog.DestroyWindow();
    r->Release();
  }
  struct Moved {
    const wchar_t* folder;
    const wchar_t* path;
  } moved[] = {{L"D:\\Andere\\", L"D:\\Andere\\song.mp3"}, {L"\\\\Server\\Musik", L"\\\\Server\\Musik\\song.mp3"}};
  for (const Moved& m : moved) {
    CFileInfoEx* r = Record(L"C:\\Musik\\song.mp3", CFileInfo::eTypeMp3);
    D dialog(r, D::IDD, owner.wnd());
    owner.Steps({[&](HWND d) {
      ::SetWindowTextW(::GetDlgItem(d, D::IDC_PATH), m.folder);
      ::SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }});
    EXPECT_EQ(dialog.Show(r, owner.wnd(), nullptr), IDOK);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(r->GetPath())), m.path);
    EXPECT_TRUE(dialog.IsChanged());
    dialog.DestroyWindow();
    r->Release();
  }
}

}  // namespace
