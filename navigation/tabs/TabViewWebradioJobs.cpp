/*
 * Runs a page that shows the planned timer recordings in a job list between a button bar and a
 * status line. OnInitDialog creates the controls and PlaceControls arranges them, again after a
 * resize. Button clicks arrive in OnCommand, which passes the wish for a new recording to the
 * top-level window and offers other clicks to the list before the base class. ShowNode records the
 * visit in the browse history, has pending jobs loaded and then refills the list.
 */
#include "navigation/tabs/TabViewWebradioJobs.h"

#include <algorithm>

#include "appgui/ContainerDlg.h"
#include "conversion/dialogs/JobListBox.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/JorvoMainSeams.h"
#include "navigation/tabs/WebradioBrowseInfo.h"
#include "platform/win32/user/Messages.h"

namespace {

constexpr int kBarHeight = 30;
constexpr int kStatusHeight = 18;
constexpr int kMargin = 4;

struct Button {
  UINT id;
  const wchar_t* text;
};
constexpr Button kButtons[] = {{CTabViewWebradioJobs::IDC_BTN_NEW, L"Aufnahme"},
                               {CTabViewWebradioJobs::IDC_BTN_START, L"Start"},
                               {CTabViewWebradioJobs::IDC_BTN_DELETE, L"L\u00f6schen"},
                               {CTabViewWebradioJobs::IDC_BTN_STOP, L"Stopp"},
                               {CTabViewWebradioJobs::IDC_BTN_PROPERTIES, L"Eigenschaften"}};

}  // namespace

BEGIN_MESSAGE_MAP(CTabViewWebradioJobs, CTabView)
  ON_WM_SIZE()
END_MESSAGE_MAP()

CTabViewWebradioJobs::CTabViewWebradioJobs(IBrowseHistoryListener* owner, CWnd* parent)
    : CTabView(owner, IDD, parent) {
  CContainerDlg::RegisterEmptyTemplate(IDD);
  SetPageName(L"TabViewWebradioJobs");
  SetHelpTopic(L"CTabViewWebradioJobs");
}

CTabViewWebradioJobs::~CTabViewWebradioJobs() {
  // The window goes first, while the page's reference still keeps the list object alive; Release
  // then gives that reference up.
  if (m_pList != nullptr) {
    if (m_pList->GetSafeHwnd() != nullptr) m_pList->DestroyWindow();
    m_pList->Release();
    m_pList = nullptr;
  }
}

BOOL CTabViewWebradioJobs::OnInitDialog() {
  const RECT none{0, 0, 0, 0};
  // The bar and the status line are the page's own (any skin shows them).
  m_status.Create(L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, none, this, IDC_STC_STATUS_BAR);
  auto* list = new CJobListBoxFlat();
  // This reference is the page's own. Create reports success with 0, and only then does m_pList
  // take the list over, so a null m_pList means a page without a list. On failure the same
  // reference is released at once.
  list->AddRef();
  if (list->Create(this, kListId, 0, 0, 10, 10) == 0) {
    list->ShowWindow(SW_SHOW);
    m_pList = list;
  } else {
    list->Release();
  }
  const BOOL result = CTabView::OnInitDialog();
  // The bar's buttons: the skin's once the layout has given the page its
  // templates.
  for (size_t i = 0; i < std::size(kButtons); ++i) m_buttons[i].Create(kButtons[i].text, none, this, kButtons[i].id);
  // The skin's rows and grounds for the list (the layout's "IDC_MYLIST_JOBS").
  if (m_pList != nullptr) m_pList->ApplyLayoutLook(*this, L"IDC_MYLIST_JOBS");
  PlaceControls();
  return result;
}

CJorvoBaseListbox* CTabViewWebradioJobs::GetListbox(int listId) { return listId == kListId ? m_pList : nullptr; }

bool CTabViewWebradioJobs::HandlePlay() {
  CJorvoMain* main = CJorvoMain::GetInstance();
  IJorvoPlayback* playback = main != nullptr ? main->GetPlayback() : nullptr;
  if (playback == nullptr) return false;
  // The first deck in state 1, 3 or 7 gets the pause call, so with both decks active only deck 0
  // is toggled. A deck without a setup counts as state 0.
  for (int deck = 0; deck < 2; ++deck) {
    IJorvoDeck* setup = main->GetSetup(deck);
    const int state = setup != nullptr ? setup->GetPlayState() : 0;
    if (state == 1 || state == 3 || state == 7) {
      playback->Pause(deck);
      return true;
    }
  }
  return false;
}

void CTabViewWebradioJobs::ShowNode(CNavigatorTreeNode* node) {
  m_pNode = node;
  auto* entry = new CWebTabBrowserInfo(this, kListId, L"Geplante Timer-Aufnahmen", node);
  AddToHistory(entry);
  entry->Release();
  // Showing the page reads the job list now if the worker has not yet.
  CJobList::GetInstance()->LoadIfPending();
  if (m_pList != nullptr) m_pList->Refill();
}

BOOL CTabViewWebradioJobs::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED) {
    // The root window is compared with the page because a command sent back to the page itself
    // would enter this branch again without end.
    if (id == IDC_BTN_NEW) {
      // A new timer recording needs the web-radio job kind: the main
      // window's command makes it.
      if (HWND top = ::GetAncestor(GetSafeHwnd(), GA_ROOT); top != nullptr && top != GetSafeHwnd())
        ::SendMessageW(top, WM_COMMAND, MAKEWPARAM(IDC_BTN_NEW, 0), 0);
      return TRUE;
    }
    if (m_pList != nullptr && m_pList->HandleJobCommand(id)) return TRUE;
  }
  return CTabView::OnCommand(wParam, lParam);
}

void CTabViewWebradioJobs::OnSize(UINT type, int cx, int cy) {
  CTabView::OnSize(type, cx, cy);
  PlaceControls();
}

void CTabViewWebradioJobs::PlaceControls() {
  // A size message can arrive before OnInitDialog has created the status line; until then nothing
  // is placed.
  if (m_status.GetSafeHwnd() == nullptr) return;
  RECT client{};
  GetClientRect(&client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  int x = kMargin;
  for (CPagePushButton& button : m_buttons) {
    button.MoveWindow(x, 3, 96, kBarHeight - 6);
    x += 96 + kMargin;
  }
  m_status.MoveWindow(kMargin, height - kStatusHeight, std::max(0, width - 2 * kMargin), kStatusHeight);
  // The list gets what the bar and the status line leave: a client height of 400 gives 400 - 30 -
  // 18 = 352, starting at y = 30. The lower bound of 0 keeps a very low page from asking for a
  // negative height.
  if (m_pList != nullptr && m_pList->GetSafeHwnd() != nullptr)
    m_pList->MoveWindow(0, kBarHeight, width, std::max(0, height - kBarHeight - kStatusHeight));
}
