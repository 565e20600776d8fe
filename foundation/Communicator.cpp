#include "foundation/Communicator.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/detail/IpcArea.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/kernel/Memory.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/process/VersionInfo.h"

namespace OvIPC {

using namespace detail;

namespace {

constexpr wchar_t kAreaName[] = L"ORVEL_INFO_AREA2_%s_%s";  // the placeholders are part of the name
constexpr wchar_t kRaceMutexName[] = L"IPC_RACE_MTX2{425B6AFE-F4B0-4184-BC6E-1C3057EF7263}";
constexpr wchar_t kEventFormat[] = L"INFO_PL_EVENT2_%d";
constexpr wchar_t kInstanceMutexFormat[] = L"Global\\ORVEL_MTX_DUDOD_%s_%s";
constexpr DWORD kModulePathChars = 32768;

bool WaitSucceeded(DWORD result) { return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0; }

bool IsProcessAlive(DWORD processId) {
  if (processId == GetCurrentProcessId()) return true;
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
  if (!process) return false;
  const bool alive = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return alive;
}

void CloseIf(HANDLE& handle) {
  if (handle) CloseHandle(handle);
  handle = nullptr;
}

}  // namespace

void SetThreadName(const char* name, DWORD threadId) {
  Sleep(10);
  // What a debugger does with the name record of exception 0x406D1388.
  sonvera::win32::SetThreadNameAnsi(threadId, name);
}

// ---------------------------------------------------------------- IMsg

IMsg::IMsg(LONG kind, DWORD versionHigh, DWORD versionLow, const OvPath& senderPath, LONG payloadType,
           const BYTE* payload, LONG payloadSize)
    : m_nKind(kind),
      m_dwVersionHigh(versionHigh),
      m_dwVersionLow(versionLow),
      m_senderPath(senderPath),
      m_nPayloadType(payloadType),
      m_nPayloadSize(0),
      m_pPayload(nullptr),
      m_nRefCount(0) {
  if (payload && payloadSize > 0) {
    m_pPayload = new BYTE[static_cast<size_t>(payloadSize)];
    std::memcpy(m_pPayload, payload, static_cast<size_t>(payloadSize));
    m_nPayloadSize = payloadSize;
  }
}

IMsg::~IMsg() { delete[] m_pPayload; }

HRESULT STDMETHODCALLTYPE IMsg::QueryInterface(REFIID, void** object) {
  if (object) *object = nullptr;
  return E_FAIL;
}

ULONG STDMETHODCALLTYPE IMsg::AddRef() { return static_cast<ULONG>(++m_nRefCount); }

ULONG STDMETHODCALLTYPE IMsg::Release() {
  const LONG left = --m_nRefCount;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

void IMsg::GetWords(WORD& first, WORD& second) const {
  first = second = 0;
  if (m_pPayload && m_nPayloadSize >= 2) first = static_cast<WORD>(m_pPayload[0] | (m_pPayload[1] << 8));
  if (m_pPayload && m_nPayloadSize >= 4) second = static_cast<WORD>(m_pPayload[2] | (m_pPayload[3] << 8));
}

void IMsg::GetText(OvString& text) const {
  text.Empty();
  if (m_nPayloadType != ePayloadText) return;
  text = DecodeTextBlock(m_pPayload, m_nPayloadSize).c_str();
}

// ---------------------------------------------------------------- CCommunicator

CCommunicator::CCommunicator() { Construct(nullptr); }

CCommunicator::CCommunicator(const wchar_t* nameQualifier) { Construct(nameQualifier); }

OvString CCommunicator::Named(const wchar_t* base) const {
  OvString name(base);
  if (!m_sQualifier.IsEmpty()) name += OvString(L"_") + m_sQualifier;
  return name;
}

OvString CCommunicator::EventName(int slot) const {
  OvString name;
  name.Format(kEventFormat, slot);
  return Named(name);
}

void CCommunicator::Construct(const wchar_t* nameQualifier) {
  if (nameQualifier) m_sQualifier = nameQualifier;
  m_hStarted = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  m_hStop = CreateEventW(nullptr, FALSE, FALSE, nullptr);

  // The own program file: its path, and its version for the slot, the
  // header and the instance mutex's name.
  bool havePath = false;
  {
    std::vector<wchar_t> buffer(kModulePathChars);
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), kModulePathChars);
    if (length > 0 && length < kModulePathChars) {
      m_ownPath = buffer.data();
      havePath = true;
    }
  }
  OvString productVersion;
  if (havePath) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(m_ownPath, &ignored);
    if (size > 0) {
      std::vector<BYTE> block(size);
      VS_FIXEDFILEINFO* fixed = nullptr;
      UINT fixedLength = 0;
      if (GetFileVersionInfoW(m_ownPath, 0, size, block.data()) &&
          VerQueryValueW(block.data(), L"\\", reinterpret_cast<LPVOID*>(&fixed), &fixedLength) && fixed &&
          fixedLength >= sizeof(VS_FIXEDFILEINFO)) {
        m_dwVersionHigh = fixed->dwFileVersionMS;
        m_dwVersionLow = fixed->dwFileVersionLS;
        productVersion.Format(L"%i_%i_%i_%i", HIWORD(fixed->dwProductVersionMS), LOWORD(fixed->dwProductVersionMS),
                              HIWORD(fixed->dwProductVersionLS), LOWORD(fixed->dwProductVersionLS));
      }
    }
  }

  // No security attributes: the layer's named objects are the user's own.
  // (Windows builds granted everyone access here; nobody else may write the
  // area.)
  m_hRaceMutex = CreateMutexW(nullptr, FALSE, Named(kRaceMutexName));

  OvString instanceName;
  instanceName.Format(kInstanceMutexFormat, static_cast<const wchar_t*>(productVersion),
                      static_cast<const wchar_t*>(m_ownPath.GetFileName()));
  m_hInstanceMutex = CreateMutexW(nullptr, FALSE, Named(instanceName));
  if (m_hInstanceMutex && GetLastError() == ERROR_ALREADY_EXISTS) m_bFirstInstance = false;

  if (!m_hRaceMutex || !havePath || !TakeRace()) return;
  m_hMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kAreaSize, Named(kAreaName));
  const bool created = m_hMapping && GetLastError() != ERROR_ALREADY_EXISTS;
  if (m_hMapping) {
    // Exactly the area: a mapping of another size under the name fails here
    // instead of being read beyond its end.
    m_pView = static_cast<BYTE*>(MapViewOfFile(m_hMapping, FILE_MAP_ALL_ACCESS, 0, 0, kAreaSize));
  }
  if (m_pView) {
    CArea area(m_pView);
    // A creator that died before initialising leaves zeros behind.
    if (created || area.IsUninitialised()) area.Initialise();
    m_bReady = area.HasValidLayout();
  }
  GiveRace();
  if (!m_bReady) {
    if (m_pView) UnmapViewOfFile(m_pView);
    m_pView = nullptr;
    CloseIf(m_hMapping);
  }
}

