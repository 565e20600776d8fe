/*
 * Builds two child dialogs whose templates are registered in code: a navigation strip with hidden
 * check boxes, and an intermission page with two texts and a ring of dots. Run starts or stops the
 * intermission; while it runs, a window timer advances a step counter and redraws the animation
 * control, whose drawn event comes back to the dialog to paint the ring. The animating flag ties
 * these together, as both the timer handler and the painting depend on it. A size message places
 * the three controls anew.
 */
#include "adviser/panorama/LirumPanoramaIntermissionDlg.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"

namespace res = sonvera::win32::res;

namespace {

constexpr const wchar_t* kStarting = L"Starte";       // string 11
constexpr const wchar_t* kPanorama = L"panorama...";  // string 12

// The style leaves out WS_VISIBLE, so the box stays hidden until something shows it.
res::DialogItem HiddenCheckBox(UINT id, const wchar_t* text, short x) {
  res::DialogItem box;
  box.style = WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX;
  box.x = x;
  box.y = 2;
  box.cx = 10;
  box.cy = 10;
  box.id = static_cast<WORD>(id);
  box.windowClass = res::SzOrOrd::Ord(res::kClassButton);
  box.title = text;
  return box;
}

void RegisterNavigationTemplate() {
  // The template is registered once per process, however many dialogs are made and on whichever
  // threads.
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog n;
    n.style = WS_CHILD | DS_CONTROL | WS_CLIPSIBLINGS;
    n.cx = 4;
    n.cy = 14;
    n.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    n.items.push_back(HiddenCheckBox(CLirumPanoramaNavigationDlg::kSelectionId, L"", 0));
    n.items.push_back(HiddenCheckBox(CLirumPanoramaNavigationDlg::kSmallId, L"S", 0));
    n.items.push_back(HiddenCheckBox(CLirumPanoramaNavigationDlg::kMediumId, L"M", 0));
    n.items.push_back(HiddenCheckBox(CLirumPanoramaNavigationDlg::kLargeId, L"L", 0));
    res::DialogItem label;
    label.style = WS_CHILD | SS_LEFT;
    label.cx = 30;
    label.cy = 8;
    label.id = CLirumPanoramaNavigationDlg::kLabelId;
    label.windowClass = res::SzOrOrd::Ord(res::kClassStatic);
    label.title = L"Auswahl";
    n.items.push_back(label);
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CLirumPanoramaNavigationDlg::IDD), 0,
                                     res::BuildDialogTemplate(n));
  });
}

// Registered only once an intermission dialog is made: the pages' overlay
// makes its content from this template id when it exists, and that
// overlay cannot yet cover the file list (see the README).
void RegisterIntermissionTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The intermission's layout file makes its three controls.
    res::Dialog i;
    i.style = WS_CHILD | DS_CONTROL | WS_CLIPSIBLINGS;
    i.cx = 200;
    i.cy = 60;
    i.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CLirumPanoramaIntermissionDlg::IDD), 0,
                                     res::BuildDialogTemplate(i));
  });
}

// Removes the label's background bitmap and swaps the three other background flags for the user
// background; its remaining flags stay as they are. A label without a look is left untouched.
void FlatGround(COV_Static& label) {
  COV_StaticGUIBase* look = label.GetLook();
  if (look == nullptr) return;
  look->SetBackgroundBitmap(nullptr);
  label.SetFlags((label.GetFlags() & ~(OVS_GENERIC_GRAPHICS | OVS_TRANSPARENT_BACKGRND | OVS_NO_BACKGRND)) |
                 OVS_USER_BACKGRND);
}

}  // namespace

// ---- CLirumPanoramaNavigationDlg ----

CLirumPanoramaNavigationDlg::CLirumPanoramaNavigationDlg(CWnd* parent) : CJorvoDlg(IDD, parent) {
  // The base constructor gets the template id before the template is registered here, so the
  // window may only be created after construction.
  RegisterNavigationTemplate();
}

