/*
 * Loads a text playlist whole into memory and gives derived readers decoded lines, progress with
 * cancelling, and a way to add titles. OpenFile recognises the encoding and notes the document's
 * folder; a derived Read then calls ReadLine and ReportPosition in turn and passes each location
 * to AddFile, which checks the title and inserts it into the target. EndProgress has to close
 * every read that began with the base Read. CheckNotEmpty tells the user when nothing was taken.
 */
#include "playlists/TextPlaylistDocument.h"

#include <cwchar>
#include <cwctype>

#include "appgui/InformationDlg.h"
#include "media/FileInfoArray.h"
#include "media/FileInfoLibrary.h"
#include "media/PlaylistSource.h"
#include "media/ProgressDialogHost.h"
#include "media/detail/OrvelFM.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/nls/CodePage.h"
#include "platform/win32/resources/StringTable.h"
#include "playlists/detail/PlaylistFiles.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

constexpr UINT kDlgProgressWithCancel = 3101;
constexpr UINT kStrPleaseWait = 10159;
constexpr int kIndexMapBuckets = 100000;

// MessageText registers these texts, including those for the message ids of skipped regions and
// pictures that the M3U writer reports.
const sonvera::win32::StringResource kStrings[] = {
    {CPlaylistenDocument::kStrNothingTaken, L"Es konnten keine Titel übernommen werden."},
    {CPlaylistenDocument::kStrNothingTakenMoved,
     L"Es konnten keine Titel übernommen werden.\nBitte überprüfen Sie, ob sich der Speicherort der Playliste oder "
     L"der Titel geändert hat."},
    {kStrPleaseWait, L"Bitte warten..."},
    {64209, L"Titel die Teil einer größeren Webradioaufnahme sind, können nicht in diesem Playlistenformat gesichert "
            L"werden.\nSie werden übersprungen."},
    {64210, L"In diesem Playlistenformat können keine Bilder gesichert werden. Sie werden deshalb übersprungen."},
};

// Optional hooks for the whole program. Without an asker, network titles are refused; without a
// report function, CheckNotEmpty shows a dialog.
bool (*g_networkAsker)(const wchar_t*) = nullptr;
void (*g_messageReport)(UINT, const wchar_t*) = nullptr;

// The first conversion call only measures, the second fills the buffer. Empty input returns early
// because MultiByteToWideChar treats a length of 0 as an error; a failed conversion also gives an
// empty string.
OvString FromBytes(const char* data, size_t size, UINT codePage) {
  if (size == 0) return OvString();
  const int needed = MultiByteToWideChar(codePage, 0, data, static_cast<int>(size), nullptr, 0);
  if (needed <= 0) return OvString();
  std::wstring wide(static_cast<size_t>(needed), L'\0');
  MultiByteToWideChar(codePage, 0, data, static_cast<int>(size), wide.data(), needed);
  return OvString(wide.c_str(), needed);
}

}  // namespace

