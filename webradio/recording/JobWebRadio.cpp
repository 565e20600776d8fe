#include "webradio/recording/JobWebRadio.h"

#include <mutex>

#include "conversion/JobList.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/SpecialFolders.h"
#include "webradio/WebradioServices.h"
#include "webradio/streams/WebRadioStreamBase.h"

namespace {

std::mutex g_folderLock;
std::wstring g_folder;

constexpr const wchar_t* kStarted = L"Aufnahme gestartet";
constexpr const wchar_t* kStopped = L"Aufnahme gestoppt";
constexpr const wchar_t* kNoStream = L"Fehler - Aufnahme-Stream konnte nicht erzeugt werden.";
constexpr const wchar_t* kNotStarted = L"Fehler - Aufnahme-Stream konnte nicht gestarted werden.";
constexpr const wchar_t* kNoFolder = L"Der Ordner für die aufzunehmende Datei '%s' konnte nicht verifiziert werden.";

// Creates the folder with all missing parents.
bool EnsureFolder(const std::wstring& folder) {
  if (folder.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const size_t cut = folder.find_last_of(L'\\', folder.size() > 1 ? folder.size() - 2 : 0);
  if (cut != std::wstring::npos && cut > 2) EnsureFolder(folder.substr(0, cut));
  return ::CreateDirectoryW(folder.c_str(), nullptr) != FALSE ||
         (::GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

CJob* MakeJob(EWebradioJobKind kind, const CRadioDef* station) {
  if (station == nullptr) return nullptr;
  auto* job = new CJobWebRadio(*station);
  job->AddRef();
  if (kind == EWebradioJobKind::eManual) job->StartNow();
  return job;
}

bool ReadStation(CJob* job, CRadioDef* station) {
  auto* radio = dynamic_cast<CJobWebRadio*>(job);
  if (radio == nullptr) return false;
  if (station != nullptr) *station = radio->GetStation();
  return true;
}

CJob* MakeStoredJob() { return new CJobWebRadio(); }

}  // namespace

void InstallWebradioJobs() {
  CJobList::RegisterJobType(CJobWebRadio::kJobType, &MakeStoredJob);
  SetWebradioJobFactory(&MakeJob);
  SetWebradioJobStationReader(&ReadStation);
}

void RemoveWebradioJobs() {
  CJobList::RegisterJobType(CJobWebRadio::kJobType, nullptr);
  SetWebradioJobFactory(nullptr);
  SetWebradioJobStationReader(nullptr);
}

void CJobWebRadio::SetRecordFolder(const std::wstring& folder) {
  std::lock_guard<std::mutex> lock(g_folderLock);
  g_folder = folder;
}

std::wstring CJobWebRadio::GetRecordFolder() {
  std::lock_guard<std::mutex> lock(g_folderLock);
  if (!g_folder.empty()) return g_folder;
  wchar_t music[MAX_PATH] = {};
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_MYMUSIC, nullptr, 0, music))) {
    std::wstring folder = music;
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    return folder + L"Webradio-Aufnahmen";
  }
  return L"";
}

CJobWebRadio::CJobWebRadio(const CRadioDef& station) : CJob(kJobType), m_Station(station) {
  Name = m_Station.name.c_str();
}

CJobWebRadio::CJobWebRadio() : CJob(kJobType) {}

CJobWebRadio::~CJobWebRadio() { StopJob(); }

CSerializer::Node CJobWebRadio::Write(Document& doc, const Node& parent) {
  Node element = CJob::Write(doc, parent);
  Node station = CreateElement(doc, L"Station");
  SetAttribute(station, L"name", m_Station.name);
  SetAttribute(station, L"address", sonvera::win32::Utf8ToWide(m_Station.address));
  SetAttributeInt(station, L"kind", m_Station.kind);
  AppendChild(element, station);
  return element;
}

bool CJobWebRadio::Read(const Node& element) {
  if (!CJob::Read(element)) return false;
  const Node station = FindChild(element, L"Station");
  if (!IsElement(station)) return true;  // the job stays, without a station it cannot start
  CString name, address;
  if (GetAttribute(station, L"name", name)) m_Station.name = static_cast<const wchar_t*>(name);
  if (GetAttribute(station, L"address", address))
    m_Station.address = sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(address));
  int kind = CRadioDef::eKindMP3;
  if (GetAttributeInt(station, L"kind", kind)) m_Station.kind = kind;
  return true;
}

bool CJobWebRadio::EditProperties(CWnd*) {
  if (IsStartRequested() && !m_bRunning) StartJob();
  return true;
}

CString CJobWebRadio::GetDisplayName() { return Name; }
CString CJobWebRadio::BuildDefaultName() { return CString(m_Station.name.c_str()); }

void CJobWebRadio::LogStatus(const wchar_t* text) {
  Log.AddEntry(CString(text));
  NotifyStatusText(CString(text));
}

int CJobWebRadio::GetStreamStatus() {
  CSingleLock hold(&m_jobMutex, TRUE);
  return m_pStream != nullptr ? m_pStream->GetStatus(eCommandRecorder) : eWebRadioEmpty;
}

std::vector<std::wstring> CJobWebRadio::GetRecordedFiles() const { return m_Recorded; }

void CJobWebRadio::StartJob() {
  CSingleLock hold(&m_jobMutex, TRUE);
  if (m_bRunning) return;
  ClearStartRequest();
  const std::wstring folder = GetRecordFolder();
  if (!EnsureFolder(folder)) {
    CString text;
    text.Format(kNoFolder, folder.c_str());
    LogStatus(text);
    m_bError = true;
    return;
  }
  CWebRadioStream* stream = nullptr;
  if (m_Station.kind != CRadioDef::eKindMP3 ||
      !CWebRadioStreamPool::GetInstance().GetStream(m_Station, CRadioDef::eKindMP3, &stream) || stream == nullptr) {
    LogStatus(kNoStream);
    m_bError = true;
    return;
  }
  m_pStream = stream;
  m_pRecorder = std::make_unique<CStreamRecorder>(folder, m_Station.name);
  m_pStream->AddDataConsumer(m_pRecorder.get());
  if (m_pStream->Open(eCommandRecorder, m_Station.address) != 0 || m_pStream->Play(eCommandRecorder) != 0) {
    m_pStream->RemoveDataConsumer(m_pRecorder.get());
    m_pStream->Close(eCommandRecorder);
    m_pStream->Release();
    m_pStream = nullptr;
    m_pRecorder.reset();
    LogStatus(kNotStarted);
    m_bError = true;
    return;
  }
  m_bRunning = true;
  LogStatus(kStarted);
  NotifyStarted();
}

void CJobWebRadio::StopJob() {
  CSingleLock hold(&m_jobMutex, TRUE);
  ClearStartRequest();
  if (m_pStream == nullptr) return;
  m_pStream->Stop(eCommandRecorder);
  m_pStream->RemoveDataConsumer(m_pRecorder.get());
  m_pStream->Close(eCommandRecorder);
  m_pStream->Release();
  m_pStream = nullptr;
  m_pRecorder->Close();
  m_Recorded = m_pRecorder->GetFiles();
  m_pRecorder.reset();
  m_bRunning = false;
  LogStatus(kStopped);
  NotifyStopped();
}
