// The main controller's operations on player playlists and playlist files:
// the active player list, the main playlist and its decks, creating,
// saving, importing and exporting playlist files, publishing, and the
// daily services check.

#include <algorithm>
#include <string>

#include "app/Raradado.h"
#include "config/CRMCounterTable.h"
#include "config/SettingsPlayer.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/JorvoMainPlaylists.h"
#include "media/CRMIntMapFileExtensionTemplate.h"
#include "media/FileInfo.h"
#include "media/PlaylistSource.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/system/Time.h"
#include "playlists/CreateDirectoryPath.h"

using OvOSAL::OvPath;
using sonvera::win32::Utf8ToWide;
using sonvera::win32::WideToUtf8;
using OvOSAL::OvString;

namespace {

constexpr int kPlaylistFileType = 8;
constexpr UINT kMsgDeckDisplay = 1259;

std::wstring Text(const OvString& text) { return static_cast<const wchar_t*>(text); }

bool FileExists(const std::wstring& path) {
  // A folder of that name counts as existing too. Any failure to read the attributes counts as not
  // existing.
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// "<folder><name><extension>", or the first free "<name> (n)" with n from
// 2 to 99; empty when all of them are taken.
std::wstring UniquePath(const std::wstring& folder, const std::wstring& name, const std::wstring& extension) {
  // Without a folder the name would be taken in the working folder.
  if (folder.empty()) return std::wstring();
  std::wstring base = folder;
  if (!base.empty() && base.back() != L'\\' && base.back() != L'/') base += L'\\';
  std::wstring path = base + name + extension;
  // If "Mix" and "Mix (2)" are taken, the result is "Mix (3)". The limit is tested only after the
  // path was found taken, so 99 is still tried and n = 100 gives up. The extension must bring its
  // own dot, and the file itself is not created here.
  for (int n = 2; FileExists(path); ++n) {
    if (n > 99) return std::wstring();
    path = base + name + L" (" + std::to_wstring(n) + L")" + extension;
  }
  return path;
}

std::wstring FolderOf(const wchar_t* path) { return Text(OvPath(path).GetRootAndDir()); }

// Path/Playlist follows each playlist file written, exported or made the
// main playlist; an empty folder leaves it.
void RememberPlaylistFolder(const wchar_t* path) {
  const std::wstring folder = FolderOf(path);
  if (folder.empty()) return;
  g_regPath_Playlist = folder.c_str();
  g_regPath_Playlist.Store();
}

CFileInfo* NewPlaylistRecord(const wchar_t* path) {
  // The record is returned with one reference, which the caller has to release.
  auto* record = new CFileInfo();
  record->AddRef();
  record->SetPathText(path);
  record->SetFileType(kPlaylistFileType);
  return record;
}

bool WriteBytes(const wchar_t* path, const std::string& bytes) {
  // An existing file is emptied at this point, before the first byte is written. A write that
  // fails later leaves the shortened file behind and returns false.
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    DWORD written = 0;
    // Pieces of at most 1 MiB fit a DWORD whatever the total size: 2500000 bytes go out as
    // 1048576, 1048576 and 402848.
    const DWORD part = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    // A call that succeeds but writes 0 bytes ends the loop as a failure; otherwise it would
    // repeat forever.
    ok = WriteFile(file, bytes.data() + done, part, &written, nullptr) && written > 0;
    done += written;
  }
  CloseHandle(file);
  return ok;
}

std::string XmlEscape(const std::wstring& text) {
  std::string out;
  // Going through the UTF-8 text byte by byte works because the bytes of a multi-byte character
  // are all 0x80 or higher and match none of the cases. The cast below matters for them: with a
  // signed char they would be negative and be dropped as control characters.
  for (char c : WideToUtf8(text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // Control characters other than tab and line ends are not allowed in XML 1.0.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
        out += c;
    }
  }
  return out;
}

std::wstring EntryTitle(CFileInfo& record) {
  std::wstring title = Text(record.GetName());
  // Both export writers take their titles from here, so a record without a name is listed under
  // its file name.
  if (title.empty()) title = Text(OvPath(record.GetPath().ToString()).GetFileName());
  return title;
}

}  // namespace

