#include "conversion/OVCryptEncoder.h"

#include <cstring>
#include <numeric>

#include "foundation/OvcsContainer.h"
#include "platform/crypt/WinCrypt.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"

namespace {

int32_t Get(const BYTE* p, int offset) {
  int32_t v;
  std::memcpy(&v, p + offset, 4);
  return v;
}
void Put(BYTE* p, int offset, int32_t v) { std::memcpy(p + offset, &v, 4); }
void Put16(BYTE* p, int offset, unsigned v) {
  p[offset] = BYTE(v & 0xFF);
  p[offset + 1] = BYTE((v >> 8) & 0xFF);
}

constexpr int kRates[] = {1411200, 354872, 160000, 80000};
constexpr int kOffCipher = 12, kOffCompression = 16, kOffSettings = 20, kOffLongKey = 68, kOffShortKey = 164,
              kOffChain = 196, kOffLongLength = 324, kOffShortLength = 326, kOffBlocks = 328, kOffLastLength = 332,
              kOffFormat = 336;
constexpr int kKeyArea = 128;
constexpr int kUnitTarget = 8096;

bool SystemRandom(BYTE* buffer, DWORD size) {
  HCRYPTPROV provider = 0;
  if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) return false;
  const bool ok = CryptGenRandom(provider, size, buffer) != FALSE;
  CryptReleaseContext(provider, 0);
  return ok;
}

size_t KeyLength(const BYTE* params, int offset, int room) {
  const char* text = reinterpret_cast<const char*>(params + offset);
  size_t n = 0;
  while (n < size_t(room) - 1 && text[n] != 0) ++n;
  return n;
}

}  // namespace

int LeastCommonMultiple(int a, int b) {
  if (a == 0 || b == 0) return 0;
  return std::lcm(a, b);
}

bool OvcsRandomFill(BYTE* buffer, unsigned size) {
  if (buffer == nullptr) return false;
  return size == 0 || SystemRandom(buffer, size);
}

bool OvcsRandomText(char* buffer, unsigned size) {
  if (buffer == nullptr || size == 0) return false;
  buffer[0] = 0;
  unsigned filled = 0;
  BYTE pool[64];
  while (filled + 1 < size) {
    if (!SystemRandom(pool, sizeof pool)) {
      buffer[0] = 0;
      return false;
    }
    // 96 characters, 32..127; bytes above 191 are dropped so every
    // character is as likely as any other.
    for (BYTE b : pool) {
      if (filled + 1 >= size) break;
      if (b < 192) buffer[filled++] = char(32 + b % 96);
    }
  }
  buffer[filled] = 0;
  return true;
}

void OvcsInitDefaultSettings(BYTE* params) {
  if (params == nullptr) return;
  OvcsRandomText(reinterpret_cast<char*>(params + ovcs_block::kShortKey), ovcs_block::kShortKeySize);
  OvcsRandomText(reinterpret_cast<char*>(params + ovcs_block::kLongKey), ovcs_block::kLongKeySize);
  Put(params, ovcs_block::kMode, 1);
  Put(params, ovcs_block::kBitRate, 1411200);
}

int OvcsGetBitrateCount() { return 4; }

int OvcsGetBitrateByIndex(int index) { return index >= 0 && index < 4 ? kRates[index] : 0; }

int OvcsSetBitrate(int bitRate, BYTE* params) {
  if (params == nullptr) return 0;
  int mode = 1;
  switch (bitRate) {
    case 80000: mode = 4; break;
    case 160000: mode = 3; break;
    case 354872: mode = 2; break;
    default: bitRate = 1411200; break;
  }
  Put(params, ovcs_block::kMode, mode);
  Put(params, ovcs_block::kBitRate, bitRate);
  return 0;
}

COVCryptEncoder::~COVCryptEncoder() { Close(); }

