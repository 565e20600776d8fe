// The callback object's provider list as the client library hands it over:
// which provider is selected, what an empty or oversized list leaves, and
// the interfaces the object answers for.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "online/albums/ZomraImpersonation.h"
#include "platform/win32/base/Text.h"

namespace {

TZomraService Service(const std::u16string& name, const std::u16string& display, int32_t size = 1032) {
  TZomraService s;
  std::memset(&s, 0xAB, sizeof(s));  // what the library leaves behind the texts
  s.size = size;
  std::fill(std::begin(s.name), std::end(s.name), u'\0');
  std::fill(std::begin(s.displayText), std::end(s.displayText), u'\0');
  std::copy(name.begin(), name.end(), s.name);
  std::copy(display.begin(), display.end(), s.displayText);
  return s;
}

class ZomraImpersonation : public ::testing::Test {
 protected:
  void TearDown() override { CZomraImpersonation::Get().ResetServiceList(); }
  CZomraImpersonation& object = CZomraImpersonation::Get();
};

TEST_F(ZomraImpersonation, TheMakersProviderIsSelectedElseTheFirst) {
  struct Case {
    std::vector<std::u16string> names;
    const wchar_t* selected;
  } cases[] = {
      {{u"partner", u"orvel", u"dritter"}, L"orvel"},
      {{u"partner", u"Orvel", u"dritter"}, L"partner"},  // case counts
      {{u"eins"}, L"eins"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(sonvera::win32::WideToUtf8(c.selected));
    std::vector<TZomraService> list;
    for (const auto& n : c.names) list.push_back(Service(n, u"Anzeige " + n));
    EXPECT_EQ(S_OK, object.SetServiceList(list.data(), static_cast<LONG>(list.size())));
    std::wstring display, name;
    EXPECT_GE(object.GetSelectedService(&display, &name), 0);
    EXPECT_EQ(std::wstring(c.selected), name);
    EXPECT_EQ(L"Anzeige " + name, display);
    EXPECT_EQ(std::wstring(c.selected), object.GetServiceName());
  }
}

TEST_F(ZomraImpersonation, AnEmptyListLeavesNoneAndTheNameFallsBack) {
  EXPECT_EQ(E_NOTIMPL, object.SetServiceList(nullptr, 0));
  EXPECT_EQ(CZomraImpersonation::eEmptyList, object.Status());
  EXPECT_EQ(-1, object.GetSelectedService(nullptr, nullptr));
  EXPECT_EQ(CZomraImpersonation::eNoList, object.Status());
  EXPECT_EQ(L"orvel", object.GetServiceName());
  wchar_t buffer[4];
  EXPECT_EQ(S_OK, object.GetServiceName(buffer, 4));
  EXPECT_EQ(std::wstring(L"orv"), buffer) << "cut to its capacity with the terminator";
}

TEST_F(ZomraImpersonation, ASizeFieldBeyondTheRecordTakesNoMoreThanTheRecord) {
  // Two entries at the record's stride, the first claiming far more bytes.
  std::vector<TZomraService> list = {Service(u"erster", u"Eins", 1 << 30), Service(u"orvel", u"Zwei")};
  EXPECT_EQ(S_OK, object.SetServiceList(list.data(), 2));
  std::wstring display, name;
  EXPECT_EQ(1, object.GetSelectedService(&display, &name));
  EXPECT_EQ(L"orvel", name);
  EXPECT_EQ(L"Zwei", display);
  // A negative size takes nothing over.
  std::vector<TZomraService> bad = {Service(u"orvel", u"Drei", -5)};
  EXPECT_EQ(S_OK, object.SetServiceList(bad.data(), 1));
  EXPECT_EQ(0, object.GetSelectedService(&display, &name));
  EXPECT_EQ(L"", name);
  EXPECT_EQ(L"", display);
}

TEST_F(ZomraImpersonation, EveryInterfaceServesTheOthersAndNothingElse) {
  void* out = nullptr;
  EXPECT_EQ(E_POINTER, object.QueryInterface(IID_IOvZomraCB_SyncInfo, nullptr));
  IUnknown* asImpersonation = static_cast<IOvZomraCB_Impersonation*>(&object);
  ASSERT_EQ(S_OK, asImpersonation->QueryInterface(IID_IOvZomraCB_SyncInfo, &out));
  EXPECT_EQ(static_cast<IOvZomraCB_SyncInfo*>(&object), out);
  EXPECT_EQ(E_NOINTERFACE, asImpersonation->QueryInterface(IID_IOvUserDataCB, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(1u, asImpersonation->AddRef());
  EXPECT_EQ(0u, asImpersonation->Release());
}

}  // namespace
