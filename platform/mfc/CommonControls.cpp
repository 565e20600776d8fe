#include "platform/mfc/CommonControls.h"

#include <vector>

#include "platform/mfc/ModuleState.h"

IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CStatusBarCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CMonthCalCtrl, CWnd)
IMPLEMENT_DYNAMIC(CDateTimeCtrl, CWnd)

namespace {

SYSTEMTIME ToSystemTime(const COleDateTime& t) {
  SYSTEMTIME st{};
  t.GetAsSystemTime(st);
  return st;
}

SYSTEMTIME ToSystemTime(const CTime& t) {
  SYSTEMTIME st{};
  t.GetAsSystemTime(st);
  return st;
}

// A COleDateTime range end: absent (flag clear) gives the null status.
void FromRangeEnd(DWORD flags, DWORD bit, const SYSTEMTIME& st, COleDateTime* out) {
  if (!out) return;
  if (flags & bit) {
    *out = st;
  } else {
    *out = COleDateTime();
    out->SetStatus(COleDateTime::null);
  }
}

bool Usable(const COleDateTime* t) { return t && t->GetStatus() == COleDateTime::valid; }

// Which range ends a caller gave: any pointer, but a COleDateTime only
// when it is valid (a null or invalid one leaves that side open).
SYSTEMTIME ToSystemTime(const SYSTEMTIME& t) { return t; }
template <class T>
bool Given(const T* t) {
  return t != nullptr;
}
bool Given(const COleDateTime* t) { return Usable(t); }

// MCM_SETRANGE / DTM_SETRANGE with the ends given and their GDTR_* flags.
template <class T>
BOOL SendRange(const CWnd& w, UINT msg, const T* lo, const T* hi) {
  SYSTEMTIME st[2] = {};
  DWORD flags = 0;
  if (Given(lo)) {
    st[0] = ToSystemTime(*lo);
    flags |= GDTR_MIN;
  }
  if (Given(hi)) {
    st[1] = ToSystemTime(*hi);
    flags |= GDTR_MAX;
  }
  return static_cast<BOOL>(w.SendMessage(msg, flags, reinterpret_cast<LPARAM>(st)));
}

// MCM_GETRANGE / DTM_GETRANGE: the GDTR_* flags, the two ends into st.
DWORD QueryRange(const CWnd& w, UINT msg, SYSTEMTIME (&st)[2]) {
  return static_cast<DWORD>(w.SendMessage(msg, 0, reinterpret_cast<LPARAM>(st)));
}

DWORD QueryRange(const CWnd& w, UINT msg, COleDateTime* lo, COleDateTime* hi) {
  SYSTEMTIME st[2] = {};
  DWORD flags = QueryRange(w, msg, st);
  FromRangeEnd(flags, GDTR_MIN, st[0], lo);
  FromRangeEnd(flags, GDTR_MAX, st[1], hi);
  return flags;
}

}  // namespace

// ---- CTabCtrl ----

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  sonvera::commctrl::RegisterCommonControlClasses();
  return CWnd::Create(WC_TABCONTROLW, nullptr, dwStyle, rect, pParentWnd, nID);
}

CImageList* CTabCtrl::GetImageList() const {
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(TCM_GETIMAGELIST, 0, 0)));
}

CImageList* CTabCtrl::SetImageList(CImageList* pImageList) {
  HIMAGELIST h = pImageList ? pImageList->GetSafeHandle() : nullptr;
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(h))));
}

