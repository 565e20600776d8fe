#include "conversion/ConvertThread.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "appgui/JorvoPath.h"
#include "conversion/ACMFile.h"
#include "conversion/ConversionInfo.h"
#include "conversion/EncFileInfo.h"
#include "conversion/FolderFunctions.h"
#include "foundation/MsgQueue.h"
#include "foundation/OVThread.h"
#include "foundation/OvPath.h"
#include "foundation/PortionedTodo.h"
#include "media/FileInfo.h"
#include "media/ProgressDialogHost.h"
#include "media/WriteContentInfo.h"
#include "media/FileInfoEx.h"
#include "conversion/CoverCarry.h"
#include "media/detail/AudioEncoder.h"
#include "media/detail/OrvelFM.h"
#include "platform/mfc/String.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/system/Time.h"
#include "platform/win32/system/Uuid.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

constexpr DWORD kStopWait = 30000;
// The source's PCM as the decoder hands it out: 44.1 kHz, 16-bit stereo.
constexpr int kFramesPerSecond = 44100;
constexpr DWORD kFrameBytes = 4;
constexpr DWORD kStopFeedbackDelay = 5000;
std::atomic<DWORD> g_stopWait{0};

enum : int32_t { eCommandConvert = 0, eCommandQuit = 1 };

struct QueueElement {
  int32_t command;
  int32_t noticeMode;
  void* noticeTarget;
  int32_t jobNumber;
  CConversionInfo* job;
  HANDLE stopEvent;
};

