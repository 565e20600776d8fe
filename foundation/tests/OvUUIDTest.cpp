#include <gtest/gtest.h>

#include <cstring>

#include "foundation/OvUUID.h"

using OvOSAL::OvUUID;

TEST(OvUUID, TextFollowsTheValue) {
  OvUUID nil;
  EXPECT_STREQ(nil.GetText(), "{00000000-0000-0000-0000-000000000000}");
  // Memory order: Data1 little endian, then Data2, Data3, then the bytes.
  OvUUID value(0x425B6AFEu, 0x4184F4B4u, 0x57301CBCu, 0x63728FEFu);
  EXPECT_EQ(value.GetUUID().Data1, 0x425B6AFEu);
  EXPECT_STREQ(value.GetText(), "{425B6AFE-F4B4-4184-BC1C-3057EF8F7263}");
  OvUUID copy(value);
  EXPECT_STREQ(copy.GetText(), value.GetText());
  nil = value;
  EXPECT_STREQ(nil.GetText(), value.GetText());
  nil = nil;  // self-assignment keeps the value
  EXPECT_EQ(std::memcmp(&nil.GetUUID(), &value.GetUUID(), sizeof(GUID)), 0);
}