CCommunicator::~CCommunicator() {
  if (m_bReady) {
    // The receive thread uses this object: it ends in any case; the slot is
    // freed when the area could be locked.
    StopReceiving();
    CloseIf(m_hTargetEvent);
    UnmapViewOfFile(m_pView);
    m_pView = nullptr;
    CloseIf(m_hMapping);
  }
  CloseIf(m_hInstanceMutex);
  CloseIf(m_hRaceMutex);
  CloseIf(m_hStarted);
  CloseIf(m_hStop);
  OvOSAL::OvCriticalSectionLock lock(m_pendingLock);
  for (IMsg* message : m_pending) message->Release();
  m_pending.clear();
}

bool CCommunicator::TakeRace() { return m_hRaceMutex && WaitSucceeded(WaitForSingleObject(m_hRaceMutex, kRaceTimeout)); }

void CCommunicator::GiveRace() { ReleaseMutex(m_hRaceMutex); }

void CCommunicator::Reclaim() { CArea(m_pView).ReclaimDeadSlots(&IsProcessAlive); }

int CCommunicator::FindPeer(int afterSlot) {
  if (!m_bReady || afterSlot == kSlotCount - 1) return -1;
  const int first = (afterSlot < 0 || afterSlot >= kSlotCount) ? 0 : afterSlot + 1;
  if (!TakeRace()) return -1;
  Reclaim();
  CArea area(m_pView);
  int found = -1;
  for (int i = first; i < kSlotCount && found < 0; ++i) {
    if (i == m_nOwnSlot || area.GetSlot(i, kSlotAppId) == 0) continue;
    const LONG offset = area.GetSlot(i, kSlotPathOffset), size = area.GetSlot(i, kSlotPathSize);
    const BYTE* block = offset == kNone ? nullptr : area.Block(offset, size);
    if (!block) continue;
    if (OvPath(DecodeTextBlock(block, size).c_str()) == m_ownPath) found = i;
  }
  GiveRace();
  return found;
}

