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
// The "Download" cell shows the row's state as text ("Download", the
// percentage while downloading, "Listen" once the title is there as a file);
// the page view finds no titles on a page (it shows text and links) and the
// program has no download queue, so nothing starts a download from here.
//
// Window work on the GUI thread only; PostLinkMessage and the browser
// status's download events may come from any thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/OvString.h"
#include "navigation/navigator/OnlineNodes.h"
#include "navigation/navigator/WebLink.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/ListCtrl.h"
#include "platform/mfc/Wnd.h"

class CJorvoBaseListbox;
class IPlaylist;

// What the link list tells its page.
class IWebLinkListDlg {
 public:
  virtual ~IWebLinkListDlg() = default;
  virtual void OnListExpanded(bool expanded) = 0;
  virtual void OnListActivated(CJorvoBaseListbox* list, IPlaylist* playlist) = 0;
};

class CWebLinkListDlg : public CWnd, public IWebBrowserStatus {
 public:
  enum : UINT { IDC_BTN_EXPAND = 6793, IDC_STC_TEXT = 6933, IDC_LINK_ACTIVITY = 6790, IDC_LIST = 6795 };
  static constexpr int kListId = 2978;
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

  // One row: a copy of its link and the state its "Download" cell shows.
  struct SRow {
    CWebBrowserLink link;
    bool downloading = false;
    bool available = false;
    uint16_t highestPercent = 0;
  };

  CWebLinkListDlg();
  ~CWebLinkListDlg() override;

  bool Create(CWnd* parent, UINT id, const RECT& rect);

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
  const std::vector<SRow>& GetRows() const { return m_rows; }
  const CWebBrowserLinkList& GetLinks() const { return m_links; }
  // The text of a cell (column 0 the hidden one, 1 Name, ... as shown).
  CString GetCellText(int row, int column) const;
  CListCtrl& GetList() { return m_list; }
  // The playlist of the found titles for list id 2978; none here (the
  // titles are no playable files).
  IPlaylist* GetPlaylist(int listId);
  // The pane takes no keys of its own.
  BOOL PreTranslateMessage(MSG* message) override;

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
  void OnDownloadAdded(const CWebBrowserLink& link) override;
  void OnDownloadProgress(const CWebBrowserLink& link, unsigned long long received,
                          unsigned long long total) override;
  void OnDownloadFinished(const CWebBrowserLink& link) override;

  // The percentage for the first row of the link's address (GUI thread).
  void ShowProgress(const CWebBrowserLink& link, unsigned percent);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  static constexpr uint32_t kProgress = 0x100;  // internal: a percentage in m_value1
  void Place(int cx, int cy);
  void AddItem(const CWebBrowserLink& link);
  void UpdateItem(const CWebBrowserLink& link);
  void MarkDownloaded(const CWebBrowserLink& link);
  void RemoveAllItems();
  void ShowRow(int index);
  int FindRow(const CWebBrowserLink& link) const;

  std::vector<IWebLinkListDlg*> m_listeners;
  CButton m_expand;
  CStatic m_text;
  CStatic m_activity;
  CListCtrl m_list;
  OvOSAL::OvString m_strText;
  bool m_bExpanded = false;
  bool m_bHoldUpdates = false;
  CWebBrowserLinkList m_links;
  std::vector<SRow> m_rows;

  // True from Create until the window goes; each posted message holds it
  // and is dropped once it is false. The lock guards the pointer only.
  std::mutex m_lock;
  std::shared_ptr<std::atomic<bool>> m_pAlive;
  bool m_bStatusListener = false;
};
