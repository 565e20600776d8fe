#pragma once
// CMP3WebRadioSession: the HTTP session of one MP3 or Ogg station. One GET
// at a time, a receive thread that reads without waiting into a fixed
// buffer and hands each chunk with the reply's raw header text to its
// consumers, and WinINet's progress statuses passed on to them.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/mfc/Internet.h"

class IMP3WebRadioSessionConsumer {
 public:
  virtual ~IMP3WebRadioSessionConsumer() = default;
  // A chunk of the reply body; the header text is the same on every call of
  // one connection.
  virtual void OnDataReceived(const BYTE* data, DWORD length, const std::string& headers) = 0;
  virtual void OnStatus(DWORD status) = 0;
  // Clear `go` to stop reading; it arrives set.
  virtual void AskContinue(bool& go) = 0;
};

class CMP3WebRadioSession : public CInternetSession {
 public:
  // Agent "WebRadio", not cached; the status callback is on and the
  // receive thread runs from here to the destructor.
  CMP3WebRadioSession(DWORD context, DWORD accessType, LPCWSTR proxyName);
  ~CMP3WebRadioSession() override;

  void AddConsumer(IMP3WebRadioSessionConsumer* consumer);
  void RemoveConsumer(IMP3WebRadioSessionConsumer* consumer);

  // Closes what was open, then sends a GET for the http address with the
  // extra header lines; false for another scheme, a zero buffer size or a
  // failed request.
  bool OpenMp3Connection(const std::wstring& address, const std::wstring& headers, DWORD bufferSize);
  bool CloseConnection();
  void AbortRequest();
  bool IsOpen();

  void OnStatusCallback(DWORD_PTR context, DWORD status, LPVOID info, DWORD length) override;

 private:
  void Run();
  void Receive();
  bool AskContinue();

  DWORD m_dwContext;
  std::recursive_mutex m_ConsumerLock;
  std::vector<IMP3WebRadioSessionConsumer*> m_Consumers;

  std::recursive_mutex m_DataLock;
  CHttpConnection* m_pConnection = nullptr;
  CHttpFile* m_pRequest = nullptr;
  std::atomic<HINTERNET> m_hSending{nullptr};  // the request while its send waits
  std::vector<BYTE> m_Buffer;
  bool m_bHeadersPending = false;
  std::string m_strHeaders;
  std::atomic<bool> m_bStop{false};

  std::mutex m_WakeLock;
  std::condition_variable m_Wake;
  bool m_bQuit = false;
  bool m_bData = false;
  std::thread m_Thread;
};
