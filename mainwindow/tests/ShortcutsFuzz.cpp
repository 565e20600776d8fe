// Bounded fuzz runs of the shortcut grammar and the shortcut file, mutated
// from well-formed seeds: "entries", shortcut entries as a user writes them
// into "shortcuts.ini"; "file", whole files loaded into the main window's
// command map. Run as `shortcuts_fuzz <mode> [iterations] [seed]`; exits
// non-zero on a broken invariant (a sanitizer report ends the run by itself).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "appgui/CommandTable.h"
#include "appgui/KeyToCommandMap.h"
#include "appgui/RoutableCmd.h"
#include "appgui/ShortcutKeys.h"
#include "appgui/ShortcutText.h"
#include "config/IniFile.h"
#include "platform/win32/files/PathMapping.h"

namespace {

// Feeds mutated shortcut text to the parser and checks limits that must hold for any input.
// FuzzEntries parses single entries and formats the resulting key codes; FuzzFile writes whole ini
// files to disk, loads them into a command map and compares the reported result with the keys
// found there. Both draw their input from Mutate and the one generator that main seeds, so the
// same mode, count and seed repeat a run. They return 1 at the first broken rule, and main returns
// 2 for a wrong call.
const wchar_t* const kEntrySeeds[] = {
    L"Ctrl-A", L"0x3e-Alt", L"0x27-LCtrl", L"Shift-DEL", L"PAUSE-LCtrl", L"NUMDIV", L"RC_Play",
    L"LCtrl Shift X", L"Ctrl-A,NoShortcut", L"RC_MouseRightUp,NUM_ENTER,F10", L"Ctrl-Shift-F12", L",", L"0x",
};
const wchar_t kAlphabet[] = L"-,+ 0x123456789abcdefABCDEFLRCtrlShiftAltNUM_RC\u00e4\u20ac\xff\x01\t";

// Makes one to eight random edits. The position may lie one past the end, where inserting works
// but erasing, replacing and copying are skipped. No edit writes a zero character, so c_str()
// still covers the whole result. The last case inserts up to 299 equal characters, which takes an
// entry past the 255 that count.
std::wstring Mutate(std::wstring s, std::mt19937& rng) {
  const size_t alphabetSize = sizeof kAlphabet / sizeof kAlphabet[0] - 1;
  const int edits = 1 + static_cast<int>(rng() % 8);
  for (int i = 0; i < edits; ++i) {
    const size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
    switch (rng() % 6) {
      case 0: s.insert(at, 1, kAlphabet[rng() % alphabetSize]); break;
      case 1: if (at < s.size()) s.erase(at, 1 + rng() % 4); break;
      case 2: if (at < s.size()) s[at] = static_cast<wchar_t>(1 + rng() % 0xFFFE); break;
      case 3: if (at < s.size()) s.insert(at, s.substr(at, rng() % 40)); break;
      case 4: s.insert(at, kEntrySeeds[rng() % (sizeof kEntrySeeds / sizeof kEntrySeeds[0])]); break;
      default: s.insert(at, std::wstring(rng() % 300, kAlphabet[rng() % alphabetSize])); break;
    }
  }
  return s;
}

int FuzzEntries(long iterations, std::mt19937& rng) {
  std::vector<DWORD> codes, bounded;
  for (long i = 0; i < iterations; ++i) {
    const std::wstring entry = Mutate(kEntrySeeds[rng() % (sizeof kEntrySeeds / sizeof kEntrySeeds[0])], rng);
    ParseShortcutString(entry.c_str(), codes);
    // Only the first 255 characters of an entry count.
    ParseShortcutString(entry.substr(0, 255).c_str(), bounded);
    if (codes != bounded) {
      std::fprintf(stderr, "iteration %ld: characters after the 255th changed the keys\n", i);
      return 1;
    }
    // At most 8 codes per part (three generic modifiers).
    size_t parts = 1;
    // Counts commas from index 1 to 254, since a leading comma opens no further part here and
    // later ones are cut off. "Ctrl-A,NoShortcut" has two parts and may give up to 16 codes.
    for (size_t c = 1; c < entry.size() && c < 255; ++c) parts += entry[c] == L',' ? 1 : 0;
    if (codes.size() > 8 * parts) {
      std::fprintf(stderr, "iteration %ld: %zu codes from %zu parts\n", i, codes.size(), parts);
      return 1;
    }
    for (DWORD code : codes) {
      const std::wstring text = FormatKeyCode(code);
      if (text.size() > 80) {
        std::fprintf(stderr, "iteration %ld: a key text of %zu characters\n", i, text.size());
        return 1;
      }
    }
    // The result is not looked at; the call only has to survive arbitrary values.
    ComposeKeyCode(static_cast<UINT>(rng()));
  }
  return 0;
}

// Encodes each character by itself: U+00E4 becomes C3 A4 and U+20AC becomes E2 82 AC. Mutate can
// produce lone surrogates, which have no valid UTF-8 form, so they turn into '?'.
std::string Utf8(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    const unsigned u = static_cast<unsigned>(c);
    if (u < 0x80) out += static_cast<char>(u);
    else if (u < 0x800) out += {static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F))};
    else if (u >= 0xD800 && u < 0xE000) out += '?';
    else out += {static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
                 static_cast<char>(0x80 | (u & 0x3F))};
  }
  return out;
}

