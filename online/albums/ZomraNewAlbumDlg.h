#pragma once
// The description of a new online album: its kind (photo, audio, video or
// mixed), name and description, written into the album record the album
// manager hands to the client library; a mixed album may play its own
// audio as background music.

#include <memory>

#include "appgui/JorvoDialog.h"
#include "platform/mfc/AfxWin.h"
#include "platform/outside/OrvelZomra/OrvelZomra.h"

class CStaticUrl;

class CZomraNewAlbumDlg : public COVJorvoDialog {
 public:
  enum : UINT {
    IDD = 1600,
    IDC_STC_BOX1 = 5867,
    IDC_STC_TXT1 = 5830,
    IDC_STC_BOX2 = 5868,
    IDC_STC_TXT2 = 5832,
    IDC_STC_BOX3 = 5869,
    IDC_STC_TXT3 = 5834,
    IDC_STC_LINK1 = 5906,
    IDC_RD_ALBUM_PHOTO = 6625,
    IDC_RD_ALBUM_AUDIO = 6624,
    IDC_RD_ALBUM_VIDEO = 6626,
    IDC_RD_ALBUM_MIX = 6627,
    IDC_EDT_ALBUM_NAME = 6628,
    IDC_EDT_ALBUM_DESCRIPTION = 6629,
    IDC_CHK_AUDIO_IN_BK = 6637,
  };
  enum : UINT { kStrNameAndDescription = 59909, kStrAudioAsBackground = 59926 };
  enum EKind { ePhoto = 0, eAudio = 1, eVideo = 2, eMixed = 3 };

  explicit CZomraNewAlbumDlg(CWnd* owner);
  ~CZomraNewAlbumDlg() override;

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\ZomraNewAlbumDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* pDX) override;

  // The record's kind list, name and description from the dialog's data;
  // false (and the record unchanged) when name or description is empty.
  bool FillRecord();

  int m_nKind = ePhoto;
  CString m_strName, m_strDescription;
  TZomraAlbumRecord m_record{};
  bool m_bAccountMayMix = false;
  int m_nAudioInBackground = 0;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  std::unique_ptr<CStaticUrl> m_pLink;
};
