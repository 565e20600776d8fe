// A bounded fuzz run of the codec kits: damaged MP3 streams through the MP3
// decoder in pieces of random size, damaged AAC units through the AAC
// decoder, random be* configurations and chunks. Every buffer handed in is
// exactly as large as it claims, so AddressSanitizer sees a read past it.
// The MP3 seed comes from the MP3 encoder kit; the AAC seed from ffmpeg
// when it is there (random units otherwise).
// Arguments: iterations, seed.

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/aacdec/AacDec.h"
#include "platform/fhmp3/FhMp3.h"
#include "platform/lame/LameEnc.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Drives the MP3 decoder, the AAC decoder and the LAME stream calls with damaged or random input,
// one of the three per iteration. Main builds both seed streams once; each round then works on its
// own copies. One random generator is passed by reference through all rounds, so what a round does
// depends on the rounds before it, and a single failing round is replayed by running from the
// start with the same seed. Rejected input is an accepted outcome; the run aborts when a kit
// reports more output than its buffer holds.
Bytes Mp3Seed() {
  FhMp3Encoder* e = nullptr;
  if (FhMp3EncCreate(&e, 44100, 128000, 2, 0, 0) != FHMP3_OK) std::abort();
  int64_t running = 0;
  FhMp3EncStart(e, &running);
  std::vector<float> tone(2 * 44100);
  // Dividing the index by two gives both channels the same value; 0.0627 radians per sample at
  // 44100 Hz is about 440 Hz.
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(float(i / 2) * 0.0627f);
  Bytes stream, out(4096);
  int offset = 0;
  for (int rounds = 0; rounds < 100000; ++rounds) {
    int pending = int(tone.size()) - offset, bytes = 0;
    const int before = pending;
    // Once the tone is used up, a null pointer with nothing pending asks for the flush.
    if (FhMp3EncEncode(e, pending ? tone.data() + offset : nullptr, &pending, &running, 4096, out.data(), &bytes) != 0)
      std::abort();
    offset += before - pending;
    stream.insert(stream.end(), out.begin(), out.begin() + bytes);
    // Nothing offered and nothing returned means the encoder is drained.
    if (before == 0 && bytes == 0) break;
  }
  FhMp3EncFree(e);
  return stream;
}

// ffmpeg's ADTS of a short tone on its standard output; empty without it.
Bytes AdtsSeed() {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    execlp("ffmpeg", "ffmpeg", "-v", "quiet", "-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-ac", "2",
           "-c:a", "aac", "-f", "adts", "-", static_cast<char*>(nullptr));
    // Reached only if ffmpeg could not be started. _exit leaves the stdio buffers copied from the
    // parent unflushed.
    _exit(127);
  }
  // The parent must close its own write end, or the read loop would never see the end of the data.
  close(fds[1]);
  Bytes data;
  uint8_t buffer[65536];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) data.insert(data.end(), buffer, buffer + n);
  close(fds[0]);
  int status = 0;
  // Reaps the child. After a failed fork there is none, and the read has already returned an empty
  // result.
  if (pid > 0) waitpid(pid, &status, 0);
  return data;
}

// Makes one to eight edits at random places: overwrite a byte, flip one bit, cut everything after
// the chosen byte, or insert 0 to 15 copies of one byte. The length can therefore grow or shrink.
void Damage(Bytes& b, std::mt19937& r) {
  if (b.empty()) return;
  const int edits = 1 + int(r() % 8);
  for (int i = 0; i < edits; ++i) {
    const size_t at = r() % b.size();
    switch (r() % 4) {
      case 0: b[at] = uint8_t(r()); break;
      case 1: b[at] ^= uint8_t(1u << (r() % 8)); break;
      case 2: b.resize(at + 1); break;
      default: b.insert(b.begin() + long(at), size_t(r() % 16), uint8_t(r())); break;
    }
    if (b.empty()) return;
  }
}

