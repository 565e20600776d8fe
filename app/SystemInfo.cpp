/*
 * Collects facts about the PC from the registry and system calls, and measures the processor load
 * for a small modal monitor. The fact functions keep no state and answer a failed read with a
 * fallback such as 0, an empty string or an unchanged output. The load comes from the difference
 * between two readings of cumulative counters, so CCpuUsage holds the previous reading and each
 * GetLoad call replaces it when a usable new one arrives. ShowSystemMonitor ties the two together:
 * it creates the sampler, lends it to the dialog, whose timer polls it, and closes it afterwards.
 */
#include "app/SystemInfo.h"

#include <cwchar>
#include <fstream>
#include <mutex>
#include <sstream>

#include <vector>

#include "foundation/OvOSVersionInfo.h"
#include "foundation/OvVersion.h"
#include "platform/win32/registry/Registry.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/system/SystemInfo.h"

namespace res = sonvera::win32::res;

namespace {

// A plain alias for ChildControl, so each item below names WS_VISIBLE itself.
constexpr auto& Item = res::ChildControl;

}  // namespace

namespace {

// Describes the first logical processor; its values stand for the whole PC.
const wchar_t kProcessorKey[] = L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";

// `root` may also be an open subkey, as in GetDotNetVersions. A missing key or value, a type other
// than a string, or data longer than `maxBytes` gives false and leaves `value` unchanged.
// REG_EXPAND_SZ text is returned with its variables unexpanded.
bool ReadString(HKEY root, const wchar_t* subKey, const wchar_t* name, std::wstring& value, DWORD maxBytes = 4096) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  // One zeroed character more than can be read, because registry strings need not be stored with a
  // terminator.
  std::vector<wchar_t> buffer(maxBytes / sizeof(wchar_t) + 1, 0);
  DWORD type = 0, size = maxBytes;
  const LSTATUS status =
      ::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
  ::RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  // `size` is now the number of bytes read. The text ends at the first null character or, if there
  // is none, at that size.
  value.assign(buffer.data(), wcsnlen(buffer.data(), size / sizeof(wchar_t)));
  return true;
}

// `value` may already be overwritten when this returns false: four bytes of another type are
// copied before the type is checked.
bool ReadDword(HKEY key, const wchar_t* name, DWORD& value) {
  DWORD type = 0, size = sizeof(value);
  return ::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
         type == REG_DWORD;
}

std::wstring TrimBlanks(const std::wstring& text) {
  const size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return {};
  // For a tab, a blank, "ab" and a blank, the first position is 2 and the last is 3, so 3 - 2 + 1
  // = 2 characters remain.
  return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

}  // namespace

