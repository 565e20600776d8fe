/*
 * Keeps a list of strings, or of key and value pairs, in one character block and finds them
 * through an index sorted by hash. Each text ends in a zero and one extra zero closes the block;
 * in a map the value follows its key directly. Entries hold offsets into that block, and two
 * further index lists give alphabetical and insertion order. Every insertion or removal must
 * therefore keep block, offsets, hash order and both index lists in step. Lookups first go through
 * PrepareKey, which leaves the search text in members that the next call overwrites.
 */
#include "config/StringList.h"

#include <algorithm>
#include <cwchar>
#include <numeric>
#include <string>

#include "foundation/TextCase.h"

namespace {
// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
int RoundUp4(int n) { return (n + 3) & ~3; }
}  // namespace

// A case-insensitive list starts with alphabetical positions, a case-sensitive one with insertion
// order.
COvStringList::COvStringList(bool insensitive) : caseInsensitive(insensitive), indexMode(insensitive ? 1 : 0) {}

COvStringList::~COvStringList() = default;

// Stops at the given length or at a zero, whichever comes first. Unsigned arithmetic makes the
// overflow of the multiplication wrap in a defined way.
uint32_t COvStringList::HashText(const wchar_t* text, int length) {
  uint32_t hash = 0;
  for (int i = 0; i < length && text[i]; ++i) hash = static_cast<uint32_t>(text[i]) ^ (hash * 0x811C9DC5u);
  return hash;
}

int COvStringList::Compare(const wchar_t* a, const wchar_t* b) const {
  return caseInsensitive ? sonvera::text::CompareNoCase(a, b) : wcscmp(a, b);
}

// Rejects null, empty and zero-length text; a negative length means the text is zero-terminated
// and gets measured here.
bool COvStringList::PrepareKey(const wchar_t* text, int length) {
  if (!text || !*text || length == 0) return false;
  int n = length < 0 ? static_cast<int>(wcslen(text)) : length;
  // No copy is made in this case, so key points at the caller's text and is valid only as long as
  // that text stays in place.
  if (!caseInsensitive && length < 0) {
    key = foldedKey = text;
    keyLength = n;
    return true;
  }
  // Case-insensitive work needs two terminated copies, the original and the lower-case one. For
  // "Song", n is 4, 10 characters are needed, and the folded copy starts at index 5.
  size_t needed = caseInsensitive ? 2 * static_cast<size_t>(n) + 2 : static_cast<size_t>(n) + 1;
  if (work.size() < needed) {
    size_t grown = n < 1024 ? 8 * needed : n < 1048576 ? 4 * needed : n < 10485760 ? 2 * needed : needed;
    work.assign(grown, 0);
  }
  wmemcpy(work.data(), text, static_cast<size_t>(n));
  work[static_cast<size_t>(n)] = 0;
  key = work.data();
  if (caseInsensitive) {
    wchar_t* folded = work.data() + n + 1;
    wmemcpy(folded, text, static_cast<size_t>(n));
    sonvera::text::LowerInPlace(folded, static_cast<size_t>(n));
    folded[n] = 0;
    foldedKey = folded;
  } else {
    foldedKey = key;
  }
  keyLength = n;
  return true;
}

int COvStringList::GetEntryChars(int entryIndex) const { return entries[static_cast<size_t>(entryIndex)].keyLength + 1; }

const wchar_t* COvStringList::GetValueOf(const wchar_t*, int, int& length) const {
  length = 0;
  return nullptr;
}

// Leaves pending alone, because LoadFromBuffer clears the list first and then takes over the text
// waiting there.
void COvStringList::Clear() {
  store.clear();
  store.shrink_to_fit();
  storeUsed = 0;
  count = 0;
  entries.clear();
  alphaOrder.clear();
  insertionOrder.clear();
}

// Enlarging can move the block, so pointers into the store taken before this call are no longer
// usable. A request for 5 characters is rounded to 8 and reserves 64; the factor shrinks as the
// block grows.
void COvStringList::GrowStore(int needed) {
  int n = RoundUp4(needed);
  if (!store.empty() && static_cast<int>(store.size()) >= n) return;
  long long capacity = n <= 65535 ? 8LL * n : n <= 1048575 ? 4LL * n : n <= 10485759 ? 2LL * n : n + n / 2;
  store.resize(static_cast<size_t>(capacity), 0);
}

