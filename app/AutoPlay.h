#pragma once
// The AutoPlay handler: the program's entries in the system's AutoPlay
// dialog (blank discs, music, audio CDs, mixed content, media players) and
// the cancelling of AutoPlay while the program is in front.
//
// This system has no AutoPlay service of that kind: IsAutoPlaySupported is
// false, every registration refuses with E_FAIL and logs one line, and
// AllowAutoPlay lets the system go on. The event and handler tables and
// their look-ups are the program's own and answer as everywhere.

#include "platform/win32/base/Types.h"

struct AutoPlayEvent {
  int id;
  const wchar_t* name;
  bool deviceEvent;
  DWORD contentMask;
};

struct AutoPlayHandler {
  int eventId;
  const wchar_t* name;
  const wchar_t* verb;  // null for the device handler
  UINT actionText;      // string resource
};

// The 11 events and the 6 handlers, in table order.
const AutoPlayEvent* GetAutoPlayEvents(int* count);
const AutoPlayHandler* GetAutoPlayHandlers(int* count);

bool IsAutoPlaySupported();
// The event row with that id, or null.
const AutoPlayEvent* FindAutoPlayEvent(int id);
// The event of the first handler (in table order) whose event's content
// mask shares a bit with `contentType`, or null.
const AutoPlayEvent* FindAutoPlayContentHandler(DWORD contentType);

HRESULT RegisterAutoPlayClass();
HRESULT UnregisterAutoPlayClass();
HRESULT RegisterAutoPlayHandlers();
HRESULT UnregisterAutoPlayHandlers();
HRESULT RegisterAutoPlayClassObject();
HRESULT ResumeAutoPlayClassObject();
void RevokeAutoPlay();

// The start-up's registration ("Register autostart services"; false when
// AutoPlay is not available), the "register" switch's and the "unregister"
// switch's.
bool RegisterAutoPlayAtStartup();
void RegisterAutoPlayForInstallation();
void UnregisterAutoPlayForInstallation();

// The notification message to the main window: 0 until a registration set
// it (1380).
UINT GetAutoPlayNotificationMessage();

// The COM object's answers, without the COM layer this system lacks.
class CAutoPlay {
 public:
  virtual ~CAutoPlay() = default;
  // S_OK lets AutoPlay go on, S_FALSE cancels it (after telling the main
  // window); E_FAIL where AutoPlay is not supported.
  virtual HRESULT AllowAutoPlay(const wchar_t* path, DWORD contentType, const wchar_t* label, DWORD serialNumber);
  virtual HRESULT HandleEvent(const wchar_t* deviceId, const wchar_t* altDeviceId, const wchar_t* eventType);
};
