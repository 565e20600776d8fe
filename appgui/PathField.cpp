/*
 * Converts typed paths through the platform layer and hooks that into dialog data exchange, so
 * that value and field both end up with the converted text.
 */
#include "appgui/PathField.h"

#include "platform/mfc/DataExchange.h"
#include "platform/win32/files/TypedPath.h"

using OvOSAL::OvString;

OvString TypedPath(const wchar_t* typed) {
  if (typed == nullptr) return OvString();
  return OvString(sonvera::win32::TypedPathToWindows(typed).c_str());
}

void DDX_PathText(CDataExchange* pDX, int nIDC, CString& value) {
  DDX_Text(pDX, nIDC, value);
  if (!pDX->m_bSaveAndValidate) return;
  const OvString mapped = TypedPath(value);
  // Text that needed no conversion leaves the field untouched.
  if (mapped == static_cast<const wchar_t*>(value)) return;
  value = static_cast<const wchar_t*>(mapped);
  if (HWND field = ::GetDlgItem(pDX->m_pDlgWnd->GetSafeHwnd(), nIDC)) ::SetWindowTextW(field, value);
}
