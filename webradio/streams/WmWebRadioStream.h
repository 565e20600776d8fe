#pragma once
// CWmWebRadioStream: a Windows Media station, ASF over HTTP. The platform's
// Windows Media stream reader (platform/wmf, FFmpeg) connects and decodes;
// the stream turns its open, start, stop and close into the synchronous
// steps of the stream base, each bounded by the wait time (20 s). A reader
// thread of its own hands the decoded 16-bit PCM to the time shift (or the
// audio ring while no time shift is open) and to the consumers; the file
// attributes "Title" and "Author" are the title. "mms://" stations are
// refused: the protocol has no reader here.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "webradio/streams/WebRadioStreamBase.h"

struct WmaStreamReader;

// Who receives the stream's PCM can hold the reader back (the player's
// queue filling up); asked before each read.
class IWmWebRadioStreamConsumer {
 public:
  virtual ~IWmWebRadioStreamConsumer() = default;
  virtual void AskContinue(bool& go) = 0;
};

class CWmWebRadioStream : public CWebRadioStream {
 public:
  static constexpr DWORD kWaitTime = 20000;
  static constexpr DWORD kReadBytes = 8192;
  // The open result: none yet, opened, open failed, codec missing, reader
  // error.
  enum : int { eWmOpenNone = 0, eWmOpened = 1, eWmOpenFailed = 2, eWmCodecMissing = 3, eWmReaderError = 4 };

  explicit CWmWebRadioStream(const CRadioDef& station);

  // "mms://" stations are refused before the address is parsed.
  int Open(int mode, const std::string& address) override;
  bool IsUsable() const override { return m_nWmOpenResult.load() == eWmOpened; }
  void Abort() override;
  // The reader keeps delivering; only the mode's status changes.
  int Pause(int mode) override;
  int Resume(int mode) override;
  std::wstring GetFileExtension() const override { return L".wma"; }
  int GetTimeShiftKind() const override { return 1; }
  int GetWmOpenResult() const { return m_nWmOpenResult.load(); }
  CWebRadioMetaInfo GetMetaInfo() const;
  // The address that was opened (a metafile's first entry).
  std::string GetOpenedAddress() const;

  void AddStreamConsumer(IWmWebRadioStreamConsumer* consumer);
  void RemoveStreamConsumer(IWmWebRadioStreamConsumer* consumer);

 protected:
  ~CWmWebRadioStream() override;

  bool OnStreamOpen(int mode, const std::string& address) override;
  bool OnStreamClose(int mode) override;
  bool OnStreamPlay(int mode) override;
  bool OnStreamStop(int mode) override;

 private:
  // Opens the reader on the address to play; the open result.
  int OpenReader();
  void CloseReader();
  // Format, bit rate and title of the opened reader, under the stream lock.
  bool ReadStreamInfo();
  void Run();
  void OnSample(const BYTE* pcm, DWORD length);
  bool AskContinue();

  std::atomic<WmaStreamReader*> m_pReader{nullptr};
  std::atomic<int> m_nWmOpenResult{eWmOpenNone};
  std::atomic<bool> m_bNewMetadata{false};
  std::atomic<bool> m_bQuit{false};
  std::thread m_Thread;
  std::mutex m_ThreadLock;
  std::condition_variable m_Wake;
  std::recursive_mutex m_StreamConsumerLock;
  std::vector<IWmWebRadioStreamConsumer*> m_StreamConsumers;
};
