#include "database/detail/BackgroundExecution.h"

#include <utility>

namespace ovdba::detail {

CBackgroundExecution::~CBackgroundExecution() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bStop = true;
  }
  m_wake.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void CBackgroundExecution::Post(std::function<void()> job) {
  if (!m_thread.joinable()) m_thread = std::thread([this]() { Run(); });
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_jobs.push_back(std::move(job));
  }
  m_wake.notify_all();
}

void CBackgroundExecution::Wait() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_ran.wait(lock, [this]() { return !m_results.empty(); });
  std::exception_ptr error = std::move(m_results.front());
  m_results.pop_front();
  if (error) std::rethrow_exception(error);
}

void CBackgroundExecution::Idle() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_ran.wait(lock, [this]() { return m_jobs.empty() && !m_bRunning; });
}

void CBackgroundExecution::Settle() {
  Idle();
  std::lock_guard<std::mutex> lock(m_mutex);
  m_results.clear();
}

void CBackgroundExecution::Run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    // Jobs posted before the end still run.
    m_wake.wait(lock, [this]() { return !m_jobs.empty() || m_bStop; });
    if (m_jobs.empty()) return;
    std::function<void()> job = std::move(m_jobs.front());
    m_jobs.pop_front();
    m_bRunning = true;
    lock.unlock();
    std::exception_ptr error;
    try {
      job();
    } catch (...) {
      error = std::current_exception();
    }
    job = nullptr;  // what it holds goes on this thread, before the owner hears of it
    lock.lock();
    m_bRunning = false;
    m_results.push_back(error);
    m_ran.notify_all();
  }
}

}  // namespace ovdba::detail