BOOL CTabCtrl::GetItem(int nItem, TCITEM* pTabCtrlItem) const {
  return static_cast<BOOL>(SendMessage(TCM_GETITEMW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
}

BOOL CTabCtrl::SetItem(int nItem, TCITEM* pTabCtrlItem) {
  return static_cast<BOOL>(SendMessage(TCM_SETITEMW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
}

BOOL CTabCtrl::GetItemRect(int nItem, LPRECT lpRect) const {
  return static_cast<BOOL>(SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(lpRect)));
}

CSize CTabCtrl::SetItemSize(CSize size) {
  DWORD old = static_cast<DWORD>(SendMessage(TCM_SETITEMSIZE, 0, MAKELPARAM(size.cx, size.cy)));
  return CSize(LOWORD(old), HIWORD(old));
}

LONG CTabCtrl::InsertItem(int nItem, TCITEM* pTabCtrlItem) {
  return static_cast<LONG>(SendMessage(TCM_INSERTITEMW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
}

LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem) { return InsertItem(TCIF_TEXT, nItem, lpszItem, 0, 0); }

LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage) {
  return InsertItem(TCIF_TEXT | TCIF_IMAGE, nItem, lpszItem, nImage, 0);
}

LONG CTabCtrl::InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, int nImage, LPARAM lParam) {
  TCITEMW item{};
  item.mask = nMask;
  item.pszText = const_cast<LPWSTR>(lpszItem);
  item.iImage = nImage;
  item.lParam = lParam;
  return InsertItem(nItem, &item);
}

void CTabCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CTabCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (sonvera::mfc::detail::ReflectDrawItem(*this, message, lParam, pResult)) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ---- CStatusBarCtrl ----

BOOL CStatusBarCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  sonvera::commctrl::RegisterCommonControlClasses();
  return CWnd::Create(STATUSCLASSNAMEW, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CStatusBarCtrl::SetText(LPCTSTR lpszText, int nPane, int nType) {
  return static_cast<BOOL>(
      SendMessage(SB_SETTEXTW, static_cast<WPARAM>(nPane | nType), reinterpret_cast<LPARAM>(lpszText)));
}

CString CStatusBarCtrl::GetText(int nPane, int* pType) const {
  DWORD info = static_cast<DWORD>(SendMessage(SB_GETTEXTLENGTHW, static_cast<WPARAM>(nPane), 0));
  std::vector<wchar_t> buf(LOWORD(info) + 1u);
  DWORD r = static_cast<DWORD>(SendMessage(SB_GETTEXTW, static_cast<WPARAM>(nPane), reinterpret_cast<LPARAM>(buf.data())));
  if (pType) *pType = HIWORD(r);
  if (HIWORD(info) & SBT_OWNERDRAW) return CString();
  return CString(buf.data());
}

int CStatusBarCtrl::GetText(LPTSTR lpszText, int nPane, int* pType) const {
  DWORD r = static_cast<DWORD>(SendMessage(SB_GETTEXTW, static_cast<WPARAM>(nPane), reinterpret_cast<LPARAM>(lpszText)));
  if (pType) *pType = HIWORD(r);
  return LOWORD(r);
}

int CStatusBarCtrl::GetTextLength(int nPane, int* pType) const {
  DWORD r = static_cast<DWORD>(SendMessage(SB_GETTEXTLENGTHW, static_cast<WPARAM>(nPane), 0));
  if (pType) *pType = HIWORD(r);
  return LOWORD(r);
}

BOOL CStatusBarCtrl::GetBorders(int& nHorz, int& nVert, int& nSpacing) const {
  int b[3] = {};
  BOOL ok = GetBorders(b);
  nHorz = b[0];
  nVert = b[1];
  nSpacing = b[2];
  return ok;
}

CString CStatusBarCtrl::GetTipText(int nPane) const {
  wchar_t buf[256] = {};
  SendMessage(SB_GETTIPTEXTW, MAKEWPARAM(nPane, 256), reinterpret_cast<LPARAM>(buf));
  return CString(buf);
}

void CStatusBarCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CStatusBarCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (sonvera::mfc::detail::ReflectDrawItem(*this, message, lParam, pResult)) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ---- CToolTipCtrl ----

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) {
  sonvera::commctrl::RegisterCommonControlClasses();
  HWND parent = pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr;
  return CWnd::CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | dwStyle, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr, nullptr);
}

void CToolTipCtrl::FillInToolInfo(TOOLINFO& ti, CWnd* pWnd, UINT_PTR nIDTool) const {
  ti = TOOLINFO{};
  ti.cbSize = sizeof(ti);
  HWND h = pWnd ? pWnd->GetSafeHwnd() : nullptr;
  if (nIDTool == 0) {
    // The window itself is the tool; its parent answers for it.
    ti.hwnd = ::GetParent(h);
    ti.uFlags = TTF_IDISHWND;
    ti.uId = reinterpret_cast<UINT_PTR>(h);
  } else {
    ti.hwnd = h;
    ti.uId = nIDTool;
  }
}

BOOL CToolTipCtrl::AddSubclassedTool(CWnd* pWnd, LPCRECT lpRectTool, UINT_PTR nIDTool, HINSTANCE hinst,
                                     LPWSTR text) {
  if (!pWnd) return FALSE;
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  if (lpRectTool) ti.rect = *lpRectTool;
  else if (nIDTool != 0) ::GetClientRect(pWnd->GetSafeHwnd(), &ti.rect);
  ti.uFlags |= TTF_SUBCLASS;
  ti.hinst = hinst;
  ti.lpszText = text;
  return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCTSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
  return AddSubclassedTool(pWnd, lpRectTool, nIDTool, nullptr, const_cast<LPWSTR>(lpszText));
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
  // The resource handle is asked only for a tool that is really added.
  if (!pWnd) return FALSE;
  return AddSubclassedTool(pWnd, lpRectTool, nIDTool, AfxGetResourceHandle(),
                           reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(nIDText)));
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool) {
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool) {
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  ti.lpszText = const_cast<LPWSTR>(lpszText);
  SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool) {
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  ti.hinst = AfxGetResourceHandle();
  ti.lpszText = reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(nIDText));
  SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool) const {
  wchar_t buf[1024] = {};
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  ti.lpszText = buf;
  SendMessage(TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&ti));
  str = buf;
}