int FuzzFile(long iterations, std::mt19937& rng) {
  const char* home = std::getenv("HOME");
  const std::filesystem::path folder = std::filesystem::path(home != nullptr ? home : "/tmp") / "shortcuts-fuzz";
  std::filesystem::create_directories(folder);
  // One map serves all iterations, so keys left over from an earlier file would show when a later
  // one binds nothing.
  CKeyToCommandMap map(&CMainWindowCommandTable::InitCommandMap);
  const auto& commands = map.GetCommands();
  for (long i = 0; i < iterations; ++i) {
    // The byte order mark declares the text as UTF-8.
    std::string text = "\xef\xbb\xbf[Shortcuts_Global]\r\n";
    const int lines = static_cast<int>(rng() % 12);
    for (int l = 0; l < lines; ++l) {
      const std::wstring name = commands[rng() % commands.size()]->GetName();
      std::wstring line = name + L"=" + Mutate(kEntrySeeds[rng() % (sizeof kEntrySeeds / sizeof kEntrySeeds[0])], rng);
      if (rng() % 8 == 0) line = Mutate(line, rng);  // names, '=' and brackets broken too
      text += Utf8(line) + ((rng() % 4 == 0) ? "\n" : "\r\n");
    }
    // One file in ten ends with a section header that is never closed.
    if (rng() % 10 == 0) text += "[Shortcuts_Global\r\n";
    // A name of its own each time: the ini cache keeps what it read of a path.
    const std::filesystem::path file = folder / ("shortcuts-" + std::to_string(i) + ".ini");
    {
      // The inner block closes the stream, so the text is on disk before the ini reader opens the
      // file.
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << text;
    }
    {
      const std::wstring path = sonvera::win32::HostToMappedPath(file.string());
      COVIniFile ini(path.c_str());
      // Without the built-in defaults, any key found below must come from this file, and the
      // return value has to agree with that count.
      const bool bound = map.Load(ini, L"Global", false, false);
      size_t keys = 0;
      for (const auto& command : commands) {
        keys += map.GetKeyCodes(command.get()).size();
        const OvOSAL::OvString shown = map.GetShortcutText(command.get());
        // The limit is 1800 characters for all the keys of one command together.
        if (shown.GetLength() > 20 * 90) {
          std::fprintf(stderr, "iteration %ld: a shortcut text of %d characters\n", i, shown.GetLength());
          return 1;
        }
      }
      // A few names stand for two commands, which read the same line.
      if (bound != (keys > 0) || map.GetSkippedEntryCount() < 0 || map.GetSkippedEntryCount() > 2 * lines) {
        std::fprintf(stderr, "iteration %ld: %s with %zu keys, %d skipped of %d lines\n", i,
                     bound ? "bound" : "nothing bound", keys, map.GetSkippedEntryCount(), lines);
        return 1;
      }
    }
    FlushIniCache(true);
    std::filesystem::remove(file);
  }
  // Reached only when every iteration passed; after a failure the folder keeps the file that
  // caused it.
  std::filesystem::remove_all(folder);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: shortcuts_fuzz entries|file [iterations] [seed]\n");
    return 2;
  }
  // Text that is not a number gives 0, and the run then ends successfully without an iteration.
  const long iterations = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 10000;
  // The default seed is fixed, so runs without a seed argument all test the same inputs.
  std::mt19937 rng(argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : 20261228u);
  if (std::strcmp(argv[1], "entries") == 0) return FuzzEntries(iterations, rng);
  if (std::strcmp(argv[1], "file") == 0) return FuzzFile(iterations, rng);
  std::fprintf(stderr, "unknown mode %s\n", argv[1]);
  return 2;
}
