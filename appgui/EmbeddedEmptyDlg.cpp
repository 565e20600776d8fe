/*
 * Shows a centred hint panel in place of an empty list and passes drops on it to a handler. The
 * container owns up to three panels, creates each on demand in ShowPanel and deletes the others,
 * so a switch rebuilds the panel. The dialog templates and texts are built in code and registered
 * by the container's constructor, before a window is created from them. CenterPanel places the
 * current panel when it is shown and again on each resize, working from sizes measured at its
 * first placement. Drag and drop calls go to the handler only for the player's own data objects.
 */
#include "appgui/EmbeddedEmptyDlg.h"

#include <algorithm>
#include <iterator>
#include <mutex>

#include "platform/mfc/DataExchange.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"

namespace res = sonvera::win32::res;

namespace {

// The panel texts in the textblock markup. White space between elements
// would be shown, so each text is one line of markup; runs of blanks indent
// the online drive's lines and leave room where its two links sit. The
// markup shows every "&" as it stands (it is escaped before parsing), so
// the texts carry plain ampersands and no character references.
#define SONVERA_CORPORATE_FACE L"Arial"
const sonvera::win32::StringResource kStrings[] = {
    {CEmptyDlgFavouriteSongs::IDS_HEADLINE,
     L"<textblock fontweight=\"bold\" fontsize=\"21\" foreground=\"#FFBC50\">IHRE LIEBLINGSSONGS<linebreak/>"
     L"</textblock>"},
    {CEmptyDlgFavouriteSongs::IDS_TEXT,
     L"<textblock><textblock fontsize=\"14\" foreground=\"#808080\"><linebreak/></textblock>"
     L"<textblock fontfamily=\"" SONVERA_CORPORATE_FACE L"\" fontsize=\"15\" foreground=\"#465050\">Markieren Sie "
     L"Ihre Lieblingssongs durch Anklicken des Herzens und finden Sie sie gesammelt in dieser Liste.</textblock>"
     L"</textblock>"},
    {CEmptyDlgMyPlaylists::IDS_HEADLINE,
     L"<textblock fontweight=\"bold\" fontsize=\"21\" foreground=\"#FFBC50\">NEUE PLAYLISTE<linebreak/></textblock>"},
    {CEmptyDlgMyPlaylists::IDS_TEXT,
     L"<textblock><textblock fontsize=\"14\" foreground=\"#808080\"><linebreak/></textblock>"
     L"<textblock fontfamily=\"" SONVERA_CORPORATE_FACE L"\" fontsize=\"15\" foreground=\"#465050\">Erstellen Sie "
     L"hier per Drag & Drop aus Ihrer Musiksammlung eine individuelle Zusammenstellung.</textblock>"
     L"</textblock>"},
    {CEmptyDlgLirumDrive::IDS_TEXT,
     L"<textblock><textblock foreground=\"#808080\" fontsize=\"14\"><linebreak/></textblock>"
     L"<textblock fontweight=\"bold\" fontsize=\"36\" foreground=\"#FFB400\">DEINE SONGS</textblock><linebreak/>"
     L"<textblock fontweight=\"bold\" fontsize=\"16\">auf der Online-Festplatte speichern</textblock><linebreak/>"
     L"<textblock fontsize=\"1\" foreground=\"#000000\"><linebreak/></textblock>"
     L"<textblock fontweight=\"bold\" fontsize=\"16\">Das lirum.drive ist deine virtuelle "
     L"Online-Musikfestplatte</textblock><linebreak/>"
     L"<textblock fontweight=\"bold\" fontsize=\"16\">auf der du deine Lieblingssongs speichern kannst."
     L"</textblock><linebreak/>"
     L"<textblock fontsize=\"12\" foreground=\"#000000\"><linebreak/></textblock>"
     L"<textblock fontsize=\"16\">Einmal dort abgelegt kannst du sie von \u00fcberall</textblock><linebreak/>"
     L"<textblock fontsize=\"16\">zu jeder Zeit erreichen - mit dem Browser unter</textblock><linebreak/>"
     L"<textblock fontsize=\"2\" foreground=\"#000000\"><linebreak/></textblock>"
     L"<textblock fontsize=\"16\">                              oder unterwegs</textblock><linebreak/>"
     L"<textblock fontsize=\"16\">mit den                                         von lirum!</textblock>"
     L"</textblock>"},
};
#undef SONVERA_CORPORATE_FACE

// Dialog items here are shown with the dialog.
res::DialogItem Item(DWORD id, const wchar_t* cls, const wchar_t* text, DWORD style, short x, short y, short cx,
                     short cy) {
  return res::ChildControl(id, cls, text, WS_VISIBLE | style, x, y, cx, cy);
}

// Sizes are in dialog units, not pixels. WS_CHILD with DS_CONTROL makes a borderless dialog that
// lives inside another window and lets the keyboard move through its controls as part of the
// parent.
void RegisterPanelTemplate(UINT id, short cx, short cy, std::vector<res::DialogItem> items) {
  res::Dialog d;
  d.style = WS_CHILD | DS_CONTROL;
  d.cx = cx;
  d.cy = cy;
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  d.items = std::move(items);
  sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(id), 0, res::BuildDialogTemplate(d));
}

