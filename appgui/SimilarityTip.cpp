#include "appgui/SimilarityTip.h"

#include <iterator>
#include <cwchar>
#include <mutex>
#include <string>

#include "platform/mfc/Dc.h"
#include "platform/mfc/Gdi.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/gdi/Layered.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/SystemMetrics.h"

namespace {

const sonvera::win32::StringResource kStrings[] = {
    {CKavrelDetailTipWnd::eStrSimilarity, L"\u00c4hnlichkeit: %d%%"},
    {CKavrelDetailTipWnd::eStrNoResult, L"Leider keine Auswertung vorhanden."},
    {CKavrelDetailTipWnd::eStrReference, L"Das ist ein Referenztitel, der als Such-Quelle ausgew\u00e4hlt wurde."},
};

void EnsureStrings() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

std::wstring LoadText(UINT id) {
  EnsureStrings();
  const wchar_t* text = nullptr;
  int length = ::LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 && text ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

// The maker's font library is not part of this program; its alternative
// face serves for both fonts.
const wchar_t kFontFace[] = L"Tahoma";

CKavrelDetailTipWnd::StockIconFn g_stockIcon = nullptr;

// The window class, registered once per process.
const wchar_t* TipClass() {
  static std::wstring name;
  static std::once_flag once;
  std::call_once(once, [] {
    LPCTSTR registered = AfxRegisterWndClass(CS_DROPSHADOW | CS_HREDRAW | CS_VREDRAW);
    // A system that can't give the shadow gets the class without it.
    if (!registered) registered = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW);
    if (registered) name = registered;
  });
  return name.empty() ? nullptr : name.c_str();
}

CFont* MakeFont(const LOGFONTW* given, int height, bool bold) {
  LOGFONTW font{};
  if (given) {
    font = *given;
  } else {
    font.lfHeight = height;
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    std::wcsncpy(font.lfFaceName, kFontFace, LF_FACESIZE - 1);
  }
  auto* made = new CFont;
  if (!made->CreateFontIndirect(&font)) {
    delete made;
    return nullptr;
  }
  return made;
}

// Text height plus external leading of the font.
void Measure(CFont* font, int& height, int& leading) {
  height = 0;
  leading = 0;
  if (!font) return;
  CDC dc;
  if (!dc.CreateCompatibleDC(nullptr)) return;
  CFont* old = dc.SelectObject(font);
  TEXTMETRICW metrics{};
  if (dc.GetTextMetrics(&metrics)) {
    height = metrics.tmHeight;
    leading = metrics.tmExternalLeading;
  }
  dc.SelectObject(old);
}

// Each channel that is not 255 raised by 30, in 8-bit arithmetic.
COLORREF Lighter(COLORREF c) {
  auto raise = [](BYTE v) { return v == 255 ? v : static_cast<BYTE>(v + 30); };
  return RGB(raise(GetRValue(c)), raise(GetGValue(c)), raise(GetBValue(c)));
}

}  // namespace

BEGIN_MESSAGE_MAP(CKavrelDetailTipWnd, CWnd)
ON_MESSAGE(WM_MOUSEMOVE, OnTipMouseMove)
ON_MESSAGE(WM_LBUTTONUP, OnTipLButtonUp)
ON_MESSAGE(WM_MBUTTONUP, OnTipOtherButtonUp)
ON_MESSAGE(WM_RBUTTONUP, OnTipOtherButtonUp)
ON_MESSAGE(WM_CAPTURECHANGED, OnTipCaptureChanged)
ON_MESSAGE(WM_PAINT, OnTipPaint)
ON_MESSAGE(WM_ERASEBKGND, OnTipEraseBkgnd)
ON_MESSAGE(WM_TIMER, OnTipTimer)
END_MESSAGE_MAP()

void CKavrelDetailTipWnd::SetStockIconSource(StockIconFn source) { g_stockIcon = source; }

