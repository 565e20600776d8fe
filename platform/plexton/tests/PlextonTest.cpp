// The analysis server through its interfaces: sox makes the sounds (raw
// 16-bit stereo at 44100 Hz), the analyzers take them, a session stores
// the profiles in its file and answers similarity and mood queries.

#include "platform/plexton/Plexton.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"

namespace fs = std::filesystem;
using sonvera::testing::RunTool;

namespace {

// The lambda runs once per process, so every sound and session file of a run lands in one folder.
// The process id in its name keeps two runs at the same time apart.
std::string Folder() {
  static const std::string folder = [] {
    std::string f = sonvera::testing::TestRoot() + "/plexton-" + std::to_string(getpid());
    fs::create_directories(f);
    return f;
  }();
  return folder;
}

// sox's synth over `seconds`: the effect words after "synth <seconds>".
std::vector<int16_t> Sound(const std::string& name, double seconds, const std::vector<std::string>& synth,
                           const std::vector<std::string>& after = {}) {
  // The cache goes by name alone: a second call with the same name but another length or other
  // effects gets the first sound back, so each distinct sound needs its own name. It also makes
  // repeated calls return identical samples, noise included, which the tests for a similarity of
  // exactly 1 rely on.
  static std::map<std::string, std::vector<int16_t>> made;
  auto found = made.find(name);
  if (found != made.end()) return found->second;
  const std::string file = Folder() + "/" + name + ".raw";
  // Raw output has no header, so rate, channels, width and encoding are spelled out before the
  // file name. "-n" stands for an empty input, and the synth effect supplies the audio.
  std::vector<std::string> argv{"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed", "-t", "raw",
                                file, "synth", std::to_string(seconds)};
  argv.insert(argv.end(), synth.begin(), synth.end());
  argv.insert(argv.end(), after.begin(), after.end());
  const auto run = RunTool(argv);
  // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  // Guards against a missing or truncated file: 12 seconds make 529200 frames, so 1058400
  // interleaved values.
  EXPECT_EQ(samples.size(), static_cast<size_t>(seconds * 44100) * 2) << name;
  return made[name] = samples;
}
std::vector<int16_t> Sine440() { return Sound("sine440", 12, {"sine", "440"}, {"vol", "0.5"}); }
std::vector<int16_t> Sine880() { return Sound("sine880", 12, {"sine", "880"}, {"vol", "0.5"}); }
std::vector<int16_t> Noise() { return Sound("noise", 12, {"whitenoise"}, {"vol", "0.5"}); }
// A volume of 0.02 against the 0.5 of the other tones is 25 times less amplitude, about 28 dB
// lower.
std::vector<int16_t> QuietSine() { return Sound("quietsine", 12, {"sine", "300"}, {"vol", "0.02"}); }
// Short bursts of noise four times a second over silence.
std::vector<int16_t> Pulses() {
  // A tremolo of 4 Hz at full depth takes the noise down to silence four times a second, so the 12
  // seconds hold 48 bursts with a steady pace.
  return Sound("pulses", 12, {"whitenoise"}, {"vol", "0.9", "tremolo", "4", "100"});
}

// Owns a BSTR for the length of a scope. Calls are handed `value`, which stays valid until the
// holder is destroyed.
struct BStr {
  explicit BStr(const std::wstring& text) : value(SysAllocString(text.c_str())) {}
  ~BStr() { SysFreeString(value); }
  BSTR value;
};

// Owns one reference to an interface and gives it back at the end of the scope. Copying is deleted
// because two holders would release the same reference twice.
template <class I>
struct Ref {
  Ref() = default;
  Ref(const Ref&) = delete;
  ~Ref() {
    if (p != nullptr) p->Release();
  }
  I* operator->() const { return p; }
  // For out parameters. It does not release what `p` already holds, so a filled Ref must be
  // released and set to null before it is passed again.
  I** Out() { return &p; }
  I* p = nullptr;
};

// GoogleTest builds a new fixture for each test, so each one gets its own root and its own session
// path, while the folder and the generated sounds are shared by the whole run. References held in
// a test body are released before `root`, which goes with the fixture.
class PlextonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IClassFactory* factory = nullptr;
    // Goes the way a COM client would: class object, class factory, then the root object. The
    // factory is needed just for the one creation and is released right after.
    ASSERT_EQ(PlextonDllGetClassObject(CLSID_PlextonRoot, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPlextonRoot, reinterpret_cast<void**>(root.Out())), S_OK);
    factory->Release();
    // Static because a plain member would start again at 0 in each fixture and the tests would
    // then share one session file.
    static int n = 0;
    // `host` and `path` name the same file: `host` for the standard streams that inspect or damage
    // it, `path` in the form the interfaces take.
    host = Folder() + "/session" + std::to_string(++n) + ".ses3";
    path = sonvera::win32::HostToMappedPath(host);
  }

  // An analyzer fed with `samples` in blocks of one second, its profile
  // named `tuid`.
  void Analyse(const std::vector<int16_t>& samples, uint64_t tuid, Ref<IPlextonAnalyzer>& analyzer) {
    // A failing ASSERT in this helper leaves the helper only; the calling test carries on with
    // whatever the analyzer holds by then.
    ASSERT_EQ(root->CreateAnalyzer(44100, 2, analyzer.Out()), S_OK);
    // The samples are interleaved stereo, so 88200 values are 44100 frames, one second. AddSamples
    // counts frames, hence n / 2. The last block may be shorter.
    for (size_t at = 0; at < samples.size(); at += 88200) {
      const size_t n = std::min<size_t>(88200, samples.size() - at);
      ASSERT_EQ(analyzer->AddSamples(samples.data() + at, static_cast<LONG>(n / 2)), S_OK);
    }
    Ref<IPlextonProfile> profile;
    ASSERT_EQ(analyzer->GetProfile(profile.Out()), S_OK);
    // The id travels as two 32-bit halves: 0x100000001 becomes low 1 and high 1. The profile is
    // released on return, yet AddTrack later reports this id, so setting it here must reach the
    // analyzer's own data.
    ASSERT_EQ(profile->SetTrackId(static_cast<ULONG>(tuid), static_cast<ULONG>(tuid >> 32)), S_OK);
  }
  void Add(IPlextonSession* session, const std::vector<int16_t>& samples, uint64_t tuid) {
    Ref<IPlextonAnalyzer> analyzer;
    Analyse(samples, tuid, analyzer);
    ULONGLONG stored = 0;
    ASSERT_EQ(session->AddTrack(analyzer.p, &stored), S_OK);
    EXPECT_EQ(stored, tuid);
  }
  // The configuration path is just passed along; no test here puts a file there.
  void NewSession(Ref<IPlextonSession>& session) {
    BStr p(path), cfg(L"C:\\cfg_session.esc");
    ASSERT_EQ(root->CreateSession(p.value, cfg.value, 0, session.Out()), S_OK);
  }
  static std::vector<std::pair<uint64_t, float>> Results(IPlextonResultList* list) {
    std::vector<std::pair<uint64_t, float>> out;
    LONG count = 0;
    EXPECT_EQ(list->GetCount(&count), S_OK);
    for (LONG i = 0; i < count; ++i) {
      ULONGLONG tuid = 0;
      // Starts outside the range of a similarity, so a value that GetAt leaves unwritten stands
      // out.
      float similarity = -1;
      EXPECT_EQ(list->GetAt(i, &tuid, &similarity), S_OK);
      out.emplace_back(tuid, similarity);
    }
    return out;
  }
  static std::vector<uint64_t> Order(const std::vector<std::pair<uint64_t, float>>& results) {
    std::vector<uint64_t> out;
    for (const auto& r : results) out.push_back(r.first);
    return out;
  }
  // The answer includes the queried track itself. The default count of 10 is larger than any
  // session queried through this helper, so it yields all tracks. A failed query gives an empty
  // list, so check the size before indexing.
  std::vector<std::pair<uint64_t, float>> Similar(IPlextonSession* session, uint64_t tuid, LONG count = 10) {
    Ref<IPlextonResultList> list;
    EXPECT_EQ(session->FindSimilarToTrack(static_cast<ULONG>(tuid), static_cast<ULONG>(tuid >> 32), count, 2,
                                          list.Out()),
              S_OK);
    return list.p != nullptr ? Results(list.p) : std::vector<std::pair<uint64_t, float>>{};
  }
  // A file that cannot be opened reads as empty, the same as a file of zero bytes.
  static std::vector<char> Bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  Ref<IPlextonRoot> root;
  std::string host;
  std::wstring path;
};

