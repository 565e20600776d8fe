// Fuzz target of the APP1 parser. Built with AddressSanitizer (and UBSan),
// it reads mutated JPEG heads through a context and touches every tag it
// finds, builds the segment again and reads that back: every path must end
// in an error code, never in a crash or a read outside a buffer.
//
// As a plain program it replays the files given on the command line (or a
// built-in seed) and then runs a bounded random mutation loop:
//   fuzz_exif_app1_parser [--iterations N] [--seconds S] [--seed X] [files...]
// With libFuzzer (clang -fsanitize=fuzzer -DEXIF_WITH_LIBFUZZER) the same
// LLVMFuzzerTestOneInput is driven by the engine instead.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "exif/OvExif.h"

using namespace OvExif;

namespace {

void Inspect(const IOvExifTag* tag) {
  volatile long sink = tag->GetTagId() + tag->GetType();
  IOvExifString* text = nullptr;
  if (tag->GetValueText(text) == eOk) {
    sink = sink + text->GetLength();
    text->Release();
  }
  if (tag->GetDisplayName(text) == eOk) text->Release();
  short s;
  long l;
  unsigned long n, d;
  SYSTEMTIME t;
  if (tag->GetShort(s) == eOk) sink = sink + s;
  if (tag->GetLong(l) == eOk) sink = sink + l;
  if (tag->GetSLong(l) == eOk) sink = sink + l;
  for (unsigned long i = 0; i < 4; ++i)
    if (tag->GetRationalAt(n, d, i) == eOk) sink = sink + long(n + d);
  if (tag->GetDateTime(t) == eOk) sink = sink + t.wYear;
  IOvExifBuffer* buffer = nullptr;
  if (tag->GetUndefined(buffer) == eOk) {
    if (buffer->GetSize()) sink = sink + buffer->GetData()[buffer->GetSize() - 1];
    buffer->Release();
  }
  (void)sink;
}

void RunOne(const uint8_t* data, size_t size) {
  OvExifContext context;
  if (context.ReadFromBuffer(data, static_cast<unsigned long>(size)) != eOk && context.GetNumTags() == 0) return;
  IOvExifTagIterator* iterator = nullptr;
  if (context.GetTagIterator(iterator) == eOk) {
    const IOvExifTag* tag = nullptr;
    while (iterator->Next(tag) == eOk) {
      Inspect(tag);
      tag->Release();
    }
    iterator->Release();
  }
  unsigned long thumbnail = 0;
  if (context.GetThumbnailSize(thumbnail) == eOk && context.GetThumbnail() && thumbnail) {
    volatile unsigned char last = context.GetThumbnail()[thumbnail - 1];
    (void)last;
  }
  OvExifContext copy(context);
  IOvExifTag* tag = nullptr;
  if (copy.CreateTag(eTagUserComment, tag) == eOk) {
    tag->SetString(L"fuzz");
    tag->Release();
  }
  IOvExifBuffer* segment = nullptr;
  if (copy.WriteWholeApp1ToBuffer(segment) == eOk) {
    std::vector<uint8_t> jpeg = {0xFF, 0xD8};
    jpeg.insert(jpeg.end(), segment->GetData(), segment->GetData() + segment->GetSize());
    segment->Release();
    OvExifContext again;
    again.ReadFromBuffer(jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  }
}

// A small little-endian segment with IFD0, an Exif IFD, a GPS IFD and IFD1
// with a thumbnail.
std::vector<uint8_t> Seed() {
  OvExifContext context;
  auto make = [&](EExifTagId id) {
    IOvExifTag* tag = nullptr;
    context.CreateTag(id, tag);
    return tag;
  };
  IOvExifTag* t = make(eTagMake);
  t->SetString(L"Camera");
  t->Release();
  t = make(eTagOrientation);
  t->SetShort(6);
  t->Release();
  unsigned long r[] = {1, 250, 51, 1, 30, 1};
  t = make(eTagExposureTime);
  t->SetRationals(r, 1);
  t->Release();
  t = make(eTagGPSLatitude);
  t->SetRationals(r, 3);
  t->Release();
  long sr[] = {-7, 10};
  t = make(eTagExposureBiasValue);
  t->SetSRationals(sr, 1);
  t->Release();
  t = make(eTagUserComment);
  t->SetString(L"comment");
  t->Release();
  t = make(eTagDateTime);
  t->SetString(L"2004:07:15 18:30:05");
  t->Release();
  unsigned char thumb[40] = {0xFF, 0xD8, 0xFF, 0xD9};
  context.SetThumbnail(thumb, sizeof thumb, nullptr);
  IOvExifBuffer* segment = nullptr;
  std::vector<uint8_t> jpeg = {0xFF, 0xD8};
  if (context.WriteWholeApp1ToBuffer(segment) == eOk) {
    jpeg.insert(jpeg.end(), segment->GetData(), segment->GetData() + segment->GetSize());
    segment->Release();
  }
  jpeg.insert(jpeg.end(), {0xFF, 0xDA, 0, 2, 0xFF, 0xD9});
  return jpeg;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunOne(data, size);
  return 0;
}

#ifndef EXIF_WITH_LIBFUZZER
int main(int argc, char** argv) {
  long iterations = 10000, seconds = 20;
  unsigned seed = 1;
  std::vector<std::vector<uint8_t>> corpus;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--iterations" && i + 1 < argc) {
      iterations = std::atol(argv[++i]);
    } else if (arg == "--seconds" && i + 1 < argc) {
      seconds = std::atol(argv[++i]);
    } else if (arg == "--seed" && i + 1 < argc) {
      seed = unsigned(std::atol(argv[++i]));
    } else {
      std::ifstream in(arg, std::ios::binary);
      corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  corpus.push_back(Seed());
  for (const auto& input : corpus) RunOne(input.data(), input.size());
  std::mt19937 random(seed);
  auto start = std::chrono::steady_clock::now();
  long done = 0;
  for (; done < iterations; ++done) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(seconds)) break;
    std::vector<uint8_t> input = corpus[random() % corpus.size()];
    int changes = 1 + int(random() % 8);
    for (int c = 0; c < changes && !input.empty(); ++c) {
      size_t at = random() % input.size();
      switch (random() % 5) {
        case 0: input[at] = uint8_t(random()); break;
        case 1: input[at] ^= uint8_t(1u << (random() % 8)); break;
        case 2: input[at] = (random() % 2) ? 0xFF : 0x00; break;
        case 3: input.resize(at + 1); break;
        default: input.insert(input.begin() + long(at), uint8_t(random())); break;
      }
    }
    RunOne(input.data(), input.size());
  }
  std::printf("fuzz_exif_app1_parser: %ld inputs, no fault\n", done + long(corpus.size()));
  return 0;
}
#endif