// ---- export writers ---------------------------------------------------------------

OvString FilePathToUri(const wchar_t* path) {
  // Null is treated like an empty path, and both give just the bare scheme with its two slashes.
  std::wstring text = path ? path : L"";
  for (wchar_t& c : text)
    if (c == L'\\') c = L'/';
  std::string uri = "file://";
  if (!text.empty() && text[0] != L'/') uri += '/';
  static const char* hex = "0123456789ABCDEF";
  // Escapes are made for each UTF-8 byte, so "ä" gives %C3%A4. The byte must be unsigned, or the
  // shift below would yield a negative index into the digits.
  for (unsigned char c : WideToUtf8(text)) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/' || c == ':';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return OvString(Utf8ToWide(uri).c_str());
}

bool WriteM3UPlaylist(ISetupPlaylist& playlist, const wchar_t* path) {
  std::string out = "#EXTM3U\r\n";
  for (int n = 0; n < playlist.GetEntryCount(); ++n) {
    CFileInfo* record = playlist.GetEntryFileInfo(n);
    // Entries without a record are left out of the file; the others keep their order.
    if (!record) continue;
    // The length -1 marks the duration as unknown. The path follows as plain UTF-8 text, not as a
    // URI as in the XSPF writer.
    out += "#EXTINF:-1," + WideToUtf8(EntryTitle(*record)) + "\r\n";
    out += WideToUtf8(Text(record->GetPath().ToString())) + "\r\n";
  }
  return WriteBytes(path, out);
}

bool WriteXSPFPlaylist(ISetupPlaylist& playlist, const wchar_t* path) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n";
  const std::wstring name = Text(playlist.GetName());
  // An unnamed playlist gets no title element instead of an empty one.
  if (!name.empty()) out += "  <title>" + XmlEscape(name) + "</title>\n";
  out += "  <trackList>\n";
  for (int n = 0; n < playlist.GetEntryCount(); ++n) {
    CFileInfo* record = playlist.GetEntryFileInfo(n);
    if (!record) continue;
    out += "    <track>\n";
    // XSPF expects a URI as the location, so the path goes through FilePathToUri first and is then
    // escaped for XML.
    out += "      <location>" + XmlEscape(Text(FilePathToUri(record->GetPath().ToString()))) + "</location>\n";
    out += "      <title>" + XmlEscape(EntryTitle(*record)) + "</title>\n";
    out += "    </track>\n";
  }
  out += "  </trackList>\n</playlist>\n";
  // The whole document is built in memory first, so the target file is not touched before the last
  // entry has been read.
  return WriteBytes(path, out);
}

// ---- CJorvoMain ---------------------------------------------------------------------

void CJorvoMain::ConnectPlaylistFiles(IJorvoPlaylistFiles* files) { m_pPlaylistFiles.store(files); }

// While this is null, ServicesCheck takes the local time of the system. Being static, a
// replacement applies to all controllers at once.
void (*CJorvoMain::s_pToday)(SYSTEMTIME&) = nullptr;
void CJorvoMain::SetTodayForTests(void (*today)(SYSTEMTIME&)) { s_pToday = today; }

OvString CJorvoMain::GetPlaylistFolder() {
  IJorvoPlaylistFiles* files = m_pPlaylistFiles.load();
  // Callers get an empty folder here. UniquePath then returns an empty path, and no file is
  // written.
  if (!files) return OvString();
  OvString folder = files->GetPlaylistFolder();
  if (folder.IsEmpty()) {
    // Until a playlist folder is stored (a first start) it is the
    // application's playlists folder ("Playlisten" in the music folder):
    // new playlist files never land in the working folder.
    const CRaradaDoApp* app = CRaradaDoApp::Get();
    const std::wstring own = app != nullptr ? app->GetMediaFolder(3) : std::wstring();
    // The default is used only if the folder exists or could be created. If not, the result stays
    // empty.
    if (!own.empty() && CreateDirectoryPath(own.c_str(), true)) folder = own.c_str();
  }
  // An empty result returns before the setting is written, so it cannot replace a stored folder.
  if (folder.IsEmpty()) return folder;
  g_regPath_Playlist = folder;
  g_regPath_Playlist.Store();
  return folder;
}

