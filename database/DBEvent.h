#pragma once
// Event sinks of watched queries. The server posts a named database event
// when a watched row changes (the dynamic triggers of ReadEventTrigger.h
// and DBView.h, or the library's own triggers and procedures); a sink
// registered for that name on a connection is called when the connection's
// pending events are dispatched (IBPP DispatchEvents, OVDBDispatchEvents) on
// the thread that owns the connection, and tells its receiver: a posted
// window message (CWindowEvent) or IOVDBEventCallback::OnEvent
// (CCallbackEvent).
//
// Each sink keeps its names in an IBPP events object of its own on the
// connection's attachment (one request of the client library per sink), so
// the client's limit of 15 names per request bounds one sink, not the
// connection; dispatching the attachment dispatches them all.
//
// Receivers must neither release the watched query nor end the watch from
// inside OnEvent: the dispatch is still walking the sinks of the attachment.

#include <memory>
#include <string>
#include <vector>

#include "database/OVDBABase.h"
#include "foundation/OvString.h"
#include "platform/ibpp/Ibpp.h"
#include "platform/win32/base/Types.h"

namespace ovdba {

using OvOSAL::OvString;

class CDBAccess;
class IOVDBRead;

// The kinds of change of a watched query, as requested and as reported.
enum TOVDBEventKind : int {
  ovdbevtUnknown = 0,  // an event name without "_INS_", "_UPD_" or "_DEL_"
  ovdbevtInsert = 1,
  ovdbevtUpdate = 2,
  ovdbevtDelete = 4,
  ovdbevtAll = 7,
};

// The window message of the explorer view's file list for its watch.
constexpr UINT OVDB_WM_FILELIST_CHANGED = 1361;

// Implemented by receivers of change events.
class IOVDBEventCallback : public IOVDBABase {
 public:
  // kind: 1 insert, 2 update, 4 delete, 0 unknown; query: the watched query
  // (not counted for the call).
  virtual void OnEvent(int kind, IOVDBRead* query) = 0;  // 3
};

class CDBEvent : public IBPP::EventInterface {
 public:
  CDBEvent() = default;
  // Registered on a connection: removes every registration of the sink
  // from the connection's attachment (under the retry rule; logged at
  // level 2 when given up) and releases the connection.
  ~CDBEvent() override;
  CDBEvent(const CDBEvent&) = delete;
  CDBEvent& operator=(const CDBEvent&) = delete;

  // Takes a reference to the connection (releasing one it held), defines
  // the event name with this sink on the connection's attachment and sets
  // the registered flag. Raises the client library's exception when the
  // name cannot be defined (no attachment, name too long, no server answer).
  virtual void Register(const OvString& eventName, CDBAccess* connection);

  // Registers the names again on the connection's present attachment (the
  // one they were registered on is gone); raises as Register does.
  void RegisterAgain();

  // Lets go of every registration made so far without asking the server
  // (their attachment was lost): a registration that is repeated on the
  // next attachment starts from nothing.
  void DropRegistrations();

  bool IsRegistered() const { return m_bRegistered; }
  CDBAccess* GetConnection() const { return m_pConnection; }
  // The names registered so far, in registration order.
  const std::vector<std::string>& GetEventNames() const { return m_names; }

  // 1 when the name contains "_INS_", else 2 for "_UPD_", else 4 for
  // "_DEL_", else 0.
  static int KindOfEventName(const std::string& eventName);

 protected:
  // Drops the registrations (no retry); for the destructor and re-use.
  void RemoveRegistrations();

  bool m_bRegistered = false;
  CDBAccess* m_pConnection = nullptr;  // counted
  IBPP::Events m_events;
  std::vector<std::string> m_names;
};

// Held by counted pointers; the query's event list holds the lasting one.
using TDBEventPtr = std::shared_ptr<CDBEvent>;

// Posts (never sends) message number `message` to the window: wParam the
// kind of the event, lParam the parameter (the watched query). Nothing
// happens without window or with message number 0.
class CWindowEvent : public CDBEvent {
 public:
  CWindowEvent(HWND window, UINT message, LPARAM parameter)
      : m_hWindow(window), m_nMessage(message), m_lParameter(parameter) {}
  void ibppEventHandler(IBPP::IDatabase* database, const std::string& eventName, int count) override;

  HWND GetWindow() const { return m_hWindow; }
  UINT GetMessageNumber() const { return m_nMessage; }
  LPARAM GetParameter() const { return m_lParameter; }

 protected:
  CWindowEvent() = default;
  void SetTarget(HWND window, UINT message, LPARAM parameter) {
    m_hWindow = window;
    m_nMessage = message;
    m_lParameter = parameter;
  }

  HWND m_hWindow = nullptr;
  UINT m_nMessage = 0;
  LPARAM m_lParameter = 0;
};

// Calls IOVDBEventCallback::OnEvent(kind, query); nothing without callback.
class CCallbackEvent : public CDBEvent {
 public:
  // Takes a reference to the callback; the query is not counted.
  CCallbackEvent(IOVDBEventCallback* callback, IOVDBRead* query);
  ~CCallbackEvent() override;
  void ibppEventHandler(IBPP::IDatabase* database, const std::string& eventName, int count) override;

  IOVDBEventCallback* GetCallback() const { return m_pCallback; }

 private:
  IOVDBEventCallback* m_pCallback = nullptr;  // counted
  IOVDBRead* m_pQuery = nullptr;
};

}  // namespace ovdba
