// CArchive: the byte format (golden bytes for numbers, strings, counts and
// object tags), round trips of every type and of the serializable
// collections, object identity, schemas, and the errors a damaged or
// misused archive gives.

#include "platform/mfc/Archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/Afx.h"
#include "platform/mfc/tests/MfcTestUtil.h"

using mfc_test::Bytes;

namespace {

// Checks the archive in both directions: values are stored into a memory file, the bytes are
// compared with literals, and the same or hand-made bytes are loaded again. Small serializable
// classes supply the object graphs; their Serialize methods branch on the archive's direction.
// Stored produces the bytes, Loader turns bytes into a loading archive, and CauseOf reduces a
// failed load to its cause code. Objects created by a load belong to the test that read them,
// which deletes an object once even when several references name it.
class CArchivedPoint : public CObject {
  DECLARE_SERIAL(CArchivedPoint)

 public:
  // Loading first creates the object through its runtime class and then lets Serialize fill it, so
  // a constructor without arguments must exist beside the one taking coordinates.
  CArchivedPoint() = default;
  CArchivedPoint(LONG x, LONG y) : m_x(x), m_y(y) {}
  void Serialize(CArchive& ar) override {
    // The base call adds no bytes: in the golden bytes the coordinates directly follow the class
    // name.
    CObject::Serialize(ar);
    // Both branches must name the fields in the same order, since the archive stores no field
    // names. The point (1, 2) becomes 01 00 00 00 02 00 00 00.
    if (ar.IsStoring())
      ar << m_x << m_y;
    else
      ar >> m_x >> m_y;
  }
  LONG m_x = 0, m_y = 0;
};
// The last argument is the schema written with the class, seen as 01 00 after the tag FF FF.
// Without VERSIONABLE_SCHEMA, data carrying another number fails with badSchema.
IMPLEMENT_SERIAL(CArchivedPoint, CObject, 1)

// Holds another object: references inside objects must resolve to the
// objects already read.
class CArchivedPair : public CObject {
  DECLARE_SERIAL(CArchivedPair)

 public:
  // Pointers go through the archive's object operators, which write an object in full the first
  // time and a short reference after that. This is what lets m_second point at the pair itself
  // without endless recursion.
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring())
      ar << m_first << m_second;
    else
      ar >> m_first >> m_second;
  }
  // Neither pointer is owned: the class has no destructor that deletes its targets, so whoever
  // loads a pair must also delete what it refers to.
  CObject* m_first = nullptr;
  CObject* m_second = nullptr;
};
IMPLEMENT_SERIAL(CArchivedPair, CObject, 1)

// Version 2 of a class that reads version 1 too.
class CArchivedVersioned : public CObject {
  DECLARE_SERIAL(CArchivedVersioned)

 public:
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << m_value << m_extra;
    } else {
      // Kept in a field because the number is known only while the object is being loaded;
      // afterwards the archive answers -1.
      m_schemaSeen = ar.GetObjectSchema();
      ar >> m_value;
      // Version 1 data ends after m_value. Reading m_extra from it would take the bytes of
      // whatever comes next or run into the end of the file, so the field keeps its 0.
      if (m_schemaSeen >= 2) ar >> m_extra;
    }
  }
  LONG m_value = 0;
  LONG m_extra = 0;
  // Stays 0 on an object that was never loaded, so a 1 or 2 here proves that the loading branch
  // ran.
  UINT m_schemaSeen = 0;
};
// The flag makes the archive accept a schema other than the current one, here 1, and leaves it to
// Serialize to tell the layouts apart.
IMPLEMENT_SERIAL(CArchivedVersioned, CObject, 2 | VERSIONABLE_SCHEMA)

class CArchivedNotSerial : public CObject {
  // Its runtime class can create objects but has no schema. Storing such an object throws
  // CNotSupportedException, and a record naming the class fails to load with badClass.
  DECLARE_DYNCREATE(CArchivedNotSerial)
};
IMPLEMENT_DYNCREATE(CArchivedNotSerial, CObject)

// The bytes a store produces.
template <typename Fill>
std::string Stored(Fill fill) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    fill(ar);
    // Close flushes the archive's buffer; until then the file's length need not cover everything
    // that was stored.
    ar.Close();
  }
  std::string out(static_cast<size_t>(file.GetLength()), '\0');
  // Storing left the position at the end. Without the rewind, Read would deliver nothing and the
  // result would keep its zeros.
  file.SeekToBegin();
  file.Read(out.data(), static_cast<UINT>(out.size()));
  return out;
}

// A loading archive over given bytes; the file outlives the archive.
struct Loader {
  explicit Loader(const std::string& bytes) {
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // The archive reads from the file's current position, so the rewind has to come before it is
    // used.
    file.SeekToBegin();
    ar = std::make_unique<CArchive>(&file, CArchive::load);
  }
  // Members are destroyed in reverse order of declaration, so this must stay above ar, which still
  // refers to the file when it is closed.
  CMemFile file;
  // Held by pointer because the archive is made only after the file has been filled and rewound,
  // in the constructor's body.
  std::unique_ptr<CArchive> ar;
};

