#include "online/albums/ZomraImpersonation.h"

#include <atomic>

#include <algorithm>
#include <cstring>

#include "online/albums/ZomraAccounts.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/user/Messages.h"

namespace {

std::wstring TextOf(const char16_t* field, size_t capacity) {
  size_t n = 0;
  while (n < capacity && field[n] != 0) ++n;
  return sonvera::win32::Utf16ToWide(std::u16string_view(field, n));
}

}  // namespace

CZomraImpersonation& CZomraImpersonation::Get() {
  static CZomraImpersonation object;
  return object;
}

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
  *out = nullptr;
  return E_NOINTERFACE;
}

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
    m_bLoadingAllowed = false;
    m_nStatus = eNoMemory;
    return false;
  }
  m_services.assign(static_cast<size_t>(count), TZomraService{});
  for (LONG i = 0; i < count; ++i) {
    // An entry takes over no more than the record holds, whatever its size says.
    const size_t bytes = std::min<size_t>(static_cast<size_t>(std::max<int32_t>(list[i].size, 0)),
                                          sizeof(TZomraService));
    std::memcpy(&m_services[static_cast<size_t>(i)], &list[i], bytes);
    m_services[static_cast<size_t>(i)].reserved = 0;
    m_services[static_cast<size_t>(i)].name[255] = 0;
    m_services[static_cast<size_t>(i)].displayText[255] = 0;
  }
  const std::wstring wanted = m_strPreferred.empty() ? std::wstring(L"orvel") : m_strPreferred;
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
  ResetServiceList();
  const bool taken = TakeList(list, count);
  return taken || m_nStatus == eLoadingRefused ? S_OK : E_NOTIMPL;
}

std::wstring CZomraImpersonation::GetServiceName() const {
  if (m_nSelected >= 0 && static_cast<size_t>(m_nSelected) < m_services.size())
    return TextOf(m_services[static_cast<size_t>(m_nSelected)].name, 256);
  return L"orvel";
}

HRESULT CZomraImpersonation::GetServiceName(LPWSTR buffer, LONG capacity) {
  if (buffer == nullptr || capacity <= 0) return E_POINTER;
  const std::wstring name = GetServiceName();
  const size_t n = std::min(name.size(), static_cast<size_t>(capacity - 1));
  std::copy_n(name.data(), n, buffer);
  buffer[n] = 0;
  buffer[capacity - 1] = 0;
  return S_OK;
}

namespace {

std::atomic<HWND> g_progressWindow{nullptr};
std::atomic<DWORD> g_progressThread{0};
std::atomic<bool> g_cancel{false};

}  // namespace

void CZomraImpersonation::SetProgressWindow(HWND window) {
  g_progressThread = window != nullptr ? ::GetCurrentThreadId() : 0;
  g_progressWindow = window;
  g_cancel = false;
}

bool CZomraImpersonation::IsCancelRequested() { return g_cancel.load(); }

void CZomraImpersonation::ClearCancel() { g_cancel = false; }

HRESULT CZomraImpersonation::ReportProgress(LONG percent, LONG /*unused*/) {
  HWND window = g_progressWindow.load();
  if (window == nullptr || g_progressThread.load() != ::GetCurrentThreadId()) return S_OK;
  const LRESULT answer = ::SendMessageW(window, 0x8066, 3, static_cast<LPARAM>(percent & 0xFF));
  if (answer == 0) return S_OK;
  g_cancel = true;
  return static_cast<HRESULT>(answer);
}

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
  m_services.clear();
  m_nSelected = -1;
  m_bLoadingAllowed = true;
  m_nStatus = eOk;
}

bool GetOnlineMenuCaption(std::wstring& caption, std::wstring& second) {
  IUnknown* instance = nullptr;
  if (!LoadZomraClientInstance(&instance)) return false;
  IOvZomra_MenuInfo* menu = nullptr;
  bool result = false;
  if (instance->QueryInterface(IID_IOvZomra_MenuInfo, reinterpret_cast<void**>(&menu)) >= 0 && menu != nullptr) {
    TZomraMenuCaption record;
    std::memset(&record, 0, sizeof(record));
    if (menu->GetMenuCaption(&record) == 0) {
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