ISetupPlaylist* CJorvoMain::GetCurrentPlaylist() {
  // Null while the playlist panel is hidden, even if a main playlist exists. The pointer is lent
  // without a reference of its own, so callers must not release it.
  IJorvoPlaylistFiles* files = m_pPlaylistFiles.load();
  return files && files->ShowsPlaylistPanel() ? m_pMainPlaylist : nullptr;
}

int CJorvoMain::SetActivePlaylist(int id) {
  // The result 0 means that the list was active already; 1 means that the id has changed.
  if (id == m_nActivePlaylistId) return 0;
  IJorvoMainWindow* window = m_pMainWindow.load();
  IJorvoPlaylistFiles* files = m_pPlaylistFiles.load();
  const int old = m_nActivePlaylistId;
  m_nActivePlaylistId = id;
  // Without a main window (start-up, shut-down) the id is all there is to keep.
  if (!window || !window->HasWindow()) return 1;
  if (files) {
    // The old list is switched off before the new one is switched on. The member already holds the
    // new id during both calls.
    files->SetActivePlayerList(old, false);
    files->SetActivePlayerList(id, true);
  }
  window->PostMessage(kMsgDeckDisplay, 1, static_cast<LPARAM>(-1));
  return 1;
}

void CJorvoMain::SetMainPlaylist(ISetupPlaylist* playlist) {
  IJorvoPlaylistFiles* files = m_pPlaylistFiles.load();
  if (!playlist || playlist == m_pMainPlaylist) return;
  if (!files) {
    LogNotAvailable(L"Main playlist");
    return;
  }
  // The player values are taken over while the old playlist is still held; after the Release below
  // it may be gone.
  if (m_pMainPlaylist) files->TakePlayerValues(*playlist, *m_pMainPlaylist);
  // The new playlist gains its reference before the old one loses its own, and only then is the
  // member replaced. The caller keeps the reference it came with.
  playlist->AddRef();
  if (m_pMainPlaylist) m_pMainPlaylist->Release();
  m_pMainPlaylist = playlist;
  // Dynamic lists leave the remembered folder and the recent path as they are.
  if (!files->IsDynamic(*playlist)) {
    const OvString path = playlist->GetPath().ToString();
    if (!path.IsEmpty()) {
      RememberPlaylistFolder(path);
      g_regSetup_RecentPlaylistPath = path;
      g_regSetup_RecentPlaylistPath.Store();
    }
  }
  // Decks are filled only while nothing plays, so changing the playlist does not interrupt
  // playback. The member must hold the new list by now, since PrepareDecks hands the member to the
  // player.
  if (IsNothingPlaying()) PrepareDecks(m_pMainPlaylist);
  if (!files->IsDynamic(*playlist)) g_crmMapPlayedTypes.AddForFile(playlist->GetFileInfo());
}

void CJorvoMain::PrepareDecks(ISetupPlaylist* playlist) {
  IJorvoPlayback* playback = m_pPlayback.load();
  if (!playlist || !playback) return;
  const int count = playlist->GetEntryCount();
  // An empty list leaves the player's playlist and both decks as they were.
  if (count <= 0) return;
  playback->SetPlayerPlaylist(m_pMainPlaylist);
  playback->SelectEntry(0, 0);
  if (CFileInfo* first = playlist->GetEntryFileInfo(0)) {
    // With automatic loudness the first entry is measured before it is loaded, and the user waits
    // behind the progress window. The deck scans are cancelled first. The second entry is not
    // measured in this step.
    if (IsAutoLoudness()) {
      CancelDeckLoudnessScan(0);
      CancelDeckLoudnessScan(1);
      IJorvoMainWindow* window = m_pMainWindow.load();
      if (window) window->ShowProgress(3094, 59682);
      ScanLoudness(*first);
      if (window) window->CloseProgress();
    }
    playback->LoadEntry(0, *first, 0, 1, 23);
  }
  // A list with a single entry ends here, and the second selection keeps what it had.
  if (count >= 2) {
    playback->SelectEntry(1, 1);
    if (CFileInfo* second = playlist->GetEntryFileInfo(1)) playback->LoadEntry(0, *second, 1, 1, 23);
  }
}

