/*
 * Builds the song scan's page: a splitter with the scan dialog in one pane and its results in the
 * other, above a status line. OnInitDialog creates the windows from the outside in, PlaceControls
 * fits them to the page at each size change, and OnDestroy detaches and destroys the two dialogs.
 * The splitter's state is loaded from the user's program ini at the start and saved there at the
 * end. Showing a node changes no window; it just offers an entry to the browse history.
 */
#include "navigation/tabs/TabViewBrimset.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <string>

#include "appgui/ContainerDlg.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/IniFileReader.h"
#include "platform/win32/resources/StringTable.h"

namespace {

const sonvera::win32::StringResource kStrings[] = {
    {CTabViewBrimset::IDS_BRIMSET, L"Brimset"},
};

// Registers this page's own table first, which CTabView::LoadPageText does not know. The text is
// copied by length because LoadStringW, given size 0, points into the unterminated resource.
OvOSAL::OvString BrimsetText(UINT id) {
  CTabViewBrimset::RegisterResources();
  const wchar_t* text = nullptr;
  const int length = ::LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || text == nullptr) return OvOSAL::OvString();
  return OvOSAL::OvString(std::wstring(text, static_cast<size_t>(length)).c_str());
}

constexpr int kStatusHeight = 18;
constexpr int kMargin = 4;

}  // namespace

// ---- browse entry ----

CBFITabViewBrimset::CBFITabViewBrimset(CTabView* owner, int listId, const wchar_t* text, CNavigatorTreeNode* node)
    : CBFITabView(owner), m_listId(listId), m_strText(text != nullptr ? text : L""), m_pNode(node) {}

// Owner, node and list id decide; the text is left out, so entries differing just in caption are
// the same. The node is compared by address and never read here. Null or another page's entry
// gives false.
bool CBFITabViewBrimset::IsSameAs(const CBrowseFileInfo* other) const {
  const auto* entry = dynamic_cast<const CBFITabViewBrimset*>(other);
  return entry != nullptr && entry->GetOwner() == GetOwner() && entry->m_pNode == m_pNode &&
         entry->m_listId == m_listId;
}

// ---- panes ----

BEGIN_MESSAGE_MAP(CBrimsetPane, CWnd)
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CBrimsetPane::~CBrimsetPane() {
  if (m_hGround != nullptr) ::DeleteObject(m_hGround);
}

void CBrimsetPane::SetLook(COLORREF ground, COLORREF text) {
  if (m_hGround != nullptr) ::DeleteObject(m_hGround);
  // If no brush can be made, m_hGround is null and the pane falls back to the system's button face
  // colour, since the brush also serves as the sign that a look is set.
  m_hGround = ::CreateSolidBrush(ground);
  m_ground = ground;
  m_textColour = text;
  // The child windows are redrawn too, because the title and text fetch their colours through
  // OnCtlColor when they paint. Before the pane's window exists there is nothing to redraw.
  if (GetSafeHwnd() != nullptr) ::RedrawWindow(GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

COLORREF CBrimsetPane::GetGround() const { return m_hGround != nullptr ? m_ground : ::GetSysColor(COLOR_BTNFACE); }

HBRUSH CBrimsetPane::OnCtlColor(CDC* dc, CWnd* wnd, UINT type) {
  if (m_hGround != nullptr && type == CTLCOLOR_STATIC && dc != nullptr) {
    dc->SetTextColor(m_textColour);
    dc->SetBkColor(m_ground);
    return m_hGround;
  }
  return CWnd::OnCtlColor(dc, wnd, type);
}

bool CBrimsetPane::Create(CWnd* parent, UINT id) {
  const RECT none{0, 0, 0, 0};
  // WS_CLIPCHILDREN keeps the pane's background fill from painting over its title, text and
  // content. The size of zero is provisional; OnSize places everything later.
  if (!CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, none, parent, id)) return false;
  m_title.Create(m_strTitle, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, none, this, 1);
  m_text.Create(m_strText, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, none, this, 2);
  return true;
}

// The content takes the place of the plain text, and null brings the text back. The pane keeps
// just the pointer, so it must be cleared before the content is deleted.
void CBrimsetPane::SetContent(CWnd* content) {
  m_pContent = content;
  if (m_text.GetSafeHwnd() != nullptr) m_text.ShowWindow(content != nullptr ? SW_HIDE : SW_SHOW);
  CRect client;
  if (GetSafeHwnd() != nullptr) {
    GetClientRect(&client);
    // Called by hand because the pane's own size has not changed, so no WM_SIZE would come to
    // place the new content.
    OnSize(0, client.Width(), client.Height());
  }
}

void CBrimsetPane::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // WM_SIZE can arrive while CreateEx is still running, before the title exists.
  if (m_title.GetSafeHwnd() == nullptr) return;
  m_title.MoveWindow(8, 8, std::max(0, cx - 16), 20);
  // The 44 is the top offset of 36 plus a margin of 8 below. In a pane of 300 by 200 the text gets
  // 284 by 60, its height being capped, and the content 284 by 156. At a height of 20 both get 0
  // instead of a negative height.
  m_text.MoveWindow(8, 36, std::max(0, cx - 16), std::max(0, std::min(cy - 44, 60)));
  if (m_pContent != nullptr && m_pContent->GetSafeHwnd() != nullptr)
    m_pContent->MoveWindow(8, 36, std::max(0, cx - 16), std::max(0, cy - 44));
}

