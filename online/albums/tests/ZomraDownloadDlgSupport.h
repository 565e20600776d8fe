/*
 * Gives the album manager tests a full environment: an album service on loopback filled with
 * sample data, a main window, and an ini file leading the account code to that service. The
 * dialogs and message boxes of the account and album code are replaced by hooks that answer from
 * the fixture's fields and record what was asked. A test therefore steers a dialog by setting a
 * field before the action and reads the recordings afterwards. The ini file has to be written and
 * the old account manager gone before a test opens a dialog or asks for the manager.
 */
#pragma once
// What the album manager's tests share: the album service on loopback
// with one account, its folders, albums and media, the per-user ini
// pointing at it, and the account code's questions and messages recorded.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "appgui/SkinImages.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "online/albums/GeneralGetNameDlg.h"
#include "online/albums/OvWebLogDlg.h"
#include "online/albums/ZomraAccounts.h"
#include "online/albums/ZomraNewAlbumDlg.h"
#include "online/albums/ZomraSelectAlbumDlg.h"
#include "platform/outside/OrvelZomra/tests/AlbumService.h"
#include "platform/win32/base/Text.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

namespace zomra_test {

using namespace infodlg_test;

class AlbumManagerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    // A fatal failure here skips the test body but not TearDown, which is why TearDown asks
    // whether the window exists.
    ASSERT_TRUE(main.Make());
    App().m_pMainWnd = &main;
    CZomraAccountManager::DestroyInstance();
    {
      COVIniFile ini = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
      // Accounts stored by an earlier test have to go, because the tests count on the first
      // account being asked for through the sign-in dialog.
      ini.WriteString(L"MyWeb", nullptr, nullptr);
      ini.WriteString(L"Options", L"OAM_Last", nullptr);
      ini.WriteString(L"Web", L"SyncURL", sonvera::win32::Utf8ToWide(service.Address()).c_str());
      ini.Save();
    }
    const std::string library = ORVELZOMRA_LIBRARY;
    // The client folder is the library's path up to its last slash: "/a/b/lib.so" gives "/a/b".
    zomra::SetClientFolder(sonvera::win32::HostToMappedPath(library.substr(0, library.rfind('/'))));
    service.AddUser("anna@example.org", "Geheim-123");
    folder = service.AddFolder("Reisen");
    album = service.AddAlbum(folder, "Rom", "1");
    for (int i = 0; i < 3; ++i) {
      // The sizes are 20000, 20777 and 21554 bytes and the patterns start at 0, 17 and 34, so a
      // photo stored under another one's name fails the byte comparison.
      std::string bytes(20000 + i * 777, '\0');
      for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>((k * 31 + i * 17) & 0xFF);
      photos.push_back(bytes);
      photoIds.push_back(service.AddMedium(album, "Bild" + std::to_string(i + 1) + ".jpg", bytes, 1));
    }
    evilFolder = service.AddFolder("../Geheim");
    evilAlbum = service.AddAlbum(evilFolder, "a\\..\\b", "1");
    service.AddMedium(evilAlbum, "x.jpg", "x", 1);
    target = sonvera::testing::TestRoot() + "/album-target-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(target);
    std::filesystem::create_directories(target);
    // The hooks are matched to the members of UiHooks by position, so their order here must follow
    // the struct.
    zomra::SetUiHooks({[this](UINT id, UINT, CWnd*) { messages.push_back(id); },
                       [this](COvWebLogDlg& dialog) -> INT_PTR {
                         ++signInDialogs;
                         dialog.m_strLogin = loginToType.c_str();
                         dialog.m_strPassword = password.c_str();
                         dialog.m_nSavePassword = savePassword;
                         return IDOK;
                       },
                       [this](const std::wstring& text, UINT, CWnd*) {
                         questions.push_back(text);
                         return answer;
                       },
                       [this](const std::wstring& text, UINT, CWnd*) { texts.push_back(text); },
                       [this](CGeneralGetNameDlg& dialog) -> INT_PTR {
                         prompts.push_back(std::wstring(dialog.m_strText1.GetString()));
                         // Names are used up from the front, one per prompt; an empty list stands
                         // for a user who cancels.
                         if (names.empty()) return IDCANCEL;
                         dialog.m_strName = names.front().c_str();
                         names.erase(names.begin());
                         return IDOK;
                       },
                       [this](CZomraNewAlbumDlg& dialog) -> INT_PTR {
                         newAlbumMayMix = dialog.m_bAccountMayMix;
                         newAlbumFolder = dialog.m_record.folderId;
                         dialog.m_nKind = CZomraNewAlbumDlg::eMixed;
                         dialog.m_strName = L"Sommer";
                         dialog.m_strDescription = L"Strand und Meer";
                         dialog.m_nAudioInBackground = 1;
                         return dialog.FillRecord() ? IDOK : IDCANCEL;
                       },
                       [this](CZomraSelectectAlbumDlg& dialog) -> INT_PTR {
                         offered.clear();
                         for (const auto& row : dialog.m_albums) offered.push_back(row.folderName + L" -> " + row.albumName);
                         // The chosen row is a pointer into the dialog's own list. A name that
                         // matches no row, such as the empty default, leaves it as it was, and
                         // null means cancel.
                         for (const auto& row : dialog.m_albums)
                           if (row.albumName == chooseAlbum) dialog.m_pChosen = &row;
                         return dialog.m_pChosen != nullptr ? IDOK : IDCANCEL;
                       },
                       [this](CChooseAudioSourceDlg&) -> INT_PTR { return audioSource; }});
  }
  void TearDown() override {
    // The hooks capture this fixture, so they go first, before anything below could still call
    // them.
    zomra::SetUiHooks({});
    CZomraAccountManager::DestroyInstance();
    CSkinImageListMgr::SetErrorReporter(nullptr);
    App().m_pMainWnd = nullptr;
    if (main.GetSafeHwnd() != nullptr) main.DestroyWindow();
    Pump();
  }

  orvelzomra::testing::AlbumService service;
  COVGUIUtils utils;
  MainWindow main;
  long folder = 0, album = 0, evilFolder = 0, evilAlbum = 0;
  std::vector<std::string> photos;
  std::vector<long> photoIds;
  std::string target;
  // The choose-audio-source dialog's answer.
  INT_PTR audioSource = IDCANCEL;
  std::wstring password = L"Geheim-123";
  std::wstring loginToType = L"anna@example.org";
  std::vector<std::wstring> offered;
  std::wstring chooseAlbum;
  int signInDialogs = 0;
  // "Auf diesem Computer speichern" as the sign-in dialog answers it.
  int savePassword = 1;
  bool newAlbumMayMix = false;
  int newAlbumFolder = -1;
  int answer = IDYES;
  std::vector<UINT> messages;
  std::vector<std::wstring> questions, texts, prompts, names;
};

}  // namespace zomra_test
