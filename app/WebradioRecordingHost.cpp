/*
 * Receives finished recordings from CJobWebRadio through a sink function, has COrvelFM fill the
 * file's record, stores the source in the database and then posts the file change.
 */
#include "app/WebradioRecordingHost.h"

#include <string>

#include "database/Write.h"
#include "mainwindow/RaradaDoDlg.h"
#include "media/FileInfo.h"
#include "scanning/OrvelFM.h"
#include "webradio/recording/JobWebRadio.h"

namespace {

void TakeRecording(const std::wstring& path, int targetFormat, const std::wstring& targetText, bool) {
  if (path.empty()) return;
  // The file's row, stored by the central lookup.
  CFileInfo record;
  COrvelFM* fm = COrvelFM::GetInstance();
  // A zero format or an unfilled record skips the source, but the change is still posted below.
  if (fm != nullptr && fm->GetFileInfo(path.c_str(), record, 0, nullptr, 1, 1) == COrvelFM::eInfoFilled &&
      targetFormat != 0) {
    ovdba::IOVDBWrite* write = nullptr;
    if (ovdba::IOVDBWrite::Construct(&write) == 0 && write != nullptr) {
      if (write->SetPath(path.c_str()) == 0 && write->SetSource(targetFormat, targetText.c_str()) == 0)
        write->Execute();
      // Released even when a setter failed and Execute was skipped.
      write->Release();
    }
  }
  CRaradaDoDlg::PostFileChange(nullptr, path.c_str(), 0);
}

}  // namespace

void InstallWebradioRecordingHost() { CJobWebRadio::SetRecordingSink(&TakeRecording); }
void RemoveWebradioRecordingHost() { CJobWebRadio::SetRecordingSink(nullptr); }
