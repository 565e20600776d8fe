/*
 * Keeps each bucket as a small vector, so a key operation hashes to one bucket and compares the
 * keys there one by one. GetAt, Entries and GetCount go over the buckets in index order, which
 * lets a position from GetAt match the same index in Entries.
 */
#include "tagtools/HashOrderMap.h"

#include <cwchar>

using OvOSAL::OvString;

unsigned CHashOrderMap::BucketOf(const wchar_t* key) {
  const size_t length = key != nullptr ? std::wcslen(key) : 0;
  // Samples long keys: 25 characters give a step of 3, so characters 0, 3 and so on to 24 are
  // hashed, nine in all.
  const size_t step = length / 10 + 1;
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < length; i += step) {
    hash *= 16777619u;
    hash ^= static_cast<uint32_t>(static_cast<uint16_t>(key[i]));
  }
  return hash % kBuckets;
}

void CHashOrderMap::SetAt(const OvString& key, const OvString& value) {
  auto& bucket = m_buckets[BucketOf(key)];
  for (auto& entry : bucket)
    if (entry.first == key) {
      entry.second = value;
      return;
    }
  bucket.insert(bucket.begin(), {key, value});
}

bool CHashOrderMap::Lookup(const OvString& key, OvString& value) const {
  for (const auto& entry : m_buckets[BucketOf(key)])
    if (entry.first == key) {
      value = entry.second;
      return true;
    }
  return false;
}

bool CHashOrderMap::RemoveKey(const OvString& key) {
  auto& bucket = m_buckets[BucketOf(key)];
  for (auto it = bucket.begin(); it != bucket.end(); ++it)
    if (it->first == key) {
      bucket.erase(it);
      return true;
    }
  return false;
}

void CHashOrderMap::RemoveAll() {
  for (auto& bucket : m_buckets) bucket.clear();
}

int CHashOrderMap::GetCount() const {
  size_t count = 0;
  for (const auto& bucket : m_buckets) count += bucket.size();
  return static_cast<int>(count);
}

// Takes bucket sizes off the position until it falls inside one: with sizes 2, 0 and 4, position 5
// becomes 3 and names the third bucket's last entry.
bool CHashOrderMap::GetAt(int position, OvString& key, OvString& value) const {
  if (position < 0) return false;
  for (const auto& bucket : m_buckets) {
    if (static_cast<size_t>(position) < bucket.size()) {
      key = bucket[static_cast<size_t>(position)].first;
      value = bucket[static_cast<size_t>(position)].second;
      return true;
    }
    position -= static_cast<int>(bucket.size());
  }
  return false;
}

std::vector<std::pair<OvString, OvString>> CHashOrderMap::Entries() const {
  std::vector<std::pair<OvString, OvString>> all;
  for (const auto& bucket : m_buckets) all.insert(all.end(), bucket.begin(), bucket.end());
  return all;
}
