/*
 * Opens the media library once per run on top of the ovdba engine, turns its rows into CFileInfo
 * records and writes directory flags and favourites back. A read goes from a condition through
 * FetchFirst to one row, which FillFileInfo copies into the record. The open state is m_bOpen, set
 * under m_openLock, together with the engine's access map; both must be there for the library to
 * count as open. The reading methods do not open the library themselves, so EnsureOpen or Open has
 * to come first; SetDirectoryFlag calls EnsureOpen on its own. InstallDatabaseHandler connects the
 * handler to the rest of the program, and RemoveDatabaseHandler undoes that.
 */
#include "maintenance/DatabaseHandler.h"

#include <atomic>
#include <initializer_list>
#include <vector>

#include "config/ConfigurationManager.h"
#include "config/SettingsLibrary.h"
#include "database/ColumnIds.h"
#include "database/DBAccessMap.h"
#include "database/Directory.h"
#include "database/Write.h"
#include "database/EngineLog.h"
#include "database/Errors.h"
#include "database/FavouriteSongEntry.h"
#include "database/Read.h"
#include "foundation/OvPath.h"
#include "appgui/InformationDlg.h"
#include "maintenance/DBErrorWizardDlg.h"
#include "media/FileInfo.h"
#include "media/detail/OrvelFM.h"
#include "scanning/LibraryExtensions.h"
#include "scanning/OrvelFM.h"

using namespace ovdba;
using OvOSAL::OvString;

namespace {

// Null means that nobody listens; each place that calls one of these tests it first.
CDatabaseHandler::OpenFailureReport g_openFailureReport = nullptr;
CDatabaseHandler::RestoredNotice g_restoredNotice = nullptr;
CDatabaseHandler::FileChangeNotice g_fileChangeNotice = nullptr;
// Atomic because it is set and read without m_openLock.
std::atomic<bool> g_programClosing{false};

// A column id is used directly as the index of its bit in the set.
TOVDBColumnsOfInterest ColumnsOf(std::initializer_list<int> ids) {
  TOVDBColumnsOfInterest columns;
  for (int id : ids) columns.set(static_cast<size_t>(id));
  return columns;
}

// The function-local static is built at the first call, and C++ guarantees that this happens once
// even with several threads.
const TOVDBColumnsOfInterest& LocationColumns() {
  static const TOVDBColumnsOfInterest columns =
      ColumnsOf({ovdbciFilename, ovdbciDirectory, ovdbciDrive, ovdbciVolumeSerial, ovdbciLocation});
  return columns;
}

const TOVDBColumnsOfInterest& PictureColumns() {
  static const TOVDBColumnsOfInterest columns = ColumnsOf({ovdbciHRes, ovdbciVRes});
  return columns;
}

// Splits the 64-bit value into its halves: 0x01D9000012345678 gives low 0x12345678 and high
// 0x01D90000. The cast to unsigned comes before the shift so that no sign bit is drawn in.
FILETIME ToFileTime(LONGLONG value) {
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(static_cast<ULONGLONG>(value));
  time.dwHighDateTime = static_cast<DWORD>(static_cast<ULONGLONG>(value) >> 32);
  return time;
}

// The pointer belongs to the string and is valid only as long as that string lives unchanged.
const wchar_t* Text(const CString& text) { return static_cast<const wchar_t*>(text); }

// The first row of a query for `condition` with `columns`.
bool FetchFirst(IOVDBCondition* condition, const TOVDBColumnsOfInterest& columns, TOVDBPtr<IOVDBDataSet>& row) {
  // The columns are added before Execute, as they are part of the query. Only a Fetch result of
  // exactly 0 with a row counts as found; any other result, even a non-negative one, gives false.
  TOVDBPtr<IOVDBRead> read;
  if (IOVDBRead::Construct(condition, &read) < 0 || !read) return false;
  if (read->AddColumnOfInterest(columns, FALSE) < 0 || read->Execute(-1) < 0) return false;
  return read->Fetch(&row) == 0 && row;
}

// The volume part of a row: serial, names and the drive type of its
// location (the UNC root for a network volume).
bool FillVolumeInfo(CFileInfo& record, IOVDBDataSet& row) {
  // All four values must be readable before anything is written to the record. The drive types set
  // below are those of the Windows GetDriveType call, the reverse of LocationTypeOfDriveType; a
  // location outside the four cases fails the row.
  DWORD serial = 0, location = 0;
  CString volumeName, fileSystem;
  if (row.GetVolumeSerial(serial) != 0 || row.GetVolumeName(volumeName) != 0 ||
      row.GetFileSystemName(fileSystem) != 0 || row.GetLocation(location) != 0)
    return false;
  record.SetSerialNumber(serial);
  record.SetVolumeName(Text(volumeName));
  record.SetFileSystemName(Text(fileSystem));
  switch (location) {
    case kLocationFixed: record.SetDriveType(3); break;
    case kLocationRemovable: record.SetDriveType(2); break;
    case kLocationDisc: record.SetDriveType(5); break;
    // For a network volume the drive column holds the UNC root instead of a letter; GetLocation
    // uses the same root when it looks a record up.
    case kLocationNetwork: {
      CString root;
      if (row.GetDrive(root) != 0) return false;
      record.SetDriveType(4);
      record.SetUncPath(Text(root));
      break;
    }
    default:
      return false;
  }
  return true;
}

// The similarity analysis state of the row's stream flags and the record's
// filled-field flags (bit 0x20000000: queued or analysed here).
void FillAnalysisState(CFileInfo& record, IOVDBDataSet& row, DWORD facFlags) {
  // The order of the tests decides: 0x4 gives 5 whatever else is set, then 0x1 gives 2 when queued
  // and 3 when not, and neither bit gives 4 when queued and 1 when not. Unreadable stream flags
  // give 1 even for a queued file.
  DWORD streamFlags = 0;
  const bool queued = (facFlags & 0x20000000u) != 0;
  int state = 1;
  if (row.GetStreamFlags(streamFlags) != 0)
    state = 1;
  else if (streamFlags & 0x4)
    state = 5;
  else if (streamFlags & 0x1)
    state = queued ? 2 : 3;
  else
    state = queued ? 4 : 1;
  record.SetAnalysisState(state);
}

// The stream values; the library's in and out markers are the record's
// start and end values, its stream start and end the record's markers.
void FillStreamInfo(CFileInfo& record, IOVDBDataSet& row, DWORD facFlags) {
  // Each value is optional: one that cannot be read is not set, so the record keeps what it had.
  // The shared variables are used only after a successful read, so an earlier value never slips
  // into a later field.
  LONGLONG value = 0;
  float number = 0;
  if (row.GetStreamlen(value) == 0) record.SetStreamLength(value);
  if (row.GetTempo(number) == 0) record.SetTempo(number);
  if (row.GetAutoLoudness(number) == 0) record.SetLoudness(number);
  if (row.GetInMarker(value) == 0) record.SetStart(value);
  if (row.GetOutMarker(value) == 0) record.SetEnd(value);
  if (row.GetStreamStart(value) == 0) record.SetInMarker(value);
  if (row.GetStreamEnd(value) == 0) record.SetOutMarker(value);
  if (row.GetBitrate(number) == 0) record.SetBitrate(number);
  int type = 0;
  // Only the lowest bit of the type goes into the record.
  if (row.GetBitrateType(type) == 0) record.SetBitrateType(type & 1);
  FillAnalysisState(record, row, facFlags);
}

}  // namespace

