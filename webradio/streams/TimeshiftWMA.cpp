/*
 * Writes a stream's PCM to a growing WMA file while a second thread decodes the same file for
 * delayed listening. EncodeData hands sound to the writer and flushes it; RunReader follows the
 * file through its own handle and fills a ring, from which ReadTimeShiftData takes its bytes.
 * Positions are nominal bytes at the encoder's bit rate, and marks and seeks use the same scale.
 * m_Lock covers the writer and the positions, m_RingLock the ring; where both are held, m_Lock is
 * taken first. Open must come before EncodeData, and Close ends the reader before the writer.
 */
#include "webradio/streams/TimeshiftWMA.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <log4cplus/loggingmacros.h>

#include "foundation/OvLog4CPlus.h"
#include "platform/ffmpeg/Media.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "webradio/streams/WebRadioID3v2.h"

namespace {

// The decoder adds a block only while the ring is filled to this share of kRingBytes or less. The
// insert itself checks no limit, so the remaining fifth is the room for the block that is then
// added whole.
constexpr double kHoldBackFill = 0.8;
// The longest pause before the reader tries again at the end of the growing file. Being bounded,
// it also covers a notify that comes just before the wait begins.
constexpr auto kGrowWait = std::chrono::milliseconds(50);

// `context` must be the vector that CollectCodecFormats passes in; each format is copied into it.
void CollectOne(const WmaCodecFormat* format, void* context) {
  static_cast<std::vector<WmaCodecFormat>*>(context)->push_back(*format);
}

// The reader's view of the growing file: a read at its end waits for the
// writer (or the end of writing) instead of ending the stream.
struct ReaderFile {
  HANDLE file = INVALID_HANDLE_VALUE;
  std::function<bool()> stop;      // the reader is to end
  std::function<bool()> finished;  // nothing more will be written
  std::function<void()> wait;      // until the writer wrote more
};

// FFmpeg's read callback. The stop test comes before each read, so a stopped reader leaves after
// at most one more wait. An empty read counts as the end only once `finished` agrees; until then
// the loop waits and reads again from the same place.
int ReadGrowing(void* opaque, uint8_t* buffer, int size) {
  auto* io = static_cast<ReaderFile*>(opaque);
  for (;;) {
    if (io->stop()) return AVERROR_EXIT;
    DWORD got = 0;
    if (!::ReadFile(io->file, buffer, DWORD(size), &got, nullptr)) return AVERROR(EIO);
    if (got > 0) return int(got);
    if (io->finished()) return AVERROR_EOF;
    io->wait();
  }
}

}  // namespace

CTimeshiftWMA::CTimeshiftWMA() = default;

CTimeshiftWMA::~CTimeshiftWMA() { Close(); }

// Keeps WMA version 2 formats of at least `bitRate` bits per second, in the order the encoder
// lists them. A failed enumeration gives an empty list, which ChooseCodecFormat answers with -1.
CASFCodecFormatList CTimeshiftWMA::CollectCodecFormats(DWORD bitRate) {
  std::vector<WmaCodecFormat> all;
  CASFCodecFormatList out;
  if (WmaEnumCodecFormats(&CollectOne, &all) != WMA_OK) return out;
  for (const WmaCodecFormat& f : all) {
    if (f.formatTag != WMA_FORMAT_TAG_WMAUDIO2 || f.bitRate < bitRate) continue;
    CASFCodecFormat c;
    c.codecName = L"Windows Media Audio 9";
    c.description = f.description;
    c.format.wFormatTag = f.formatTag;
    c.format.nChannels = f.channels;
    c.format.nSamplesPerSec = f.sampleRate;
    c.format.nAvgBytesPerSec = f.avgBytesPerSec;
    c.format.nBlockAlign = f.blockAlign;
    c.format.wBitsPerSample = f.bitsPerSample;
    c.format.cbSize = f.extraSize;
    c.bitRate = f.bitRate;
    out.push_back(c);
  }
  return out;
}

// Compares whole kilobits, so a request for 128000 matches a format of 128016 (both give 128). The
// first stereo match wins; without one, the last stereo format of 128 or 160 kbit in the list is
// taken, for example for a request of 100000. The result is an index into `formats`, or -1.
int CTimeshiftWMA::ChooseCodecFormat(const CASFCodecFormatList& formats, DWORD bitRate) {
  const DWORD kbit = bitRate / 1000;
  int chosen = -1;
  for (size_t i = 0; i < formats.size(); ++i) {
    const CASFCodecFormat& f = formats[i];
    if (f.bitRate == 0 || f.format.nChannels != 2) continue;
    const DWORD k = f.bitRate / 1000;
    if (k == kbit) return int(i);
    if (k == 128 || k == 160) chosen = int(i);
  }
  return chosen;
}

