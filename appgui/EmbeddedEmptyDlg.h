#pragma once
// The empty-state panels of the playlist tab's library view: when a list
// has nothing to show, the view hides it and shows one of three panels in a
// container of its own (CEmbeddedEmptyDlg): a headline and a text in the
// skin's markup, and for the online drive two links. While visible, the
// container takes the player's own drags and hands them to the list it
// stands for.

#include <utility>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "appgui/MarkupStatic.h"
#include "appgui/OvDropTarget.h"
#include "appgui/StaticUrl.h"
#include "skin/controls/ColorFrame.h"

class CEmbeddedEmptyDlg;

class CEmptyDlgFavouriteSongs : public CJorvoDlg {
 public:
  enum : UINT { IDD = 2270, IDC_STC_TXT = 7208, IDC_HEADLINE_FAV_SONGS = 7248 };
  enum : UINT { IDS_HEADLINE = 35625, IDS_TEXT = 35626 };
  explicit CEmptyDlgFavouriteSongs(CEmbeddedEmptyDlg* container);
  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\EmptyFavouriteSongs.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  CMarkupStatic& Headline() { return m_headline; }
  CMarkupStatic& Text() { return m_text; }

 private:
  CEmbeddedEmptyDlg* m_container;
  CMarkupStatic m_text;
  CMarkupStatic m_headline;
};

class CEmptyDlgMyPlaylists : public CJorvoDlg {
 public:
  enum : UINT { IDD = 2271, IDC_STC_TXT = 7208, IDC_HEADLINE_FAV_PLAYLIST = 7249 };
  enum : UINT { IDS_HEADLINE = 35627, IDS_TEXT = 35628 };
  explicit CEmptyDlgMyPlaylists(CEmbeddedEmptyDlg* container);
  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\EmptyMyPlaylist.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  CMarkupStatic& Headline() { return m_headline; }
  CMarkupStatic& Text() { return m_text; }

 private:
  CEmbeddedEmptyDlg* m_container;
  CMarkupStatic m_text;
  CMarkupStatic m_headline;
};

class CEmptyDlgLirumDrive : public CJorvoDlg {
 public:
  enum : UINT { IDD = 2272, IDC_STC_TXT = 7208, IDC_STC_LINK_LIRUM = 7211, IDC_STC_LINK_LIRUM_MOBILE = 7212 };
  enum : UINT { IDS_TEXT = 35316 };
  explicit CEmptyDlgLirumDrive(CEmbeddedEmptyDlg* container);
  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\EmptyLirumDrive.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  CMarkupStatic& Text() { return m_text; }
  CStaticUrl& LinkLirum() { return m_linkLirum; }
  CStaticUrl& LinkMobile() { return m_linkMobile; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  CStaticUrl m_linkLirum;
  CStaticUrl m_linkMobile;
  CEmbeddedEmptyDlg* m_container;
  CMarkupStatic m_text;
};

class CEmbeddedEmptyDlg : public CJorvoDlg, public COvDropTarget_Jorvo {
 public:
  enum : UINT { IDD = 2269, IDC_EMPTY_FRAME = 7247 };
  enum Kind { kNone = 0, kFavouriteSongs = 1, kMyPlaylists = 2, kLirumDrive = 3 };

  // parent: the owning view; it then creates the container with
  // Create(IDD, parent) and hides it.
  explicit CEmbeddedEmptyDlg(CWnd* parent);
  ~CEmbeddedEmptyDlg() override;

  // Takes a reference to the new handler and releases the previous one.
  void SetDropHandler(IJorvoListDropHandler* handler);
  IJorvoListDropHandler* GetDropHandler() const { return m_dropHandler; }
  // Shows the panel of a kind; show = 0 removes every panel.
  void ShowPanel(int kind, int show);
  // Removes the panels other than the one to keep (0 and 4: all).
  virtual void HidePanels(int keep);
  void CenterPanel();

  int GetCurrentKind() const { return m_kind; }
  CEmptyDlgFavouriteSongs* GetFavouriteSongsPanel() const { return m_favouriteSongs; }
  CEmptyDlgMyPlaylists* GetMyPlaylistsPanel() const { return m_myPlaylists; }
  CEmptyDlgLirumDrive* GetLirumDrivePanel() const { return m_lirumDrive; }

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\EmbeddedEmptyDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;

  // Drops and drag-over queries of the player's own data go to the drop
  // handler; anything else is refused (E_FAIL). No drop zones.
  HRESULT OnDropTargetDrop(IDataObject* data, DROPEFFECT* effect, POINT pt) override;
  HRESULT OnDropTargetQueryZone(POINT pt, int* zone) override;
  HRESULT OnDropTargetDragOver(IDataObject* data, DWORD keyState, POINT pt, DROPEFFECT* effect) override;

  // The dialog templates and strings of the container and its panels.
  static void RegisterResources();

 protected:
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  CWnd* CurrentPanel() const;
  template <class Panel>
  void RemovePanel(Panel*& panel);

  CEmptyDlgFavouriteSongs* m_favouriteSongs = nullptr;
  CEmptyDlgMyPlaylists* m_myPlaylists = nullptr;
  CEmptyDlgLirumDrive* m_lirumDrive = nullptr;
  COV_ColorFrame m_frame;
  int m_kind = kNone;
  IJorvoListDropHandler* m_dropHandler = nullptr;
  // The shown panel's own size and its controls' places (panel client
  // coordinates) as the template made them: a container narrower than the
  // panel narrows the panel and its controls from these.
  struct NaturalLayout {
    HWND panel = nullptr;
    SIZE size{0, 0};
    std::vector<std::pair<HWND, RECT>> controls;
  };
  NaturalLayout m_natural;
};