TEST_F(PlextonTest, TheSameSoundTwiceIsFullySimilar) {
  Ref<IPlextonSession> session;
  NewSession(session);
  Add(session.p, Sine440(), 1);
  Add(session.p, Noise(), 2);
  Add(session.p, Sine440(), 3);
  const auto results = Similar(session.p, 1);
  // Tracks 1 and 3 tie, and the queried track is expected to lead.
  ASSERT_EQ(Order(results), (std::vector<uint64_t>{1, 3, 2}));
  // Exact comparison of floats is right here: equal vectors have distance 0, and 1 / (1 + 0) is 1
  // without rounding. The bound of 0.5 for the noise means a distance above 1.
  EXPECT_EQ(results[0].second, 1.0f);
  EXPECT_EQ(results[1].second, 1.0f);
  EXPECT_LT(results[2].second, 0.5f);
}

TEST_F(PlextonTest, TonesAreNearerToEachOtherThanToNoise) {
  Ref<IPlextonSession> session;
  NewSession(session);
  Add(session.p, Sine440(), 10);
  Add(session.p, Noise(), 20);
  Add(session.p, Sine880(), 30);
  Add(session.p, Pulses(), 40);
  // From the low tone: the tone an octave up before anything noisy.
  auto results = Similar(session.p, 10);
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[0].first, 10u);
  EXPECT_EQ(results[1].first, 30u);
  EXPECT_LT(results[1].second, 1.0f);
  // Leaves open which of the two noisy tracks comes third; it just has to be further away than the
  // octave.
  EXPECT_GT(results[1].second, results[2].second);
  // From the noise: the pulsed noise before either tone.
  results = Similar(session.p, 20);
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[0].first, 20u);
  EXPECT_EQ(results[1].first, 40u);
  // The count bounds the answers: the query's own track and the best other.
  EXPECT_EQ(Order(Similar(session.p, 30, 2)), (std::vector<uint64_t>{30, 10}));
  // An analysis that is not in the session finds its stored twin first.
  Ref<IPlextonAnalyzer> probe;
  // The id 0 marks a probe that is never added to the session. Its samples come from the cache, so
  // they match those of track 30 exactly.
  Analyse(Sine880(), 0, probe);
  Ref<IPlextonResultList> list;
  ASSERT_EQ(session->FindSimilarToAnalysis(probe.p, 2, 0, 2, list.Out()), S_OK);
  const auto found = Results(list.p);
  // Unlike a query by track, the probe has no entry of its own in the answer, so a count of 2
  // leaves room for the twin and the next best.
  ASSERT_EQ(Order(found), (std::vector<uint64_t>{30, 10}));
  EXPECT_EQ(found[0].second, 1.0f);
}

