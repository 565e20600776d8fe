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
// The "Download" cell holds the row's panel (CWebLinkListItemDlg: the
// "Download" and "Abbrechen" buttons, the progress bar, "Listen" once the
// title is there as a file); under it the cell's text tells the same state
// ("Download", the percentage while downloading, "Listen"). The panels'
// downloads go to the browser status's download queue, one folder dialog
// per download. The list's menu (right click, the menu key or Shift+F10)
// offers "Download" or "Abbrechen" for the selected rows whose title is not
// there yet ("Download" of several rows asks for one folder for all) and
// "Alles auswählen". A download that fails or whose folder dialog is
// closed without a choice puts its row back to "Download".
//
// Window work on the GUI thread only; PostLinkMessage and the browser
// status's download events may come from any thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "appgui/PagePushButton.h"
#include "foundation/OvString.h"
#include "navigation/navigator/OnlineNodes.h"
#include "navigation/navigator/WebLink.h"
#include "navigation/tabs/WebLinkList.h"
#include "navigation/tabs/WebLinkListItemDlg.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/ListCtrl.h"
#include "platform/mfc/Wnd.h"

class CJorvoBaseListbox;
class CMenu;
class IPlaylist;

// What the link list tells its page.
class IWebLinkListDlg {
 public:
  virtual ~IWebLinkListDlg() = default;
  // The expand button: the list is to be shown (true) or folded away.
  virtual void ShowWebLinkList(bool expanded) = 0;
  // The list's selection changed: its view and its playlist (none here).
  virtual void OnWebLinkSelectionChanged(CJorvoBaseListbox* list, IPlaylist* playlist) = 0;
};

class CWebLinkListDlg : public CWnd, public IWebBrowserStatus, public IWebLinkItem {
 public:
  enum : UINT { IDC_BTN_EXPAND = 6793, IDC_STC_TEXT = 6933, IDC_LINK_ACTIVITY = 6790, IDC_LIST = 6795 };
  static constexpr int kListId = CWebLinkList::kListId;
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
  enum : UINT { kCmdDownload = 6789, kCmdCancel = 6735, kCmdBuy = 6926, kCmdSelectAll = 57642 };

  CWebLinkListDlg();
  ~CWebLinkListDlg() override;

  bool Create(CWnd* parent, UINT id, const RECT& rect);
  // The caption's "Titelliste" button becomes the skin's button of the
  // page's layout (the pane is made before the page's layout is loaded);
  // false when it stays a plain one.
  bool TakeLayoutLook(COV_BeautyDialogDesigner* layout);
  bool IsExpandButtonSkinned() const { return m_expand.IsSkinned(); }

  void AddListener(IWebLinkListDlg* listener);
  void RemoveListener(IWebLinkListDlg* listener);

  // The title text of the caption line.
  void SetText(const wchar_t* text);
  void SetTitle(const wchar_t* text) { SetText(text); }
  OvOSAL::OvString GetText() const { return m_strText; }
  // Removes every row and forgets the titles shown.
  void EmptyList();
  void Clear() { EmptyList(); }
  // A page was shown completely: the caption tells what the list found.
  void PageComplete();
  int GetItemCount() const;
  // The rows (their links, records, states and panels).
  const CWebLinkList& GetRows() const { return m_rows; }
  const CWebBrowserLinkList& GetLinks() const { return m_links; }
  // The text of a cell (column 0 the hidden one, 1 Name, ... as shown).
  CString GetCellText(int row, int column) const;
  CListCtrl& GetList() { return m_list; }
  // The playlist of the found titles for list id 2978; none here (the
  // titles are no playable files).
  IPlaylist* GetPlaylist(int listId);
  // The menu key and Shift+F10 in the list open the list's menu.
  BOOL PreTranslateMessage(MSG* message) override;
  // Runs the list's menu at a screen point: the chosen command, 0 for none
  // (the default tracks it with TPM_RETURNCMD; tests choose).
  using MenuRunner = UINT (*)(CMenu& menu, CWnd* owner, int x, int y);
  static MenuRunner& ContextMenuRunner();
  // The menu for the selected rows (its commands in order, 0 a separator)
  // and what one of its commands does.
  std::vector<UINT> BuildContextMenu(CMenu* menu);
  void ShowContextMenu(POINT screen);
  void RunCommand(UINT command);
  // A drag of the selected rows (the list's LVN_BEGINDRAG): their files and
  // links (CWebLinkList::MakeDragSource), copied, as a copy.
  void BeginDrag();
  // The panel of a row (null without the list's window).
  CWebLinkListItemDlg* GetItemDialog(int row) const;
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
  void PlayItem(const CWebBrowserLink& link) override;
  bool ToggleLinkDownload(const CWebBrowserLink& link) override;

  // The percentage for the first row of the link's address (GUI thread).
  void ShowProgress(const CWebBrowserLink& link, unsigned percent);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  static constexpr uint32_t kProgress = 0x100;  // internal: a percentage in m_value1
  static constexpr uint32_t kGivenUp = 0x101;   // internal: the folder dialog was closed
  static constexpr uint32_t kFailed = 0x102;    // internal: the download ended without its file
  void ResetRow(const CWebBrowserLink& link);
  std::vector<int> SelectedRows() const;
  void Place(int cx, int cy);
  void AddItem(const CWebBrowserLink& link);
  void UpdateItem(const CWebBrowserLink& link);
  void MarkDownloaded(const CWebBrowserLink& link);
  void RemoveAllItems();
  void ShowRow(int index);
  int FindRow(const CWebBrowserLink& link) const;

  std::vector<IWebLinkListDlg*> m_listeners;
  CPagePushButton m_expand;
  CStatic m_text;
  CStatic m_activity;
  // The caption texts' ground once the pane has the skin's look (null
  // before: system colours).
  HBRUSH m_captionGround = nullptr;
  CListCtrl m_list;
  OvOSAL::OvString m_strText;
  bool m_bExpanded = false;
  bool m_bHoldUpdates = false;
  CWebBrowserLinkList m_links;
  CWebLinkList m_rows;

  // True from Create until the window goes; each posted message holds it
  // and is dropped once it is false. The lock guards the pointer only.
  std::mutex m_lock;
  std::shared_ptr<std::atomic<bool>> m_pAlive;
  bool m_bStatusListener = false;
};
