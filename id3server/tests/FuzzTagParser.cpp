// Fuzz target of the tag parser. Built with AddressSanitizer (and UBSan),
// it reads mutated tags through the server: every path must end in an
// HRESULT, never in a crash or a read outside a buffer.
//
// As a plain program it replays the files given on the command line (or a
// built-in set of seed tags) and then runs a bounded random mutation loop:
//   fuzz_id3_tag_parser [--iterations N] [--seconds S] [--seed X] [files...]
//   fuzz_id3_tag_parser --write-seeds FOLDER   (a corpus for an engine)
// With libFuzzer (clang -fsanitize=fuzzer -DID3_WITH_LIBFUZZER) the same
// LLVMFuzzerTestOneInput is driven by the engine instead.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "id3server/TagManager.h"
#include "id3server/tests/TestStreams.h"

using namespace id3test;

namespace {

// The manager is created on the first call and then shared by all runs. It is never released, so
// the reference from GetClassObject lasts until the process ends. The cast relies on the returned
// pointer being an IOvID3TagManager, although the class factory interface is what is asked for.
IOvID3TagManager* Manager() {
  static IOvID3TagManager* manager = [] {
    void* object = nullptr;
    OvID3v2::GetClassObject(CLSID_OvID3TagManager, IID_IClassFactory, &object);
    return static_cast<IOvID3TagManager*>(object);
  }();
  return manager;
}

// Touches every typed getter so that parsed fields are really read.
void Inspect(IOvID3Frame* frame) {
  // Everything read is added to a volatile, so the compiler has to perform the reads and a
  // sanitizer gets to check each of them.
  volatile size_t sink = frame->GetDataSize() + frame->GetTotalSize();
  if (const BYTE* data = frame->GetData()) {
    for (DWORD i = 0; i < frame->GetDataSize(); ++i) sink = sink + data[i];
  }
  auto walk = [&](LPCWSTR text) {
    if (text) sink = sink + wcslen(text);
  };
  auto walkA = [&](LPCSTR text) {
    if (text) sink = sink + strlen(text);
  };
  // The first interface that matches wins. A frame that matches none of them has had only its raw
  // data walked above.
  if (auto* f = dynamic_cast<IOvID3Frame_Text*>(frame)) {
    // The loop runs to the count inclusive: with two strings it asks for 0, 1 and 2. The index
    // past the end must be answered too, and walk accepts a null result.
    for (DWORD i = 0; i <= f->GetStringCount(); ++i) walk(f->GetString(i));
  } else if (auto* f = dynamic_cast<IOvID3Frame_Time*>(frame)) {
    SYSTEMTIME st;
    f->GetTime(&st);
    sink = sink + st.wYear;
  } else if (auto* f = dynamic_cast<IOvID3Frame_URL*>(frame)) {
    walk(f->GetURL());
  } else if (auto* f = dynamic_cast<IOvID3Frame_Numeric*>(frame)) {
    DWORD count = 0;
    f->GetCount(&count);
    // One index past the count is asked for here as well. The cap of 20 keeps a huge count from a
    // mutated frame from stalling the run.
    for (DWORD i = 0; i <= count && i < 20; ++i) sink = sink + f->GetValue(i);
  } else if (auto* f = dynamic_cast<IOvID3Frame_FullText*>(frame)) {
    walk(f->GetDescription());
    walk(f->GetText());
  } else if (auto* f = dynamic_cast<IOvID3Frame_Picture*>(frame)) {
    walkA(f->GetMimeType());
    walk(f->GetDescription());
    DWORD size = 0;
    const BYTE* data = f->GetPictureData(&size);
    // Touching the last byte is enough to show that the reported size stays inside the buffer. The
    // size check keeps size - 1 from wrapping around.
    if (data && size) sink = sink + data[size - 1];
  } else if (auto* f = dynamic_cast<IOvID3Frame_Object*>(frame)) {
    walkA(f->GetMimeType());
    walk(f->GetFileName());
    walk(f->GetDescription());
  } else if (auto* f = dynamic_cast<IOvID3Frame_PlayCount*>(frame)) {
    sink = sink + f->GetCounter();
  } else if (auto* f = dynamic_cast<IOvID3Frame_Popular*>(frame)) {
    walk(f->GetOwner());
    sink = sink + f->GetCounter() + f->GetRating();
  } else if (auto* f = dynamic_cast<IOvID3Frame_UserURL*>(frame)) {
    walk(f->GetDescription());
    walk(f->GetURL());
  } else if (auto* f = dynamic_cast<IOvID3Frame_UserText*>(frame)) {
    walk(f->GetDescription());
    walk(f->GetValue());
  }
  (void)sink;
}

struct DropObsolete : RecordingCallback {};

// Takes one input through a whole cycle, once for each ID3v1 mode: read, inspect, change, write,
// read again. Results only steer the flow and are not judged, because damaged input may fail at
// any step.
void RunOne(const BYTE* data, size_t size) {
  IOvID3TagManager* manager = Manager();
  RecordingCallback callback;
  // The callback's answer depends on the input length, so both settings get used while the same
  // input still behaves the same on replay.
  callback.convert = size % 2 == 0;
  for (DWORD mode : {DWORD(OVID3_V1_NEVER), DWORD(OVID3_V1_ALWAYS), DWORD(OVID3_V1_IF_NO_V2)}) {
    // Each mode gets a fresh stream over its own copy of the bytes, so no position or change
    // carries over from the pass before.
    auto* stream = new MemoryStream(std::vector<BYTE>(data, data + size));
    IOvID3Tag* tag = nullptr;
    HRESULT hr = manager->ReadTag(stream, &tag, mode, &callback);
    if (hr == S_OK) {
      DWORD count = tag->GetFrameCount();
      for (DWORD i = 0; i < count; ++i) {
        IOvID3Frame* frame = nullptr;
        if (tag->GetFrameAt(i, &frame) == S_OK) {
          Inspect(frame);
          frame->Release();
        }
      }
      // An ID3v1 title or comment has at most 30 characters, so 32 leaves room for the terminator.
      WCHAR text[32];
      tag->GetV1Title(text);
      tag->GetV1Comment(text);
      DWORD year;
      tag->GetV1Year(&year);
      tag->BuildV1FromV2();
      // Written back (with a change, so that it is really written) and read again.
      tag->EnableV2(FALSE);
      auto* output = new MemoryStream();
      // Only the ID3v2_ALWAYS pass hands over TRUE here, so both values of that argument occur for
      // an input that can be read. Without a callback the tag has to go into a separate output
      // stream.
      if (manager->WriteTag(stream, output, tag, mode == OVID3_V1_ALWAYS, nullptr) == S_OK) {
        IOvID3Tag* again = nullptr;
        if (manager->ReadTag(output, &again, OVID3_V1_NEVER, nullptr) == S_OK) again->Release();
      }
      output->Release();
      tag->Release();
    }
    stream->Release();
  }
}

// Builds well-formed files for versions 2.2, 2.3, 2.4 and for ID3v1 alone. Mutations start from
// these, so a layout missing here is reached only by luck.
std::vector<std::vector<BYTE>> Seeds() {
  // This comment body is used twice, in the COMM frame of version 2.4 and in the COM frame of
  // version 2.2.
  auto comm = Cat({Bytes({1}), Bytes("eng"), Bytes({0xFF, 0xFE, 'd', 0, 0, 0, 0xFF, 0xFE, 't', 0, 0, 0})});
  auto apic = Cat({Bytes({0}), Bytes("image/png"), Bytes({0, 3}), Bytes("d"), Bytes({0, 0x89, 'P', 'N', 'G'})});
  auto geob = Cat({Bytes({1}), Bytes("a/b"), Bytes({0, 0xFF, 0xFE, 'f', 0, 0, 0, 0xFF, 0xFE, 'd', 0, 0, 0, 1, 2})});
  auto v24 = Cat({Frame("TIT2", Text0("Title")), Frame("TRCK", Text0("1/2")), Frame("TDRC", Text0("2001-02-03T04:05")),
                  Frame("COMM", comm), Frame("APIC", apic), Frame("GEOB", geob), Frame("PCNT", Bytes({0, 0, 1, 0})),
                  Frame("POPM", Cat({Bytes("o"), Bytes({0, 9, 0, 0, 0, 1})})), Frame("WXXX", Text0("d\0u")),
                  Frame("TXXX", Text0("k\0v")), Frame("WOAR", Bytes("http://x")), Frame("PRIV", Bytes("p")),
                  Frame("TIT3", Cat({Bytes({0x07}), Synchsafe(2), Text0("g")}), 4, 0, 0x41)});
  auto v23 = Cat({Frame("TYER", Text0("2004"), 3), Frame("TDAT", Text0("3112"), 3), Frame("TIME", Text0("1530"), 3),
                  Frame("RVAD", Bytes({1, 2, 3}), 3), Frame("TPE1", Bytes({1, 0xFF, 0xFE, 'a', 0}), 3),
                  Frame("TXXX", Cat({BigEndian(5), Bytes({1, 2, 3})}), 3, 0, 0x80)});
  auto v22 = Cat({Frame22("TT2", Text0("t")), Frame22("PIC", Cat({Bytes({0}), Bytes("JPG"), Bytes({3, 'd', 0, 1, 2})})),
                  Frame22("TYE", Text0("1999")), Frame22("COM", comm), Frame22("CNT", Bytes({0, 0, 0, 1}))});
  // An ID3v1 block is exactly 128 bytes and is found from the end of the file, so the seeds below
  // put it last.
  std::vector<BYTE> v1(128, 0);
  memcpy(v1.data(), "TAG", 3);
  memcpy(v1.data() + 3, "title", 5);
  // The two versions count the extended header differently. In 2.4 the size includes its own four
  // bytes: 4 + 11 = 15. In 2.3, below, it leaves them out: 2 + 4 + 4 = 10.
  auto ext24 = Cat({Synchsafe(15), Bytes({1, 0x70, 0, 5, 1, 2, 3, 4, 5, 1, 9})});
  auto ext23 = Cat({BigEndian(10), Bytes({0x80, 0}), BigEndian(0), BigEndian(1)});
  // The second argument of Tag is the header's flag byte: 0x40 announces an extended header, 0x10
  // a footer and 0x80 unsynchronisation. The body has to match the flag for the seed to be
  // accepted.
  return {
      Cat({Tag(4, 0, Cat({v24, std::vector<BYTE>(40, 0)})), Audio(300), v1}),
      Cat({Tag(4, 0x40, Cat({ext24, v24})), Audio(100)}),
      Cat({Tag(4, 0x10, v24), Bytes("3DI"), Bytes({4, 0, 0x10}), Synchsafe(DWORD(v24.size())), Audio(50)}),
      Cat({Tag(3, 0x40, Cat({ext23, v23})), Audio(100), v1}),
      Cat({Tag(3, 0x80, Cat({v23, Bytes({0xFF, 0x00, 0x00})})), Audio(100)}),
      Cat({Tag(2, 0, v22), Audio(64)}),
      Cat({Audio(500), v1}),
  };
}

void Mutate(std::vector<BYTE>& data, std::mt19937& random) {
  // Every step takes a remainder by the size, so the data must never be empty. The steps keep it
  // so: erase needs more than one byte, and the truncation leaves at least one.
  if (data.empty()) data.push_back(0);
  int steps = 1 + int(random() % 6);
  for (int s = 0; s < steps; ++s) {
    size_t at = random() % data.size();
    switch (random() % 8) {
      case 0: data[at] ^= BYTE(1u << (random() % 8)); break;
      case 1: data[at] = BYTE(random()); break;
      case 2: data[at] = (random() % 2) ? 0xFF : 0x00; break;
      case 3: data.insert(data.begin() + std::ptrdiff_t(at), BYTE(random())); break;
      case 4: if (data.size() > 1) data.erase(data.begin() + std::ptrdiff_t(at)); break;
      case 5: data.resize(at + 1); break;  // truncation
      case 6: {
        // A size field gone wild: four bytes near a header.
        size_t field = (random() % 2) ? 6 : at;
        for (size_t i = 0; i < 4 && field + i < data.size(); ++i) data[field + i] = BYTE(random() & 0x7F);
        break;
      }
      default: {
        // Copies up to 15 bytes within the buffer. The ranges may overlap: from 3 to 4 the copy
        // runs forward and repeats byte 3 along the whole stretch.
        size_t from = random() % data.size(), length = random() % 16;
        for (size_t i = 0; i < length && from + i < data.size() && at + i < data.size(); ++i) data[at + i] = data[from + i];
        break;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunOne(data, size);
  return 0;
}

#ifndef ID3_WITH_LIBFUZZER
// Left out of the libFuzzer build, where the engine supplies its own main.
int main(int argc, char** argv) {
  // The loop ends at whichever limit is reached first, the number of iterations or the seconds.
  long iterations = 20000;
  double seconds = 20;
  unsigned seed = 12345;
  std::vector<std::vector<BYTE>> corpus;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--iterations" && i + 1 < argc) {
      iterations = atol(argv[++i]);
    } else if (arg == "--seconds" && i + 1 < argc) {
      seconds = atof(argv[++i]);
    } else if (arg == "--write-seeds" && i + 1 < argc) {
      // A starting corpus for a fuzzing engine.
      std::string folder = argv[++i];
      int n = 0;
      // Writes seed0.bin, seed1.bin and so on into the folder, then returns without fuzzing.
      // Arguments after this option are not looked at.
      for (const auto& seedTag : Seeds()) {
        std::ofstream out(folder + "/seed" + std::to_string(n++) + ".bin", std::ios::binary);
        out.write(reinterpret_cast<const char*>(seedTag.data()), std::streamsize(seedTag.size()));
      }
      return 0;
    } else if (arg == "--seed" && i + 1 < argc) {
      seed = unsigned(strtoul(argv[++i], nullptr, 10));
    } else {
      // Whatever is not a known option with its value counts as a file name, including an option
      // that comes last without one. A file that can't be opened adds an empty input.
      std::ifstream in(arg, std::ios::binary);
      corpus.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
  }
  // The seeds must be tags the server accepts, or the mutations would only
  // ever explore the rejection paths.
  size_t readable = 0;
  for (auto& seedTag : Seeds()) {
    auto* stream = new MemoryStream(seedTag);
    IOvID3Tag* tag = nullptr;
    // HasV1Tag is added in because the last seed has only an ID3v1 block behind its audio.
    if (Manager()->ReadTag(stream, &tag, OVID3_V1_IF_NO_V2, nullptr) == S_OK && tag->GetFrameCount() + tag->HasV1Tag() > 0) {
      ++readable;
      tag->Release();
    }
    stream->Release();
    corpus.push_back(seedTag);
  }
  if (readable != Seeds().size()) {
    fprintf(stderr, "only %zu of %zu seed tags are readable\n", readable, Seeds().size());
    return 2;
  }
  // The corpus runs unchanged first, so a given file is replayed exactly whatever the limits are.
  for (const auto& input : corpus) RunOne(input.data(), input.size());
  // The same seed and the same corpus in the same order give the same mutations. Only the time
  // limit can make one run stop earlier than another.
  std::mt19937 random(seed);
  auto start = std::chrono::steady_clock::now();
  long done = 0;
  for (; done < iterations; ++done) {
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds) break;
    // A copy is mutated, so damage doesn't pile up in the corpus.
    std::vector<BYTE> input = corpus[random() % corpus.size()];
    Mutate(input, random);
    RunOne(input.data(), input.size());
  }
  // A crash or an AddressSanitizer report ends the process before this, so getting here is the
  // result.
  printf("replayed %zu inputs, ran %ld mutations, no faults\n", corpus.size(), done);
  return 0;
}
#endif
