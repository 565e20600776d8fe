/*
 * Checks the history of visited places: reference-counted records, the list that holds them with a
 * current position and a limit, and its storage in the user's ini file. Records are added
 * ready-made or built from a path; the list releases what it drops, and steps or jumps only move
 * the position. Saving and loading go through the configuration manager, which the fixture points
 * to a file of its own and clears before each test. Python's configparser reads and writes that
 * file as well, so the format is checked independently of the program's own reader.
 */
#include "appgui/BrowseHistoryList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "appgui/BrowseFileInfo.h"
#include "appgui/tests/AppGuiTestSupport.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/IniFileReader.h"
#include "foundation/OvNetItem.h"
#include "media/FileInfo.h"
#include "platform/testing/Tool.h"

namespace {

using OvOSAL::OvString;

// The per-user program ini of these tests.
const std::string& IniHostPath() {
  // Made once, so that the manager, the fixture and the Python scripts all use the same file.
  static const std::string path = appguitest::MakeFolder("history") + "Program.ini";
  return path;
}

class HistoryManager : public OvConfigurationManager {
 public:
  COVIniFile OpenUserProgramIni() override { return COVIniFile(appguitest::Mapped(IniHostPath()).c_str()); }
};

class HistoryFactory : public OvConfigurationManagerFactory {
 public:
  OvConfigurationManager* GetConfigurationManager() override {
    // Created at the first call and kept until the process ends, so the pointer handed out stays
    // valid for all tests.
    static HistoryManager* manager = new HistoryManager;
    return manager;
  }
};

class NetItem : public OvOSAL::Net::OvNetItem {
 public:
  NetItem(const wchar_t* name, OvNetItem* parent) {
    NETRESOURCEW record{};
    // The field is not const, hence the cast. The tests pass string literals, so the text must not
    // be written to.
    record.lpRemoteName = const_cast<wchar_t*>(name);
    SetResource(record);
    if (parent != nullptr) SetParent(parent);
  }
  // The copy constructor is private, so copies of an item are made only through this method.
  OvNetItem* Clone() const override { return new NetItem(*this); }

 private:
  NetItem(const NetItem& other) : OvNetItem(other) {}
};

// Counts its destructions so tests see what the list released.
class Place : public CBFISimple {
 public:
  Place(int kind, const wchar_t* path, int* destroyed) : CBFISimple(kind, path), m_destroyed(destroyed) {}
  ~Place() override { ++*m_destroyed; }

 private:
  int* m_destroyed;
};

std::wstring Name(const CBrowseFileInfo* record) {
  // A missing record becomes a readable text, so a failed step shows up as an unequal name and not
  // as a crash.
  return record != nullptr ? std::wstring(static_cast<const wchar_t*>(record->GetDisplayName())) : L"<null>";
}

std::wstring Folder(int n) { return L"C:\\Musik\\Ordner" + std::to_wstring(n) + L"\\"; }

class BrowseHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static HistoryFactory factory;
    // Set before Reset and before any history is saved or loaded, so that the ini opened is the
    // one of these tests.
    OvConfigurationManager::SetFactory(&factory);
    Reset();
  }
  static void Reset() {
    FlushIniCache(true);
    std::filesystem::remove(IniHostPath());
    // Deleting the file is not enough, because its text may still be held in memory. Both have to
    // go, or Load could find entries of an earlier test.
    ForgetIniFileText(appguitest::Mapped(IniHostPath()).c_str());
    FlushIniCache(true);
  }
  // python3's configparser reading the ini: "key=value" lines of a section.
  static std::string ReadWithConfigParser(const char* section) {
    // Python reads the file itself, so pending changes must be written out first.
    FlushIniCache(true);
    // The script picks the encoding by the byte order mark: UTF-16 if there is one for it,
    // otherwise UTF-8 with or without a mark. It keeps the case of the keys, which configparser
    // would turn to lower case, and leaves percent signs alone.
    const char* script =
        "import configparser,sys\n"
        "raw=open(sys.argv[1],'rb').read()\n"
        "text=raw.decode('utf-16') if raw[:2] in (b'\\xff\\xfe',b'\\xfe\\xff') else raw.decode('utf-8-sig')\n"
        "p=configparser.ConfigParser(interpolation=None)\n"
        "p.optionxform=str\n"
        "p.read_string(text)\n"
        "for k,v in p.items(sys.argv[2]): print(k+'='+v)\n";
    auto result = sonvera::testing::RunTool({"python3", "-c", script, IniHostPath(), section});
    // A section that does not exist also ends the script with an error, so it cannot pass for an
    // empty one.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
  }
};

