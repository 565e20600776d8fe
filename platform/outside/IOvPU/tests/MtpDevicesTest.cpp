// The MTP plug-in's device objects against a recording fake of its libmtp
// calls: a player found, its folders walked and listed, files sent, fetched,
// renamed and deleted, a folder made, the capacity read and a device
// playlist recorded from the uploads between its begin and its save. The
// player offers no local path, so nothing plays from it. With no MTP device
// attached, libmtp itself finds none.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/outside/IOvPU/MtpDevices.h"
#include "platform/outside/IOvPU/tests/FakeMtpLibrary.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"

namespace fs = std::filesystem;
using sonvera::outside::CreateMtpDeviceManager;
using sonvera::outside::kMtpRoot;

namespace {

// The plug-ins' record of a file, as the program hands it in.
class Record : public IOvPFileInfo {
 public:
  // The tests keep records on the stack, so counting does nothing and no release destroys one. A
  // record has to outlive the call it is handed to.
  LONG AddRef() override { return 1; }
  LONG Release() override { return 1; }
  HRESULT QueryInterface(const GUID&, void**) override { return kOvPNoInterface; }
  const wchar_t* GetName() override { return name.c_str(); }
  // A null text becomes an empty one, so GetName never returns null; SetPath does the same for
  // GetPath.
  void SetName(const wchar_t* n) override { name = n != nullptr ? n : L""; }
  const wchar_t* GetPath() override { return path.c_str(); }
  void SetPath(const wchar_t* p) override { path = p != nullptr ? p : L""; }
  int GetFileSize(uint64_t* s) override {
    *s = size;
    return kOvPSuccess;
  }
  void SetFileSize(uint64_t s) override { size = s; }
  // Times, tags, bit rate, duration and picture size are not kept: their setters drop the values
  // and their getters report them as unsupported.
  int GetFileTimes() override { return kOvPNotSupported; }
  void SetFileTimes(FILETIME, FILETIME, FILETIME) override {}
  int GetType() override { return type; }
  void SetType(int t) override { type = t; }
  int GetTags(const wchar_t**, const wchar_t**, const wchar_t**, int16_t*, const wchar_t**, const wchar_t**) override {
    return kOvPNotSupported;
  }
  void SetTags(const wchar_t*, const wchar_t*, const wchar_t*, int, const wchar_t*, const wchar_t*) override {}
  int GetBitrate(double*, int*, uint64_t*, int*) override { return kOvPNotSupported; }
  void SetBitrate(double, int, int, int, int) override {}
  int GetDuration(int64_t*) override { return kOvPNotSupported; }
  int SetDuration(int64_t) override { return kOvPNotSupported; }
  int GetPictureSize(int*, int*, int*) override { return kOvPNotSupported; }
  void SetPictureSize(int, int, int) override {}

  std::wstring name, path;
  uint64_t size = 0;
  int type = 0;
};

// Gives each test a fake player with two folders and one file, and the one device the manager
// reports for it. The fake is a member, so it is still there when TearDown releases the device and
// the manager that work against it.
class MtpDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    // Filled before the manager exists. The ids become 1 for Music, 2 for alt.mp3 and 3 for
    // Podcasts, which is also the order listings follow.
    m_music = m_fake.Add(kMtpRoot, "Music", true);
    m_fake.Add(m_music, "alt.mp3", false, "old bytes");
    m_fake.Add(kMtpRoot, "Podcasts", true);
    // The counter is shared by the tests of the process, so each gets a host folder of its own and
    // files of equal name do not meet.
    m_local = fs::path(sonvera::testing::TestRoot()) / ("mtp-" + std::to_string(++s_run));
    fs::create_directories(m_local);
    m_manager = CreateMtpDeviceManager(m_fake);
    IOvPDeviceEnum* devices = m_manager->EnumDevices(1);
    ASSERT_NE(devices, nullptr);
    ASSERT_EQ(devices->Next(&m_device), kOvPSuccess);
    IOvPDevice* more = nullptr;
    // One player is attached, so a second Next must not deliver a device.
    EXPECT_NE(devices->Next(&more), kOvPSuccess);
    // The device was delivered with a reference of its own and stays usable after the enumeration
    // is gone.
    devices->Release();
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when either pointer may still be null.
    if (m_device != nullptr) m_device->Release();
    if (m_manager != nullptr) m_manager->Release();
  }
  std::wstring Local(const std::string& name, const std::string& bytes) {
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the path is handed out.
    std::ofstream(m_local / name, std::ios::binary) << bytes;
    return sonvera::win32::HostToMappedPath((m_local / name).string());
  }
  // Lists the current folder as a test compares it: a record of type 25 gets a trailing backslash,
  // so "Music\" and a file called "Music" would differ. A failed enumeration gives an empty list.
  std::vector<std::wstring> Names() {
    IOvPObjectEnum* objects = nullptr;
    std::vector<std::wstring> names;
    if (m_device->EnumObjects(&objects) != kOvPSuccess) return names;
    IOvPObject* object = nullptr;
    while (objects->Next(&object) == kOvPSuccess) {
      Record r;
      object->GetFileInfo(&r, 0);
      names.push_back(r.name + (r.type == 25 ? L"\\" : L""));
      // Each delivered object carries a reference for the caller; keeping one would keep the
      // player open.
      object->Release();
    }
    objects->Release();
    return names;
  }

  static inline int s_run = 0;
  mtptest::FakeMtpLibrary m_fake;
  uint32_t m_music = 0;
  fs::path m_local;
  IOvPDeviceManager* m_manager = nullptr;
  IOvPDevice* m_device = nullptr;
};

