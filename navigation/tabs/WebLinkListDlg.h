#pragma once
// CWebLinkListDlg: the pane below the online page's browser that lists the
// online titles found on the shown page (list id 2978), with a caption line
// and a button that expands or collapses the list. The page view finds no
// titles (it shows text and links only), so the list stays empty and has no
// playlist; its caption tells what the page does.
//
// GUI thread only.

#include <vector>

#include "foundation/OvString.h"
#include "platform/mfc/Controls.h"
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

class CWebLinkListDlg : public CWnd {
 public:
  enum : UINT { IDC_BTN_EXPAND = 6793, IDC_STC_TEXT = 6794, IDC_LIST = 6795 };
  static constexpr int kListId = 2978;
  // The caption line's height: the pane's smallest useful height.
  static constexpr int kCaptionHeight = 24;

  CWebLinkListDlg();
  ~CWebLinkListDlg() override;

  bool Create(CWnd* parent, UINT id, const RECT& rect);

  void AddListener(IWebLinkListDlg* listener);
  void RemoveListener(IWebLinkListDlg* listener);

  void SetText(const wchar_t* text);
  OvOSAL::OvString GetText() const { return m_strText; }
  // Empties the list of found titles.
  void EmptyList();
  // A page was shown completely: the caption tells what the list found.
  void PageComplete();
  int GetItemCount() const;
  // The playlist of the found titles for list id 2978; none here.
  IPlaylist* GetPlaylist(int listId);
  // The pane takes no keys of its own.
  BOOL PreTranslateMessage(MSG* message) override;

  bool IsExpanded() const { return m_bExpanded; }
  // What the expand button does: the state flips and the listeners hear it.
  void SetExpanded(bool expanded);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Place(int cx, int cy);

  std::vector<IWebLinkListDlg*> m_listeners;
  CButton m_expand;
  CStatic m_text;
  CListBox m_list;
  OvOSAL::OvString m_strText;
  bool m_bExpanded = false;
};