// Takes the values of GetDriveType. Any other drive type becomes kLocationNone, which GetLocation
// treats as a failure.
int LocationTypeOfDriveType(DWORD driveType) {
  switch (driveType) {
    case 3: return kLocationFixed;
    case 2: return kLocationRemovable;
    case 5: return kLocationDisc;
    case 4: return kLocationNetwork;
    default: return kLocationNone;
  }
}

// Each class has a bit of its own, so the results can be joined with OR; a class without a bit
// gives 0 and adds nothing.
DWORD MediaTypeFlagOfClass(int mediaClass) {
  switch (mediaClass) {
    case CFileInfo::eMediaAudio: return 1;
    case CFileInfo::eMediaVideo: return 2;
    case CFileInfo::eMediaPicture: return 4;
    case CFileInfo::eMediaPlaylist: return 8;
    default: return 0;
  }
}

// Covers what FillVolumeInfo reads, plus the volume id that FillFileInfo keeps for a volume that
// is not mounted.
const TOVDBColumnsOfInterest& GetVolumeColumns() {
  static const TOVDBColumnsOfInterest columns = ColumnsOf(
      {ovdbciRefVolumeID, ovdbciDrive, ovdbciVolumeName, ovdbciVolumeSerial, ovdbciFilesystemName, ovdbciLocation});
  return columns;
}

const TOVDBColumnsOfInterest& GetStreamColumns() {
  static const TOVDBColumnsOfInterest columns =
      ColumnsOf({ovdbciTempo, ovdbciStreamlen, ovdbciInMarker, ovdbciOutMarker, ovdbciBitrate, ovdbciBitrateType,
                 ovdbciStreamStart, ovdbciStreamEnd, ovdbciAutoLoudness, ovdbciStreamFlags});
  return columns;
}

