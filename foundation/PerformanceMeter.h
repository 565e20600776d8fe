#pragma once
// Performance probes: a high-resolution stopwatch with pluggable
// statistics, named probes made from it that register with the monitor,
// and a scope object that times a block.

#include <string>

#include "platform/win32/base/Types.h"

class CPerformanceMeter {
 public:
  // Statistics fed by every stop: (duration ms, interval since the
  // previous stop ms).
  class CStatUnitBase {
   public:
    virtual ~CStatUnitBase() = default;
    virtual int Add(float durationMs, float intervalMs) = 0;
    virtual void Format(std::wstring& out) const = 0;
  };

  // Takes ownership of the statistics unit (may be null).
  explicit CPerformanceMeter(CStatUnitBase* statistics = nullptr);
  virtual ~CPerformanceMeter();
  CPerformanceMeter(const CPerformanceMeter&) = delete;
  CPerformanceMeter& operator=(const CPerformanceMeter&) = delete;

  void Start();
  // Milliseconds since Start; -1 (and nothing changes) when not running.
  float Stop();
  bool IsRunning() const { return m_running; }

 protected:
  bool m_running;
  LONGLONG m_start;
  LONGLONG m_lastStop;  // 0 before the first stop
  CStatUnitBase* m_statistics;
};

// Windowed statistics: every N stops complete a window whose results are
// kept until the next one completes.
class CStatFix : public CPerformanceMeter::CStatUnitBase {
 public:
  explicit CStatFix(int windowSize);
  int Add(float durationMs, float intervalMs) override;
  void Format(std::wstring& out) const override;

  bool HasResults() const { return m_ready; }
  float CallsPerSecond() const { return m_callsPerSecond; }
  SHORT RealTimeShare() const { return m_share; }
  float Minimum() const { return m_resultMin; }
  float Maximum() const { return m_resultMax; }
  float Average() const { return m_average; }

 private:
  int m_windowSize;
  int m_count;
  float m_min;
  float m_max;
  float m_durationSum;
  float m_intervalSum;
  float m_callsPerSecond;
  SHORT m_share;
  float m_resultMin;
  float m_resultMax;
  float m_average;
  bool m_ready;
};

// Statistics over all samples.
class CStatTotal : public CPerformanceMeter::CStatUnitBase {
 public:
  CStatTotal();
  int Add(float durationMs, float intervalMs) override;
  void Format(std::wstring& out) const override;

  int Count() const { return m_count; }
  float Minimum() const { return m_min; }
  float Maximum() const { return m_max; }
  float Average() const { return m_average; }
  float Sum() const { return m_sum; }

 private:
  float m_min;
  float m_max;
  float m_average;
  float m_sum;
  int m_count;
};

// A named probe; registers with the monitor (CPerformanceDialog) while it lives.
class CAsynchPerformanceMeter : public CPerformanceMeter {
 public:
  // With no statistics unit a CStatFix of the window size is made.
  CAsynchPerformanceMeter(const wchar_t* name, int windowSize, const wchar_t* group,
                          CStatUnitBase* statistics = nullptr, int reserved = 0);
  ~CAsynchPerformanceMeter() override;

  // Marks the probe started since the last report, records the thread
  // (0 once started from a second thread), then starts the stopwatch.
  void Start();
  // Empties name and group and deletes the statistics unit.
  virtual void Detach();
  // "%-20.20s\t<statistics report>"; clears started-since-last-report.
  virtual void Format(std::wstring& out);

  const std::wstring& GetName() const { return m_name; }
  const std::wstring& GetGroup() const { return m_group; }
  DWORD GetThreadId() const { return m_threadId; }
  bool WasStartedSinceReport() const { return m_startedSinceReport; }

 private:
  std::wstring m_name;
  std::wstring m_group;
  bool m_startedSinceReport;
  bool m_threadRecorded;
  DWORD m_threadId;
};

// Starts the probe's stopwatch (no thread or report bookkeeping) and stops
// it when it goes out of scope.
class CPerformanceMeterScope {
 public:
  explicit CPerformanceMeterScope(CAsynchPerformanceMeter* probe);
  ~CPerformanceMeterScope();
  float Stop();

 private:
  CAsynchPerformanceMeter* m_probe;
};
