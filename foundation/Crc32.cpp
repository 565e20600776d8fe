#include "foundation/Crc32.h"

namespace OvOSAL {

namespace {
constexpr ULONG kReflectedPolynomial = 0xEDB88320u;  // 0x04C11DB7 bit-reversed
}

CCrc32::CCrc32() { BuildTable(); }

void CCrc32::BuildTable() {
  for (ULONG i = 0; i < 256; ++i) {
    ULONG c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1u) ? (c >> 1) ^ kReflectedPolynomial : c >> 1;
    m_table[i] = c;
  }
}

ULONG CCrc32::Update(const void* data, ULONG length) const {
  if (!data || length == 0) return 0;
  const auto* bytes = static_cast<const BYTE*>(data);
  ULONG crc = 0xFFFFFFFFu;
  for (ULONG i = 0; i < length; ++i) crc = (crc >> 8) ^ m_table[(crc ^ bytes[i]) & 0xFFu];
  return ~crc;
}

const CCrc32& GetCrc32() {
  // A function-local static is initialised once and published to every
  // thread only after its constructor (which builds the table) finished.
  static const CCrc32 instance;
  return instance;
}

namespace {
// The start-up initialiser: the table is ready before the entry point runs.
[[maybe_unused]] const CCrc32& g_startupCrc32 = GetCrc32();
}  // namespace

}  // namespace OvOSAL
