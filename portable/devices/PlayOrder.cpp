/*
 * Detects runs of names in a folder that share their first three characters, and formats counters
 * from the folder counts that result. Step takes one name at a time, so the order of calls
 * matters. Keys are a folder ending in "\", alone or followed by a three-character prefix.
 */
#include "portable/devices/PlayOrder.h"

#include <algorithm>
#include <cwctype>

namespace portable {

namespace {

int CompareNoCase(const std::wstring& a, const std::wstring& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const wint_t x = std::towlower(a[i]), y = std::towlower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // With equal beginnings the shorter text comes first: "ab" before "abc".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// A key's folder (up to its last "\", inclusive) and the name part after it
// (empty for a folder entry).
std::pair<std::wstring, std::wstring> Split(const std::wstring& key) {
  const size_t cut = key.rfind(L'\\');
  if (cut == std::wstring::npos) return {std::wstring(), key};
  return {key.substr(0, cut + 1), key.substr(cut + 1)};
}

}  // namespace

bool NoCaseLess::operator()(const std::wstring& a, const std::wstring& b) const { return CompareNoCase(a, b) < 0; }

// For folder "\M\" and names starting "01 ", the first name adds "\M\01 " with 1, the second makes
// it 2, the third replaces it by "\M\" with 3, and a fourth makes that 4. Names under four
// characters leave the table as it is.
void CPlayOrderTable::Step(const std::wstring& folder, const std::wstring& name, int remaining) {
  const bool longName = name.size() >= 4;
  const std::wstring first3 = name.substr(0, 3);
  auto insertPrefix = [&] {
    if (remaining >= 3 && longName) m_entries.emplace(folder + first3, 1u);
  };
  if (m_entries.empty() || !longName) {
    insertPrefix();
    return;
  }
  uint32_t mismatch = 0;
  bool found = false;
  for (auto it = m_entries.begin(); it != m_entries.end();) {
    const auto [entryFolder, entryName] = Split(it->first);
    if (CompareNoCase(entryFolder, folder) == 0) {
      found = true;
      if (it->second >= 3) {
        ++it->second;
        mismatch = 0;
        ++it;
        continue;
      }
      if (CompareNoCase(entryName, first3) == 0) {
        if (++it->second >= 3) {
          m_entries.erase(it);
          // Prefixes of this folder dropped earlier in the pass count too: one dropped gives 4.
          m_entries[folder] = mismatch + 3;
        }
        return;
      }
      it = m_entries.erase(it);
      ++mismatch;
      if (it == m_entries.end()) {
        insertPrefix();
        return;
      }
      continue;
    }
    // A name from another folder breaks an unfinished run, while finished folder entries stay.
    if (it->second < 3) {
      mismatch = 0;
      it = m_entries.erase(it);
      continue;
    }
    ++it;
  }
  if (!found) insertPrefix();
}

bool CPlayOrderTable::SameAs(const CPlayOrderTable& other) const {
  // With equal sizes, looking up one table's keys in the other is enough.
  if (m_entries.size() != other.m_entries.size()) return false;
  for (const auto& [key, count] : m_entries) {
    const auto it = other.m_entries.find(key);
    if (it == other.m_entries.end() || it->second != count) return false;
  }
  return true;
}

void CPlayOrderTable::MergeFrom(const CPlayOrderTable& other) {
  for (const auto& [key, count] : other.m_entries) {
    auto [it, added] = m_entries.emplace(key, count);
    // The larger count wins, not the sum: 4 and 6 give 6.
    if (!added) it->second = std::max(it->second, count);
  }
}

uint32_t CPlayOrderTable::FolderCount(const std::wstring& folder) const {
  const auto it = m_entries.find(folder);
  return it != m_entries.end() ? it->second : 0;
}

std::wstring CPlayOrderTable::Counter(int index, size_t names, uint32_t folderCount) {
  // Signed, so that more names than the folder count gives 0 instead of wrapping.
  const long before = std::max(0L, static_cast<long>(folderCount) - static_cast<long>(names));
  std::wstring text = std::to_wstring(index + before + 1);
  // Index 0 of 3 names with a folder count of 12 gives "10"; index 4 of 120 with 120 gives "005".
  const size_t digits = std::max<size_t>(2, std::to_wstring(folderCount).size());
  if (text.size() < digits) text.insert(0, digits - text.size(), L'0');
  return text;
}

}  // namespace portable