CKavrelDetailTipWnd::CKavrelDetailTipWnd()
    : m_nSimilarity(-1),
      m_nContentWidth(10),
      m_nContentHeight(10),
      m_crBack(GetSysColor(COLOR_INFOBK)),
      m_crTitleStrip(GetSysColor(COLOR_INFOBK)),
      m_crText(GetSysColor(COLOR_INFOTEXT)),
      m_crGraphic(RGB(0, 0, 255)),
      m_crGraphicText(RGB(255, 255, 255)),
      m_pTitleFont(nullptr),
      m_pItemFont(nullptr),
      m_nTitleLineHeight(0),
      m_nItemLineHeight(7),
      m_bNotCreated(true),
      m_bShown(false),
      m_bCaptured(false),
      m_bIgnoreNextButtonUp(true),
      m_nLayeredState(0),
      m_hUser32(nullptr),
      m_pfnSetLayered(nullptr),
      m_nAlpha(255) {}

CKavrelDetailTipWnd::~CKavrelDetailTipWnd() {
  if (m_hWnd) DestroyWindow();
  delete m_pTitleFont;
  delete m_pItemFont;
  if (m_hUser32) FreeLibrary(m_hUser32);
}

bool CKavrelDetailTipWnd::Create(CWnd* owner, COLORREF back, COLORREF titleStrip, COLORREF text, COLORREF graphic,
                                 COLORREF graphicText, const LOGFONTW* titleFont, const LOGFONTW* itemFont) {
  const COLORREF keep = static_cast<COLORREF>(-1);
  if (back != keep) m_crBack = back;
  if (titleStrip != keep) m_crTitleStrip = titleStrip;
  if (text != keep) m_crText = text;
  if (graphic != keep) m_crGraphic = graphic;
  if (graphicText != keep) m_crGraphicText = graphicText;

  if (m_bNotCreated) {
    const wchar_t* windowClass = TipClass();
    if (windowClass &&
        CreateEx(WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, windowClass, L"", WS_POPUP, 0, 0, 100, 100,
                 owner ? owner->GetSafeHwnd() : nullptr, nullptr))
      m_bNotCreated = false;
  }

  delete m_pTitleFont;
  delete m_pItemFont;
  m_pTitleFont = MakeFont(titleFont, 14, true);
  m_pItemFont = MakeFont(itemFont, 12, false);
  int height = 0, leading = 0;
  Measure(m_pTitleFont, height, leading);
  m_nTitleLineHeight = height + leading;
  Measure(m_pItemFont, height, leading);
  m_nItemLineHeight = ItemLineHeightFor(height, leading);
  return true;
}

COLORREF CKavrelDetailTipWnd::BarColor(COLORREF graphic) {
  const int r = GetRValue(graphic), g = GetGValue(graphic), b = GetBValue(graphic);
  if (r > g && r > b) return RGB(255, 0, 0);
  if (g > r && g > b) return RGB(0, 255, 0);
  return RGB(0, 0, 255);
}

int CKavrelDetailTipWnd::ItemLineHeightFor(int textHeight, int externalLeading) {
  int height = textHeight + externalLeading;
  if (height % 2 == 0) ++height;
  return height < 7 ? 7 : height;
}

BYTE CKavrelDetailTipWnd::NextAlpha(BYTE alpha, bool& done) {
  int next = alpha + alpha / 2;
  done = next >= 255 || 255 - next < next / 2;
  return static_cast<BYTE>(done ? 255 : next);
}

CPoint CKavrelDetailTipWnd::TipPosition(CPoint mouse, CSize size, const CRect& desktop, bool pinned) {
  CPoint at = pinned ? CPoint(mouse.x - 8, mouse.y - 8) : CPoint(mouse.x + 2, mouse.y + 18);
  if (at.y + size.cy >= desktop.bottom) at.y = desktop.bottom - size.cy - 1;
  if (at.x + size.cx >= desktop.right) at.x = desktop.right - size.cx - 1;
  return at;
}

CString CKavrelDetailTipWnd::GetTitleText() const {
  if (m_nSimilarity < 0) return CString(LoadText(eStrNoResult).c_str());
  if (m_nSimilarity > 100) return CString(LoadText(eStrReference).c_str());
  wchar_t text[256];
  std::swprintf(text, 256, LoadText(eStrSimilarity).c_str(), m_nSimilarity);
  return CString(text);
}

