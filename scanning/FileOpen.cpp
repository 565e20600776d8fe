// Opening media files, their reads on the fill workers, the status texts and
// the search for files and volumes that are not where the record says.

#include <atomic>
#include <cwchar>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

#include "config/ProgramPath.h"
#include "conversion/SourceReaders.h"
#include "disc/DriveManager.h"
#include "foundation/OvPath.h"
#include "media/FileInfo.h"
#include "media/FileInfoLibrary.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/system/Time.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/resources/StringTable.h"
#include "playback/AudioBuffer.h"
#include "playback/BlockReads.h"
#include "scanning/AudioFileReader.h"
#include "scanning/FileOpenPrompts.h"
#include "media/FileTypes.h"
#include "scanning/LoudnessThread.h"
#include "scanning/OrvelFM.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

// Defined here so that the header can do with a declaration. Two locks keep the start of the
// loudness worker from holding up threads that read or set the last found path.
struct COrvelFM::COpenState {
  std::mutex lastFoundLock;
  // Holds a folder after CheckSoundFile and the full path of the playlist file after
  // CheckPlaylist; empty until one of them succeeds. CheckPlaylist tells the two apart with
  // FolderExists.
  OvString lastFound;
  std::mutex loudnessLock;
  // Deleting it stops the worker after the requests queued before.
  std::unique_ptr<CGetFileRMSThread> loudness;
};

namespace {

constexpr UINT kMissingCdTrack = 12201, kMissingCd = 12200, kMissingVolume = 12199, kMissingNetwork = 64049;
constexpr UINT kAskNetwork = 64106, kUnsupportedFile = 64163, kPresetMissing = 12212, kFileNotFound = 59379;
constexpr UINT kUnknownCause = 16426;

// The placeholders are filled by position in the Format calls below, so the order and kind of "%s"
// and "%u" must agree with the arguments there. In kMissingCd, for example, they are volume name,
// serial number as unsigned, and file name.
const sonvera::win32::StringResource kStrings[] = {
    {16403, L"Operation erfolgreich!"},
    {16404, L"Ungültiger Parameter in einem Funktionsaufruf!"},
    {16405, L"Das Format der Audiodatei wird nicht unterstützt!"},
    {16406, L"Fehler beim Lesen der Datei!"},
    {16407, L"Datei kann nicht geöffnet werden!"},
    {16408, L"Nicht genügend Arbeitsspeicher!"},
    {16409, L"Interner Synchronisationsfehler"},
    {16410, L"Fehler beim Konvertieren in ein anderes Audioformat!"},
    {16411, L"Kein Codec verfügbar für diese Audiodatei."},
    {16412, L"Falscher Datenträger im Laufwerk!"},
    {16414, L"Vorgang abgebrochen!"},
    {16415, L"Eine benötigte DLL wurde nicht gefunden!"},
    {16416, L"Fehler beim Zugriff auf eine benötigte Windows Ressource!"},
    {16417, L"Windows Media System konnte nicht angesprochen werden!"},
    {16418, L"Maximale Wartezeit überschritten!\nBitte überprüfen Sie Ihre Internetverbindung und die Einstellungen "
            L"Ihrer Firewall."},
    {16419, L"Fehler im Windows Media System!"},
    {16420, L"Konnte keine Audio-Streams in der Datei/URL finden!"},
    {16421, L"RealMedia-System konnte nicht angesprochen werden!"},
    {16422, L"Fehler im RealMedia-System!"},
    {16423, L"Ungültige Anforderung!"},
    {16424, L"Benötigter Codec konnte nicht gefunden werden"},
    {16425, L"Die gewünschte Internetressource ist zur Zeit nicht verfügbar!\nBitte überprüfen Sie die URL und Ihre "
            L"Verbindungseinstellungen. Manche Stationen senden nur zu bestimmten Zeiten oder Sie habe ein "
            L"Verbindungslimit, versuchen Sie es bei solchen Sendern zu einem späteren Zeitpunkt noch einmal."},
    {62600, L"Fehler beim Laden des AAC-Dekoders."},
    {62707, L"Der Server ist überlastet oder er hat einen Fehler zurückgeliefert.\nVersuchen Sie es zu einem späteren "
            L"Zeitpunkt noch einmal!"},
    {62962, L"Die gewünschte Datei konnte von dem entfernten UPnP-Server nicht empfangen werden. \nÜberprüfen Sie "
            L"bitte folgende Sachverhalte:\n1) Die Gegenstelle ist bereit und am Netzwerk angeschlossen\n2) Die "
            L"angeforderte Datei existiert auf dem Server\n3) Das UPnP-Netzwerk ist nicht durch eine Firewall o.ä. "
            L"blockiert\n4) Die abzuspielende Datei ist nicht durch DRM geschützt"},
    {64556, L"Für das gewählte Video sind nicht alle Codecs vorhanden.\nDie Ton- oder Bildwiedergabe kann daher "
            L"eingeschränkt sein."},
    {62976, L"Die ausgewählte Datei konnte nicht geöffnet werden.\n\n1) Wird die Verbindung zum lirum.drive durch eine "
            L"Firewall blockiert?\n2) Liegt die Datei in einem unterstützten Format vor?"},
    {kUnknownCause, L"Fehler mit unbekannter Ursache aufgetreten!"},
    {64016, L"Wechseldatenträger"},
    {64015, L"Lokaler Datenträger"},
    {64017, L"CD / DVD"},
    {62346, L"unbekannt"},
    {kMissingCdTrack, L"Kann die CD \"%s\" (Nr.: %u) mit dem Audiotitel \"%s\" in keinem Ihrer Laufwerke finden.\n%s"},
    {kMissingCd, L"Kann die CD oder DVD \"%s\" (Nr.: %u) mit der Datei \"%s\" in keinem Ihrer Laufwerke finden.\nBitte "
                 L"legen Sie die CD/DVD ein."},
    {kMissingVolume, L"Kann den Datenträger \"%s\" (Nr.: %u) mit der Datei \"%s\" in keinem Ihrer Laufwerke finden. "
                     L"Bitte legen Sie den Datenträger in das zugehörigen Laufwerk, bzw. verbinden Sie das Laufwerk."},
    {kMissingNetwork, L"Auf die Datei \"%s\" kann nicht zugegriffen werden. Das Netzlaufwerk \"%s\" auf dem Pfad \"%s\" "
                      L"ist nicht verbunden.\nBitte verbinden Sie das Netzlaufwerk."},
    {kAskNetwork, L"Auf die Datei \"%s\" kann nicht zugegriffen werden. Das Netzlaufwerk \"%s\" auf dem Pfad \"%s\" ist "
                  L"nicht verbunden.\nWollen Sie das Laufwerk jetzt verbinden?"},
    {kUnsupportedFile, L"Die Datei \"%s\" enthält ein nicht unterstütztes Dateiformat."},
    {kPresetMissing, L"Setup \"%s\" kann nicht gefunden werden!"},
    {kFileNotFound, L"Die Datei %s wurde nicht gefunden."},
};

// Has to run before a text is loaded or formatted by its id, which is why the functions here that
// call Format with an id call this first.
void RegisterTexts() {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
}

OvString LoadText(UINT id) {
  RegisterTexts();
  const wchar_t* text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself. That text
  // need not end in a null, so the copy below goes by the returned length. An id without a text
  // gives length 0 and an empty string.
  const int length = ::LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || text == nullptr) return OvString();
  return OvString(std::wstring(text, static_cast<size_t>(length)).c_str());
}