// ---- the handler ------------------------------------------------------------------------

CDatabaseHandler& CDatabaseHandler::GetInstance() {
  // The one handler is created at the first call; the hooks at the end of the file and the library
  // pointer all refer to it.
  static CDatabaseHandler handler;
  return handler;
}

CDatabaseHandler::CDatabaseHandler() : m_records(CLibraryFileInfo::CreateForThreads()) {}

CDatabaseHandler::~CDatabaseHandler() = default;

namespace {

// Whether the engine's access map is there (it goes when the last
// connection logged out at the end of a run).
bool EngineLoggedIn() {
  // With false the map is only looked up; Open passes true to have it created.
  TOVDBPtr<CDBAccessMap> map;
  return CDBAccessMap::GetInstance(map, false) && map;
}

}  // namespace

// m_bOpen alone is not enough: it stays set when the engine logs out, and only the missing map
// shows that the library is gone.
bool CDatabaseHandler::IsOpen() { return m_bOpen != 0 && EngineLoggedIn(); }

HRESULT CDatabaseHandler::Open() {
  // Once opened, the library is the run's until the run logs the engine
  // out at its end: after that no user starts the server again.
  {
    // The lock ends with this block because the other Open takes the same std::mutex, which a
    // thread cannot lock twice; holding it on would deadlock.
    std::lock_guard<std::mutex> lock(m_openLock);
    if (m_bOpen != 0) return EngineLoggedIn() ? 0 : OVDB_E_FAIL;
  }
  // Only the login step is given here; the other overload does the locking, the flag and the
  // extensions.
  return Open([] {
    TOVDBPtr<CDBAccessMap> map;
    if (!CDBAccessMap::GetInstance(map, true) || !map) return OVDB_E_OUTOFMEMORY;
    const OvOSAL::OvPath log = OvConfigurationManager::GetInstance()->GetUserFilePath(L"ovdba.log", 0);
    return map->Login(g_regOVDB_LogLevel, static_cast<const wchar_t*>(log.ToString()), false);
  });
}

// Unlike the overload without arguments, this one logs in again when the flag is set but the map
// has gone. The lock is held throughout, so a second thread waits and then gets 0 without a login
// of its own. `login` must therefore not call Open or EnsureOpen. Its result is passed on,
// including positive ones such as 1.
HRESULT CDatabaseHandler::Open(const std::function<HRESULT()>& login) {
  std::lock_guard<std::mutex> lock(m_openLock);
  if (m_bOpen != 0 && EngineLoggedIn()) return 0;
  m_bOpen = 0;
  const HRESULT result = login();
  if (result >= 0) {
    // Runs before the flag is set, so no thread sees the library as open with its extensions not
    // yet synchronised.
    SyncExtensions();
    m_bOpen = 1;
    // The library works again: a repair wizard starts on its first step.
    ResetErrorWizardStartPage();
  }
  return result;
}

// Returns the result of the login in both branches. The flag set by Open stays, so other threads
// go on using the library after this thread has logged out.
HRESULT CDatabaseHandler::OpenOnStartUpThread(const std::function<HRESULT()>& login) {
  const HRESULT result = Open(login);
  TOVDBPtr<CDBAccessMap> map;
  if (result >= 0 && CDBAccessMap::GetInstance(map, false) && map) {
    // The thread's own connection only: the global log-out would drop the
    // map with the last connection, and with it the run's library.
    map->Logout();
    return result;
  }
  // Our own reference to the map is released before the global log-out, so that it does not keep
  // the map alive.
  map.Clear();
  CDBAccessMap::LogoutGlobalMap();
  return result;
}

const wchar_t* CDatabaseHandler::RestoredText() {
  return L"Die Datenbankdatei war besch\u00e4digt und ist daher aus der Sicherheitskopie automatisch "
         L"wiederhergestellt worden.\nEs ist m\u00f6glich, dass die letzten \u00c4nderungen in der Datenbank dabei "
         L"verloren gegangen sind.";
}

void CDatabaseHandler::SetOpenFailureReport(OpenFailureReport report) { g_openFailureReport = report; }

void CDatabaseHandler::SetRestoredNotice(RestoredNotice notice) { g_restoredNotice = notice; }

// While this is set, EnsureOpen still tries to open the library but only logs a failure instead of
// reporting it.
void CDatabaseHandler::SetProgramClosing(bool closing) { g_programClosing.store(closing); }