std::wstring GetInternetExplorerVersion() {
  std::wstring version;
  // The 260 is a limit in bytes, terminator included; a longer value gives an empty result.
  if (!ReadString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Internet Explorer\\Version Vector", L"IE", version, 260))
    return {};
  return version;
}

// Appends to the list without clearing it. If the key cannot be opened, the list stays as it was.
void GetDotNetVersions(std::list<OvOSAL::OvVersion>& versions) {
  const wchar_t* ndp = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP";
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, ndp, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  for (DWORD index = 0;; ++index) {
    wchar_t name[261] = {};
    // Set anew in each round, since RegEnumKeyExW replaces the buffer size with the length of the
    // name.
    DWORD chars = 261;
    if (::RegEnumKeyExW(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    std::wstring version;
    // Subkeys without a "Version" value are represented by their own name: "v3.5" loses its
    // leading v below and becomes 3.5.
    if (!ReadString(key, name, L"Version", version)) version = name;
    size_t skip = 0;
    while (skip < version.size() && version[skip] == L'v') ++skip;
    versions.emplace_back(OvOSAL::OvString(version.substr(skip).c_str()));
  }
  ::RegCloseKey(key);
}

std::wstring GetOSArchitectureName() {
  switch (OvOSAL::OvOSVersionInfo().GetOSBits()) {
    case OvOSAL::OvOSVersionInfo::eOSBits32: return L"x86";
    case OvOSAL::OvOSVersionInfo::eOSBits64: return L"x64";
    default: return L"unknwon";
  }
}

unsigned GetProcessorCount() {
  SYSTEM_INFO info{};
  ::GetSystemInfo(&info);
  // Logical processors: a core that runs two threads counts as two.
  return info.dwNumberOfProcessors;
}

unsigned GetProcessorMHz() {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProcessorKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD mhz = 0;
  // The reset matters because ReadDword can fail after it has written to `mhz`.
  if (!ReadDword(key, L"~MHz", mhz)) mhz = 0;
  ::RegCloseKey(key);
  return mhz;
}

void GetProcessorIdentifier(std::wstring& identifier, std::wstring& name) {
  std::wstring value;
  // The two values are read independently, so one can be set while the other stays unchanged. A
  // value of blanks alone does replace the output, with an empty string.
  if (ReadString(HKEY_LOCAL_MACHINE, kProcessorKey, L"Identifier", value)) identifier = TrimBlanks(value);
  if (ReadString(HKEY_LOCAL_MACHINE, kProcessorKey, L"ProcessorNameString", value)) name = TrimBlanks(value);
}

std::wstring GetProcessorVendor() {
  std::wstring vendor;
  if (!ReadString(HKEY_LOCAL_MACHINE, kProcessorKey, L"VendorIdentifier", vendor)) return L"unknown";
  return vendor;
}

int GetRecycleBinState() {
  const unsigned long major = OvOSAL::OvOSVersionInfo().GetOSVersion().GetVersion(OvOSAL::OvVersion::eMajor);
  // These versions have one setting for the whole machine; the later branch reads one per volume
  // for the current user. In both, NukeOnDelete 1 means that files are deleted without the recycle
  // bin, and a missing setting counts as bin on.
  if (major == 4 || major == 5) {
    HKEY key = nullptr;
    DWORD nuke = 0;
    bool off = false;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\BitBucket", 0,
                        KEY_READ, &key) == ERROR_SUCCESS) {
      off = ReadDword(key, L"NukeOnDelete", nuke) && nuke == 1;
      ::RegCloseKey(key);
    }
    return off ? 0 : 1;
  }
  HKEY volumes = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\BitBucket\\Volume",
                      0, KEY_READ, &volumes) != ERROR_SUCCESS)
    return 1;
  bool someUse = false, someDelete = false;
  for (DWORD index = 0;; ++index) {
    wchar_t name[261] = {};
    DWORD chars = 261;
    if (::RegEnumKeyExW(volumes, index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY volume = nullptr;
    if (::RegOpenKeyExW(volumes, name, 0, KEY_READ, &volume) != ERROR_SUCCESS) continue;
    DWORD nuke = 0;
    // A volume without the value, or with one other than 0 and 1, counts for neither side.
    if (ReadDword(volume, L"NukeOnDelete", nuke)) {
      if (nuke == 0) someUse = true;
      else if (nuke == 1) someDelete = true;
    }
    ::RegCloseKey(volume);
  }
  ::RegCloseKey(volumes);
  // Volumes with 0 and 1 give 2, volumes with just 1 give 0, and no volume with 1 gives 1.
  if (!someDelete) return 1;
  return someUse ? 2 : 0;
}

uint32_t NominalMemoryMB(uint32_t mb) {
  static const struct {
    uint32_t from, to, nominal;
  } kSizes[] = {{223, 260, 256},    {374, 390, 384},    {470, 520, 512},    {600, 645, 640},
                {700, 770, 768},    {890, 1030, 1024},  {1400, 1540, 1536}, {1900, 2050, 2048},
                {2800, 3080, 3072}, {3500, 4100, 4096}};
  // The ranges include both ends and do not overlap. Sizes in the gaps are returned as measured:
  // 260 becomes 256, but 261 stays 261.
  for (const auto& size : kSizes)
    if (mb >= size.from && mb <= size.to) return size.nominal;
  return mb;
}

uint32_t GetPhysicalMemoryMB(bool nominal) {
  MEMORYSTATUSEX status{};
  // GlobalMemoryStatusEx fails unless the size of the structure is filled in first.
  status.dwLength = sizeof(status);
  if (!::GlobalMemoryStatusEx(&status)) return 0;
  const uint32_t mb = static_cast<uint32_t>(status.ullTotalPhys / 1048576);
  return nominal ? NominalMemoryMB(mb) : mb;
}

// ---- processor load ------------------------------------------------------------------------

CCpuUsage::CCpuUsage() : CCpuUsage("/proc/stat") {}

CCpuUsage::CCpuUsage(const std::string& statFile) : m_statFile(statFile) {
  // The first reading is the baseline for the first GetLoad. If it fails, the object stays
  // invalid, since nothing tries again later.
  m_valid = Sample(m_idle, m_total);
}

CCpuUsage::~CCpuUsage() = default;

// The "cpu" line: user nice system idle iowait irq softirq steal ...; idle
// and waiting for input count as idle time.
bool CCpuUsage::Sample(uint64_t& idle, uint64_t& total) const {
  std::ifstream in(m_statFile);
  std::string label;
  // Reads just the first line, the sum over all processors; the lines for single ones have labels
  // such as "cpu0".
  if (!(in >> label) || label != "cpu") return false;
  uint64_t values[10] = {};
  int count = 0;
  while (count < 10 && in >> values[count]) ++count;
  // Shorter lines are accepted as long as they reach the idle column, the fourth. Both outputs are
  // written after this check, so a failed sample leaves them alone.
  if (count < 4) return false;
  total = 0;
  for (int i = 0; i < count; ++i) total += values[i];
  // guest and guest_nice are already part of user and nice.
  if (count >= 9) total -= values[8];
  if (count >= 10) total -= values[9];
  // For "cpu 100 0 50 800 50" the total is 1000 and the idle time 800 + 50 = 850.
  idle = values[3] + (count >= 5 ? values[4] : 0);
  return true;
}

double CCpuUsage::GetLoad() {
  if (!m_valid) return -1.0;
  uint64_t idle = 0, total = 0;
  // Counters that ran backwards would make the unsigned differences below wrap to huge numbers.
  // The old baseline is kept in that case, and the next call measures from there.
  if (!Sample(idle, total) || total < m_total || idle < m_idle) return m_load;
  const uint64_t elapsed = total - m_total;
  const uint64_t idled = idle - m_idle;
  m_idle = idle;
  m_total = total;
  if (elapsed > 0) {
    // If idle goes from 850 to 1000 and total from 1000 to 1200, then 150 of 200 ticks were idle:
    // 100 - 75 = 25 percent. Two calls within the same tick have no elapsed time and return the
    // previous load.
    double load = 100.0 - static_cast<double>(idled) * 100.0 / static_cast<double>(elapsed);
    // Also catches negative results, which arise when idle time grew by more than the total.
    if (load < 0.1) load = 0.0;
    if (load > 100.0) load = 100.0;
    m_load = load;
  }
  return m_load;
}

// There is no handle to release, as each sample opens and closes the file itself; from here on
// GetLoad returns -1.0.
void CCpuUsage::Close() { m_valid = false; }

// ---- the system monitor ------------------------------------------------------------------

void CSystemMonitorDlg::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 191;
    d.cy = 95;
    d.title = L"Systemmonitor";
    d.font = res::DialogFont{8, L"MS Sans Serif", 0, 0, 1};
    d.items = {
        Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 80, 74, 50, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 134, 74, 50, 14),
        Item(IDC_FRAME, L"Static", L"", SS_BLACKFRAME, 7, 7, 177, 60),
        Item(0xFFFF, L"Static", L"CPU:", SS_LEFT | WS_VISIBLE, 20, 30, 40, 9),
        Item(IDC_CPU_VALUE, L"Static", L"---", SS_LEFT | WS_VISIBLE, 64, 30, 80, 9),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

// The sampler is held by reference and has to outlive the dialog.
CSystemMonitorDlg::CSystemMonitorDlg(CWnd* pParent, CCpuUsage& usage) : CJorvoDlg(IDD, pParent), m_usage(usage) {
  RegisterResources();
}

BOOL CSystemMonitorDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  // Until the first tick after 200 milliseconds, the template's "---" stays visible.
  m_nTimer = ::SetTimer(m_hWnd, kTimerId, 200, nullptr);
  return TRUE;
}

LRESULT CSystemMonitorDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kTimerId) {
    wchar_t text[64];
    // Each tick moves the sampler's baseline, so the number shown covers roughly the last 200
    // milliseconds. A load of 25 is shown as "25.0%".
    std::swprintf(text, 64, L"%3.1f%%", m_usage.GetLoad());
    ::SetDlgItemTextW(m_hWnd, IDC_CPU_VALUE, text);
  } else if (message == WM_DESTROY && m_nTimer != 0) {
    ::KillTimer(m_hWnd, kTimerId);
    m_nTimer = 0;
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}

INT_PTR ShowSystemMonitor(CWnd* parent) {
  // Declared before the dialog, so it is destroyed after it.
  CCpuUsage usage;
  CSystemMonitorDlg dialog(parent, usage);
  const INT_PTR result = dialog.DoModal();
  usage.Close();
  return result;
}
