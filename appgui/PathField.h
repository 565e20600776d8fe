#pragma once
// Fields that take a folder or a file. Paths are shown in the program's
// form ("Z:\home\anna\Musik"); a person may also type the host form
// ("/home/anna/Musik", "~/Musik"), which such a field takes in the
// program's form.

#include "foundation/OvString.h"
#include "platform/mfc/AfxWin.h"

class CDataExchange;

// The program's form of a typed path: the host forms are converted, any
// other text is returned as it stands.
OvOSAL::OvString TypedPath(const wchar_t* typed);

// The data exchange of such a field: as DDX_Text; on reading, a path typed
// in the host form is taken in the program's form, which the field then
// shows as well.
void DDX_PathText(CDataExchange* pDX, int nIDC, CString& value);
