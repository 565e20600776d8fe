// Fuzz target of the headphone surround's impulse files ("R<room>_<ear>_
// <speaker>.SPC", headerless floats): the input is written as two of a
// room's files (the second from the input's second half) and the room is
// loaded and mixed into both ears' impulses at a position the input gives.
// Reads must stay inside the impulse buffers whatever the file's length
// (the sanitizers watch), and yield the file's whole floats, never more
// than fit.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "effects/EffectFactory.h"
#include "effects/RoomSimulation.h"
#include "media/tests/FuzzMain.h"
#include "platform/win32/files/PathMapping.h"

namespace {

std::string Folder() {
  const char* root = std::getenv("SONVERA_TEST_ROOT");
  const std::string folder = std::string(root && *root ? root : "/tmp") + "/impulse_fuzz";
  std::filesystem::create_directories(folder);
  return folder;
}

void WriteBytes(const std::string& path, const unsigned char* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

std::vector<std::vector<unsigned char>> FuzzSeeds() {
  std::vector<unsigned char> seed(4 * 300 + 1, 0);
  for (size_t i = 0; i + 4 <= seed.size(); i += 4) seed[i + 3] = 0x3E;  // 0.125 and so on
  return {seed, std::vector<unsigned char>(3, 1)};
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  static CHeadphoneSurround* surround = [] {
    CHeadphoneSurround::SetImpulseFolder(sonvera::win32::HostToMappedPath(Folder()).c_str());
    return static_cast<CHeadphoneSurround*>(CreateEffect(245, nullptr, 0));
  }();
  if (surround == nullptr) std::abort();
  static int room = 0;
  room = (room + 1) % 4;  // a new room each time: the files are read again
  const size_t half = size / 2;
  WriteBytes(Folder() + "/R" + std::to_string(room) + "_L_L.SPC", data, size);
  WriteBytes(Folder() + "/R" + std::to_string(room) + "_R_Ls.SPC", data + half, size - half);
  // Positions and room from the input's first bytes.
  const float lr = size > 0 ? float(data[0] % 101) : 50.0f, fs = size > 1 ? float(data[1] % 101) : 100.0f;
  surround->SetParamValueById(CConvolutionEffectBase::kLeftRight, lr, false);
  surround->SetParamValueById(CConvolutionEffectBase::kFrontSurround, fs, false);
  surround->SetParamValueById(CConvolutionEffectBase::kRoom, float(room), false);
  // A small store: files longer than it are cut to it.
  const int bytes = 4 * (1 + int(size % 700));
  if (!surround->LoadRoomImpulses(bytes, room)) std::abort();
  std::vector<float> out(size_t(bytes / 4) + 8, 0.0f);
  const int floats = surround->GetImpulse(out.data(), bytes, room, 0, 0);
  if (floats != bytes / 4) std::abort();
  for (int ear = 0; ear < 2; ++ear)
    if (!surround->BuildEarImpulse(ear)) std::abort();
  // Whole floats of the file, at most the store.
  const int expected = int(std::min<size_t>(size / 4, size_t(bytes / 4)));
  if (CHeadphoneSurround::ReadImpulseFile(out.data(), bytes / 4, room, 0, 0) != expected) std::abort();
  return 0;
}