BOOL CToolTipCtrl::GetToolInfo(TOOLINFO* lpToolInfo, CWnd* pWnd, UINT_PTR nIDTool) const {
  if (!lpToolInfo) return FALSE;
  LPWSTR text = lpToolInfo->lpszText;
  FillInToolInfo(*lpToolInfo, pWnd, nIDTool);
  lpToolInfo->lpszText = text;
  return static_cast<BOOL>(SendMessage(TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(lpToolInfo)));
}

void CToolTipCtrl::SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect) {
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  if (lpRect) ti.rect = *lpRect;
  SendMessage(TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ti));
}

BOOL CToolTipCtrl::HitTest(CWnd* pWnd, CPoint pt, TOOLINFO* lpToolInfo) const {
  TTHITTESTINFOW hit{};
  hit.hwnd = pWnd ? pWnd->GetSafeHwnd() : nullptr;
  hit.pt = pt;
  hit.ti.cbSize = sizeof(hit.ti);
  if (lpToolInfo) hit.ti.lpszText = lpToolInfo->lpszText;
  BOOL ok = static_cast<BOOL>(SendMessage(TTM_HITTESTW, 0, reinterpret_cast<LPARAM>(&hit)));
  if (ok && lpToolInfo) *lpToolInfo = hit.ti;
  return ok;
}

BOOL CToolTipCtrl::GetCurrentTool(TOOLINFO* lpToolInfo) const {
  if (lpToolInfo) lpToolInfo->cbSize = sizeof(TOOLINFO);
  return static_cast<BOOL>(SendMessage(TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(lpToolInfo)));
}

// ---- CSpinButtonCtrl ----

BOOL CSpinButtonCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  sonvera::commctrl::RegisterCommonControlClasses();
  return CWnd::Create(UPDOWN_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID);
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* pWndBuddy) {
  HWND h = pWndBuddy ? pWndBuddy->GetSafeHwnd() : nullptr;
  return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(h), 0)));
}

CWnd* CSpinButtonCtrl::GetBuddy() const {
  return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY, 0, 0)));
}

void CSpinButtonCtrl::GetRange(int& lower, int& upper) const {
  DWORD r = GetRange();
  upper = static_cast<short>(LOWORD(r));
  lower = static_cast<short>(HIWORD(r));
}

// ---- CSliderCtrl ----

BOOL CSliderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  sonvera::commctrl::RegisterCommonControlClasses();
  return CWnd::Create(TRACKBAR_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID);
}

CToolTipCtrl* CSliderCtrl::GetToolTips() const {
  // The control's own tooltip has no framework object of its kind: a
  // temporary CWnd of the handle stands in, as FromHandle gives.
  return static_cast<CToolTipCtrl*>(CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(TBM_GETTOOLTIPS, 0, 0))));
}

CWnd* CSliderCtrl::SetBuddy(CWnd* pWndBuddy, BOOL fLocation) {
  HWND h = pWndBuddy ? pWndBuddy->GetSafeHwnd() : nullptr;
  return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(TBM_SETBUDDY, fLocation, reinterpret_cast<LPARAM>(h))));
}

