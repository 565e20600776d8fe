// A bounded mutation run over the station playlist readers under
// AddressSanitizer and UBSan: M3U, PLS and media-metafile texts (well-formed
// and not, upper and lower case, nested references) are damaged at random
// (bytes, cuts, repeats, stray quotes, brackets and line ends) and read.
// The readers are made at their deepest level, so nothing is followed over
// the network. Every address they give must be a stream address: its
// scheme allowed for the format, no control character, and no more than
// the readers keep.

#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "webradio/http/HttpFileParser.h"

namespace {

bool Allowed(const std::wstring& url, bool metafile) {
  std::wstring lower = url;
  for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  for (wchar_t c : url)
    if (c < 0x20 || c == 0x7f) return false;
  const bool http = lower.rfind(L"http://", 0) == 0 || lower.rfind(L"https://", 0) == 0;
  return metafile ? http || lower.rfind(L"mms://", 0) == 0 : http;
}

}  // namespace

int main(int argc, char** argv) {
  const long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
  const std::vector<std::pair<std::wstring, std::wstring>> seeds = {
      {L"http://h/a.m3u", L"#EXTM3U\r\n#EXTINF:-1,Radio\r\nhttp://one.example:8000/s\r\nrel/x.mp3\r\nhttp://h/n.m3u\n"},
      {L"http://h/a.pls",
       L"[playlist]\nNumberOfEntries=2\nFile1=http://a.example/s\nTitle1=A\nFile2 = https://b.example/t.pls\n"},
      {L"http://h/a.asx",
       L"<ASX version=\"3\"><Entry><Ref HREF=\"http://a.example/x\"/><ref href=\"mms://b/y\"/></Entry>"
       L"<entry href=\"http://c/z.asx\"/><entry><ref href=\"http://d/v.wmv\"/></entry></ASX>"},
      {L"http://h/a.wax", L"<asx><entry><ref href=\"http://broken"},
      {L"http://h/a.asx", L"<asx><entry><ref href=\"file:///etc/passwd\"/></entry><entry href=\"ftp://f/x\"/></asx>"},
      {L"http://h/b.pls", L"[playlist]\nFile1=file:///etc/passwd\nFile2=ftp://f/x\nFile3=http://ok.example/\n"},
      {L"http://h/a.asx", L"http://bare.example:8000/"},
  };
  const std::wstring noise = L"\"<>=[]\r\n\t #&?/.:\u00e4\u00df\x01";
  std::mt19937 random(20270102);
  long addresses = 0;
  for (long run = 0; run < runs; ++run) {
    const auto& seed = seeds[random() % seeds.size()];
    std::wstring text = seed.second;
    const int edits = 1 + int(random() % 10);
    for (int e = 0; e < edits; ++e) {
      const size_t at = text.empty() ? 0 : random() % (text.size() + 1);
      switch (random() % 5) {
        case 0:
          if (!text.empty() && at < text.size()) text[at] = noise[random() % noise.size()];
          break;
        case 1: text.insert(at, 1, noise[random() % noise.size()]); break;
        case 2: text.erase(at, random() % 16); break;
        case 3: text.insert(at, text.substr(at, random() % 64)); break;
        default: text.insert(at, 1, static_cast<wchar_t>(random() % 0x3000)); break;
      }
    }
    if (text.size() > 200000) text.resize(200000);
    const bool metafile = seed.first.find(L".asx") != std::wstring::npos ||
                          seed.first.find(L".wax") != std::wstring::npos;
    std::unique_ptr<CHTTPFileParser> parser;
    if (metafile)
      parser = std::make_unique<CHttpWinMetafileParser>(CHTTPFileParser::kMaxDepth);
    else
      parser = std::make_unique<CHttpM3uPlsParser>(CHTTPFileParser::kMaxDepth);
    if (!parser->IsSupportedUrl(seed.first)) {
      std::fprintf(stderr, "the seed address is no playlist\n");
      return 1;
    }
    parser->SetText(text);
    const bool found = parser->ParseContent();
    std::vector<std::wstring> urls;
    parser->GetUrls(urls);
    if (found != !urls.empty() || urls.size() > CHTTPFileParser::kMaxUrls) {
      std::fprintf(stderr, "run %ld: the answer and the addresses disagree\n", run);
      return 1;
    }
    for (const std::wstring& url : urls)
      if (!Allowed(url, metafile)) {
        std::fprintf(stderr, "run %ld: an address that is no stream address was taken\n", run);
        return 1;
      }
    addresses += static_cast<long>(urls.size());
  }
  std::printf("%ld runs, %ld addresses\n", runs, addresses);
  return addresses > 0 ? 0 : 1;
}
