// Fuzz target of the typed message texts: any bytes (as wide characters)
// as an entry, rendered with arguments of both kinds; the rendering stays
// within its 1023 characters and a valid declaration never keeps more than
// ten conversions of at most thirteen characters.

#include <cstdlib>
#include <string>
#include <vector>

#include "disc/BurnMessages.h"
#include "media/tests/FuzzMain.h"

std::vector<std::vector<unsigned char>> FuzzSeeds() {
  const std::string seeds[] = {"%lu%2.2u%2.2u%2.2u%z%0 audio frames\n%1:%2:%3 MSF", "%.32p%u%N%zUnable %0 %1 %2",
                               "%c%zdrive '%0:'", "%%%9"};
  std::vector<std::vector<unsigned char>> out;
  for (const std::string& s : seeds) out.emplace_back(s.begin(), s.end());
  return out;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  std::wstring entry;
  for (size_t i = 0; i < size; ++i) entry += static_cast<wchar_t>(data[i]);
  const TypedDeclaration d = ParseTypedDeclaration(entry);
  if (d.valid) {
    if (d.conversions.size() > 10) std::abort();
    for (const std::wstring& c : d.conversions)
      if (c.size() > 13 || c.empty() || c[0] != L'%') std::abort();
  } else if (d.visible != entry || !d.conversions.empty()) {
    std::abort();
  }
  std::wstring path(size % 300, L'\\');
  for (size_t i = 0; i < path.size() && i < size; ++i)
    if (data[i] % 3 != 0) path[i] = static_cast<wchar_t>(L'a' + data[i] % 26);
  const std::vector<TypedArg> args = {TypedArg(path), TypedArg(static_cast<unsigned>(size)), TypedArg(L"text"),
                                      TypedArg(-1),   TypedArg(path),                         TypedArg(65)};
  if (RenderTypedMessage(entry, args).size() > 1023) std::abort();
  for (int precision = 0; precision < 270; precision += 7)
    if (ShortenMessagePath(path, precision).size() > static_cast<size_t>(precision > 1 ? precision - 1 : 0)) std::abort();
  return 0;
}
