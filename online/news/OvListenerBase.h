#pragma once
// The program's end of the online component's out-of-process way: the
// component would run inside a server program of its own, reached as a COM
// local server, every call and callback crossing as a method number and a
// byte array. COvListenerBase keeps one server connection per calling
// thread, hands the server the component library's path, answers the
// server's calls back into the program by relaying them to the host
// object's callback interfaces, reads its settings through OvIniParser
// (the installation file "install.cfg" may override the profile) and
// carries a call to a worker thread (COvEvent) while the calling thread
// keeps pumping its messages.
//
// No server program exists for this platform: Connect creates the server
// object through the connector installed by SetOnlineServerConnector (tests
// play the server in process with it). Without one it starts the server
// program only when it lies inside the program folder (StartLocalServerProcess:
// an argument vector, no shell; an "exe*path_name" pointing elsewhere is
// refused); a started server cannot hand its object across processes here,
// so it is ended and reaped and Connect fails as a missing local server does
// (REGDB_E_CLASSNOTREG without a server, CO_E_SERVER_EXEC_FAILURE with one).
// Nothing is run elevated: RunElevated refuses.
//
// Byte arrays are OvByteArray (a byte vector) where the COM form passes a
// SAFEARRAY of bytes; interface identifiers travel as their registry text.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/Unknown.h"
#include "platform/outside/OrvelZomra/OrvelZomra.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Types.h"
#include "platform/win32/process/Processes.h"

using OvByteArray = std::vector<BYTE>;

// {DE90D411-4DB3-4751-A545-91F685624C92}
SONVERA_GUID(IID_IOvOnline, 0xDE90D411, 0x4DB3, 0x4751, 0xA5, 0x45, 0x91, 0xF6, 0x85, 0x62, 0x4C, 0x92);
// {939456E4-EB4C-445C-B072-1C819356DBEC}
SONVERA_GUID(IID_IOvEventListener, 0x939456E4, 0xEB4C, 0x445C, 0xB0, 0x72, 0x1C, 0x81, 0x93, 0x56, 0xDB, 0xEC);
SONVERA_GUID(IID_OvTimerCallback, 0x2F40867C, 0x656D, 0x4067, 0xA2, 0xC1, 0x0A, 0x49, 0xDF, 0x71, 0x90, 0x9B);
SONVERA_GUID(IID_OvFlagCallback, 0x254F28D9, 0x7E9B, 0x470B, 0xA4, 0xB0, 0xF7, 0x7B, 0xE7, 0xF8, 0xE7, 0xD3);
SONVERA_GUID(IID_OvValueCallback, 0xFF74AB1C, 0x50B7, 0x461E, 0xA7, 0x40, 0x17, 0xFD, 0x0E, 0xFC, 0x7C, 0x84);
SONVERA_GUID(IID_IOvCB_AppInfo, 0x40CD0FE0, 0x9437, 0x4557, 0xA9, 0xC3, 0xF0, 0xC2, 0xCE, 0x59, 0x02, 0x26);

// Every operation names its target by an interface identifier's registry
// text and a method number.
struct IOvOnline : IUnknown {
  virtual HRESULT Invoke(const wchar_t* iid, long method, const OvByteArray* input, long value, IOvOnline* caller) = 0;
  // io holds the input and receives the answer.
  virtual HRESULT InvokeWithResult(const wchar_t* iid, long method, OvByteArray* io, long value,
                                   IOvOnline* caller) = 0;
  virtual HRESULT InvokeReserved(const wchar_t* iid, long x, long flag, long a, long b, long c) = 0;
  virtual HRESULT InvokeValue(const wchar_t* iid, long method, long value, IOvOnline* caller) = 0;

 protected:
  ~IOvOnline() = default;
};

// A call's bytes carried to a worker thread.
class CMemory {
 public:
  void SetData(const void* data, size_t size);
  const BYTE* Data() const { return m_block.data(); }
  size_t Size() const { return m_block.size(); }

 private:
  std::vector<BYTE> m_block;
};

struct IOvEventListener : IUnknown {
  virtual HRESULT OnEvent(CMemory* call) = 0;

 protected:
  ~IOvEventListener() = default;
};