// A shift that still waits for its first sound format counts as open, although it has no writer
// yet.
bool CTimeshiftWMA::IsOpen() const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  return m_pWriter != nullptr || m_bDeferred;
}

int64_t CTimeshiftWMA::GetFileBytes() const { return m_nFileBytes.load(); }

// Opening an already open shift returns true and ignores the new arguments. All counters and
// reader flags are reset before the writer starts, because one object can be opened again after
// Close.
bool CTimeshiftWMA::Open(const std::wstring& fileName, const WAVEFORMATEX& format, unsigned long bitRate,
                         const CWebRadioMetaInfo* metaInfo) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (m_pWriter != nullptr || m_bDeferred) return true;
  // Values up to 999 are taken as kilobits: 128 becomes 128000, while 128000 stays as it is. Zero
  // falls to the default below.
  m_nBitsPerSecond = bitRate > 999 ? bitRate : bitRate * 1000;
  if (m_nBitsPerSecond == 0) m_nBitsPerSecond = 128000;
  m_strFileName = fileName;
  m_bHasFileInfo = metaInfo != nullptr;
  if (metaInfo != nullptr) m_FileInfo = *metaInfo;
  m_nSampleTime = 0;
  m_nPcmBytes = 0;
  m_nReadPosition = 0;
  m_nWritePosition = 0;
  m_nFileBytes = 0;
  m_bHasLastMark = false;
  m_bReadStarted = false;
  m_bWriterEnded = false;
  m_bReaderAtEnd = false;
  m_bChainFinished = false;
  {
    std::lock_guard<std::mutex> ring(m_RingLock);
    m_Ring.clear();
    m_nRingFrame = 0;
  }
  if (format.nChannels == 0 || format.nSamplesPerSec == 0) {
    // A stream that has not decoded yet: the writer is made with the first
    // sound's format.
    m_bDeferred = true;
  } else if (!StartWriter(format)) {
    return false;
  }
  // This must follow the writer's start or the deferral, since OnNewMetaInfo drops marks while
  // neither is there. The mark lands at position 0.
  if (m_bRegionStart) {
    CWebRadioMetaInfo region;
    region.title = kRegionStartTitle;
    OnNewMetaInfo(&region, true);
  }
  return true;
}

// Ends the deferral that Open began. It does nothing once a writer was tried, so EncodeData can
// call it on the child with every block. If the writer fails, the shift is no longer open and the
// marks gathered while waiting are dropped.
void CTimeshiftWMA::TakeInputFormat(const WAVEFORMATEX& format) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (!m_bDeferred || format.nChannels == 0 || format.nSamplesPerSec == 0) return;
  m_bDeferred = false;
  if (!StartWriter(format)) m_Marks.RemoveAll();
}

