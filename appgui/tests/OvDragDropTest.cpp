// Drag data: the formats a source offers (byte for byte), what a reader
// takes of them from this process, from another one and from forged
// records, bitmaps from other programs, the clipboard, and the drop
// target's call order.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "appgui/OvDragDrop.h"
#include "config/ProgramPath.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/GdiTypes.h"
#include "platform/win32/kernel/Memory.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/user/Clipboard.h"
#include "platform/win32/user/Headless.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/Window.h"

namespace {

// The variable has to be in the environment before any test runs, so it is set while this file's
// globals are initialised. The constant exists only to make that call happen; the last argument
// replaces a value that is already set.
const int g_headless = setenv("SONVERA_HEADLESS", "1", 1);

using Bytes = std::vector<BYTE>;

// The value behind the elements. Its typeid name travels in the records, and a reader hands the
// pointer out only for that same type.
struct Song {
  int id;
};

// Two providers that differ in nothing but their type, which is enough to test that asking for the
// wrong one is refused.
class FakeList : public COvDataSourceProvider {};
class OtherList : public COvDataSourceProvider {};

// Reads low byte first and byte by byte, since the records put numbers at odd offsets: the second
// element entry starts at byte 25. The caller must make sure that four bytes are there, which is
// why the tests assert the size of a record first.
uint32_t At32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The counterpart of At32. It overwrites four bytes in place and does not lengthen the block.
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(v >> (8 * i));
}

// Low byte first, with a two-byte zero at the end, so "A" gives four bytes. The size of the result
// therefore includes the terminator, which the offset checks rely on.
Bytes Utf16(const std::u16string& s) {
  Bytes b;
  for (char16_t c : s) b.push_back(static_cast<BYTE>(c)), b.push_back(static_cast<BYTE>(c >> 8));
  b.push_back(0), b.push_back(0);
  return b;
}

// Counts 16-bit units as the record stores them. Where wchar_t has 32 bits, a character from
// 0x10000 up is one wchar_t but two units.
size_t ProgramPathUnits() {
  size_t n = 0;
  for (const wchar_t* p = GetProgramFilePath(); *p; ++p) n += static_cast<uint32_t>(*p) >= 0x10000 ? 2 : 1;
  return n;
}

// The bytes of a format of a data object; empty when it is not offered.
Bytes Format(IDataObject* data, UINT format) {
  COleDataObject o;
  // FALSE leaves the reference with the caller, so the wrapper does not release the data object
  // when it goes out of scope.
  o.Attach(data, FALSE);
  Bytes b;
  // GetGlobalData hands over a block that the caller has to free, so the bytes are copied out
  // before it goes.
  if (HGLOBAL h = o.GetGlobalData(static_cast<CLIPFORMAT>(format))) {
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(h));
    b.assign(p, p + GlobalSize(h));
    GlobalUnlock(h);
    GlobalFree(h);
  }
  return b;
}

// The handle belongs to the caller. Offer passes it on to the data source; a test that uses it
// directly frees it itself.
HGLOBAL Block(const Bytes& b) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, b.size());
  std::memcpy(GlobalLock(h), b.data(), b.size());
  GlobalUnlock(h);
  return h;
}

// A plain data source offering the given blocks, as another program or a
// forger would.
COleDataSource* Offer(const std::vector<std::pair<UINT, Bytes>>& formats) {
  // The source starts with one reference, which the test gives back by ExternalRelease.
  auto* s = new COleDataSource;
  for (const auto& [f, b] : formats) s->CacheGlobalData(static_cast<CLIPFORMAT>(f), Block(b));
  return s;
}

class OvDragDropTest : public ::testing::Test {
 protected:
  // Drag, drop and clipboard calls need OLE on this thread. A repeated call on the same thread
  // just answers S_FALSE.
  void SetUp() override { ::OleInitialize(nullptr); }
};

// Three elements: an object, a file, and a file without a value.
COvDataSource* ThreeElements(FakeList* list) {
  auto* s = new COvDataSource(list, L"Liste");
  s->AddObjectElement(new Song{7}, L"Titel", 5);
  s->AddFileElement(new Song{8}, L"C:\\Musik\\a.mp3", -1);
  // Built by hand because it has to lack a value. The flag 1 still makes it a file, so it is
  // missing from the element records but present in the file list, and it keeps its place as
  // number 3.
  s->Append(new COvObjectElement(L"C:\\b.mp3", 3, "plain", nullptr, 1));
  return s;
}