TEST_F(PlextonTest, MoodsRankByLoudnessAndPace) {
  Ref<IPlextonSession> session;
  NewSession(session);
  Add(session.p, QuietSine(), 1);
  Add(session.p, Pulses(), 2);
  Add(session.p, Sine440(), 3);
  Ref<IPlextonResultList> list;
  // No mood set: refused.
  EXPECT_EQ(session->FindByParameters(5, list.Out()), E_INVALIDARG);
  ASSERT_EQ(session->ResetParameters(4), S_OK);
  ASSERT_EQ(session->SetParameter(24, 100, 4), S_OK);  // quiet
  ASSERT_EQ(session->FindByParameters(5, list.Out()), S_OK);
  auto results = Results(list.p);
  ASSERT_EQ(results.size(), 3u);
  // Only the two ends are checked, which with three results also puts the 440 Hz tone in the
  // middle.
  EXPECT_EQ(results[0].first, 1u);
  EXPECT_EQ(results[2].first, 2u);
  for (const auto& r : results) {
    // Results carry 0 to 1, although MoodScore itself runs from 0 to 100.
    EXPECT_GE(r.second, 0.0f);
    EXPECT_LE(r.second, 1.0f);
  }
  // The list is about to be filled again, so the old reference is given back by hand first;
  // otherwise it would be overwritten and leak.
  list.p->Release();
  list.p = nullptr;
  ASSERT_EQ(session->ResetParameters(4), S_OK);
  ASSERT_EQ(session->SetParameter(23, 100, 4), S_OK);  // excited
  ASSERT_EQ(session->FindByParameters(1, list.Out()), S_OK);
  // With a count of 1 only the best match comes back, the pulsed noise.
  EXPECT_EQ(Order(Results(list.p)), (std::vector<uint64_t>{2}));
  // Just past the upper end: 100 was accepted above, 101 is refused.
  EXPECT_EQ(session->SetParameter(23, 101, 4), E_INVALIDARG);
}

