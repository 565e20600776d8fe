// The callback object's provider list as the client library hands it over:
// which provider is selected, what an empty or oversized list leaves, and
// the interfaces the object answers for.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "online/albums/ZomraAccounts.h"
#include "online/albums/ZomraImpersonation.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/wininet/tests/LoopbackServer.h"
#include "platform/win32/user/SystemMetrics.h"
#include "platform/win32/base/Text.h"

namespace {

// Drives the one object behind CZomraImpersonation::Get() with hand-made provider records, with
// the client library itself and through the interfaces it hands out. That object outlives each
// test, so the fixture drops the list and the settings link, and a test that installs a path or
// copy source puts an empty one back itself. Settings reach the object through the user's program
// ini, so a test saves them before the call that depends on them. Where written fields must be
// told from untouched ones, the record is filled with a byte pattern first.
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

// Tells TearDown whether the ini still holds a link, so that tests which never set one do not
// write the ini at the end.
bool g_settingsLinkSet = false;

// The flag follows the last value written: a link arms the clean-up, while an empty string or null
// disarms it. TearDown's own call with an empty text therefore leaves the flag false for the next
// test.
void SetSettingsLink(const wchar_t* link) {
  COVIniFile ini = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
  ini.WriteString(L"Web", L"ServicesSettingLink", link);
  ini.Save();
  g_settingsLinkSet = link != nullptr && *link != L'\0';
}

class ZomraImpersonation : public ::testing::Test {
 protected:
  // A link a test set is gone afterwards, also when an assertion ended it.
  void TearDown() override {
    // Drops the list without touching the saved choice in the ini. That choice is not put back
    // here, so a test that depends on it writes it first.
    CZomraImpersonation::Get().ResetServiceList();
    if (g_settingsLinkSet) SetSettingsLink(L"");
  }
  // Every test gets a new fixture but the same object behind this reference.
  CZomraImpersonation& object = CZomraImpersonation::Get();
};

// The list is looked through for the exact name "orvel"; without a match the first entry is taken.
// With partner, orvel, dritter the second entry wins, while "Orvel" does not match and leaves
// partner selected. Each round hands over a new list without a reset, so a held list must be
// replaced, not refused.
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
    // The display text is derived from the name, so a name paired with another entry's text would
    // show in the comparison below.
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
  // Status() tells the outcome of the latest call. It has to be read before GetSelectedService,
  // which changes it from eEmptyList to eNoList.
  EXPECT_EQ(E_NOTIMPL, object.SetServiceList(nullptr, 0));
  EXPECT_EQ(CZomraImpersonation::eEmptyList, object.Status());
  EXPECT_EQ(-1, object.GetSelectedService(nullptr, nullptr));
  EXPECT_EQ(CZomraImpersonation::eNoList, object.Status());
  // With no provider selected the name is the preferred one, which is "orvel" only as long as no
  // earlier test leaves another name preferred.
  EXPECT_EQ(L"orvel", object.GetServiceName());
  wchar_t buffer[4];
  // Four units hold "orv" and the terminator. The cut is no failure for the caller: the answer
  // stays S_OK.
  EXPECT_EQ(S_OK, object.GetServiceName(buffer, 4));
  EXPECT_EQ(std::wstring(L"orv"), buffer) << "cut to its capacity with the terminator";
}

TEST_F(ZomraImpersonation, ASizeFieldBeyondTheRecordTakesNoMoreThanTheRecord) {
  // Two entries at the record's stride, the first claiming far more bytes.
  std::vector<TZomraService> list = {Service(u"erster", u"Eins", 1 << 30), Service(u"orvel", u"Zwei")};
  // The second entry is found one record further on, not at the distance the first entry's size
  // claims. It is named orvel, so the selected index is 1.
  EXPECT_EQ(S_OK, object.SetServiceList(list.data(), 2));
  std::wstring display, name;
  EXPECT_EQ(1, object.GetSelectedService(&display, &name));
  EXPECT_EQ(L"orvel", name);
  EXPECT_EQ(L"Zwei", display);
  // A negative size takes nothing over.
  std::vector<TZomraService> bad = {Service(u"orvel", u"Drei", -5)};
  // The entry still counts although nothing is copied from it: the list is accepted and index 0 is
  // selected. The strings held "orvel" and "Zwei" from above, so finding them empty shows that
  // they were overwritten.
  EXPECT_EQ(S_OK, object.SetServiceList(bad.data(), 1));
  EXPECT_EQ(0, object.GetSelectedService(&display, &name));
  EXPECT_EQ(L"", name);
  EXPECT_EQ(L"", display);
}

