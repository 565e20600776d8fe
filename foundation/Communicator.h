#pragma once
// Inter-process messaging: running programs of the user hand small messages
// to each other through one shared area of 1 MiB (the paging-file mapping
// "ORVEL_INFO_AREA2_%s_%s", guarded by the mutex
// "IPC_RACE_MTX2{425B6AFE-F4B0-4184-BC6E-1C3057EF7263}"). A receiver claims
// one of 16 slots and runs a receive thread waiting on the event
// "INFO_PL_EVENT2_<slot>"; a sender writes one message into the area's single
// header and signals that event. The layout is in detail/IpcArea.h.
//
// The named objects live in the user's own namespace (the platform layer
// makes them owner-only), so only processes of the same user share the area;
// everything read from it is still checked against its bounds, and slots of
// processes that ended are reclaimed.

#include <atomic>
#include <vector>

#include "foundation/OvCriticalSection.h"
#include "foundation/OvPath.h"
#include "foundation/OvString.h"
#include "platform/com/Unknown.h"
#include "platform/win32/base/Types.h"

namespace OvIPC {

using OvOSAL::OvPath;
using OvOSAL::OvString;

// Sets the thread's name for debuggers (the name record of exception
// 0x406D1388, handled at once); sleeps 10 ms first.
void SetThreadName(const char* name, DWORD threadId);

// One received message. Reference counted; deletes itself at zero.
class IMsg : public IUnknown {
 public:
  IMsg(LONG kind, DWORD versionHigh, DWORD versionLow, const OvPath& senderPath, LONG payloadType,
       const BYTE* payload, LONG payloadSize);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;  // always E_FAIL
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  virtual ~IMsg();

  LONG GetKind() const { return m_nKind; }
  // The first two 16-bit units of the payload (0 where it is shorter).
  void GetWords(WORD& first, WORD& second) const;
  // The payload as text; empty unless the payload type is 1 (text).
  void GetText(OvString& text) const;

  const OvPath& GetSenderPath() const { return m_senderPath; }
  DWORD GetSenderVersionHigh() const { return m_dwVersionHigh; }
  DWORD GetSenderVersionLow() const { return m_dwVersionLow; }
  LONG GetPayloadType() const { return m_nPayloadType; }
  LONG GetPayloadSize() const { return m_nPayloadSize; }

 private:
  LONG m_nKind;
  DWORD m_dwVersionHigh;
  DWORD m_dwVersionLow;
  OvPath m_senderPath;
  LONG m_nPayloadType;
  LONG m_nPayloadSize;
  BYTE* m_pPayload;
  std::atomic<LONG> m_nRefCount;
};

class ICallback {
 public:
  virtual ~ICallback() = default;
  // On the receive thread. False: not taken now; the message is queued until
  // the owner asks for DeliverPending.
  virtual bool OnMessage(IMsg* message) = 0;
};

class CCommunicator {
 public:
  enum EResult {
    eOk = 0,
    eFailed = 1,        // not ready, no callback, event or mutex unavailable, thread not created
    eNoRoom = 3,        // the data area has no room
    eHeaderBusy = 4,    // the header stayed occupied through all attempts
    eNoFreeSlot = 5,
  };
  static constexpr DWORD kRaceTimeout = 20000;
  static constexpr DWORD kRetryDelay = 3000;

  CCommunicator();
  virtual ULONG GetApplicationId() = 0;
  virtual ~CCommunicator();
  CCommunicator(const CCommunicator&) = delete;
  CCommunicator& operator=(const CCommunicator&) = delete;

  bool IsReady() const { return m_bReady; }
  // True when another process of the same program version and file name
  // held the instance mutex already.
  bool IsSecondInstance() const { return !m_bFirstInstance; }

  // The first held slot after `afterSlot` (from 0 for -1 or above 15) whose
  // owner's program path equals ours, skipping our own slot; -1 when none.
  int FindPeer(int afterSlot);
  bool ReadSlot(int slot, OvPath& path, DWORD& versionHigh, DWORD& versionLow, DWORD& processId);

  int StartReceiving(ICallback* callback, int* ownSlot);
  bool StopReceiving();

  int SendCommand(int slot, LONG kind);
  int SendWords(int slot, LONG kind, WORD first, WORD second);
  int SendText(int slot, LONG kind, const OvString& text);

  bool HasPending() const { return m_nPending.load() > 0; }
  void DeliverPending(ICallback* callback);

  const OvPath& GetOwnPath() const { return m_ownPath; }
  int GetOwnSlot() const { return m_nOwnSlot; }

 protected:
  // Every name gets "_" + qualifier appended: a private set of objects, for
  // programs (and tests) that must not meet the real program's area.
  explicit CCommunicator(const wchar_t* nameQualifier);
  // Waits between attempts on an occupied header (3000 ms).
  DWORD m_dwRetryDelay = kRetryDelay;

 private:
  void Construct(const wchar_t* nameQualifier);
  OvString Named(const wchar_t* base) const;
  OvString EventName(int slot) const;
  bool TakeRace();
  void GiveRace();
  bool OpenTarget(int slot);
  bool ClaimSlot(int slot);
  int WriteHeader(LONG kind, LONG payloadType);
  int WritePayload(const void* data, LONG size);
  int Send(int slot, LONG kind, LONG payloadType, const void* payload, LONG payloadSize, int attempts);
  void Reclaim();
  void StopReceiveThread(bool freeSlot);
  static DWORD ReceiveThreadProc(LPVOID self);
  void ReceiveLoop();
  void Queue(IMsg* message);

  OvString m_sQualifier;
  HANDLE m_hInstanceMutex = nullptr;
  bool m_bFirstInstance = true;
  OvPath m_ownPath;
  bool m_bReady = false;
  int m_nOwnSlot = -1;
  int m_nTargetSlot = -1;
  HANDLE m_hRaceMutex = nullptr;
  HANDLE m_hMapping = nullptr;
  BYTE* m_pView = nullptr;
  HANDLE m_hOwnSlotEvent = nullptr;
  HANDLE m_hTargetEvent = nullptr;
  OvOSAL::OvCriticalSection m_pendingLock;
  std::vector<IMsg*> m_pending;
  std::atomic<LONG> m_nPending{0};
  HANDLE m_hReceiveThread = nullptr;
  HANDLE m_hStarted = nullptr;
  HANDLE m_hStop = nullptr;
  std::atomic<bool> m_bStopping{false};
  ICallback* m_pCallback = nullptr;
  DWORD m_dwVersionHigh = 0;
  DWORD m_dwVersionLow = 0;
};

}  // namespace OvIPC