TEST_F(PlextonTest, RestrictionAndFilterNarrowTheCandidates) {
  Ref<IPlextonSession> session;
  NewSession(session);
  Add(session.p, Sine440(), 1);
  Add(session.p, Noise(), 2);
  Add(session.p, Sine880(), 3);
  Add(session.p, Pulses(), 4);
  Ref<IPlextonTrackList> allowed;
  ASSERT_EQ(root->CreateTrackList(allowed.Out()), S_OK);
  ASSERT_EQ(allowed->Add(1, 0), S_OK);
  ASSERT_EQ(allowed->Add(2, 0), S_OK);
  // S_FALSE is a success code, so a duplicate is reported without being an error. The exact code
  // is compared because a plain success check would not tell the two cases apart.
  EXPECT_EQ(allowed->Add(2, 0), S_FALSE);
  ASSERT_EQ(session->SetRestriction(allowed.p), S_OK);
  EXPECT_EQ(Order(Similar(session.p, 1)), (std::vector<uint64_t>{1, 2}));
  // Has to go before the filter is tried, or tracks 3 and 4 would not be candidates and the count
  // of four calls below would fail.
  ASSERT_EQ(session->ClearRestriction(), S_OK);

  // Lives on the stack, so Release only counts and deletes nothing. The count starts at 1 for the
  // test's own hold, which lets the end of the test see whether the session gave back what it
  // took.
  struct DropOdd : IPlextonCallback {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
      *out = nullptr;
      return E_NOTIMPL;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE OnCandidate(ULONG low, ULONG, float* weight) override {
      ++asked;
      *weight = 0.5f;
      // A failure code drops that one candidate and does not end the query: tracks 1 and 3 fall
      // out, 2 and 4 stay.
      return (low % 2) == 0 ? S_OK : E_FAIL;
    }
    ULONG refs = 1;
    int asked = 0;
  } filter;
  ASSERT_EQ(session->SetFilter(&filter), S_OK);
  const auto results = Similar(session.p, 2);
  EXPECT_EQ(Order(results), (std::vector<uint64_t>{2, 4}));
  // Asked once for each stored track, the queried one and the rejected ones included.
  EXPECT_EQ(filter.asked, 4);
  // Track 2 against itself scores 1, times the weight 0.5 gives 0.5, which a float holds exactly.
  EXPECT_EQ(results[0].second, 0.5f);  // the weight scales the answer
  // `filter` is declared after `session` and so is destroyed first. The session must let go of it
  // here, or it would keep a pointer to a dead object.
  ASSERT_EQ(session->ClearFilter(), S_OK);
  EXPECT_EQ(filter.refs, 1u);
}

TEST_F(PlextonTest, TheSessionFileKeepsTheProfilesAcrossAnOpen) {
  std::vector<std::pair<uint64_t, float>> before;
  {
    // The block ends the test's hold on the session before the file is opened again. The S_OK
    // expected from OpenSession below, rather than PLEXTON_S_REOPENED, shows that the session had
    // really closed.
    Ref<IPlextonSession> session;
    NewSession(session);
    Add(session.p, Sine440(), 0x100000001ull);  // a TUID above 32 bits survives
    Add(session.p, Noise(), 5);
    Add(session.p, Sine880(), 7);
    ASSERT_EQ(session->RemoveTrack(5, 0), S_OK);
    EXPECT_EQ(session->RemoveTrack(5, 0), PLEXTON_E_NOTRACK);
    before = Similar(session.p, 7);
  }
  EXPECT_EQ(PlextonDllCanUnloadNow(), S_FALSE);  // the root is alive
  BStr p(path);
  BStr cfg(L"C:\\cfg_session.esc");
  // Source and target are the same path, so a conversion of a good file has to leave it usable:
  // the open that follows reads it.
  EXPECT_EQ(root->ConvertSession(p.value, cfg.value, p.value, 0), S_OK);
  Ref<IPlextonSession> session;
  ASSERT_EQ(root->OpenSession(p.value, 0, session.Out()), S_OK);
  LONG count = 0;
  ASSERT_EQ(session->GetTrackCount(&count), S_OK);
  EXPECT_EQ(count, 2);
  // Low half 1 and high half 1, the id 0x100000001 from above. Had the high half been lost, the
  // track would be stored as 1.
  EXPECT_EQ(session->CheckTrack(1, 1), S_OK);
  EXPECT_EQ(session->CheckTrack(5, 0), PLEXTON_E_NOTRACK);
  // Compares ids and similarities without tolerance, so the features must come back from the file
  // bit for bit.
  EXPECT_EQ(Similar(session.p, 7), before);
  // A second open of the same file shares it.
  Ref<IPlextonSession> again;
  // Also a success code, but not S_OK. Both references reach one session, so the track added
  // through `again` raises the count seen through `session` from 2 to 3.
  ASSERT_EQ(root->OpenSession(p.value, 0, again.Out()), PLEXTON_S_REOPENED);
  Add(again.p, Noise(), 9);
  ASSERT_EQ(session->GetTrackCount(&count), S_OK);
  EXPECT_EQ(count, 3);
  // The file's layout as documented: magic, version 1, 15 features, count
  // (CleanUp writes what the last two seconds changed).
  ASSERT_EQ(session->CleanUp(), S_OK);
  const std::vector<char> bytes = Bytes(host);
  // 28 bytes before the records, three records of 8 + 60 bytes and 4 bytes after them make 236. A
  // change of kFeatureCount changes this size and the byte at offset 12.
  ASSERT_EQ(bytes.size(), 28u + 3u * (8u + 4u * 15u) + 4u);
  EXPECT_EQ(std::string(bytes.data(), 8), "SVPLXSES");
  // Looks at the lowest byte of each field, which comes first in the file.
  EXPECT_EQ(bytes[8], 1);
  EXPECT_EQ(bytes[12], 15);
  EXPECT_EQ(bytes[16], 3);
  // A profile export holds the tracks asked for that the session has.
  Ref<IPlextonTrackList> wanted;
  ASSERT_EQ(root->CreateTrackList(wanted.Out()), S_OK);
  ASSERT_EQ(wanted->Add(7, 0), S_OK);
  ASSERT_EQ(wanted->Add(8, 0), S_OK);
  BStr exported(sonvera::win32::HostToMappedPath(host + ".export"));
  ASSERT_EQ(session->ExportProfiles(wanted.p, exported.value), S_OK);
  // Track 8 is not in the session and is passed over without an error, so one record remains: 28 +
  // 68 + 4 = 100 bytes.
  EXPECT_EQ(Bytes(host + ".export").size(), 28u + 1u * (8u + 4u * 15u) + 4u);
}

