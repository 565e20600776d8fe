/*
 * Sends files and playlists to iTunes through an application object that an installed factory
 * makes. m_pApp holds the single connection: the sending methods open it through Connect when
 * needed and let it go through Disconnect, and a file that fails does not stop the rest. Failures
 * with a known HRESULT are shown as text, others pass without a message. The free functions at the
 * end work on the process-wide manager.
 */
#include "playlists/ITunesManager.h"

#include <iterator>
#include <memory>
#include <mutex>

#include "appgui/InformationDlg.h"
#include "appgui/PlaylistEntry.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/PlaylistSource.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/resources/StringTable.h"
#include "playlists/PlaylistITunesXML.h"

namespace {

const sonvera::win32::StringResource kStrings[] = {
    {CITunesManager::kStrCannotStart,
     L"iTunes konnte leider nicht gestartet werden!\n\nBitte \u00fcberpr\u00fcfen Sie die Installation von iTunes und "
     L"starten Sie iTunes manuell."},
    {CITunesManager::kStrConnecting, L"iTunes wird aufgerufen..."},
    {CITunesManager::kStrSyncing, L"Neue Titel werden an iTunes gesendet..."},
    {CITunesManager::kStrAskCount, L"Diese Aktion betrifft %i Dateien. Fortfahren?"},
};

// Each hook may be null: Connect then fails, Ask turns to the stored-answer dialog, and
// SyncLibrary finds no titles. A new factory counts only from the next Connect made without a
// connection.
CITunesManager::ApplicationFactory g_factory = nullptr;
CITunesManager::Question g_question = nullptr;
CITunesManager::LibraryTitles g_titles = nullptr;

void Show(UINT id, const std::wstring& text, UINT flags) {
  CPlaylistITunesXML::ShowMessage(id, text.c_str(), flags, nullptr);
}

bool Ask(int count, int lower, int upper) {
  if (g_question != nullptr) return g_question(count, lower, upper, CITunesManager::kStrAskCount);
  CITunesManager::Text(CITunesManager::kStrAskCount);  // registers the text
  return CBaseInformationDlg<void>::CheckStoredAnswer(count, lower, upper, CITunesManager::kStrAskCount);
}

// Records of file types 3 (WAV), 4 (MP3) and 34 (AAC) go to iTunes.
bool IsSendable(const CFileInfo& record) {
  const UINT type = record.GetFileType();
  return type == CFileInfo::eTypeWav || type == CFileInfo::eTypeMp3 || type == CFileInfo::eTypeAac;
}

}  // namespace

std::wstring CITunesManager::Text(UINT id) {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
  OvOSAL::OvString text;
  text.LoadStringW(id);
  return static_cast<const wchar_t*>(text);
}

void CITunesManager::SetApplicationFactory(ApplicationFactory factory) { g_factory = factory; }
void CITunesManager::SetQuestion(Question question) { g_question = question; }
void CITunesManager::SetLibraryTitles(LibraryTitles titles) { g_titles = titles; }

CITunesManager::CITunesManager() = default;
CITunesManager::~CITunesManager() { Disconnect(); }

CITunesManager& CITunesManager::GetInstance() {
  // Made with new and never deleted, so the destructor does not run at exit and late static
  // destructors can still use the manager.
  static CITunesManager* manager = new CITunesManager();
  return *manager;
}

std::wstring CITunesManager::AddFileFailureText(HRESULT hr) {
  // A failing HRESULT is negative (0x80004003 is -2147467261), so it is cast to match the unsigned
  // case labels. An empty result tells callers to show nothing; the file still counts as failed.
  switch (static_cast<DWORD>(hr)) {
    case 0x80004003: return L"filePaths or iStatus is NULL. ";
    case 0x80004005: return L"An unexpected error occurred ";
    case 0x80070057: return L"filePaths is the wrong VARIANT type, or includes a file that would require conversion. ";
    case 0xA0040202: return L"This playlist has been deleted.";
    case 0xA0040203: return L"This playlist is read-only.";
    default: return std::wstring();
  }
}

std::wstring CITunesManager::CreatePlaylistFailureText(HRESULT hr) {
  switch (static_cast<DWORD>(hr)) {
    case 0x80004003: return L"iPlaylist is NULL.";
    case 0x80004005: return L"An unexpected error occurred.";
    default: return std::wstring();
  }
}