bool CKavrelDetailTipWnd::LayeredAvailable() {
  if (m_nLayeredState == 0) {
    m_hUser32 = LoadLibraryW(L"user32.dll");
    m_pfnSetLayered =
        m_hUser32 ? reinterpret_cast<SetLayeredFn>(GetProcAddress(m_hUser32, "SetLayeredWindowAttributes")) : nullptr;
    if (m_pfnSetLayered) {
      m_nLayeredState = 1;
    } else {
      if (m_hUser32) FreeLibrary(m_hUser32);
      m_hUser32 = nullptr;
      m_nLayeredState = -1;
    }
  }
  return m_nLayeredState == 1;
}

void CKavrelDetailTipWnd::Show(bool show, bool pinned) {
  if (m_bNotCreated || show == m_bShown) return;
  if (!show) {
    m_bShown = false;
    if (m_nLayeredState == 1) KillTimer(kFadeTimer);
    // Cleared first: the release below reports the capture change back here.
    const bool captured = m_bCaptured;
    m_bCaptured = false;
    if (captured && GetCapture() == this) ReleaseCapture();
    ShowWindow(SW_HIDE);
    m_nSimilarity = -1;
    return;
  }
  m_bShown = true;
  m_nContentWidth += 8;
  m_nContentHeight += 20;
  const CSize size(m_nContentWidth, m_nContentHeight);
  POINT mouse{};
  ::GetCursorPos(&mouse);
  CRect desktop;
  ::GetWindowRect(::GetDesktopWindow(), &desktop);
  const CPoint at = TipPosition(CPoint(mouse.x, mouse.y), size, desktop, pinned);
  SetWindowPos(&CWnd::wndTopMost, at.x, at.y, size.cx, size.cy, SWP_NOACTIVATE);
  if (LayeredAvailable()) {
    m_nAlpha = kStartAlpha;
    m_pfnSetLayered(m_hWnd, 0, m_nAlpha, LWA_ALPHA);
    SetTimer(kFadeTimer, kFadeTimerMs, nullptr);
  }
  if (pinned) m_bIgnoreNextButtonUp = true;
  ShowWindow(SW_SHOWNOACTIVATE);
  if (pinned) {
    m_bCaptured = true;
    SetCapture();
  }
}

LRESULT CKavrelDetailTipWnd::OnTipTimer(WPARAM w, LPARAM) {
  if (w != kFadeTimer) return 0;
  bool done = false;
  m_nAlpha = NextAlpha(m_nAlpha, done);
  if (done) KillTimer(kFadeTimer);
  if (m_pfnSetLayered) m_pfnSetLayered(m_hWnd, 0, m_nAlpha, LWA_ALPHA);
  return 0;
}

LRESULT CKavrelDetailTipWnd::OnTipMouseMove(WPARAM, LPARAM l) {
  // A hover tip goes as soon as the pointer reaches it; a pinned one (which
  // holds the capture) when the pointer leaves it.
  CRect client;
  GetClientRect(&client);
  const CPoint at(GET_X_LPARAM(l), GET_Y_LPARAM(l));
  if (!(m_bCaptured && client.PtInRect(at))) Show(false, false);
  return 0;
}

LRESULT CKavrelDetailTipWnd::OnTipLButtonUp(WPARAM, LPARAM) {
  if (!m_bCaptured) return 0;
  // The release of the click that pinned the tip.
  if (m_bIgnoreNextButtonUp) {
    m_bIgnoreNextButtonUp = false;
    return 0;
  }
  Show(false, false);
  return 0;
}

LRESULT CKavrelDetailTipWnd::OnTipOtherButtonUp(WPARAM, LPARAM) {
  if (m_bCaptured) Show(false, false);
  return 0;
}

LRESULT CKavrelDetailTipWnd::OnTipCaptureChanged(WPARAM, LPARAM) {
  if (m_bCaptured) Show(false, false);
  return 0;
}

LRESULT CKavrelDetailTipWnd::OnTipEraseBkgnd(WPARAM, LPARAM) { return 1; }

LRESULT CKavrelDetailTipWnd::OnTipPaint(WPARAM, LPARAM) {
  CPaintDC dc(this);
  Paint(dc);
  return 0;
}

