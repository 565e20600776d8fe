#pragma once
// The clipboard side of the file lists: the selection's records go onto
// the clipboard as the program's data source (the file list, the first
// file name, the preferred drop effect and the program's own records of
// the source and its elements), with the list's provider recorded as the
// clipboard's source.
//
// Kept apart from the list headers: the drag-and-drop layer declares its
// own provider base under the name the list-box base uses for its own.

#include <memory>

#include "platform/win32/base/Types.h"

class CFileInfoArray;
class COvDataObject_Jorvo;
class COvDataSource;

namespace views_lists_detail {

class CClipboardProvider;
struct CClipboardProviderDeleter {
  void operator()(CClipboardProvider* provider) const;
};

// The provider a list keeps for the data it puts on the clipboard; the
// clipboard is emptied when it goes while its data is there.
std::unique_ptr<CClipboardProvider, CClipboardProviderDeleter> MakeClipboardProvider();
// Copies of the records become the source's elements; `effect` 1 copy, 2
// move. False when there is nothing to put there.
bool PutOnClipboard(CClipboardProvider& provider, const CFileInfoArray& files, DWORD effect);

// The program's data object of a drag over the filled data source (which
// it keeps counted and renders from when a receiver asks).
COvDataObject_Jorvo* MakeDragData(COvDataSource* source);

}  // namespace views_lists_detail
