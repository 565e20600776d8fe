#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/Crc32.h"
#include "foundation/OvDllName.h"

using namespace OvOSAL;

TEST(Crc32, CheckValueAndEmptyInput) {
  const char digits[] = "123456789";
  EXPECT_EQ(GetCrc32().Update(digits, 9), 0xCBF43926u);
  EXPECT_EQ(GetCrc32().Update(digits, 0), 0u);
  EXPECT_EQ(GetCrc32().Update(nullptr, 0), 0u);
}

TEST(Crc32, EqualsZlibOnVariedData) {
  std::mt19937 random(20261221);
  std::vector<unsigned char> data(70000);
  for (auto& b : data) b = static_cast<unsigned char>(random());
  CCrc32 own;
  // Lengths around the byte boundaries and a long run; zlib's crc32 is the
  // independent judge.
  for (size_t length : {size_t(1), size_t(2), size_t(3), size_t(4), size_t(7), size_t(255), size_t(256),
                        size_t(1000), size_t(4097), data.size()}) {
    const ULONG expected = static_cast<ULONG>(crc32(0L, data.data(), static_cast<uInt>(length)));
    EXPECT_EQ(GetCrc32().Update(data.data(), static_cast<ULONG>(length)), expected) << length;
    EXPECT_EQ(own.Update(data.data() + 1, static_cast<ULONG>(length - 1)),
              static_cast<ULONG>(crc32(0L, data.data() + 1, static_cast<uInt>(length - 1))))
        << length;
  }
}

TEST(Crc32, DoesNotContinueAnEarlierResult) {
  const std::string text = "Fingerprint";
  const ULONG first = GetCrc32().Update(text.data(), static_cast<ULONG>(text.size()));
  EXPECT_EQ(GetCrc32().Update(text.data(), static_cast<ULONG>(text.size())), first);
}

TEST(Crc32, Utf16IdentifierLikeTheSimilarityFiles) {
  // The identifier's UTF-16LE bytes without the terminator.
  const unsigned char bytes[] = {'A', 0, 0xE4, 0, 'b', 0};
  EXPECT_EQ(GetCrc32().Update(bytes, sizeof bytes), static_cast<ULONG>(crc32(0L, bytes, sizeof bytes)));
}

TEST(OvDllName, AppendsTheBuildSuffix) {
  EXPECT_STREQ(static_cast<const wchar_t*>(MakeOvDllName(OvString(L"OvID3v2"))), L"OvID3v2_rel_u_vc12.dll");
  EXPECT_STREQ(static_cast<const wchar_t*>(MakeOvDllName(OvString(L"OvAutoUpdate"))), L"OvAutoUpdate_rel_u_vc12.dll");
  EXPECT_STREQ(static_cast<const wchar_t*>(MakeOvDllName(OvString())), L"_rel_u_vc12.dll");
}