// Needs m_strFileName and m_nBitsPerSecond from Open. m_pWriter is set only as the last step, so
// after a failure the shift does not count as open.
bool CTimeshiftWMA::StartWriter(const WAVEFORMATEX& format) {
  // Only the rate and channel count of the given format are kept; the rest is rebuilt for 16-bit
  // PCM. Stereo at 44100 gives a block of 4 bytes and 176400 bytes per second.
  m_Format = format;
  m_Format.wFormatTag = 1;
  m_Format.wBitsPerSample = 16;
  m_Format.nBlockAlign = WORD(m_Format.nChannels * 2);
  m_Format.nAvgBytesPerSec = m_Format.nBlockAlign * m_Format.nSamplesPerSec;
  m_Format.cbSize = 0;
  const CASFCodecFormatList formats = CollectCodecFormats(m_nBitsPerSecond);
  const int chosen = ChooseCodecFormat(formats, m_nBitsPerSecond);
  if (chosen < 0) {
    LOG4CPLUS_ERROR(ovlog4cplus::OvLog4CPlus::GetLogger("TimeshiftWMA.CTimeshiftWMA::Open"),
                    "Error initializing WMA Encoder");
    return false;
  }
  m_CodecFormat = formats[size_t(chosen)];
  // Positions are counted at the rate the file is written with.
  m_nBitsPerSecond = m_CodecFormat.bitRate;
  m_nBitRate = m_nBitsPerSecond / 1000;
  WmaWriterConfig config{};
  config.formatTag = WMA_FORMAT_TAG_WMAUDIO2;
  config.bitRate = int32_t(m_CodecFormat.bitRate);
  config.sampleRate = int32_t(m_CodecFormat.format.nSamplesPerSec);
  config.channels = m_CodecFormat.format.nChannels;
  config.inputSampleRate = int32_t(m_Format.nSamplesPerSec);
  config.inputChannels = m_Format.nChannels;
  WmaWriter* writer = nullptr;
  if (WmaWriterCreate(m_strFileName.c_str(), &config, &writer) != WMA_OK || writer == nullptr) {
    LOG4CPLUS_ERROR(ovlog4cplus::OvLog4CPlus::GetLogger("TimeshiftWMA.CTimeshiftWMA::Open"),
                    "Error initializing WMA Encoder");
    return false;
  }
  // The file's own title: the given one, else the station's.
  const std::wstring title = m_bHasFileInfo ? m_FileInfo.title : m_strStationName;
  const std::wstring author = m_bHasFileInfo ? m_FileInfo.author : std::wstring(L"Webradio");
  if (!title.empty()) WmaWriterSetAttribute(writer, "title", title.c_str());
  if (!author.empty()) WmaWriterSetAttribute(writer, "artist", author.c_str());
  if (!m_strGenre.empty()) WmaWriterSetAttribute(writer, "genre", m_strGenre.c_str());
  if (WmaWriterBegin(writer) != WMA_OK) {
    WmaWriterClose(writer);
    ::DeleteFileW(m_strFileName.c_str());
    return false;
  }
  m_pWriter = writer;
  return true;
}

// Makes an unopened shift with the same station, genre and kept-file callback. Its delete flag is
// off, so its Close keeps the file and reports it through that callback.
std::unique_ptr<CTimeshiftBase> CTimeshiftWMA::CreateSibling() const {
  auto sibling = std::make_unique<CTimeshiftWMA>();
  sibling->SetStationName(m_strStationName);
  sibling->SetGenre(m_strGenre);
  sibling->SetFileKept(m_FileKept);
  sibling->SetDeleteFile(false);
  return sibling;
}

void CTimeshiftWMA::SetTitleSplit(bool split) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  ApplyTitleSplit(split);
}

// The reader is joined before m_Lock is taken, and the writer is closed before the file is opened
// again for the marks. A second call finds neither a writer nor a deferral and returns, so the
// destructor may follow an explicit Close.
void CTimeshiftWMA::Close() {
  StopReader();
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (m_bDeferred) {
    // No sound came: there is no file.
    m_bDeferred = false;
    m_pChild.reset();
    m_Marks.RemoveAll();
    return;
  }
  if (m_pWriter == nullptr) return;
  // Remembered before the child goes, because a shift that still has a child does not report its
  // own file as kept.
  const bool split = m_pChild != nullptr;
  m_pChild.reset();
  m_bChildWaiting = false;
  uint64_t duration = 0;
  // FinishWriting may already have ended the writer; then only the close is left to do.
  if (!m_bWriterEnded) WmaWriterEnd(m_pWriter, &duration);
  WmaWriterClose(m_pWriter);
  m_pWriter = nullptr;
  m_bWriterEnded = false;
  m_bReaderAtEnd = false;
  // The marks follow the container, as in every time-shift file.
  HANDLE file = ::CreateFileW(m_strFileName.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CMP3WebRadioID3v2 tags;
    tags.AppendMetaTrailer(file, m_Marks);
    ::CloseHandle(file);
  }
  // The length has to be taken before the write position is cleared; it goes to the kept-file
  // callback below.
  const int64_t length = BytesToSamples(m_nWritePosition);
  m_nReadPosition = 0;
  m_nWritePosition = 0;
  if (m_bDeleteFile && IsDeleteTimeShiftFileOn())
    ::DeleteFileW(m_strFileName.c_str());
  else if (!split && m_FileKept)
    m_FileKept(m_strFileName, TimeShiftKeptFile{m_bChainFinished, length});
  m_Marks.RemoveAll();
}

// The mark has to be set before Close, which copies it into the TimeShiftKeptFile it reports.
void CTimeshiftWMA::SetChainFinished() {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  MarkChainFinished();
}