TEST_F(ZomraImpersonation, EveryInterfaceServesTheOthersAndNothingElse) {
  void* out = nullptr;
  EXPECT_EQ(E_POINTER, object.QueryInterface(IID_IOvZomraCB_SyncInfo, nullptr));
  // The object has several interfaces as bases, each bringing its own IUnknown, so the cast has to
  // go through one of them by name.
  IUnknown* asImpersonation = static_cast<IOvZomraCB_Impersonation*>(&object);
  ASSERT_EQ(S_OK, asImpersonation->QueryInterface(IID_IOvZomraCB_SyncInfo, &out));
  // Each base has its own address within the object, so the pointer handed out must be the one for
  // the interface asked for, not just the object's start.
  EXPECT_EQ(static_cast<IOvZomraCB_SyncInfo*>(&object), out);
  // The variable still holds the pointer from the query before; a refused query must clear it, so
  // that the caller is not left with an interface it did not ask for.
  EXPECT_EQ(E_NOINTERFACE, asImpersonation->QueryInterface(IID_IOvUserDataCB, &out));
  EXPECT_EQ(nullptr, out);
  // A successful query came before, yet AddRef answers 1, so that query does not show in the
  // count. Release answering 0 does not end the object either: TearDown and the following tests go
  // on using it.
  EXPECT_EQ(1u, asImpersonation->AddRef());
  EXPECT_EQ(0u, asImpersonation->Release());
}

// Opens the ini again on every call, so that a choice the object saved in between is seen.
std::wstring SavedChoice() {
  COVIniFile ini = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
  return static_cast<const wchar_t*>(ini.GetStringOv(L"Options", L"MultiZomraSelect", L"(none)"));
}

// Saves at once, since the object and SavedChoice each work from an ini of their own.
void SetSavedChoice(const wchar_t* name) {
  COVIniFile ini = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
  ini.WriteString(L"Options", L"MultiZomraSelect", name);
  ini.Save();
}

// The walk returns the index of the entry it copied: 0, 1, 2 and then -1 past the end. It keeps a
// position of its own, apart from the selection, which stays on entry 1 throughout.
TEST_F(ZomraImpersonation, TheIterationWalksTheListOnceAndSavingKeepsTheChoice) {
  std::wstring name, display;
  EXPECT_EQ(-1, object.FirstService(&name));
  EXPECT_EQ(CZomraImpersonation::eNoList, object.Status());
  std::vector<TZomraService> list = {Service(u"eins", u"Erster"), Service(u"orvel", u"Zweiter"),
                                     Service(u"drei", u"Dritter")};
  ASSERT_EQ(S_OK, object.SetServiceList(list.data(), 3));
  EXPECT_EQ(0, object.FirstService(&name));
  EXPECT_EQ(L"eins", name);
  EXPECT_EQ(1, object.NextService(&display, &name));
  EXPECT_EQ(L"orvel", name);
  EXPECT_EQ(L"Zweiter", display);
  // Either text may be left out by passing null; the step forward is made all the same.
  EXPECT_EQ(2, object.NextService(nullptr, &name));
  EXPECT_EQ(L"drei", name);
  EXPECT_EQ(-1, object.NextService(&display, &name));
  EXPECT_EQ(CZomraImpersonation::eOutOfRange, object.Status());
  EXPECT_EQ(L"drei", name) << "past the end nothing is copied";
  // Saving keeps the selected provider's name and frees the list.
  SetSavedChoice(L"");
  // The walk has already run past "drei", yet the name written is "orvel": saving goes by the
  // selection, not by the walk's position.
  object.SaveServiceSelection();
  EXPECT_EQ(L"orvel", SavedChoice());
  EXPECT_EQ(-1, object.GetSelectedService(nullptr, nullptr));
  EXPECT_EQ(CZomraImpersonation::eNoList, object.Status());
  // Without a list there is nothing to save.
  SetSavedChoice(L"unberuehrt");
  // The marker would be replaced if saving without a list wrote anything, be it an empty text or
  // the fallback name.
  object.SaveServiceSelection();
  EXPECT_EQ(L"unberuehrt", SavedChoice());
}

