#pragma once
// Query statements kept prepared on an attachment: a query object that read
// its rows to the end gives its statement and transaction back, and the
// next query object of the same text on the same attachment executes it
// again instead of preparing it anew (a query with the joins of the record
// columns takes the server about a millisecond to prepare).

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ibpp/Ibpp.h"

namespace ovdba::detail {

class CReadStatements {
 public:
  struct CEntry {
    IBPP::Transaction transaction;  // ended; a read-committed one stays started
    IBPP::Statement statement;      // prepared, its cursor closed
    bool readCommitted = false;     // of a query object that reads committed rows
  };
  // An idle statement of `text` on `database` (of the same kind of
  // transaction), taken out; false when none.
  bool Take(const IBPP::Database& database, const std::wstring& text, CEntry& out, bool readCommitted = false);
  // Keeps an entry for the next Take (the oldest goes when there are many).
  void Give(const IBPP::Database& database, const std::wstring& text, CEntry entry);
  void Clear();
  // How many Takes found a statement (for tests).
  size_t GetReuseCount() const;

 private:
  struct CKept {
    const void* database;  // the attachment object the statement keeps alive
    std::wstring text;
    CEntry entry;
  };
  static constexpr size_t kMaxKept = 16;
  mutable std::mutex m_lock;
  std::vector<CKept> m_kept;  // oldest first
  size_t m_nReused = 0;
};

}  // namespace ovdba::detail