std::wstring LoadText(UINT id) {
  const wchar_t* text = nullptr;
  // With a buffer size of 0, LoadStringW copies nothing: it stores a pointer to the read-only
  // resource text and returns its length. That text need not end in a null character, so the
  // string is built from the length.
  const int length = ::LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 && text != nullptr ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

// Only when the control exists with a window and the string is there.
void LoadMarkup(CMarkupStatic& control, UINT stringId) {
  if (control.GetSafeHwnd() == nullptr) return;
  const std::wstring text = LoadText(stringId);
  if (!text.empty()) control.SetMarkup(text);
}

}  // namespace

void CEmbeddedEmptyDlg::RegisterResources() {
  // Each container's constructor calls this, but the registration runs once per process; later
  // calls return at once.
  static std::once_flag once;
  std::call_once(once, [] {
    // The container's template has no items, so code that uses the frame control first tests
    // whether it has a window.
    RegisterPanelTemplate(IDD, 399, 228, {});
    RegisterPanelTemplate(CEmptyDlgFavouriteSongs::IDD, 316, 183,
                          {Item(CEmptyDlgFavouriteSongs::IDC_STC_TXT, L"Static", L"", SS_LEFT, 20, 50, 279, 118),
                           Item(CEmptyDlgFavouriteSongs::IDC_HEADLINE_FAV_SONGS, L"Static", L"", SS_LEFT, 19, 15, 280,
                                19)});
    RegisterPanelTemplate(CEmptyDlgMyPlaylists::IDD, 316, 183,
                          {Item(CEmptyDlgMyPlaylists::IDC_STC_TXT, L"Static", L"", SS_LEFT, 14, 51, 288, 116),
                           Item(CEmptyDlgMyPlaylists::IDC_HEADLINE_FAV_PLAYLIST, L"Static", L"", SS_LEFT, 14, 14, 295,
                                24)});
    RegisterPanelTemplate(
        CEmptyDlgLirumDrive::IDD, 316, 183,
        {Item(CEmptyDlgLirumDrive::IDC_STC_TXT, L"Static", L"", SS_LEFT, 7, 7, 287, 155),
         Item(CEmptyDlgLirumDrive::IDC_STC_LINK_LIRUM, L"Static", L"www.lirum.de", SS_LEFT | SS_NOTIFY, 25, 129, 45, 10),
         Item(CEmptyDlgLirumDrive::IDC_STC_LINK_LIRUM_MOBILE, L"Static", L"mobilen Apps", SS_LEFT | SS_NOTIFY, 173,
              142, 70, 15)});
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

// ---- the panels ----

CEmptyDlgFavouriteSongs::CEmptyDlgFavouriteSongs(CEmbeddedEmptyDlg* container)
    : CJorvoDlg(IDD, container), m_container(container) {}

void CEmptyDlgFavouriteSongs::MapLayoutControls() {
  RegisterControl(L"IDC_STC_TXT", IDC_STC_TXT, &m_text, this);
  RegisterControl(L"IDC_HEADLINE_FAV_SONGS", IDC_HEADLINE_FAV_SONGS, &m_headline, this);
}

// The base call comes first because the controls get their windows there; LoadMarkup skips a
// control without one, and the panel would stay blank.
BOOL CEmptyDlgFavouriteSongs::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  LoadMarkup(m_headline, IDS_HEADLINE);
  LoadMarkup(m_text, IDS_TEXT);
  return TRUE;
}

CEmptyDlgMyPlaylists::CEmptyDlgMyPlaylists(CEmbeddedEmptyDlg* container)
    : CJorvoDlg(IDD, container), m_container(container) {}

void CEmptyDlgMyPlaylists::MapLayoutControls() {
  RegisterControl(L"IDC_STC_TXT", IDC_STC_TXT, &m_text, this);
  RegisterControl(L"IDC_HEADLINE_FAV_PLAYLIST", IDC_HEADLINE_FAV_PLAYLIST, &m_headline, this);
}

BOOL CEmptyDlgMyPlaylists::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  LoadMarkup(m_headline, IDS_HEADLINE);
  LoadMarkup(m_text, IDS_TEXT);
  return TRUE;
}

CEmptyDlgLirumDrive::CEmptyDlgLirumDrive(CEmbeddedEmptyDlg* container)
    : CJorvoDlg(IDD, container), m_container(container) {}

void CEmptyDlgLirumDrive::MapLayoutControls() { RegisterControl(L"IDC_STC_TXT", IDC_STC_TXT, &m_text, this); }

// The two links are bound by data exchange, while the text goes through the layout mapping. The
// base class's OnInitDialog triggers this exchange, so the links are attached before Init is
// called on them.
void CEmptyDlgLirumDrive::DoDataExchange(CDataExchange* pDX) {
  CJorvoDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_STC_LINK_LIRUM, m_linkLirum);
  DDX_Control(pDX, IDC_STC_LINK_LIRUM_MOBILE, m_linkMobile);
}