TEST_F(MtpDevices, APlayerIsFoundWithItsNamesAndIdsAndNoLocalPath) {
  const wchar_t *canonical = nullptr, *display = nullptr;
  ASSERT_EQ(m_device->GetNames(&canonical, &display), kOvPSuccess);
  // The canonical name is "MTP:" followed by the serial number, the display name is the model
  // name.
  EXPECT_STREQ(canonical, L"MTP:10458A3B");
  EXPECT_STREQ(display, L"NWZ-E463");
  void* face = nullptr;
  EXPECT_NE(m_device->QueryInterface(IID_IOvPLocalPath, &face), 0);  // nothing plays from the player
  EXPECT_EQ(face, nullptr);
  ASSERT_EQ(m_device->QueryInterface(IID_IOvPDeviceIds, &face), 0);
  int16_t a = 0, b = 0, c = 0;
  static_cast<IOvPDeviceIds*>(face)->GetIds(&a, &b, &c, 0, 0, 0);
  // The interface carries the ids as signed 16-bit values; the cast restores the unsigned id,
  // which matters from 0x8000 upwards.
  EXPECT_EQ(static_cast<uint16_t>(a), 0x054c);
  EXPECT_EQ(static_cast<uint16_t>(b), 0x0327);
  // A successful QueryInterface added a reference.
  static_cast<IOvPDeviceIds*>(face)->Release();
  uint64_t total = 0, used = 0;
  ASSERT_EQ(m_device->GetCapacity(&total, &used), kOvPSuccess);
  EXPECT_EQ(total, 8000000000ull);
  // The interface reports used bytes where the library reports free ones: 8000000000 - 6000000000
  // = 2000000000.
  EXPECT_EQ(used, 2000000000ull);
}

TEST_F(MtpDevices, FoldersAreWalkedListedAndChanged) {
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Music\\", L"Podcasts\\"}));
  EXPECT_EQ(m_device->ChangeDirectory(L"music"), kOvPSuccess);  // without regard to case
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"alt.mp3"}));
  const wchar_t* where = nullptr;
  m_device->GetCurrentDirectory(&where);
  // The path shows the player's own spelling, "Music", not the "music" that was asked for.
  EXPECT_STREQ(where, L"\\Music\\");
  EXPECT_EQ(m_device->ChangeDirectory(L"alt.mp3"), kOvPNotFound);  // a file is no folder
  EXPECT_EQ(m_device->ChangeDirectory(L".."), kOvPInvalidPath);
  EXPECT_EQ(m_device->CreateDirectory(L"Neu"), kOvPSuccess);
  EXPECT_EQ(m_device->CreateDirectory(L"neu"), kOvPFailure);  // there already
  EXPECT_EQ(m_device->CreateDirectory(L"a\\b"), kOvPFailure);
  // Still the last call: the two refused names were turned down before the player was asked to
  // create anything.
  EXPECT_EQ(m_fake.calls.back(), "CreateFolder Neu in Music");
  EXPECT_EQ(m_device->SetRootDirectory(L"\\"), kOvPSuccess);
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Music\\", L"Podcasts\\"}));
}

