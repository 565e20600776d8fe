#pragma once
// The string pool of a file-view core: every text of every item is interned
// once, so items hold pointers, equal values are found by pointer and text
// order becomes an integer comparison of ranks. Entries live in 256 KiB
// blocks and are freed only with the pool. The pool also carries the marks
// of the current full-text search words.
//
// No lock of its own: the core's lock guards it (interning, marking and
// ranking run on the core's worker under that lock).

#include <atomic>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

// One interned text inside a pool block, followed by the lower-case copy and
// the text itself, each zero-terminated.
struct TFTFVString {
  enum : WORD { eMatchesSearch = 0x0001 };

  WORD m_wFlags;
  WORD m_wUseCount;
  WORD m_wLength;
  int m_nRank;  // 1-based; -1 before the first ranking

  const wchar_t* GetLowerText() const { return reinterpret_cast<const wchar_t*>(this + 1); }
  const wchar_t* GetText() const { return GetLowerText() + m_wLength + 1; }
  bool MatchesSearch() const { return (m_wFlags & eMatchesSearch) != 0; }
  bool IsEmpty() const { return m_wLength == 0; }
};

using CFTFVString = TFTFVString;

class CFTFVStringPool {
 public:
  static constexpr size_t kBlockSize = 0x40000;
  // The longest text an entry holds in one block; longer texts are cut.
  static const size_t kMaxTextLength;

  CFTFVStringPool();
  virtual ~CFTFVStringPool();
  CFTFVStringPool(const CFTFVStringPool&) = delete;
  CFTFVStringPool& operator=(const CFTFVStringPool&) = delete;

  // Trims blanks at both ends, finds or makes the entry for the exact text
  // and counts one more use. Null counts as the empty text.
  TFTFVString* Intern(const wchar_t* text);
  // The entry of the exact (already trimmed) text, or null.
  TFTFVString* Find(const wchar_t* text) const;

  // Lower-cases and splits the text at blanks into the search words, then
  // marks every entry; stops early once *wanted turns false (a cancelled job).
  void SetSearchText(const wchar_t* text, const std::atomic<bool>* wanted);
  bool HasSearchWords() const { return !m_words.empty(); }
  // Orders the entries by the user's collation ignoring case (stable) and
  // numbers them; only entries added since the last ranking are sorted and
  // merged in. The empty text ranks after every other text.
  void RankStrings();

  size_t GetCount() const { return m_entries.size(); }
  size_t GetBytesUsed() const { return m_nBytesUsed; }
  size_t GetBytesWasted() const { return m_nBytesWasted; }
  int GetRankedCount() const { return m_nRankedCount; }

 private:
  bool MatchesWords(const TFTFVString* entry) const;
  void MarkEntry(TFTFVString* entry) const;
  BYTE* Allocate(size_t bytes);

  BYTE* m_pBlocks = nullptr;  // the current block; each starts with the link to the previous one
  BYTE* m_pWrite = nullptr;
  size_t m_nRoomLeft = 0;
  size_t m_nBytesUsed = 0;
  size_t m_nBytesWasted = 0;
  std::vector<TFTFVString*> m_entries;
  int m_nRankedCount = -1;
  std::unordered_map<std::wstring_view, TFTFVString*> m_map;
  std::vector<std::wstring> m_words;
};
