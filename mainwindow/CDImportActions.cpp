#include "mainwindow/CDImportActions.h"

#include "conversion/ConversionManager.h"
#include "disc/AudioCDConvertDlg.h"
#include "disc/CDTrackReader.h"
#include "images/PhotoPrint.h"
#include "mainwindow/JorvoMainSeams.h"
#include "mainwindow/RaradaDoDlg.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "recording/RegionFileDlg.h"

namespace {

class CProgramFileActions final : public IJorvoFileActions {
 public:
  bool AddToLibrary(CFileInfo&, DWORD) override { return false; }
  DWORD GetGlobalScanFlags(bool& sharedContext) override {
    sharedContext = false;
    return 0;
  }

  int RunCDImportDialog(CCDImportRun& run, CFileInfoArray& tracks) override {
    CAudioCDConvertDlg dialog(CRaradaDoDlg::GetMainDlg());
    if (run.drive >= 0 && run.drive <= 25) {
      OvOSAL::OvString root;
      root.Format(L"%c:\\", static_cast<wchar_t>(L'A' + run.drive));
      dialog.SetRequestedDrive(root);
    }
    // A further disc of a set keeps the set's album and folder.
    if (run.furtherDisc) {
      dialog.SetAudiobook(TRUE);
      dialog.SetAlbumInfo(&m_SetAlbum);
      if (!run.previousDestination.IsEmpty()) dialog.SetDestination(OvOSAL::OvPath(run.previousDestination));
    }
    if (dialog.DoModal() != IDOK) return IDCANCEL;
    if (!dialog.GetTracks(tracks) || !dialog.GetDestination(run.destination)) return IDCANCEL;
    run.discSet = dialog.IsAudiobook() != FALSE;
    m_SetAlbum = CFileInfo();
    dialog.GetAlbumInfo(m_SetAlbum);
    return IDOK;
  }

  bool ConvertTracks(CFileInfoArray& tracks, const CCDConversion& conversion, CFileInfoArray& converted) override {
    return cdimport::ConvertTracks(tracks, static_cast<const wchar_t*>(conversion.destination),
                                   static_cast<const wchar_t*>(conversion.fileNameMask), converted, nullptr);
  }
  void RememberConversionDestination(const wchar_t* folder) override {
    if (folder != nullptr && *folder != 0) CConversionManager::SetConversionPath(folder);
  }
  void ReleaseDeviceDrive(int) override {}
  bool ImportFilesToFolder(CFileInfoArray&, OvOSAL::OvString&) override { return false; }
  bool SendToDevice(CFileInfoArray&) override { return false; }
  bool RefreshDrive(int) override { return false; }
  // The region editor over the recording, the given region selected.
  bool EditRegions(CFileInfo& record, int region) override {
    CRegionFileDlg dialog(&record, region, CRaradaDoDlg::GetMainDlg());
    return dialog.DoModal() == IDOK;
  }
  bool ShowPicture(CFileInfo&) override { return false; }
  bool RefreshRecord(CFileInfo&) override { return false; }
  bool StartLoudnessScan(CFileInfo&, int, HANDLE) override { return false; }
  bool MeasureLoudness(CFileInfo&) override { return false; }
  void StoreLoudness(const CFileInfo&) override {}
  bool PrintPhotos(CFileInfoArray&) override { return false; }
  // A new print-job manager per command; the dialog tells the user when the
  // print fails.
  bool PrintCover(CFileInfoArray& files) override {
    CPhotoPrint job;
    job.PrintWithDialog(files, 0, CRaradaDoDlg::GetMainDlg());
    return true;
  }

 private:
  CFileInfo m_SetAlbum;
};

}  // namespace

IJorvoFileActions* ProgramFileActions() {
  static CProgramFileActions actions;
  return &actions;
}
