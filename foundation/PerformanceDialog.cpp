/*
 * Runs the process-wide performance monitor, which lists registered probes as text rows in a
 * window supplied by a factory. Probes enter through Register, RebuildList sorts and filters them
 * into the display list, and RefreshRows turns the visible part into rows on each timer tick,
 * resize or scroll. Sort flags, hidden groups and the window position are kept in the program's
 * INI file. The lock is held while the probe list is changed or copied and while the display list
 * is replaced. Probes are held as plain pointers and are not owned.
 */
#include "foundation/PerformanceDialog.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "foundation/PerformanceMeter.h"
#include "foundation/TextCase.h"
#include "foundation/detail/ConfigFolders.h"
#include "foundation/detail/IniText.h"
#include "platform/crt/Printf.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/system/Time.h"

namespace {

std::atomic<CPerformanceDialog*> g_monitor{nullptr};
std::atomic<PerformanceWindowFactory> g_windowFactory{nullptr};
std::atomic<CpuUsageSource> g_cpuUsage{nullptr};

constexpr wchar_t kSection[] = L"PerformanceMeter";

using sonvera::text::CompareNoCase;

// Without a source the result is -1.0, so the title then shows -1.0%.
double CpuUsage() {
  CpuUsageSource source = g_cpuUsage.load();
  return source ? source() : -1.0;
}

std::wstring ProgramIni() { return OvOSAL::detail::CommonProgramIni(); }

}  // namespace

CPerformanceDialog::CPerformanceDialog()
    : m_window(nullptr), m_windowCreated(false), m_lineCount(0), m_scrollPosition(0), m_flags(kActiveOnly) {}

CPerformanceDialog::~CPerformanceDialog() {
  // Comes first because it saves the settings and the window position, which needs the window to
  // exist still.
  OnDestroy();
  OvOSAL::OvCriticalSectionLock hold(m_lock);
  // The probes live on; they no longer talk to the monitor.
  for (CAsynchPerformanceMeter* probe : m_probes) probe->Detach();
  m_probes.clear();
  m_displayList.clear();
  m_groups.clear();
}

CPerformanceDialog* CPerformanceDialog::GetInstance() {
  CPerformanceDialog* monitor = g_monitor.load();
  if (monitor) return monitor;
  auto* fresh = new CPerformanceDialog;
  CPerformanceDialog* expected = nullptr;
  // If several threads get here together, only one stores its object. A failed exchange puts the
  // winner into expected, which is returned. The loser's object has no window, so deleting it
  // writes nothing to the INI file.
  if (g_monitor.compare_exchange_strong(expected, fresh)) return fresh;
  delete fresh;  // another thread won
  return expected;
}

CPerformanceDialog* CPerformanceDialog::GetExistingInstance() { return g_monitor.load(); }

// The pointer is cleared before the destructor runs, so GetExistingInstance already gives null
// during the teardown. Calling it without an instance does nothing.
void CPerformanceDialog::DestroyInstance() { delete g_monitor.exchange(nullptr); }

void CPerformanceDialog::SetWindowFactory(PerformanceWindowFactory factory) { g_windowFactory.store(factory); }
void CPerformanceDialog::SetCpuUsageSource(CpuUsageSource source) { g_cpuUsage.store(source); }

// The probe shows up in the rows only after the next RebuildList.
void CPerformanceDialog::Register(CAsynchPerformanceMeter* probe) {
  OvOSAL::OvCriticalSectionLock hold(m_lock);
  m_probes.push_back(probe);
}

// Both lists must drop the probe, because RefreshRows calls through the pointers in the display
// list. The line count stays as it was until the next rebuild.
void CPerformanceDialog::Unregister(CAsynchPerformanceMeter* probe) {
  OvOSAL::OvCriticalSectionLock hold(m_lock);
  m_probes.erase(std::remove(m_probes.begin(), m_probes.end(), probe), m_probes.end());
  m_displayList.erase(std::remove(m_displayList.begin(), m_displayList.end(), probe), m_displayList.end());
}

