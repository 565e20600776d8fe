#pragma once
// The host of one device plug-in library: COvPExtern loads the library,
// runs the version handshake with COvPAppInfo, holds the plug-in's device
// manager and counts its users. When the last reference goes the library
// is freed as soon as the plug-in agrees ("IOvPCanUnloadNow"); until then
// the object waits in CRemoveDeviceMap and a multimedia timer asks again
// every few seconds. Whatever still waits at program end is freed then.

#include <atomic>
#include <functional>
#include <string>

#include "platform/outside/IOvPU/OvPInterfaces.h"

// The counting base of the program's own plug-in objects: the count starts
// at 1 and one text member.
class COvPInterface {
 public:
  virtual ~COvPInterface() = default;

 protected:
  std::atomic<LONG> m_refCount{1};
  std::wstring m_name;
};

// The program's side of the handshake.
class COvPAppInfo : public IOvPAppInfo, public COvPInterface {
 public:
  COvPAppInfo() { m_name = L"IOvPWMDll"; }
  LONG AddRef() override { return ++m_refCount; }
  LONG Release() override;
  HRESULT QueryInterface(const GUID& id, void** out) override;
  int GetVersion(int* version, const wchar_t** name) override;
};

class COvPExtern : public IOvPDeviceManager {
 public:
  explicit COvPExtern(const wchar_t* libraryPath);
  ~COvPExtern() override;
  COvPExtern(const COvPExtern&) = delete;
  COvPExtern& operator=(const COvPExtern&) = delete;

  void Load();
  // True when no library remains loaded.
  bool TryUnload();

  LONG AddRef() override { return ++m_refCount; }
  LONG Release() override;
  HRESULT QueryInterface(const GUID& id, void** out) override;
  IOvPDeviceEnum* EnumDevices(int fast) override;
  int Reserved1(int a, int b) override;
  int Reserved2() override { return 1; }

  bool IsLoaded() const { return m_module != nullptr; }
  bool HasDeviceManager() const { return m_manager != nullptr; }
  const std::wstring& GetLibraryPath() const { return m_path; }

  // How often a library that refused to unload is asked again (4000 ms;
  // tests shorten it).
  static UINT s_retryPeriodMs;
  // Shows a refusal ("Versionskonflikt ..."): the program installs its
  // message box; without one the text goes to the log. Arguments: the
  // text, its string id and the box's style flags.
  using MessageSink = std::function<void(const wchar_t* text, UINT id, UINT flags)>;
  static void SetMessageSink(MessageSink sink);
  // Objects whose last reference went but whose library still waits.
  static size_t GetWaitingCount();
  // Frees every library still waiting (at program end).
  static void FreeAllWaiting();

 private:
  static void CALLBACK RetryTimer(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
  void Refuse();

  std::atomic<LONG> m_unloadPending{0};
  IOvPDeviceManager* m_manager = nullptr;
  HMODULE m_module = nullptr;
  std::wstring m_path;
  std::atomic<LONG> m_refCount{0};
  std::atomic<UINT> m_timerId{0};
};
