// The GUI thread's numbered send of a playlist file to a device.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "media/FileInfo.h"
#include "media/PlaylistSource.h"
#include "portable/actions/DeviceActions.h"
#include "portable/devices/ThreadedPortableManager.h"
namespace {

// A device that keeps what is queued on it.
class QueueingDevice : public portable::IPortable {
 public:
  ~QueueingDevice() override {
    for (portable::CPortableDeviceActionBase* a : queued) a->Release();
  }
  bool QueueAction(portable::CPortableDeviceActionBase* action) override {
    if (action == nullptr) return false;
    action->AddRef();
    queued.push_back(action);
    return true;
  }
  bool RemoveAction(portable::CPortableDeviceActionBase*) override { return false; }
  bool GetNames(std::wstring&, std::wstring&) override { return false; }
  bool GetCapacity(uint64_t*, uint64_t*) override { return false; }
  bool GetDeviceId(std::wstring&) override { return false; }
  portable::CRCPtr<portable::IPortableInfo> GetInfo() override { return {}; }
  void CancelActions() override {}
  bool IsConnected() override { return true; }
  bool IsIPod() override { return false; }
  void AddListener(portable::IPortableDeviceListener*) override {}
  void RemoveListener(portable::IPortableDeviceListener*) override {}
  bool GetProgress(double*) override { return false; }
  portable::CRCPtr<portable::IPortableFileList> GetFileList() override { return {}; }
  bool ScanDirectory(const std::wstring&) override { return false; }
  // The queue as text: "copy <files> -> <folder>", "rename <folder>: <old> -> <new>", "mkdir <path>".
  std::vector<std::wstring> Texts() const {
    std::vector<std::wstring> out;
    for (portable::CPortableDeviceActionBase* a : queued) {
      if (auto* copy = dynamic_cast<portable::CPDAFileTransferer*>(a)) {
        std::wstring files;
        for (const std::wstring& f : copy->GetFileNames()) files += f;
        out.push_back(L"copy " + files + L" -> " + copy->GetTarget());
      } else if (auto* rename = dynamic_cast<portable::CPDARenameObject*>(a)) {
        out.push_back(L"rename " + rename->GetOldName() + L" -> " + rename->GetNewName());
      } else if (auto* make = dynamic_cast<portable::CPDACreateDirectory*>(a)) {
        out.push_back(L"mkdir " + make->GetFullPath());
      } else {
        out.push_back(L"other");
      }
    }
    return out;
  }
  std::vector<portable::CPortableDeviceActionBase*> queued;
};

// A playlist file's entries as the program's loader gives them; a null
// path is an empty slot.
class ListLoader : public IPlaylistLoader {
 public:
  struct List : ISetupPlaylist {
    std::vector<std::unique_ptr<CFileInfo>> entries;
    std::wstring name;
    std::atomic<int> refs{1};
    void AddRef() override { ++refs; }
    void Release() override { --refs; }
    int GetEntryCount() override { return int(entries.size()); }
    CFileInfo* GetEntryFileInfo(int index) override { return entries[size_t(index)].get(); }
    OvOSAL::OvPath GetPath() override { return OvOSAL::OvPath(); }
    OvOSAL::OvString GetName() override { return OvOSAL::OvString(name.c_str()); }
  };
  ISetupPlaylist* LoadFromItem(const CFileInfo&) override {
    ++loads;
    list.refs = 1;
    return &list;
  }
  List list;
  int loads = 0;
};

}  // namespace

// The GUI thread's numbered send of a playlist file: each entry is queued
// as a copy into the folder and a rename to its place in the list (an
// empty slot counts), or into a new sub-folder named after the list; a
// record that is no playlist sends nothing; the loaded list is let go.
TEST(TransferPlaylistFiles, EntriesAreQueuedAsCopiesRenamedToTheirPlaceInTheList) {
  ListLoader loader;
  for (const wchar_t* path : {L"C:\\Musik\\Eins.mp3", L"", L"C:\\Musik\\Drei.mp3"}) {
    if (*path == 0) {
      loader.list.entries.push_back(nullptr);
      continue;
    }
    auto record = std::make_unique<CFileInfo>();
    record->SetPathText(path);
    loader.list.entries.push_back(std::move(record));
  }
  loader.list.name = L"Sommer";
  IPlaylistLoader* previous = GetPlaylistLoader();
  SetPlaylistLoader(&loader);
  CFileInfo playlist;
  playlist.SetPathText(L"C:\\Listen\\Sommer.m3u");
  playlist.SetFileType(CFileInfo::eTypePlaylist);
  {
    QueueingDevice device;
    EXPECT_TRUE(portable::TransferPlaylistFiles(&device, playlist, L"\\Music", false));
    EXPECT_EQ(device.Texts(), (std::vector<std::wstring>{L"copy Eins.mp3 -> \\Music", L"rename Eins.mp3 -> 01_Eins.mp3",
                                                         L"copy Drei.mp3 -> \\Music", L"rename Drei.mp3 -> 03_Drei.mp3"}));
    EXPECT_EQ(loader.list.refs.load(), 0) << "the loaded list is released";
  }
  {
    QueueingDevice device;
    EXPECT_TRUE(portable::TransferPlaylistFiles(&device, playlist, L"\\Music", true));
    EXPECT_EQ(device.Texts(), (std::vector<std::wstring>{L"mkdir \\Music\\Sommer", L"copy Eins.mp3 -> \\Music\\Sommer",
                                                         L"rename Eins.mp3 -> 01_Eins.mp3",
                                                         L"copy Drei.mp3 -> \\Music\\Sommer",
                                                         L"rename Drei.mp3 -> 03_Drei.mp3"}));
  }
  {
    // A list without a name: the sub-folder is named after the folder the
    // list lies in.
    loader.list.name.clear();
    QueueingDevice device;
    EXPECT_TRUE(portable::TransferPlaylistFiles(&device, playlist, L"\\", true));
    ASSERT_FALSE(device.Texts().empty());
    EXPECT_EQ(device.Texts()[0], L"mkdir \\Listen");
    EXPECT_EQ(device.Texts()[1], L"copy Eins.mp3 -> \\Listen");
  }
  {
    const int loads = loader.loads;
    CFileInfo song;
    song.SetPathText(L"C:\\Musik\\Eins.mp3");
    song.SetFileType(CFileInfo::eTypeMp3);
    QueueingDevice device;
    EXPECT_FALSE(portable::TransferPlaylistFiles(&device, song, L"\\Music", false));
    EXPECT_TRUE(device.queued.empty());
    EXPECT_EQ(loader.loads, loads) << "a record that is no playlist is not loaded";
    EXPECT_FALSE(portable::TransferPlaylistFiles(nullptr, playlist, L"\\Music", false));
  }
  SetPlaylistLoader(previous);
}

