#pragma once
// Dialog data exchange and validation. A dialog's DoDataExchange calls the
// DDX_ functions for its controls and the DDV_ functions right after the
// DDX_ call they check. With m_bSaveAndValidate the controls' values go
// into the members; a value that cannot be read or is out of range shows a
// message box (AfxMessageBox, MB_ICONEXCLAMATION), puts the focus on the
// control (an edit's text selected) and throws CUserException*, which
// UpdateData catches: the member keeps its value.

#include "platform/mfc/Exceptions.h"
#include "platform/mfc/OleDateTime.h"
#include "platform/mfc/String.h"
#include "platform/mfc/Wnd.h"

// An exception the framework throws after it has told the user already.
class CUserException : public CSimpleException {
 public:
  DECLARE_DYNAMIC(CUserException)
  using CSimpleException::CSimpleException;
};
[[noreturn]] void AfxThrowUserException();

class CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  HWND m_idLastControl = nullptr;  // the control Fail focuses
  BOOL m_bEditLastControl = FALSE;

  // The control's handle (remembered for Fail); a missing control ends the
  // exchange with CNotSupportedException* (a template/code mismatch).
  HWND PrepareCtrl(int nIDC);
  HWND PrepareEditCtrl(int nIDC);
  // Focuses the last prepared control and throws CUserException*.
  [[noreturn]] void Fail();
};

// The prompts (German, as the program shows them). %1 and %2 are replaced.
#define AFX_IDP_PARSE_INT_TEXT L"Geben Sie eine ganze Zahl ein."
#define AFX_IDP_PARSE_REAL_TEXT L"Geben Sie eine Zahl ein."
#define AFX_IDP_PARSE_INT_RANGE_TEXT L"Geben Sie eine ganze Zahl zwischen %1 und %2 ein."
#define AFX_IDP_PARSE_REAL_RANGE_TEXT L"Geben Sie eine Zahl zwischen %1 und %2 ein."
#define AFX_IDP_PARSE_STRING_SIZE_TEXT L"Geben Sie nicht mehr als %1 Zeichen ein."
#define AFX_IDP_PARSE_RADIO_BUTTON_TEXT L"Wählen Sie eine der Optionen aus."
#define AFX_IDP_PARSE_BYTE_TEXT L"Geben Sie eine ganze Zahl zwischen 0 und 255 ein."
#define AFX_IDP_PARSE_UINT_TEXT L"Geben Sie eine positive ganze Zahl ein."
#define AFX_IDP_PARSE_DATETIME_TEXT L"Geben Sie ein Datum und/oder eine Uhrzeit ein."

// Text fields (edit controls and anything with a window text). LONG is int
// and DWORD is UINT here, so their forms are the int and UINT ones.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, LONGLONG& value);
void DDX_Text(CDataExchange* pDX, int nIDC, ULONGLONG& value);
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value);
void DDX_Text(CDataExchange* pDX, int nIDC, short& value);
void DDX_Text(CDataExchange* pDX, int nIDC, float& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
void DDX_Text(CDataExchange* pDX, int nIDC, COleDateTime& value);
void DDX_Text(CDataExchange* pDX, int nIDC, LPTSTR value, int nMaxLen);

// Buttons, lists, scroll bars and trackbars.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// value: index of the checked button of the group starting at nIDC, -1 for none.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value);
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Scroll(CDataExchange* pDX, int nIDC, int& value);
void DDX_Slider(CDataExchange* pDX, int nIDC, int& value);
// Subclasses the control with rControl once (when it has no window yet).
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

// Validation (only while saving; checks the last DDX_Text control).
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
void DDV_MinMaxLong(CDataExchange* pDX, LONG value, LONG minVal, LONG maxVal);
void DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal);
void DDV_MinMaxLongLong(CDataExchange* pDX, LONGLONG value, LONGLONG minVal, LONGLONG maxVal);
void DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal);
void DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal);
void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal);
void DDV_MinMaxFloat(CDataExchange* pDX, const float& value, float minVal, float maxVal);
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
// While loading, also limits the edit's text (EM_LIMITTEXT), as the framework does.
