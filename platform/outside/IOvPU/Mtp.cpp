// The device plug-in for MTP players over libmtp (IOvPU_Mtp): the exports
// the program's plug-in host calls; the devices are in MtpDevices.cpp.

#include "platform/outside/IOvPU/MtpDevices.h"

namespace {

// Hands the host a version number and a name. QueryInterface refuses every id, so callers reach
// nothing else through it.
class CMtpInfo final : public IOvPAppInfo {
 public:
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
  int GetVersion(int* version, const wchar_t** name) override {
    if (version != nullptr) *version = kOvPInterfaceVersion;
    if (name != nullptr) *name = L"IOvPU_Mtp";
    return kOvPSuccess;
  }

 private:
  // Starts at one for the reference IOvPInitialize passes out; the holder's matching Release
  // deletes the object.
  LONG m_refs = 1;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int IOvPInitialize(IOvPAppInfo** pluginInfo, IOvPAppInfo* hostInfo) {
  if (pluginInfo == nullptr) return 0;
  *pluginInfo = nullptr;
  int version = 0;
  // Just the upper 16 bits have to agree: a host reporting 0x00020001 would match an interface
  // version of 0x00020007, while 0x00030007 would be refused. On refusal the caller is left with a
  // null *pluginInfo.
  if (hostInfo == nullptr || hostInfo->GetVersion(&version, nullptr) != kOvPSuccess ||
      (version & 0xFFFF0000) != (kOvPInterfaceVersion & 0xFFFF0000))
    return 0;
  *pluginInfo = new CMtpInfo;
  return 1;
}

extern "C" __attribute__((visibility("default"))) int GetDeviceManager(IOvPDeviceManager** manager) {
  // The library is a function-local static, so the reference kept by the manager stays valid after
  // this call returns.
  if (manager == nullptr) return 0;
  *manager = sonvera::outside::CreateMtpDeviceManager(sonvera::outside::RealMtpLibrary());
  return 1;
}

extern "C" __attribute__((visibility("default"))) int IOvPCanUnloadNow() {
  return sonvera::outside::MtpObjectsAlive() == 0 ? 1 : 0;
}

extern "C" __attribute__((visibility("default"))) void IOvPExit() {}