// ---- the program's callback interfaces the server may call ----
struct OvTimerCallback : IUnknown {
  virtual HRESULT GetTimer(int* value) = 0;

 protected:
  ~OvTimerCallback() = default;
};
struct OvFlagCallback : IUnknown {
  virtual HRESULT GetFlag(BYTE* value) = 0;

 protected:
  ~OvFlagCallback() = default;
};
struct OvValueCallback : IUnknown {
  virtual HRESULT GetValue(int* value) = 0;
  virtual HRESULT SetValue(const BYTE* bytes) = 0;

 protected:
  ~OvValueCallback() = default;
};
// IOvZomraCB_GetProductInfo and IOvZomraCB_ApplicationInfo with their
// records are the client library's (OrvelZomra.h).
// One answer buffer of a GetAppInfo request.
struct TOvAppInfoBuffer {
  int size;    // bytes
  void* data;  // zero-filled
};
struct IOvCB_AppInfo : IUnknown {
  // kind 1: one int; 2: one text of 260 bytes; 3: ten texts of 260 bytes.
  virtual HRESULT GetAppInfo(int kind, TOvAppInfoBuffer* buffers, int* count) = 0;

 protected:
  ~IOvCB_AppInfo() = default;
};

// The request record of IOvCB_AppInfo as it crosses: kind, count, integer
// answer, ten texts.
struct TOvAppInfoRequest {
  int kind;
  int count;
  int answer;
  wchar_t texts[10][1024];
};

namespace ovonline {

// The registry text of an identifier ("{XXXXXXXX-...}").
std::wstring IidText(REFIID iid);
// Whether a text names the identifier (a text that does not convert counts
// as the zero identifier).
bool IsIid(const wchar_t* text, REFIID iid);
// S_OK only; any other status, also a positive one, is false.
inline bool VerifyResult(HRESULT status) { return status == S_OK; }

// Creates the server object of a class for the calling thread (one
// reference). Installed by tests; without one, Connect fails with
// REGDB_E_CLASSNOTREG as a missing local server does.
using ServerConnector = std::function<HRESULT(const CLSID& clsid, IUnknown** server)>;
void SetOnlineServerConnector(ServerConnector connector);

// The folder of the program file, with a trailing slash.
std::wstring ProgramFolder();

// Makes the program folder the current folder; the previous one (empty
// when it could not be changed) for LeaveProgramFolder.
std::wstring EnterProgramFolder();
void LeaveProgramFolder(const std::wstring& previous);
// The absolute form of a path (relative to the current folder).
std::wstring GetFullPath(const std::wstring& path);
// Starts a program of the program folder: "./" and ".\" parts are taken
// out of `path` and the program folder is put in front of it; a path that
// then leads out of the program folder (also through a link) or names no
// file is refused (false, ERROR_ACCESS_DENIED or ERROR_FILE_NOT_FOUND).
// `commandLine` is split into the program's arguments by
// CommandLineToArgvW's rules; no shell sees it. The program runs in the
// program folder.
bool StartLocalServerProcess(const std::wstring& path, const std::wstring& commandLine, PROCESS_INFORMATION* info);
// Ends a server started above (bounded) and closes its handles.
void EndLocalServerProcess(PROCESS_INFORMATION* info);
// Nothing runs elevated here: SE_ERR_ACCESSDENIED with ERROR_CANCELLED, as
// a declined elevation prompt answers, and nothing is started.
HINSTANCE RunElevated(const std::wstring& path, const std::wstring& parameters, const std::wstring& folder, int show,
                      ULONG mask);

}  // namespace ovonline

// Settings of the application profile that an installation file may
// override: the override section "orvelzomra-overrides" holds the key
// "section*key" ("section*key(index)" for an index above 0).
class OvIniParser {
 public:
  // The application profile (tests put their own in place). Without a
  // reader, the application object's profile; without one, the defaults.
  struct ProfileAccess {
    std::function<int(const std::wstring& section, const std::wstring& key, int def)> getInt;
    std::function<std::wstring(const std::wstring& section, const std::wstring& key, const std::wstring& def)>
        getString;
    std::function<void(const std::wstring& section, const std::wstring& key, int value)> writeInt;
    std::function<void(const std::wstring& section, const std::wstring& key, const std::wstring& value)> writeString;
  };
  static void SetProfileAccess(ProfileAccess access);

