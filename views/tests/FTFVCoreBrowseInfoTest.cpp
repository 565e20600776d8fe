// The browse state of a filtered view: comparison, its XML element written
// and read back (judged by xmllint), and what a damaged element or text
// leaves behind.
#include "views/core/FTFVCoreBrowseInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "appgui/BrowseHistoryList.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "views/core/FTFVCore.h"
#include "views/core/FVCore.h"

namespace {

using Document = sonvera::xml::Document;
using Node = sonvera::xml::Node;
using Keys = CFTFVCoreBrowseInfo::Keys;

// One reference is the test's; Release at the end of each case.
struct InfoRef {
  // Takes over the reference that a new entry starts with and adds none. A copy of this holder
  // would release the same reference twice, so an entry gets one holder.
  explicit InfoRef(CFTFVCoreBrowseInfo* p) : info(p) {}
  ~InfoRef() { info->Release(); }
  CFTFVCoreBrowseInfo* operator->() const { return info; }
  CFTFVCoreBrowseInfo* info;
};

// An item filter that two instances can be equal by.
class NamedFilter : public CFTFVCoreFilter {
 public:
  explicit NamedFilter(int n) : m_n(n) {}
  // The cast gives null for a null pointer and for any other filter class, and both count as
  // unequal.
  bool IsEqual(const CFTFVCoreFilter* other) const override {
    auto* typed = dynamic_cast<const NamedFilter*>(other);
    return typed != nullptr && typed->m_n == m_n;
  }

 private:
  int m_n;
};

// Fills an entry with values that differ from those of a new one, so that a lost field is noticed.
// The orientation is 0 because a new entry has 1, and list 1 of the three stays empty. The caller
// owns the returned reference.
CFTFVCoreBrowseInfo* MakeFilled(CFTFVCoreFilter* filter = nullptr) {
  auto* info = new CFTFVCoreBrowseInfo(nullptr, 2972, 3, filter);
  info->SetText(L"Alle Titel");
  info->SetFullText(L"Abbey");
  info->GetSelection(0) = {L"Rock", L"Pop"};
  info->GetSelection(2) = {L"Help"};
  info->SetFilterConfiguration(L"33452;59488");
  info->SetFilterSplitterOrientation(0);
  // A local is enough here, because the entry keeps a clone of the state.
  CFTFVSortingState state(4, true);
  info->SetSortState(&state);
  return info;
}

// Puts the entry's element below a Views root, so that reading it back also has to find it inside
// a larger document.
std::string SaveToText(const CFTFVCoreBrowseInfo* info) {
  Document doc;
  Node root = doc.CreateElement(L"Views");
  doc.GetDocumentNode().AppendChild(root);
  // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
  // function that returns a string.
  EXPECT_FALSE(info->Save(doc, root).IsNull());
  return doc.GetXML();
}

Node FirstElement(const Document& doc, const std::wstring& name) {
  // Searches depth first in document order: a node, then its children, then its next sibling. It
  // is held in a std::function because a lambda cannot call itself by name. A null Node means that
  // no such element exists.
  std::function<Node(Node)> find = [&](Node n) -> Node {
    for (; !n.IsNull(); n = n.GetNextSibling()) {
      if (n.GetNodeName() == name) return n;
      Node below = find(n.GetFirstChild());
      if (!below.IsNull()) return below;
    }
    return Node();
  };
  return find(doc.GetFirstChild());
}

TEST(FTFVCoreBrowseInfoTest, StartsWithTheCreatorsReferenceAndTheHistoryKeepsItsOwn) {
  auto* info = new CFTFVCoreBrowseInfo(nullptr, 2972, 3, nullptr);
  EXPECT_EQ(info->GetRefCount(), 1);
  EXPECT_EQ(info->GetKind(), 2972);
  EXPECT_EQ(info->GetSelectionCount(), 3);
  EXPECT_TRUE(info->HasSelections());
  EXPECT_EQ(info->GetFilterSplitterOrientation(), 1);
  EXPECT_EQ(info->GetSortState(), nullptr);
  {
    // The inner block ends the history's life before the count is checked again, which shows that
    // its destructor gives back the reference Add took.
    CBrowseHistoryList history;
    ASSERT_TRUE(history.Add(info));
    EXPECT_EQ(info->GetRefCount(), 2);
    // Adding the current entry again changes nothing.
    EXPECT_FALSE(history.Add(info));
    EXPECT_EQ(info->GetRefCount(), 2);
  }
  EXPECT_EQ(info->GetRefCount(), 1);
  info->Release();
}

TEST(FTFVCoreBrowseInfoTest, TheSortStateIsAClone) {
  InfoRef info(new CFTFVCoreBrowseInfo(nullptr, 2972, 0, nullptr));
  CFVSortingState state(39, false);
  // The field belongs to the derived class, so it survives only if the clone has the full type and
  // is not cut down to CFTFVSortingState.
  state.m_nReferenceTitleId = 77;
  info->SetSortState(&state);
  ASSERT_NE(info->GetSortState(), nullptr);
  EXPECT_NE(info->GetSortState(), &state);
  // Changing the original afterwards must not reach the entry: the kept column stays at 39.
  state.m_nColumn = 1;
  auto* kept = dynamic_cast<CFVSortingState*>(info->GetSortState());
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->m_nColumn, 39);
  EXPECT_EQ(kept->m_nReferenceTitleId, 77u);
  info->SetSortState(nullptr);
  EXPECT_EQ(info->GetSortState(), nullptr);
}

