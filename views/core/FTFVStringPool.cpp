/*
 * Keeps texts as entries carved from a chain of blocks, with a hash map from text to entry and a
 * vector that RankStrings puts in order. Intern adds a use to a known text, or copies a new one,
 * marks it against the current search words and appends it unranked. RankStrings later merges that
 * unranked tail into the ranked front, so ranks are current only after it has run.
 */
#include "views/core/FTFVStringPool.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

#include "foundation/TextCase.h"
#include "platform/win32/Windows.h"

namespace {

constexpr size_t kAlign = alignof(void*);
constexpr size_t kLinkSize = (sizeof(BYTE*) + kAlign - 1) / kAlign * kAlign;

// Rounded up so that the next entry starts aligned. With a 12-byte header, 2-byte characters and
// 8-byte alignment, length 5 needs 12 + 2 * 6 * 2 = 36 bytes and takes 40.
size_t EntryBytes(size_t length) {
  const size_t bytes = sizeof(TFTFVString) + 2 * (length + 1) * sizeof(wchar_t);
  return (bytes + kAlign - 1) / kAlign * kAlign;
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

}  // namespace

// An entry holds its text twice; the rest of a block after the link must take it.
const size_t CFTFVStringPool::kMaxTextLength = std::min<size_t>(
    0xFFFF, (kBlockSize - kLinkSize - sizeof(TFTFVString)) / (2 * sizeof(wchar_t)) - 1 - kAlign);

CFTFVStringPool::CFTFVStringPool() { m_map.reserve(17); }

CFTFVStringPool::~CFTFVStringPool() {
  BYTE* block = m_pBlocks;
  while (block != nullptr) {
    BYTE* previous = nullptr;
    // The link must be read before its block is freed. Pointers handed out by Intern and Find end
    // here too.
    std::memcpy(&previous, block, sizeof(previous));
    ::operator delete(block);
    block = previous;
  }
}

BYTE* CFTFVStringPool::Allocate(size_t bytes) {
  // Also true on the first call, when the room is 0; the null link stored then ends the
  // destructor's walk. The rest of the old block is given up. A request must fit one block after
  // its link, which the length cut in Intern ensures.
  if (bytes > m_nRoomLeft) {
    m_nBytesWasted += m_nRoomLeft;
    BYTE* block = static_cast<BYTE*>(::operator new(kBlockSize));
    std::memcpy(block, &m_pBlocks, sizeof(m_pBlocks));
    m_pBlocks = block;
    m_pWrite = block + kLinkSize;
    m_nRoomLeft = kBlockSize - kLinkSize;
  }
  BYTE* at = m_pWrite;
  m_pWrite += bytes;
  m_nRoomLeft -= bytes;
  m_nBytesUsed += bytes;
  return at;
}

TFTFVString* CFTFVStringPool::Find(const wchar_t* text) const {
  auto found = m_map.find(std::wstring_view(text != nullptr ? text : L""));
  return found == m_map.end() ? nullptr : found->second;
}

TFTFVString* CFTFVStringPool::Intern(const wchar_t* text) {
  if (text == nullptr) text = L"";
  size_t begin = 0;
  size_t end = std::wcslen(text);
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  // Cut before the lookup, so texts that agree up to the limit share one entry.
  size_t length = std::min(end - begin, kMaxTextLength);
  const std::wstring_view key(text + begin, length);

  auto found = m_map.find(key);
  if (found != m_map.end()) {
    TFTFVString* entry = found->second;
    // The count stays at 65535 instead of wrapping to 0.
    if (entry->m_wUseCount != 0xFFFF) ++entry->m_wUseCount;
    return entry;
  }

  auto* entry = reinterpret_cast<TFTFVString*>(Allocate(EntryBytes(length)));
  entry->m_wFlags = 0;
  entry->m_wUseCount = 1;
  // Must precede GetText below, which uses the length to step over the lower-case copy.
  entry->m_wLength = static_cast<WORD>(length);
  entry->m_nRank = -1;
  wchar_t* lower = const_cast<wchar_t*>(entry->GetLowerText());
  wchar_t* own = const_cast<wchar_t*>(entry->GetText());
  std::wmemcpy(own, key.data(), length);
  own[length] = 0;
  std::wmemcpy(lower, key.data(), length);
  lower[length] = 0;
  sonvera::text::LowerInPlace(lower, length);
  MarkEntry(entry);

  // Grow the map and the entry vector ahead of need rather than on every insert.
  const size_t count = m_entries.size() + 1;
  if (count > m_map.bucket_count()) {
    // The 100th entry, if it outgrows the buckets, reserves for 169 in the map and 130 in the
    // vector.
    const size_t buckets = count * 169 / 100;
    if (m_entries.capacity() < count * 13 / 10) m_entries.reserve(count * 13 / 10);
    if (m_map.bucket_count() < buckets) m_map.reserve(buckets);
  }
  m_entries.push_back(entry);
  // The key views the entry's own copy, not the caller's buffer, so it lives as long as the block.
  m_map.emplace(std::wstring_view(own, length), entry);
  return entry;
}

// Words match anywhere and in any order: "road abb" finds "abbey road".
bool CFTFVStringPool::MatchesWords(const TFTFVString* entry) const {
  const wchar_t* lower = entry->GetLowerText();
  for (const std::wstring& word : m_words)
    if (std::wcsstr(lower, word.c_str()) == nullptr) return false;
  return true;
}

void CFTFVStringPool::MarkEntry(TFTFVString* entry) const {
  if (m_words.empty() || MatchesWords(entry))
    entry->m_wFlags |= TFTFVString::eMatchesSearch;
  else
    entry->m_wFlags &= static_cast<WORD>(~TFTFVString::eMatchesSearch);
}

void CFTFVStringPool::SetSearchText(const wchar_t* text, const std::atomic<bool>* wanted) {
  std::wstring lower(text != nullptr ? text : L"");
  sonvera::text::LowerInPlace(lower.data(), lower.size());
  m_words.clear();
  size_t i = 0;
  while (i < lower.size()) {
    while (i < lower.size() && IsBlank(lower[i])) ++i;
    size_t start = i;
    while (i < lower.size() && !IsBlank(lower[i])) ++i;
    if (i > start) m_words.emplace_back(lower.substr(start, i - start));
  }
  for (TFTFVString* entry : m_entries) {
    // After a stop the remaining entries keep the marks of the previous words, although m_words
    // already holds the new ones.
    if (wanted != nullptr && !wanted->load()) break;
    MarkEntry(entry);
  }
}

void CFTFVStringPool::RankStrings() {
  const size_t ranked = m_nRankedCount < 0 ? 0 : static_cast<size_t>(m_nRankedCount);
  if (ranked == m_entries.size() && m_nRankedCount >= 0) return;
  constexpr DWORD kOrder = NORM_IGNORECASE;
  auto less = [](const TFTFVString* a, const TFTFVString* b) {
    return CompareStringW(LOCALE_USER_DEFAULT, kOrder, a->GetText(), a->m_wLength, b->GetText(), b->m_wLength) ==
           CSTR_LESS_THAN;
  };
  // The new strings sort by their sort keys (one key each, where comparing
  // would prepare both texts again for every comparison); keys order as
  // CompareStringW with the same flags.
  struct Keyed {
    TFTFVString* entry;
    // Offsets rather than pointers, because the key buffer moves as it grows.
    size_t at, length;
  };
  std::vector<BYTE> keys, scratch(1024);
  std::vector<Keyed> fresh;
  fresh.reserve(m_entries.size() - ranked);
  for (size_t i = ranked; i < m_entries.size(); ++i) {
    TFTFVString* entry = m_entries[i];
    const size_t at = keys.size();
    if (entry->m_wLength > 0) {
      int n = LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | kOrder, entry->GetText(), entry->m_wLength,
                           reinterpret_cast<LPWSTR>(scratch.data()), static_cast<int>(scratch.size()));
      // Zero means failure, usually a scratch buffer that is too small, so the needed size is
      // asked for and the call repeated. A text that still yields no key sorts like the empty one.
      if (n == 0) {
        n = LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | kOrder, entry->GetText(), entry->m_wLength, nullptr, 0);
        if (n > static_cast<int>(scratch.size())) scratch.resize(static_cast<size_t>(n));
        if (n > 0)
          n = LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | kOrder, entry->GetText(), entry->m_wLength,
                           reinterpret_cast<LPWSTR>(scratch.data()), n);
      }
      if (n > 0) keys.insert(keys.end(), scratch.data(), scratch.data() + n);
    }
    fresh.push_back({entry, at, keys.size() - at});
  }
  const BYTE* base = keys.data();
  std::stable_sort(fresh.begin(), fresh.end(), [base](const Keyed& a, const Keyed& b) {
    const int bytes = std::memcmp(base + a.at, base + b.at, std::min(a.length, b.length));
    return bytes != 0 ? bytes < 0 : a.length < b.length;
  });
  for (size_t i = 0; i < fresh.size(); ++i) m_entries[ranked + i] = fresh[i].entry;
  auto middle = m_entries.begin() + static_cast<std::ptrdiff_t>(ranked);
  // inplace_merge keeps the ranked entries before new ones that compare equal.
  std::inplace_merge(m_entries.begin(), middle, m_entries.end(), less);
  const int count = static_cast<int>(m_entries.size());
  // Every entry is renumbered, so ranks read earlier are stale. For the empty text, "abba" and
  // "queen" the ranks become 4, 2 and 3: the empty text sorts first but gets count + 1.
  for (int i = 0; i < count; ++i)
    m_entries[static_cast<size_t>(i)]->m_nRank = m_entries[static_cast<size_t>(i)]->IsEmpty() ? count + 1 : i + 1;
  m_nRankedCount = count;
}
