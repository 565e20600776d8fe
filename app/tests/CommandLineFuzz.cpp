// Bounded fuzz runs of the command line built from the host's arguments:
// random argument vectors (quotes, backslashes, blanks, "%", non-ASCII
// bytes, empty arguments, switches among them) go through BuildCommandLine;
// CommandLineToArgvW's rules must give every argument back (values as
// given, paths in their Windows form), and the words of a configuration
// entry read from the line must be its three values. Run as
// `commandline_fuzz [iterations] [seed]`; exits non-zero on a broken
// invariant (a sanitizer report ends the run by itself).

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/HostCommandLine.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/CommandLine.h"

namespace {

const char* const kPieces[] = {"\"", "\\", "\\\\", "\\\"", " ", "\t", "%", "%PATH%", "\xc3\xa4", "\xe2\x82\xac",
                               "\xf0\x9f\x8e\xb5", "a", "Z:", "/", ".", "..", "-", "''", "$(x)", "`x`", "\"\"",
                               "C:\\", "x y"};

std::string RandomText(std::mt19937& rng) {
  std::string text;
  const int pieces = static_cast<int>(rng() % 7);
  for (int i = 0; i < pieces; ++i) text += kPieces[rng() % (sizeof kPieces / sizeof kPieces[0])];
  return text;
}

// A switch as a person types one: dashes and a word without blanks or quotes.
std::string RandomSwitch(std::mt19937& rng) {
  static const char* const kNames[] = {"silent", "x", "k", "debug", "resetdialogs", "mediascan", "exp", "unknown"};
  return std::string(1 + rng() % 2, '-') + kNames[rng() % (sizeof kNames / sizeof kNames[0])];
}

}  // namespace

int main(int argc, char** argv) {
  const long iterations = argc > 1 ? std::atol(argv[1]) : 20000;
  std::mt19937 rng(argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 5489u);
  for (long i = 0; i < iterations; ++i) {
    std::vector<std::string> arguments;
    std::vector<std::wstring> expected;
    std::vector<std::wstring> entry;  // the values of the first "cfgentry"
    const int count = static_cast<int>(rng() % 6);
    for (int k = 0; k < count; ++k) {
      switch (rng() % 3) {
        case 0: {
          arguments.push_back(rng() % 2 ? "-cfgentry" : "--CfgEntry");
          expected.push_back(sonvera::win32::Utf8ToWide(arguments.back()));
          for (int v = 0; v < 3; ++v) {
            arguments.push_back(RandomText(rng));
            expected.push_back(sonvera::win32::Utf8ToWide(arguments.back()));
          }
          if (entry.empty()) entry.assign(expected.end() - 3, expected.end());
          break;
        }
        case 1:
          arguments.push_back(RandomSwitch(rng));
          expected.push_back(sonvera::win32::Utf8ToWide(arguments.back()));
          break;
        default: {
          std::string path = RandomText(rng);
          if (!path.empty() && path[0] == '-') path = "a" + path;
          arguments.push_back(path);
          expected.push_back(path.empty() ? std::wstring() : CommandLinePathForm(path));
          break;
        }
      }
    }
    const std::wstring line = BuildCommandLine(arguments);
    if (sonvera::win32::SplitArguments(line) != expected) {
      std::fprintf(stderr, "iteration %ld: the arguments of \"%s\" did not come back\n", i,
                   sonvera::win32::WideToUtf8(line).c_str());
      return 1;
    }
    // The entry's text is what follows the first "cfgentry" and its blank:
    // the line built of the arguments up to that switch is the line's start.
    if (!entry.empty()) {
      size_t k = 0;
      while (!IsConfigEntrySwitch(arguments[k])) ++k;
      const std::wstring head =
          BuildCommandLine(std::vector<std::string>(arguments.begin(), arguments.begin() + k + 1));
      const std::wstring text = line.substr(head.size() + 1);
      size_t at = 0;
      std::vector<std::wstring> words(3);
      for (std::wstring& word : words)
        if (!ReadCommandLineWord(text, at, word)) {
          std::fprintf(stderr, "iteration %ld: the entry in \"%s\" has fewer than three words\n", i,
                       sonvera::win32::WideToUtf8(line).c_str());
          return 1;
        }
      if (words != entry) {
        std::fprintf(stderr, "iteration %ld: the entry's words in \"%s\" are not its values\n", i,
                     sonvera::win32::WideToUtf8(line).c_str());
        return 1;
      }
    }
  }
  std::printf("%ld command lines gave their arguments back\n", iterations);
  return 0;
}
