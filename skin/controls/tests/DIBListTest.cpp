/*
 * Checks two ways of sharing a loaded resource: a library handle that is loaded once into a slot,
 * and a list that hands out one bitmap per path and counts its users. The library test registers a
 * module inside the process, so no real DLL is needed, while the bitmap tests write their own
 * files into a fresh folder. Each successful GetBitmap adds a reference that ReleaseBitmap takes
 * back, and an entry leaves the list at zero unless it was first loaded with the keep flag.
 */
#include "skin/controls/DIBList.h"

#include <gtest/gtest.h>

#include "platform/win32/process/Modules.h"
#include "skin/drawing/tests/SkinFixtureFiles.h"

namespace {

int Answer() { return 42; }

TEST(LibraryHandle, LoadsOnceAndFindsExports) {
  // Static storage keeps the table alive after the test returns, so a registration that still
  // refers to it stays valid.
  static const sonvera::win32::BuiltinExport kExports[] = {{"Answer", reinterpret_cast<FARPROC>(&Answer)}};
  sonvera::win32::RegisterBuiltinModule(L"looks_test_module.dll", kExports, 1);
  {
    COVDLL dll(L"looks_test_module.dll");
    ASSERT_NE(dll.GetHandle(), nullptr);
    FARPROC proc = dll.GetProc("Answer");
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(reinterpret_cast<int (*)()>(proc)(), 42);
    EXPECT_EQ(dll.GetProc("Missing"), nullptr);
    EXPECT_EQ(dll.GetProc(nullptr), nullptr);
  }
  COVDLL missing(L"no_such_library_here.dll");
  EXPECT_EQ(missing.GetHandle(), nullptr);
  EXPECT_EQ(missing.GetProc("Answer"), nullptr);

  HINSTANCE slot = nullptr;
  EXPECT_FALSE(LoadLibraryOnce(nullptr, L"looks_test_module.dll"));
  EXPECT_FALSE(LoadLibraryOnce(&slot, nullptr));
  EXPECT_TRUE(LoadLibraryOnce(&slot, L"looks_test_module.dll"));
  HINSTANCE first = slot;
  // A filled slot succeeds whatever the name is, so a library that does not exist still gives TRUE
  // here.
  EXPECT_TRUE(LoadLibraryOnce(&slot, L"no_such_library_here.dll"));  // already holds one
  EXPECT_EQ(slot, first);
  EXPECT_FALSE(FreeLibraryOnce(nullptr));
  EXPECT_TRUE(FreeLibraryOnce(&slot));
  EXPECT_EQ(slot, nullptr);
  // Freeing an empty slot succeeds; only a null slot address is refused.
  EXPECT_TRUE(FreeLibraryOnce(&slot));
  // The slot is empty again, so the name is really looked up this time and the load fails.
  EXPECT_FALSE(LoadLibraryOnce(&slot, L"no_such_library_here.dll"));
}

class BitmapList : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = skintest::FreshFolder("diblist");
    // 100 x 50 at 24 bits: 15 000 pixel bytes (rows of 300 bytes need no padding).
    std::string bmp = "BM";
    // BMP fields are stored low byte first: the file size 15054 (0x3ACE) becomes CE 3A 00 00.
    auto u16 = [&](unsigned v) { bmp += char(v & 0xFF), bmp += char((v >> 8) & 0xFF); };
    auto u32 = [&](unsigned v) { u16(v & 0xFFFF), u16(v >> 16); };
    // The 14-byte file header and the 40-byte info header make 54 bytes, which is also the offset
    // of the pixels.
    u32(54 + 15000), u32(0), u32(54), u32(40), u32(100), u32(50), u16(1), u16(24), u32(0), u32(15000);
    u32(2835), u32(2835), u32(0), u32(0);
    bmp.append(15000, '\x40');
    skintest::WriteFile(folder_ + "/big.bmp", bmp);
    skintest::WriteFile(folder_ + "/a.bmp", "");
    skintest::WriteFile(folder_ + "/tiny.bmp", skintest::TinyBmp());
    skintest::WriteFile(folder_ + "/Tiny.bmp", skintest::TinyBmp());
  }
  std::wstring Path(const std::string& name) { return skintest::Win(folder_ + "/" + name); }
  std::string folder_;
};

