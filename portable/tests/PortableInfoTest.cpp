// Whether two device identities mean the same device, in the three modes.

#include <gtest/gtest.h>

#include "portable/devices/PortableInfo.h"

namespace {

using portable::CPortableInfo;
using portable::CRCPtr;

// The letter 0 means the device has no drive letter.
CRCPtr<CPortableInfo> Make(const wchar_t* canonical, const wchar_t* display, wchar_t letter) {
  CRCPtr<CPortableInfo> info(new CPortableInfo);
  info->Set(canonical, display, letter, L"");
  return info;
}

struct SameCase {
  const wchar_t *canonicalA, *displayA;
  wchar_t letterA;
  const wchar_t *canonicalB, *displayB;
  wchar_t letterB;
  // In mode 0 canonical name, display name and letter must all agree, the names without regard to
  // case. In mode 1 equal letters suffice even if the names differ, and a letter on one side only
  // means different devices, even with equal names. Without letters, "WPD:Player" and "msc:PLAYER"
  // match on "player", and a name without a colon is compared whole.
  int mode;
  bool same;
};

TEST(PortableInfo, IsSameByMode) {
  const SameCase cases[] = {
      {L"MSC:Player", L"Player", L'F', L"msc:player", L"PLAYER", L'F', 0, true},
      {L"MSC:Player", L"Player", L'F', L"MSC:Player", L"Player", L'G', 0, false},
      {L"MSC:Player", L"Player", 0, L"MSC:Player", L"Other", 0, 0, false},
      // Mode 1: by letter, without letters by the names after the first ":".
      {L"WPD:Player", L"A", 0, L"msc:PLAYER", L"B", 0, 1, true},
      {L"WPD:Player", L"A", 0, L"msc:Other", L"B", 0, 1, false},
      {L"A", L"A", L'F', L"B", L"B", L'F', 1, true},
      {L"A", L"A", L'F', L"A", L"A", 0, 1, false},
      {L"Player", L"A", 0, L"x:player", L"B", 0, 1, true},
  };
  for (const SameCase& c : cases) {
    // A missing letter is printed as "-", since a zero character would garble the trace.
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " letters " << char(c.letterA ? c.letterA : '-')
                                      << char(c.letterB ? c.letterB : '-'));
    auto a = Make(c.canonicalA, c.displayA, c.letterA);
    auto b = Make(c.canonicalB, c.displayB, c.letterB);
    EXPECT_EQ(a->IsSame(b.Get(), c.mode), c.same);
  }
}

}  // namespace
