// Random and mutated markup through the page parse: no crash, no leak, no
// undefined behaviour, and the drawn runs never carry a script address.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "platform/shdocvw/HtmlPage.h"

using sonvera::shdocvw::IsFollowableHref;
using sonvera::shdocvw::ParsePage;

// Each round glues random pieces and raw bytes into one document, parses it against a loopback
// base address and checks each run that carries an address. The seed is fixed, so a failing round
// number can be reached again by running more rounds than that number.
int main(int argc, char** argv) {
  const long rounds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 2000;
  std::mt19937 rng(20261229);
  static const char* const kPieces[] = {
      "<a href=\"", "javascript:alert(1)", "\">", "</a>", "<b>", "</b>", "<p>", "<div>", "</div>", "<title>",
      "</title>", "<script>x()</script>", "<!--", "-->", "&amp;", "&#x10FFFF;", "&#xD800;", "\xC3\xA4", "\xFF\xFE",
      "\xE2\x82", "<a name=x href=\"/rel?q=1#f\">", " ", "\n", "<table><tr><td>", "<br>", "<h1>", "<![CDATA[",
      "]]>", "<!DOCTYPE html>", "<style>p{}</style>", "<a href=' JaVaScRiPt:x'>", "<area href=x>", "\0", "<",
      ">", "\"", "=", "<html><body>", "file:///etc/passwd", "http://[::1]:0/"};
  const size_t count = sizeof(kPieces) / sizeof(kPieces[0]);
  for (long r = 0; r < rounds; ++r) {
    std::string doc;
    // Between 0 and 59 parts, so an empty document is among the inputs.
    const int parts = static_cast<int>(rng() % 60);
    for (int i = 0; i < parts; ++i) {
      if (rng() % 5 == 0) {
        doc.push_back(static_cast<char>(rng() & 0xFF));
      } else {
        const char* p = kPieces[rng() % count];
        // The "\0" piece has length zero as a C string, so its first character is tested and one
        // real NUL byte is appended instead of nothing.
        doc += (*p ? std::string(p) : std::string(1, '\0'));
      }
    }
    if (r % 97 == 0) doc = std::string(static_cast<size_t>(rng() % 3000), '<') + doc;  // deep nesting
    // 2000 elements that are opened and never closed, so the parse must cope with open elements at
    // the end of input.
    if (r % 89 == 0)
      for (int i = 0; i < 2000; ++i) doc += "<div>";
    auto page = ParsePage(doc, L"http://127.0.0.1/base/index.html");
    for (const auto& para : page->paragraphs)
      for (const auto& run : para)
        if (!run.href.empty() && !IsFollowableHref(run.href)) {
          std::fprintf(stderr, "round %ld: a script address became a link\n", r);
          return 1;
        }
  }
  std::printf("%ld rounds\n", rounds);
  return 0;
}
