#pragma once
// COggWebRadioStream: an Ogg Vorbis station over HTTP. The received bytes
// go into a fixed ring of 2 MiB; once 32 KiB have arrived after a start a
// Vorbis decoder (libvorbisfile) is opened over the ring, and from then on
// each chunk is decoded to 16-bit PCM in reads of 4096 bytes while more
// than 9215 bytes are waiting. Format and title come from the Vorbis
// headers and comments; PCM, statuses, station information and titles go
// to the consumers.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "conversion/detail/ByteRing.h"
#include "webradio/streams/Mp3WebRadioSession.h"
#include "webradio/streams/WebRadioStreamBase.h"

class IOggWebRadioStreamConsumer {
 public:
  virtual ~IOggWebRadioStreamConsumer() = default;
  virtual void OnStatus(DWORD status) = 0;
  virtual void AskContinue(bool& go) = 0;
};

class COggWebRadioStream : public CWebRadioStream, public IMP3WebRadioSessionConsumer {
 public:
  static constexpr size_t kRingBytes = 0x200000;
  static constexpr uint64_t kPrebufferBytes = 32768;
  static constexpr size_t kDecodeAbove = 9215;
  static constexpr size_t kPcmBytes = 4096;
  static constexpr DWORD kReceiveBytes = 16384;

  explicit COggWebRadioStream(const CRadioDef& station);

  bool IsUsable() const override { return !m_bNotVorbis; }
  void Abort() override;
  // The time shift and recordings of an Ogg station are Windows Media.
  std::wstring GetFileExtension() const override { return L".wma"; }
  int GetTimeShiftKind() const override { return 1; }
  CWebRadioMetaInfo GetMetaInfo() const;
  bool IsVorbisOpen() const { return m_bVorbisOpen; }

  void AddStreamConsumer(IOggWebRadioStreamConsumer* consumer);
  void RemoveStreamConsumer(IOggWebRadioStreamConsumer* consumer);

  // Session consumer.
  void OnDataReceived(const BYTE* data, DWORD length, const std::string& headers) override;
  void OnStatus(DWORD status) override;
  void AskContinue(bool& go) override;

  // The decoder's read from the ring: what is there, up to size x count.
  size_t ReadRing(void* buffer, size_t size, size_t count);

 protected:
  ~COggWebRadioStream() override;

  bool OnStreamOpen(int mode, const std::string& address) override;
  bool OnStreamClose(int mode) override;
  bool OnStreamPlay(int mode) override;
  bool OnStreamStop(int mode) override;

 private:
  struct Decoder;
  bool OpenVorbis();
  void ClearVorbis();
  void ProcessData();
  void UpdateFormat();
  void UpdateComments();
  void FailBoth(const std::wstring& text);

  std::unique_ptr<CMP3WebRadioSession> m_pSession;
  std::atomic<bool> m_bNotVorbis{false};
  std::atomic<bool> m_bVorbisOpen{false};
  std::atomic<bool> m_bAborted{false};
  // The stream failed or its connection ended: nothing more is read until
  // it is started again.
  std::atomic<bool> m_bEnded{false};
  // Fixed in size: a chunk that does not fit whole is refused.
  conversion_detail::CByteRing m_Ring;
  std::unique_ptr<Decoder> m_pDecoder;
  bool m_bPrebuffering = true;
  uint64_t m_nSinceStart = 0;  // bytes received since the last start
  std::vector<BYTE> m_Pcm;

  std::recursive_mutex m_StreamConsumerLock;
  std::vector<IOggWebRadioStreamConsumer*> m_StreamConsumers;
};
