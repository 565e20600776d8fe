// Bounded fuzz run of the browse-state reader: mutated "FTFVCoreBrowseInfo"
// elements (outside data: saved views and the navigator's state file) are
// read into an entry, written out and read back. Run as
// `views_browseinfo_fuzz [iterations] [seed]`; exits non-zero on a broken
// invariant (a sanitizer report ends the run by itself).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "platform/win32/base/Text.h"
#include "views/core/FTFVCore.h"
#include "views/core/FTFVCoreBrowseInfo.h"
#include "views/core/FVCore.h"

namespace {

// Applies one to eight random edits to its own copy of the text. A position may equal the length,
// so inserts can append, while erase, overwrite and duplicate skip that position; a pass can
// therefore leave the text unchanged. The alphabet must not be empty, because its length is a
// divisor.
std::string Mutate(std::string s, std::mt19937& rng, const char* alphabet) {
  const size_t alphabetSize = std::strlen(alphabet);
  const int edits = 1 + static_cast<int>(rng() % 8);
  for (int i = 0; i < edits; ++i) {
    const size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
    switch (rng() % 5) {
      case 0: s.insert(at, 1, alphabet[rng() % alphabetSize]); break;
      case 1: if (at < s.size()) s.erase(at, 1 + rng() % 4); break;
      // Takes any byte value, not just one from the alphabet, so invalid UTF-8 and embedded zero
      // bytes occur too.
      case 2: if (at < s.size()) s[at] = static_cast<char>(rng()); break;
      case 3: if (at < s.size()) s.insert(at, s.substr(at, rng() % 60)); break;
      default: s.insert(at, std::string(rng() % 200, alphabet[rng() % alphabetSize])); break;
    }
  }
  return s;
}

// One seed nests the element under Views and the other has it as the root. Both carry limit
// values, such as 4294967295 and -2147483648, so that small edits land next to overflow. The draw
// in main uses a fixed modulus of 2, which has to grow along with this array.
const char* const kSeeds[] = {
    "<?xml version=\"1.0\"?><Views><FTFVCoreBrowseInfo Name=\"Alle Titel\" FullText=\"abbey\" ListboxID=\"2972\">"
    "<FVSortingState SortTUID=\"-9223372036854775808\" ReferenceDesc=\"A / B\">"
    "<FTFVSortingState SortColumn=\"39\" SortReverse=\"1\"/></FVSortingState>"
    "<ListboxInfo><Item Name=\"Rock\"/><Item Name=\"Pop\"/></ListboxInfo><ListboxInfo/>"
    "<ListboxInfo><Item Name=\"Help\"/></ListboxInfo></FTFVCoreBrowseInfo></Views>",
    "<FTFVCoreBrowseInfo Name=\"\" ListboxID=\"4294967295\" FilterConfiguration=\"33452;59488\" "
    "FilterSplitterOrientation=\"0\"><FTFVSortingState SortColumn=\"-2147483648\" SortReverse=\"0\"/>"
    "</FTFVCoreBrowseInfo>",
};

// Returns false in every case, so a caller can report and clear its flag in one statement.
bool Fail(long i, const char* what, const std::string& text) {
  std::fprintf(stderr, "iteration %ld: %s\n%s\n", i, what, text.c_str());
  return false;
}

// Accepted text must survive a write and a second read; refused text must leave the constructor's
// values 2972 and 3 and the null sort state untouched.
bool Check(long i, const std::string& text, long* read) {
  auto* info = new CFTFVCoreBrowseInfo(nullptr, 2972, 3, nullptr);
  const bool loaded = info->LoadXml(sonvera::win32::Utf8ToWide(text).c_str());
  bool ok = true;
  if (loaded) {
    ++*read;
    // What was read writes out, parses again and reads back the same.
    sonvera::xml::Document doc;
    sonvera::xml::Node root = doc.CreateElement(L"Views");
    doc.GetDocumentNode().AppendChild(root);
    if (info->Save(doc, root).IsNull()) ok = Fail(i, "the entry could not be written", text);
    // Starts from zeros instead of 2972 and 3, so a matching kind cannot come from equal
    // constructor arguments.
    auto* back = new CFTFVCoreBrowseInfo(nullptr, 0, 0, nullptr);
    const std::string written = doc.GetXML();
    // Testing ok first means that only the earliest failure of a round trip is reported.
    if (ok && !back->LoadXml(sonvera::win32::Utf8ToWide(written).c_str()))
      ok = Fail(i, "the written entry does not read back", written);
    // Asks in both directions, which also catches a comparison that overlooks something present on
    // one side only.
    if (ok && (!info->IsSameAs(back) || !back->IsSameAs(info) || back->GetKind() != info->GetKind() ||
               back->GetDisplayName().Compare(info->GetDisplayName()) != 0))
      ok = Fail(i, "the entry changed on its way back", written);
    back->Release();
  } else if (info->GetSelectionCount() != 3 || info->GetKind() != 2972 || info->GetSortState() != nullptr) {
    ok = Fail(i, "a refused text changed the entry", text);
  }
  // Runs on both paths: this is the last reference, so a count other than zero means something
  // still holds the entry.
  if (info->Release() != 0) ok = Fail(i, "the entry is still referenced", text);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const long iterations = argc > 1 ? std::atol(argv[1]) : 2000;
  // The fixed default seed makes plain runs repeatable.
  std::mt19937 rng(argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 4711u);
  long read = 0;
  for (long i = 0; i < iterations; ++i) {
    const std::string text =
        Mutate(kSeeds[rng() % 2], rng, "<>/\"'=&;# \t\n0123456789-+eExX<FTVSgLIbnm\xc3\xa4\xff\x01");
    if (!Check(i, text, &read)) return 1;
  }
  std::printf("%ld of %ld mutated entries read\n", read, iterations);
  return 0;
}
