#pragma once
// Shared between the dialog manager's files.

#include <string>

#include "platform/win32/dialogs/Dialogs.h"

namespace sonvera::win32::dialogs {

// Focus to a control of the dialog with the default push button rule;
// selectAll selects an edit's text as Tab does.
void SetFocusInDialog(HWND dialog, HWND control, bool selectAll);
// The default frame for a focus that moved some other way (a click).
void UpdateDefaultButton(HWND dialog, HWND focus);
// The average character width and height of a font as dialog units use them.
void MeasureFont(HFONT font, int* cx, int* cy);
// Hides an ended modal dialog: what its run disabled is enabled first (once)
// and takes the activation when the dialog had it.
void HideEndedModal(HWND dialog);
// TRUE once EndDialog was called for the dialog, with its result.
bool DialogEnded(HWND dialog, INT_PTR* result);
HFONT CreateDialogFont(const std::wstring& face, int pointSize, int weight, bool italic, int charset);

}  // namespace sonvera::win32::dialogs