TEST_F(BrowseHistoryTest, ARecordStartsWithCountZero) {
  // Nobody owns the new record yet. Whoever keeps it has to take a reference, and the matching
  // Release deletes it, after which the pointer must not be used.
  auto* place = new CBFISimple(kBrowseKindExplorer, L"C:\\Musik\\");
  EXPECT_EQ(place->GetRefCount(), 0);
  EXPECT_EQ(place->AddRef(), 1);
  EXPECT_EQ(place->Release(), 0);  // deleted
}

TEST_F(BrowseHistoryTest, DisplayNamesOfThePseudoPathsAndLongPaths) {
  EXPECT_EQ(Name(&*std::make_unique<CBFISimple>(2950, L"DRIVELIST\\")), L"Arbeitsplatz");
  // Written in lower case here and in capitals in other tests: the pseudo paths are recognised in
  // either form.
  EXPECT_EQ(Name(&*std::make_unique<CBFISimple>(2950, L"wrkhistlist\\")), L"Verlauf");
  EXPECT_EQ(Name(&*std::make_unique<CBFISimple>(2950, L"unc_root\\")), L"Netzwerkpfade");
  EXPECT_EQ(Name(&*std::make_unique<CBFISimple>(2950, L"C:\\Musik\\")), L"C:\\Musik\\");
  // A long path is compacted into fewer than 128 characters.
  std::wstring longPath = L"C:\\";
  // The folders add 10 x 13 + 10 x 14 = 270 characters to the 3 of the drive, and the file name 8
  // more, 281 in all. Only the display name is shortened; the path stays complete.
  for (int i = 0; i < 20; ++i) longPath += L"Verzeichnis" + std::to_wstring(i) + L"\\";
  longPath += L"Lied.mp3";
  CBFISimple compacted(2950, longPath.c_str());
  EXPECT_LE(compacted.GetDisplayName().GetLength(), 127);
  EXPECT_GT(compacted.GetDisplayName().GetLength(), 0);
  EXPECT_EQ(std::wstring(compacted.GetPath()), longPath);

  const std::wstring twoHundred(200, L'x');
  CBFISimple simple(2950, L"C:\\");
  simple.SetDisplayName(twoHundred.c_str());
  // A simple place cuts a long name to 125 characters and adds two dots, 127 in all. The network
  // place below keeps 128 characters and marks nothing.
  EXPECT_EQ(Name(&simple), std::wstring(125, L'x') + L"..");
  CBFINetwork network(3000, nullptr);
  network.SetDisplayName(twoHundred.c_str());
  EXPECT_EQ(Name(&network), std::wstring(128, L'x'));
}

TEST_F(BrowseHistoryTest, ANetworkPlaceIsNamedByItsFullPath) {
  auto* server = new NetItem(L"\\\\server", nullptr);
  // The test's own reference keeps the server usable until the Release at the end, whatever the
  // share does with its parent.
  server->AddRef();
  auto* share = new NetItem(L"Musik", server);
  {
    CBFINetwork place(3000, share);
    EXPECT_EQ(Name(&place), std::wstring(static_cast<const wchar_t*>(share->GetFullName())));
    EXPECT_EQ(place.GetNetItem(), share);
    CBFINetwork same(3000, share);
    EXPECT_TRUE(place.IsSameAs(&same));
    // The same share under another kind is another place.
    CBFINetwork otherKind(3001, share);
    EXPECT_FALSE(place.IsSameAs(&otherKind));
  }
  server->Release();  // the places released the share, the share its server
}