// Does nothing when the window exists. Without a factory, or when the factory gives null, it
// returns false, and a later call can try again.
bool CPerformanceDialog::Create() {
  if (m_windowCreated) return true;
  OvOSAL::detail::IniText ini;
  ini.Load(ProgramIni());
  m_flags = static_cast<DWORD>(ini.GetInt(kSection, L"Flags", static_cast<int>(m_flags)));
  // The two sort flags exclude each other, and RebuildList and RefreshRows count on that. If the
  // file has both, sorting by thread wins.
  if (m_flags & kSortByThread) m_flags &= ~kSortByGroup;
  PerformanceWindowFactory factory = g_windowFactory.load();
  if (!factory) return false;
  m_window = factory(this);
  if (!m_window) return false;
  m_windowCreated = true;
  RECT position{};
  if (ini.GetRect(kSection, L"DlgPos", &position)) {
    m_window->MoveWindow(position);
  } else {
    RECT now = m_window->GetWindowRect();
    // Without a stored position the window keeps its top left corner and becomes 600 by 600.
    m_window->MoveWindow(RECT{now.left, now.top, now.left + 600, now.top + 600});
  }
  {
    OvOSAL::OvCriticalSectionLock hold(m_lock);
    for (CAsynchPerformanceMeter* probe : m_probes) {
      const std::wstring& group = probe->GetGroup();
      bool known = false;
      // Groups already in the table keep their current state, so opening the window again does not
      // reread them. New ones are appended and count as shown unless the file holds a 0 for them.
      for (const auto& entry : m_groups) known = known || entry.first == group;
      if (!known) m_groups.emplace_back(group, ini.GetInt(kSection, (group + L"_Allowed").c_str(), 1) != 0);
    }
  }
  RebuildList();
  return true;
}

void CPerformanceDialog::ToggleVisible() {
  if (!m_windowCreated && !Create()) return;
  if (m_window->IsVisible())
    m_window->Hide();
  else
    m_window->ShowNoActivate();
}

bool CPerformanceDialog::IsGroupShown(const std::wstring& group) const {
  for (const auto& entry : m_groups)
    if (entry.first == group) return entry.second;
  return true;  // a group not in the table counts as shown
}

// Works on a copy of the probe list, so the lock is held only for the copy at the start and the
// replacement at the end, not while sorting. Must run after a change to the probes, the sort order
// or the shown groups for the rows to follow.
void CPerformanceDialog::RebuildList() {
  std::vector<CAsynchPerformanceMeter*> list;
  {
    OvOSAL::OvCriticalSectionLock hold(m_lock);
    list = m_probes;
  }
  auto byName = [](const CAsynchPerformanceMeter* a, const CAsynchPerformanceMeter* b) {
    return CompareNoCase(a->GetName(), b->GetName()) < 0;
  };
  if (m_flags & kSortByGroup) {
    // Groups are compared without regard to case, then names. The stable sort keeps probes that
    // are equal in both in the order they were registered.
    std::stable_sort(list.begin(), list.end(), [&](auto* a, auto* b) {
      int c = CompareNoCase(a->GetGroup(), b->GetGroup());
      return c != 0 ? c < 0 : byName(a, b);
    });
  } else if (m_flags & kSortByThread) {
    std::stable_sort(list.begin(), list.end(), [&](auto* a, auto* b) {
      if (a->GetThreadId() != b->GetThreadId()) return a->GetThreadId() < b->GetThreadId();
      return byName(a, b);
    });
  } else {
    std::stable_sort(list.begin(), list.end(), byName);
  }
  std::vector<CAsynchPerformanceMeter*> kept;
  for (CAsynchPerformanceMeter* probe : list) {
    // With the main-meters flag the group table is ignored, and only groups whose name contains
    // "UserMode", in exactly this case, remain.
    bool keep = (m_flags & kMainMetersOnly) ? probe->GetGroup().find(L"UserMode") != std::wstring::npos
                                            : IsGroupShown(probe->GetGroup());
    if (keep) kept.push_back(probe);
  }
  int lines = static_cast<int>(kept.size());
  if (m_flags & kSortByGroup) {
    const std::wstring* previous = nullptr;
    for (CAsynchPerformanceMeter* probe : kept) {
      // Each run of equal groups adds one heading line: probes in groups A, A and B take 3 + 2 = 5
      // lines.
      if (!previous || CompareNoCase(*previous, probe->GetGroup()) != 0) ++lines;
      previous = &probe->GetGroup();
    }
  }
  {
    OvOSAL::OvCriticalSectionLock hold(m_lock);
    m_displayList = std::move(kept);
  }
  m_lineCount = lines;
  if (m_window) UpdateScrollRange(m_window->GetClientHeight());
}

// Returns the number of whole rows that fit. If all lines fit, the position goes back to 0;
// otherwise it is cut so that the last page stays full: 5 lines with 3 visible allow at most
// position 2.
int CPerformanceDialog::UpdateScrollRange(int clientHeight) {
  int page = clientHeight / kRowHeight;
  if (page >= m_lineCount) {
    m_scrollPosition = 0;
    if (m_window) m_window->SetScrollBar(false, 0, page, 0);
  } else {
    m_scrollPosition = std::min(m_scrollPosition, m_lineCount - page);
    if (m_window) m_window->SetScrollBar(true, m_lineCount, page, m_scrollPosition);
  }
  return page;
}