TEST_F(ZomraImpersonation, TheLibrarysListIsLoadedOnceAndTheSavedChoiceIsLookedFor) {
  // The object is the process's one; the preferred name given below stays
  // with it, so the test leaves the default ("orvel") preferred again.
  struct PreferDefaultAgain {
    // Runs on leaving the test, also when an ASSERT returns early, and before TearDown. The reset
    // has to come first because a load is refused while a list is held. The list loaded here is
    // dropped by TearDown.
    ~PreferDefaultAgain() {
      CZomraImpersonation& o = CZomraImpersonation::Get();
      o.ResetServiceList();
      o.LoadServiceList(L"");
    }
  } preferDefaultAgain;
  // The program's own client library hands over one provider, "orvel".
  const std::string library = ORVELZOMRA_LIBRARY;
  // The part before the last slash is the library's folder, which is then turned from a host path
  // into the mapped form that the client folder is given in.
  zomra::SetClientFolder(sonvera::win32::HostToMappedPath(library.substr(0, library.rfind('/'))));
  SetSavedChoice(L"orvel");
  // The preferred name "partner" is not in the library's list, whose first entry is orvel, also
  // the saved choice. Both ways lead to index 0.
  ASSERT_TRUE(object.LoadServiceList(L"partner")) << "status " << object.Status();
  std::wstring display, name;
  EXPECT_EQ(0, object.GetSelectedService(&display, &name));
  EXPECT_EQ(L"orvel", name);
  EXPECT_FALSE(display.empty());
  // A list held: refused, the list stays.
  EXPECT_FALSE(object.LoadServiceList(nullptr));
  EXPECT_EQ(CZomraImpersonation::eLoadingRefused, object.Status());
  EXPECT_EQ(0, object.GetSelectedService(nullptr, &name));
  object.ResetServiceList();
  EXPECT_EQ(L"orvel", SavedChoice()) << "the shut-down's reset keeps the choice";

  // A saved name that names no provider: the preferred selection stays.
  SetSavedChoice(L"verschwunden");
  // Success here means that a list was loaded. The status still reports eOutOfRange, left by the
  // search for the saved name, so a status other than success must not be taken for a failed load.
  ASSERT_TRUE(object.LoadServiceList(nullptr));
  EXPECT_EQ(CZomraImpersonation::eOutOfRange, object.Status());
  EXPECT_EQ(0, object.GetSelectedService(nullptr, &name));
  EXPECT_EQ(L"orvel", name);
  // The library has no settings of its own to show.
  EXPECT_FALSE(object.ConfigureService(true));
}

TEST_F(ZomraImpersonation, TheBrowserSizeIsAFullScreenWindowsClientArea) {
  void* out = nullptr;
  ASSERT_EQ(S_OK, object.QueryInterface(IID_IOvZomraCB_GetIESize, &out));
  // A pointer that comes back as void may be cast only to the interface that was asked for,
  // because the object's bases lie at different addresses.
  auto* size = static_cast<IOvZomraCB_GetIESize*>(out);
  EXPECT_EQ(static_cast<IOvZomraCB_GetIESize*>(&object), size);
  // Starting at -1 shows that both values are really written.
  int width = -1, height = -1;
  EXPECT_EQ(S_OK, size->GetBrowserSize(&width, &height));
  EXPECT_EQ(::GetSystemMetrics(SM_CXFULLSCREEN), width);
  EXPECT_EQ(::GetSystemMetrics(SM_CYFULLSCREEN), height);
  // Two zeros would also agree with the metrics above, so the size is checked to be a real one as
  // well.
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);
  // Its QueryInterface serves the object's other interfaces.
  ASSERT_EQ(S_OK, size->QueryInterface(IID_IOvZomraCB_Impersonation, &out));
  EXPECT_EQ(static_cast<IOvZomraCB_Impersonation*>(&object), out);
}

}  // namespace

