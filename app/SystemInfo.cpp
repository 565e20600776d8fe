#include "app/SystemInfo.h"

#include <cwchar>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/win32/base/Text.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/system/SystemInfo.h"

namespace res = sonvera::win32::res;

namespace {

std::string ReadText(const std::string& file) {
  std::ifstream in(file);
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

res::DialogItem Item(DWORD id, const wchar_t* cls, const wchar_t* text, DWORD style, short x, short y, short cx,
                     short cy) {
  res::DialogItem item;
  item.id = id;
  item.windowClass = cls;
  item.title = text;
  item.style = WS_CHILD | style;
  item.x = x;
  item.y = y;
  item.cx = cx;
  item.cy = cy;
  return item;
}

}  // namespace

CpuInfoFacts ParseCpuInfo(const std::string& text) {
  CpuInfoFacts facts;
  std::string family, model, stepping;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::string trimmed = Trim(line);
    if (trimmed.empty()) {
      // The first processor's entry ends at its blank line.
      if (!facts.vendor.empty() || !facts.name.empty() || facts.mhz != 0) break;
      continue;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, colon));
    const std::string value = Trim(line.substr(colon + 1));
    if (key == "vendor_id" && facts.vendor.empty()) facts.vendor = sonvera::win32::Utf8ToWide(value);
    else if (key == "model name" && facts.name.empty()) facts.name = sonvera::win32::Utf8ToWide(value);
    else if (key == "cpu MHz" && facts.mhz == 0) facts.mhz = static_cast<unsigned>(std::strtod(value.c_str(), nullptr) + 0.5);
    else if (key == "cpu family" && family.empty()) family = value;
    else if (key == "model" && model.empty()) model = value;
    else if (key == "stepping" && stepping.empty()) stepping = value;
  }
  if (!family.empty() && !model.empty() && !stepping.empty())
    facts.identifier = sonvera::win32::Utf8ToWide("Family " + family + " Model " + model + " Stepping " + stepping);
  return facts;
}

unsigned GetProcessorCount() {
  SYSTEM_INFO info{};
  ::GetSystemInfo(&info);
  return info.dwNumberOfProcessors;
}

unsigned GetProcessorMHz() { return ParseCpuInfo(ReadText("/proc/cpuinfo")).mhz; }

void GetProcessorIdentifier(std::wstring& identifier, std::wstring& name) {
  const CpuInfoFacts facts = ParseCpuInfo(ReadText("/proc/cpuinfo"));
  if (!facts.identifier.empty()) identifier = facts.identifier;
  if (!facts.name.empty()) name = facts.name;
}

std::wstring GetProcessorVendor() {
  const CpuInfoFacts facts = ParseCpuInfo(ReadText("/proc/cpuinfo"));
  return facts.vendor.empty() ? L"unknown" : facts.vendor;
}

uint32_t NominalMemoryMB(uint32_t mb) {
  static const struct {
    uint32_t from, to, nominal;
  } kSizes[] = {{223, 260, 256},    {374, 390, 384},    {470, 520, 512},    {600, 645, 640},
                {700, 770, 768},    {890, 1030, 1024},  {1400, 1540, 1536}, {1900, 2050, 2048},
                {2800, 3080, 3072}, {3500, 4100, 4096}};
  for (const auto& size : kSizes)
    if (mb >= size.from && mb <= size.to) return size.nominal;
  return mb;
}

uint32_t GetPhysicalMemoryMB(bool nominal) {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof(status);
  if (!::GlobalMemoryStatusEx(&status)) return 0;
  const uint32_t mb = static_cast<uint32_t>(status.ullTotalPhys / 1048576);
  return nominal ? NominalMemoryMB(mb) : mb;
}

// ---- processor load ------------------------------------------------------------------------

CCpuUsage::CCpuUsage() : CCpuUsage("/proc/stat") {}

CCpuUsage::CCpuUsage(const std::string& statFile) : m_statFile(statFile) {
  m_valid = Sample(m_idle, m_total);
}

CCpuUsage::~CCpuUsage() = default;

// The "cpu" line: user nice system idle iowait irq softirq steal ...; idle
// and waiting for input count as idle time.
bool CCpuUsage::Sample(uint64_t& idle, uint64_t& total) const {
  std::ifstream in(m_statFile);
  std::string label;
  if (!(in >> label) || label != "cpu") return false;
  uint64_t values[10] = {};
  int count = 0;
  while (count < 10 && in >> values[count]) ++count;
  if (count < 4) return false;
  total = 0;
  for (int i = 0; i < count; ++i) total += values[i];
  // guest and guest_nice are already part of user and nice.
  if (count >= 9) total -= values[8];
  if (count >= 10) total -= values[9];
  idle = values[3] + (count >= 5 ? values[4] : 0);
  return true;
}

double CCpuUsage::GetLoad() {
  if (!m_valid) return -1.0;
  uint64_t idle = 0, total = 0;
  if (!Sample(idle, total) || total < m_total || idle < m_idle) return m_load;
  const uint64_t elapsed = total - m_total;
  const uint64_t idled = idle - m_idle;
  m_idle = idle;
  m_total = total;
  if (elapsed > 0) {
    double load = 100.0 - static_cast<double>(idled) * 100.0 / static_cast<double>(elapsed);
    if (load < 0.1) load = 0.0;
    if (load > 100.0) load = 100.0;
    m_load = load;
  }
  return m_load;
}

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

CSystemMonitorDlg::CSystemMonitorDlg(CWnd* pParent, CCpuUsage& usage) : CJorvoDlg(IDD, pParent), m_usage(usage) {
  RegisterResources();
}

BOOL CSystemMonitorDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  m_nTimer = ::SetTimer(m_hWnd, kTimerId, 200, nullptr);
  return TRUE;
}

LRESULT CSystemMonitorDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kTimerId) {
    wchar_t text[64];
    std::swprintf(text, 64, L"%3.1f%%", m_usage.GetLoad());
    ::SetDlgItemTextW(m_hWnd, IDC_CPU_VALUE, text);
  } else if (message == WM_DESTROY && m_nTimer != 0) {
    ::KillTimer(m_hWnd, kTimerId);
    m_nTimer = 0;
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}

INT_PTR ShowSystemMonitor(CWnd* parent) {
  CCpuUsage usage;
  CSystemMonitorDlg dialog(parent, usage);
  const INT_PTR result = dialog.DoModal();
  usage.Close();
  return result;
}
