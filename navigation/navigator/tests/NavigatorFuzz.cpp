// Bounded fuzz runs of the navigator's state file reader, mutated from a
// well-formed seed: "state" reads each text into a headless navigator and
// checks that what the tree writes back always reads again; "keys" checks
// that the state key of any display text is an XML name. Run as
// `navigation_navigator_fuzz <mode> [iterations] [seed]`; exits non-zero on a
// broken invariant (a sanitizer report ends the run by itself).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "navigation/navigator/NavigatorTree.h"
#include "navigation/navigator/NavigatorTreeNode.h"
#include "navigation/navigator/detail/StateFile.h"
#include "platform/com/Ole.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/base/Text.h"

namespace {

std::string Mutate(std::string s, std::mt19937& rng, const char* alphabet) {
  const size_t alphabetSize = std::strlen(alphabet);
  const int edits = 1 + static_cast<int>(rng() % 3);
  for (int i = 0; i < edits; ++i) {
    const size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
    switch (rng() % 6) {
      case 0: s.insert(at, 1, alphabet[rng() % alphabetSize]); break;
      case 1: if (at < s.size()) s.erase(at, 1 + rng() % 4); break;
      case 2: if (at < s.size()) s[at] = static_cast<char>(rng()); break;
      case 3: if (at < s.size()) s.insert(at, s.substr(at, rng() % 60)); break;
      case 4: {  // a nested copy of an element-sized piece
        const size_t from = rng() % (s.size() + 1);
        s.insert(at, s.substr(from, rng() % 120));
        break;
      }
      default: s.insert(at, std::string(rng() % 200, alphabet[rng() % alphabetSize])); break;
    }
  }
  return s;
}

class Leaf : public CNavigatorTreeNode {
 public:
  explicit Leaf(const wchar_t* text) { SetText(text); }
};
class Folder : public Leaf {
 public:
  using Leaf::Leaf;
  bool MayHaveChildren() override { return true; }
};

int FuzzState(long iterations, std::mt19937& rng) {
  ::OleInitialize(nullptr);
  CWnd host;
  if (!host.CreateEx(0, AfxRegisterWndClass(0), L"fuzz", WS_POPUP, 0, 0, 300, 600, nullptr, nullptr)) return 3;
  CNavigatorTree tree;
  if (!tree.CreateFromLayout(&host, 6776, RECT{0, 0, 260, 560}, nullptr, nullptr)) return 3;
  auto* db = new CNavigatorTreeSectionNode(&tree, L"Meine Musik", L"DBNodes");
  tree.AddSection(CNavigatorTree::eSectionDatabase, db);
  auto* explorer = new CNavigatorTreeSectionNode(&tree, L"Explorer");
  tree.AddSection(CNavigatorTree::eSectionExplorer, explorer);
  tree.InsertItem(new Leaf(L"Alle Titel"), db, nullptr);
  tree.InsertItem(new Leaf(L"Auswahl"), db, nullptr);
  auto* music = new Folder(L"Musik");
  tree.InsertItem(music, explorer, nullptr);
  tree.InsertItem(new Leaf(L"Rock"), music, nullptr);
  tree.InsertItem(new Leaf(L"Rock"), music, nullptr);
  tree.InsertItem(new Leaf(L"2010"), music, nullptr);

  const std::string seed =
      "<?xml version=\"1.0\"?><document versionMajor=\"1\" versionMinor=\"0\"><NavigatorTree>"
      "<DBNodes Expand=\"1\" Select=\"0\"><Alle-Titel Expand=\"0\" Select=\"1\"/><Auswahl Select=\"0\"/></DBNodes>"
      "<Explorer Expand=\"1\"><Musik Expand=\"1\" Select=\"0\"><Rock Select=\"1\"/><_2010 Select=\"1\"/>"
      "</Musik></Explorer></NavigatorTree></document>";
  long parsed = 0;
  for (long i = 0; i < iterations; ++i) {
    const std::string text = Mutate(seed, rng, "<>\"'=&;:/ \t\n0123456789-_!abcABCDEFXS\xc3\xa4\xff\x01");
    sonvera::xml::Document doc;
    std::wstring reason;
    if (navigator_detail::ParseStateText(text, doc, reason) != navigator_detail::LoadResult::eLoaded) continue;
    ++parsed;
    tree.RestoreStateFrom(doc);
    if (tree.GetSelectedCount() > 1) {
      std::fprintf(stderr, "more than one node selected after reading:\n%s\n", text.c_str());
      return 1;
    }
    sonvera::xml::Document out;
    if (!tree.WriteState(out)) {
      std::fprintf(stderr, "the state could not be written after reading:\n%s\n", text.c_str());
      return 1;
    }
    sonvera::xml::Document again;
    if (navigator_detail::ParseStateText(out.GetXML(), again, reason) != navigator_detail::LoadResult::eLoaded) {
      std::fprintf(stderr, "the written state does not read again (%s):\n%s\n",
                   sonvera::win32::WideToUtf8(reason).c_str(), out.GetXML().c_str());
      return 1;
    }
  }
  std::printf("state: %ld of %ld texts parsed\n", parsed, iterations);
  tree.DeleteAllItems();
  tree.DestroyWindow();
  host.DestroyWindow();
  return 0;
}

int FuzzKeys(long iterations, std::mt19937& rng) {
  sonvera::xml::Document doc;
  for (long i = 0; i < iterations; ++i) {
    std::wstring text;
    const int length = static_cast<int>(rng() % 12);
    for (int k = 0; k < length; ++k) {
      switch (rng() % 4) {
        case 0: text.push_back(static_cast<wchar_t>(L' ' + rng() % 95)); break;
        case 1: text.push_back(static_cast<wchar_t>(rng() % 0x3000)); break;
        case 2: text.push_back(static_cast<wchar_t>(1 + rng() % 0x10FFFF)); break;
        default: text.push_back(static_cast<wchar_t>(L'a' + rng() % 26)); break;
      }
    }
    // A text of the tree never holds a zero character.
    const CString key = CNavigatorTreeNode::MakeStateKey(text.c_str());
    if (doc.CreateElement(static_cast<LPCWSTR>(key)).IsNull()) {
      std::fprintf(stderr, "no XML name: %s\n", sonvera::win32::WideToUtf8(static_cast<LPCWSTR>(key)).c_str());
      return 1;
    }
  }
  std::printf("keys: %ld texts\n", iterations);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("SONVERA_HEADLESS", "1", 0);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s state|keys [iterations] [seed]\n", argv[0]);
    return 2;
  }
  const long iterations = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 10000;
  std::mt19937 rng(argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : 20261228u);
  const std::string mode = argv[1];
  if (mode == "state") return FuzzState(iterations, rng);
  if (mode == "keys") return FuzzKeys(iterations, rng);
  std::fprintf(stderr, "unknown mode %s\n", argv[1]);
  return 2;
}
