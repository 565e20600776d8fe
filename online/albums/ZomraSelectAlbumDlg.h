#pragma once
// The choice of a target album: a list of "folder -> album" lines, the
// chosen entry handed back after OK.

#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "platform/mfc/AfxWin.h"

class CZomraSelectectAlbumDlg : public COVJorvoDialog {
 public:
  enum : UINT { IDD = 1524, IDC_STC_TXT1 = 5830, IDC_LST_ALBUMS = 6611 };

  struct TZomraAlbum {
    virtual ~TZomraAlbum() = default;
    std::wstring folderName;
    std::wstring albumName;
    int albumId = 0;
    int folderId = 0;
  };

  explicit CZomraSelectectAlbumDlg(CWnd* parent);

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\ZomraAlbumSelect.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  std::vector<TZomraAlbum> m_albums;
  // Null until OK with a selected line.
  const TZomraAlbum* m_pChosen = nullptr;
  std::wstring m_strCaption;
  std::wstring m_strOkText;
};

// The source of an album's background music: an audio file of an album
// (the first large button, OK: result kFromAlbum) or one from the computer
// (the second, 4428: kFromComputer); Abbrechen answers IDCANCEL.
class CChooseAudioSourceDlg : public COVJorvoDialog {
 public:
  enum : UINT { IDD = 1602, IDC_BTN_FROM_ALBUM = IDOK, IDC_BTN_FROM_COMPUTER = 4428 };
  enum : INT_PTR { kFromAlbum = IDOK, kFromComputer = 6 };

  explicit CChooseAudioSourceDlg(CWnd* parent);

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\ChooseAudioSource.ini"; }
  void MapLayoutControls() override;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
