#include "foundation/CodeCrypt.h"

#include <cstring>

#include "foundation/Crc32.h"
#include "platform/win32/kernel/Sync.h"

namespace {

constexpr DWORD kSteps[] = {65537, 65539, 65543, 65551, 65557, 65563, 65579, 65581};
constexpr size_t kStepCount = sizeof kSteps / sizeof kSteps[0];
constexpr int kLongestWords = 65536;

void Mask(CCodeCrypt::KeyRecord& record) {
  if (record.mask == 0) return;
  for (BYTE& b : record.key) b ^= record.mask;
  for (auto& s : record.further)
    for (BYTE& b : s) b ^= record.mask;
}

// The key's length: version 0 records hold a zero-terminated text.
size_t KeyLength(const CCodeCrypt::KeyRecord& record) {
  if (record.version != 0) return record.key.size();
  size_t n = 0;
  while (n < record.key.size() && record.key[n] != 0) ++n;
  return n;
}

bool BitAt(const std::vector<BYTE>& buffer, size_t bit) {
  // Bit j is bit j mod 16 of little-endian word j / 16.
  const size_t word = bit / 16, within = bit % 16;
  return (buffer[2 * word + within / 8] >> (within % 8)) & 1;
}

void SetBit(std::vector<BYTE>& buffer, size_t bit, bool on) {
  const size_t word = bit / 16, within = bit % 16;
  BYTE& b = buffer[2 * word + within / 8];
  const BYTE m = static_cast<BYTE>(1u << (within % 8));
  b = on ? static_cast<BYTE>(b | m) : static_cast<BYTE>(b & ~m);
}

void Permute(std::vector<BYTE>& buffer, size_t shift, size_t step, bool back) {
  const size_t bits = buffer.size() * 8;
  std::vector<BYTE> out(buffer.size(), 0);
  for (size_t j = 0; j < bits; ++j) {
    const size_t to = (shift + j * (step % bits)) % bits;
    if (back) SetBit(out, j, BitAt(buffer, to));
    else SetBit(out, to, BitAt(buffer, j));
  }
  buffer.swap(out);
}

void XorCrc(BYTE* x, const BYTE* y, size_t a) {
  const ULONG crc = OvOSAL::GetCrc32().Update(y, static_cast<ULONG>(a));
  for (size_t k = 0; k < a; ++k) x[k] ^= static_cast<BYTE>(crc >> (8 * (k % 4)));
}

bool Run(BYTE* data, int length, CCodeCrypt::KeyRecord* record, bool scramble) {
  if (data == nullptr || length <= 0 || (length & 1) || record == nullptr) return false;
  if (length / 2 >= kLongestWords) return false;
  Mask(*record);  // unmask for the operation
  bool ran = false;
  const size_t L = KeyLength(*record);
  if (record->mode == 1 && L > 0) {
    const std::vector<BYTE>& K = record->key;
    const size_t a = static_cast<size_t>(length) / 2;
    std::vector<BYTE> work(data, data + length);
    BYTE* first = work.data();
    BYTE* second = work.data() + a;
    if (scramble) {
      for (size_t i = 0; i < L; ++i) {
        Permute(work, K[i], kSteps[i % kStepCount], false);
        first = work.data();
        second = work.data() + a;
        BYTE* x = (i % 2 == 0) ? first : second;
        BYTE* y = (i % 2 == 0) ? second : first;
        XorCrc(x, y, a);
        for (size_t k = 0; k < a; ++k) x[k] ^= K[(i + k) % L];
      }
    } else {
      for (size_t r = L; r-- > 0;) {
        first = work.data();
        second = work.data() + a;
        BYTE* x = (r % 2 == 0) ? first : second;
        BYTE* y = (r % 2 == 0) ? second : first;
        for (size_t k = 0; k < a; ++k) x[k] ^= K[(r + k) % L];
        XorCrc(x, y, a);
        Permute(work, K[r], kSteps[r % kStepCount], true);
      }
    }
    std::memcpy(data, work.data(), static_cast<size_t>(length));
    ran = true;
  }
  Mask(*record);  // and mask again
  return ran;
}

CRITICAL_SECTION* MakeLock() {
  auto* lock = new CRITICAL_SECTION;
  InitializeCriticalSection(lock);
  return lock;
}

}  // namespace

bool CCodeCrypt::Scramble(BYTE* data, int length, KeyRecord* record) { return Run(data, length, record, true); }
bool CCodeCrypt::Unscramble(BYTE* data, int length, KeyRecord* record) { return Run(data, length, record, false); }

CRITICAL_SECTION& CCodeCrypt::KeyLock() {
  static CRITICAL_SECTION* lock = MakeLock();
  return *lock;
}

CCodeCrypt::KeyRecord& CCodeCrypt::ProcessKeyRecord() {
  // The installation's record: the scramble key of the stored share texts,
  // held masked. It only obscures paths and user names (see the header).
  static KeyRecord* record = [] {
    auto* r = new KeyRecord();
    r->version = 1;
    r->mask = 0xA5;
    r->mode = 1;
    const BYTE plain[] = {0x4f, 0x72, 0x76, 0x65, 0x6c, 0x55, 0x4e, 0x43, 0x17, 0xc3, 0x5e};
    r->key.assign(plain, plain + sizeof plain);
    for (BYTE& b : r->key) b ^= r->mask;
    return r;
  }();
  return *record;
}

void CCodeCrypt::SetProcessKey(const std::vector<BYTE>& key, BYTE mask, DWORD version, DWORD mode) {
  EnterCriticalSection(&KeyLock());
  KeyRecord& r = ProcessKeyRecord();
  r.version = version;
  r.mask = mask;
  r.mode = mode;
  r.key = key;
  for (BYTE& b : r.key) b ^= mask;
  LeaveCriticalSection(&KeyLock());
}