// Ends the writing but leaves the writer object in place, because TakeRead returns nothing without
// one. Listeners can thus hear the rest of the file until Close. Later calls do nothing, and
// EncodeData refuses further sound.
void CTimeshiftWMA::FinishWriting() {
  {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (m_pWriter == nullptr || m_bWriterEnded) return;
    uint64_t duration = 0;
    // The last packet, the header's counts and the index go to the file;
    // the reader's own handle reads on to them.
    WmaWriterEnd(m_pWriter, &duration);
    // Set after the writer's end, since from here on the reader takes an empty read as the end of
    // the file.
    m_bWriterEnded = true;
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    if (::GetFileAttributesExW(m_strFileName.c_str(), GetFileExInfoStandard, &attributes))
      m_nFileBytes = (int64_t(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
    if (m_pChild != nullptr && m_pChild->IsOpen()) m_pChild->FinishWriting();
  }
  m_RingChanged.notify_all();
}

// The reader sets its end flag only after its last block went into the ring, so that flag together
// with an empty ring means the listener has taken everything. A seek clears the flag through
// StopReader.
bool CTimeshiftWMA::HasReadAll() const {
  if (!m_bWriterEnded || !m_bReaderAtEnd) return false;
  std::lock_guard<std::mutex> ring(m_RingLock);
  return m_Ring.empty();
}

// `data` must be 16-bit PCM in the channel count and rate of m_Format. It returns false while the
// shift is still deferred, so TakeInputFormat has to come first. The result speaks for this file
// only; the child's own result is not passed on.
bool CTimeshiftWMA::EncodeData(const BYTE* data, DWORD length) {
  if (data == nullptr || length == 0) return false;
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (m_pWriter == nullptr || m_bWriterEnded) return false;
  int r = WmaWriterWrite(m_pWriter, data, length);
  // The reader of the growing file sees each finished packet at once.
  if (r == WMA_OK) r = WmaWriterFlush(m_pWriter);
  const DWORD blockAlign = std::max<DWORD>(1, m_Format.nBlockAlign);
  const int64_t frames = int64_t(length / blockAlign);
  // Counted in units of 100 nanoseconds: 441 frames at 44100 add 100000, which is 10 ms.
  m_nSampleTime += int64_t(std::llround(double(frames) * 1e7 / double(m_Format.nSamplesPerSec)));
  if (r == WMA_OK) m_nPcmBytes += int64_t(length);
  // Worked out afresh from the PCM total instead of adding up per block, so rounding errors do not
  // pile up.
  m_nWritePosition = WritePositionLocked();
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  if (::GetFileAttributesExW(m_strFileName.c_str(), GetFileExInfoStandard, &attributes))
    m_nFileBytes = (int64_t(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
  if (r != WMA_OK)
    LOG4CPLUS_TRACE(ovlog4cplus::OvLog4CPlus::GetLogger("TimeshiftWMA.CTimeshiftWMA::EncodeData"),
                    "encoding WMA returned: " << std::hex << r);
  if (m_pChild != nullptr && m_pChild->IsOpen()) {
    // A child opened without a format gets its writer here, just before its first sound.
    m_pChild->TakeInputFormat(m_Format);
    m_pChild->EncodeData(data, length);
  }
  m_RingChanged.notify_all();
  return r == WMA_OK;
}

int64_t CTimeshiftWMA::WritePositionLocked() const {
  const DWORD blockAlign = std::max<DWORD>(1, m_Format.nBlockAlign);
  return FramesToPosition(m_nPcmBytes / blockAlign);
}

// A position is the bytes that the nominal bit rate would need for the frames, not an offset in
// the real file. At 128000 bits per second, 44100 frames at 44100 Hz give 16000. Fractions are cut
// off.
int64_t CTimeshiftWMA::FramesToPosition(int64_t frames) const {
  const double rate = std::max<DWORD>(1, m_Format.nSamplesPerSec);
  return int64_t(double(frames) / rate * double(m_nBitsPerSecond) / 8.0);
}

int64_t CTimeshiftWMA::PositionToFrames(int64_t position) const {
  if (m_nBitsPerSecond == 0) return 0;
  return int64_t(double(position) * 8.0 / double(m_nBitsPerSecond) * double(m_Format.nSamplesPerSec));
}

// The factor is 44100 samples times 8 bits. At 128000 bits per second, 16000 bytes give 16000 *
// 352800 / 128000 = 44100 samples, whatever the input's own rate is.
int64_t CTimeshiftWMA::BytesToSamples(int64_t bytes) const {
  return m_nBitsPerSecond == 0 ? 0 : bytes * 352800 / int64_t(m_nBitsPerSecond);
}

int64_t CTimeshiftWMA::GetWritePosition() const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  return m_nWritePosition;
}

int64_t CTimeshiftWMA::GetLengthSamples() const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  return BytesToSamples(m_nWritePosition);
}

int64_t CTimeshiftWMA::GetReadPosition() const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  return m_nReadPosition;
}

int64_t CTimeshiftWMA::GetReadPositionSamples() const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  return BytesToSamples(m_nReadPosition);
}

