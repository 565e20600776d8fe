#pragma once
// CJorvoNewsFeedDropdownDlg: the "News Center" that drops down below the
// news-feed button. Its list is the news centre view's
// (COV_NewsFeedCenterDlgView over COV_NewsFeedCenterDlg): the messages of
// the News Center, newest first, the current one shown as its news row (its
// title, bold while unread, over its text and link; the window text of the
// area is the plain text), the description caption with the row's place
// ("Nachrichten: 1/3"), a "Weiter" button for a message with a web
// address, "<" and ">" to step, "Löschen" to remove the message for good,
// "News aktualisieren" and "Hilfe". A message counts as read once it has
// been current for three ticks of the one-second read timer while the
// drop-down was visible (at the tick after), or at once when its link is
// followed. Without messages the area shows the placeholder row's hint.
//
// The view's events go through the control's item commands (address,
// help, update), so the news-feed dialog carries them out as for any
// message. GUI thread only.

#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "online/news/NewsFeedControl.h"
#include "online/news/NewsFeedItems.h"
#include "online/news/NewsFeedViews.h"
#include "online/news/NewsRowView.h"
#include "skin/controls/UniButton.h"

class CJorvoNewsFeedDropdownDlg : public COVJorvoDialog, public COV_NewsFeedViewListener, public INewsFeedDropDown {
 public:
  enum : UINT {
    IDD = 1412,
    IDC_HELP_BUTTON = 6177,
    IDC_TITLE = 6179,
    IDC_CAPTION = 6180,
    IDC_UPDATE = 6182,
    IDC_PREVIOUS = 6380,
    IDC_NEXT = 6381,
    IDC_DELETE = 6382,
    IDC_MESSAGE = 6383,
    // The message's link; the feed control's link text labels it.
    IDC_LINK = 6384,
  };
  static constexpr UINT_PTR kReadTimer = 1;
  static constexpr UINT kReadTimerMs = 1000;

  // The control outlives the drop-down (its owner closes the drop-down first).
  CJorvoNewsFeedDropdownDlg(COV_NewsFeedControl& control, CWnd* parent);
  ~CJorvoNewsFeedDropdownDlg() override;

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\NewsFeedDropdownDlg.ini"; }
  void MapLayoutControls() override {}
  BOOL OnInitDialog() override;
  void OnOK() override {}
  // Escape closes the drop-down (it is hidden, not destroyed).
  void OnCancel() override;

  // Shows the drop-down with its top-left corner at the anchor's lower-left
  // corner (screen coordinates; moved to stay on the screen), on the first
  // unread message (else the first one). False when there is no window.
  bool Open(const RECT& anchor);
  void Close();
  bool IsOpen() const;
  // The messages were updated: the list is read again, the shown message
  // kept where it still is.
  void Reload();
  // The news button's caption after an update: with highlight (new
  // messages came) the current unread message's short caption or its
  // category's ("Angebot", "Support", "Tipps"), else "Nachrichten". Also
  // without a window (the list is read then).
  void RefreshOpener(HWND opener, bool highlight);

  // ---- the buttons ----
  void ShowPrevious();
  void ShowNext();
  void DeleteCurrent();
  void FollowLink();
  void Update();
  void Help();

  // ---- what it shows ----
  const std::vector<TNewsFeedItem>& GetMessages() const { return m_messages; }
  // -1 without messages.
  int GetIndex() const;
  // The view and its list (tests).
  const COV_NewsFeedCenterDlgView& GetView() const { return m_view; }
  COV_NewsFeedCenterDlgView& View() { return m_view; }
  // The window the drop-down hangs below (the news button).
  void SetAnchorWindow(HWND anchor) { m_anchor = anchor; }

  // The centre view's drop-down: open below the anchor window, closed.
  bool IsDropDownOpen() const override { return IsOpen(); }
  bool OpenDropDown() override;
  void CloseDropDown() override { Close(); }
  std::wstring GetControlText(UINT id) const;
  bool IsControlEnabled(UINT id) const;
  bool IsControlShown(UINT id) const;
  // The message area's row: the shown message's markup (title bold while
  // unread, its text and link), or the hint without messages.
  const CNewsRowView& GetRow() const { return m_row; }

  static void RegisterResources();
  // The caption of a message kind: 3 "Angebot", 2 "Support", 1 "Tipps",
  // others "Nachrichten".
  static std::wstring KindCaption(int kind);

  // The view's events: 1 the link, 2 help, 4 update, 8 delete.
  void OnViewEvent(INewsFeedView* sender, TNewsFeedViewEvent* event) override;
  // The caption for a button that is no skinned button: set here.
  bool OnOpenerCaption(void* sender, int category, const std::wstring& caption) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // The list again from the control's messages; the row of keepId (else
  // the first unread row, else the first row) becomes current.
  void Rebuild(int keepId, bool firstUnread);
  // The controls show the list's current row.
  void ShowCurrent();
  const TNewsFeedItem* MessageOf(const INewsFeedItem* item) const;
  COV_NewsFeedControl& m_control;
  std::vector<TNewsFeedItem> m_messages;
  COV_NewsFeedItemsCollection m_items;
  COV_NewsFeedCenterDlgView m_view;
  CNewsRowView m_row;
  HWND m_opener = nullptr;
  HWND m_anchor = nullptr;
};