BOOL CEmptyDlgLirumDrive::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  // A link whose address cannot be set up is hidden instead of being left as dead text; the rest
  // of the panel still shows.
  if (!m_linkLirum.Init(L"JorvoURLCtrl.ini", L"LIRUMPLAYER", L"LirumPlayerWeb") && m_linkLirum.GetSafeHwnd())
    m_linkLirum.ShowWindow(SW_HIDE);
  if (!m_linkMobile.Init(L"JorvoURLCtrl.ini", L"LIRUMPLAYER", L"LirumPlayerWebMobile") && m_linkMobile.GetSafeHwnd())
    m_linkMobile.ShowWindow(SW_HIDE);
  LoadMarkup(m_text, IDS_TEXT);
  return TRUE;
}

// ---- the container ----

BEGIN_MESSAGE_MAP(CEmbeddedEmptyDlg, CJorvoDlg)
  ON_WM_SIZE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CEmbeddedEmptyDlg::CEmbeddedEmptyDlg(CWnd* parent) : CJorvoDlg(IDD, parent) { RegisterResources(); }

// If the container's window is already gone, its child panels have lost their windows too, and
// HidePanels only frees the C++ objects. Revoke has then already run once in OnDestroy.
CEmbeddedEmptyDlg::~CEmbeddedEmptyDlg() {
  if (m_dropHandler != nullptr) m_dropHandler->Release();
  m_dropHandler = nullptr;
  // The panels are child windows of the container; they go with it.
  HidePanels(0);
  Revoke();
}

void CEmbeddedEmptyDlg::MapLayoutControls() { RegisterControl(L"IDC_EMPTY_FRAME", IDC_EMPTY_FRAME, &m_frame, this); }