// Runs one read over the bytes and returns the cause of the CArchiveException it throws. A read
// that returns normally gives -1, so a case that fails to throw shows up as a mismatch. Other
// exception types pass through to the test.
int CauseOf(const std::string& bytes, void (*read)(CArchive&)) {
  Loader loader(bytes);
  try {
    read(*loader.ar);
  } catch (CArchiveException* e) {
    // The cause is copied first because Delete may free the exception object.
    int cause = e->m_cause;
    e->Delete();
    return cause;
  }
  return -1;
}

// Gives text such as "FE FF", so that a failed comparison prints readable values instead of
// control characters.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // The loop variable must be unsigned: as a signed char, FE would be negative and c >> 4 would
  // index before the digits. The byte 3A takes digits[3] and digits[10].
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

}  // namespace

// The lowest byte comes first: 258 is 0102 hex and is stored as 02 01 00 00. For -2.0 only the
// highest byte, C0, is set, so it comes last. A date takes 4 status bytes and 8 value bytes.
TEST(MfcArchive, NumbersAreLittleEndian) {
  struct Case {
    const char* what;
    // Lambdas without captures convert to this pointer type, so a case can carry code but cannot
    // use local variables.
    void (*store)(CArchive&);
    std::string bytes;
  };
  const Case cases[] = {
      {"BYTE", [](CArchive& ar) { ar << static_cast<BYTE>(0x12); }, Bytes({0x12})},
      {"bool", [](CArchive& ar) { ar << true << false; }, Bytes({1, 0})},
      {"WORD", [](CArchive& ar) { ar << static_cast<WORD>(0x3456); }, Bytes({0x56, 0x34})},
      {"short", [](CArchive& ar) { ar << static_cast<short>(-2); }, Bytes({0xFE, 0xFF})},
      {"DWORD", [](CArchive& ar) { ar << static_cast<DWORD>(0x789ABCDE); }, Bytes({0xDE, 0xBC, 0x9A, 0x78})},
      {"LONG", [](CArchive& ar) { ar << static_cast<LONG>(-2); }, Bytes({0xFE, 0xFF, 0xFF, 0xFF})},
      {"int", [](CArchive& ar) { ar << 258; }, Bytes({0x02, 0x01, 0, 0})},
      {"float", [](CArchive& ar) { ar << 1.0f; }, Bytes({0, 0, 0x80, 0x3F})},
      {"double", [](CArchive& ar) { ar << -2.0; }, Bytes({0, 0, 0, 0, 0, 0, 0, 0xC0})},
      {"LONGLONG", [](CArchive& ar) { ar << static_cast<LONGLONG>(-1); }, std::string(8, '\xFF')},
      {"ULONGLONG", [](CArchive& ar) { ar << static_cast<ULONGLONG>(0x0102030405060708ull); },
       Bytes({8, 7, 6, 5, 4, 3, 2, 1})},
      {"CTime as 64-bit seconds", [](CArchive& ar) { ar << CTime(0x01020304); }, Bytes({4, 3, 2, 1, 0, 0, 0, 0})},
      {"COleDateTime as status and DATE", [](CArchive& ar) { ar << COleDateTime(2.0); },
       Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40})},
      {"null COleDateTimeSpan",
       [](CArchive& ar) {
         COleDateTimeSpan span(1.0);
         // Changing the status leaves the value alone: the status 02 00 00 00 is followed by the
         // full double 1.0, which ends in F0 3F.
         span.SetStatus(COleDateTimeSpan::null);
         ar << span;
       },
       Bytes({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F})},
      {"CRect as four LONGs", [](CArchive& ar) { ar << CRect(1, -1, 2, 3); },
       Bytes({1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 3, 0, 0, 0})},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(Stored(c.store)), Hex(c.bytes)) << c.what;
}

// FF FE FF marks a wide string. The length follows in the shortest form: one byte up to 254, FF
// and a word up to FFFD, then FF, FF FF and a DWORD. FFFE cannot be a word length, because the
// byte FF followed by that word is the mark itself.
TEST(MfcArchive, StringLengthPrefixes) {
  struct Case {
    const char* what;
    CString text;
    std::string prefix;  // the bytes before the text
  };
  const Case cases[] = {
      {"empty", CString(), Bytes({0xFF, 0xFE, 0xFF, 0x00})},
      {"one", CString(L"\u00C4"), Bytes({0xFF, 0xFE, 0xFF, 0x01})},
      {"254", CString(L'x', 254), Bytes({0xFF, 0xFE, 0xFF, 0xFE})},
      {"255", CString(L'x', 255), Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00})},
      {"0xFFFD", CString(L'x', 0xFFFD), Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF})},
      {"0xFFFE", CString(L'x', 0xFFFE), Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0, 0})},
  };
  for (const auto& c : cases) {
    std::string bytes = Stored([&](CArchive& ar) { ar << c.text; });
    // Lengths count UTF-16 units of two bytes each: the 254 case has 4 prefix bytes and 508 text
    // bytes, 512 together.
    ASSERT_EQ(bytes.size(), c.prefix.size() + 2 * static_cast<size_t>(c.text.GetLength())) << c.what;
    EXPECT_EQ(Hex(bytes.substr(0, c.prefix.size())), Hex(c.prefix)) << c.what;
    Loader loader(bytes);
    CString back;
    *loader.ar >> back;
    EXPECT_TRUE(back == c.text) << c.what;
  }
}