// Walks all lines, headings included, and emits those from the scroll position on. With groups A
// and B of one probe each, sorted by group, and position 1, heading A is counted but skipped, and
// the rows start with A's probe, then heading B. Missing rows are filled with blank ones, so the
// result has exactly the requested number.
std::vector<IPerformanceMonitorWindow::Row> CPerformanceDialog::RefreshRows(int rows) {
  std::vector<IPerformanceMonitorWindow::Row> out;
  int line = 0;
  const CAsynchPerformanceMeter* previous = nullptr;
  for (CAsynchPerformanceMeter* probe : m_displayList) {
    if (static_cast<int>(out.size()) >= rows) break;
    if ((m_flags & kSortByGroup) && (!previous || CompareNoCase(previous->GetGroup(), probe->GetGroup()) != 0)) {
      if (line >= m_scrollPosition) {
        wchar_t text[300];
        sonvera::crt::swprintf_win(text, 300, L" ----------------- %s  ----------------- ", probe->GetGroup().c_str());
        out.push_back({text, true});
      }
      ++line;
    }
    if ((m_flags & kSortByThread) && (!previous || previous->GetThreadId() != probe->GetThreadId())) {
      if (line >= m_scrollPosition && static_cast<int>(out.size()) < rows) {
        wchar_t text[80];
        if (probe->GetThreadId() == 0)
          sonvera::crt::swprintf_win(text, 80, L" -------- Thread multiple ----------");
        else
          sonvera::crt::swprintf_win(text, 80, L" -------- Thread %8.8x ----------", probe->GetThreadId());
        out.push_back({text, true});
      }
      ++line;
    }
    // Checked again because a heading from this same pass may have taken the last free row.
    if (line >= m_scrollPosition && static_cast<int>(out.size()) < rows) {
      bool started = probe->WasStartedSinceReport();
      std::wstring report;
      probe->Format(report);
      out.push_back({report, started});
    }
    ++line;
    previous = probe;
  }
  while (static_cast<int>(out.size()) < rows) out.push_back({L"", false});
  if (static_cast<int>(out.size()) > rows) out.resize(static_cast<size_t>(rows));
  return out;
}

std::wstring CPerformanceDialog::Title() const {
  wchar_t text[64];
  sonvera::crt::swprintf_win(text, 64, L"Performance: CPU Usage %3.1f%%", CpuUsage());
  return text;
}

void CPerformanceDialog::RefreshWindow() {
  if (!m_window) return;
  int rows = m_window->GetClientHeight() / kRowHeight;
  // A negative count must not get through: RefreshRows would turn it into a huge size for resize.
  m_window->SetRows(RefreshRows(rows > 0 ? rows : 0));
}

void CPerformanceDialog::OnTimer() {
  if (!m_window) return;
  RefreshWindow();
  m_window->SetTitle(Title());
}

void CPerformanceDialog::OnSize() {
  if (!m_window) return;
  // The range comes first because it may lower the scroll position that the refresh then uses.
  UpdateScrollRange(m_window->GetClientHeight());
  RefreshWindow();
}

// The message that ends a scroll is ignored, so the position from the last real movement stays.
void CPerformanceDialog::OnVScroll(bool endScroll, int position) {
  if (endScroll) return;
  m_scrollPosition = position;
  RefreshWindow();
}

// Changes only the table; the caller has to run RebuildList. An index past the end is ignored.
void CPerformanceDialog::SetGroupShown(size_t index, bool shown) {
  if (index < m_groups.size()) m_groups[index].second = shown;
}

void CPerformanceDialog::OnCommand(UINT id) {
  switch (id) {
    case kCmdSortByThread:
      // Setting one sort flag clears the other, which keeps the two exclusive.
      m_flags = (m_flags & ~kSortByGroup) | kSortByThread;
      RebuildList();
      return;
    case kCmdSortByGroup:
      m_flags = (m_flags & ~kSortByThread) | kSortByGroup;
      RebuildList();
      return;
    case kCmdUnsorted:
      m_flags &= ~(kSortByGroup | kSortByThread);
      RebuildList();
      return;
    case kCmdActiveOnly: m_flags ^= kActiveOnly; return;
    case kCmdMainMetersOnly: m_flags ^= kMainMetersOnly; return;  // takes effect at the next rebuild
    case kCmdThreadTiming: m_flags ^= kThreadTiming; return;
    case kCmdSelectAll:
    case kCmdSelectNone:
      for (auto& entry : m_groups) entry.second = id == kCmdSelectAll;
      RebuildList();
      return;
    default:
      if (id >= kCmdGroupFirst && id <= kCmdGroupLast) {
        // The index matches the numbering in GroupMenu. Groups are only ever appended while the
        // monitor lives, so an id from an open menu still means the same group.
        size_t index = id - kCmdGroupFirst;
        if (index < m_groups.size()) SetGroupShown(index, !m_groups[index].second);
        RebuildList();
      }
  }
}

