#pragma once
// CWebLinkListDlg: the pane below the online page's browser that lists the
// online titles of a page (list id 2978): a caption line with the button
// that expands or collapses the list, the title text and an activity text,
// and the list itself, one row per title with the columns Name, Künstler,
// Album, Titellänge, Download, Bitrate and Genre.
//
// Titles arrive as link messages (a kind and a link) that may be posted
// from any thread and are handled on the interface thread (through the
// program's IGuiThreadCalls, in posting order; none while the pane has no
// window, and none without the GUI-thread calls): 0 a download
// started (nothing to do), 1 a download ended (rows of that address whose
// file is there are marked available), 2 a row is added, 3 the first row of
// the link's address takes the link over (not while updates are held), 4
// loading ended (updates no longer held, the activity text hidden), 5 every
// row is removed; other kinds are ignored. Download progress from the
// browser status reaches the first row of the address; a lower percentage
// than one shown already is ignored.
//
// The list is the player's skinned list (CWebLinkList): its "Download"
// cells hold the rows' panels (CWebLinkListItemDlg: the "Download" and
// "Abbrechen" buttons, the progress bar, "Listen" once the title is there
// as a file). The panels' downloads go to the browser status's download
// queue, one folder dialog per download. The list's menu (right click, the
// menu key or Shift+F10) is the files list's, with "Download", "Abbrechen"
// or "Kaufen" for the selected rows whose title is not there yet at its top
// ("Download" of several rows asks for one folder for all). A download that
// fails or whose folder dialog is closed without a choice puts its row back
// to "Download". A double click on a row whose title is there as a file
// plays it through the list's playlist on deck 0 (the player goes on with
// the rows below); a row that is only a web address plays nothing (a title
// to buy plays its address). The page hears of every change of the
// selection, with the list's playlist.
//
// The pane is a skinned child dialog (template 1626) with its own layout
// "Dialogs\WebLinkList.ini": the title text ("IDC_TXT_TITLE"), the activity
// text ("IDC_LINK_ACTIVITY") and the list, which the pane makes where the
// layout names "IDC_MYLIST_ONLINE_TITLES" (list id 2978), in the look that
// section gives. Without that layout (a skin that lacks it) the pane
// places the same controls itself.
//
// Window work on the GUI thread only; PostLinkMessage and the browser
// status's download events may come from any thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "appgui/PagePushButton.h"
#include "foundation/OvString.h"
#include "navigation/navigator/OnlineNodes.h"
#include "navigation/navigator/WebLink.h"
#include "navigation/tabs/WebLinkList.h"
#include "navigation/tabs/WebLinkListItemDlg.h"
#include "platform/mfc/Controls.h"
#include "platform/win32/user/WinUser.h"
#include "skin/treelist/TreeListBaseListbox.h"
#include "platform/mfc/Wnd.h"

class CGUIPlaylistListbox;
class CJorvoBaseListbox;
class CListboxPlaylist;
class CMenu;
class IPlaylist;

// What the link list tells its page.
class IWebLinkListDlg {
 public:
  virtual ~IWebLinkListDlg() = default;
  // The expand button: the list is to be shown (true) or folded away.
  virtual void ShowWebLinkList(bool expanded) = 0;
  // The list's selection changed: its view and its playlist.
  virtual void OnWebLinkSelectionChanged(CJorvoBaseListbox* list, IPlaylist* playlist) = 0;
};