// Turns an open status into the id of its text. Codes without an entry, such as 10 and 12, get the
// text for an unknown cause, and 27 and 28 share one text.
UINT MessageIdOf(int status) {
  static const struct {
    int status;
    UINT id;
  } kIds[] = {{0, 16403},  {1, 16404},  {2, 16405},  {3, 16406},  {4, 16407},  {5, 16408},  {6, 16409},
              {7, 16410},  {8, 16411},  {9, 16412},  {11, 16414}, {13, 16415}, {14, 16416}, {15, 16417},
              {16, 16418}, {17, 16419}, {18, 16420}, {19, 16421}, {20, 16422}, {21, 16423}, {22, 16424},
              {23, 16425}, {27, 62600}, {28, 62600}, {29, 62707}, {30, 62962}, {31, 64556}, {32, 62976}};
  for (const auto& entry : kIds)
    if (entry.status == status) return entry.id;
  return kUnknownCause;
}

// Bounds the wait for a single read and the wait for pending reads in CloseAudioFile, in
// milliseconds. Atomic because it may be changed while other threads are reading.
std::atomic<DWORD> g_readWaitMs{30000};

// True for files, not for folders. A failed query counts as missing whatever its cause, so a file
// on a drive that does not answer looks the same as a deleted one.
bool PathExists(const wchar_t* path) {
  if (path == nullptr || *path == 0) return false;
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool FolderExists(const wchar_t* path) {
  if (path == nullptr || *path == 0) return false;
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// "C:\Music" becomes "C:\Music\" and "C:\" stays as it is. An empty folder stays empty, since a
// lone backslash would turn a bare file name into a path from the root.
OvString WithSeparator(const wchar_t* folder) {
  OvString out(folder);
  if (!out.IsEmpty() && out[out.GetLength() - 1] != L'\\') out += L"\\";
  return out;
}

// Depth first; links to folders are not entered (they could lead in circles
// or out of the searched tree). Bounded depth as a second guard.
bool SearchTree(const OvString& folder, const OvString& name, OvString& out, int depth) {
  // The starting folder is depth 0, so folders down to depth 32 are searched and deeper ones are
  // passed over.
  if (depth > 32) return false;
  const OvString base = WithSeparator(folder);
  const OvString direct = base + name;
  // A folder's own file wins over those below it. Between branches the order of enumeration
  // decides: a match deep in the first subfolder is taken before one directly in the second.
  if (PathExists(direct)) {
    out = direct;
    return true;
  }
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(base + L"*", &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  // The subfolders are collected and the find handle is closed before going down, so a deep tree
  // does not keep one open handle per level.
  std::vector<OvString> children;
  do {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) continue;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) continue;
    if (std::wcscmp(data.cFileName, L".") == 0 || std::wcscmp(data.cFileName, L"..") == 0) continue;
    children.push_back(base + data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  for (const OvString& child : children)
    if (SearchTree(child, name, out, depth + 1)) return true;
  return false;
}

OvString FolderOf(const OvString& path) {
  OvPath asPath(path);
  return asPath.GetRootAndDir();
}

OvString DisplayName(const CFileInfo& record) {
  if (!record.GetName().IsEmpty()) return record.GetName();
  return record.GetPath().GetFileNameAndExt();
}

// The record's path on another drive (the media record's own helper keeps
// only the root).
void MovePathToDrive(CFileInfo* record, int drive) {
  // Changes the root and keeps the folders and the name: "E:\Album\01.mp3" moved to drive 5
  // becomes "F:\Album\01.mp3", as A is 0. The volume fields of the record are left alone; a caller
  // that needs them current calls UpdateVolumeInfo.
  OvPath path(record->GetPath());
  path.SetRoot(OvPath(static_cast<OvOSAL::EDriveNumber>(drive)).GetRoot());
  record->SetPath(path);
}

using scanning::EFileType;

// Decides which records CheckFileBeforePlay hands to CheckVideo. A video type left out of this
// list would go on to the later type tests there and could end up in the sound file check.
bool IsVideoType(EFileType type) {
  switch (type) {
    case EFileType::avi:
    case EFileType::ownVideo:
    case EFileType::windowsMediaVideo:
    case EFileType::mpegVideo:
    case EFileType::mpegVideoAndAudio:
    case EFileType::aviWithoutSound:
    case EFileType::otherMediaVideo:
    case EFileType::otherMediaVideoAndAudio:
    case EFileType::quickTime:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Here, where the open state is complete.
COrvelFM::COrvelFM() : m_pOpenState(std::make_unique<COpenState>()) {}
// A loudness worker that still exists is deleted with the state. StopWorkers ends it earlier,
// while the manager whose pointer it was given is still whole.
COrvelFM::~COrvelFM() = default;

// Makes the worker at the first request. The lock is held over the start so that two callers
// cannot make two workers, and a worker that failed to start is not kept, so the next call tries
// again. The returned pointer stays owned by the state and must not be used after StopWorkers.
CGetFileRMSThread* COrvelFM::EnsureLoudnessThread() {
  std::lock_guard<std::mutex> hold(m_pOpenState->loudnessLock);
  if (!m_pOpenState->loudness) {
    auto worker = std::make_unique<CGetFileRMSThread>(this);
    if (!worker->Start()) return nullptr;
    m_pOpenState->loudness = std::move(worker);
  }
  return m_pOpenState->loudness.get();
}

void COrvelFM::StopWorkers() {
  std::unique_ptr<CGetFileRMSThread> worker;
  {
    std::lock_guard<std::mutex> hold(m_pOpenState->loudnessLock);
    // Taken out under the lock but deleted after it is released: the deletion waits for queued
    // requests, and other callers should not be blocked on the lock for that long. A later
    // EnsureLoudnessThread makes a new worker.
    worker = std::move(m_pOpenState->loudness);
  }
  worker.reset();
}

OvString COrvelFM::GetLastFoundFolder() const {
  std::lock_guard<std::mutex> hold(m_pOpenState->lastFoundLock);
  return m_pOpenState->lastFound;
}

void COrvelFM::SetLastFound(const OvString& path) {
  std::lock_guard<std::mutex> hold(m_pOpenState->lastFoundLock);
  m_pOpenState->lastFound = path;
}

// ---- status codes ----

int COrvelFM::MapReaderError(int error, bool remoteUPnP) {
  // Reader errors and open statuses are numbered differently: reader error 4 is status 7, while 5
  // happens to stay 5. Unlisted codes become 4, the text for a file that cannot be opened. That
  // includes 0, so the caller has to test for success first.
  switch (error) {
    case 1: return 1;
    case 3: return 8;
    case 4: return 7;
    case 5: return 5;
    case 7: return 12;
    case 8: return 13;
    case 9: return 3;
    case 10: return 14;
    case 11: return 15;
    case 12: return 16;
    case 13: return 17;
    case 14: return 18;
    case 15: return 19;
    case 16: return 20;
    case 17: return 21;
    case 18: return 22;
    case 19: return 23;
    case 29: return 27;
    case 30: return 28;
    case 35: return 29;
    case 36: return 30;
    // With a remote UPnP source this error gets the text about the server and its network;
    // otherwise it is an ordinary failure to open. OpenAudioFile passes false and so gets 4.
    case 38: return remoteUPnP ? 30 : 4;
    case 39: return 2;
    case 40: return 33;
    default: return 4;
  }
}

OvString COrvelFM::GetStatusMessage(int status) {
  if (status == eOpenSilent) return OvString();
  return LoadText(MessageIdOf(status));
}

// Takes the values of the Windows GetDriveType: 2 is removable, 3 fixed and 5 optical. Others,
// such as 4 for a network drive, are named as unknown.
OvString COrvelFM::GetDriveTypeName(UINT driveType) {
  switch (driveType) {
    case 2: return LoadText(64016);
    case 3: return LoadText(64015);
    case 5: return LoadText(64017);
    default: return LoadText(62346);
  }
}

void COrvelFM::FormatMissingVolumeText(const CFileInfo* record, OvString& out) {
  out.Empty();
  if (record == nullptr) return;
  RegisterTexts();
  // Tested before the file type, because a network drive is described by its share path and not by
  // a serial number, whatever kind of file lies on it.
  if (record->GetDriveType() == DRIVE_REMOTE) {
    out.Format(kMissingNetwork, static_cast<const wchar_t*>(DisplayName(*record)),
               static_cast<const wchar_t*>(record->GetVolumeName()), static_cast<const wchar_t*>(record->GetUncPath()));
    return;
  }
  if (record->GetFileType() == CFileInfo::eTypeCDTrack) {
    // Artist and album are joined as "Artist - Album". The dash is added when both are there, so a
    // record with just an album shows the album alone.
    OvString album = record->GetArtist();
    if (!album.IsEmpty() && !record->GetAlbum().IsEmpty()) album += L" - ";
    album += record->GetAlbum();
    // The text ends in a fourth placeholder, which needs an argument even when there is nothing to
    // say. ShowStatusMessage puts the record's comment there.
    out.Format(kMissingCdTrack, static_cast<const wchar_t*>(album), static_cast<unsigned>(record->GetSerialNumber()),
               static_cast<const wchar_t*>(record->GetTitle()), L"");
    return;
  }
  out.Format(record->GetDriveType() == DRIVE_CDROM ? kMissingCd : kMissingVolume,
             static_cast<const wchar_t*>(record->GetVolumeName()), static_cast<unsigned>(record->GetSerialNumber()),
             static_cast<const wchar_t*>(DisplayName(*record)));
}

void COrvelFM::ShowStatusMessage(int status, const CFileInfo* record) {
  if (status == eOpenSilent) return;
  OvString message;
  // Only this status can name the medium to insert, and it needs a record for that. Without one,
  // the general text of the status is shown.
  if (status == eOpenWrongMedium && record != nullptr) {
    if (record->GetFileType() == CFileInfo::eTypeCDTrack) {
      OvString album = record->GetArtist();
      if (!album.IsEmpty() && !record->GetAlbum().IsEmpty()) album += L" - ";
      album += record->GetAlbum();
      RegisterTexts();
      message.Format(kMissingCdTrack, static_cast<const wchar_t*>(album),
                     static_cast<unsigned>(record->GetSerialNumber()), static_cast<const wchar_t*>(record->GetTitle()),
                     static_cast<const wchar_t*>(record->GetComment()));
    } else {
      FormatMissingVolumeText(record, message);
    }
  } else {
    message = GetStatusMessage(status);
  }
  // The name is put in front of either kind of text, separated by an empty line. A record without
  // a name leaves the message as it is.
  if (record != nullptr && !record->GetName().IsEmpty()) message = record->GetName() + L"\n\n" + message;
  if (m_pPrompts == nullptr || m_pPrompts->IsScreenMode()) return;
  m_pPrompts->MessageBox(message, MB_OK | MB_ICONWARNING);
}

// ---- opening ----

int COrvelFM::FindVolumeDrive(const CFileInfo& record) {
  // The record's own drive first: a disc put back into its drive is found
  // there even where several drive letters lie on one host volume.
  const int own = record.GetDriveNumber();
  if (IsLetterDrive(own) && IsVolumeInDrive(own, record)) return own;
  // Takes the first match from A upwards and gives -1 when no drive holds the volume. Callers must
  // test for that, as 0 is drive A and a valid answer.
  for (int drive = OvOSAL::eDriveA; drive <= OvOSAL::eDriveZ; ++drive)
    if (IsVolumeInDrive(drive, record)) return drive;
  return -1;
}

// Checks the type, finds the drive that holds the volume and then opens a reader there. On success
// the caller owns *reader and gives it back through CloseAudioFile, which also ends the drive use
// counted here; on failure *reader is null. The record itself can change: its path moves with the
// volume, even if the open then fails, and its length is set to the one measured.
int COrvelFM::OpenAudioFile(CFileInfo* record, int mode, CACMFile** reader, bool mayAsk, DWORD extra,
                            void* progress) {
  (void)progress;  // the common source reader keeps its own progress
  if (reader != nullptr) *reader = nullptr;
  if (record == nullptr || reader == nullptr) return eOpenBadArgument;
  const UINT type = record->GetFileType();
  if (type == UINT(EFileType::none) || type == UINT(EFileType::unknownExtension)) return eOpenUnsupported;
  // These have no drive letter to check. They skip the volume comparison, get drive -1 and are not
  // counted as a use of a drive.
  const bool networkItem =
      record->GetPath().IsUNC() || type == CFileInfo::eTypeWebStream || type == CFileInfo::eTypeRadio ||
      type == CFileInfo::eTypeStream;
  int drive = record->GetDriveNumber();
  if (!networkItem && !IsLetterDrive(drive)) return eOpenBadArgument;
  if (networkItem) {
    drive = -1;
  } else if (record->GetSerialNumber() != 0 || !record->GetVolumeName().IsEmpty()) {
    // A record without a volume part (never examined on a drive) has nothing
    // to compare; it is opened where its path points.
    const UINT driveType = CDriveManager::GetDriveType(drive);
    // A medium that can be changed may turn up in another drive or be inserted on request, so it
    // is searched for below. A different volume under a fixed or network letter is reported at
    // once.
    const bool exchangeable = driveType == DRIVE_CDROM || driveType == DRIVE_REMOVABLE || type == CFileInfo::eTypeCDTrack;
    if (!IsVolumeInDrive(drive, *record)) {
      if (!exchangeable) return eOpenWrongMedium;
      // Each Retry searches the drives again, so the loop ends when the volume is found or the
      // user gives up. A caller that forbids questions gets eOpenWrongMedium; where a question is
      // allowed but cannot be put, the answer is eOpenCancelled.
      for (;;) {
        const int found = FindVolumeDrive(*record);
        if (found >= 0) {
          drive = found;
          MovePathToDrive(record, found);
          break;
        }
        if (!mayAsk) return eOpenWrongMedium;
        if (m_pPrompts == nullptr || m_pPrompts->IsScreenMode()) return eOpenCancelled;
        OvString text;
        FormatMissingVolumeText(record, text);
        if (m_pPrompts->MessageBox(text, MB_RETRYCANCEL | MB_ICONWARNING) != IDRETRY) return eOpenCancelled;
      }
    }
  }

  // Handed to the caller once it opened.
  std::unique_ptr<CFMAudioFile> file(new (std::nothrow) CFMAudioFile());
  if (!file) return eOpenOutOfMemory;
  file->SetDrive(drive);
  const OvString path = record->IsRegion() ? record->GetItemPath() : OvString(record->GetPath().ToString());
  // The start in 100-ns units as frames of the reader's output (0.00441 a
  // unit at 44.1 kHz).
  const LONGLONG startFrame = static_cast<LONGLONG>(static_cast<double>(record->GetStart()) * 0.00441);
  // One second is 10,000,000 units, and times 0.00441 that is 44,100 frames. With another output
  // rate, playback would start at the wrong place, so the build stops here instead.
  static_assert(CACMFile::kOutputRate == 44100, "the start's factor is that of 44.1 kHz");
  const int error = file->Open(drive, path, mode, nullptr, nullptr, 0, startFrame, extra, record);
  if (error != 0) return MapReaderError(error, false);
  // Counted after the open succeeded, so the error returns above have nothing to undo.
  // CloseAudioFile releases the use of the same drive.
  if (CDriveManager* drives = CDriveManager::GetInstance(); drives != nullptr && drive >= 0)
    drives->AddDriveUse(OvPath(static_cast<OvOSAL::EDriveNumber>(drive)).ToString());
  const LONGLONG frames = static_cast<LONGLONG>(file->CACMFile::GetLengthInFrames());
  // Rounded up: back in samples it is `frames`.
  constexpr LONGLONG kRate = CACMFile::kOutputRate;
  // One frame is stored as 227 units, which give 1.001 and so 1 frame again. Rounded down it would
  // be 226 units, 0.997 frames and thus 0, and the record would differ from the file at each open.
  // The length is written just when the sample count differs.
  if (frames != record->GetStreamLengthSamples()) record->SetStreamLength((frames * 10000000LL + kRate - 1) / kRate);
  *reader = file.release();
  return eOpenOk;
}

// Ends the drive use, waits for pending reads and then frees the reader. The caller must not use
// the pointer afterwards, whichever way this returns. Null is accepted.
void COrvelFM::CloseAudioFile(CACMFile* reader) {
  if (reader == nullptr) return;
  auto* file = dynamic_cast<CFMAudioFile*>(reader);
  // A reader made by OpenAudioFile knows the drive it was opened on, so the release matches the
  // use counted there. For another reader the drive comes from its path; without a path it is -1
  // and nothing is released.
  const int drive = file != nullptr ? file->GetDrive() : reader->GetPath().IsEmpty() ? -1 : OvPath(reader->GetPath()).GetDriveNumber();
  if (CDriveManager* drives = CDriveManager::GetInstance(); drives != nullptr && IsLetterDrive(drive))
    drives->ReleaseDriveUse(OvPath(static_cast<OvOSAL::EDriveNumber>(drive)).ToString());
  if (file != nullptr) {
    file->DetachFillThread();
    // Requests still queued point at this reader: wait (bounded) until they
    // are answered. A reader whose reads hang is left to them, not freed
    // under a running read.
    const DWORD limit = GetReadWaitLimit();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32 ms.
    const DWORD start = GetTickCount();
    while (file->GetPendingFills() > 0 && GetTickCount() - start < limit) Sleep(2);
    // The drive use has already been released at this point; just the reader object stays behind.
    if (file->GetPendingFills() > 0) return;
  }
  reader->Close();
  delete reader;
}

int COrvelFM::GetLengthInFramesOf(CACMFile* reader) {
  return reader != nullptr ? static_cast<int>(reader->GetLengthInFrames()) : 0;
}

void COrvelFM::SetReadWaitLimit(DWORD ms) { g_readWaitMs = ms; }
DWORD COrvelFM::GetReadWaitLimit() { return g_readWaitMs.load(); }

namespace {

// Posts a request with a ticket and waits for it with the bound.
int PostAndWait(CFMAudioFile* file, scanning::FillRequest request, int threadIndex) {
  // The ticket carries the worker's answer and the event to wait on. Results are 0 or the ticket's
  // own status, 4 when the request was not accepted, 5 without a ticket and 6 when the wait ran
  // out. Each way out below releases the reference held here.
  scanning::CFillTicket* ticket = scanning::CFillTicket::Create();
  if (ticket == nullptr) return 5;
  request.ticket = ticket;
  if (!file->PostFill(request, threadIndex)) {
    // A refused request may have left its reason in the ticket. A status of 0 or less would look
    // like success to the caller, so it is replaced by 4.
    const int status = ticket->GetStatus();
    ticket->Release();
    return status > 0 ? status : 4;
  }
  const DWORD waited = WaitForSingleObject(ticket->GetEvent(), COrvelFM::GetReadWaitLimit());
  int status;
  // The status is read after the event was signalled. When the time runs out instead, Cancel
  // decides: if it answers true the ticket's status counts, otherwise the result is 6.
  if (waited == WAIT_OBJECT_0) {
    status = ticket->GetStatus();
  } else {
    // Too late: the worker must not touch the caller's buffer any more.
    status = ticket->Cancel() ? ticket->GetStatus() : 6;
  }
  ticket->Release();
  return status;
}

}  // namespace

// Reads a block from the given position into the start of the buffer and blocks until it is there
// or the time limit passes. Wrong arguments give 1, a reader without the asked worker 4, and the
// rest comes from PostAndWait.
int COrvelFM::ReadAudioDataAndWait(CACMFile* reader, LONGLONG position, DWORD extra, CAudioBuffer* buffer,
                                   DWORD extra2, DWORD frames, int threadIndex) {
  (void)extra;
  (void)extra2;
  if (reader == nullptr || buffer == nullptr || buffer->GetFramePointer(0) == nullptr || position < 0) return 1;
  // The block is written from frame 0 on, so it must fit as a whole: a buffer of 4096 frames takes
  // a request for 4096 but not for 4097.
  if (frames > buffer->GetFrameCount()) return 1;
  auto* file = dynamic_cast<CFMAudioFile*>(reader);
  if (file == nullptr || file->GetFillThread(threadIndex) == nullptr) return 4;
  scanning::FillRequest request{};
  request.kind = scanning::eFillBlock;
  request.target = buffer;
  request.targetFrame = 0;
  request.position = static_cast<uint64_t>(position);
  request.frames = frames;
  return PostAndWait(file, request, threadIndex);
}

// Returns without waiting for the data: 0 says that the read was queued, not that it is done.
// Since the samples arrive later, the buffer has to stay alive until the request is answered.
// Failures of whatever kind are reported as 1.
int COrvelFM::ReadAudioDataAsync(CACMFile* reader, BlockRequest* request, CAudioBuffer* buffer, int threadIndex) {
  if (reader == nullptr || request == nullptr || buffer == nullptr || buffer->GetFramePointer(0) == nullptr) return 1;
  auto* file = dynamic_cast<CFMAudioFile*>(reader);
  if (file == nullptr) return 1;
  return file->QueueBlockRead(request, buffer, threadIndex) == 0 ? 0 : 1;
}

// Posts a request for the whole buffer and waits, without naming a position or a frame count as
// ReadAudioDataAndWait does.
int COrvelFM::FillAudioBufferAndWait(CACMFile* reader, CAudioBuffer* buffer, int threadIndex) {
  if (reader == nullptr || buffer == nullptr) return 1;
  auto* file = dynamic_cast<CFMAudioFile*>(reader);
  // This is reported as success although the buffer is unchanged, so 0 alone does not prove that
  // new samples are in it.
  if (file == nullptr) return 0;  // no read-ahead worker: nothing is filled
  scanning::FillRequest request{};
  request.kind = scanning::eFillWholeBuffer;
  request.target = buffer;
  return PostAndWait(file, request, threadIndex);
}

// ---- checks and searches ----

bool COrvelFM::FindFileInFolderTree(const wchar_t* folder, const OvString& fileName, OvString& out) {
  // Null and empty arguments simply find nothing, which lets the checks below pass on an optional
  // search folder untested. On a miss, out keeps its value.
  if (folder == nullptr || *folder == 0 || fileName.IsEmpty()) return false;
  // Tried with and without the closing backslash because "D:" and "D:\" are different paths to
  // Windows: the first is the current folder of that drive.
  if (!FolderExists(folder) && !FolderExists(WithSeparator(folder))) return false;
  return SearchTree(OvString(folder), fileName, out, 0);
}

namespace {
// Plain pointers without a lock, so they are to be set before other threads check files. Null
// means that nobody is told.
COrvelFM::MovedFileNotice g_movedFileNotice = nullptr;
COrvelFM::MissingFileRemoval g_missingFileRemoval = nullptr;
}  // namespace

void COrvelFM::SetMovedFileNotice(MovedFileNotice notice) { g_movedFileNotice = notice; }
void COrvelFM::SetMissingFileRemoval(MissingFileRemoval removal) { g_missingFileRemoval = removal; }

// Gives the record its new path and tells the program about it. The copy is made first because the
// notice needs the old and the new state. Away from the GUI thread the record changes without a
// notice.
void COrvelFM::TakeFoundPath(CFileInfo* record, const OvString& path) {
  const CFileInfo before(*record);
  record->SetPathText(path);
  // Until this call the volume fields still describe the old drive, so it comes after the new path
  // is set and before the notice passes the record on.
  if (CDriveManager* drives = CDriveManager::GetInstance()) drives->UpdateVolumeInfo(record);
  if (g_movedFileNotice != nullptr && m_pPrompts != nullptr && m_pPrompts->IsGuiThread())
    g_movedFileNotice(before, *record);
}

// Looks for the same folders and name under other letters: for "E:\Music\a.mp3" it tries
// "C:\Music\a.mp3", "D:\Music\a.mp3" and so on, and the first hit from A upwards is taken. It
// compares paths, not volumes, so a different file of the same path counts as found.
bool COrvelFM::FindOnOtherDrive(const CFileInfo* record, OvString& out) {
  if (record == nullptr) return false;
  const OvString rest = record->GetPath().GetPathWithoutRoot();
  if (rest.IsEmpty()) return false;
  CDriveManager* drives = CDriveManager::GetInstance();
  const DWORD present = GetLogicalDrives();
  for (int drive = OvOSAL::eDriveA; drive <= OvOSAL::eDriveZ; ++drive) {
    // Bit 0 stands for A, so drive C is bit 2. Letters without a drive are passed over without
    // touching the disk.
    if ((present & (1u << drive)) == 0) continue;
    if (drives != nullptr && drives->IsFloppyDrive(drive)) continue;
    if (drive == record->GetDriveNumber()) continue;
    OvString candidate = OvPath(static_cast<OvOSAL::EDriveNumber>(drive)).ToString();
    candidate += rest;
    if (PathExists(candidate)) {
      out = candidate;
      return true;
    }
  }
  return false;
}

// Brings the loss of a file before the user. The answers are 0 for a path chosen in the dialog, 1
// for still missing, 2 for removed from the library and 3 for cancelled; the checks below pass
// them on or reduce them. The dialog runs on the GUI thread alone, and other threads just show a
// message and get 1.
int COrvelFM::HandleMissingFile(CFileInfo* record, OvString& found, const wchar_t* searchFolder) {
  if (record == nullptr || m_pPrompts == nullptr) return 1;
  if (m_pPrompts->IsScreenMode()) return 1;
  if (!m_pPrompts->IsGuiThread()) {
    OvString text;
    RegisterTexts();
    text.Format(kFileNotFound, static_cast<const wchar_t*>(record->GetPath().ToString()));
    m_pPrompts->MessageBox(text, MB_OK);
    return 1;
  }
  switch (m_pPrompts->RunMissingFileDialog(*record, searchFolder, found)) {
    case IFileOpenPrompts::eMissingCancelled:
      return 3;
    case IFileOpenPrompts::eMissingFound:
      return 0;
    case IFileOpenPrompts::eMissingRemoved:
      // The library forgets the file (and offers the other gone files of
      // its folder) before the caller hears that it was removed.
      if (g_missingFileRemoval != nullptr) g_missingFileRemoval(*record);
      m_pPrompts->FileRemoved(record->GetPath().ToString());
      return 2;
    default:
      return 1;
  }
}

// The short check: besides the record's own path it searches the given folder tree, but no other
// drives and not the program's folder. It neither uses nor sets the last found folder.
int COrvelFM::CheckQuick(CFileInfo* record, bool interactive, const wchar_t* searchFolder) {
  if (PathExists(record->GetPath())) return 0;
  OvString found;
  if (FindFileInFolderTree(searchFolder, record->GetPath().GetFileNameAndExt(), found)) {
    TakeFoundPath(record, found);
    return 0;
  }
  if (!interactive) return 1;
  const int answer = HandleMissingFile(record, found, searchFolder);
  if (answer == 0 && PathExists(found)) TakeFoundPath(record, found);
  // A removed file, answer 2, is reported as 1 like one still missing; cancelling keeps its own
  // code 3.
  return answer == 0 ? 0 : answer == 3 ? 3 : 1;
}

// Searches from the likeliest place outwards: the given folder tree, the same path on other
// drives, the program's folder tree and the last found folder. The user is asked when all of them
// fail. The conditions stop at the first hit, so found is not overwritten by a later search.
int COrvelFM::CheckSoundFile(CFileInfo* record, bool interactive, const wchar_t* searchFolder) {
  const OvString current = record->GetPath().ToString();
  if (PathExists(current)) {
    SetLastFound(FolderOf(current));
    return 0;
  }
  const OvString name = record->GetPath().GetFileNameAndExt();
  OvString found;
  bool have = FindFileInFolderTree(searchFolder, name, found) || FindOnOtherDrive(record, found) ||
              FindFileInFolderTree(FolderOf(GetProgramFilePath()), name, found);
  if (!have) {
    const OvString last = GetLastFoundFolder();
    // Looks directly in that folder and not below it. After "F:\New\a.mp3" was found, a missing
    // "b.mp3" is tried as "F:\New\b.mp3", so the user is not asked again for files that moved
    // together.
    if (!last.IsEmpty() && PathExists(WithSeparator(last) + name)) {
      found = WithSeparator(last) + name;
      have = true;
    }
  }
  if (!have && interactive) {
    const int answer = HandleMissingFile(record, found, searchFolder);
    if (answer != 0) return answer;
    // The path from the dialog is tested again before the record takes it over.
    have = PathExists(found);
  }
  if (!have) return 1;
  TakeFoundPath(record, found);
  SetLastFound(FolderOf(found));
  return 0;
}

// Like the sound file check but with other drives first, and the place of the last success is
// searched with its subfolders. It remembers the path of the file itself, so the search takes that
// path's folder unless it is a folder already.
int COrvelFM::CheckPlaylist(CFileInfo* record, bool interactive, const wchar_t* searchFolder) {
  const OvString current = record->GetPath().ToString();
  if (PathExists(current)) {
    SetLastFound(current);
    return 0;
  }
  const OvString name = record->GetPath().GetFileNameAndExt();
  const OvString last = GetLastFoundFolder();
  OvString found;
  bool have = FindOnOtherDrive(record, found) || FindFileInFolderTree(searchFolder, name, found) ||
              (!last.IsEmpty() && FindFileInFolderTree(FolderExists(last) ? last : FolderOf(last), name, found)) ||
              FindFileInFolderTree(FolderOf(GetProgramFilePath()), name, found);
  if (!have) {
    if (!interactive) return 1;
    const int answer = HandleMissingFile(record, found, searchFolder);
    if (answer != 0) return answer;
    have = PathExists(found);
    if (!have) return 1;
  }
  TakeFoundPath(record, found);
  SetLastFound(found);
  return 0;
}

// Opens the file instead of asking for its attributes, so a video that exists but cannot be read
// counts as missing too. Sharing allows a file that another program has open for writing, as long
// as that program shares reading.
int COrvelFM::CheckVideo(CFileInfo* record, bool interactive, const wchar_t* searchFolder) {
  auto opens = [](const wchar_t* path) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
  };
  if (opens(record->GetPath())) return 0;
  const OvString name = record->GetPath().GetFileNameAndExt();
  OvString found;
  // Each hit has to open as well; one that does not lets the next search run and replace it. This
  // is why the test follows each search and not the whole chain.
  if ((FindFileInFolderTree(searchFolder, name, found) && opens(found)) ||
      (FindFileInFolderTree(FolderOf(GetProgramFilePath()), name, found) && opens(found)) ||
      (FindOnOtherDrive(record, found) && opens(found))) {
    TakeFoundPath(record, found);
    return 0;
  }
  if (!interactive) return 1;
  const int answer = HandleMissingFile(record, found, searchFolder);
  if (answer != 0) return answer;
  if (!opens(found)) return 1;
  TakeFoundPath(record, found);
  return 0;
}

// A missing preset is searched for without the dialog for missing files: the user gets a message
// at most, and the answer is then 1.
int COrvelFM::CheckPreset(CFileInfo* record, bool interactive, const wchar_t* searchFolder) {
  if (PathExists(record->GetPath())) return 0;
  const OvString name = record->GetPath().GetFileNameAndExt();
  OvString found;
  if (FindFileInFolderTree(searchFolder, name, found) || FindFileInFolderTree(FolderOf(GetProgramFilePath()), name, found) ||
      FindOnOtherDrive(record, found)) {
    TakeFoundPath(record, found);
    return 0;
  }
  if (interactive && m_pPrompts != nullptr && !m_pPrompts->IsScreenMode()) {
    OvString text;
    RegisterTexts();
    text.Format(kPresetMissing, static_cast<const wchar_t*>(record->GetPath().ToString()));
    m_pPrompts->MessageBox(text, MB_OK | MB_ICONWARNING);
  }
  return 1;
}

// Chooses the check by the kind of record. 0 means it can be played, 1 that it cannot, 2 that it
// was removed and 3 that the user cancelled. Web addresses and regions are settled before the type
// is looked at, and CD tracks and streams are accepted without a file test, since they have no
// ordinary file.
int COrvelFM::CheckFileBeforePlay(CFileInfo* record, bool interactive, bool quick, const wchar_t* searchFolder) {
  if (record == nullptr) return 1;
  if (record->GetPath().ToString().Left(7).CompareNoCase(L"http://") == 0) return 0;
  // A region's path names its containing file as its folder: that file is
  // what must be there (it is not looked for elsewhere).
  if (record->IsRegion()) return PathExists(record->GetItemPath()) ? 0 : 1;
  const auto type = static_cast<EFileType>(record->GetFileType());
  if (type == EFileType::cdTrack || type == EFileType::webStream || type == EFileType::radio ||
      type == EFileType::stream)
    return 0;
  if (IsVideoType(type)) return CheckVideo(record, interactive, searchFolder);
  if (type == EFileType::playlist) return CheckPlaylist(record, interactive, searchFolder);
  if (type == EFileType::videoPreset) return CheckPreset(record, interactive, searchFolder);
  if (type == EFileType::picture || type == EFileType::pictureCompanion || type == EFileType::device) return 1;
  // The codes 9 to 14 (URLs, the portable devices' own, slide shows, audio
  // presets), folders and codes outside the table are not played.
  if ((type >= EFileType::url && type <= EFileType::audioPreset) || type == EFileType::folder ||
      type < EFileType::cdTrack || type > EFileType::flac) {
    if (m_pPrompts != nullptr) {
      OvString text;
      RegisterTexts();
      text.Format(kUnsupportedFile, static_cast<const wchar_t*>(record->GetPath().ToString()));
      m_pPrompts->MessageBox(text, MB_OK | MB_ICONWARNING);
    }
    return 1;
  }
  // quick matters for sound files alone; videos, playlists and presets were sent to their own
  // checks above.
  return quick ? CheckQuick(record, interactive, searchFolder) : CheckSoundFile(record, interactive, searchFolder);
}

bool COrvelFM::ReconnectNetworkDrive(CFileInfo* record) {
  // No connect dialog exists for the host's mounts: a share is mounted
  // outside the program. A drive that answers now counts as reconnected.
  if (record == nullptr) return false;
  const int drive = record->GetDriveNumber();
  if (!IsLetterDrive(drive)) return false;
  // Comes before the comparison, so that the volume is judged after the drive was looked at anew.
  if (CDriveManager* drives = CDriveManager::GetInstance()) drives->RefreshDrive(drive);
  return IsVolumeInDrive(drive, *record);
}

// For a network drive, true means that the volume answered. For other media it just means that the
// user chose OK, so the caller has to look for the volume again.
bool COrvelFM::AskForMissingVolume(CFileInfo* record) {
  if (record == nullptr || m_pPrompts == nullptr || m_pPrompts->IsScreenMode()) return false;
  OvString text;
  RegisterTexts();
  if (record->GetDriveType() == DRIVE_REMOTE) {
    text.Format(kAskNetwork, static_cast<const wchar_t*>(DisplayName(*record)),
                static_cast<const wchar_t*>(record->GetVolumeName()), static_cast<const wchar_t*>(record->GetUncPath()));
    if (m_pPrompts->MessageBox(text, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    return ReconnectNetworkDrive(record);
  }
  FormatMissingVolumeText(record, text);
  return m_pPrompts->MessageBox(text, MB_OKCANCEL | MB_ICONWARNING) == IDOK;
}

// Makes sure the record's file can be reached, trying the volume first and then the file, and
// updates the record when either has moved. noLibraryUpdate also rules out the questions to the
// user.
bool COrvelFM::EnsureFileAvailableEx(CFileInfo* record, bool noLibraryUpdate, bool* cancelled) {
  if (cancelled != nullptr) *cancelled = false;
  if (record == nullptr) return false;
  if (record->IsStreamType() || record->IsDriveList()) return true;
  if (record->IsFolder()) return FolderExists(record->GetPath());
  // A library record of a volume that was not mounted: the library finds
  // the volume's drive now, or asks for the volume (not without updates).
  if (record->IsOffline()) {
    IFileInfoLibrary* library = GetLibrary();
    if (library != nullptr && !library->ResolveVolumeRoot(*record, noLibraryUpdate)) {
      if (!noLibraryUpdate && cancelled != nullptr) *cancelled = true;
      return false;
    }
  }
  const OvString original = record->GetPath().ToString();
  if (PathExists(original)) return true;
  if (record->IsRemovableDrive()) {
    for (;;) {
      int found = -1;
      CDriveManager* drives = CDriveManager::GetInstance();
      // Runs from Z down to A, so with several matching drives the highest letter wins, unlike in
      // FindVolumeDrive.
      for (int drive = 25; drive >= 0 && found < 0; --drive) {
        if (drives != nullptr && drives->IsFloppyDrive(drive)) continue;
        if (IsVolumeInDrive(drive, *record)) found = drive;
      }
      if (found >= 0) {
        // A volume found under its old letter leaves the record alone. The file can still be
        // missing on it, so its path is tested after the loop.
        if (found != record->GetDriveNumber()) {
          MovePathToDrive(record, found);
          if (drives != nullptr) drives->UpdateVolumeInfo(record);
          if (m_pPrompts != nullptr) m_pPrompts->FileMoved(original, record->GetPath().ToString(), !noLibraryUpdate);
        }
        break;
      }
      if (noLibraryUpdate || !AskForMissingVolume(record)) {
        if (!noLibraryUpdate && cancelled != nullptr) *cancelled = true;
        break;
      }
    }
    if (PathExists(record->GetPath())) return true;
  }
  // The search works on a copy, so the caller's record keeps its path when nothing is found. It
  // starts in the file's former folder and so finds a file that was moved into a subfolder.
  CFileInfo copy(*record);
  const int answer = CheckFileBeforePlay(&copy, !noLibraryUpdate, false, FolderOf(original));
  if (answer == 0) {
    const OvString now = copy.GetPath().ToString();
    TakeFoundPath(record, now);
    // Compared without case, since "D:\A.mp3" and "d:\a.mp3" name the same file and are no move.
    if (m_pPrompts != nullptr && now.CompareNoCase(original) != 0) m_pPrompts->FileMoved(original, now, !noLibraryUpdate);
    return true;
  }
  if (answer == 3 && cancelled != nullptr) *cancelled = true;
  return false;
}

bool COrvelFM::EnsureFileAvailable(CFileInfo* record, bool noLibraryUpdate) {
  return EnsureFileAvailableEx(record, noLibraryUpdate, nullptr);
}

// Does the same without changing the caller's record. When true comes back with *copy null, the
// original path is good; otherwise *copy holds the new path and the caller has to release it. A
// record already in *copy is released first, so it must be null or valid on entry.
bool COrvelFM::EnsureFileAvailableCopy(CFileInfo* record, bool noLibraryUpdate, bool* cancelled, CFileInfo** copy) {
  if (copy != nullptr && *copy != nullptr) {
    (*copy)->Release();
    *copy = nullptr;
  }
  if (record == nullptr) return false;
  auto* working = new CFileInfo(*record);
  working->AddRef();
  const bool ok = EnsureFileAvailableEx(working, noLibraryUpdate, cancelled);
  // The reference taken above goes to the caller here; otherwise the working record is released
  // below. Without a copy pointer a new path is lost, and just the answer remains.
  if (ok && copy != nullptr && working->GetPath() != record->GetPath()) {
    *copy = working;
    return true;
  }
  working->Release();
  return ok;
}
