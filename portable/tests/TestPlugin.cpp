// A device plug-in for the host's tests, built in several variants
// (TEST_PLUGIN_*). The test talks to it through the environment:
// TEST_PLUGIN_OBSERVER holds the address of a function of the test program
// that hears "init", "canunload", "exit", "manager" and, for each scan,
// "fast" or "intensive"; TEST_PLUGIN_REFUSALS
// says how often "IOvPCanUnloadNow" answers 0 first; TEST_DEVICES_<file
// stem> lists the devices this copy reports as
// "canonical|display|letter;..." (letter "-" for none).

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/outside/IOvPU/OvPInterfaces.h"

namespace {

using Observer = void (*)(const char* event);

// The variable holds the address in hexadecimal, which is valid only inside the process that wrote
// it, so plug-in and test must share one. Without the variable the events are dropped silently.
void Tell(const char* event) {
  const char* text = std::getenv("TEST_PLUGIN_OBSERVER");
  if (text == nullptr) return;
  auto observer = reinterpret_cast<Observer>(std::strtoull(text, nullptr, 16));
  if (observer != nullptr) observer(event);
}

// dladdr on a function of this library gives the path of the file it was loaded from. Copies under
// different names thus read different device lists. The name is cut at its first dot:
// "/tmp/one.two.so" gives "one".
std::string OwnStem() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&Tell), &info) == 0 || info.dli_fname == nullptr) return {};
  std::string path = info.dli_fname;
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// One wide character per byte, without decoding, so names in the variable must be plain ASCII.
std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

struct DeviceEntry {
  std::wstring canonical, display;
  wchar_t letter = 0;
};

// "a|A|F;b|B|-" gives two entries, a with the letter F and b with 0. An item with fewer than two
// bars is skipped, and an unset variable gives no devices.
std::vector<DeviceEntry> DeviceEntries() {
  std::vector<DeviceEntry> out;
  const char* text = std::getenv(("TEST_DEVICES_" + OwnStem()).c_str());
  if (text == nullptr) return out;
  std::string all = text;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find(';', start);
    if (end == std::string::npos) end = all.size();
    std::string item = all.substr(start, end - start);
    size_t a = item.find('|'), b = item.find('|', a + 1);
    if (a != std::string::npos && b != std::string::npos) {
      DeviceEntry s;
      s.canonical = Widen(item.substr(0, a));
      s.display = Widen(item.substr(a + 1, b - a - 1));
      std::string letter = item.substr(b + 1);
      s.letter = letter.empty() || letter == "-" ? 0 : static_cast<wchar_t>(letter[0]);
      out.push_back(s);
    }
    // For the last item end is the full length, so start passes it and the loop ends.
    start = end + 1;
  }
  return out;
}

// Counts the living objects of this library; IOvPCanUnloadNow agrees to unloading only at zero.
std::atomic<int> g_objects{0};
// -1 means the variable has not been read yet.
std::atomic<int> g_refusals{-1};

