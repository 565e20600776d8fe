// AutoPlay: the content look-up of the handler table, and the refusal of
// every registration on a system without the AutoPlay service (with its
// log line, and no notification message set).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AutoPlay.h"
#include "app/detail/IntegrationLog.h"
#include "platform/win32/base/Errors.h"

namespace {

std::vector<std::wstring> g_lines;
void Collect(const char*, const wchar_t* line) { g_lines.emplace_back(line); }

TEST(AutoPlayTest, ContentTypesFindTheirHandlerInTableOrder) {
  struct Case {
    DWORD content;
    const wchar_t* event;  // null: no handler
  } cases[] = {
      {128, nullptr},                                // pictures: no handler row has events 1 or 2
      {256, L"PlayMusicFilesOnArrival"},             // music
      {16, L"HandleCDBurningOnArrival"},             // blank CD
      {32, L"HandleCDBurningOnArrival"},             // blank DVD
      {64, L"GenericVolumeArrival"},                 // mixed content: the first browse row
      {4, L"PlayCDAudioOnArrival"},                  // audio CD
      {512, nullptr},                                // video: no handler
      {4 | 256, L"PlayCDAudioOnArrival"},            // the audio CD row comes first
      {0, nullptr},
  };
  for (const Case& c : cases) {
    const AutoPlayEvent* event = FindAutoPlayContentHandler(c.content);
    if (c.event == nullptr) {
      EXPECT_EQ(event, nullptr) << c.content;
    } else {
      ASSERT_NE(event, nullptr) << c.content;
      EXPECT_STREQ(event->name, c.event) << c.content;
    }
  }
  // The browse handler of mixed content is the one of event 8.
  int count = 0;
  const AutoPlayHandler* handlers = GetAutoPlayHandlers(&count);
  ASSERT_EQ(count, 6);
  EXPECT_STREQ(handlers[1].name, L"OVSonveraBrowseOnArrival");
  EXPECT_EQ(FindAutoPlayContentHandler(64)->id, 8);
  EXPECT_EQ(FindAutoPlayEvent(10)->deviceEvent, true);
  EXPECT_STREQ(FindAutoPlayEvent(10)->name, L"MTPMediaPlayerArrival");
  EXPECT_EQ(FindAutoPlayEvent(11), nullptr);
  EXPECT_EQ(FindAutoPlayEvent(-1), nullptr);
}

TEST(AutoPlayTest, WithoutTheServiceEveryRegistrationRefusesAndSaysSo) {
  app_detail::IntegrationLogSink previous = app_detail::SetIntegrationLogSink(&Collect);
  g_lines.clear();
  EXPECT_FALSE(IsAutoPlaySupported());
  for (HRESULT result : {RegisterAutoPlayClass(), UnregisterAutoPlayClass(), RegisterAutoPlayHandlers(),
                         UnregisterAutoPlayHandlers(), RegisterAutoPlayClassObject(), ResumeAutoPlayClassObject()})
    EXPECT_EQ(result, E_FAIL);
  EXPECT_FALSE(RegisterAutoPlayAtStartup());
  RegisterAutoPlayForInstallation();
  EXPECT_EQ(GetAutoPlayNotificationMessage(), 0u);  // nothing will ever be sent to the main window
  EXPECT_EQ(g_lines, (std::vector<std::wstring>{L"AutoPlay handler: not available",
                                                L"AutoPlay registration: not available"}));
  CAutoPlay handler;
  EXPECT_EQ(handler.AllowAutoPlay(L"E:\\", 256, L"CD", 0), E_FAIL);
  EXPECT_EQ(handler.HandleEvent(L"device", L"", L"MTPMediaPlayerArrival"), E_FAIL);
  app_detail::SetIntegrationLogSink(previous);
}

}  // namespace