// Narrow strings carry no mark and start with their length, so "ab" is 02 61 62, and 255 needs FF
// plus the word FF 00. A character beyond the BMP counts as two units, hence the length 02. A wide
// literal is stored as a CString would be.
TEST(MfcArchive, StringGoldenBytes) {
  struct Case {
    const char* what;
    void (*store)(CArchive&);
    std::string bytes;
  };
  const Case cases[] = {
      {"wide A-umlaut", [](CArchive& ar) { ar << CString(L"\u00C4"); }, Bytes({0xFF, 0xFE, 0xFF, 0x01, 0xC4, 0x00})},
      {"wide beyond BMP as a surrogate pair", [](CArchive& ar) { ar << CString(L"\U0001F600"); },
       Bytes({0xFF, 0xFE, 0xFF, 0x02, 0x3D, 0xD8, 0x00, 0xDE})},
      {"narrow", [](CArchive& ar) { ar << CStringA("ab"); }, Bytes({0x02, 'a', 'b'})},
      {"narrow 255", [](CArchive& ar) { ar << CStringA(std::string(255, 'z').c_str()); },
       Bytes({0xFF, 0xFF, 0x00}) + std::string(255, 'z')},
      {"literal", [](CArchive& ar) { ar << L"hi"; }, Bytes({0xFF, 0xFE, 0xFF, 0x02, 'h', 0, 'i', 0})},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(Stored(c.store)), Hex(c.bytes)) << c.what;
}

TEST(MfcArchive, StringsConvertBetweenWidths) {
  {
    // A narrow string (ANSI code page 1252) read into a CString.
    Loader loader(Bytes({0x02, 0xC4, 0x80}));
    // The prefix in the data, not the destination's type, says how the text is stored. Byte 80 is
    // the euro sign in code page 1252 and must become 20AC, which merely widening the bytes would
    // not give.
    CString text;
    *loader.ar >> text;
    EXPECT_TRUE(text == L"\u00C4\u20AC");
  }
  {
    Loader loader(Bytes({0xFF, 0xFE, 0xFF, 0x01, 0xC4, 0x00}));
    CStringA text;
    *loader.ar >> text;
    EXPECT_TRUE(text == "\xC4");
  }
}

// A count below FFFF takes one word. The word FFFF announces a DWORD, and the DWORD FFFFFFFF
// announces a 64-bit value, so these two numbers themselves need the next longer form. 12345 hex
// takes 6 bytes, and 100000000 hex takes 2 + 4 + 8 = 14.
TEST(MfcArchive, CountsGoldenBytes) {
  struct Case {
    // Must be 64 bits wide, as the last case does not fit into 32.
    DWORD_PTR count;
    std::string bytes;
  };
  const Case cases[] = {
      {0, Bytes({0, 0})},
      {0xFFFE, Bytes({0xFE, 0xFF})},
      {0xFFFF, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0})},
      {0x12345, Bytes({0xFF, 0xFF, 0x45, 0x23, 0x01, 0x00})},
      {0x100000000ull, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0})},
  };
  for (const auto& c : cases) {
    std::string bytes = Stored([&](CArchive& ar) { ar.WriteCount(c.count); });
    EXPECT_EQ(Hex(bytes), Hex(c.bytes)) << c.count;
    Loader loader(bytes);
    EXPECT_EQ(loader.ar->ReadCount(), c.count);
  }
}

