#include "database/DBEvent.h"

#include "database/DBAccess.h"
#include "database/EngineLog.h"
#include "database/Errors.h"
#include "platform/win32/user/Messages.h"

namespace ovdba {

// ---- CDBEvent ---------------------------------------------------------------------

CDBEvent::~CDBEvent() {
  if (m_bRegistered && m_pConnection != nullptr) {
    if (m_pConnection->IsAttached()) {
      CErrorStatus status;
      const HRESULT result = RunWithRetry(m_pConnection, status, [&]() -> HRESULT {
        RemoveRegistrations();
        return 0;
      });
      if (result != 0) CLogEntry(2) << L"CDBEvent::~CDBEvent could not call RemoveEvent";
    } else {
      // Without an attachment the server forgot the requests already.
      try {
        RemoveRegistrations();
      } catch (const IBPP::Exception&) {
      }
    }
  }
  m_events.clear();
  if (m_pConnection != nullptr) m_pConnection->Release();
}

void CDBEvent::RemoveRegistrations() {
  if (m_events) m_events->Clear();
  m_names.clear();
  m_bRegistered = false;
}

void CDBEvent::Register(const OvString& eventName, CDBAccess* connection) {
  if (connection != m_pConnection) {
    // A new connection: what was registered on the old one goes.
    if (m_events) {
      m_events->Clear();
      m_events.clear();
    }
    m_names.clear();
    if (connection != nullptr) connection->AddRef();
    if (m_pConnection != nullptr) m_pConnection->Release();
    m_pConnection = connection;
  }
  if (m_pConnection == nullptr) throw IBPP::LogicException("CDBEvent::Register", "No connection");
  const std::string name = ToUtf8(eventName);
  if (!m_events) m_events = IBPP::EventsFactory(m_pConnection->GetDatabase());
  m_events->Add(name, this);
  m_names.push_back(name);
  m_bRegistered = true;
}

void CDBEvent::DropRegistrations() {
  if (m_events) {
    try {
      m_events->Clear();
    } catch (const IBPP::Exception&) {
    }
    m_events.clear();
  }
  m_names.clear();
  m_bRegistered = false;
}

void CDBEvent::RegisterAgain() {
  if (!m_bRegistered || m_pConnection == nullptr) return;
  std::vector<std::string> names;
  names.swap(m_names);
  if (m_events) {
    // The requests of the old attachment ended with it.
    try {
      m_events->Clear();
    } catch (const IBPP::Exception&) {
    }
    m_events.clear();
  }
  m_bRegistered = false;
  m_events = IBPP::EventsFactory(m_pConnection->GetDatabase());
  for (const std::string& name : names) {
    m_events->Add(name, this);
    m_names.push_back(name);
    m_bRegistered = true;
  }
}

int CDBEvent::KindOfEventName(const std::string& eventName) {
  if (eventName.find("_INS_") != std::string::npos) return ovdbevtInsert;
  if (eventName.find("_UPD_") != std::string::npos) return ovdbevtUpdate;
  if (eventName.find("_DEL_") != std::string::npos) return ovdbevtDelete;
  return ovdbevtUnknown;
}

// ---- CWindowEvent -----------------------------------------------------------------

void CWindowEvent::ibppEventHandler(IBPP::IDatabase* /*database*/, const std::string& eventName, int /*count*/) {
  if (m_hWindow == nullptr || m_nMessage == 0) return;
  // Posted, not sent: the receiver's thread handles it from its queue, and
  // a window that is gone costs nothing.
  PostMessageW(m_hWindow, m_nMessage, static_cast<WPARAM>(KindOfEventName(eventName)), m_lParameter);
}

// ---- CCallbackEvent ---------------------------------------------------------------

CCallbackEvent::CCallbackEvent(IOVDBEventCallback* callback, IOVDBRead* query)
    : m_pCallback(callback), m_pQuery(query) {
  if (m_pCallback != nullptr) m_pCallback->AddRef();
}

CCallbackEvent::~CCallbackEvent() {
  if (m_pCallback != nullptr) m_pCallback->Release();
}

void CCallbackEvent::ibppEventHandler(IBPP::IDatabase* /*database*/, const std::string& eventName, int /*count*/) {
  if (m_pCallback == nullptr) return;
  m_pCallback->OnEvent(KindOfEventName(eventName), m_pQuery);
}

}  // namespace ovdba