// Values outside the written range are clamped to it, and the previous position is returned. The
// sound follows with the next read, which starts a new reader there.
int64_t CTimeshiftWMA::SetReadPosition(int64_t position) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  const int64_t old = m_nReadPosition;
  m_bReadStarted = true;
  m_nReadPosition = std::clamp<int64_t>(position, 0, std::max<int64_t>(0, m_nWritePosition));
  Reposition();
  return old;
}

// ---- the reader ----

void CTimeshiftWMA::StopReader() {
  {
    // Changed under the ring's lock so that a reader between its stop test and its sleep cannot
    // miss the notify.
    std::lock_guard<std::mutex> ring(m_RingLock);
    m_bReaderQuit = true;
    ++m_nGeneration;
  }
  m_RingChanged.notify_all();
  if (m_Reader.joinable()) m_Reader.join();
  // Cleared only after the join, so the old thread has seen it and the next reader does not start
  // out stopped.
  m_bReaderQuit = false;
  m_bReaderStarted = false;
  m_bReaderAtEnd = false;
}

// Drops the running reader after m_nReadPosition changed; TakeRead starts the next one. The ring
// is cleared after the join, so the old thread cannot add sound from the old place. Without a
// running reader there is nothing to do, as TakeRead takes the position when it starts one.
void CTimeshiftWMA::Reposition() {
  if (!m_bReaderStarted) return;
  StopReader();
  std::lock_guard<std::mutex> ring(m_RingLock);
  m_Ring.clear();
  m_nRingFrame = PositionToFrames(m_nReadPosition);
}

