#include "media/LibraryRowRecord.h"

#include "database/ColumnIds.h"
#include "database/DataSet.h"
#include "database/Errors.h"
#include "media/FileInfo.h"
#include "media/detail/OrvelFM.h"

namespace {

FILETIME ToFileTime(LONGLONG value) {
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(static_cast<ULONGLONG>(value));
  time.dwHighDateTime = static_cast<DWORD>(static_cast<ULONGLONG>(value) >> 32);
  return time;
}

const wchar_t* Text(const CString& text) { return static_cast<const wchar_t*>(text); }

}  // namespace

ovdba::TOVDBColumnsOfInterest LibraryRowRecordColumns() {
  using namespace ovdba;
  TOVDBColumnsOfInterest columns;
  // The path (its volume's location, serial and drive, and the volume id a
  // row of a volume not mounted keeps) and the record's values.
  for (int column : {ovdbciFileID, ovdbciFilename, ovdbciDirectory, ovdbciDrive, ovdbciLocation, ovdbciVolumeSerial,
                     ovdbciRefVolumeID, ovdbciFilesize, ovdbciLastWriteTime, ovdbciCreationTime, ovdbciTitle,
                     ovdbciArtist, ovdbciAlbum, ovdbciGenre, ovdbciComment, ovdbciTrackNr, ovdbciUsageCounter,
                     ovdbciUserRating, ovdbciStreamlen, ovdbciInMarker, ovdbciOutMarker, ovdbciFileFlags,
                     ovdbciStreamFlags})
    columns.set(static_cast<size_t>(column));
  return columns;
}

bool FillFileInfoFromLibraryRow(ovdba::IOVDBDataSet& row, CFileInfo& record, DWORD hiddenFlags) {
  int id = 0;
  if (row.GetFileID(id) != 0) return false;
  record.Clear();
  OvOSAL::OvPath path;
  const HRESULT found = row.GetFullPath(path);
  if (found == 0) {
    record.SetPath(path);
  } else {
    CString directory, name;
    row.GetDirectory(directory);
    row.GetFilename(name);
    OvOSAL::OvString text(Text(directory));
    text += Text(name);
    if (found == ovdba::OVDB_E_VOLUME_ABSENT) {
      // A row whose volume is not mounted: its folder and name under the
      // root "*:", which names no drive, so that the current drive never
      // stands in for the missing volume; the record is offline and keeps
      // the library's volume id.
      text = OvOSAL::OvString(L"*:") + text;
      record.SetOffline(true);
      int volume = 0;
      if (row.GetVolumeID(volume) == 0) record.SetLibraryVolumeId(static_cast<DWORD>(volume));
    }
    record.SetPathText(text);
  }
  record.SetName(record.GetPath().GetFileNameAndExt());
  media_detail::COrvelFM::GetInstance().UpdateFileType(record);
  record.SetFileID(id);
  LONGLONG value = 0;
  if (row.GetFilesize(value) == 0) record.SetFileSize(static_cast<ULONGLONG>(value));
  if (row.GetLastWriteTime(value) == 0) record.SetModified(ToFileTime(value));
  if (row.GetCreationTime(value) == 0 && value != 0) record.SetCreated(ToFileTime(value));
  CString text;
  if (row.GetTitle(text) == 0 && !text.IsEmpty()) record.SetTitle(Text(text));
  if (row.GetArtist(text) == 0 && !text.IsEmpty()) record.SetArtist(Text(text));
  if (row.GetAlbum(text) == 0 && !text.IsEmpty()) record.SetAlbum(Text(text));
  if (row.GetGenre(text) == 0 && !text.IsEmpty()) record.SetGenre(Text(text));
  if (row.GetComment(text) == 0 && !text.IsEmpty()) record.SetComment(Text(text));
  int16_t track = 0;
  if (row.GetTrackNr(track) == 0 && track > 0) record.SetTrackNumber(track);
  int plays = 0;
  if (row.GetUsageCounter(plays) == 0) record.SetPlayCount(plays);
  BYTE rating = 0;
  if (row.GetUserRating(rating) == 0 && rating != 0) record.GetRating().SetStars((rating + 50) / 51);  // 1..51 one star
  if (row.GetStreamlen(value) == 0) record.SetStreamLength(value);
  if (row.GetInMarker(value) == 0 && value > 0) record.SetInMarker(value);
  if (row.GetOutMarker(value) == 0 && value > 0) record.SetOutMarker(value);
  DWORD flags = 0;
  if (row.GetFileFlags(flags) == 0) record.SetHidden((flags & hiddenFlags) != 0);
  flags = 0;
  if (row.GetStreamFlags(flags) == 0) record.SetAnalysisState((flags & 1) != 0 ? 2 : 1);
  record.SetExists(true);
  return true;
}
