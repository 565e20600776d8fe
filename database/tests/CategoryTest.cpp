// Categories against the private server: find-or-create, rename, relocate,
// icons, assignments with regions and the category list of a file.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>

#include "database/Category.h"
#include "database/DataSet.h"
#include "database/tests/MiscTestSupport.h"
#include "platform/win32/base/Text.h"

using namespace ovdba;
using namespace ovdba::misctest;

namespace {

// Names unique in the program, so tests do not meet each other's rows.
std::wstring Unique(const std::wstring& base) {
  // A single counter serves every base, so the number alone already tells two names apart: two
  // calls in a row end in, say, 4 and 5 whatever their bases are.
  static std::atomic<int> n{0};
  return base + L" " + std::to_wstring(++n);
}

// Checks the result code itself: 0 stands for a category that was made, 5 for one that was found,
// so a lookup of an existing name has to pass 5 as expected. A wrong code is reported without
// ending the test, which is why callers still check the pointer before they use it.
TOVDBPtr<IOVDBCategory> Create(const std::wstring& name, IOVDBCategory* parent = nullptr, IOVDBBuffer* icon = nullptr,
                               int flags = 0, HRESULT expected = 0) {
  // Starts as null so that a call that fails without writing the output gives an empty pointer,
  // not a wild one.
  IOVDBCategory* raw = nullptr;
  const HRESULT r = Library::Get().map->CreateCategory(&raw, name.c_str(), parent, icon, flags);
  EXPECT_EQ(r, expected) << std::hex << r << " " << LastError();
  TOVDBPtr<IOVDBCategory> p;
  p.Attach(raw);
  return p;
}

std::string Q(int id) { return std::to_string(id); }

}  // namespace

TEST(DbCategoryCreate, FindsOrCreatesByNameAndParent) {
  const std::wstring name = Unique(L"Jazz");
  TOVDBPtr<IOVDBCategory> top = Create(name, nullptr, nullptr, 6);
  ASSERT_TRUE(top);
  EXPECT_GT(top->GetID(), 0);
  EXPECT_EQ(std::wstring(top->GetName()), name);
  EXPECT_EQ(top->GetParentID(), 0);
  EXPECT_EQ(top->GetFlags(), 6);
  EXPECT_TRUE(top->IsValid());

  // The flags passed here are 0 although the row was made with 6; name and parent alone decide the
  // match. The equal id shows that no second row was added.
  TOVDBPtr<IOVDBCategory> again = Create(name, nullptr, nullptr, 0, 5);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->GetID(), top->GetID());

  // The same name below another parent is another category.
  TOVDBPtr<IOVDBCategory> child = Create(name, top);
  ASSERT_TRUE(child);
  EXPECT_NE(child->GetID(), top->GetID());
  EXPECT_EQ(child->GetParentID(), top->GetID());
  EXPECT_EQ(child->GetParent(), top.Get());  // the given parent is held
  TOVDBPtr<IOVDBCategory> childAgain = Create(name, top, nullptr, 0, 5);
  EXPECT_EQ(childAgain->GetID(), child->GetID());

  // Without an output the answer is the same.
  EXPECT_EQ(Library::Get().map->CreateCategory(nullptr, name.c_str(), top, nullptr, 0), 5);
}

TEST(DbCategoryCreate, RefusesEmptyNamesAndKeepsApostrophesAndCutsLongNames) {
  // A non-null start value proves that the refused call clears the output itself; with a null
  // start the check below would hold even if nothing were written.
  IOVDBCategory* raw = reinterpret_cast<IOVDBCategory*>(1);
  EXPECT_EQ(Library::Get().map->CreateCategory(&raw, nullptr, nullptr, nullptr, 0), OVDB_E_INVALIDARG);
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(Library::Get().map->CreateCategory(&raw, L"", nullptr, nullptr, 0), OVDB_E_INVALIDARG);

  // Pasted into a quoted SQL literal, the first apostrophe would end it early. The row has to hold
  // the name exactly as given, without doubled quotes.
  const std::wstring quoted = Unique(L"Rock 'n' Roll'");
  TOVDBPtr<IOVDBCategory> q = Create(quoted);
  ASSERT_TRUE(q);
  EXPECT_EQ(Scalar("SELECT C_Category FROM T_Category WHERE C_CategoryID=" + Q(q->GetID())),
            sonvera::win32::WideToUtf8(quoted));

  // The unique part stands in front because the cut drops the tail. "L 7" plus 200 letters is 203
  // characters; the first 179 stay, and with them the number that keeps this name apart.
  const std::wstring longName = Unique(L"L") + std::wstring(200, L'x');
  TOVDBPtr<IOVDBCategory> l = Create(longName);
  ASSERT_TRUE(l);
  EXPECT_EQ(std::wstring(l->GetName()), longName.substr(0, 179));
  // Looking it up by the long name finds the cut one.
  TOVDBPtr<IOVDBCategory> again = Create(longName, nullptr, nullptr, 0, 5);
  EXPECT_EQ(again->GetID(), l->GetID());
}

