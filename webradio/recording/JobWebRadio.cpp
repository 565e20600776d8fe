/*
 * Records a web-radio station into files and hands the finished files to the library. A start
 * borrows a stream from the pool, names and opens a time-shift target under the job's own id, and
 * only then opens and plays the stream. From there the stream calls back on its receive thread
 * with data, titles and status; those callbacks only note things, and the tick acts on them under
 * the job's mutex. Finished files collect in a list that the tick and the stop empty, passing them
 * on after the mutex is released. The free functions at the top plug the job type into the job
 * list and the web-radio services.
 */
#include "webradio/recording/JobWebRadio.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "conversion/JobList.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/SpecialFolders.h"
#include "webradio/StationManager.h"
#include "webradio/WebradioServices.h"
#include "webradio/recording/DlgJobWebRadio.h"
#include "webradio/streams/TimeShift.h"
#include "webradio/streams/WebRadioStreamBase.h"
#include "webradio/ui/WebRadioRecordOptionsDlg.h"

namespace {

// Keeps a change of one live option from losing another's.
std::mutex g_optionsLock;

// The song scan's recordings: the format code they are registered with,
// and the shortest of them the library takes (70 seconds at 44100).
constexpr int kSongScanFormat = 103;
constexpr int64_t kShortestSongScanSamples = 3087000;
constexpr const wchar_t* kStarted = L"Aufnahme gestartet";
constexpr const wchar_t* kStopped = L"Aufnahme gestoppt";
constexpr const wchar_t* kStreamEnded = L"Aufnahme-Stream beendet";
constexpr const wchar_t* kNoStream = L"Fehler - Aufnahme-Stream konnte nicht erzeugt werden.";
constexpr const wchar_t* kNotStarted = L"Fehler - Aufnahme-Stream konnte nicht gestarted werden.";
constexpr const wchar_t* kNotRecording = L"Fehler - Aufnahme konnte nicht gestartet werden.";
constexpr const wchar_t* kNoFolder = L"Der Ordner f\u00fcr die aufzunehmende Datei '%s' konnte nicht verifiziert werden.";
constexpr const wchar_t* kLimit = L"Daten\u00fcbertragungslimit erreicht - Timer wird angehalten!";
constexpr const wchar_t* kNotReceived = L"Fehler - Timer kann Station nicht empfangen!";
constexpr const wchar_t* kDescription = L"Sender: %s von %s, %s";

// Only builds the path; the folder is created by EnsureFolder when a recording starts. If the
// shell names no music folder the result is empty, and a job without a record folder of its own
// then fails to start with the kNoFolder message.
std::wstring DefaultRecordFolder() {
  wchar_t music[MAX_PATH] = {};
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_MYMUSIC, nullptr, 0, music))) {
    std::wstring folder = music;
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    return folder + L"Webradio-Aufnahmen";
  }
  return L"";
}