ISetupPlaylist* CJorvoMain::LoadPlaylistFromRecord(const CFileInfo& record) {
  IJorvoPlaylistFiles* files = m_pPlaylistFiles.load();
  if (!files) {
    LogNotAvailable(L"Loading a playlist");
    return nullptr;
  }
  // The recent path is stored before loading, so it stays even if the file turns out to be
  // unavailable.
  g_regSetup_RecentPlaylistPath = record.GetPath().ToString();
  g_regSetup_RecentPlaylistPath.Store();
  if (!files->ShowsPlaylistPanel()) {
    ++g_crmPLAYLIST_LoadInExplorer;
    // With the panel hidden the list opens in the explorer, and the main playlist stays unchanged.
    return files->OpenInExplorer(record);
  }
  ++g_crmPLAYLIST_LoadInAlbum;
  if (!files->IsFileAvailable(record)) return nullptr;
  ISetupPlaylist* loaded = files->LoadPlaylist(record, 8450, kMainPlaylist);
  if (!loaded) return nullptr;
  SetMainPlaylist(loaded);
  loaded->Release();  // the main playlist holds it now
  // The member is returned because the reference in `loaded` has just been given up. The caller
  // gets a lent pointer.
  return m_pMainPlaylist;
}

ISetupPlaylist* CJorvoMain::LoadPlaylistFromPath(const wchar_t* path) {
  // A null or empty path ends here, before a record is made and before the recent path is
  // overwritten.
  if (!path || !*path) return nullptr;
  CFileInfo* record = NewPlaylistRecord(path);
  ISetupPlaylist* loaded = LoadPlaylistFromRecord(*record);
  record->Release();
  return loaded;
}

ISetupPlaylist* CJorvoMain::LoadDynamicPlaylist(const CFileInfo& filter) {
  IJorvoPlaylistFiles* files = m_pPlaylistFiles.load();
  if (!files) {
    LogNotAvailable(L"Loading a playlist");
    return nullptr;
  }
  ++g_crmPLAYLIST_DynamicPlayList;
  if (!files->ShowsPlaylistPanel()) return files->OpenInExplorer(filter);
  // Neither the recent path nor the availability of a file plays a part here, unlike in
  // LoadPlaylistFromRecord. The references are handled the same way.
  ISetupPlaylist* loaded = files->LoadPlaylist(filter, 512, kMainPlaylist);
  if (!loaded) return nullptr;
  SetMainPlaylist(loaded);
  loaded->Release();
  return m_pMainPlaylist;
}

void CJorvoMain::AnnouncePlaylist(ISetupPlaylist* playlist, int flag) {
  // The playlist may be null, as OpenPlaylistFile and SaveLoadedPlaylistAs pass on what they got.
  // Listeners have to expect that.
  CGuardedWalk walk(*this);
  for (IJorvoMainListener* listener : walk) listener->OnPlaylistAnnounced(playlist, flag);
}

int CJorvoMain::OpenPlaylistFile(const wchar_t* path) {
  IJorvoPlaylistFiles* files = m_pPlaylistFiles.load();
  if (!files) {
    LogNotAvailable(L"Opening a playlist file");
    return 0;
  }
  LoadPlaylistFromPath(path);
  ISetupPlaylist* current = GetCurrentPlaylist();
  int converted = 0;
  const OvString own = files->GetPlaylistExtension();
  // The extensions are compared without regard to case, so a file of the program's own type stays
  // where it is. A list "Mix" of another type is saved as "Mix" with the own extension, or as "Mix
  // (2)" if that name is taken.
  if (current && OvPath(path).GetExt().CompareNoCase(own) != 0) {
    // A foreign list is kept as a playlist of the program's own in the
    // playlist folder.
    const std::wstring target =
        UniquePath(Text(GetPlaylistFolder()), Text(OvPath(path).GetFileName()), Text(own));
    if (!target.empty() && SaveLoadedPlaylistAs(target.c_str()) == 1) converted = 1;
    // Saving has loaded the new file as the main playlist, so the earlier pointer may no longer be
    // valid and is fetched again.
    current = GetCurrentPlaylist();
  }
  AnnouncePlaylist(current, converted);
  return current != nullptr;
}