TEST_F(OvDragDropTest, SourceRecordsAreLaidOutByteForByte) {
  FakeList list;
  COvDataSource* s = ThreeElements(&list);
  s->CacheFormats();
  IDataObject* data = s->GetInterface();

  const Bytes source = Format(data, GetOvSourceDescFormat());
  const std::string cls = typeid(FakeList).name();
  const size_t p = ProgramPathUnits();
  // 28 fixed bytes, "Liste" with its end in 12, the path in 2 * (p + 1), and the class name with
  // one zero byte: 43 + 2 * p + cls.size(), the same sum as here. The offsets checked below follow
  // from this order.
  ASSERT_EQ(source.size(), 33 + 2 * 5 + 2 * p + cls.size());
  EXPECT_EQ(At32(source, 0), 12u);
  EXPECT_EQ(At32(source, 4), GetCurrentProcessId());
  EXPECT_EQ(At32(source, 8), 28u + 12u);
  EXPECT_EQ(At32(source, 12), 28u);
  EXPECT_EQ(At32(source, 16), s->GetToken());  // a token, not an address
  EXPECT_NE(s->GetToken(), 0u);
  EXPECT_EQ(At32(source, 20), 28u);
  EXPECT_EQ(At32(source, 24), 28u + 12u + 2 * (p + 1));
  const Bytes desc = Utf16(u"Liste");
  EXPECT_TRUE(std::equal(desc.begin(), desc.end(), source.begin() + 28));
  // The class name is stored in single bytes, unlike the two texts before it; building the string
  // stops at its zero byte.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&source[At32(source, 24)])), cls);

  const Bytes elements = Format(data, GetOvDataElementFormat());
  const std::string songType = typeid(Song).name();
  // A count of 4 bytes, two entries of 21, then the strings: "Titel" takes 6 units with its end,
  // the path 15, and each text is followed by the type name with one zero byte.
  const size_t expected = 4 + 2 * 21 + (2 * 6 + songType.size() + 1) + (2 * 15 + songType.size() + 1);
  ASSERT_EQ(elements.size(), expected);
  EXPECT_EQ(At32(elements, 0), 2u);  // the element without a value is left out
  struct Want {
    uint32_t context;
    uint32_t place;
    BYTE file;
    std::u16string text;
  };
  // The context -1 is stored as a 32-bit pattern. Places count from 1 over the source's whole
  // list, not over the entries written, so a reader can find the live element again.
  const Want want[] = {{5, 1, 0, u"Titel"}, {static_cast<uint32_t>(-1), 2, 1, u"C:\\Musik\\a.mp3"}};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // The entries start at bytes 4 and 25. Both string offsets inside an entry count from the
    // start of that entry and not from the start of the block.
    const size_t e = 4 + 21 * i;
    EXPECT_EQ(At32(elements, e), 21u);
    EXPECT_EQ(At32(elements, e + 8), want[i].context);
    EXPECT_EQ(At32(elements, e + 12), want[i].place);
    EXPECT_EQ(elements[e + 20], want[i].file);
    const Bytes text = Utf16(want[i].text);
    // Asserted first, because the comparison after it would otherwise read past the end of the
    // block.
    ASSERT_LE(e + At32(elements, e + 4) + text.size(), elements.size());
    EXPECT_TRUE(std::equal(text.begin(), text.end(), elements.begin() + e + At32(elements, e + 4)));
    // The type name begins right after the text's terminator, so for "Titel" the two offsets
    // differ by 12.
    EXPECT_EQ(At32(elements, e + 16), At32(elements, e + 4) + text.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&elements[e + At32(elements, e + 16)])), songType);
  }

  // The first file element names the file formats; all file elements are
  // in the file list, also the one without a value.
  EXPECT_EQ(Format(data, GetFileNameWFormat()), Utf16(u"C:\\Musik\\a.mp3"));
  const Bytes ansi = Format(data, GetFileNameFormat());
  EXPECT_EQ(std::string(ansi.begin(), ansi.end()), std::string("C:\\Musik\\a.mp3") + '\0');
  // The path reader wants a memory handle, so the copied bytes are put into a block again, which
  // is freed below.
  HGLOBAL drop = Block(Format(data, CF_HDROP));
  EXPECT_EQ(sonvera::win32::user::DropFilesPaths(drop), (std::vector<std::wstring>{L"C:\\Musik\\a.mp3", L"C:\\b.mp3"}));
  GlobalFree(drop);
  // The effect format appears only once an effect has been set.
  EXPECT_TRUE(Format(data, GetPreferredDropEffectFormat()).empty());

  // Caching again replaces the formats.
  s->SetPreferredDropEffect(2);
  s->CacheFormats();
  // The effect is a 32-bit number, low byte first. The unchanged size of the element block in the
  // next check shows that the elements were not added a second time.
  EXPECT_EQ(Format(data, GetPreferredDropEffectFormat()), (Bytes{2, 0, 0, 0}));
  EXPECT_EQ(Format(data, GetOvDataElementFormat()).size(), expected);
  s->ExternalRelease();
}

