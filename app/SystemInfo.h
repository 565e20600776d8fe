#pragma once
// What the program tells about the PC (browser and .NET versions, processor,
// memory, recycle bin) and `CCpuUsage`, the sampler of the total processor
// load that the system monitor shows five times a second. The facts are
// read from the registry on every call (its processor key is the system's
// own processor description); the load from /proc/stat.

#include <cstdint>
#include <list>
#include <string>

#include "appgui/JorvoDialog.h"
#include "skin/controls/UniButton.h"

class CWnd;
namespace OvOSAL {
class OvVersion;
}

// ---- system facts (read on every call) -------------------------------------------------

// "IE" of "Version Vector"; empty when absent.
std::wstring GetInternetExplorerVersion();
// One version per subkey of the .NET setup key, in enumeration order.
void GetDotNetVersions(std::list<OvOSAL::OvVersion>& versions);
// "x86", "x64" (else "unknwon", as the survey has always sent it).
std::wstring GetOSArchitectureName();
unsigned GetProcessorCount();
unsigned GetProcessorMHz();
// Each output stays unchanged when its value is unknown.
void GetProcessorIdentifier(std::wstring& identifier, std::wstring& name);
// "unknown" when unknown.
std::wstring GetProcessorVendor();
// The total physical memory in MB; with `nominal` rounded to a nominal size.
uint32_t GetPhysicalMemoryMB(bool nominal);
// The nominal size of a measured one (1000 -> 1024; 8191 stays 8191).
uint32_t NominalMemoryMB(uint32_t measured);
// 0 the recycle bin is off, 1 on, 2 off for some drives and on for others.
int GetRecycleBinState();

// ---- processor load ------------------------------------------------------------------------

class CCpuUsage {
 public:
  // The system's statistics ("/proc/stat").
  CCpuUsage();
  // Another statistics file of the same form.
  explicit CCpuUsage(const std::string& statFile);
  ~CCpuUsage();
  CCpuUsage(const CCpuUsage&) = delete;
  CCpuUsage& operator=(const CCpuUsage&) = delete;

  bool IsValid() const { return m_valid; }
  // -1.0 when not valid; otherwise the load in percent since the previous
  // sample (the first: since construction); the previous load when a
  // sample fails.
  double GetLoad();
  void Close();

 private:
  bool Sample(uint64_t& idle, uint64_t& total) const;
  std::string m_statFile;
  bool m_valid = false;
  uint64_t m_idle = 0;
  uint64_t m_total = 0;
  double m_load = 0.0;
};

class CSystemMonitorDlg : public CJorvoDlg {
 public:
  enum { IDD = 949, IDC_FRAME = 4673, IDC_CPU_VALUE = 4768, kTimerId = 1 };
  explicit CSystemMonitorDlg(CWnd* pParent, CCpuUsage& usage);

  BOOL OnInitDialog() override;
  static void RegisterResources();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CCpuUsage& m_usage;
  UINT_PTR m_nTimer = 0;
};

// The main window's command: the system monitor, modal; the sampler is
// closed after it.
INT_PTR ShowSystemMonitor(CWnd* parent);
