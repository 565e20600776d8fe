#pragma once
// The files a drop on a navigator node carries: a record per file path of
// the data: the library's record of a file it knows, else read from its
// file (with its tags) when it can be, else typed by its name.

#include "platform/win32/base/Types.h"

class CFileInfoArray;
class CWnd;
struct IDataObject;

namespace navigator_detail {

// False when the data carries no file path.
bool CollectDroppedFiles(IDataObject* data, CFileInfoArray& records);
// The files on the clipboard: those of the file paths it carries (what a
// file list's Ctrl+C puts there), else the entries a playlist copied.
// False when it holds neither.
bool ReadClipboardFiles(CWnd* window, CFileInfoArray& records);
// Whether a record of the media class (1 audio, 4 video...) is among them.
bool HasMediaClass(CFileInfoArray& records, int mediaClass);

}  // namespace navigator_detail
