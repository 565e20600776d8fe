// Lists the output devices and plays a moment of silence on the default
// one; the device test runs this and expects nothing on standard error.
#include <cstdio>

#include "platform/dsound/DSound.h"

namespace {
BOOL CALLBACK Print(LPGUID, LPCWSTR description, LPCWSTR, LPVOID) {
  std::printf("%ls\n", description);
  return TRUE;
}
}  // namespace

int main() {
  DirectSoundEnumerateW(&Print, nullptr);
  IDirectSound* ds = nullptr;
  if (FAILED(DirectSoundCreate(nullptr, &ds, nullptr))) return 1;
  WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
  DSBUFFERDESC desc{sizeof desc, DSBCAPS_GETCURRENTPOSITION2, 44100, 0, &f, {}};
  IDirectSoundBuffer* b = nullptr;
  if (FAILED(ds->CreateSoundBuffer(&desc, &b, nullptr))) return 2;
  if (FAILED(b->Play(0, 0, DSBPLAY_LOOPING))) return 3;
  b->Release();
  ds->Release();
  std::printf("ok\n");
  return 0;
}
