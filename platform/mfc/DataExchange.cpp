// Dialog data exchange (DDX_) and validation (DDV_).

#include "platform/mfc/DataExchange.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <limits>

#include "platform/mfc/WinApp.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/dialogs/Dialogs.h"

IMPLEMENT_DYNAMIC(CUserException, CSimpleException)

void AfxThrowUserException() {
  // A pointer to a static is thrown, so the object outlives the unwinding of the stack. It is
  // shared by all throws, and a handler must not free it.
  static CUserException instance(FALSE);
  throw &instance;
}

// bSaveAndValidate sets the direction for the whole exchange: TRUE copies controls to variables
// and checks them, FALSE fills the controls.
CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

// Records the control as the last one touched, which is how Fail and DDV_MaxChars know their
// target. A DDV_ call therefore has to follow the DDX_ call for the same control directly.
HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND control = nullptr;
  m_pDlgWnd->GetDlgItem(nIDC, &control);
  if (control == nullptr) {
    // The code names a control the template does not have.
    AfxThrowNotSupportedException();
  }
  m_idLastControl = control;
  m_bEditLastControl = FALSE;
  return control;
}

// The flag is set after PrepareCtrl because PrepareCtrl clears it; the other way round, edits
// would not be recognised.
HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND control = PrepareCtrl(nIDC);
  m_bEditLastControl = TRUE;
  return control;
}

// Does not return. While saving it first leads the user back to the faulty control; the exception
// then stops the rest of the exchange, so variables already copied keep their new values.
void CDataExchange::Fail() {
  if (m_bSaveAndValidate && m_idLastControl != nullptr && ::IsWindow(m_idLastControl)) {
    // The focus goes to the control through the dialog (default button
    // follows), an edit with its whole text selected.
    ::SendMessageW(m_pDlgWnd->GetSafeHwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_idLastControl), 1);
    // Covers a window that does not act on WM_NEXTDLGCTL, such as one that is not a dialog.
    if (::GetFocus() != m_idLastControl) ::SetFocus(m_idLastControl);
    if (m_bEditLastControl) ::SendMessageW(m_idLastControl, EM_SETSEL, 0, -1);
  }
  AfxThrowUserException();
}