namespace {

// The main menu's album part: the set-up loads the provider list, every
// later opening reads what is held and asks the library for nothing.
TEST_F(ZomraImpersonation, OnlyTheMenusSetUpLoadsTheProviderList) {
  const std::string library = ORVELZOMRA_LIBRARY;
  zomra::SetClientFolder(sonvera::win32::HostToMappedPath(library.substr(0, library.rfind('/'))));
  SetSavedChoice(L"");
  // The set-up must start without a list, otherwise the FirstService check below could be met by
  // one that was held before.
  object.ResetServiceList();
  // True stands for the set-up, which may load the list; false further down is a plain opening,
  // which must not.
  const SOnlineAlbumMenu first = GetOnlineAlbumMenu(true);
  ASSERT_TRUE(first.offered);
  EXPECT_EQ(L"Mein Online Album", first.title);
  std::wstring name;
  ASSERT_EQ(0, object.FirstService(&name)) << "the set-up loaded the list";
  EXPECT_EQ(L"orvel", name);

  // The list goes (its choice saved); the next openings load nothing.
  object.SaveServiceSelection();
  // The title still comes back after the list is gone, so it is kept apart from the list. Two
  // rounds show that the first plain opening does not bring about a load for the second.
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    const SOnlineAlbumMenu again = GetOnlineAlbumMenu(false);
    EXPECT_TRUE(again.offered) << "what the set-up found stays";
    EXPECT_EQ(L"Mein Online Album", again.title);
    EXPECT_EQ(-1, object.FirstService(nullptr)) << "no second load";
    EXPECT_EQ(CZomraImpersonation::eNoList, object.Status());
  }
  // The next set-up (new menus) loads again.
  EXPECT_TRUE(GetOnlineAlbumMenu(true).offered);
  // Index 0 after the -1 of the openings above shows that this set-up loaded the list again.
  EXPECT_EQ(0, object.FirstService(&name));
  EXPECT_EQ(L"orvel", name);
}

}  // namespace

