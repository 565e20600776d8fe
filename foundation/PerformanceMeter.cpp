/*
 * Measures run times with the performance counter and hands them, in milliseconds, to a statistics
 * unit that turns them into report text. A stopwatch owns its unit, and each Stop that ends a run
 * feeds it the duration and the time since the previous Stop. Named probes add a registration with
 * the monitor, and a scope object drives a probe's stopwatch for one block.
 */
#include "foundation/PerformanceMeter.h"

#include <atomic>

#include "foundation/PerformanceDialog.h"
#include "platform/crt/Printf.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/system/Time.h"

namespace {

// Read once, by the first stopwatch that is made.
std::atomic<LONGLONG> g_frequency{0};

LONGLONG Now() {
  LARGE_INTEGER value{};
  QueryPerformanceCounter(&value);
  return value.QuadPart;
}

}  // namespace

CPerformanceMeter::CPerformanceMeter(CStatUnitBase* statistics)
    : m_running(false), m_start(0), m_lastStop(0), m_statistics(statistics) {
  // Zero means not read yet. The fallback of 1 keeps the divisions in Stop away from zero.
  if (g_frequency.load() == 0) {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    g_frequency.store(frequency.QuadPart > 0 ? frequency.QuadPart : 1);
  }
}

CPerformanceMeter::~CPerformanceMeter() { delete m_statistics; }

// There is one start time per stopwatch: a second Start before Stop discards the first, and only
// one Stop then returns a duration.
void CPerformanceMeter::Start() {
  m_running = true;
  m_start = Now();
}

float CPerformanceMeter::Stop() {
  if (!m_running) return -1.0f;
  // Saved before it is overwritten, because the interval runs from stop to stop.
  LONGLONG previousStop = m_lastStop;
  m_lastStop = Now();
  m_running = false;
  float frequency = static_cast<float>(g_frequency.load());
  // With a frequency of 10,000,000, a difference of 25,000 ticks gives 2.5 ms.
  float duration = static_cast<float>(m_lastStop - m_start) / frequency * 1000.0f;
  float interval = static_cast<float>(m_lastStop - previousStop) / frequency * 1000.0f;
  if (m_statistics) m_statistics->Add(duration, interval);
  return duration;
}

CStatFix::CStatFix(int windowSize)
    : m_windowSize(windowSize),
      m_count(0),
      m_min(1e32f),
      m_max(-1.0f),
      m_durationSum(0),
      m_intervalSum(0),
      m_callsPerSecond(0),
      m_share(0),
      m_resultMin(0),
      m_resultMax(0),
      m_average(0),
      m_ready(false) {}

// Returns the fill count while the window is open and the share in percent when it closes. Twenty
// stops of 5 ms, 50 ms apart, give sums of 100 and 1000: share 10, average 5 ms, 20 calls per
// second.
int CStatFix::Add(float d, float i) {
  if (d < m_min) m_min = d;
  if (d > m_max) m_max = d;
  m_count += 1;
  m_durationSum += d;
  m_intervalSum += i;
  if (m_count < m_windowSize) return m_count;
  m_ready = true;
  m_share = static_cast<SHORT>(static_cast<int>(m_durationSum * 100.0f / m_intervalSum));
  m_average = m_durationSum / static_cast<float>(m_count);
  m_resultMin = m_min;
  m_resultMax = m_max;
  m_callsPerSecond = static_cast<float>(m_count) * 1000.0f / m_intervalSum;
  // Only the running values restart; the results stay readable while the next window fills.
  m_count = 0;
  m_durationSum = 0;
  m_intervalSum = 0;
  m_min = 1e32f;
  m_max = -1.0f;
  return m_share;
}

void CStatFix::Format(std::wstring& out) const {
  wchar_t text[256];
  if (!m_ready)
    sonvera::crt::swprintf_win(text, 256, L"[FIX %i]: no results", m_windowSize);
  else
    sonvera::crt::swprintf_win(text, 256, L"[FIX %i]: %8.4lf Cps\t : %8.4lf ms (%8.4lf ms,%8.4lf ms) %3d%% realtime",
                               m_windowSize, static_cast<double>(m_callsPerSecond), static_cast<double>(m_average),
                               static_cast<double>(m_resultMin), static_cast<double>(m_resultMax),
                               static_cast<int>(m_share));
  out = text;
}

