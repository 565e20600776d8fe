/*
 * Turns the file paths of an OLE data object into media records appended to the caller's array.
 * The clipboard reader tries that route first and falls back on the application's own clipboard
 * entries.
 */
#include "navigation/navigator/detail/DroppedFiles.h"

#include "appgui/ClipboardManager.h"
#include "appgui/OvDragDrop.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/detail/OrvelFM.h"

namespace navigator_detail {

bool CollectDroppedFiles(IDataObject* data, CFileInfoArray& records) {
  if (data == nullptr) return false;
  COvDataObject object(data);
  for (const std::wstring& path : object.GetFilePaths()) {
    auto* record = new CFileInfo();
    // This reference keeps the record alive through the lookup and Add; the Release below gives
    // back only this one.
    record->AddRef();
    // The library's record of a file it knows, else the file's tags.
    if (!media_detail::COrvelFM::GetInstance().GetFileInfoWithLength(OvOSAL::OvPath(path.c_str()), *record)) {
      record->SetPathText(path.c_str());
      media_detail::COrvelFM::GetInstance().UpdateFileType(*record);
    }
    records.Add(record);
    record->Release();
  }
  // Counts the whole array, which is not cleared here, so the answer describes this data only if
  // the array came in empty.
  return records.GetCount() > 0;
}

bool ReadClipboardFiles(CWnd* window, CFileInfoArray& records) {
  {
    // The inner block ends the OLE attachment before the second reader runs.
    COleDataObject clipboard;
    if (clipboard.AttachClipboard())
      if (IDataObject* data = clipboard.GetIDataObject(FALSE); data != nullptr && CollectDroppedFiles(data, records))
        return true;
  }
  CClipboardManager entries;
  entries.ReadClipboard(window);
  for (int i = 0; i < entries.GetCount(); ++i)
    if (CClipboardItem* item = entries.GetItem(i))
      if (CFileInfo* record = item->GetFileInfo()) records.Add(record);
  return records.GetCount() > 0;
}

bool HasMediaClass(CFileInfoArray& records, int mediaClass) {
  for (int i = 0; i < records.GetCount(); ++i)
    if (records.GetAt(i) != nullptr && records.GetAt(i)->GetMediaClass() == mediaClass) return true;
  return false;
}

}  // namespace navigator_detail