namespace {

// Reads a fixed field up to its first zero and never past its end. A field of 128 units filled
// without a terminator gives 128 characters, so a result of 127 proves that the terminator is
// there.
std::u16string Field(const char16_t* field, size_t units) {
  size_t n = 0;
  while (n < units && field[n] != 0) ++n;
  return std::u16string(field, n);
}

TEST_F(ZomraImpersonation, AllNineInterfacesAreServedAndTheIdleOnesAnswerNotImplemented) {
  const GUID* iids[] = {&IID_IOvZomraCB_Impersonation,  &IID_IOvZomraCB_GetProductInfo,
                        &IID_IOvZomraCB_GetDesiredLanguage, &IID_IOvZomraCB_SelectResource,
                        &IID_IOvZomraCB_TessardDownload, &IID_IOvZomraCB_GetIESize,
                        &IID_IOvZomraCB_SyncInfo,        &IID_IOvZomraCB_ApplicationInfo,
                        &IID_IOvZomraCB_ActionStatusInfo};
  // One object stands behind all the pointers: whichever interface is asked, its query for
  // SyncInfo must lead to the same address.
  for (const GUID* iid : iids) {
    void* out = nullptr;
    EXPECT_EQ(S_OK, object.QueryInterface(*iid, &out));
    ASSERT_NE(nullptr, out);
    // Each interface answers for the others.
    void* back = nullptr;
    // Each COM interface starts with IUnknown's three methods, so the pointer can be used as an
    // IUnknown whichever interface it stands for.
    EXPECT_EQ(S_OK, static_cast<IUnknown*>(out)->QueryInterface(IID_IOvZomraCB_SyncInfo, &back));
    EXPECT_EQ(static_cast<IOvZomraCB_SyncInfo*>(&object), back);
  }
  void* out = nullptr;
  ASSERT_EQ(S_OK, object.QueryInterface(IID_IOvZomraCB_ActionStatusInfo, &out));
  auto* status = static_cast<IOvZomraCB_ActionStatusInfo*>(out);
  BYTE b = 0;
  EXPECT_EQ(E_NOTIMPL, status->GetStatus(&b));
  EXPECT_EQ(E_NOTIMPL, status->OnProgress(1));
  EXPECT_EQ(E_NOTIMPL, status->OnTotal(1));
  EXPECT_EQ(E_NOTIMPL, status->OnDone());
  EXPECT_EQ(E_NOTIMPL, status->OnStatusText(&b));
  ASSERT_EQ(S_OK, object.QueryInterface(IID_IOvZomraCB_GetDesiredLanguage, &out));
  // The null pointer is never looked at: the answer is E_NOTIMPL, not E_POINTER.
  EXPECT_EQ(E_NOTIMPL, static_cast<IOvZomraCB_GetDesiredLanguage*>(out)->GetDesiredLanguage(nullptr));
  ASSERT_EQ(S_OK, object.QueryInterface(IID_IOvZomraCB_TessardDownload, &out));
  EXPECT_EQ(E_NOTIMPL, static_cast<IOvZomraCB_TessardDownload*>(out)->Reserved3());
}

TEST_F(ZomraImpersonation, TheSettingsDownloadNamesTheLinkAndTheLocalIniFile) {
  void* out = nullptr;
  ASSERT_EQ(S_OK, object.QueryInterface(IID_IOvZomraCB_TessardDownload, &out));
  auto* download = static_cast<IOvZomraCB_TessardDownload*>(out);
  auto record = std::make_unique<TZomraSettingsDownload>();
  // The pattern makes untouched bytes recognisable: the failing call must leave byte 100 at 0x5A,
  // and in the successful call the zero field must change from the pattern to 0.
  std::memset(record.get(), 0x5A, sizeof(*record));
  // No link: a failure, and the record stays as it was.
  SetSettingsLink(L"");
  EXPECT_EQ(E_FAIL, download->GetSettingsDownload(record.get()));
  EXPECT_EQ(0x5A, reinterpret_cast<const uint8_t*>(record.get())[100]);

  SetSettingsLink(L"https://dienste.example/anbieter.ini");
  // Set by the caller before the call and expected back unchanged, so the callback must not clear
  // or fill the record as a whole.
  record->reserved = 77;
  ASSERT_EQ(S_OK, download->GetSettingsDownload(record.get()));
  EXPECT_EQ(77, record->reserved) << "the library's own field";
  EXPECT_EQ(u"https://dienste.example/anbieter.ini", Field(record->link, 1024));
  EXPECT_EQ(0, record->zero);
  const std::u16string local = Field(record->localFile, 260);
  // The ending compared next is 11 characters long. On a shorter path the subtraction would wrap
  // around and substr would throw.
  EXPECT_GE(local.size(), 11u);
  EXPECT_EQ(u"\\_zomra.ini", local.substr(local.size() - 11));
  EXPECT_EQ(u"ini", Field(record->defaultExtension, 256));
  EXPECT_EQ(u"*.ini", Field(record->filePattern, 260));
  EXPECT_EQ(u"ORVEL Setting (*.ini)|*.ini|All Files (*.*)|*.*||", Field(record->fileFilter, 1024));
  // A link longer than its field is refused, not cut.
  SetSettingsLink(std::wstring(1100, L'x').c_str());
  EXPECT_EQ(E_FAIL, download->GetSettingsDownload(record.get()));
  EXPECT_EQ(u"https://dienste.example/anbieter.ini", Field(record->link, 1024));
  SetSettingsLink(L"");
}

// 14 characters of prefix and 200 of filling make 214, well beyond the 127 that fit the field with
// its terminator.
std::wstring TestProductPath() { return L"Orvel/Sonvera/" + std::wstring(200, L'E'); }

TEST_F(ZomraImpersonation, ProductPathAndApplicationFoldersGoIntoTheLibrarysRecords) {
  void* out = nullptr;
  ASSERT_EQ(S_OK, object.QueryInterface(IID_IOvZomraCB_GetProductInfo, &out));
  auto* product = static_cast<IOvZomraCB_GetProductInfo*>(out);
  TZomraProductInfo info;
  std::memset(&info, 0, sizeof(info));
  info.major = 9;
  // The source belongs to the class, not to the fixture, so the test sets it and takes it back
  // itself. Without one the call still succeeds and gives an empty path.
  CZomraImpersonation::SetProductPathSource(nullptr);
  EXPECT_EQ(S_OK, product->GetProductPath(&info));
  EXPECT_EQ(u"", Field(info.productPath, 128));
  CZomraImpersonation::SetProductPathSource(&TestProductPath);
  EXPECT_EQ(S_OK, product->GetProductPath(&info));
  CZomraImpersonation::SetProductPathSource(nullptr);
  const std::u16string text = Field(info.productPath, 128);
  EXPECT_EQ(127u, text.size()) << "cut to the field with its terminator";
  EXPECT_EQ(u"Orvel/Sonvera/EEE", text.substr(0, 17));
  EXPECT_EQ(9, info.major) << "the version numbers are not this callback's";

  ASSERT_EQ(S_OK, object.QueryInterface(IID_IOvZomraCB_ApplicationInfo, &out));
  auto* application = static_cast<IOvZomraCB_ApplicationInfo*>(out);
  auto record = std::make_unique<TZomraApplicationInfo>();
  // With the pattern in place, a folder or an empty text is found only if the callback wrote it
  // together with its terminator. This also holds for the field of the external copy, which has to
  // be emptied and not merely skipped.
  std::memset(record.get(), 0x33, sizeof(*record));
  ASSERT_EQ(S_OK, application->GetApplicationInfo(record.get()));
  EXPECT_EQ(2084, record->size);
  const std::u16string folder = sonvera::win32::WideToUtf16(
      static_cast<const wchar_t*>(OvConfigurationManager::GetInstance()->GetCommonConfigDir()));
  EXPECT_FALSE(folder.empty());
  EXPECT_EQ(folder, Field(record->configFolder, 260));
  EXPECT_EQ(folder, Field(record->configFolder2, 260));
  EXPECT_EQ(folder, Field(record->configFolder3, 260));
  EXPECT_EQ(u"", Field(record->externalConfigCopy, 260)) << "no external copy is kept";
}

// The program's external configuration copy: made once, on the library's
// first question, and named again by its index afterwards; after the
// library's settings dialog what it wrote is taken back and the copy made
// anew. A copy that cannot be made, or a path too long for the block,
// leaves the block empty.
struct FakeConfigCopies {
  // The source takes plain functions, which cannot carry an object, so the state is static. The
  // counters are not reset on the way: the counts expected below are running totals. lastIndex
  // starts at a value that no call passes.
  static inline int adds = 0, imports = 0, refreshes = 0, lastIndex = -99;
  // The index Add gives out; a negative value stands for a copy that could not be made.
  static inline int answer = 3;
  static inline std::wstring made = L"C:\\Konfig\\__ExtXchg\\__ExtrnTmp_3.ini";
  // The path is written only on success, so a caller that used it after a negative answer would
  // find its old content.
  static int Add(std::wstring& path) {
    ++adds;
    if (answer >= 0) path = made;
    return answer;
  }
  // Knows only the index given out last, so a stale index gets false and no path.
  static bool Path(int index, std::wstring& path) {
    lastIndex = index;
    if (index != answer) return false;
    path = made;
    return true;
  }
  static bool Import(int index) {
    ++imports;
    lastIndex = index;
    return true;
  }
  static void Refresh(int index) {
    ++refreshes;
    lastIndex = index;
  }
};

// The object keeps the index from Add and names the copy through Path from then on. Import and
// Refresh run around the settings with that same index, and neither is called while no copy
// exists.
TEST_F(ZomraImpersonation, TheExternalConfigurationCopyIsMadeOnceAndTakenBackAfterTheSettings) {
  CZomraImpersonation::SConfigCopySource source;
  source.add = &FakeConfigCopies::Add;
  source.path = &FakeConfigCopies::Path;
  source.import = &FakeConfigCopies::Import;
  source.refresh = &FakeConfigCopies::Refresh;
  CZomraImpersonation::SetConfigCopySource(source);
  auto record = std::make_unique<TZomraApplicationInfo>();
  ASSERT_EQ(S_OK, object.GetApplicationInfo(record.get()));
  EXPECT_EQ(u"C:\\Konfig\\__ExtXchg\\__ExtrnTmp_3.ini", Field(record->externalConfigCopy, 260));
  EXPECT_EQ(3, object.GetConfigCopyIndex());
  // Emptied between the two questions, so that the second path can only come from the second call.
  std::memset(record.get(), 0, sizeof(*record));
  ASSERT_EQ(S_OK, object.GetApplicationInfo(record.get()));
  EXPECT_EQ(u"C:\\Konfig\\__ExtXchg\\__ExtrnTmp_3.ini", Field(record->externalConfigCopy, 260));
  EXPECT_EQ(1, FakeConfigCopies::adds) << "the second question names the same copy";
  EXPECT_EQ(3, FakeConfigCopies::lastIndex);

  // The settings through the client library: the copy is taken back and
  // written anew, whatever the library answered.
  const std::string library = ORVELZOMRA_LIBRARY;
  zomra::SetClientFolder(sonvera::win32::HostToMappedPath(library.substr(0, library.rfind('/'))));
  // Without a link there are no settings to show, so the calls below prove that taking back does
  // not depend on the answer of ConfigureService.
  SetSettingsLink(L"");
  object.ConfigureService(true);
  EXPECT_EQ(1, FakeConfigCopies::imports);
  EXPECT_EQ(1, FakeConfigCopies::refreshes);
  EXPECT_EQ(3, FakeConfigCopies::lastIndex);

  // A new source starts without a copy; one that cannot make a copy
  // leaves the block empty and takes nothing back.
  FakeConfigCopies::answer = -1;
  // Setting a source forgets the kept index even when the functions are the same. Otherwise 3
  // would still be held and the failing Add would not be reached.
  CZomraImpersonation::SetConfigCopySource(source);
  std::memset(record.get(), 0x33, sizeof(*record));
  ASSERT_EQ(S_OK, object.GetApplicationInfo(record.get()));
  EXPECT_EQ(u"", Field(record->externalConfigCopy, 260));
  EXPECT_EQ(-1, object.GetConfigCopyIndex());
  object.ConfigureService(true);
  // The total stays at the 1 from the first settings call, because index -1 names no copy to take
  // back.
  EXPECT_EQ(1, FakeConfigCopies::imports);

  // A path longer than the block's 259 characters is not cut.
  FakeConfigCopies::answer = 4;
  // 3 + 300 + 4 characters make 307, more than the 259 that fit with the terminator.
  FakeConfigCopies::made = L"C:\\" + std::wstring(300, L'k') + L".ini";
  ASSERT_EQ(S_OK, object.GetApplicationInfo(record.get()));
  EXPECT_EQ(u"", Field(record->externalConfigCopy, 260));
  // The source is static and would otherwise remain in place for the tests that follow.
  CZomraImpersonation::SetConfigCopySource(CZomraImpersonation::SConfigCopySource{});
  std::memset(record.get(), 0x33, sizeof(*record));
  ASSERT_EQ(S_OK, object.GetApplicationInfo(record.get()));
  EXPECT_EQ(u"", Field(record->externalConfigCopy, 260)) << "without a source no copy is named";
}

}  // namespace