// Returns an index into entries, not a list position. With a null text the comparison runs against
// the key left by PrepareKey.
int COvStringList::FindHash(uint32_t hash, const wchar_t* text, int length) const {
  if (entries.empty()) return -1;
  int hit = -1;
  // Both searches land on the first entry with this hash: the scan runs from the front, and
  // lower_bound finds the start of the group.
  if (entries.size() <= 3) {
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].hash == hash) {
        hit = static_cast<int>(i);
        break;
      }
  } else {
    auto it = std::lower_bound(entries.begin(), entries.end(), hash,
                               [](const Entry& e, uint32_t h) { return e.hash < h; });
    if (it != entries.end() && it->hash == hash) hit = static_cast<int>(it - entries.begin());
  }
  if (hit < 0) return -1;
  auto matches = [&](int i) {
    const Entry& e = entries[static_cast<size_t>(i)];
    // Different texts can share a hash, so length and characters have to agree as well.
    if (e.hash != hash || e.keyLength != length) return false;
    const wchar_t* stored = store.data() + e.offset;
    if (text && caseInsensitive)
      return sonvera::text::EqualsNoCase(std::wstring_view(stored, static_cast<size_t>(length)),
                                         std::wstring_view(text, wcsnlen(text, static_cast<size_t>(length))));
    if (text) return wcsncmp(stored, text, static_cast<size_t>(length)) == 0;
    return Compare(stored, key) == 0;
  };
  for (int i = hit;; --i) {
    if (matches(i)) return i;
    if (!(entries[static_cast<size_t>(i)].prevSameHash & 1) || i == 0) break;
  }
  // Walks on through the neighbours that share the hash; the flags mark where the group ends.
  for (int i = hit; entries[static_cast<size_t>(i)].nextSameHash & 1;) {
    ++i;
    if (i >= static_cast<int>(entries.size())) break;
    if (matches(i)) return i;
  }
  return -1;
}

// Translates a list position into an index into entries. Mode 1 is alphabetical, 0 is insertion
// order, and otherwise positions follow the hash order directly.
int COvStringList::EntryAt(int position) const {
  if (position < 0 || position >= count) return -1;
  switch (indexMode) {
    case 1:
      return alphaOrder.empty() ? -1 : alphaOrder[static_cast<size_t>(position)];
    case 0:
      return insertionOrder.empty() ? -1 : insertionOrder[static_cast<size_t>(position)];
    default:
      return position;
  }
}

// The reverse of EntryAt. It searches the order list linearly, and passes a failed lookup of -1
// straight through.
int COvStringList::PositionOf(int entryIndex) const {
  if (entryIndex < 0) return -1;
  const std::vector<int>* order = indexMode == 1 ? &alphaOrder : indexMode == 0 ? &insertionOrder : nullptr;
  if (!order) return entryIndex;
  auto it = std::find(order->begin(), order->end(), entryIndex);
  return it == order->end() ? -1 : static_cast<int>(it - order->begin());
}