namespace {

CString WindowText(HWND hwnd) {
  CString text;
  CWnd::FromHandle(hwnd)->GetWindowText(text);
  return text;
}

// Sets the text only when it differs (no flicker, no needless EN_CHANGE).
void SetText(HWND hwnd, LPCTSTR text) {
  CString current = WindowText(hwnd);
  if (current != text) ::SetWindowTextW(hwnd, text);
}

// Fills %1 and %2 in one pass, so a "%1" inside an inserted value is not expanded again. "%1 to
// %2" with "1" and "10" gives "1 to 10"; a marker whose value is null disappears.
CString Insert(LPCTSTR format, LPCTSTR one, LPCTSTR two = nullptr) {
  CString out;
  for (const wchar_t* p = format; *p; ++p) {
    // Looking at p[1] stays within the string, as p[0] is not the terminator here. A % before any
    // other character is copied as it is.
    if (p[0] == L'%' && (p[1] == L'1' || p[1] == L'2')) {
      LPCTSTR value = p[1] == L'1' ? one : two;
      if (value) out += value;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// The message comes before Fail so that the focus is set after the box has closed. Callers rely on
// this not returning: they use the parsed value right after it.
[[noreturn]] void FailWith(CDataExchange* pDX, LPCTSTR prompt) {
  AfxMessageBox(prompt, MB_ICONEXCLAMATION);
  pDX->Fail();
}

// Whole text a number: blanks around it are allowed, anything else is not.
bool ParseSigned(const CString& text, LONGLONG minVal, LONGLONG maxVal, LONGLONG* out) {
  const wchar_t* s = text.GetString();
  while (std::iswspace(*s)) ++s;
  if (*s == 0) return false;
  wchar_t* end = nullptr;
  // wcstoll sets errno on overflow but does not clear it on success, so an old ERANGE would reject
  // a good number.
  errno = 0;
  long long v = std::wcstoll(s, &end, 10);
  if (end == s || errno == ERANGE) return false;
  while (std::iswspace(*end)) ++end;
  // With the limits of a short, " 42 " passes, "12x" stops at the x and fails, and "40000" parses
  // but exceeds 32767.
  if (*end != 0 || v < minVal || v > maxVal) return false;
  *out = v;
  return true;
}

bool ParseUnsigned(const CString& text, ULONGLONG maxVal, ULONGLONG* out) {
  const wchar_t* s = text.GetString();
  while (std::iswspace(*s)) ++s;
  // The minus sign is refused here because wcstoull accepts it and wraps: "-1" would become the
  // largest 64-bit value.
  if (*s == 0 || *s == L'-') return false;
  wchar_t* end = nullptr;
  errno = 0;
  unsigned long long v = std::wcstoull(s, &end, 10);
  if (end == s || errno == ERANGE) return false;
  while (std::iswspace(*end)) ++end;
  if (*end != 0 || v > maxVal) return false;
  *out = v;
  return true;
}

// Takes what wcstod reads, exponents included, so "1e3" gives 1000; trailing text other than
// blanks is refused.
bool ParseReal(const CString& text, double* out) {
  const wchar_t* s = text.GetString();
  while (std::iswspace(*s)) ++s;
  if (*s == 0) return false;
  wchar_t* end = nullptr;
  double v = std::wcstod(s, &end);
  if (end == s) return false;
  while (std::iswspace(*end)) ++end;
  if (*end != 0) return false;
  *out = v;
  return true;
}

// The type of the variable sets the permitted range, so the narrowing cast after parsing loses
// nothing. On bad input the exception comes before the assignment and the variable keeps its old
// value.
template <class T>
void TextSigned(CDataExchange* pDX, int nIDC, T& value, LPCTSTR prompt) {
  HWND control = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    LONGLONG v = 0;
    if (!ParseSigned(WindowText(control), static_cast<LONGLONG>(std::numeric_limits<T>::min()),
                     static_cast<LONGLONG>(std::numeric_limits<T>::max()), &v))
      FailWith(pDX, prompt);
    value = static_cast<T>(v);
  } else {
    CString text;
    text.Format(L"%lld", static_cast<long long>(value));
    SetText(control, text);
  }
}

template <class T>
void TextUnsigned(CDataExchange* pDX, int nIDC, T& value, LPCTSTR prompt) {
  HWND control = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    ULONGLONG v = 0;
    if (!ParseUnsigned(WindowText(control), static_cast<ULONGLONG>(std::numeric_limits<T>::max()), &v))
      FailWith(pDX, prompt);
    value = static_cast<T>(v);
  } else {
    CString text;
    text.Format(L"%llu", static_cast<unsigned long long>(value));
    SetText(control, text);
  }
}

// digits is the number of significant digits shown, with trailing zeros dropped. A float is
// widened to double for the format; 15 digits would show 0.1f as 0.100000001490116, FLT_DIG (6)
// shows 0.1.
template <class T>
void TextReal(CDataExchange* pDX, int nIDC, T& value, int digits) {
  HWND control = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    double v = 0;
    if (!ParseReal(WindowText(control), &v)) FailWith(pDX, AFX_IDP_PARSE_REAL_TEXT);
    value = static_cast<T>(v);
  } else {
    CString text;
    text.Format(L"%.*g", digits, static_cast<double>(value));
    SetText(control, text);
  }
}

}  // namespace

// ---- DDX_Text ----

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  HWND control = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    value = WindowText(control);
  } else {
    SetText(control, value.GetString());
  }
}

// nMaxLen is the buffer size including the terminator: 16 stores at most 15 characters, and longer
// input is cut without a message.
void DDX_Text(CDataExchange* pDX, int nIDC, LPTSTR value, int nMaxLen) {
  HWND control = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    ::GetWindowTextW(control, value, nMaxLen);
  } else {
    SetText(control, value);
  }
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) { TextSigned(pDX, nIDC, value, AFX_IDP_PARSE_INT_TEXT); }
void DDX_Text(CDataExchange* pDX, int nIDC, short& value) { TextSigned(pDX, nIDC, value, AFX_IDP_PARSE_INT_TEXT); }
void DDX_Text(CDataExchange* pDX, int nIDC, LONGLONG& value) {
  TextSigned(pDX, nIDC, value, AFX_IDP_PARSE_INT_TEXT);
}
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) { TextUnsigned(pDX, nIDC, value, AFX_IDP_PARSE_UINT_TEXT); }
void DDX_Text(CDataExchange* pDX, int nIDC, ULONGLONG& value) {
  TextUnsigned(pDX, nIDC, value, AFX_IDP_PARSE_UINT_TEXT);
}
// A BYTE is exchanged as a number, not as a character: "65" stores 65, and "256" fails with the
// byte prompt.
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) { TextUnsigned(pDX, nIDC, value, AFX_IDP_PARSE_BYTE_TEXT); }
void DDX_Text(CDataExchange* pDX, int nIDC, float& value) { TextReal(pDX, nIDC, value, FLT_DIG); }
void DDX_Text(CDataExchange* pDX, int nIDC, double& value) { TextReal(pDX, nIDC, value, DBL_DIG); }