int CJorvoMain::NewPlaylist(ISetupPlaylist* playlist) {
  IJorvoPlaylistFiles* files = m_pPlaylistFiles.load();
  if (!playlist) playlist = GetCurrentPlaylist();
  if (!files || !playlist) return 0;
  // If changes cannot be saved, the method returns before playback is stopped or an entry removed.
  // When running from CD no save is tried.
  if (!files->RunsFromCD() && m_pMainPlaylist && files->IsModified(*m_pMainPlaylist) &&
      !SaveSetupPlaylist(m_pMainPlaylist, false))
    return 0;
  IJorvoPlayback* playback = m_pPlayback.load();
  // Playback stops before the entries are cleared, but only if the main playlist is the one in the
  // player.
  if (playback && playback->GetPlayerPlaylistId() == kMainPlaylist) StopAllPlayers();
  files->Clear(*playlist);
  files->RefreshWindow();
  return 1;
}

int CJorvoMain::SavePlaylistIfModified(int /*ignored*/, ISetupPlaylist* playlist) {
  IJorvoPlaylistFiles* files = m_pPlaylistFiles.load();
  if (!playlist) playlist = GetCurrentPlaylist();
  if (!files || !playlist) return IDNO;
  // A dynamic list is the library's answer to its query, made again when
  // shown: it has nothing of the user's to keep, and no file of its own to
  // keep it in (saved, it became a stray "Neue Playliste" of its titles).
  if (files->RunsFromCD() || !files->IsModified(*playlist) || files->IsDynamic(*playlist)) return IDNO;
  // IDNO tells the caller to go on, also after a successful save. IDCANCEL means that the save did
  // not succeed and the changes are still only in memory.
  return SaveSetupPlaylist(playlist, false) ? IDNO : IDCANCEL;
}

int CJorvoMain::SaveSetupPlaylist(ISetupPlaylist* playlist, bool convert) {
  IJorvoPlaylistFiles* files = m_pPlaylistFiles.load();
  if (!playlist) playlist = GetCurrentPlaylist();
  // The result 0 covers both a list with nothing to save and a write that failed.
  if (!files || !playlist || files->HasNothingToSave(*playlist)) return 0;
  const OvString own = playlist->GetPath().ToString();
  // A playlist with a path overwrites its own file. One without a path gets a free name in the
  // playlist folder.
  if (!own.IsEmpty()) return WritePlaylistFile(own, playlist, convert);
  return SavePlaylistAsNew(playlist, convert);
}

int CJorvoMain::SavePlaylistAsNew(ISetupPlaylist* playlist, bool convert) {
  IJorvoPlaylistFiles* files = m_pPlaylistFiles.load();
  if (!playlist) playlist = GetCurrentPlaylist();
  if (!files || !playlist) return 0;
  const std::wstring path =
      UniquePath(Text(GetPlaylistFolder()), L"Neue Playliste", Text(files->GetPlaylistExtension()));
  // If no free name is found or the write fails, the playlist keeps its old record and does not
  // point to a missing file.
  if (path.empty() || !WritePlaylistFile(path.c_str(), playlist, convert)) return 0;
  CFileInfo* record = NewPlaylistRecord(path.c_str());
  // From here on the playlist knows its file. CreatePlaylistAndLoad reads the path from it, and
  // the next save goes to the same file.
  files->SetOwnRecord(*playlist, *record);
  record->Release();
  return 1;
}

