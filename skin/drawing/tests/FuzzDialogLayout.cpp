// Fuzz target of the dialog-layout reader. Built with AddressSanitizer (and
// UBSan): any layout text must end in entries or refusals, never in a crash
// or a read or write outside a buffer.
//
// The input is taken as the text of a layout file (bytes as Latin-1). It is
// parsed by the ini reader, summarised (the [dialog] keys, every control
// section with its validity, the alignment sets), read by a designer without
// a dialog (its dialog section, control entries, control objects made and
// dropped again) and its alignment rules are handed to a layout manager.
//
//   fuzz_dialog_layout [--iterations N] [--seconds S] [--seed X] [files...]
// With libFuzzer (clang, SKIN_WITH_LIBFUZZER) the engine drives
// LLVMFuzzerTestOneInput instead.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "config/IniFileReader.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/StringAndIntTable.h"

namespace {

// Volatile, so the compiler has to keep the reads of the parsed results that feed it; otherwise it
// could drop them and the sanitizers would have less to watch.
volatile size_t g_sink = 0;

// Each byte becomes one character, and zeros become spaces so that the text cannot end early: the
// bytes 41 00 42 are read as "A B", still three long. A text the reader refuses ends the run at
// once, which counts as a normal result.
void RunOne(const uint8_t* data, size_t size) {
  static COVStringAndIntTable table;
  COVStringAndIntTable::SetInstance(&table);
  std::wstring text(data, data + size);  // Latin-1
  for (wchar_t& ch : text)
    if (ch == 0) ch = L' ';
  COVIniFileReader reader;
  if (!reader.LoadFromText(text.c_str(), static_cast<int>(text.size()))) return;

  COVLayoutFileSummary summary;
  ParseDialogLayout(&reader, &summary);
  // Coordinates may be negative. Cast to size_t they wrap, which is defined, so the sum itself
  // cannot trip UBSan.
  g_sink = g_sink + summary.dialog.name.size() + static_cast<size_t>(summary.dialog.position.right);
  for (const COVDesignerControlEntry& e : summary.controls) {
    g_sink = g_sink + e.valid + e.style + e.styleEx + e.name.size() + static_cast<size_t>(e.position.bottom);
    // Turns a broken length limit into a crash the fuzzer can see, even where no buffer was
    // overrun. A name may be exactly as long as its limit, while an alignment value below has to
    // stay under its own.
    if (e.name.size() > COV_BeautyDialogDesigner::kSectionName) __builtin_trap();
  }
  COVLayoutManager layout;
  for (size_t set = 0; set < summary.alignments.size(); ++set)
    for (const std::wstring& value : summary.alignments[set]) {
      if (value.size() >= COV_BeautyDialogDesigner::kAlignmentValue) __builtin_trap();
      // The lookup answers null for each name, so rules are parsed without any real window.
      layout.AddAlignmentFromText(static_cast<unsigned>(set), value, [](const std::wstring&) { return HWND(nullptr); });
    }
  g_sink = g_sink + layout.GetLayoutCount();

  COV_BeautyDialogDesigner designer;
  // OK is the name that the first seed uses for a section and in its alignment rules, so the
  // designer already knows one control when it reads them.
  designer.RegisterControl(L"OK", 1, nullptr, nullptr);
  designer.ReadDialogSection(&reader);
  // The size is asked again on each pass, so the index stays in range even if making a control
  // changes the list.
  for (size_t i = 0; i < designer.GetControlEntries().size(); ++i) {
    designer.CreateControl(i);
    designer.ApplyControlTemplate(i);
  }
  designer.ApplyAlignment(&reader);
  g_sink = g_sink + designer.GetControlEntries().size() + designer.GetDesignerFlags();
}

#ifndef SKIN_WITH_LIBFUZZER
// Used when no files are given. The first is a well-formed layout; the others bring empty and
// missing fields, sections without keys and a number too large for 32 bits.
const char* const kSeeds[] = {
    "[dialog]\r\nname = Options\r\ntext = Einstellungen\r\nposition = 0, 0, 300, 200\r\n"
    "dialogIniFlags = OVBDD_FLAG_USE_INI_Z_ORDER | OVBDD_FLAG_HIDE_NOT_LISTED_CONTROLS\r\n"
    "[OK]\r\ntype = COV_UniButton\r\ntemplate = B\r\ncreate = subclass\r\nposition = 1, 2, 3, 4\r\n"
    "[Title]\r\ntype = COV_Static\r\ntemplate = S\r\ncreate = create\r\nstyle = WS_CHILD | WS_VISIBLE\r\n"
    "position = 10, 10, 110, 30\r\ntext = hallo\r\n"
    "[ALIGNMENT1]\r\nr = OK, , OVGUI_NONE, OVGUI_NONE, OVGUI_RIGHT, OVGUI_BOTTOM, 0, 0, 0, 20, 16\r\n"
    "s = Title, OK, OVGUI_PERCENT_WIDTH, OVGUI_TOP, OVGUI_PERCENT_WIDTH, OVGUI_NONE, OVGUI_SIZEX, 10, 0, 90, 0\r\n",
    "[Dialog]\r\n[ALIGNMENT0]\r\n[alignment1]\r\nx=1\r\n[ALIGNMENT2]\r\nc = a,b,OVGUI_CENTER,0,0,0,OVGUI_CENTER\r\n"
    "[unk]\r\ntype = unknown\r\ncreate = create\r\ntemplate = t\r\nstyle = WS_CHILD\r\nposition = -2147483647, "
    "2147483647, -1, 99999999999\r\n[e]\r\ntype = cov_edit\r\ncreate = Create\r\n",
    "[ALIGNMENT1]\r\na = ,,,,,,,,,,,,,,,,,,,\r\nb = x, y, OVGUI_LEFT, OVGUI_TOP, OVGUI_RIGHT, OVGUI_BOTTOM, "
    "OVGUI_SIZEX|OVGUI_SIZEY, 1, 2, 3\r\n[ALIGNMENT3]\r\nc = q\r\n",
};

// Applies 1 to 8 random edits: overwrite a byte, erase up to 16, insert a token, insert a run of
// one letter, or copy a piece of the text elsewhere. An empty text can only grow through the two
// plain inserts.
std::string Mutate(std::string s, std::mt19937& rng) {
  static const char* const kTokens[] = {"=", "\r\n", "[", "]", ",", "|", "[dialog]\r\n", "[ALIGNMENT1]\r\n",
                                        "[ALIGNMENT2]\r\n", "type = COV_Static\r\n", "create = create\r\n",
                                        "create = subclass\r\n", "style = WS_CHILD\r\n", "position = ",
                                        "99999999999", "-2147483648", "OVGUI_RIGHT", "OVGUI_SIZEX", "..\\",
                                        "controlTemplateFile = x.ini\r\n", "generalControlsFile = ..\\g.ini\r\n"};
  const int edits = 1 + static_cast<int>(rng() % 8);
  for (int i = 0; i < edits; ++i) {
    // May equal the size, so that inserts can also append; overwriting and erasing therefore check
    // that pos is inside.
    const size_t pos = s.empty() ? 0 : rng() % (s.size() + 1);
    switch (rng() % 5) {
      case 0:
        if (!s.empty() && pos < s.size()) s[pos] = static_cast<char>(rng());
        break;
      case 1:
        if (!s.empty() && pos < s.size()) s.erase(pos, 1 + rng() % 16);
        break;
      case 2:
        s.insert(pos, kTokens[rng() % (sizeof(kTokens) / sizeof(kTokens[0]))]);
        break;
      case 3:
        s.insert(pos, std::string(1 + rng() % 600, static_cast<char>('a' + rng() % 26)));
        break;
      default:
        if (s.size() > 2) {
          const size_t a = rng() % s.size();
          // substr returns its own copy and stops at the end of the text, so inserting into the
          // same string is fine.
          s.insert(pos, s.substr(a, 1 + rng() % 64));
        }
        break;
    }
  }
  // Mutated texts can go back into the corpus and be mutated again, so the cap keeps them from
  // growing without limit.
  return s.size() > 200000 ? s.substr(0, 200000) : s;
}
#endif

}  // namespace

