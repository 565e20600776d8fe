/*
 * Keeps a running web radio stream in a file that grows at its end while a reader takes decoded
 * sound from an earlier place in it. The MP3 buffer stores the received bytes as they come and
 * decodes them only when they are read; its title marks tie byte positions to titles, for
 * skipping, for telling listeners and for cutting one file per title. A counted handle stands in
 * front of each buffer, so that buffers can be opened and closed while other threads use the
 * handle. The outermost class maps target numbers to such handles and passes each piece of the
 * stream to the open ones. Station name, genre, region start and the file-kept hook have to be set
 * before a buffer opens, because opening already uses them.
 */
#include "webradio/streams/TimeShift.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <cwctype>
#include <utility>

#include <log4cplus/loggingmacros.h>

#include "config/RegistrySettings.h"
#include "foundation/OvLog4CPlus.h"
#include "foundation/TextCase.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "webradio/streams/RecordingFileName.h"
#include "webradio/streams/TimeshiftWMA.h"
#include "webradio/streams/WebRadioID3v2.h"

const wchar_t* const kRegionStartTitle = L"Region-Anfang";
// SplitTitle compares incoming titles with these two, case aside: they mark a recording's bounds
// and are not treated like an ordinary change of title.
const wchar_t* const kRecordingStartTitle = L"Aufnahme Start";
const wchar_t* const kRecordingStopTitle = L"Aufnahme Stopp";

namespace {

constexpr const wchar_t* kBroadcastAuthor = L" Webradio - Sendung";
constexpr DWORD kFrameBytes = 1152 * 2 * 2;  // the most one frame decodes to

// The options as the program's settings hold them ("WebRadio"), unless a
// caller set them for the process (-1: not set).
CRegInt g_regWebRadio_TimeShift(L"WebRadio", L"TimeShift", 0, CJorvoDRBase::ePerUser);
CRegInt g_regWebRadio_DeleteTimeShiftFile(L"WebRadio", L"DeleteTimeShiftFile", 1, CJorvoDRBase::ePerUser);
std::atomic<int> g_timeShiftOn{-1};
std::atomic<int> g_deleteFileOn{-1};
std::mutex g_folderLock;
std::wstring g_folder;

// Takes a rate in bits or in kilobits: 128 becomes 128000, 128000 stays, and 0 counts as 128000.
// The title split relies on this, since the child buffer is opened with the parent's rate in
// kilobits.
unsigned long NormaliseBitRate(unsigned long bitRate) {
  if (bitRate == 0) return 128000;
  if (bitRate < 1000) return bitRate * 1000;
  return bitRate;
}

// Formats the present local time and widens it byte by byte, which suits the purely numeric
// formats used here. When the time can't be converted the text is empty and the year -1.
std::wstring LocalTimeText(const char* format, int* year) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) {
    if (year != nullptr) *year = -1;
    return {};
  }
  if (year != nullptr) *year = local.tm_year + 1900;
  char text[64];
  std::strftime(text, sizeof(text), format, &local);
  std::wstring out;
  for (const char* p = text; *p != 0; ++p) out += wchar_t(static_cast<unsigned char>(*p));
  return out;
}

constexpr int kNameTries = 1000;

// A folder of that name counts as well, since anything with attributes occupies the name.
bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool EqualNoCase(const std::wstring& a, const wchar_t* b) { return sonvera::text::EqualsNoCase(a, b); }

}  // namespace

bool IsWebRadioTimeShiftOn() {
  // The value is loaded once, so that the test and the result can't come from two different
  // settings when another thread changes it in between.
  const int set = g_timeShiftOn.load();
  return set >= 0 ? set != 0 : int(g_regWebRadio_TimeShift) != 0;
}
void SetWebRadioTimeShiftOn(bool on) { g_timeShiftOn = on ? 1 : 0; }
bool IsDeleteTimeShiftFileOn() {
  const int set = g_deleteFileOn.load();
  return set >= 0 ? set != 0 : int(g_regWebRadio_DeleteTimeShiftFile) != 0;
}
void SetDeleteTimeShiftFileOn(bool on) { g_deleteFileOn = on ? 1 : 0; }
// The stored setting itself, past any value set for the process; IsWebRadioTimeShiftOn may
// therefore answer differently.
bool GetWebRadioTimeShiftSetting() { return int(g_regWebRadio_TimeShift) != 0; }
bool GetDeleteTimeShiftFileSetting() { return int(g_regWebRadio_DeleteTimeShiftFile) != 0; }
// Writes only the stored options. A value set for the process goes on winning over them until the
// process ends or sets another.
void StoreWebRadioTimeShiftSettings(bool timeShift, bool deleteFile) {
  g_regWebRadio_TimeShift = timeShift ? 1 : 0;
  g_regWebRadio_DeleteTimeShiftFile = deleteFile ? 1 : 0;
}

std::wstring GetWebRadioTimeShiftFolder() {
  std::lock_guard<std::mutex> lock(g_folderLock);
  if (!g_folder.empty()) return g_folder;
  wchar_t temp[1024] = {};
  const DWORD n = ::GetTempPathW(DWORD(sizeof(temp) / sizeof(temp[0])), temp);
  // GetTempPathW returns the size it needs when the buffer is too small, so a result of 1024 or
  // more means that nothing usable was written. The folder is then empty, as on failure.
  return n > 0 && n < sizeof(temp) / sizeof(temp[0]) ? std::wstring(temp, n) : std::wstring();
}

// An empty folder brings back the system's temporary folder.
void SetWebRadioTimeShiftFolder(const std::wstring& folder) {
  std::lock_guard<std::mutex> lock(g_folderLock);
  g_folder = folder;
}

// ---- listeners ----

// ---- the title split ----

