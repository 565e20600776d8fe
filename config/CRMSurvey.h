#pragma once
// Where the system survey of the usage statistics takes its values from.
// The defaults answer from the machine (through the platform layer) and the
// configuration; what belongs to other parts of the program (the program's
// display texts, the MP3 encoder, the iTunes library, the media library's
// numbers) is answered by those parts once they install a source of their
// own; until then the defaults answer what is true without them (no
// encoder, no iTunes library, no library numbers: those keys are left as
// the previous survey wrote them).

#include <cstdint>
#include <vector>

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

class CCRMSurveySource {
 public:
  virtual ~CCRMSurveySource() = default;

  // install.cfg [install] RegKey, "sonvera" by default.
  virtual OvOSAL::OvString GetProgramKey();
  // The program's display name and number text (the application object's).
  virtual OvOSAL::OvString GetProgramText() { return OvOSAL::OvString(); }
  virtual OvOSAL::OvString GetNumberText() { return OvOSAL::OvString(); }
  virtual SIZE GetScreenSize();
  // The operating system's display name as the survey writes it and
  // "%u.%u-%u.%u" of its version and service pack.
  virtual OvOSAL::OvString GetOperatingSystemName();
  virtual OvOSAL::OvString GetOperatingSystemVersion();
  // "x86", "x64" or "unknwon".
  virtual OvOSAL::OvString GetProcessorArchitecture();
  virtual unsigned GetProcessorCount();
  // From HKLM "HARDWARE\DESCRIPTION\System\CentralProcessor\0": 0, "unknown"
  // and empty texts when the values are absent.
  virtual unsigned GetProcessorMHz();
  virtual OvOSAL::OvString GetProcessorVendor();
  virtual void GetProcessorIdAndName(OvOSAL::OvString& id, OvOSAL::OvString& name);
  virtual unsigned GetPhysicalMemoryMB();
  // 0 not used, 1 used (also when unknown), 2 used on some drives.
  virtual int GetRecycleBinState() { return 1; }
  virtual OvOSAL::OvString GetInternetExplorerVersion();
  // Display text of the highest installed .NET version; empty when none.
  virtual OvOSAL::OvString GetHighestDotNetVersion();
  // The encoding layer's test (SetMp3EncoderAvailabilityTest); false
  // without one.
  virtual bool IsMp3EncoderAvailable();
  virtual bool IsITunesLibraryPresent() { return false; }
  virtual bool IsToolbarMovingEnabled();
  // Fills the 14 library statistics words; words it does not fill stay 0.
  virtual void GatherLibraryStatistics(bool showProgress, uint32_t (&words)[14]) {
    (void)showProgress;
    (void)words;
  }
  virtual int CountWindowsUsers();
  virtual int CountProgramUsers();
  virtual UINT GetAnsiCodePage();
};

// Installs the program's source (null restores the defaults). The source
// must outlive its use.
void SetCRMSurveySource(CCRMSurveySource* source);
CCRMSurveySource& GetCRMSurveySource();

// Installed by the encoding layer, which lies above this one: whether the
// MP3 encoder can be loaded. Null removes it.
void SetMp3EncoderAvailabilityTest(bool (*test)());
