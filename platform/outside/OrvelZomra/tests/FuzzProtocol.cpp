// The service reply reader on any bytes: a reply it accepts has keys of
// the allowed characters and UTF-8 values, and written out again in the
// protocol's form it reads back the same.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "platform/outside/OrvelZomra/Protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size);

static std::vector<std::vector<unsigned char>> FuzzSeeds() {
  auto b = [](const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); };
  return {b("ZOMRA/1 0\nsession=abc\npage=http%3A%2F%2Fx\n--\nid=1\nname=Urlaub%20%C3%A4\n--\nid=2\n"),
          b("ZOMRA/1 10006\r\nmessage=Falsch\r\n"), b("ZOMRA/1 0\n--\n--\nk=%zz\n"), b("ZOMRA/1 12\nk=\xC3\x28\n"),
          b("ZOMRA/1 0\na=1\na=2\n"), b("ZOMRA/1 0\n=x\n-k_=%F0%9F%8E%B5\n")};
}

namespace {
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
  if (!orvelzomra::ParseReply(body, reply)) return 0;
  if (reply.code < 0) std::abort();
  auto check = [](const orvelzomra::Fields& f) {
    for (const auto& [k, v] : f) {
      if (k.empty() || k.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") !=
                           std::string::npos)
        std::abort();
      std::u16string wide;
      if (!orvelzomra::Utf8ToUtf16(v, wide) || orvelzomra::Utf16ToUtf8(wide) != v) std::abort();
    }
  };
  check(reply.head);
  for (const auto& item : reply.items) check(item);
  orvelzomra::Reply again;
  if (!orvelzomra::ParseReply(Write(reply), again)) std::abort();
  if (again.code != reply.code || again.head != reply.head || again.items != reply.items) std::abort();
  return 0;
}

// A bounded mutation loop over the seeds:
//   fuzz_orvelzomra_protocol [--iterations N] [--seconds S] [--seed X]
int main(int argc, char** argv) {
  unsigned long iterations = 100000, seconds = 10, seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const unsigned long v = std::strtoul(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--iterations") == 0) iterations = v;
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = v;
    if (std::strcmp(argv[i], "--seed") == 0) seed = v;
  }
  std::vector<std::vector<unsigned char>> corpus = FuzzSeeds();
  for (const auto& s : corpus) LLVMFuzzerTestOneInput(s.data(), s.size());
  std::mt19937 random(static_cast<unsigned>(seed));
  const char* kPieces[] = {"\n", "--\n", "=", "%", "%C3%A4", "%F0%9F", "ZOMRA/1 ", "\r\n", "k=v\n", "\xC3"};
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  unsigned long done = 0;
  for (; done < iterations && std::chrono::steady_clock::now() < end; ++done) {
    std::vector<unsigned char> input = corpus[random() % corpus.size()];
    const int edits = 1 + static_cast<int>(random() % 6);
    for (int e = 0; e < edits; ++e) {
      const size_t at = input.empty() ? 0 : random() % (input.size() + 1);
      switch (random() % 4) {
        case 0:
          if (!input.empty() && at < input.size()) input[at] = static_cast<unsigned char>(random());
          break;
        case 1:
          if (!input.empty() && at < input.size()) input.erase(input.begin() + static_cast<long>(at));
          break;
        case 2: {
          const char* piece = kPieces[random() % (sizeof(kPieces) / sizeof(kPieces[0]))];
          input.insert(input.begin() + static_cast<long>(at), piece, piece + std::strlen(piece));
          break;
        }
        default:
          input.insert(input.begin() + static_cast<long>(at), static_cast<unsigned char>(random() % 128));
          break;
      }
    }
    LLVMFuzzerTestOneInput(input.data(), input.size());
    if (corpus.size() < 64 && random() % 16 == 0) corpus.push_back(input);
  }
  std::printf("%lu inputs\n", done);
  return 0;
}