bool CITunesManager::Connect() {
  if (m_pApp != nullptr) return true;
  // A missing factory and one that returns null end the same way. Nothing records the failure, so
  // the next call tries again and shows the message again.
  m_pApp.reset(g_factory != nullptr ? g_factory() : nullptr);  // the factory's object is ours
  if (m_pApp == nullptr) {
    Show(kStrCannotStart, Text(kStrCannotStart), MB_OK | MB_ICONWARNING);
    return false;
  }
  return true;
}

void CITunesManager::Disconnect() { m_pApp.reset(); }

bool CITunesManager::AddFileToLibrary(const wchar_t* path, bool disconnect) {
  if (!Connect()) return false;
  const HRESULT hr = m_pApp->AddFileToLibrary(path);
  if (hr != 0) {
    const std::wstring text = AddFileFailureText(hr);
    if (!text.empty()) Show(0, text, MB_OK);
  }
  if (disconnect) Disconnect();
  return hr == 0;
}

void CITunesManager::SendFiles(const CFileInfoArray& files, bool disconnect) {
  const int count = files.GetCount();
  // Asking comes before connecting, so a declined question does not start the application.
  if (count <= 0 || !Ask(count, kFilesLower, kFilesUpper)) return;
  // AddFileToLibrary connects by itself, but without this check each file would bring up the start
  // failure message.
  if (!Connect()) return;
  for (int i = 0; i < count; ++i) {
    const CFileInfo* record = files.GetAt(i);
    if (record != nullptr) AddFileToLibrary(record->GetPath(), false);
  }
  if (disconnect) Disconnect();
}

bool CITunesManager::SendPlaylist(ISetupPlaylist& playlist, bool disconnect) {
  const int count = playlist.GetEntryCount();
  if (count <= 0 || !Connect()) return false;
  IITunesPlaylist* made = nullptr;
  const HRESULT hr = m_pApp->CreatePlaylist(playlist.GetName(), &made);
  // Takes ownership before hr is looked at, so an object handed out is released on every path.
  std::unique_ptr<IITunesPlaylist> target(made);
  bool added = false;
  if (hr != 0 || target == nullptr) {
    const std::wstring text = CreatePlaylistFailureText(hr);
    if (!text.empty()) Show(0, text, MB_OK);
  } else {
    for (int i = 0; i < count; ++i) {
      const CFileInfo* record = playlist.GetEntryFileInfo(i);
      if (record == nullptr) continue;
      // A file that fails does not stop the others.
      const HRESULT added1 = target->AddFile(record->GetPath());
      // One success is enough: with three entries and the second refused, the result is still
      // true.
      if (added1 == 0) {
        added = true;
      } else {
        const std::wstring text = AddFileFailureText(added1);
        if (!text.empty()) Show(0, text, MB_OK);
      }
    }
  }
  if (disconnect) Disconnect();
  return added;
}

bool CITunesManager::SendRingtones(const CFileInfoArray& files) {
  const int count = files.GetCount();
  if (count <= 0 || !Ask(count, kRingtonesLower, kRingtonesUpper)) return false;
  if (!Connect()) return false;
  // Nothing reaches the application: it would get no ringtone file.
  Disconnect();
  return false;
}

bool CITunesManager::SyncLibrary() {
  if (!Connect()) return false;
  CFileInfoArray titles;
  // Without a provider the list stays empty and, once connected, the result is true.
  if (g_titles != nullptr) g_titles(titles);
  bool all = true;
  for (int i = 0; i < titles.GetCount(); ++i) {
    const CFileInfo* record = titles.GetAt(i);
    if (record == nullptr || !IsSendable(*record)) continue;
    // The call stands left of && so that it runs even after a failure; the other way round, the
    // first failed file would end the sending.
    all = AddFileToLibrary(record->GetPath(), false) && all;
  }
  Disconnect();
  return all;
}

bool SyncWithITunes(CWnd*) { return CITunesManager::GetInstance().SyncLibrary(); }

bool HandFilesToITunes(CFileInfoArray& files, bool ringtones) {
  CITunesManager& manager = CITunesManager::GetInstance();
  if (ringtones) return manager.SendRingtones(files);
  // The connection is kept open here, because IsConnected below is how this function learns
  // whether the application was reached; it says nothing about single files.
  manager.SendFiles(files, false);
  const bool reached = manager.IsConnected();
  manager.Disconnect();
  return reached;
}