bool CCommunicator::ReadSlot(int slot, OvPath& path, DWORD& versionHigh, DWORD& versionLow, DWORD& processId) {
  if (!m_bReady || slot < 0 || slot >= kSlotCount || !TakeRace()) return false;
  CArea area(m_pView);
  const bool held = area.GetSlot(slot, kSlotAppId) != 0;
  if (held) {
    const LONG offset = area.GetSlot(slot, kSlotPathOffset), size = area.GetSlot(slot, kSlotPathSize);
    const BYTE* block = offset == kNone ? nullptr : area.Block(offset, size);
    path = block ? OvPath(DecodeTextBlock(block, size).c_str()) : OvPath();
    versionHigh = static_cast<DWORD>(area.GetSlot(slot, kSlotVersionHigh));
    versionLow = static_cast<DWORD>(area.GetSlot(slot, kSlotVersionLow));
    processId = static_cast<DWORD>(area.GetSlot(slot, kSlotProcessId));
  }
  GiveRace();
  return held;
}

bool CCommunicator::ClaimSlot(int slot) {
  CArea area(m_pView);
  const std::string path = EncodeTextBlock(m_ownPath);
  const LONG size = static_cast<LONG>(path.size());
  const LONG offset = area.Allocate(size);
  BYTE* block = offset == kNone ? nullptr : area.Block(offset, size);
  if (!block) return false;
  m_nOwnSlot = slot;
  area.SetSlot(slot, kSlotAppId, static_cast<LONG>(GetApplicationId()));
  area.SetSlot(slot, kSlotVersionHigh, static_cast<LONG>(m_dwVersionHigh));
  area.SetSlot(slot, kSlotVersionLow, static_cast<LONG>(m_dwVersionLow));
  area.SetSlot(slot, kSlotProcessId, static_cast<LONG>(GetCurrentProcessId()));
  area.SetSlot(slot, kSlotPathOffset, offset);
  area.SetSlot(slot, kSlotPathSize, size);
  std::memcpy(block, path.data(), path.size());
  return true;
}

int CCommunicator::StartReceiving(ICallback* callback, int* ownSlot) {
  if (!m_bReady || !callback) return eFailed;
  StopReceiving();
  if (!TakeRace()) return eFailed;
  Reclaim();
  CArea area(m_pView);
  int result = eNoFreeSlot;
  for (int i = 0; i < kSlotCount; ++i) {
    if (area.GetSlot(i, kSlotAppId) != 0) continue;
    // The slot is claimed before the thread is made, so a failed claim never
    // leaves a suspended thread behind.
    if (!ClaimSlot(i)) continue;
    m_hOwnSlotEvent = CreateEventW(nullptr, FALSE, FALSE, EventName(i));
    HANDLE created = m_hOwnSlotEvent ? CreateThread(nullptr, 0, &CCommunicator::ReceiveThreadProc, this,
                                                    CREATE_SUSPENDED, nullptr)
                                     : nullptr;
    if (!created) {
      area.FreeSlot(i);
      m_nOwnSlot = -1;
      CloseIf(m_hOwnSlotEvent);
      result = eFailed;
      break;
    }
    // The thread names itself once it runs: the naming's pause is then its
    // own and not the starting thread's.
    if (DuplicateHandle(GetCurrentProcess(), created, GetCurrentProcess(), &m_hReceiveThread, 0, FALSE,
                        DUPLICATE_SAME_ACCESS)) {
      CloseHandle(created);
    } else {
      m_hReceiveThread = created;
    }
    m_pCallback = callback;
    m_bStopping = false;
    ResumeThread(m_hReceiveThread);
    WaitForSingleObject(m_hStarted, INFINITE);
    if (ownSlot) *ownSlot = i;
    result = eOk;
    break;
  }
  GiveRace();
  return result;
}