void FuzzMp3(const Bytes& seed, std::mt19937& r) {
  // Starts anywhere in the first half, mostly inside a frame, so the decoder has to find its own
  // way to a header. Main's minimum seed size keeps the modulus above zero.
  Bytes stream(seed.begin() + long(r() % (seed.size() / 2)), seed.end());
  Damage(stream, r);
  FhMp3Decoder* d = nullptr;
  if (FhMp3DecCreate(&d) != FHMP3_OK) std::abort();
  {
    Bytes head(stream.begin(), stream.begin() + long(std::min<size_t>(stream.size(), 8192)));
    // The status is ignored, since a damaged head may hold no valid header and decoding should be
    // tried all the same.
    FhMp3DecPrime(d, head.data(), int(head.size()), int64_t(stream.size()), 0, 1);
    int a, b, c;
    FhMp3DecGetStreamInfo(d, &a, &b, &c);
  }
  // 2304 floats hold one stereo frame of 1152 samples. A quarter of the rounds pick 1 to 3000
  // instead, to reach the refusal of a window that is too small.
  const int capacity = (r() % 4 == 0) ? int(1 + r() % 3000) : 2304;
  size_t at = 0;
  bool told = false;
  for (int calls = 0; calls < 20000; ++calls) {
    if (r() % 200 == 0) FhMp3DecReset(d);
    size_t piece = std::min<size_t>(stream.size() - at, 1 + r() % 6000);
    if (at + piece >= stream.size() && !told) {
      FhMp3DecSetEndOfStream(d);
      told = true;
    }
    // A fresh copy per call, so the allocation ends exactly where the offered input ends.
    Bytes input(stream.begin() + long(at), stream.begin() + long(at + piece));
    std::vector<float> window(static_cast<size_t>(capacity));
    int consumed = 0, samples = 0, unused = 0, auxSize = 4096;
    Bytes aux(4096);
    const int status = FhMp3DecDecode(d, input.data(), int(input.size()), &consumed, window.data(), capacity, &samples,
                                      &unused, 0, 0, aux.data(), &auxSize);
    // What must hold whatever the input: no more consumed than offered, no more samples than the
    // window holds.
    if (consumed < 0 || size_t(consumed) > input.size() || samples < 0 || samples > capacity) std::abort();
    at += size_t(consumed);
    if (status == FHMP3DEC_END) break;
    if (status != FHMP3_OK && status != FHMP3DEC_NEED_MORE) break;
    // After the end was told, a call that neither takes nor gives anything counts as no progress
    // and stops the round.
    if (consumed == 0 && samples == 0 && told) break;
  }
  FhMp3DecDestroy(d);
}

void FuzzAac(const Bytes& seed, std::mt19937& r) {
  AacStreamConfig config;
  std::memset(&config, 0, sizeof config);
  // A third of the rounds parse a random configuration of 2 to 7 bytes, which may be refused; the
  // others fill in the fields directly.
  if (r() % 3 == 0) {
    Bytes asc(2 + r() % 6);
    for (auto& b : asc) b = uint8_t(r());
    if (AacDecConfigFromAsc(asc.data(), uint32_t(asc.size()), &config) != AACDEC_OK) return;
  } else {
    config.objectType = int32_t(1 + r() % 4);
    config.samplingFrequencyIndex = int32_t(r() % 14);
    config.channelConfiguration = int32_t(r() % 8);
    // Configuration 7 stands for eight channels; 0 to 6 equal their channel count.
    config.channelCount = config.channelConfiguration == 7 ? 8 : config.channelConfiguration;
    config.frameLength = 1024;
    config.transport = AACDEC_TRANSPORT_ADTS;
    if (r() % 2) {  // mostly the seed's own stream: LC, 44.1 kHz, stereo
      config.objectType = 2;
      config.samplingFrequencyIndex = 4;
      config.channelConfiguration = config.channelCount = 2;
    }
  }
  AacDecoder* d = AacDecOpen(&config);
  if (!d) return;
  AacDecInput* in = AacDecInputCreate(8192);
  // One round in five gets a random capacity of 1 to 2048 per channel. Otherwise it is twice the
  // frame length, doubled again for SBR: 2048 or 4096 for frames of 1024.
  const uint32_t perChannel = uint32_t(r() % 5 == 0 ? 1 + r() % 2048 : 2 * config.frameLength * (config.sbr ? 2 : 1));
  AacDecOutput* out = AacDecOutputCreate(uint32_t(config.channelCount), perChannel);
  size_t at = 0;
  sonvera::aacdec::AdtsHeader h;
  for (int units = 0; units < 60 && at + 7 <= seed.size(); ++units) {
    Bytes unit;
    // A valid header whose whole frame lies in the seed gives a unit without its header. Anything
    // else gives up to 799 random bytes and moves on by 7, so the loop still advances.
    if (!seed.empty() && sonvera::aacdec::ParseAdtsHeader(seed.data() + at, uint32_t(seed.size() - at), &h) &&
        at + size_t(h.frameLength) <= seed.size()) {
      unit.assign(seed.begin() + long(at) + h.headerLength, seed.begin() + long(at) + h.frameLength);
      at += size_t(h.frameLength);
    } else {
      unit.resize(r() % 800);
      for (auto& b : unit) b = uint8_t(r());
      at += 7;
    }
    if (r() % 3 == 0) Damage(unit, r);
    Bytes exact(unit);
    AacDecInputReset(in);
    AacDecInputFill(in, exact.data(), uint32_t(exact.size()));
    // The unit in a buffer of exactly its size, so reads past it show.
    AacDecInput tight{exact.data(), uint32_t(exact.size()), uint32_t(exact.size())};
    // An empty vector may have a null data pointer, so an empty unit goes through the kit's own
    // input object.
    if (AacDecDecode(d, exact.empty() ? in : &tight, out) == AACDEC_OK && out->count > out->capacity) std::abort();
    if (r() % 30 == 0) AacDecReset(d);
  }
  AacDecOutputFree(out);
  AacDecInputFree(in);
  AacDecClose(d);
}

