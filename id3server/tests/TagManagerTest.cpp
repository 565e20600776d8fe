/*
 * Tests the tag manager first as code linked into the test and then as the finished library,
 * loaded directly and through COM registration. Small files built in memory go in through streams
 * that count writes and can be told to fail. The write tests cover the outcomes of WriteTag:
 * nothing written, the tag replaced in place, or the whole file written to another stream.
 * References are released by hand throughout, because a leaked object keeps CanUnloadNow from
 * reporting S_OK and the library from being unloaded.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "id3server/ID3Tag.h"
#include "id3server/TagManager.h"
#include "id3server/ServerModule.h"
#include "id3server/tests/TestStreams.h"
#include "platform/com/Com.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/process/VersionInfo.h"

using namespace id3test;

namespace {

// The caller owns the returned reference and must release it, or the module still counts as in
// use.
IOvID3TagManager* NewManager() {
  void* object = nullptr;
  EXPECT_EQ(OvID3v2::GetClassObject(CLSID_OvID3TagManager, IID_IClassFactory, &object), S_OK);
  return static_cast<IOvID3TagManager*>(object);
}

// A file: a tag of `room` bytes (a frame and padding) and audio.
std::vector<BYTE> FileWithRoom(size_t room, const std::string& title = "Old") {
  auto frame = Frame("TIT2", Text0(title));
  std::vector<BYTE> body = frame;
  // The tag header takes ten bytes, so the body gets the rest: room 300 means 290 bytes of frame
  // and zeros. The room must hold the frame, or resize would cut it off.
  body.resize(room - 10, 0);
  return Cat({Tag(4, 0, body), Audio(5000)});
}

// The finished frame is ten bytes larger than the payload because of its header. The caller owns
// it and must release it even after AddFrame.
IOvID3Frame* PrivFrame(IOvID3TagManager* manager, size_t payload) {
  void* frame = nullptr;
  EXPECT_EQ(manager->CreateFrame("PRIV", GUID_NULL, &frame), S_OK);
  // The filler is not zero, so the payload can be told from padding in the written file.
  std::vector<BYTE> bytes(payload, 0x41);
  static_cast<IOvID3Frame*>(frame)->SetData(bytes.data(), DWORD(bytes.size()));
  return static_cast<IOvID3Frame*>(frame);
}

TEST(Id3Manager, ClassObjectAndInterfaces) {
  SONVERA_GUID(kOther, 0x12345678, 0x1, 0x2, 3, 4, 5, 6, 7, 8, 9, 10);
  void* object = nullptr;
  // The class id is not checked, only the interface id: the next call fails because of its second
  // argument.
  ASSERT_EQ(OvID3v2::GetClassObject(kOther, IID_IClassFactory, &object), S_OK);  // still served
  auto* manager = static_cast<IOvID3TagManager*>(object);
  object = nullptr;
  EXPECT_EQ(OvID3v2::GetClassObject(kOther, kOther, &object), E_NOTIMPL);
  EXPECT_EQ(OvID3v2::GetClassObject(CLSID_OvID3TagManager, kOther, nullptr), E_INVALIDARG);
  // minor starts at 9, so the expected 0 shows that GetVersion really wrote it.
  WORD major = 0, minor = 9;
  ASSERT_EQ(manager->GetVersion(&major, &minor), S_OK);
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 0);
  // Even IUnknown is refused here, so callers can't get at the manager through QueryInterface.
  EXPECT_EQ(manager->QueryInterface(IID_IClassFactory, &object), E_NOTIMPL);
  EXPECT_EQ(manager->QueryInterface(IID_IUnknown, &object), E_NOTIMPL);
  // CreateInstance makes no new object. It returns the same manager with one more reference, which
  // the Release below gives back.
  ASSERT_EQ(manager->CreateInstance(nullptr, IID_IOvID3TagManager, &object), S_OK);
  EXPECT_EQ(object, manager);
  static_cast<IUnknown*>(object)->Release();
  EXPECT_EQ(OvID3v2::CanUnloadNow(), S_FALSE);
  manager->Release();
  // S_OK is possible only when no served object is left, so a leak earlier in the process would
  // show here.
  EXPECT_EQ(OvID3v2::CanUnloadNow(), S_OK);
}

TEST(Id3Manager, CreateFrameTable) {
  IOvID3TagManager* manager = NewManager();
  // GUID_NULL asks for the type that belongs to the id. A named interface must be exactly that
  // type, so the general frame interface is refused for TIT2 but accepted for PRIV, which has no
  // special one. Rows that fail have no `made` value, and the loop leaves before reading it.
  struct Case {
    const char* id;
    const IID* iid;
    HRESULT result;
    const IID* made;
  } cases[] = {
      {"TIT2", &GUID_NULL, S_OK, &IID_IOvID3Frame_Text},
      {"TIT2", &IID_IOvID3Frame, E_INVALIDARG, nullptr},
      {"TIT2", &IID_IOvID3Frame_Text, S_OK, &IID_IOvID3Frame_Text},
      {"PRIV", &GUID_NULL, S_OK, &IID_IOvID3Frame},
      {"PRIV", &IID_IOvID3Frame, S_OK, &IID_IOvID3Frame},
      {"PRIV", &IID_IOvID3Frame_Text, E_INVALIDARG, nullptr},
      {"APIC", &GUID_NULL, S_OK, &IID_IOvID3Frame_Picture},
      {"TRCK", &GUID_NULL, S_OK, &IID_IOvID3Frame_Numeric},
      {"WXXX", &GUID_NULL, S_OK, &IID_IOvID3Frame_UserURL},
      {"", &GUID_NULL, E_INVALIDARG, nullptr},
      {"TIT", &GUID_NULL, E_INVALIDARG, nullptr},
  };
  for (const Case& c : cases) {
    void* frame = nullptr;
    EXPECT_EQ(manager->CreateFrame(c.id, *c.iid, &frame), c.result) << c.id;
    if (c.result != S_OK) {
      // A refused call must leave the caller's pointer null, so that nobody releases a frame that
      // was never made.
      EXPECT_EQ(frame, nullptr);
      continue;
    }
    IID iid;
    ASSERT_EQ(static_cast<IOvID3Frame*>(frame)->GetFrameIID(&iid), S_OK);
    EXPECT_EQ(iid, *c.made) << c.id;
    static_cast<IOvID3Frame*>(frame)->Release();
  }
  void* frame = nullptr;
  EXPECT_EQ(manager->CreateFrame(nullptr, GUID_NULL, &frame), E_INVALIDARG);
  manager->Release();
}

TEST(Id3Manager, ReadTagResults) {
  IOvID3TagManager* manager = NewManager();
  IOvID3Tag* tag = nullptr;
  auto* junk = new MemoryStream(Bytes("not a tag at all, just bytes"));
  EXPECT_EQ(manager->ReadTag(nullptr, &tag, 0, nullptr), E_INVALIDARG);
  // A stream without any tag is a failure, not an empty tag, and the out pointer stays null.
  EXPECT_EQ(manager->ReadTag(junk, &tag, OVID3_V1_IF_NO_V2, nullptr), E_FAIL);
  EXPECT_EQ(tag, nullptr);
  auto* good = new MemoryStream(FileWithRoom(200));
  ASSERT_EQ(manager->ReadTag(good, &tag, OVID3_V1_NEVER, nullptr), S_OK);
  // The size covers the whole tag with its ten header bytes, not just the 190 stored in the
  // header.
  EXPECT_EQ(tag->GetTagSize(), 200u);
  EXPECT_EQ(tag->HasFrames(), TRUE);
  void* nothing = nullptr;
  EXPECT_EQ(tag->QueryInterface(IID_IUnknown, &nothing), E_NOINTERFACE);
  // The out pointer must be null on entry. Here it still holds the tag read above, which an
  // overwrite would leak.
  EXPECT_EQ(manager->ReadTag(good, &tag, 0, nullptr), E_INVALIDARG);  // out pointer not null
  tag->Release();
  IOvID3Tag* created = nullptr;
  ASSERT_EQ(manager->CreateTag(&created), S_OK);
  EXPECT_EQ(created->CheckValid(), S_OK);
  EXPECT_FALSE(created->HasFrames());
  OvID3TagHeader header;
  // A tag made by CreateTag was never read from a file, so it has no header to report.
  EXPECT_EQ(created->GetHeader(&header), S_FALSE);
  created->Release();
  junk->Release();
  good->Release();
  manager->Release();
}

TEST(Id3ManagerWrite, UnchangedTagWritesNothing) {
  IOvID3TagManager* manager = NewManager();
  auto* file = new MemoryStream(FileWithRoom(300));
  IOvID3Tag* tag = nullptr;
  ASSERT_EQ(manager->ReadTag(file, &tag, 0, nullptr), S_OK);
  // The counter is taken after the read, so only writes made by WriteTag would change it.
  int writes = file->writes;
  RecordingCallback callback;
  EXPECT_EQ(manager->WriteTag(file, file, tag, FALSE, &callback), S_OK);
  EXPECT_EQ(file->writes, writes);
  // A created tag equal to the file's is not written either.
  IOvID3Tag* created = nullptr;
  manager->CreateTag(&created);
  IOvID3Frame* frame = nullptr;
  tag->GetFirstFrame(OvID3FrameId("TIT2"), &frame);
  IOvID3Frame* copy = nullptr;
  // The clone gives the created tag a frame object of its own. WriteTag must therefore find the
  // tags equal by content and not by pointer.
  frame->Clone(&copy);
  created->AddFrame(copy);
  EXPECT_EQ(manager->WriteTag(file, file, created, FALSE, &callback), S_OK);
  EXPECT_EQ(file->writes, writes);
  EXPECT_EQ(manager->WriteTag(file, nullptr, created, FALSE, &callback), E_INVALIDARG);
  EXPECT_EQ(manager->WriteTag(file, file, nullptr, FALSE, &callback), E_INVALIDARG);
  copy->Release();
  frame->Release();
  created->Release();
  tag->Release();
  file->Release();
  manager->Release();
}

TEST(Id3ManagerWrite, InPlaceWhenTheTagFits) {
  IOvID3TagManager* manager = NewManager();
  auto original = FileWithRoom(4096);
  auto* file = new MemoryStream(original);
  IOvID3Tag* tag = nullptr;
  ASSERT_EQ(manager->ReadTag(file, &tag, 0, nullptr), S_OK);
  ASSERT_EQ(tag->RemoveFrames(OvID3FrameId("TIT2")), S_OK);
  IOvID3Frame* priv = PrivFrame(manager, 980);  // 990 bytes of frame, 1000 of tag
  ASSERT_EQ(tag->AddFrame(priv), S_OK);
  RecordingCallback callback;
  ASSERT_EQ(manager->WriteTag(file, file, tag, FALSE, &callback), S_OK);
  // The old tag has room for 4096 bytes and the new one needs 1000, so the callback must not be
  // asked for another stream.
  EXPECT_EQ(callback.outputs, 0);
  const auto& data = file->Data();
  ASSERT_EQ(data.size(), original.size());
  // The header still gives 4096 - 10 = 4086. Keeping the old size is what allows the audio to stay
  // where it is.
  EXPECT_EQ(std::vector<BYTE>(data.begin() + 6, data.begin() + 10), Synchsafe(4086));
  // The space from 1000 to 4096 must be zeroed, or remains of the old tag would stand where a
  // reader expects padding.
  EXPECT_EQ(std::vector<BYTE>(data.begin() + 1000, data.begin() + 4096), std::vector<BYTE>(3096, 0));
  EXPECT_EQ(std::vector<BYTE>(data.begin() + 4096, data.end()), std::vector<BYTE>(original.begin() + 4096, original.end()));
  priv->Release();
  tag->Release();
  file->Release();
  manager->Release();
}

TEST(Id3ManagerWrite, RewriteThroughTheCallbackStream) {
  IOvID3TagManager* manager = NewManager();
  auto original = FileWithRoom(500);
  auto* file = new MemoryStream(original);
  IOvID3Tag* tag = nullptr;
  ASSERT_EQ(manager->ReadTag(file, &tag, 0, nullptr), S_OK);
  tag->RemoveFrames(OvID3FrameId("TIT2"));
  // The frame needs 990 bytes and the tag 1000, twice the 500 in the file, so writing in place is
  // ruled out.
  IOvID3Frame* priv = PrivFrame(manager, 980);
  tag->AddFrame(priv);
  auto* output = new MemoryStream();
  RecordingCallback callback;
  callback.output = output;
  ASSERT_EQ(manager->WriteTag(file, file, tag, FALSE, &callback), S_OK);
  EXPECT_EQ(callback.outputs, 1);
  EXPECT_EQ(callback.askedSize, 1000u);
  // The proposal is the needed 1000 plus a quarter for later edits. The header then says 1240,
  // again without its own ten bytes.
  EXPECT_EQ(callback.proposedRoom, 1250);
  const auto& data = output->Data();
  // 1250 bytes of tag and the 5000 of audio. The old 500 must not be copied along.
  ASSERT_EQ(data.size(), 1250 + (original.size() - 500));
  EXPECT_EQ(std::vector<BYTE>(data.begin() + 6, data.begin() + 10), Synchsafe(1240));
  EXPECT_EQ(std::vector<BYTE>(data.begin() + 1250, data.end()), std::vector<BYTE>(original.begin() + 500, original.end()));
  EXPECT_EQ(file->Data(), original);  // the source is left alone

  // The callback's failures.
  RecordingCallback noStream;
  // A callback that supplies no stream makes the call fail, and so does one that fails when asked
  // about padding.
  EXPECT_EQ(manager->WriteTag(file, file, tag, FALSE, &noStream), E_UNEXPECTED);
  RecordingCallback noRoom;
  noRoom.output = output;
  noRoom.failPadding = true;
  EXPECT_EQ(manager->WriteTag(file, file, tag, FALSE, &noRoom), E_UNEXPECTED);
  priv->Release();
  tag->Release();
  output->Release();
  file->Release();
  manager->Release();
}

TEST(Id3ManagerWrite, WithoutCallbackFooterAndAudioCopy) {
  IOvID3TagManager* manager = NewManager();
  auto original = FileWithRoom(300);
  auto* file = new MemoryStream(original);
  IOvID3Tag* tag = nullptr;
  ASSERT_EQ(manager->ReadTag(file, &tag, 0, nullptr), S_OK);
  IOvID3Frame* priv = PrivFrame(manager, 90);
  tag->AddFrame(priv);
  // Into the stream it reads from: refused, nothing touched.
  EXPECT_EQ(manager->WriteTag(file, file, tag, FALSE, nullptr), E_INVALIDARG);
  EXPECT_EQ(file->Data(), original);
  auto* output = new MemoryStream();
  ASSERT_EQ(manager->WriteTag(file, output, tag, FALSE, nullptr), S_OK);
  auto* written = dynamic_cast<COvID3Tag*>(tag);
  // GetWriteSize leaves out the ten header bytes, so they are added. The sum is the offset where
  // the audio must begin.
  size_t tagBytes = size_t(written->GetWriteSize()) + 10;
  const auto& data = output->Data();
  ASSERT_EQ(data.size(), tagBytes + original.size() - 300);
  // Byte 5 holds the header flags, and 0x10 announces the footer. The footer is the last ten bytes
  // of the tag and starts with "3DI".
  EXPECT_EQ(data[5], 0x10);
  EXPECT_EQ(std::string(data.begin() + std::ptrdiff_t(tagBytes) - 10, data.begin() + std::ptrdiff_t(tagBytes) - 7), "3DI");
  EXPECT_EQ(std::vector<BYTE>(data.begin() + std::ptrdiff_t(tagBytes), data.end()),
            std::vector<BYTE>(original.begin() + 300, original.end()));
  // A failing write stream fails the call.
  auto* broken = new MemoryStream();
  broken->failWrite = true;
  EXPECT_EQ(manager->WriteTag(file, broken, tag, FALSE, nullptr), E_FAIL);
  broken->failSeek = true;
  EXPECT_EQ(manager->WriteTag(file, broken, tag, FALSE, nullptr), E_FAIL);
  broken->Release();
  output->Release();
  priv->Release();
  tag->Release();
  file->Release();
  manager->Release();
}

TEST(Id3ManagerWrite, AudioOfWholeCopyBlocksIsCopiedCompletely) {
  // The last read of the copy then brings nothing; the write still succeeds.
  IOvID3TagManager* manager = NewManager();
  auto tagPart = Tag(4, 0, Frame("TIT2", Text0("x")));
  // This is exactly two blocks of 131072 bytes, so the end is noticed only by a third read that
  // returns nothing.
  auto audio = Audio(2 * 131072);
  auto* file = new MemoryStream(Cat({tagPart, audio}));
  IOvID3Tag* tag = nullptr;
  ASSERT_EQ(manager->ReadTag(file, &tag, 0, nullptr), S_OK);
  IOvID3Frame* priv = PrivFrame(manager, 64);
  tag->AddFrame(priv);
  auto* output = new MemoryStream();
  ASSERT_EQ(manager->WriteTag(file, output, tag, FALSE, nullptr), S_OK);
  size_t written = output->Data().size();
  // The next line steps back from the end by the audio size, which is valid only if the output is
  // at least that long.
  ASSERT_GT(written, audio.size());
  EXPECT_EQ(std::vector<BYTE>(output->Data().end() - std::ptrdiff_t(audio.size()), output->Data().end()), audio);
  output->Release();
  priv->Release();
  tag->Release();
  file->Release();
  manager->Release();
}

TEST(Id3ManagerLock, LockServerHoldsOtherThreads) {
  IOvID3TagManager* manager = NewManager();
  ASSERT_EQ(manager->LockServer(TRUE), S_OK);
  std::atomic<bool> created{false};
  std::thread other([&] {
    IOvID3Tag* tag = nullptr;
    manager->CreateTag(&tag);
    created = true;
    tag->Release();
  });
  // A slow start of the other thread can't make this fail wrongly. It could only hide a lock that
  // doesn't hold, so the pause gives the thread time to get through.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(created);
  // The holder itself is not blocked (the lock is recursive).
  IOvID3Tag* mine = nullptr;
  ASSERT_EQ(manager->CreateTag(&mine), S_OK);
  mine->Release();
  // The lock must be released before the join, since the other thread is waiting for it and would
  // never finish.
  ASSERT_EQ(manager->LockServer(FALSE), S_OK);
  other.join();
  EXPECT_TRUE(created);
  manager->Release();
}

// ---------------------------------------------------------------------------
// The deliverable library, loaded as the program loads it.

std::wstring LibraryPath() { return sonvera::win32::HostToMappedPath(OVID3V2_LIBRARY_PATH); }

TEST(Id3Library, ExportsOnlyTheTwoEntryPointsAndItsVersion) {
  HMODULE module = LoadLibraryW(LibraryPath().c_str());
  ASSERT_NE(module, nullptr);
  auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
  auto canUnload = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module, "DllCanUnloadNow"));
  ASSERT_NE(getClassObject, nullptr);
  ASSERT_NE(canUnload, nullptr);
  // Neither the mangled C++ name nor a platform function used inside may be found, only the two
  // Dll entry points.
  EXPECT_EQ(GetProcAddress(module, "_ZN8OvID3v214GetClassObjectERK5_GUIDS2_PPv"), nullptr);
  EXPECT_EQ(GetProcAddress(module, "MultiByteToWideChar"), nullptr);
  void* object = nullptr;
  ASSERT_EQ(getClassObject(CLSID_OvID3TagManager, IID_IClassFactory, &object), S_OK);
  EXPECT_EQ(canUnload(), S_FALSE);
  auto* manager = static_cast<IOvID3TagManager*>(object);
  auto* file = new MemoryStream(FileWithRoom(100, "Loaded"));
  IOvID3Tag* tag = nullptr;
  ASSERT_EQ(manager->ReadTag(file, &tag, 0, nullptr), S_OK);
  IOvID3Frame* frame = nullptr;
  ASSERT_EQ(tag->GetFirstFrame(OvID3FrameId("TIT2"), &frame), S_OK);
  IID iid;
  ASSERT_EQ(frame->GetFrameIID(&iid), S_OK);
  // The interface id is checked before the static_cast below, because that cast verifies nothing.
  EXPECT_EQ(iid, IID_IOvID3Frame_Text);
  EXPECT_STREQ(static_cast<IOvID3Frame_Text*>(frame)->GetString(0), L"Loaded");
  frame->Release();
  tag->Release();
  manager->Release();
  file->Release();
  // Everything that came from the library has been released by now. Its code may be gone after
  // FreeLibrary, so no such object may be touched later.
  EXPECT_EQ(canUnload(), S_OK);
  EXPECT_TRUE(FreeLibrary(module));

  DWORD handle = 0;
  // The version data is read from the file, so it doesn't matter that the module has been freed.
  // The first call only tells how large the block must be.
  DWORD size = GetFileVersionInfoSizeW(LibraryPath().c_str(), &handle);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(LibraryPath().c_str(), 0, size, block.data()));
  LPVOID value = nullptr;
  UINT length = 0;
  // The block is named after its language and code page: 0407 is German and 04b0 is Unicode.
  // VerQueryValueW returns pointers into `block`, so it has to outlive them.
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\040704b0\\FileDescription", &value, &length));
  EXPECT_STREQ(static_cast<LPCWSTR>(value), L"ID3v2 processing DLL");
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &value, &length));
  auto* fixed = static_cast<VS_FIXEDFILEINFO*>(value);
  // Each DWORD holds two numbers of 16 bits: 1 and 0 here, 0 and 1 in the next, so the version is
  // 1.0.0.1.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
}

TEST(Id3Library, CoCreateInstanceThroughTheClassRegistry) {
  // CoCreateInstance finds the library only through this registration, so it must come first.
  ASSERT_EQ(sonvera::com::RegisterInprocServer(CLSID_OvID3TagManager, LibraryPath().c_str(), L"Both"), S_OK);
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  void* object = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_OvID3TagManager, nullptr, CLSCTX_INPROC_SERVER, IID_IOvID3TagManager, &object),
            S_OK);
  auto* manager = static_cast<IOvID3TagManager*>(object);
  WORD major = 0, minor = 0;
  ASSERT_EQ(manager->GetVersion(&major, &minor), S_OK);
  EXPECT_EQ(major, 1);
  object = nullptr;
  // The class is registered as an in-process server only, so asking for a separate server process
  // finds nothing.
  EXPECT_EQ(CoCreateInstance(CLSID_OvID3TagManager, nullptr, CLSCTX_LOCAL_SERVER, IID_IOvID3TagManager, &object),
            REGDB_E_CLASSNOTREG);
  manager->Release();
  // The library can be unloaded only once the manager is released and DllCanUnloadNow answers
  // S_OK. The next line checks that the module is really gone.
  CoFreeUnusedLibraries();
  EXPECT_EQ(GetModuleHandleW(LibraryPath().c_str()), nullptr);
  CoUninitialize();
  // Removes the registration, so that the class doesn't stay registered after this test.
  sonvera::com::UnregisterInprocServer(CLSID_OvID3TagManager);
}

}  // namespace