TEST(MfcArchive, EveryTypeRoundTrips) {
  CMemFile file;
  COleDateTime date(2024, 12, 31, 13, 45, 10);
  {
    // The inner scope matters: the archive's destructor flushes its buffer, and only after that
    // does the file hold all the values.
    CArchive ar(&file, CArchive::store);
    // Several values lie outside a narrower or signed range, so a wrong width or sign would show:
    // 65000 is above 32767, 4000000000 is above the largest signed 32-bit number, and -5000000000
    // needs more than 32 bits.
    ar << static_cast<BYTE>(200) << static_cast<WORD>(65000) << static_cast<DWORD>(4000000000u)
       << static_cast<LONG>(-123456) << -7 << 3.5f << 2.718281828459045 << static_cast<LONGLONG>(-5000000000ll)
       << static_cast<ULONGLONG>(18000000000000000000ull) << true << CString(L"Grüße \U0001F3B5")
       << CStringA("narrow") << CTime(1700000000) << date << COleDateTimeSpan(1.5) << CPoint(3, -4)
       << CRect(1, 2, 3, 4);
  }
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load);
  BYTE b;
  WORD w;
  DWORD d;
  LONG l;
  int i;
  float f;
  double g;
  LONGLONG ll;
  ULONGLONG ull;
  bool flag;
  CString wide;
  CStringA narrow;
  CTime time;
  COleDateTime dateBack;
  COleDateTimeSpan span;
  CPoint point;
  CRect rect;
  // Types and order must match the store, because numbers carry no type mark. An operator that
  // took one byte too many would spoil the values after it.
  ar >> b >> w >> d >> l >> i >> f >> g >> ll >> ull >> flag >> wide >> narrow >> time >> dateBack >> span >> point >>
      rect;
  EXPECT_EQ(b, 200);
  EXPECT_EQ(w, 65000);
  EXPECT_EQ(d, 4000000000u);
  EXPECT_EQ(l, -123456);
  EXPECT_EQ(i, -7);
  // Exact comparison is right for the floating-point values: their bits are stored and loaded
  // without conversion.
  EXPECT_EQ(f, 3.5f);
  EXPECT_EQ(g, 2.718281828459045);
  EXPECT_EQ(ll, -5000000000ll);
  EXPECT_EQ(ull, 18000000000000000000ull);
  EXPECT_TRUE(flag);
  EXPECT_TRUE(wide == L"Grüße \U0001F3B5");
  EXPECT_TRUE(narrow == "narrow");
  EXPECT_EQ(time.GetTime(), 1700000000);
  EXPECT_TRUE(dateBack == date);
  EXPECT_EQ(span.m_span, 1.5);
  EXPECT_TRUE(point == CPoint(3, -4));
  EXPECT_TRUE(rect == CRect(1, 2, 3, 4));
  // Nothing is left over, so the reads consumed exactly as many bytes as the store produced.
  EXPECT_TRUE(ar.IsBufferEmpty());
}

// Classes and objects draw their indexes from one sequence starting at 1, and 0 stands for null. A
// tag with the top bit set names a known class and announces a new object: 8000 + 1 is stored as
// 01 80. Without that bit the tag refers to an object already seen.
TEST(MfcArchive, ObjectTagsGoldenBytes) {
  CArchivedPoint first(1, 2), second(3, 4);
  std::string bytes = Stored([&](CArchive& ar) {
    ar << &first << &first << &second << static_cast<CObject*>(nullptr);
  });
  std::string expected = Bytes({0xFF, 0xFF, 0x01, 0x00, 0x0E, 0x00}) + "CArchivedPoint" +
                         Bytes({1, 0, 0, 0, 2, 0, 0, 0}) +  // first, index 2 (the class is 1)
                         Bytes({0x02, 0x00}) +              // first again
                         Bytes({0x01, 0x80}) +              // class 1, new object (index 3)
                         Bytes({3, 0, 0, 0, 4, 0, 0, 0}) + Bytes({0x00, 0x00});  // null
  EXPECT_EQ(Hex(bytes), Hex(expected));

  Loader loader(bytes);
  // n starts out non-null, so the last check proves that the null tag was really written into it.
  CObject *a, *b, *c, *n = &first;
  *loader.ar >> a >> b >> c >> n;
  // a and b are the same object, so b gets no owner; a second one would delete it twice. Taking
  // ownership before the asserts also frees both objects if one of them returns early.
  std::unique_ptr<CObject> ownA(a), ownC(c);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);  // one object, read once
  ASSERT_TRUE(c->IsKindOf(RUNTIME_CLASS(CArchivedPoint)));
  EXPECT_EQ(static_cast<CArchivedPoint*>(a)->m_x, 1);
  EXPECT_EQ(static_cast<CArchivedPoint*>(c)->m_y, 4);
  EXPECT_EQ(n, nullptr);
}

TEST(MfcArchive, ReferencesInsideObjectsResolve) {
  auto* pair = new CArchivedPair;
  auto* point = new CArchivedPoint(5, 6);
  pair->m_first = point;
  pair->m_second = pair;  // refers to itself
  // The pair comes first, so the point is stored in full inside it, and the outer << point writes
  // only a reference.
  std::string bytes = Stored([&](CArchive& ar) { ar << pair << point; });
  delete point;
  delete pair;

  Loader loader(bytes);
  CArchivedPair* readPair = nullptr;
  CArchivedPoint* readPoint = nullptr;
  *loader.ar >> readPair >> readPoint;  // the typed extraction operators of IMPLEMENT_SERIAL
  ASSERT_NE(readPair, nullptr);
  // Holds only if the reader registers the new pair before calling its Serialize; otherwise the
  // reference to itself would name an index not yet known.
  EXPECT_EQ(readPair->m_second, readPair);
  EXPECT_EQ(readPair->m_first, readPoint);
  EXPECT_EQ(readPoint->m_x, 5);
  delete readPoint;
  delete readPair;
}