void FuzzLame(std::mt19937& r) {
  // A record of exactly the size it announces.
  const bool lame = r() % 4 != 0;
  // The + 1 makes the full structure size reachable as well as the minimum.
  const size_t size = lame ? BE_CONFIG_LAME_MIN_SIZE + r() % (sizeof(BE_CONFIG) - BE_CONFIG_LAME_MIN_SIZE + 1)
                           : BE_CONFIG_MP3_SIZE;
  Bytes record(size);
  for (auto& b : record) b = uint8_t(r());
  BE_CONFIG head;
  std::memset(&head, 0, sizeof head);
  head.dwConfig = lame ? BE_CONFIG_LAME : BE_CONFIG_MP3;
  if (lame) {
    head.format.LHV1.dwStructVersion = 1;
    head.format.LHV1.dwStructSize = DWORD(size);
    static const DWORD kRates[] = {8000, 22050, 32000, 44100, 48000};
    head.format.LHV1.dwSampleRate = kRates[r() % 5];
    head.format.LHV1.dwBitrate = DWORD(r() % 400);
    head.format.LHV1.nMode = LONG(r() % 5);
    // Only the first 20 or 28 bytes of the prepared head replace random ones; the rest of the
    // record stays random.
    std::memcpy(record.data(), &head, 4 + 4 * 3 + 4 + (r() % 2 ? 8 : 0));
  } else {
    std::memcpy(record.data(), &head, 4);
  }
  DWORD chunk = 0, outSize = 0;
  HBE_STREAM stream = 0;
  if (beInitStream(reinterpret_cast<BE_CONFIG*>(record.data()), &chunk, &outSize, &stream) != BE_ERR_SUCCESSFUL)
    return;
  for (int i = 0; i < 4; ++i) {
    // From no samples up to three chunks' worth, so empty, partial and oversized calls all occur.
    const DWORD values = DWORD(r() % (3 * chunk + 1));
    std::vector<SHORT> pcm(values);
    for (auto& v : pcm) v = SHORT(r());
    Bytes out(outSize);
    DWORD written = 0;
    if (beEncodeChunk(stream, values, pcm.data(), out.data(), &written) == BE_ERR_SUCCESSFUL && written > outSize)
      std::abort();
  }
  Bytes out(outSize);
  DWORD written = 0;
  // The closing bytes have to fit the same output size that the stream's start announced.
  beDeinitStream(stream, out.data(), &written);
  if (written > outSize) std::abort();
  beCloseStream(stream);
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned iterations = argc > 1 ? unsigned(std::strtoul(argv[1], nullptr, 10)) : 2000;
  const unsigned seed = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : 1;
  std::mt19937 r(seed);
  const Bytes mp3 = Mp3Seed();
  const Bytes adts = AdtsSeed();
  // FuzzMp3 divides by half the seed's length, so it relies on a stream of real size.
  if (mp3.size() < 10000) {
    std::fprintf(stderr, "no MP3 seed\n");
    return 1;
  }
  for (unsigned i = 0; i < iterations; ++i) {
    // The default 2000 iterations give 667 MP3, 667 AAC and 666 LAME rounds.
    switch (i % 3) {
      case 0: FuzzMp3(mp3, r); break;
      case 1: FuzzAac(adts, r); break;
      default: FuzzLame(r); break;
    }
  }
  // An AAC seed of 0 bytes in this line shows that ffmpeg gave no stream.
  std::printf("%u iterations, seed %u, AAC seed %zu bytes\n", iterations, seed, adts.size());
  return 0;
}
