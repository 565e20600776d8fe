// The service reply reader on any bytes: a reply it accepts has keys of
// the allowed characters and UTF-8 values, and written out again in the
// protocol's form it reads back the same.
#include <cstdlib>
#include <string>
#include <vector>
#include "platform/outside/OrvelZomra/Protocol.h"
#include "platform/testing/FuzzLoop.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size);

// Mixes well-formed replies, with escapes, items and CRLF line ends, with ones that break a single
// rule: a bad escape, a byte sequence that is not UTF-8, a repeated key, an empty key.
static std::vector<std::vector<unsigned char>> FuzzSeeds() {
  auto b = [](const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); };
  return {b("ZOMRA/1 0\nsession=abc\npage=http%3A%2F%2Fx\n--\nid=1\nname=Urlaub%20%C3%A4\n--\nid=2\n"),
          b("ZOMRA/1 10006\r\nmessage=Falsch\r\n"), b("ZOMRA/1 0\n--\n--\nk=%zz\n"), b("ZOMRA/1 12\nk=\xC3\x28\n"),
          b("ZOMRA/1 0\na=1\na=2\n"), b("ZOMRA/1 0\n=x\n-k_=%F0%9F%8E%B5\n")};
}

namespace {
// Keys go out unescaped, since accepted ones hold only characters that need no escape; values are
// escaped, so a line break inside one cannot end its line.
std::string Write(const orvelzomra::Reply& reply) {
  std::string out = "ZOMRA/1 " + std::to_string(reply.code) + "\n";
  auto part = [&](const orvelzomra::Fields& f) {
    for (const auto& [k, v] : f) out += k + "=" + orvelzomra::PercentEncode(v) + "\n";
  };
  part(reply.head);
  for (const auto& item : reply.items) {
    out += "--\n";
    part(item);
  }
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  orvelzomra::Reply reply;
  // Refusing input is a correct result; only what the reader accepts is held to the rules below.
  if (!orvelzomra::ParseReply(body, reply)) return 0;
  if (reply.code < 0) std::abort();
  auto check = [](const orvelzomra::Fields& f) {
    for (const auto& [k, v] : f) {
      if (k.empty() || k.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") !=
                           std::string::npos)
        std::abort();
      std::u16string wide;
      // The way through UTF-16 and back must give the same bytes, which an invalid or overlong
      // sequence let through by the reader would not.
      if (!orvelzomra::Utf8ToUtf16(v, wide) || orvelzomra::Utf16ToUtf8(wide) != v) std::abort();
    }
  };
  check(reply.head);
  for (const auto& item : reply.items) check(item);
  orvelzomra::Reply again;
  if (!orvelzomra::ParseReply(Write(reply), again)) std::abort();
  // Items are compared in order, so a lost, merged or reordered item counts as a failure too.
  if (again.code != reply.code || again.head != reply.head || again.items != reply.items) std::abort();
  return 0;
}

int main(int argc, char** argv) {
  return sonvera::testing::RunFuzzLoop(argc, argv, FuzzSeeds(),
                                       {"\n", "--\n", "=", "%", "%C3%A4", "%F0%9F", "ZOMRA/1 ", "\r\n", "k=v\n", "\xC3"},
                                       &LLVMFuzzerTestOneInput);
}