TEST(MfcArchive, BigIndexesUseTheLongTags) {
  // More than 0x7FFF objects and classes: later indexes take 0x7FFF + DWORD.
  CObArray objects;
  // CObArray holds bare pointers and frees nothing, so this vector keeps the points alive and
  // deletes them.
  std::vector<std::unique_ptr<CArchivedPoint>> owned;
  // With the class at index 1 the points take the indexes from 2 on, so the last of the 8005 hex
  // points gets 8006.
  for (int i = 0; i < 0x8005; ++i) {
    owned.push_back(std::make_unique<CArchivedPoint>(i, -i));
    objects.Add(owned.back().get());
  }
  CArchivedPoint* late = owned.back().get();
  std::string bytes = Stored([&](CArchive& ar) {
    // Calling Serialize directly writes only the count and the elements. CObArray gets no class
    // record and no index, which leaves index 1 to CArchivedPoint.
    objects.Serialize(ar);
    ar << late;  // an object reference past 0x7FFF
    // Both pairs must be alive together: the archive recognizes stored objects by address, and a
    // second pair at the first one's address would pass for the same object.
    CArchivedPair pair, pair2;
    ar << &pair;   // a new class past 0x7FFF, then a new object
    ar << &pair2;  // that class again: a class reference past 0x7FFF
  });
  // CObArray's count, then class 1 and object 2, then 0x8004 objects tagged
  // 0x8001: the last object has index 0x8006, the pair class 0x8007.
  std::string tail = bytes.substr(bytes.size() - 6 - 23 - 10);
  // The tail is 39 bytes: 6 for the reference to late, 23 for the first pair (6 for tag, schema
  // and name length, 13 for the name, 4 for two null tags) and 10 for the second (a 6-byte tag and
  // 4 for the nulls).
  EXPECT_EQ(Hex(tail.substr(0, 6)), Hex(Bytes({0xFF, 0x7F, 0x06, 0x80, 0x00, 0x00})));
  EXPECT_EQ(Hex(tail.substr(6, 2)), Hex(Bytes({0xFF, 0xFF})));
  // The second pair starts at 6 + 23 = 29. In the long form the class bit moves to the top of the
  // DWORD, so class 8007 becomes 80008007 and is stored as 07 80 00 80.
  EXPECT_EQ(Hex(tail.substr(29, 6)), Hex(Bytes({0xFF, 0x7F, 0x07, 0x80, 0x00, 0x80})));

  Loader loader(bytes);
  CObArray back;
  back.Serialize(*loader.ar);
  CObject* lateBack = nullptr;
  CObject* pairBack = nullptr;
  CObject* pair2Back = nullptr;
  *loader.ar >> lateBack >> pairBack >> pair2Back;
  ASSERT_EQ(back.GetSize(), objects.GetSize());
  EXPECT_EQ(lateBack, back[back.GetSize() - 1]);
  // This element has object index 8000, already past the short range, and must still carry its own
  // values.
  EXPECT_EQ(static_cast<CArchivedPoint*>(back[0x7FFE])->m_x, 0x7FFE);
  ASSERT_NE(pairBack, nullptr);
  EXPECT_TRUE(pairBack->IsKindOf(RUNTIME_CLASS(CArchivedPair)));
  // lateBack points at the last element and is freed by this loop too, so it gets no delete of its
  // own.
  for (INT_PTR i = 0; i < back.GetSize(); ++i) delete back[i];
  ASSERT_NE(pair2Back, nullptr);
  EXPECT_TRUE(pair2Back->IsKindOf(RUNTIME_CLASS(CArchivedPair)));
  EXPECT_NE(pair2Back, pairBack);
  delete pairBack;
  delete pair2Back;
}

TEST(MfcArchive, VersionableSchemaIsReported) {
  // A version 1 object as an older program stored it.
  std::string v1 = Bytes({0xFF, 0xFF, 0x01, 0x00, 0x12, 0x00}) + "CArchivedVersioned" + Bytes({9, 0, 0, 0});
  Loader loader(v1);
  CArchivedVersioned* object = nullptr;
  *loader.ar >> object;
  ASSERT_NE(object, nullptr);
  // The record holds only the four bytes of m_value. The load succeeds because Serialize sees
  // schema 1 and does not ask for m_extra.
  EXPECT_EQ(object->m_schemaSeen, 1u);
  EXPECT_EQ(object->m_value, 9);
  EXPECT_EQ(loader.ar->GetObjectSchema(), static_cast<UINT>(-1));  // reset after the object
  delete object;

  CArchivedVersioned current;
  current.m_value = 4;
  current.m_extra = 5;
  std::string v2 = Stored([&](CArchive& ar) { ar << &current; });
  EXPECT_EQ(Hex(v2.substr(0, 4)), Hex(Bytes({0xFF, 0xFF, 0x02, 0x00})));  // schema without the flag
  Loader again(v2);
  *again.ar >> object;
  EXPECT_EQ(object->m_schemaSeen, 2u);
  EXPECT_EQ(object->m_extra, 5);
  delete object;
}

