#pragma once
// CWebLinkListItemDlg: the small panel in a title row's "Download" cell:
// "Download" starts the title's download, "Abbrechen" cancels it, a
// progress bar (0 to 100) follows it, "Listen" marks a title that is there
// as a file (no command), "Vorhören" and "Kaufen" belong to titles offered
// for pre-listening and buying (kind 1; the links of a page are ordinary
// ones, kind 0, so those two stay hidden here).
//
// A row's buttons go: idle ("Download", "Kaufen" for kind 1; "Listen" when
// the file is there) → downloading (bar and "Abbrechen") → finished
// ("Listen", the bar hidden at 100 %) or back to idle after a cancel, a
// failed download or a folder dialog closed without a choice.
//
// The panel is a skinned child dialog (template 1627) with its own layout
// "Dialogs\WebLinkItem.ini": the skin's buttons and progress bar on the
// ground of the cell it lies in (white, or the row's selection colour);
// the buttons' letters turn light on a dark ground. The panel places its
// parts in the cell itself: the state (Download, Kaufen, Listen or the
// bar) on the left, the second button (Abbrechen while downloading, else
// Vorhören) on the right. Without that layout (a skin that lacks it) the
// template's plain controls stand in the same places. GUI thread only.

#include <cstdint>

#include "appgui/JorvoDialog.h"
#include "navigation/navigator/WebLink.h"
#include "skin/controls/UniButton.h"
#include "skin/drawing/ProgressCtrl.h"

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

// A skinned button of the panel drawn on its cell's ground: the skin's
// face gives way to the ground with a one-pixel frame, so that the row
// keeps its light (or selected) look; the letters are the skin's font in
// the panel's colours.
class CWebLinkCellButton : public COV_UniButton {
 public:
  // The ground and the frame; redraws when they changed.
  void SetCellColours(COLORREF ground, COLORREF frame);
  COLORREF GetGround() const { return m_ground; }

 protected:
  void OnBackgroundDrawn(COV_Sender& sender, CDC* dc) override;

 private:
  COLORREF m_ground = RGB(255, 255, 255);
  COLORREF m_frame = RGB(150, 156, 170);
};

class CWebLinkListItemDlg : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 1627,
    IDC_BTN_DOWNLOAD = 6789,
    IDC_BTN_CANCEL = 6735,
    IDC_BTN_READY = 5267,
    IDC_BTN_PLAY = 5933,
    IDC_BTN_BUY = 6926,
    IDC_PROGRESS_DOWNLOAD = 4589,
  };
  static constexpr const wchar_t* kLayoutFile = L"Dialogs\\WebLinkItem.ini";
  static constexpr const wchar_t* kHelpTopic = L"CWebLinkListItemDlg";

  CWebLinkListItemDlg(IWebLinkItem* owner, const CWebBrowserLink& link, int kind = 0);
  ~CWebLinkListItemDlg() override;

  // The dialog template (registered once, where the program has none).
  static void RegisterResources();
  // A hidden child of the list's window.
  bool Create(CWnd* parent);
  using CJorvoDlg::Create;
  // The layout, while the skin's drawing services run (without them its
  // parts could not draw their letters: the template's plain ones serve).
  const wchar_t* GetLayoutFileName() const override;
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  // A panel in a list cell is not closed by Enter or Escape.
  void OnOK() override {}
  void OnCancel() override {}

  void SetLink(const CWebBrowserLink& link) { m_link = link; }
  const CWebBrowserLink& GetLink() const { return m_link; }
  int GetKind() const { return m_kind; }

  void SetAvailable(bool available);
  // The row's highest percentage (after the list stored it).
  void ShowProgress(unsigned percent);
  void ResetAfterGivingUp();

  // The buttons' commands; each acts only when its button is shown (the
  // list's menu runs them for its selected rows).
  void OnDownload();
  void OnCancelDownload();
  void OnPreListen();
  void OnBuy() {}

  // The ground the panel shows between its parts: its cell's (white, or
  // the list's selection colour).
  void SetBackground(COLORREF colour);
  COLORREF GetBackground() const { return m_background; }
  // Whether the skin's layout made the parts (else the template's plain
  // controls stand in).
  bool HasLayoutLook() const { return m_download.GetSafeHwnd() != nullptr; }
  // The letters of the skinned buttons: dark on a light ground, light on a
  // dark one.
  COLORREF GetButtonTextColour() const { return m_buttonText; }

  bool IsDownloading() const { return m_downloading; }
  bool IsAvailable() const { return m_available; }
  bool IsPreListenOffered() const { return m_preListen; }
  bool IsShown(UINT id) const;
  int GetProgressPos() const;
  CString GetCaption(UINT id) const;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Show(UINT id, bool show);
  void SetProgressPos(int percent);
  void Place(int cx, int cy);
  void ApplyButtonColours();

  IWebLinkItem* m_owner;
  CWebBrowserLink m_link;
  int m_kind;
  bool m_downloading = false;
  bool m_available = false;
  bool m_preListen = false;
  uint16_t m_highestPercent = 0;
  COLORREF m_background = RGB(255, 255, 255);
  COLORREF m_buttonText = RGB(20, 24, 32);
  HBRUSH m_ground = nullptr;
  // Bound by the layout; without it the template's plain controls serve.
  CWebLinkCellButton m_download, m_cancel, m_ready, m_play, m_buy;
  COV_ProgressCtrl m_progress;
};