TEST_F(PlextonTest, ADamagedOrForeignSessionFileIsRefusedAndLeftAsItIs) {
  {
    Ref<IPlextonSession> session;
    NewSession(session);
    Add(session.p, Sine440(), 1);
    Add(session.p, Noise(), 2);
  }
  // Read after the block has released the session, so that both tracks are in the file: 28 + 2 *
  // 68 + 4 = 168 bytes.
  const std::vector<char> good = Bytes(host);
  BStr p(path);
  BStr cfg(L"C:\\cfg_session.esc");
  struct Damage {
    const char* what;
    std::vector<char> bytes;
  };
  std::vector<Damage> cases;
  std::vector<char> flipped = good;
  // Offset 40 lies 12 bytes into the first record, which covers offsets 28 to 95. Magic, version
  // and count stay intact, so nothing but the content gives the damage away.
  flipped[40] ^= 0x10;  // inside a record: the checksum no longer fits
  cases.push_back({"flipped bit", flipped});
  cases.push_back({"cut short", std::vector<char>(good.begin(), good.end() - 9)});
  std::vector<char> version = good;
  version[8] = 2;
  cases.push_back({"other version", version});
  const std::string text = "[Session]\nTracks=2\n";
  cases.push_back({"foreign text", std::vector<char>(text.begin(), text.end())});
  cases.push_back({"empty", {}});
  for (const Damage& c : cases) {
    {
      // The inner block closes the stream, so the bytes are on file before the server reads them.
      std::ofstream out(host, std::ios::binary | std::ios::trunc);
      out.write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
    }
    Ref<IPlextonSession> session;
    // Converting onto the same path is the risky case: the file must be checked before anything is
    // written. The byte comparison below covers both this call and the open.
    EXPECT_EQ(root->ConvertSession(p.value, cfg.value, p.value, 0), PLEXTON_E_BADSESSION) << c.what;
    EXPECT_EQ(root->OpenSession(p.value, 0, session.Out()), PLEXTON_E_BADSESSION) << c.what;
    EXPECT_EQ(session.p, nullptr) << c.what;
    EXPECT_EQ(Bytes(host), c.bytes) << c.what;
  }
  // The good file opens again with both tracks.
  {
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out.write(good.data(), static_cast<std::streamsize>(good.size()));
  }
  Ref<IPlextonSession> session;
  // S_OK, not PLEXTON_S_REOPENED: the refused opens of this path must not have left a session
  // behind that a later open would join.
  ASSERT_EQ(root->OpenSession(p.value, 0, session.Out()), S_OK);
  LONG count = 0;
  ASSERT_EQ(session->GetTrackCount(&count), S_OK);
  EXPECT_EQ(count, 2);
}