TEST(MfcArchive, DamagedOrWrongDataThrows) {
  struct Case {
    const char* what;
    std::string bytes;
    void (*read)(CArchive&);
    int cause;
  };
  // The typed operator asks for one particular class and can reject a record of another. readAny
  // takes any CObject, so there only the checks on the record itself can fail.
  auto readPoint = [](CArchive& ar) {
    CArchivedPoint* p = nullptr;
    ar >> p;
    delete p;
  };
  auto readAny = [](CArchive& ar) {
    CObject* p = nullptr;
    ar >> p;
    delete p;
  };
  // The beginning of a valid point record, with 0E for the 14 letters of the name. Two cases
  // append coordinates, which puts class 1 and object 2 on the books before their bad tag comes.
  std::string pointClass = Bytes({0xFF, 0xFF, 0x01, 0x00, 0x0E, 0x00}) + "CArchivedPoint";
  // In the string case the prefix 05 promises five characters and one follows. The schema case
  // says 7 where the class has 1. The tags 0005 and 8003 name indexes although nothing has been
  // loaded yet.
  const Case cases[] = {
      {"end of data in a number", Bytes({1, 2, 3}), [](CArchive& ar) { DWORD d; ar >> d; },
       CArchiveException::endOfFile},
      {"end of data in a string", Bytes({5, 'a'}), [](CArchive& ar) { CString s; ar >> s; },
       CArchiveException::endOfFile},
      {"unknown class", Bytes({0xFF, 0xFF, 0x01, 0x00, 0x03, 0x00}) + "CXy", readAny, CArchiveException::badClass},
      {"class name too long", Bytes({0xFF, 0xFF, 0x01, 0x00, 0x50, 0x00}) + std::string(0x50, 'C'), readAny,
       CArchiveException::badClass},
      {"other class than requested", Bytes({0xFF, 0xFF, 0x01, 0x00, 0x0D, 0x00}) + "CArchivedPair" +
                                         Bytes({0, 0, 0, 0}),
       readPoint, CArchiveException::badClass},
      {"wrong schema", Bytes({0xFF, 0xFF, 0x07, 0x00, 0x0E, 0x00}) + "CArchivedPoint", readAny,
       CArchiveException::badSchema},
      {"object index never seen", Bytes({0x05, 0x00}), readAny, CArchiveException::badIndex},
      {"class index never seen", Bytes({0x03, 0x80}), readAny, CArchiveException::badIndex},
      {"class index naming an object", pointClass + Bytes({1, 0, 0, 0, 2, 0, 0, 0, 0x02, 0x80}),
       [](CArchive& ar) {
         // The first object loads well and takes index 2. The next tag, 8002, asks for class 2,
         // but that index belongs to the object.
         CObject* first = nullptr;
         ar >> first;
         // The next read is expected to throw, and this owner then frees the first object.
         std::unique_ptr<CObject> own(first);
         CObject* second = nullptr;
         ar >> second;
       },
       CArchiveException::badIndex},
      {"object index naming a class", pointClass + Bytes({1, 0, 0, 0, 2, 0, 0, 0, 0x01, 0x00}),
       [](CArchive& ar) {
         // Here the second tag is 0001, an object reference to the index that the class holds.
         CObject* first = nullptr;
         ar >> first;
         std::unique_ptr<CObject> own(first);
         CObject* second = nullptr;
         ar >> second;
       },
       CArchiveException::badIndex},
      {"not serializable class stored", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0x00}) + "CArchivedNotSerial", readAny,
       CArchiveException::badClass},
  };
  for (const auto& c : cases) EXPECT_EQ(CauseOf(c.bytes, c.read), c.cause) << c.what;
}

TEST(MfcArchive, ModeMisuseThrows) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    BYTE b;
    try {
      ar >> b;
      ADD_FAILURE() << "reading a storing archive";
    } catch (CArchiveException* e) {
      // The cause describes the archive, not the attempted call: a storing archive is write-only,
      // so reading from it reports writeOnly.
      EXPECT_EQ(e->m_cause, CArchiveException::writeOnly);
      e->Delete();
    }
    CArchivedNotSerial notSerial;
    try {
      // The missing schema belongs to the class and not to the archive's state, so a different
      // exception type is expected here.
      ar << &notSerial;
      ADD_FAILURE() << "storing a class without a schema";
    } catch (CNotSupportedException* e) {
      e->Delete();
    }
  }
  CArchive ar(&file, CArchive::load);
  try {
    ar << 1;
    ADD_FAILURE() << "writing a loading archive";
  } catch (CArchiveException* e) {
    EXPECT_EQ(e->m_cause, CArchiveException::readOnly);
    wchar_t text[200];
    // The size includes the terminator. Only the stem "Archiv" is looked for, which leaves the
    // rest of the wording free.
    EXPECT_TRUE(e->GetErrorMessage(text, 200));
    EXPECT_NE(std::wstring(text).find(L"Archiv"), std::wstring::npos);
    e->Delete();
  }
}