void DDX_Text(CDataExchange* pDX, int nIDC, COleDateTime& value) {
  HWND control = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    // Parsed into a local first, so a text that is no date leaves the caller's value as it was.
    COleDateTime parsed;
    if (!parsed.ParseDateTime(WindowText(control).GetString())) FailWith(pDX, AFX_IDP_PARSE_DATETIME_TEXT);
    value = parsed;
  } else {
    SetText(control, value.Format().GetString());
  }
}

// ---- buttons, lists, bars ----

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  HWND control = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    value = static_cast<int>(::SendMessageW(control, BM_GETCHECK, 0, 0));
  } else {
    // value is a reference, so the caller's variable is reset as well, even though this is the
    // loading direction.
    if (value < 0 || value > 2) value = 0;  // not a check state: shown unchecked
    ::SendMessageW(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
  }
}

// The variable holds the position of the checked button within its group, counted from 0, with -1
// for none. On loading, each button is set separately, so -1 or a number past the group clears
// them all.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
  // nIDC is the group's first button; the group runs to the next WS_GROUP control.
  HWND control = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) value = -1;
  int index = 0;
  for (HWND h = control; h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
    // The first button normally has WS_GROUP itself, so it is exempt; otherwise the loop would end
    // at once.
    if (h != control && (::GetWindowLongW(h, GWL_STYLE) & WS_GROUP)) break;
    // Other controls between the buttons are passed over without being counted: for radio, label,
    // radio, a check on the last one gives 1, not 2.
    if (!(::SendMessageW(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)) continue;
    if (pDX->m_bSaveAndValidate) {
      if (::SendMessageW(h, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
    } else {
      ::SendMessageW(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    ++index;
  }
}

// CB_ERR is -1, and -1 also clears the selection, so "nothing selected" survives a save and a
// reload.
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
  HWND control = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    index = static_cast<int>(::SendMessageW(control, CB_GETCURSEL, 0, 0));
  else
    ::SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

namespace {
CString ComboText(HWND control) {
  CString text = WindowText(control);
  if (text.IsEmpty()) {
    // A drop-down list shows the selected item's text.
    LRESULT sel = ::SendMessageW(control, CB_GETCURSEL, 0, 0);
    if (sel != CB_ERR) {
      // The length leaves out the terminator; GetBuffer reserves one more character for it, which
      // CB_GETLBTEXT writes.
      LRESULT len = ::SendMessageW(control, CB_GETLBTEXTLEN, static_cast<WPARAM>(sel), 0);
      if (len > 0) {
        LPWSTR buffer = text.GetBuffer(static_cast<int>(len));
        ::SendMessageW(control, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(buffer));
        text.ReleaseBuffer(static_cast<int>(len));
      }
    }
  }
  return text;
}
}  // namespace

// Loading matches by prefix: a value of "Re" can select "Red", and the next save then stores
// "Red". Use the Exact form where that matters.
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
  HWND control = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    value = ComboText(control);
  } else if (::SendMessageW(control, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(value.GetString())) == CB_ERR) {
    // No item starts with it: the edit part gets the text (a list ignores it).
    SetText(control, value.GetString());
  }
}

void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
  HWND control = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    value = ComboText(control);
    return;
  }
  // Compares whole strings without regard to case, and only finds the item; selecting it is a
  // separate step. Starting at -1 searches from the first item.
  LRESULT found = ::SendMessageW(control, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(value.GetString()));
  if (found != CB_ERR)
    ::SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
  else
    SetText(control, value.GetString());
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
  HWND control = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    index = static_cast<int>(::SendMessageW(control, LB_GETCURSEL, 0, 0));
  else
    ::SendMessageW(control, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

namespace {
void ListSelectionText(HWND control, CString& value) {
  // Emptied before the lookups, so no selection and a failed length query both leave an empty
  // string rather than the old text.
  value.Empty();
  LRESULT sel = ::SendMessageW(control, LB_GETCURSEL, 0, 0);
  if (sel == LB_ERR) return;
  LRESULT len = ::SendMessageW(control, LB_GETTEXTLEN, static_cast<WPARAM>(sel), 0);
  if (len <= 0) return;
  LPWSTR buffer = value.GetBuffer(static_cast<int>(len));
  ::SendMessageW(control, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(buffer));
  value.ReleaseBuffer(static_cast<int>(len));
}
}  // namespace

// A list has no field for free text, so a value without a matching item clears the selection, and
// saving then gives an empty string.
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value) {
  HWND control = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    ListSelectionText(control, value);
  } else if (::SendMessageW(control, LB_SELECTSTRING, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(value.GetString())) == LB_ERR) {
    ::SendMessageW(control, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }
}

void DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
  HWND control = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    ListSelectionText(control, value);
    return;
  }
  LRESULT found = ::SendMessageW(control, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(value.GetString()));
  ::SendMessageW(control, LB_SETCURSEL, static_cast<WPARAM>(found == LB_ERR ? -1 : found), 0);
}