TEST_F(PlextonTest, TooLittleAudioMakesNoTrack) {
  Ref<IPlextonSession> session;
  NewSession(session);
  ULONG minimum = 0;
  ASSERT_EQ(root->GetMinimumLength(&minimum), S_OK);
  // In milliseconds: the 9 seconds below are refused, while the 12-second sounds of the other
  // tests are accepted.
  EXPECT_EQ(minimum, 10000u);
  std::vector<int16_t> short9 = Sine440();
  // Shortens a copy, since Sine440 returns by value; the cached sound keeps its 12 seconds for
  // later tests.
  short9.resize(9 * 44100 * 2);
  Ref<IPlextonAnalyzer> analyzer;
  // Feeding the audio, fetching the profile and naming it all succeed on a short analysis. The
  // length is judged when the track is added.
  Analyse(short9, 4, analyzer);
  ULONGLONG tuid = 0;
  EXPECT_EQ(session->AddTrack(analyzer.p, &tuid), PLEXTON_E_TOOSHORT);
  LONG count = -1;
  ASSERT_EQ(session->GetTrackCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  Ref<IPlextonAnalyzer> other;
  EXPECT_EQ(root->CreateAnalyzer(48000, 2, other.Out()), E_INVALIDARG);
  ULONG major = 0, minor = 9, build = 0;
  ASSERT_EQ(root->GetVersion(&major, &minor, &build), S_OK);
  // The module version packs major and minor into the upper 32 bits and the build into the lower:
  // 1.2 build 3 would be 0x0001000200000003. The cast stands before the shift by 32 so that the
  // upper half is not lost.
  EXPECT_EQ(PlextonModuleVersion(), (static_cast<ULONGLONG>(major << 16 | minor) << 32) | build);
}

}  // namespace

namespace {

std::vector<int16_t> LowTone() { return Sound("sine120", 12, {"sine", "120"}, {"vol", "0.5"}); }
std::vector<int16_t> HighTone() { return Sound("sine3500", 12, {"sine", "3500"}, {"vol", "0.5"}); }

// Every value of one axis, by TUID.
std::map<uint64_t, float> AxisValues(IPlextonAttributeProvider* provider, LONG axis, IPlextonTrackList* tracks) {
  std::map<uint64_t, float> out;
  Ref<IPlextonAttribute> attribute;
  EXPECT_EQ(provider->GetAttribute(axis, attribute.Out()), S_OK) << axis;
  // EXPECT does not stop the function, so a refused axis has to leave here before the null pointer
  // is used.
  if (attribute.p == nullptr) return out;
  Ref<IPlextonAttributeValues> values;
  EXPECT_EQ(attribute->GetValues(tracks, values.Out()), S_OK);
  LONG count = 0;
  EXPECT_EQ(values->GetCount(&count), S_OK);
  // Starting at 0 with a strict comparison rules out duplicates as well as disorder, and makes 0
  // unusable as a track id here.
  ULONGLONG previous = 0;
  for (LONG i = 0; i < count; ++i) {
    ULONGLONG tuid = 0;
    float value = -1;
    EXPECT_EQ(values->GetAt(i, &tuid, &value), S_OK);
    EXPECT_GT(tuid, previous) << "ascending TUIDs";
    previous = tuid;
    EXPECT_GE(value, 0.0f) << axis;
    EXPECT_LE(value, 100.0f) << axis;
    out[tuid] = value;
  }
  return out;
}

}  // namespace