void CKavrelDetailTipWnd::Paint(CDC& dc) {
  CRect client;
  GetClientRect(&client);
  const COLORREF black = RGB(0, 0, 0);
  dc.FillSolidRect(0, 0, client.Width(), 1, black);
  dc.FillSolidRect(0, client.bottom - 1, client.Width(), 1, black);
  dc.FillSolidRect(0, 0, 1, client.Height(), black);
  dc.FillSolidRect(client.right - 1, 0, 1, client.Height(), black);
  CRect strip(1, 1, client.right - 1, kTitleStripBottom);
  dc.FillSolidRect(&strip, m_crTitleStrip);
  if (m_nSimilarity >= 0 && m_nSimilarity <= 100)
    dc.FillSolidRect(1, kTitleStripBottom, client.Width() - 2, client.bottom - 1 - kTitleStripBottom, m_crBack);

  if (g_stockIcon) {
    if (HICON icon = g_stockIcon(kStockIcon)) DrawIconEx(dc.GetSafeHdc(), 4, 4, icon, 16, 16, 0, nullptr, DI_NORMAL);
  }

  dc.SetBkMode(TRANSPARENT);
  CFont* old = m_pTitleFont ? dc.SelectObject(m_pTitleFont) : nullptr;
  dc.SetTextColor(m_crText);
  CRect title(24, strip.top, strip.right, strip.bottom);
  const CString titleText = GetTitleText();
  dc.DrawText(titleText, titleText.GetLength(), &title, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  if (m_pItemFont) dc.SelectObject(m_pItemFont);

  int top = kFirstItemTop;
  for (size_t i = 0; i < m_percentages.size(); ++i) {
    PaintItem(dc, static_cast<int>(i), top, client);
    top += m_nItemLineHeight + 1;
  }
  if (!m_strFooter.IsEmpty()) {
    dc.SetTextColor(m_crText);
    CRect footer(4, top + 3, client.right - 8, top + 3 + m_nItemLineHeight);
    dc.DrawText(m_strFooter, m_strFooter.GetLength(), &footer, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  }
  if (old) dc.SelectObject(old);
}

void CKavrelDetailTipWnd::PaintItem(CDC& dc, int index, int top, const CRect& client) {
  const int percent = m_percentages[static_cast<size_t>(index)];
  const int barWidth = (m_nContentWidth - 8) * percent / 100;
  COLORREF colour = BarColor(m_crGraphic);
  const int coreTop = top + m_nItemLineHeight / 2 - 1;
  if (barWidth > 0) dc.FillSolidRect(4, coreTop, barWidth, 3, colour);
  const int pairs = (m_nItemLineHeight - 3) / 2;
  for (int k = 1; k <= pairs; ++k) {
    colour = Lighter(colour);
    if (barWidth > 0) {
      dc.FillSolidRect(4, coreTop - k, barWidth, 1, colour);
      dc.FillSolidRect(4, coreTop + 2 + k, barWidth, 1, colour);
    }
  }
  dc.FillSolidRect(4, coreTop + 3 + pairs, m_nContentWidth - 8, 1, colour);

  const CString text = static_cast<size_t>(index) < m_texts.size() ? m_texts[static_cast<size_t>(index)] : CString();
  if (text.IsEmpty()) return;
  CRect line(6, top, client.right - 10, top + m_nItemLineHeight);
  const UINT format = DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX;
  const int barEnd = 4 + barWidth;
  if (percent > 2 && dc.GetTextExtent(text).cx > barWidth) {
    // The part over the bar in the bar's text colour, the rest in the
    // graphic colour, split 2 pixels before the bar's end.
    const int split = barEnd - 2;
    int saved = dc.SaveDC();
    dc.IntersectClipRect(line.left, line.top, split, line.bottom);
    dc.SetTextColor(m_crGraphicText);
    dc.DrawText(text, text.GetLength(), &line, format);
    dc.RestoreDC(saved);
    saved = dc.SaveDC();
    dc.IntersectClipRect(split, line.top, line.right, line.bottom);
    dc.SetTextColor(m_crGraphic);
    dc.DrawText(text, text.GetLength(), &line, format);
    dc.RestoreDC(saved);
    return;
  }
  dc.SetTextColor(percent > 2 ? m_crGraphicText : m_crGraphic);
  dc.DrawText(text, text.GetLength(), &line, format);
}
