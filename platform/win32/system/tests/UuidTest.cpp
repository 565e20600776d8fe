/*
 * Checks GUID text conversion, comparison and creation, mostly against one sample value whose
 * bytes and text are written out by hand. The COM functions use the braced form of 38 characters,
 * the RPC functions the bare form of 36. The tests share only that constant, so they can run in
 * any order. Text allocated by the functions under test goes back through the release call of its
 * own family, CoTaskMemFree or RpcStringFreeW.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <set>
#include <string>

#include "platform/win32/base/Errors.h"
#include "platform/win32/system/Uuid.h"

namespace {

// {74C8F249-CBEA-4EC5-9D82-3313E0A3297C}
const GUID kSample = {0x74C8F249, 0xCBEA, 0x4EC5, {0x9D, 0x82, 0x33, 0x13, 0xE0, 0xA3, 0x29, 0x7C}};

TEST(SystemUuid, GuidLayoutInMemoryIsLittleEndianForTheFirstThreeFields) {
  BYTE bytes[16];
  std::memcpy(bytes, &kSample, 16);
  // Data1 0x74C8F249 is stored as 49 F2 C8 74, and the two 16-bit fields are swapped likewise.
  // Data4 is a byte array, so its order stays as written.
  const BYTE expected[16] = {0x49, 0xF2, 0xC8, 0x74, 0xEA, 0xCB, 0xC5, 0x4E,
                             0x9D, 0x82, 0x33, 0x13, 0xE0, 0xA3, 0x29, 0x7C};
  EXPECT_EQ(std::memcmp(bytes, expected, 16), 0);
}

TEST(SystemUuid, StringFromGuid2AndBack) {
  wchar_t text[39];
  // The count includes the terminator: 38 characters and a null make 39. A buffer of 38 is one
  // short and gives 0 instead of cut text.
  ASSERT_EQ(StringFromGUID2(kSample, text, 39), 39);
  EXPECT_STREQ(text, L"{74C8F249-CBEA-4EC5-9D82-3313E0A3297C}");
  wchar_t small[38];
  EXPECT_EQ(StringFromGUID2(kSample, small, 38), 0);

  CLSID clsid;
  ASSERT_EQ(CLSIDFromString(text, &clsid), S_OK);
  EXPECT_EQ(clsid, kSample);
  IID iid;
  ASSERT_EQ(IIDFromString(L"{74c8f249-cbea-4ec5-9d82-3313e0a3297c}", &iid), S_OK) << "either case";
  EXPECT_EQ(iid, kSample);

  LPOLESTR allocated = nullptr;
  ASSERT_EQ(StringFromCLSID(kSample, &allocated), S_OK);
  EXPECT_STREQ(allocated, text);
  CoTaskMemFree(allocated);
  ASSERT_EQ(StringFromIID(kSample, &allocated), S_OK);
  EXPECT_STREQ(allocated, text);
  CoTaskMemFree(allocated);
}

// The last three texts have the right length of 38, so a length check alone would let them
// through. The final one has a space in place of a digit, which number parsers such as wcstoul
// skip as leading white space.
TEST(SystemUuid, MalformedTextsAreRejected) {
  const wchar_t* bad[] = {
      L"",
      L"74C8F249-CBEA-4EC5-9D82-3313E0A3297C",    // braces missing
      L"{74C8F249-CBEA-4EC5-9D82-3313E0A3297C",   // closing brace missing
      L"{74C8F249-CBEA-4EC5-9D82-3313E0A3297CC}", // one digit too many
      L"{74C8F249CBEA-4EC5-9D82-3313E0A3297C0}",  // dash misplaced
      L"{74C8F249-CBEA-4EC5-9D82-3313E0A3297G}",  // not hexadecimal
      L"{ 4C8F249-CBEA-4EC5-9D82-3313E0A3297C}",
  };
  for (const wchar_t* text : bad) {
    SCOPED_TRACE(testing::Message() << std::wcslen(text));
    CLSID clsid = kSample;
    // The two functions answer the same bad text with different error codes.
    EXPECT_EQ(CLSIDFromString(text, &clsid), CO_E_CLASSSTRING);
    IID iid;
    EXPECT_EQ(IIDFromString(text, &iid), E_INVALIDARG);
  }
  // Starts as the sample, so the comparison below proves that a null text really writes the nil
  // GUID.
  CLSID nil = kSample;
  EXPECT_EQ(CLSIDFromString(nullptr, &nil), S_OK);
  EXPECT_EQ(nil, GUID{});
}

TEST(SystemUuid, RpcTextFormRoundTrip) {
  UUID u = kSample;
  RPC_WSTR text = nullptr;
  ASSERT_EQ(UuidToStringW(&u, &text), RPC_S_OK);
  EXPECT_STREQ(text, L"74c8f249-cbea-4ec5-9d82-3313e0a3297c");
  UUID back;
  ASSERT_EQ(UuidFromStringW(text, &back), RPC_S_OK);
  EXPECT_EQ(back, kSample);
  // Takes the pointer's address so that it can be cleared, which also leaves text ready for the
  // next call.
  ASSERT_EQ(RpcStringFreeW(&text), RPC_S_OK);
  EXPECT_EQ(text, nullptr);

  UUID nil;
  ASSERT_EQ(UuidCreateNil(&nil), RPC_S_OK);
  ASSERT_EQ(UuidToStringW(&nil, &text), RPC_S_OK);
  EXPECT_STREQ(text, L"00000000-0000-0000-0000-000000000000");
  RpcStringFreeW(&text);

  UUID kept = kSample;
  wchar_t braced[] = L"{74c8f249-cbea-4ec5-9d82-3313e0a3297c}";
  wchar_t garbage[] = L"not a uuid";
  wchar_t upper[] = L"74C8F249-CBEA-4EC5-9D82-3313E0A3297C";
  EXPECT_EQ(UuidFromStringW(braced, &kept), RPC_S_INVALID_STRING_UUID);
  EXPECT_EQ(UuidFromStringW(garbage, &kept), RPC_S_INVALID_STRING_UUID);
  EXPECT_EQ(kept, kSample) << "value unchanged on failure";
  ASSERT_EQ(UuidFromStringW(upper, &kept), RPC_S_OK);
  EXPECT_EQ(kept, kSample);
  ASSERT_EQ(UuidFromStringW(nullptr, &kept), RPC_S_OK);
  EXPECT_EQ(kept, GUID{});
}

TEST(SystemUuid, ComparisonsAndNil) {
  RPC_STATUS status = -1;
  UUID a = kSample, b = kSample, nil{};
  EXPECT_TRUE(UuidEqual(&a, &b, &status));
  EXPECT_EQ(status, RPC_S_OK);
  b.Data4[7] = 0x7D;  // one above a's last byte
  EXPECT_FALSE(UuidEqual(&a, &b, &status));
  EXPECT_EQ(UuidCompare(&a, &b, &status), -1);
  EXPECT_EQ(UuidCompare(&b, &a, &status), 1);
  b = kSample;
  b.Data1 = 0x74C8F248;  // Data1 decides before the bytes
  b.Data4[0] = 0xFF;
  // 0x74C8F249 is greater than 0x74C8F248, so a is greater although b's first Data4 byte, 0xFF,
  // exceeds 0x9D.
  EXPECT_EQ(UuidCompare(&a, &b, &status), 1);
  EXPECT_TRUE(UuidIsNil(&nil, &status));
  EXPECT_TRUE(UuidIsNil(nullptr, &status));
  EXPECT_FALSE(UuidIsNil(&a, &status));
  EXPECT_TRUE(UuidEqual(nullptr, &nil, &status));
}

TEST(SystemUuid, CreatedUuidsAreRandomVersion4AndUnique) {
  std::set<std::wstring> seen;
  for (int i = 0; i < 2000; ++i) {
    UUID u;
    ASSERT_EQ(UuidCreate(&u), RPC_S_OK);
    EXPECT_EQ(u.Data3 >> 12, 4) << "version 4";
    // The two top bits must be 10, so the byte lies between 0x80 and 0xBF.
    EXPECT_EQ(u.Data4[0] & 0xC0, 0x80) << "RFC 4122 variant";
    wchar_t text[39];
    StringFromGUID2(u, text, 39);
    // Index 15 is the first digit of the third group: one brace, eight digits, a dash, four digits
    // and a dash come before it.
    EXPECT_EQ(text[15], L'4');
    // insert reports false for a text already in the set, so a repeated UUID fails here.
    EXPECT_TRUE(seen.insert(text).second);
  }
  GUID g;
  ASSERT_EQ(CoCreateGuid(&g), S_OK);
  EXPECT_FALSE(UuidIsNil(&g, nullptr));
  EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

}  // namespace
