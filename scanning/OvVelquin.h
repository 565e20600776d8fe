#pragma once
// The program's side of the hand-over of media files between the maker's
// installed applications, by use case ("SongAddToCollection",
// "PhotoEdit" ...): which use cases it sends and receives (its
// installation configuration), the other programs that receive a use case,
// sending a file list to one of them, and file lists received from others:
// files for the collection go to the media scan engine, anything else is
// shown to the user. The registry side is config/UseCaseRegistry.h.
//
// Received lists arrive on a COM thread: they are only stored under the
// lock and the rest is posted to the GUI thread, so the library and
// message boxes are touched only there.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "config/UseCaseRegistry.h"
#include "foundation/OvString.h"
#include "foundation/Singleton.h"
#include "platform/win32/base/Types.h"

class CFileInfoArray;
class CGUIThreadCallsAdapter;
namespace sonvera::win32 {
class CLocalMessageServer;
}

// The class id this program registers as a receiver with.
SONVERA_GUID(CLSID_OvVelquinReceiver, 0x44C378D5, 0x0D5F, 0x4C0C, 0xAA, 0x1A, 0xC0, 0xC0, 0xE6, 0x48, 0x90, 0xEB);

class COvVelquin : public CSingleton<COvVelquin> {
 public:
  struct SUseCase {
    LONG number;
    int kind;  // 1 song, 2 video, 3 photo, 5 other
  };
  // (receiver id, program title)
  using Receiver = std::pair<OvOSAL::OvString, OvOSAL::OvString>;

  static constexpr int kUseCaseCount = 18;
  static constexpr UINT kIdsNotImplemented = 60221;

  // Reads the own application key ("regkey" of "install") and the
  // "Sender" and "Receiver" lists of "UseCases" from the application's
  // configuration.
  COvVelquin();
  ~COvVelquin() override;

  // The start's values; a list is use-case names separated by ", ",
  // compared without regard to case, unknown names ignored. Without an
  // application key nothing is sent or received.
  void Configure(const wchar_t* appKey, const wchar_t* senders, const wchar_t* receivers);

  void RegisterAsReceiver();
  void UnregisterAsReceiver();
  // -1: whether any sender use case has receivers.
  bool HasReceivers(LONG useCase);
  // -1 gives the first sender use case; false past the end.
  bool GetNextSenderUseCase(LONG& number);
  // Empty id or title: the first receiver; otherwise the one after the
  // receiver whose id and title both match.
  bool GetNextReceiver(LONG useCase, OvOSAL::OvString& title, OvOSAL::OvString& id);
  // Whether the receiver took the records' files.
  bool SendFiles(LONG useCase, const wchar_t* receiverId, const CFileInfoArray& records);
  // The media kind of a use case; 0 for a number outside the table.
  static int GetUseCaseKind(LONG number);
  // One more on "Send_" or "Receive_" and the use case's name (a send's
  // counter followed by the receiver's suffix).
  static void CountUseCase(LONG number, bool sending, const wchar_t* suffix);
  // The counter name CountUseCase adds to; empty for a number outside the table.
  static OvOSAL::OvString UseCaseCounterName(LONG number, bool sending, const wchar_t* suffix);
  // A file list from another program (on its COM thread). Only paths of
  // the program's own form are taken (`IsAcceptablePath`); a list of more
  // than kMaxMediaExchangeFiles names is refused whole.
  HRESULT OnReceive(LONG useCase, UseCaseNameList* list);
  // A full path ("C:\Musik\a.mp3") of no more than
  // kMaxMediaExchangePathChars characters, without "." or ".." levels,
  // empty levels, control characters or wildcards.
  static bool IsAcceptablePath(const OvOSAL::OvString& path);

  // The local server other programs of the same user hand their blocks to
  // (MediaExchangeBlock.h) in place of a COM local server; a name given as
  // a host path ("/home/a/b.mp3") is taken in its Windows form. Started
  // only when the program receives any use case; false when it was not
  // started (another instance serves the path, or the path cannot be a
  // socket). An empty path is the user's configuration folder's
  // "MediaExchange.socket".
  bool StartListening(const std::string& hostPath = {});
  void StopListening();
  bool IsListening() const;
  // The answer to one block, as the peer receives it.
  HRESULT OnReceiveBlock(const std::vector<uint8_t>& block);
  static std::string GetDefaultSocketPath();
  // The exchange object handed out for IOVMediaExchange, with a reference
  // for the caller.
  IOVMediaExchange* GetExchange();

  const std::vector<SUseCase>& GetSenderUseCases() const { return m_senders; }
  const std::vector<SUseCase>& GetReceiverUseCases() const { return m_receivers; }
  const OvOSAL::OvString& GetAppKey() const { return m_appKey; }

 protected:
  // The GUI-thread step of a received list (receive number).
  void HandleReceived(LONG useCase, int receiveNumber);
  // What the hand-over needs of the program, replaceable by tests.
  virtual bool PostToGuiThread(std::function<void()> call);
  virtual bool QueuePathJob(const OvOSAL::OvString& path, DWORD options);
  virtual void ShowMessage(const OvOSAL::OvString& text);
  virtual HRESULT ListReceivers(LONG useCase, std::vector<Receiver>& receivers);
  virtual HRESULT SendToReceiver(LONG useCase, UseCaseNameList* list, const wchar_t* receiverId);

 private:
  class CImplVelquin;
  void FillReceivers();
  static void ParseUseCases(const wchar_t* names, std::vector<SUseCase>& out);
  bool IsReceiverUseCase(LONG useCase) const;

  std::vector<SUseCase> m_senders;
  std::vector<SUseCase> m_receivers;
  OvOSAL::OvString m_appKey;
  std::recursive_mutex m_lock;
  bool m_receiversFilled = false;
  std::map<LONG, std::vector<Receiver>> m_receiversByUseCase;
  std::map<int, OvOSAL::OvStringList> m_received;
  int m_nextReceive = 0;
  CImplVelquin* m_pExchange = nullptr;
  // The GUI-thread calls of received lists; its end withdraws those still
  // queued, so none runs after this object.
  std::unique_ptr<CGUIThreadCallsAdapter> m_pGuiCalls;
  // Ended first: its calls reach OnReceive.
  std::unique_ptr<sonvera::win32::CLocalMessageServer> m_pServer;
};

// Where the first instance takes the program's registry key and the use
// cases it sends and receives ("install"/"regkey", "UseCases"/"Sender" and
// "Receiver" of the installation configuration); the program installs it.
// Without one, or when it answers false, the instance stays unconfigured.
using MediaExchangeConfigurationSource = bool (*)(std::wstring& appKey, std::wstring& senders,
                                                  std::wstring& receivers);
void SetMediaExchangeConfigurationSource(MediaExchangeConfigurationSource source);

// The program's "register" (true) and "unregister" switches: the hand-over's
// receiver use cases are entered or removed.
void RegisterMediaExchangeReceiver(bool registering);
// The program's start-up and shut-down of the hand-over's local server.
void StartMediaExchangeListener();
void StopMediaExchangeListener();
