// Fuzz target of the CD-writing program's exchange-file reader: the input
// is the file's bytes. Whatever they hold, the reader stays inside them
// (the sanitizers watch), and what it reads is written back to the same
// entries: the escapes make every path and disc path come back as it was.

#include <cstdlib>
#include <string>
#include <vector>

#include "disc/CdWriterExchange.h"
#include "media/tests/FuzzMain.h"

std::vector<std::vector<unsigned char>> FuzzSeeds() {
  const cdwriter::ExchangeEntries entries = {{L"Z:\\tmp\\a;b%.wav", L"\\Disc\\01 a;b%.wav"},
                                             {L"C:\\M\\\U0001F3B5.mp3", L"\\M\\\U0001F3B5.mp3"}};
  const std::string file = cdwriter::EncodeExchange(entries);
  std::vector<std::vector<unsigned char>> seeds;
  seeds.emplace_back(file.begin(), file.end());
  const std::string broken = "\xFF\xFE%\x00" "4\x00";
  seeds.emplace_back(broken.begin(), broken.end());
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  cdwriter::ExchangeEntries entries;
  if (!cdwriter::DecodeExchange(bytes, entries)) return 0;
  cdwriter::ExchangeEntries again;
  if (!cdwriter::DecodeExchange(cdwriter::EncodeExchange(entries), again) || again != entries) std::abort();
  return 0;
}
