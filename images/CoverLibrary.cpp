/*
 * Reads and changes the cover fields of library rows through the database handler. Both row
 * readers ask for the same small column set and pass the result to one function that fills
 * SCoverRow. The folder snapshot uses that function too, adding cover ids to the ordinary file
 * records. Database calls here report success as 0, apart from the handler's own true or false.
 */
#include "images/CoverLibrary.h"

#include "database/ColumnIds.h"
#include "database/DataSet.h"
#include "database/Read.h"
#include "database/Write.h"
#include "maintenance/DatabaseHandler.h"

using ovdba::TOVDBPtr;

namespace {

// Holds the columns that FillRow reads; a new field there needs its column here. The set is built
// once, on the first call.
const ovdba::TOVDBColumnsOfInterest& CoverColumns() {
  static const ovdba::TOVDBColumnsOfInterest columns = [] {
    ovdba::TOVDBColumnsOfInterest set;
    for (int id : {ovdba::ovdbciFileID, ovdba::ovdbciFileFlags, ovdba::ovdbciFACFlags, ovdba::ovdbciCoverArtID})
      set.set(static_cast<size_t>(id));
    return set;
  }();
  return columns;
}

bool FillRow(ovdba::IOVDBDataSet& data, covers::SCoverRow& row) {
  row = covers::SCoverRow();
  // Only the file id is required; a row without it is refused, while missing search flags or cover
  // id leave the row valid.
  if (data.GetFileID(row.fileId) != 0) return false;
  data.GetFileFlags(row.fileFlags);
  // Tells flags that are really 0 from flags that could not be read.
  row.facKnown = data.GetFACFlags(row.facFlags) == 0;
  int id = 0;
  BOOL album = FALSE;
  // An empty album cover column reads as a failure: no cover id.
  if (data.GetCoverArtID(id, &album) == 0 && id > 0) {
    row.coverId = id;
    row.fromAlbum = album != FALSE;
  }
  return true;
}

}  // namespace

bool covers::CoverLibraryOpen() { return CDatabaseHandler::GetInstance().IsOpen(); }

bool covers::ReadCoverRow(const CFileInfo& record, SCoverRow& row) {
  row = SCoverRow();
  if (!CoverLibraryOpen()) return false;
  TOVDBPtr<ovdba::IOVDBDataSet> data;
  if (!CDatabaseHandler::GetInstance().ReadRecord(record, data, CoverColumns()) || !data) return false;
  return FillRow(*data, row);
}

bool covers::ReadCoverRowById(int fileId, SCoverRow& row) {
  row = SCoverRow();
  if (fileId <= 0 || !CoverLibraryOpen()) return false;
  TOVDBPtr<ovdba::IOVDBDataSet> data;
  if (!CDatabaseHandler::GetInstance().ReadRecordById(fileId, data, CoverColumns()) || !data) return false;
  return FillRow(*data, row);
}

// Zero masks are skipped. The changes are only collected until Execute runs them, and Commit must
// follow before success is reported.
bool covers::ChangeCoverFlags(int fileId, DWORD addFile, DWORD removeFile, DWORD addFac, DWORD removeFac) {
  if (fileId <= 0 || !CoverLibraryOpen()) return false;
  TOVDBPtr<ovdba::IOVDBWrite> write;
  if (ovdba::IOVDBWrite::Construct(&write) != 0 || !write) return false;
  write->SetFileID(fileId);
  if (addFile != 0) write->AddFileFlags(addFile);
  if (removeFile != 0) write->RemoveFileFlags(removeFile);
  if (addFac != 0) write->AddFACFlags(addFac);
  if (removeFac != 0) write->RemoveFACFlags(removeFac);
  if (write->Execute() != 0) return false;
  const HRESULT committed = write->Commit();
  return committed == 0 || committed == 3;  // 3: the update needed no transaction of its own
}

CFileInfo* CDBDirInfosWithCover::CreateRecord(ovdba::IOVDBDataSet& row) {
  auto* record = new CFileInfoCoverArt();
  if (!CDatabaseHandler::FillFileInfo(*record, row)) {
    // No record is handed out on failure, so it is freed here; otherwise the caller receives the
    // new object.
    delete record;
    return nullptr;
  }
  covers::SCoverRow cover;
  // If the cover fields cannot be read, the record is still returned, with no cover id.
  if (FillRow(row, cover)) {
    record->m_hasCoverId = cover.coverId > 0;
    record->m_coverId = cover.coverId;
    // Unknown flags are stored as 0, so IsCoverSearchDone answers false for them.
    record->m_facFlags = cover.facKnown ? cover.facFlags : 0;
  }
  return record;
}

bool CDBDirInfosWithCover::SetColumns(ovdba::IOVDBRead& read) {
  // The two sets are joined because CreateRecord needs the file columns for FillFileInfo and the
  // cover columns for FillRow.
  return read.AddColumnOfInterest(CDatabaseHandler::GetFileColumns() | CoverColumns(), FALSE) >= 0;
}