  OvIniParser();
  // Ignored for a path already listed (any case); otherwise whether the
  // file exists is noted with it (with check also by opening it).
  void AddFile(const std::wstring& path, bool atFront, bool check);
  int GetInt(const std::wstring& section, const std::wstring& key, int def, bool writeBack = false,
             long index = 0) const;
  // A default beginning with character 2 is a list split at every
  // character 2: the token at index is the default.
  std::wstring GetString(const std::wstring& section, const std::wstring& key, const std::wstring& def,
                         long index = 0, bool writeBack = false) const;
  size_t FileCount() const { return m_files.size(); }

 private:
  // The first existing file with the key; false when none has it.
  bool FindOverride(const std::wstring& section, const std::wstring& key, std::wstring* value) const;
  std::wstring m_section = L"orvelzomra-overrides";
  std::vector<std::wstring> m_files;
  std::vector<bool> m_exists;
};

class COvListenerBase : public IOvOnline, public OvIniParser, public IOvEventListener {
 public:
  COvListenerBase();
  virtual ~COvListenerBase();
  COvListenerBase(const COvListenerBase&) = delete;
  COvListenerBase& operator=(const COvListenerBase&) = delete;

  HRESULT QueryInterface(REFIID riid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // The relays: the server calling the program.
  HRESULT Invoke(const wchar_t* iid, long method, const OvByteArray* input, long value, IOvOnline* caller) override;
  HRESULT InvokeWithResult(const wchar_t* iid, long method, OvByteArray* io, long value, IOvOnline* caller) override;
  HRESULT InvokeReserved(const wchar_t* iid, long x, long flag, long a, long b, long c) override;
  HRESULT InvokeValue(const wchar_t* iid, long method, long value, IOvOnline* caller) override;
  // Left to the derived class.
  HRESULT OnEvent(CMemory* call) override;

  virtual bool IsKnownInterface(const wchar_t* iid) const;
  // The server's IOvOnline for the calling thread (one reference).
  virtual HRESULT Connect(IUnknown** out);
  // Connects and hands the server the component library's path.
  virtual HRESULT Attach(const wchar_t* iid, long method);
  virtual void ClearHost();
  virtual void SetHost(IUnknown* host);
  virtual bool IsTimerEnabled() const;

  // Up to three attempts, each emptying the connections after a failure.
  bool ConnectWithRetry();
  void ForgetThread();
  int ThreadTimeout() const { return m_threadTimeout; }
  size_t ConnectionCount() const;
  // The class identifier the last Connect asked for (tests).
  static CLSID LastServerClass();

 protected:
  IUnknown* Host() const { return m_host; }
  IOvEventListener* EventListener() { return static_cast<IOvEventListener*>(this); }

 private:
  void EmptyConnections();
  // The server program's start without a connector: the status Connect
  // answers (REGDB_E_CLASSNOTREG when none was started).
  HRESULT StartServerProgram(const CLSID& clsid);
  std::atomic<long> m_refs{1};
  IUnknown* m_host = nullptr;
  int m_threadTimeout = 10;
  bool m_comInitialised = false;
  // Threads connect on their own; the map is locked.
  mutable std::mutex m_mapLock;
  std::map<std::thread::id, IOvOnline*> m_connections;
};

// One call carried to a worker thread while the calling thread pumps its
// messages in slices of the time-out.
class COvEvent {
 public:
  explicit COvEvent(int sliceMs);
  ~COvEvent();
  void SetData(const void* bytes, size_t count);
  void SetTarget(IOvEventListener* listener);
  // first and last message number of the pump (both 0: all).
  void SetMessageRange(UINT first, UINT last) {
    m_first = first;
    m_last = last;
  }
  HRESULT Run();

 private:
  HRESULT EventThreadProc(HANDLE done);
  IOvEventListener* m_target = nullptr;
  CMemory m_memory;
  UINT m_first = 0, m_last = 0;
  int m_slice;
  HRESULT m_result = E_FAIL;
};
