#pragma once
// CTimeshiftWMA: the time shift of a stream that delivers decoded PCM (Ogg
// Vorbis and Windows Media stations). The PCM is encoded into a ".wma"
// file (ASF with Windows Media Audio 2, through the platform's Windows
// Media writer, platform/wmf); a reader thread decodes the same file again
// while it grows, from the read position on, into a PCM ring that
// ReadTimeShiftData empties. The reader waits while the ring is more than
// 80% full, so decoding never runs far ahead of playback.
//
// Positions are bytes of the stream at its bit rate, counted by the sound's
// time (the PCM taken), so that marks, reads and seeks agree whatever the
// container adds; nothing is read before the file holds 65536 bytes.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/wmf/WmAudio.h"
#include "webradio/streams/TimeShift.h"

// One format the Windows Media Audio encoder offers.
struct CASFCodecFormat {
  std::wstring codecName;
  std::wstring description;
  WAVEFORMATEX format{};
  DWORD bitRate = 0;  // bit/s
};
using CASFCodecFormatList = std::vector<CASFCodecFormat>;

class CTimeshiftWMA : public CTimeshiftBase {
 public:
  static constexpr int64_t kMinimumFile = 65536;
  static constexpr size_t kRingBytes = 0x20000;

  CTimeshiftWMA();
  ~CTimeshiftWMA() override;

  // The encoder's stereo formats of at least `bitRate` bit/s, in its order.
  static CASFCodecFormatList CollectCodecFormats(DWORD bitRate);
  // The format a buffer of `bitRate` bit/s takes: the first stereo one of
  // exactly that many kbit/s, else the last one of 128 or 160 kbit/s; -1
  // for none.
  static int ChooseCodecFormat(const CASFCodecFormatList& formats, DWORD bitRate);

  bool Open(const std::wstring& fileName, const WAVEFORMATEX& format, unsigned long bitRate,
            const CWebRadioMetaInfo* metaInfo) override;
  void Close() override;
  bool IsOpen() const override;
  bool IsRawMode() const override { return false; }
  void WriteRawData(const BYTE*, DWORD) override {}
  bool EncodeData(const BYTE* data, DWORD length) override;
  // Opened before the stream knew its format: the writer is made now.
  void TakeInputFormat(const WAVEFORMATEX& format) override;
  void OnNewMetaInfo(const CWebRadioMetaInfo* info, bool force) override;
  void AddMarkAtReadPosition(const CWebRadioMetaInfo* info) override;
  void AddMarkAtAudioStart(const CWebRadioMetaInfo* info) override;
  DWORD ReadTimeShiftData(int64_t start, DWORD length, BYTE* buffer) override;
  int64_t GetWritePosition() const override;
  int64_t GetLengthSamples() const override;
  int64_t GetReadPosition() const override;
  int64_t SetReadPosition(int64_t position) override;
  int64_t GetReadPositionSamples() const override;
  int64_t NextTitle() override;
  int64_t PreviousTitle() override;
  void GotoMark(const CWebRadioMetaInfo* mark) override;
  bool SeekPercent(double percent) override;
  int64_t BytesToSamples(int64_t bytes) const override;
  std::unique_ptr<CTimeshiftBase> CreateSibling() const override;
  void SetTitleSplit(bool split) override;
  // The writer encodes what it holds and finishes the file; the reader
  // decodes to its last packet and ends there.
  void FinishWriting() override;
  bool HasReadAll() const override;
  void SetChainFinished() override;

  // The bytes the file holds on disk.
  int64_t GetFileBytes() const;
  // The codec format the writer took.
  const CASFCodecFormat& GetCodecFormat() const { return m_CodecFormat; }

 private:
  bool StartWriter(const WAVEFORMATEX& format);
  // The reader starts again at the read position with an empty ring.
  void Reposition();
  void StopReader();
  void RunReader(int64_t startFrame, unsigned generation);
  // The stream position (bytes) of `frames` PCM frames.
  int64_t FramesToPosition(int64_t frames) const;
  int64_t PositionToFrames(int64_t position) const;
  // The read under the lock; the mark the read position lies in.
  DWORD TakeRead(DWORD length, BYTE* buffer, CWebRadioMetaInfo& mark, bool& reached);
  bool FindReadMark(CWebRadioMetaInfo& mark) const;
  void InsertMark(const CWebRadioMetaInfo& info, int64_t where);
  // Under m_Lock: the write position from the PCM taken.
  int64_t WritePositionLocked() const;

  mutable std::recursive_mutex m_Lock;
  WmaWriter* m_pWriter = nullptr;
  CASFCodecFormat m_CodecFormat;
  unsigned long m_nBitsPerSecond = 128000;
  int64_t m_nPcmBytes = 0;
  int64_t m_nSampleTime = 0;  // 100 ns
  CWebRadioMetaInfo m_LastMark;
  bool m_bHasLastMark = false;
  bool m_bReadStarted = false;
  bool m_bDeferred = false;
  CWebRadioMetaInfo m_FileInfo;
  bool m_bHasFileInfo = false;

  // The reader side: its thread, the ring it fills, the frame of the
  // ring's first byte; m_RingLock guards them and wakes both sides.
  mutable std::mutex m_RingLock;
  std::condition_variable m_RingChanged;
  std::deque<BYTE> m_Ring;
  int64_t m_nRingFrame = 0;
  std::thread m_Reader;
  std::atomic<bool> m_bReaderQuit{false};
  std::atomic<bool> m_bReaderStarted{false};
  std::atomic<bool> m_bReaderExited{false};
  // The writing was finished (FinishWriting); the reader decoded the file
  // to its end.
  std::atomic<bool> m_bWriterEnded{false};
  std::atomic<bool> m_bReaderAtEnd{false};
  std::chrono::steady_clock::time_point m_ReaderStart{};
  std::atomic<unsigned> m_nGeneration{0};
  std::atomic<int64_t> m_nFileBytes{0};
};