std::wstring CPlaylistenDocument::MessageText(UINT id) {
  // The static initialiser runs once, at the first call, so the strings are registered before any
  // of them is loaded here.
  static const bool registered = [] {
    sonvera::win32::RegisterMissingStrings(nullptr, kStrings, sizeof kStrings / sizeof kStrings[0]);
    return true;
  }();
  (void)registered;
  const wchar_t* text = nullptr;
  // With a buffer size of 0 LoadStringW hands back a pointer to the stored string instead of
  // copying it. That text need not end in a NUL, so the returned length bounds it.
  const int length = LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 && text ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

void CPlaylistenDocument::SetNetworkConsentAsker(bool (*ask)(const wchar_t*)) { g_networkAsker = ask; }
void CPlaylistenDocument::SetMessageReport(void (*report)(UINT, const wchar_t*)) { g_messageReport = report; }

CPlaylistenDocument::CPlaylistenDocument() { ResetState(); }

CPlaylistenDocument::CPlaylistenDocument(ISetupPlaylist* target, int insertPosition, DWORD insertFlags,
                                         DWORD insertContext) {
  ResetState();
  m_pTarget = target;
  m_nInsertPosition = insertPosition;
  m_dwInsertFlags = insertFlags;
  m_dwInsertContext = insertContext;
}

// The derived part is already gone at this point, so only this class's Close can run.
CPlaylistenDocument::~CPlaylistenDocument() { CPlaylistenDocument::Close(); }

void CPlaylistenDocument::ResetState() {
  m_bCancelled = m_bITunesMode = m_bRelativeResolved = false;
  m_bShowProgress = true;
  m_indexMap = std::unordered_map<int, CPlaylistenDocumentListItem*>();
  // Buckets are set aside up front so that filling the map for a long list does not rehash it
  // again and again.
  m_indexMap.rehash(media_detail::NextPrime(kIndexMapBuckets));
  m_nInsertPosition = 0;
  m_dwInsertFlags = 0;
  m_dwInsertContext = 0;
  m_pProgress = nullptr;
  m_pDialog = nullptr;
  m_pTarget = nullptr;
}

bool CPlaylistenDocument::Load(const CFileInfo& source, UINT openFlags, CProgressMessageUI* progress,
                               bool showProgress) {
  // Opening comes first: OpenFile calls Close, whose EndProgress clears m_pProgress, so a progress
  // stored earlier would be lost.
  const bool opened = OpenFile(source.GetPath(), openFlags);
  m_bShowProgress = showProgress;
  m_pProgress = progress;
  return opened;
}

// The target, insert position and insert flags stay as they are, because OpenFile calls this after
// the constructor has set them.
void CPlaylistenDocument::Close() {
  m_bOpen = false;
  m_bytes.clear();
  m_nTextStart = m_nReadPos = 0;
  ResetCounters();
  ClearItems();
  EndProgress();
}

bool CPlaylistenDocument::GetEntry(int position, CFileInfo& out) const {
  if (position < 0 || position >= static_cast<int>(m_items.size())) return false;
  auto found = m_indexMap.find(position);
  const CPlaylistenDocumentListItem* item = found != m_indexMap.end() ? found->second : nullptr;
  if (!item) {
    // The map is only a shortcut. After ResetIndices it is empty, and the item is found by
    // comparing indices, the first match winning.
    for (const auto& candidate : m_items) {
      if (candidate->index == position) {
        item = candidate.get();
        break;
      }
    }
  }
  if (!item) return false;
  out.CopyFrom(&item->record);
  return true;
}

bool CPlaylistenDocument::IsExcluded(int position) const {
  if (position < 0 || position >= static_cast<int>(m_items.size())) return false;
  bool excluded = false;
  for (const auto& item : m_items)
    if (item->index == position) excluded = item->excluded;
  return excluded;
}

bool CPlaylistenDocument::CheckNotEmpty() {
  if (GetCount() != 0) return true;
  // If a relative location was resolved against the document's folder, a moved playlist is a
  // likely cause, and the message says so.
  const UINT id = m_bRelativeResolved ? kStrNothingTakenMoved : kStrNothingTaken;
  const std::wstring text = MessageText(id);
  if (g_messageReport) {
    g_messageReport(id, text.c_str());
  } else {
    CBaseInformationDlg<>::ShowFromAnyThread(text.c_str(), id, MB_OK, -1, nullptr, nullptr);
  }
  return false;
}

// Prepares only the progress; derived classes call it before they read lines. A progress handed in
// by the caller is used first, otherwise one is made over the host's dialog, and without a host
// there is none.
bool CPlaylistenDocument::Read() {
  if (!m_bShowProgress) return true;
  if (m_pProgress) {
    m_pProgress->SetPosition(0);
  } else if (IProgressDialogHost* host = GetProgressDialogHost()) {
    host->ShowProgressDlgIn(&m_pDialog, kDlgProgressWithCancel, kStrPleaseWait, 0, nullptr);
    if (m_pDialog) m_pDialog->SetPos(0);
    m_pOwnProgress = std::make_unique<CProgressMessageUI>(m_pDialog);
    m_pProgress = m_pOwnProgress.get();
  }
  if (m_pProgress && !m_bITunesMode) {
    m_pProgress->ShowText(MessageText(kStrPleaseWait).c_str());
    // The range is the file size in bytes, matching the read position that ReportPosition sets.
    // The mask keeps the value from turning negative as an int.
    m_pProgress->SetRange(0, static_cast<int>(static_cast<DWORD>(m_ullFileSize) & 0x7FFFFFFF));
  }
  return true;
}

void CPlaylistenDocument::ResetCounters() {
  m_bRelativeResolved = false;
  m_ullFileSize = 0;
  m_nAdded = 0;
}

// Both go together, since the map holds plain pointers to the items.
void CPlaylistenDocument::ClearItems() {
  m_items.clear();
  m_indexMap.clear();
}

bool CPlaylistenDocument::OpenFile(const wchar_t* path, UINT /*openFlags*/) {
  // Closing first means that a failed open leaves an empty, closed document rather than the
  // previous file.
  Close();
  if (!path || !*path) return false;
  std::string bytes;
  if (!OvPlaylist::detail::ReadWholeFile(path, bytes)) return false;
  m_bytes = std::move(bytes);
  m_bOpen = true;
  m_ullFileSize = m_bytes.size();
  const auto* b = reinterpret_cast<const unsigned char*>(m_bytes.data());
  // Each test checks the size before it looks at the bytes, so an empty or one-byte file falls
  // through to ANSI. The text start skips the mark, which would otherwise become part of the first
  // line.
  if (m_bytes.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    m_form = ETextForm::eUtf16Le;
    m_nTextStart = 2;
  } else if (m_bytes.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    m_form = ETextForm::eUtf16Be;
    m_nTextStart = 2;
  } else if (m_bytes.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    m_form = ETextForm::eUtf8;
    m_nTextStart = 3;
  } else {
    m_form = ETextForm::eAnsi;
    m_nTextStart = 0;
  }
  m_nReadPos = m_nTextStart;
  m_File = path;
  m_Folder = m_File.GetRootAndDir();
  return true;
}

// An empty line returns true with empty text; only the end of the data or a closed document
// returns false, so loops must test the result and not the text.
bool CPlaylistenDocument::ReadLine(OvString& line) {
  line.Empty();
  if (!m_bOpen || m_nReadPos >= m_bytes.size()) return false;
  const size_t size = m_bytes.size();
  if (m_form == ETextForm::eUtf16Le || m_form == ETextForm::eUtf16Be) {
    std::wstring text;
    const bool little = m_form == ETextForm::eUtf16Le;
    while (m_nReadPos + 1 < size) {
      // In big-endian text the bytes 00 41 give lo 0x41 and hi 0, the letter A; little-endian text
      // stores the same letter as 41 00.
      const auto lo = static_cast<unsigned char>(m_bytes[m_nReadPos + (little ? 0 : 1)]);
      const auto hi = static_cast<unsigned char>(m_bytes[m_nReadPos + (little ? 1 : 0)]);
      m_nReadPos += 2;
      const wchar_t unit = static_cast<wchar_t>(lo | (hi << 8));
      if (unit == L'\n') break;
      // Byte-order marks inside the text, in either byte order, are dropped so that they cannot
      // end up in a location.
      if (unit == 0xFEFF || unit == 0xFFFE) continue;
      text += unit;
    }
    // Without this step the position would stay one short of the end, and every later call would
    // return another empty line.
    if (m_nReadPos + 1 == size) m_nReadPos = size;  // an odd last byte
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.pop_back();
    // A NUL ends the line's text: everything that later takes the location
    // as a C string would see it cut there, so the reader decides on the
    // same cut text (a line "x.\0a.wav" is "x.", not a .wav file).
    text.resize(std::wcslen(text.c_str()));
    line = text.c_str();
    return true;
  }
  const size_t start = m_nReadPos;
  size_t end = m_bytes.find('\n', start);
  if (end == std::string::npos) end = size;
  // For "ab\r\ncd" the line feed is at 3, so the next read starts at 4 and the text, with its CR
  // trimmed, is "ab". A last line without a line feed ends at the end of the data.
  m_nReadPos = end < size ? end + 1 : size;
  size_t last = end;
  while (last > start && (m_bytes[last - 1] == '\r' || m_bytes[last - 1] == '\n')) --last;
  const size_t nul = m_bytes.find('\0', start);
  // Cuts at a NUL for the same reason as in the UTF-16 branch; a NUL beyond this line is ignored.
  if (nul != std::string::npos && nul < last) last = nul;
  line = FromBytes(m_bytes.data() + start, last - start, m_form == ETextForm::eUtf8 ? CP_UTF8 : CP_ACP);
  return true;
}

// True means the user cancelled; without a progress reading can't be cancelled. The position is
// that after the line just read.
bool CPlaylistenDocument::ReportPosition() {
  if (!m_pProgress) return false;
  m_pProgress->SetPosition(static_cast<int>(m_nReadPos & 0x7FFFFFFF));
  return !m_pProgress->GoOn();
}

void CPlaylistenDocument::SetProgressText(const wchar_t* text) {
  if (m_pProgress) m_pProgress->ShowText(text);
}

OvString CPlaylistenDocument::InFolder(const OvString& location) const {
  OvString folder = m_Folder.ToString();
  OvPath::VerifyTrailingBackSlash(folder);
  OvString rest = location;
  while (!rest.IsEmpty() && (rest[0] == L'\\' || rest[0] == L'/')) rest = rest.Mid(1);
  return folder + rest;
}

void CPlaylistenDocument::EndProgress() {
  // A progress the caller handed in stays the caller's, whether it was
  // shown or not; only the one made over the host's dialog goes.
  m_pProgress = nullptr;
  if (!m_pOwnProgress) return;
  // The progress object goes before the dialog it was built on.
  m_pOwnProgress.reset();
  if (m_pDialog) {
    if (IProgressDialogHost* host = GetProgressDialogHost()) host->DestroyProgressDlg(m_pDialog);
    m_pDialog = nullptr;
  }
}

// Takes the record by value, because the checks below fill in its type, path and file details.
// False means the title was left out, which does not stop the reader.
bool CPlaylistenDocument::AddFile(CFileInfo record) {
  const OvPath path = record.GetPath();
  if (path.IsEmpty()) return false;
  const bool url = path.IsURL();
  if (url || path.IsNetwork()) {
    // A value below 0 means not asked yet. The answer is kept, so a list with many network titles
    // asks once and a refusal drops the rest silently.
    if (m_nNetworkConsent < 0)
      m_nNetworkConsent = g_networkAsker && g_networkAsker(m_File.ToString()) ? 1 : 0;
    if (m_nNetworkConsent == 0) return false;
  }
  media_detail::COrvelFM& fm = media_detail::COrvelFM::GetInstance();
  if (!fm.UpdateFileType(record)) return false;
  if (!url) {
    if (!fm.GetFileInfo(path, record, 0, 0)) {
      // Not where the list says: the file-system manager, once the program
      // installed its check, looks for it below the document's folder. A
      // title found nowhere drops out of the list without a window for each.
      media_detail::COrvelFM* check = media_detail::COrvelFM::GetPlayFileCheck();
      if (check == nullptr) return false;
      // The path is set again from the copy made at the start, so the search begins with the
      // location as listed, whatever the failed lookup left in the record.
      record.SetPathText(path.ToString());
      const int answer = check->CheckFileBeforePlay(&record, false, false, m_File.GetRootAndDir());
      if (answer != media_detail::COrvelFM::ePlayUsable) return false;
      const OvPath found = record.GetPath();
      // The same path in any letter case means that nothing new was found. A different one must
      // still pass the lookup that failed before.
      if (found.ToString().CompareNoCase(path.ToString()) == 0 || !fm.GetFileInfo(found, record, 0, 0)) return false;
    }
    if (record.IsFolder()) return false;
    // A title of the library comes with the library's title, artist and
    // the rest of its entry, not as a bare file name.
    TakeLibraryParts(record);
  }
  // Without a target the title counts as accepted, but m_nAdded stays unchanged.
  if (!m_pTarget) return true;
  CFileInfoArray one;
  one.Add(new CFileInfo(record));
  // The place moves on also for a title the playlist refused; only what
  // it took counts as taken.
  const bool inserted = m_pTarget->InsertFiles(m_nInsertPosition, one, m_dwInsertFlags);
  // Each title goes in one place after the previous one, which keeps the order of the list.
  ++m_nInsertPosition;
  if (inserted) ++m_nAdded;
  return inserted;
}

// The map is keyed by the old indices, so it is emptied here and GetEntry falls back to its
// search.
void CPlaylistenDocument::ResetIndices() {
  for (auto& item : m_items) item->index = item->trackId;
  m_indexMap.clear();
}
