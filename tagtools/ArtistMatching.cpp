/*
 * Judges whether two artist names look like spellings of one artist, and keeps name items in
 * sorted, counted lists. SetName stores a name with a normalised key; IsSimilar first compares the
 * keys by a shared part and then the names word by word, and both tests must agree. CollectSimilar
 * runs this over a collection and moves the chosen item to the front of the group. Add keeps the
 * order by Compare, so an item needs its name before it is added.
 */
#include "tagtools/ArtistMatching.h"

#include <algorithm>
#include <cwctype>
#include <vector>

#include "maintenance/ArtistNameKey.h"

namespace {

constexpr int kGerman = 7;

bool IsLetterOrDigit(wchar_t c) { return std::iswalnum(static_cast<wint_t>(c)) != 0; }

// An empty part is found in every text, so callers that care have to check lengths themselves.
bool Contains(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

// The words of a name as keys with their vowels. The first name's last
// word is not taken when it is a single character (`takeLastSingle`
// false); false when no word could be taken at all.
bool SplitWords(const std::wstring& name, bool romanNumerals, bool takeLastSingle, std::vector<std::wstring>& words) {
  std::wstring text = name;
  NormaliseArtistWords(text, romanNumerals);
  if (text.empty()) return false;
  bool taken = false;
  size_t at = 0;
  for (;;) {
    while (at < text.size() && text[at] == L' ') ++at;
    if (at >= text.size()) break;
    // Only a character at the very end of the text is dropped: "smith j" gives just "smith", and
    // "j" alone gives false.
    if (!takeLastSingle && at + 1 == text.size()) break;
    size_t end = text.find(L' ', at);
    if (end == std::wstring::npos) end = text.size();
    std::wstring word = text.substr(at, end - at);
    // Set before the key is made: a word whose key comes out empty still counts as taken, so true
    // can come with an empty list.
    taken = true;
    NormaliseArtistKey(word, false, true, true);
    if (!word.empty()) words.push_back(word);
    at = end;
  }
  return taken;
}

size_t TotalLength(const std::vector<std::wstring>& words) {
  size_t total = 0;
  for (const auto& word : words) total += word.size();
  return total;
}

}  // namespace

void NormaliseArtistWords(std::wstring& text, bool romanNumerals) {
  PrepareArtistName(text, romanNumerals, 0);
  const bool german = GetArtistKeyLanguage() == kGerman;
  for (wchar_t& c : text) {
    if (german) {
      switch (c) {
        case L'\u00df': c = L's'; break;
        case L'\u00f6': c = L'o'; break;
        case L'\u00e4': c = L'a'; break;
        case L'\u00fc': c = L'u'; break;
        default: break;
      }
    }
    // Punctuation turns into a blank and so parts words for SplitWords: "sun+moon" becomes two
    // words.
    if (c != L' ' && !IsLetterOrDigit(c)) c = L' ';
  }
}

bool HasCommonPart(const std::wstring& x, const std::wstring& y, int threshold) {
  const size_t lx = x.size(), ly = y.size();
  // With y inside x only its share of x decides: 4 of 10 characters are 40 per cent and fail a
  // threshold of 50, with no further search. An empty x is always false.
  if (Contains(x, y)) return lx > 0 && int(ly * 100 / lx) >= threshold;
  // A threshold of 100 could only be met by equal texts, which the line above has already
  // answered.
  if (ly <= 2 || lx <= 2 || threshold >= 100) return false;
  size_t best = 0;
  // Looks for the longest piece of y that also occurs in x, trying long pieces first and stopping
  // once they fall below the threshold. For x "harbour" and y "harbor" it is "harbo": 5 of 7 is 71
  // per cent and 5 of 6 is 83, so 50 is met.
  for (size_t i = 0; i < ly; ++i) {
    for (size_t m = ly - i; m >= 1; --m) {
      if (int(m * 100 / ly) < threshold) break;
      if (m > best && x.find(y.data() + i, 0, m) != std::wstring::npos) best = m;
    }
  }
  return best > 0 && int(best * 100 / lx) >= threshold && int(best * 100 / ly) >= threshold;
}

bool HaveSimilarWords(const std::wstring& name1, const std::wstring& name2, bool romanNumerals, int threshold) {
  std::vector<std::wstring> first, second;
  if (!SplitWords(name1, romanNumerals, false, first)) return false;
  if (!SplitWords(name2, romanNumerals, true, second)) return false;
  const size_t s1 = TotalLength(first), s2 = TotalLength(second);
  // Guards the division by s1 at the end; the words may all have had empty keys.
  if (s1 == 0) return false;
  // Names of very different length need one identical word. Totals of 12 and 4 give 33 per cent,
  // so with a threshold of 50 a word merely contained in another is not enough.
  if (threshold > 0 && s1 != s2) {
    const size_t ratio = std::min(s1, s2) * 100 / std::max(s1, s2);
    if (int(ratio) < threshold) {
      for (const auto& a : first)
        for (const auto& b : second)
          if (a == b) return true;
      return false;
    }
  }
  // Hits are pairs in which a word of name 2 lies inside a word of name 1, and two are enough. A
  // single hit must cover more than 33 per cent of name 1: with a total of 12, a word of 4 gives
  // 33 and fails, one of 5 gives 41 and passes.
  int hits = 0;
  size_t firstHit = 0;
  for (const auto& a : first) {
    for (const auto& b : second) {
      if (!Contains(a, b)) continue;
      if (++hits == 2) return true;
      firstHit = b.size();
    }
  }
  return hits > 0 && firstHit * 100 / s1 > 33;
}

bool CompareArtistTexts(const std::wstring& a, const std::wstring& b, int mode) {
  switch (mode) {
    case 0: return Contains(a, b) || Contains(b, a);
    case 1: return Contains(a, b);
    case 3: return HasCommonPart(a, b, 50) || HasCommonPart(b, a, 50);
    case 4: return HasCommonPart(a, b, 50);
    default: return a == b;
  }
}

// ---- CID3ArtistItem -----------------------------------------------------------

bool CID3ArtistItem::SetName(const wchar_t* text) {
  // Null is stored as an empty name and still answers true, but Compare throws when such an item
  // is passed to it.
  m_sName = text != nullptr ? text : L"";
  m_sKey = m_sName;
  NormaliseArtistKey(m_sKey, true, true, true);
  // A key of fewer than two characters says too little to compare, so a second key is made with
  // the first flag off, and the plain name is the last resort.
  if (m_sKey.size() < 2) {
    m_sKey = m_sName;
    NormaliseArtistKey(m_sKey, false, true, true);
    if (m_sKey.size() < 2) m_sKey = m_sName;
  }
  return true;
}

// Orders by character value, so case counts. Only the other item's name is checked for being
// empty.
int CID3ArtistItem::Compare(const CID3Item& other) const {
  const std::wstring& theirs = other.GetName();
  if (theirs.empty()) throw CID3ItemFailure();
  const int r = m_sName.compare(theirs);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

bool CID3ArtistItem::IsSimilar(const CID3Item& other) const {
  const auto* artist = dynamic_cast<const CID3ArtistItem*>(&other);
  if (artist == nullptr) return false;
  // Both directions are tried because HasCommonPart treats y inside x differently from x inside y.
  // The word test below runs one way only, so swapping the two items can change the answer.
  const bool keys = HasCommonPart(artist->m_sKey, m_sKey, 50) || HasCommonPart(m_sKey, artist->m_sKey, 50);
  return keys && HaveSimilarWords(artist->m_sName, m_sName, true, 50);
}

// ---- CID3BaseCollection -------------------------------------------------------

CID3Item* CID3BaseCollection::GetNext(const CID3Item* item) const {
  if (item == nullptr) return m_Items.empty() ? nullptr : m_Items.front().Get();
  for (auto it = m_Items.begin(); it != m_Items.end(); ++it) {
    // Items are matched by name, not by address, so stepping also works from an item that has left
    // the list, as long as the caller still holds it.
    if (it->Get()->Compare(*item) == 0) {
      ++it;
      return it == m_Items.end() ? nullptr : it->Get();
    }
  }
  for (const auto& element : m_Items)
    if (element.Get()->Compare(*item) > 0) return element.Get();
  return nullptr;
}

CID3Item* CID3BaseCollection::GetPrev(const CID3Item* item) const {
  if (item == nullptr) return m_Items.empty() ? nullptr : m_Items.back().Get();
  for (auto it = m_Items.rbegin(); it != m_Items.rend(); ++it) {
    if (it->Get()->Compare(*item) == 0) {
      ++it;
      return it == m_Items.rend() ? nullptr : it->Get();
    }
  }
  for (auto it = m_Items.rbegin(); it != m_Items.rend(); ++it)
    if (it->Get()->Compare(*item) < 0) return it->Get();
  return nullptr;
}

// The list takes its own reference. A name must not change while its item is in a list, or the
// order this search relies on is lost.
bool CID3BaseCollection::Add(CID3Item* item) {
  if (item == nullptr) return false;
  auto at = m_Items.begin();
  while (at != m_Items.end() && at->Get()->Compare(*item) < 0) ++at;
  m_Items.emplace(at, item);
  return true;
}

// Erasing drops the list's reference and may delete the item, even the one passed in; a caller
// that goes on using it needs a reference of its own.
bool CID3BaseCollection::Remove(const CID3Item* item) {
  if (item == nullptr) return true;
  for (auto it = m_Items.begin(); it != m_Items.end(); ++it) {
    if (it->Get()->Compare(*item) == 0) {
      m_Items.erase(it);
      return true;
    }
  }
  return false;
}

// The match is exact, and the item is returned without an added reference.
CID3Item* CID3BaseCollection::FindByName(const wchar_t* text) const {
  if (text == nullptr) return nullptr;
  for (const auto& element : m_Items)
    if (element.Get()->GetName() == text) return element.Get();
  return nullptr;
}

bool CID3BaseCollection::CollectSimilar(const CID3Item* item, CID3BaseCollection& group) const {
  // The group must not be this collection, which would be emptied before the search, nor the only
  // owner of `item`.
  group.RemoveAll();
  if (item == nullptr) return true;
  for (const auto& element : m_Items)
    if (element.Get()->IsSimilar(*item) && !group.Add(element.Get())) return false;
  if (group.m_Items.size() > 1) {
    for (auto it = group.m_Items.begin(); it != group.m_Items.end(); ++it) {
      if (it->Get()->Compare(*item) != 0) continue;
      // Moves the list node itself, so no reference count changes. From here on the group is no
      // longer in plain name order.
      if (it != group.m_Items.begin()) group.m_Items.splice(group.m_Items.begin(), group.m_Items, it);
      break;
    }
  }
  return true;
}