TEST_F(BrowseHistoryTest, SamePlaceComparesKindNameAndPathIgnoringCase) {
  CBFISimple a(2950, L"C:\\Musik\\");
  CBFISimple b(2950, L"c:\\musik\\");
  CBFISimple otherKind(2951, L"C:\\Musik\\");
  CBFISimple sameNameOtherPath(2950, L"D:\\");
  // Gives both places the same display name, so that only the path can tell them apart.
  sameNameOtherPath.SetDisplayName(L"C:\\Musik\\");
  EXPECT_TRUE(a.IsSameAs(&b));
  EXPECT_FALSE(a.IsSameAs(&otherKind));
  EXPECT_FALSE(a.IsSameAs(&sameNameOtherPath));
  EXPECT_FALSE(a.IsSameAs(nullptr));
}

TEST_F(BrowseHistoryTest, AddingTheCurrentPlaceChangesNothingAndAnOlderCopyMovesToTheEnd) {
  CBrowseHistoryList history;
  EXPECT_EQ(history.GetCurrentIndex(), -1);
  int destroyed = 0;
  auto* first = new Place(2950, L"C:\\A\\", &destroyed);
  auto* second = new Place(2950, L"C:\\B\\", &destroyed);
  ASSERT_TRUE(history.Add(first));
  ASSERT_TRUE(history.Add(second));
  // The records started at 0, so this one reference is the list's own.
  EXPECT_EQ(first->GetRefCount(), 1);
  auto* again = new Place(2950, L"c:\\b\\", &destroyed);
  // The test holds the record itself, so it can still be looked at after the list has refused it.
  // A count of 1 then proves that the list kept no reference.
  again->AddRef();
  EXPECT_FALSE(history.Add(again));
  EXPECT_EQ(again->GetRefCount(), 1);
  again->Release();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(history.GetCount(), 2);
  // The first place again: its older copy is released, the new one is last.
  auto* firstAgain = new Place(2950, L"C:\\A\\", &destroyed);
  ASSERT_TRUE(history.Add(firstAgain));
  // One destruction was the refused copy, the other is the older record of the first place. The
  // order is now B, then A.
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(history.GetCount(), 2);
  EXPECT_EQ(history.GetAt(0), second);
  EXPECT_EQ(history.GetAt(1), firstAgain);
  EXPECT_EQ(history.GetCurrentIndex(), 1);
}

TEST_F(BrowseHistoryTest, TheEleventhPlaceReleasesTheOldest) {
  CBrowseHistoryList history;
  int destroyed = 0;
  // The default limit is 10, so adding number 10 pushes out number 0, and number 1 becomes the
  // oldest.
  for (int n = 0; n < 11; ++n) ASSERT_TRUE(history.Add(new Place(2950, Folder(n).c_str(), &destroyed)));
  EXPECT_EQ(history.GetCount(), 10);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(Name(history.GetAt(0)), Folder(1));
  EXPECT_EQ(history.GetCurrentIndex(), 9);
  history.ReleaseAll();
  // The ten records still held join the one dropped before.
  EXPECT_EQ(destroyed, 11);
  EXPECT_EQ(history.GetCurrentIndex(), -1);
}

TEST_F(BrowseHistoryTest, StepsPeeksAndGoTo) {
  CBrowseHistoryList history;
  for (int n = 0; n < 3; ++n) ASSERT_NE(history.AddFolder(Folder(n).c_str(), 2950, nullptr), nullptr);
  OvString name;
  // True means towards the older places and false towards the newer ones. The position is on the
  // newest, so there is nothing to peek at in this direction.
  EXPECT_FALSE(history.PeekStepName(false, &name));
  ASSERT_TRUE(history.PeekStepName(true, &name));
  EXPECT_EQ(std::wstring(name), Folder(1));
  // Peeking gave the name of the older place but left the position alone.
  EXPECT_EQ(history.GetCurrentIndex(), 2);
  EXPECT_EQ(Name(history.Step(true)), Folder(1));
  EXPECT_EQ(Name(history.Step(true)), Folder(0));
  EXPECT_EQ(history.Step(true), nullptr);  // at the oldest
  EXPECT_EQ(history.GetCurrentIndex(), 0);
  EXPECT_EQ(Name(history.Step(false)), Folder(1));
  // An index outside 0 to 2 gives null and does not move the position, which stays at 1.
  EXPECT_EQ(history.GoTo(3), nullptr);
  EXPECT_EQ(history.GoTo(-1), nullptr);
  EXPECT_EQ(history.GetCurrentIndex(), 1);
  EXPECT_EQ(Name(history.GoTo(2)), Folder(2));
  // The current place added again is refused, and its record is deleted.
  EXPECT_EQ(history.AddFolder(Folder(2).c_str(), 2950, nullptr), nullptr);
  EXPECT_EQ(history.GetCount(), 3);
  // The work history is skipped by the last regular entry.
  ASSERT_NE(history.AddFolder(L"wrkhistlist\\", CBrowseHistoryList::kWorkHistoryKind, nullptr), nullptr);
  // The work history is last at index 3, so the search goes on to the entry before it.
  EXPECT_EQ(Name(history.GoToLastRegularEntry()), Folder(2));
  EXPECT_EQ(history.GetCurrentIndex(), 2);
}