bool CDatabaseHandler::IsProgramClosing() { return g_programClosing.load(); }

// Failure is reported once, not at every call: the first caller to fail takes m_bReportOpenError,
// and later ones just get false.
bool CDatabaseHandler::EnsureOpen() {
  if (IsOpen()) return true;
  if (m_bOpen != 0) return false;  // the run logged the engine out
  const HRESULT result = Open();
  if (result < 0) {
    bool first = false, openedMeanwhile = false;
    {
      // Read and cleared under one lock, so that of several threads failing together only one
      // reports. Another thread may have opened the library since our Open returned; m_bOpen shows
      // this, and the user then gets no failure message.
      std::lock_guard<std::mutex> lock(m_openLock);
      first = m_bReportOpenError != 0;
      m_bReportOpenError = 0;
      openedMeanwhile = m_bOpen != 0;
    }
    const bool closing = g_programClosing.load();
    if (first) {
      CLogEntry(2) << L"CDatabaseHandler: the library could not be opened (" << static_cast<unsigned>(result)
                   << L")" << (closing ? L" while the program closes"
                                       : openedMeanwhile ? L" after another open succeeded" : L"");
      if (!closing && !openedMeanwhile && g_openFailureReport != nullptr) g_openFailureReport(result);
    }
    // Asks again rather than returning false, since another thread's open may have succeeded in
    // the meantime.
    return IsOpen();
  }
  // 1 is a success that also says the database came back from its backup copy. Only the call that
  // logged in can get it; one that finds the library already open gets 0.
  if (result == 1) {
    CLogEntry(2) << RestoredText();
    if (g_restoredNotice != nullptr) g_restoredNotice(RestoredText());
  }
  return IsOpen();
}

// Narrows `condition` in place, or starts it when it is null. On false it is left as it was, so
// the caller must not run it as though the visibility were included.
bool CDatabaseHandler::AddVisibilityCondition(TOVDBPtr<IOVDBCondition>& condition, bool hidden, bool flagged) {
  TOVDBPtr<IOVDBCondition> visibility;
  // Hidden alone gives 2, flagged alone 1, both together 3.
  const int flags = (hidden ? 2 : 0) | (flagged ? 1 : 0);
  if (IOVDBCondition::ConstructVisibility(&visibility, flags, FALSE) != 0 || !visibility) return false;
  if (!condition) {
    condition = visibility;
    return true;
  }
  TOVDBPtr<IOVDBCondition> combined = CombineConditions(condition.Get(), visibility.Get(), ovdbopAnd);
  if (!combined) return false;
  condition = combined;
  return true;
}

// Null stands for every failure, including a null operand, so callers need only test the result.
TOVDBPtr<IOVDBCondition> CDatabaseHandler::CombineConditions(IOVDBCondition* first, IOVDBCondition* second, int op) {
  TOVDBPtr<IOVDBCondition> combined;
  if (first == nullptr || second == nullptr) return combined;
  if (IOVDBCondition::Combine(&combined, first, second, op) != 0) combined.Clear();
  return combined;
}

// Joins visibility AND location AND the extension "ovpl". Whatever `condition` held is replaced,
// not narrowed, and only once all the parts have been built.
bool CDatabaseHandler::GetStoredPlaylistsCondition(TOVDBPtr<IOVDBCondition>& condition) {
  TOVDBPtr<IOVDBCondition> extension, visibility, location;
  if (IOVDBCondition::ConstructExtension(&extension, L"ovpl") != 0 || !extension) return false;
  if (IOVDBCondition::ConstructVisibility(&visibility, 3, TRUE) != 0 || !visibility) return false;
  if (IOVDBCondition::ConstructLocation(&location, 0, 3) != 0 || !location) return false;
  TOVDBPtr<IOVDBCondition> placed = CombineConditions(visibility.Get(), location.Get(), ovdbopAnd);
  if (!placed) return false;
  TOVDBPtr<IOVDBCondition> all = CombineConditions(placed.Get(), extension.Get(), ovdbopAnd);
  if (!all) return false;
  condition = all;
  return true;
}