// Entry point for libFuzzer, hence the C linkage; 0 is its value for an ordinary run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunOne(data, size);
  return 0;
}

#ifndef SKIN_WITH_LIBFUZZER
int main(int argc, char** argv) {
  // The last argument makes this replace a value inherited from the environment.
  setenv("SONVERA_HEADLESS", "1", 1);
  long iterations = 20000;
  double seconds = 20;
  unsigned seed = 1;
  std::vector<std::string> corpus;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--iterations" && i + 1 < argc) {
      iterations = std::atol(argv[++i]);
    } else if (a == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (a == "--seed" && i + 1 < argc) {
      seed = static_cast<unsigned>(std::atol(argv[++i]));
    } else {
      // Whatever is not an option with a value is read as a corpus file, in binary so that its
      // bytes arrive unchanged.
      std::ifstream in(a, std::ios::binary);
      corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  if (corpus.empty())
    for (const char* s : kSeeds) corpus.emplace_back(s);
  // The corpus runs unmodified first, so a known bad file fails before any mutation. These runs do
  // not count towards the limits.
  for (const std::string& s : corpus) RunOne(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  // In the same build, the same seed and corpus give the same sequence of inputs; the time limit
  // only decides how far it gets.
  std::mt19937 rng(seed);
  const auto start = std::chrono::steady_clock::now();
  long done = 0;
  for (; done < iterations; ++done) {
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds) break;
    std::string input = Mutate(corpus[rng() % corpus.size()], rng);
    RunOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    // Keeps every 64th input, so that edits pile up over several rounds. With the three built-in
    // seeds the corpus reaches 256 at done = 16128. The move has to come after RunOne, which still
    // reads the text.
    if (done % 64 == 0 && corpus.size() < 256) corpus.push_back(std::move(input));
  }
  // Reached only if no trap or sanitizer stopped the process. The first number is the corpus size
  // at the end, kept inputs included.
  std::printf("fuzz_dialog_layout: %zu seeds, %ld mutated inputs, clean\n", corpus.size(), done);
  return 0;
}
#endif