int CJorvoMain::WritePlaylistFile(const wchar_t* path, ISetupPlaylist* playlist, bool convert) {
  IJorvoPlaylistFiles* files = m_pPlaylistFiles.load();
  if (!path || !*path) return 0;
  if (!playlist) playlist = GetCurrentPlaylist();
  if (!files || !playlist) {
    if (!files) LogNotAvailable(L"Writing a playlist file");
    return 0;
  }
  // The ways of saving a playlist in the program's own format meet here, so folder, file change
  // message and counters are handled in one place.
  const bool ok = convert ? files->ConvertTo(*playlist, path) : files->SaveTo(*playlist, path);
  // A failed write is reported as such: nothing is announced or counted.
  if (!ok) return 0;
  RememberPlaylistFolder(path);
  if (IJorvoMainWindow* window = m_pMainWindow.load()) window->PostFileChange(path, path, 0);
  if (files->ShowsPlaylistPanel())
    ++(convert ? g_crmPLAYLIST_SaveContentInAlbum : g_crmPLAYLIST_SaveInAlbum);
  else
    ++(convert ? g_crmPLAYLIST_SaveContentInExplorer : g_crmPLAYLIST_SaveInExplorer);
  return 1;
}

int CJorvoMain::SaveLoadedPlaylistAs(const wchar_t* path) {
  ISetupPlaylist* current = GetCurrentPlaylist();
  // The result speaks of the write alone. If loading the file again yields nothing, null is
  // announced and 1 is still returned.
  if (!current || WritePlaylistFile(path, current, false) != 1) return 0;
  ISetupPlaylist* loaded = LoadPlaylistFromPath(path);
  AnnouncePlaylist(loaded, 0);
  return 1;
}

int CJorvoMain::CreatePlaylistAndLoad(OvString* outName) {
  IJorvoPlaylistFiles* files = m_pPlaylistFiles.load();
  if (!files) {
    LogNotAvailable(L"Creating a playlist");
    return 0;
  }
  // The temporary playlist comes with a reference, which is released at the end whether or not the
  // save worked.
  ISetupPlaylist* temporary = files->CreateTemporaryPlaylist();
  if (!temporary) return 0;
  int result = 0;
  if (SavePlaylistAsNew(temporary, false)) {
    AnnouncePlaylist(temporary, 1);
    const OvString path = temporary->GetPath().ToString();
    // The file is loaded as a new playlist object, so the temporary one can go. The name is handed
    // out only after a successful save.
    LoadPlaylistFromPath(path);
    if (outName) *outName = path;
    result = 1;
  }
  temporary->Release();
  return result;
}

int CJorvoMain::AddFilesAsNewPlaylist(CFileInfoArray& fileList) {
  IJorvoPlaylistFiles* files = m_pPlaylistFiles.load();
  if (!files) {
    LogNotAvailable(L"Creating a playlist");
    return 0;
  }
  ISetupPlaylist* temporary = files->CreateTemporaryPlaylist();
  if (!temporary) return 0;
  int result = 0;
  // If the files cannot be appended, no file is written. The new playlist is announced but not
  // made the main playlist.
  if (temporary->AppendFiles(fileList, 64) && SavePlaylistAsNew(temporary, false)) {
    AnnouncePlaylist(temporary, 1);
    result = 1;
  }
  temporary->Release();
  return result;
}

int CJorvoMain::SaveFilesAsPlaylist(CFileInfoArray& fileList, const wchar_t* path, DWORD option) {
  IJorvoPlaylistFiles* files = m_pPlaylistFiles.load();
  if (!files) {
    LogNotAvailable(L"Creating a playlist");
    return 0;
  }
  ISetupPlaylist* temporary = files->CreateTemporaryPlaylist();
  if (!temporary) return 0;
  int result = 0;
  if (temporary->AppendFiles(fileList, option) && WritePlaylistFile(path, temporary, false)) {
    CFileInfo* record = NewPlaylistRecord(path);
    // The file is read back, and the list that is announced comes from the disk. It does not
    // become the main playlist, and a failed reading does not change the result 1.
    if (ISetupPlaylist* loaded = files->LoadPlaylist(*record, 512, kMainPlaylist)) {
      AnnouncePlaylist(loaded, 1);
      loaded->Release();
    }
    record->Release();
    result = 1;
  }
  temporary->Release();
  return result;
}