TEST(DbCategoryRename, RenamesCutsAndRefusesSiblingNames) {
  TOVDBPtr<IOVDBCategory> parent = Create(Unique(L"Parent"));
  // Short fixed names are enough below a unique parent, since a name only has to differ from those
  // of its siblings.
  TOVDBPtr<IOVDBCategory> a = Create(L"A", parent);
  TOVDBPtr<IOVDBCategory> b = Create(L"B", parent);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Rename(nullptr), OVDB_E_INVALIDARG);
  EXPECT_EQ(a->Rename(L""), OVDB_E_INVALIDARG);
  EXPECT_EQ(a->Rename(L"B"), OVDB_E_CATEGORY_EXISTS);
  EXPECT_EQ(a->Rename(L"A'2"), 0);
  EXPECT_EQ(std::wstring(a->GetName()), L"A");  // a snapshot of the row
  EXPECT_EQ(Scalar("SELECT C_Category FROM T_Category WHERE C_CategoryID=" + Q(a->GetID())), "A'2");
  const std::wstring longName(200, L'y');
  // 4 reports a rename that went through with a shortened name, unlike the refusals above, which
  // are error codes. Of the 200 letters, 179 reach the row, as the next query shows.
  EXPECT_EQ(a->Rename(longName.c_str()), 4);
  EXPECT_EQ(Scalar("SELECT CHAR_LENGTH(C_Category) FROM T_Category WHERE C_CategoryID=" + Q(a->GetID())), "179");

  // Relocating to the top level writes null; the object keeps its parent.
  EXPECT_EQ(b->Relocate(nullptr), 0);
  EXPECT_EQ(Scalar("SELECT C_ParentID FROM T_Category WHERE C_CategoryID=" + Q(b->GetID())), std::nullopt);
  EXPECT_EQ(b->GetParentID(), parent->GetID());
  // b is at the top level by now and moves below its former sibling, so the parent column goes
  // from null to the id of a.
  EXPECT_EQ(b->Relocate(a), 0);
  EXPECT_EQ(Scalar("SELECT C_ParentID FROM T_Category WHERE C_CategoryID=" + Q(b->GetID())), Q(a->GetID()));

  EXPECT_EQ(b->Delete(), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Category WHERE C_CategoryID=" + Q(b->GetID())), 0);
}

TEST(DbCategoryParent, LoadsTheParentOnceAndNoneAtTopLevel) {
  const std::wstring parentName = Unique(L"Top");
  TOVDBPtr<IOVDBCategory> top = Create(parentName);
  TOVDBPtr<IOVDBCategory> made = Create(L"Child", top);
  ASSERT_TRUE(made);
  // This name is not made unique, and Create expects 0 here, so no other test may leave a
  // top-level category called Child in the same database; the call would then answer 5.
  TOVDBPtr<IOVDBCategory> child = Create(L"Child", nullptr);  // a top-level namesake
  ASSERT_TRUE(child);
  EXPECT_EQ(child->GetParent(), nullptr);
  // Read the child through a category list of a file assigned to it.
  const int file = AddFile(L"Z:\\nowhere\\parent.mp3");
  ASSERT_EQ(made->AssignFile(file, nullptr), 0) << LastError();
  // The object made above was handed its parent when it was created. One read through the list
  // knows only the row, so its GetParent has to fetch the parent from the database, which is the
  // path under test.
  TOVDBPtr<CCategoryListForFile> categories(new CCategoryListForFile(Library::Get().access, file));
  TOVDBPtr<IOVDBCategory> early;
  EXPECT_EQ(categories->Next(&early), OVDB_E_FAIL);  // before Execute
  ASSERT_EQ(categories->Execute(0), 0);
  TOVDBPtr<IOVDBCategory> read;
  ASSERT_EQ(categories->Next(&read), 0);
  // A borrowed pointer: the category keeps the parent, so it is not released here and must not be
  // used after read is gone.
  IOVDBCategory* parent = read->GetParent();
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(parent->GetID(), top->GetID());
  EXPECT_EQ(std::wstring(parent->GetName()), parentName);
  EXPECT_EQ(read->GetParent(), parent);  // held
  // The file has one assignment, so the second Next finds no further row. The end of the list
  // gives the same code as a call before Execute.
  TOVDBPtr<IOVDBCategory> none;
  EXPECT_EQ(categories->Next(&none), OVDB_E_FAIL);
  EXPECT_EQ(categories->Reserved5(), OVDB_E_NOTIMPL);
}