// The position is held within the bar's range, so the range has to be set before the first loading
// exchange.
void DDX_Scroll(CDataExchange* pDX, int nIDC, int& value) {
  HWND control = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = ::GetScrollPos(control, SB_CTL);
  else
    ::SetScrollPos(control, SB_CTL, value, TRUE);
}

void DDX_Slider(CDataExchange* pDX, int nIDC, int& value) {
  // The trackbar's TBM_GETPOS (WM_USER) and TBM_SETPOS (WM_USER + 5).
  HWND control = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = static_cast<int>(::SendMessageW(control, WM_USER, 0, 0));
  else
    ::SendMessageW(control, WM_USER + 5, TRUE, value);
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // An exchange runs many times but attaches once, in either direction. On this early return
  // PrepareCtrl is not called, so the last control stays the one of an earlier DDX_ call.
  if (rControl.m_hWnd != nullptr) return;  // attached by an earlier exchange
  HWND control = pDX->PrepareCtrl(nIDC);
  if (!rControl.SubclassWindow(control)) AfxThrowNotSupportedException();
}

// ---- DDV ----

namespace {
// Both limits are allowed values. fmt has to suit T, as the limits pass through a variable
// argument list; real adds the digits argument that "%.*g" expects before the number.
template <class T>
void CheckRange(CDataExchange* pDX, T value, T minVal, T maxVal, const wchar_t* fmt, bool real, int digits = DBL_DIG) {
  if (!pDX->m_bSaveAndValidate) return;  // the members' first values are not checked
  if (!(value < minVal || value > maxVal)) return;
  CString low, high;
  if (real) {
    low.Format(fmt, digits, static_cast<double>(minVal));
    high.Format(fmt, digits, static_cast<double>(maxVal));
  } else {
    low.Format(fmt, minVal);
    high.Format(fmt, maxVal);
  }
  // For 1 to 10 and an input of 11, the limits are formatted as "1" and "10" and put into the
  // prompt, then FailWith throws.
  FailWith(pDX, Insert(real ? AFX_IDP_PARSE_REAL_RANGE_TEXT : AFX_IDP_PARSE_INT_RANGE_TEXT, low.GetString(),
                       high.GetString())
                    .GetString());
}
}  // namespace

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
  CheckRange(pDX, value, minVal, maxVal, L"%d", false);
}
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
  CheckRange(pDX, value, minVal, maxVal, L"%u", false);
}
void DDV_MinMaxLong(CDataExchange* pDX, LONG value, LONG minVal, LONG maxVal) {
  CheckRange(pDX, value, minVal, maxVal, L"%d", false);
}
void DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal) {
  CheckRange(pDX, value, minVal, maxVal, L"%u", false);
}
void DDV_MinMaxLongLong(CDataExchange* pDX, LONGLONG value, LONGLONG minVal, LONGLONG maxVal) {
  CheckRange(pDX, static_cast<long long>(value), static_cast<long long>(minVal), static_cast<long long>(maxVal),
             L"%lld", false);
}
void DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal) {
  // The explicit int widens the bytes so that they match "%d" and are compared as numbers;
  // DDV_MinMaxShort does the same.
  CheckRange<int>(pDX, value, minVal, maxVal, L"%d", false);
}
void DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal) {
  CheckRange<int>(pDX, value, minVal, maxVal, L"%d", false);
}
void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal) {
  CheckRange(pDX, value, minVal, maxVal, L"%.*g", true);
}
void DDV_MinMaxFloat(CDataExchange* pDX, const float& value, float minVal, float maxVal) {
  // Widening float to double is exact, so the comparison is unchanged; FLT_DIG keeps the digits
  // that widening adds out of the message.
  CheckRange<double>(pDX, value, minVal, maxVal, L"%.*g", true, FLT_DIG);
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
  // When loading, the edit is told the limit so that excess typing is stopped early. This needs
  // the preceding DDX_ call to have used PrepareEditCtrl; after DDX_CBString, for example, no
  // limit is sent.
  if (!pDX->m_bSaveAndValidate) {
    if (pDX->m_bEditLastControl && pDX->m_idLastControl != nullptr)
      ::SendMessageW(pDX->m_idLastControl, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
    return;
  }
  // Exactly nChars characters still pass. This test also catches text that got past the edit's
  // limit, which does not apply to text set by the program.
  if (value.GetLength() <= nChars) return;
  CString count;
  count.Format(L"%d", nChars);
  FailWith(pDX, Insert(AFX_IDP_PARSE_STRING_SIZE_TEXT, count.GetString()).GetString());
}
