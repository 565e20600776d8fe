// Bounded fuzz runs of the readers that take outside data: the connection
// options element of the web-radio options document (mutated from a
// well-formed seed). Run as `appgui_fuzz <mode> [iterations] [seed]`; exits
// non-zero on a broken invariant (a sanitizer report ends the run itself).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "appgui/ConnectionOptions.h"
#include "platform/win32/base/Text.h"
#include "platform/wininet/InternetOpenParams.h"

namespace {

std::string Mutate(std::string s, std::mt19937& rng, const char* alphabet) {
  const size_t alphabetSize = std::strlen(alphabet);
  const int edits = 1 + static_cast<int>(rng() % 8);
  for (int i = 0; i < edits; ++i) {
    const size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
    switch (rng() % 5) {
      case 0: s.insert(at, 1, alphabet[rng() % alphabetSize]); break;
      case 1: if (at < s.size()) s.erase(at, 1 + rng() % 4); break;
      case 2: if (at < s.size()) s[at] = static_cast<char>(rng()); break;
      case 3: if (at < s.size()) s.insert(at, s.substr(at, rng() % 40)); break;
      default: s.insert(at, std::string(rng() % 200, alphabet[rng() % alphabetSize])); break;
    }
  }
  return s;
}

sonvera::xml::Node Find(sonvera::xml::Node n, const std::wstring& name, int depth = 0) {
  for (; !n.IsNull() && depth < 64; n = n.GetNextSibling()) {
    if (n.GetNodeName() == name) return n;
    sonvera::xml::Node below = Find(n.GetFirstChild(), name, depth + 1);
    if (!below.IsNull()) return below;
  }
  return {};
}

int FuzzConnection(long iterations, std::mt19937& rng) {
  const std::string seed =
      "<?xml version=\"1.0\"?><document><ConnectionOptions ConnType=\"2\" ProxyServer=\" http=p:80 ;socks=s:1 \"/>"
      "</document>";
  long parsed = 0;
  for (long i = 0; i < iterations; ++i) {
    const std::string text = Mutate(seed, rng, "<>\"'=&;:/ \t\n0123456789-+abcABC\xc3\xa4\xff\x01");
    sonvera::xml::Document doc;
    if (!doc.LoadXML(sonvera::win32::Utf8ToWide(text))) continue;
    ++parsed;
    CConnectionOptions options;
    if (!options.Read(Find(doc.GetFirstChild(), L"ConnectionOptions"))) {
      std::fprintf(stderr, "iteration %ld: Read returned false\n", i);
      return 1;
    }
    DWORD access = 99;
    const wchar_t* proxy = nullptr;
    const wchar_t* bypass = nullptr;
    options.GetInternetOpenParams(access, proxy, bypass);
    if ((access != 0 && access != 1 && access != 3) || bypass != nullptr ||
        (proxy != nullptr && (access != 3 || *proxy == 0))) {
      std::fprintf(stderr, "iteration %ld: open arguments out of their table\n", i);
      return 1;
    }
    sonvera::inet::CurlProxyOptions curl;
    if (sonvera::inet::MapInternetOpenParams(access, proxy, bypass, &curl) && curl.setProxy &&
        curl.proxy.find_first_of(",\r\n") != std::string::npos) {
      std::fprintf(stderr, "iteration %ld: a proxy string with a separator\n", i);
      return 1;
    }
    // What was read must write out and read back the same.
    sonvera::xml::Document out;
    const sonvera::xml::Node root = out.CreateElement(L"document");
    out.GetDocumentNode().AppendChild(root);
    options.Write(out, root);
    sonvera::xml::Document again;
    if (!again.LoadXML(sonvera::win32::Utf8ToWide(out.GetXML()))) {
      std::fprintf(stderr, "iteration %ld: the written options do not parse\n", i);
      return 1;
    }
    CConnectionOptions back;
    back.Read(Find(again.GetFirstChild(), L"ConnectionOptions"));
    if (back.m_connType != options.m_connType) {
      std::fprintf(stderr, "iteration %ld: the connection type changed on the way back\n", i);
      return 1;
    }
  }
  std::printf("%ld of %ld mutated documents parsed\n", parsed, iterations);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const long iterations = argc > 2 ? std::atol(argv[2]) : 2000;
  std::mt19937 rng(argc > 3 ? static_cast<unsigned>(std::atol(argv[3])) : 12345u);
  if (mode == "connection") return FuzzConnection(iterations, rng);
  std::fprintf(stderr, "usage: appgui_fuzz connection [iterations] [seed]\n");
  return 2;
}