// The columns for a row that goes to FillFileInfo. A new read there needs its column here as well.
// Ids named twice, such as the directory, set the same bit again.
const TOVDBColumnsOfInterest& CDatabaseHandler::GetFileColumns() {
  static const TOVDBColumnsOfInterest columns = [] {
    TOVDBColumnsOfInterest all = LocationColumns() | GetVolumeColumns() | PictureColumns() | GetStreamColumns();
    for (int id : {ovdbciFileID, ovdbciDirectory, ovdbciExtension, ovdbciFilesize, ovdbciTitle, ovdbciGenre,
                   ovdbciArtist, ovdbciAlbum, ovdbciMediaCreationTm, ovdbciComment, ovdbciLastWriteTime,
                   ovdbciCreationTime, ovdbciTrackNr, ovdbciUsageCounter, ovdbciDirectoryType, ovdbciFileFlags,
                   ovdbciFACFlags, ovdbciUserSort, ovdbciJpxLastWrite, ovdbciRefUserID, ovdbciUser,
                   ovdbciCatAssignCount, ovdbciUserRating, ovdbciMetaDataSource, ovdbciDBInsertTm, ovdbciLastUseTm,
                   ovdbciFaveFlags})
      all.set(static_cast<size_t>(id));
    return all;
  }();
  return columns;
}

// For "C:\Music\a.mp3" on a fixed disk the drive is "C:"; on a network volume it is the record's
// UNC root. On failure the drive is empty and the type is kLocationNone.
bool CDatabaseHandler::GetLocation(OvString& drive, int& locationType, const CFileInfo& record) {
  locationType = LocationTypeOfDriveType(record.GetDriveType());
  drive.Empty();
  if (locationType == kLocationNone) return false;
  if (locationType == kLocationNetwork) {
    drive = record.GetUncPath();
  } else {
    const OvString path = record.GetPath().ToString();
    drive = path.Left(2);
  }
  return true;
}

// The location is checked first, so a record with an unknown drive type is refused even if it has
// a file id. The id is preferred; without one the path is looked up together with the volume's
// serial number, drive and location, as a path by itself does not tell which volume was in the
// drive.
bool CDatabaseHandler::ReadRecord(const CFileInfo& record, TOVDBPtr<IOVDBDataSet>& row,
                                  const TOVDBColumnsOfInterest& columns) {
  if (record.IsFolder()) return false;
  OvString drive;
  int location = 0;
  if (!GetLocation(drive, location, record)) return false;
  if (record.HasFileID()) return ReadRecordById(record.GetFileID(), row, columns);
  TOVDBPtr<IOVDBCondition> condition;
  const OvString path = record.GetPath().ToString();
  if (IOVDBCondition::ConstructFileOnVolume(&condition, static_cast<const wchar_t*>(path), record.GetSerialNumber(),
                                            static_cast<const wchar_t*>(drive), location) != 0 ||
      !condition)
    return false;
  return FetchFirst(condition.Get(), columns, row);
}

bool CDatabaseHandler::ReadRecordById(int fileId, TOVDBPtr<IOVDBDataSet>& row, const TOVDBColumnsOfInterest& columns) {
  TOVDBPtr<IOVDBCondition> condition;
  if (IOVDBCondition::ConstructNumberColumn(&condition, ovdbciFileID, fileId, ovdbcmpEqual) != 0 || !condition)
    return false;
  return FetchFirst(condition.Get(), columns, row);
}

// The row is dereferenced only after a successful read. With no row the record is untouched; when
// FillFileInfo fails it is cleared and partly filled, so its contents count only on true.
bool CDatabaseHandler::LoadFileInfoById(int fileId, CFileInfo& record) {
  TOVDBPtr<IOVDBDataSet> row;
  return ReadRecordById(fileId, row, GetFileColumns()) && FillFileInfo(record, *row);
}

// Looks for the path alone, without the volume details that ReadRecord adds.
bool CDatabaseHandler::LoadFileInfoByPath(const wchar_t* path, CFileInfo& record) {
  if (path == nullptr) return false;
  TOVDBPtr<IOVDBCondition> condition;
  if (IOVDBCondition::ConstructPathCompare(&condition, path, ovdbcmpEqual) != 0 || !condition) return false;
  TOVDBPtr<IOVDBDataSet> row;
  return FetchFirst(condition.Get(), GetFileColumns(), row) && FillFileInfo(record, *row);
}