// Decodes from the start of the file and throws away everything before `startFrame`, so a far seek
// costs the decoding of all that lies before it. `generation` is the value at the start; once
// StopReader raises the counter, this thread counts as stopped.
void CTimeshiftWMA::RunReader(int64_t startFrame, unsigned generation) {
  const sonvera::ffmpeg::Api* av = sonvera::ffmpeg::Av();
  if (av == nullptr) return;
  sonvera::ffmpeg::QuietLog(*av);
  ReaderFile io;
  io.file = ::CreateFileW(m_strFileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (io.file == INVALID_HANDLE_VALUE) return;
  auto stopped = [this, generation] { return m_bReaderQuit.load() || m_nGeneration != generation; };
  io.stop = stopped;
  io.finished = [this] {
    if (m_bWriterEnded) return true;
    // Only tried, never waited for: Reposition joins this thread while its caller holds m_Lock, so
    // a blocking lock here would hang both. A failed try counts as not finished, and the next
    // round asks again.
    std::unique_lock<std::recursive_mutex> lock(m_Lock, std::try_to_lock);
    return lock.owns_lock() && m_pWriter == nullptr;
  };
  io.wait = [this, stopped] {
    std::unique_lock<std::mutex> ring(m_RingLock);
    // The predicate tests only for a stop, so a notify from EncodeData does not cut the pause
    // short; new bytes are found at the next read.
    m_RingChanged.wait_for(ring, kGrowWait, stopped);
  };
  constexpr int kIoBuffer = 16384;
  auto* buffer = static_cast<unsigned char*>(av->av_malloc(kIoBuffer));
  // No seek callback is given, so FFmpeg reads the input strictly forwards.
  AVIOContext* pb = buffer != nullptr ? av->avio_alloc_context(buffer, kIoBuffer, 0, &io, &ReadGrowing, nullptr, nullptr)
                                      : nullptr;
  AVFormatContext* format = av->avformat_alloc_context();
  AVCodecContext* decoder = nullptr;
  AVPacket* packet = av->av_packet_alloc();
  AVFrame* frame = av->av_frame_alloc();
  sonvera::ffmpeg::Resampler resampler;
  bool ok = pb != nullptr && format != nullptr && packet != nullptr && frame != nullptr;
  if (ok) {
    format->pb = pb;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    ok = av->avformat_open_input(&format, nullptr, nullptr, nullptr) >= 0;
    if (!ok) format = nullptr;  // freed by the failed open
  }
  int streamIndex = -1;
  if (ok) {
    for (unsigned i = 0; i < format->nb_streams; ++i)
      if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
        streamIndex = int(i);
        break;
      }
    ok = streamIndex >= 0 && (decoder = sonvera::ffmpeg::OpenDecoder(*av, format->streams[streamIndex])) != nullptr;
  }
  // The output has the writer's input format, so decoded frames count on the same scale as
  // `startFrame`, and a frame has the size by which TakeRead cuts.
  const int channels = std::max<int>(1, m_Format.nChannels);
  const int rate = int(std::max<DWORD>(1, m_Format.nSamplesPerSec));
  const size_t frameBytes = size_t(channels) * 2;
  int64_t decodedFrames = 0;
  std::vector<uint8_t> pcm;
  // Decoded sound into the ring from `startFrame` on; waits while the
  // ring is full.
  auto deliver = [&](const uint8_t* data, int frames) {
    int64_t from = 0;
    if (decodedFrames + frames <= startFrame) {
      decodedFrames += frames;
      return;
    }
    // The block that spans the start is cut. With `startFrame` 1000, 900 frames decoded and a
    // block of 300, the first 100 are skipped and 200 go into the ring.
    if (decodedFrames < startFrame) from = startFrame - decodedFrames;
    decodedFrames += frames;
    std::unique_lock<std::mutex> ring(m_RingLock);
    m_RingChanged.wait(ring, [&] {
      return stopped() || double(m_Ring.size()) <= double(kRingBytes) * kHoldBackFill;
    });
    if (stopped()) return;
    m_Ring.insert(m_Ring.end(), data + size_t(from) * frameBytes, data + size_t(frames) * frameBytes);
  };
  auto receive = [&] {
    while (!stopped() && av->avcodec_receive_frame(decoder, frame) >= 0) {
      if (resampler.Prepare(*av, frame, channels, rate)) {
        const int room = resampler.Room(frame->nb_samples);
        pcm.resize(size_t(std::max(0, room)) * frameBytes);
        uint8_t* out[1] = {pcm.data()};
        // `room` is only an upper limit for the output; the frames really converted are `got`, and
        // no more than those are delivered.
        const int got = room > 0 ? resampler.Convert(out, room, frame->extended_data, frame->nb_samples) : 0;
        if (got > 0) deliver(pcm.data(), got);
      }
      av->av_frame_unref(frame);
    }
  };
  bool atEnd = false;
  while (ok && !stopped()) {
    const int p = av->av_read_frame(format, packet);
    if (p < 0) {
      // An end counts only when the writer has ended too. Other errors leave the end flag unset,
      // so TakeRead may start a new reader.
      atEnd = p == AVERROR_EOF && m_bWriterEnded;
      break;
    }
    if (packet->stream_index == streamIndex && av->avcodec_send_packet(decoder, packet) >= 0) receive();
    av->av_packet_unref(packet);
  }
  // The finished file's end: what the decoder still holds comes out too.
  if (atEnd && !stopped()) {
    // A null packet switches the decoder to draining, so `receive` gets the frames it still held
    // back.
    if (av->avcodec_send_packet(decoder, nullptr) >= 0) receive();
    if (!stopped()) m_bReaderAtEnd = true;
  }
  resampler.Reset();
  if (frame != nullptr) av->av_frame_free(&frame);
  if (packet != nullptr) av->av_packet_free(&packet);
  if (decoder != nullptr) av->avcodec_free_context(&decoder);
  if (format != nullptr) av->avformat_close_input(&format);
  if (pb != nullptr) {
    // FFmpeg may have replaced the buffer since it was allocated, so the context's current pointer
    // is freed and not `buffer`. Freeing the context does not free its buffer.
    av->av_freep(&pb->buffer);
    av->avio_context_free(&pb);
  } else if (buffer != nullptr) {
    av->av_free(buffer);
  }
  ::CloseHandle(io.file);
  // Ended by itself (a damaged file): the next read starts it again.
  if (!stopped()) m_bReaderExited = true;
}

