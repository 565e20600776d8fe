// Fuzz target of the stored effect parameter records: the input's first
// byte is the record count, the rest the records. The reader must stay
// inside the buffer (the sanitizers watch), keep no entry without keys and
// no more than n entries; what it kept, written again in the stored
// layout, reads back the same.

#include <cstdlib>
#include <cstring>
#include <vector>

#include "media/tests/FuzzMain.h"
#include "visuals/effects/VidEff.h"

namespace {

void Put(std::vector<unsigned char>& out, const void* p, size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  out.insert(out.end(), b, b + n);
}

// Records of eight key words, 56 bytes each.
std::vector<unsigned char> Write(const VidEffParamList& list) {
  std::vector<unsigned char> out;
  for (int i = 0; i < list.GetCount(); ++i) {
    const VidEffParam& p = list.GetAt(i);
    const int32_t words = 8;
    Put(out, &words, 4);
    Put(out, p.keys.words, 32);
    Put(out, &p.id, 4);
    Put(out, &p.kind, 4);
    out.insert(out.end(), 4, 0);
    Put(out, &p.value, 8);
  }
  return out;
}

}  // namespace

std::vector<std::vector<unsigned char>> FuzzSeeds() {
  VidEffParamList list;
  for (int i = 0; i < 3; ++i) {
    VidEffParam p;
    p.keys = VidEffKeySet::Bit(5 + 40 * i);
    p.id = i;
    p.kind = 1 + i;
    p.value = 0x1122334455667788ull + i;
    list.Add(p);
  }
  std::vector<unsigned char> seed = {3};
  const auto records = Write(list);
  seed.insert(seed.end(), records.begin(), records.end());
  std::vector<unsigned char> shortKeys = {2};
  for (int r = 0; r < 2; ++r) {
    const int32_t words = 1, id = r, kind = 1;
    const uint32_t key = 0x100u << r;
    const uint64_t value = 7;
    Put(shortKeys, &words, 4);
    Put(shortKeys, &key, 4);
    Put(shortKeys, &id, 4);
    Put(shortKeys, &kind, 4);
    while ((shortKeys.size() - 1) % 8 != 0) shortKeys.push_back(0);
    Put(shortKeys, &value, 8);
  }
  return {seed, shortKeys};
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  if (size == 0) return 0;
  const unsigned n = data[0] % 32;
  // The records in a buffer of their own size, so that a read past it is seen.
  std::vector<unsigned char> records(data + 1, data + size);
  unsigned char* buffer = records.empty() ? nullptr : static_cast<unsigned char*>(std::malloc(records.size()));
  if (buffer != nullptr) std::memcpy(buffer, records.data(), records.size());
  VidEffParamList list;
  const bool complete = list.ReadFromBuffer(n, static_cast<unsigned>(records.size()), buffer);
  std::free(buffer);
  if (list.GetCount() > static_cast<int>(n) || (complete && list.GetCount() != static_cast<int>(n))) std::abort();
  for (int i = 0; i < list.GetCount(); ++i)
    if (!list.GetAt(i).keys.Any()) std::abort();
  const std::vector<unsigned char> again = Write(list);
  VidEffParamList back;
  back.ReadFromBuffer(static_cast<unsigned>(list.GetCount()), static_cast<unsigned>(again.size()), again.data());
  if (back.GetCount() != list.GetCount()) std::abort();
  for (int i = 0; i < list.GetCount(); ++i) {
    const VidEffParam &a = list.GetAt(i), &b = back.GetAt(i);
    if (!(a.keys == b.keys) || a.id != b.id || a.kind != b.kind || a.value != b.value) std::abort();
  }
  return 0;
}
