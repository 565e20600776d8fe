/*
 * Serves COM-style objects that turn audio into feature vectors, keep these per track in a
 * checksummed session file and rank tracks by similarity or mood. The class factory makes the
 * root, and the root makes analyzers and sessions. Samples flow into an analyzer, and adding it to
 * a session computes its features and stores them under the track id set in its profile. Sessions
 * open on the same file share one data block, found through a global table. The table has its own
 * lock and each data block has another for its tracks. A count of live objects decides whether the
 * module may unload.
 */
#include "platform/plexton/Plexton.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/plexton/detail/Features.h"
#include "platform/win32/files/PathMapping.h"

using sonvera::plexton::CFeatureAccumulator;
using sonvera::plexton::Features;
using sonvera::plexton::kFeatureCount;

namespace {

constexpr ULONG kMajor = 3;
constexpr ULONG kMinor = 1;
constexpr ULONG kBuild = 20;
// Less audio than this makes no profile worth comparing.
constexpr ULONG kMinimumMs = 10000;
// Exactly eight bytes with no terminating null, so it is compared with memcmp over 8 bytes. Parse
// accepts just this magic together with this format version and feature count, so a change of the
// file layout needs a new version number.
constexpr char kMagic[8] = {'S', 'V', 'P', 'L', 'X', 'S', 'E', 'S'};
constexpr uint32_t kFormatVersion = 1;

std::atomic<long> g_liveObjects{0};

// Joins the two halves the interface passes separately: low 5 and high 1 give 0x100000005. An id
// of 0 stands for "no track" and is refused wherever tracks are stored.
uint64_t Tuid(ULONG low, ULONG high) { return static_cast<uint64_t>(low) | (static_cast<uint64_t>(high) << 32); }

// Counted object of one interface; counts the server's live objects.
template <class I>
class Counted : public I {
 public:
  Counted() { ++g_liveObjects; }
  // Virtual because Release deletes through this base, and the derived destructors have references
  // of their own to give back.
  virtual ~Counted() { --g_liveObjects; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    // Answers IUnknown alone. A class that offers its own interface by id checks for it first and
    // then falls back to this method, as Root and Factory do.
    if (riid == IID_IUnknown) {
      *out = static_cast<I*>(this);
      this->AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because the member is gone once the object has deleted
    // itself.
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

 private:
  // A new object already carries its creator's reference, so it is handed out without a further
  // AddRef and ends with a single Release.
  std::atomic<ULONG> m_refs{1};
};

// ---- CRC-32 (IEEE) -----------------------------------------------------------

uint32_t Crc32(const unsigned char* data, size_t size) {
  // Built on the first call; the initialisation of a static local is thread-safe. Each entry is
  // the result of shifting one byte value through the reflected polynomial for eight steps.
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  // Bytes enter at the low end of the register, which matches the reflected table. With the
  // inversions before and after, the text "123456789" gives the standard check value 0xCBF43926.
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// The low byte goes first whatever the host's byte order, so 0x01020304 is stored as 04 03 02 01.
// GetU32 and GetU64 read the same order back.
void PutU32(std::vector<unsigned char>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void PutU64(std::vector<unsigned char>& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
// The caller must have checked that four bytes are there. Each byte is widened before the shift,
// because a byte of 0x80 or more shifted by 24 would not fit a signed int.
uint32_t GetU32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint64_t GetU64(const unsigned char* p) { return GetU32(p) | static_cast<uint64_t>(GetU32(p + 4)) << 32; }

using TrackMap = std::map<uint64_t, Features>;

// The layout is a 28-byte head (magic, version, feature count, track count, identity), then one
// record per track with its id and floats, then a 4-byte checksum. A session without tracks thus
// takes 32 bytes. The map's order makes equal contents give equal bytes. Any change here has to be
// matched in Parse.
std::vector<unsigned char> Serialise(const TrackMap& tracks, uint64_t identity) {
  std::vector<unsigned char> out(kMagic, kMagic + 8);
  PutU32(out, kFormatVersion);
  PutU32(out, kFeatureCount);
  PutU32(out, static_cast<uint32_t>(tracks.size()));
  PutU64(out, identity);
  for (const auto& [tuid, features] : tracks) {
    PutU64(out, tuid);
    for (float f : features) {
      uint32_t bits = 0;
      // The float's bit pattern is copied, not its value converted, so a feature comes back from
      // the file exactly as it was.
      std::memcpy(&bits, &f, 4);
      PutU32(out, bits);
    }
  }
  // Has to come last, since the checksum covers every byte before it.
  PutU32(out, Crc32(out.data(), out.size()));
  return out;
}

// The caller's tracks are replaced only when the whole file has passed. The identity is already
// set once the checksum holds, so it means nothing after a false result.
bool Parse(const std::vector<unsigned char>& in, TrackMap& tracks, uint64_t& identity) {
  constexpr size_t kHead = 8 + 4 + 4 + 4 + 8;
  constexpr size_t kRecord = 8 + 4 * kFeatureCount;
  // The size comes first: with at least 32 bytes present, the fixed reads of the head below stay
  // inside the buffer.
  if (in.size() < kHead + 4 || std::memcmp(in.data(), kMagic, 8) != 0) return false;
  if (GetU32(&in[8]) != kFormatVersion || GetU32(&in[12]) != static_cast<uint32_t>(kFeatureCount)) return false;
  // Held in 64 bits so that the product with the record size cannot wrap for any 32-bit count a
  // file may state. The exact comparison below then refuses both truncated files and trailing
  // bytes, and keeps the record loop in range.
  const uint64_t count = GetU32(&in[16]);
  if (in.size() != kHead + count * kRecord + 4) return false;
  if (Crc32(in.data(), in.size() - 4) != GetU32(&in[in.size() - 4])) return false;
  identity = GetU64(&in[20]);
  TrackMap read;
  for (uint64_t i = 0; i < count; ++i) {
    const unsigned char* p = &in[kHead + i * kRecord];
    const uint64_t tuid = GetU64(p);
    Features f{};
    for (int k = 0; k < kFeatureCount; ++k) {
      const uint32_t bits = GetU32(p + 8 + 4 * k);
      std::memcpy(&f[static_cast<size_t>(k)], &bits, 4);
      // A NaN would compare as neither larger nor smaller and so break the strict order that the
      // sort in Rank depends on.
      if (!std::isfinite(f[static_cast<size_t>(k)])) return false;
    }
    // No track may have id 0, and a repeated id fails the whole file, since emplace does not
    // overwrite the first one.
    if (tuid == 0 || !read.emplace(tuid, f).second) return false;
  }
  tracks = std::move(read);
  return true;
}

// A null or empty path is refused before mapping. The flag tells the mapper whether the file
// should already be there or is about to be written.
bool HostPath(BSTR path, bool existing, std::string& host) {
  if (path == nullptr || path[0] == 0) return false;
  return sonvera::win32::MapToHostPath(path, existing ? sonvera::win32::MapPurpose::Existing
                                                      : sonvera::win32::MapPurpose::Create,
                                       host);
}

bool ReadFile(const std::string& host, std::vector<unsigned char>& data) {
  FILE* f = std::fopen(host.c_str(), "rb");
  if (f == nullptr) return false;
  data.clear();
  unsigned char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.insert(data.end(), buffer, buffer + n);
  // fread returns 0 at the end of the file and on an error alike; only ferror tells a complete
  // read from a broken one.
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

// Written beside the target and renamed over it, so a failed write leaves
// the old file whole.
bool WriteFileAtomically(const std::string& host, const std::vector<unsigned char>& data) {
  const std::string temporary = host + ".tmp";
  FILE* f = std::fopen(temporary.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // Buffered data may fail to reach the disk only at the flush or the close, so both results
  // count. The call stands left of "&& ok" so that it runs even after an earlier failure;
  // otherwise the file would stay open.
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  // The temporary file lies in the same directory as the target, so the rename does not have to
  // cross file systems. On any failure it is removed and the target is left alone.
  if (ok && std::rename(temporary.c_str(), host.c_str()) == 0) return true;
  std::remove(temporary.c_str());
  return false;
}

// ---- lists ------------------------------------------------------------------------

class TrackList : public Counted<IPlextonTrackList> {
 public:
  HRESULT STDMETHODCALLTYPE GetCount(LONG* count) override {
    if (count == nullptr) return E_POINTER;
    *count = static_cast<LONG>(m_tuids.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetAt(LONG index, ULONGLONG* tuid) override {
    if (tuid == nullptr) return E_POINTER;
    if (index < 0 || static_cast<size_t>(index) >= m_tuids.size()) return E_INVALIDARG;
    *tuid = m_tuids[static_cast<size_t>(index)];
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Add(ULONG low, ULONG high) override {
    const uint64_t tuid = Tuid(low, high);
    if (tuid == 0) return E_INVALIDARG;
    // A duplicate is no error: S_FALSE reports that the list is unchanged. The search is linear,
    // so the cost of each Add grows with the list.
    if (std::find(m_tuids.begin(), m_tuids.end(), tuid) != m_tuids.end()) return S_FALSE;
    m_tuids.push_back(tuid);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Contains(ULONG low, ULONG high, BOOL* found) override {
    if (found == nullptr) return E_POINTER;
    *found = std::find(m_tuids.begin(), m_tuids.end(), Tuid(low, high)) != m_tuids.end() ? TRUE : FALSE;
    return S_OK;
  }
  std::vector<uint64_t> m_tuids;
};

// A snapshot of the ids at the time of the call; tracks added to or removed from the session later
// do not show up in it.
class TrackEnumerator : public Counted<IPlextonTrackEnumerator> {
 public:
  HRESULT STDMETHODCALLTYPE GetCount(LONG* count) override {
    if (count == nullptr) return E_POINTER;
    *count = static_cast<LONG>(m_tuids.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetAt(LONG index, ULONGLONG* tuid) override {
    if (tuid == nullptr) return E_POINTER;
    if (index < 0 || static_cast<size_t>(index) >= m_tuids.size()) return E_INVALIDARG;
    *tuid = m_tuids[static_cast<size_t>(index)];
    return S_OK;
  }
  std::vector<uint64_t> m_tuids;
};

// Filled by the session's Rank, so index 0 is the best match and the second value of each pair is
// its score after the filter's weight.
class ResultList : public Counted<IPlextonResultList> {
 public:
  HRESULT STDMETHODCALLTYPE GetCount(LONG* count) override {
    if (count == nullptr) return E_POINTER;
    *count = static_cast<LONG>(m_items.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetAt(LONG index, ULONGLONG* tuid, float* similarity) override {
    if (tuid == nullptr || similarity == nullptr) return E_POINTER;
    if (index < 0 || static_cast<size_t>(index) >= m_items.size()) return E_INVALIDARG;
    *tuid = m_items[static_cast<size_t>(index)].first;
    *similarity = m_items[static_cast<size_t>(index)].second;
    return S_OK;
  }
  std::vector<std::pair<uint64_t, float>> m_items;
};

// ---- profile and analyzer ---------------------------------------------------------

class Profile : public Counted<IPlextonProfile> {
 public:
  // The id may be set at any time before the analysis is stored, because the analyzer reads it
  // from here only when it is added or saved.
  HRESULT STDMETHODCALLTYPE SetTrackId(ULONG low, ULONG high) override {
    m_tuid = Tuid(low, high);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetTitle(BSTR text) override { return Tag(L"TIT2", text); }
  HRESULT STDMETHODCALLTYPE SetArtist(BSTR text) override { return Tag(L"TPE1", text); }
  HRESULT STDMETHODCALLTYPE SetAlbum(BSTR text) override { return Tag(L"TALB", text); }
  HRESULT STDMETHODCALLTYPE SetFilePath(BSTR text) override { return Tag(L"PATH", text); }
  HRESULT STDMETHODCALLTYPE SetLength(LONG ms) override {
    m_lengthMs = ms;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetTag(BSTR key, BSTR value) override {
    if (key == nullptr) return E_INVALIDARG;
    return Tag(key, value);
  }
  HRESULT Tag(const wchar_t* key, BSTR value) {
    // The length comes from the BSTR itself, so embedded nulls are kept. A null value is stored as
    // an empty string, and setting a key again replaces its earlier value.
    m_tags[key] = value != nullptr ? std::wstring(value, SysStringLen(value)) : std::wstring();
    return S_OK;
  }
  uint64_t m_tuid = 0;
  LONG m_lengthMs = 0;
  std::map<std::wstring, std::wstring> m_tags;
};

class Analyzer : public Counted<IPlextonAnalyzer> {
 public:
  // The profile's initial reference belongs to the analyzer and is released in the destructor.
  // GetProfile hands out the same object with one more reference, so a caller may keep it longer
  // than the analyzer.
  Analyzer() : m_profile(new Profile) {}
  ~Analyzer() override { m_profile->Release(); }
  HRESULT STDMETHODCALLTYPE SaveFingerprint(BSTR path) override {
    Features f{};
    if (!GetFeatures(f)) return PLEXTON_E_TOOSHORT;
    std::string host;
    if (!HostPath(path, false, host)) return E_INVALIDARG;
    TrackMap one;
    // Parse refuses id 0, so a profile without an id is saved under 1 to keep the file readable.
    // The result is an ordinary session file with one track and identity 0.
    one.emplace(m_profile->m_tuid != 0 ? m_profile->m_tuid : 1, f);
    return WriteFileAtomically(host, Serialise(one, 0)) ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE AddSamples(const SHORT* samples, LONG frames) override {
    // No samples with a null pointer is accepted and changes nothing; a null pointer with a
    // positive frame count is refused.
    if (frames < 0 || (samples == nullptr && frames > 0)) return E_INVALIDARG;
    m_accumulator.AddStereo(samples, frames);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTempo(float* bpm) override {
    if (bpm == nullptr) return E_POINTER;
    *bpm = 0.0f;
    // 10000 ms at 44100 Hz is 441000 frames, the same limit that GetFeatures applies. The output
    // is already 0 at this point, so a caller that ignores the error reads "no tempo".
    if (m_accumulator.GetSampleFrames() < static_cast<uint64_t>(kMinimumMs) * 44100 / 1000) return PLEXTON_E_TOOSHORT;
    *bpm = m_accumulator.ComputeTempo();
    // An estimate of 0 means that no clear beat was found: enough audio, but no answer, hence
    // S_FALSE.
    return *bpm > 0.0f ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE GetProfile(IPlextonProfile** profile) override {
    if (profile == nullptr) return E_POINTER;
    m_profile->AddRef();
    *profile = m_profile;
    return S_OK;
  }
  // False with less audio than the minimum length.
  bool GetFeatures(Features& f) const {
    if (m_accumulator.GetSampleFrames() < static_cast<uint64_t>(kMinimumMs) * 44100 / 1000) return false;
    return m_accumulator.Compute(f);
  }
  uint64_t GetTrackId() const { return m_profile->m_tuid; }

 private:
  CFeatureAccumulator m_accumulator;
  Profile* m_profile;
};

// The analyzers this server made (the program hands only ours back).
Analyzer* OwnAnalyzer(IPlextonAnalyzer* analyzer) { return dynamic_cast<Analyzer*>(analyzer); }

// ---- session ----------------------------------------------------------------------

// What one open session file holds; shared by every session object open on
// the same file.
struct SessionData {
  // Guards tracks, dirty and saved. Save and Changed do not take it themselves, so their callers
  // must hold it once the data is shared. The path and the identity are set before sharing and not
  // changed afterwards.
  std::mutex lock;
  std::string hostPath;
  uint64_t identity = 0;
  TrackMap tracks;
  std::atomic<bool> aborted{false};

  bool dirty = false;
  // A steady clock, so setting the system time neither delays nor forces a save.
  std::chrono::steady_clock::time_point saved = std::chrono::steady_clock::now();

  bool Save() {
    // After a failed write dirty stays as it was, so a later change, or the destructor, tries
    // again.
    if (!WriteFileAtomically(hostPath, Serialise(tracks, identity))) return false;
    dirty = false;
    saved = std::chrono::steady_clock::now();
    return true;
  }
  // After a change: the file is rewritten at most every two seconds (an
  // analysis of a whole library would otherwise rewrite it once per
  // track); the rest waits for the next change, CleanUp or the close.
  // False when a due save failed.
  bool Changed() {
    // Marked before the time check, so a postponed change is not forgotten. With a save at 0 s,
    // changes at 0.5 s and 1.9 s only set the flag, and one at 2.1 s writes all three.
    dirty = true;
    if (std::chrono::steady_clock::now() - saved < std::chrono::seconds(2)) return true;
    return Save();
  }
  // Runs when the last session, attribute or provider holding the data lets go. A failure here
  // cannot reach any caller; CleanUp is the call that reports whether the write worked.
  ~SessionData() {
    if (dirty) Save();
  }
};

// Held through the whole of creating or opening a session, so two callers cannot load the same
// file into two separate data blocks.
std::mutex g_openLock;
// Keyed by the mapped host path. Weak pointers keep the table from holding a session open; the
// entry of a closed file stays behind, expired, and is overwritten when that file is next opened.
std::map<std::string, std::weak_ptr<SessionData>> g_open;

// ---- attribute axes --------------------------------------------------------------

class AttributeValues : public Counted<IPlextonAttributeValues> {
 public:
  HRESULT STDMETHODCALLTYPE GetCount(LONG* count) override {
    if (count == nullptr) return E_POINTER;
    *count = static_cast<LONG>(m_items.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetAt(LONG index, ULONGLONG* tuid, float* value) override {
    if (tuid == nullptr || value == nullptr) return E_POINTER;
    if (index < 0 || static_cast<size_t>(index) >= m_items.size()) return E_INVALIDARG;
    *tuid = m_items[static_cast<size_t>(index)].first;
    *value = m_items[static_cast<size_t>(index)].second;
    return S_OK;
  }
  std::vector<std::pair<uint64_t, float>> m_items;
};

class Attribute : public Counted<IPlextonAttribute> {
 public:
  // Shares ownership of the data, so an attribute still works after the session it came from has
  // been released.
  Attribute(std::shared_ptr<SessionData> data, int axis) : m_data(std::move(data)), m_axis(axis) {}
  HRESULT STDMETHODCALLTYPE GetValues(IPlextonTrackList* tracks, IPlextonAttributeValues** values) override {
    if (values == nullptr) return E_POINTER;
    *values = nullptr;
    std::vector<uint64_t> wanted;
    // A null list asks for every track. Otherwise the ids are copied out and sorted before the
    // data lock is taken, so no call into the caller's list happens under it. An id the session
    // does not know simply yields no value.
    if (tracks != nullptr) {
      LONG count = 0;
      if (tracks->GetCount(&count) != S_OK) return E_FAIL;
      for (LONG i = 0; i < count; ++i) {
        ULONGLONG tuid = 0;
        if (tracks->GetAt(i, &tuid) != S_OK) return E_FAIL;
        wanted.push_back(tuid);
      }
      std::sort(wanted.begin(), wanted.end());
      wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    }
    // Allocated only after the checks that can return early, so those paths have nothing to
    // release.
    auto* list = new AttributeValues;
    {
      std::lock_guard<std::mutex> hold(m_data->lock);
      for (const auto& [tuid, features] : m_data->tracks) {
        if (tracks != nullptr && !std::binary_search(wanted.begin(), wanted.end(), tuid)) continue;
        list->m_items.emplace_back(tuid, sonvera::plexton::AxisValue(features, m_axis));
      }
    }
    *values = list;
    return S_OK;
  }

 private:
  std::shared_ptr<SessionData> m_data;
  int m_axis;
};

class AttributeProvider : public Counted<IPlextonAttributeProvider> {
 public:
  explicit AttributeProvider(std::shared_ptr<SessionData> data) : m_data(std::move(data)) {}
  HRESULT STDMETHODCALLTYPE GetAttribute(LONG axis, IPlextonAttribute** attribute) override {
    if (attribute == nullptr) return E_POINTER;
    *attribute = nullptr;
    // A dry run on zeroed features tests whether the axis exists: AxisValue gives -1 for an
    // unknown axis and never a negative value for a known one.
    if (sonvera::plexton::AxisValue(Features{}, axis) < 0) return E_INVALIDARG;
    auto* made = new Attribute(m_data, axis);
    *attribute = made;
    return S_OK;
  }

 private:
  std::shared_ptr<SessionData> m_data;
};

class Session : public Counted<IPlextonSession> {
 public:
  explicit Session(std::shared_ptr<SessionData> data) : m_data(std::move(data)) {}
  ~Session() override {
    // Gives back the reference to the caller's filter callback.
    ClearFilter();
    ClearRestriction();
  }

  HRESULT STDMETHODCALLTYPE Abort(LONG) override {
    m_data->aborted = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIdentity(BSTR* identity) override {
    if (identity == nullptr) return E_POINTER;
    wchar_t text[32];
    // Sixteen hex digits with leading zeros, so an identity of 255 reads 00000000000000FF. No lock
    // is needed, as the identity does not change while the session is open.
    std::swprintf(text, 32, L"%016llX", static_cast<unsigned long long>(m_data->identity));
    *identity = SysAllocString(text);
    return *identity != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  // Writes a file in the session format with this session's identity. Ids that are unknown or
  // rejected by the restriction or the filter are left out without an error, so the result may
  // hold fewer tracks than the list, or none.
  HRESULT STDMETHODCALLTYPE ExportProfiles(IPlextonTrackList* tracks, BSTR path) override {
    if (tracks == nullptr) return E_POINTER;
    std::string host;
    if (!HostPath(path, false, host)) return E_INVALIDARG;
    LONG count = 0;
    if (tracks->GetCount(&count) != S_OK) return E_FAIL;
    TrackMap chosen;
    std::lock_guard<std::mutex> hold(m_data->lock);
    for (LONG i = 0; i < count; ++i) {
      ULONGLONG tuid = 0;
      if (tracks->GetAt(i, &tuid) != S_OK) continue;
      auto found = m_data->tracks.find(tuid);
      if (found == m_data->tracks.end() || !Accepts(tuid, nullptr)) continue;
      chosen.emplace(tuid, found->second);
    }
    return WriteFileAtomically(host, Serialise(chosen, m_data->identity)) ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE CleanUp() override {
    m_data->aborted = false;
    std::lock_guard<std::mutex> hold(m_data->lock);
    // Writes the file at once, even if nothing changed, and so also brings out changes that the
    // two-second rule is still holding back.
    return m_data->Save() ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE AddTrack(IPlextonAnalyzer* analyzer, ULONGLONG* tuid) override {
    Analyzer* own = OwnAnalyzer(analyzer);
    if (own == nullptr || tuid == nullptr) return E_INVALIDARG;
    if (own->GetTrackId() == 0) return E_INVALIDARG;
    Features f{};
    // The features are computed before the lock is taken, so other sessions on the same file do
    // not wait for the analysis.
    if (!own->GetFeatures(f)) return PLEXTON_E_TOOSHORT;
    std::lock_guard<std::mutex> hold(m_data->lock);
    const bool replaced = m_data->tracks.count(own->GetTrackId()) != 0;
    // The whole map is copied so that a failed save can put back the exact earlier state, whether
    // the track was new or replaced. The cost grows with the size of the session.
    const TrackMap before = m_data->tracks;
    m_data->tracks[own->GetTrackId()] = f;
    if (!m_data->Changed()) {
      m_data->tracks = before;
      return E_FAIL;
    }
    *tuid = own->GetTrackId();
    // S_FALSE tells the caller that the id was already there and its features were overwritten.
    return replaced ? S_FALSE : S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReplaceTrack(ULONG low, ULONG high, IPlextonAnalyzer* analyzer) override {
    Analyzer* own = OwnAnalyzer(analyzer);
    const uint64_t tuid = Tuid(low, high);
    if (own == nullptr || tuid == 0) return E_INVALIDARG;
    Features f{};
    if (!own->GetFeatures(f)) return PLEXTON_E_TOOSHORT;
    std::lock_guard<std::mutex> hold(m_data->lock);
    auto found = m_data->tracks.find(tuid);
    if (found == m_data->tracks.end()) return PLEXTON_E_NOTRACK;
    // One old value is enough for the way back here, because the entry itself stays. The iterator
    // remains valid as the lock is held throughout.
    const Features old = found->second;
    found->second = f;
    if (!m_data->Changed()) {
      found->second = old;
      return E_FAIL;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveTrack(ULONG low, ULONG high) override {
    std::lock_guard<std::mutex> hold(m_data->lock);
    auto found = m_data->tracks.find(Tuid(low, high));
    if (found == m_data->tracks.end()) return PLEXTON_E_NOTRACK;
    // A copy, since the erase below destroys the entry the iterator points to, and a failed save
    // has to insert it again.
    const auto kept = *found;
    m_data->tracks.erase(found);
    if (!m_data->Changed()) {
      m_data->tracks.insert(kept);
      return E_FAIL;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTrackCount(LONG* count) override {
    if (count == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> hold(m_data->lock);
    *count = static_cast<LONG>(m_data->tracks.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTracks(IPlextonTrackList** tracks) override {
    if (tracks == nullptr) return E_POINTER;
    auto* list = new TrackList;
    std::lock_guard<std::mutex> hold(m_data->lock);
    for (const auto& entry : m_data->tracks) list->m_tuids.push_back(entry.first);
    *tracks = list;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CheckTrack(ULONG low, ULONG high) override {
    std::lock_guard<std::mutex> hold(m_data->lock);
    return m_data->tracks.count(Tuid(low, high)) != 0 ? S_OK : PLEXTON_E_NOTRACK;
  }
  HRESULT STDMETHODCALLTYPE EnumerateTracks(IPlextonTrackEnumerator** enumerator) override {
    if (enumerator == nullptr) return E_POINTER;
    auto* list = new TrackEnumerator;
    std::lock_guard<std::mutex> hold(m_data->lock);
    for (const auto& entry : m_data->tracks) list->m_tuids.push_back(entry.first);
    *enumerator = list;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFilter(IPlextonCallback* callback) override {
    if (callback == nullptr) return E_POINTER;
    // The new reference is taken before the old one is released. If the same callback is set
    // twice, the other order could destroy it in between.
    callback->AddRef();
    ClearFilter();
    m_filter = callback;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ClearFilter() override {
    if (m_filter != nullptr) m_filter->Release();
    m_filter = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetRestriction(IPlextonTrackList* tracks) override {
    if (tracks == nullptr) return E_POINTER;
    LONG count = 0;
    if (tracks->GetCount(&count) != S_OK) return E_FAIL;
    std::vector<uint64_t> read;
    for (LONG i = 0; i < count; ++i) {
      ULONGLONG tuid = 0;
      if (tracks->GetAt(i, &tuid) == S_OK) read.push_back(tuid);
    }
    std::sort(read.begin(), read.end());
    // The session keeps its own sorted copy, so later changes to the caller's list have no effect,
    // and Accepts can use a binary search. The old restriction stays in force if the count cannot
    // be read.
    m_restriction = std::move(read);
    m_restricted = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ClearRestriction() override {
    m_restriction.clear();
    m_restricted = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetParameter(LONG key, LONG value, LONG category) override {
    // The key is not checked here: FindByParameters skips those that MoodScore does not know. A
    // value of 0 is stored, but gives that mood no weight.
    if (category != 4 || value < 0 || value > 100) return E_INVALIDARG;
    m_parameters[key] = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ResetParameters(LONG category) override {
    if (category != 4) return E_INVALIDARG;
    m_parameters.clear();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE FindSimilarToAnalysis(IPlextonAnalyzer* analyzer, LONG count, LONG, LONG,
                                                  IPlextonResultList** results) override {
    Analyzer* own = OwnAnalyzer(analyzer);
    if (own == nullptr || results == nullptr) return E_INVALIDARG;
    Features f{};
    if (!own->GetFeatures(f)) return PLEXTON_E_TOOSHORT;
    // The 0 means that no track is put ahead of the others: stored ids are never 0, so the order
    // depends on score and id alone.
    return Rank([&](const Features& other) { return sonvera::plexton::Similarity(f, other); }, 0, count, results);
  }
  HRESULT STDMETHODCALLTYPE FindSimilarToTrack(ULONG low, ULONG high, LONG count, LONG,
                                               IPlextonResultList** results) override {
    if (results == nullptr) return E_POINTER;
    const uint64_t tuid = Tuid(low, high);
    Features f{};
    {
      // The features are copied in a scope of their own because Rank takes the same lock, and a
      // second lock of a std::mutex by one thread would deadlock.
      std::lock_guard<std::mutex> hold(m_data->lock);
      auto found = m_data->tracks.find(tuid);
      if (found == m_data->tracks.end()) return PLEXTON_E_NOTRACK;
      f = found->second;
    }
    // The query's own track stays in the ranking and comes first if it passes the restriction and
    // the filter, so it uses up one of the requested results.
    return Rank([&](const Features& other) { return sonvera::plexton::Similarity(f, other); }, tuid, count,
                results);
  }
  HRESULT STDMETHODCALLTYPE FindByParameters(LONG count, IPlextonResultList** results) override {
    if (results == nullptr) return E_POINTER;
    std::vector<std::pair<int, double>> moods;
    double total = 0;
    for (const auto& [key, value] : m_parameters) {
      // Dropping weights of 0 here ensures that total is positive whenever the list is not empty,
      // which the division in the score relies on.
      if (value <= 0 || sonvera::plexton::MoodScore(Features{}, key) < 0) continue;  // no mood of ours
      moods.emplace_back(key, value);
      total += value;
    }
    if (moods.empty()) return E_INVALIDARG;
    return Rank(
        [&](const Features& f) {
          double score = 0;
          for (const auto& [key, weight] : moods) score += weight * sonvera::plexton::MoodScore(f, key);
          // A weighted mean brought from 0..100 down to 0..1, the scale of the similarity scores.
          // Weights 60 and 20 with mood scores 50 and 100 give (3000 + 2000) / (100 * 80) = 0.625.
          return static_cast<float>(score / (100.0 * total));
        },
        0, count, results);
  }
  HRESULT STDMETHODCALLTYPE GetAttributeProvider(IPlextonAttributeProvider** provider) override {
    if (provider == nullptr) return E_POINTER;
    auto* made = new AttributeProvider(m_data);
    *provider = made;
    return S_OK;
  }

 private:
  // Under the data lock: whether a candidate passes the restriction and the
  // filter (which may scale its similarity).
  bool Accepts(uint64_t tuid, float* similarity) {
    // The cheap test comes first, so the callback is not asked about tracks outside the
    // restriction. An empty restriction lets nothing through, which is why a separate flag says
    // whether one is set.
    if (m_restricted && !std::binary_search(m_restriction.begin(), m_restriction.end(), tuid)) return false;
    if (m_filter == nullptr) return true;
    float weight = 1.0f;
    // The callback runs with the data lock held, so it must not call back into session methods
    // that take this lock. The weight starts at 1 for callbacks that leave it alone; 0.5 turns a
    // similarity of 0.8 into 0.4, and a negative weight counts as 0.
    if (m_filter->OnCandidate(static_cast<ULONG>(tuid), static_cast<ULONG>(tuid >> 32), &weight) != S_OK)
      return false;
    if (similarity != nullptr) *similarity *= std::max(0.0f, weight);
    return true;
  }

  // The best `count` tracks by score, ties by TUID; `first` (the query's own
  // track) ahead of every other.
  template <class Score>
  HRESULT Rank(Score score, uint64_t first, LONG count, IPlextonResultList** results) {
    if (count <= 0) return E_INVALIDARG;
    auto* list = new ResultList;
    {
      std::lock_guard<std::mutex> hold(m_data->lock);
      for (const auto& [tuid, features] : m_data->tracks) {
        float similarity = score(features);
        // The filter is applied before sorting and cutting, so rejected tracks do not use up
        // places and its weights affect the order.
        if (!Accepts(tuid, &similarity)) continue;
        list->m_items.emplace_back(tuid, similarity);
      }
    }
    std::stable_sort(list->m_items.begin(), list->m_items.end(), [first](const auto& a, const auto& b) {
      // The order is strict and complete: the query's track, then the higher score, then the
      // smaller id. As ids are unique, equal scores always come out in the same sequence.
      if ((a.first == first) != (b.first == first)) return a.first == first;
      if (a.second != b.second) return a.second > b.second;
      return a.first < b.first;
    });
    if (list->m_items.size() > static_cast<size_t>(count)) list->m_items.resize(static_cast<size_t>(count));
    *results = list;
    return S_OK;
  }

  std::shared_ptr<SessionData> m_data;
  // Holds a counted reference, or null when there is no filter.
  IPlextonCallback* m_filter = nullptr;
  bool m_restricted = false;
  std::vector<uint64_t> m_restriction;
  std::map<LONG, LONG> m_parameters;
};

// ---- root -------------------------------------------------------------------------

class Root : public Counted<IPlextonRoot> {
 public:
  ~Root() override {
    // A conversion that was begun but not ended still holds a reference to its callback.
    if (m_conversion != nullptr) m_conversion->Release();
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out != nullptr && riid == IID_IPlextonRoot) {
      *out = static_cast<IPlextonRoot*>(this);
      AddRef();
      return S_OK;
    }
    return Counted<IPlextonRoot>::QueryInterface(riid, out);
  }
  HRESULT STDMETHODCALLTYPE GetVersion(ULONG* major, ULONG* minor, ULONG* build) override {
    if (major == nullptr || minor == nullptr || build == nullptr) return E_POINTER;
    *major = kMajor;
    *minor = kMinor;
    *build = kBuild;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateSession(BSTR path, BSTR, LONG, IPlextonSession** session) override {
    if (session == nullptr) return E_POINTER;
    *session = nullptr;
    std::string host;
    if (!HostPath(path, false, host)) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(g_openLock);
    // Creating writes an empty session over whatever the path holds, so it is refused while
    // another session has that file open. Looking up a new path adds an empty entry, whose lock()
    // gives null.
    if (auto open = g_open[host].lock()) return E_ACCESSDENIED;  // someone works on that file
    auto data = std::make_shared<SessionData>();
    data->hostPath = host;
    // The clock value is mixed with the path's checksum in the upper half, so that two different
    // files created at the same clock tick still tend to get different identities.
    data->identity = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
                     (static_cast<uint64_t>(Crc32(reinterpret_cast<const unsigned char*>(host.data()), host.size()))
                      << 32);
    // The file is written before the data is entered in the table, so a path that cannot be
    // written never appears as open.
    if (!data->Save()) return E_FAIL;
    g_open[host] = data;
    *session = new Session(data);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OpenSession(BSTR path, LONG, IPlextonSession** session) override {
    if (session == nullptr) return E_POINTER;
    *session = nullptr;
    std::string host;
    if (!HostPath(path, true, host)) return STG_E_FILENOTFOUND;
    std::lock_guard<std::mutex> hold(g_openLock);
    // A file that is already open is not read again: the new session shares the live data,
    // including changes not yet saved. The success code differs so that the caller can tell.
    if (auto open = g_open[host].lock()) {
      *session = new Session(open);
      return PLEXTON_S_REOPENED;
    }
    std::vector<unsigned char> bytes;
    auto data = std::make_shared<SessionData>();
    if (!ReadFile(host, bytes)) return STG_E_FILENOTFOUND;
    // The data is not shared yet, so it is filled without its lock. A file that fails to parse
    // leaves nothing registered, and the data block is dropped unsaved because it is not dirty.
    if (!Parse(bytes, data->tracks, data->identity)) return PLEXTON_E_BADSESSION;
    data->hostPath = host;
    g_open[host] = data;
    *session = new Session(data);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE BeginConversion(IPlextonCallback* callback) override {
    if (callback == nullptr) return E_POINTER;
    // Taken before the old callback is released, so passing the same one again is harmless.
    callback->AddRef();
    if (m_conversion != nullptr) m_conversion->Release();
    m_conversion = callback;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EndConversion() override {
    if (m_conversion != nullptr) m_conversion->Release();
    m_conversion = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ConvertSession(BSTR source, BSTR, BSTR target, LONG mode) override {
    if (mode != 0) return PLEXTON_E_BADSESSION;  // no older format of ours exists
    std::string host, other;
    if (!HostPath(source, true, host) || !HostPath(target, false, other)) return E_INVALIDARG;
    // Nothing is converted or written: source and target must map to the same file, and the call
    // reports only whether that file parses as a session of the current format.
    if (host != other) return E_INVALIDARG;
    std::vector<unsigned char> bytes;
    if (!ReadFile(host, bytes)) return STG_E_FILENOTFOUND;
    TrackMap tracks;
    uint64_t identity = 0;
    return Parse(bytes, tracks, identity) ? S_OK : PLEXTON_E_BADSESSION;
  }
  HRESULT STDMETHODCALLTYPE GetMinimumLength(ULONG* ms) override {
    if (ms == nullptr) return E_POINTER;
    *ms = kMinimumMs;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateAnalyzer(LONG rate, LONG channels, IPlextonAnalyzer** analyzer) override {
    if (analyzer == nullptr) return E_POINTER;
    *analyzer = nullptr;
    // The feature code works with a fixed rate of 44100 Hz and reads samples as interleaved left
    // and right pairs, so no other format can be analysed.
    if (rate != 44100 || channels != 2) return E_INVALIDARG;
    *analyzer = new (std::nothrow) Analyzer;
    return *analyzer != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE CreateTrackList(IPlextonTrackList** tracks) override {
    if (tracks == nullptr) return E_POINTER;
    *tracks = new TrackList;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetOption(LONG option, BSTR value) override {
    if (option != 1 || value == nullptr) return E_INVALIDARG;
    m_folder.assign(value, SysStringLen(value));
    return S_OK;
  }

 private:
  IPlextonCallback* m_conversion = nullptr;
  std::wstring m_folder;
};

class Factory : public Counted<IClassFactory> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out != nullptr && riid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    return Counted<IClassFactory>::QueryInterface(riid, out);
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    auto* root = new Root;
    // The query adds the caller's reference, and the Release below drops the creator's. If the
    // interface is unknown, that Release destroys the root and the output stays null.
    const HRESULT hr = root->QueryInterface(riid, out);
    root->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

}  // namespace

HRESULT PlextonDllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (clsid != CLSID_PlextonRoot) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new Factory;
  // The same hand-over as in CreateInstance: after the Release the caller holds the sole
  // reference, or the factory is already gone if the query failed.
  const HRESULT hr = factory->QueryInterface(iid, object);
  factory->Release();
  return hr;
}

// Each counted object keeps the module loaded, including factories, lists and results that a
// caller has not released yet.
HRESULT PlextonDllCanUnloadNow() { return g_liveObjects.load() == 0 ? S_OK : S_FALSE; }

ULONGLONG PlextonModuleVersion() {
  // Major and minor take 16 bits each in the upper half and the build fills the lower half: 3, 1
  // and 20 give 0x0003000100000014.
  return (static_cast<ULONGLONG>(kMajor << 16 | kMinor) << 32) | kBuild;
}
