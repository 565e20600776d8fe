// A bounded fuzz driver for the MIDI routines: held-note lists of random
// entries (keys and channels of the whole byte range, a link cut anywhere,
// assignments with and without flags, none at all) are searched beside a
// plain model of the same list, and event records of random bytes are
// turned into ticks under random song timings beside the formula in 64
// bits. A wrong answer, a crash or a sanitizer report fails it.
//
//   midi_routines_fuzz [iterations] [seed]

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "playback/MidiSong.h"
#include "playback/MidiRoutines.h"

namespace {

int g_failures = 0;

void Check(bool ok, const char* what, unsigned iteration) {
  if (ok) return;
  if (++g_failures <= 10) std::fprintf(stderr, "iteration %u: %s\n", iteration, what);
}

void HeldNotes(std::mt19937& random, unsigned iteration) {
  const SMidiAssignment flagged[] = {{0}, {0x2}, {0x4}, {0x6}, {0x1}, {0xFFFFFFF9u}};
  const size_t count = random() % 40;
  std::vector<SHeldNote> notes(count);
  SHeldNoteList list;
  InitHeldNoteList(list);
  for (size_t i = count; i-- > 0;) {
    notes[i].channel = BYTE(random() % 4 == 0 ? random() : random() % 3);
    notes[i].key = BYTE(random() % 4 == 0 ? random() : 60 + random() % 5);
    notes[i].assignment = random() % 5 == 0 ? nullptr : &flagged[random() % 6];
    PushHeldNote(list, notes[i]);
  }
  // The walk's view: from the first entry up to a cut link.
  size_t reach = count;
  if (count > 0 && random() % 3 == 0) {
    reach = random() % count;
    if (reach == 0) list.end.next = nullptr;
    else notes[reach - 1].next = nullptr;
  }
  BYTE highest = 0, lowest = 127;
  for (size_t i = 0; i < reach; ++i) {
    if (notes[i].key > highest) highest = notes[i].key;
    if (notes[i].key < lowest) lowest = notes[i].key;
  }
  Check(HighestNoteKey(list) == highest, "highest key", iteration);
  Check(LowestNoteKey(list) == lowest, "lowest key", iteration);
  for (int probe = 0; probe < 6; ++probe) {
    const int key = random() % 4 == 0 ? -1 : int(random() % 4 == 0 ? random() % 256 : 60 + random() % 5);
    const BYTE channel = BYTE(random() % 4 == 0 ? random() : random() % 3);
    const SHeldNote *plain = nullptr, *withFlag = nullptr;
    for (size_t i = 0; i < reach && plain == nullptr; ++i)
      if (notes[i].channel == channel && (key == -1 || notes[i].key == key)) plain = &notes[i];
    for (size_t i = 0; i < reach && withFlag == nullptr; ++i)
      if (notes[i].channel == channel &&
          (key == -1 || (notes[i].key == key && notes[i].assignment != nullptr &&
                         (notes[i].assignment->flags & kHeldNoteFlagMask) != 0)))
        withFlag = &notes[i];
    Check(FindHeldNote(key, channel, list) == plain, "held note", iteration);
    Check(FindFlaggedHeldNote(key, channel, list) == withFlag, "flagged held note", iteration);
  }
}

void Positions(std::mt19937& random, unsigned iteration) {
  CMidiSong song(120.0, 1);
  uint8_t* header = song.GetHeaderBlock();
  const uint16_t perBeat = uint16_t(random() % 3 == 0 ? random() : random() % 1000);
  const uint16_t perBar = uint16_t(random() % 3 == 0 ? random() : random() % 13);
  header[28] = uint8_t(perBeat);
  header[29] = uint8_t(perBeat >> 8);
  header[30] = uint8_t(perBar);
  header[31] = uint8_t(perBar >> 8);
  uint8_t event[6];
  for (uint8_t& byte : event) byte = uint8_t(random());
  const int64_t bar = event[0] | event[1] << 8, beat = event[2] | event[3] << 8, tick = event[4] | event[5] << 8;
  const int64_t ticks = bar * perBeat * perBar + beat * perBeat + tick;
  // Positions of real songs stay inside 32 bits; only those are compared.
  if (ticks <= INT32_MAX) Check(MidiPositionToTicks(event, song) == ticks, "ticks", iteration);
  else (void)MidiPositionToTicks(event, song);
  // No main window: a control change goes nowhere and harms nothing.
  SendPlayerControlChange(int(random() % 32), int(random() % 256), int(random() % 256), int(random() % 4));
  SendPlayerControlChangeDirect(int(random() % 32), int(random() % 256), int(random() % 256), int(random() % 4));
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned iterations = argc > 1 ? unsigned(std::strtoul(argv[1], nullptr, 10)) : 20000;
  const unsigned seed = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : 26119;
  std::mt19937 random(seed);
  for (unsigned i = 0; i < iterations; ++i) {
    HeldNotes(random, i);
    Positions(random, i);
  }
  std::printf("%u iterations, %d wrong answers\n", iterations, g_failures);
  return g_failures == 0 ? 0 : 1;
}
