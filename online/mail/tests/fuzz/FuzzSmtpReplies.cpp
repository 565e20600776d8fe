// The SMTP reply reader on any bytes, cut into pieces as a socket might
// deliver them (the first byte chooses the piece sizes): the replies found
// are the same as when everything arrives at once, each reply is whole
// lines whose last line begins with its code, and nothing is read twice.
#include <cstdlib>
#include <string>
#include <vector>

#include "media/tests/FuzzMain.h"
#include "online/mail/SMTP.h"

std::vector<std::vector<unsigned char>> FuzzSeeds() {
  auto b = [](const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); };
  return {b("\x03" "220-a\r\n220-b\r\n220 c\r\n250 ok\r\n"), b("\x01" "250-x\n250 y\n354"),
          b("\x07" "421\r\n25"), b("\x02" "hello\r\n"), b("\x05" "250-\r\n250-\r\n\r\n")};
}

namespace {

struct Found {
  Smtp::CReplyReader::EResult result;
  int code;
  std::string text;
  bool operator==(const Found& o) const { return result == o.result && code == o.code && text == o.text; }
};

// Feeds the bytes in pieces of the given size (0: all at once) and takes
// every reply that is whole; stops at the first malformed one.
std::vector<Found> Read(const std::string& bytes, size_t piece) {
  Smtp::CReplyReader reader;
  std::vector<Found> found;
  size_t fed = 0, taken = 0;
  auto drain = [&]() {
    for (;;) {
      int code = -1;
      std::string text;
      const auto result = reader.Next(code, text);
      if (result == Smtp::CReplyReader::eIncomplete) return true;
      if (result == Smtp::CReplyReader::eMalformed) {
        found.push_back({result, 0, {}});
        return false;
      }
      if (code < 0 || code > 999 || text.empty() || text.back() != '\n') std::abort();
      // The last line begins with the code's digits and a space or its end.
      const size_t last = text.rfind('\n', text.size() - 2);
      const std::string line = text.substr(last == std::string::npos ? 0 : last + 1);
      if (line.size() < 4 || std::atoi(line.substr(0, 3).c_str()) != code) std::abort();
      if (line[3] != ' ' && line[3] != '\r' && line[3] != '\n') std::abort();
      // What was taken is exactly what was fed next.
      if (bytes.compare(taken, text.size(), text) != 0) std::abort();
      taken += text.size();
      if (taken > fed || reader.Pending() != fed - taken) std::abort();
      found.push_back({result, code, text});
    }
  };
  while (fed < bytes.size()) {
    const size_t n = piece == 0 ? bytes.size() - fed : std::min(piece, bytes.size() - fed);
    reader.Feed(bytes.data() + fed, n);
    fed += n;
    if (!drain()) break;
  }
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 16;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::vector<Found> whole = Read(bytes, 0);
  const std::vector<Found> pieces = Read(bytes, piece);
  // A malformed line is found as soon as it is whole in either way; up to
  // there both see the same replies.
  if (!(whole == pieces)) std::abort();
  return 0;
}