std::wstring CTimeshiftBase::MakeTitleFileName(const CWebRadioMetaInfo* info) const {
  if (info == nullptr || info->skipFile || m_strFileName.empty()) return {};
  // The folder is cut off first, so that a dot in a folder's name isn't taken for the start of the
  // extension. The title's file lands beside the buffer's own file and keeps its extension, dot
  // included.
  const size_t slash = m_strFileName.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? std::wstring() : m_strFileName.substr(0, slash + 1);
  const std::wstring file = m_strFileName.substr(folder.size());
  const size_t dot = file.rfind(L'.');
  const std::wstring extension = dot == std::wstring::npos ? std::wstring() : file.substr(dot);
  std::wstring name;
  // Author and title of ten characters or fewer together say too little for a name: "Abc" and
  // "Song" make 7, so the file is named after the first 16 characters of the station and the date.
  // With 11 characters the name is "author - title".
  if (info->author.size() + info->title.size() <= 10)
    name = m_strStationName.substr(0, 16) + L"_" + LocalTimeText("%y-%m-%d", nullptr);
  else
    name = info->author + L" - " + info->title;
  name = CleanRecordingFileName(name);
  std::wstring path = folder + name + extension;
  // The plain name is tried first, then _001, _002 and so on up to _1000. Finding a free name
  // matters because Open creates its file with CREATE_ALWAYS, which would empty an existing one.
  for (int n = 1; Exists(path); ++n) {
    // Every name taken: the title gets no file (none is emptied).
    if (n > kNameTries) return {};
    wchar_t suffix[16];
    std::swprintf(suffix, 16, L"_%03i", n);
    path = folder + name + suffix + extension;
  }
  return path;
}

// The marks must be in rising order of position. With marks at 100, 500 and 900, a read position
// of 500 leads to 900, and 950 wraps round to 100. Without marks the position stays.
int64_t CTimeshiftBase::NextMarkPosition(const std::vector<CWebRadioMetaInfo>& marks, int64_t readPosition) {
  if (marks.empty()) return readPosition;
  for (const CWebRadioMetaInfo& mark : marks)
    if (mark.filePos > readPosition) return mark.filePos;
  return marks.front().filePos;
}

// With marks at 100, 500 and 900 and the read position at 700, the title that plays began at 500,
// so the result is 100. At 300 the first title plays and nothing lies before it, so the result
// wraps to the last mark, 900.
int64_t CTimeshiftBase::PreviousMarkPosition(const std::vector<CWebRadioMetaInfo>& marks, int64_t readPosition) {
  if (marks.empty()) return readPosition;
  int64_t to = marks.back().filePos;
  size_t i = marks.size();
  // Past the marks at or behind the read position, then past the start of
  // the title that plays: the one before it.
  while (i > 0 && marks[i - 1].filePos >= readPosition) --i;
  if (i > 0) --i;
  if (i > 0) to = marks[i - 1].filePos;
  return to;
}

// ---- the MP3 buffer ----

CTimeshiftMP3::CTimeshiftMP3() : m_pDecoder(CreateMp3FHDecoder()), m_Carry(kCarrySize), m_Pcm(kFrameBytes) {}

CTimeshiftMP3::~CTimeshiftMP3() {
  // Closing comes before the decoder is released: Close works out the length in samples, and that
  // may ask the decoder for the stream's byte rate.
  Close();
  if (m_pDecoder != nullptr) m_pDecoder->Release();
}

bool CTimeshiftMP3::IsOpen() const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  return m_hFile != INVALID_HANDLE_VALUE;
}

// Takes no lock of its own; Open calls it with the lock held. A closed file and a failed query
// both give 0.
int64_t CTimeshiftMP3::FileLength() const {
  LARGE_INTEGER size{};
  if (m_hFile == INVALID_HANDLE_VALUE || !::GetFileSizeEx(m_hFile, &size)) return 0;
  return size.QuadPart;
}

bool CTimeshiftMP3::Open(const std::wstring& fileName, const WAVEFORMATEX& format, unsigned long bitRate,
                         const CWebRadioMetaInfo* metaInfo) {
  // The lock has to be recursive: Open calls Close and OnNewMetaInfo, which take it again, and the
  // latter reaches BytesToSamples, which takes it a third time.
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  Close();
  m_Format = format;
  m_hFile = ::CreateFileW(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  if (m_hFile == INVALID_HANDLE_VALUE) return false;
  CWebRadioMetaInfo made;
  // Without a title from the caller the tag describes the broadcast: station name with date and
  // time as title, station name as album. A title split passes the title's own data instead, so
  // each cut file carries its own tag.
  if (metaInfo == nullptr) {
    made.author = kBroadcastAuthor;
    made.title = L" " + m_strStationName + LocalTimeText("%Y.%m.%d %H:%M", &made.year);
    made.album = L" " + m_strStationName;
    made.genre = m_strGenre;
    metaInfo = &made;
  }
  CMP3WebRadioID3v2 tags;
  if (!tags.WriteTag(m_hFile, *metaInfo)) {
    ::CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    return false;
  }
  // The sound begins behind the leading tag: reading starts there.
  m_nAudioStart = FileLength();
  m_nWritePosition = m_nAudioStart;
  m_nReadPosition = m_nAudioStart;
  // The decoder and the carried sound may still hold something of the file that was open before.
  Reposition();
  const unsigned long rate = NormaliseBitRate(bitRate);
  // 128000 bits per second give 16000 bytes per second. The lower bound of 1 keeps the division in
  // BytesToSamples from dividing by zero.
  m_nBytesPerSecond = std::max<int64_t>(1, rate / 8);
  // The announced rate counts again until the decoder has recognised the new stream.
  m_bDecoderFormat = false;
  m_bChainFinished = false;
  m_nBitRate = rate / 1000;
  // The name has to be set before the region mark below is made, since each mark made by
  // OnNewMetaInfo records the file it belongs to.
  m_strFileName = fileName;
  m_bHasLastMark = false;
  m_bReadStarted = false;
  // The mark lies at the start of the sound, where the write position stands now. It also gives
  // the list its first entry, without which InsertMark adds nothing.
  if (m_bRegionStart) {
    CWebRadioMetaInfo region;
    region.title = kRegionStartTitle;
    OnNewMetaInfo(&region, true);
  }
  return true;
}

// Makes the buffer that writes the single titles. It shares the station's data and the file-kept
// hook, so each finished title file is reported by its own Close. It is never set to delete, as
// the title files are what the split is for.
std::unique_ptr<CTimeshiftBase> CTimeshiftMP3::CreateSibling() const {
  auto sibling = std::make_unique<CTimeshiftMP3>();
  sibling->SetStationName(m_strStationName);
  sibling->SetGenre(m_strGenre);
  sibling->SetFileKept(m_FileKept);
  sibling->SetDeleteFile(false);
  return sibling;
}

void CTimeshiftMP3::SetTitleSplit(bool split) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  ApplyTitleSplit(split);
}