// A row must give its path, volume, last write time, a known directory type, the FAC flags and the
// metadata source; without one of them the result is false. Other values are optional and stay
// cleared when they cannot be read. Clearing first keeps values of an earlier file out of the
// record.
bool CDatabaseHandler::FillFileInfo(CFileInfo& record, IOVDBDataSet& row) {
  record.Clear();
  int id = 0;
  if (row.GetFileID(id) == 0) record.SetFileID(id);

  OvOSAL::OvPath path;
  const HRESULT found = row.GetFullPath(path);
  if (found == 0) {
    record.SetPath(path);
    record.SetOffline(false);
  } else if (found == OVDB_E_VOLUME_ABSENT) {
    // The volume is not mounted: the root "*:" names no drive, so that no
    // current drive stands in for it; the library's volume id is kept to
    // find it again.
    CString directory, name;
    int volume = 0;
    if (row.GetDirectory(directory) != 0 || row.GetFilename(name) != 0 || row.GetVolumeID(volume) != 0) return false;
    // Nothing is put between the parts, so the directory brings its own separators: "\Music\" and
    // "a.mp3" give "*:\Music\a.mp3".
    OvString text(L"*:");
    text += Text(directory);
    text += Text(name);
    record.SetPathText(text);
    record.SetOffline(true);
    record.SetLibraryVolumeId(static_cast<DWORD>(volume));
  } else {
    return false;
  }
  // Taken from the path just set, so it works alike for mounted and absent volumes.
  record.SetName(record.GetPath().GetFileNameAndExt());

  if (!FillVolumeInfo(record, row)) return false;

  LONGLONG value = 0;
  if (row.GetFilesize(value) == 0) record.SetFileSize(static_cast<ULONGLONG>(value));
  if (row.GetLastWriteTime(value) != 0) return false;
  record.SetModified(ToFileTime(value));
  if (row.GetCreationTime(value) == 0) record.SetCreated(ToFileTime(value));
  if (row.GetJpxLastWrite(value) == 0) record.SetCompanionTime(ToFileTime(value));

  // Only the types 0 and 2 are accepted. With another type the record is marked as an unknown file
  // type before the row is refused.
  DWORD directoryType = 0;
  if (row.GetDirectoryType(directoryType) != 0 || (directoryType != 0 && directoryType != 2)) {
    record.SetFileType(CFileInfo::eTypeUnknownExt);
    return false;
  }
  const bool webRadioPart = directoryType == 2;
  media_detail::COrvelFM::GetInstance().UpdateFileType(record);

  // State and kind bits are added to those the record already has, so this must stay after
  // UpdateFileType. Hidden is different: it is set or cleared directly from bit 0x2.
  DWORD flags = 0;
  if (row.GetFileFlags(flags) == 0) {
    BYTE state = record.GetStateFlags();
    if (flags & 0x1) state |= CFileInfo::eStateLibraryFlag0;
    record.SetStateFlags(state);
    record.SetHidden((flags & 0x2) != 0);
    if (flags & 0x10000) record.SetKindFlags(record.GetKindFlags() | CFileInfo::eKindLibraryFlag16);
  }

  CString text;
  if (row.GetArtist(text) == 0) record.SetArtist(Text(text));
  if (row.GetAlbum(text) == 0) record.SetAlbum(Text(text));
  if (row.GetGenre(text) == 0) record.SetGenre(Text(text));
  if (row.GetComment(text) == 0) record.SetComment(Text(text));
  if (row.GetTitle(text) == 0) record.SetTitle(Text(text));
  int16_t track = 0;
  if (row.GetTrackNr(track) == 0) record.SetTrackNumber(track);
  SYSTEMTIME time{};
  if (row.GetMediaCreationTime(time) == 0) record.SetDate(time);
  if (row.GetDBInsertTime(time) == 0) record.SetInsertionTime(time);
  if (row.GetLastUseTime(time) == 0) record.SetLastUseTime(time);
  // The count is written in any case, so a failed read is turned into 0 first.
  int16_t categories = 0;
  if (row.GetCatAssignCount(categories) != 0) categories = 0;
  record.SetCategoryCount(categories);
  int plays = 0;
  if (row.GetUsageCounter(plays) == 0) record.SetPlayCount(plays);
  BYTE rating = 0;
  // The byte is a share of 256: 128 is passed on as one half.
  if (row.GetUserRating(rating) == 0) record.GetRating().SetFromRatio(rating, 256);

  int width = 0, height = 0;
  if (row.GetResolution(width, height) == 0)
    record.SetDimensions(static_cast<DWORD>(width), static_cast<DWORD>(height));

  // Needed both as the record's mask and for the queued bit in the analysis state, hence required
  // before FillStreamInfo.
  DWORD facFlags = 0;
  if (row.GetFACFlags(facFlags) != 0) return false;
  record.SetFilledFieldMask(facFlags);
  FillStreamInfo(record, row, facFlags);
  // The result is only remembered here, so that the web radio mark and the favourite below are
  // still filled in when the source is missing.
  DWORD source = 0;
  const bool sourceRead = row.GetMetaDataSource(source) == 0;
  if (sourceRead) record.SetMetaDataSource(static_cast<int>(source));
  if (webRadioPart) record.SetUpToDate(true);
  // A favourite needs an entry whose flags can be read and have bit 0x8 clear: 0x1 counts, 0x9
  // does not. The order of the tests keeps a null entry from being used.
  TOVDBPtr<IOVDBFavouriteSongEntry> favourite;
  DWORD favouriteFlags = 0;
  record.SetFavourite(row.GetFavouriteSongEntry(&favourite) == 0 && favourite &&
                      favourite->GetFlags(favouriteFlags) == 0 && (favouriteFlags & 0x8) == 0);
  return sourceRead;
}

