/*
 * Shows a title's cover, or the picture from its tag, in a resizable dialog whose caption gives
 * the zoom. A child control holds both pictures and works out where the shown one goes, and the
 * dialog sizes itself around that control. The first display, the menu and the check box all go
 * through ShowAtSize, which turns a wanted picture size into a window change, a new layout and a
 * new caption. Dragging the border arrives as WM_SIZE and goes straight to Layout. The picture
 * control exists only from OnInitDialog on, so Layout and the size handling test its handle first.
 */
#include "images/CoverViewDlg.h"

#include <algorithm>
#include <cwchar>
#include <mutex>
#include <vector>

#include "config/CRMCounterTable.h"
#include "images/CoverImaging.h"
#include "platform/win32/Windows.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"

namespace res = sonvera::win32::res;

namespace {

const wchar_t kNoCover[] = L"Kein Album Cover verfügbar.";
const wchar_t kZoomTitle[] = L"%d%%";

// The skin draws its caption banner over the top of the client area: the
// picture begins below it.
constexpr short kTop = 14;

// Holds just the check box and the close button. The picture control is missing here because
// OnInitDialog creates it, once the pixel height of the banner is known.
std::vector<BYTE> ViewDialogTemplate() {
  using D = CCoverViewDlg;
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
  d.cx = 200;
  d.cy = kTop + 150;
  d.title = L"Aktueller Titel";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  d.items.push_back(res::AutoCheckBox(L"Aus der Titel-Info", D::IDC_CHK_FROM_MP3_TAG, 7, kTop + 132, 100, 10,
                                      WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Schließen", IDCANCEL, 138, kTop + 130, 55, 14));
  return res::BuildDialogTemplate(d);
}

// The flag is shared by all instances, so the template is registered once per process however many
// dialogs are constructed.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CCoverViewDlg::IDD), 0,
                                     ViewDialogTemplate());
  });
}

SIZE SizeOf(const RECT& r) { return SIZE{r.right - r.left, r.bottom - r.top}; }

}  // namespace

// ---------------------------------------------------------------- picture control

CStcCover::CStcCover(CoverItemPtr item, bool hasCover) : m_item(std::move(item)), m_hasCover(hasCover) {}

// The window goes while the object is still a CStcCover, so the messages sent during destruction
// reach this class's WindowProc with its members intact.
CStcCover::~CStcCover() {
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

bool CStcCover::Make(CWnd* parent, UINT id, const RECT& rect) {
  return CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect, parent, id) !=
         FALSE;
}

// The old tag picture is dropped before decoding. After a failure m_tag is empty again, so
// IsTagAvailable is false and the control falls back to the cover.
bool CStcCover::SetTagPicture(const CEasyPicViewer& picture) {
  m_tag = COV_DIB();
  DWORD size = 0;
  const BYTE* data = picture.GetData(&size, nullptr);
  if (data == nullptr || size == 0 || !covers::DecodePicture(data, size, m_tag)) {
    m_tag = COV_DIB();
    return false;
  }
  return true;
}

// Sets a wish only: without a decoded tag picture IsTagShown stays false whatever the flag says.
// The repaint skips erasing because Paint fills the whole client area itself.
void CStcCover::ShowTag(bool show) {
  m_bShowTag = show;
  if (GetSafeHwnd() != nullptr) ::InvalidateRect(GetSafeHwnd(), nullptr, FALSE);
}

SIZE CStcCover::GetPictureSize() const {
  if (IsTagShown()) return SIZE{m_tag.GetWidth(), m_tag.GetHeight()};
  LONG width = 0, height = 0;
  if (m_hasCover && m_item) m_item->GetSize(width, height);
  return SIZE{width, height};
}