int CJorvoMain::ImportPlaylists() {
  IJorvoPlaylistFiles* files = m_pPlaylistFiles.load();
  if (!files) {
    LogNotAvailable(L"Importing playlists");
    return 0;
  }
  static const struct {
    const wchar_t* text;
    const wchar_t* patterns;
  } kFormats[] = {
      {L"M3U List (*.M3U)", L"*.M3U"},
      {L"AudioCD-Metadaten (*.CUE)", L"*.CUE"},
      {L"Winamp (*.PLS)", L"*.PLS"},
      {L"iTunes-Playliste (*.TXT)", L"*.TXT"},
      {L"iTunes-Playliste (*.XML)", L"*.XML"},
      {L"XML Shareable Playlist Format (*.xspf)", L"*.xspf"},
      {L"Orvel Playliste (*.OVPL)", L"*.ovpl"},
  };
  CPlaylistFileDialog dialog;
  dialog.title = L"Importiere Playliste";
  dialog.flags = 0x204;  // OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY
  dialog.bufferChars = 260;
  dialog.defaultExtension = L"*.*";
  dialog.startFolder = GetPlaylistFolder();
  // The index is stored between sessions and refers to the order of the filters below. Reordering
  // them would make a stored index select another format.
  dialog.filterIndex = g_regSetup_LastPlaylistImportFilter;
  // The patterns are joined from the same table as the single filters, so a format added there
  // also appears in the first filter: "*.M3U; *.CUE; *.PLS" and so on.
  std::wstring all, allText;
  for (const auto& format : kFormats) {
    if (!all.empty()) all += L"; ";
    all += format.patterns;
  }
  dialog.filters.push_back({OvString((L"Alle Playlisten-Formate (" + all + L")").c_str()), OvString(all.c_str())});
  for (const auto& format : kFormats) dialog.filters.push_back({format.text, format.patterns});
  dialog.filters.push_back({L"Alle Dateien (*.*)", L"*.*"});

  std::vector<OvString> paths;
  if (!files->RunOpenDialog(dialog, paths)) return 0;
  // The files are opened one after the other, each as if opened alone. With the panel shown, the
  // last one that loads remains the main playlist.
  for (const OvString& path : paths) OpenPlaylistFile(path);
  // Reached only after a confirmed dialog, so cancelling keeps the stored filter.
  g_regSetup_LastPlaylistImportFilter = dialog.filterIndex;
  g_regSetup_LastPlaylistImportFilter.Store();
  // This is the number of files chosen, not of those that could be loaded.
  return static_cast<int>(paths.size());
}

int CJorvoMain::ExportPlaylist(int kind, ISetupPlaylist* playlist) {
  IJorvoPlaylistFiles* files = m_pPlaylistFiles.load();
  if (!playlist) playlist = GetCurrentPlaylist();
  if (!files || !playlist) {
    if (!files) LogNotAvailable(L"Exporting a playlist");
    return 0;
  }
  // Kind 2 offers XSPF, and every other value offers M3U.
  const bool xspf = kind == 2;
  CPlaylistFileDialog dialog;
  dialog.title = L"Exportiere Playliste";
  dialog.flags = 0x81804;  // OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN | OFN_EXPLORER
  dialog.bufferChars = 2048;
  dialog.filters.push_back(xspf ? CPlaylistFileDialog::Filter{L"XML Shareable Playlist Format (*.xspf)", L"*.xspf"}
                                : CPlaylistFileDialog::Filter{L"M3U List (*.M3U)", L"*.M3U"});
  dialog.defaultExtension = xspf ? L"xspf" : L"M3U";
  dialog.fileName = playlist->GetName();
  dialog.startFolder = GetPlaylistFolder();
  OvString path;
  if (!files->RunSaveDialog(dialog, path) || path.IsEmpty()) return 0;
  const OvString extension = OvPath(path).GetExt();
  bool written = false;
  // The extension of the chosen name decides on the format, not the kind: a name ending in .m3u is
  // written as M3U even with kind 2. With any other extension nothing is written and the result is
  // 0.
  if (extension.CompareNoCase(L".M3U") == 0)
    written = WriteM3UPlaylist(*playlist, path);
  else if (extension.CompareNoCase(L".xspf") == 0)
    written = WriteXSPFPlaylist(*playlist, path);
  if (!written) return 0;
  RememberPlaylistFolder(path);
  return 1;
}