CStatTotal::CStatTotal() : m_min(0), m_max(0), m_average(0), m_sum(0), m_count(0) {}

int CStatTotal::Add(float d, float) {
  // The first sample seeds both limits, since a minimum left at 0 would never rise to a real
  // duration.
  if (m_count == 0) m_min = m_max = d;
  if (d < m_min) m_min = d;
  if (d > m_max) m_max = d;
  m_count += 1;
  m_sum += d;
  m_average = m_sum / static_cast<float>(m_count);
  return m_count;
}

void CStatTotal::Format(std::wstring& out) const {
  wchar_t text[256];
  if (m_count == 0)
    sonvera::crt::swprintf_win(text, 256, L"[TOT %04i]: no results", 0);
  else
    sonvera::crt::swprintf_win(text, 256, L"[TOT %04i]: %8.4lf ms (%8.4lf ms,%8.4lf ms)", m_count,
                               static_cast<double>(m_average), static_cast<double>(m_min),
                               static_cast<double>(m_max));
  out = text;
}

CAsynchPerformanceMeter::CAsynchPerformanceMeter(const wchar_t* name, int windowSize, const wchar_t* group,
                                                 CStatUnitBase* statistics, int)
    : CPerformanceMeter(statistics ? statistics : new CStatFix(windowSize)),
      m_name(name ? name : L""),
      m_group(group ? group : L""),
      m_startedSinceReport(false),
      m_threadRecorded(false),
      m_threadId(0) {
  // Registered last, when name, group and statistics are already set.
  CPerformanceDialog::GetInstance()->Register(this);
}

CAsynchPerformanceMeter::~CAsynchPerformanceMeter() {
  // Asks only for an existing monitor, so that destroying a probe late does not create a new one.
  if (CPerformanceDialog* monitor = CPerformanceDialog::GetExistingInstance()) monitor->Unregister(this);
}

void CAsynchPerformanceMeter::Start() {
  m_startedSinceReport = true;
  DWORD thread = GetCurrentThreadId();
  // A separate flag is needed because id 0 already means mixed threads: starts from 12, 40 and 12
  // leave 12, 0 and 0.
  if (!m_threadRecorded) {
    m_threadRecorded = true;
    m_threadId = thread;
  } else if (m_threadId != thread) {
    m_threadId = 0;  // started from more than one thread; stays so
  }
  CPerformanceMeter::Start();
}

void CAsynchPerformanceMeter::Detach() {
  m_name.clear();
  m_group.clear();
  delete m_statistics;
  // Null makes later stops skip the statistics and the destructor's delete do nothing.
  m_statistics = nullptr;
}

void CAsynchPerformanceMeter::Format(std::wstring& out) {
  wchar_t name[32];
  // Pads or cuts to 20 characters, so longer names that share their first 20 look alike in the
  // report.
  sonvera::crt::swprintf_win(name, 32, L"%-20.20s", m_name.c_str());
  if (m_statistics) {
    std::wstring report;
    m_statistics->Format(report);
    out = std::wstring(name) + L"\t" + report;
  } else {
    out = std::wstring(name) + L"\t[ no statistical evaluation unit]";
  }
  m_startedSinceReport = false;
}

CPerformanceMeterScope::CPerformanceMeterScope(CAsynchPerformanceMeter* probe) : m_probe(probe) {
  if (m_probe) m_probe->CPerformanceMeter::Start();
}

// After an early Stop the stopwatch is no longer running, so this second call adds no sample
// unless the probe was started again meanwhile.
CPerformanceMeterScope::~CPerformanceMeterScope() { Stop(); }

float CPerformanceMeterScope::Stop() { return m_probe ? m_probe->CPerformanceMeter::Stop() : -1.0f; }
