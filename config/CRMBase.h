#pragma once
// The non-template bases of the usage counters: the section record, the
// counter base with its name operations, where the statistics file lies,
// whether the command being counted came from a control, and the switch
// that tells counters whether the counter list still exists.

#include "foundation/OvPath.h"
#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

namespace OvCRM {

class OvSection {
 public:
  OvSection() = default;
  OvSection(const OvSection& other) = default;
  virtual ~OvSection() = default;
  OvSection& operator=(const OvSection& other) {
    first = other.first;
    name = other.name;
    third = other.third;
    return *this;
  }

  OvOSAL::OvString first;  // carried along by copies, left empty
  OvOSAL::OvString name;   // the section's name in the statistics file
  OvOSAL::OvString third;  // carried along by copies, left empty
};

class OvBaseTypeWithoutTemplates {
 public:
  OvBaseTypeWithoutTemplates(int section, bool persistent);
  // The counter templates give Load and Save their meaning; here they do nothing.
  virtual void Load() {}
  virtual void Save() {}

  // The name operations of the counter templates (OvBaseType), kept here so
  // that every template shares them.
  void AppendToName(const OvOSAL::OvString& text);
  void NameSpacesToUnderscores();

  bool IsPersistent() const { return persistent; }
  bool GetSecondFlag() const { return secondFlag; }
  int GetSection() const { return section; }
  const OvOSAL::OvString& GetDescription() const { return description; }
  const OvOSAL::OvString& GetName() const { return name; }

 protected:
  // No virtual destructor here: the templates add it.
  ~OvBaseTypeWithoutTemplates() = default;

  bool persistent;
  bool secondFlag = false;
  int section;
  OvOSAL::OvString description;
  OvOSAL::OvString name;
};

// The path of the statistics file ("crm.ini" in the all-users configuration
// folder), asked of the configuration manager once per process.
OvOSAL::OvPath GetStatisticsIniPath();
// Drops the remembered path: the next GetStatisticsIniPath asks the
// configuration manager again (a manager or factory installed after the
// path was asked, as the tests do).
void ForgetStatisticsIniPath();

// The message MFC is dispatching on the calling thread (its thread state's
// last sent message). Supplied by the window layer; until it registers a
// source there is no thread state and IsCommandFromControl is false.
struct DispatchedMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// Fills `message` and returns true when the calling thread has a thread state.
using DispatchedMessageSource = bool (*)(DispatchedMessage* message);
void SetDispatchedMessageSource(DispatchedMessageSource source);

// True while a WM_COMMAND from a control (its window in lParam) is handled.
bool IsCommandFromControl();

// Process-wide, true at start; the data manager clears it when it shuts
// the counter list down.
void SetCounterListAlive(bool alive);
bool IsCounterListAlive();

}  // namespace OvCRM