TEST_F(BitmapList, SharesByCountAndKeepsTheByteTotal) {
  COV_DIBList list;
  const std::wstring big = Path("big.bmp");
  COV_DIB* a = list.GetBitmap(big.c_str(), false);
  ASSERT_NE(a, nullptr);
  const int bytes = COV_DIBList::BitmapBytes(a);
  // 100 * 50 * 24 / 8 = 15000 pixel bytes plus 40 for the header.
  EXPECT_EQ(bytes, 15040);
  EXPECT_EQ(list.GetByteTotal(), bytes);
  COV_DIB* b = list.GetBitmap(big.c_str(), true);  // the keep flag of the entry stays false
  EXPECT_EQ(a, b);
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.FindByName(big.c_str())->references, 2);
  EXPECT_FALSE(list.FindByName(big.c_str())->keep);
  // Releasing clears the caller's pointer, but b still holds the second reference, so the bitmap
  // and the byte total stay.
  EXPECT_TRUE(list.ReleaseBitmap(&a));
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b->GetWidth(), 100);  // still valid
  EXPECT_EQ(list.GetByteTotal(), bytes);
  EXPECT_TRUE(list.ReleaseBitmap(&b));
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetByteTotal(), 0);
}

TEST_F(BitmapList, NamesAreCaseSensitiveAndFailuresLeaveNoEntry) {
  COV_DIBList list;
  COV_DIB* lower = list.GetBitmap(Path("tiny.bmp").c_str(), false);
  COV_DIB* upper = list.GetBitmap(Path("Tiny.bmp").c_str(), false);
  ASSERT_NE(lower, nullptr);
  ASSERT_NE(upper, nullptr);
  EXPECT_NE(lower, upper);
  EXPECT_EQ(list.GetCount(), 2);
  // Row padding is not counted: two 24-bit pixels give 6 bytes, plus 40 makes 46 per entry and 92
  // together.
  EXPECT_EQ(list.GetByteTotal(), 2 * (1 * 24 * 2 / 8 + 40));
  int index = -1;
  EXPECT_EQ(list.FindByName(Path("TINY.bmp").c_str(), &index), nullptr);
  // A failed search sets the index to the entry count, one past the last entry.
  EXPECT_EQ(index, 2);
  EXPECT_EQ(list.FindByBitmap(upper, &index)->bitmap, upper);
  EXPECT_EQ(index, 1);

  EXPECT_EQ(list.GetBitmap(Path("a.bmp").c_str(), false), nullptr);  // empty file
  EXPECT_EQ(list.GetBitmap(Path("none.bmp").c_str(), false), nullptr);
  EXPECT_EQ(list.GetBitmap(nullptr, false), nullptr);
  EXPECT_EQ(list.GetBitmap(std::wstring(300, L'x').c_str(), false), nullptr);
  EXPECT_EQ(list.GetCount(), 2);

  // A bitmap the list did not hand out is refused, and the caller's pointer is left as it was.
  COV_DIB stranger;
  COV_DIB* strangerPtr = &stranger;
  EXPECT_FALSE(list.ReleaseBitmap(&strangerPtr));
  EXPECT_EQ(strangerPtr, &stranger);
  COV_DIB* none = nullptr;
  EXPECT_FALSE(list.ReleaseBitmap(&none));
  EXPECT_FALSE(list.ReleaseBitmap(nullptr));
}

TEST_F(BitmapList, KeptEntriesSurviveACountOfZero) {
  COV_DIBList list;
  COV_DIB* kept = list.GetBitmap(Path("tiny.bmp").c_str(), true);
  ASSERT_NE(kept, nullptr);
  // The release goes through a copy because it clears the pointer it is given, and kept is needed
  // for the comparison below.
  COV_DIB* copy = kept;
  EXPECT_TRUE(list.ReleaseBitmap(&copy));
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.FindByName(Path("tiny.bmp").c_str())->references, 0);
  EXPECT_EQ(list.GetBitmap(Path("tiny.bmp").c_str(), false), kept);
  EXPECT_EQ(list.FindByName(Path("tiny.bmp").c_str())->references, 1);
  // This removes the entry even though it is marked to be kept and has one reference left.
  list.RemoveAll();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetByteTotal(), 0);
  list.RemoveAt(5);  // outside: nothing
}

}  // namespace