// What counts as the same browse state: selection keys compare without letter case but in order,
// the full text with letter case, and the display name not at all. Item filters compare through
// IsEqual, so two separate objects with the same number match.
TEST(FTFVCoreBrowseInfoTest, IsSameTable) {
  auto* filterA = new NamedFilter(1);
  auto* filterA2 = new NamedFilter(1);
  auto* filterB = new NamedFilter(2);
  struct Case {
    const char* what;
    std::function<void(CFTFVCoreBrowseInfo*)> change;  // applied to the second entry
    bool same;
  };
  const std::vector<Case> cases = {
      {"identical", [](CFTFVCoreBrowseInfo*) {}, true},
      {"key letter case differs", [](CFTFVCoreBrowseInfo* i) { i->GetSelection(0) = {L"ROCK", L"pop"}; }, true},
      {"name differs", [](CFTFVCoreBrowseInfo* i) { i->SetText(L"Anders"); }, true},
      {"full text case differs", [](CFTFVCoreBrowseInfo* i) { i->SetFullText(L"abbey"); }, false},
      {"other list box", [](CFTFVCoreBrowseInfo* i) { i->GetSelection(1) = {L"x"}; }, false},
      {"key order differs", [](CFTFVCoreBrowseInfo* i) { i->GetSelection(0) = {L"Pop", L"Rock"}; }, false},
      {"one key fewer", [](CFTFVCoreBrowseInfo* i) { i->GetSelection(0) = {L"Rock"}; }, false},
      {"sort direction differs",
       [](CFTFVCoreBrowseInfo* i) {
         CFTFVSortingState s(4, false);
         i->SetSortState(&s);
       },
       false},
      {"other has no sort state", [](CFTFVCoreBrowseInfo* i) { i->SetSortState(nullptr); }, false},
      {"orientation differs", [](CFTFVCoreBrowseInfo* i) { i->SetFilterSplitterOrientation(1); }, false},
      {"configuration differs", [](CFTFVCoreBrowseInfo* i) { i->SetFilterConfiguration(L"33452"); }, false},
      {"equal item filter", [&](CFTFVCoreBrowseInfo* i) { i->SetItemFilter(filterA2); }, true},
      {"other item filter", [&](CFTFVCoreBrowseInfo* i) { i->SetItemFilter(filterB); }, false},
      {"no item filter", [](CFTFVCoreBrowseInfo* i) { i->SetItemFilter(nullptr); }, false},
  };
  // Both entries are built anew for each case, so a change made by one case cannot leak into the
  // next.
  for (const Case& c : cases) {
    InfoRef first(MakeFilled(filterA));
    InfoRef second(MakeFilled(filterA));
    c.change(second.info);
    EXPECT_EQ(first->IsSameAs(second.info), c.same) << c.what;
  }
  {
    // Another key, or another kind of entry, is never the same.
    InfoRef first(MakeFilled());
    // Carries the same display name as the first entry, which must not be enough to make the two
    // equal.
    InfoRef second(new CFTFVCoreBrowseInfo(nullptr, 2951, 3, nullptr));
    second->SetText(L"Alle Titel");
    EXPECT_FALSE(first->IsSameAs(second.info));
    EXPECT_FALSE(first->IsSameAs(nullptr));
  }
  {
    // Without selection lists on either side the filter configuration and
    // the orientation are not compared; with lists on one side only the
    // entries differ.
    InfoRef first(new CFTFVCoreBrowseInfo(nullptr, 2972, 0, nullptr));
    InfoRef second(new CFTFVCoreBrowseInfo(nullptr, 2972, 0, nullptr));
    second->SetFilterConfiguration(L"1;2");
    second->SetFilterSplitterOrientation(0);
    EXPECT_TRUE(first->IsSameAs(second.info));
    InfoRef withLists(new CFTFVCoreBrowseInfo(nullptr, 2972, 3, nullptr));
    // Asked from both sides, because the comparison is not symmetric in every field, as the sort
    // state in the next block shows.
    EXPECT_FALSE(first->IsSameAs(withLists.info));
    EXPECT_FALSE(withLists->IsSameAs(first.info));
  }
  {
    // Only this entry's sort state counts: without one, any other matches.
    InfoRef first(MakeFilled());
    InfoRef second(MakeFilled());
    first->SetSortState(nullptr);
    EXPECT_TRUE(first->IsSameAs(second.info));
    EXPECT_FALSE(second->IsSameAs(first.info));
  }
  // These are the test's own references from new. They are dropped last, when the entries that
  // used the filters are gone.
  filterA->Release();
  filterA2->Release();
  filterB->Release();
}