BOOL COVCryptEncoder::Open(LPCWSTR fileName, CContentInfo* /*tags*/, const BYTE* params, const WAVEFORMATEX* format) {
  if (m_file != INVALID_HANDLE_VALUE) Close();
  if (fileName == nullptr || params == nullptr || format == nullptr) return FALSE;
  const int mode = Get(params, ovcs_block::kMode);
  if (mode < 1 || mode > 4) return FALSE;
  if (mode != 1) {
    // The ADPCM unit writer and modes 3 and 4 are not available.
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  const size_t n = KeyLength(params, ovcs_block::kLongKey, ovcs_block::kLongKeySize);
  const size_t s = KeyLength(params, ovcs_block::kShortKey, ovcs_block::kShortKeySize);
  const int d = format->nBlockAlign;
  const int L = int(n + s);
  if (L == 0 || d == 0 || format->cbSize != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int e = LeastCommonMultiple(d, L);
  if (e < kUnitTarget) e = e * ((e / 2 + kUnitTarget) / e);
  if (e / L > 0xFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }

  m_file = CreateFileW(fileName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (m_file == INVALID_HANDLE_VALUE) return FALSE;

  std::memset(m_header, 0, sizeof m_header);
  std::memcpy(m_header, "OVCS", 4);
  Put(m_header, 4, int32_t(kOvcsVersion));
  Put(m_header, 8, kOvcsHeaderSize);
  Put16(m_header, kOffLongLength, unsigned(n));
  Put16(m_header, kOffShortLength, unsigned(s));
  if (!OvcsRandomFill(m_header + kOffLongKey, kKeyArea) || !OvcsRandomFill(m_header + kOffChain, kKeyArea)) {
    Close();
    return FALSE;
  }
  std::memcpy(m_header + kOffLongKey, params + ovcs_block::kLongKey, n);
  std::memcpy(m_header + kOffShortKey, params + ovcs_block::kShortKey, s);
  std::memcpy(m_header + kOffSettings, params + ovcs_block::kHeaderCopy, ovcs_block::kHeaderCopySize);
  Put16(m_header, kOffBlocks, unsigned(e / L));
  Put(m_header, kOffCipher, 1);
  Put(m_header, kOffCompression, 0);
  std::memcpy(m_header + kOffFormat, format, sizeof(WAVEFORMATEX));
  m_mode = mode;
  m_unitSize = unsigned(e);
  m_total = 0;
  m_failed = false;
  m_pending.clear();
  m_pending.reserve(m_unitSize);

  // A placeholder until Close knows the last unit's length.
  const BYTE zeros[kOvcsHeaderSize] = {};
  DWORD written = 0;
  if (!WriteFile(m_file, zeros, kOvcsHeaderSize, &written, nullptr) || written != DWORD(kOvcsHeaderSize)) {
    Close();
    return FALSE;
  }
  return TRUE;
}

bool COVCryptEncoder::WriteUnit(BYTE* unit) {
  if (OvcsEncipherBlock(m_header, unit, m_unitSize) != 0) return false;
  DWORD written = 0;
  return WriteFile(m_file, unit, m_unitSize, &written, nullptr) && written == m_unitSize;
}

BOOL COVCryptEncoder::Encode(const BYTE* samples, DWORD bytes) {
  if (samples == nullptr || bytes == 0 || m_file == INVALID_HANDLE_VALUE || m_failed) return FALSE;
  m_total += bytes;
  DWORD at = 0;
  while (at < bytes) {
    const DWORD take = std::min<DWORD>(bytes - at, DWORD(m_unitSize - m_pending.size()));
    m_pending.insert(m_pending.end(), samples + at, samples + at + take);
    at += take;
    if (m_pending.size() == m_unitSize) {
      if (!WriteUnit(m_pending.data())) {
        m_failed = true;
        return FALSE;
      }
      m_pending.clear();
    }
  }
  return TRUE;
}

BOOL COVCryptEncoder::Close() {
  if (m_file == INVALID_HANDLE_VALUE) return TRUE;
  bool ok = !m_failed;
  if (ok && !m_pending.empty()) {
    m_pending.resize(m_unitSize, 0);
    ok = WriteUnit(m_pending.data());
  }
  if (ok && m_total > 0) {
    const unsigned rest = unsigned(m_total % m_unitSize);
    Put(m_header, kOffLastLength, int32_t(rest == 0 ? m_unitSize : rest));
    BYTE header[kOvcsHeaderSize];
    std::memcpy(header, m_header, sizeof header);
    OvcsHeaderScramble(header);
    LARGE_INTEGER start;
    start.QuadPart = 0;
    DWORD written = 0;
    ok = SetFilePointerEx(m_file, start, nullptr, FILE_BEGIN) &&
         WriteFile(m_file, header, kOvcsHeaderSize, &written, nullptr) && written == DWORD(kOvcsHeaderSize);
  }
  if (!CloseHandle(m_file)) ok = false;
  m_file = INVALID_HANDLE_VALUE;
  std::vector<BYTE>().swap(m_pending);
  std::memset(m_header, 0, sizeof m_header);
  m_total = 0;
  m_unitSize = 0;
  m_failed = false;
  return ok ? TRUE : FALSE;
}
