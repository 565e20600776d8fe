// The redirect answer's ini reader on any text: every stored pair has a
// section and a key, no key or value holds "=" or a line feed, and no value
// ends in white space.
#include <cstdlib>
#include <cwctype>
#include <string>

#include "media/tests/FuzzMain.h"
#include "online/transfer/WebSettings.h"

std::vector<std::vector<unsigned char>> FuzzSeeds() {
  auto b = [](const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); };
  return {b("[WEB]\na=b=c\n"), b("x=1\n[S]\r\nk=v \t\r\n=v\n"), b("[S]\nk=1\n[T]\n[S]\nj=2\nrest"), b("[]\n[\n]\n=\n")};
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  std::wstring text;
  for (size_t i = 0; i < size; ++i) text += static_cast<wchar_t>(data[i]);
  CIniFormatParser parser;
  parser.Parse(text);
  for (const auto& [section, values] : parser.Sections()) {
    if (section.empty() && !values.empty()) std::abort();
    for (const auto& [key, value] : values) {
      if (key.empty()) std::abort();
      if (key.find_first_of(L"=\n") != std::wstring::npos) std::abort();
      if (value.find_first_of(L"=\n") != std::wstring::npos) std::abort();
      if (!value.empty() && std::iswspace(static_cast<wint_t>(value.back()))) std::abort();
    }
  }
  return 0;
}
