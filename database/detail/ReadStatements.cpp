#include "database/detail/ReadStatements.h"

#include <utility>

namespace ovdba::detail {

bool CReadStatements::Take(const IBPP::Database& database, const std::wstring& text, CEntry& out,
                           bool readCommitted) {
  std::vector<CKept> dropped;  // released outside the lock
  bool found = false;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto it = m_kept.begin(); it != m_kept.end();) {
      // Statements of an attachment that went away are of no use.
      if (!it->entry.statement->DatabasePtr()->Connected()) {
        dropped.push_back(std::move(*it));
        it = m_kept.erase(it);
        continue;
      }
      if (!found && it->database == database.intf() && it->text == text &&
          it->entry.readCommitted == readCommitted) {
        out = std::move(it->entry);
        it = m_kept.erase(it);
        found = true;
        ++m_nReused;
        continue;
      }
      ++it;
    }
  }
  return found;
}

void CReadStatements::Give(const IBPP::Database& database, const std::wstring& text, CEntry entry) {
  std::vector<CKept> dropped;
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_kept.size() >= kMaxKept) {
    dropped.push_back(std::move(m_kept.front()));
    m_kept.erase(m_kept.begin());
  }
  m_kept.push_back(CKept{database.intf(), text, std::move(entry)});
}

void CReadStatements::Clear() {
  std::vector<CKept> dropped;
  std::lock_guard<std::mutex> lock(m_lock);
  dropped.swap(m_kept);
}

size_t CReadStatements::GetReuseCount() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_nReused;
}

}  // namespace ovdba::detail
