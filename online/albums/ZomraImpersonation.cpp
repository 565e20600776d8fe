/*
 * Answers the client library's callbacks from one process-wide object and keeps the list of
 * services the library offers. LoadServiceList runs an action on the library with this object as
 * the callback, the list comes in through SetServiceList, and the choice saved in the user's ini
 * file is then selected again. Resetting the list saves the current choice first, so the order of
 * these steps matters. Progress reports go to a registered window, whose answer can cancel the
 * transfer. The menu functions at the end build on the same object and its list.
 */
#include "online/albums/ZomraImpersonation.h"

#include <atomic>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "online/albums/ZomraAccounts.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/SystemMetrics.h"

namespace {

// Stops at the terminator or at the capacity, so a field filled to its last unit is not read past
// its end.
std::wstring TextOf(const char16_t* field, size_t capacity) {
  size_t n = 0;
  while (n < capacity && field[n] != 0) ++n;
  return sonvera::win32::Utf16ToWide(std::u16string_view(field, n));
}

// The client instance's own interface: what CreateZomraInstanceW hands out
// is the instance, and its IUnknown is that interface (one reference).
IOvZomra_Instance* InstanceOf(IUnknown* holder) {
  void* asked = nullptr;
  if (holder == nullptr || holder->QueryInterface(IID_IUnknown, &asked) < 0 || asked == nullptr) return nullptr;
  // The cast from void* is right only for a holder that came from the library's own creation call.
  // The holder keeps its own reference, so the caller releases both.
  return static_cast<IOvZomra_Instance*>(asked);
}

}  // namespace

CZomraImpersonation& CZomraImpersonation::Get() {
  static CZomraImpersonation object;
  return object;
}