// The position argument is ignored; reading goes on from m_nReadPosition. `reached` is set on each
// read that lies at or behind a mark, not just when a mark is crossed.
DWORD CTimeshiftWMA::ReadTimeShiftData(int64_t, DWORD length, BYTE* buffer) {
  // The listeners hear the mark without the buffer's lock: they ask the
  // stream, whose receiving thread may wait for this lock to encode.
  CWebRadioMetaInfo mark;
  bool reached = false;
  const DWORD taken = TakeRead(length, buffer, mark, reached);
  if (reached) NotifyListeners(mark);
  return taken;
}

// Never waits for sound: it returns what the ring holds, which can be 0, and starts the reader
// when none runs. The caller must not hold m_Lock when it tells the listeners, so the mark goes
// out through `mark` and `reached`.
DWORD CTimeshiftWMA::TakeRead(DWORD length, BYTE* buffer, CWebRadioMetaInfo& mark, bool& reached) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (m_pWriter == nullptr || buffer == nullptr || length == 0) return 0;
  m_bReadStarted = true;
  // A finished file is read however short it is.
  if (m_nFileBytes.load() < kMinimumFile + 1 && !m_bWriterEnded) return 0;
  const auto now = std::chrono::steady_clock::now();
  // A reader that ended early is replaced no sooner than one second after its start, so a file
  // that fails at once does not start a thread on every read. One that reached the end is left
  // alone.
  if (m_bReaderStarted && m_bReaderExited && !m_bReaderAtEnd && now - m_ReaderStart > std::chrono::seconds(1)) {
    if (m_Reader.joinable()) m_Reader.join();
    m_bReaderStarted = false;
  }
  if (!m_bReaderStarted) {
    // Assigning to a std::thread that is still joinable would terminate the program.
    if (m_Reader.joinable()) m_Reader.join();
    m_bReaderExited = false;
    m_ReaderStart = now;
    int64_t start = 0;
    unsigned generation = 0;
    {
      std::lock_guard<std::mutex> ring(m_RingLock);
      m_Ring.clear();
      m_nRingFrame = PositionToFrames(m_nReadPosition);
      start = m_nRingFrame;
      generation = m_nGeneration;
    }
    m_Reader = std::thread(&CTimeshiftWMA::RunReader, this, start, generation);
    m_bReaderStarted = true;
  }
  DWORD taken = 0;
  {
    std::lock_guard<std::mutex> ring(m_RingLock);
    const DWORD frameBytes = std::max<DWORD>(1, m_Format.nBlockAlign);
    taken = DWORD(std::min<size_t>(m_Ring.size(), length));
    // Whole frames only: with 4-byte frames and a length of 1002, 1000 bytes are taken if the ring
    // has them. The remainder stays in the ring for the next read.
    taken -= taken % frameBytes;
    std::copy(m_Ring.begin(), m_Ring.begin() + taken, buffer);
    m_Ring.erase(m_Ring.begin(), m_Ring.begin() + taken);
    m_nRingFrame += taken / frameBytes;
    // Derived from the frame count at the ring's front, so it tells what the listener got and not
    // how far the decoder has run ahead. The limit keeps it from passing the write position.
    m_nReadPosition = std::min(FramesToPosition(m_nRingFrame), m_nWritePosition);
  }
  m_RingChanged.notify_all();
  reached = FindReadMark(mark);
  return taken;
}

// ---- marks ----

bool CTimeshiftWMA::FindReadMark(CWebRadioMetaInfo& mark) const {
  // Relies on marks in rising order of filePos and finds the last one at or before the read
  // position. With marks at 0, 16000 and 40000, position 20000 gives the second. Of several marks
  // at one position the last wins; before the first mark there is none.
  const std::vector<CWebRadioMetaInfo> marks = m_Marks.GetEntries();
  for (size_t i = 0; i < marks.size(); ++i) {
    if (m_nReadPosition < marks[i].filePos) continue;
    if (i + 1 < marks.size() && m_nReadPosition >= marks[i + 1].filePos) continue;
    mark = marks[i];
    return true;
  }
  return false;
}