CLirumPanoramaNavigationDlg::~CLirumPanoramaNavigationDlg() {
  // The window goes while the control members still exist; they are destroyed before the base
  // class destructor runs.
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

void CLirumPanoramaNavigationDlg::MapLayoutControls() {
  RegisterControl(L"IDC_LVN_SELECTION", static_cast<int>(kSelectionId), &m_selection, this);
  RegisterControl(L"IDC_LVN_SELECTION_S", static_cast<int>(kSmallId), &m_small, this);
  RegisterControl(L"IDC_LVN_SELECTION_M", static_cast<int>(kMediumId), &m_medium, this);
  RegisterControl(L"IDC_LVN_SELECTION_L", static_cast<int>(kLargeId), &m_large, this);
  RegisterControl(L"IDC_LVN_LABEL", static_cast<int>(kLabelId), &m_label, this);
  RegisterControl(L"IDC_LVN_BORDER_LEFT", static_cast<int>(kBorderId), &m_border, this);
}

BOOL CLirumPanoramaNavigationDlg::OnInitDialog() {
  const BOOL result = CJorvoDlg::OnInitDialog();
  // The check box exists only after the base class has initialised the dialog, so the check is set
  // afterwards.
  if (CWnd* selection = GetDlgItem(kSelectionId)) selection->SendMessage(BM_SETCHECK, BST_CHECKED, 0);
  return result;
}

// ---- CLirumPanoramaIntermissionDlg ----

CLirumPanoramaIntermissionDlg::CLirumPanoramaIntermissionDlg(CWnd* parent) : CJorvoDlg(IDD, parent) {
  RegisterIntermissionTemplate();
  // The animation control reports when it has been drawn, which leads to OnStaticDrawn, and the
  // first text asks for its text to be drawn, which leads to OnStaticDrawText. The second text is
  // not subscribed and draws itself.
  m_animation.COV_StaticListenerAccu::AddListener(static_cast<COV_StaticListener*>(this), OVS_EV_DRAWN);
  m_first.COV_StaticListenerAccu::AddListener(static_cast<COV_StaticListener*>(this), OVS_EV_DRAWTEXT);
}

CLirumPanoramaIntermissionDlg::~CLirumPanoramaIntermissionDlg() {
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  m_animation.COV_StaticListenerAccu::RemoveListener(static_cast<COV_StaticListener*>(this));
  m_first.COV_StaticListenerAccu::RemoveListener(static_cast<COV_StaticListener*>(this));
}

void CLirumPanoramaIntermissionDlg::MapLayoutControls() {
  RegisterControl(L"IDC_LVI_ANIMATION", static_cast<int>(kAnimationId), &m_animation, this);
  RegisterControl(L"IDC_LVI_STATUS01", static_cast<int>(kFirstTextId), &m_first, this);
  RegisterControl(L"IDC_LVI_STATUS02", static_cast<int>(kSecondTextId), &m_second, this);
}

bool CLirumPanoramaIntermissionDlg::OnStaticDrawText(COV_Sender&, COVStaticTextDrawInfo& info) {
  // Returns false with nothing drawn if the device context or the text is absent, and true once
  // the text is drawn.
  if (info.rc == nullptr || info.rc->GetDC() == nullptr || info.text == nullptr) return false;
  HDC dc = info.rc->GetDC()->GetSafeHdc();
  HGDIOBJ oldFont = nullptr;
  if (info.font != nullptr && info.font->GetSafeHandle() != nullptr) oldFont = SelectObject(dc, info.font->GetSafeHandle());
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(dc, info.color.ToColorRef());
  RECT r = info.rect;
  // DT_VCENTER works only together with DT_SINGLELINE, and DT_NOPREFIX keeps an ampersand in the
  // text literal.
  DrawTextW(dc, info.text, -1, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
  // The old font, like the colour and mode above, is put back because the device context belongs
  // to the caller. Without a font of its own the text used the selected one, and there is nothing
  // to restore.
  if (oldFont != nullptr) SelectObject(dc, oldFont);
  return true;
}

BOOL CLirumPanoramaIntermissionDlg::OnInitDialog() {
  const BOOL result = CJorvoDlg::OnInitDialog();
  // Flat grounds: the texts stand on the dialog's colour.
  for (COV_Static* label : {&m_first, &m_second, &m_animation}) FlatGround(*label);
  return result;
}

void CLirumPanoramaIntermissionDlg::StartIntermission() {
  if (m_first.GetSafeHwnd() != nullptr) {
    m_first.SetText(CString(kStarting), true);
    m_first.Invalidate();
  }
  if (m_second.GetSafeHwnd() != nullptr) m_second.SetText(CString(kPanorama), true);
  if (m_animation.GetSafeHwnd() != nullptr) {
    // A start during a running animation begins again at the top dot; SetTimer with the same id
    // replaces the timer, so no second one runs.
    m_nStep = 0;
    m_bAnimating = true;
    SetTimer(kTimerId, kTimerMs, nullptr);
    m_animation.Invalidate();
  }
}

void CLirumPanoramaIntermissionDlg::Run(CDialog& content, bool running) {
  // The cast is unchecked: the content passed in must be an intermission dialog.
  auto& panel = static_cast<CLirumPanoramaIntermissionDlg&>(content);
  if (running) panel.StartIntermission();
  else panel.StopIntermission();
}

void CLirumPanoramaIntermissionDlg::StopIntermission() {
  if (!m_bAnimating) return;
  // Cleared before the redraw, so the ring is painted with no dot lit.
  m_bAnimating = false;
  if (GetSafeHwnd() != nullptr) KillTimer(kTimerId);
  if (m_animation.GetSafeHwnd() != nullptr) m_animation.Invalidate();
}

int CLirumPanoramaIntermissionDlg::LeftFor(int room, int width) {
  // A room of 300 and a width of 100 give 150 - 50 = 100. A room of 80 would give -10 and is
  // raised to 0, so -1 is left to mean that there is no room at all.
  if (room <= 0) return -1;
  return std::max(0, static_cast<int>(static_cast<double>(room) / 2 - static_cast<double>(width) / 2));
}

void CLirumPanoramaIntermissionDlg::LayOutFor(int cx) {
  COV_Static* controls[] = {&m_first, &m_second, &m_animation};
  for (size_t i = 0; i < 3; ++i) {
    COV_Static* control = controls[i];
    if (control->GetSafeHwnd() == nullptr) continue;
    // The window's screen rectangle is mapped to the dialog's client area, because SetWindowPos
    // expects parent coordinates for a child; its top is passed back unchanged.
    RECT r{};
    ::GetWindowRect(control->GetSafeHwnd(), &r);
    ::MapWindowPoints(nullptr, GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
    const int width = r.right - r.left;
    // The width cancels out in LeftFor, so the first text ends about 30 pixels left of the middle
    // and the second starts about 26 left of it. With cx 400 and widths of 100, the first covers
    // 70 to 170 and the second starts at 173. The animation is centred.
    const int room = i == 0 ? cx - width - 60 : i == 1 ? cx + width - 53 : cx;
    const int left = LeftFor(room, width);
    // Without room the control keeps its place.
    if (left < 0) continue;
    ::SetWindowPos(control->GetSafeHwnd(), nullptr, left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void CLirumPanoramaIntermissionDlg::OnStaticDrawn(COV_Sender&, CDC* dc) {
  if (dc == nullptr || m_animation.GetSafeHwnd() == nullptr) return;
  HDC hdc = dc->GetSafeHdc();
  RECT rc{};
  m_animation.GetClientRect(&rc);
  const int cx = (rc.left + rc.right) / 2, cy = (rc.top + rc.bottom) / 2;
  // In a client area of 60 x 40 the radius is 40 / 2 - 4 = 16 and the dot size 4. The lower limit
  // of 2 keeps both positive in a tiny control.
  const int radius = std::max(2, std::min(rc.right - rc.left, rc.bottom - rc.top) / 2 - 4);
  const int dot = std::max(2, radius / 4);
  // A ring of dots; the lit one goes round while the animation runs.
  for (int i = 0; i < kDots; ++i) {
    const double angle = 2 * 3.14159265358979 * i / kDots;
    // Sine for x and a subtracted cosine for y put dot 0 at the top and let the numbers run
    // clockwise.
    const int x = cx + static_cast<int>(std::lround(radius * std::sin(angle)));
    const int y = cy - static_cast<int>(std::lround(radius * std::cos(angle)));
    const bool lit = m_bAnimating && i == m_nStep % kDots;
    HBRUSH brush = CreateSolidBrush(lit ? RGB(0xF0, 0xF0, 0xFF) : RGB(0x50, 0x60, 0x80));
    // FillRect leaves out the right and bottom edges, so the added 1 centres the square on its
    // point: a dot size of 4 gives 9 pixels a side.
    RECT d{x - dot, y - dot, x + dot + 1, y + dot + 1};
    FillRect(hdc, &d, brush);
    DeleteObject(brush);
  }
}

LRESULT CLirumPanoramaIntermissionDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Controls that have no window yet are skipped in LayOutFor, so an early size message does no
  // harm; the message still goes on to the base class.
  if (message == WM_SIZE) LayOutFor(LOWORD(lParam));
  if (message == WM_TIMER && wParam == kTimerId) {
    // KillTimer does not remove timer messages already queued, so one may arrive after the stop
    // and must not advance the ring.
    if (m_bAnimating) {
      ++m_nStep;
      if (m_animation.GetSafeHwnd() != nullptr)
        ::RedrawWindow(m_animation.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    return 0;
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}