// Asking for the state that already holds changes nothing, so a running title file isn't cut by a
// repeated call. Otherwise the old child is destroyed, which closes its file. A new child has no
// file yet: it waits for the first title.
void CTimeshiftBase::ApplyTitleSplit(bool split) {
  if (split == (m_pChild != nullptr)) return;
  m_pChild.reset();
  m_bChildWaiting = false;
  m_CurrentMetaInfo = CWebRadioMetaInfo();
  if (split) {
    m_pChild = CreateSibling();
    m_bChildWaiting = m_pChild != nullptr;
  }
}

// Ends the running title's file and opens the next one. Called with the buffer's lock held. A
// repeated title and the recording's stop title leave the running file alone; the start title
// opens a file only while no title has opened one yet.
void CTimeshiftBase::SplitTitle(const CWebRadioMetaInfo& info) {
  if (m_pChild == nullptr) return;
  if (info.title == m_CurrentMetaInfo.title && info.author == m_CurrentMetaInfo.author &&
      info.album == m_CurrentMetaInfo.album)
    return;
  if (EqualNoCase(info.title, kRecordingStopTitle)) return;
  if (EqualNoCase(info.title, kRecordingStartTitle) && !m_bChildWaiting) return;
  m_pChild->Close();
  const std::wstring name = MakeTitleFileName(&info);
  // The title gets no file. The child is closed already, so the bytes that follow go only into the
  // main file until a later title yields a name. The cleared title makes sure that the next one
  // isn't taken for a repetition.
  if (name.empty()) {
    m_CurrentMetaInfo.title.clear();
    m_CurrentMetaInfo.author.clear();
    m_CurrentMetaInfo.album.clear();
    return;
  }
  m_CurrentMetaInfo = info;
  m_pChild->SetRegionStart(m_bRegionStart);
  m_pChild->SetDeleteFile(false);
  // The rate is passed in kilobits, and Open turns it back into bits. When the file can't be
  // opened the child still counts as waiting if it did before.
  if (!m_pChild->Open(name, m_Format, m_nBitRate, &info)) return;
  m_bChildWaiting = false;
  m_pChild->OnNewMetaInfo(&info, false);
}

void CTimeshiftMP3::Close() {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  // A second Close ends here, so the trailer isn't written twice and the hook isn't told twice.
  if (m_hFile == INVALID_HANDLE_VALUE) return;
  // The running title's file closes first; a buffer that was split is
  // not a recording of its own.
  const bool split = m_pChild != nullptr;
  m_pChild.reset();
  m_bChildWaiting = false;
  // Has to be taken before the write position is cleared below, as the length is computed from it.
  const int64_t length = GetLengthSamples();
  m_nCarry = 0;
  m_nWritePosition = 0;
  CMP3WebRadioID3v2 tags;
  // The marks go behind the sound, so the file must still be open here and the list may be emptied
  // only at the end.
  tags.AppendMetaTrailer(m_hFile, m_Marks);
  ::CloseHandle(m_hFile);
  m_hFile = INVALID_HANDLE_VALUE;
  // Deleting needs both the buffer's own flag and the program's option; with either one off the
  // file stays. The hook runs after the handle is closed, so it can open the file, but still under
  // the buffer's lock: another thread that uses this buffer waits until it returns.
  if (m_bDeleteFile && IsDeleteTimeShiftFileOn())
    ::DeleteFileW(m_strFileName.c_str());
  else if (!split && m_FileKept)
    m_FileKept(m_strFileName, TimeShiftKeptFile{m_bChainFinished, length});
  m_Marks.RemoveAll();
}

void CTimeshiftMP3::SetChainFinished() {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  MarkChainFinished();
}

void CTimeshiftMP3::WriteRawData(const BYTE* data, DWORD length) {
  if (data == nullptr || length == 0) return;
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (m_hFile == INVALID_HANDLE_VALUE) return;
  // Reading and writing share one handle and thus one file pointer, which the last read may have
  // left anywhere. Each write therefore goes to the end first, and the lock is held across both
  // steps.
  LARGE_INTEGER zero{}, end{};
  if (!::SetFilePointerEx(m_hFile, zero, &end, FILE_END)) return;
  DWORD written = 0;
  ::WriteFile(m_hFile, data, length, &written, nullptr);
  // Counts only what reached the file, so that after a short write the reader isn't sent past the
  // end.
  m_nWritePosition = end.QuadPart + written;
  ForwardRawData(data, length);
}

void CTimeshiftBase::ForwardRawData(const BYTE* data, DWORD length) {
  if (m_pChild != nullptr && m_pChild->IsOpen()) m_pChild->WriteRawData(data, length);
}

bool CTimeshiftBase::EncodeAudioBuffer(CAudioBuffer* buffer, DWORD frames) {
  if (buffer == nullptr || buffer->GetFormat() != CAudioBuffer::eFormat16 || frames == 0) return false;
  // Never past the buffer's own frames.
  frames = std::min<DWORD>(frames, buffer->GetFrameCount());
  if (frames == 0 || buffer->GetFramePointer(0) == nullptr) return false;
  // Two channels of 16 bits and 1152 frames make 2 * 2 * 1152 = 4608 bytes, read as one block from
  // the first frame.
  const DWORD bytes = DWORD(buffer->GetChannels()) * DWORD(buffer->GetBytesPerSample()) * frames;
  return EncodeData(static_cast<const BYTE*>(buffer->GetFramePointer(0)), bytes);
}

// The answer is kept once it is yes, even through a reset of the decoder on a seek; only the next
// Open asks afresh. A rate of zero counts as unknown, since BytesToSamples divides by it.
bool CTimeshiftMP3::HasDecoderFormat() const {
  if (m_bDecoderFormat) return true;
  // Asked until the decoder knows its stream; a decoder that has not got
  // enough bytes yet says no without starting.
  WAVEFORMATEX format{};
  if (m_pDecoder == nullptr) return false;
  const auto* kit = dynamic_cast<const CMp3FHDecoder*>(m_pDecoder);
  const bool started = kit != nullptr && kit->IsInitialised();
  if (!started && m_pDecoder->GetFilled() <= CMp3FHDecoder::kStartBytes) return false;
  if (!m_pDecoder->GetFormat(&format) || format.nAvgBytesPerSec == 0) return false;
  m_nDecoderBytesPerSecond = std::max<int64_t>(1, format.nAvgBytesPerSec);
  m_bDecoderFormat = true;
  return true;
}