TEST_F(MtpDevices, FilesAreSentFetchedRenamedAndDeleted) {
  ASSERT_EQ(m_device->ChangeDirectory(L"Music"), kOvPSuccess);
  Record song;
  song.path = Local("neu.mp3", "new bytes!");
  song.name = L"Neuer Titel.mp3";
  ASSERT_EQ(m_device->UploadFile(&song, 1), kOvPSuccess);
  // The logged size is that of the local file, ten bytes for "new bytes!", and the name is the
  // record's, not the local file's "neu.mp3".
  EXPECT_EQ(m_fake.calls.back(), "Send Neuer Titel.mp3 10 into Music storage 65537");
  const auto* sent = m_fake.Named(m_music, "Neuer Titel.mp3");
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->bytes, "new bytes!");
  Record outside;
  outside.path = Local("x.mp3", "x");
  // A name that would lead out of the current folder is refused as an invalid path.
  outside.name = L"..";
  EXPECT_EQ(m_device->UploadFile(&outside, 1), kOvPInvalidPath);

  IOvPObject* object = nullptr;
  // Objects, too, are found without regard to case.
  ASSERT_EQ(m_device->GetObject(&object, L"ALT.MP3"), kOvPSuccess);
  Record target;
  target.path = sonvera::win32::HostToMappedPath((m_local / "back.mp3").string());
  EXPECT_EQ(object->CopyTo(&target, 0, 2), kOvPSuccess);
  std::ifstream in(m_local / "back.mp3");
  std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(back, "old bytes");
  EXPECT_EQ(object->Rename(L"umbenannt.mp3", 0), kOvPSuccess);
  EXPECT_EQ(m_fake.calls.back(), "RenameFile alt.mp3 to umbenannt.mp3");
  // A new name must not contain a path.
  EXPECT_EQ(object->Rename(L"../weg.mp3", 0), kOvPInvalidPath);
  object->Release();

  EXPECT_EQ(m_device->DeleteObject(L"umbenannt.mp3"), kOvPSuccess);
  // The second attempt finds nothing, so the device's view of the folder follows its own deletions
  // and the rename before them.
  EXPECT_EQ(m_device->DeleteObject(L"umbenannt.mp3"), kOvPNotFound);
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Neuer Titel.mp3"}));
}

TEST_F(MtpDevices, APlaylistIsRecordedFromTheUploadsBetweenItsBeginAndItsSave) {
  ASSERT_EQ(m_device->ChangeDirectory(L"Music"), kOvPSuccess);
  // The record has no name here; the object is then called after the last part of its path, as the
  // names in the recorded playlist show.
  Record before;
  before.path = Local("before.mp3", "b");
  ASSERT_EQ(m_device->UploadFile(&before, 0), kOvPSuccess);  // not part of the list
  IOvPPlaylistRecorder* recorder = nullptr;
  ASSERT_EQ(m_device->GetPlaylistRecorder(&recorder), kOvPSuccess);
  ASSERT_NE(recorder, nullptr);
  EXPECT_EQ(recorder->BeginPlaylist(), kOvPSuccess);
  for (const char* name : {"eins.mp3", "zwei.mp3", "drei.mp3"}) {
    Record r;
    r.path = Local(name, name);
    ASSERT_EQ(m_device->UploadFile(&r, 0), kOvPSuccess);
  }
  Record list;
  list.path = L"\\Music\\Party.pla";
  EXPECT_EQ(recorder->SavePlaylist(&list), kOvPSuccess);
  // The extension is dropped and the folder comes from the list's path. The tracks stand in the
  // order of upload, and before.mp3, sent ahead of BeginPlaylist, is absent.
  EXPECT_EQ(m_fake.calls.back(), "CreatePlaylist Party in Music: eins.mp3 zwei.mp3 drei.mp3");
  // A list in a folder the player does not have is not made.
  EXPECT_EQ(recorder->BeginPlaylist(), kOvPSuccess);
  list.path = L"\\Nirgends\\Party.pla";
  EXPECT_EQ(recorder->SavePlaylist(&list), kOvPNotFound);
  recorder->Release();
}

TEST(MtpDevicesNone, WithoutAPlayerNoDeviceIsReported) {
  mtptest::FakeMtpLibrary fake;
  // Set before the manager is asked, since the fake looks at it on each detection.
  fake.attached = false;
  IOvPDeviceManager* manager = CreateMtpDeviceManager(fake);
  EXPECT_EQ(manager->EnumDevices(1), nullptr);
  manager->Release();
  // libmtp itself: no MTP device is attached to this machine.
  EXPECT_TRUE(sonvera::outside::RealMtpLibrary().Detect().empty());
}

// Follows the references: enumeration, device and object each hold the opened player, and the last
// one released closes it exactly once.
TEST(MtpDevicesNone, ThePlayerIsClosedWhenItsLastObjectGoes) {
  mtptest::FakeMtpLibrary fake;
  fake.Add(kMtpRoot, "Music", true);
  IOvPDeviceManager* manager = CreateMtpDeviceManager(fake);
  IOvPDeviceEnum* devices = manager->EnumDevices(1);
  ASSERT_NE(devices, nullptr);
  IOvPDevice* device = nullptr;
  ASSERT_EQ(devices->Next(&device), kOvPSuccess);
  devices->Release();
  IOvPObject* folder = nullptr;
  ASSERT_EQ(device->GetObject(&folder, L"Music"), kOvPSuccess);
  device->Release();
  EXPECT_EQ(fake.closed, 0);  // the object still holds the session
  folder->Release();
  EXPECT_EQ(fake.closed, 1);
  manager->Release();
  EXPECT_EQ(sonvera::outside::MtpObjectsAlive(), 0);
}

}  // namespace
