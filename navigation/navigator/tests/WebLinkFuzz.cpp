// Bounded fuzz run of the link list reader, mutated from a well-formed
// seed: every text is parsed as a link list file would be, every link taken
// must be a web address, and what the list writes back must read again to
// the same links. Run as `navigation_online_fuzz [iterations] [seed]`;
// exits non-zero on a broken invariant (a sanitizer report ends the run by
// itself).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "navigation/navigator/WebLink.h"
#include "navigation/navigator/detail/StateFile.h"

namespace {

std::string Mutate(std::string s, std::mt19937& rng, const char* alphabet) {
  const size_t alphabetSize = std::strlen(alphabet);
  const int edits = 1 + static_cast<int>(rng() % 3);
  for (int i = 0; i < edits; ++i) {
    const size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
    switch (rng() % 6) {
      case 0: s.insert(at, 1, alphabet[rng() % alphabetSize]); break;
      case 1: if (at < s.size()) s.erase(at, 1 + rng() % 4); break;
      case 2: if (at < s.size()) s[at] = static_cast<char>(rng()); break;
      case 3: if (at < s.size()) s.insert(at, s.substr(at, rng() % 60)); break;
      case 4: {
        const size_t from = rng() % (s.size() + 1);
        s.insert(at, s.substr(from, rng() % 120));
        break;
      }
      default: s.insert(at, std::string(rng() % 200, alphabet[rng() % alphabetSize])); break;
    }
  }
  return s;
}

bool ReadList(const std::string& text, CWebBrowserLinkList& list) {
  sonvera::xml::Document document;
  std::wstring reason;
  if (navigator_detail::ParseStateText(text, document, reason) != navigator_detail::LoadResult::eLoaded) return false;
  sonvera::xml::Node element =
      navigator_detail::FindChildElement(navigator_detail::GetStateRoot(document), L"WebLinkList");
  if (element.IsNull()) return false;
  return list.Read(element);
}

int Check(const std::string& text) {
  CWebBrowserLinkList list;
  if (!ReadList(text, list)) return 0;
  for (const CWebBrowserLink& link : list.Links())
    if (!weblink::IsWebUrl(link.GetURL())) {
      std::fprintf(stderr, "a link that is no web address was taken\n");
      return 1;
    }
  sonvera::xml::Document out;
  sonvera::xml::Node root = navigator_detail::CreateStateDocument(out);
  try {
    list.Write(out, root);
  } catch (const CSerializerComError&) {
    std::fprintf(stderr, "the list could not be written back\n");
    return 1;
  }
  CWebBrowserLinkList again;
  if (!ReadList(out.GetXML(), again)) {
    std::fprintf(stderr, "what was written does not read again\n");
    return 1;
  }
  if (again.Links().size() != list.Links().size()) {
    std::fprintf(stderr, "links lost on the way back: %zu of %zu\n", again.Links().size(), list.Links().size());
    return 1;
  }
  for (size_t i = 0; i < list.Links().size(); ++i)
    if (again.Links()[i].GetURL() != list.Links()[i].GetURL()) {
      std::fprintf(stderr, "link %zu changed its address\n", i);
      return 1;
    }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const long iterations = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 20000;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 20261228u;
  std::mt19937 rng(seed);
  const std::string base =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><document versionMajor=\"1\" versionMinor=\"0\"><WebLinkList>"
      "<WebLink URL=\"https://a.example/x?y=1&amp;z=2\" Titel=\"Eins &lt;1&gt;\" "
      "Guid=\"0f8fad5b-d9cb-469f-a165-70867728950e\" DownloadLocation=\"C:\\Musik\" MimeType=\"text/html\"/>"
      "<WebLink URL=\"http://b.example/\" Titel=\"\xc3\x9c\"/>"
      "<WebLink URL=\"javascript:alert(1)\" Titel=\"js\"/>"
      "<WebLink URL=\"http://c.example/&#10;\"/>"
      "</WebLinkList></document>";
  const char* alphabet = "<>/=\"'&;#x:!-?[] \t\r\nWebLinkURLTitelhttps:/\x01\x7f\xc3\xa4\xff";
  std::string current = base;
  for (long i = 0; i < iterations; ++i) {
    const std::string text = Mutate(rng() % 4 == 0 ? base : current, rng, alphabet);
    if (const int rc = Check(text)) {
      std::fprintf(stderr, "iteration %ld, seed %u\n", i, seed);
      return rc;
    }
    if (text.size() < 64 * 1024) current = text;
  }
  std::printf("%ld link lists read\n", iterations);
  return 0;
}