TEST_F(PlextonTest, AttributeAxesPlaceTheSoundsAsAListenerWould) {
  Ref<IPlextonSession> session;
  NewSession(session);
  enum : uint64_t { kQuiet = 1, kPulses = 2, kSine = 3, kNoise = 4, kLow = 5, kHigh = 6, kSineAgain = 7 };
  Add(session.p, QuietSine(), kQuiet);
  Add(session.p, Pulses(), kPulses);
  Add(session.p, Sine440(), kSine);
  Add(session.p, Noise(), kNoise);
  Add(session.p, LowTone(), kLow);
  Add(session.p, HighTone(), kHigh);
  Add(session.p, Sine440(), kSineAgain);
  Ref<IPlextonAttributeProvider> provider;
  ASSERT_EQ(session->GetAttributeProvider(provider.Out()), S_OK);
  Ref<IPlextonAttribute> none;
  // One past 2760, a valid axis, so an id near a real one must not be rounded to it.
  EXPECT_EQ(provider->GetAttribute(2761, none.Out()), E_INVALIDARG);
  EXPECT_EQ(none.p, nullptr);
  std::map<LONG, std::map<uint64_t, float>> axes;
  // Axes 1010, 1011 and 2090 are checked for range, number of values and repeatability only; the
  // others also get an order between sounds below. Those checks compare tracks with each other and
  // fix no absolute value, so the scales can be retuned as long as the order holds.
  for (LONG axis : {1010, 1011, 2090, 2270, 2280, 2700, 2730, 2740, 2750, 2760}) {
    // A null track list asks for all tracks of the session, hence seven values.
    axes[axis] = AxisValues(provider.p, axis, nullptr);
    ASSERT_EQ(axes[axis].size(), 7u) << axis;
    // The same sound twice gets the same value.
    EXPECT_EQ(axes[axis][kSine], axes[axis][kSineAgain]) << axis;
  }
  // Slow-fast and percussiveness: a steady tone below the pulses.
  EXPECT_LT(axes[2270][kSine], axes[2270][kPulses]);
  EXPECT_LT(axes[2740][kSine], axes[2740][kPulses]);
  // Calm-aggressive: the quiet tone below loud noise.
  EXPECT_LT(axes[2280][kQuiet], axes[2280][kNoise]);
  EXPECT_LT(axes[2280][kSine], axes[2280][kNoise]);
  // Sound density: a pure tone below noise.
  EXPECT_LT(axes[2700][kSine], axes[2700][kNoise]);
  // Dark-bright: 120 Hz below 440 Hz below 3500 Hz.
  EXPECT_LT(axes[2750][kLow], axes[2750][kSine]);
  EXPECT_LT(axes[2750][kSine], axes[2750][kHigh]);
  // Male-female voice: the low tone below the 440 Hz one.
  EXPECT_LT(axes[2760][kLow], axes[2760][kSine]);
  // Sad-cheerful: the quiet dark tone below bright noise.
  EXPECT_LT(axes[2730][kQuiet], axes[2730][kNoise]);

  // A list asks only for its tracks that the session holds.
  Ref<IPlextonTrackList> list;
  ASSERT_EQ(root->CreateTrackList(list.Out()), S_OK);
  ASSERT_EQ(list->Add(kNoise, 0), S_OK);
  ASSERT_EQ(list->Add(99, 0), S_OK);
  ASSERT_EQ(list->Add(kQuiet, 0), S_OK);
  const auto some = AxisValues(provider.p, 2280, list.p);
  // Track 99 is passed over. The list names the noise before the quiet tone, but the values still
  // have to arrive by ascending id, which AxisValues checks. Narrowing the list must not change a
  // value, so they equal those of the full query.
  EXPECT_EQ(some, (std::map<uint64_t, float>{{kQuiet, axes[2280][kQuiet]}, {kNoise, axes[2280][kNoise]}}));
}