// Expects the text to be in the store already and the key to be prepared, since the hash comes
// from HashKey.
bool COvStringList::AddEntry(int offset, int keyChars, int valueChars) {
  uint32_t hash = HashKey();
  // Inserting behind equal hashes keeps a group contiguous and in order of arrival. Duplicates are
  // not refused.
  auto it = std::upper_bound(entries.begin(), entries.end(), hash,
                             [](uint32_t h, const Entry& e) { return h < e.hash; });
  int position = static_cast<int>(it - entries.begin());
  if (entries.capacity() < entries.size() + 1) entries.reserve(std::max<size_t>(static_cast<size_t>(growth), 2 * entries.size() + 2));
  entries.insert(entries.begin() + position, Entry{hash, keyChars, valueChars, 0, 0, offset});
  // The order lists hold entry indexes, so those at or behind the new slot move up by one. With a
  // new entry at 1, {2, 0, 1} becomes {3, 0, 2}.
  if (!noOrderIndex) {
    for (int& index : alphaOrder)
      if (index >= position) ++index;
    for (int& index : insertionOrder)
      if (index >= position) ++index;
  }
  Entry& e = entries[static_cast<size_t>(position)];
  if (position > 0 && entries[static_cast<size_t>(position - 1)].hash == hash) {
    entries[static_cast<size_t>(position - 1)].nextSameHash = 1;
    e.prevSameHash = 1;
  }
  if (position + 1 < static_cast<int>(entries.size()) && entries[static_cast<size_t>(position + 1)].hash == hash) {
    entries[static_cast<size_t>(position + 1)].prevSameHash = 1;
    e.nextSameHash = 1;
  }
  if (!noOrderIndex) {
    const wchar_t* text = store.data() + offset;
    auto alpha = std::upper_bound(alphaOrder.begin(), alphaOrder.end(), text, [&](const wchar_t* t, int index) {
      return Compare(t, store.data() + entries[static_cast<size_t>(index)].offset) < 0;
    });
    alphaOrder.insert(alpha, position);
    // Offsets rise with the place in the store, so sorting by offset gives the insertion order,
    // including texts placed by InsertBefore.
    auto insertion = std::lower_bound(insertionOrder.begin(), insertionOrder.end(), offset, [&](int index, int off) {
      return entries[static_cast<size_t>(index)].offset < off;
    });
    insertionOrder.insert(insertion, position);
  }
  return true;
}

bool COvStringList::AppendText(const wchar_t* keyText, int keyChars, const wchar_t* value, int valueChars) {
  // Starts on the closing extra zero, which is written again behind the new text. After "ab"
  // storeUsed is 4; adding "c" writes at offset 3 and makes it 6.
  int offset = storeUsed > 0 ? storeUsed - 1 : 0;
  int chars = keyChars + 1 + (isMap ? valueChars + 1 : 0);
  GrowStore(offset + chars + 1);
  wchar_t* at = store.data() + offset;
  wmemcpy(at, keyText, static_cast<size_t>(keyChars));
  at[keyChars] = 0;
  if (isMap) {
    if (valueChars) wmemcpy(at + keyChars + 1, value, static_cast<size_t>(valueChars));
    at[keyChars + 1 + valueChars] = 0;
  }
  at[chars] = 0;
  storeUsed = offset + chars + 1;
  ++count;
  return AddEntry(offset, keyChars, isMap ? valueChars : 0);
}

bool COvStringList::Add(const wchar_t* text, int length) {
  if (!PrepareKey(text, length)) return false;
  return AppendText(key, keyLength, nullptr, 0);
}

// If the existing text is empty or not found, the new text is appended instead.
bool COvStringList::InsertBefore(const wchar_t* text, int length, const wchar_t* existing, int existingLength) {
  if (!existing || !*existing || existingLength == 0) return Add(text, length);
  if (!PrepareKey(existing, existingLength)) return Add(text, length);
  int existingEntry = FindHash(HashKey(), nullptr, keyLength);
  if (existingEntry < 0) return Add(text, length);
  int offset = entries[static_cast<size_t>(existingEntry)].offset;
  // This replaces the prepared key, so the offset of the existing entry has to be read before it.
  if (!PrepareKey(text, length)) return false;
  // In a map the inserted key gets an empty value.
  const int value = 0;
  int chars = keyLength + 1 + (isMap ? value + 1 : 0);
  GrowStore(storeUsed + chars);
  wmemmove(store.data() + offset + chars, store.data() + offset, static_cast<size_t>(storeUsed - offset));
  wmemcpy(store.data() + offset, key, static_cast<size_t>(keyLength));
  store[static_cast<size_t>(offset + keyLength)] = 0;
  if (isMap) store[static_cast<size_t>(offset + keyLength + 1)] = 0;
  storeUsed += chars;
  // Shift the old offsets before AddEntry runs; otherwise the new text and the displaced one would
  // share an offset and their order would be undecided.
  for (Entry& e : entries)
    if (e.offset >= offset) e.offset += chars;
  ++count;
  return AddEntry(offset, keyLength, isMap ? value : 0);
}