TEST_F(OvDragDropTest, ASourceWithoutElementsOffersNoFileFormats) {
  // The cast gives the null pointer a provider type. The source description is still offered
  // without a provider.
  auto* s = new COvDataSource(static_cast<FakeList*>(nullptr), L"");
  s->CacheFormats();
  IDataObject* data = s->GetInterface();
  // An empty list is still a valid record: a count of 0 and nothing after it.
  EXPECT_EQ(Format(data, GetOvDataElementFormat()), (Bytes{0, 0, 0, 0}));
  EXPECT_FALSE(Format(data, GetOvSourceDescFormat()).empty());
  for (UINT f : {UINT(CF_HDROP), GetFileNameWFormat(), GetFileNameFormat()})
    EXPECT_TRUE(Format(data, f).empty()) << f;
  s->ExternalRelease();
}

TEST_F(OvDragDropTest, AReaderInThisProcessGetsTheLiveValuesAndTheProvider) {
  FakeList list;
  COvDataSource* s = ThreeElements(&list);
  s->CacheFormats();
  auto* reader = new COvDataObject(s->GetInterface());
  // This reader lives by its reference count, so the reference taken here is paired with the
  // Release at the end.
  reader->AddRef();
  EXPECT_TRUE(reader->IsFromThisProcess());
  FakeList* found = nullptr;
  EXPECT_TRUE(reader->GetSourceAs(&found));
  EXPECT_EQ(found, &list);
  OtherList* wrong = nullptr;
  // The provider is alive, but its class is not the one asked for, so the request fails instead of
  // giving a pointer of the wrong type.
  EXPECT_FALSE(reader->GetSourceAs(&wrong));
  const std::vector<COvElementPtr>& elements = reader->GetElements();
  ASSERT_EQ(elements.size(), 2u);
  // The very same object as in the source and not a copy, which is possible only within one
  // process.
  EXPECT_EQ(elements[0]->GetValueAs<Song>(), s->GetElementList()[0]->m_value);
  EXPECT_EQ(elements[0]->GetValueAs<Song>()->id, 7);
  EXPECT_EQ(elements[1]->GetValueAs<Song>()->id, 8);
  EXPECT_EQ(elements[1]->m_fileFlag, 1);
  EXPECT_EQ(elements[0]->GetValueAs<int>(), nullptr);
  EXPECT_EQ(reader->GetFilePaths(), (std::vector<std::wstring>{L"C:\\Musik\\a.mp3", L"C:\\b.mp3"}));

  // The reader keeps the source and its values alive while it uses them.
  s->ExternalRelease();
  // The source's own reference is gone at this point. The element list belongs to the reader, so
  // the reader's Release must come after the last use of it.
  EXPECT_EQ(elements[1]->GetValueAs<Song>()->id, 8);
  reader->Release();
}

TEST_F(OvDragDropTest, AProviderThatGoesIsNoLongerHandedOut) {
  auto* list = new FakeList;
  COvDataSource* s = ThreeElements(list);
  s->CacheFormats();
  // The provider goes after the records were written, so they still describe it. The source itself
  // is alive and passes the process check; only the lookup of the provider has to fail.
  delete list;
  COvDataObject reader(s->GetInterface());
  EXPECT_TRUE(reader.IsFromThisProcess());
  // Starts as a value other than null, so the check below proves that a refusal writes null.
  COvDataSourceProvider* p = reinterpret_cast<COvDataSourceProvider*>(1);
  EXPECT_FALSE(reader.GetSourceProvider(&p));
  EXPECT_EQ(p, nullptr);
  reader.Reset();
  s->ExternalRelease();
}

