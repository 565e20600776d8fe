// The new-album dialog opened modally: the kinds an account may make, the
// background box that only a mixed album has, and the record OK writes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appgui/SkinImages.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "online/albums/ZomraAccounts.h"
#include "online/albums/ZomraNewAlbumDlg.h"
#include "platform/win32/base/Text.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;

namespace {

// Opens the real dialog modally and works its controls from scripts that run inside its message
// loop. Each script is handed to the main window before DoModal, sends the clicks and texts, notes
// the state of the controls in local variables and ends the dialog; the checks follow once DoModal
// has returned. Messages to the user go through a hook into a list instead of a box that would
// wait for an answer. The headless setting is made during static initialisation, before any window
// exists, and keeps a value that is already set.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

bool Checked(HWND box, int id) { return ::SendMessageW(::GetDlgItem(box, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
bool Enabled(HWND box, int id) { return ::IsWindowEnabled(::GetDlgItem(box, id)) != FALSE; }
// A click on a radio button of the kind group: it is checked, the others
// are not, and the dialog hears the click.
void Click(HWND box, int id) {
  // Setting the check by message does not notify the dialog, so the click is sent separately
  // afterwards. Both are sent, not posted, so the dialog has reacted by the time this returns.
  for (int radio : {CZomraNewAlbumDlg::IDC_RD_ALBUM_PHOTO, CZomraNewAlbumDlg::IDC_RD_ALBUM_AUDIO,
                    CZomraNewAlbumDlg::IDC_RD_ALBUM_VIDEO, CZomraNewAlbumDlg::IDC_RD_ALBUM_MIX})
    ::SendMessageW(::GetDlgItem(box, radio), BM_SETCHECK, radio == id ? BST_CHECKED : BST_UNCHECKED, 0);
  ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(box, id)));
}

// The dialog needs a configuration factory, registered control classes and a main window. SetUp
// provides them, and TearDown takes back what points into the fixture.
class NewAlbumDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registered by address and not taken back in TearDown, so it must outlive the single test.
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    // The control classes must be known before a dialog is created from a template that uses them.
    RegisterSkinnedControlsWithDesigner();
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    ASSERT_TRUE(main.Make());
    App().m_pMainWnd = &main;
    zomra::UiHooks hooks;
    // Keeps a pointer to the fixture, which is why TearDown removes the hooks.
    hooks.message = [this](UINT id, UINT, CWnd*) { messages.push_back(id); };
    zomra::SetUiHooks(hooks);
  }
  void TearDown() override {
    zomra::SetUiHooks({});
    CSkinImageListMgr::SetErrorReporter(nullptr);
    App().m_pMainWnd = nullptr;
    // TearDown also runs when SetUp failed to make the window, so there may be none to destroy.
    if (main.GetSafeHwnd() != nullptr) main.DestroyWindow();
    Pump();
  }
  COVGUIUtils utils;
  MainWindow main;
  std::vector<UINT> messages;
};