TEST(FTFVCoreBrowseInfoTest, RoundTripThroughTheElementKeepsEveryField) {
  InfoRef info(MakeFilled());
  // Holds the characters that XML has to escape in an attribute, and a letter outside ASCII that
  // has to survive the way through UTF-8.
  info->SetText(L"Ärger & \"Zitate\" <1>");
  info->GetSelection(1) = {L"AC/DC", L"Mötley Crüe"};
  const std::string xml = SaveToText(info.info);

  // An outside parser judges the text, so an error that Save and Load share would still be found.
  // The dash makes xmllint read standard input, and an exit code of 0 means well-formed.
  const auto lint = sonvera::testing::RunTool({"xmllint", "--noout", "-"}, xml);
  ASSERT_TRUE(lint.started);
  EXPECT_EQ(lint.exitCode, 0) << lint.err << xml;

  Document doc;
  ASSERT_TRUE(doc.LoadXML(sonvera::win32::Utf8ToWide(xml)));
  Node element = FirstElement(doc, L"FTFVCoreBrowseInfo");
  ASSERT_FALSE(element.IsNull());
  std::wstring value;
  ASSERT_TRUE(element.GetAttribute(L"ListboxID", &value));
  EXPECT_EQ(value, L"2972");
  ASSERT_TRUE(element.GetAttribute(L"FilterSplitterOrientation", &value));
  EXPECT_EQ(value, L"0");
  Node sort = FirstElement(doc, L"FTFVSortingState");
  ASSERT_FALSE(sort.IsNull());
  ASSERT_TRUE(sort.GetAttribute(L"SortReverse", &value));
  EXPECT_EQ(value, L"1");

  // Starts without lists and with kind 0, so what is checked below must come from the element.
  InfoRef back(new CFTFVCoreBrowseInfo(nullptr, 0, 0, nullptr));
  ASSERT_TRUE(back->Load(element));
  EXPECT_STREQ(static_cast<const wchar_t*>(back->GetDisplayName()), L"Ärger & \"Zitate\" <1>");
  EXPECT_STREQ(static_cast<const wchar_t*>(back->GetFullText()), L"Abbey");
  EXPECT_EQ(back->GetKind(), 2972);
  ASSERT_EQ(back->GetSelectionCount(), 3);
  EXPECT_EQ(back->GetSelection(0), (Keys{L"Rock", L"Pop"}));
  EXPECT_EQ(back->GetSelection(1), (Keys{L"AC/DC", L"Mötley Crüe"}));
  EXPECT_TRUE(back->GetSelection(2) == (Keys{L"Help"}));
  EXPECT_STREQ(static_cast<const wchar_t*>(back->GetFilterConfiguration()), L"33452;59488");
  EXPECT_EQ(back->GetFilterSplitterOrientation(), 0);
  ASSERT_NE(back->GetSortState(), nullptr);
  // A plain sort state has to come back as the plain class; the element's name decides which of
  // the two is made.
  EXPECT_EQ(dynamic_cast<CFVSortingState*>(back->GetSortState()), nullptr);
  EXPECT_EQ(back->GetSortState()->m_nColumn, 4);
  EXPECT_TRUE(back->GetSortState()->m_bReverse);
  // Compared in both directions, since one direction alone would accept a missing sort state.
  EXPECT_TRUE(back->IsSameAs(info.info));
  EXPECT_TRUE(info->IsSameAs(back.info));
}

