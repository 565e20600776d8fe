#include "navigation/tabs/TabViewNotAvailable.h"

#include "navigation/tabs/TabContainer.h"

BEGIN_MESSAGE_MAP(CTabViewNotAvailable, CTabView)
  ON_WM_SIZE()
END_MESSAGE_MAP()

CTabViewNotAvailable::CTabViewNotAvailable(IBrowseHistoryListener* owner, CWnd* parent, ETabPage page)
    : CTabView(owner, CTabContainer::IDD, parent), m_page(page) {
  CTabContainer::RegisterResources();
  SetPageName(L"TabViewNotAvailable");
}

// The container's empty child template serves this page as well.
int CTabViewNotAvailable::GetDialogTemplateId() const { return static_cast<int>(CTabContainer::IDD); }

BOOL CTabViewNotAvailable::OnInitDialog() {
  const BOOL result = CTabView::OnInitDialog();
  // The text is made here rather than by the layout, so that it shows with
  // any skin.
  const RECT none{0, 0, 0, 0};
  m_text.Create(kText, WS_CHILD | WS_VISIBLE | SS_CENTER, none, this, IDC_STC_NOT_AVAILABLE);
  PlaceText();
  return result;
}

void CTabViewNotAvailable::ShowNode(CNavigatorTreeNode* node) { m_pNode = node; }

void CTabViewNotAvailable::OnSize(UINT type, int cx, int cy) {
  CTabView::OnSize(type, cx, cy);
  PlaceText();
}

void CTabViewNotAvailable::PlaceText() {
  if (m_text.GetSafeHwnd() == nullptr) return;
  RECT client{};
  GetClientRect(&client);
  // One line's height, centred across the page.
  constexpr int kHeight = 24;
  const int top = (client.bottom - client.top - kHeight) / 2;
  m_text.MoveWindow(client.left, top > 0 ? top : 0, client.right - client.left, kHeight);
}
