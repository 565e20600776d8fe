// Lists the output devices and plays a moment of silence on the default
// one; the device test runs this and expects nothing on standard error.
// With "play" it plays a tone on the default device until it is killed.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/dsound/DSound.h"

namespace {
BOOL CALLBACK Print(LPGUID, LPCWSTR description, LPCWSTR, LPVOID) {
  std::printf("%ls\n", description);
  return TRUE;
}
}  // namespace

int main(int argc, char** argv) {
  const bool forever = argc > 1 && std::strcmp(argv[1], "play") == 0;
  DirectSoundEnumerateW(&Print, nullptr);
  IDirectSound* ds = nullptr;
  if (FAILED(DirectSoundCreate(nullptr, &ds, nullptr))) return 1;
  if (FAILED(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY))) return 5;
  WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
  DSBUFFERDESC desc{sizeof desc, DSBCAPS_GETCURRENTPOSITION2, 44100, 0, &f, {}};
  IDirectSoundBuffer* b = nullptr;
  if (FAILED(ds->CreateSoundBuffer(&desc, &b, nullptr))) return 2;
  if (forever) {
    void* p1;
    void* p2;
    DWORD n1, n2;
    if (FAILED(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER))) return 4;
    for (DWORD i = 0; i < n1 / 2; ++i) static_cast<short*>(p1)[i] = short(8000 * std::sin(i / 2 * 0.0627));
    b->Unlock(p1, n1, p2, n2);
  }
  if (FAILED(b->Play(0, 0, DSBPLAY_LOOPING))) return 3;
  while (forever) std::this_thread::sleep_for(std::chrono::seconds(1));
  b->Release();
  ds->Release();
  std::printf("ok\n");
  return 0;
}
