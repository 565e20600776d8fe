// Fuzz target of the arrangement file's list reader: the input is read as a
// memory file, every "STUP" list of its "MAKE" form into a deck's content,
// all tracks and the full read. The reader must stay inside the record and
// its buffers (the sanitizers watch) and must not touch the deck fields
// after the MIDI track table.

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "media/tests/FuzzMain.h"
#include "playback/ArrangementFile.h"
#include "playback/SetupInfo.h"

namespace {

// Swallows the reader's messages, since damaged input is the normal case here.
void Quiet(const wchar_t*) {}

// Builds a RIFF chunk: id, size as four bytes with the lowest first, data. Odd data gets a padding
// byte that the size does not count: the 23 bytes of "AVIF" below are stored as 24 with size 23.
std::vector<unsigned char> Chunk(const char* id, const std::vector<unsigned char>& data) {
  std::vector<unsigned char> out(id, id + 4);
  const unsigned n = unsigned(data.size());
  for (int i = 0; i < 4; ++i) out.push_back((unsigned char)(n >> (8 * i)));
  out.insert(out.end(), data.begin(), data.end());
  if (n & 1) out.push_back(0);
  return out;
}

// A form or list is a chunk whose data begins with a four-letter type, so the type counts towards
// the size.
std::vector<unsigned char> Form(const char* riff, const char* type, const std::vector<unsigned char>& body) {
  std::vector<unsigned char> data(type, type + 4);
  data.insert(data.end(), body.begin(), body.end());
  return Chunk(riff, data);
}

std::vector<unsigned char> Seed() {
  std::vector<unsigned char> list;
  auto add = [&list](const char* id, size_t size, unsigned char fill) {
    std::vector<unsigned char> c = Chunk(id, std::vector<unsigned char>(size, fill));
    list.insert(list.end(), c.begin(), c.end());
  };
  add("STNF", 64, 0);
  add("STFI", 1328, 0);
  add("MKSG", 32, 0);
  add("MKBU", 36, 1);
  add("SPLT", 644, 0);
  add("FMFI", 1328, 0);
  std::vector<unsigned char> avif = {20, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'};
  std::vector<unsigned char> c = Chunk("AVIF", avif);
  list.insert(list.end(), c.begin(), c.end());
  add("AVII", 600, 2);
  add("WAVI", 84, 0);
  // Alternates five "MTRK" and five "TRCK" chunks, each filled with its own index so that the
  // tracks differ.
  for (int i = 0; i < 10; ++i) add(i % 2 ? "TRCK" : "MTRK", i % 2 ? 76 : 32, (unsigned char)i);
  return Form("RIFF", "MAKE", Form("LIST", "STUP", list));
}

}  // namespace

std::vector<std::vector<unsigned char>> FuzzSeeds() { return {Seed()}; }

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  // Made once and kept for all inputs, so whatever one input leaves behind is still there for the
  // next.
  static CSetupInfo* content = [] {
    arrangement::SetMessageHandler(&Quiet);
    CSetupInfo* c = new CSetupInfo();
    c->AddRef();
    c->SetDeckIndex(0);
    c->Reset(2);
    return c;
  }();
  // A copy of exactly the input's size, so that the sanitizers notice a read past its end.
  std::vector<char> bytes(data, data + size);
  // Gives an empty input a valid buffer pointer. The length passed on below remains 0.
  if (bytes.empty()) bytes.push_back(0);
  MMIOINFO info{};
  info.fccIOProc = FOURCC_MEM;
  info.pchBuffer = bytes.data();
  info.cchBuffer = LONG(size);
  HMMIO h = mmioOpenW(nullptr, &info, MMIO_READ);
  if (h == nullptr) return 0;
  MMCKINFO form{};
  form.fccType = mmioFOURCC('M', 'A', 'K', 'E');
  if (mmioDescend(h, &form, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR) {
    MMCKINFO child{};
    while (mmioDescend(h, &child, &form, 0) == MMSYSERR_NOERROR) {
      if (child.ckid == FOURCC_LIST && child.fccType == mmioFOURCC('S', 'T', 'U', 'P')) {
        // Clears the tracks first, so that the size check below judges this list and not an
        // earlier one.
        content->ResetTracks(0, CSetupInfo::kTracks - 1, 2);
        arrangement::ReadList(h, &child, *content, true, 0, 23, 0);
        for (int n = 0; n < CSetupInfo::kTracks; ++n)
          if (content->VideoParams(n).size() > size) {
            std::fprintf(stderr, "video parameters larger than the file\n");
            std::abort();
          }
        // The index was set to 0 when the content was made, so any other value means that the
        // reader wrote past the MIDI table.
        if (content->GetDeckIndex() != 0) {
          std::fprintf(stderr, "the deck fields after the MIDI table were written\n");
          std::abort();
        }
      }
      // Goes to the end of the chunk wherever the reader stopped, so the next descend finds the
      // following chunk.
      mmioAscend(h, &child, 0);
    }
  }
  mmioClose(h, 0);
  return 0;
}
