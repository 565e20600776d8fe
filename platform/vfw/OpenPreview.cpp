// The open dialog for video files: the common file open dialog.

#include "platform/vfw/Vfw.h"

BOOL GetOpenFileNamePreviewW(LPOPENFILENAMEW ofn) { return GetOpenFileNameW(ofn); }
