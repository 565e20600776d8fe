// Fuzz target of the ".ovc3" container reader and of the cover payload
// parser. Built with AddressSanitizer and UBSan around its own copy of the
// container's and objects' sources, it writes mutated containers (a valid
// one with damaged header and index bytes, cut at random lengths), opens
// them, walks every entry and reads every object; and it parses mutated
// cover payloads. Every path must end in a result code, never in a crash,
// a read outside a buffer or an allocation the file only claims.
//
//   fuzz_ovc3_reader [--iterations N] [--seconds S] [--seed X]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "images/OVC3File.h"
#include "images/CoverImaging.h"
#include "images/OVC3Objects.h"
#include "platform/win32/files/PathMapping.h"

namespace fs = std::filesystem;

namespace {

std::vector<unsigned char> Bytes(std::mt19937& random, std::size_t size) {
  std::vector<unsigned char> bytes(size);
  for (auto& b : bytes) b = static_cast<unsigned char>(random());
  return bytes;
}

std::vector<unsigned char> ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& file, const std::vector<unsigned char>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Opens the container, walks its entries and reads each object whole.
void RunOne(const OvPath& container, const std::wstring& folder) {
  COVC3File file;
  file.Init(container, 3, 1, false, 5, 0);
  file.OpenFile(false);
  for (std::uint16_t type : {std::uint16_t(6), std::uint16_t(7), std::uint16_t(9)}) {
    if (file.BeginEnumeration(type) != ovc3::kOk) continue;
    std::wstring name;
    while (file.NextEntry(name) == ovc3::kOk) {
      OvPath key((folder + L"\\" + name).c_str());
      std::uint64_t size = 0;
      if (file.GetObjectSize(key, type, size) != ovc3::kOk) continue;
      if (size > (64u << 20)) std::abort();  // an object larger than any file made here
      std::vector<unsigned char> buffer(static_cast<std::size_t>(size));
      std::uint64_t count = size;
      file.ReadObject(key, type, buffer.data(), count);
      if (count > size) std::abort();
      CBitmapCover cover;
      COVC3ObjectCover::ParsePayload(buffer.data(), static_cast<std::size_t>(count), cover);
      COV_DIB preview;
      COVC3ObjectPhotoPreview::ParsePreview(buffer.data(), static_cast<std::size_t>(count), preview);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  long iterations = 20000, seconds = 20;
  unsigned seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--iterations") == 0) iterations = std::atol(argv[i + 1]);
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atol(argv[i + 1]);
    if (std::strcmp(argv[i], "--seed") == 0) seed = static_cast<unsigned>(std::atol(argv[i + 1]));
  }
  const char* tmp = std::getenv("TMPDIR");
  const fs::path folder = fs::path(tmp != nullptr ? tmp : "/tmp") / ("ovc3-fuzz-" + std::to_string(seed));
  fs::create_directories(folder);
  const std::wstring winFolder = sonvera::win32::HostToMappedPath(folder.string());
  const fs::path host = folder / "Cache.ovc3";
  const OvPath container((winFolder + L"\\Cache.ovc3").c_str());
  std::mt19937 random(seed);

  // The seed: a container with covers, previews and foreign objects.
  {
    COVC3File file;
    file.Init(container, 3, 1, false, 5, 0);
    file.OpenFile(true);
    for (int i = 0; i < 12; ++i) {
      const std::vector<unsigned char> payload =
          i % 3 == 0 ? COVC3ObjectCover::BuildPayload(4, L"D:\\x.png", Bytes(random, 50 + i))
                     : Bytes(random, 40 + 17 * i);
      const std::uint16_t type = i % 3 == 0 ? 7 : (i % 3 == 1 ? 6 : 9);
      file.WriteObject(OvPath((winFolder + L"\\f" + std::to_wstring(i) + L".mp3").c_str()), type, payload.data(),
                       payload.size(), i, i);
    }
    file.Flush();
    file.Close(false, true);
  }
  const std::vector<unsigned char> valid = ReadAll(host);
  if (valid.size() < 100) {
    std::fprintf(stderr, "the seed container was not written\n");
    return 2;
  }
  // Where the index ends: damage there is what the reader must survive.
  const std::size_t indexEnd = 28 + 12 * (13 + 3 * 6 + 46) + 64;

  // A preview object as the store writes one: its header, then a JPEG.
  std::vector<unsigned char> previewObject;
  {
    COV_DIB picture;
    if (!picture.Create(24, 16, 24, 0)) return 2;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 24 * 3; ++x) picture.Row(y)[x] = static_cast<unsigned char>(random());
    std::vector<unsigned char> jpeg;
    if (!covers::EncodeJpeg(picture, 80, jpeg)) return 2;
    previewObject.assign(COVC3ObjectPhotoPreview::kHeaderLength, 0);
    previewObject[0] = COVC3ObjectPhotoPreview::kHeaderLength;
    previewObject.insert(previewObject.end(), jpeg.begin(), jpeg.end());
    COV_DIB check;
    if (COVC3ObjectPhotoPreview::ParsePreview(previewObject.data(), previewObject.size(), check) != ovc3::kOk ||
        check.GetWidth() != 24) {
      std::fprintf(stderr, "the seed preview does not read back\n");
      return 2;
    }
  }
  const auto start = std::chrono::steady_clock::now();
  long done = 0;
  for (; done < iterations; ++done) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(seconds)) break;
    std::vector<unsigned char> bytes = valid;
    const int hits = 1 + static_cast<int>(random() % 12);
    for (int h = 0; h < hits; ++h) {
      const std::size_t at = random() % std::min(bytes.size(), indexEnd);
      switch (random() % 4) {
        case 0: bytes[at] = static_cast<unsigned char>(random()); break;
        case 1: bytes[at] ^= static_cast<unsigned char>(1u << (random() % 8)); break;
        case 2: bytes[at] = 0xFF; break;
        default: bytes[at] = 0; break;
      }
    }
    if (random() % 5 == 0) bytes.resize(random() % bytes.size());
    WriteAll(host, bytes);
    RunOne(container, winFolder);

    // A cover payload on its own, damaged anywhere.
    std::vector<unsigned char> payload = COVC3ObjectCover::BuildPayload(3, L"C:\\a.jpg", Bytes(random, 30));
    for (int h = 0; h < 3; ++h) payload[random() % payload.size()] = static_cast<unsigned char>(random());
    if (random() % 3 == 0) payload.resize(random() % payload.size());
    CBitmapCover cover;
    COVC3ObjectCover::ParsePayload(payload.data(), payload.size(), cover);

    // A preview object damaged anywhere, its JPEG included.
    std::vector<unsigned char> preview = previewObject;
    for (int h = 0; h < 3; ++h) preview[random() % preview.size()] = static_cast<unsigned char>(random());
    if (random() % 3 == 0) preview.resize(random() % preview.size());
    COV_DIB decoded;
    COVC3ObjectPhotoPreview::ParsePreview(preview.data(), preview.size(), decoded);
  }
  fs::remove_all(folder);
  std::printf("%ld runs\n", done);
  return 0;
}