// Before the window exists the client rectangle stays zero and the result is empty. Example: a 600
// x 300 picture in a 200 x 200 control has ratio 2 against 1, so the width decides: w = 200, h =
// 300 * 200 / 600 = 100, placed at (0, 50, 200, 150).
RECT CStcCover::GetPlacement() const {
  const SIZE picture = GetPictureSize();
  RECT client{};
  if (GetSafeHwnd() != nullptr) ::GetClientRect(GetSafeHwnd(), &client);
  const LONG width = client.right - client.left, height = client.bottom - client.top;
  if (picture.cx <= 0 || picture.cy <= 0 || width <= 0 || height <= 0) return RECT{};
  LONG w = picture.cx, h = picture.cy;
  if (w > width || h > height) {
    // The side that runs out first decides the scale.
    if (static_cast<double>(w) / h > static_cast<double>(width) / height) {
      h = static_cast<LONG>(static_cast<double>(h) * width / w);
      w = width;
    } else {
      w = static_cast<LONG>(static_cast<double>(w) * height / h);
      h = height;
    }
  }
  const LONG left = client.left + (width - w) / 2, top = client.top + (height - h) / 2;
  return RECT{left, top, left + w, top + h};
}

void CStcCover::Paint(HDC hdc, const RECT& client) {
  HBRUSH background = ::CreateSolidBrush(kBackground);
  ::FillRect(hdc, &client, background);
  ::DeleteObject(background);
  // Cleared first, so the remembered rectangle stays empty when the text is drawn or when drawing
  // a picture fails.
  m_drawn = RECT{};
  if (IsTagShown()) {
    const RECT place = GetPlacement();
    const LONG w = place.right - place.left, h = place.bottom - place.top;
    if (w > 0 && h > 0 &&
        m_tag.StretchDraw(hdc, place.left, place.top, w, h, 0, 0, m_tag.GetWidth(), m_tag.GetHeight(), SRCCOPY, 255))
      m_drawn = place;
    return;
  }
  if (m_hasCover && m_item && m_item->HasBitmap()) {
    const RECT place = GetPlacement();
    RECT drawn{};
    if (m_item->Draw(hdc, place.left, place.top, place.right, place.bottom, &drawn, true)) m_drawn = drawn;
    return;
  }
  // A tenth of the width free on each side.
  const int margin = (client.right - client.left) / 10;
  RECT text{client.left + margin, client.top, client.right - margin, client.bottom};
  ::SetBkMode(hdc, TRANSPARENT);
  ::SetTextColor(hdc, RGB(170, 178, 196));
  HGDIOBJ old = ::SelectObject(hdc, ::GetStockObject(DEFAULT_GUI_FONT));
  // DrawText centres vertically only for single-line text. The wrapped height is therefore
  // measured first with DT_CALCRECT and the block is then placed by hand.
  RECT measure = text;
  ::DrawTextW(hdc, kNoCover, -1, &measure, DT_CENTER | DT_WORDBREAK | DT_CALCRECT);
  const int height = measure.bottom - measure.top;
  text.top = client.top + ((client.bottom - client.top) - height) / 2;
  text.bottom = text.top + height;
  ::DrawTextW(hdc, kNoCover, -1, &text, DT_CENTER | DT_WORDBREAK);
  ::SelectObject(hdc, old);
}