// Has to follow each move of the read position. Otherwise the bytes still in the decoder and the
// sound carried over from the last read would be heard at the new place.
void CTimeshiftMP3::Reposition() {
  if (m_pDecoder != nullptr) m_pDecoder->Reset();
  m_nCarry = 0;
}

int64_t CTimeshiftMP3::BytesToSamples(int64_t bytes) const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  // The stream's own byte rate once its frames were seen: the station's
  // announced one may be wrong.
  return bytes * 44100 / (HasDecoderFormat() ? m_nDecoderBytesPerSecond : m_nBytesPerSecond);
}

int64_t CTimeshiftMP3::GetWritePosition() const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  return m_nWritePosition;
}

// Counted from the start of the file, leading tag included, just as the read position is, so the
// two can be compared directly.
int64_t CTimeshiftMP3::GetLengthSamples() const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  return BytesToSamples(m_nWritePosition);
}

int64_t CTimeshiftMP3::GetReadPosition() const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  return m_nReadPosition;
}

int64_t CTimeshiftMP3::GetReadPositionSamples() const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  return BytesToSamples(m_nReadPosition);
}

int64_t CTimeshiftMP3::SetReadPosition(int64_t position) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  const int64_t old = m_nReadPosition;
  m_bReadStarted = true;
  // The upper bound is never below the lower one, as std::clamp demands. After Close the write
  // position is 0 while the start of the sound keeps its old value.
  m_nReadPosition = std::clamp<int64_t>(position, m_nAudioStart, std::max(m_nAudioStart, m_nWritePosition));
  Reposition();
  return old;
}

// The start position is ignored: the buffer keeps its own read position, which only seeks, title
// steps and reads move.
DWORD CTimeshiftMP3::ReadTimeShiftData(int64_t, DWORD length, BYTE* buffer) {
  // The listeners hear the mark without the buffer's lock: they ask the
  // stream, whose receiving thread holds the stream's lock while it waits
  // for this one to write.
  CWebRadioMetaInfo mark;
  bool reached = false;
  const DWORD done = TakeRead(length, buffer, mark, reached);
  // Told after each read that stands behind a mark, not only when a new one is reached, so a
  // listener must be ready to hear the same title again and again.
  if (reached) NotifyListeners(mark);
  return done;
}

// Fills the buffer with decoded sound: first what the last read left over, then steps of the file
// run through the decoder. It returns fewer bytes than asked when the file has too little ahead,
// and hands out the mark that covers the new position.
DWORD CTimeshiftMP3::TakeRead(DWORD length, BYTE* buffer, CWebRadioMetaInfo& mark, bool& reached) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (m_hFile == INVALID_HANDLE_VALUE || buffer == nullptr || m_pDecoder == nullptr) return 0;
  m_bReadStarted = true;
  const int64_t end = m_nWritePosition;
  if (end < kMinimumFile) return 0;
  DWORD done = 0;
  auto takeCarry = [&] {
    const DWORD take = std::min(m_nCarry, length - done);
    std::memcpy(buffer + done, m_Carry.data(), take);
    // What doesn't fit the caller's buffer moves to the front and starts the next read, so no
    // decoded sound is lost between two reads.
    std::memmove(m_Carry.data(), m_Carry.data() + take, m_nCarry - take);
    m_nCarry -= take;
    done += take;
  };
  takeCarry();
  int64_t position = m_nReadPosition;
  BYTE input[kReadStep];
  while (done < length) {
    // Only whole steps are read. The last bytes before the write position wait until the stream
    // has added more, so the reader stays a little behind it.
    if (end - position < int64_t(kReadStep)) break;
    const DWORD want = std::min<DWORD>(kReadStep, m_pDecoder->GetFreeSpace());
    LARGE_INTEGER at{};
    at.QuadPart = position;
    DWORD got = 0;
    if (want == 0 || !::SetFilePointerEx(m_hFile, at, nullptr, FILE_BEGIN) ||
        !::ReadFile(m_hFile, input, want, &got, nullptr) || got == 0) {
      // A full decoder (want is 0) is no failure: nothing is read, and the decoding below makes
      // room in it.
      if (want != 0) break;
    }
    const DWORD fed = m_pDecoder->Write(input, got);
    // Moves on only by what the decoder accepted; bytes it refused are read from the file again in
    // the next round.
    position += fed;
    const DWORD carried = m_nCarry;
    for (;;) {
      // Room for the largest frame is needed before decoding, because the output is copied in
      // whole. What is left undecoded stays in the decoder for a later round.
      if (kCarrySize - m_nCarry < kFrameBytes) break;
      DWORD out = 0;
      const LONG status = m_pDecoder->Decode(m_Pcm.data(), DWORD(m_Pcm.size()), &out);
      if (status != kMp3FHOk) {
        // Not started yet (too few bytes buffered) or nothing buffered is
        // the ordinary case; a kit error once it runs is logged.
        if (status != kMp3FHNeedMore && dynamic_cast<CMp3FHDecoder*>(m_pDecoder) != nullptr &&
            dynamic_cast<CMp3FHDecoder*>(m_pDecoder)->IsInitialised()) {
          char code[32];
          std::snprintf(code, sizeof(code), "%lx", static_cast<unsigned long>(status));
          LOG4CPLUS_ERROR(ovlog4cplus::OvLog4CPlus::GetLogger("Webradio.Timeshift.Mp3.ReadTimeShiftData"),
                          std::string("decoder error: ") + code);
        }
        break;
      }
      std::memcpy(m_Carry.data() + m_nCarry, m_Pcm.data(), out);
      m_nCarry += out;
      if (out == 0) break;
    }
    // A full decoder that makes nothing of its bytes holds no MP3: it
    // starts afresh, and this read ends.
    if (fed == 0 && m_nCarry == carried && m_nCarry == 0) {
      m_pDecoder->Reset();
      break;
    }
    takeCarry();
  }
  // This is how far the decoder was fed, which runs ahead of the sound handed out by what the
  // decoder and the carry still hold.
  m_nReadPosition = position;
  reached = FindReadMark(mark);
  return done;
}

