#pragma once
// The DirectSound output and capture devices of the machine, the device
// chosen for each of the two play units (kept in the application's
// profile), and the message boxes for DirectSound failures.

#include <string>

#include "platform/dsound/DSoundCapture.h"
#include "platform/win32/base/Types.h"

// The device each play unit opens (GUID all zero: the default device) and
// the capture device. One table per process; the engine lock guards it.
struct DSUnitDevice {
  GUID guid{};
  std::wstring name;
};
struct CDSDeviceTable {
  DSUnitDevice units[2];
  GUID captureGuid{};
};
CDSDeviceTable& GetDSDeviceTable();

// Where the device choice is stored: the application's profile by default.
class IDSProfile {
 public:
  virtual ~IDSProfile() = default;
  // False when the entry is missing or not 16 bytes long.
  virtual bool ReadGuid(const wchar_t* section, const wchar_t* key, GUID& out) = 0;
  virtual std::wstring ReadString(const wchar_t* section, const wchar_t* key) = 0;
  virtual void WriteGuid(const wchar_t* section, const wchar_t* key, const GUID& value) = 0;
  virtual void WriteString(const wchar_t* section, const wchar_t* key, const wchar_t* value) = 0;
};
// Null restores the application's profile; answers the previous one.
IDSProfile* SetDSProfile(IDSProfile* profile);

// The capture functions of "DSOUND.DLL", bound once per process: null when
// the library or one of them is missing (its message shown at the first try).
struct DirectSoundCaptureEntries {
  using EnumerateFn = HRESULT (*)(LPDSENUMCALLBACKW callback, LPVOID context);
  using CreateFn = HRESULT (*)(LPCGUID device, LPDIRECTSOUNDCAPTURE* out, LPUNKNOWN outer);
  EnumerateFn enumerate = nullptr;
  CreateFn create = nullptr;
};
const DirectSoundCaptureEntries* LoadDirectSoundCapture();

class CDSDeviceManager {
 public:
  static constexpr int kMaxDevices = 127;
  struct Entry {
    GUID guid{};
    std::wstring description;
  };

  // The first manager made is the process's list (Current) until it ends.
  CDSDeviceManager();
  // Stores the choice.
  virtual ~CDSDeviceManager();
  CDSDeviceManager(const CDSDeviceManager&) = delete;
  CDSDeviceManager& operator=(const CDSDeviceManager&) = delete;

  // Once per run; a failure shows message 12125 and the next call tries again.
  bool EnumerateOutputs();
  // The capture list through the capture functions of "DSOUND.DLL", bound
  // on first use; a library without them shows its message once and leaves
  // capture devices unavailable.
  void EnumerateCaptureDevices();
  // The process's device list; null before the play engine made it.
  static CDSDeviceManager* Current();
  // Forgets the binding, so that the next capture request binds again (tests).
  static void ResetCaptureBinding();

  int GetOutputCount();
  const Entry* GetOutputDevice(int index);
  std::wstring GetOutputName(int index);
  int GetCaptureCount() const { return m_nCaptures; }
  const Entry* GetCaptureDevice(int index) const;
  // "unknown device" beyond the list.
  std::wstring GetCaptureDeviceName(int index) const;
  // The device's GUID (all zero: the default device); null beyond the list.
  const GUID* GetCaptureDeviceGuid(int index) const;
  // Unit 0's or 1's device name from the table, empty for other units.
  static std::wstring GetUnitDeviceName(int unit);

  void LoadChoice();
  void SaveChoice();

 private:
  // The enumeration callbacks: each device into the list of `context`;
  // FALSE (stop) without a list or when it is full.
  static BOOL CALLBACK OnDirectSoundDevice(GUID* guid, LPCWSTR description, LPCWSTR module, LPVOID context);
  static BOOL CALLBACK OnDirectSoundCaptureDevice(GUID* guid, LPCWSTR description, LPCWSTR module, LPVOID context);
  Entry m_outputs[kMaxDevices];
  Entry m_captures[kMaxDevices];
  int m_nOutputs = 0;
  int m_nCaptures = 0;
  bool m_bEnumerated = false;
};

// ---- DirectSound messages ----------------------------------------------------

// The string-table id of the message for a DirectSound or COM result.
UINT DirectSoundErrorMessageId(HRESULT code);
// The text of a DirectSound message id (the program's string table, its
// built-in default when the table has none).
std::wstring DirectSoundMessageText(UINT id);

// Shows the message for `code` in a message box (OK). The box never comes up
// on the calling thread: the players and the clock thread report while they
// hold the engine lock, and a modal box there would stop the sound and every
// thread waiting for that lock. The message is queued and the GUI thread
// shows it from its call manager; without one it is only logged.
void ReportDirectSoundError(HRESULT code);
// The same for a message id of its own (12115, 12125...).
void ReportDirectSoundMessage(UINT id);

// Where queued messages go when they are delivered: the message box by
// default; tests install their own. Answers the previous one.
using DSMessageSink = void (*)(UINT id, const wchar_t* text);
DSMessageSink SetDSMessageSink(DSMessageSink sink);
// Messages queued and not yet delivered.
int PendingDirectSoundMessages();
// Delivers the queued messages on the calling thread (the GUI thread's
// call runs this); answers how many.
int DeliverDirectSoundMessages();
