// Fuzz target of the Ogg Vorbis comment editor: a mutated stream is parsed
// and rewritten into memory. Every path must end in a result, never in a
// crash, a leak or a read outside a buffer. The seed is a short Vorbis
// stream made here with libvorbisenc.
#include <ogg/ogg.h>

#include <cmath>
#include <cstring>

#include "media/OggMetaDataEditor.h"
#include "media/tests/FuzzMain.h"
#include "media/tests/VorbisSample.h"

namespace {

struct Input {
  const unsigned char* data;
  size_t size;
  size_t at;
};
size_t ReadInput(void* buffer, size_t size, size_t count, void* context) {
  auto* in = static_cast<Input*>(context);
  size_t want = size * count;
  size_t n = std::min(want, in->size - in->at);
  if (n > 0) std::memcpy(buffer, in->data + in->at, n);
  in->at += n;
  return size ? n / size : 0;
}
size_t WriteOutput(const void* buffer, size_t size, size_t count, void* context) {
  auto* out = static_cast<std::vector<unsigned char>*>(context);
  size_t n = size * count;
  if (out->size() + n > (64u << 20)) return 0;
  const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
  out->insert(out->end(), bytes, bytes + n);
  return count;
}

}  // namespace

// Mutations almost always break a page checksum, and a page with a wrong
// checksum never reaches the parser: for half of the inputs the checksums
// are set right again so that the mutated headers are really parsed.
void FixChecksums(std::vector<unsigned char>& bytes) {
  for (size_t at = 0; at + 27 <= bytes.size(); ++at) {
    if (std::memcmp(&bytes[at], "OggS", 4) != 0) continue;
    size_t segments = bytes[at + 26];
    if (at + 27 + segments > bytes.size()) break;
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += bytes[at + 27 + i];
    if (at + 27 + segments + body > bytes.size()) break;
    ogg_page page;
    page.header = &bytes[at];
    page.header_len = long(27 + segments);
    page.body = &bytes[at + 27 + segments];
    page.body_len = long(body);
    ogg_page_checksum_set(&page);
    at += 27 + segments + body - 1;
  }
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  std::vector<unsigned char> fixed;
  if (size > 0 && (data[size / 2] & 1)) {
    fixed.assign(data, data + size);
    FixChecksums(fixed);
    data = fixed.data();
  }
  Input in{data, size, 0};
  std::vector<unsigned char> out;
  CTagValues values;
  values.SetTitle(L"Fuzzed title");
  values.SetTrack(2);
  std::string error;
  COggMetaDataEditor::Rewrite(&ReadInput, &in, &WriteOutput, &out, values, &error);
  return 0;
}

std::vector<std::vector<unsigned char>> FuzzSeeds() {
  std::vector<unsigned char> one = mediatest::EncodeVorbis(1234, 0.3, "First");
  std::vector<unsigned char> two = mediatest::EncodeVorbis(5678, 0.1, "Second");
  std::vector<unsigned char> chained = one;
  chained.insert(chained.end(), two.begin(), two.end());
  return {one, chained};
}