class CWebLinkListDlg : public CJorvoDlg,
                        public IWebBrowserStatus,
                        public IWebLinkItem,
                        public COV_OVTLCBaseListboxListener {
 public:
  enum : UINT {
    IDD = 1626,
    IDC_BTN_EXPAND = 6793,
    IDC_STC_TEXT = 6933,
    IDC_TXT_TITLE = IDC_STC_TEXT,
    IDC_LINK_ACTIVITY = 6790,
    IDC_LIST = CWebLinkList::kListId
  };
  static constexpr int kListId = CWebLinkList::kListId;
  static constexpr const wchar_t* kLayoutFile = L"Dialogs\\WebLinkList.ini";
  static constexpr const wchar_t* kHelpTopic = L"CWebLinkListDlg";
  // The title list's name in the page's layout.
  static constexpr const wchar_t* kLayoutName = L"IDC_MYLIST_ONLINE_TITLES";
  // The caption line's height: the pane's smallest useful height.
  static constexpr int kCaptionHeight = 24;

  // The link messages' kinds.
  enum ELinkMessage : uint32_t {
    eDownloadStarted = 0,
    eDownloadEnded = 1,
    eAddItem = 2,
    eUpdateItem = 3,
    eLoadingEnded = 4,
    eRemoveAll = 5,
  };

  // The list's menu commands.
  enum : UINT {
    kCmdDownload = CWebLinkList::kCmdDownload,
    kCmdCancel = CWebLinkList::kCmdCancel,
    kCmdBuy = CWebLinkList::kCmdBuy,
    kCmdSelectAll = CWebLinkList::kCmdSelectAll
  };

  CWebLinkListDlg();
  ~CWebLinkListDlg() override;

  // The pane as a child of `parent` with the window id, in `rect`.
  bool Create(CWnd* parent, UINT id, const RECT& rect);
  using CJorvoDlg::Create;
  // The dialog template (registered once, where the program has none).
  static void RegisterResources();
  const wchar_t* GetLayoutFileName() const override { return kLayoutFile; }
  BOOL OnInitDialog() override;
  // A child pane is not closed by Enter or Escape.
  void OnOK() override {}
  void OnCancel() override {}
  // What the layout names "IDC_MYLIST_ONLINE_TITLES": the list, made in
  // `rect` with its columns; null for other names.
  CWnd* CreateLayoutControl(const std::wstring& name, const RECT& rect);
  CWnd* FindLayoutControl(const std::wstring& name);
  // Whether the list took the look of the pane's own layout.
  bool HasLayoutLook() const { return m_bLayoutLook; }
  // The caption's "Titelliste" button becomes the skin's button of the
  // page's layout (the pane is made before the page's layout is loaded),
  // and the list takes the layout's look of "IDC_MYLIST_ONLINE_TITLES";
  // false when the button stays a plain one.
  bool TakeLayoutLook(COV_BeautyDialogDesigner* layout);
  bool IsExpandButtonSkinned() const { return m_expand.IsSkinned(); }

  void AddListener(IWebLinkListDlg* listener);
  void RemoveListener(IWebLinkListDlg* listener);

  // The title text of the caption line.
  void SetText(const wchar_t* text);
  void SetTitle(const wchar_t* text) { SetText(text); }
  OvOSAL::OvString GetTitleText() const { return m_strText; }
  // Removes every row and forgets the titles shown.
  void EmptyList();
  void Clear() { EmptyList(); }
  // A page was shown completely: the caption tells what the list found.
  void PageComplete();
  // The titles of a shown page: every link to a media file (an http or
  // https address whose last step names a sound or video file, or whose
  // anchor's type is "audio/..."), each address once, becomes a row to
  // download; a page with titles unfolds the list. How many rows came.
  int ShowPageTitles(const CWebBrowserLinkList& pageLinks);
  // Whether a page's link leads to a title the list shows.
  static bool IsTitleLink(const CWebBrowserLink& link);
  int GetItemCount();
  // The rows (their links, records, states and panels), in list order.
  std::vector<CWebLinkListItem*> GetRows() { return m_list.GetRows(); }
  const CWebBrowserLinkList& GetLinks() const { return m_links; }
  // The text of a row's cell by column id (CWebLinkList::eColName, ...);
  // for the "Download" cell what its panel tells (CWebLinkListItem::
  // GetStateText).
  CString GetCellText(int row, int column);
  CWebLinkList& GetList() { return m_list; }
  // The playlist of the titles for list id 2978 (the list's rows in their
  // order, as the player walks them), else null; null without the window.
  IPlaylist* GetPlaylist(int listId);
  // The menu key and Shift+F10 in the list open the list's menu.
  BOOL PreTranslateMessage(MSG* message) override;
  // The entries the list's menu puts at its top for the selected rows (its
  // commands in order, 0 the separator after them) and what one of its
  // commands does.
  std::vector<UINT> BuildContextMenu();
  void ShowContextMenu(POINT screen);
  void RunCommand(UINT command);
  // The panel of a row (null without the list's window).
  CWebLinkListItemDlg* GetItemDialog(int row);
  // Puts every row's panel into its "Download" cell (hidden out of view).
  void PlaceItemDialogs();

  bool IsExpanded() const { return m_bExpanded; }
  // What the expand button does: the state flips and the listeners hear it.
  void SetExpanded(bool expanded);

  // Queues a link message for the interface thread; false when the pane has
  // no window or nothing can reach that thread (the message is dropped).
  bool PostLinkMessage(uint32_t kind, const CWebBrowserLink& link);
  // Handles one link message at once (GUI thread).
  void HandleLinkMessage(uint32_t kind, const CWebBrowserLink& link);
  // While set, update messages (kind 3) change nothing; the activity text
  // shows while a loading is under way.
  void SetHoldUpdates(bool hold);
  bool IsHoldingUpdates() const { return m_bHoldUpdates; }
  bool IsActivityShown() const;

  // IWebBrowserStatus: download events of the browser status.
  void OnDownloadStarted(CWebBrowserStatus* status, const CWebBrowserLink& link) override;
  void OnDownloadProgress(CWebBrowserStatus* status, const CWebBrowserLink& link, float percent,
                          unsigned long long received, unsigned long long total) override;
  void OnDownloadEnded(CWebBrowserStatus* status, const CWebBrowserLink& link, bool cancelled,
                       const std::wstring& path) override;
  void OnDownloadGivenUp(const CWebBrowserLink& link) override;

  // IWebLinkItem: what the rows' panels ask for (the browser status's queue).
  void RequestLinkDownload(const CWebBrowserLink& link) override;
  void CancelLinkDownload(const CWebBrowserLink& link) override;
  // The first row of the link's address is played (PlayRow).
  void PlayItem(const CWebBrowserLink& link) override;
  // A row whose title is there as a file, or a title to buy with an
  // address, becomes the focused title of the list's playlist, which the
  // player plays on deck 0; a title that is only a web address to download
  // plays nothing. Whether the player was asked.
  bool PlayRow(CWebLinkListItem* row);
  bool ToggleLinkDownload(const CWebBrowserLink& link) override;

  // The percentage for the first row of the link's address (GUI thread).
  void ShowProgress(const CWebBrowserLink& link, unsigned percent);

  // The list's reports: a change of the selection, an activated row.
  bool OnItemSelectionChanged(COV_Sender& sender, COV_OVTLCViewItem* item, bool select, bool extend) override;
  bool OnSelectionChanged(COV_Sender& sender, int kind) override;
  bool OnDoubleClick(COV_Sender& sender, COV_OVTLCViewItem* item, POINT point) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  static constexpr uint32_t kProgress = 0x100;  // internal: a percentage in m_value1
  static constexpr uint32_t kGivenUp = 0x101;   // internal: the folder dialog was closed
  static constexpr uint32_t kFailed = 0x102;    // internal: the download ended without its file
  void ResetRow(const CWebBrowserLink& link);
  void TellSelectionChanged();
  void Place(int cx, int cy);
  void AddItem(const CWebBrowserLink& link);
  void UpdateItem(const CWebBrowserLink& link);
  void MarkDownloaded(const CWebBrowserLink& link);
  void RemoveAllItems();
  void ShowRow(int index);
  int FindRow(const CWebBrowserLink& link);

  class CDesignerAnswers;
  std::unique_ptr<CDesignerAnswers> m_pAnswers;
  bool CreateList(const RECT& rect);
  HWND Control(UINT id) const { return ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id)); }
  bool m_bLayoutLook = false;
  std::vector<IWebLinkListDlg*> m_listeners;
  CPagePushButton m_expand;
  // The caption texts' ground once the pane has the skin's look (null
  // before: system colours).
  HBRUSH m_captionGround = nullptr;
  CWebLinkList m_list;
  OvOSAL::OvString m_strText;
  bool m_bExpanded = false;
  bool m_bHoldUpdates = false;
  CWebBrowserLinkList m_links;

  // True from Create until the window goes; each posted message holds it
  // and is dropped once it is false. The lock guards the pointer only.
  std::mutex m_lock;
  std::shared_ptr<std::atomic<bool>> m_pAlive;
  bool m_bStatusListener = false;
  // The list's playlist (counted) and its binding to the list, from Create
  // until the window goes.
  CListboxPlaylist* m_pPlaylist = nullptr;
  CGUIPlaylistListbox* m_pPlaylistList = nullptr;
  void BindPlaylist();
  void UnbindPlaylist();
  void RefreshPlaylist();
};