// Opens the file-local helper to callers that have a row but do not want the whole record filled.
void CDatabaseHandler::FillAnalysisStateOf(CFileInfo& record, IOVDBDataSet& row, DWORD facFlags) {
  FillAnalysisState(record, row, facFlags);
}

bool CDatabaseHandler::IsKeptInLibrary(const CFileInfo& record) { return CLibraryFileInfo::IsKeptInLibrary(record); }

// Uses the map directly and not EnsureOpen: Open calls this with m_openLock held and m_bOpen still
// 0, so EnsureOpen would try to lock again and hang.
void CDatabaseHandler::SyncExtensions() {
  TOVDBPtr<CDBAccessMap> map;
  if (!CDBAccessMap::GetInstance(map, false) || !map) return;
  scanning::SyncLibraryExtensions(map.Get());
}

// ---- folders -------------------------------------------------------------------------------

namespace {

// The flags on one directory row, and on its files when they carry some of
// the inherited bits.
void SetFlagsOn(IOVDBDirectory& directory, DWORD flags, bool set) {
  if (set)
    directory.AddDirectoryFlags(flags);
  else
    directory.RemoveDirectoryFlags(flags);
  // The files follow only when the directory's own change was committed, so a failure here does
  // not leave them with flags their directory lacks.
  if (directory.Commit() < 0) return;
  // Higher flags stay on the directory: 0x40 stops here, while 0x41 goes on and gives the files
  // 0x1.
  if ((flags & 0x3F) == 0) return;
  int id = 0;
  if (directory.GetDirectoryID(id) != 0) return;
  TOVDBPtr<IOVDBCondition> files;
  if (IOVDBCondition::ConstructNumberColumn(&files, ovdbciRefDirectoryID, id, ovdbcmpEqual) != 0 || !files) return;
  TOVDBPtr<IOVDBWrite> write;
  if (IOVDBWrite::Construct(&write) != 0 || !write) return;
  if (set)
    write->AddFileFlags(flags & 0xF);
  else
    write->RemoveFileFlags(flags & 0xF);
  // One statement changes all files of this directory; it is committed only if it ran without an
  // error.
  if (write->ExecuteToAllMatchingFiles(files.Get()) >= 0) write->Commit();
}

}  // namespace

// Changes every directory the iterator delivers for the path. If the iterator cannot be built or
// run, only the path's own row is changed; if it runs but delivers nothing, nothing changes.
void CDatabaseHandler::SetDirectoryFlag(const wchar_t* path, DWORD flags, bool set) {
  if (path == nullptr || !EnsureOpen()) return;
  TOVDBPtr<IOVDBDirIterator> tree;
  if (IOVDBDirIterator::ConstructForPath(&tree, path) != 0 || !tree || tree->Execute() < 0) {
    TOVDBPtr<IOVDBDirectory> alone;
    if (IOVDBDirectory::Construct(&alone, path) == 0 && alone) SetFlagsOn(*alone, flags, set);
    return;
  }
  // The rows first: the iterator's statement stays open while they change.
  std::vector<TOVDBPtr<IOVDBDirectory>> directories;
  // The counted pointers in the vector keep the rows alive after the iterator is gone.
  for (;;) {
    TOVDBPtr<IOVDBDirectory> directory;
    if (tree->Fetch(&directory) != 0 || !directory) break;
    directories.push_back(directory);
  }
  tree.Clear();
  for (auto& directory : directories) SetFlagsOn(*directory, flags, set);
}

// ---- favourites ---------------------------------------------------------------------------

void CDatabaseHandler::SetFileChangeNotice(FileChangeNotice notice) { g_fileChangeNotice = notice; }
CDatabaseHandler::FileChangeNotice CDatabaseHandler::GetFileChangeNotice() { return g_fileChangeNotice; }