// Closes the gap in the store and takes the entry out of all indexes. The character count is
// fetched first because it depends on the entry that is erased below.
void COvStringList::RemoveEntry(int entryIndex) {
  Entry removed = entries[static_cast<size_t>(entryIndex)];
  int chars = GetEntryChars(entryIndex);
  if (!noOrderIndex) {
    for (std::vector<int>* order : {&alphaOrder, &insertionOrder}) {
      order->erase(std::remove(order->begin(), order->end(), entryIndex), order->end());
      for (int& index : *order)
        if (index > entryIndex) --index;
    }
  }
  wmemmove(store.data() + removed.offset, store.data() + removed.offset + chars,
           static_cast<size_t>(storeUsed - removed.offset - chars));
  storeUsed -= chars;
  --count;
  if (count == 0) storeUsed = 0;
  // The neighbours inherit the removed entry's flags. Removing the last of a group clears the flag
  // of the one before it, while removing a middle one keeps the chain joined.
  if (entryIndex > 0) {
    Entry& prev = entries[static_cast<size_t>(entryIndex - 1)];
    if (prev.nextSameHash & 1) prev.nextSameHash = removed.nextSameHash;
  }
  if (entryIndex + 1 < static_cast<int>(entries.size())) {
    Entry& next = entries[static_cast<size_t>(entryIndex + 1)];
    if (next.prevSameHash & 1) next.prevSameHash = removed.prevSameHash;
  }
  entries.erase(entries.begin() + entryIndex);
  for (Entry& e : entries)
    if (e.offset > removed.offset) e.offset -= chars;
}

// Removes one matching entry per call, so duplicates of the text remain.
bool COvStringList::Remove(const wchar_t* text, int length) {
  if (count == 0 || !PrepareKey(text, length)) return false;
  int entry = FindHash(HashKey(), nullptr, keyLength);
  if (entry < 0) return false;
  RemoveEntry(entry);
  return true;
}

bool COvStringList::RemoveAt(int position) {
  if (count == 0) return false;
  int entry = EntryAt(position);
  if (entry < 0) return false;
  RemoveEntry(entry);
  return true;
}

// The result is a position in the active order and can be passed to GetAt; it shifts when entries
// are added or removed.
int COvStringList::Find(const wchar_t* text, int length) {
  if (!PrepareKey(text, length)) return -1;
  return PositionOf(FindHash(HashKey(), nullptr, keyLength));
}

// Returns pointers into the store, which hold only until the list is next changed. On a bad
// position the value pointer is left untouched.
const wchar_t* COvStringList::GetAt(int position, const wchar_t** value) const {
  int entry = EntryAt(position);
  if (entry < 0) return nullptr;
  const Entry& e = entries[static_cast<size_t>(entry)];
  const wchar_t* text = store.data() + e.offset;
  if (value) *value = text + e.keyLength + 1;
  return text;
}

int COvStringList::GetKeyLengthAt(int position) const {
  int entry = EntryAt(position);
  return entry < 0 ? -1 : entries[static_cast<size_t>(entry)].keyLength;
}

// Reuses the hash stored in the other list, so a match needs both lists to hash the text alike.
// The position passed in follows the other list's order, the result this one's.
int COvStringList::FindInOther(COvStringList& other, int otherPosition) {
  int entry = other.EntryAt(otherPosition);
  if (entry < 0) return -1;
  const Entry& e = other.entries[static_cast<size_t>(entry)];
  return PositionOf(FindHash(e.hash, other.store.data() + e.offset, e.keyLength));
}

void COvStringList::RebuildOrders() {
  alphaOrder.resize(entries.size());
  insertionOrder.resize(entries.size());
  std::iota(alphaOrder.begin(), alphaOrder.end(), 0);
  std::iota(insertionOrder.begin(), insertionOrder.end(), 0);
  std::stable_sort(alphaOrder.begin(), alphaOrder.end(), [&](int a, int b) {
    return sonvera::text::CompareNoCase(store.data() + entries[static_cast<size_t>(a)].offset,
                                        store.data() + entries[static_cast<size_t>(b)].offset) < 0;
  });
  std::stable_sort(insertionOrder.begin(), insertionOrder.end(), [&](int a, int b) {
    return entries[static_cast<size_t>(a)].offset < entries[static_cast<size_t>(b)].offset;
  });
}