void CCommunicator::StopReceiveThread(bool freeSlot) {
  m_bStopping = true;
  SetEvent(m_hStop);
  if (freeSlot) CArea(m_pView).FreeSlot(m_nOwnSlot);
}

bool CCommunicator::StopReceiving() {
  if (!m_bReady) return false;
  if (m_nOwnSlot < 0 && !m_hReceiveThread) return true;
  const bool locked = TakeRace();
  StopReceiveThread(locked);
  if (locked) GiveRace();
  // Joined outside the race mutex: the thread may itself be waiting for it.
  if (m_hReceiveThread) WaitForSingleObject(m_hReceiveThread, INFINITE);
  CloseIf(m_hReceiveThread);
  CloseIf(m_hOwnSlotEvent);
  m_nOwnSlot = -1;
  m_pCallback = nullptr;
  return locked;
}

DWORD CCommunicator::ReceiveThreadProc(LPVOID self) {
  static_cast<CCommunicator*>(self)->ReceiveLoop();
  return 0;
}

void CCommunicator::ReceiveLoop() {
  SetEvent(m_hStarted);
  SetThreadName("OvIPC Receive Thread", GetCurrentThreadId());
  HANDLE waitFor[2] = {m_hStop, m_hOwnSlotEvent};  // stop first when both are set
  for (;;) {
    const DWORD woke = WaitForMultipleObjects(2, waitFor, FALSE, INFINITE);
    if (woke != WAIT_OBJECT_0 + 1 || m_bStopping.load()) return;
    const DWORD raced = WaitForSingleObject(m_hRaceMutex, kRaceTimeout);
    if (!WaitSucceeded(raced)) {
      if (raced == WAIT_FAILED) return;
      SetEvent(m_hOwnSlotEvent);  // look again later
      continue;
    }
    CArea area(m_pView);
    if (m_bStopping.load() || !area.IsMessageWaiting()) {
      GiveRace();
      continue;
    }
    const LONG pathOffset = area.Get(kOffPathOffset), pathSize = area.Get(kOffPathSize);
    const LONG payloadOffset = area.Get(kOffPayloadOffset), payloadSize = area.Get(kOffPayloadSize);
    const BYTE* path = pathOffset == kNone ? nullptr : area.Block(pathOffset, pathSize);
    const BYTE* payload = payloadOffset == kNone ? nullptr : area.Block(payloadOffset, payloadSize);
    LONG payloadType = area.Get(kOffPayloadType);
    if (payloadType < ePayloadNone || payloadType > ePayloadWords) payloadType = ePayloadNone;
    IMsg* message = new (std::nothrow) IMsg(area.Get(kOffKind), static_cast<DWORD>(area.Get(kOffVersionHigh)),
                                            static_cast<DWORD>(area.Get(kOffVersionLow)),
                                            path ? OvPath(DecodeTextBlock(path, pathSize).c_str()) : OvPath(),
                                            payloadType, payload, payload ? payloadSize : 0);
    area.FreeHeader();
    GiveRace();
    if (!message) continue;
    message->AddRef();
    ICallback* callback = m_pCallback;
    if (!callback || !callback->OnMessage(message)) Queue(message);
    // One more look: another sender may have written meanwhile.
    SetEvent(m_hOwnSlotEvent);
    message->Release();
  }
}

void CCommunicator::Queue(IMsg* message) {
  ++m_nPending;
  message->AddRef();
  OvOSAL::OvCriticalSectionLock lock(m_pendingLock);
  m_pending.push_back(message);
}

void CCommunicator::DeliverPending(ICallback* callback) {
  std::vector<IMsg*> copies;
  {
    OvOSAL::OvCriticalSectionLock lock(m_pendingLock);
    copies.swap(m_pending);  // the queue's references move to the copies
  }
  for (IMsg* message : copies) {
    if (callback) callback->OnMessage(message);
    --m_nPending;
    message->Release();
  }
}