// Finds the last mark at or before the read position. With marks at 100, 500, 500 and 900 and a
// position of 600 it is the second one at 500. Before the first mark there is none.
bool CTimeshiftMP3::FindReadMark(CWebRadioMetaInfo& mark) const {
  const std::vector<CWebRadioMetaInfo> marks = m_Marks.GetEntries();
  for (size_t i = 0; i < marks.size(); ++i) {
    if (m_nReadPosition < marks[i].filePos) continue;
    if (i + 1 < marks.size() && m_nReadPosition >= marks[i + 1].filePos) continue;
    mark = marks[i];
    return true;
  }
  return false;
}

void CTimeshiftMP3::OnNewMetaInfo(const CWebRadioMetaInfo* info, bool force) {
  if (info == nullptr) return;
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (m_hFile == INVALID_HANDLE_VALUE) return;
  // Stations may send the same title over and over; only a change makes a mark. The comparison is
  // with the last title received here, so marks put in by InsertMark don't disturb it.
  if (!force && m_bHasLastMark && info->title == m_LastMark.title && info->author == m_LastMark.author &&
      info->album == m_LastMark.album)
    return;
  m_LastMark = *info;
  m_bHasLastMark = true;
  CWebRadioMetaInfo mark = *info;
  // A title begins where the stream writes now, not where the deck reads; a listener behind the
  // live position hears of it when the read gets there.
  const int64_t length = m_nWritePosition;
  mark.filePos = length;
  mark.sampleFilePos = BytesToSamples(length);
  mark.fileLocation = m_strFileName;
  mark.isTimeShift = true;
  mark.time = WebRadioNow();
  m_Marks.Add(mark);
  SplitTitle(*info);
}

void CTimeshiftMP3::AddMarkAtReadPosition(const CWebRadioMetaInfo* info) {
  if (info == nullptr) return;
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  // A buffer nobody reads would put every such mark at its start (the job's
  // stop mark before its start mark): it marks where it writes.
  InsertMark(*info, m_bReadStarted ? m_nReadPosition : m_nWritePosition);
}

void CTimeshiftMP3::AddMarkAtAudioStart(const CWebRadioMetaInfo* info) {
  if (info == nullptr) return;
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (m_hFile == INVALID_HANDLE_VALUE) return;
  InsertMark(*info, m_nAudioStart);
}

void CTimeshiftMP3::InsertMark(const CWebRadioMetaInfo& info, int64_t where) {
  // Held from the copy to the insertion, so that the index worked out from the copy still fits the
  // list.
  std::lock_guard<std::recursive_mutex> marksLock(m_Marks.GetLock());
  const std::vector<CWebRadioMetaInfo> marks = m_Marks.GetEntries();
  if (marks.empty()) return;
  CWebRadioMetaInfo mark = info;
  mark.filePos = where;
  mark.sampleFilePos = BytesToSamples(where);
  size_t at = marks.size();
  // Keeps the list in rising order, which the title steps and FindReadMark rely on. With marks at
  // 100, 500 and 900 samples, 600 goes in at index 2, 50 at the front and 1000 at the end. A mark
  // equal to the first goes behind it, so a region mark stays in front.
  if (mark.sampleFilePos < marks.front().sampleFilePos) {
    at = 0;
  } else {
    for (size_t i = 0; i + 1 < marks.size(); ++i)
      if (marks[i].sampleFilePos <= mark.sampleFilePos && mark.sampleFilePos <= marks[i + 1].sampleFilePos) {
        at = i + 1;
        break;
      }
  }
  m_Marks.Insert(at, mark);
}

int64_t CTimeshiftMP3::NextTitle() {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  const std::vector<CWebRadioMetaInfo> marks = m_Marks.GetEntries();
  if (marks.empty()) return m_nReadPosition;
  m_bReadStarted = true;
  // The position is in bytes, and so is the value returned. Behind the last mark the step wraps to
  // the first one.
  m_nReadPosition = NextMarkPosition(marks, m_nReadPosition);
  Reposition();
  return m_nReadPosition;
}

int64_t CTimeshiftMP3::PreviousTitle() {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  const std::vector<CWebRadioMetaInfo> marks = m_Marks.GetEntries();
  if (marks.empty()) return m_nReadPosition;
  m_bReadStarted = true;
  m_nReadPosition = PreviousMarkPosition(marks, m_nReadPosition);
  Reposition();
  return m_nReadPosition;
}

void CTimeshiftMP3::GotoMark(const CWebRadioMetaInfo* mark) {
  if (mark == nullptr) return;
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  // Marks are matched by byte position alone. One that isn't in the list moves nothing.
  for (const CWebRadioMetaInfo& m : m_Marks.GetEntries())
    if (m.filePos == mark->filePos) {
      m_bReadStarted = true;
      m_nReadPosition = m.filePos;
      Reposition();
      return;
    }
}

bool CTimeshiftMP3::SeekPercent(double percent) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  // Written as a negated range so that a percentage that is not a number is refused too, as each
  // comparison with it is false.
  if (m_hFile == INVALID_HANDLE_VALUE || !(percent >= 0 && percent <= 100)) return false;
  // The share of the write position, never inside the leading tag (its
  // bytes are no sound) and never past what was written.
  const int64_t at = std::min<int64_t>(int64_t(double(m_nWritePosition) * percent / 100.0), m_nWritePosition);
  m_bReadStarted = true;
  // With 1000000 bytes written and the sound starting at 4096, 50 percent gives 500000, while 0
  // percent gives 4096 instead of the tag at 0.
  m_nReadPosition = std::max(at, std::min(m_nAudioStart, m_nWritePosition));
  Reposition();
  return true;
}

// ---- the counted handle of a target ----

CTimeShift::~CTimeShift() { Close(); }

LONG CTimeShift::Release() {
  // The count is copied first, because the object may be gone when the value is returned.
  const LONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}

// The copy keeps the buffer alive for the length of the caller's call, even when Close or Open
// takes it out of the handle meanwhile. The lock covers only the copying, so a long read doesn't
// hold up the others.
std::shared_ptr<CTimeshiftBase> CTimeShift::Buffer() const {
  std::lock_guard<std::mutex> lock(m_BufferLock);
  return m_pBuffer;
}