BOOL CEmbeddedEmptyDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  if (m_frame.GetSafeHwnd() != nullptr) {
    CRect client;
    GetClientRect(&client);
    ::SetWindowPos(m_frame.GetSafeHwnd(), nullptr, 0, 0, client.Width(), client.Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Needs the container's window, so it cannot move to the constructor. Revoke is the counterpart.
  Register(this, 0);
  return TRUE;  // the focus is left to the system
}

// The container holds one reference to the handler, and null clears it. The new handler is
// referenced before the old one is released, so that setting the same handler again cannot drop
// its last reference in between.
void CEmbeddedEmptyDlg::SetDropHandler(IJorvoListDropHandler* handler) {
  if (handler != nullptr) handler->AddRef();
  if (m_dropHandler != nullptr) m_dropHandler->Release();
  m_dropHandler = handler;
}

// Destroys the window before the object and sets the caller's member to null through the
// reference. Removing an existing panel also hides the container, which is why ShowPanel has to
// show it again at its end.
template <class Panel>
void CEmbeddedEmptyDlg::RemovePanel(Panel*& panel) {
  if (panel == nullptr) return;
  if (GetSafeHwnd() != nullptr) ShowWindow(SW_HIDE);
  if (panel->GetSafeHwnd() != nullptr) panel->DestroyWindow();
  delete panel;
  panel = nullptr;
}

// Removes every panel except the one named by keep. Both 0 and 4 remove all three; a value that is
// none of the cases changes nothing.
void CEmbeddedEmptyDlg::HidePanels(int keep) {
  switch (keep) {
    case 0:
    case 4:
      RemovePanel(m_favouriteSongs);
      RemovePanel(m_myPlaylists);
      RemovePanel(m_lirumDrive);
      break;
    case kFavouriteSongs:
      RemovePanel(m_myPlaylists);
      RemovePanel(m_lirumDrive);
      break;
    case kMyPlaylists:
      RemovePanel(m_favouriteSongs);
      RemovePanel(m_lirumDrive);
      break;
    case kLirumDrive:
      RemovePanel(m_favouriteSongs);
      RemovePanel(m_myPlaylists);
      break;
    default: break;
  }
}

namespace {

// Reuses a panel only while it has a window. An object whose window was destroyed is deleted and
// built anew; deleting null does nothing, so the first call takes the same path. The result of
// Create is not returned: ShowPanel tests the window handle instead.
template <class Panel>
void EnsurePanel(Panel*& panel, CEmbeddedEmptyDlg* container) {
  if (panel != nullptr && panel->GetSafeHwnd() != nullptr) return;
  delete panel;
  panel = new Panel(container);
  panel->Create(Panel::IDD, container);
}

}  // namespace

// With show 0 the kind is ignored and all panels go. Otherwise the other panels are removed before
// the wanted one is made, so at most one exists afterwards.
void CEmbeddedEmptyDlg::ShowPanel(int kind, int show) {
  if (show == 0) {
    HidePanels(0);
    return;
  }
  // Set before CenterPanel runs, since CurrentPanel finds the panel through it.
  m_kind = kind;
  CWnd* panel = nullptr;
  switch (kind) {
    case kFavouriteSongs:
      HidePanels(kFavouriteSongs);
      EnsurePanel(m_favouriteSongs, this);
      panel = m_favouriteSongs;
      break;
    case kMyPlaylists:
      HidePanels(kMyPlaylists);
      EnsurePanel(m_myPlaylists, this);
      panel = m_myPlaylists;
      break;
    case kLirumDrive:
      HidePanels(kLirumDrive);
      EnsurePanel(m_lirumDrive, this);
      panel = m_lirumDrive;
      break;
    default: return;
  }
  if (panel->GetSafeHwnd() != nullptr) {
    // Placed while still hidden, so a new panel does not appear first at its creation position.
    // Showing without activation leaves the focus where the user has it.
    CenterPanel();
    panel->ShowWindow(SW_SHOWNOACTIVATE);
  }
  if (GetSafeHwnd() != nullptr) ShowWindow(SW_SHOWNOACTIVATE);
}

// Can be null even for a known kind: HidePanels deletes the panels but leaves m_kind as it was.
CWnd* CEmbeddedEmptyDlg::CurrentPanel() const {
  switch (m_kind) {
    case kFavouriteSongs: return m_favouriteSongs;
    case kMyPlaylists: return m_myPlaylists;
    case kLirumDrive: return m_lirumDrive;
    default: return nullptr;
  }
}

// Returns early without a panel or a window, so OnSize may call it at any time, including during
// creation.
void CEmbeddedEmptyDlg::CenterPanel() {
  CWnd* panel = CurrentPanel();
  if (panel == nullptr || panel->GetSafeHwnd() == nullptr || GetSafeHwnd() == nullptr) return;
  const HWND window = panel->GetSafeHwnd();
  // The window handle tells whether the stored layout belongs to this panel. Measuring only once
  // matters because the code below resizes the panel and its controls; measuring again after a
  // narrow placement would make the narrow size the natural one, and the panel could not grow
  // back.
  if (m_natural.panel != window) {
    // First placement of this panel: its size and its controls as made.
    m_natural = NaturalLayout{};
    m_natural.panel = window;
    CRect rect;
    panel->GetWindowRect(&rect);
    m_natural.size = SIZE{rect.Width(), rect.Height()};
    // Walks the direct child windows and stores each rectangle relative to the panel's client
    // area, the coordinates SetWindowPos expects for a child.
    for (HWND child = ::GetWindow(window, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
      RECT r{};
      ::GetWindowRect(child, &r);
      ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
      m_natural.controls.emplace_back(child, r);
    }
  }
  CRect client;
  GetClientRect(&client);
  // Centred at its own size; in a narrower container the panel takes the
  // container's width and its controls keep their left margin on the right
  // as well, so that the headline and the text stay whole (the text wraps).
  const int width = std::min(static_cast<int>(m_natural.size.cx), std::max(0, client.Width()));
  // Only the width adapts; the height stays natural even when the container is lower.
  const int height = static_cast<int>(m_natural.size.cy);
  for (const auto& [child, r] : m_natural.controls) {
    // A control from 20 to 299 in a panel narrowed to 200 ends at min(299, 180) = 180 and becomes
    // 160 wide. The limit also applies at full width: in a panel 316 wide the same control ends at
    // 296. When the panel is narrower than twice the left margin, the width is held at 0.
    const int right = std::min(static_cast<int>(r.right), width - static_cast<int>(r.left));
    ::SetWindowPos(child, nullptr, r.left, r.top, std::max(0, right - static_cast<int>(r.left)), r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  const int left = client.left + std::max(0, (client.Width() - width) / 2);
  // Unlike left, top may be negative: a panel 183 high in a container 100 high starts at -41 and
  // is cut off at both ends. A container 400 wide puts a panel of 316 at 42.
  const int top = client.top + (client.Height() - height) / 2;
  const HWND after = m_frame.GetSafeHwnd() != nullptr ? m_frame.GetSafeHwnd() : HWND_TOP;
  ::SetWindowPos(window, after, left, top, width, height, SWP_NOACTIVATE);
}

void CEmbeddedEmptyDlg::OnSize(UINT type, int cx, int cy) {
  CJorvoDlg::OnSize(type, cx, cy);
  // The frame is the container's background: it fills the client area.
  if (m_frame.GetSafeHwnd() != nullptr)
    ::SetWindowPos(m_frame.GetSafeHwnd(), nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
  CenterPanel();
}

void CEmbeddedEmptyDlg::OnDestroy() {
  Revoke();  // while the window still exists
  CJorvoDlg::OnDestroy();
}

// A foreign data object, or a missing handler, is refused with E_FAIL and no effect. The handler
// gets the effect by value, so on the forwarding path the caller's effect is not changed here.
HRESULT CEmbeddedEmptyDlg::OnDropTargetDrop(IDataObject* data, DROPEFFECT* effect, POINT pt) {
  COvDataObject_Jorvo* own = COvDataObject_Jorvo::FromDataObject(data);
  if (m_dropHandler == nullptr || own == nullptr) {
    if (effect != nullptr) *effect = DROPEFFECT_NONE;
    return E_FAIL;
  }
  return m_dropHandler->OnDropData(own, effect != nullptr ? *effect : DROPEFFECT_NONE, pt);
}

// The point is ignored: the answer is zone 0 with S_FALSE everywhere in the container.
HRESULT CEmbeddedEmptyDlg::OnDropTargetQueryZone(POINT, int* zone) {
  if (zone != nullptr) *zone = 0;
  return S_FALSE;
}

// Applies the same test as the drop, so data refused there already shows no effect while dragging.
// Here the handler gets the effect pointer itself, which may be null, and can write its answer to
// it.
HRESULT CEmbeddedEmptyDlg::OnDropTargetDragOver(IDataObject* data, DWORD keyState, POINT pt, DROPEFFECT* effect) {
  COvDataObject_Jorvo* own = COvDataObject_Jorvo::FromDataObject(data);
  if (m_dropHandler == nullptr || own == nullptr) {
    if (effect != nullptr) *effect = DROPEFFECT_NONE;
    return E_FAIL;
  }
  return m_dropHandler->OnDragOverData(own, keyState, pt, effect);
}