TEST(FTFVCoreBrowseInfoTest, ASimilaritySortKeepsItsSignedReferenceId) {
  InfoRef info(new CFTFVCoreBrowseInfo(nullptr, 2972, 0, nullptr));
  CFVSortingState state(39, false);
  // The field is unsigned and holds the negative number as 18446742839141661493. The element has
  // to show the signed form, and reading it must give the same 64 bits again.
  state.m_nReferenceTitleId = static_cast<std::uint64_t>(-1234567890123LL);
  state.m_strReferenceDescription = L"Beatles / Help";
  info->SetSortState(&state);
  const std::string xml = SaveToText(info.info);
  EXPECT_NE(xml.find("SortTUID=\"-1234567890123\""), std::string::npos) << xml;
  const auto lint = sonvera::testing::RunTool({"xmllint", "--noout", "-"}, xml);
  ASSERT_TRUE(lint.started);
  EXPECT_EQ(lint.exitCode, 0) << lint.err << xml;

  // Begins with three lists so that the check for 0 shows that reading replaces the lists instead
  // of adding to them.
  InfoRef back(new CFTFVCoreBrowseInfo(nullptr, 0, 3, nullptr));
  ASSERT_TRUE(back->LoadXml(sonvera::win32::Utf8ToWide(xml).c_str()));
  EXPECT_EQ(back->GetSelectionCount(), 0);  // the element has no lists
  auto* kept = dynamic_cast<CFVSortingState*>(back->GetSortState());
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->m_nReferenceTitleId, state.m_nReferenceTitleId);
  EXPECT_STREQ(static_cast<const wchar_t*>(kept->m_strReferenceDescription), L"Beatles / Help");
  EXPECT_EQ(kept->m_nColumn, 39);
  EXPECT_FALSE(kept->m_bReverse);
}