// Reference counting for classes with one interface. An object starts with one reference, which
// belongs to whoever receives it, and deletes itself when the last is released.
template <class Base>
class Object : public Base {
 public:
  Object() { ++g_objects; }
  virtual ~Object() { --g_objects; }
  LONG AddRef() override { return ++m_refs; }
  LONG Release() override {
    LONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  HRESULT QueryInterface(const GUID&, void** out) override {
    if (out != nullptr) *out = nullptr;
    return kOvPNoInterface;
  }

 private:
  std::atomic<LONG> m_refs{1};
};

// Implements two interfaces, so it does its own counting instead of using Object. One AddRef and
// one Release serve both bases, and g_objects includes it as well.
class Device final : public IOvPDevice, public IOvPLocalPath {
 public:
  explicit Device(DeviceEntry entry) : m_entry(std::move(entry)) { ++g_objects; }
  ~Device() override { --g_objects; }
  LONG AddRef() override { return ++m_refs; }
  LONG Release() override {
    LONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  HRESULT QueryInterface(const GUID& id, void** out) override {
    *out = nullptr;
    // The local path is offered only by a device with a drive letter.
    if (!(id == IID_IOvPLocalPath) || m_entry.letter == 0) return kOvPNoInterface;
    *out = static_cast<IOvPLocalPath*>(this);
    // The caller receives its own reference and must release it.
    AddRef();
    return 0;
  }
  int GetCurrentDirectory(const wchar_t**) override { return kOvPNotSupported; }
  int ChangeDirectory(const wchar_t*) override {
    ++changes;
    return kOvPSuccess;
  }
  // Refuses, so the thread falls back to ChangeDirectory("").
  int SetRootDirectory(const wchar_t*) override { return kOvPNotSupported; }
  int EnumObjects(IOvPObjectEnum**) override { return kOvPFailure; }
  int GetObject(IOvPObject**, const wchar_t*) override { return kOvPNotFound; }
  int Reserved1() override { return kOvPNotSupported; }
  int Reserved2() override { return kOvPNotSupported; }
  int Reserved3() override { return kOvPNotSupported; }
  int Reserved4() override { return kOvPNotSupported; }
  int DeleteObject(const wchar_t*) override { return kOvPNotFound; }
  int UploadFile(IOvPFileInfo*, int) override { return kOvPFailure; }
  int CreateDirectory(const wchar_t*) override { return kOvPFailure; }
  int GetDeviceCaps(IOvPDeviceCap**) override { return kOvPNotSupported; }
  // The pointers lead into m_entry and hold only as long as the device lives.
  int GetNames(const wchar_t** first, const wchar_t** second) override {
    *first = m_entry.canonical.c_str();
    *second = m_entry.display.c_str();
    return kOvPSuccess;
  }
  int CanTransfer(IOvPFileInfo*) override { return kOvPNotSupported; }
  int GetCapacity(uint64_t* total, uint64_t* used) override {
    *total = 1000;
    *used = 250;
    return kOvPSuccess;
  }
  int GetPlaylistRecorder(IOvPPlaylistRecorder**) override { return kOvPNotSupported; }
  int SetProgressCallback(CUserInterfaceCallback*) override { return kOvPSuccess; }
  int GetDriveLetter(wchar_t* letter) override {
    *letter = m_entry.letter;
    return kOvPSuccess;
  }
  int GetRootPath(const wchar_t**) override { return kOvPNotSupported; }

  int changes = 0;

 private:
  DeviceEntry m_entry;
  std::atomic<LONG> m_refs{1};
};

// The list is filled by Reset, not on construction, so Next fails until Reset has been called.
class DeviceEnum final : public Object<IOvPDeviceEnum> {
 public:
  int Next(IOvPDevice** out) override {
    if (m_next >= m_entrys.size()) return kOvPFailure;
    *out = new Device(m_entrys[m_next++]);
    return kOvPSuccess;
  }
  int Reset() override {
    // Reads the environment anew, so a test can plug or unplug devices between scans.
    m_entrys = DeviceEntries();
    m_next = 0;
    return kOvPSuccess;
  }

 private:
  std::vector<DeviceEntry> m_entrys;
  size_t m_next = 0;
};

class Manager final : public Object<IOvPDeviceManager> {
 public:
  IOvPDeviceEnum* EnumDevices(int fast) override {
    Tell(fast != 0 ? "fast" : "intensive");
    return new DeviceEnum;
  }
  int Reserved1(int, int) override { return kOvPSuccess; }
  int Reserved2() override { return kOvPSuccess; }
};

class Info final : public Object<IOvPAppInfo> {
 public:
  int GetVersion(int* version, const wchar_t** name) override {
#if defined(TEST_PLUGIN_FOREIGN)
    *version = 0x80000;
#else
    *version = 0x70005;
#endif
    if (name != nullptr) *name = L"test";
    return kOvPSuccess;
  }
};

}  // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

// The Info object counts in g_objects, so the host must release it before the library agrees to
// unload.
EXPORT int IOvPInitialize(IOvPAppInfo** pluginInfo, IOvPAppInfo*) {
  Tell("init");
#if defined(TEST_PLUGIN_NOINIT)
  *pluginInfo = nullptr;  // claims success without information
#else
  *pluginInfo = new Info;
#endif
  return 1;
}

#if !defined(TEST_PLUGIN_NOMANAGER)
EXPORT int GetDeviceManager(IOvPDeviceManager** manager) {
  Tell("manager");
  *manager = new Manager;
  return 1;
}
#endif

#if !defined(TEST_PLUGIN_NOUNLOAD)
EXPORT int IOvPCanUnloadNow() {
  Tell("canunload");
  // The count is read once, at the first question, and kept while the library stays loaded. With
  // "2" the first two calls answer 0, and from the third on the living objects decide.
  if (g_refusals.load() < 0) {
    const char* text = std::getenv("TEST_PLUGIN_REFUSALS");
    g_refusals = text != nullptr ? std::atoi(text) : 0;
  }
  if (g_refusals.load() > 0) {
    --g_refusals;
    return 0;
  }
  return g_objects.load() == 0 ? 1 : 0;
}
#endif

EXPORT void IOvPExit() { Tell("exit"); }