namespace {

// The service settings: the client library downloads the providers'
// settings file where the settings-download callback says, byte for byte;
// without a link there are no settings to show.
TEST_F(ZomraImpersonation, TheServiceSettingsDownloadTheProvidersFileIntoTheLocalIni) {
  using sonvera::inet::testing::LoopbackServer;
  // The CRLF line ends and the two-byte character would not survive a conversion of text or line
  // ends, so the comparison shows whether the bytes were stored as sent.
  const std::string served = "[orvel]\r\nName=Mein Online Album\r\n[partner]\r\nName=Partner \xc3\xa4\r\n";
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request& r) {
    if (r.Path() == "/anbieter.ini")
      LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(served.size()) +
                                   "\r\nConnection: close\r\n\r\n" + served);
    else
      LoopbackServer::Send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  });
  const std::string library = ORVELZOMRA_LIBRARY;
  zomra::SetClientFolder(sonvera::win32::HostToMappedPath(library.substr(0, library.rfind('/'))));
  auto record = std::make_unique<TZomraSettingsDownload>();
  SetSettingsLink(sonvera::win32::Utf8ToWide(server.Url("/anbieter.ini")).c_str());
  // The callback is asked first to learn where the file will go. It needs the link set before,
  // since it fails without one.
  ASSERT_EQ(S_OK, object.GetSettingsDownload(record.get()));
  std::string local;
  // The record names the file in the mapped form, while std::remove, the streams and cmp need the
  // host's own path.
  ASSERT_TRUE(sonvera::win32::MapToHostPath(sonvera::win32::Utf16ToWide(Field(record->localFile, 260)),
                                            sonvera::win32::MapPurpose::Create, local));
  // A file left by an earlier run could otherwise pass for the download.
  std::remove(local.c_str());
  ASSERT_TRUE(object.ConfigureService(true));
  const std::string copy = local + ".served";
  { std::ofstream(copy, std::ios::binary) << served; }
  // cmp ends with 0 only if both files are equal. The block above has closed its stream, so the
  // expected bytes are on disk by now.
  EXPECT_EQ(0, std::system(("cmp -s '" + local + "' '" + copy + "'").c_str())) << local;
  // A failed download leaves the file as it was.
  SetSettingsLink(sonvera::win32::Utf8ToWide(server.Url("/fehlt.ini")).c_str());
  EXPECT_FALSE(object.ConfigureService(true));
  EXPECT_EQ(0, std::system(("cmp -s '" + local + "' '" + copy + "'").c_str()));
  // No link: nothing to show.
  SetSettingsLink(L"");
  EXPECT_FALSE(object.ConfigureService(true));
  std::remove(copy.c_str());
  std::remove(local.c_str());
}

