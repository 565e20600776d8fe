// The decoder on any text: the measured size is what it writes into a
// buffer of exactly that size; and any bytes encode to a text that decodes
// to them again.
#include <cstring>

#include "foundation/Base64Coder.h"
#include "media/tests/FuzzMain.h"

std::vector<std::vector<unsigned char>> FuzzSeeds() {
  auto b = [](const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); };
  return {b("Zm9vYmFy"), b("Zm9v\n\rYmE="), b("YQ==YWJj"), b(" \tQUJD\r\n!"), b(std::string(100, 'A'))};
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  CBase64Coder coder;
  const std::string text(reinterpret_cast<const char*>(data), size);  // cut at a zero byte by the coder
  const int measured = coder.GetDecodedSize(text.c_str());
  if (measured > 0) {
    std::vector<BYTE> exact(static_cast<size_t>(measured));
    if (coder.Decode(text.c_str(), exact.data(), measured) != measured) std::abort();
  }
  std::vector<BYTE> small(3);
  if (coder.Decode(text.c_str(), small.data(), 3) > 3) std::abort();

  for (bool breaks : {true, false}) {
    coder.SetLineBreaks(breaks);
    std::vector<char> encoded(static_cast<size_t>(coder.GetEncodedSize(static_cast<int>(size))));
    const int written = coder.Encode(data, encoded.data(), static_cast<int>(size));
    if (written < 1 || static_cast<size_t>(written) > encoded.size() || encoded[written - 1] != 0) std::abort();
    if (coder.GetDecodedSize(encoded.data()) != static_cast<int>(size)) std::abort();
    std::vector<BYTE> back(size + 1);
    const int n = coder.Decode(encoded.data(), back.data(), static_cast<int>(size) + 1);
    if (n != static_cast<int>(size) || (size > 0 && std::memcmp(back.data(), data, size) != 0)) std::abort();
  }
  return 0;
}
