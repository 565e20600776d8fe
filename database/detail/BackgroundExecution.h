#pragma once
// A statement executed on a thread of its own while its owner goes on.

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/ibpp/Ibpp.h"

namespace ovdba::detail {

// One statement's execution at a time on a thread of its own, so that its
// owner writes the next statement while the server runs this one. The
// thread starts with the first execution and ends with the object; an
// execution started and not waited for runs to its end before. The owner
// makes no other call on the statement between Start and Wait.
class CBackgroundExecution {
 public:
  CBackgroundExecution() = default;
  CBackgroundExecution(const CBackgroundExecution&) = delete;
  CBackgroundExecution& operator=(const CBackgroundExecution&) = delete;
  ~CBackgroundExecution();
  // Executes the bound statement, which gives at most one row with its
  // execution (Statement::ExecuteOneRow).
  void Start(IBPP::Statement statement);
  // Waits for the started execution: whether it gave its row. What the
  // execution threw is thrown here.
  bool Wait();

 private:
  void Run();

  std::mutex m_mutex;
  std::condition_variable m_wake;
  IBPP::Statement m_statement;
  bool m_bPending = false, m_bDone = false, m_bFetched = false, m_bStop = false;
  std::exception_ptr m_error;
  std::thread m_thread;
};

}  // namespace ovdba::detail