// Rebuilds the entries from the store alone and stops at the first empty key, which is the closing
// zero. In a map an empty value does not end the walk: with "a", an empty value and then "b", the
// second key is at offset 3.
void COvStringList::RebuildIndex() {
  entries.clear();
  count = 0;
  for (int offset = 0; offset < storeUsed && store[static_cast<size_t>(offset)];) {
    const wchar_t* text = store.data() + offset;
    int keyChars = static_cast<int>(wcslen(text));
    int valueChars = isMap ? static_cast<int>(wcslen(text + keyChars + 1)) : 0;
    PrepareKey(text, keyChars);
    entries.push_back(Entry{HashKey(), keyChars, valueChars, 0, 0, offset});
    ++count;
    offset += keyChars + 1 + (isMap ? valueChars + 1 : 0);
  }
  // The flags compare neighbours, so they can be set only after sorting. The order lists come last
  // because they refer to the final entry indexes.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.hash < b.hash; });
  for (size_t i = 1; i < entries.size(); ++i)
    if (entries[i].hash == entries[i - 1].hash) entries[i - 1].nextSameHash = entries[i].prevSameHash = 1;
  if (!noOrderIndex) RebuildOrders();
}

// Takes over the text written to the buffer from GetLoadBuffer. The old contents are dropped even
// when the buffer is empty and the result is false.
bool COvStringList::LoadFromBuffer() {
  Clear();
  if (pending.empty() || pending[0] == 0) {
    pending.clear();
    return false;
  }
  store.swap(pending);
  pending.clear();
  // The used size runs up to and including the final extra zero.
  size_t at = 0;
  for (;;) {
    if (at >= store.size()) {
      store.push_back(0);
      break;
    }
    if (store[at] == 0) break;
    at += wcsnlen(store.data() + at, store.size() - at) + 1;
    if (isMap && at < store.size()) at += wcsnlen(store.data() + at, store.size() - at) + 1;
  }
  // An unterminated last text pushes the position past the end, so zeros are added. Four
  // characters without a zero give a used size of 6.
  if (at >= store.size()) store.resize(at + 1, 0);
  storeUsed = static_cast<int>(at + 1);
  RebuildIndex();
  return true;
}

// Hands out a zero-filled buffer that starts with as much of the current contents as fits. The
// list itself changes only when LoadFromBuffer is called.
wchar_t* COvStringList::GetLoadBuffer(int characters) {
  int n = RoundUp4(std::max(characters, 1));
  pending.assign(static_cast<size_t>(n), 0);
  if (!store.empty() && count > 0) wmemcpy(pending.data(), store.data(), static_cast<size_t>(std::min(storeUsed, n)));
  return pending.data();
}

void COvStringList::SetNoOrderIndex(bool off) {
  if (noOrderIndex == off) return;
  noOrderIndex = off;
  if (off) {
    alphaOrder.clear();
    insertionOrder.clear();
    // Without the order lists, positions have to follow the hash order.
    indexMode = 2;
  } else if (!entries.empty()) {
    RebuildOrders();
  }
}

// ---------------------------------------------------------------------------

COvStringMap::COvStringMap(bool insensitive) : COvStringList(insensitive) { isMap = true; }

int COvStringMap::GetEntryChars(int entryIndex) const {
  const Entry& e = entries[static_cast<size_t>(entryIndex)];
  // Counts key and value plus a terminating zero for each.
  return e.keyLength + e.valueLength + 2;
}

const wchar_t* COvStringMap::GetValueOf(const wchar_t* keyInStore, int keyChars, int& length) const {
  length = valueLength;
  return keyInStore + keyChars + 1;
}

bool COvStringMap::Add(const wchar_t* text, int length) { return AddWithValue(text, length, L"", 0); }