// Records of another copy of the program and forged ones: never a value
// pointer, never a provider.
TEST_F(OvDragDropTest, ForeignAndForgedRecordsYieldNoPointers) {
  FakeList list;
  COvDataSource* live = ThreeElements(&list);
  live->CacheFormats();
  const Bytes source = Format(live->GetInterface(), GetOvSourceDescFormat());
  const Bytes elements = Format(live->GetInterface(), GetOvDataElementFormat());

  // A token that was really given out but whose source has been released, which is harder to
  // refuse than a number that never existed.
  DWORD deadToken;
  {
    COvDataSource* gone = ThreeElements(&list);
    deadToken = gone->GetToken();
    gone->ExternalRelease();
  }
  struct Case {
    const char* name;
    uint32_t pid;
    uint32_t token;
    uint32_t fixedSize;
    // The first case changes nothing and shows that the record works, so the refusals after it
    // come from the one altered field. The class name is plain text and stays readable for a
    // foreign source; only the record with a fixed part of 27 bytes is dropped as a whole.
    bool sameProcess;
    bool className;
  };
  const uint32_t me = GetCurrentProcessId();
  const Case cases[] = {
      {"the live record itself", me, live->GetToken(), 28, true, true},
      {"another process naming a live token", me + 1, live->GetToken(), 28, false, true},
      {"our pid with a token of a source that is gone", me, deadToken, 28, false, true},
      {"our pid with a made-up token", me, live->GetToken() ^ 0x5A5A5A5Au, 28, false, true},
      {"our pid with a null token", me, 0, 28, false, true},
      {"a fixed part of 27 bytes", me, live->GetToken(), 27, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the genuine record and overwrites the process id at 4, the fixed size
    // at 12 and the token at 16; the element records stay as they are.
    Bytes forged = source;
    Put32(forged, 4, c.pid);
    Put32(forged, 16, c.token);
    Put32(forged, 12, c.fixedSize);
    COleDataSource* offer = Offer({{GetOvSourceDescFormat(), forged}, {GetOvDataElementFormat(), elements}});
    {
      // The reader sits in an inner block so that it lets go of the data before the source is
      // released.
      COvDataObject reader(offer->GetInterface());
      EXPECT_EQ(reader.IsFromThisProcess(), c.sameProcess);
      COvDataSourceProvider* p = nullptr;
      EXPECT_EQ(reader.GetSourceProvider(&p), c.sameProcess);
      EXPECT_EQ(reader.GetProviderClassName().empty(), !c.className);
      // The elements are a format of their own, so their texts, contexts and types are read in
      // every case. Only the value pointer depends on whether the source was recognised.
      const auto& got = reader.GetElements();
      ASSERT_EQ(got.size(), 2u);
      EXPECT_EQ(got[1]->m_text, L"C:\\Musik\\a.mp3");
      EXPECT_EQ(got[1]->m_context, -1);
      EXPECT_EQ(got[1]->m_fileFlag, 1);
      EXPECT_EQ(got[1]->m_typeName, typeid(Song).name());
      for (const COvElementPtr& e : got) EXPECT_EQ(e->m_value != nullptr, c.sameProcess);
    }
    offer->ExternalRelease();
  }

  // A live token with element places that point at the wrong element or
  // past the end: the type must match the live element, else no value.
  Bytes bent = elements;
  // The place is at offset 12 of an entry, so it lies at byte 16 for the first entry and at byte
  // 37 for the second. The source record is genuine here, which leaves the place and type check
  // alone to refuse the values.
  Put32(bent, 4 + 12, 3);      // the first entry names the element without a value
  Put32(bent, 4 + 21 + 12, 9);  // the second one a place that does not exist
  COleDataSource* offer = Offer({{GetOvSourceDescFormat(), source}, {GetOvDataElementFormat(), bent}});
  {
    COvDataObject reader(offer->GetInterface());
    ASSERT_EQ(reader.GetElements().size(), 2u);
    for (const COvElementPtr& e : reader.GetElements()) EXPECT_EQ(e->m_value, nullptr);
  }
  offer->ExternalRelease();
  live->ExternalRelease();
}

TEST_F(OvDragDropTest, MalformedElementRecordsAreReadWithinTheirBlock) {
  struct Case {
    const char* name;
    Bytes block;
    size_t count;
  };
  // One good entry: text "A" at 25, type "T" at 29.
  Bytes good = {1, 0, 0, 0, 21, 0, 0, 0, 21, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 25, 0, 0, 0, 1, 'A', 0, 0, 0, 'T', 0};
  Bytes small = good;
  small[4] = 20;  // entry size 20: skipped
  Bytes count = good;
  // 200 entries of 21 bytes would need 4204 bytes with the count. The good first entry is not used
  // either; the whole list is refused.
  count[0] = 200;  // more entries than the block holds
  Bytes outside = good;
  // The low byte of the text offset: 4 + 200 = 204 lies outside the 31 bytes.
  outside[8] = 200;  // text offset past the end
  Bytes open = good;
  // Now the block ends with 'T', so looking for the zero byte would run out of the block.
  open.pop_back();  // type name without its end
  const Case cases[] = {{"good", good, 1}, {"size 20", small, 0}, {"count", count, 0},
                        {"text outside", outside, 0}, {"no end", open, 0}, {"short", Bytes{1, 0}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    COleDataSource* offer = Offer({{GetOvDataElementFormat(), c.block}});
    {
      COvDataObject reader(offer->GetInterface());
      ASSERT_EQ(reader.GetElements().size(), c.count);
      if (c.count) {
        EXPECT_EQ(reader.GetElements()[0]->m_text, L"A");
        EXPECT_EQ(reader.GetElements()[0]->m_typeName, "T");
        // No source record is offered, so there is no live element to take a value from.
        EXPECT_EQ(reader.GetElements()[0]->m_value, nullptr);
        EXPECT_EQ(reader.GetElements()[0]->m_fileFlag, 1);
      }
    }
    offer->ExternalRelease();
  }
}

TEST_F(OvDragDropTest, AShellDragGivesPathsWithFoldersMarked) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "dnd folder";
  // The folder has to exist on disk, because a path in a drop list does not say by itself that it
  // names a folder.
  std::filesystem::create_directories(dir);
  const std::wstring folder = sonvera::win32::HostToMappedPath(dir.string());
  // Makes sure that the backslash in the expected path was added by the reader and was not there
  // before.
  ASSERT_NE(folder.back(), L'\\');
  COleDataSource* offer = new COleDataSource;
  offer->CacheGlobalData(CF_HDROP, sonvera::win32::user::MakeDropFiles({folder, L"C:\\song.mp3"}));
  {
    COvDataObject reader(offer->GetInterface());
    EXPECT_EQ(reader.GetFilePaths(), (std::vector<std::wstring>{folder + L"\\", L"C:\\song.mp3"}));
    // A drag with nothing but a file list gives empty answers for the program's own formats, and
    // no bitmap.
    EXPECT_TRUE(reader.GetElements().empty());
    EXPECT_FALSE(reader.IsFromThisProcess());
    EXPECT_EQ(reader.GetPreferredDropEffect(), 0u);
    EXPECT_FALSE(reader.HasBitmap());
    EXPECT_EQ(reader.GetBitmapInfo(), nullptr);
  }
  offer->ExternalRelease();
  std::filesystem::remove_all(dir);

  // Without a file list the single names are taken.
  offer = Offer({{GetFileNameWFormat(), Utf16(u"C:\\x\u00e4.mp3")}});
  {
    COvDataObject reader(offer->GetInterface());
    EXPECT_EQ(reader.GetFilePaths(), (std::vector<std::wstring>{L"C:\\x\u00e4.mp3"}));
  }
  offer->ExternalRelease();
  // The single-byte name goes through the ANSI code page, where 0xE4 becomes U+00E4.
  offer = Offer({{GetFileNameFormat(), Bytes{'C', ':', '\\', 'y', 0xE4, 0}}});
  {
    COvDataObject reader(offer->GetInterface());
    EXPECT_EQ(reader.GetFilePaths(), (std::vector<std::wstring>{L"C:\\y\u00e4"}));
  }
  offer->ExternalRelease();
}

// The stated size and the real number of pixel bytes are separate arguments, so a header can
// promise more or less than the block holds. No palette is written, whatever the depth.
Bytes Bitmap(LONG width, LONG height, WORD bits, DWORD sizeImage, size_t pixelBytes) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = bits;
  h.biCompression = BI_RGB;
  h.biSizeImage = sizeImage;
  Bytes b(sizeof h + pixelBytes, 0x11);
  std::memcpy(b.data(), &h, sizeof h);
  return b;
}