std::vector<CPerformanceDialog::MenuItem> CPerformanceDialog::GroupMenu() const {
  std::vector<MenuItem> items;
  // The bound keeps group ids inside their reserved range, so groups beyond it get no menu item.
  for (size_t i = 0; i < m_groups.size() && i <= kCmdGroupLast - kCmdGroupFirst; ++i)
    items.push_back({static_cast<UINT>(kCmdGroupFirst + i), m_groups[i].first, m_groups[i].second});
  items.push_back({0, L"", false});
  items.push_back({kCmdSelectAll, L"Alle Selektieren", false});
  items.push_back({kCmdSelectNone, L"Keine Selektieren", false});
  return items;
}

bool CPerformanceDialog::IsChecked(UINT id) const {
  switch (id) {
    case kCmdActiveOnly: return m_flags & kActiveOnly;
    case kCmdMainMetersOnly: return m_flags & kMainMetersOnly;
    case kCmdThreadTiming: return m_flags & kThreadTiming;
    case kCmdSortByGroup: return m_flags & kSortByGroup;
    case kCmdSortByThread: return m_flags & kSortByThread;
    // Unsorted has no flag of its own; it is checked when neither sort flag is set.
    case kCmdUnsorted: return !(m_flags & (kSortByGroup | kSortByThread));
    default: return false;
  }
}

void CPerformanceDialog::StoreSettings() {
  std::wstring path = ProgramIni();
  if (path.empty()) return;
  OvOSAL::detail::IniText ini;
  ini.Load(path);
  // Only hidden groups are written, since a missing entry reads as shown. Clearing the section
  // first removes the old 0 of a group that is shown again. The window position goes with it,
  // until OnDestroy writes it anew.
  ini.RemoveSection(kSection);
  ini.SetInt(kSection, L"Flags", m_flags);
  for (const auto& entry : m_groups)
    if (!entry.second) ini.SetInt(kSection, (entry.first + L"_Allowed").c_str(), 0);
  ini.Save(path);
}

// Saves the flags and position while the window can still report its rectangle, then deletes the
// window, which the monitor owns. Hidden groups are saved only by StoreSettings. A second call
// does nothing, and Create can open a new window afterwards.
void CPerformanceDialog::OnDestroy() {
  if (!m_window) return;
  std::wstring path = ProgramIni();
  if (!path.empty()) {
    OvOSAL::detail::IniText ini;
    ini.Load(path);
    ini.SetInt(kSection, L"Flags", m_flags);
    ini.SetRect(kSection, L"DlgPos", m_window->GetWindowRect());
    ini.Save(path);
  }
  delete m_window;
  m_window = nullptr;
  m_windowCreated = false;
}

void CPerformanceDialog::DumpToFile(const wchar_t* fileName) {
  std::wstring path = fileName ? fileName : L"";
  SYSTEMTIME local{};
  // One reading of the clock serves both the file name and the time stamp, so the two agree even
  // around midnight.
  GetLocalTime(&local);
  // A null or empty name selects a file per day in the program folder, named Profil_ plus year,
  // month and day.
  if (path.empty()) {
    wchar_t date[32];
    sonvera::crt::swprintf_win(date, 32, L"_%04u_%02u_%02u", local.wYear, local.wMonth, local.wDay);
    path = OvOSAL::detail::ProgramFolder() + L"Profil" + date + L".log";
  }
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  // The file is opened without truncation, so moving to the end appends; without this, a new dump
  // would overwrite the start of the earlier ones.
  SetFilePointer(file, 0, nullptr, FILE_END);
  auto write = [&](const std::string& text) {
    DWORD written = 0;
    // A partial write counts as a failure too, and the closing line is then left out.
    return WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
  };
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%02u.%02u.%04u %02u:%02u:%02u", local.wDay, local.wMonth, local.wYear,
                local.wHour, local.wMinute, local.wSecond);
  bool good = write(std::string("Dumping current state of PerformanceCounter to File \t\t") + stamp + "\n");
  RebuildList();
  if (good) {
    char cpu[96];
    std::snprintf(cpu, sizeof cpu, "Performance: CPU Usage %3.1lf%% \t\t Dump finished\n\n\n", CpuUsage());
    write(cpu);
  }
  CloseHandle(file);
}