bool CTimeShift::Open(const std::wstring& fileName, const WAVEFORMATEX& format, unsigned long bitRate, int kind) {
  // The old buffer is closed in any case, even when the kind is then refused.
  Close();
  if (kind != 0 && kind != 1) return false;
  std::shared_ptr<CTimeshiftBase> buffer;
  if (kind == 0)
    buffer = std::make_shared<CTimeshiftMP3>();
  else
    buffer = std::make_shared<CTimeshiftWMA>();
  unsigned long rate = NormaliseBitRate(bitRate);
  // Very low rates are raised: 16 becomes 16000 and then 24000. A rate of 0 has already become
  // 128000.
  rate = std::max<unsigned long>(rate, 24000);
  buffer->SetDeleteFile(m_bDeleteFile);
  buffer->AddListener(this);
  buffer->SetStationName(m_strStationName);
  buffer->SetGenre(m_strGenre);
  buffer->SetRegionStart(m_bRegionStart);
  {
    std::lock_guard<std::mutex> lock(m_HookLock);
    buffer->SetFileKept(m_FileKept);
  }
  {
    std::lock_guard<std::mutex> lock(m_BufferLock);
    // The buffer can be seen by other threads before its file is open, and it stays here when
    // opening fails; callers have to ask IsOpen and not rely on the buffer being there.
    m_pBuffer = buffer;
  }
  return buffer->Open(fileName, format, rate, nullptr);
}

void CTimeShift::Close() {
  std::shared_ptr<CTimeshiftBase> buffer;
  {
    std::lock_guard<std::mutex> lock(m_BufferLock);
    // Taken out under the lock but closed outside it, so that writing the trailer and running the
    // file-kept hook don't block other callers, who find no buffer from here on.
    buffer.swap(m_pBuffer);
  }
  if (buffer == nullptr) return;
  // The request is used up by one close and has to reach the buffer before its Close, which
  // reports it with the kept file. With no buffer the return above leaves it standing.
  if (m_bFinishOnClose.exchange(false)) buffer->SetChainFinished();
  buffer->RemoveListener(this);
  buffer->Close();
}

bool CTimeShift::IsOpen() const {
  auto b = Buffer();
  return b != nullptr && b->IsOpen();
}
bool CTimeShift::IsRawMode() const {
  auto b = Buffer();
  return b != nullptr && b->IsRawMode();
}
void CTimeShift::WriteRawData(const BYTE* data, DWORD length) {
  if (data == nullptr || length == 0) return;
  if (auto b = Buffer()) b->WriteRawData(data, length);
}
bool CTimeShift::EncodeData(const BYTE* data, DWORD length, const WAVEFORMATEX* format) {
  if (data == nullptr || length == 0) return false;
  auto b = Buffer();
  if (b == nullptr) return false;
  if (format != nullptr) b->TakeInputFormat(*format);
  return b->EncodeData(data, length);
}
void CTimeShift::OnNewMetaInfo(const CWebRadioMetaInfo* info, bool force) {
  auto b = Buffer();
  if (b == nullptr || info == nullptr) return;
  TimeShiftTitleFilter filter;
  {
    std::lock_guard<std::mutex> lock(m_HookLock);
    // The filter is copied and then run without the lock, so it may itself set the hooks of this
    // handle. It works on a copy of the title, because the same title is passed to the other
    // targets as well.
    filter = m_TitleFilter;
  }
  if (!filter) {
    b->OnNewMetaInfo(info, force);
    return;
  }
  CWebRadioMetaInfo filtered = *info;
  filter(filtered);
  b->OnNewMetaInfo(&filtered, force);
}
// The registration belongs to the handle and not to the buffer, so closing or reopening leaves it
// as it was.
void CTimeShift::SetRegistration(int code, const std::wstring& text) {
  std::lock_guard<std::mutex> lock(m_HookLock);
  m_nTargetFormat = code;
  m_strTargetText = text;
}

void CTimeShift::SetRegisterFlag(bool registered) {
  std::lock_guard<std::mutex> lock(m_HookLock);
  m_bRegister = registered;
}

void CTimeShift::GetRegistration(int* code, std::wstring* text, bool* registered) const {
  std::lock_guard<std::mutex> lock(m_HookLock);
  if (code != nullptr) *code = m_nTargetFormat;
  if (text != nullptr) *text = m_strTargetText;
  if (registered != nullptr) *registered = m_bRegister;
}