// The mark gets the current write position, so a delayed listener meets the title when the reading
// arrives there. Repeats of the last title, author and album are dropped unless `force` is set.
// Marks are also taken while the shift waits for its first sound.
void CTimeshiftWMA::OnNewMetaInfo(const CWebRadioMetaInfo* info, bool force) {
  if (info == nullptr) return;
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (m_pWriter == nullptr && !m_bDeferred) return;
  if (!force && m_bHasLastMark && info->title == m_LastMark.title && info->author == m_LastMark.author &&
      info->album == m_LastMark.album)
    return;
  m_LastMark = *info;
  m_bHasLastMark = true;
  CWebRadioMetaInfo mark = *info;
  mark.filePos = m_nWritePosition;
  // PCM bytes turned into samples at 44100 per second: 352800 bytes at 176400 per second give
  // 88200. Before a format is known the divisor can be 0, and the place is then 0.
  mark.sampleFilePos = m_Format.nAvgBytesPerSec != 0 ? m_nPcmBytes * 44100 / m_Format.nAvgBytesPerSec : 0;
  mark.fileLocation = m_strFileName;
  mark.isTimeShift = true;
  mark.time = WebRadioNow();
  m_Marks.Add(mark);
  SplitTitle(*info);
}

void CTimeshiftWMA::AddMarkAtReadPosition(const CWebRadioMetaInfo* info) {
  if (info == nullptr) return;
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  // Before the first read or seek there is no listening place yet, so the mark goes to the write
  // position.
  InsertMark(*info, m_bReadStarted ? m_nReadPosition : m_nWritePosition);
}

void CTimeshiftWMA::AddMarkAtAudioStart(const CWebRadioMetaInfo* info) {
  if (info == nullptr) return;
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (m_pWriter == nullptr && !m_bDeferred) return;
  InsertMark(*info, 0);
}

// Keeps the list in order of filePos, which FindReadMark needs. Into an empty list nothing is
// inserted. With marks at 0, 16000 and 40000, a mark at 20000 gets index 2; one at 0 gets index 1,
// behind the first mark.
void CTimeshiftWMA::InsertMark(const CWebRadioMetaInfo& info, int64_t where) {
  // Held from the copy to the insert, so that the index found in the copy still fits the list.
  std::lock_guard<std::recursive_mutex> marksLock(m_Marks.GetLock());
  const std::vector<CWebRadioMetaInfo> marks = m_Marks.GetEntries();
  if (marks.empty()) return;
  CWebRadioMetaInfo mark = info;
  mark.filePos = where;
  mark.sampleFilePos = BytesToSamples(where);
  size_t at = marks.size();
  if (mark.filePos < marks.front().filePos) {
    at = 0;
  } else {
    for (size_t i = 0; i + 1 < marks.size(); ++i)
      if (marks[i].filePos <= mark.filePos && mark.filePos <= marks[i + 1].filePos) {
        at = i + 1;
        break;
      }
  }
  m_Marks.Insert(at, mark);
}

// Without marks the position stays and the reader runs on; otherwise the reader is restarted at
// the new place, as after any seek.
int64_t CTimeshiftWMA::NextTitle() {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  const std::vector<CWebRadioMetaInfo> marks = m_Marks.GetEntries();
  if (marks.empty()) return m_nReadPosition;
  m_bReadStarted = true;
  m_nReadPosition = NextMarkPosition(marks, m_nReadPosition);
  Reposition();
  return m_nReadPosition;
}

int64_t CTimeshiftWMA::PreviousTitle() {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  const std::vector<CWebRadioMetaInfo> marks = m_Marks.GetEntries();
  if (marks.empty()) return m_nReadPosition;
  m_bReadStarted = true;
  m_nReadPosition = PreviousMarkPosition(marks, m_nReadPosition);
  Reposition();
  return m_nReadPosition;
}

// Matches by filePos alone, so the caller's copy of a mark is enough. If no mark has that
// position, nothing changes.
void CTimeshiftWMA::GotoMark(const CWebRadioMetaInfo* mark) {
  if (mark == nullptr) return;
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  for (const CWebRadioMetaInfo& m : m_Marks.GetEntries())
    if (m.filePos == mark->filePos) {
      m_bReadStarted = true;
      m_nReadPosition = m.filePos;
      Reposition();
      return;
    }
}

bool CTimeshiftWMA::SeekPercent(double percent) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  // Written as a negated range so that NaN is refused too, since each comparison with it is false.
  if ((m_pWriter == nullptr && !m_bDeferred) || !(percent >= 0 && percent <= 100)) return false;
  m_bReadStarted = true;
  // A percentage of what is written so far, not of a final length: 25 percent of 64000 is 16000,
  // and the same call later lands further on.
  m_nReadPosition = std::min<int64_t>(int64_t(double(m_nWritePosition) * percent / 100.0), m_nWritePosition);
  Reposition();
  return true;
}