LRESULT CStcCover::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Reports the background as erased; filling it here as well would bring back the flicker that
    // the memory bitmap avoids.
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC screen = ::BeginPaint(GetSafeHwnd(), &ps);
      RECT client{};
      ::GetClientRect(GetSafeHwnd(), &client);
      // Drawn into a memory bitmap first, so the picture never flickers.
      HDC memory = ::CreateCompatibleDC(screen);
      // The bitmap is made compatible with the screen DC, since a fresh memory DC holds a
      // monochrome bitmap and would give one without colours. Each side is at least 1, even when
      // the control has been squeezed to nothing.
      HBITMAP bitmap = memory != nullptr ? ::CreateCompatibleBitmap(screen, std::max<LONG>(1, client.right),
                                                                    std::max<LONG>(1, client.bottom))
                                         : nullptr;
      // Without a memory bitmap the picture is still drawn, directly on the screen.
      if (bitmap == nullptr) {
        Paint(screen, client);
      } else {
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        Paint(memory, client);
        ::BitBlt(screen, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
        ::SelectObject(memory, old);
        ::DeleteObject(bitmap);
      }
      if (memory != nullptr) ::DeleteDC(memory);
      ::EndPaint(GetSafeHwnd(), &ps);
      return 0;
    }
    // Returning 0 keeps the message from the default handling, which would produce a second
    // WM_CONTEXTMENU. The casts to short keep coordinates negative where they are, as on a monitor
    // left of the primary one.
    case WM_RBUTTONUP: {
      // The menu belongs to the window that holds the picture.
      POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      ::ClientToScreen(GetSafeHwnd(), &at);
      if (HWND parent = ::GetParent(GetSafeHwnd()))
        ::SendMessageW(parent, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(GetSafeHwnd()), MAKELPARAM(at.x, at.y));
      return 0;
    }
    default: return CWnd::WindowProc(message, wParam, lParam);
  }
}

// ---------------------------------------------------------------- window

CCoverViewDlg::CCoverViewDlg(CoverItemPtr item, bool hasCover, CWnd* parent)
    : COVJorvoDialog(IDD, parent), m_item(item), m_bHasCover(hasCover), m_picture(std::move(item), hasCover) {
  RegisterTemplate();
}

// The tag picture shows at the start only when it decodes and the title has no cover of its own.
CCoverViewDlg::CCoverViewDlg(CoverItemPtr item, const CEasyPicViewer* tagPicture, bool hasCover, CWnd* parent)
    : CCoverViewDlg(std::move(item), hasCover, parent) {
  if (tagPicture != nullptr && tagPicture->HasPicture() && m_picture.SetTagPicture(*tagPicture))
    m_picture.ShowTag(!hasCover);
}

void CCoverViewDlg::MapLayoutControls() {
  RegisterControl(L"IDCANCEL", IDCANCEL, nullptr, this);
  RegisterControl(L"IDC_CHK_FROM_MP3_TAG", IDC_CHK_FROM_MP3_TAG, nullptr, this);
  RegisterControl(L"IDC_STC_PICTURE", IDC_STC_PICTURE, nullptr, this);
}

