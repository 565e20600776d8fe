// Bounded fuzz runs of the markup engine, built with AddressSanitizer.
//   markup_fuzz builder [iterations] [seed]: mutated markup documents through
//     the XML reader and the entity builder, then layout and mouse events.
//   markup_fuzz textblock [iterations] [seed]: random captions through the
//     wrapper, the builder and the cutting of text nodes; every caption must
//     parse and read back.
// Exits non-zero on a broken invariant (a sanitizer report ends the run by itself).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "skin/treelist/DefaultException.h"
#include "skin/treelist/EntityBuilder.h"
#include "skin/treelist/TextLayout.h"
#include "skin/treelist/TextblockMarkup.h"
#include "skin/treelist/tests/MarkupTestTarget.h"

using namespace markup;

namespace {

// Counts every broken check, printed or not, and decides the exit code.
int g_failures = 0;
long g_parsed = 0;  // inputs that made a run

std::string Printable(const std::wstring& s) {
  std::string out;
  char buffer[16];
  for (wchar_t c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      // The longest result here is for 0x10FFFF: ten characters and the terminator, which fits the
      // buffer.
      std::snprintf(buffer, sizeof buffer, "\\u{%lx}", static_cast<unsigned long>(c));
      out += buffer;
    }
  }
  return out;
}

// Prints the first 20 failures and only counts the rest, so one broken rule can't flood the log of
// a long run.
void Check(bool ok, const char* what, const std::wstring& input) {
  if (ok) return;
  if (++g_failures > 20) return;
  std::fprintf(stderr, "broken: %s\n  input: %s\n", what, Printable(input).c_str());
}

// Half of the calls insert balanced fragments, the others make one to three raw edits that often
// break the document. A seed replays a run only while the sequence of rng() draws stays the same,
// so adding or removing a draw changes all later inputs.
std::wstring Mutate(std::wstring s, std::mt19937& rng) {
  static const wchar_t* const kPieces[] = {
      L"<", L">", L"/", L"&", L"\"", L"=", L" ", L"\n", L"\t", L"<bold>", L"</bold>", L"<linebreak/>",
      L"<hyperlink NavigateURL=\"http://a/\" Content=\"c\">", L"</hyperlink>", L"<textblock foreground=\"#zz00",
      L"<![CDATA[", L"]]>", L"<!--", L"-->", L"<?x ?>", L"&lt;", L"&#x41;", L"&#0;", L"fontsize=\"-99999999999\"",
      L"<!DOCTYPE t [<!ENTITY e \"<bold>x</bold>\">]>", L"&e;", L"\u00e4", L"\U0001F3B5"};
  // Balanced fragments after a tag keep most documents well-formed, so the
  // builder and the layout see deep and odd structures, not only errors.
  static const wchar_t* const kFragments[] = {
      L"<bold>x y</bold>", L"<italic><bold>z</bold></italic>", L"<linebreak/>", L"<LineBreak/>", L"<Hyperlink/>",
      L"<hyperlink NavigateURL=\"javascript:x\" Content=\"j\"/>", L"<textblock fontsize=\"40\" foreground=\"#FF0000\"/>",
      L"<hyperlink Content=\"\" mousedown=\"#12\">q</hyperlink>", L"  \t\n ", L"a&amp;b&#65;", L"<x a=\"1\"><y/></x>"};
  if (rng() % 2) {
    for (int i = 0, n = 1 + static_cast<int>(rng() % 4); i < n; ++i) {
      // Looks for the next tag end from a random position; the test for empty avoids a remainder
      // by zero. A match on the last character is skipped, since text after the closing root tag
      // would spoil the document. Fewer than n fragments may therefore go in.
      const size_t gt = s.find(L'>', s.empty() ? 0 : rng() % s.size());
      if (gt == std::wstring::npos || gt + 1 >= s.size()) continue;
      s.insert(gt + 1, kFragments[rng() % (sizeof kFragments / sizeof kFragments[0])]);
    }
    return s;
  }
  const int edits = 1 + static_cast<int>(rng() % 3);
  for (int i = 0; i < edits; ++i) {
    // The position may equal the length. That is fine for the inserts, while erasing and
    // overwriting need an existing character and check for it.
    const size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
    switch (rng() % 4) {
      case 0: s.insert(at, kPieces[rng() % (sizeof kPieces / sizeof kPieces[0])]); break;
      case 1: if (at < s.size()) s.erase(at, 1 + rng() % 6); break;
      case 2: if (at < s.size()) s[at] = static_cast<wchar_t>(rng() % 0x80); break;
      default: s.insert(at, std::wstring(rng() % 40, static_cast<wchar_t>(L'a' + rng() % 26))); break;
    }
  }
  return s;
}