// Reaches only the buffer that is there now. Unlike the station's name it isn't remembered, so it
// has to be set after each Open.
void CTimeShift::SetTitleSplit(bool split) {
  if (auto b = Buffer()) b->SetTitleSplit(split);
}
void CTimeShift::FinishWriting() {
  if (auto b = Buffer()) b->FinishWriting();
}
bool CTimeShift::HasReadAll() const {
  auto b = Buffer();
  // No buffer and a closed one both count as read to the end, so nobody waits for sound that can't
  // come.
  return b == nullptr || !b->IsOpen() || b->HasReadAll();
}
// Passed to the buffer when it opens, so a change takes effect with the next Open. The title
// filter, by contrast, is looked up for each title and works at once.
void CTimeShift::SetFileKept(TimeShiftFileKept kept) {
  std::lock_guard<std::mutex> lock(m_HookLock);
  m_FileKept = std::move(kept);
}
void CTimeShift::SetTitleFilter(TimeShiftTitleFilter filter) {
  std::lock_guard<std::mutex> lock(m_HookLock);
  m_TitleFilter = std::move(filter);
}
void CTimeShift::AddMarkAtReadPosition(const CWebRadioMetaInfo* info) {
  if (auto b = Buffer()) b->AddMarkAtReadPosition(info);
}
void CTimeShift::AddMarkAtAudioStart(const CWebRadioMetaInfo* info) {
  if (auto b = Buffer()) b->AddMarkAtAudioStart(info);
}
DWORD CTimeShift::ReadTimeShiftData(int64_t start, DWORD length, BYTE* buffer) {
  auto b = Buffer();
  return b != nullptr ? b->ReadTimeShiftData(start, length, buffer) : 0;
}
int64_t CTimeShift::GetWritePosition() const {
  auto b = Buffer();
  return b != nullptr ? b->GetWritePosition() : 0;
}
int64_t CTimeShift::GetLengthSamples() const {
  auto b = Buffer();
  return b != nullptr ? b->GetLengthSamples() : 0;
}
int64_t CTimeShift::GetReadPosition() const {
  auto b = Buffer();
  return b != nullptr ? b->GetReadPosition() : 0;
}
int64_t CTimeShift::GetReadPositionSamples() const {
  auto b = Buffer();
  return b != nullptr ? b->GetReadPositionSamples() : 0;
}
int64_t CTimeShift::NextTitle() {
  auto b = Buffer();
  return b != nullptr ? b->NextTitle() : 0;
}
int64_t CTimeShift::PreviousTitle() {
  auto b = Buffer();
  return b != nullptr ? b->PreviousTitle() : 0;
}
void CTimeShift::GotoMark(const CWebRadioMetaInfo* mark) {
  if (mark == nullptr) return;
  if (auto b = Buffer()) b->GotoMark(mark);
}
bool CTimeShift::SeekPercent(double percent) {
  auto b = Buffer();
  return b != nullptr && b->SeekPercent(percent);
}
CWebRadioMetaInfoList CTimeShift::GetMarks() const {
  auto b = Buffer();
  return b != nullptr ? b->GetMarks() : CWebRadioMetaInfoList();
}
// Changes the present buffer only; the next Open starts again from the handle's own flag, which
// stays as it is.
void CTimeShift::SetDeleteFile(bool deleteFile) {
  if (auto b = Buffer()) b->SetDeleteFile(deleteFile);
}
bool CTimeShift::GetDeleteFile() const {
  auto b = Buffer();
  return b != nullptr && b->GetDeleteFile();
}
void CTimeShift::SetStationName(const std::wstring& name) {
  m_strStationName = name;
  // A file already open keeps the tag it was given; the new name shows in the title files named
  // from now on.
  if (auto b = Buffer()) b->SetStationName(name);
}
void CTimeShift::SetGenre(const std::wstring& genre) {
  m_strGenre = genre;
  if (auto b = Buffer()) b->SetGenre(genre);
}
std::wstring CTimeShift::GetFileName() const {
  auto b = Buffer();
  return b != nullptr ? b->GetFileName() : std::wstring();
}

// ---- the targets of a stream ----

CWebradioMultTargetTimeShift::~CWebradioMultTargetTimeShift() {
  // Gives back only the map's own reference. A handle that a caller still holds lives on until
  // that caller releases it.
  for (auto& entry : m_Targets) entry.second->Release();
  m_Targets.clear();
}

// Hands out the target's handle, made on first use, so even a mere question such as IsOpen creates
// one. One reference belongs to the map and one to the caller, who must release it.
CTimeShift* CWebradioMultTargetTimeShift::GetTarget(uintptr_t target) {
  std::lock_guard<std::mutex> lock(m_Lock);
  auto found = m_Targets.find(target);
  if (found == m_Targets.end()) {
    CTimeShift* made = new CTimeShift(m_bDeleteFile);
    made->AddRef();
    found = m_Targets.emplace(target, made).first;
  }
  found->second->AddRef();
  return found->second;
}

// Lets the calls to the targets run without the map's lock, so a slow write to one doesn't block
// the lookup of another. Each handle carries a reference of its own, which ReleaseAll has to give
// back.
std::vector<CTimeShift*> CWebradioMultTargetTimeShift::Snapshot() {
  std::lock_guard<std::mutex> lock(m_Lock);
  std::vector<CTimeShift*> targets;
  targets.reserve(m_Targets.size());
  for (auto& entry : m_Targets) {
    entry.second->AddRef();
    targets.push_back(entry.second);
  }
  return targets;
}

void CWebradioMultTargetTimeShift::ReleaseAll(std::vector<CTimeShift*>& targets) {
  for (CTimeShift* t : targets) t->Release();
  targets.clear();
}