namespace {
// An icon held in memory. The buffer owns the bytes, so what GetData returns is usable only while
// the buffer lives.
class TestBuffer : public TOVDBRefCounted<IOVDBBuffer> {
 public:
  explicit TestBuffer(std::string bytes) : m_bytes(std::move(bytes)) {}
  const void* GetData() override { return m_bytes.data(); }
  int GetSize() override { return static_cast<int>(m_bytes.size()); }

 private:
  std::string m_bytes;
};

// Folds every failure of GetIcon into one marker text. The copy goes by length because icon bytes
// may contain zeros, where a C string would end.
std::string IconOf(IOVDBCategory* category) {
  TOVDBPtr<IOVDBBuffer> icon;
  if (category->GetIcon(&icon) != 0) return "<none>";
  return std::string(static_cast<const char*>(icon->GetData()), static_cast<size_t>(icon->GetSize()));
}
}  // namespace

TEST(DbCategoryIcon, RoundTripsTheIconBlob) {
  std::string bytes;
  // 7 and 256 share no factor, so the pattern passes through all 256 byte values before it
  // repeats: i = 36 gives 252 and i = 37 gives 3. A dropped or shifted byte therefore shows up in
  // the comparison.
  for (int i = 0; i < 70000; ++i) bytes += static_cast<char>(i * 7 % 256);  // with zero bytes, > one segment
  TOVDBPtr<IOVDBBuffer> icon(new TestBuffer(bytes));
  const std::wstring name = Unique(L"Icon");
  TOVDBPtr<IOVDBCategory> c = Create(name, nullptr, icon);
  ASSERT_TRUE(c);
  EXPECT_EQ(IconOf(c), bytes);
  TOVDBPtr<IOVDBCategory> again = Create(name, nullptr, nullptr, 0, 5);
  EXPECT_EQ(IconOf(again), bytes);

  // The length is passed because of the zero after PNG: 3 + 1 + 4 bytes make 8, while a string
  // built from the literal alone would stop after 3.
  TOVDBPtr<IOVDBBuffer> other(new CBlobBuffer("PNG\0data", 8));
  EXPECT_EQ(again->SetIcon(other), 0);
  EXPECT_EQ(IconOf(again), std::string("PNG\0data", 8));
  // A new lookup reads the stored row, so this shows that SetIcon wrote to the database and did
  // not just change the object it was called on.
  TOVDBPtr<IOVDBCategory> third = Create(name, nullptr, nullptr, 0, 5);
  EXPECT_EQ(IconOf(third), std::string("PNG\0data", 8));
  EXPECT_EQ(third->SetIcon(nullptr), OVDB_E_INVALIDARG);

  TOVDBPtr<IOVDBCategory> plain = Create(Unique(L"NoIcon"));
  IOVDBBuffer* none = reinterpret_cast<IOVDBBuffer*>(1);
  EXPECT_EQ(plain->GetIcon(&none), OVDB_E_FAIL);
  EXPECT_EQ(none, nullptr);
}

