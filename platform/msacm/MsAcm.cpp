/*
 * Answers the acm* calls for audio format conversion from a fixed table of drivers, their format
 * tags and standard formats. Lookup calls turn a handle into a scope of drivers, walk its tags and
 * formats, and copy byte images into the caller's structures. For a conversion, acmStreamOpen
 * classifies the two formats and builds a converter, acmStreamPrepareHeader records the buffers,
 * and acmStreamConvert passes input through the converter into a pending store that it hands out
 * as space allows. Headers must be unprepared before their stream is closed. One mutex guards the
 * live handles; the driver table is constant and needs no lock.
 */
#include "platform/msacm/MsAcm.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/msacm/detail/Codec.h"

using sonvera::msacm::detail::Classify;
using sonvera::msacm::detail::CopyFormat;
using sonvera::msacm::detail::Kind;

namespace {

// Each format is the byte image of its structure, extra bytes included, because the structures
// differ in length by tag. A format's position in the vector is the index that callers see.
struct Tag {
  DWORD tag;
  const wchar_t* name;
  std::vector<std::vector<BYTE>> formats;
};

// The address of a table entry serves as the driver's id, so entries must not move once the table
// is built.
struct Driver {
  const wchar_t* shortName;
  const wchar_t* longName;
  DWORD support;
  std::vector<Tag> tags;
  std::vector<Kind> kinds;  // the conversions this driver runs
};

struct OpenDriver {
  // Points into the constant driver table; it is not owned.
  const Driver* driver;
};

// Created by acmStreamOpen and deleted by acmStreamClose; the handle is its address.
struct Stream {
  std::unique_ptr<sonvera::msacm::detail::Converter> converter;
  std::vector<BYTE> pending;  // output made but not yet handed out
};

// Copies the common leading fields out of a byte image, which avoids reading a structure through a
// byte pointer. The image must hold at least sizeof w bytes.
WAVEFORMATEX Head(const std::vector<BYTE>& f) {
  WAVEFORMATEX w{};
  std::memcpy(&w, f.data(), sizeof w);
  return w;
}

// Derives the block and byte rates: 44100 Hz, 2 channels and 16 bits give a block of 4 bytes and
// 176400 bytes per second.
std::vector<BYTE> Pcm(DWORD rate, WORD channels, WORD bits) {
  const WORD align = WORD(channels * bits / 8);
  const WAVEFORMATEX w{WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0};
  std::vector<BYTE> f(sizeof w);
  std::memcpy(f.data(), &w, sizeof w);
  return f;
}

std::vector<BYTE> Adpcm(DWORD rate, WORD channels) {
  // The block grows with the rate and the channel count: 22050 Hz mono gives 512 bytes, 44100 Hz
  // stereo gives 2048.
  const WORD block = WORD((rate <= 11025 ? 256 : rate <= 22050 ? 512 : 1024) * channels);
  ADPCMWAVEFORMAT a{};
  const DWORD spb = sonvera::msacm::detail::AdpcmSamplesPerBlock(block, channels);
  // The byte rate is blocks per second times block size, multiplied in 64 bits before the
  // division. The last value, 32, is the size of the extra bytes: two 2-byte counts and 7
  // coefficient pairs of 4 bytes.
  a.wfx = {WAVE_FORMAT_ADPCM, channels, rate, DWORD(uint64_t(rate) * block / spb), block, 4, 32};
  a.wSamplesPerBlock = WORD(spb);
  a.wNumCoef = 7;
  std::memcpy(a.aCoef, sonvera::msacm::detail::kAdpcmCoefficients, sizeof a.aCoef);
  std::vector<BYTE> f(sizeof a);
  std::memcpy(f.data(), &a, sizeof a);
  return f;
}

std::vector<BYTE> Mp3(DWORD rate, WORD channels, DWORD kbps) {
  MPEGLAYER3WAVEFORMAT m{};
  // 128 kbit/s becomes 16000 bytes per second. The compressed stream has no fixed sample size, so
  // bits are 0 and the block alignment is 1.
  m.wfx = {WAVE_FORMAT_MPEGLAYER3, channels, rate, kbps * 1000 / 8, 1, 0, MPEGLAYER3_WFX_EXTRA_BYTES};
  m.wID = MPEGLAYER3_ID_MPEG;
  m.fdwFlags = MPEGLAYER3_FLAG_PADDING_ISO;
  // Frame length in bytes, rounded down: 144 * 128000 / 44100 gives 417. Rates below 32000 use
  // half the samples per frame, hence 72: 64 kbit/s at 22050 Hz gives 208.
  m.nBlockSize = WORD((rate >= 32000 ? 144 : 72) * kbps * 1000 / rate);
  m.nFramesPerBlock = 1;
  std::vector<BYTE> f(sizeof m);
  std::memcpy(f.data(), &m, sizeof m);
  return f;
}

// Built on first use; C++ runs the initialiser of a local static once even when threads race for
// it. The order of the list matters: it sets driver priority and decides which driver reports a
// tag that several of them have.
const std::vector<Driver>& Drivers() {
  static const std::vector<Driver> drivers = [] {
    std::vector<Driver> list;
    const DWORD standardRates[] = {8000, 11025, 22050, 44100, 48000};
    Driver pcm{L"MS-PCM", L"Microsoft PCM Converter", ACMDRIVERDETAILS_SUPPORTF_CONVERTER, {}, {Kind::PcmToPcm}};
    Tag pcmTag{WAVE_FORMAT_PCM, L"PCM", {}};
    // Order fixes the public indexes: rate first, then bits, then channels. The 20 formats put
    // 44100 Hz, 16 bits, stereo at index 15.
    for (DWORD r : standardRates)
      for (WORD bits : {WORD(8), WORD(16)})
        for (WORD ch : {WORD(1), WORD(2)}) pcmTag.formats.push_back(Pcm(r, ch, bits));
    pcm.tags.push_back(pcmTag);
    list.push_back(pcm);

    Driver adpcm{L"MS-ADPCM", L"Microsoft ADPCM CODEC", ACMDRIVERDETAILS_SUPPORTF_CODEC, {},
                 {Kind::PcmToAdpcm, Kind::AdpcmToPcm}};
    Tag adpcmPcm{WAVE_FORMAT_PCM, L"PCM", {}}, adpcmTag{WAVE_FORMAT_ADPCM, L"Microsoft ADPCM", {}};
    // The two lists grow in step, so the same index means the same rate and channels in both;
    // index 5 is 22050 Hz stereo.
    for (DWORD r : {8000u, 11025u, 22050u, 44100u})
      for (WORD ch : {WORD(1), WORD(2)}) {
        adpcmPcm.formats.push_back(Pcm(r, ch, 16));
        adpcmTag.formats.push_back(Adpcm(r, ch));
      }
    adpcm.tags = {adpcmPcm, adpcmTag};
    list.push_back(adpcm);

    Driver mp3{L"MPEG Layer-3", L"MPEG Layer-3 Codec", ACMDRIVERDETAILS_SUPPORTF_CODEC, {},
               {Kind::PcmToMp3, Kind::Mp3ToPcm}};
    Tag mp3Pcm{WAVE_FORMAT_PCM, L"PCM", {}}, mp3Tag{WAVE_FORMAT_MPEGLAYER3, L"MPEG Layer-3", {}};
    // Both bit rate tables must keep the same length. The loop below picks one with a conditional
    // expression, which stays an array only while the two types are equal.
    const DWORD mpeg1[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    const DWORD mpeg2[] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    for (DWORD r : {16000u, 22050u, 24000u, 32000u, 44100u, 48000u})
      for (WORD ch : {WORD(1), WORD(2)}) {
        mp3Pcm.formats.push_back(Pcm(r, ch, 16));
        // Each rate and channel pair adds one PCM format and 14 MP3 formats, which makes 12 and
        // 168 in total.
        for (DWORD kbps : r >= 32000 ? mpeg1 : mpeg2) mp3Tag.formats.push_back(Mp3(r, ch, kbps));
      }
    mp3.tags = {mp3Pcm, mp3Tag};
    list.push_back(mp3);
    return list;
  }();
  return drivers;
}

// Guards the handle sets below and the added drivers with their id counter. It is not recursive,
// and FromHandle and FromStream take it themselves, so they must not be called while it is held.
std::mutex gMutex;
// Addresses of the live objects. A handle is looked up here before it is dereferenced, so an
// unknown value is refused without being read.
std::set<const void*> gOpenDrivers;
std::set<const void*> gStreams;

// The cast serves the handle type; nothing is written to the table through it.
HACMDRIVERID IdOf(const Driver& d) { return reinterpret_cast<HACMDRIVERID>(const_cast<Driver*>(&d)); }

// Compares addresses without dereferencing the handle, so an arbitrary value gives null.
const Driver* FromId(const void* handle) {
  for (const Driver& d : Drivers())
    if (&d == handle) return &d;
  return nullptr;
}

// A driver id or an open driver; null when the handle is neither.
const Driver* FromHandle(const void* handle) {
  if (const Driver* d = FromId(handle)) return d;
  std::lock_guard<std::mutex> lock(gMutex);
  // Membership comes first; the cast is valid only for pointers that acmDriverOpen put into the
  // set.
  if (gOpenDrivers.count(handle)) return static_cast<const OpenDriver*>(handle)->driver;
  return nullptr;
}

// Gives null for a stream that is unknown or already closed. The lock covers the lookup, not the
// later use of the pointer.
Stream* FromStream(HACMSTREAM has) {
  std::lock_guard<std::mutex> lock(gMutex);
  return gStreams.count(has) ? reinterpret_cast<Stream*>(has) : nullptr;
}

// A caller's format that passes the wave format check (16 bytes read for
// PCM, 18 + cbSize for the others), whether or not a codec takes it.
bool Valid(const WAVEFORMATEX* f) {
  if (!f) return false;
  WORD tag = 0;
  // Just the tag is read at this point, because it decides how many bytes of the structure may be
  // examined. The copy also works for an unaligned pointer.
  std::memcpy(&tag, &f->wFormatTag, sizeof tag);
  return sonvera::winmm::IsValidWaveFormat(f, tag == WAVE_FORMAT_PCM ? sizeof(PCMWAVEFORMAT)
                                                                     : sonvera::winmm::WaveFormatSize(f));
}

bool Handles(const Driver& d, Kind k) { return std::find(d.kinds.begin(), d.kinds.end(), k) != d.kinds.end(); }

// The first match in table order wins. A kind that no driver lists, such as Kind::None, gives
// null.
const Driver* DriverFor(Kind k) {
  for (const Driver& d : Drivers())
    if (Handles(d, k)) return &d;
  return nullptr;
}

// Cuts text that is too long and terminates it: with room for 4 characters, ABCDE becomes ABC.
// Shorter text is padded with zeros by wcsncpy, so nothing of an earlier, longer text remains. The
// capacity must be at least 1.
void CopyText(WCHAR* out, size_t capacity, const wchar_t* text) {
  std::wcsncpy(out, text, capacity - 1);
  out[capacity - 1] = 0;
}

// Builds the display text of a format. The remainder is padded to three digits, so 22050 Hz reads
// 22.050 and not 22.50; 16-bit stereo PCM at that rate gives "22.050 kHz, 16 Bit, Stereo". With
// more than two channels the channel word is empty.
std::wstring Describe(const WAVEFORMATEX& f) {
  wchar_t text[ACMFORMATDETAILS_FORMAT_CHARS];
  const wchar_t* channels = f.nChannels == 1 ? L"Mono" : f.nChannels == 2 ? L"Stereo" : L"";
  if (f.wFormatTag == WAVE_FORMAT_MPEGLAYER3)
    std::swprintf(text, ACMFORMATDETAILS_FORMAT_CHARS, L"%u kBit/s, %u.%03u Hz, %ls", f.nAvgBytesPerSec * 8 / 1000,
                  f.nSamplesPerSec / 1000, f.nSamplesPerSec % 1000, channels);
  else
    std::swprintf(text, ACMFORMATDETAILS_FORMAT_CHARS, L"%u.%03u kHz, %u Bit, %ls", f.nSamplesPerSec / 1000,
                  f.nSamplesPerSec % 1000, unsigned(f.wBitsPerSample), channels);
  return text;
}

// The drivers a call looks at: the one behind `had`, or all of them.
bool Scope(HACMDRIVER had, std::vector<const Driver*>& out) {
  // A handle yields exactly one entry, which lets acmFormatTagDetailsW use the first element
  // directly. A bad handle fails without touching the list.
  if (had) {
    const Driver* d = FromHandle(had);
    if (!d) return false;
    out.push_back(d);
    return true;
  }
  for (const Driver& d : Drivers()) out.push_back(&d);
  return true;
}

// Callers size their format buffers by this value. A tag without formats gives 0.
DWORD LargestSize(const Tag& t) {
  size_t n = 0;
  for (const auto& f : t.formats) n = std::max(n, f.size());
  return DWORD(n);
}

// Leaves cbStruct as the caller set it, so an enumeration can refill the same structure for each
// callback. The index counts within this driver's own tags.
void FillTagDetails(const Driver& d, size_t index, const Tag& t, ACMFORMATTAGDETAILSW& out) {
  out.dwFormatTagIndex = DWORD(index);
  out.dwFormatTag = t.tag;
  out.cbFormatSize = LargestSize(t);
  out.fdwSupport = d.support;
  out.cStandardFormats = DWORD(t.formats.size());
  CopyText(out.szFormatTag, ACMFORMATTAGDETAILS_FORMATTAG_CHARS, t.name);
}

// With every driver in scope a tag is reported once, by the first driver
// that has it.
bool FirstWithTag(const std::vector<const Driver*>& scope, const Driver* d, DWORD tag) {
  for (const Driver* e : scope) {
    for (const Tag& t : e->tags)
      if (t.tag == tag) return e == d;
  }
  return false;
}

}  // namespace

MMRESULT acmMetrics(HACMOBJ object, UINT metric, LPVOID output) {
  if (!output) return MMSYSERR_INVALPARAM;
  DWORD value = 0;
  switch (metric) {
    case ACM_METRIC_COUNT_DRIVERS:
    case ACM_METRIC_COUNT_CODECS:
    case ACM_METRIC_COUNT_CONVERTERS:
    case ACM_METRIC_COUNT_FILTERS:
    case ACM_METRIC_COUNT_DISABLED:
    case ACM_METRIC_COUNT_HARDWARE: {
      // Counts describe the whole system, so an object handle makes no sense here and is refused.
      if (object) return MMSYSERR_INVALHANDLE;
      for (const Driver& d : Drivers()) {
        // The table gives 3 drivers, 2 codecs and 1 converter. The filter, disabled and hardware
        // counts stay 0.
        if (metric == ACM_METRIC_COUNT_DRIVERS) ++value;
        if (metric == ACM_METRIC_COUNT_CODECS && (d.support & ACMDRIVERDETAILS_SUPPORTF_CODEC)) ++value;
        if (metric == ACM_METRIC_COUNT_CONVERTERS && (d.support & ACMDRIVERDETAILS_SUPPORTF_CONVERTER)) ++value;
      }
      break;
    }
    // No driver here is local to the process, so these report 0.
    case ACM_METRIC_COUNT_LOCAL_DRIVERS:
    case ACM_METRIC_COUNT_LOCAL_CODECS:
    case ACM_METRIC_COUNT_LOCAL_CONVERTERS:
    case ACM_METRIC_COUNT_LOCAL_FILTERS:
    case ACM_METRIC_COUNT_LOCAL_DISABLED:
      if (object) return MMSYSERR_INVALHANDLE;
      break;
    // With a handle the maximum covers that driver alone, without one the whole table.
    case ACM_METRIC_MAX_SIZE_FORMAT: {
      std::vector<const Driver*> scope;
      if (object) {
        const Driver* d = FromHandle(object);
        if (!d) return MMSYSERR_INVALHANDLE;
        scope.push_back(d);
      } else {
        for (const Driver& d : Drivers()) scope.push_back(&d);
      }
      for (const Driver* d : scope)
        for (const Tag& t : d->tags) value = std::max(value, LargestSize(t));
      break;
    }
    case ACM_METRIC_MAX_SIZE_FILTER:
      break;
    case ACM_METRIC_DRIVER_SUPPORT: {
      // A null object is in neither table nor set, so it ends as an invalid handle.
      const Driver* d = FromHandle(object);
      if (!d) return MMSYSERR_INVALHANDLE;
      value = d->support;
      break;
    }
    case ACM_METRIC_DRIVER_PRIORITY: {
      // Takes a driver id but not an open driver, unlike the support query above. The priority is
      // the table position counted from 1.
      const Driver* d = FromId(object);
      if (!d) return MMSYSERR_INVALHANDLE;
      value = DWORD(d - Drivers().data()) + 1;
      break;
    }
    default:
      // Returns before the copy, so the output keeps its old value for an unknown metric.
      return ACMERR_NOTPOSSIBLE;
  }
  // A DWORD is written for each supported metric. Copying the bytes makes no demand on the
  // alignment of the output pointer.
  std::memcpy(output, &value, sizeof value);
  return MMSYSERR_NOERROR;
}

MMRESULT acmDriverEnum(ACMDRIVERENUMCB callback, DWORD_PTR instance, DWORD flags) {
  if (!callback) return MMSYSERR_INVALPARAM;
  if (flags & ~(ACM_DRIVERENUMF_NOLOCAL | ACM_DRIVERENUMF_DISABLED)) return MMSYSERR_INVALFLAG;
  // A callback that returns FALSE ends the walk, which still counts as success. The accepted flags
  // do not alter the list.
  for (const Driver& d : Drivers())
    if (!callback(IdOf(d), instance, d.support)) break;
  return MMSYSERR_NOERROR;
}

MMRESULT acmDriverDetailsW(HACMDRIVERID hadid, LPACMDRIVERDETAILSW details, DWORD flags) {
  const Driver* d = FromId(hadid);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (flags) return MMSYSERR_INVALFLAG;
  // cbStruct itself must lie within the caller's structure, hence the minimum of 4 bytes.
  if (!details || details->cbStruct < 4) return MMSYSERR_INVALPARAM;
  ACMDRIVERDETAILSW full{};
  // Reports the bytes really filled, which is the smaller of the caller's size and the full size.
  // The final copy uses the same number.
  full.cbStruct = std::min<DWORD>(details->cbStruct, sizeof full);
  // Four characters packed with the first in the lowest byte, so they read "audc" in memory on a
  // little-endian machine.
  full.fccType = DWORD('a') | DWORD('u') << 8 | DWORD('d') << 16 | DWORD('c') << 24;
  full.wMid = 1;
  // Table position counted from 1, the same number that the priority metric gives.
  full.wPid = WORD(d - Drivers().data() + 1);
  full.vdwACM = 0x04000000;
  full.vdwDriver = 0x04000000;
  full.fdwSupport = d->support;
  full.cFormatTags = DWORD(d->tags.size());
  CopyText(full.szShortName, ACMDRIVERDETAILS_SHORTNAME_CHARS, d->shortName);
  CopyText(full.szLongName, ACMDRIVERDETAILS_LONGNAME_CHARS, d->longName);
  CopyText(full.szCopyright, ACMDRIVERDETAILS_COPYRIGHT_CHARS, L"");
  CopyText(full.szLicensing, ACMDRIVERDETAILS_LICENSING_CHARS, L"");
  CopyText(full.szFeatures, ACMDRIVERDETAILS_FEATURES_CHARS, L"");
  // Only the caller's cbStruct bytes are written.
  std::memcpy(details, &full, full.cbStruct);
  return MMSYSERR_NOERROR;
}

MMRESULT acmDriverOpen(LPHACMDRIVER had, HACMDRIVERID hadid, DWORD flags) {
  if (!had) return MMSYSERR_INVALPARAM;
  const Driver* d = FromId(hadid);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (flags) return MMSYSERR_INVALFLAG;
  // Each open makes a separate object, so one driver can be open several times and each handle is
  // closed on its own.
  auto* open = new OpenDriver{d};
  std::lock_guard<std::mutex> lock(gMutex);
  gOpenDrivers.insert(open);
  *had = reinterpret_cast<HACMDRIVER>(open);
  return MMSYSERR_NOERROR;
}

MMRESULT acmDriverClose(HACMDRIVER had, DWORD flags) {
  if (flags) return MMSYSERR_INVALFLAG;
  std::lock_guard<std::mutex> lock(gMutex);
  // Erasing tells whether the handle was live. A second close, or a driver id passed by mistake,
  // finds nothing and so never reaches the delete.
  if (!gOpenDrivers.erase(had)) return MMSYSERR_INVALHANDLE;
  delete reinterpret_cast<OpenDriver*>(had);
  return MMSYSERR_NOERROR;
}

namespace {
struct AddedDriver {
  HINSTANCE module;
  ACMDRIVERPROC proc;
};
// Ids of added drivers are odd numbers, never reused: a stale id can never
// remove a later registration, and none equals a driver's address.
std::map<uintptr_t, AddedDriver> gAddedDrivers;  // under gMutex
// Raised by 2 before each use, so the first id is 3 and the numbers stay odd.
uintptr_t gLastAddedId = 1;
}  // namespace

MMRESULT acmDriverAddW(LPHACMDRIVERID hadid, HINSTANCE module, LPARAM lParam, DWORD priority, DWORD flags) {
  // Unknown bits are refused first. Known but unsupported ways of adding a driver then get their
  // own code, and the remaining parameters are checked only for a function driver.
  if (flags & ~(ACM_DRIVERADDF_TYPEMASK | ACM_DRIVERADDF_GLOBAL)) return MMSYSERR_INVALFLAG;
  const DWORD kind = flags & ACM_DRIVERADDF_TYPEMASK;
  if (kind == ACM_DRIVERADDF_NAME || kind == ACM_DRIVERADDF_NOTIFYHWND || (flags & ACM_DRIVERADDF_GLOBAL))
    return MMSYSERR_NOTSUPPORTED;
  if (kind != ACM_DRIVERADDF_FUNCTION) return MMSYSERR_INVALFLAG;
  if (!hadid || !module || lParam == 0 || priority != 0) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(gMutex);
  gLastAddedId += 2;
  // For this kind of registration lParam carries the address of the driver procedure.
  gAddedDrivers[gLastAddedId] = AddedDriver{module, reinterpret_cast<ACMDRIVERPROC>(lParam)};
  *hadid = reinterpret_cast<HACMDRIVERID>(gLastAddedId);
  return MMSYSERR_NOERROR;
}

MMRESULT acmDriverRemove(HACMDRIVERID hadid, DWORD flags) {
  if (flags) return MMSYSERR_INVALFLAG;
  std::lock_guard<std::mutex> lock(gMutex);
  // Erasing and checking are one step, so removing the same id twice fails the second time.
  if (!gAddedDrivers.erase(reinterpret_cast<uintptr_t>(hadid))) return MMSYSERR_INVALHANDLE;
  return MMSYSERR_NOERROR;
}

MMRESULT acmDriverID(HACMOBJ object, LPHACMDRIVERID hadid, DWORD flags) {
  if (!hadid) return MMSYSERR_INVALPARAM;
  if (flags) return MMSYSERR_INVALFLAG;
  // Accepts an id as well as an open driver; an id is returned unchanged.
  const Driver* d = FromHandle(object);
  if (!d) return MMSYSERR_INVALHANDLE;
  *hadid = IdOf(*d);
  return MMSYSERR_NOERROR;
}

MMRESULT acmFormatTagDetailsW(HACMDRIVER had, LPACMFORMATTAGDETAILSW details, DWORD flags) {
  if (!details || details->cbStruct < sizeof(ACMFORMATTAGDETAILSW)) return MMSYSERR_INVALPARAM;
  std::vector<const Driver*> scope;
  if (!Scope(had, scope)) return MMSYSERR_INVALHANDLE;
  // The whole flags value is compared, so an extra bit beside a known query falls through to the
  // default and is refused.
  switch (flags) {
    case ACM_FORMATTAGDETAILSF_INDEX:
      // Tag indexes count within one driver, so this query needs a handle.
      if (!had) return MMSYSERR_INVALPARAM;
      if (details->dwFormatTagIndex >= scope[0]->tags.size()) return ACMERR_NOTPOSSIBLE;
      FillTagDetails(*scope[0], details->dwFormatTagIndex, scope[0]->tags[details->dwFormatTagIndex], *details);
      return MMSYSERR_NOERROR;
    case ACM_FORMATTAGDETAILSF_FORMATTAG:
    case ACM_FORMATTAGDETAILSF_LARGESTSIZE: {
      const Driver* best = nullptr;
      size_t bestIndex = 0;
      for (const Driver* d : scope)
        for (size_t i = 0; i < d->tags.size(); ++i) {
          const Tag& t = d->tags[i];
          const bool wanted = flags == ACM_FORMATTAGDETAILSF_LARGESTSIZE
                                  ? (details->dwFormatTag == 0 /* WAVE_FORMAT_UNKNOWN: any */ ||
                                     t.tag == details->dwFormatTag)
                                  : t.tag == details->dwFormatTag;
          if (!wanted) continue;
          // The first match is kept for a plain tag query. For the largest size a later tag must
          // be strictly larger to replace it, so on a tie the earlier driver stays.
          if (!best || (flags == ACM_FORMATTAGDETAILSF_LARGESTSIZE &&
                        LargestSize(t) > LargestSize(best->tags[bestIndex])))
            best = d, bestIndex = i;
        }
      if (!best) return ACMERR_NOTPOSSIBLE;
      FillTagDetails(*best, bestIndex, best->tags[bestIndex], *details);
      return MMSYSERR_NOERROR;
    }
    default:
      return MMSYSERR_INVALFLAG;
  }
}

MMRESULT acmFormatTagEnumW(HACMDRIVER had, LPACMFORMATTAGDETAILSW details, ACMFORMATTAGENUMCBW callback,
                           DWORD_PTR instance, DWORD flags) {
  if (!details || !callback || details->cbStruct < sizeof(ACMFORMATTAGDETAILSW)) return MMSYSERR_INVALPARAM;
  if (flags) return MMSYSERR_INVALFLAG;
  std::vector<const Driver*> scope;
  if (!Scope(had, scope)) return MMSYSERR_INVALHANDLE;
  for (const Driver* d : scope)
    for (size_t i = 0; i < d->tags.size(); ++i) {
      // Without a handle, PCM would otherwise come up once per driver. With a handle, that
      // driver's full list is shown, PCM included.
      if (!had && !FirstWithTag(scope, d, d->tags[i].tag)) continue;
      // The caller's structure is reused, so a callback must copy what it wants to keep.
      FillTagDetails(*d, i, d->tags[i], *details);
      if (!callback(IdOf(*d), details, instance, d->support)) return MMSYSERR_NOERROR;
    }
  return MMSYSERR_NOERROR;
}

MMRESULT acmFormatDetailsW(HACMDRIVER had, LPACMFORMATDETAILSW details, DWORD flags) {
  if (!details || details->cbStruct < sizeof(ACMFORMATDETAILSW) || !details->pwfx) return MMSYSERR_INVALPARAM;
  std::vector<const Driver*> scope;
  if (!Scope(had, scope)) return MMSYSERR_INVALHANDLE;
  if (flags == ACM_FORMATDETAILSF_INDEX) {
    for (const Driver* d : scope)
      for (const Tag& t : d->tags) {
        if (t.tag != details->dwFormatTag) continue;
        // The first driver in scope that has the tag decides. An index past its list fails at once
        // and does not run on into the next driver: PCM index 20 without a handle is not possible,
        // though other drivers list PCM too.
        if (details->dwFormatIndex >= t.formats.size()) return ACMERR_NOTPOSSIBLE;
        const std::vector<BYTE>& f = t.formats[details->dwFormatIndex];
        // Checked before the copy, so a small buffer is left unwritten.
        if (details->cbwfx < f.size()) return MMSYSERR_INVALPARAM;
        std::memcpy(details->pwfx, f.data(), f.size());
        // Replaces the buffer size with the size of the format, so the caller must restore it
        // before reusing the structure.
        details->cbwfx = DWORD(f.size());
        details->fdwSupport = d->support;
        CopyText(details->szFormat, ACMFORMATDETAILS_FORMAT_CHARS, Describe(Head(f)).c_str());
        return MMSYSERR_NOERROR;
      }
    return ACMERR_NOTPOSSIBLE;
  }
  if (flags != ACM_FORMATDETAILSF_FORMAT) return MMSYSERR_INVALFLAG;
  // The caller's format is read only as far as cbwfx reaches.
  if (details->cbwfx < sizeof(PCMWAVEFORMAT)) return MMSYSERR_INVALPARAM;
  // A malformed format is a parameter error, while a well-formed one that no codec takes fails
  // below as not possible.
  if (!sonvera::winmm::IsValidWaveFormat(details->pwfx, details->cbwfx)) return MMSYSERR_INVALPARAM;
  const std::vector<BYTE> f = CopyFormat(details->pwfx);
  if (f.empty()) return ACMERR_NOTPOSSIBLE;
  const WAVEFORMATEX head = Head(f);
  for (const Driver* d : scope)
    for (const Tag& t : d->tags) {
      if (t.tag != head.wFormatTag) continue;
      details->dwFormatTag = t.tag;
      // Stays 0 when the format matches none of the standard ones.
      details->dwFormatIndex = 0;
      for (size_t i = 0; i < t.formats.size(); ++i)
        if (t.formats[i].size() >= 16 && std::memcmp(t.formats[i].data(), f.data(), 16) == 0)
          details->dwFormatIndex = DWORD(i);
      details->fdwSupport = d->support;
      CopyText(details->szFormat, ACMFORMATDETAILS_FORMAT_CHARS, Describe(head).c_str());
      return MMSYSERR_NOERROR;
    }
  return ACMERR_NOTPOSSIBLE;
}

MMRESULT acmFormatEnumW(HACMDRIVER had, LPACMFORMATDETAILSW details, ACMFORMATENUMCBW callback,
                        DWORD_PTR instance, DWORD flags) {
  if (!details || !callback || details->cbStruct < sizeof(ACMFORMATDETAILSW) || !details->pwfx)
    return MMSYSERR_INVALPARAM;
  const DWORD known = ACM_FORMATENUMF_WFORMATTAG | ACM_FORMATENUMF_NCHANNELS | ACM_FORMATENUMF_NSAMPLESPERSEC |
                      ACM_FORMATENUMF_WBITSPERSAMPLE | ACM_FORMATENUMF_CONVERT | ACM_FORMATENUMF_SUGGEST |
                      ACM_FORMATENUMF_HARDWARE | ACM_FORMATENUMF_INPUT | ACM_FORMATENUMF_OUTPUT;
  if (flags & ~known) return MMSYSERR_INVALFLAG;
  if (flags & (ACM_FORMATENUMF_HARDWARE | ACM_FORMATENUMF_INPUT | ACM_FORMATENUMF_OUTPUT)) return ACMERR_NOTPOSSIBLE;
  std::vector<const Driver*> scope;
  if (!Scope(had, scope)) return MMSYSERR_INVALHANDLE;
  // The buffer's real size. cbwfx is overwritten with the length of each format, so later checks
  // rely on this copy.
  const DWORD room = details->cbwfx;
  // The restrictions come from the caller's format, which the enumeration
  // then overwrites: it is copied first, and read no further than cbwfx.
  WAVEFORMATEX want{};
  std::vector<BYTE> source;
  // These two need the complete source format with its extra bytes. The other restrictions look at
  // single fields, so 16 bytes are enough for them.
  if (flags & (ACM_FORMATENUMF_CONVERT | ACM_FORMATENUMF_SUGGEST)) {
    if (!sonvera::winmm::IsValidWaveFormat(details->pwfx, room)) return MMSYSERR_INVALPARAM;
    source = CopyFormat(details->pwfx);
    if (source.empty()) return ACMERR_NOTPOSSIBLE;
    want = Head(source);
  } else if (flags) {
    if (room < sizeof(PCMWAVEFORMAT)) return MMSYSERR_INVALPARAM;
    // The copy stops at the end of the caller's buffer; fields beyond it stay zero from the
    // initialiser.
    std::memcpy(&want, details->pwfx, std::min<size_t>(room, sizeof want));
  }
  // The tag comes from the format when the flag asks for it, otherwise from dwFormatTag, where 0
  // stands for any tag.
  const DWORD wantTag = flags & ACM_FORMATENUMF_WFORMATTAG ? want.wFormatTag : details->dwFormatTag;
  const bool anyTag = !(flags & ACM_FORMATENUMF_WFORMATTAG) && details->dwFormatTag == 0;
  for (const Driver* d : scope)
    for (const Tag& t : d->tags) {
      if (!anyTag && t.tag != wantTag) continue;
      if (!had && !FirstWithTag(scope, d, t.tag)) continue;
      for (size_t i = 0; i < t.formats.size(); ++i) {
        const std::vector<BYTE>& f = t.formats[i];
        const WAVEFORMATEX h = Head(f);
        if ((flags & ACM_FORMATENUMF_NCHANNELS) && h.nChannels != want.nChannels) continue;
        if ((flags & ACM_FORMATENUMF_NSAMPLESPERSEC) && h.nSamplesPerSec != want.nSamplesPerSec) continue;
        if ((flags & ACM_FORMATENUMF_WBITSPERSAMPLE) && h.wBitsPerSample != want.wBitsPerSample) continue;
        // With a source given, formats that it cannot be converted to are skipped.
        if (!source.empty() && Classify(Head(source), h) == Kind::None) continue;
        // Ends the whole enumeration, possibly after some callbacks have run. A buffer sized by
        // ACM_METRIC_MAX_SIZE_FORMAT avoids this.
        if (room < f.size()) return MMSYSERR_INVALPARAM;
        std::memcpy(details->pwfx, f.data(), f.size());
        details->cbwfx = DWORD(f.size());
        details->dwFormatIndex = DWORD(i);
        details->dwFormatTag = t.tag;
        details->fdwSupport = d->support;
        CopyText(details->szFormat, ACMFORMATDETAILS_FORMAT_CHARS, Describe(h).c_str());
        const BOOL more = callback(IdOf(*d), details, instance, d->support);
        // The callback saw the length of the format; the next round and the caller find the buffer
        // size again.
        details->cbwfx = room;
        if (!more) return MMSYSERR_NOERROR;
      }
    }
  return MMSYSERR_NOERROR;
}

MMRESULT acmFormatSuggest(HACMDRIVER had, LPWAVEFORMATEX source, LPWAVEFORMATEX destination, DWORD destinationSize,
                          DWORD flags) {
  const DWORD known = ACM_FORMATSUGGESTF_WFORMATTAG | ACM_FORMATSUGGESTF_NCHANNELS | ACM_FORMATSUGGESTF_NSAMPLESPERSEC |
                      ACM_FORMATSUGGESTF_WBITSPERSAMPLE;
  if (flags & ~known) return MMSYSERR_INVALFLAG;
  if (!source || !destination || destinationSize < sizeof(PCMWAVEFORMAT)) return MMSYSERR_INVALPARAM;
  std::vector<const Driver*> scope;
  if (!Scope(had, scope)) return MMSYSERR_INVALHANDLE;
  const std::vector<BYTE> src = CopyFormat(source);
  // An empty copy has two causes, told apart here: a valid format that no codec takes, or one that
  // is malformed.
  if (src.empty()) return Valid(source) ? ACMERR_NOTPOSSIBLE : MMSYSERR_INVALPARAM;
  const WAVEFORMATEX s = Head(src);
  // The fields the caller fixed are read from its destination buffer, no
  // further than it reaches.
  WAVEFORMATEX fixed{};
  std::memcpy(&fixed, destination, std::min<size_t>(destinationSize, sizeof fixed));
  // Fields that are not fixed follow the source, except the tag, which defaults to PCM. Decoding
  // is therefore what a call without flags suggests for a compressed source.
  const DWORD tag = flags & ACM_FORMATSUGGESTF_WFORMATTAG ? fixed.wFormatTag : WAVE_FORMAT_PCM;
  const WORD channels = flags & ACM_FORMATSUGGESTF_NCHANNELS ? fixed.nChannels : s.nChannels;
  const DWORD rate = flags & ACM_FORMATSUGGESTF_NSAMPLESPERSEC ? fixed.nSamplesPerSec : s.nSamplesPerSec;

  std::vector<std::vector<BYTE>> candidates;
  if (tag == WAVE_FORMAT_PCM) {
    // Bits come from the caller if fixed, else from a PCM source, else 16, since a compressed
    // source has no usable sample size.
    WORD bits = flags & ACM_FORMATSUGGESTF_WBITSPERSAMPLE ? fixed.wBitsPerSample
                : s.wFormatTag == WAVE_FORMAT_PCM    ? s.wBitsPerSample
                                                     : 16;
    // Accepts 8, 16, 24 and 32 bits. PCM is computed directly, so rates outside the standard list
    // can be suggested too.
    if (bits >= 8 && bits <= 32 && bits % 8 == 0 && channels > 0 && rate > 0)
      candidates.push_back(Pcm(rate, channels, bits));
  } else {
    for (const Driver* d : scope)
      for (const Tag& t : d->tags) {
        if (t.tag != tag) continue;
        // The highest bit rate of the matching formats comes first.
        std::vector<std::vector<BYTE>> matching;
        for (const auto& f : t.formats) {
          const WAVEFORMATEX h = Head(f);
          // Compressed formats come from the standard lists alone, so the rate and channels must
          // match an entry there.
          if (h.nChannels != channels || h.nSamplesPerSec != rate) continue;
          if ((flags & ACM_FORMATSUGGESTF_WBITSPERSAMPLE) && h.wBitsPerSample != fixed.wBitsPerSample) continue;
          matching.push_back(f);
        }
        // Highest byte rate first: for 44100 Hz stereo MP3 the 320 kbit/s entry, at 40000 bytes
        // per second, leads. A stable sort keeps table order among equals.
        std::stable_sort(matching.begin(), matching.end(), [](const auto& a, const auto& b) {
          return Head(a).nAvgBytesPerSec > Head(b).nAvgBytesPerSec;
        });
        candidates.insert(candidates.end(), matching.begin(), matching.end());
      }
  }
  for (const auto& c : candidates) {
    const Kind k = Classify(s, Head(c));
    if (k == Kind::None) continue;
    bool handled = false;
    // A possible conversion is not enough: a driver in scope must run it, so a handle can rule out
    // what another driver offers.
    for (const Driver* d : scope) handled = handled || Handles(*d, k);
    if (!handled) continue;
    // A PCM format may go into a 16-byte buffer without its cbSize field. Other formats need their
    // full length.
    const size_t size = Head(c).wFormatTag == WAVE_FORMAT_PCM && destinationSize < c.size() ? 16 : c.size();
    // The best candidate that can be converted decides; a shorter one further down is not tried.
    if (destinationSize < size) return MMSYSERR_INVALPARAM;
    std::memcpy(destination, c.data(), size);
    return MMSYSERR_NOERROR;
  }
  return ACMERR_NOTPOSSIBLE;
}

MMRESULT acmStreamOpen(LPHACMSTREAM has, HACMDRIVER had, LPWAVEFORMATEX source, LPWAVEFORMATEX destination,
                       LPWAVEFILTER filter, DWORD_PTR callback, DWORD_PTR, DWORD flags) {
  const DWORD callbackTypes = 0x00070000u;  // CALLBACK_WINDOW, _TASK, _FUNCTION, _EVENT
  if (flags & ~(ACM_STREAMOPENF_QUERY | ACM_STREAMOPENF_ASYNC | ACM_STREAMOPENF_NONREALTIME | callbackTypes))
    return MMSYSERR_INVALFLAG;
  const bool query = flags & ACM_STREAMOPENF_QUERY;
  // Cleared early so that the failures below leave a null handle and not an old one.
  if (has) *has = nullptr;
  // A query creates nothing, so it alone may omit the handle pointer.
  if (!query && !has) return MMSYSERR_INVALPARAM;
  if (!source || !destination) return MMSYSERR_INVALPARAM;
  // Both formats pass the wave format check and their codec's own checks
  // before any field is used for a conversion.
  const std::vector<BYTE> src = CopyFormat(source), dst = CopyFormat(destination);
  if (src.empty() || dst.empty()) {
    // Separates valid formats that no codec takes from malformed ones; both must be valid to get
    // the milder answer.
    return Valid(source) && Valid(destination) ? ACMERR_NOTPOSSIBLE : MMSYSERR_INVALPARAM;
  }
  // No filters and no asynchronous conversion here.
  if (filter || (flags & ACM_STREAMOPENF_ASYNC) || callback) return ACMERR_NOTPOSSIBLE;
  const Kind kind = Classify(Head(src), Head(dst));
  if (kind == Kind::None) return ACMERR_NOTPOSSIBLE;
  // A given driver must run this conversion itself. Without one, a single capable driver anywhere
  // in the table is enough.
  if (had) {
    const Driver* d = FromHandle(had);
    if (!d) return MMSYSERR_INVALHANDLE;
    if (!Handles(*d, kind)) return ACMERR_NOTPOSSIBLE;
  } else if (!DriverFor(kind)) {
    return ACMERR_NOTPOSSIBLE;
  }
  // A conversion whose libraries are missing is not possible, asked or opened.
  if (query) return sonvera::msacm::detail::IsAvailable(kind) ? MMSYSERR_NOERROR : ACMERR_NOTPOSSIBLE;
  // The converter is made before the lock is taken, so other calls are not held up by its setup.
  // Until the release below, an early return frees the stream.
  auto stream = std::make_unique<Stream>();
  stream->converter = sonvera::msacm::detail::MakeConverter(kind, src, dst);
  if (!stream->converter) return ACMERR_NOTPOSSIBLE;
  std::lock_guard<std::mutex> lock(gMutex);
  // Ownership passes to the handle here; acmStreamClose deletes the object.
  Stream* raw = stream.release();
  gStreams.insert(raw);
  *has = reinterpret_cast<HACMSTREAM>(raw);
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamClose(HACMSTREAM has, DWORD flags) {
  if (flags) return MMSYSERR_INVALFLAG;
  Stream* s = nullptr;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    // The handle leaves the set under the lock, so of two closing calls one succeeds and the other
    // gets an invalid handle.
    if (!gStreams.erase(has)) return MMSYSERR_INVALHANDLE;
    s = reinterpret_cast<Stream*>(has);
  }
  // Deleted after the lock is released, so tearing down a converter does not block other calls.
  delete s;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamSize(HACMSTREAM has, DWORD input, LPDWORD output, DWORD flags) {
  Stream* s = FromStream(has);
  if (!s) return MMSYSERR_INVALHANDLE;
  if (!output) return MMSYSERR_INVALPARAM;
  if (flags != ACM_STREAMSIZEF_SOURCE && flags != ACM_STREAMSIZEF_DESTINATION) return MMSYSERR_INVALFLAG;
  DWORD out = 0;
  // With the source flag the input is a source length and the answer a destination length; with
  // the destination flag it is the other way round.
  const bool ok = flags == ACM_STREAMSIZEF_SOURCE ? s->converter->DestinationFor(input, out)
                                                  : s->converter->SourceFor(input, out);
  // A zero result is refused as well, for example when the input is too short to yield anything.
  // The caller's output is left alone.
  if (!ok || out == 0) return ACMERR_NOTPOSSIBLE;
  *output = out;
  return MMSYSERR_NOERROR;
}

namespace {

// What a header was prepared with, kept in the driver's reserved words.
enum : size_t { kSrcLow, kSrcHigh, kSrcLength, kDstLow, kDstHigh, kDstLength, kStreamLow, kStreamHigh };

// The reserved words have 32 bits, so a pointer takes two of them: 0x00007F1234567890 is stored as
// 0x34567890 followed by 0x00007F12. The index must be one of the Low entries, as the next word is
// written too.
void Keep(ACMSTREAMHEADER& h, size_t at, const void* p) {
  const uint64_t v = reinterpret_cast<uintptr_t>(p);
  h.dwReservedDriver[at] = DWORD(v);
  h.dwReservedDriver[at + 1] = DWORD(v >> 32);
}

const void* Kept(const ACMSTREAMHEADER& h, size_t at) {
  // Widened before the shift, because shifting a 32-bit value by 32 is undefined.
  const uint64_t v = uint64_t(h.dwReservedDriver[at]) | uint64_t(h.dwReservedDriver[at + 1]) << 32;
  return reinterpret_cast<const void*>(uintptr_t(v));
}

// The header still describes the buffers it was prepared with, and none of
// its lengths grew past them.
bool SameBuffers(const ACMSTREAMHEADER& h, HACMSTREAM has) {
  // Shorter lengths pass, so a caller can convert a partly filled buffer without preparing it
  // again. The stream is compared too, which ties a header to the stream that prepared it.
  return Kept(h, kStreamLow) == has && Kept(h, kSrcLow) == h.pbSrc && Kept(h, kDstLow) == h.pbDst &&
         h.cbSrcLength <= h.dwReservedDriver[kSrcLength] && h.cbDstLength <= h.dwReservedDriver[kDstLength];
}

}  // namespace

MMRESULT acmStreamPrepareHeader(HACMSTREAM has, LPACMSTREAMHEADER header, DWORD flags) {
  if (!FromStream(has)) return MMSYSERR_INVALHANDLE;
  if (!header || header->cbStruct < sizeof(ACMSTREAMHEADER)) return MMSYSERR_INVALPARAM;
  if (flags) return MMSYSERR_INVALFLAG;
  // Preparing twice succeeds but keeps the buffers recorded the first time.
  if (header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) return MMSYSERR_NOERROR;
  // An empty source is allowed, even with a null pointer, so a header can serve a call that merely
  // ends the stream. The destination must have room.
  if ((header->cbSrcLength && !header->pbSrc) || !header->pbDst || !header->cbDstLength) return MMSYSERR_INVALPARAM;
  // The values recorded from here on are what later calls compare the header against.
  Keep(*header, kSrcLow, header->pbSrc);
  header->dwReservedDriver[kSrcLength] = header->cbSrcLength;
  Keep(*header, kDstLow, header->pbDst);
  header->dwReservedDriver[kDstLength] = header->cbDstLength;
  Keep(*header, kStreamLow, has);
  // Assigned, not combined, so a leftover done bit is cleared.
  header->fdwStatus = ACMSTREAMHEADER_STATUSF_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamUnprepareHeader(HACMSTREAM has, LPACMSTREAMHEADER header, DWORD flags) {
  if (!FromStream(has)) return MMSYSERR_INVALHANDLE;
  if (!header || header->cbStruct < sizeof(ACMSTREAMHEADER)) return MMSYSERR_INVALPARAM;
  if (flags) return MMSYSERR_INVALFLAG;
  if (!(header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) return ACMERR_UNPREPARED;
  // Stricter than conversion: the lengths must be back at their prepared values. A header prepared
  // with 4096 source bytes and last used with 1000 has to be set to 4096 again first.
  if (!SameBuffers(*header, has) || header->cbSrcLength != header->dwReservedDriver[kSrcLength] ||
      header->cbDstLength != header->dwReservedDriver[kDstLength])
    return MMSYSERR_INVALPARAM;
  header->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_PREPARED;
  // Clearing the record leaves no old pointers in a header that may be prepared again with other
  // buffers.
  std::memset(header->dwReservedDriver, 0, sizeof header->dwReservedDriver);
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamConvert(HACMSTREAM has, LPACMSTREAMHEADER header, DWORD flags) {
  Stream* s = FromStream(has);
  if (!s) return MMSYSERR_INVALHANDLE;
  if (!header || header->cbStruct < sizeof(ACMSTREAMHEADER)) return MMSYSERR_INVALPARAM;
  if (flags & ~(ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END))
    return MMSYSERR_INVALFLAG;
  if (!(header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) return ACMERR_UNPREPARED;
  if (!SameBuffers(*header, has)) return MMSYSERR_INVALPARAM;
  header->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_DONE;
  // Zeroed before any work, so a failed conversion reports nothing used and nothing written.
  header->cbSrcLengthUsed = 0;
  header->cbDstLengthUsed = 0;
  auto& c = *s->converter;
  if (flags & ACM_STREAMCONVERTF_START) {
    // Output left over from the previous run must not appear at the start of the new one.
    s->pending.clear();
    if (!c.Reset()) return MMSYSERR_ERROR;
  }
  // Block alignment takes whole source blocks; without it the converter's smaller unit is enough.
  const DWORD unit = flags & ACM_STREAMCONVERTF_BLOCKALIGN ? c.SourceBlock() : c.SourceUnit();
  // Rounds down to whole units: 1000 bytes with a unit of 256 give 768. The caller sees this in
  // cbSrcLengthUsed and must pass the remaining 232 bytes again.
  const DWORD used = header->cbSrcLength / unit * unit;
  if (!c.Convert(header->pbSrc, used, flags & ACM_STREAMCONVERTF_END, s->pending)) {
    // Done is set on failure too, so code that waits for the bit does not wait forever.
    header->fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
    return MMSYSERR_ERROR;
  }
  // Output that does not fit the caller's buffer waits for the next call.
  const size_t n = std::min<size_t>(s->pending.size(), header->cbDstLength);
  if (n) std::memcpy(header->pbDst, s->pending.data(), n);
  // Removing the bytes from the front keeps the output in order across calls.
  s->pending.erase(s->pending.begin(), s->pending.begin() + n);
  header->cbSrcLengthUsed = used;
  // The narrowing loses nothing, because n is at most cbDstLength.
  header->cbDstLengthUsed = DWORD(n);
  header->fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
  return MMSYSERR_NOERROR;
}