// The run is flat and every leaf of the layout comes from it.
void CheckTrees(const std::shared_ptr<FormattingEntity>& run, const GraphicalEntityPtr& laid, const std::wstring& in) {
  for (int i = 0; i < run->GetChildCount(); ++i) Check(run->GetChild(i)->GetChildCount() == 0, "flat run", in);
  // The layout nests as root, one block, lines, leaves. Wrapping may drop entities of the run but
  // must not make new ones, so the leaves can't outnumber the run's children.
  int leaves = 0;
  if (laid->GetChildCount() > 0) {
    auto block = laid->GetChild(0);
    for (int l = 0; l < block->GetChildCount(); ++l) {
      auto line = block->GetChild(l);
      Check(line->GetParent() == block.get(), "line parent", in);
      for (int i = 0; i < line->GetChildCount(); ++i) {
        Check(line->GetChild(i)->GetParent() == line.get(), "leaf parent", in);
        ++leaves;
      }
    }
  }
  Check(leaves <= run->GetChildCount(), "leaves from the run", in);
}

struct Sink : IGraphicalEntityActionEventListener {
  void OnHover(const HoverEvent&) override { ++hovers; }
  // Random clicks may land on any link, including the javascript: one Mutate inserts, so each URL
  // that gets this far is tested.
  void OnAction(const ActionEvent& e) override { Check(IsNavigableURL(e.url), "only web links navigate", e.url); }
  int hovers = 0;
};

int RunBuilder(long iterations, std::mt19937& rng) {
  const std::wstring seeds[] = {
      L"<textblock foreground=\"#00FF00\" fontsize=\"-12\" textalignment=\"center\">a  b <bold>c<italic>d</italic>"
      L"</bold><linebreak/>e</textblock>",
      L"<textblock><hyperlink NavigateURL=\"https://x/\" Content=\"go\" mouseover=\"red\">in</hyperlink> f&g"
      L"</textblock>",
      L"<hyperlink fontweight=\"bold\">x<textblock fontfamily=\"Tahoma\"/><!--c--><![CDATA[d]]></hyperlink>",
  };
  markuptest::FixedTarget target;
  // Kept for the whole run, so that state left behind by one document can disturb the next. It
  // gets only inputs the fresh builder accepted, because an exception there skips the call.
  EntityBuilder reused(std::make_shared<XAMLLanguageMapper>(), 0);
  for (long i = 0; i < iterations; ++i) {
    const std::wstring input = Mutate(seeds[rng() % 3], rng);
    std::shared_ptr<FormattingEntity> run;
    try {
      EntityBuilder builder(std::make_shared<XAMLLanguageMapper>(), 1);
      run = (rng() % 2) ? builder.GenerateEntities(input) : builder.GenerateEntitiesFromXML(input);
      reused.GenerateEntities(input);
    } catch (const common::general::DefaultException& e) {
      Check(!e.GetMessage().empty(), "error message", input);
      continue;
    }
    if (!run) continue;
    ++g_parsed;
    auto laid = std::make_shared<FormattingEntity>(std::make_shared<SimpleFormatter>(rng() % 3, 0));
    // Zero is a possible width. The mouse positions below reach x = 219, so some events fall
    // outside the layout.
    const int width = static_cast<int>(rng() % 200);
    laid->Format(&target, RECT{0, 0, width, 100}, run);
    CheckTrees(run, laid, input);
    Sink sink;
    laid->AddListener(&sink);
    for (int k = 0; k < 4; ++k)
      laid->OnMouse(MouseEvent{static_cast<int>(rng() % 220), static_cast<int>(rng() % 60), static_cast<int>(rng() % 3)});
    laid->Draw(&target, POINT{1, 1});
    // The target lives as long as the run, so its record is emptied after each document.
    target.drawn.clear();
    // The sink is destroyed before laid at the end of the round, so it is taken off the listeners
    // first.
    laid->RemoveListener(&sink);
  }
  return 0;
}

std::wstring RandomCaption(std::mt19937& rng) {
  static const wchar_t kAlphabet[] = L"ab <>&\"'=/\n\r\t;#!?-[]";
  std::wstring s;
  const int n = static_cast<int>(rng() % 40);
  for (int i = 0; i < n; ++i) {
    switch (rng() % 8) {
      case 0: s += static_cast<wchar_t>(rng() % 0x20); break;                   // controls
      case 1: s += static_cast<wchar_t>(0xD800 + rng() % 0x800); break;         // lone surrogates
      case 2: s += static_cast<wchar_t>(0xFFF0 + rng() % 0x10); break;          // specials
      case 3: s += static_cast<wchar_t>(0x80 + rng() % 0x10FF80); break;        // anything else
      // Half of the draws come here, which keeps markup characters and line ends frequent. The - 1
      // leaves out the string's closing zero.
      default: s += kAlphabet[rng() % (sizeof kAlphabet / sizeof kAlphabet[0] - 1)]; break;
    }
  }
  return s;
}