// A result of 0 guarantees an entry, so callers may use it without a test. A missing file row
// gives OVDB_E_FAIL; other results of the engine are passed on.
HRESULT CDatabaseHandler::ReadFavourite(int fileId, TOVDBPtr<IOVDBFavouriteSongEntry>& entry) {
  entry.Clear();
  TOVDBPtr<IOVDBDataSet> row;
  if (!ReadRecordById(fileId, row,
                      ColumnsOf({ovdbciFileID, ovdbciFaveFlags, ovdbciFaveURL, ovdbciFaveArtist,
                                 ovdbciFaveRefTitle})))
    return OVDB_E_FAIL;
  const HRESULT result = row->GetFavouriteSongEntry(&entry);
  if (result == 0 && !entry) return OVDB_E_FAIL;
  return result;
}

// Works only for a file that is kept in the library and has an id. Switching off fails when there
// is no entry to remove.
bool CDatabaseHandler::SetFavourite(const CFileInfo& record, bool on) {
  if (!IsKeptInLibrary(record) || !record.HasFileID()) return false;
  const int fileId = record.GetFileID();
  TOVDBPtr<IOVDBFavouriteSongEntry> entry;
  const HRESULT read = ReadFavourite(fileId, entry);
  if (!on) {
    const HRESULT removed = read == 0 ? entry->RemoveEntry() : read;
    if (removed != 0) {
      CLogEntry(2) << L"CDatabaseHandler::SetFavourite: the favourite of file " << fileId
                   << L" could not be removed (" << static_cast<unsigned>(removed) << L")";
      return false;
    }
  } else {
    // Switching on replaces an existing entry rather than adding a second one. A read that did not
    // give 0 is taken as no old entry.
    if (read == 0) {
      const HRESULT removed = entry->RemoveEntry();
      if (removed != 0) {
        CLogEntry(2) << L"CDatabaseHandler::SetFavourite: the old favourite of file " << fileId
                     << L" could not be removed (" << static_cast<unsigned>(removed) << L")";
        return false;
      }
    }
    entry.Clear();
    const HRESULT added = AddFavouriteSongEntry(&fileId, nullptr, nullptr, nullptr, nullptr, 1);
    if (added != 0) {
      CLogEntry(2) << L"CDatabaseHandler::SetFavourite: file " << fileId << L" could not become a favourite ("
                   << static_cast<unsigned>(added) << L")";
      return false;
    }
  }
  // Reached only after the library was changed; a failed attempt sends no notice.
  if (g_fileChangeNotice != nullptr) {
    const OvString path = record.GetPath().ToString();
    g_fileChangeNotice(path, path, 0);
  }
  return true;
}

// Without the valid flag the record's favourite state is unknown and there is nothing to reverse.
// The record changes only after the library has, so the two stay in step.
bool CDatabaseHandler::ToggleFavourite(CFileInfo& record) {
  if ((record.GetLibraryFlags() & CFileInfo::eLibFavouriteValid) == 0) return false;
  const bool on = !record.IsFavourite();
  if (!SetFavourite(record, on)) return false;
  record.SetFavourite(on);
  return true;
}

// ---- the program's library ----------------------------------------------------------------

namespace {
// The hooks take plain function pointers, so these two functions pass the calls on to the handler
// object.
void OnFoundAgain(const CFileInfo& before, const CFileInfo& after) {
  CDatabaseHandler::GetInstance().FollowFoundFile(before, after);
}

bool OnMissingFileRemoved(const CFileInfo& record) { return CDatabaseHandler::GetInstance().ForgetMissingFile(record); }

// The program's message box: an answer the user asked to keep ("don't ask
// again") is given again without the box.
int ProgramQuestion(const wchar_t* text, UINT type, UINT key, int level) {
  // The order differs between the two: the box wants the key before the type. Both are UINT, so
  // the compiler would not notice a swap.
  return CBaseInformationDlg<>::ShowFromAnyThread(text, key, type, level, nullptr, nullptr);
}
}  // namespace

void InstallDatabaseHandler() {
  SetFileInfoLibrary(&CDatabaseHandler::GetInstance());
  COrvelFM::SetMovedFileNotice(&OnFoundAgain);
  COrvelFM::SetMissingFileRemoval(&OnMissingFileRemoved);
  CDatabaseHandler::SetQuestion(&ProgramQuestion);
}

// Takes the hooks away in the reverse order of installing. The library pointer is cleared only if
// it still names this handler, so one set by someone else stays.
void RemoveDatabaseHandler() {
  CDatabaseHandler::SetQuestion(nullptr);
  COrvelFM::SetMissingFileRemoval(nullptr);
  COrvelFM::SetMovedFileNotice(nullptr);
  if (GetFileInfoLibrary() == &CDatabaseHandler::GetInstance()) SetFileInfoLibrary(nullptr);
}
