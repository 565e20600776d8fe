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

void CBackgroundExecution::Start(IBPP::Statement statement) {
  if (!m_thread.joinable()) m_thread = std::thread([this]() { Run(); });
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_statement = std::move(statement);
    m_bPending = true;
    m_bDone = false;
  }
  m_wake.notify_all();
}

bool CBackgroundExecution::Wait() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_wake.wait(lock, [this]() { return m_bDone; });
  m_bDone = false;
  if (m_error) std::rethrow_exception(std::exchange(m_error, nullptr));
  return m_bFetched;
}

void CBackgroundExecution::Run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this]() { return m_bPending || m_bStop; });
    if (!m_bPending) return;
    IBPP::Statement statement = std::move(m_statement);
    m_bPending = false;
    lock.unlock();
    bool fetched = false;
    std::exception_ptr error;
    try {
      fetched = statement->ExecuteOneRow();
    } catch (...) {
      error = std::current_exception();
    }
    statement.clear();
    lock.lock();
    m_bFetched = fetched;
    m_error = error;
    m_bDone = true;
    m_wake.notify_all();
  }
}

}  // namespace ovdba::detail
