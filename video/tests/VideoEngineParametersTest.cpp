#include "video/VideoEngineParameters.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A value of another kind, or a longer block, than the first set fixed is
// refused and leaves the stored bytes as they were; reading them back as
// the kind they were posted as keeps working.
TEST(VideoEngineParameters, SetsOfAnotherKindOrALongerBlockAreRefused) {
  struct SCase {
    const char* name;
    int firstKind;  // 1 int, 2 int64, 3 bytes (8 of them)
    int secondKind;
    int secondLength;  // for blocks
    int accepted;
  };
  const SCase cases[] = {
      {"int then int64", 1, 2, 0, 0},   {"int then bytes", 1, 3, 4, 0},   {"int64 then int", 2, 1, 0, 0},
      {"int64 then bytes", 2, 3, 8, 0}, {"bytes then int", 3, 1, 0, 0},   {"bytes then int64", 3, 2, 0, 0},
      {"longer block", 3, 3, 9, 0},     {"same block size", 3, 3, 8, 1}, {"int then int", 1, 1, 0, 1},
  };
  const unsigned char first[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const unsigned char second[16] = {0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CVideoEngineParameter p(3);
    int64_t wide = 0;
    std::memcpy(&wide, first, 8);
    int narrow = 0;
    std::memcpy(&narrow, first, 4);
    ASSERT_EQ(c.firstKind == 1 ? p.SetInt(narrow) : c.firstKind == 2 ? p.SetInt64(wide) : p.SetBytes(first, 8), 1);
    const int size = p.m_size;
    int64_t wide2 = -1;
    const int result = c.secondKind == 1   ? p.SetInt(-1)
                       : c.secondKind == 2 ? p.SetInt64(wide2)
                                           : p.SetBytes(second, c.secondLength);
    EXPECT_EQ(result, c.accepted);
    EXPECT_EQ(p.m_type, c.firstKind);
    EXPECT_EQ(p.m_size, size);
    if (c.accepted == 0) {
      EXPECT_EQ(std::memcmp(p.m_data, first, static_cast<size_t>(size)), 0);
    }
  }
}

TEST(VideoEngineParameters, AShorterBlockOverwritesOnlyTheStart) {
  CVideoEngineParameter p(9);
  const unsigned char first[6] = {1, 2, 3, 4, 5, 6};
  const unsigned char shorter[2] = {9, 9};
  ASSERT_EQ(p.SetBytes(first, 6), 1);
  ASSERT_EQ(p.SetBytes(shorter, 2), 1);
  const unsigned char expected[6] = {9, 9, 3, 4, 5, 6};
  EXPECT_EQ(p.m_size, 6);
  EXPECT_EQ(std::memcmp(p.m_data, expected, 6), 0);
}

TEST(VideoEngineParameters, ABlockTakenIntoTooSmallABufferStaysPending) {
  CVideoEngineParameterStore store;
  int block[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  ASSERT_EQ(store.RequestBytes(9, block, 48), 1);
  int out[12] = {};
  EXPECT_EQ(store.TakeBytes(9, out, 47, 1), 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(store.IsPending(9), 1);
  // An integer take of a block is no match either.
  int asInt = 0;
  EXPECT_EQ(store.TakeInt(9, &asInt, 1), 0);
  EXPECT_EQ(store.IsPending(9), 1);
  EXPECT_EQ(store.TakeBytes(9, out, 48, 1), 1);
  EXPECT_EQ(std::memcmp(out, block, 48), 0);
  EXPECT_EQ(store.IsPending(9), 0);
  // Consumed: nothing more to take, and a take without clear leaves it.
  EXPECT_EQ(store.TakeBytes(9, out, 48, 1), 0);
  ASSERT_EQ(store.RequestBytes(9, block, 48), 1);
  EXPECT_EQ(store.TakeBytes(9, out, 48, 0), 1);
  EXPECT_EQ(store.IsPending(9), 1);
}

TEST(VideoEngineParameters, ANewRequestGetsAnEmptyAppliedTwinAtTheSameIndex) {
  CVideoEngineParameterStore store;
  EXPECT_EQ(store.IsPending(3), 0);
  ASSERT_EQ(store.RequestInt(17, 1), 1);
  ASSERT_EQ(store.RequestInt64(3, 0x4010000000000000LL), 1);
  EXPECT_EQ(store.FindRequest(3), 1);
  EXPECT_EQ(store.GetRequestCount(), 2);
  EXPECT_EQ(store.GetAppliedCount(), 2);
  int applied = 0;
  EXPECT_EQ(store.GetAppliedInt(17, &applied), 0) << "nothing applied yet";
  ASSERT_EQ(store.SetAppliedInt(17, 2), 1);
  EXPECT_EQ(store.GetAppliedInt(17, &applied), 1);
  EXPECT_EQ(applied, 2);
  // The request itself is untouched by what was applied.
  int requested = 0;
  EXPECT_EQ(store.TakeInt(17, &requested, 0), 1);
  EXPECT_EQ(requested, 1);
  // Applying an id never requested adds the pair.
  ASSERT_EQ(store.SetAppliedInt(18, 6500), 1);
  EXPECT_EQ(store.FindRequest(18), 2);
  EXPECT_EQ(store.GetAppliedCount(), 3);
  EXPECT_EQ(store.IsPending(18), 0);
}

TEST(VideoEngineParameters, StateValuesAreTheirOwnList) {
  CVideoEngineParameterStore store;
  ASSERT_EQ(store.SetStateInt(4, 1), 1);
  int value = 0;
  EXPECT_EQ(store.GetStateInt(4, &value), 1);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(store.FindRequest(4), -1);
  EXPECT_EQ(store.IsPending(4), 0);
  // An integer request of the same id is another value.
  ASSERT_EQ(store.RequestInt(4, 7), 1);
  EXPECT_EQ(store.GetStateInt(4, &value), 1);
  EXPECT_EQ(value, 1);
  store.Clear();
  EXPECT_EQ(store.GetStateInt(4, &value), 0);
  EXPECT_EQ(store.GetRequestCount(), 0);
}

}  // namespace