// What a caption shows: the characters XML carries, line ends normalised by
// the parser, then cut as a text node is cut.
std::wstring Shown(const std::wstring& caption) {
  // Characters that escape to nothing are removed first. If one stood between a carriage return
  // and a line feed, the two then count as a single line end.
  std::wstring carried;
  for (wchar_t c : caption)
    if (!EscapeMarkupText(std::wstring(1, c)).empty()) carried += c;
  std::wstring kept;
  for (size_t i = 0; i < carried.size(); ++i) {
    // A carriage return before a line feed is dropped, since the line feed follows by itself; a
    // lone one becomes a line feed. So "a\r\nb\rc" turns into "a\nb\nc".
    if (carried[i] != L'\r') {
      kept += carried[i];
    } else if (i + 1 >= carried.size() || carried[i + 1] != L'\n') {
      kept += L'\n';
    }
  }
  std::wstring out;
  // Decided once for the whole text, as a single space anywhere changes what line ends become:
  // "a\nb" shows as "a b", but "a b\nc" as "a bc". Tabs vanish in both cases.
  const bool spaces = kept.find(L' ') != std::wstring::npos;
  for (wchar_t c : kept) {
    if (c == L'\t') continue;
    if (c == L'\n') {
      if (!spaces) out += L' ';
      continue;
    }
    out += c;
  }
  return out;
}

int RunTextblock(long iterations, std::mt19937& rng) {
  // One builder reads all captions, so a result that depends on an earlier caption shows up as a
  // mismatch.
  EntityBuilder builder(std::make_shared<XAMLLanguageMapper>(), 0);
  markuptest::FixedTarget target;
  for (long i = 0; i < iterations; ++i) {
    const std::wstring caption = RandomCaption(rng);
    LOGFONTW font{};
    font.lfHeight = static_cast<LONG>(rng() % 64) - 32;
    const std::wstring face = RandomCaption(rng).substr(0, LF_FACESIZE - 1);
    // At most LF_FACESIZE - 1 characters are copied into a zeroed struct, so the name stays
    // terminated. A zero character inside the random name ends it early.
    std::wcsncpy(font.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    const std::wstring doc = WrapInTextblock(caption, static_cast<unsigned>(rng() % 16), (rng() % 2) ? &font : nullptr);
    std::shared_ptr<FormattingEntity> run;
    try {
      run = builder.GenerateEntitiesFromXML(doc);
    } catch (const common::general::DefaultException& e) {
      // Unlike in RunBuilder an exception is a failure here, because wrapping has to make any
      // caption well-formed.
      Check(false, "a wrapped caption parses", caption);
      continue;
    }
    ++g_parsed;
    std::wstring text;
    for (int k = 0; k < run->GetChildCount(); ++k) {
      auto s = std::dynamic_pointer_cast<SimpleString>(run->GetChild(k));
      // Markup characters in a caption must come back as text and never as a link. The separate
      // HyperLink cast is needed because a link could pass the first one.
      Check(s != nullptr && !std::dynamic_pointer_cast<HyperLink>(s), "only words and spaces", caption);
      if (s) text += s->GetText();
    }
    Check(text == Shown(caption), "the caption reads back", caption + L" => " + text + L" <> " + Shown(caption));
    size_t pieces = 0;
    // This cuts the raw caption, not the parsed one, and leaves spaces out of the sum.
    for (const TextPiece& p : SplitTextNode(caption)) pieces += p.space ? 0 : p.text.size();
    Check(pieces <= caption.size(), "cutting never grows the text", caption);
    auto laid = std::make_shared<FormattingEntity>();
    laid->Format(&target, RECT{0, 0, static_cast<int>(rng() % 100), 50}, run);
    CheckTrees(run, laid, caption);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "builder";
  const long iterations = argc > 2 ? std::atol(argv[2]) : 2000;
  // The fixed default seed makes runs without a third argument repeat the same inputs.
  std::mt19937 rng(argc > 3 ? static_cast<unsigned>(std::atol(argv[3])) : 20261227u);
  if (mode == "builder")
    RunBuilder(iterations, rng);
  else if (mode == "textblock")
    RunTextblock(iterations, rng);
  else {
    std::fprintf(stderr, "usage: markup_fuzz builder|textblock [iterations] [seed]\n");
    return 2;
  }
  // The parsed count shows how many inputs got past the reader; if it is low, layout and mouse
  // handling saw little work.
  std::printf("%s: %ld iterations, %ld parsed, %d broken\n", mode.c_str(), iterations, g_parsed, g_failures);
  return g_failures == 0 ? 0 : 1;
}
