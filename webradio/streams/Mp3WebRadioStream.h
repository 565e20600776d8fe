#pragma once
// CMp3WebRadioStream: an MP3 station over HTTP. It asks for in-band
// metadata ("Icy-MetaData:1"), takes the reply from the header text or
// from the start of the body, separates the audio bytes from the metadata
// blocks the server inserts every metadata-interval bytes, turns each
// block's "StreamTitle=" into the current title, decodes the audio to
// 16-bit PCM and hands raw bytes, PCM, statuses, station information and
// titles to its consumers.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "conversion/Mp3FHDecoder.h"
#include "webradio/streams/IcyReply.h"
#include "webradio/streams/Mp3WebRadioSession.h"
#include "webradio/streams/WebRadioStreamBase.h"

class IMp3WebRadioStreamConsumer {
 public:
  virtual ~IMp3WebRadioStreamConsumer() = default;
  virtual void OnStatus(DWORD status) = 0;
  virtual void AskContinue(bool& go) = 0;
};

class CMp3WebRadioStream : public CWebRadioStream, public IMP3WebRadioSessionConsumer {
 public:
  static constexpr DWORD kQueueBytes = 262144;
  static constexpr DWORD kBlockBytes = 8192;
  static constexpr DWORD kReplyBytes = 2048;
  static constexpr DWORD kReceiveBytes = 8192;

  explicit CMp3WebRadioStream(const CRadioDef& station);

  bool IsUsable() const override { return !m_bFailed; }
  void Abort() override;
  // The sound decoded since the play began, in samples at 44100 per second
  // (0 before the first frame told its format).
  int64_t GetDecodedPosition() const;
  // The notices of an ICY error reply, "notice1\nnotice2"; false without one.
  bool GetReplyError(std::wstring* text) const;
  const CIcyReply& GetReply() const { return m_Reply; }
  CWebRadioMetaInfo GetMetaInfo() const;

  void AddStreamConsumer(IMp3WebRadioStreamConsumer* consumer);
  void RemoveStreamConsumer(IMp3WebRadioStreamConsumer* consumer);

  // Session consumer.
  void OnDataReceived(const BYTE* data, DWORD length, const std::string& headers) override;
  void OnStatus(DWORD status) override;
  void AskContinue(bool& go) override;

 protected:
  ~CMp3WebRadioStream() override;

  bool OnStreamOpen(int mode, const std::string& address) override;
  bool OnStreamClose(int mode) override;
  bool OnStreamPlay(int mode) override;
  bool OnStreamStop(int mode) override;

 private:
  void ApplyReply();
  void Split(const BYTE* data, DWORD length);
  // True when the block was text (a title may have changed).
  bool ParseBlock();
  void Dispatch();
  void Decode(const BYTE* data, DWORD length);
  void Fail(const std::wstring& text);

  std::unique_ptr<CMP3WebRadioSession> m_pSession;
  CIcyReply m_Reply;
  bool m_bFailed = false;
  std::atomic<bool> m_bAborted{false};  // Abort came: no further candidate is tried
  // A broken stream (metadata out of step, cut off inside a block) reads
  // no more until it is started again.
  bool m_bBroken = false;
  // The server closed the connection; the read that found it still hands
  // over the reply.
  bool m_bClosed = false;
  std::vector<BYTE> m_Audio;  // one chunk's audio bytes, waiting for dispatch
  bool m_bHasMetadata = false;
  int64_t m_nToNextBlock = -1;
  bool m_bLengthByteExpected = false;
  bool m_bReadingBlock = false;
  DWORD m_nBlockLeft = 0;
  DWORD m_nBlockCollected = 0;
  BYTE m_nLengthByte = 0;
  std::vector<char> m_Block;
  bool m_bNewTitle = false;
  bool m_bReplyDone = false;
  uint64_t m_nAudioBytes = 0;  // audio bytes since the connection started

  IMp3FHDecoder* m_pDecoder = nullptr;
  std::vector<BYTE> m_DecodeQueue;
  std::vector<short> m_Pcm;
  bool m_bFirstFrame = true;
  uint64_t m_nDecodedBytes = 0;

  std::vector<BYTE> m_ReplyBuffer;
  DWORD m_nReplyFill = 0;

  std::recursive_mutex m_StreamConsumerLock;
  std::vector<IMp3WebRadioStreamConsumer*> m_StreamConsumers;
};
