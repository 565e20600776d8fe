#pragma once
// CWebLinkListItemDlg: the small panel in a title row's "Download" cell:
// "Download" starts the title's download, "Abbrechen" cancels it, a
// progress bar (0 to 100) follows it, "Listen" marks a title that is there
// as a file (no command), "Vorhören" and "Kaufen" belong to titles offered
// for pre-listening and buying (kind 1; the links of a page are ordinary
// ones, kind 0, so those two stay hidden here).
//
// A row's buttons go: idle ("Download"; "Listen" when the file is there) →
// downloading (bar and "Abbrechen") → finished ("Listen", the bar hidden at
// 100 %) or back to idle after a cancel, a failed download or a folder
// dialog closed without a choice. GUI thread only.

#include <cstdint>

#include "navigation/navigator/WebLink.h"
#include "platform/mfc/CommonControls.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/Wnd.h"

// What a row's panel asks of its list.
class IWebLinkItem {
 public:
  virtual void RequestLinkDownload(const CWebBrowserLink& link) = 0;
  virtual void CancelLinkDownload(const CWebBrowserLink& link) = 0;
  virtual void PlayItem(const CWebBrowserLink& link) = 0;
  // Requests the download, or cancels it when it waits or runs: true when
  // it was requested.
  virtual bool ToggleLinkDownload(const CWebBrowserLink& link) = 0;

 protected:
  ~IWebLinkItem() = default;
};

class CWebLinkListItemDlg : public CWnd {
 public:
  enum : UINT {
    IDC_BTN_DOWNLOAD = 6789,
    IDC_BTN_CANCEL = 6735,
    IDC_BTN_READY = 5267,
    IDC_BTN_PLAY = 5933,
    IDC_BTN_BUY = 6926,
    IDC_PROGRESS_DOWNLOAD = 4589,
  };

  CWebLinkListItemDlg(IWebLinkItem* owner, const CWebBrowserLink& link, int kind = 0);
  ~CWebLinkListItemDlg() override;

  // A hidden child of the list's window.
  bool Create(CWnd* parent);
  void SetLink(const CWebBrowserLink& link) { m_link = link; }
  const CWebBrowserLink& GetLink() const { return m_link; }

  void SetAvailable(bool available);
  // The row's highest percentage (after the list stored it).
  void ShowProgress(unsigned percent);
  void ResetAfterGivingUp();

  // The buttons' commands; each acts only when its button is shown (the
  // list's menu runs them for its selected rows).
  void OnDownload();
  void OnCancel();
  void OnBuy() {}

  // The ground the panel shows between its parts: its cell's (white, or
  // the list's selection colour).
  void SetBackground(COLORREF colour);
  COLORREF GetBackground() const { return m_background; }

  bool IsDownloading() const { return m_downloading; }
  bool IsAvailable() const { return m_available; }
  bool IsShown(UINT id) const;
  int GetProgressPos() const;
  CString GetCaption(UINT id) const;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Show(UINT id, bool show);
  void Place(int cx, int cy);

  IWebLinkItem* m_owner;
  CWebBrowserLink m_link;
  int m_kind;
  bool m_downloading = false;
  bool m_available = false;
  bool m_preListen = false;
  uint16_t m_highestPercent = 0;
  COLORREF m_background = RGB(255, 255, 255);
  HBRUSH m_ground = nullptr;
  CButton m_download, m_cancel, m_ready, m_play, m_buy;
  CProgressCtrl m_progress;
};