// Each collection begins with its count in the WriteCount form, 01 00 for one element. Numbers
// follow in their plain size, strings with their own prefix, and a map writes a key and then its
// value.
TEST(MfcArchive, CollectionsGoldenBytes) {
  struct Case {
    const char* what;
    void (*store)(CArchive&);
    std::string bytes;
  };
  const Case cases[] = {
      {"CByteArray",
       [](CArchive& ar) {
         CByteArray a;
         a.Add(1);
         a.Add(0xFF);
         a.Serialize(ar);
       },
       Bytes({2, 0, 1, 0xFF})},
      {"CWordArray",
       [](CArchive& ar) {
         CWordArray a;
         a.Add(0x1234);
         a.Serialize(ar);
       },
       Bytes({1, 0, 0x34, 0x12})},
      {"CDWordArray",
       [](CArchive& ar) {
         CDWordArray a;
         a.Add(0x01020304);
         a.Serialize(ar);
       },
       Bytes({1, 0, 4, 3, 2, 1})},
      {"CStringArray",
       [](CArchive& ar) {
         CStringArray a;
         a.Add(L"a");
         // An empty string still takes the four bytes FF FE FF 00, so the number of elements read
         // matches the count.
         a.Add(L"");
         a.Serialize(ar);
       },
       Bytes({2, 0, 0xFF, 0xFE, 0xFF, 1, 'a', 0, 0xFF, 0xFE, 0xFF, 0})},
      {"CStringList",
       [](CArchive& ar) {
         CStringList l;
         l.AddTail(L"x");
         l.Serialize(ar);
       },
       Bytes({1, 0, 0xFF, 0xFE, 0xFF, 1, 'x', 0})},
      {"CMapStringToString",
       [](CArchive& ar) {
         CMapStringToString m;
         // A single entry keeps the expected bytes independent of the order in which the map walks
         // its entries.
         m.SetAt(L"k", L"v");
         m.Serialize(ar);
       },
       Bytes({1, 0, 0xFF, 0xFE, 0xFF, 1, 'k', 0, 0xFF, 0xFE, 0xFF, 1, 'v', 0})},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(Stored(c.store)), Hex(c.bytes)) << c.what;
}

TEST(MfcArchive, CollectionsRoundTrip) {
  CStringArray strings;
  CStringList list;
  CMapStringToString map;
  CObList objects;
  CArchivedPoint shared(7, 8);
  for (int i = 0; i < 40; ++i) {
    CString s;
    s.Format(L"Eintrag %d äöü", i);
    strings.Add(s);
    list.AddTail(s);
    // The value is derived from the key, so a lookup after loading also shows that the two stayed
    // together.
    map.SetAt(s, s + L"!");
  }
  objects.AddTail(&shared);
  objects.AddTail(&shared);
  objects.AddTail(static_cast<CObject*>(nullptr));
  std::string bytes = Stored([&](CArchive& ar) {
    strings.Serialize(ar);
    list.Serialize(ar);
    map.Serialize(ar);
    objects.Serialize(ar);
  });
  Loader loader(bytes);
  CStringArray strings2;
  CStringList list2;
  CMapStringToString map2;
  CObList objects2;
  // All four share one archive, so they must load in the order they were stored; each reads its
  // own count and stops after that many elements.
  strings2.Serialize(*loader.ar);
  list2.Serialize(*loader.ar);
  map2.Serialize(*loader.ar);
  objects2.Serialize(*loader.ar);
  ASSERT_EQ(strings2.GetSize(), 40);
  ASSERT_EQ(list2.GetCount(), 40);
  ASSERT_EQ(map2.GetCount(), 40);
  POSITION pos = list2.GetHeadPosition();
  for (int i = 0; i < 40; ++i) {
    EXPECT_TRUE(strings2[i] == strings[i]);
    EXPECT_TRUE(list2.GetNext(pos) == strings[i]);
    CString value;
    // Looked up by key because a map promises no order, unlike the array and the list.
    ASSERT_TRUE(map2.Lookup(strings[i], value));
    EXPECT_TRUE(value == strings[i] + L"!");
  }
  ASSERT_EQ(objects2.GetCount(), 3);
  CObject* first = objects2.GetHead();
  pos = objects2.GetHeadPosition();
  // Steps over the head. The next two calls then give the second entry, which must be the very
  // same object, and the null.
  objects2.GetNext(pos);
  EXPECT_EQ(objects2.GetNext(pos), first);
  EXPECT_EQ(objects2.GetNext(pos), nullptr);
  EXPECT_EQ(static_cast<CArchivedPoint*>(first)->m_x, 7);
  // Both entries name this one object and the list does not own it, so it is deleted once, here.
  delete first;
}

