#include "app/AutoPlay.h"

#include <atomic>
#include <iterator>
#include <string>

#include "app/detail/IntegrationLog.h"
#include "platform/win32/base/Errors.h"

namespace {

constexpr UINT kNotificationMessage = 1380;
constexpr UINT kStrOpen = 18010;
constexpr UINT kStrBurn = 18011;
constexpr UINT kStrPlay = 18012;

const AutoPlayEvent kEvents[] = {
    {0, L"HandleCDBurningOnArrival", false, 48},
    {1, L"ShowPicturesOnArrival", false, 128},
    {2, L"ShowPicturesOnArrival", false, 128},
    {3, L"PlayMusicFilesOnArrival", false, 256},
    {4, L"PlayVideoFilesOnArrival", false, 512},
    {5, L"PlayCDAudioOnArrival", false, 4},
    {6, L"PlayDVDMovieOnArrival", false, 8},
    {7, L"VideoCameraArrival", true, 0},
    {8, L"GenericVolumeArrival", false, 64},
    {9, L"MixedContentOnArrival", false, 64},
    {10, L"MTPMediaPlayerArrival", true, 0},
};

const AutoPlayHandler kHandlers[] = {
    {0, L"OVSonveraBurningCDArrival", L"Burn", kStrBurn},
    {8, L"OVSonveraBrowseOnArrival", L"Brws", kStrOpen},
    {9, L"OVSonveraBrowseOnArrival", L"Brws", kStrOpen},
    {5, L"OVSonveraPlayCDOnArrival", L"PlayCD", kStrPlay},
    {3, L"OVSonveraPlayAudioOnArrival", L"PlayA", kStrPlay},
    {10, L"OVSonveraHandleMTP", nullptr, kStrOpen},
};

std::atomic<UINT> g_message{0};

void LogRefusal(const wchar_t* what) {
  app_detail::LogIntegration("AutoPlay", (std::wstring(what) + L": not available").c_str());
}

}  // namespace

const AutoPlayEvent* GetAutoPlayEvents(int* count) {
  if (count) *count = static_cast<int>(std::size(kEvents));
  return kEvents;
}

const AutoPlayHandler* GetAutoPlayHandlers(int* count) {
  if (count) *count = static_cast<int>(std::size(kHandlers));
  return kHandlers;
}

bool IsAutoPlaySupported() { return false; }

const AutoPlayEvent* FindAutoPlayEvent(int id) {
  for (const AutoPlayEvent& event : kEvents)
    if (event.id == id) return &event;
  return nullptr;
}

const AutoPlayEvent* FindAutoPlayContentHandler(DWORD contentType) {
  for (const AutoPlayHandler& handler : kHandlers) {
    const AutoPlayEvent* event = FindAutoPlayEvent(handler.eventId);
    if (event != nullptr && (event->contentMask & contentType) != 0) return event;
  }
  return nullptr;
}

HRESULT RegisterAutoPlayClass() { return IsAutoPlaySupported() ? S_OK : E_FAIL; }
HRESULT UnregisterAutoPlayClass() { return IsAutoPlaySupported() ? S_OK : E_FAIL; }
HRESULT RegisterAutoPlayHandlers() { return IsAutoPlaySupported() ? S_OK : E_FAIL; }
HRESULT UnregisterAutoPlayHandlers() { return IsAutoPlaySupported() ? S_OK : E_FAIL; }
HRESULT RegisterAutoPlayClassObject() { return IsAutoPlaySupported() ? S_OK : E_FAIL; }
HRESULT ResumeAutoPlayClassObject() { return IsAutoPlaySupported() ? S_OK : E_FAIL; }
void RevokeAutoPlay() {}

UINT GetAutoPlayNotificationMessage() { return g_message.load(); }

bool RegisterAutoPlayAtStartup() {
  // Without the service nothing is registered and the message id stays 0,
  // so nothing is ever sent to the main window for it.
  if (!IsAutoPlaySupported()) {
    LogRefusal(L"AutoPlay handler");
    return false;
  }
  g_message = kNotificationMessage;
  return true;
}

void RegisterAutoPlayForInstallation() {
  if (!IsAutoPlaySupported()) {
    LogRefusal(L"AutoPlay registration");
    return;
  }
  g_message = kNotificationMessage;
}

void UnregisterAutoPlayForInstallation() {
  if (!IsAutoPlaySupported()) LogRefusal(L"AutoPlay registration");
}

HRESULT CAutoPlay::AllowAutoPlay(const wchar_t* path, DWORD contentType, const wchar_t* label, DWORD serialNumber) {
  (void)path;
  (void)label;
  (void)serialNumber;
  if (!IsAutoPlaySupported()) return E_FAIL;
  return FindAutoPlayContentHandler(contentType) == nullptr ? S_OK : S_FALSE;
}

HRESULT CAutoPlay::HandleEvent(const wchar_t* deviceId, const wchar_t* altDeviceId, const wchar_t* eventType) {
  (void)deviceId;
  (void)altDeviceId;
  (void)eventType;
  return IsAutoPlaySupported() ? S_OK : E_FAIL;
}