bool COvStringMap::AddWithValue(const wchar_t* keyText, int keyChars, const wchar_t* value, int valueChars) {
  if (!PrepareKey(keyText, keyChars)) return false;
  if (!value) value = L"";
  valueLength = valueChars < 0 ? static_cast<int>(wcslen(value)) : valueChars;
  // The value may lie in the store, which appending can move.
  std::wstring copy(value, static_cast<size_t>(valueLength));
  // The key needs a copy for the same reason, as PrepareKey may have left it pointing at the
  // caller's text.
  std::wstring keyCopy(key, static_cast<size_t>(keyLength));
  return AppendText(keyCopy.c_str(), static_cast<int>(keyCopy.size()), copy.c_str(), valueLength);
}

bool COvStringMap::InsertBefore(const wchar_t* text, int length, const wchar_t* existing, int existingLength) {
  if (!existing || !*existing) return Add(text, length);
  return COvStringList::InsertBefore(text, length, existing, existingLength);
}

// Null means the key is absent; a key with an empty value returns an empty string. The pointer
// refers to the store and lasts until the next change.
const wchar_t* COvStringMap::Lookup(const wchar_t* keyText, int length) {
  if (!PrepareKey(keyText, length)) return nullptr;
  int entry = FindHash(HashKey(), nullptr, keyLength);
  if (entry < 0) return nullptr;
  const Entry& e = entries[static_cast<size_t>(entry)];
  return store.data() + e.offset + e.keyLength + 1;
}

// Takes an index into entries, not a list position. The key and its hash stay the same, so no
// order list needs an update.
bool COvStringMap::SetAt(int entryIndex, const wchar_t* value, int valueChars) {
  if (entryIndex < 0 || entryIndex >= static_cast<int>(entries.size())) return false;
  if (!value) value = L"";
  if (valueChars < 0) valueChars = static_cast<int>(wcslen(value));
  // Copied first, because the value may lie in the store, which is moved below.
  std::wstring copy(value, static_cast<size_t>(valueChars));
  Entry& e = entries[static_cast<size_t>(entryIndex)];
  int valueOffset = e.offset + e.keyLength + 1;
  int diff = valueChars - e.valueLength;
  if (diff > 0) GrowStore(storeUsed + diff);
  if (diff != 0) {
    // The tail begins at the old value's terminator, so the terminator moves along with it.
    // Replacing "ab" with "abcd" under the key "k" shifts it from 4 to 6, and storeUsed grows from
    // 6 to 8.
    int tail = valueOffset + e.valueLength;
    wmemmove(store.data() + tail + diff, store.data() + tail, static_cast<size_t>(storeUsed - tail));
    storeUsed += diff;
    for (Entry& other : entries)
      if (other.offset > e.offset) other.offset += diff;
  }
  wmemcpy(store.data() + valueOffset, copy.data(), copy.size());
  e.valueLength = valueChars;
  return true;
}

// Turns lines such as "a=b=c" into key "a" and value "b=c" by zeroing the first separator of each.
// A text without a separator stops the load and leaves the current map as it was, though earlier
// texts in the buffer are already split.
bool COvStringMap::SplitPendingAt(wchar_t separator) {
  if (pending.empty()) return false;
  for (size_t at = 0; at < pending.size() && pending[at];) {
    size_t length = wcsnlen(pending.data() + at, pending.size() - at);
    wchar_t* found = std::find(pending.data() + at, pending.data() + at + length, separator);
    if (found == pending.data() + at + length) return false;
    *found = 0;
    at += length + 1;
  }
  return LoadFromBuffer();
}

COvStringMap& COvStringMap::operator=(const COvStringMap& other) {
  // Without this test, assigning a map to itself would clear it before the copy.
  if (this == &other) return *this;
  Clear();
  if (other.count > 0) {
    // Offsets are relative to the store, so the entries stay valid in the copy. The case setting
    // and the index mode remain those of the target.
    store = other.store;
    storeUsed = other.storeUsed;
    count = other.count;
    entries = other.entries;
    insertionOrder = other.insertionOrder;
    alphaOrder = other.alphaOrder;
    pending = other.pending;
  }
  return *this;
}