BOOL CBrimsetPane::OnEraseBkgnd(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(0, 0, client.Width(), client.Height(), GetGround());
  // The rule covers rows 30 and 31, between the title's end at 28 and the content's start at 36.
  if (client.Width() > 16) dc->FillSolidRect(8, 30, client.Width() - 16, 2, kRule);
  return TRUE;
}

// ---- the page ----

BEGIN_MESSAGE_MAP(CTabViewBrimset, CTabView)
  ON_WM_SIZE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

void CTabViewBrimset::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
}

CTabViewBrimset::CTabViewBrimset(IBrowseHistoryListener* owner, CWnd* parent)
    : CTabView(owner, IDD, parent),
      m_settings(L"Brimset-Suchlauf", L""),
      m_result(L"Brimset-Ergebnisse", L"Keine Ergebnisse.") {
  RegisterResources();
  CContainerDlg::RegisterEmptyTemplate(IDD);
  SetPageName(L"CTabViewBrimset");
}

CTabViewBrimset::~CTabViewBrimset() = default;

BOOL CTabViewBrimset::OnInitDialog() {
  const RECT none{0, 0, 0, 0};
  // The panes in the skin's colours where the page's layout gives them.
  COLORREF paneText = 0, paneGround = 0;
  // Done before the panes are created, so their first paint already has these colours.
  if (ReadLayoutColours(kPaneSection, &paneText, &paneGround)) {
    m_settings.SetLook(paneGround, paneText);
    m_result.SetLook(paneGround, paneText);
  }
  m_status.Create(BrimsetText(IDS_BRIMSET), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, none, this,
                  IDC_STC_STATUS_BAR);
  // The two panes first, then the splitter that takes them.
  m_settings.Create(this, IDD_BRIMSET);
  m_result.Create(this, IDD_BRIMSET_RESULT);
  // The scan's settings and its results, each in its pane.
  m_pScan = std::make_unique<CBrimsetDlg>(&m_settings);
  if (m_pScan->Create(CBrimsetDlg::IDD, &m_settings)) {
    m_pResults = std::make_unique<CBrimsetResultDlg>(m_pScan.get(), &m_result);
    // Without a results dialog the scan still runs in its own pane, and the result pane keeps
    // showing its plain text.
    if (!m_pResults->Create(CBrimsetResultDlg::IDD, &m_result)) m_pResults.reset();
    m_settings.SetContent(m_pScan.get());
    m_pScan->ShowWindow(SW_SHOW);
    if (m_pResults != nullptr) {
      m_result.SetContent(m_pResults.get());
      m_pResults->ShowWindow(SW_SHOW);
    }
  } else {
    m_pScan.reset();
  }
  RECT place{0, 0, 100, 100};
  // The splitter's look when the skin's layout does not make it: side by
  // side, sharing the width equally, the navigator's bar colour.
  COVIniFileReader look;
  look.LoadFromText(
      L"[TabViewBrimset]\nflags=OVSP_NO_FLAGS\nfFirstWndSizeGain=0.5\nCenterColor=4601906\n"
      L"HminFirst=150\nHminSecond=150\nHFirst=300\nHSecond=300\nsplitterWidth=5\n");
  if (m_splitter.LoadSkinSettings(IDC_SPLITTER, this, place, kSplitterName, &look)) {
    if (OvConfigurationManager* config = OvConfigurationManager::GetInstance()) {
      COVIniFile ini = config->OpenUserProgramIni();
      // Loaded under the same name that OnDestroy saves with; changing one without the other would
      // lose the user's splitter state.
      if (ini.IsLoaded()) m_splitter.LoadState(&ini, kSplitterName, -1);
    }
    m_splitter.SetPanes(&m_settings, &m_result);
  }
  const BOOL result = CTabView::OnInitDialog();
  // Size messages that came before the status line existed were skipped by PlaceControls, so the
  // layout is made up for here.
  PlaceControls();
  return result;
}

