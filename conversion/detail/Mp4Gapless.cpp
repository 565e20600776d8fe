#include "conversion/detail/Mp4Gapless.h"

#include <cstring>
#include <string>

namespace conversion_detail {

namespace {

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint64_t Be64(const uint8_t* p) { return uint64_t(Be32(p)) << 32 | Be32(p + 4); }

struct Box {
  char type[4] = {};
  uint64_t body = 0;  // where the contents start
  uint64_t end = 0;
  bool Is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
};

// The box at `at` inside a parent ending at `limit` (a 64-bit size after
// the type when the size is 1; 0: up to the parent's end).
bool ReadBox(CByteSource& f, uint64_t at, uint64_t limit, Box& box) {
  uint8_t h[16];
  if (at > limit || limit - at < 8 || f.ReadAt(at, h, 8) != 8) return false;
  uint64_t size = Be32(h);
  uint64_t header = 8;
  if (size == 1) {
    if (limit - at < 16 || f.ReadAt(at + 8, h + 8, 8) != 8) return false;
    size = Be64(h + 8);
    header = 16;
  } else if (size == 0) {
    size = limit - at;
  }
  if (size < header || size > limit - at) return false;
  std::memcpy(box.type, h + 4, 4);
  box.body = at + header;
  box.end = at + size;
  return true;
}

// Calls `visit` for each child of the contents [from, end); stops at the
// first box that cannot be read.
template <typename Visit>
void Children(CByteSource& f, uint64_t from, uint64_t end, Visit visit) {
  Box box;
  for (uint64_t at = from; ReadBox(f, at, end, box); at = box.end) visit(box);
}

// Reads `count` bytes of a box's contents from `offset` on.
bool Contents(CByteSource& f, const Box& box, uint64_t offset, void* to, uint32_t count) {
  if (box.end - box.body < offset || box.end - box.body - offset < count) return false;
  return f.ReadAt(box.body + offset, to, count) == count;
}

// The time scale of a movie or media header (mvhd, mdhd): version 0 has
// 32-bit times, version 1 64-bit ones in front of it.
uint32_t TimeScale(CByteSource& f, const Box& box) {
  uint8_t v[4];
  uint8_t scale[4];
  if (!Contents(f, box, 0, v, 4)) return 0;
  if (!Contents(f, box, v[0] == 1 ? 20 : 12, scale, 4)) return 0;
  return Be32(scale);
}

struct Track {
  bool sound = false;
  uint32_t mediaScale = 0;
  bool hasEdits = false;
  bool oneStretch = false;
  int64_t mediaStart = 0;
  uint64_t segment = 0;  // movie time scale
};

// "elst": version/flags, the entry count, then per entry the segment
// length (movie scale), the media start (-1: an empty edit) and the rate;
// 4, 4, 4 bytes in version 0, 8, 8, 4 in version 1.
void ReadEditList(CByteSource& f, const Box& list, Track& track) {
  uint8_t head[8];
  if (!Contents(f, list, 0, head, 8)) return;
  const bool wide = head[0] == 1;
  const uint32_t entrySize = wide ? 20 : 12;
  const uint32_t count = Be32(head + 4);
  auto entry = [&](uint32_t index, uint64_t& segment, int64_t& start) {
    uint8_t e[20];
    if (!Contents(f, list, 8 + uint64_t(index) * entrySize, e, entrySize)) return false;
    if (wide) {
      segment = Be64(e);
      start = int64_t(Be64(e + 8));
    } else {
      segment = Be32(e);
      start = int32_t(Be32(e + 4));
    }
    return true;
  };
  uint64_t segment = 0;
  int64_t start = 0;
  uint32_t first = 0;
  if (count == 2 && entry(0, segment, start) && start == -1) first = 1;
  if (count != first + 1 || !entry(first, segment, start) || start < 0) return;
  track.oneStretch = true;
  track.mediaStart = start;
  track.segment = segment;
}

Track ReadTrack(CByteSource& f, const Box& trak) {
  Track track;
  Children(f, trak.body, trak.end, [&](const Box& box) {
    if (box.Is("edts")) {
      track.hasEdits = true;
      Children(f, box.body, box.end, [&](const Box& list) {
        if (list.Is("elst") && !track.oneStretch) ReadEditList(f, list, track);
      });
    } else if (box.Is("mdia")) {
      Children(f, box.body, box.end, [&](const Box& part) {
        if (part.Is("mdhd")) {
          track.mediaScale = TimeScale(f, part);
        } else if (part.Is("hdlr")) {
          uint8_t type[4];
          track.sound = Contents(f, part, 8, type, 4) && std::memcmp(type, "soun", 4) == 0;
        }
      });
    }
  });
  return track;
}

// The string of an item's "data" box (type and locale in front).
std::string ItemData(CByteSource& f, const Box& data) {
  const uint64_t length = data.end - data.body;
  if (length < 8 || length > 4096) return {};
  std::string text(size_t(length - 8), '\0');
  if (!text.empty() && !Contents(f, data, 8, text.data(), uint32_t(text.size()))) return {};
  return text;
}

// The "iTunSMPB" freeform item ("----": "mean", "name", "data") of
// moov/udta/meta/ilst.
bool FindSmpb(CByteSource& f, const Box& udta, std::string& value) {
  bool found = false;
  Children(f, udta.body, udta.end, [&](const Box& meta) {
    if (found || !meta.Is("meta")) return;
    // A full box (version and flags in front of the children), or the
    // QuickTime form without them.
    uint64_t from = meta.body + 4;
    Box probe;
    if (ReadBox(f, meta.body, meta.end, probe) && (probe.Is("hdlr") || probe.Is("ilst"))) from = meta.body;
    Children(f, from, meta.end, [&](const Box& ilst) {
      if (found || !ilst.Is("ilst")) return;
      Children(f, ilst.body, ilst.end, [&](const Box& item) {
        if (found || !item.Is("----")) return;
        std::string name, data;
        Children(f, item.body, item.end, [&](const Box& part) {
          if (part.Is("name") && part.end - part.body > 4 && part.end - part.body < 256) {
            name.assign(size_t(part.end - part.body - 4), '\0');
            if (!Contents(f, part, 4, name.data(), uint32_t(name.size()))) name.clear();
          } else if (part.Is("data") && data.empty()) {
            data = ItemData(f, part);
          }
        });
        if (name == "iTunSMPB" && !data.empty()) {
          value = data;
          found = true;
        }
      });
    });
  });
  return found;
}

uint64_t Scaled(uint64_t value, uint64_t to, uint64_t from) {
  return uint64_t((unsigned __int128)value * to / from);
}

}  // namespace

bool ParseITunSmpb(const char* text, uint32_t length, uint64_t& priming, uint64_t& samples) {
  uint64_t words[4] = {};
  int count = 0;
  uint32_t i = 0;
  while (count < 4) {
    while (i < length && text[i] == ' ') ++i;
    if (i >= length) break;
    uint64_t word = 0;
    int digits = 0;
    for (; i < length && text[i] != ' '; ++i) {
      const char c = text[i];
      int v;
      if (c >= '0' && c <= '9')
        v = c - '0';
      else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
      else
        return false;
      if (++digits > 16) return false;
      word = word << 4 | uint64_t(v);
    }
    words[count++] = word;
  }
  if (count < 4) return false;
  priming = words[1];
  samples = words[3];
  return true;
}

Mp4Trim FindMp4Trim(CByteSource& file) {
  Mp4Trim trim;
  const uint64_t size = file.Size();
  Box moov;
  bool haveMoov = false;
  Children(file, 0, size, [&](const Box& box) {
    if (!haveMoov && box.Is("moov")) {
      moov = box;
      haveMoov = true;
    }
  });
  if (!haveMoov) return trim;
  uint32_t movieScale = 0;
  bool haveTrack = false;
  Track sound;
  std::string smpb;
  Children(file, moov.body, moov.end, [&](const Box& box) {
    if (box.Is("mvhd")) {
      movieScale = TimeScale(file, box);
    } else if (box.Is("trak") && !haveTrack) {
      Track t = ReadTrack(file, box);
      if (t.sound) {
        sound = t;
        haveTrack = true;
      }
    } else if (box.Is("udta") && smpb.empty()) {
      FindSmpb(file, box, smpb);
    }
  });
  if (!haveTrack) return trim;
  if (sound.hasEdits) {
    if (!sound.oneStretch || sound.mediaScale == 0) return trim;
    trim.present = true;
    trim.scale = sound.mediaScale;
    trim.skip = uint64_t(sound.mediaStart);
    trim.length = movieScale != 0 ? Scaled(sound.segment, sound.mediaScale, movieScale) : 0;
    return trim;
  }
  uint64_t priming = 0, samples = 0;
  if (!smpb.empty() && ParseITunSmpb(smpb.data(), uint32_t(smpb.size()), priming, samples)) {
    trim.present = true;
    trim.scale = 0;
    trim.skip = priming;
    trim.length = samples;
  }
  return trim;
}

}  // namespace conversion_detail
