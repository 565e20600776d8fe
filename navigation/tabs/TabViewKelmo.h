#pragma once
// CTabViewKelmo: the page of the burn list ("Brenner", the main
// controller's second playlist, list id 2970), a playlist page
// (CTabViewPlaylistBase) whose list is the burn list's playlist tree. It
// adds a media chooser with a fill display: how much of the chosen disc the
// list takes, with the time left or over for an audio CD; that display is
// the page's status text. Choosing an audio or a data medium sets the main
// controller's data-disc flag, which says how the list is to be burned,
// and the list follows it.
//
// The page makes its bar, fill bar, list and status line itself, so that it
// shows with any skin. GUI thread only.

#include "appgui/ComboBoxMedia.h"
#include "foundation/OvString.h"
#include "navigation/tabs/TabView.h"
#include "navigation/tabs/TabViewPlaylistBase.h"
#include "platform/mfc/Controls.h"
#include "views/core/BFITabView.h"

class CPLBTree;
class CSetupPlaylist;
class ISetupPlaylist;

// What the fill display shows for a list on a medium.
struct BurnSpaceDisplay {
  int level = 0;            // percent of the medium's capacity (may pass 100)
  OvOSAL::OvString text;    // the status text
};

// The fill of a medium by `count` entries of `totalMs` milliseconds and
// `totalBytes` bytes. An audio CD counts time: "<n> Titel / <length>", and
// unless `compact`, " / " with the minutes and seconds left on 74 minutes
// or over them. A data medium counts bytes: "<n> Titel / <size>". A kind
// without capacity gives level 0 and an empty text.
BurnSpaceDisplay ComputeBurnSpace(const CMediaOptical& media, unsigned count, ULONGLONG totalMs, ULONGLONG totalBytes,
                                  bool compact);

// The burn page in the history.
class CBFITabViewKelmo : public CBFITabView {
 public:
  explicit CBFITabViewKelmo(CTabView* owner);
  // The key of the burn page's entries: its dialog template id.
  int GetKind() const override { return 32630; }
  OvOSAL::OvString GetDisplayName() const override { return m_strText; }
  void SetDisplayName(const wchar_t* name) override { m_strText = name != nullptr ? name : L""; }
  // Every entry of the burn page is the same place.
  bool IsSameAs(const CBrowseFileInfo* other) const override;

 private:
  OvOSAL::OvString m_strText;
};

// The fill bar: the part of the medium the list takes, drawn as a filled
// bar (over 100 percent the whole bar in the warning colour).
class CBurnFillBar : public CWnd {
 public:
  static constexpr COLORREF kBackground = RGB(0x30, 0x30, 0x30);
  static constexpr COLORREF kFill = RGB(0x3c, 0xb4, 0x3c);
  static constexpr COLORREF kOver = RGB(0xd2, 0x32, 0x32);
  bool Create(CWnd* parent, UINT id);
  // Repaints when the level changed.
  void SetLevel(int level);
  int GetLevel() const { return m_level; }

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  DECLARE_MESSAGE_MAP()

 private:
  int m_level = 0;
};

class CTabViewKelmo : public CTabViewPlaylistBase<CTabView> {
 public:
  enum : UINT {
    IDD = 32630,
    IDC_COMBO_MEDIA = 7003,
    IDC_PROGRESS_SPACE_LEFT_ON_DEVICE = 4589,
    IDC_STC_BURN = 6782,
    IDC_TXT_MEDIA = 7004,
    IDC_STC_STATUS_BAR = 6998,
  };
  enum : UINT {
    IDS_BURN = 10262,         // "Brenner"
    IDS_FILL = 10253,         // "%d Titel / %s"
    IDS_TIME_LEFT = 64762,    // "%d Minuten %d Sekunden frei..."
    IDS_TIME_OVER = 64763,    // "%d Minuten %d Sekunden zu lang..."
  };
  static constexpr int kListId = 2970;
  static constexpr const wchar_t* kLayoutFile = L"Dialogs\\TabViewKelmo.ini";

  CTabViewKelmo(IBrowseHistoryListener* owner, CWnd* parent);
  ~CTabViewKelmo() override;

  // The page's texts, registered once where the program has none of its own.
  static void RegisterResources();

  BOOL OnInitDialog() override;
  int GetDialogTemplateId() const override { return static_cast<int>(IDD); }
  OvOSAL::OvString GetLayoutFile() const override { return OvOSAL::OvString(kLayoutFile); }

  // ---- CTabView ----
  // The burn-list node: the burn list is shown and the page recorded in
  // the history. Other nodes change nothing.
  void ShowNode(CNavigatorTreeNode* node) override;
  void RestoreBrowseInfo(CBFITabView*) override {}
  int GetListId() override { return kListId; }

  // ---- CTabViewPlaylistBase ----
  // The burn list.
  CSetupPlaylist* GetSetupPlaylist() override { return GetBurnList(); }
  // The page's status text is the fill display.
  void UpdateStatusText() override;

  // ---- own operations ----
  // The burn list (the device family's source: the main controller's
  // second playlist); null when there is none.
  static CSetupPlaylist* GetBurnList();
  // Recomputes the fill bar and the status text from the shown list and
  // the chosen medium; nothing changes without list or medium.
  void UpdateSpaceDisplay();
  // The chooser's selection changed: the display follows, and the main
  // controller's data-disc flag follows the medium (the list box is
  // refreshed when it changed).
  void OnMediaChanged();
  // Chooses the medium by its position in the chooser (0: "Audio-CD") as
  // the user would.
  bool SelectMedium(int index);

  CComboBoxMedia& GetMediaChooser() { return m_media; }
  CBurnFillBar& GetFillBar() { return m_fill; }
  OvOSAL::OvString GetStatusText() const { return GetListStatusText(); }
  CPLBTree* GetList() const { return GetPlaylistList(); }
  // How often the list box was refreshed for a new burn mode.
  int GetModeRefreshCount() const { return GetBurnMediumRefreshCount(); }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

  // ---- CTabViewPlaylistBase ----
  // The burn page shows no node's playlist.
  void ShowNodePlaylist(CSetupPlaylist*) override {}
  // The burn list's tree also takes media files dropped from elsewhere.
  CPLBTree* MakePlaylistList() override;

 private:
  void PlaceControls();
  // The forward button exists and is hidden (a narrow layout).
  bool IsCompact();

  CComboBoxMedia m_media;
  CBurnFillBar m_fill;
  CStatic m_burnText;
  CStatic m_mediaText;
};
