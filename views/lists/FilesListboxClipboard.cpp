/*
 * Copies file records into a data source for the clipboard and wraps an already filled source for
 * a drag. For the clipboard the source is created, filled, given its drop effect, placed and then
 * released, in that order.
 */
#include "views/lists/FilesListboxClipboard.h"

#include <string>

#include "appgui/OvDragDrop.h"
#include "appgui/OvDropTarget.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"

namespace views_lists_detail {

namespace {

void AddFiles(COvDataSource& source, const CFileInfoArray& files) {
  for (int i = 0; i < files.GetCount(); ++i) {
    const CFileInfo* record = files.GetAt(i);
    const std::wstring path = static_cast<const wchar_t*>(record->GetPath().ToString());
    source.AddFileElement(new CFileInfo(record), path, i);
  }
}

}  // namespace

// The header only declares this type. It is completed here beside its deleter and its maker,
// because deleting through the pointer needs the full type, and users of the header can then hold
// the provider without the drag-and-drop headers.
class CClipboardProvider : public COvDataSourceProvider {};

void CClipboardProviderDeleter::operator()(CClipboardProvider* provider) const { delete provider; }

std::unique_ptr<CClipboardProvider, CClipboardProviderDeleter> MakeClipboardProvider() {
  return std::unique_ptr<CClipboardProvider, CClipboardProviderDeleter>(new CClipboardProvider);
}

bool PutOnClipboard(CClipboardProvider& provider, const CFileInfoArray& files, DWORD effect) {
  if (files.GetCount() == 0) return false;
  auto* source = new COvDataSource(&provider, L"Files");
  AddFiles(*source, files);
  source->SetPreferredDropEffect(effect);
  source->CopyToClipboard();
  // A clipboard that could not be taken is not reported as filled.
  const bool placed = COleDataSource::GetClipboardOwner() == source;
  source->ExternalRelease();  // the clipboard keeps it
  return placed;
}

COvDataObject_Jorvo* MakeDragData(COvDataSource* source) { return new COvSourceDragData_Jorvo(source); }

}  // namespace views_lists_detail
