// Fuzz target of the skin-value parsers and the control-template reader.
// Built with AddressSanitizer (and UBSan): any input must end in values or
// refusals, never in a crash or a read or write outside a buffer.
//
// The input is taken as the text of a template file (bytes as Latin-1). It
// is parsed by the ini reader, loaded as a template file (every class
// reader, bases, references, fonts, generic entries, point lists), each of
// its sections is read as a tree-list view template and through the skin-ini
// readers, and every line goes through the value parsers.
//
// As a plain program it replays the files given on the command line (or a
// built-in set of seeds) and then runs a bounded random mutation loop:
//   fuzz_skin_templates [--iterations N] [--seconds S] [--seed X] [files...]
//   fuzz_skin_templates --write-seeds FOLDER   (a corpus for an engine)
// With libFuzzer (clang -fsanitize=fuzzer, SKIN_WITH_LIBFUZZER) the engine
// drives LLVMFuzzerTestOneInput instead.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "config/IniFileReader.h"
#include "skin/drawing/ControlTemplates.h"
#include "skin/drawing/LegacyIniFileSupport.h"
#include "skin/drawing/SkinServices.h"
#include "skin/drawing/TemplateClasses.h"

namespace {

// Results are summed into a volatile so the compiler can't drop parser calls whose output nothing
// else reads. The sum means nothing in itself and may wrap, which is defined for unsigned types.
volatile size_t g_sink = 0;

// Sends one string through the value parsers. Most return values are ignored, because refusal is
// as good an answer as success here. The outputs start at zero, so there is something defined to
// add to the sink even if a parser writes nothing.
void Values(const std::wstring& text) {
  COLORREF c = 0;
  RECT r{};
  int count = 0;
  ParseColor(text.c_str(), &c, &count);
  ParseColorAlpha(text.c_str(), &c);
  ParseRect(text.c_str(), &r, &count);
  g_sink = g_sink + c + static_cast<size_t>(r.left) + static_cast<size_t>(r.bottom) + static_cast<size_t>(count);
  std::vector<OVPointEntry> points;
  ParsePointList(text.c_str(), &points);
  std::vector<POINT> polygon;
  // The polygon is built whether or not the point list was accepted, so the builder also meets
  // whatever a refused list leaves in the vector.
  MakePolygonPoints(&polygon, points, RECT{0, 0, 640, 480});
  g_sink = g_sink + polygon.size();
  for (size_t size : {size_t(1), size_t(2), size_t(7), size_t(64)}) {
    // One element more than GetToken is told about serves as a guard. With size 7 the vector holds
    // 8 characters and index 7 must still be '#' afterwards. AddressSanitizer would not report a
    // write there, since that element belongs to the allocation, hence the explicit trap.
    std::vector<wchar_t> out(size + 1, L'#');
    for (int index = 1; index <= 4; ++index)
      for (wchar_t sep : {L',', L'|', L'=', L' '})
        if (GetToken(text.c_str(), out.data(), size, sep, index)) g_sink = g_sink + out[0];
    if (out[size] != L'#') __builtin_trap();  // wrote past the caller's buffer
  }
  int v = 0;
  GetIntToken(text.c_str(), &v, L',', 2);
  g_sink = g_sink + static_cast<size_t>(ParseOptionValue(text.c_str(), 0)) + static_cast<size_t>(ParseDecimal(text.c_str())) +
           static_cast<size_t>(v);
}

// The line parsers run before the ini reader, so they see every input, including those the reader
// then refuses. The template and skin-ini stages need a loaded reader.
void RunOne(const uint8_t* data, size_t size) {
  // SetInstance keeps the address, so the table must outlive this call. Being static, it is also
  // built just once and shared by all inputs.
  static COVStringAndIntTable table;
  COVStringAndIntTable::SetInstance(&table);
  // The unsigned byte type matters: 0xFF widens to 0x00FF, where a signed char would be
  // sign-extended.
  std::wstring text(data, data + size);  // Latin-1
  // Most calls below take c_str(), so an embedded zero would end the text early and hide the rest
  // of the input from them.
  for (wchar_t& ch : text)
    if (ch == 0) ch = L' ';

  std::wistringstream lines(text);
  for (std::wstring line; std::getline(lines, line);) {
    // A line is tried whole and again from behind its first '=', so "red=255,0,0" also reaches the
    // parsers as "255,0,0". getline cuts at the line feed only, so lines of a CRLF file keep their
    // carriage return.
    Values(line);
    const size_t eq = line.find(L'=');
    if (eq != std::wstring::npos) Values(line.substr(eq + 1));
  }

  // The stages below receive this reader as a raw pointer too. The shared pointer held here keeps
  // it alive until the function ends.
  auto reader = std::make_shared<COVIniFileReader>();
  if (!reader->LoadFromText(text.c_str(), static_cast<int>(text.size()))) return;

  COVControlTemplateCacheEntry file;
  file.OpenWithReader(L"", reader);
  for (size_t i = 0; i < file.GetTemplateCount(); ++i) {
    const COVTemplateEntry e = file.GetTemplateEntry(static_cast<int>(i));
    // Looking up each listed name again exercises the search. Either outcome is accepted; the
    // answer just goes into the sink.
    g_sink = g_sink + e.name.size() + e.status + (file.FindTemplate(e.name.c_str()) >= 0 ? 1 : 0);
  }

  // The names arrive one after the other, each with its terminator, and an empty name ends the
  // list. The reader is told of 65534 of the 65536 zeroed characters, so the last two stay zero
  // and the walk below stops even when the list is cut off.
  std::vector<wchar_t> names(1 << 16, 0);
  reader->GetSectionNames(names.data(), static_cast<unsigned>(names.size() - 2));
  COVLegacyIniFileSupport legacy;
  legacy.AttachReader(reader.get());
  legacy.SetDefaults(L"memory.ini", L"");
  int sections = 0;
  // Each step skips a name and its terminator. The limit of 64 sections bounds the time that one
  // input can take.
  for (const wchar_t* section = names.data(); *section && sections < 64; section += wcslen(section) + 1, ++sections) {
    COVTLCViewTemplate view;
    tagsOVGUIGenericOptions placement;
    ReadTLCViewTemplate(reader.get(), section, &view, &placement, &file);
    g_sink = g_sink + view.optionBits + static_cast<size_t>(placement.left);
    COVMenuTemplate menu;
    ReadMenuTemplate(reader.get(), section, &menu, &file, L"menu");
    // The calls below pass no length along with this buffer, so its size has to follow the class's
    // own limit.
    wchar_t out[COVLegacyIniFileSupport::kMaxText];
    LOGFONTW font{};
    COLORREF color = 0;
    RECT rect{};
    int number = 0;
    legacy.GetString(out, L"", L"font", section, L"", L"general");
    legacy.GetFontValue(&font, L"", L"", L"font.name", L"font.spec", section, L"", L"general");
    legacy.GetColorValue(&color, L"", L"textColor", section, L"", L"");
    legacy.GetRectValue(&rect, L"", L"placement", section, L"", L"");
    legacy.GetIntValue(&number, 0, L"textHeight", section, L"", L"");
    legacy.GetPathValue(out, L"C:\\Skin\\", L"", L"path", section, L"", L"");
    g_sink = g_sink + static_cast<size_t>(font.lfHeight) + color + static_cast<size_t>(rect.right) + static_cast<size_t>(number);
  }
}

#ifndef SKIN_WITH_LIBFUZZER
// The seeds aim at edge cases: coordinates near the int limits, a font size of 1e300, and
// references that loop. Dialog is based on Later, which is based on Dialog, while View, Bar, List
// and Combo name themselves. Following such references must come to an end.
const char* const kSeeds[] = {
    "[general]\r\ndibStandard=std.bmp\r\nred=255,0,0\r\nbig.name=DejaVu Sans\r\nbig.height=30\r\nbig=big\r\n"
    "[Button]\r\ncontrolClass=COV_UniButton\r\noptions=OVB_OPT_INIT|OVB_OPT_TEXTCOLOR|OVB_OPT_MARKUPTEXTFORMAT\r\n"
    "textColor=red\r\nplacement=1,2,3,4\r\nfont=big\r\nmultiFormat01.default.index=2\r\n"
    "multiFormat01.default.font.name=Liberation Sans\r\nfont.name=X\r\nfont.spec=1e300, 5, 1\r\n",
    "[View2]\r\nplacement=-2147483647,0,2147483647,5\r\noffset=2147483647,-2147483647\r\n"
    "vscroll=-2147483647,1,1,1\r\n[Frame]\r\ncontrolClass=COV_ColorFrame\r\noptions=OVCOLF_OPT_GENERICOPTIONS\r\n"
    "generic.source=-2147483647,-2147483647,2147483647,2147483647\r\nregionPoints=(-1,-1,-2147483647,-2147483647)\r\n",
    "[Dialog]\r\ncontrolClass=COV_BeautyDialog\r\nbaseTemplate=Later\r\noptions=OVBDLG_OPT_REGIONPOINTS|"
    "OVBDLG_OPT_CAPTIONFONT|OVBDLG_OPT_PREINITGENERIC\r\nregionPoints=(1,2,3,4)(-1,5,8,0)\r\ncaption.path=font\r\n"
    "generic.Type=OVDIB_IMG_STRETCH\r\n[Later]\r\ncontrolClass=COV_BeautyDialog\r\nbaseTemplate=Dialog\r\n",
    "[View]\r\nplacement=0,0,200,100\r\noffset=10,10\r\nheadctrl=0,0,0,0\r\nvscroll=1,2,3,4\r\n"
    "DynamicHScroll.template=Bar\r\ncolumnSeparatorColor=10,20,30,128\r\nbaseTemplate=View\r\n"
    "[Bar]\r\ncontrolClass=COV_ScrollBar\r\noptions=OVSB_OPT_INIT|OVSB_OPT_STATICLESS\r\nstaticMore.template=Bar\r\n",
    "[List]\r\ncontrolClass=COV_ListBox\r\noptions=OVL_OPT_OVSCROLLBARS\r\nflags=OVL_FLG_OV_VSCROLLBAR\r\n"
    "vScrollBar.template=List\r\n[Combo]\r\ncontrolClass=COV_ComboBox\r\noptions=OVCB_OPT_MENUPROPS|"
    "OVCB_OPT_CUSTOMCOMBO\r\nmenuTemplate=Menu\r\ncustom.template=Combo\r\n[Menu]\r\ncontrolClass=COV_Menu\r\n"
    "font.name=x\r\nfont.alternative.name=y\r\n",
};

// Applies one to eight random edits to a copy of the input. The result depends only on the string
// and the generator state, so a run with the same seed and corpus repeats the same inputs.
std::string Mutate(std::string s, std::mt19937& rng) {
  static const char* const kTokens[] = {"=", "\r\n", "[", "]", ",", "|", "(", ")", ";", "-", "baseTemplate=",
                                        "controlClass=COV_Static\r\n", ".template=", "%s%n", "99999999999",
                                        ".name=", "..\\", "general", "options=", "OVS_OPT_SETFONT"};
  const int edits = 1 + static_cast<int>(rng() % 8);
  for (int i = 0; i < edits; ++i) {
    // The position may equal the size, since inserting at the end is allowed. Overwriting and
    // erasing need an existing character, so they check again.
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
        // Runs of up to 600 equal letters make names and values longer than the small buffers used
        // in Values.
        s.insert(pos, std::string(1 + rng() % 600, static_cast<char>('a' + rng() % 26)));
        break;
      default:
        if (s.size() > 2) {
          const size_t a = rng() % s.size();
          // substr makes its own copy before the insert, so pasting a piece of the string into
          // itself is well defined. It also shortens the piece at the end of the string.
          s.insert(pos, s.substr(a, 1 + rng() % 64));
        }
        break;
    }
  }
  // Kept mutations are mutated again, so without a cap the inputs could grow from round to round.
  return s.size() > 200000 ? s.substr(0, 200000) : s;
}
#endif

}  // namespace

