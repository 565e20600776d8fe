/*
 * Turns two stream callbacks into files: a title record decides which file is open, and raw data
 * goes to whatever file is open or is dropped when none is. A file runs through OpenLocked, which
 * writes the tag, then AddMarkLocked and the raw writes, then CloseLocked, which appends the
 * collected marks and moves the path to the finished list. The public calls take m_Lock, and the
 * functions ending in Locked expect it held, because the mutex is not recursive. Failures are
 * collected in one flag that stays set for the recorder's life.
 */
#include "webradio/recording/StreamRecorder.h"

#include <utility>

#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "webradio/streams/WebRadioID3v2.h"

namespace {

constexpr int kNameTries = 1000;

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

// The folder gets its closing backslash here because names are appended to it directly later. An
// empty folder stays empty, which leaves bare file names relative to the current directory.
CStreamRecorder::CStreamRecorder(std::wstring folder, std::wstring station)
    : m_strFolder(std::move(folder)), m_strStation(std::move(station)) {
  if (!m_strFolder.empty() && m_strFolder.back() != L'\\') m_strFolder += L'\\';
}

CStreamRecorder::CStreamRecorder(std::wstring folder, std::wstring station, std::wstring path)
    : CStreamRecorder(std::move(folder), std::move(station)) {
  m_bCut = false;
  m_strPath = std::move(path);
}

// Ends a running file so that its trailer is still written. Its path can no longer be taken
// afterwards, so an owner that wants it calls Close and TakeFinishedFiles first.
CStreamRecorder::~CStreamRecorder() { Close(); }

// An author "A/B" with the title "C?" gives "A_B - C_". Without an author the title stands alone,
// without the dash.
std::wstring CStreamRecorder::MakeFileName(const CWebRadioMetaInfo& info) {
  std::wstring raw = info.author.empty() ? info.title : info.author + L" - " + info.title;
  std::wstring name;
  for (wchar_t c : raw) {
    // Nothing of a title may leave the folder or stand for another file.
    if (c < 0x20 || c == L'\\' || c == L'/' || c == L':' || c == L'*' || c == L'?' || c == L'"' || c == L'<' ||
        c == L'>' || c == L'|')
      c = L'_';
    name += c;
  }
  // The search restarts after each replacement, so longer runs of dots go too: "a....b" becomes
  // "a_..b", then "a__b".
  for (size_t at = name.find(L".."); at != std::wstring::npos; at = name.find(L"..")) name.replace(at, 2, L"_");
  while (!name.empty() && (name.back() == L' ' || name.back() == L'.')) name.pop_back();
  while (!name.empty() && name.front() == L' ') name.erase(name.begin());
  if (name.empty()) name = L"Webradio";
  // Leaves room for the longest suffix, " (1000).mp3" with 11 characters, so a name stays at 211
  // at most, below the 255 that NTFS allows.
  if (name.size() > 200) name.resize(200);
  return name;
}

std::string CStreamRecorder::MakeTag(const CWebRadioMetaInfo& info, const std::wstring& album) {
  CWebRadioMetaInfo tagged = info;
  tagged.album = album;
  return CMP3WebRadioID3v2::MakeTag(tagged);
}

void CStreamRecorder::Close() {
  std::lock_guard<std::mutex> lock(m_Lock);
  CloseLocked();
}

// Does nothing without an open file, so repeated calls are harmless and list a file only once. The
// trailer needs the handle still open, and the marks are emptied so that the next file does not
// inherit them.
void CStreamRecorder::CloseLocked() {
  if (m_hFile == INVALID_HANDLE_VALUE) return;
  // The file's title mark goes into its trailer, where the region editor
  // and the time shift read the marks of a recording.
  CMP3WebRadioID3v2 tags;
  if (!tags.AppendMetaTrailer(m_hFile, m_Marks)) m_bFailed = true;
  m_Marks.RemoveAll();
  ::CloseHandle(m_hFile);
  m_hFile = INVALID_HANDLE_VALUE;
  if (!m_Files.empty()) m_Finished.push_back(m_Files.back());
}

std::vector<std::wstring> CStreamRecorder::TakeFinishedFiles() {
  std::lock_guard<std::mutex> lock(m_Lock);
  std::vector<std::wstring> finished;
  // The swap empties the list under the lock, so each path is handed out once. GetFiles goes on
  // listing it.
  finished.swap(m_Finished);
  return finished;
}

std::vector<std::wstring> CStreamRecorder::GetFiles() const {
  std::lock_guard<std::mutex> lock(m_Lock);
  return m_Files;
}

bool CStreamRecorder::HasFailed() const {
  std::lock_guard<std::mutex> lock(m_Lock);
  return m_bFailed;
}

void CStreamRecorder::OnNewMetaInfoRecord(const CWebRadioMetaInfo& info) {
  std::lock_guard<std::mutex> lock(m_Lock);
  // Every block announces the current title again; only a change cuts.
  if (m_bHasTitle && info.IsSameTitle(m_Current)) return;
  // Noted before the tests below, so a skipped or nameless title is not looked at again when it is
  // repeated.
  m_bHasTitle = true;
  m_Current = info;
  if (!m_bCut) {
    // One file: each title is a mark where its sound begins.
    if (m_hFile == INVALID_HANDLE_VALUE && !OpenLocked(m_strPath, info)) return;
    AddMarkLocked(info);
    return;
  }
  // Must come before the two returns: the sound of a title left out would otherwise run on into
  // the file before it.
  CloseLocked();
  if (info.skipFile) return;                              // left out by the recording lists
  if (info.title.empty() && info.author.empty()) return;  // a block without title: nothing to name
  const std::wstring base = m_strFolder + MakeFileName(info);
  std::wstring path;
  for (int n = 1; n <= kNameTries && path.empty(); ++n) {
    const std::wstring candidate = n == 1 ? base + L".mp3" : base + L" (" + std::to_wstring(n) + L").mp3";
    if (!Exists(candidate)) path = candidate;
  }
  if (path.empty()) {
    m_bFailed = true;
    return;
  }
  if (OpenLocked(path, info)) AddMarkLocked(info);
}

bool CStreamRecorder::OpenLocked(const std::wstring& path, const CWebRadioMetaInfo& info) {
  // CREATE_NEW never overwrites: if the name was taken since the caller looked, the open fails
  // instead. Others may read the file while it is being recorded.
  m_hFile = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
  if (m_hFile == INVALID_HANDLE_VALUE) {
    m_bFailed = true;
    return false;
  }
  const std::string tag = MakeTag(info, m_strStation);
  DWORD written = 0;
  if (!::WriteFile(m_hFile, tag.data(), DWORD(tag.size()), &written, nullptr) || written != tag.size())
    m_bFailed = true;
  // Counting starts behind the tag, so marks hold offsets in the file and not in the audio. With a
  // tag of 300 bytes the first mark is at 300, and after 16000 bytes of sound the next is at
  // 16300.
  m_nFileBytes = int64_t(written);
  m_Files.push_back(path);
  return true;
}

void CStreamRecorder::AddMarkLocked(const CWebRadioMetaInfo& info) {
  CWebRadioMetaInfo mark = info;
  mark.album = m_strStation;
  mark.fileLocation = m_Files.empty() ? std::wstring() : m_Files.back();
  mark.filePos = m_nFileBytes;
  mark.sampleFilePos = 0;
  mark.time = WebRadioNow();
  m_Marks.Add(mark);
}

void CStreamRecorder::OnRawDataReceived(int, const BYTE* data, DWORD length) {
  std::lock_guard<std::mutex> lock(m_Lock);
  if (m_hFile == INVALID_HANDLE_VALUE || data == nullptr || length == 0) return;
  DWORD written = 0;
  const BOOL ok = ::WriteFile(m_hFile, data, length, &written, nullptr);
  m_nFileBytes += written;
  // A short write, as on a full disk, counts as a failure too. With the file closed, later blocks
  // are dropped at the top until a new title opens another file.
  if (!ok || written != length) {
    m_bFailed = true;
    CloseLocked();
  }
}