int CJorvoMain::ChooseOwnPlaylistFile(CFileInfo& record) {
  IJorvoPlaylistFiles* files = m_pPlaylistFiles.load();
  if (!files) {
    LogNotAvailable(L"Choosing a playlist file");
    return 0;
  }
  CPlaylistFileDialog dialog;
  dialog.title = L"Playliste öffnen";
  dialog.filters.push_back({L"Orvel Playliste (*.OVPL)", L"*.ovpl"});
  dialog.bufferChars = 256;
  dialog.startFolder = GetPlaylistFolder();
  std::vector<OvString> paths;
  // The caller's record is changed only after a valid choice; a cancelled dialog leaves it as it
  // was.
  if (!files->RunOpenDialog(dialog, paths) || paths.empty() || paths[0].IsEmpty()) return 0;
  record.SetPathText(paths[0]);
  record.SetFileType(kPlaylistFileType);
  return 1;
}

int CJorvoMain::PublishPlaylistOnline(ISetupPlaylist* playlist, int /*mode*/, const wchar_t* /*argument*/,
                                      int /*flag*/) {
  if (!playlist) playlist = GetCurrentPlaylist();
  // A missing or empty playlist returns before anything is logged.
  if (!playlist || playlist->GetEntryCount() <= 0) return 0;
  // The online photo album and the photo-development service are not part
  // of this program.
  LogNotAvailable(L"Publishing a playlist online");
  return 0;
}

int CJorvoMain::PublishMainPlaylist(int mode, const wchar_t* argument) {
  // The hint below is shown only if there is no main playlist or it is empty.
  if (m_pMainPlaylist && m_pMainPlaylist->GetEntryCount() > 0)
    return PublishPlaylistOnline(m_pMainPlaylist, mode, argument, 1);
  if (IJorvoPlaylistFiles* files = m_pPlaylistFiles.load()) files->ShowTaskHint(3, 17101);
  return 0;
}

int CJorvoMain::ServicesCheck(bool /*force*/) {
  IJorvoPlaylistFiles* files = m_pPlaylistFiles.load();
  if (!files) {
    LogNotAvailable(L"Services check");
    return 0;
  }
  SYSTEMTIME today{};
  if (s_pToday)
    s_pToday(today);
  else
    GetLocalTime(&today);
  // Year 0 stands for no earlier check. Day and month default to today's values, so the test of
  // the year below is what keeps a first run from passing as already checked.
  const int storedYear = files->GetProfileInt(L"Services", L"LastCheckYear", 0);
  const int storedDay = files->GetProfileInt(L"Services", L"LastCheckDay", today.wDay);
  const int storedMonth = files->GetProfileInt(L"Services", L"LastCheckMonth", today.wMonth);
  // Checked today already: the same year, month and day (a day count of
  // 365 days a year and 31 a month took other days for today).
  if (storedYear != 0 && storedYear == today.wYear && storedMonth == today.wMonth && storedDay == today.wDay)
    return 0;
  // No online service to ask for its state; the day is noted all the same.
  LogNotAvailable(L"Online services state");
  // Noting the day makes a further call on the same day return 0: with day 5 stored, a call on day
  // 6 returns 1 once and stores 6. A clock set back to another day also counts as a new day.
  files->WriteProfileInt(L"Services", L"LastCheckDay", today.wDay);
  files->WriteProfileInt(L"Services", L"LastCheckMonth", today.wMonth);
  files->WriteProfileInt(L"Services", L"LastCheckYear", today.wYear);
  return 1;
}
