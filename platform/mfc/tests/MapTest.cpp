// CMap and the named maps: lookup, removal, and the iteration order MFC's
// hashing gives (buckets ascending, newest first within a bucket); the typed
// pointer wrappers.

#include "platform/mfc/Map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/Afx.h"

namespace {

// Builds small maps and checks the order in which their entries come back, not only what they
// hold. The hash test pins the exact values, and the order tests then take each value modulo the
// bucket count, so a change in HashKey shows up in both. Keys walks a map as MFC callers do:
// GetStartPosition yields null for an empty map, and GetNextAssoc returns one pair and advances
// the position until it is null. The last test puts the same container behaviour behind typed
// pointer wrappers.
std::vector<std::wstring> Keys(const CMapStringToString& map) {
  std::vector<std::wstring> keys;
  CString key, value;
  for (POSITION pos = map.GetStartPosition(); pos;) {
    map.GetNextAssoc(pos, key, value);
    keys.push_back(key.GetString());
  }
  return keys;
}

// The string hash starts at 0 and multiplies by 33 before adding each character: "ab" is 97 * 33 +
// 98 = 3299, and "abc" is 3299 * 33 + 99 = 108966.
TEST(MfcMap, StringHashIsMfcs) {
  EXPECT_EQ(HashKey<LPCWSTR>(L""), 0u);
  EXPECT_EQ(HashKey<LPCWSTR>(L"a"), 97u);
  EXPECT_EQ(HashKey<LPCWSTR>(L"ab"), 97u * 33 + 98);
  EXPECT_EQ(HashKey<LPCWSTR>(L"abc"), (97u * 33 + 98) * 33 + 99);
  EXPECT_EQ(HashKey<LPCSTR>("abc"), HashKey<LPCWSTR>(L"abc"));
  // Narrow characters are signed as MSVC's char: 0xE4 counts as -28.
  EXPECT_EQ(HashKey<LPCSTR>("\xe4"), static_cast<UINT>(-28));
  // The wide form of the same letter is the unsigned code unit 0xE4, so narrow and wide hashes
  // agree for ASCII but not here.
  EXPECT_EQ(HashKey<LPCWSTR>(L"\u00e4"), 0xE4u);
  // Beyond the BMP Windows hashes the two surrogates.
  EXPECT_EQ(HashKey<LPCWSTR>(L"\U0001F600"), 0xD83Du * 33 + 0xDE00u);
  // Integer and pointer keys drop their low four bits: 0x120 becomes 0x12, so keys differing only
  // in those bits share a bucket.
  EXPECT_EQ(HashKey<WORD>(0x120), 0x12u);
  EXPECT_EQ(HashKey<void*>(reinterpret_cast<void*>(0x1230)), 0x123u);
}

TEST(MfcMap, IterationOrderFollowsBuckets) {
  struct Case {
    UINT hashSize;  // 0: the default 17
    std::vector<const wchar_t*> inserted;
    std::vector<std::wstring> order;
  };
  // With 17 buckets: "ab" -> 3299 % 17 = 1, "a" -> 12, "r" -> 114 % 17 = 12, "b" -> 13.
  // With 7: "b" -> 0, "ab" -> 2, "r" -> 2, "a" -> 6.
  const Case cases[] = {
      {0, {L"a", L"b", L"r", L"ab"}, {L"ab", L"r", L"a", L"b"}},
      {0, {L"r", L"a", L"b", L"ab"}, {L"ab", L"a", L"r", L"b"}},
      {7, {L"a", L"b", L"r", L"ab"}, {L"b", L"ab", L"r", L"a"}},
      {0, {}, {}},
  };
  for (const auto& c : cases) {
    CMapStringToString map;
    // The size has to be set before the first insert, because a filled map refuses it.
    if (c.hashSize) map.InitHashTable(c.hashSize);
    for (const wchar_t* key : c.inserted) map.SetAt(key, L"v");
    EXPECT_EQ(Keys(map), c.order);
  }
  // Replacing a value keeps the entry where it was.
  CMapStringToString map;
  // "a" and "r" share bucket 12 and "r" went in last, so it comes first. Were the later assignment
  // to "a" to relink the entry, the order would turn into a, r, b.
  for (const wchar_t* key : {L"a", L"b", L"r"}) map[key] = key;
  map[L"a"] = L"neu";
  EXPECT_EQ(Keys(map), (std::vector<std::wstring>{L"r", L"a", L"b"}));
  EXPECT_EQ(map.GetCount(), 3);
}

TEST(MfcMap, LookupRemoveAndRemoveAll) {
  CMapStringToString map;
  CString value(L"unchanged");
  // A failed lookup must leave the output argument alone, so a caller may preset a default.
  EXPECT_FALSE(map.Lookup(L"x", value));
  EXPECT_TRUE(value == L"unchanged");
  EXPECT_EQ(map.GetStartPosition(), nullptr);
  map.SetAt(L"Titel", L"Lied");
  map.SetAt(L"Album", L"Platte");
  EXPECT_TRUE(map.Lookup(L"Titel", value));
  EXPECT_TRUE(value == L"Lied");
  EXPECT_FALSE(map.Lookup(L"titel", value));  // case matters
  // LookupKey hands out a pointer to the key held in the map, which is good only while that entry
  // exists.
  LPCWSTR stored = nullptr;
  EXPECT_TRUE(map.LookupKey(L"Album", stored));
  EXPECT_STREQ(stored, L"Album");
  EXPECT_TRUE(map.RemoveKey(L"Titel"));
  EXPECT_FALSE(map.RemoveKey(L"Titel"));
  EXPECT_EQ(map.GetCount(), 1);
  map.RemoveAll();
  EXPECT_TRUE(map.IsEmpty());
  EXPECT_EQ(map.GetStartPosition(), nullptr);
  map.InitHashTable(31);  // allowed again once empty
  EXPECT_EQ(map.GetHashTableSize(), 31u);
  map.SetAt(L"k", L"v");
  // Resizing a map that holds entries throws a pointer, as MFC exceptions do, and the catcher
  // releases it with Delete.
  bool threw = false;
  try {
    map.InitHashTable(17);
  } catch (CInvalidArgException* e) {
    e->Delete();
    threw = true;
  }
  EXPECT_TRUE(threw);
}

TEST(MfcMap, WordAndPointerKeys) {
  CMapWordToPtr map;
  int a = 0, b = 0, c = 0;
  // 0x10 -> bucket 1, 0x20 -> 2, 0x120 -> 18 % 17 = 1.
  map.SetAt(0x10, &a);
  map.SetAt(0x20, &b);
  map.SetAt(0x120, &c);
  std::vector<WORD> keys;
  WORD key;
  void* value;
  for (POSITION pos = map.GetStartPosition(); pos;) {
    map.GetNextAssoc(pos, key, value);
    keys.push_back(key);
  }
  EXPECT_EQ(keys, (std::vector<WORD>{0x120, 0x10, 0x20}));
  EXPECT_TRUE(map.Lookup(0x20, value));
  EXPECT_EQ(value, &b);
  // Values are stored as CString but passed in as LPCWSTR, and a negative key must find its entry
  // like any other.
  CMap<int, int, CString, LPCWSTR> generic;
  generic[-1] = L"minus";
  generic[5] = L"five";
  CString text;
  EXPECT_TRUE(generic.Lookup(-1, text));
  EXPECT_TRUE(text == L"minus");
}

struct Item {
  int id;
};

TEST(MfcTypedPtr, ArraysListsAndMapsOfTypedPointers) {
  Item one{1}, two{2}, three{3};
  CTypedPtrArray<CPtrArray, Item*> array;
  array.Add(&one);
  array.Add(&two);
  array.InsertAt(0, &three);
  EXPECT_EQ(array[0]->id, 3);
  // The array holds three, one, two at this point; assigning through the index replaces one and
  // moves nothing.
  array[1] = &two;
  EXPECT_EQ(array.GetAt(1)->id, 2);

  CTypedPtrList<CPtrList, Item*> list;
  list.AddTail(&one);
  list.AddTail(&two);
  list.AddHead(&three);
  std::vector<int> ids;
  // GetNext returns the element at the position and then advances it, so the loop needs no step of
  // its own.
  for (POSITION pos = list.GetHeadPosition(); pos;) ids.push_back(list.GetNext(pos)->id);
  EXPECT_EQ(ids, (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(list.RemoveTail()->id, 2);

  CTypedPtrMap<CMapStringToPtr, CString, Item*> map;
  map.SetAt(L"eins", &one);
  map[L"zwei"] = &two;
  Item* found = nullptr;
  EXPECT_TRUE(map.Lookup(L"zwei", found));
  EXPECT_EQ(found, &two);
  CString key;
  int seen = 0;
  // Just the number of pairs is checked, since the order depends on the string hashes.
  for (POSITION pos = map.GetStartPosition(); pos; ++seen) map.GetNextAssoc(pos, key, found);
  EXPECT_EQ(seen, 2);
}

}  // namespace