void CTabViewBrimset::OnDestroy() {
  // The panes let go of their content first, so no later size message reaches a dialog that is
  // being destroyed.
  m_settings.SetContent(nullptr);
  m_result.SetContent(nullptr);
  // The results dialog was given a pointer to the scan dialog, so its window goes first.
  if (m_pResults != nullptr && m_pResults->GetSafeHwnd() != nullptr) m_pResults->DestroyWindow();
  if (m_pScan != nullptr && m_pScan->GetSafeHwnd() != nullptr) m_pScan->DestroyWindow();
  // WM_DESTROY reaches a parent before its child windows are destroyed, so the splitter can still
  // be asked for its state here.
  if (m_splitter.GetSafeHwnd() != nullptr)
    if (OvConfigurationManager* config = OvConfigurationManager::GetInstance()) {
      COVIniFile ini = config->OpenUserProgramIni();
      if (ini.IsLoaded()) {
        m_splitter.SaveState(&ini, kSplitterName);
        ini.Save();
      }
    }
  CTabView::OnDestroy();
}

void CTabViewBrimset::ShowNode(CNavigatorTreeNode* node) {
  auto* entry = new CBFITabViewBrimset(this, GetResultListId(), BrimsetText(IDS_BRIMSET), node);
  AddToHistory(entry);
  // Gives up the page's own reference whether or not the history took the entry, so `entry` must
  // not be used afterwards.
  entry->Release();
}

void CTabViewBrimset::OnSize(UINT type, int cx, int cy) {
  CTabView::OnSize(type, cx, cy);
  PlaceControls();
}

void CTabViewBrimset::PlaceControls() {
  if (m_status.GetSafeHwnd() == nullptr) return;
  RECT client{};
  GetClientRect(&client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  // In a client area of 800 by 600 the status line sits at y 582, 792 wide, and the splitter above
  // it gets 800 by 582.
  m_status.MoveWindow(kMargin, std::max(0, height - kStatusHeight), std::max(0, width - 2 * kMargin), kStatusHeight);
  if (m_splitter.GetSafeHwnd() != nullptr) {
    m_splitter.MoveWindow(0, 0, width, std::max(0, height - kStatusHeight));
    // MoveWindow sends no WM_SIZE when the size stays the same, so the panes are laid out
    // explicitly.
    m_splitter.Relayout();
  }
}