TEST_F(OvDragDropTest, BitmapsAreTakenOnlyWhenTheirSizesFitTheData) {
  struct Case {
    const char* name;
    Bytes block;
    bool taken;
    DWORD sizeImage;
  };
  // The size field claims 40 bytes of header while the whole block has 30.
  Bytes shortHeader(30, 0);
  shortHeader[0] = 40;
  // Rows are padded to 4 bytes: 3 pixels of 24 bits are 9 bytes, stored as 12, and two rows make
  // 24. A negative height counts by its absolute value. 100 by 100 needs 30000 bytes, so neither
  // 64 bytes of pixels nor a stated 16 will do. The huge case would overflow a 32-bit product, and
  // 8 bits without a stated colour count needs a palette of 1024 bytes.
  const Case cases[] = {
      {"size 0 is computed", Bitmap(3, 2, 24, 0, 24), true, 24},  // rows of 12 bytes
      {"top-down", Bitmap(3, -2, 24, 0, 24), true, 24},
      {"stated size that fits", Bitmap(1, 1, 32, 4, 4), true, 4},
      {"stated size beyond the data", Bitmap(1, 1, 32, 1000, 4), false, 0},
      {"pixels missing for the computed size", Bitmap(100, 100, 24, 0, 64), false, 0},
      {"stated size below the pixel rows", Bitmap(100, 100, 24, 16, 16), false, 0},
      {"huge width", Bitmap(0x7FFFFFFF, 0x7FFFFFFF, 32, 0, 16), false, 0},
      {"no width", Bitmap(0, 1, 24, 0, 16), false, 0},
      {"odd depth", Bitmap(1, 1, 7, 0, 16), false, 0},
      {"palette beyond the data", Bitmap(1, 1, 8, 0, 4), false, 0},
      {"header cut short", shortHeader, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    COleDataSource* offer = Offer({{CF_BITMAP, c.block}});
    {
      COvDataObject reader(offer->GetInterface());
      // Tells only that the format is offered, so it holds for the refused blocks as well.
      EXPECT_TRUE(reader.HasBitmap());
      const BYTE* info = reader.GetBitmapInfo();
      EXPECT_EQ(info != nullptr, c.taken);
      if (info) {
        BITMAPINFOHEADER h;
        // Copied out, since a byte pointer gives no promise of the header's alignment.
        std::memcpy(&h, info, sizeof h);
        // A stated size of 0 has been replaced by the computed one, so users of the header need
        // not work it out again.
        EXPECT_EQ(h.biSizeImage, c.sizeImage);
        EXPECT_EQ(reader.GetBitmapSize(), c.block.size());
      }
      EXPECT_EQ(reader.GetBitmapInfo(), info);  // made once
    }
    offer->ExternalRelease();
  }
}

TEST_F(OvDragDropTest, ClipboardRoundTripAndTheProviderTakesItsDataAlong) {
  auto* list = new FakeList;
  COvDataSource* s = ThreeElements(list);
  s->SetPreferredDropEffect(2);
  // The call returns the provider whose data is now on the clipboard, the same one that
  // GetCurrentClipboardSource reports.
  EXPECT_EQ(s->CopyToClipboard(), list);
  s->ExternalRelease();  // the clipboard keeps it
  EXPECT_EQ(GetCurrentClipboardSource(), list);

  COvDataObject reader;
  ASSERT_TRUE(reader.ReadClipboard());
  EXPECT_TRUE(reader.IsFromThisProcess());
  FakeList* found = nullptr;
  EXPECT_TRUE(reader.GetSourceAs(&found));
  EXPECT_EQ(found, list);
  ASSERT_EQ(reader.GetElements().size(), 2u);
  EXPECT_EQ(reader.GetElements()[0]->GetValueAs<Song>()->id, 7);
  EXPECT_EQ(reader.GetFilePaths(), (std::vector<std::wstring>{L"C:\\Musik\\a.mp3", L"C:\\b.mp3"}));
  EXPECT_EQ(reader.GetPreferredDropEffect(), 2u);
  // Lets go of the clipboard data first, so that the reader holds nothing when the provider is
  // deleted.
  reader.Reset();

  // The provider's end also clears the clipboard, because the data there refers to a provider that
  // no longer exists.
  delete list;
  EXPECT_EQ(GetCurrentClipboardSource(), nullptr);
  EXPECT_EQ(CountClipboardFormats(), 0);
  EXPECT_FALSE(reader.ReadClipboard());
}

TEST_F(OvDragDropTest, AReplacedClipboardIsNotEmptiedByTheFormerProvider) {
  auto* list = new FakeList;
  COvDataSource* s = ThreeElements(list);
  s->CopyToClipboard();
  s->ExternalRelease();
  ASSERT_EQ(GetCurrentClipboardSource(), list);
  // Someone else copies: the clipboard lets our source go, and with it the
  // record of whose data is there.
  ASSERT_TRUE(sonvera::win32::user::SetClipboardText(nullptr, L"fremd"));
  // The change of owner is announced to the former one by a window message, so the queue is
  // emptied before the record is checked.
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  EXPECT_EQ(GetCurrentClipboardSource(), nullptr);
  // The provider is no longer recorded as the clipboard's source, so its end must leave the other
  // text alone.
  delete list;
  EXPECT_EQ(sonvera::win32::user::ClipboardText(nullptr), L"fremd");
}

// Writes each call into one string, so a single comparison checks the order, the number and the
// points of the calls. An enterEffect of 0 makes the target refuse the drag.
class Target : public COvDropTarget {
 public:
  void OnDrop(COvDataObject* data, POINT* pt) override {
    log += "drop(" + std::to_string(pt->x) + "," + std::to_string(pt->y) + ")";
    dropped = data;
  }
  HRESULT OnDragEnter(DWORD, COvDataObject*, DWORD* effect) override {
    log += "enter";
    *effect = enterEffect;
    return enterEffect ? S_OK : E_FAIL;
  }
  HRESULT OnDragOver(DWORD keys, LONG x, LONG y, DWORD* effect, COvDataObject* data) override {
    log += "over(" + std::to_string(x) + "," + std::to_string(y) + ")";
    // The base decides on the effect; the override only adds the log entry.
    return COvDropTarget::OnDragOver(keys, x, y, effect, data);
  }
  void OnDragLeave() override { log += "leave"; }
  void OnDropDone(COvDataObject*, POINT* pt) override {
    log += "done(" + std::to_string(pt->x) + "," + std::to_string(pt->y) + ")";
  }
  std::string log;
  DWORD enterEffect = DROPEFFECT_COPY;
  COvDataObject* dropped = nullptr;
};

HWND MakeWindow() {
  // The static runs the registration on the first call only, since registering the same class name
  // again would fail.
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"SonveraDndTestWindow";
    return RegisterClassExW(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  return CreateWindowExW(0, L"SonveraDndTestWindow", L"", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                         nullptr);
}

TEST_F(OvDragDropTest, TheDropTargetReportsMovesOnceAndNeverAMove) {
  HWND w = MakeWindow();
  ASSERT_NE(w, nullptr);
  // Held by pointer so that the owner can be destroyed in the middle of the test, while the
  // reference taken below keeps the inner target alive.
  auto target = std::make_unique<Target>();
  ASSERT_EQ(target->Register(w), S_OK);
  IDropTarget* t = target->GetDropTargetInterface();
  ASSERT_NE(t, nullptr);
  t->AddRef();
  // Starts as a value other than null, because a refused QueryInterface has to clear the pointer.
  void* out = &out;
  EXPECT_EQ(t->QueryInterface(IID_IStream, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);

  COleDataSource* offer = Offer({{CF_HDROP, {}}});
  IDataObject* data = offer->GetInterface();
  // No valid answer equals 99, so a call that leaves the effect untouched would be noticed.
  DWORD effect = 99;
  EXPECT_EQ(t->DragEnter(nullptr, 0, POINTL{1, 1}, &effect), E_INVALIDARG);
  EXPECT_EQ(t->DragOver(0, POINTL{1, 1}, nullptr), E_INVALIDARG);
  EXPECT_EQ(t->DragOver(0, POINTL{1, 1}, &effect), E_FAIL);  // no drag yet
  EXPECT_EQ(t->DragEnter(data, 0, POINTL{1, 1}, &effect), S_OK);
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  EXPECT_EQ(t->DragOver(0, POINTL{5, 6}, &effect), S_OK);
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  effect = 99;
  // The point is the same as before, so OnDragOver is not called again, and the caller gets the
  // effect remembered from the last move.
  EXPECT_EQ(t->DragOver(MK_CONTROL, POINTL{5, 6}, &effect), S_OK);  // only a key changed
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  EXPECT_EQ(t->DragOver(0, POINTL{7, 8}, &effect), S_OK);
  effect = DROPEFFECT_MOVE;
  EXPECT_EQ(t->Drop(data, 0, POINTL{9, 9}, &effect), S_OK);
  // A source that is told "move" would delete its originals, so the target reports none even
  // though the data was taken.
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  // Only one entry for 5,6 in spite of two calls there. The drop came in at 9,9 but is passed on
  // with 7,8, the last point that OnDragOver was given.
  EXPECT_EQ(target->log, "enterover(5,6)over(7,8)drop(7,8)done(7,8)");
  EXPECT_NE(target->dropped, nullptr);

  // A refused enter gives no effect; the leave resets the drag.
  target->log.clear();
  target->enterEffect = 0;
  effect = 99;
  EXPECT_EQ(t->DragEnter(data, 0, POINTL{1, 1}, &effect), E_FAIL);
  EXPECT_EQ(effect, 0u);
  EXPECT_EQ(t->DragLeave(), S_OK);
  // The leave has ended the drag, so a move without a new enter is refused and not logged.
  EXPECT_EQ(t->DragOver(0, POINTL{2, 2}, &effect), E_FAIL);
  EXPECT_EQ(target->log, "enterleave");

  // Once the owner is gone the inner target answers E_FAIL.
  target.reset();
  // The inner target is still referenced by OLE and by this test, so it must not reach for its
  // destroyed owner.
  EXPECT_EQ(t->DragEnter(data, 0, POINTL{1, 1}, &effect), E_FAIL);
  EXPECT_EQ(t->DragOver(0, POINTL{1, 1}, &effect), E_FAIL);
  EXPECT_EQ(t->DragLeave(), E_FAIL);
  EXPECT_EQ(t->Drop(data, 0, POINTL{1, 1}, &effect), E_FAIL);
  RevokeDragDrop(w);
  t->Release();
  offer->ExternalRelease();
  DestroyWindow(w);
}

// Plays a script of input, one step each time the loop asks.
class ScriptedDropSource : public COleDropSource {
 public:
  std::vector<std::function<void()>> steps;
  // The button state is judged before a step runs, so the step that lets the button go still
  // answers S_OK, and the next query turns it into the drop.
  SCODE QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    if (!(keys & MK_LBUTTON)) return DRAGDROP_S_DROP;
    // The index moves on before the step is run, so a query from inside the step would get the
    // next one. After the last step the drag simply goes on.
    if (next < steps.size()) steps[next++]();
    return S_OK;
  }
  size_t next = 0;
};

// Reads everything while the drop is being handled and keeps copies, so the checks after the drag
// do not need the data object any more.
class ElementTarget : public Target {
 public:
  void OnDrop(COvDataObject* data, POINT* pt) override {
    Target::OnDrop(data, pt);
    FakeList* list = nullptr;
    fromList = data->GetSourceAs(&list) ? list : nullptr;
    for (const COvElementPtr& e : data->GetElements())
      ids.push_back(e->GetValueAs<Song>() ? e->GetValueAs<Song>()->id : -1);
    paths = data->GetFilePaths();
  }
  FakeList* fromList = nullptr;
  std::vector<int> ids;
  std::vector<std::wstring> paths;
};

TEST_F(OvDragDropTest, ADragBetweenWindowsCarriesTheLiveElements) {
  namespace hl = sonvera::win32::user::headless;
  // A class must be registered before CreateWindowExW can use it; the window itself is not needed.
  DestroyWindow(MakeWindow());  // registers the class
  // This window covers x from 0 to 200 and the second one x from 300 to 500, so the scripted move
  // from 100 to 400 leaves the one and enters the other.
  HWND a = CreateWindowExW(0, L"SonveraDndTestWindow", L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                      nullptr, nullptr);
  HWND b = CreateWindowExW(0, L"SonveraDndTestWindow", L"", WS_POPUP | WS_VISIBLE, 300, 0, 200, 200, nullptr,
                           nullptr, nullptr, nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  SetActiveWindow(a);
  SetFocus(a);
  ElementTarget target;
  ASSERT_EQ(target.Register(b), S_OK);

  FakeList list;
  COvDataSource* s = ThreeElements(&list);
  hl::MouseMove(100, 100);
  // The button has to be down before the drag starts, or the first query would already be a drop.
  // The loop below lets the windows handle this input first.
  hl::MouseButton(VK_LBUTTON, true, 100, 100);
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  ScriptedDropSource source;
  // The first move enters the second window, the next one gives the drag-over point, and the
  // release there makes the drop.
  source.steps = {[] { hl::MouseMove(400, 100); }, [] { hl::MouseMove(410, 120); },
                  [] { hl::MouseButton(VK_LBUTTON, false, 410, 120); }};
  // The result is none although the drop was accepted, since the target never reports an effect to
  // the source.
  EXPECT_EQ(s->StartDrag(DROPEFFECT_COPY | DROPEFFECT_MOVE, nullptr, &source), DROPEFFECT_NONE);
  // The enter point is not passed on; the drop has the last drag-over point.
  EXPECT_EQ(target.log, "enterover(410,120)drop(410,120)done(410,120)");
  EXPECT_EQ(target.fromList, &list);
  // The element without a value is missing here but has its path in the list below.
  EXPECT_EQ(target.ids, (std::vector<int>{7, 8}));
  EXPECT_EQ(target.paths, (std::vector<std::wstring>{L"C:\\Musik\\a.mp3", L"C:\\b.mp3"}));
  s->ExternalRelease();
  // Taken back while the window still exists, since the registration is tied to its handle.
  target.Revoke(b);
  DestroyWindow(a);
  DestroyWindow(b);
}

}  // namespace