TEST(MfcArchive, SmallBufferAndRawBytes) {
  // A 128-byte buffer (the minimum) with data much larger than it.
  std::string big(10000, '\0');
  // The pattern repeats only after 256 bytes, since 7 is odd. Losing a 128-byte block would
  // therefore show: 128 * 7 = 896, which shifts the values by 128 modulo 256.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store, 16);
    ar.Write(big.data(), static_cast<UINT>(big.size()));
    ar << static_cast<DWORD>(0xCAFEBABE);
  }
  // Write adds no length of its own: 10000 raw bytes and the 4 of the DWORD make 10004.
  EXPECT_EQ(file.GetLength(), big.size() + 4);
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load, 16);
  std::string back(big.size(), '\0');
  EXPECT_EQ(ar.Read(back.data(), static_cast<UINT>(back.size())), big.size());
  EXPECT_EQ(back, big);
  DWORD tail;
  ar >> tail;
  EXPECT_EQ(tail, 0xCAFEBABEu);
  char more[4];
  EXPECT_EQ(ar.Read(more, 4), 0u);  // Read answers short at the end instead of throwing
}

TEST(MfcArchive, CloseOfALoadingArchiveGivesBackUnreadBytes) {
  std::string dir = mfc_test::FreshHostDir("archive-close");
  mfc_test::WriteHostFile(dir + "/data.bin", Bytes({0x34, 0x12, 9, 9, 9, 9}));
  CFile file((mfc_test::Win(dir) + L"\\data.bin").c_str(), CFile::modeRead);
  CArchive ar(&file, CArchive::load);
  WORD w;
  ar >> w;
  EXPECT_EQ(w, 0x1234);
  EXPECT_EQ(file.GetPosition(), 6u);  // the buffer took everything
  ar.Close();
  // Close moves the file back by what was buffered but not read: 6 bytes taken, 2 used, so 4 are
  // returned.
  EXPECT_EQ(file.GetPosition(), 2u);
  EXPECT_TRUE(ar.m_strFileName == file.GetFilePath());
}

TEST(MfcArchive, TextLines) {
  std::string bytes = Stored([](CArchive& ar) {
    ar.WriteString(L"eins\r\n");
    ar.WriteString(L"zwei\n");
    ar.WriteString(L"dreivier\r\n");
    ar.WriteString(L"a\rbc\n");
    ar.WriteString(L"\U0001F600");
  });
  // 28 characters make 56 bytes, because WriteString adds neither a length nor a terminator.
  EXPECT_EQ(bytes.size(), (6 + 5 + 10 + 5 + 2) * 2u);
  EXPECT_EQ(Hex(bytes.substr(bytes.size() - 4)), Hex(Bytes({0x3D, 0xD8, 0x00, 0xDE})));
  Loader loader(bytes);
  CString line;
  ASSERT_TRUE(loader.ar->ReadString(line));
  EXPECT_TRUE(line == L"eins");
  ASSERT_TRUE(loader.ar->ReadString(line));
  EXPECT_TRUE(line == L"zwei");
  wchar_t buffer[5];
  ASSERT_NE(loader.ar->ReadString(buffer, 4), nullptr);  // four characters and the terminator
  EXPECT_STREQ(buffer, L"drei");
  ASSERT_NE(loader.ar->ReadString(buffer, 4), nullptr);
  EXPECT_STREQ(buffer, L"vier");  // full before its line end
  ASSERT_TRUE(loader.ar->ReadString(line));
  EXPECT_TRUE(line.IsEmpty());  // the CR ends the line and takes the LF along
  ASSERT_TRUE(loader.ar->ReadString(line));
  EXPECT_TRUE(line == L"a");  // a lone CR takes the next character, as MFC's does
  ASSERT_TRUE(loader.ar->ReadString(line));
  // The b went with the lone CR, so this line begins at c.
  EXPECT_TRUE(line == L"c");
  ASSERT_TRUE(loader.ar->ReadString(line));
  // The last line has no line end and still counts as a success; only the next call, which finds
  // no character at all, reports the end.
  EXPECT_TRUE(line == L"\U0001F600");
  EXPECT_FALSE(loader.ar->ReadString(line));
  EXPECT_EQ(loader.ar->ReadString(buffer, 4), nullptr);
}

TEST(MfcArchive, ReadStringCanKeepTheLineEnd) {
  std::string bytes = Stored([](CArchive& ar) { ar.WriteString(L"ab\ncd"); });
  Loader loader(bytes);
  wchar_t buffer[8];
  // A negative limit means that the newline is kept in the buffer; its amount, 7, is the number of
  // characters allowed, leaving one of the 8 places for the terminator.
  ASSERT_NE(loader.ar->ReadString(buffer, static_cast<UINT>(-7)), nullptr);
  EXPECT_STREQ(buffer, L"ab\n");
  ASSERT_NE(loader.ar->ReadString(buffer, 7), nullptr);
  EXPECT_STREQ(buffer, L"cd");
}