// Creates the folder with all missing parents.
bool EnsureFolder(const std::wstring& folder) {
  if (folder.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(folder.c_str());
  // An existing path counts only if it is a directory; a plain file of that name makes the call
  // fail.
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // The search starts one character before the end, so a trailing backslash is not taken for the
  // separator: "C:\Music\Radio\" is cut at 8 and gives the parent "C:\Music". The test for more
  // than 2 ends the recursion at a drive root, where the backslash of "C:\" is at 2.
  const size_t cut = folder.find_last_of(L'\\', folder.size() > 1 ? folder.size() - 2 : 0);
  if (cut != std::wstring::npos && cut > 2) EnsureFolder(folder.substr(0, cut));
  return ::CreateDirectoryW(folder.c_str(), nullptr) != FALSE ||
         (::GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

const wchar_t* FormatText(int kind) {
  switch (kind) {
    case CRadioDef::eKindWM:
      return L"Windows Media";
    case CRadioDef::eKindMP3:
      return L"MP3";
    case CRadioDef::eKindOGG:
      return L"Ogg Vorbis";
    default:
      return L"";
  }
}

CJob* MakeJob(EWebradioJobKind kind, const CRadioDef* station) {
  CJobWebRadio* job = nullptr;
  // Without a station even a manual job is a plain CJobWebRadio, because the manual type can only
  // be built from a station.
  if (kind == EWebradioJobKind::eManual && station != nullptr) job = new CWebradioManualRecordJob(*station);
  else job = station != nullptr ? new CJobWebRadio(*station) : new CJobWebRadio();
  job->AddRef();
  if (kind == EWebradioJobKind::eManual) job->StartNow();
  return job;
}

// Works as a type test too: a job of another type gives false, and a caller that only wants to
// know the type can pass a null station.
bool ReadStation(CJob* job, CRadioDef* station) {
  auto* radio = dynamic_cast<CJobWebRadio*>(job);
  if (radio == nullptr) return false;
  if (station != nullptr) *station = radio->GetStation();
  return true;
}

CJob* MakeStoredJob() { return new CJobWebRadio(); }

// The hooks are atomic because they can be replaced while jobs run. Callers load a nullable hook
// once into a local and test that copy, so a hook cleared in between is not called through null.
std::atomic<CJobWebRadio::Dialog> g_editDialog{&RunJobWebRadioDialog};
std::atomic<CJobWebRadio::Dialog> g_logDialog{&RunJobWebRadioLogDialog};
std::atomic<CJobWebRadio::RecordingSink> g_recordingSink{nullptr};
std::atomic<CJobWebRadio::StreamPlaying> g_streamPlaying{nullptr};
std::atomic<CJobWebRadio::Dialog> g_manualDialog{&RunWebRadioRecordOptionsDialog};

}  // namespace

void InstallWebradioJobs() {
  // The registered type is what lets the job list build an empty job for a stored element, which
  // Read then fills.
  CJobList::RegisterJobType(CJobWebRadio::kJobType, &MakeStoredJob);
  SetWebradioJobFactory(&MakeJob);
  SetWebradioJobStationReader(&ReadStation);
}

void RemoveWebradioJobs() {
  CJobList::RegisterJobType(CJobWebRadio::kJobType, nullptr);
  SetWebradioJobFactory(nullptr);
  SetWebradioJobStationReader(nullptr);
}

void CJobWebRadio::SetEditDialog(Dialog dialog) { g_editDialog = dialog != nullptr ? dialog : &RunJobWebRadioDialog; }
void CJobWebRadio::SetLogDialog(Dialog dialog) { g_logDialog = dialog != nullptr ? dialog : &RunJobWebRadioLogDialog; }

void CJobWebRadio::SetRecordingSink(RecordingSink sink) { g_recordingSink = sink; }
void CJobWebRadio::SetStreamPlayingHook(StreamPlaying hook) { g_streamPlaying = hook; }

// Fills an empty record folder with the default in the returned copy only; the station manager's
// options keep the empty value.
CWebRadioOptions CJobWebRadio::GetLiveOptions() {
  CWebRadioOptions options = CStationManager::GetInstance()->GetOptions();
  if (options.RecordDir.empty()) options.RecordDir = DefaultRecordFolder();
  return options;
}

void CJobWebRadio::SetLiveOptions(const CWebRadioOptions& options) {
  std::lock_guard<std::mutex> lock(g_optionsLock);
  CStationManager::GetInstance()->SetOptions(options);
}

// Reads, changes and writes the options under one lock. Taken apart, two callers could each read
// the old options and the later write would undo the earlier one.
void CJobWebRadio::SetRecordFolder(const std::wstring& folder) {
  std::lock_guard<std::mutex> lock(g_optionsLock);
  CStationManager* manager = CStationManager::GetInstance();
  CWebRadioOptions options = manager->GetOptions();
  options.RecordDir = folder;
  manager->SetOptions(options);
}

std::wstring CJobWebRadio::GetRecordFolder() { return GetLiveOptions().RecordDir; }

CJobWebRadio::CJobWebRadio(const CRadioDef& station) : CJob(kJobType) {
  // The defaults come first, so that everything set afterwards from the station stays.
  ResetState();
  SetStation(station);
}

CJobWebRadio::CJobWebRadio() : CJob(kJobType) { ResetState(); }

// Takes the job off its stream before the object goes, since the stream holds pointers to it as
// consumer and callbacks that capture it. Without a stream StopJob returns early, so a job that
// never started is fine here.
CJobWebRadio::~CJobWebRadio() { StopJob(); }

void CJobWebRadio::ResetState() {
  // The job works on its own copy of the options: later changes to the live ones do not reach it,
  // except for the record folder when its own is empty.
  m_Options = GetLiveOptions();
  // Format 104 is not kSongScanFormat, so TakesIntoLibrary sets no minimum length for these
  // recordings.
  m_Options.SetTargetFormat(104, std::wstring());
  // A mode other than 0 makes the target a registering one, and only such recordings reach the
  // library in HandOn.
  m_Options.TargetMode = 1;
  UseTimer = true;
  DeleteAfterDone = true;
}

void CJobWebRadio::SetStation(const CRadioDef& station) {
  m_Station = station;
  // The job keeps a copy of the station that belongs to no folder of the station lists.
  m_Station.parent = GUID{};
  Name = m_Station.name.c_str();
}

CString CJobWebRadio::GetDescription() {
  CString text;
  text.Format(kDescription, m_Station.name.substr(0, 32).c_str(),
              sonvera::win32::Utf8ToWide(m_Station.address).c_str(), FormatText(m_Station.kind));
  return text;
}

bool CJobWebRadio::CanStart() {
  // The count of the last run stays after the stream is gone, so a job that went over its limit is
  // not startable by this test. A count equal to the limit still passes, as it does in
  // OnRawDataReceived.
  if (m_Options.TransferLimit != 0 && GetTransferredBytes() > m_Options.TransferLimit) return false;
  // Only folders are turned away by kind here; an unknown kind passes and is refused in
  // StartLocked.
  return !m_bError && !m_Station.address.empty() && m_Station.kind != CRadioDef::eKindFolder;
}

// The station, the titles and the options become children of the base class's element. Read looks
// each one up by name, so element and attribute names must stay the same on both sides.
CSerializer::Node CJobWebRadio::Write(Document& doc, const Node& parent) {
  Node element = CJob::Write(doc, parent);
  Node station = CreateElement(doc, L"Station");
  SetAttribute(station, L"name", m_Station.name);
  SetAttribute(station, L"address", sonvera::win32::Utf8ToWide(m_Station.address));
  SetAttributeInt(station, L"kind", m_Station.kind);
  AppendChild(element, station);
  m_Titles.Save(doc, element);
  m_Options.Write(doc, element);
  return element;
}

bool CJobWebRadio::Read(const Node& element) {
  // The base part must be readable, but each child is optional: one that is missing leaves what
  // the constructor set, so a shorter element still loads.
  if (!CJob::Read(element)) return false;
  const Node station = FindChild(element, L"Station");
  if (IsElement(station)) {
    CString name, address;
    if (GetAttribute(station, L"name", name)) m_Station.name = static_cast<const wchar_t*>(name);
    if (GetAttribute(station, L"address", address))
      m_Station.address = sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(address));
    int kind = CRadioDef::eKindMP3;
    if (GetAttributeInt(station, L"kind", kind)) m_Station.kind = kind;
  }
  const Node titles = FindChild(element, CWebRadioMetaInfoList::kElementName);
  if (IsElement(titles)) m_Titles.Load(titles);
  const Node options = FindChild(element, L"WebRadioOption");
  if (IsElement(options)) m_Options.Read(options);
  return true;
}

bool CJobWebRadio::EditProperties(CWnd* parent) {
  m_bEditOpen = true;
  // The dialog is a virtual step: the manual job swaps in its own and still shares everything that
  // follows a confirmation.
  const bool confirmed = RunEditDialog(parent);
  if (confirmed) {
    {
      // The next job starts with this one's lists, cut and folder.
      std::lock_guard<std::mutex> lock(g_optionsLock);
      CStationManager* manager = CStationManager::GetInstance();
      CWebRadioOptions live = manager->GetOptions();
      // Lists the job does not use are not passed on, so they cannot overwrite the live ones.
      if (m_Options.UseRecordingLists) {
        live.RecordingBlackList = m_Options.RecordingBlackList;
        live.RecordingWhiteList = m_Options.RecordingWhiteList;
      }
      live.IDTagCut = m_Options.IDTagCut;
      live.RecordDir = m_Options.RecordDir;
      manager->SetOptions(live);
    }
    // A pending start is carried out only after confirmation, so the recording uses the options
    // just stored. Cancelling starts nothing here.
    if (IsStartRequested() && !m_bRunning) StartJob();
  }
  m_bEditOpen = false;
  return confirmed;
}

bool CJobWebRadio::RunEditDialog(CWnd* parent) { return g_editDialog.load()(this, parent); }

// The base constructor has already copied the live options; this turns off cutting and the lists
// whatever the user set there, so a manual recording begins as one uncut file until its dialog
// changes that.
CWebradioManualRecordJob::CWebradioManualRecordJob(const CRadioDef& station) : CJobWebRadio(station) {
  UseTimer = false;
  Repeat = eOnce;
  DeleteAfterDone = true;
  CWebRadioOptions& options = GetOptions();
  options.IDTagCut = false;
  options.UseRecordingLists = false;
  options.SetTargetFormat(104, std::wstring());
  options.TargetMode = 1;
}

void CWebradioManualRecordJob::StartJob() {
  // The flag is set for exactly the length of the base call, on failed starts as well, because
  // that call reports failure through the log and m_bError and returns normally.
  m_bStarting = true;
  CJobWebRadio::StartJob();
  m_bStarting = false;
}

void CWebradioManualRecordJob::SetManualDialog(Dialog dialog) {
  g_manualDialog = dialog != nullptr ? dialog : &RunWebRadioRecordOptionsDialog;
}

bool CWebradioManualRecordJob::RunEditDialog(CWnd* parent) { return g_manualDialog.load()(this, parent); }

void CJobWebRadio::ShowLog(CWnd* parent) {
  m_bEditOpen = true;
  g_logDialog.load()(this, parent);
  m_bEditOpen = false;
}

CString CJobWebRadio::GetDisplayName() { return Name; }
CString CJobWebRadio::BuildDefaultName() { return CString(m_Station.name.c_str()); }

// Sets the last status, adds a log entry and tells the listeners. The receive-thread callbacks
// write to Log directly instead, so they leave the last status alone.
void CJobWebRadio::LogStatus(const wchar_t* text) {
  m_strLastStatus = text;
  Log.AddEntry(CString(text));
  NotifyStatusText(CString(text));
}

int CJobWebRadio::GetStreamStatus() {
  // The mutex keeps StopJob from releasing the stream between the null test and the call.
  CSingleLock hold(&m_jobMutex, TRUE);
  return m_pStream != nullptr ? m_pStream->GetStatus(eCommandRecorder) : eWebRadioEmpty;
}

std::vector<std::wstring> CJobWebRadio::GetRecordedFiles() const {
  std::lock_guard<std::mutex> lock(m_RecordedLock);
  return m_Recorded;
}

// Without a stream this gives the last stored count, which is why StopJob calls it once more
// before the stream goes. A stream that had 1000 bytes at the start and now reports 5000 gives
// 4000.
uint64_t CJobWebRadio::GetTransferredBytes() {
  CWebRadioStream* stream = m_pStream;
  if (stream == nullptr) return m_nTransferred;
  const uint64_t received = stream->GetReceivedBytes();
  // A connection made again counts from 0: the bytes before stay counted.
  if (received >= m_nStartBytes) m_nTransferred = received - m_nStartBytes;
  return m_nTransferred;
}

void CJobWebRadio::AddListener(CJobListener* listener) {
  CJob::AddListener(listener);
  // Listeners that also know the web-radio calls go into a second list, once each however often
  // they are added; the others are left to the base class.
  if (auto* webRadio = dynamic_cast<CJobWebRadioListener*>(listener)) {
    std::lock_guard<std::recursive_mutex> lock(m_WebRadioListenerLock);
    if (std::find(m_WebRadioListeners.begin(), m_WebRadioListeners.end(), webRadio) == m_WebRadioListeners.end())
      m_WebRadioListeners.push_back(webRadio);
  }
}

void CJobWebRadio::RemoveListener(CJobListener* listener) {
  if (auto* webRadio = dynamic_cast<CJobWebRadioListener*>(listener)) {
    std::lock_guard<std::recursive_mutex> lock(m_WebRadioListenerLock);
    m_WebRadioListeners.erase(std::remove(m_WebRadioListeners.begin(), m_WebRadioListeners.end(), webRadio),
                              m_WebRadioListeners.end());
  }
  CJob::RemoveListener(listener);
}

void CJobWebRadio::NotifyStartStop(int phase) {
  std::lock_guard<std::recursive_mutex> lock(m_WebRadioListenerLock);
  // The loop runs over a copy, so a listener may add or remove listeners from inside its call; the
  // recursive mutex lets the same thread in again. As the lock is held throughout, RemoveListener
  // on another thread waits until the round is over.
  const std::vector<CJobWebRadioListener*> listeners = m_WebRadioListeners;
  for (CJobWebRadioListener* l : listeners) l->OnWebRadioJobStartStop(this, phase);
}

void CJobWebRadio::NotifyChanged() {
  std::lock_guard<std::recursive_mutex> lock(m_WebRadioListenerLock);
  const std::vector<CJobWebRadioListener*> listeners = m_WebRadioListeners;
  for (CJobWebRadioListener* l : listeners) l->OnWebRadioJobChanged(this);
}

void CJobWebRadio::StartJob() {
  CSingleLock hold(&m_jobMutex, TRUE);
  // A second start while recording does nothing, not even a notification.
  if (m_bRunning) return;
  // Sent before it is known whether the start will work. Success is told by NotifyStarted at the
  // end of StartLocked; a failure shows only as a status text and m_bError.
  NotifyStartStop(CJobWebRadioListener::eStarting);
  ClearStartRequest();
  StartLocked();
}

// Expects m_jobMutex to be held. Once the pool has given a stream, every early return must undo
// what was set up so far and release that stream, or the pool's reference would stay taken.
void CJobWebRadio::StartLocked() {
  if (m_Station.kind != CRadioDef::eKindMP3 && m_Station.kind != CRadioDef::eKindWM &&
      m_Station.kind != CRadioDef::eKindOGG) {
    // A folder or an entry of no known format has no stream.
    LogStatus(kNoStream);
    m_bError = true;
    return;
  }
  const std::wstring folder = RecordFolder();
  if (!EnsureFolder(folder)) {
    CString text;
    text.Format(kNoFolder, folder.c_str());
    LogStatus(text);
    m_bError = true;
    return;
  }
  CWebRadioStream* stream = nullptr;
  // MP3 is recorded as received, Ogg Vorbis and Windows Media stations as
  // Windows Media audio of their decoded sound.
  if (!CWebRadioStreamPool::GetInstance().GetStream(m_Station, m_Station.kind, &stream) || stream == nullptr) {
    LogStatus(kNoStream);
    m_bError = true;
    return;
  }
  // Set this early because GetTargetFileName and CloseTarget work through the member.
  m_pStream = stream;
  // The pool's stream may be playing already: the job counts from here.
  m_nStartBytes = stream->GetReceivedBytes();
  m_nTransferred = 0;
  // Title list and last title belong to one run. If the last title were kept, a station still
  // playing it would look like a repeat and the title would be missing from the new list.
  m_Titles.RemoveAll();
  {
    std::lock_guard<std::mutex> lock(m_InfoLock);
    m_bHasMetaInfo = false;
  }
  // The job records without the sound the stream kept before it came.
  m_pStream->SetPrependBufferedAudio(false);
  // The recording is the time shift of the job's target: its file is the
  // one recording, or, cut, the titles' files are made beside it.
  std::wstring path;
  // Nothing is attached to the stream yet, so dropping the reference is all the clean-up needed.
  if (!GetTargetFileName(path)) {
    LogStatus(kNotStarted);
    m_bError = true;
    m_pStream = nullptr;
    stream->Release();
    return;
  }
  {
    // Emptied before the kept-file callback is set, so no file of this run can be lost. The
    // previous run's files stay readable up to this point.
    std::lock_guard<std::mutex> lock(m_RecordedLock);
    m_Recorded.clear();
    m_Finished.clear();
  }
  CWebradioMultTargetTimeShift& timeShift = m_pStream->GetTimeShift();
  timeShift.SetFileKept([this](const std::wstring& kept, const TimeShiftKeptFile& file) { OnFileKept(kept, file); },
                        TargetId());
  // The lists decide for this target alone which titles get no file.
  timeShift.SetTitleFilter([this](CWebRadioMetaInfo& info) { info.skipFile = m_Options.SkipsTitle(info); },
                           TargetId());
  m_pStream->SetTimeShiftName(path, TargetId());
  CWebRadioStream::RecordingTarget target;
  target.cut = m_Options.IDTagCut;
  target.regionStart = m_Options.TargetSwitch;
  target.targetFormat = m_Options.TargetFormat;
  target.targetText = m_Options.TargetFormatText;
  // Together with the format, this flag is stored with the target and read back through
  // GetRegistration when files are handed on.
  target.registerFlag = m_Options.TargetMode != 0;
  // The time shift is there before the stream sends: nothing of the
  // station's first title is lost.
  m_pStream->AddDataConsumer(this);
  // Cleared before the meter is attached, so the display does not begin with a level from an
  // earlier run.
  m_Level.m_Levels.Clear();
  m_pStream->AddConsumer(&m_Level);
  // On failure the consumers go first, then the target with its callbacks, and the stream last,
  // since CloseTarget still needs m_pStream.
  if (!m_pStream->OpenTimeShift(eCommandRecorder, TargetId(), target)) {
    m_pStream->RemoveConsumer(&m_Level);
    m_pStream->RemoveDataConsumer(this);
    CloseTarget();
    m_pStream->Release();
    m_pStream = nullptr;
    LogStatus(kNotStarted);
    m_bError = true;
    return;
  }
  // Both calls report success as 0, and Play is tried only after Open succeeded. The failure path
  // is the same for either, with the recorder's Close added to the steps above.
  if (m_pStream->Open(eCommandRecorder, m_Station.address) != 0 || m_pStream->Play(eCommandRecorder) != 0) {
    m_pStream->RemoveConsumer(&m_Level);
    m_pStream->RemoveDataConsumer(this);
    CloseTarget();
    m_pStream->Close(eCommandRecorder);
    m_pStream->Release();
    m_pStream = nullptr;
    LogStatus(kNotStarted);
    m_bError = true;
    return;
  }
  if (StreamPlaying playing = g_streamPlaying.load()) playing(m_pStream);
  if (WantsRecordingMarkers()) {
    // The recording starts where its target's sound begins, however much
    // the stream received since the target opened; the player's time shift
    // gets the mark where it is heard.
    CWebRadioMetaInfo mark;
    mark.title = kRecordingStartTitle;
    mark.author = m_Station.name;
    mark.year = COleDateTime::GetCurrentTime().GetYear();
    timeShift.AddStartMark(&mark, TargetId());
  }
  // Set only when everything is in place: until then TakePeakLevel shows 0. The listeners told
  // below already see a running job.
  m_bRunning = true;
  LogStatus(kStarted);
  NotifyChanged();
  NotifyStarted();
}

// Falls back to the live folder when the job has none. Trailing separators are removed, but not
// below three characters, so "D:\Radio\" becomes "D:\Radio" while "C:\" stays a root.
std::wstring CJobWebRadio::RecordFolder() const {
  std::wstring folder = m_Options.RecordDir.empty() ? GetRecordFolder() : m_Options.RecordDir;
  while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  return folder;
}

bool CJobWebRadio::GetTargetFileName(std::wstring& path) {
  if (m_pStream == nullptr) return false;
  return m_pStream->MakeRecordingFileName(RecordFolder(), m_Options.DefaultRecFilename, path);
}

void CJobWebRadio::DestroyStream() {
  CWebRadioStream* stream = m_pStream;
  if (stream == nullptr) return;
  stream->RemoveConsumer(&m_Level);
  stream->RemoveDataConsumer(this);
  // The member is cleared before the release, so no method can pick up the stream after the job
  // has given up its reference.
  m_pStream = nullptr;
  // The receive thread may have asked for a stop again after StopJob cleared the flag. Left set,
  // it would end the next recording at its first tick.
  m_bStopRequested = false;
  stream->Release();
}

// Collects everything under the mutex and hands the files on after the block, so the library sink
// and OnRecordingFinished run without it. With no stream it only clears pending start and stop
// requests.
void CJobWebRadio::StopJob() {
  std::vector<KeptFile> finished;
  int targetFormat = 0;
  std::wstring targetText;
  bool registered = false;
  {
    CSingleLock hold(&m_jobMutex, TRUE);
    ClearStartRequest();
    m_bStopRequested = false;
    if (m_pStream == nullptr) return;
    NotifyStartStop(CJobWebRadioListener::eStopping);
    m_pStream->RemoveConsumer(&m_Level);
    m_Level.m_Levels.Clear();
    m_pStream->RemoveDataConsumer(this);
    // The stop mark needs a target that is still open, so it comes before CloseTarget.
    if (m_pStream->IsTimeShiftOpen(TargetId())) {
      CWebRadioMetaInfo mark;
      mark.title = kRecordingStopTitle;
      mark.author = m_Station.name;
      mark.year = COleDateTime::GetCurrentTime().GetYear();
      m_pStream->AddTitleMark(&mark);
    }
    // How the library takes the recordings is the target's.
    m_pStream->GetTimeShift().GetRegistration(TargetId(), &targetFormat, &targetText, &registered);
    CloseTarget();
    {
      std::lock_guard<std::mutex> lock(m_RecordedLock);
      // Swapped only after the target is closed, so a file reported during closing is still in the
      // list.
      finished.swap(m_Finished);
    }
    LogStatus(kStopped);
    m_pStream->Stop(eCommandRecorder);
    m_pStream->Close(eCommandRecorder);
    Log.AddEntry(CString(kStreamEnded));
    // Called for its side effect: it stores the final count while the stream can still be asked.
    GetTransferredBytes();
    DestroyStream();
    // Changed before the notifications, so listeners that ask find the job stopped.
    m_bRunning = false;
    NotifyChanged();
    NotifyStopped();
  }
  HandOn(finished, targetFormat, targetText, registered);
}

void CJobWebRadio::CLevelMeter::OnSamplesReceived(int, const BYTE* data, DWORD length) {
  // 16-bit samples, as the stream decodes them.
  if (data == nullptr || length < 2) return;
  int peak = 0;
  for (DWORD at = 0; at + 1 < length; at += 2) {
    // The sample is put together low byte first: the bytes 00 80 give -32768. Widening to int
    // before abs matters, as 32768 does not fit in 16 bits. An odd last byte is ignored.
    const int16_t sample = int16_t(uint16_t(data[at]) | uint16_t(data[at + 1]) << 8);
    peak = std::max(peak, std::abs(int(sample)));
  }
  m_Levels.AddPeak(peak, 0);
}

int CJobWebRadio::TakePeakLevel() {
  // No sound since the last look: nothing to show (the queue would show
  // its last level again).
  if (!m_bRunning || m_Level.m_Levels.GetCount() == 0) return 0;
  const int peak = m_Level.m_Levels.GetPeak(0);
  // Scales to percent with rounding: a peak of 32768 gives 100, 16384 gives 50, and 164 is the
  // smallest that shows as 1.
  return std::min(100, (peak * 100 + 16384) / 32768);
}

// m_Recorded keeps the paths of the whole run for GetRecordedFiles, while m_Finished holds just
// those not yet handed on. The small lock is used because the job's mutex may be held by whoever
// closes the target.
void CJobWebRadio::OnFileKept(const std::wstring& path, const TimeShiftKeptFile& file) {
  std::lock_guard<std::mutex> lock(m_RecordedLock);
  m_Recorded.push_back(path);
  m_Finished.emplace_back(path, file);
}

bool CJobWebRadio::TakesIntoLibrary(int targetFormat, const TimeShiftKeptFile& file) {
  // Other formats are taken at any length. A song-scan recording needs at least 3087000 samples,
  // that number included, and must not have chainFinished set.
  if (targetFormat != kSongScanFormat) return true;
  return !file.chainFinished && file.lengthSamples >= kShortestSongScanSamples;
}

// Needs m_pStream. The target is closed before the callbacks are removed, so files reported while
// closing still reach OnFileKept.
void CJobWebRadio::CloseTarget() {
  m_pStream->CloseTimeShift(eCommandRecorder, TargetId());
  // The target stays with the stream: it must not call this job any more.
  CWebradioMultTargetTimeShift& timeShift = m_pStream->GetTimeShift();
  timeShift.SetFileKept(nullptr, TargetId());
  timeShift.SetTitleFilter(nullptr, TargetId());
}

void CJobWebRadio::HandOn(const std::vector<KeptFile>& files, int targetFormat, const std::wstring& targetText,
                          bool registered) {
  for (const KeptFile& kept : files) {
    const std::wstring& path = kept.first;
    // Called for each finished file, also for those the library does not get.
    OnRecordingFinished(path);
    // Only a registering target's recordings go into the library.
    if (!registered || !TakesIntoLibrary(targetFormat, kept.second)) continue;
    if (RecordingSink sink = g_recordingSink.load()) sink(path, targetFormat, targetText, MakeRecordedPublic);
  }
}

// The swap under the lock means a file is handed on once, either here or in StopJob. The
// registration is read while the mutex still protects the stream; the handing on itself runs
// without it.
void CJobWebRadio::HandOnFinishedFiles() {
  std::vector<KeptFile> finished;
  int targetFormat = 0;
  std::wstring targetText;
  bool registered = false;
  {
    CSingleLock hold(&m_jobMutex, TRUE);
    if (m_pStream == nullptr) return;
    {
      std::lock_guard<std::mutex> lock(m_RecordedLock);
      finished.swap(m_Finished);
    }
    if (finished.empty()) return;
    m_pStream->GetTimeShift().GetRegistration(TargetId(), &targetFormat, &targetText, &registered);
  }
  HandOn(finished, targetFormat, targetText, registered);
}

void CJobWebRadio::OnTick(const COleDateTime& now) {
  CJob::OnTick(now);
  // The limit is noticed on the receive thread, which must not take the job's mutex, so it leaves
  // a flag and the stop happens here. HandOnFinishedFiles then finds no stream and returns.
  if (m_bStopRequested) StopJob();
  // The titles cut off since the last tick are whole: the library takes
  // them while the recording goes on.
  HandOnFinishedFiles();
}

// The stream's calls come on its receive thread, under its consumer lock:
// they take neither the job's mutex nor the stream's lock.
void CJobWebRadio::OnRawDataReceived(int value, const BYTE* data, DWORD length) {
  (void)value;
  (void)data;
  (void)length;
  // A limit of 0 means none, and the count must exceed the limit, not just reach it. The
  // parameters are not needed because the stream keeps the total. Setting the flag also keeps the
  // log entry from being repeated with each further block.
  const uint32_t limit = m_Options.TransferLimit;
  if (limit == 0 || m_bStopRequested) return;
  std::lock_guard<std::mutex> lock(m_InfoLock);
  if (GetTransferredBytes() > limit) {
    Log.AddEntry(CString(kLimit));
    m_bStopRequested = true;
  }
}

void CJobWebRadio::OnNewMetaInfoRecord(const CWebRadioMetaInfo& received) {
  // Works on a copy, so skipFile is set for the job alone. Only the directly preceding title is
  // compared: A, A, B, A is listed as A, B, A. A change in another field, such as the year, does
  // not make a new title.
  CWebRadioMetaInfo info = received;
  {
    std::lock_guard<std::mutex> lock(m_InfoLock);
    // Every block tells the running title again.
    if (m_bHasMetaInfo && info.author == m_LastMetaInfo.author && info.title == m_LastMetaInfo.title &&
        info.album == m_LastMetaInfo.album)
      return;
    m_bHasMetaInfo = true;
    m_LastMetaInfo = info;
  }
  info.skipFile = m_Options.SkipsTitle(info);
  // A skipped title is left out of the list only when cutting, where it gets no file. In an uncut
  // recording its sound is in the one file, so it stays listed.
  if (!(m_Options.IDTagCut && info.skipFile)) m_Titles.Add(info);
}

void CJobWebRadio::OnNewStationInfoRecord(const CWebRadioStationInfo&) {}

void CJobWebRadio::OnStatusChanged(int status, int mode) {
  // The stream may be shared with a player, whose status changes do not concern the job.
  if (mode != eCommandRecorder) return;
  // The exchange logs the first error only. The recording is not stopped here, but with m_bError
  // set CanStart refuses from now on.
  if (status == eWebRadioError && !m_bError.exchange(true)) Log.AddEntry(CString(kNotReceived));
}