BOOL CCoverViewDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  ++g_crmCOVER_Cover_View;
  HWND hwnd = GetSafeHwnd();
  // When the system gives no usable work area, a fixed rectangle stands in, so that ResizeBy has
  // bounds to work with.
  if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &m_work, 0) || m_work.right <= m_work.left ||
      m_work.bottom <= m_work.top)
    m_work = RECT{0, 0, 1024, 500};
  // MapDialogRect turns dialog units into pixels by the dialog's font, so this needs the created
  // window.
  RECT top{0, 0, 1, kTop};
  ::MapDialogRect(hwnd, &top);
  m_nPictureTop = top.bottom;
  // The choice between the cover and the tag picture only with a tag
  // picture; ticked while the tag picture shows.
  if (HWND fromTag = ::GetDlgItem(hwnd, IDC_CHK_FROM_MP3_TAG)) {
    ::ShowWindow(fromTag, m_picture.IsTagAvailable() ? SW_SHOW : SW_HIDE);
    ::SendMessageW(fromTag, BM_SETCHECK, m_picture.IsTagShown() ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  RECT client{};
  ::GetClientRect(hwnd, &client);
  // One pixel high for now; the Layout call that follows gives the control its real height.
  m_picture.Make(this, IDC_STC_PICTURE, RECT{0, m_nPictureTop, client.right, m_nPictureTop + 1});
  // Must come before ShowAtSize, which measures the control as it is. Measured at its provisional
  // height of 1, the window would grow by nearly the whole picture height on top of the space
  // already there.
  Layout();
  ShowAtSize(m_picture.GetPictureSize());
  return TRUE;
}

// Example: a picture 1200 wide that is placed 600 wide gives 600 * 100 / 1200 = 50. Fractions are
// cut off, and 0 stands for no picture.
int CCoverViewDlg::GetZoomPercent() const {
  const SIZE picture = m_picture.GetPictureSize();
  if (picture.cx <= 0) return 0;
  const RECT place = m_picture.GetPlacement();
  return static_cast<int>((place.right - place.left) * 100 / picture.cx);
}

void CCoverViewDlg::Layout() {
  HWND hwnd = GetSafeHwnd();
  if (hwnd == nullptr) return;
  RECT client{};
  ::GetClientRect(hwnd, &client);
  // Height of the bottom row: the button with 6 pixels above and below it, or 30 if there is no
  // button.
  int row = 30;
  if (HWND close = ::GetDlgItem(hwnd, IDCANCEL)) {
    RECT r{};
    ::GetWindowRect(close, &r);
    const SIZE s = SizeOf(r);
    row = s.cy + 12;
    ::MoveWindow(close, client.right - s.cx - 8, client.bottom - s.cy - 6, s.cx, s.cy, TRUE);
  }
  if (HWND fromTag = ::GetDlgItem(hwnd, IDC_CHK_FROM_MP3_TAG)) {
    RECT r{};
    ::GetWindowRect(fromTag, &r);
    const SIZE s = SizeOf(r);
    ::MoveWindow(fromTag, 8, client.bottom - row + (row - s.cy) / 2, s.cx, s.cy, TRUE);
  }
  if (m_picture.GetSafeHwnd() != nullptr)
    ::MoveWindow(m_picture.GetSafeHwnd(), 0, m_nPictureTop, client.right,
                 std::max<LONG>(1, client.bottom - row - m_nPictureTop), TRUE);
}

// Caption, banner, borders and button row keep their size, so the window has to change by just the
// difference between wanted and present control size. Example: 300 x 200 now and 500 x 400 wanted
// gives ResizeBy(200, 200).
void CCoverViewDlg::ShowAtSize(SIZE wanted) {
  if (m_picture.GetSafeHwnd() == nullptr) return;
  RECT r{};
  ::GetClientRect(m_picture.GetSafeHwnd(), &r);
  ResizeBy(wanted.cx - r.right, wanted.cy - r.bottom);
}

void CCoverViewDlg::ResizeBy(int dx, int dy) {
  HWND hwnd = GetSafeHwnd();
  RECT window{};
  ::GetWindowRect(hwnd, &window);
  window.right += dx;
  window.bottom += dy;
  SIZE size = SizeOf(window);
  const SIZE work = SizeOf(m_work);
  // If one side exceeds the work area, both sides take its full size; the picture is then shrunk
  // to fit by GetPlacement.
  if (size.cx > work.cx || size.cy > work.cy) {
    size = work;
  } else {
    size.cx = std::max<LONG>(size.cx, 300);
    size.cy = std::max<LONG>(size.cy, 200);
  }
  // Centred on the window that opened it, inside the work area.
  RECT owner = m_work;
  // The parent may itself be a child window such as a panel, so its top-level window is used for
  // centring. Without a parent the work area serves.
  if (CWnd* parent = GetParent(); parent != nullptr && parent->GetSafeHwnd() != nullptr)
    ::GetWindowRect(::GetAncestor(parent->GetSafeHwnd(), GA_ROOT), &owner);
  LONG x = (owner.left + owner.right - size.cx) / 2, y = (owner.top + owner.bottom - size.cy) / 2;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow; that happens when the minimum size is wider than the work area.
  x = std::clamp<LONG>(x, m_work.left, std::max<LONG>(m_work.left, m_work.right - size.cx));
  y = std::clamp<LONG>(y, m_work.top, std::max<LONG>(m_work.top, m_work.bottom - size.cy));
  ::MoveWindow(hwnd, x, y, size.cx, size.cy, TRUE);
  // Called explicitly because MoveWindow sends no WM_SIZE when the size stays the same.
  Layout();
  ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // The shown picture may have changed although the window did not, so the percentage is worked
  // out anew each time.
  UpdateZoomTitle();
}

void CCoverViewDlg::UpdateZoomTitle() {
  wchar_t title[32];
  std::swprintf(title, 32, kZoomTitle, GetZoomPercent());
  ::SetWindowTextW(GetSafeHwnd(), title);
}

void CCoverViewDlg::ShowMenu(POINT screen) {
  HMENU menu = ::CreatePopupMenu();
  if (menu == nullptr) return;
  ::AppendMenuW(menu, MF_STRING, ID_ZOOM_HALF, L"Halbe Größe");
  ::AppendMenuW(menu, MF_STRING, ID_ZOOM_ACTUAL, L"Tatsächliche Größe");
  // TPM_RETURNCMD hands the choice back instead of posting it; 0 means the menu was closed without
  // one. The choice is then sent as an ordinary command and handled in OnCommand.
  const UINT chosen = static_cast<UINT>(
      ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, GetSafeHwnd(), nullptr));
  ::DestroyMenu(menu);
  if (chosen != 0) SendMessage(WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
}

// Reads the box instead of toggling a flag of its own: an automatic check box has already changed
// its state when BN_CLICKED arrives.
void CCoverViewDlg::OnFromTag() {
  if (!m_picture.IsTagAvailable()) return;
  const HWND box = ::GetDlgItem(GetSafeHwnd(), IDC_CHK_FROM_MP3_TAG);
  m_picture.ShowTag(box != nullptr && ::SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED);
  ShowAtSize(m_picture.GetPictureSize());
}

BOOL CCoverViewDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const SIZE picture = m_picture.GetPictureSize();
  switch (LOWORD(wParam)) {
    case ID_ZOOM_ACTUAL: ShowAtSize(picture); return TRUE;
    case ID_ZOOM_HALF: ShowAtSize(SIZE{picture.cx / 2, picture.cy / 2}); return TRUE;
    case IDC_CHK_FROM_MP3_TAG:
      if (HIWORD(wParam) == BN_CLICKED) OnFromTag();
      return TRUE;
    default: return COVJorvoDialog::OnCommand(wParam, lParam);
  }
}