// A click track of sox: `seconds` of one beat (the sound `click`, sox's
// synth words over `clickSeconds`) every 60 / bpm seconds, rounded to whole
// samples; with `under`, a steady sound (synth words) mixed below it.
std::vector<int16_t> Clicks(const std::string& name, double bpm, int seconds, double clickSeconds,
                            const std::vector<std::string>& click, const std::vector<std::string>& under = {}) {
  // At 128 beats per minute the exact period is 20671.875 samples, rounded to 20672. That shifts
  // the tempo by less than 0.001, far inside the test's tolerance.
  const long period = std::lround(44100.0 * 60.0 / bpm);
  // Whole beats only, so the track can end early: 1323000 / 20672 gives 63 beats, 1302336 samples
  // instead of the full 30 seconds.
  const long beats = static_cast<long>(seconds * 44100L / period);
  const std::string beatsFile = Folder() + "/" + name + "-beats.wav";
  // The rate stands before "-n": the effects then run at 44100 Hz, so a
  // pad in samples is one of the file's.
  std::vector<std::string> argv{"sox", "-r", "44100", "-c", "2", "-n", "-b", "16", beatsFile, "synth",
                                std::to_string(clickSeconds)};
  argv.insert(argv.end(), click.begin(), click.end());
  const long clickSamples = std::lround(clickSeconds * 44100.0);
  // Silence after the click fills the beat up to the period: for a 0.06 second click at 128 that
  // is 20672 - 2646 = 18026 samples, so the click must be shorter than the period. "repeat" counts
  // the extra plays, hence beats - 1.
  for (const std::string& w : {std::string("pad"), std::string("0"), std::to_string(period - clickSamples) + "s",
                               std::string("repeat"), std::to_string(beats - 1)})
    argv.push_back(w);
  auto run = RunTool(argv);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::string source = beatsFile;
  if (!under.empty()) {
    const std::string underFile = Folder() + "/" + name + "-under.wav";
    // The steady sound is made as long as the beats, not as long as `seconds`, so that the mix
    // keeps the length checked at the end.
    std::vector<std::string> u{"sox", "-r", "44100", "-c", "2", "-n", "-b", "16", underFile, "synth",
                               std::to_string(static_cast<double>(beats * period) / 44100.0)};
    u.insert(u.end(), under.begin(), under.end());
    run = RunTool(u);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    source = Folder() + "/" + name + "-mixed.wav";
    run = RunTool({"sox", "-m", beatsFile, underFile, source});
    EXPECT_EQ(run.exitCode, 0) << run.err;
  }
  const std::string raw = Folder() + "/" + name + ".raw";
  run = RunTool({"sox", source, "-b", "16", "-e", "signed", "-t", "raw", raw});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::ifstream in(raw, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  // An exact match shows that no step resampled or trimmed the audio; otherwise the beat would not
  // be where the test expects it.
  EXPECT_EQ(samples.size(), static_cast<size_t>(beats * period) * 2) << name;
  return samples;
}

float Tempo(IPlextonRoot* root, const std::vector<int16_t>& samples, HRESULT& code) {
  Ref<IPlextonAnalyzer> analyzer;
  EXPECT_EQ(root->CreateAnalyzer(44100, 2, analyzer.Out()), S_OK);
  for (size_t at = 0; at < samples.size(); at += 88200) {
    const size_t n = std::min<size_t>(88200, samples.size() - at);
    EXPECT_EQ(analyzer->AddSamples(samples.data() + at, static_cast<LONG>(n / 2)), S_OK);
  }
  // Neither a tempo nor the 0 for "no beat", so an answer that was not written shows up.
  float bpm = -1;
  code = analyzer->GetTempo(&bpm);
  return bpm;
}

TEST_F(PlextonTest, TheTempoOfClickTracksIsTheirBeat) {
  struct Case {
    const char* name;
    double bpm;
    double clickSeconds;
    std::vector<std::string> click;
    std::vector<std::string> under;
  };
  const std::vector<Case> cases = {
      {"click72", 72, 0.01, {"sine", "1000"}, {}},
      {"click100", 100, 0.01, {"sine", "1000"}, {}},
      {"kick128", 128, 0.06, {"sine", "60", "fade", "0", "0.06", "0.05"}, {}},
      {"hat150", 150, 0.015, {"whitenoise", "vol", "0.8"}, {}},
      // A steady chord under the beat does not hide it.
      {"click90tone", 90, 0.02, {"sine", "2000", "vol", "0.9"}, {"sine", "220", "sine", "330", "vol", "0.3"}},
  };
  for (const Case& c : cases) {
    HRESULT code = E_FAIL;
    const float bpm = Tempo(root.p, Clicks(c.name, c.bpm, 30, c.clickSeconds, c.click, c.under), code);
    EXPECT_EQ(code, S_OK) << c.name;
    // The envelope has 44100 / 512, about 86.13, steps a second, so 128 beats per minute is a lag
    // of about 40.4 steps. Whole lags would give 129.2 or 126.0, both outside the tolerance; the
    // refinement over the multiples of the lag is what makes 0.25 reachable.
    EXPECT_NEAR(bpm, c.bpm, 0.25) << c.name;
  }
  // Steady sounds have no beat.
  for (const auto& steady : {Sine440(), Noise(), QuietSine()}) {
    HRESULT code = E_FAIL;
    EXPECT_EQ(Tempo(root.p, steady, code), 0.0f);
    // No beat is a valid answer, reported by a success code other than S_OK. `code` starts as
    // E_FAIL so that it has to be set.
    EXPECT_EQ(code, S_FALSE);
  }
  // Too little audio for a profile has no tempo either.
  const std::vector<int16_t> clicks = Clicks("click100short", 100, 30, 0.01, {"sine", "1000"});
  HRESULT code = E_FAIL;
  // Nine seconds are more than the 8 that EstimateTempo needs, and the clicks are regular, so the
  // refusal must come from the 10-second minimum and not from a missing beat.
  EXPECT_EQ(Tempo(root.p, std::vector<int16_t>(clicks.begin(), clicks.begin() + 2 * 44100 * 9), code), 0.0f);
  EXPECT_EQ(code, PLEXTON_E_TOOSHORT);
  Ref<IPlextonAnalyzer> analyzer;
  ASSERT_EQ(root->CreateAnalyzer(44100, 2, analyzer.Out()), S_OK);
  // The analyzer has no audio yet, so E_POINTER instead of PLEXTON_E_TOOSHORT fixes the order: the
  // pointer is checked before the length.
  EXPECT_EQ(analyzer->GetTempo(nullptr), E_POINTER);
}