TEST_F(BrowseHistoryTest, AddFolderWithARecordTakesTheTextAsPath) {
  auto* record = new CFileInfo;
  // The test keeps a reference of its own, so that the final Release can show how many others
  // there are.
  record->AddRef();
  CBrowseHistoryList history;
  CBFISimple* place = history.AddFolder(L"UNC_ROOT\\", 2950, record);
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(place->GetRefCount(), 1);
  EXPECT_EQ(std::wstring(place->GetPath()), L"UNC_ROOT\\");
  // Without the network step, the path itself is the name.
  EXPECT_EQ(Name(place), L"UNC_ROOT\\");
  EXPECT_EQ(place->GetFileInfo(), record);
  EXPECT_EQ(record->Release(), 1);  // the place holds the other reference
}

TEST_F(BrowseHistoryTest, ThePathsRecordIsReadOnFirstUseAndAgainAfterAFailure) {
  const std::string host = appguitest::MakeFolder("place");
  CBFISimple folder(2950, appguitest::Mapped(host).c_str());
  CFileInfo* record = folder.GetFileInfo();
  ASSERT_NE(record, nullptr);
  // The second call returns the same record; it was kept and not read again.
  EXPECT_EQ(folder.GetFileInfo(), record);
  const std::string missing = host + "later/";
  CBFISimple later(2950, appguitest::Mapped(missing).c_str());
  // The folder does not exist yet. The failure is not remembered, which is why the same place
  // finds its record once the folder has been created.
  EXPECT_EQ(later.GetFileInfo(), nullptr);
  std::filesystem::create_directories(missing);
  EXPECT_NE(later.GetFileInfo(), nullptr);
}

TEST_F(BrowseHistoryTest, SetMaxCountDropsTheOldestAndKeepsThePositionInside) {
  CBrowseHistoryList history;
  for (int n = 0; n < 6; ++n) history.AddFolder(Folder(n).c_str(), 2950, nullptr);
  history.GoTo(1);
  // Folders 0 to 2 are dropped, among them the current one at index 1. Its position would become 1
  // - 3 = -2 and is held at 0, the oldest one left.
  history.SetMaxCount(3);
  EXPECT_EQ(history.GetCount(), 3);
  EXPECT_EQ(Name(history.GetAt(0)), Folder(3));
  EXPECT_EQ(history.GetCurrentIndex(), 0);
  history.GoTo(2);
  // One more entry goes, and the position moves from 2 to 1 with it, so it still points to folder
  // 5.
  history.SetMaxCount(2);
  EXPECT_EQ(Name(history.GetAt(history.GetCurrentIndex())), Folder(5));
  history.SetMaxCount(0);
  EXPECT_EQ(history.GetCount(), 0);
  EXPECT_EQ(history.GetCurrentIndex(), -1);
}

