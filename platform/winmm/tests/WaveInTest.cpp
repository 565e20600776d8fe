/*
 * Checks the waveIn device queries against the list from EnumerateInputDevices, so both must agree
 * on the number of capture devices and on whether there is a default one.
 */
#include "platform/winmm/WaveIn.h"

#include <gtest/gtest.h>

#include <cwchar>

#include "platform/dsound/AudioDevice.h"

TEST(WaveIn, ListsTheCaptureDevices) {
  int defaultIndex = -1;
  const auto devices = sonvera::audio::EnumerateInputDevices(&defaultIndex);
  const UINT count = waveInGetNumDevs();
  ASSERT_EQ(count, devices.size());
  for (UINT i = 0; i < count; ++i) {
    WAVEINCAPSW caps{};
    ASSERT_EQ(waveInGetDevCapsW(i, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_GT(std::wcslen(caps.szPname), 0u);
    EXPECT_LT(std::wcslen(caps.szPname), size_t(MAXPNAMELEN));
    EXPECT_TRUE(caps.dwFormats & WAVE_FORMAT_4M16);
  }
  WAVEINCAPSW caps{};
  // Valid ids run from 0 to count - 1, so count is the first bad one.
  EXPECT_EQ(waveInGetDevCapsW(count, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(waveInGetDevCapsW(0, nullptr, sizeof caps), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveInGetDevCapsW(WAVE_MAPPER, &caps, sizeof caps),
            defaultIndex < 0 ? MMSYSERR_NODRIVER : MMSYSERR_NOERROR);
}
