#pragma once
// Shared between the dialog classes' files.

#include <functional>

#include "platform/mfc/Wnd.h"

class CDialog;

namespace sonvera::mfc::detail {

// The framework's modal loop for any window: TRUE when continueModal()
// turned false, FALSE when WM_QUIT came (it is posted again).
BOOL ModalLoop(CWnd* wnd, DWORD dwFlags, const std::function<BOOL()>& continueModal);
// The dialog the next window made with AfxDlgProc on this thread belongs to.
void SetDialogInit(CDialog* dialog);
// A resource of AfxGetResourceHandle(), else of the program.
const void* FindFrameworkResource(LPCTSTR name, LPCWSTR type, HINSTANCE* found, DWORD* size);

}  // namespace sonvera::mfc::detail
