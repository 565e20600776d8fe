// Every text function on many odd inputs: no exception, no overrun, results
// terminated inside their buffers. A fixed seed keeps runs repeatable.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/shlwapi/Shlwapi.h"
#include "platform/shlwapi/WinInetUrl.h"

namespace {

std::wstring RandomText(std::mt19937& rng) {
  static const wchar_t alphabet[] = L"\\\\\\/:.?#%@ aCz1~&=\u00e4";
  std::uniform_int_distribution<size_t> length(0, 24), pick(0, wcslen(alphabet) - 1);
  std::wstring s;
  for (size_t n = length(rng); n; --n) s += alphabet[pick(rng)];
  return s;
}

TEST(ShlwapiRobustness, OddInputsStayInsideTheirBuffers) {
  std::mt19937 rng(20261221);
  for (int round = 0; round < 4000; ++round) {
    std::wstring a = RandomText(rng), b = RandomText(rng);
    wchar_t buf[MAX_PATH + 8];
    buf[MAX_PATH] = L'#';
    auto fresh = [&](const std::wstring& s) {
      wcsncpy(buf, s.c_str(), MAX_PATH - 1);
      buf[MAX_PATH - 1] = 0;
    };
    PathCombineW(buf, a.c_str(), b.c_str());
    PathCanonicalizeW(buf, a.c_str());
    PathRelativePathToW(buf, a.c_str(), 0x10, b.c_str(), 0x80);
    PathCommonPrefixW(a.c_str(), b.c_str(), buf);
    PathCompactPathExW(buf, a.c_str(), 12, 0);
    EXPECT_LT(wcslen(buf), 12u);
    fresh(a);
    PathRemoveFileSpecW(buf);
    fresh(a);
    PathStripToRootW(buf);
    fresh(a);
    PathAppendW(buf, b.c_str());
    fresh(a);
    PathRenameExtensionW(buf, L".mp3");
    fresh(a);
    PathAddBackslashW(buf);
    PathRemoveBackslashW(buf);
    fresh(a);
    PathQuoteSpacesW(buf);
    PathUnquoteSpacesW(buf);
    EXPECT_EQ(buf[MAX_PATH], L'#');
    PathMatchSpecW(a.c_str(), b.c_str());
    PathSkipRootW(a.c_str());
    PathFindNextComponentW(a.c_str());
    PathIsRootW(a.c_str());
    PathIsSameRootW(a.c_str(), b.c_str());
    PathIsPrefixW(a.c_str(), b.c_str());

    wchar_t url[512];
    DWORD n = 512;
    UrlEscapeW(a.c_str(), url, &n, URL_ESCAPE_SEGMENT_ONLY);
    n = 512;
    UrlUnescapeW(a.data(), url, &n, 0);
    n = 512;
    UrlCanonicalizeW(a.c_str(), url, &n, 0);
    n = 512;
    UrlCombineW(a.c_str(), b.c_str(), url, &n, 0);
    n = 512;
    UrlCreateFromPathW(a.c_str(), url, &n, 0);
    n = 512;
    PathCreateFromUrlW(a.c_str(), url, &n, 0);
    n = 512;
    UrlGetPartW(a.c_str(), url, &n, URL_PART_HOSTNAME, 0);
    UrlIsW(a.c_str(), URLIS_OPAQUE);

    wchar_t c1[64], c2[64], c3[64], c4[64], c5[64], c6[64];
    URL_COMPONENTSW uc{sizeof uc, c1, 64, INTERNET_SCHEME_DEFAULT, c2, 64, 0, c3, 64, c4, 64, c5, 64, c6, 64};
    std::wstring cracked = L"http://" + a + b;
    if (InternetCrackUrlW(cracked.c_str(), 0, ICU_DECODE, &uc)) {
      DWORD len = 512;
      InternetCreateUrlW(&uc, 0, url, &len);
    }
    DWORD len = 512;
    InternetCanonicalizeUrlW(cracked.c_str(), url, &len, ICU_BROWSER_MODE);
    EXPECT_LT(len, 512u);
  }
}

}  // namespace