bool CCommunicator::OpenTarget(int slot) {
  if (slot == m_nTargetSlot && m_hTargetEvent) return true;
  if (slot < 0 || slot >= kSlotCount) return false;
  CloseIf(m_hTargetEvent);
  m_nTargetSlot = slot;
  m_hTargetEvent = OpenEventW(EVENT_MODIFY_STATE, FALSE, EventName(slot));
  if (!m_hTargetEvent) {
    m_nTargetSlot = -1;
    return false;
  }
  return true;
}

int CCommunicator::WriteHeader(LONG kind, LONG payloadType) {
  CArea area(m_pView);
  const std::string path = EncodeTextBlock(m_ownPath);
  const LONG size = static_cast<LONG>(path.size());
  const LONG offset = area.Allocate(size);
  BYTE* block = offset == kNone ? nullptr : area.Block(offset, size);
  if (!block) return eNoRoom;
  area.Set(kOffKind, kind);
  area.Set(kOffVersionHigh, static_cast<LONG>(m_dwVersionHigh));
  area.Set(kOffVersionLow, static_cast<LONG>(m_dwVersionLow));
  area.Set(kOffPathOffset, offset);
  area.Set(kOffPathSize, size);
  std::memcpy(block, path.data(), path.size());
  area.Set(kOffPayloadOffset, kNone);
  area.Set(kOffPayloadSize, 0);
  area.Set(kOffPayloadType, payloadType);
  return eOk;
}

int CCommunicator::WritePayload(const void* data, LONG size) {
  CArea area(m_pView);
  if (!data || size <= 0) {
    area.Set(kOffPayloadOffset, kNone);
    area.Set(kOffPayloadSize, 0);
    return eOk;
  }
  const LONG padded = PadTo4(size);
  const LONG offset = area.Allocate(padded);
  BYTE* block = offset == kNone ? nullptr : area.Block(offset, padded);
  if (!block) return eNoRoom;
  area.Set(kOffPayloadOffset, offset);
  area.Set(kOffPayloadSize, padded);
  std::memset(block, 0, static_cast<size_t>(padded));
  std::memcpy(block, data, static_cast<size_t>(size));
  return eOk;
}

int CCommunicator::Send(int slot, LONG kind, LONG payloadType, const void* payload, LONG payloadSize, int attempts) {
  if (!m_bReady || !OpenTarget(slot)) return eFailed;
  if (!TakeRace()) return eFailed;
  CArea area(m_pView);
  for (int attempt = 1;; ++attempt) {
    Reclaim();
    if (area.GetSlot(slot, kSlotAppId) == 0) {
      // Nobody receives there (any more): the message would wait forever.
      GiveRace();
      return eFailed;
    }
    if (!area.IsMessageWaiting()) {
      int result = WriteHeader(kind, payloadType);
      if (result == eOk) result = WritePayload(payload, payloadSize);
      if (result != eOk) {
        area.FreeHeader();  // a half-written message must not block the header
        GiveRace();
        return result;
      }
      GiveRace();
      SetEvent(m_hTargetEvent);
      return eOk;
    }
    GiveRace();
    if (attempt >= attempts) return eHeaderBusy;
    Sleep(m_dwRetryDelay);
    if (!TakeRace()) return eFailed;
  }
}

int CCommunicator::SendCommand(int slot, LONG kind) { return Send(slot, kind, ePayloadNone, nullptr, 0, 4); }

int CCommunicator::SendWords(int slot, LONG kind, WORD first, WORD second) {
  const BYTE words[4] = {static_cast<BYTE>(first), static_cast<BYTE>(first >> 8), static_cast<BYTE>(second),
                         static_cast<BYTE>(second >> 8)};
  return Send(slot, kind, ePayloadWords, words, 4, 4);
}

int CCommunicator::SendText(int slot, LONG kind, const OvString& text) {
  const std::string bytes = EncodeTextBlock(text);
  return Send(slot, kind, ePayloadText, bytes.data(), static_cast<LONG>(bytes.size()), 11);
}

}  // namespace OvIPC
