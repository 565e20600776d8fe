/*
 * Shares one station stream between two command modes and leaves the connection work to the four
 * OnStream steps. Open and Play reach those steps only when neither mode is active yet, Close and
 * Stop only when the other mode is not; otherwise just flags and statuses change. Decoded sound
 * goes through KeepDecodedAudio into the open time shifts or, while there are none, into a ring
 * that a later open may replay. SetStatus reports changes to both consumer lists, taking the
 * stream lock first and the consumer lock second. Release and the pool's Forget together end an
 * unused stream.
 */
#include "webradio/streams/WebRadioStreamBase.h"

#include <algorithm>
#include <ctime>
#include <cwchar>
#include <cwctype>

#include "platform/mfc/Internet.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileSystem.h"
#include "webradio/streams/OggWebRadioStream.h"
#include "webradio/streams/ReconnectingMp3WebRadioStream.h"
#include "webradio/streams/WmWebRadioStream.h"
#include "webradio/streams/TimeShift.h"
#include "webradio/streams/RecordingFileName.h"

namespace {

// The mode serves directly as index into the per-mode arrays, so it is checked here before they
// are touched.
bool ValidMode(int mode) { return mode >= 0 && mode < eCommandModes; }

// The sizes are compared first because this form of std::equal reads as many characters from b as
// a has. The rest compares letter by letter with case ignored.
bool SameAddress(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

CWebRadioStream::CWebRadioStream(const CRadioDef& station)
    : m_Station(station), m_pTimeShift(std::make_unique<CWebradioMultTargetTimeShift>(true)) {
  // The time shift hears the received bytes before anyone else.
  m_DataConsumers.push_back(m_pTimeShift.get());
}

// The consumer list holds a plain pointer to the time shift the stream owns, so the entry is taken
// out before that object is destroyed. The cast gives the pointer the list's element type for the
// comparison.
CWebRadioStream::~CWebRadioStream() {
  std::lock_guard<std::recursive_mutex> lock(m_ConsumerLock);
  m_DataConsumers.erase(std::remove(m_DataConsumers.begin(), m_DataConsumers.end(),
                                    static_cast<IWebRadioStreamDataConsumer*>(m_pTimeShift.get())),
                        m_DataConsumers.end());
}

// ---- the time shift of the targets ----

bool CWebRadioStream::IsTimeShiftOpen(uintptr_t target) {
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  return m_pTimeShift->IsOpen(target);
}

bool CWebRadioStream::OpenTimeShift(int mode, uintptr_t target) { return OpenTimeShiftFor(mode, target, nullptr); }

bool CWebRadioStream::OpenTimeShift(int mode, uintptr_t target, const RecordingTarget& recording) {
  return OpenTimeShiftFor(mode, target, &recording);
}

// Both OpenTimeShift overloads end here; a null `recording` means a plain time shift. True means
// the target is open afterwards, whether this call opened it or it was open already.
bool CWebRadioStream::OpenTimeShiftFor(int mode, uintptr_t target, const RecordingTarget* recording) {
  if (!ValidMode(mode)) return false;
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  // Done before the check for an open target, so that a time shift already running also gets the
  // recording's registration and region start. With code 104 an unnamed station falls back to the
  // target's own text.
  if (recording != nullptr) {
    const std::wstring text =
        recording->targetFormat == 104 && !m_Station.name.empty() ? m_Station.name : recording->targetText;
    m_pTimeShift->SetRegistration(recording->targetFormat, text, target);
    m_pTimeShift->SetRegisterFlag(recording->registerFlag, target);
    m_pTimeShift->SetRegionStart(recording->regionStart, target);
  }
  // An open target keeps its file and format: the mode is only noted as a user, and neither the
  // title mark, the split setting nor the ring replay below is done again.
  if (m_pTimeShift->IsOpen(target)) {
    m_bTimeShiftTaken[mode] = true;
    return true;
  }
  m_pTimeShift->SetStationName(m_Station.name, target);
  m_pTimeShift->SetGenre(m_StationInfo.genre, target);
  // The bit rate of the current title record wins; the station's announced one stands in while the
  // record has 0.
  const unsigned long bitRate = m_MetaInfo.bitRate != 0 ? m_MetaInfo.bitRate : m_StationInfo.bitRate;
  const bool opened = m_pTimeShift->OpenTarget(m_pTimeShift->GetName(int(target)), m_AudioFormat, bitRate,
                                               GetTimeShiftKind(), target);
  // The title that plays opens the time shift's marks.
  if (opened && (!m_MetaInfo.title.empty() || !m_MetaInfo.author.empty())) {
    // GetTarget hands out a reference, which the Release below gives back.
    CTimeShift* timeShift = m_pTimeShift->GetTarget(target);
    timeShift->OnNewMetaInfo(&m_MetaInfo, false);
    timeShift->Release();
  }
  // A recording keeps its file, or splits it into the titles' files from
  // the next title change on.
  if (opened && recording != nullptr && mode != 0 && m_pTimeShift->GetDeleteFile(target)) {
    if (recording->cut)
      m_pTimeShift->SetTitleSplit(true, target);
    else
      m_pTimeShift->SetDeleteFile(false, target);
  }
  // A time shift takes what the ring kept only when asked to; the ring
  // is emptied in every case.
  if (opened && m_bPrependBufferedAudio) {
    for (const auto& item : m_AudioRing.GetItems()) {
      DWORD size = 0;
      const BYTE* data = item->GetData(&size);
      if (data != nullptr && size != 0)
        m_pTimeShift->EncodeDataAll(data, size, m_nAudioFormatSize != 0 ? &m_AudioFormat : nullptr);
    }
  }
  // After a failed open the ring keeps its blocks, so a later attempt can still replay them.
  if (opened) m_AudioRing.RemoveAll();
  m_bTimeShiftTaken[mode] = opened;
  return opened;
}

// The one place that decides where decoded sound goes. Testing for an open time shift and storing
// happen under the same lock as OpenTimeShiftFor, so a block cannot slip into the ring between the
// replay and its emptying.
void CWebRadioStream::KeepDecodedAudio(const BYTE* pcm, DWORD length) {
  if (pcm == nullptr || length == 0) return;
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  if (m_pTimeShift->IsAnyOpen()) {
    m_pTimeShift->EncodeDataAll(pcm, length, m_nAudioFormatSize != 0 ? &m_AudioFormat : nullptr);
    return;
  }
  auto item = std::make_unique<CWebStreamRingBufferItem>();
  item->Set(pcm, length, nullptr, 0, 0);
  m_AudioRing.Add(std::move(item));
}

void CWebRadioStream::SetBufferSeconds(unsigned seconds) {
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  m_AudioRing.SetBufferSeconds(seconds);
}

void CWebRadioStream::SetPrependBufferedAudio(bool prepend) { m_bPrependBufferedAudio = prepend; }

size_t CWebRadioStream::GetBufferedAudioCount() const {
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  return m_AudioRing.GetCount();
}

// ---- the audio ring ----

void CWebStreamRingBufferItem::Set(const BYTE* data, DWORD size, const CWebRadioMetaInfo* info, DWORD value1,
                                   DWORD value2) {
  m_Data.clear();
  m_pMetaInfo.reset();
  if (data != nullptr && size != 0) m_Data.assign(data, data + size);
  if (info != nullptr) m_pMetaInfo = std::make_unique<CWebRadioMetaInfo>(*info);
  m_nValue1 = value1;
  m_nValue2 = value2;
  m_Stamp = std::chrono::steady_clock::now();
}

const BYTE* CWebStreamRingBufferItem::GetData(DWORD* size) const {
  if (size != nullptr) *size = DWORD(m_Data.size());
  return m_Data.empty() ? nullptr : m_Data.data();
}

// Half a second rounds up: 10,400 ms gives 10, 10,500 ms gives 11. With a limit of 10 seconds, Add
// thus keeps an item until it is 10.5 seconds old.
int64_t CWebStreamRingBufferItem::GetAgeSeconds() const {
  const auto age = std::chrono::steady_clock::now() - m_Stamp;
  return (std::chrono::duration_cast<std::chrono::milliseconds>(age).count() + 500) / 1000;
}

// Takes ownership of the item. Null adds nothing and drops nothing; the answer is then the last
// item's place, or -1 for an empty ring.
int CWebStreamRingBuffer::Add(std::unique_ptr<CWebStreamRingBufferItem> item) {
  if (item == nullptr) return m_Items.empty() ? -1 : int(m_Items.size()) - 1;
  CWebStreamRingBufferItem* added = item.get();
  m_Items.push_back(std::move(item));
  // The oldest first: an item older than the limit goes.
  while (!m_Items.empty() && m_Items.front()->GetAgeSeconds() > int64_t(m_nSeconds)) m_Items.erase(m_Items.begin());
  // Dropping old items moves the rest forward, so the new item's place is looked up afterwards by
  // its address. With 5 items held and 2 of them dropped, the new one ends at place 3.
  for (size_t i = 0; i < m_Items.size(); ++i)
    if (m_Items[i].get() == added) return int(i);
  return -1;
}

// The mode's flag is cleared even when the target has no open time shift and the answer is false.
bool CWebRadioStream::CloseTimeShift(int mode, uintptr_t target) {
  if (!ValidMode(mode)) return false;
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  m_bTimeShiftTaken[mode] = false;
  if (!m_pTimeShift->IsOpen(target)) return false;
  // Has to come before CloseTarget, since it sets how that close proceeds.
  m_pTimeShift->SetFinishOnClose(target);
  m_pTimeShift->CloseTarget(target);
  return true;
}

std::wstring CWebRadioStream::GetTimeShiftName(uintptr_t target) { return m_pTimeShift->GetName(int(target)); }

// The name is read back by OpenTimeShiftFor when it opens the target, so set it before opening.
// The answer is true in every case.
bool CWebRadioStream::SetTimeShiftName(const std::wstring& name, uintptr_t target) {
  m_pTimeShift->SetName(name, int(target));
  return true;
}

int64_t CWebRadioStream::NextTimeShiftTitle(uintptr_t target) { return m_pTimeShift->NextTitle(target); }
int64_t CWebRadioStream::PreviousTimeShiftTitle(uintptr_t target) { return m_pTimeShift->PreviousTitle(target); }
CWebRadioMetaInfoList CWebRadioStream::GetTimeShiftTitles(uintptr_t target) { return m_pTimeShift->GetMarks(target); }
void CWebRadioStream::GoToTimeShiftTitle(const CWebRadioMetaInfo* mark, uintptr_t target) {
  m_pTimeShift->GotoMark(mark, target);
}
bool CWebRadioStream::SeekTimeShift(double percent, uintptr_t target) {
  return m_pTimeShift->SeekPercent(percent, target);
}
DWORD CWebRadioStream::ReadTimeShift(int64_t start, DWORD length, BYTE* buffer) {
  return m_pTimeShift->ReadTimeShiftData(start, length, buffer, 0);
}
void CWebRadioStream::AddTitleMark(const CWebRadioMetaInfo* info) { m_pTimeShift->AddMarkAtReadPositionAll(info); }
void CWebRadioStream::SetTimeShiftMetaInfo(const CWebRadioMetaInfo* info) {
  m_pTimeShift->OnNewMetaInfoAll(info, false);
}
void CWebRadioStream::FinishTimeShifts() { m_pTimeShift->FinishWritingAll(); }
// The four queries from here on ask for target 0, the player; positions of a recording's target
// are not available through them.
int64_t CWebRadioStream::GetTimeShiftWritePosition() { return m_pTimeShift->GetWritePosition(0); }
int64_t CWebRadioStream::GetTimeShiftLength() { return m_pTimeShift->GetLengthSamples(0); }
int64_t CWebRadioStream::GetTimeShiftReadPosition() { return m_pTimeShift->GetReadPosition(0); }
int64_t CWebRadioStream::GetTimeShiftReadSamples() { return m_pTimeShift->GetReadPositionSamples(0); }

bool CWebRadioStream::MakeRecordingFileName(const std::wstring& folder, const std::wstring& prefix,
                                            std::wstring& out) {
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  if (folder.empty()) return false;
  // At most 32 characters of the station's name go into the file name.
  const std::wstring name = m_Station.name.substr(0, 32);
  // Local time to the second, for example "05.03.24_14_07_09". It stays empty when the local time
  // cannot be determined.
  auto stamp = [] {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32] = {};
    if (localtime_r(&now, &local) != nullptr) std::strftime(text, sizeof(text), "%d.%m.%y_%H_%M_%S", &local);
    return sonvera::win32::Utf8ToWide(text);
  };
  std::wstring base = folder;
  while (!base.empty() && (base.back() == L'\\' || base.back() == L'/')) base.pop_back();
  std::wstring file = prefix.empty() ? name + L"_" + stamp() : prefix + name + L"_" + stamp();
  // Only the name part is cleaned; the folder is used as given apart from its trailing separators,
  // and the extension is added after the cleaning.
  std::wstring path = base + L"\\" + CleanRecordingFileName(file) + GetFileExtension();
  // A path without attributes counts as free. While the name is taken, "_1", "_2" and so on are
  // appended, with the stamp read anew each time. No file is created here.
  for (int count = 1; ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; ++count) {
    file = name + L"_" + stamp() + L"_" + std::to_wstring(count);
    path = base + L"\\" + CleanRecordingFileName(file) + GetFileExtension();
  }
  out = path;
  return true;
}

LONG CWebRadioStream::AddRef() { return ++m_nRefs; }

// Example: with the pool's and one caller's reference the count is 2. The caller's Release leaves
// 1, Forget drops the pool's reference through a nested Release, which reaches 0 and deletes the
// stream. The object may be gone after Forget, so only the local count is used from there on.
LONG CWebRadioStream::Release() {
  const LONG left = --m_nRefs;
  if (left == 1) {
    CWebRadioStreamPool::GetInstance().Forget(this);  // brings it to 0 when listed
  } else if (left == 0) {
    delete this;
  }
  return left;
}

int CWebRadioStream::Open(int mode, const std::string& address) {
  if (!ValidMode(mode)) return 1;
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  // A second mode joins the existing connection, and its address is not looked at. On the first
  // open this method does not set m_bOpened itself; joining works only once the OnStreamOpen step
  // has set it.
  if (m_bOpened[0] || m_bOpened[1]) {
    m_bOpened[mode] = true;
    SetStatus(eWebRadioOpened, mode);
    return 0;
  }
  m_AudioFormat = WAVEFORMATEX{};
  m_nAudioFormatSize = 0;
  m_Candidates.clear();
  DWORD service = 0;
  CString server, object;
  INTERNET_PORT port = 0;
  // Serves only as a check that the address parses; the parts are dropped and the step gets the
  // address unchanged.
  if (!AfxParseURL(sonvera::win32::Utf8ToWide(address).c_str(), service, server, object, port)) return 1;
  return OnStreamOpen(mode, address) ? 0 : 1;
}

int CWebRadioStream::Close(int mode) {
  if (!ValidMode(mode)) return 1;
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  m_bOpened[mode] = false;
  m_bPlaying[mode] = false;
  // The other mode still needs the connection, so only this mode's status goes back to Empty.
  if (m_bOpened[0] || m_bOpened[1]) {
    SetStatus(eWebRadioEmpty, mode);
    return 0;
  }
  m_AudioRing.RemoveAll();
  return OnStreamClose(mode) ? 0 : 1;
}

int CWebRadioStream::Play(int mode) {
  if (!ValidMode(mode)) return 1;
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  if (m_bPlaying[0] || m_bPlaying[1]) {
    m_bPlaying[mode] = true;
    SetStatus(eWebRadioPlaying, mode);
    return 0;
  }
  // Error text and byte count start afresh only with a real start, not when a second mode joins a
  // running stream.
  m_strError.clear();
  m_nReceived = 0;
  return OnStreamPlay(mode) ? 0 : 1;
}

int CWebRadioStream::Stop(int mode) {
  if (!ValidMode(mode)) return 1;
  // Raised before waiting for the stream lock, so that a thread holding it can already see that a
  // stop is wanted. Both flags must be lowered again on each way out below.
  m_bStopPending = true;
  m_bDataSuspended = true;
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  m_bPlaying[mode] = false;
  // 1 - mode names the other mode (0 gives 1, 1 gives 0), which holds only for two modes.
  if (m_bPlaying[1 - mode]) {
    m_bStopPending = false;
    m_bDataSuspended = false;
    SetStatus(eWebRadioOpened, mode);
    return 0;
  }
  const bool ok = OnStreamStop(mode);
  m_bStopPending = false;
  m_bDataSuspended = false;
  return ok ? 0 : 1;
}

// Changes only the status; no OnStream step runs. A mode that is not playing is refused, just as
// Resume refuses one that is not paused.
int CWebRadioStream::Pause(int mode) {
  if (!ValidMode(mode)) return 1;
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  if (m_Status[mode] != eWebRadioPlaying) return 1;
  SetStatus(eWebRadioPaused, mode);
  return 0;
}

int CWebRadioStream::Resume(int mode) {
  if (!ValidMode(mode)) return 1;
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  if (m_Status[mode] != eWebRadioPaused) return 1;
  SetStatus(eWebRadioPlaying, mode);
  return 0;
}

int CWebRadioStream::GetStatus(int mode) { return ValidMode(mode) ? m_Status[mode].load() : eWebRadioEmpty; }

// Modes are asked in order and the first one that is not Empty or otherwise undecided settles the
// answer: Error in mode 0 gives eOpenFailed even if mode 1 plays.
int CWebRadioStream::GetOpenResult() {
  for (int m = 0; m < eCommandModes; ++m) {
    const int s = m_Status[m].load();
    if (s == eWebRadioPlaying || s == eWebRadioPaused || s == eWebRadioOpened) return eOpenOk;
    if (s == eWebRadioError) return eOpenFailed;
  }
  return eOpenNone;
}

void CWebRadioStream::SetFormat(const WAVEFORMATEX&) {}

// Null and repeated entries are ignored, so one call to remove is enough. The list does not own
// its consumers: each must be removed before it is destroyed.
void CWebRadioStream::AddConsumer(IWebRadioStreamConsumer* consumer) {
  std::lock_guard<std::recursive_mutex> lock(m_ConsumerLock);
  if (consumer != nullptr && std::find(m_Consumers.begin(), m_Consumers.end(), consumer) == m_Consumers.end())
    m_Consumers.push_back(consumer);
}

// CallConsumers holds the same lock during its calls, so this waits for a round running on another
// thread; afterwards the consumer is not called from the list again.
void CWebRadioStream::RemoveConsumer(IWebRadioStreamConsumer* consumer) {
  std::lock_guard<std::recursive_mutex> lock(m_ConsumerLock);
  m_Consumers.erase(std::remove(m_Consumers.begin(), m_Consumers.end(), consumer), m_Consumers.end());
}

void CWebRadioStream::AddDataConsumer(IWebRadioStreamDataConsumer* consumer) {
  std::lock_guard<std::recursive_mutex> lock(m_ConsumerLock);
  if (consumer != nullptr &&
      std::find(m_DataConsumers.begin(), m_DataConsumers.end(), consumer) == m_DataConsumers.end())
    m_DataConsumers.push_back(consumer);
}

void CWebRadioStream::RemoveDataConsumer(IWebRadioStreamDataConsumer* consumer) {
  std::lock_guard<std::recursive_mutex> lock(m_ConsumerLock);
  m_DataConsumers.erase(std::remove(m_DataConsumers.begin(), m_DataConsumers.end(), consumer), m_DataConsumers.end());
}

CRadioDef CWebRadioStream::GetRadioDef() const {
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  return m_Station;
}

void CWebRadioStream::SetRadioDef(const CRadioDef& station) {
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  m_Station = station;
}

std::wstring CWebRadioStream::GetErrorText() const {
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  return m_strError;
}

CWebRadioStationInfo CWebRadioStream::GetStationInfo() const {
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  return m_StationInfo;
}

// A return of 0 means the format copied to `out` is still the cleared one. `out` may be null when
// only the size is wanted.
WORD CWebRadioStream::GetAudioFormat(WAVEFORMATEX* out) const {
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  if (out != nullptr) *out = m_AudioFormat;
  return m_nAudioFormatSize;
}

bool CWebRadioStream::SetStatus(int status, int mode) {
  if (!ValidMode(mode)) return true;
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  if (m_Status[mode] == status) return true;
  // Stored before the calls, so a consumer that asks GetStatus already gets the new value. The
  // calls run with both locks held; these are recursive, so a consumer may call back into the
  // stream on the same thread.
  m_Status[mode] = status;
  CallConsumers([&](IWebRadioStreamConsumer* c) { c->OnStatusChanged(status, mode); },
                [&](IWebRadioStreamDataConsumer* c) { c->OnStatusChanged(status, mode); });
  return true;
}

void CWebRadioStream::SetErrorText(const std::wstring& text) {
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  // The text has to be in place before the statuses change, because consumers told of the error
  // may fetch it at once.
  m_strError = text;
  SetStatus(eWebRadioError, 0);
  SetStatus(eWebRadioError, 1);
}

CWebRadioStreamPool& CWebRadioStreamPool::GetInstance() {
  static CWebRadioStreamPool pool;
  return pool;
}

// A stream matches by its current station definition, which SetRadioDef can change. The pool lock
// is held while GetRadioDef takes the stream's lock, so code holding a stream lock should not wait
// for the pool.
bool CWebRadioStreamPool::GetStream(const CRadioDef& station, int format, CWebRadioStream** out) {
  if (out == nullptr) return false;
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  *out = nullptr;
  for (CWebRadioStream* s : m_Streams) {
    const CRadioDef def = s->GetRadioDef();
    if (SameAddress(def.address, station.address) && def.kind == format) {
      s->AddRef();
      *out = s;
      return true;
    }
  }
  CRadioDef def = station;
  // The requested format replaces the station's own kind, so that the comparison above finds this
  // stream next time.
  def.kind = format;
  CWebRadioStream* stream = nullptr;
  switch (format) {
    case CRadioDef::eKindWM: stream = new CWmWebRadioStream(def); break;
    case CRadioDef::eKindMP3: stream = new CReconnectingMp3WebRadioStream(def); break;
    case CRadioDef::eKindOGG: stream = new COggWebRadioStream(def); break;
    default: return false;
  }
  // A new stream starts at 0 references; these two bring it to 2, so the caller's Release is the
  // one that reaches 1 and sets off Forget.
  stream->AddRef();  // the pool's
  stream->AddRef();  // the caller's
  m_Streams.push_back(stream);
  *out = stream;
  return true;
}

bool CWebRadioStreamPool::Forget(CWebRadioStream* stream) {
  {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    auto it = std::find(m_Streams.begin(), m_Streams.end(), stream);
    if (it == m_Streams.end()) return false;
    m_Streams.erase(it);
  }
  // Called after the pool lock is given up, since this Release may delete the stream and run its
  // whole destructor. The entry is already unlinked, so GetStream can no longer hand it out.
  stream->Release();
  return true;
}

size_t CWebRadioStreamPool::GetCount() const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  return m_Streams.size();
}