TEST_F(NewAlbumDialog, EachKindWritesItsKindList) {
  struct Case {
    int radio;
    std::vector<int32_t> kinds;  // the first four entries
    bool background;
  } cases[] = {
      {CZomraNewAlbumDlg::IDC_RD_ALBUM_PHOTO, {1, 0, 0, 0}, false},
      {CZomraNewAlbumDlg::IDC_RD_ALBUM_AUDIO, {3, 0, 0, 0}, false},
      {CZomraNewAlbumDlg::IDC_RD_ALBUM_VIDEO, {0, 5, 0, 0}, false},
      {CZomraNewAlbumDlg::IDC_RD_ALBUM_MIX, {1, 3, 2, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radio);
    CZomraNewAlbumDlg dialog(&main);
    // Set before DoModal, because it decides which kinds the dialog shows.
    dialog.m_bAccountMayMix = true;
    dialog.m_record.folderId = 77;
    // Both start as the opposite of what is expected, so a script that never ran cannot pass.
    bool boxEnabled = !c.background, boxChecked = !c.background;
    main.Script({[&](HWND box) {
      ::SetWindowTextW(::GetDlgItem(box, CZomraNewAlbumDlg::IDC_EDT_ALBUM_NAME), std::wstring(40, L'a').c_str());
      ::SetWindowTextW(::GetDlgItem(box, CZomraNewAlbumDlg::IDC_EDT_ALBUM_DESCRIPTION), L"Ferien");
      Click(box, c.radio);
      boxEnabled = Enabled(box, CZomraNewAlbumDlg::IDC_CHK_AUDIO_IN_BK);
      boxChecked = Checked(box, CZomraNewAlbumDlg::IDC_CHK_AUDIO_IN_BK);
      ::SendMessageW(box, WM_COMMAND, IDOK, 0);
    }});
    ASSERT_EQ(IDOK, dialog.DoModal());
    EXPECT_EQ(c.background, boxEnabled);
    EXPECT_EQ(c.background, boxChecked);
    EXPECT_EQ(c.background ? 1 : 0, dialog.m_nAudioInBackground);
    // The kind does not always stand first: video leaves entry 0 at zero and writes 5 into entry
    // 1, while a mixed album fills three entries.
    EXPECT_EQ(std::vector<int32_t>(dialog.m_record.mediaKinds, dialog.m_record.mediaKinds + 4), c.kinds);
    // The folder was set by the caller and must come through OK unchanged.
    EXPECT_EQ(77, dialog.m_record.folderId);
    EXPECT_EQ(642, dialog.m_record.size);
    EXPECT_EQ(std::u16string(28, u'a'), std::u16string(dialog.m_record.name)) << "at most 28 characters";
    EXPECT_EQ(u"Ferien", std::u16string(dialog.m_record.description));
  }
}

// The mixed kind checks the background box by itself. Going back to photo must both clear and
// disable it, otherwise a photo album would carry the setting along.
TEST_F(NewAlbumDialog, PhotoAfterMixTakesTheBackgroundBack) {
  CZomraNewAlbumDlg dialog(&main);
  dialog.m_bAccountMayMix = true;
  bool afterMix = false, afterPhoto = true, enabledAfterPhoto = true;
  main.Script({[&](HWND box) {
    Click(box, CZomraNewAlbumDlg::IDC_RD_ALBUM_MIX);
    afterMix = Checked(box, CZomraNewAlbumDlg::IDC_CHK_AUDIO_IN_BK);
    Click(box, CZomraNewAlbumDlg::IDC_RD_ALBUM_PHOTO);
    afterPhoto = Checked(box, CZomraNewAlbumDlg::IDC_CHK_AUDIO_IN_BK);
    enabledAfterPhoto = Enabled(box, CZomraNewAlbumDlg::IDC_CHK_AUDIO_IN_BK);
    ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
  }});
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  EXPECT_TRUE(afterMix);
  EXPECT_FALSE(afterPhoto);
  EXPECT_FALSE(enabledAfterPhoto);
}

TEST_F(NewAlbumDialog, AnAccountWithoutTheFlagMakesPhotoAlbumsAndEmptyTextsKeepTheDialog) {
  CZomraNewAlbumDlg dialog(&main);
  bool others = true, stillOpen = false, photo = false;
  // Two steps are needed: the first presses OK with the description left empty, and the second can
  // only find the window if that OK did not close it.
  main.Script({[&](HWND box) {
                 others = Visible(box, CZomraNewAlbumDlg::IDC_RD_ALBUM_AUDIO) ||
                          Visible(box, CZomraNewAlbumDlg::IDC_RD_ALBUM_VIDEO) ||
                          Visible(box, CZomraNewAlbumDlg::IDC_RD_ALBUM_MIX);
                 photo = Visible(box, CZomraNewAlbumDlg::IDC_RD_ALBUM_PHOTO);
                 ::SetWindowTextW(::GetDlgItem(box, CZomraNewAlbumDlg::IDC_EDT_ALBUM_NAME), L"Name");
                 ::SendMessageW(box, WM_COMMAND, IDOK, 0);
               },
               [&](HWND box) {
                 stillOpen = ::IsWindow(box) != FALSE;
                 ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
               }});
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  EXPECT_FALSE(others);
  EXPECT_TRUE(photo);
  EXPECT_TRUE(stillOpen);
  // Exactly one message for the one refused OK; the cancel adds none.
  EXPECT_EQ(std::vector<UINT>{59909}, messages);
  // An accepted photo album would have put 1 here, as the kind lists above show.
  EXPECT_EQ(0, dialog.m_record.mediaKinds[0]) << "a refused OK wrote the record";
}

}  // namespace
