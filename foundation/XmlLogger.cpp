#include "foundation/XmlLogger.h"

#include <cwchar>

#include "platform/crt/Printf.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/system/Time.h"

namespace {

struct Hold {
  CXmlLogger& logger;
  explicit Hold(CXmlLogger& l) : logger(l) { logger.Lock(INFINITE); }
  ~Hold() { logger.Unlock(); }
};

// 30 December 1899 lies 109205 days after 1 January 1601, the FILETIME epoch.
constexpr double kOleEpochDays = 109205.0;
constexpr double kTicksPerDay = 864000000000.0;

}  // namespace

double CXmlLogItem::Now() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  FILETIME ticks{};
  SystemTimeToFileTime(&local, &ticks);
  ULONGLONG value = (static_cast<ULONGLONG>(ticks.dwHighDateTime) << 32) | ticks.dwLowDateTime;
  return static_cast<double>(value) / kTicksPerDay - kOleEpochDays;
}

CXmlLogItem::CXmlLogItem(const wchar_t* text) : m_text(text ? text : L""), m_timeStamp(Now()), m_status(0) {}

IXmlLogNode* CXmlLogItem::Save(IXmlLogNode* parent) const {
  if (!parent) return nullptr;
  IXmlLogNode* element = parent->AppendElement(GetElementName());
  if (!element) return nullptr;
  element->SetAttribute(L"Value", m_text);
  wchar_t stamp[64];
  sonvera::crt::swprintf_win(stamp, 64, L"%f", m_timeStamp);
  element->SetAttribute(L"TimeStamp", stamp);
  return element;
}

bool CXmlLogItem::Load(IXmlLogNode* element) {
  if (!element) return true;
  std::wstring value;
  m_text = element->GetAttribute(L"Value", value) ? value : L"";
  if (element->GetAttribute(L"TimeStamp", value)) {
    wchar_t* end = nullptr;
    double stamp = std::wcstod(value.c_str(), &end);
    if (end != value.c_str()) m_timeStamp = stamp;
  }
  return true;
}

CXmlLogger::CXmlLogger() : m_mutex(CreateMutexW(nullptr, FALSE, nullptr)) {}

CXmlLogger::~CXmlLogger() {
  RemoveAll();
  if (m_mutex) CloseHandle(m_mutex);
}

bool CXmlLogger::Lock(DWORD timeoutMs) {
  if (!m_mutex) return false;
  DWORD result = WaitForSingleObject(m_mutex, timeoutMs);
  return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

void CXmlLogger::Unlock() {
  if (m_mutex) ReleaseMutex(m_mutex);
}

void CXmlLogger::AddHead(CXmlLogItem* item) {
  if (!item) return;
  Hold hold(*this);
  m_items.push_front(item);
}

void CXmlLogger::AddTail(CXmlLogItem* item) {
  if (!item) return;
  Hold hold(*this);
  m_items.push_back(item);
}

void CXmlLogger::AddHead(const wchar_t* text) {
  Hold hold(*this);  // the item forms take the mutex again: it is recursive
  AddHead(new CXmlLogItem(text));
}

void CXmlLogger::AddTail(const wchar_t* text) {
  Hold hold(*this);
  AddTail(new CXmlLogItem(text));
}

void CXmlLogger::RemoveAll() {
  Hold hold(*this);
  while (!m_items.empty()) {
    CXmlLogItem* item = m_items.front();
    m_items.pop_front();
    delete item;
  }
}

IXmlLogNode* CXmlLogger::Save(IXmlLogNode* parent) {
  Hold hold(*this);
  if (!parent) return nullptr;
  IXmlLogNode* element = parent->AppendElement(GetElementName());
  if (!element) return nullptr;
  for (const CXmlLogItem* item : m_items) item->Save(element);
  return element;
}

bool CXmlLogger::Load(IXmlLogNode* element) {
  Hold hold(*this);
  RemoveAll();
  if (!element) return true;
  for (IXmlLogNode* node : element->SelectChildren(L"LogItem")) {
    if (!node || node->GetNodeType() != 1) continue;
    auto* item = new CXmlLogItem;
    item->Load(node);
    m_items.push_back(item);
  }
  return true;
}
