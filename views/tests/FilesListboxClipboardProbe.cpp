/*
 * Reads the clipboard once into a plain struct and leaves the defaults in place when nothing is
 * offered, so tests can compare paths and records without the drag-and-drop types.
 */
#include "views/tests/FilesListboxClipboardProbe.h"

#include "appgui/OvDragDrop.h"
#include "media/FileInfo.h"

namespace fileslist_test {

ClipboardContents ReadClipboard() {
  ClipboardContents out;
  COvDataObject reader;
  out.offered = reader.ReadClipboard() != FALSE;
  if (!out.offered) return out;
  out.fromThisProcess = reader.IsFromThisProcess();
  COvDataSourceProvider* provider = nullptr;
  // A source counts when the call succeeds and also yields a pointer.
  out.hasSource = reader.GetSourceProvider(&provider) && provider != nullptr;
  out.paths = reader.GetFilePaths();
  out.effect = reader.GetPreferredDropEffect();
  for (const COvElementPtr& element : reader.GetElements())
    if (CFileInfo* record = element->GetValueAs<CFileInfo>())
      out.recordPaths.emplace_back(static_cast<const wchar_t*>(record->GetPath().ToString()));
  return out;
}

}  // namespace fileslist_test