// The object from Get is a static, and no reference is counted here. Each interface is a base of
// its own, so the cast must name the one asked for: it picks the matching part of the object.
// IUnknown is answered with the same pointer as the impersonation interface each time, as COM
// identity demands.
HRESULT CZomraImpersonation::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IOvZomraCB_Impersonation || iid == IID_IUnknown) {
    *out = static_cast<IOvZomraCB_Impersonation*>(this);
    return S_OK;
  }
  if (iid == IID_IOvZomraCB_SyncInfo) {
    *out = static_cast<IOvZomraCB_SyncInfo*>(this);
    return S_OK;
  }
  if (iid == IID_IOvZomraCB_GetIESize) {
    *out = static_cast<IOvZomraCB_GetIESize*>(this);
    return S_OK;
  }
  if (iid == IID_IOvZomraCB_GetProductInfo) {
    *out = static_cast<IOvZomraCB_GetProductInfo*>(this);
    return S_OK;
  }
  if (iid == IID_IOvZomraCB_GetDesiredLanguage) {
    *out = static_cast<IOvZomraCB_GetDesiredLanguage*>(this);
    return S_OK;
  }
  if (iid == IID_IOvZomraCB_SelectResource) {
    *out = static_cast<IOvZomraCB_SelectResource*>(this);
    return S_OK;
  }
  if (iid == IID_IOvZomraCB_TessardDownload) {
    *out = static_cast<IOvZomraCB_TessardDownload*>(this);
    return S_OK;
  }
  if (iid == IID_IOvZomraCB_ApplicationInfo) {
    *out = static_cast<IOvZomraCB_ApplicationInfo*>(this);
    return S_OK;
  }
  if (iid == IID_IOvZomraCB_ActionStatusInfo) {
    *out = static_cast<IOvZomraCB_ActionStatusInfo*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// Copies the library's list and chooses an entry. On false, m_nStatus holds the reason. A list
// already held is not replaced; it has to be reset first.
bool CZomraImpersonation::TakeList(const TZomraService* list, LONG count) {
  m_nStatus = eOk;
  if (!m_bLoadingAllowed || !m_services.empty()) {
    m_nStatus = eLoadingRefused;
    return false;
  }
  if (count <= 0 || list == nullptr) {
    m_nStatus = eEmptyList;
    return false;
  }
  if (count >= 4161791) {
    // Loading stays refused after such a count until ResetServiceList allows it again.
    m_bLoadingAllowed = false;
    m_nStatus = eNoMemory;
    return false;
  }
  // The entries start zeroed, so a record that states a smaller size leaves its remaining fields
  // zero. A size of 0 or below copies nothing and gives a blank entry.
  m_services.assign(static_cast<size_t>(count), TZomraService{});
  for (LONG i = 0; i < count; ++i) {
    // An entry takes over no more than the record holds, whatever its size says.
    const size_t bytes = std::min<size_t>(static_cast<size_t>(std::max<int32_t>(list[i].size, 0)),
                                          sizeof(TZomraService));
    std::memcpy(&m_services[static_cast<size_t>(i)], &list[i], bytes);
    m_services[static_cast<size_t>(i)].reserved = 0;
    // The copied texts may fill their fields completely; the last unit is forced to a terminator
    // for both.
    m_services[static_cast<size_t>(i)].name[255] = 0;
    m_services[static_cast<size_t>(i)].displayText[255] = 0;
  }
  const std::wstring wanted = m_strPreferred.empty() ? std::wstring(L"orvel") : m_strPreferred;
  // The first entry stands when no name matches. The comparison is exact, including case.
  m_nSelected = 0;
  for (size_t i = 0; i < m_services.size(); ++i) {
    if (TextOf(m_services[i].name, 256) == wanted) {
      m_nSelected = static_cast<int>(i);
      break;
    }
  }
  return true;
}

HRESULT CZomraImpersonation::SetServiceList(const TZomraService* list, LONG count) {
  // Must come before TakeList, which refuses while a list is held. It also writes the outgoing
  // choice to the ini file and lifts the block left by an oversized count.
  ResetServiceList();
  m_nCursor = 0;
  const bool taken = TakeList(list, count);
  return taken || m_nStatus == eLoadingRefused ? S_OK : E_NOTIMPL;
}

// Falls back to the default name when no list is held or the selection lies outside it, so the
// result is usable before any list was loaded.
std::wstring CZomraImpersonation::GetServiceName() const {
  if (m_nSelected >= 0 && static_cast<size_t>(m_nSelected) < m_services.size())
    return TextOf(m_services[static_cast<size_t>(m_nSelected)].name, 256);
  return L"orvel";
}

HRESULT CZomraImpersonation::GetServiceName(LPWSTR buffer, LONG capacity) {
  if (buffer == nullptr || capacity <= 0) return E_POINTER;
  const std::wstring name = GetServiceName();
  // The capacity includes the terminator: "orvel" into a buffer of 4 copies min(5, 3) = 3
  // characters and gives "orv".
  const size_t n = std::min(name.size(), static_cast<size_t>(capacity - 1));
  std::copy_n(name.data(), n, buffer);
  buffer[n] = 0;
  buffer[capacity - 1] = 0;
  return S_OK;
}

namespace {

// Atomic because reports can arrive on a thread other than the one that registered the window.
std::atomic<HWND> g_progressWindow{nullptr};
std::atomic<DWORD> g_progressThread{0};
std::atomic<bool> g_cancel{false};

}  // namespace

void CZomraImpersonation::SetProgressWindow(HWND window) {
  // The thread is stored before the window, so a report that sees the new window also sees its
  // thread. Call this on the thread that makes the library calls, since only its reports are
  // shown. A null window stores thread 0, which matches no running thread.
  g_progressThread = window != nullptr ? ::GetCurrentThreadId() : 0;
  g_progressWindow = window;
  g_cancel = false;
}

bool CZomraImpersonation::IsCancelRequested() { return g_cancel.load(); }

void CZomraImpersonation::ClearCancel() { g_cancel = false; }

HRESULT CZomraImpersonation::ReportProgress(LONG percent, LONG /*unused*/) {
  HWND window = g_progressWindow.load();
  // Reports from other threads, or without a window, answer S_OK so that their transfers go on.
  // They neither move the progress bar nor take its cancel for themselves.
  if (window == nullptr || g_progressThread.load() != ::GetCurrentThreadId()) return S_OK;
  // Only the low byte is sent: 100 stays 100, while 256 would arrive as 0.
  const LRESULT answer = ::SendMessageW(window, 0x8066, 3, static_cast<LPARAM>(percent & 0xFF));
  if (answer == 0) return S_OK;
  // The library gets the window's answer as its result. The flag outlasts the call, until
  // ClearCancel or the next SetProgressWindow, so the caller can tell a cancel from another
  // failure.
  g_cancel = true;
  return static_cast<HRESULT>(answer);
}

// Answers the index of the selected entry, or -1 with the reason in m_nStatus. Either text may be
// left out with null; on -1 both stay untouched.
int CZomraImpersonation::GetSelectedService(std::wstring* displayText, std::wstring* name) {
  if (m_services.empty()) {
    m_nStatus = eNoList;
    return -1;
  }
  if (m_nSelected < 0 || static_cast<size_t>(m_nSelected) >= m_services.size()) {
    m_nStatus = eOutOfRange;
    return -1;
  }
  const TZomraService& s = m_services[static_cast<size_t>(m_nSelected)];
  if (displayText != nullptr) *displayText = TextOf(s.displayText, 256);
  if (name != nullptr) *name = TextOf(s.name, 256);
  return m_nSelected;
}

void CZomraImpersonation::ResetServiceList() {
  // First, because saving needs the list and the selection that the next lines clear.
  SaveServiceSelection();
  m_services.clear();
  m_nSelected = -1;
  m_nCursor = 0;
  m_bLoadingAllowed = true;
  m_nStatus = eOk;
}

void CZomraImpersonation::SaveServiceSelection() {
  // Without a list nothing is written, so the first load of a run does not overwrite the saved
  // choice with an empty name before LoadServiceList has read it.
  if (!m_bLoadingAllowed || m_services.empty()) return;
  std::wstring name;
  if (m_nSelected >= 0 && static_cast<size_t>(m_nSelected) < m_services.size())
    name = TextOf(m_services[static_cast<size_t>(m_nSelected)].name, 256);
  if (OvConfigurationManager* config = OvConfigurationManager::GetInstance()) {
    COVIniFile ini = config->OpenUserProgramIni();
    ini.WriteString(L"Options", L"MultiZomraSelect", name.c_str());
    ini.Save();
  }
  // Saving also gives up the list, after which LoadServiceList may fetch a new one.
  m_services.clear();
  m_nSelected = -1;
  m_nCursor = 0;
}

int CZomraImpersonation::FirstService(std::wstring* name) {
  m_nStatus = eOk;
  if (m_services.empty()) {
    m_nStatus = eNoList;
    return -1;
  }
  // Rewinds the cursor that NextService shares, so two walks through the list cannot be
  // interleaved.
  m_nCursor = 0;
  return NextService(nullptr, name);
}

int CZomraImpersonation::NextService(std::wstring* displayText, std::wstring* name) {
  if (m_services.empty()) {
    m_nStatus = eNoList;
    return -1;
  }
  if (m_nCursor < 0 || static_cast<size_t>(m_nCursor) >= m_services.size()) {
    m_nStatus = eOutOfRange;
    return -1;
  }
  const TZomraService& s = m_services[static_cast<size_t>(m_nCursor)];
  if (displayText != nullptr) *displayText = TextOf(s.displayText, 256);
  if (name != nullptr) *name = TextOf(s.name, 256);
  // Answers the entry's index and moves on. With two services the calls give 0, 1 and then -1 with
  // eOutOfRange, which ends a loop.
  return m_nCursor++;
}

bool CZomraImpersonation::LoadServiceList(const wchar_t* preferred) {
  m_nStatus = eOk;
  if (!m_bLoadingAllowed || !m_services.empty()) {
    m_nStatus = eLoadingRefused;
    return false;
  }
  // Cut to 255 characters, as a service name has 256 units with its terminator. Null keeps the
  // name of an earlier call.
  if (preferred != nullptr) m_strPreferred = std::wstring(preferred).substr(0, 255);
  IUnknown* holder = nullptr;
  if (!LoadZomraClientInstance(&holder) || holder == nullptr) {
    m_nStatus = eLibraryFailed;
    return false;
  }
  IOvZomra_Instance* instance = InstanceOf(holder);
  HRESULT hr = instance != nullptr ? S_OK : E_NOINTERFACE;
  if (hr >= 0 && instance != nullptr) {
    // SetServiceList is expected to be called back during this action; the check of m_services
    // below relies on it.
    hr = instance->RunAction(static_cast<IOvZomraCB_Impersonation*>(this), 0, 16);
    instance->Release();
  } else {
    hr = E_NOINTERFACE;
  }
  holder->Release();
  if (hr != S_OK) {
    // A reason already set during the action, such as eEmptyList, is more exact and is kept.
    if (m_nStatus == eOk) m_nStatus = eLibraryFailed;
    return false;
  }
  if (m_services.empty()) return false;
  // The saved choice is read only now, since it can be matched only against a loaded list. It
  // takes precedence over the preferred name that TakeList used.
  std::wstring saved;
  if (OvConfigurationManager* config = OvConfigurationManager::GetInstance()) {
    COVIniFile ini = config->OpenUserProgramIni();
    saved = static_cast<const wchar_t*>(ini.GetStringOv(L"Options", L"MultiZomraSelect", L""));
  }
  std::wstring name;
  // When no entry has the saved name, the walk runs to the end, leaves eOutOfRange as the status
  // and keeps the selection TakeList made. The load still answers true.
  for (int index = FirstService(&name); index >= 0; index = NextService(nullptr, &name)) {
    if (name == saved) {
      m_nSelected = index;
      break;
    }
  }
  return true;
}

namespace {
std::wstring (*g_productPathSource)() = nullptr;

// A text into a UTF-16 field of a packed record (Bytes its size, at
// offset) with its terminator; false (the field empty) when it does not fit.
template <size_t Bytes>
bool PutText(void* record, size_t offset, const std::wstring& text) {
  return WritePackedText<Bytes>(record, offset, sonvera::win32::WideToUtf16(text));
}
}  // namespace

void CZomraImpersonation::SetProductPathSource(std::wstring (*source)()) { g_productPathSource = source; }

namespace {
CZomraImpersonation::SConfigCopySource g_configCopySource;

// The source counts only when complete, so later code can call any of the four functions without
// testing each.
bool HasConfigCopySource() {
  return g_configCopySource.add != nullptr && g_configCopySource.path != nullptr &&
         g_configCopySource.import != nullptr && g_configCopySource.refresh != nullptr;
}
}  // namespace

void CZomraImpersonation::SetConfigCopySource(const SConfigCopySource& source) {
  g_configCopySource = source;
  // A copy of an earlier source is not one of the new source's.
  Get().m_nConfigCopy = -1;
}

HRESULT CZomraImpersonation::GetProductPath(TZomraProductInfo* info) {
  if (info == nullptr) return E_POINTER;
  // Without a source the record stays as it came, and the call still succeeds.
  if (g_productPathSource == nullptr) return S_OK;
  std::wstring text = g_productPathSource();
  const std::u16string units = sonvera::win32::WideToUtf16(text);
  // At most 127 UTF-16 units plus the terminator are written; a longer path is cut here, unlike
  // the texts of the two records below.
  const size_t n = std::min<size_t>(units.size(), 127);
  std::copy_n(units.data(), n, info->productPath);
  info->productPath[n] = u'\0';
  return S_OK;
}

HRESULT CZomraImpersonation::GetSettingsDownload(TZomraSettingsDownload* download) {
  if (download == nullptr) return E_POINTER;
  std::wstring link;
  if (OvConfigurationManager* config = OvConfigurationManager::GetInstance()) {
    COVIniFile ini = config->OpenUserProgramIni();
    link = static_cast<const wchar_t*>(ini.GetStringOv(L"Web", L"ServicesSettingLink", L""));
  }
  if (link.empty()) return E_FAIL;
  wchar_t temp[MAX_PATH] = L"";
  std::wstring local = ::GetTempPathW(MAX_PATH, temp) != 0 ? temp : L"";
  // Adds a separator only when one is missing. If Windows names no temporary folder, the bare file
  // name remains.
  if (!local.empty() && local.back() != L'\\' && local.back() != L'/') local += L'\\';
  local += L"_zomra.ini";
  // Texts that do not fit are refused whole rather than cut.
  TZomraSettingsDownload filled = *download;
  // The work is done on a copy, so a text that does not fit leaves the caller's record unchanged.
  // Fields not set here keep the caller's values.
  filled.zero = 0;
  using Record = TZomraSettingsDownload;
  if (!PutText<sizeof(Record::link)>(&filled, offsetof(Record, link), link) ||
      !PutText<sizeof(Record::localFile)>(&filled, offsetof(Record, localFile), local) ||
      !PutText<sizeof(Record::defaultExtension)>(&filled, offsetof(Record, defaultExtension), L"ini") ||
      !PutText<sizeof(Record::filePattern)>(&filled, offsetof(Record, filePattern), L"*.ini") ||
      !PutText<sizeof(Record::fileFilter)>(&filled, offsetof(Record, fileFilter),
                                           L"ORVEL Setting (*.ini)|*.ini|All Files (*.*)|*.*||"))
    return E_FAIL;
  // The notification does nothing and its context is this object; both are
  // 32-bit fields of the record, which cannot hold a pointer here.
  filled.notify = 0;
  filled.context = 0;
  *download = filled;
  return S_OK;
}

HRESULT CZomraImpersonation::GetApplicationInfo(TZomraApplicationInfo* info) {
  if (info == nullptr) return E_POINTER;
  std::wstring folder;
  if (OvConfigurationManager* config = OvConfigurationManager::GetInstance())
    folder = static_cast<const wchar_t*>(config->GetCommonConfigDir());
  info->size = static_cast<int32_t>(sizeof(TZomraApplicationInfo));
  using Record = TZomraApplicationInfo;
  // The results are ignored on purpose of the call's contract: a folder that is too long, or no
  // configuration at all, gives empty fields and still S_OK.
  PutText<sizeof(Record::configFolder)>(info, offsetof(Record, configFolder), folder);
  PutText<sizeof(Record::configFolder2)>(info, offsetof(Record, configFolder2), folder);
  PutText<sizeof(Record::configFolder3)>(info, offsetof(Record, configFolder3), folder);
  std::wstring copy;
  if (HasConfigCopySource()) {
    // The first request makes the copy and keeps its index; later ones only ask for its path. A
    // negative index is not kept, so a failed attempt is repeated at the next request.
    if (m_nConfigCopy < 0) {
      const int index = g_configCopySource.add(copy);
      if (index >= 0)
        m_nConfigCopy = index;
      else
        copy.clear();
    } else if (!g_configCopySource.path(m_nConfigCopy, copy)) {
      copy.clear();
    }
  }
  // A path that does not fit leaves the block empty rather than cut.
  PutText<sizeof(Record::externalConfigCopy)>(info, offsetof(Record, externalConfigCopy), copy);
  return S_OK;
}

bool CZomraImpersonation::ConfigureService(bool flag) {
  IUnknown* holder = nullptr;
  if (!LoadZomraClientInstance(&holder) || holder == nullptr) return false;
  IOvZomra_Instance* instance = InstanceOf(holder);
  HRESULT hr = instance != nullptr ? S_OK : E_NOINTERFACE;
  if (hr >= 0 && instance != nullptr) {
    hr = instance->RunAction(static_cast<IOvZomraCB_Impersonation*>(this), 5, flag ? 1 : 0);
    instance->Release();
  }
  holder->Release();
  // Done even when the action failed. An index exists only after GetApplicationInfo has handed out
  // a copy; otherwise there is nothing to take over.
  if (m_nConfigCopy >= 0 && HasConfigCopySource()) {
    // The library's settings dialog may have written into the copy: taken
    // over, then the copy is written anew for the library's next use.
    g_configCopySource.import(m_nConfigCopy);
    g_configCopySource.refresh(m_nConfigCopy);
  }
  // Only S_OK counts as success; another non-negative result such as S_FALSE answers false.
  return hr == S_OK;
}

HRESULT CZomraImpersonation::GetBrowserSize(int* width, int* height) {
  // The client area of a full-screen window on the primary monitor, in pixels. Either pointer may
  // be null.
  if (width != nullptr) *width = ::GetSystemMetrics(SM_CXFULLSCREEN);
  if (height != nullptr) *height = ::GetSystemMetrics(SM_CYFULLSCREEN);
  return S_OK;
}

SOnlineAlbumMenu GetOnlineAlbumMenu(bool setUp) {
  // Kept between calls, so that building the menu does not load the library each time. Only the
  // first call or setUp asks again.
  static bool setUpDone = false;
  static bool offered = false;
  static std::wstring caption;
  CZomraImpersonation& object = CZomraImpersonation::Get();
  if (setUp || !setUpDone) {
    setUpDone = true;
    caption.clear();
    IUnknown* client = nullptr;
    offered = LoadZomraClientInstance(&client);
    if (offered) {
      // Only whether the library loads matters here; the calls below fetch their own instance.
      client->Release();
      // The providers the library offers, with the user's last choice; a
      // held list answers eLoadingRefused and stays.
      object.LoadServiceList(nullptr);
      std::wstring second;
      // On failure the caption stays empty, and the selected service's text takes its place below.
      GetOnlineMenuCaption(caption, second);
    }
  }
  SOnlineAlbumMenu menu;
  menu.offered = offered;
  if (!offered) return menu;
  menu.title = caption;
  // Looked up at each call rather than kept, so the title follows a changed selection. Without a
  // list it stays empty.
  if (menu.title.empty()) object.GetSelectedService(&menu.title, nullptr);
  return menu;
}

// Both texts are written only on success; on false they keep what the caller had in them.
bool GetOnlineMenuCaption(std::wstring& caption, std::wstring& second) {
  IUnknown* instance = nullptr;
  if (!LoadZomraClientInstance(&instance)) return false;
  IOvZomra_MenuInfo* menu = nullptr;
  bool result = false;
  if (instance->QueryInterface(IID_IOvZomra_MenuInfo, reinterpret_cast<void**>(&menu)) >= 0 && menu != nullptr) {
    TZomraMenuCaption record;
    std::memset(&record, 0, sizeof(record));
    if (menu->GetMenuCaption(&record) == 0) {
      // Terminators are forced, as the library may fill both fields to the last unit.
      record.caption[255] = 0;
      record.second[255] = 0;
      caption = TextOf(record.caption, 256);
      second = TextOf(record.second, 256);
      result = true;
    }
    menu->Release();
  }
  instance->Release();
  return result;
}