TEST(DbCategoryAssign, AssignsWithRegionsAndRemovesOneLevelOfChildren) {
  TOVDBPtr<IOVDBCategory> people = Create(Unique(L"People"));
  TOVDBPtr<IOVDBCategory> anna = Create(L"Anna", people);
  // Three levels are needed: only a grandchild can show that removing with children stops after
  // one level.
  TOVDBPtr<IOVDBCategory> annasKid = Create(L"Kid", anna);
  ASSERT_TRUE(people && anna && annasKid);
  // 0x13 is 0x10 + 0x2 + 0x1. The first assignment has to clear the two low bits and leave 0x10,
  // which the query below reads as 16.
  const int file = AddFile(L"Z:\\photos\\" + Unique(L"p") + L".jpg", 0x13);
  // The five fractions are sums of powers of two, so they keep their exact value when stored as
  // float or double.
  const TCategoryROI face{0.125f, 0.25f, 0.5f, 0.75f, 12.5f, 3};
  ASSERT_EQ(anna->AssignFile(file, &face), 0) << LastError();
  ASSERT_EQ(people->AssignFile(file, nullptr), 0);
  ASSERT_EQ(annasKid->AssignFile(file, nullptr), 0);
  // Assigning makes the entry visible (bits 0x1 and 0x2 cleared).
  EXPECT_EQ(Scalar("SELECT C_FileFlags FROM T_Files WHERE C_FileID=" + Q(file)), "16");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_CatAssign WHERE C_RefFileID=" + Q(file)), 3);

  TCategoryROI read{};
  ASSERT_EQ(anna->GetAssignROI(file, &read), 0) << LastError();
  EXPECT_FLOAT_EQ(read.x1, 0.125f);
  EXPECT_FLOAT_EQ(read.y1, 0.25f);
  EXPECT_FLOAT_EQ(read.x2, 0.5f);
  EXPECT_FLOAT_EQ(read.y2, 0.75f);
  EXPECT_FLOAT_EQ(read.angle, 12.5f);
  EXPECT_EQ(read.flags, 3);
  EXPECT_EQ(people->GetAssignROI(file, &read), OVDB_E_INVALID_ROI);  // no region
  EXPECT_EQ(people->GetAssignROI(file + 100000, &read), OVDB_E_FAIL);  // no assignment

  // The list of the file's categories holds each assignment's region.
  TOVDBPtr<CDataSet> row(new CDataSet(Library::Get().access, file));
  TOVDBPtr<IOVDBCategoryList> list;
  ASSERT_EQ(row->GetCategoryList(&list), 0) << LastError();
  int seen = 0;
  // The loop ends at the first non-zero answer, be it the end or an error; the count of 3
  // afterwards tells the two apart.
  for (;;) {
    TOVDBPtr<IOVDBCategory> c;
    if (list->Next(&c) != 0) break;
    ++seen;
    TCategoryROI held{};
    if (c->GetID() == anna->GetID()) {
      EXPECT_EQ(c->GetAssignROI(file, &held), 0);
      EXPECT_EQ(held.flags, 3);
    } else {
      EXPECT_EQ(c->GetAssignROI(file, &held), OVDB_E_INVALID_ROI);
    }
  }
  EXPECT_EQ(seen, 3);

  // Read before the removal, because the assignment row is the only place here that links Anna's
  // assignment to its region row.
  const std::optional<std::string> desc = Scalar("SELECT C_RefCatAssignDescID FROM T_CatAssign WHERE C_RefFileID=" +
                                                 Q(file) + " AND C_RefCategoryID=" + Q(anna->GetID()));
  ASSERT_TRUE(desc);
  // People with children: People and Anna go, Anna's child (a grandchild) stays.
  EXPECT_EQ(people->RemoveFile(file, true), 0);
  EXPECT_EQ(Column("SELECT C_RefCategoryID FROM T_CatAssign WHERE C_RefFileID=" + Q(file)),
            std::vector<std::string>{Q(annasKid->GetID())});
  EXPECT_EQ(annasKid->RemoveFile(file, false), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_CatAssign WHERE C_RefFileID=" + Q(file)), 0);
  // The schema's trigger removes the region no assignment uses any more.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_CatAssignDesc WHERE C_CatAssignDescID=" + *desc), 0);
}

TEST(DbCategoryAssign, AssignsByPathAddingTheFile) {
  TOVDBPtr<IOVDBCategory> c = Create(Unique(L"ByPath"));
  const std::string folder = NewHostFolder("catpath");
  WriteHostFile(folder + "/song.mp3");
  const std::wstring path = WindowsFolder(folder) + L"song.mp3";
  ASSERT_EQ(c->AssignFile(path.c_str(), nullptr), 0) << LastError();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_CatAssign WHERE C_RefCategoryID=" + Q(c->GetID())), 1);
  TCategoryROI region{};
  // The code for a missing region also proves that the assignment exists; without one the answer
  // would be OVDB_E_FAIL, as in the test above.
  EXPECT_EQ(c->GetAssignROI(path.c_str(), &region), OVDB_E_INVALID_ROI);
  EXPECT_EQ(c->RemoveFile(path.c_str(), false), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_CatAssign WHERE C_RefCategoryID=" + Q(c->GetID())), 0);
}
