#pragma once
// The performance monitor: every probe registers here; a hidden window
// (dialog 680, "Performance Monitor") lists the probes with their running
// statistics once a second, and a dump appends the state to a dated log
// file in the program's folder.
//
// This class holds the monitor's whole logic: registration, the flags and
// groups with their settings (section "PerformanceMeter" of the all-users
// program ini), the display list, the rows' texts, the scroll range, the
// context-menu commands and the dump. The window itself belongs to the
// window layer, which implements IPerformanceMonitorWindow and installs a
// factory with SetWindowFactory; until then Create fails and the monitor
// lives without a window.

#include <string>
#include <utility>
#include <vector>

#include "foundation/OvCriticalSection.h"
#include "platform/win32/base/Types.h"

class CAsynchPerformanceMeter;
class CPerformanceDialog;

class IPerformanceMonitorWindow {
 public:
  struct Row {
    std::wstring text;
    bool enabled;
  };
  virtual ~IPerformanceMonitorWindow() = default;
  virtual bool IsVisible() const = 0;
  virtual void ShowNoActivate() = 0;
  virtual void Hide() = 0;
  virtual void SetTitle(const std::wstring& title) = 0;
  virtual RECT GetWindowRect() const = 0;
  virtual void MoveWindow(const RECT& rect) = 0;
  virtual int GetClientHeight() const = 0;
  // Fills the row windows from the top (18 pixels each, 600 wide).
  virtual void SetRows(const std::vector<Row>& rows) = 0;
  virtual void SetScrollBar(bool visible, int range, int page, int position) = 0;
};

// Creates the modeless window from dialog resource 680, hidden, and starts
// its timer 0 (1000 ms) that calls CPerformanceDialog::OnTimer.
using PerformanceWindowFactory = IPerformanceMonitorWindow* (*)(CPerformanceDialog* monitor);
// The CPU usage meter: percent, -1 when unavailable.
using CpuUsageSource = double (*)();

class CPerformanceDialog {
 public:
  // Flags.
  static constexpr DWORD kActiveOnly = 0x2;
  static constexpr DWORD kSortByGroup = 0x4;
  static constexpr DWORD kSortByThread = 0x8;
  static constexpr DWORD kMainMetersOnly = 0x10;
  static constexpr DWORD kThreadTiming = 0x20;
  // Menu commands.
  static constexpr UINT kCmdSortByThread = 32871;
  static constexpr UINT kCmdSortByGroup = 32866;
  static constexpr UINT kCmdUnsorted = 32869;
  static constexpr UINT kCmdActiveOnly = 32870;
  static constexpr UINT kCmdMainMetersOnly = 32874;
  static constexpr UINT kCmdThreadTiming = 32909;
  static constexpr UINT kCmdGroupFirst = 13000;
  static constexpr UINT kCmdGroupLast = 13100;
  static constexpr UINT kCmdSelectAll = 13200;
  static constexpr UINT kCmdSelectNone = 13201;
  static constexpr int kRowHeight = 18;
  static constexpr int kWindowWidth = 600;

  // The monitor object (not its window), made on first use and published
  // with compare-and-exchange.
  static CPerformanceDialog* GetInstance();
  // The monitor when it exists, else null (never creates it).
  static CPerformanceDialog* GetExistingInstance();
  // The application-closing notification: destroys the monitor, detaching
  // every probe.
  static void DestroyInstance();

  static void SetWindowFactory(PerformanceWindowFactory factory);
  static void SetCpuUsageSource(CpuUsageSource source);

  void Register(CAsynchPerformanceMeter* probe);
  void Unregister(CAsynchPerformanceMeter* probe);

  // Creates the window (first "ActivatePerformanceDialog"); false without a window layer.
  bool Create();
  // Creates the window on first use, then hides it when visible, else shows it without activating it.
  void ToggleVisible();
  // Appends the dump to the file; an empty name gives "Profil_%Y_%m_%d.log" in the program's folder.
  void DumpToFile(const wchar_t* fileName);

  // The steps the window drives.
  void RebuildList();
  void OnTimer();
  void OnSize();
  void OnVScroll(bool endScroll, int position);
  void OnCommand(UINT id);
  // After the context menu was tracked: the settings are written.
  void StoreSettings();
  // The window is destroyed together with the monitor.
  void OnDestroy();

  // The rows' texts for `rows` row windows from the scroll position.
  std::vector<IPerformanceMonitorWindow::Row> RefreshRows(int rows);
  // "Performance: CPU Usage %3.1f%%".
  std::wstring Title() const;
  // The context menu's group submenu ("Gruppen"): (id, text, checked);
  // id 0 is the separator.
  struct MenuItem {
    UINT id;
    std::wstring text;
    bool checked;
  };
  std::vector<MenuItem> GroupMenu() const;
  // Whether a command's item carries a check mark.
  bool IsChecked(UINT id) const;

  DWORD GetFlags() const { return m_flags; }
  int GetLineCount() const { return m_lineCount; }
  int GetScrollPosition() const { return m_scrollPosition; }
  std::vector<CAsynchPerformanceMeter*> GetDisplayList() const { return m_displayList; }
  std::vector<std::pair<std::wstring, bool>> GetGroups() const { return m_groups; }
  // Scroll range for a client height: updates the scroll bar and returns the page.
  int UpdateScrollRange(int clientHeight);

 private:
  CPerformanceDialog();
  ~CPerformanceDialog();
  void LoadGroupsLocked();
  bool IsGroupShown(const std::wstring& group) const;
  void SetGroupShown(size_t index, bool shown);
  void RefreshWindow();

  mutable OvOSAL::OvCriticalSection m_lock;
  std::vector<CAsynchPerformanceMeter*> m_probes;  // registration order
  std::vector<CAsynchPerformanceMeter*> m_displayList;
  std::vector<std::pair<std::wstring, bool>> m_groups;  // group -> shown, in the order met
  IPerformanceMonitorWindow* m_window;
  bool m_windowCreated;
  int m_lineCount;
  int m_scrollPosition;
  DWORD m_flags;
};
