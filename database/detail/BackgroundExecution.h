#pragma once
// Statements executed on a thread of their own while their owner goes on.

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace ovdba::detail {

// Jobs (a statement's binding, execution and reading) run one after the
// other on a thread of their own, in the order they were posted, so that
// their owner writes the next statement while the server runs one, and the
// server gets the next as soon as it has given the last. The thread starts
// with the first job and ends with the object; jobs posted and not waited
// for run to their end before. While a job is posted its owner makes no
// other call on the job's statement.
class CBackgroundExecution {
 public:
  CBackgroundExecution() = default;
  CBackgroundExecution(const CBackgroundExecution&) = delete;
  CBackgroundExecution& operator=(const CBackgroundExecution&) = delete;
  ~CBackgroundExecution();
  // Runs `job` after the jobs posted before it.
  void Post(std::function<void()> job);
  // Waits for the oldest job posted and not waited for; what it threw is
  // thrown here.
  void Wait();
  // Waits until every job posted has run (they are still waited for).
  void Idle();
  // Waits until every job posted has run and forgets those not waited for.
  void Settle();

 private:
  void Run();

  std::mutex m_mutex;
  std::condition_variable m_wake;  // the thread: a job or the end
  std::condition_variable m_ran;   // the owner: a job has run
  std::deque<std::function<void()>> m_jobs;   // to run, the next first
  std::deque<std::exception_ptr> m_results;   // run and not waited for, the oldest first
  bool m_bRunning = false, m_bStop = false;
  std::thread m_thread;
};

}  // namespace ovdba::detail
