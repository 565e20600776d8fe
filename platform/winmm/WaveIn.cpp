#include "platform/winmm/WaveIn.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "platform/dsound/AudioDevice.h"

UINT waveInGetNumDevs() { return UINT(sonvera::audio::EnumerateInputDevices().size()); }

MMRESULT waveInGetDevCapsW(UINT_PTR deviceId, LPWAVEINCAPSW caps, UINT size) {
  if (!caps || size == 0) return MMSYSERR_INVALPARAM;
  int defaultIndex = -1;
  const auto devices = sonvera::audio::EnumerateInputDevices(&defaultIndex);
  size_t index;
  if (UINT(deviceId) == WAVE_MAPPER) {
    if (defaultIndex < 0) return MMSYSERR_NODRIVER;
    index = size_t(defaultIndex);
  } else {
    if (deviceId >= devices.size()) return MMSYSERR_BADDEVICEID;
    index = size_t(deviceId);
  }
  const auto& d = devices[index];
  WAVEINCAPSW c{};
  c.vDriverVersion = 0x0100;
  // Names are cut to the field, as winmm cuts them.
  const size_t n = std::min<size_t>(d.name.size(), MAXPNAMELEN - 1);
  std::wmemcpy(c.szPname, d.name.data(), n);
  c.wChannels = WORD(std::min(d.channels, 2));
  // PortAudio converts rate and sample size, so every standard format is
  // offered; stereo ones only where the device has two channels.
  c.dwFormats = c.wChannels >= 2 ? 0x000FFFFFu : 0x00055555u;
  std::memcpy(caps, &c, std::min<size_t>(size, sizeof c));
  return MMSYSERR_NOERROR;
}
