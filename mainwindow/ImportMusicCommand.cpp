#include "mainwindow/ImportMusicCommand.h"

#include "appgui/ChooseFolderDlg.h"
#include "mainwindow/RaradaDoDlg.h"
#include "scanning/LibraryScanStart.h"
#include "scanning/MediaScanEngine.h"

void RunImportMusicCommand(CRaradaDoDlg& window) {
  // Sub-folders are offered ticked, as the last choice had them.
  const int subfolders = (CMediaScanEngine2::GetLastScanFlags() & CMediaScanMessage2::soRecursive) ? 1 : 0;
  CChooseFolderImportDlg chooser(subfolders, &window);
  if (chooser.DoModal() != IDOK) return;
  SLibraryScanChoice choice;
  choice.folder = chooser.GetFolder().ToString();
  choice.includeSubfolders = chooser.GetSubfolderResult();
  choice.measureLoudness = (CMediaScanEngine2::GetLastScanFlags() & CMediaScanMessage2::soLoudness) != 0;
  QueueLibraryFolderScan(choice);
}