bool IsSignalled(HANDLE event) { return event != nullptr && WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

// A new, empty "{GUID}.tmp" in the folder; false when none can be made.
bool MakeTempFile(const OvString& folder, OvString& out) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    GUID guid{};
    if (CoCreateGuid(&guid) != 0) return false;
    wchar_t text[64] = {};
    if (StringFromGUID2(guid, text, 64) <= 0) return false;
    OvString path(folder);
    OvPath::VerifyTrailingPathSeparator(path);
    path += text;
    path += L".tmp";
    HANDLE file = CreateFileW(path, FILE_GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      out = path;
      return true;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

ULONGLONG FileSize(const wchar_t* path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return 0;
  return (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Frames of a time in 100-ns units.
ULONGLONG FramesOf(LONGLONG time) {
  return static_cast<ULONGLONG>(static_cast<double>(time) * (kFramesPerSecond / 10000000.0));
}

WAVEFORMATEX SourceFormat() {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = kFramesPerSecond;
  format.nAvgBytesPerSec = kFramesPerSecond * kFrameBytes;
  format.nBlockAlign = kFrameBytes;
  format.wBitsPerSample = 16;
  format.cbSize = 0;
  return format;
}

}  // namespace

struct CConvertThread::CShared {
  OvOSAL::CMsgQueue queue{128, static_cast<int>(sizeof(QueueElement))};
  std::atomic<LONG> refs{1};
  // Elements posted and not yet taken.
  std::atomic<LONG> pending{0};
  void AddRef() { ++refs; }
  void Release() {
    if (--refs == 0) delete this;
  }
};

namespace {

UINT ConvertThreadProc(LPVOID parameter) {
  auto* shared = static_cast<CConvertThread::CShared*>(parameter);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
  {
    CConvertThread::CEncoderSlots encoders;
    for (;;) {
      QueueElement element{};
      if (!shared->queue.Get(&element)) break;
      --shared->pending;
      if (element.command == eCommandQuit) break;
      if (element.command != eCommandConvert) continue;
      int mode = element.noticeMode;
      if (mode >= eNoticeEvent && mode <= eNoticeQueue && element.noticeTarget == nullptr) mode = eNoticeNone;
      CConvertThread::ConvertFile(element.jobNumber, element.job, element.stopEvent, mode, element.noticeTarget,
                                  encoders);
      // The queue's reference: the last notice has gone out.
      if (element.job != nullptr) element.job->Release();
    }
  }
  shared->Release();
  return 0;
}

}  // namespace

CConvertThread::CEncoderSlots::CEncoderSlots() = default;
CConvertThread::CEncoderSlots::~CEncoderSlots() = default;

CConvertThread::CConvertThread() : m_pShared(new CShared()) {}

CConvertThread::~CConvertThread() {
  Stop();
  if (m_pThread == nullptr) {
    // Jobs that never ran give their references back.
    while (m_pShared->pending.load() > 0) {
      QueueElement element{};
      if (!m_pShared->queue.Get(&element)) break;
      --m_pShared->pending;
      if (element.command == eCommandConvert && element.job != nullptr) element.job->Release();
    }
  }
  // A thread that did not end keeps the queue through its own reference;
  // its object stays with it (it may still be waited for by its handle).
  (void)m_pThread.release();
  m_pShared->Release();
}

void CConvertThread::FormatProgressTexts(ULONGLONG done, ULONGLONG total, DWORD elapsedMs, OvString& remaining,
                                         OvString& used, OvString& speed) {
  remaining.Empty();
  used.Empty();
  speed.Empty();
  if (done == 0) return;
  const ULONGLONG elapsed = elapsedMs;
  const ULONGLONG left = (elapsed * total / done - elapsed) / 1000;
  if (left != 0) {
    remaining.Format(L"%.2d:%.2d", static_cast<int>(left / 60), static_cast<int>(left % 60));
    used.Format(L"%.2d:%.2d", static_cast<int>(elapsed / 60000), static_cast<int>(elapsed % 60000 / 1000));
  }
  if (elapsed != 0) {
    // Hundredths of real time: milliseconds of audio per millisecond.
    const ULONGLONG hundredths =
        static_cast<ULONGLONG>(static_cast<double>(done) / (kFramesPerSecond / 1000.0) / elapsed * 100.0);
    if (hundredths != 0) speed.Format(L"%.2f x", hundredths / 100.0);
  }
}

void CConvertThread::UpdateProgressSink(CProgressMessageUI* sink, ULONGLONG done, ULONGLONG total, DWORD startTime) {
  if (sink == nullptr) return;
  if (done == 0 || total == 0) {
    sink->SetPosition(0);
    return;
  }
  const int percent = static_cast<int>(done * 100 / total);
  // The time and speed fields belong to the conversion dialog's own page;
  // the sink's dialog shows the percentage.
  if (percent != 0) sink->SetPosition(percent);
  (void)startTime;
}

void CConvertThread::SetStopWaitForTesting(DWORD milliseconds) { g_stopWait = milliseconds; }

bool CConvertThread::Start() {
  if (m_pThread != nullptr) return false;
  m_pShared->AddRef();
  m_pThread.reset(COVJorvoThread::Create(&ConvertThreadProc, m_pShared, L"ConvertThread"));
  if (m_pThread == nullptr) {
    m_pShared->Release();
    return false;
  }
  m_bQuitPosted = false;
  return true;
}

int CConvertThread::QueueJob(CConversionInfo* job, HANDLE stopEvent, int noticeMode, void* noticeTarget) {
  if (job == nullptr) return 0;
  const int number = m_nNextJob;
  QueueElement element{eCommandConvert, noticeMode, noticeTarget, number, job, stopEvent};
  job->AddRef();
  ++m_pShared->pending;
  if (!m_pShared->queue.Post(&element)) {
    --m_pShared->pending;
    job->Release();
    return 0;
  }
  ++m_nNextJob;
  return number;
}

bool CConvertThread::Stop() {
  if (m_pThread == nullptr) return false;
  if (m_bQuitPosted) {
    // An earlier Stop waited its bound: the thread is only looked at, so
    // the program's end (Stop, then the destructor) waits once.
    if (WaitForSingleObject(m_pThread->m_hThread, 0) == WAIT_OBJECT_0) m_pThread.reset();
    return true;
  }
  QueueElement quit{eCommandQuit, 0, nullptr, 0, nullptr, nullptr};
  ++m_pShared->pending;
  if (m_pShared->queue.Post(&quit))
    m_bQuitPosted = true;
  else
    --m_pShared->pending;
  const DWORD bound = g_stopWait.load() != 0 ? g_stopWait.load() : kStopWait;
  CWaitDlgForWaitableObject wait(m_pThread->m_hThread, bound, kStopFeedbackDelay, 50,
                                 LoadWaitTitle(L" (convert-thread)"));
  wait.Run();
  if (wait.IsDone()) m_pThread.reset();
  return true;
}

namespace {

// Where the notices of one job go.
struct NoticeTo {
  int mode;
  void* target;
  int jobNumber;
  void operator()(int kind, LONG_PTR value) const { SendConversionNotice(mode, target, kind, jobNumber, value); }
};

// A new temporary file in the destination's folder (made when missing);
// false for a destination without a folder or a name.
bool MakeTempFileBeside(const OvString& destinationText, OvString& tempPath) {
  OvPath destination(destinationText);
  const OvString folder = destination.GetRootAndDir();
  if (destination.GetFileName().IsEmpty() || folder.IsEmpty()) return false;
  CreateFolderPath(folder);
  return MakeTempFile(folder, tempPath);
}

// The thread's encoder of the type (made on its first job), opened on the
// temporary file; null when there is none or it does not open. An encoder
// that fails after it made the file may still hold it: it is closed, so
// that the temporary file can go and no handle stays until the next job.
CAudioEncoder* OpenEncoder(CConvertThread::CEncoderSlots& encoders, int type, const OvString& tempPath,
                           CFileInfo& tags, const BYTE* params) {
  if (type < 1 || type > CConvertThread::kEncoderSlots) return nullptr;
  std::unique_ptr<CAudioEncoder>& slot = encoders.slots[type - 1];
  if (slot == nullptr) slot.reset(CAudioEncoder::Create(type));
  if (slot == nullptr) return nullptr;
  const WAVEFORMATEX format = SourceFormat();
  if (slot->Open(tempPath, &tags, params, &format)) return slot.get();
  slot->Close();
  return nullptr;
}

// Encodes the source's frames from its start to its end block by block,
// with the progress notices (or the job's progress sink and its cancel)
// and the stop event looked at every 1/200 of the way. A source that
// holds less than it announced is converted as far as it goes and the job
// says so. `stopped` and `reason` tell how it ended.
void EncodeSource(CConversionInfo& job, CACMFile& decoder, CAudioEncoder& encoder, CFileInfo& tags,
                  HANDLE stopEvent, const NoticeTo& notice, bool& stopped, int& reason) {
  const CFileInfo& source = *job.GetSource();
  CProgressMessageUI* sink = job.GetProgressSink();
  const DWORD startTime = timeGetTime();
  const ULONGLONG start = FramesOf(source.GetStart());
  ULONGLONG end = FramesOf(source.GetEnd());
  if (end == 0) end = decoder.GetLengthInFrames();
  const ULONGLONG total = end > start ? end - start : 0;
  encoder.SetFileInfo(tags);
  std::vector<BYTE> buffer;
  try {
    buffer.resize(CConvertThread::kBlockFrames * kFrameBytes);
  } catch (...) {
    reason = eFailEncoding;
    return;
  }
  if (sink == nullptr) notice(eNoticeStarted, static_cast<LONG_PTR>(static_cast<DWORD>(total)));
  stopped = IsSignalled(stopEvent);
  // Short files still report: a step of 0 would divide by zero.
  const ULONGLONG step = std::max<ULONGLONG>(1, total / 200);
  ULONGLONG lastStep = 0;
  ULONGLONG position = start;
  bool endedEarly = false;
  while (!stopped && position < end) {
    DWORD n = static_cast<DWORD>(std::min<ULONGLONG>(CConvertThread::kBlockFrames, end - position));
    if (decoder.ReadFrames(position, n, buffer.data()) != 0) {
      // A source that holds less than it announced: what it holds
      // is converted, and the job says so when it ends.
      if (!decoder.EndedEarly()) {
        reason = eFailEncoding;
        break;
      }
      // (A resampled source is read a little ahead: its end may lie
      // behind this block, which is then whole.)
      const ULONGLONG held = decoder.GetHeldLengthInFrames();
      if (held < position + n) {
        n = held > position ? static_cast<DWORD>(held - position) : 0;
        endedEarly = true;
      }
    }
    if (n != 0 && encoder.Encode(buffer.data(), n * kFrameBytes) != TRUE) {
      reason = eFailEncoding;
      break;
    }
    if (endedEarly) {
      job.SetSourceEndedEarly(position + n - start, total);
      break;
    }
    position += CConvertThread::kBlockFrames;
    if (position / step > lastStep) {
      const ULONGLONG done = std::min(position, end) - start;
      if (sink == nullptr) {
        notice(eNoticeProgress, static_cast<LONG_PTR>(static_cast<DWORD>(done)));
      } else {
        CConvertThread::UpdateProgressSink(sink, done, total, startTime);
        if (!sink->GoOn()) stopped = true;
      }
      lastStep = position / step;
      if (!stopped) stopped = IsSignalled(stopEvent);
    }
  }
  // A source whose reader knows it holds less than its header says
  // (an MP3 file cut short) was converted as far as it goes.
  if (!stopped && reason == eFailNothingToReport && !job.SourceEndedEarly() && source.GetEnd() == 0 &&
      decoder.EndedEarly() && decoder.GetAnnouncedLengthInFrames() > end)
    job.SetSourceEndedEarly(total, decoder.GetAnnouncedLengthInFrames() - start);
}

// The source's cover, its track total and the tags with the destination's
// overrides into the new file, which becomes the library's record of it.
void WriteTagsOfNewFile(CConversionInfo& job, const CFileInfo& described) {
  const CFileInfo& source = *job.GetSource();
  const wchar_t* path = static_cast<const wchar_t*>(job.GetDestinationPathText());
  CFileInfoEx created;
  const OvPath newPath(job.GetDestinationPathText());
  // Just read from the new file: the record stands for it, and the
  // tag write below may store it in the library.
  if (media_detail::COrvelFM::GetInstance().GetFileInfo(newPath, created, 0, 0)) created.SetUpToDate(true);
  created.CopyContent(&described);
  if (CEncFileInfo* record = job.GetDestinationRecord()) record->ApplyTagOverrides(created);
  // The source's cover goes along where the new file's tags keep one.
  if (conversion::FileTypeTakesCover(created.GetFileType())) {
    CEasyPicViewer cover;
    if (conversion::ReadSourceCover(source, cover)) created.SetPicture(&cover);
  }
  CWriteContentInfo writer(false, false);
  writer.WriteTags(&created, true, true, true);
  // The record holds no track total: an MP3 result takes the
  // source's ("3/12") as long as it keeps the source's number.
  if (created.GetFileType() == CFileInfo::eTypeMp3 && created.HasTrackNumber() && described.HasTrackNumber() &&
      created.GetTrackNumber() == described.GetTrackNumber()) {
    const int total = conversion::ReadSourceTrackTotal(source);
    if (total > 0) conversion::WriteMp3TrackTotal(path, created.GetTrackNumber(), total);
  }
  // Windows Media files take it as an attribute of their header,
  // after the tags (whose writer keeps no picture).
  if (created.GetFileType() == CFileInfo::eTypeWma) {
    CEasyPicViewer cover;
    if (conversion::ReadSourceCover(source, cover)) conversion::WriteWmaCover(path, cover);
  }
}

// The temporary file moved to the destination (a unique name when the
// destination is taken, told by the name-change notice), then its tags.
// False, the temporary file deleted, when it cannot be moved.
bool PlaceConvertedFile(CConversionInfo& job, const OvString& tempPath, const CFileInfo& described,
                        const NoticeTo& notice) {
  if (CJorvoPath::Exists(static_cast<const wchar_t*>(job.GetDestinationPathText()))) {
    CString unique(static_cast<const wchar_t*>(job.GetDestinationPathText()));
    CJorvoPath::MakeUnique(unique, 0, true);
    job.SetDestinationPath(unique);
    notice(eNoticeNameChanged,
           reinterpret_cast<LONG_PTR>(static_cast<const wchar_t*>(job.GetDestinationPathText())));
  }
  // MoveFileW never replaces a file that appeared meanwhile.
  if (!MoveFileW(tempPath, job.GetDestinationPathText())) {
    DeleteFileW(tempPath);
    return false;
  }
  WriteTagsOfNewFile(job, described);
  return true;
}

}  // namespace

bool CConvertThread::ConvertFile(int jobNumber, CConversionInfo* job, HANDLE stopEvent, int noticeMode,
                                 void* noticeTarget, CEncoderSlots& encoders) {
  const NoticeTo notice{noticeMode, noticeTarget, jobNumber};
  bool stopped = IsSignalled(stopEvent);
  bool written = false;
  int reason = eFailNothingToReport;
  CFileInfo* source = job != nullptr ? job->GetSource() : nullptr;
  const int type = job != nullptr ? job->GetEncoderType() : 0;

  if (source == nullptr) {
    reason = eFailEncoding;
  } else if (stopped) {
    // Nothing is converted.
  } else if (type == eEncReserved12 || source->GetFileType() == CFileInfo::eTypePicture) {
    // Copies and pictures are not encoded here.
    if (type == eEncReserved12 && source->GetFileType() == CFileInfo::eTypePicture)
      notice(eNoticeProgress, kFramesPerSecond);
  } else {
    OvString tempPath;
    if (!MakeTempFileBeside(job->GetDestinationPathText(), tempPath)) reason = eFailEncoding;
    if (!tempPath.IsEmpty()) {
      CACMFile decoder;
      // A record of the plain file layer carries no tags: the new file gets
      // those of the source file.
      CFileInfo described(*source);
      conversion::ReadSourceTags(described);
      CFileInfo copy(described);
      // An audio-CD track is opened with its record as its CD information:
      // the record names the disc (serial) and the track its reader reads.
      const void* cdInfo = source->GetFileType() == CFileInfo::eTypeCDTrack ? source : nullptr;
      const int status = decoder.Open(-1, source->GetPath(), 0, nullptr, cdInfo, 0, 0, 0, &copy);
      // The tags the encoder writes into the new file: the source's with the
      // destination's overrides. Formats whose tags only the encoder writes
      // (FLAC without the write-back editors) would otherwise keep the
      // source's genre, artist and year.
      CFileInfo tags(copy);
      if (const CEncFileInfo* record = job->GetDestinationRecord()) record->ApplyTagOverrides(tags);
      CAudioEncoder* encoder = nullptr;
      if (status != CACMFile::eOk) {
        reason = eFailEncoding;
      } else {
        encoder = OpenEncoder(encoders, type, tempPath, tags, job->GetSettingsParams());
        if (encoder == nullptr) reason = eFailEncoding;
      }
      if (encoder != nullptr) {
        EncodeSource(*job, decoder, *encoder, tags, stopEvent, notice, stopped, reason);
        if (!encoder->Close()) reason = eFailEncoding;
      }
      decoder.Close();

      if (stopped || reason != eFailNothingToReport || FileSize(tempPath) == 0) {
        DeleteFileW(tempPath);
      } else if (!PlaceConvertedFile(*job, tempPath, described, notice)) {
        reason = eFailEncoding;
      } else {
        written = true;
      }
    }
  }

  if (!stopped && written) {
    notice(eNoticeFinished, job->SourceEndedEarly() ? eFinishedSourceEndedEarly : eFinishedComplete);
  } else {
    notice(eNoticeFailed, reason);
  }
  return !stopped && written;
}
