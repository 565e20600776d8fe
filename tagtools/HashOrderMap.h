#pragma once
// A text-to-text map that keeps the order of a 17-bucket hash table: keys
// are hashed with 32-bit FNV-1 over every s-th character (s = length / 10
// + 1), visited bucket by bucket from 0 to 16, and within a bucket the most
// recently added key first. The abbreviation list and the rename presets
// are numbered, listed and written in this order, so it is part of their
// file formats. Keys compare exactly (case matters).

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/OvString.h"

class CHashOrderMap {
 public:
  static constexpr unsigned kBuckets = 17;

  static unsigned BucketOf(const wchar_t* key);

  // Sets the value; a new key goes to the front of its bucket, an existing
  // one keeps its place.
  void SetAt(const OvOSAL::OvString& key, const OvOSAL::OvString& value);
  bool Lookup(const OvOSAL::OvString& key, OvOSAL::OvString& value) const;
  bool RemoveKey(const OvOSAL::OvString& key);
  void RemoveAll();
  int GetCount() const;
  bool IsEmpty() const { return GetCount() == 0; }
  // The entry at a position of the iteration order (from 0); false past
  // the end.
  bool GetAt(int position, OvOSAL::OvString& key, OvOSAL::OvString& value) const;
  // Every entry in iteration order.
  std::vector<std::pair<OvOSAL::OvString, OvOSAL::OvString>> Entries() const;

 private:
  std::vector<std::pair<OvOSAL::OvString, OvOSAL::OvString>> m_buckets[kBuckets];
};