// Zero tells libFuzzer that the input ran normally. Failures show up as a trap or a sanitizer
// abort, not through this value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunOne(data, size);
  return 0;
}

#ifndef SKIN_WITH_LIBFUZZER
int main(int argc, char** argv) {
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
    } else if (a == "--write-seeds" && i + 1 < argc) {
      const std::string folder = argv[++i];
      int n = 0;
      // Binary mode keeps the CRLF line ends of the seeds as they are.
      for (const char* s : kSeeds) std::ofstream(folder + "/seed" + std::to_string(n++) + ".ini", std::ios::binary) << s;
      return 0;
    } else {
      std::ifstream in(a, std::ios::binary);
      corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  // This also guarantees a corpus that isn't empty, which the modulo by its size in the loop below
  // relies on.
  if (corpus.empty())
    for (const char* s : kSeeds) corpus.emplace_back(s);
  // The unchanged inputs run first, so a failure in one of them shows before any mutation.
  for (const std::string& s : corpus) RunOne(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  std::mt19937 rng(seed);
  const auto start = std::chrono::steady_clock::now();
  long done = 0;
  for (; done < iterations; ++done) {
    // Whichever limit is reached first ends the loop. The time is looked at between inputs, so a
    // slow input is still finished.
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds) break;
    std::string input = Mutate(corpus[rng() % corpus.size()], rng);
    RunOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    // Every 64th input (0, 64, 128 and so on) joins the corpus until it holds 256, which lets
    // edits pile up over generations. The string is moved away here, so this must come after
    // RunOne has used it.
    if (done % 64 == 0 && corpus.size() < 256) corpus.push_back(std::move(input));
  }
  // Reached only when no input ended the process. The first number is the corpus size at the end,
  // kept mutations included.
  std::printf("fuzz_skin_templates: %zu seeds, %ld mutated inputs, clean\n", corpus.size(), done);
  return 0;
}
#endif