TEST(FTFVCoreBrowseInfoTest, ReadingElementsTable) {
  struct Case {
    const char* what;
    const wchar_t* xml;
    std::function<void(CFTFVCoreBrowseInfo*)> check;
    bool sorted = false;  // the entry has a sort state (column 2) before
  };
  const std::vector<Case> cases = {
      {"a similarity sort without reference falls back to column 6 ascending",
       L"<FTFVCoreBrowseInfo><FVSortingState SortTUID=\"0\"><FTFVSortingState SortColumn=\"39\" SortReverse=\"1\"/>"
       L"</FVSortingState></FTFVCoreBrowseInfo>",
       [](CFTFVCoreBrowseInfo* i) {
         // The element asks for column 39 in reverse, but without a reference there is nothing to
         // be similar to, so both values are replaced: column 6 and ascending.
         auto* s = dynamic_cast<CFVSortingState*>(i->GetSortState());
         ASSERT_NE(s, nullptr);
         EXPECT_EQ(s->m_nColumn, 6);
         EXPECT_FALSE(s->m_bReverse);
       }},
      {"a plain sort state is made with column 0 and then read",
       L"<FTFVCoreBrowseInfo><FTFVSortingState SortReverse=\"7\"/></FTFVCoreBrowseInfo>",
       [](CFTFVCoreBrowseInfo* i) {
         ASSERT_NE(i->GetSortState(), nullptr);
         EXPECT_EQ(dynamic_cast<CFVSortingState*>(i->GetSortState()), nullptr);
         EXPECT_EQ(i->GetSortState()->m_nColumn, 0);
         // A 7 reads as true, so any number other than 0 is taken as reversed here.
         EXPECT_TRUE(i->GetSortState()->m_bReverse);
       }},
      {"missing attributes keep the fields and the orientation becomes 1",
       L"<FTFVCoreBrowseInfo/>",
       [](CFTFVCoreBrowseInfo* i) {
         // The entry had three lists and orientation 0 before. The lists and the orientation are
         // set anew by reading, while the name, the kind and the sort state stay as they were.
         EXPECT_STREQ(static_cast<const wchar_t*>(i->GetDisplayName()), L"Vorher");
         EXPECT_EQ(i->GetKind(), 2951);
         EXPECT_EQ(i->GetFilterSplitterOrientation(), 1);
         ASSERT_NE(i->GetSortState(), nullptr);  // no sort child: as it was
         EXPECT_EQ(i->GetSortState()->m_nColumn, 2);
         EXPECT_EQ(i->GetSelectionCount(), 0);
       },
       true},
      {"numbers that do not read keep the old values",
       L"<FTFVCoreBrowseInfo ListboxID=\"29x\" FilterSplitterOrientation=\"\"><FTFVSortingState SortColumn=\"a\"/>"
       L"</FTFVCoreBrowseInfo>",
       [](CFTFVCoreBrowseInfo* i) {
         // 29x is refused as a whole and not read as 29. An unreadable orientation does not keep
         // the earlier 0 but becomes 1, as a missing one does.
         EXPECT_EQ(i->GetKind(), 2951);
         EXPECT_EQ(i->GetFilterSplitterOrientation(), 1);
         EXPECT_EQ(i->GetSortState()->m_nColumn, 2);
       },
       true},
      {"items without a name are skipped, other children ignored",
       L"<FTFVCoreBrowseInfo><ListboxInfo><Item/><Item Name=\"\"/><Other Name=\"x\"/><Item Name=\"Jazz\"/>"
       L"</ListboxInfo><Unknown/><ListboxInfo/></FTFVCoreBrowseInfo>",
       [](CFTFVCoreBrowseInfo* i) {
         ASSERT_EQ(i->GetSelectionCount(), 2);
         // The Item without a Name attribute is left out, while the one with an empty Name counts
         // and gives an empty key. The empty second ListboxInfo still takes its place as a list
         // without keys.
         EXPECT_EQ(i->GetSelection(0), (Keys{L"", L"Jazz"}));
         EXPECT_TRUE(i->GetSelection(1).empty());
       }},
  };
  for (const Case& c : cases) {
    InfoRef info(new CFTFVCoreBrowseInfo(nullptr, 2951, 3, nullptr));
    info->SetText(L"Vorher");
    // Set to 0 so that the fallback to 1 can be told from a value that was left alone.
    info->SetFilterSplitterOrientation(0);
    CFTFVSortingState state(2, false);
    if (c.sorted) info->SetSortState(&state);
    ASSERT_TRUE(info->LoadXml(c.xml)) << c.what;
    // The checks carry no text of their own; the trace adds the case's description to their
    // failures.
    SCOPED_TRACE(c.what);
    c.check(info.info);
  }
}

TEST(FTFVCoreBrowseInfoTest, ADamagedTextChangesNothing) {
  // In turn: a tag that is not closed, an empty text, a well-formed document without the wanted
  // element, an attribute given twice, and a control character that XML forbids.
  for (const wchar_t* text : {L"<FTFVCoreBrowseInfo Name=\"x\"", L"", L"<Other Name=\"x\"/>",
                              L"<FTFVCoreBrowseInfo Name=\"a\" Name=\"b\"/>", L"\x01<a/>"}) {
    InfoRef info(MakeFilled());
    InfoRef before(MakeFilled());
    EXPECT_FALSE(info->LoadXml(text));
    EXPECT_TRUE(info->IsSameAs(before.info));
    // Checked separately because IsSameAs does not look at the name, and a half-read element would
    // show there first.
    EXPECT_STREQ(static_cast<const wchar_t*>(info->GetDisplayName()), L"Alle Titel");
  }
  InfoRef info(MakeFilled());
  EXPECT_FALSE(info->LoadXml(nullptr));
  EXPECT_FALSE(info->Load(Node()));
}

TEST(FTFVCoreBrowseInfoTest, SelectionIndexesOutsideTheListsAreIgnored) {
  InfoRef info(new CFTFVCoreBrowseInfo(nullptr, 2972, 1, nullptr));
  // An index past the end or below zero still yields something that can be assigned to, but the
  // value must not be found on the next call and the number of lists must not grow.
  info->GetSelection(5) = {L"lost"};
  info->GetSelection(-1) = {L"lost"};
  EXPECT_TRUE(info->GetSelection(5).empty());
  EXPECT_EQ(info->GetSelectionCount(), 1);
  // With the index out of range the null list box must not be touched, and list 0 stays empty.
  info->StoreSelection(3, nullptr);
  info->RestoreSelection(3, nullptr);
  EXPECT_TRUE(info->GetSelection(0).empty());
}

}  // namespace