// A sign-out breaks off a settings download that has stalled, as it does
// the other transfers; the file stays as it was.
TEST_F(ZomraImpersonation, ASignOutBreaksOffAStalledSettingsDownload) {
  using sonvera::inet::testing::LoopbackServer;
  using Clock = std::chrono::steady_clock;
  // Declared before the server, whose handler refers to both, so they outlive it. asked reports
  // that the answer has begun; over lets the handler leave.
  std::atomic<bool> asked{false}, over{false};
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    // Announces 100000 bytes but sends only 9, so the client goes on waiting for the rest on an
    // open connection.
    LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n[orvel]\r\n");
    asked = true;
    // The rest never comes while the test waits.
    const auto end = Clock::now() + std::chrono::seconds(40);
    while (!over && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  const std::string library = ORVELZOMRA_LIBRARY;
  zomra::SetClientFolder(sonvera::win32::HostToMappedPath(library.substr(0, library.rfind('/'))));
  SetSettingsLink(sonvera::win32::Utf8ToWide(server.Url("/langsam.ini")).c_str());
  auto record = std::make_unique<TZomraSettingsDownload>();
  ASSERT_EQ(S_OK, object.GetSettingsDownload(record.get()));
  std::string local;
  ASSERT_TRUE(sonvera::win32::MapToHostPath(sonvera::win32::Utf16ToWide(Field(record->localFile, 260)),
                                            sonvera::win32::MapPurpose::Create, local));
  { std::ofstream(local, std::ios::binary) << "alt"; }
  IUnknown* holder = nullptr;
  // These assertions may return early only because the worker does not run yet; a std::thread
  // destroyed while still joinable would end the process.
  ASSERT_TRUE(LoadZomraClientInstance(&holder));
  ASSERT_NE(nullptr, holder);
  IOvZomra_Session* session = nullptr;
  holder->QueryInterface(IID_IOvZomra_Session, reinterpret_cast<void**>(&session));
  // -1 means still running; the worker then stores 1 for success or 0 for failure.
  std::atomic<int> result{-1};
  std::thread worker([&] { result = object.ConfigureService(true) ? 1 : 0; });
  // Asks once more after the time is up, so a condition met at the last moment still counts.
  const auto waitFor = [](const auto& done, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (!done() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
  };
  // The sign-out must come after the download has begun, otherwise there would be nothing to break
  // off.
  const bool reached = waitFor([&] { return asked.load(); }, std::chrono::seconds(20));
  if (session != nullptr) session->Logout();
  // The limit of 15 seconds lies well below the handler's 40, so an end within it cannot come from
  // the server giving up.
  const bool brokeOff = waitFor([&] { return result.load() != -1; }, std::chrono::seconds(15));
  // Has to come before the join: if the sign-out did not end the download, the handler's leaving
  // is what lets the worker finish.
  over = true;
  worker.join();
  if (session != nullptr) session->Release();
  holder->Release();
  // The checks wait until the worker is joined and the interfaces are released, so that a failing
  // assertion leaves neither behind.
  EXPECT_TRUE(reached);
  ASSERT_NE(nullptr, session);
  EXPECT_TRUE(brokeOff) << "the download went on after the sign-out";
  EXPECT_EQ(0, result.load());
  std::ifstream in(local, std::ios::binary);
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ("alt", kept);
  std::remove(local.c_str());
}

}  // namespace