TEST_F(BrowseHistoryTest, SaveWritesPathAndKindKeysThatConfigParserReads) {
  CBrowseHistoryList history;
  history.SetMaxCount(40);
  history.AddFolder(L"C:\\Musik\\", 2950, nullptr);
  history.AddFolder(L"DRIVELIST\\", 2951, nullptr);
  history.AddFolder(L"D:\\Hörbücher\\", 2950, nullptr);
  history.Save(L"WorkHistory");
  // The names are expected as UTF-8 bytes. The literal is split after \xbc because the following c
  // would otherwise be read as part of the hex number.
  EXPECT_EQ(ReadWithConfigParser("WorkHistory"),
            "Path_0=C:\\Musik\\\nID_0=2950\nPath_1=DRIVELIST\\\nID_1=2951\nPath_2=D:\\H\xc3\xb6rb\xc3\xbc" "cher\\\n"
            "ID_2=2950\n");

  CBrowseHistoryList restored;
  restored.Load(L"WorkHistory");
  ASSERT_EQ(restored.GetCount(), 3);
  // Only the path and the kind are in the file; the display name is worked out again from the
  // pseudo path.
  EXPECT_EQ(Name(restored.GetAt(1)), L"Arbeitsplatz");
  EXPECT_EQ(restored.GetAt(1)->GetKind(), 2951);
  // After loading, the last entry is the current one.
  EXPECT_EQ(restored.GetCurrentIndex(), 2);
}

TEST_F(BrowseHistoryTest, AHistoryWithANetworkPlaceThirdIsRestoredWithTwoEntries) {
  CBrowseHistoryList history;
  history.AddFolder(Folder(0).c_str(), 2950, nullptr);
  history.AddFolder(Folder(1).c_str(), 2950, nullptr);
  auto* share = new NetItem(L"Musik", nullptr);
  ASSERT_TRUE(history.Add(new CBFINetwork(3000, share)));
  // This fourth place is saved behind the network place. Loading ends at the gap in third
  // position, so it does not come back.
  history.AddFolder(Folder(3).c_str(), 2950, nullptr);
  history.Save(L"WorkHistory");
  CBrowseHistoryList restored;
  restored.Load(L"WorkHistory");
  ASSERT_EQ(restored.GetCount(), 2);
  EXPECT_EQ(Name(restored.GetAt(1)), Folder(1));

  // A shorter history saved later clears the paths of the longer one.
  CBrowseHistoryList shorter;
  shorter.AddFolder(Folder(7).c_str(), 2950, nullptr);
  shorter.Save(L"WorkHistory");
  const std::string saved = ReadWithConfigParser("WorkHistory");
  EXPECT_NE(saved.find("Path_0=C:\\Musik\\Ordner7\\\n"), std::string::npos) << saved;
  // The key stays in the file with an empty value, and that is where loading ends. The second Load
  // also replaces what the list held: one entry, not three.
  EXPECT_NE(saved.find("Path_1=\n"), std::string::npos) << saved;
  restored.Load(L"WorkHistory");
  EXPECT_EQ(restored.GetCount(), 1);
}

TEST_F(BrowseHistoryTest, LoadReadsAFileWrittenByConfigParserAndKeepsTheNewestWithinTheLimit) {
  std::string script =
      "import configparser,sys\n"
      "p=configparser.ConfigParser(interpolation=None)\n"
      "p.optionxform=str\n"
      "p['WorkHistory']={}\n"
      "for n in range(12): p['WorkHistory']['Path_%d'%n]='C:\\\\F%d\\\\'%n\n"
      "p['WorkHistory']['Path_3']='UNC_ROOT\\\\'\n"
      "p['WorkHistory']['ID_3']='3100'\n"
      "with open(sys.argv[1],'w',encoding='utf-8') as f: p.write(f, space_around_delimiters=False)\n";
  auto result = sonvera::testing::RunTool({"python3", "-c", script, IniHostPath()});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Another process has written the file, so text held in memory must be dropped before Load reads
  // it.
  ForgetIniFileText(appguitest::Mapped(IniHostPath()).c_str());
  FlushIniCache(true);
  CBrowseHistoryList history;
  history.Load(L"WorkHistory");
  ASSERT_EQ(history.GetCount(), 10);  // the default limit keeps the ten newest
  // Of the twelve entries, numbers 0 and 1 fall away. Index 0 is therefore path 2, index 1 the
  // pseudo path 3 and index 9 path 11.
  EXPECT_EQ(Name(history.GetAt(0)), L"C:\\F2\\");
  EXPECT_EQ(Name(history.GetAt(1)), L"Netzwerkpfade");
  EXPECT_EQ(history.GetAt(1)->GetKind(), 3100);
  EXPECT_EQ(history.GetAt(3)->GetKind(), 2950);  // no kind key: the explorer's
  EXPECT_EQ(Name(history.GetAt(9)), L"C:\\F11\\");
}

}  // namespace
