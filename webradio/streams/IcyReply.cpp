#include "webradio/streams/IcyReply.h"

#include <string_view>

#include "platform/win32/base/Text.h"
#include "platform/win32/base/Types.h"
#include "platform/win32/nls/CodePage.h"

namespace {

constexpr std::string_view kOk = "ICY 200 OK";
constexpr std::string_view kIcy = "ICY";
constexpr std::string_view kNotice1 = "icy-notice1:";
constexpr std::string_view kNotice2 = "icy-notice2:";
constexpr std::string_view kName = "icy-name:";
constexpr std::string_view kGenre = "icy-genre:";
constexpr std::string_view kUrl = "icy-url:";
constexpr std::string_view kContentType = "content-type:";
constexpr std::string_view kPub = "icy-pub:";
constexpr std::string_view kBr = "icy-br:";
constexpr std::string_view kMetaInt = "icy-metaint:";
constexpr std::string_view kEmptyLine = "\r\n\r\n";

}  // namespace

std::wstring AnsiToWide(std::string_view raw) {
  std::wstring out;
  if (raw.empty()) return out;
  const int n = MultiByteToWideChar(CP_THREAD_ACP, 0, raw.data(), static_cast<int>(raw.size()), nullptr, 0);
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  MultiByteToWideChar(CP_THREAD_ACP, 0, raw.data(), static_cast<int>(raw.size()), out.data(), n);
  return out;
}

namespace {

// The bytes of a key's value: right after the key up to the first CR or LF
// or the end of the text; npos-keyed values are empty.
std::string_view RawValue(std::string_view text, std::string_view key) {
  const size_t at = text.find(key);
  if (at == std::string_view::npos) return {};
  const size_t start = at + key.size();
  size_t end = text.find_first_of("\r\n", start);
  if (end == std::string_view::npos) end = text.size();
  return text.substr(start, end - start);
}

std::wstring Value(std::string_view text, std::string_view key) {
  const std::string_view raw = RawValue(text, key);
  std::wstring out;
  if (raw.empty()) return out;
  if (sonvera::win32::Utf8ToWideStrict(raw, out) && !out.empty()) return out;
  return AnsiToWide(raw);
}

// Decimal with leading blanks skipped; 0 without digits. Values beyond 32
// bits stay at the largest.
uint32_t Number(const std::wstring& value) {
  size_t i = 0;
  while (i < value.size() && (value[i] == L' ' || value[i] == L'\t')) ++i;
  uint64_t n = 0;
  for (; i < value.size() && value[i] >= L'0' && value[i] <= L'9'; ++i) {
    n = n * 10 + static_cast<uint64_t>(value[i] - L'0');
    if (n > 0xFFFFFFFFull) return 0xFFFFFFFFu;
  }
  return static_cast<uint32_t>(n);
}

}  // namespace

void CIcyReply::Reset() { *this = CIcyReply(); }

void CIcyReply::Parse(const char* data, size_t length) {
  if (data == nullptr || length == 0) return;
  const std::string_view text(data, length);
  auto readCommon = [&] {
    notice1 = Value(text, kNotice1);
    notice2 = Value(text, kNotice2);
    name = Value(text, kName);
    genre = Value(text, kGenre);
    url = Value(text, kUrl);
    isPublic = Number(Value(text, kPub)) != 0;
    bitRate = Number(Value(text, kBr));
    metaInterval = Number(Value(text, kMetaInt));
  };
  if (text.find(kOk) != std::string_view::npos) {
    readCommon();
    contentType = Value(text, kContentType);
    const size_t end = text.find(kEmptyLine);
    if (end != std::string_view::npos) headerLength = static_cast<uint32_t>(end + kEmptyLine.size());
    valid = true;
    return;
  }
  if (text.find(kIcy) == std::string_view::npos) {
    // An HTTP reply: only with a metadata interval and one more icy key.
    if (text.find(kMetaInt) == std::string_view::npos) return;
    bool other = false;
    for (std::string_view key : {kBr, kPub, kUrl, kGenre, kName, kNotice1, kNotice2})
      other = other || text.find(key) != std::string_view::npos;
    if (!other) return;
    readCommon();
    valid = true;
    return;
  }
  // An ICY reply that is not "200 OK".
  notice1 = Value(text, kNotice1);
  notice2 = Value(text, kNotice2);
  valid = true;
  errorReply = true;
}
