#pragma once
// "Cover downloaden": looks up one title's cover online and shows it. The
// lookup runs on the thread "CoverDownload"; its statuses come back to the
// window's thread as a posted message. "Cover speichern" (enabled once a
// picture arrived) ends with IDOK, "Weiter" (a multiple selection whose
// title has no cover) with IDC_BTN_COVER_NEXT, "Abbrechen" with IDCANCEL.
// GUI thread only.

#include <string>

#include "appgui/JorvoDialog.h"
#include "images/CoverDownloader.h"
#include "images/CoverViewDlg.h"
#include "media/FileInfo.h"
#include "platform/mfc/AfxWin.h"

// Whether the title can be looked up online: a plain audio file (no
// region, no folder, not on a CD drive) with an artist and a title or an
// album. With `tell` the user is told why not.
bool CanLookUpCover(const CFileInfo& record, bool tell, CWnd* owner = nullptr);

class CCoverDownloadDlg : public COVJorvoDialog, public ICoverDownloaderEvents {
 public:
  enum : UINT {
    IDD = 2274,
    IDC_BTN_COVER_NEXT = 7261,
    IDC_CHK_SAVE_IN_FILE = 7210,
    IDC_TXT_ALBUM = 7211,
    IDC_TXT_ALBUM_VALUE = 7212,
    IDC_TXT_ARTIST = 7213,
    IDC_TXT_ARTIST_VALUE = 7214,
    IDC_TXT_DATE = 7215,
    IDC_TXT_DATE_VALUE = 7216,
    IDC_TXT_PROGRESS = 7217,
    IDC_COVER = 7218,
    IDC_ACTIVITY = 7230,
    IDC_GRP_COVER = 6753,
    WM_COVER_STATUS = WM_APP + 0x3D1
  };

  CCoverDownloadDlg(const CFileInfo& record, bool multipleSelection, CWnd* parent);
  ~CCoverDownloadDlg() override;

  // After IDOK: the downloaded picture (deleted when the dialog ends), and
  // whether it goes into the title's file as well.
  const std::wstring& GetCoverPath() const { return m_coverPath; }
  bool GetSaveInFile() const { return m_bSaveInFile; }
  const std::wstring& GetShopURL() const { return m_shopUrl; }
  // The status last shown (-1 before the first).
  int GetShownStatus() const { return m_nShownStatus; }
  CStcCover& GetCover() { return m_cover; }

  // The messages of the window (MessageBoxW's answer); replaced by tests.
  using Teller = int (*)(CWnd* owner, const std::wstring& text, UINT flags);
  static Teller SetTeller(Teller teller);
  static int Tell(CWnd* owner, const std::wstring& text, UINT flags);

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\CoverDownloadDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnOK() override;

  // ---- ICoverDownloaderEvents (the lookup's thread) ----
  void OnStatus(int status) override;
  void OnCoverFile(const std::wstring& path) override;
  void OnShopURL(const std::wstring& url) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // The status on the window's thread.
  void ShowStatus(int status);
  void OnNext();
  void CentreStatusText();
  void ShowActivity(bool show);
  bool IsMp3OrMp4() const;

  CFileInfo m_record;
  bool m_bMultiple;
  CCoverDownloader* m_pDownloader;
  bool m_bStarted = false;
  CStcCover m_cover;
  CEasyPicViewer m_picture;
  // Written by the lookup's thread before it posts the status that reads it.
  std::wstring m_coverPath;
  std::wstring m_shopUrl;
  bool m_bSaveInFile = false;
  int m_nShownStatus = -1;
  int m_nActivityStep = 0;
};
