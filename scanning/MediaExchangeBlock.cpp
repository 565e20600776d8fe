/*
 * Packs a use case and its file names into a byte block and reads such a block back under strict
 * checks. The reader settles the header and the sizes first, then walks the UTF-16 units once and
 * closes a name at each zero unit. Both directions work byte by byte, so the machine's byte order
 * and alignment do not matter.
 */
#include "scanning/MediaExchangeBlock.h"

#include <string>

#include "config/UseCaseRegistry.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"

namespace {

uint32_t Word(const uint8_t* in) {
  return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

void PutWord(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// One name's UTF-16 units as a wide text; false for a lone surrogate.
bool Decode(const std::u16string& units, std::wstring& out) {
  out.clear();
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return false;
      // For the pair D83D DE00 the sum is 0x10000 + 0xF400 + 0x200 = 0x1F600.
      out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return false;
    } else {
      out.push_back(static_cast<wchar_t>(u));
    }
  }
  return true;
}

}  // namespace

HRESULT ReadMediaExchangeBlock(const uint8_t* data, size_t size, LONG& useCase, OvOSAL::OvStringList& names) {
  if (data == nullptr || size < kMediaExchangeHeaderBytes || size > kMaxMediaExchangeBlockBytes) return E_INVALIDARG;
  const uint32_t kind = Word(data + 4);
  const uint32_t reserved = Word(data + 8);
  const uint32_t bytes = Word(data + 12);
  if (kind != kUseCaseNameListKind || reserved != 0) return E_INVALIDARG;
  // Equality leaves no room for bytes behind the names. A zero size has to end here, since count -
  // 1 below would wrap around.
  if (bytes == 0 || bytes % 2 != 0 || bytes != size - kMediaExchangeHeaderBytes) return E_INVALIDARG;
  const uint8_t* units = data + kMediaExchangeHeaderBytes;
  const size_t count = bytes / 2;
  // The last unit ends the last name.
  if (units[2 * (count - 1)] != 0 || units[2 * (count - 1) + 1] != 0) return E_INVALIDARG;
  OvOSAL::OvStringList read;
  std::u16string name;
  std::wstring wide;
  for (size_t i = 0; i < count; ++i) {
    const char16_t u = static_cast<char16_t>(units[2 * i] | units[2 * i + 1] << 8);
    if (u != 0) {
      // The limit counts UTF-16 units, so a surrogate pair uses two of them.
      if (name.size() >= kMaxMediaExchangePathChars) return E_INVALIDARG;
      name.push_back(u);
      continue;
    }
    // Two zero units in a row would be an empty name.
    if (name.empty() || read.size() >= kMaxMediaExchangeFiles || !Decode(name, wide)) return E_INVALIDARG;
    read.push_back(OvOSAL::OvString(wide.c_str(), static_cast<int>(wide.size())));
    name.clear();
  }
  // Both results are set after the last check, so a refused block leaves the caller's values
  // untouched.
  useCase = static_cast<LONG>(Word(data));
  names = std::move(read);
  return S_OK;
}

// No limits are checked here: an empty list or an empty name still gives a block, but
// ReadMediaExchangeBlock refuses it. The single name "ab" makes 3 units, a size word of 6 and 22
// bytes in all.
std::vector<uint8_t> WriteMediaExchangeBlock(LONG useCase, const OvOSAL::OvStringList& names) {
  std::u16string packed;
  for (const OvOSAL::OvString& name : names) {
    packed += sonvera::win32::WideToUtf16(std::wstring_view(name, static_cast<size_t>(name.GetLength())));
    packed += u'\0';
  }
  std::vector<uint8_t> block;
  block.reserve(kMediaExchangeHeaderBytes + packed.size() * 2);
  PutWord(block, static_cast<uint32_t>(useCase));
  PutWord(block, kUseCaseNameListKind);
  PutWord(block, 0);
  PutWord(block, static_cast<uint32_t>(packed.size() * 2));
  for (char16_t u : packed) {
    block.push_back(static_cast<uint8_t>(u & 0xFF));
    block.push_back(static_cast<uint8_t>(u >> 8));
  }
  return block;
}