namespace {
// The target held for the length of one call.
class Held {
 public:
  // Takes over the reference that GetTarget added and adds none. As a temporary it lives to the
  // end of the full expression, so the release comes after the call made through it.
  explicit Held(CTimeShift* t) : m_t(t) {}
  ~Held() { m_t->Release(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  CTimeShift* operator->() const { return m_t; }

 private:
  CTimeShift* m_t;
};
}  // namespace

bool CWebradioMultTargetTimeShift::OpenTarget(const std::wstring& fileName, const WAVEFORMATEX& format,
                                              unsigned long bitRate, int kind, uintptr_t target) {
  return Held(GetTarget(target))->Open(fileName, format, bitRate, kind);
}
void CWebradioMultTargetTimeShift::CloseTarget(uintptr_t target) { Held(GetTarget(target))->Close(); }
bool CWebradioMultTargetTimeShift::IsOpen(uintptr_t target) { return Held(GetTarget(target))->IsOpen(); }
bool CWebradioMultTargetTimeShift::HasReadAll(uintptr_t target) { return Held(GetTarget(target))->HasReadAll(); }
void CWebradioMultTargetTimeShift::FinishWritingAll() {
  std::vector<CTimeShift*> targets = Snapshot();
  for (CTimeShift* t : targets)
    if (t->IsOpen()) t->FinishWriting();
  ReleaseAll(targets);
}
bool CWebradioMultTargetTimeShift::IsAnyOpen() {
  std::vector<CTimeShift*> targets = Snapshot();
  bool open = false;
  for (CTimeShift* t : targets)
    if (t->IsOpen()) {
      open = true;
      break;
    }
  ReleaseAll(targets);
  return open;
}
void CWebradioMultTargetTimeShift::SetDeleteFile(bool deleteFile, uintptr_t target) {
  Held(GetTarget(target))->SetDeleteFile(deleteFile);
}
bool CWebradioMultTargetTimeShift::GetDeleteFile(uintptr_t target) { return Held(GetTarget(target))->GetDeleteFile(); }
void CWebradioMultTargetTimeShift::SetRegionStart(bool regionStart, uintptr_t target) {
  Held(GetTarget(target))->SetRegionStart(regionStart);
}
void CWebradioMultTargetTimeShift::SetRegistration(int code, const std::wstring& text, uintptr_t target) {
  Held(GetTarget(target))->SetRegistration(code, text);
}
void CWebradioMultTargetTimeShift::SetRegisterFlag(bool registered, uintptr_t target) {
  Held(GetTarget(target))->SetRegisterFlag(registered);
}
void CWebradioMultTargetTimeShift::GetRegistration(uintptr_t target, int* code, std::wstring* text, bool* registered) {
  Held(GetTarget(target))->GetRegistration(code, text, registered);
}
void CWebradioMultTargetTimeShift::SetStationName(const std::wstring& name, uintptr_t target) {
  Held(GetTarget(target))->SetStationName(name);
}
void CWebradioMultTargetTimeShift::SetGenre(const std::wstring& genre, uintptr_t target) {
  Held(GetTarget(target))->SetGenre(genre);
}
void CWebradioMultTargetTimeShift::SetTitleSplit(bool split, uintptr_t target) {
  Held(GetTarget(target))->SetTitleSplit(split);
}
void CWebradioMultTargetTimeShift::SetFinishOnClose(uintptr_t target) { Held(GetTarget(target))->SetFinishOnClose(); }
void CWebradioMultTargetTimeShift::SetFileKept(TimeShiftFileKept kept, uintptr_t target) {
  Held(GetTarget(target))->SetFileKept(std::move(kept));
}
void CWebradioMultTargetTimeShift::SetTitleFilter(TimeShiftTitleFilter filter, uintptr_t target) {
  Held(GetTarget(target))->SetTitleFilter(std::move(filter));
}
int64_t CWebradioMultTargetTimeShift::GetWritePosition(uintptr_t target) {
  return Held(GetTarget(target))->GetWritePosition();
}
int64_t CWebradioMultTargetTimeShift::GetLengthSamples(uintptr_t target) {
  return Held(GetTarget(target))->GetLengthSamples();
}
int64_t CWebradioMultTargetTimeShift::GetReadPosition(uintptr_t target) {
  return Held(GetTarget(target))->GetReadPosition();
}
int64_t CWebradioMultTargetTimeShift::GetReadPositionSamples(uintptr_t target) {
  return Held(GetTarget(target))->GetReadPositionSamples();
}
int64_t CWebradioMultTargetTimeShift::NextTitle(uintptr_t target) { return Held(GetTarget(target))->NextTitle(); }
int64_t CWebradioMultTargetTimeShift::PreviousTitle(uintptr_t target) {
  return Held(GetTarget(target))->PreviousTitle();
}
void CWebradioMultTargetTimeShift::GotoMark(const CWebRadioMetaInfo* mark, uintptr_t target) {
  // Tested before the lookup, so that a null mark doesn't create a target.
  if (mark != nullptr) Held(GetTarget(target))->GotoMark(mark);
}
bool CWebradioMultTargetTimeShift::SeekPercent(double percent, uintptr_t target) {
  return Held(GetTarget(target))->SeekPercent(percent);
}
CWebRadioMetaInfoList CWebradioMultTargetTimeShift::GetMarks(uintptr_t target) {
  return Held(GetTarget(target))->GetMarks();
}
DWORD CWebradioMultTargetTimeShift::ReadTimeShiftData(int64_t start, DWORD length, BYTE* buffer, uintptr_t target) {
  return Held(GetTarget(target))->ReadTimeShiftData(start, length, buffer);
}
void CWebradioMultTargetTimeShift::AddListener(ITimeShiftBaseListener* listener, uintptr_t target) {
  Held(GetTarget(target))->AddListener(listener);
}
void CWebradioMultTargetTimeShift::RemoveListener(ITimeShiftBaseListener* listener, uintptr_t target) {
  Held(GetTarget(target))->RemoveListener(listener);
}

void CWebradioMultTargetTimeShift::OnNewMetaInfoAll(const CWebRadioMetaInfo* info, bool force) {
  std::vector<CTimeShift*> targets = Snapshot();
  for (CTimeShift* t : targets) t->OnNewMetaInfo(info, force);
  ReleaseAll(targets);
}

void CWebradioMultTargetTimeShift::AddMarkAtReadPositionAll(const CWebRadioMetaInfo* info) {
  std::vector<CTimeShift*> targets = Snapshot();
  for (CTimeShift* t : targets) t->AddMarkAtReadPosition(info);
  ReleaseAll(targets);
}

void CWebradioMultTargetTimeShift::AddStartMark(const CWebRadioMetaInfo* info, uintptr_t target) {
  std::vector<std::pair<CTimeShift*, bool>> targets;
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    for (auto& entry : m_Targets) {
      entry.second->AddRef();
      // The target's number is noted along with the handle, since the marks are placed after the
      // lock is released. The target that starts gets the mark at the start of its sound, the
      // others where they are being read, or written if nobody reads them.
      targets.emplace_back(entry.second, entry.first == target);
    }
  }
  for (auto& [t, own] : targets) {
    if (own)
      t->AddMarkAtAudioStart(info);
    else
      t->AddMarkAtReadPosition(info);
    t->Release();
  }
}

// Serves the open targets that encode; those that store raw bytes get theirs from
// OnRawDataReceived. All of them receive the data, but the result is that of the first: if it
// fails and the second succeeds, the answer is false. Without such a target it is false too.
bool CWebradioMultTargetTimeShift::EncodeDataAll(const BYTE* data, DWORD length, const WAVEFORMATEX* format) {
  if (data == nullptr || length == 0) return false;
  std::vector<CTimeShift*> targets = Snapshot();
  bool first = true, result = false;
  for (CTimeShift* t : targets)
    if (t->IsOpen() && !t->IsRawMode()) {
      const bool ok = t->EncodeData(data, length, format);
      if (first) result = ok;
      first = false;
    }
  ReleaseAll(targets);
  return result;
}

void CWebradioMultTargetTimeShift::OnRawDataReceived(int, const BYTE* data, DWORD length) {
  if (data == nullptr || length == 0) return;
  std::vector<CTimeShift*> targets = Snapshot();
  for (CTimeShift* t : targets)
    if (t->IsOpen() && t->IsRawMode()) t->WriteRawData(data, length);
  ReleaseAll(targets);
}

// Returned by value, so the copy is made while the lock still keeps SetName out.
std::wstring CWebradioMultTargetTimeShift::GetName(int index) {
  std::lock_guard<std::mutex> lock(m_Lock);
  return m_Names[index];
}

void CWebradioMultTargetTimeShift::SetName(const std::wstring& name, int index) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_Names[index] = name;
}
