/*
 * Exercises the COM layer through its public calls: per-thread apartments, activation of a server
 * library named in the registry, ProgID lookup, built-in class objects and the vtable order of
 * IMalloc. The ComActivation tests share a fixture that registers the test server before each test
 * and unregisters it afterwards. Activation runs from that registry entry to the loaded library,
 * its class object and the new object; the tests follow it through the library's exported object
 * count and its module handle. Apartment state belongs to a thread, so tests that need a bare
 * thread start one. The counters g_builtinCalls and g_things are process-wide and show which code
 * ran and which objects still live.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/com/Com.h"
#include "platform/com/Malloc.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/registry/Registry.h"

namespace {

// The library is asked for this very id, so activation succeeds only while the library answers to
// the same value.
SONVERA_GUID(CLSID_TestServer, 0x6B1F0C2E, 0x5D7A, 0x4C1B, 0x9E, 0x3F, 0x2A, 0x8D, 0x4B, 0x6C, 0x0E, 0x11);
// The fixture leaves this id without a server. MissingLibraryAndUninitialisedThread registers it
// briefly and removes it again, so that ClassObjectAndErrors can rely on REGDB_E_CLASSNOTREG in
// whatever order the tests run.
SONVERA_GUID(CLSID_Unregistered, 0x11111111, 0x2222, 0x3333, 0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55);

// The build supplies a host path. Registration refuses relative paths, and the module lookups
// below must use the same mapped form that was registered.
std::wstring ServerPath() { return sonvera::win32::HostToMappedPath(COM_TEST_SERVER_PATH); }

// Holds one apartment initialisation for a scope. Declare it before the work that needs COM, and
// check `hr` where the outcome matters, since the constructor cannot report failure.
struct Apartment {
  explicit Apartment(DWORD model) : hr(CoInitializeEx(nullptr, model)) {}
  ~Apartment() {
    // S_FALSE is a success too and adds to the thread's count, so it must be balanced. A failure
    // such as RPC_E_CHANGED_MODE added nothing, and balancing it would end somebody else's
    // initialisation.
    if (SUCCEEDED(hr)) CoUninitialize();
  }
  HRESULT hr;
};

TEST(ComApartment, FirstRepeatAndChangedMode) {
  // A fresh thread starts with no apartment, whatever earlier tests did on the main one.
  std::thread([] {
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    // The refused call does not count: after S_OK and S_FALSE the count is 2, and two
    // CoUninitialize calls bring it to 0.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    CoUninitialize();
    // Still initialised once: the mode cannot change yet.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    CoUninitialize();
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
    // S_OK rather than S_FALSE shows that the thread was back at zero; a leftover count would show
    // here.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
  }).join();
}

TEST(ComApartment, BadArguments) {
  int reserved;
  EXPECT_EQ(CoInitializeEx(&reserved, COINIT_MULTITHREADED), E_INVALIDARG);
  EXPECT_EQ(CoInitializeEx(nullptr, 0x1000), E_INVALIDARG);
  CoUninitialize();  // nothing to balance: harmless
}

TEST(ComApartment, StateIsPerThread) {
  std::thread([] {
    Apartment sta(COINIT_APARTMENTTHREADED);
    ASSERT_EQ(sta.hr, S_OK);
    // The inner thread runs while `sta` is still held, because the outer one waits in join. S_OK
    // there, not RPC_E_CHANGED_MODE, shows that the mode was not taken from the outer thread.
    std::thread([] {
      Apartment mta(COINIT_MULTITHREADED);
      EXPECT_EQ(mta.hr, S_OK);
    }).join();
  }).join();
}

class ComActivation : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a missing
    // registration.
    ASSERT_EQ(sonvera::com::RegisterInprocServer(CLSID_TestServer, ServerPath().c_str(), L"Both"), S_OK);
  }
  void TearDown() override { sonvera::com::UnregisterInprocServer(CLSID_TestServer); }
};

TEST_F(ComActivation, RegistrationWritesInprocServer32) {
  WCHAR key[80], value[1024];
  WCHAR guid[40];
  StringFromGUID2(CLSID_TestServer, guid, 40);
  swprintf(key, 80, L"CLSID\\%ls\\InprocServer32", guid);
  // RegGetValueW takes the buffer size in bytes and overwrites it with the size of the data, hence
  // the reset before the second read.
  DWORD bytes = sizeof(value);
  // A null value name reads the key's default value, where the server path is kept.
  ASSERT_EQ(RegGetValueW(HKEY_CLASSES_ROOT, key, nullptr, RRF_RT_REG_SZ, nullptr, value, &bytes), ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(value), ServerPath());
  bytes = sizeof(value);
  ASSERT_EQ(RegGetValueW(HKEY_CLASSES_ROOT, key, L"ThreadingModel", RRF_RT_REG_SZ, nullptr, value, &bytes),
            ERROR_SUCCESS);
  EXPECT_STREQ(value, L"Both");
  EXPECT_EQ(sonvera::com::RegisterInprocServer(CLSID_TestServer, L"relative.dll", nullptr), E_INVALIDARG);
  EXPECT_EQ(sonvera::com::RegisterInprocServer(CLSID_TestServer, nullptr, nullptr), E_INVALIDARG);
}

TEST_F(ComActivation, CreateInstanceLoadsTheServer) {
  Apartment mta(COINIT_MULTITHREADED);
  IUnknown* object = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_TestServer, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            S_OK);
  ASSERT_NE(object, nullptr);
  HMODULE module = GetModuleHandleW(ServerPath().c_str());
  ASSERT_NE(module, nullptr);
  // This pointer leads into the library and is valid only while it stays loaded, so the last call
  // to objects() must come before the CoFreeUnusedLibraries that unloads it.
  auto objects = reinterpret_cast<long (*)()>(GetProcAddress(module, "TestServerObjects"));
  ASSERT_NE(objects, nullptr);
  EXPECT_EQ(objects(), 1);
  // While an object lives the library stays.
  CoFreeUnusedLibraries();
  EXPECT_NE(GetModuleHandleW(ServerPath().c_str()), nullptr);
  object->Release();
  EXPECT_EQ(objects(), 0);
  CoFreeUnusedLibraries();
  // The handle is looked up afresh, since `module` no longer names a loaded library.
  // GetModuleHandleW adds no reference of its own, so these checks do not keep the library loaded.
  EXPECT_EQ(GetModuleHandleW(ServerPath().c_str()), nullptr);
}

TEST_F(ComActivation, ClassObjectAndErrors) {
  Apartment sta(COINIT_APARTMENTTHREADED);
  IClassFactory* factory = nullptr;
  ASSERT_EQ(CoGetClassObject(CLSID_TestServer, CLSCTX_ALL, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  IUnknown* made = nullptr;
  // The factory serves as `outer` merely because it is a non-null IUnknown at hand.
  EXPECT_EQ(factory->CreateInstance(factory, IID_IUnknown, reinterpret_cast<void**>(&made)), CLASS_E_NOAGGREGATION);
  factory->Release();

  // A non-null start value makes the null check below meaningful: it passes only if the failing
  // call cleared the pointer.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(CLSID_Unregistered, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  // Local servers are not available at all.
  EXPECT_EQ(CoCreateInstance(CLSID_TestServer, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(CLSID_TestServer, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr), E_POINTER);
  // The server's own refusal comes through.
  EXPECT_EQ(CoCreateInstance(CLSID_TestServer, nullptr, CLSCTX_INPROC_SERVER, IID_IStream, &object), E_NOINTERFACE);
}

TEST_F(ComActivation, MissingLibraryAndUninitialisedThread) {
  // This must run before `mta` exists. Once the process has a multithreaded apartment, the same
  // call on a bare thread succeeds, as the end of this test shows.
  std::thread([] {
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_TestServer, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              CO_E_NOTINITIALIZED);
  }).join();
  Apartment mta(COINIT_MULTITHREADED);
  // Still an absolute path, so registration accepts it; the absent file is noticed only when
  // activation tries to load it.
  std::wstring missing = ServerPath() + L".missing.dll";
  ASSERT_EQ(sonvera::com::RegisterInprocServer(CLSID_Unregistered, missing.c_str(), nullptr), S_OK);
  void* object = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_Unregistered, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
            HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(sonvera::com::UnregisterInprocServer(CLSID_Unregistered), S_OK);
  EXPECT_EQ(sonvera::com::UnregisterInprocServer(CLSID_Unregistered), S_FALSE);
  // The implicit multithreaded apartment serves threads without one.
  std::thread([] {
    IUnknown* made = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_TestServer, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&made)),
              S_OK);
    // The EXPECT above does not stop the thread on failure, so `made` may still be null here.
    if (made) made->Release();
  }).join();
}

SONVERA_GUID(CLSID_BuiltinTest, 0x5A1E7B20, 0x1C3D, 0x4E5F, 0x80, 0x91, 0xA2, 0xB3, 0xC4, 0xD5, 0xE6, 0xF7);

// A class object that counts how often the layer asked it.
int g_builtinCalls = 0;
// Refuses with the same code the test server gives for a class it does not know. The result alone
// therefore cannot tell the two apart; g_builtinCalls does.
HRESULT BuiltinGetClassObject(REFCLSID, REFIID, LPVOID* ppv) {
  ++g_builtinCalls;
  *ppv = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}

TEST_F(ComActivation, ProgIdsOfBuiltinAndRegisteredClasses) {
  // The list ends with a null pointer. It is static because this test does not undo the
  // registration, which may outlast the test body.
  static const wchar_t* const kNames[] = {L"Sonvera.BuiltinTest.1", L"Sonvera.BuiltinTest", nullptr};
  sonvera::com::RegisterBuiltinClass(CLSID_BuiltinTest, &BuiltinGetClassObject, kNames);
  CLSID found = GUID_NULL;
  // The name is registered with capitals and looked up without them, so the match must ignore
  // case.
  ASSERT_EQ(CLSIDFromProgID(L"sonvera.builtintest", &found), S_OK);
  EXPECT_EQ(found, CLSID_BuiltinTest);
  EXPECT_EQ(CLSIDFromProgID(L"Sonvera.NoSuchClass", &found), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromProgID(L"", &found), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromProgID(nullptr, &found), E_INVALIDARG);

  // A ProgID of the registry names its class in its CLSID key.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"Sonvera.TestServer\\CLSID", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  WCHAR text[40];
  StringFromGUID2(CLSID_TestServer, text, 40);
  // The size is in bytes and includes the terminator: 38 characters of GUID text plus 1 make 39
  // WCHARs.
  ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                           DWORD((wcslen(text) + 1) * sizeof(WCHAR))),
            ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(CLSIDFromProgID(L"Sonvera.TestServer", &found), S_OK);
  EXPECT_EQ(found, CLSID_TestServer);
  // The fixture does not know this key, so the test removes it itself.
  RegDeleteTreeW(HKEY_CLASSES_ROOT, L"Sonvera.TestServer");

  // Activation reaches the built-in class only where the registry names no server.
  Apartment mta(COINIT_MULTITHREADED);
  void* object = nullptr;
  g_builtinCalls = 0;
  EXPECT_EQ(CoCreateInstance(CLSID_BuiltinTest, nullptr, CLSCTX_ALL, IID_IUnknown, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(g_builtinCalls, 1);
  // The built-in class counts as in-process, so a request for a local server alone does not reach
  // it.
  EXPECT_EQ(CoCreateInstance(CLSID_BuiltinTest, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &object),
            REGDB_E_CLASSNOTREG);
  ASSERT_EQ(sonvera::com::RegisterInprocServer(CLSID_BuiltinTest, ServerPath().c_str(), nullptr), S_OK);
  // The registered test server answers (it knows no such class), not the built-in one.
  EXPECT_EQ(CoCreateInstance(CLSID_BuiltinTest, nullptr, CLSCTX_ALL, IID_IUnknown, &object), CLASS_E_CLASSNOTAVAILABLE);
  // Still 1: neither the local-server request nor the one answered by the registered library asked
  // the built-in class object.
  EXPECT_EQ(g_builtinCalls, 1);
  // TearDown removes only CLSID_TestServer, so this second registration has to go here.
  sonvera::com::UnregisterInprocServer(CLSID_BuiltinTest);
  EXPECT_EQ(OleRun(nullptr), E_INVALIDARG);
}

// An allocator written against the COM headers alone (no shell): blocks
// it hands out are task-allocator blocks, and a Windows caller reaches its
// methods through the vtable slots in IMalloc's order.
class TaskMalloc final : public IMalloc {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = riid == IID_IUnknown || riid == IID_IMalloc ? static_cast<IMalloc*>(this) : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  // Fixed answers, since the object lives on the test's stack and must not be deleted by a
  // Release.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  void* STDMETHODCALLTYPE Alloc(SIZE_T bytes) override { return CoTaskMemAlloc(bytes); }
  void* STDMETHODCALLTYPE Realloc(void* memory, SIZE_T bytes) override { return CoTaskMemRealloc(memory, bytes); }
  void STDMETHODCALLTYPE Free(void* memory) override { CoTaskMemFree(memory); }
  // A non-null block gets a fixed 1, not its size; the test checks only the null case, which
  // IMalloc answers with -1.
  SIZE_T STDMETHODCALLTYPE GetSize(void* memory) override { return memory ? 1 : static_cast<SIZE_T>(-1); }
  // In IMalloc, -1 means that the allocator cannot tell whether the block is its own.
  int STDMETHODCALLTYPE DidAlloc(void*) override { return -1; }
  void STDMETHODCALLTYPE HeapMinimize() override {}
};

TEST(ComMalloc, InterfaceIdAndVtableOrderAsWindowsHasThem) {
  WCHAR text[40] = {};
  ASSERT_EQ(StringFromGUID2(IID_IMalloc, text, 40), 39);
  EXPECT_STREQ(text, L"{00000002-0000-0000-C000-000000000046}");
  TaskMalloc impl;
  IUnknown* unknown = &impl;
  IMalloc* malloc = nullptr;
  ASSERT_EQ(unknown->QueryInterface(IID_IMalloc, reinterpret_cast<void**>(&malloc)), S_OK);
  // Slots 3 (Alloc), 5 (Free) and 6 (GetSize) called as a C caller calls them.
  using AllocSlot = void* (*)(IMalloc*, SIZE_T);
  using FreeSlot = void (*)(IMalloc*, void*);
  using GetSizeSlot = SIZE_T (*)(IMalloc*, void*);
  // The object's first word points to its vtable. Slots 0 to 2 belong to IUnknown, so a method
  // added or moved in IMalloc would shift the calls below to the wrong function.
  void** vtable = *reinterpret_cast<void***>(malloc);
  void* block = reinterpret_cast<AllocSlot>(vtable[3])(malloc, 16);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<GetSizeSlot>(vtable[6])(malloc, nullptr), static_cast<SIZE_T>(-1));
  reinterpret_cast<FreeSlot>(vtable[5])(malloc, block);
}

// A counted object of one interface, for the built-in class object below.
SONVERA_GUID(IID_ITestThing, 0x5C0A61D2, 0x3B44, 0x4E7F, 0x8A, 0x19, 0x6D, 0x02, 0x7E, 0x31, 0xC4, 0x58);
// Adds no methods; it gives the object an interface type with an id of its own.
struct ITestThing : IUnknown {};
int g_things = 0;
class Thing final : public sonvera::com::SingleInterfaceObject<ITestThing, IID_ITestThing> {
 public:
  Thing() { ++g_things; }
  // Release deletes through the base class, whose virtual destructor leads here, so g_things falls
  // with the last count.
  ~Thing() override { --g_things; }
};

TEST(ComBuiltinClassFactory, MakesCountedObjectsAndRefusesAggregation) {
  // Static because the factory's AddRef and Release count nothing: no pointer handed out could
  // keep a shorter-lived one alive.
  static sonvera::com::BuiltinClassFactory factory(&sonvera::com::CreateNewObject<Thing>);
  void* p = nullptr;
  EXPECT_EQ(factory.QueryInterface(IID_IClassFactory, &p), S_OK);
  EXPECT_EQ(p, static_cast<IClassFactory*>(&factory));
  EXPECT_EQ(factory.QueryInterface(IID_ITestThing, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(factory.QueryInterface(IID_IUnknown, nullptr), E_POINTER);

  ITestThing* thing = nullptr;
  // CreateNewObject starts the object at 1, QueryInterface raises it to 2, and giving back the
  // creator's count leaves 1 for the caller.
  ASSERT_EQ(factory.CreateInstance(nullptr, IID_ITestThing, reinterpret_cast<void**>(&thing)), S_OK);
  ASSERT_NE(thing, nullptr);
  EXPECT_EQ(g_things, 1);
  EXPECT_EQ(thing->Release(), 0u);  // the caller holds the only count
  EXPECT_EQ(g_things, 0);

  // An interface the object lacks: no object is left behind.
  p = reinterpret_cast<void*>(1);
  // QueryInterface fails without adding a count, so the Release in CreateNewObject drops 1 to 0
  // and deletes the object.
  EXPECT_EQ(factory.CreateInstance(nullptr, IID_IStream, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(g_things, 0);
  // Lives on the stack with its initial count of 1, so nothing may release it: reaching 0 would
  // delete a stack object. The factory refuses without touching it.
  Thing outer;
  p = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory.CreateInstance(&outer, IID_ITestThing, &p), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(factory.CreateInstance(nullptr, IID_ITestThing, nullptr), E_POINTER);
  EXPECT_EQ(g_things, 1);  // only `outer`
}

}  // namespace