CWnd* CSliderCtrl::GetBuddy(BOOL fLocation) const {
  return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(TBM_GETBUDDY, fLocation, 0)));
}

// ---- CProgressCtrl ----

BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  sonvera::commctrl::RegisterCommonControlClasses();
  return CWnd::Create(PROGRESS_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID);
}

void CProgressCtrl::GetRange(int& nLower, int& nUpper) const {
  PBRANGE r{};
  SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&r));
  nLower = r.iLow;
  nUpper = r.iHigh;
}

// ---- CMonthCalCtrl ----

BOOL CMonthCalCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  sonvera::commctrl::RegisterCommonControlClasses();
  return CWnd::Create(MONTHCAL_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CMonthCalCtrl::Create(DWORD dwStyle, const POINT& pt, CWnd* pParentWnd, UINT nID) {
  RECT r{pt.x, pt.y, pt.x + 1, pt.y + 1};
  if (!Create(dwStyle, r, pParentWnd, nID)) return FALSE;
  return SizeMinReq(FALSE);
}

BOOL CMonthCalCtrl::SizeMinReq(BOOL bRepaint) {
  RECT r{};
  if (!GetMinReqRect(&r)) return FALSE;
  // The window is sized so that its client area is the required one.
  RECT wr = r;
  ::AdjustWindowRectEx(&wr, GetStyle(), FALSE, GetExStyle());
  return ::SetWindowPos(m_hWnd, nullptr, 0, 0, wr.right - wr.left, wr.bottom - wr.top,
                        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

BOOL CMonthCalCtrl::GetCurSel(COleDateTime& refDateTime) const {
  SYSTEMTIME st{};
  if (!GetCurSel(&st)) return FALSE;
  st.wHour = st.wMinute = st.wSecond = st.wMilliseconds = 0;
  refDateTime = st;
  return TRUE;
}

BOOL CMonthCalCtrl::GetCurSel(CTime& refDateTime) const {
  SYSTEMTIME st{};
  if (!GetCurSel(&st)) return FALSE;
  st.wHour = st.wMinute = st.wSecond = st.wMilliseconds = 0;
  refDateTime = CTime(st);
  return TRUE;
}

BOOL CMonthCalCtrl::SetCurSel(const COleDateTime& refDateTime) {
  if (refDateTime.GetStatus() != COleDateTime::valid) return FALSE;
  SYSTEMTIME st = ToSystemTime(refDateTime);
  return SetCurSel(&st);
}

BOOL CMonthCalCtrl::SetCurSel(const CTime& refDateTime) {
  SYSTEMTIME st = ToSystemTime(refDateTime);
  return SetCurSel(&st);
}

BOOL CMonthCalCtrl::GetToday(COleDateTime& refDateTime) const {
  SYSTEMTIME st{};
  if (!GetToday(&st)) return FALSE;
  refDateTime = st;
  return TRUE;
}

void CMonthCalCtrl::SetToday(const COleDateTime& refDateTime) {
  SYSTEMTIME st = ToSystemTime(refDateTime);
  SetToday(&st);
}

BOOL CMonthCalCtrl::SetRange(const COleDateTime* pMinRange, const COleDateTime* pMaxRange) {
  return SendRange(*this, MCM_SETRANGE, pMinRange, pMaxRange);
}

BOOL CMonthCalCtrl::SetRange(const LPSYSTEMTIME pMinRange, const LPSYSTEMTIME pMaxRange) {
  return SendRange<SYSTEMTIME>(*this, MCM_SETRANGE, pMinRange, pMaxRange);
}

DWORD CMonthCalCtrl::GetRange(COleDateTime* pMinRange, COleDateTime* pMaxRange) const {
  return QueryRange(*this, MCM_GETRANGE, pMinRange, pMaxRange);
}

DWORD CMonthCalCtrl::GetRange(LPSYSTEMTIME pMinRange, LPSYSTEMTIME pMaxRange) const {
  SYSTEMTIME st[2] = {};
  DWORD flags = QueryRange(*this, MCM_GETRANGE, st);
  if (pMinRange) *pMinRange = st[0];
  if (pMaxRange) *pMaxRange = st[1];
  return flags;
}

int CMonthCalCtrl::GetFirstDayOfWeek(BOOL* pbLocal) const {
  DWORD r = static_cast<DWORD>(SendMessage(MCM_GETFIRSTDAYOFWEEK, 0, 0));
  if (pbLocal) *pbLocal = HIWORD(r) ? FALSE : TRUE;
  return static_cast<int>(LOWORD(r));
}

BOOL CMonthCalCtrl::SetFirstDayOfWeek(int iDay, int* lpnOld) {
  DWORD r = static_cast<DWORD>(SendMessage(MCM_SETFIRSTDAYOFWEEK, 0, iDay));
  if (lpnOld) *lpnOld = static_cast<int>(LOWORD(r));
  return HIWORD(r) ? TRUE : FALSE;
}

// ---- CDateTimeCtrl ----

BOOL CDateTimeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  sonvera::commctrl::RegisterCommonControlClasses();
  return CWnd::Create(DATETIMEPICK_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID);
}

DWORD CDateTimeCtrl::GetTime(CTime& timeDest) const {
  SYSTEMTIME st{};
  DWORD r = GetTime(&st);
  if (r == GDT_VALID) timeDest = CTime(st);
  return r;
}

BOOL CDateTimeCtrl::GetTime(COleDateTime& timeDest) const {
  SYSTEMTIME st{};
  DWORD r = GetTime(&st);
  if (r == GDT_VALID) {
    timeDest = st;
    return TRUE;
  }
  timeDest = COleDateTime();
  timeDest.SetStatus(r == static_cast<DWORD>(GDT_NONE) ? COleDateTime::null : COleDateTime::invalid);
  return FALSE;
}

BOOL CDateTimeCtrl::SetTime(LPSYSTEMTIME pTimeNew) {
  return static_cast<BOOL>(
      SendMessage(DTM_SETSYSTEMTIME, pTimeNew ? GDT_VALID : GDT_NONE, reinterpret_cast<LPARAM>(pTimeNew)));
}

BOOL CDateTimeCtrl::SetTime(const CTime* pTimeNew) {
  if (!pTimeNew) return SetTime(static_cast<LPSYSTEMTIME>(nullptr));
  SYSTEMTIME st = ToSystemTime(*pTimeNew);
  return SetTime(&st);
}

BOOL CDateTimeCtrl::SetTime(const COleDateTime& timeNew) {
  // A null value clears the date (DTS_SHOWNONE); an invalid one is refused.
  if (timeNew.GetStatus() == COleDateTime::null) return SetTime(static_cast<LPSYSTEMTIME>(nullptr));
  if (timeNew.GetStatus() != COleDateTime::valid) return FALSE;
  SYSTEMTIME st = ToSystemTime(timeNew);
  return SetTime(&st);
}

BOOL CDateTimeCtrl::SetRange(const COleDateTime* pMinRange, const COleDateTime* pMaxRange) {
  return SendRange(*this, DTM_SETRANGE, pMinRange, pMaxRange);
}

BOOL CDateTimeCtrl::SetRange(const CTime* pMinRange, const CTime* pMaxRange) {
  return SendRange(*this, DTM_SETRANGE, pMinRange, pMaxRange);
}

DWORD CDateTimeCtrl::GetRange(COleDateTime* pMinRange, COleDateTime* pMaxRange) const {
  return QueryRange(*this, DTM_GETRANGE, pMinRange, pMaxRange);
}

DWORD CDateTimeCtrl::GetRange(CTime* pMinRange, CTime* pMaxRange) const {
  SYSTEMTIME st[2] = {};
  DWORD flags = QueryRange(*this, DTM_GETRANGE, st);
  if (pMinRange && (flags & GDTR_MIN)) *pMinRange = CTime(st[0]);
  if (pMaxRange && (flags & GDTR_MAX)) *pMaxRange = CTime(st[1]);
  return flags;
}

CMonthCalCtrl* CDateTimeCtrl::GetMonthCalCtrl() const {
  HWND h = reinterpret_cast<HWND>(SendMessage(DTM_GETMONTHCAL, 0, 0));
  return h ? static_cast<CMonthCalCtrl*>(CWnd::FromHandle(h)) : nullptr;
}

CFont* CDateTimeCtrl::GetMonthCalFont() const {
  return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(DTM_GETMCFONT, 0, 0)));
}