BOOL CCoverViewDlg::PreTranslateMessage(MSG* msg) {
  // The skinned button with the focus asks for every key: Escape still
  // closes the window.
  if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE &&
      (msg->hwnd == GetSafeHwnd() || ::IsChild(GetSafeHwnd(), msg->hwnd))) {
    // Sent as a click on the close button, so Escape and the button end the dialog the same way.
    SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return TRUE;
  }
  return COVJorvoDialog::PreTranslateMessage(msg);
}

LRESULT CCoverViewDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETMINMAXINFO: {
      // The base class runs first, so that the minimum set below has the last word. It governs
      // dragging by the user; ResizeBy applies its own, higher minimum height of 200.
      const LRESULT result = COVJorvoDialog::WindowProc(message, wParam, lParam);
      if (auto* info = reinterpret_cast<MINMAXINFO*>(lParam)) {
        info->ptMinTrackSize.x = 300;
        info->ptMinTrackSize.y = 100;
      }
      return result;
    }
    case WM_CONTEXTMENU:
      // Limited to the picture control, which sends this message on a right click; requests from
      // other windows go on to the base class.
      if (reinterpret_cast<HWND>(wParam) == m_picture.GetSafeHwnd()) {
        ShowMenu(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
      }
      break;
    // Can arrive before the picture control exists; Layout then moves the other controls, and the
    // repaint and the caption are skipped.
    case WM_SIZE: {
      const LRESULT result = COVJorvoDialog::WindowProc(message, wParam, lParam);
      Layout();
      if (m_picture.GetSafeHwnd() != nullptr) {
        ::InvalidateRect(m_picture.GetSafeHwnd(), nullptr, FALSE);
        UpdateZoomTitle();
      }
      return result;
    }
    default: break;
  }
  return COVJorvoDialog::WindowProc(message, wParam, lParam);
}
