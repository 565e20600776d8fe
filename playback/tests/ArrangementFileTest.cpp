// The arrangement file: arrangements written by our writer and read back
// into another deck, files laid out by a python script read by our reader,
// our files taken apart by python's struct, and damaged files (foreign
// forms, cuts at every point, lying sizes) refused or read without harm.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "media/FileInfo.h"
#include "media/detail/OrvelFM.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "playback/ArrangementFile.h"
#include "playback/JorvoSetup.h"
#include "playback/MidiSong.h"
#include "playback/SetupInfo.h"

namespace {

using sonvera::testing::RunTool;

std::string Root(const std::string& name) { return sonvera::testing::TestRoot() + "/" + name; }

// A function-level static, because the message handler is a plain function pointer and cannot
// carry a test object. It outlives the single test, so SetUp empties it.
std::vector<std::wstring>& Messages() {
  static std::vector<std::wstring> m;
  return m;
}
void TakeMessage(const wchar_t* text) { Messages().push_back(text); }

// Builds arrangement files chunk by chunk: python3 -c <this> <case> <out>.
const char kWriter[] = R"PY(
import struct, sys
def ck(cid, data):
    d = cid.encode() + struct.pack('<I', len(data)) + data
    return d + (b'\0' if len(data) % 2 else b'')
def lst(typ, chunks): return ck('LIST', typ.encode() + b''.join(chunks))
def riff(typ, chunks):
    body = typ.encode() + b''.join(chunks)
    return b'RIFF' + struct.pack('<I', len(body)) + body
def put(buf, at, fmt, *v): struct.pack_into('<' + fmt, buf, at, *v)
def text(buf, at, s): buf[at:at + len(s)] = s.encode('latin-1')
def header(flags=1, tempo=100.0, ms=0, start=0, end=0):
    h = bytearray(64)
    put(h, 8, 'd', tempo); put(h, 16, 'd', 2.0); put(h, 24, 'i', flags); put(h, 40, 'd', tempo)
    put(h, 48, 'I', ms); put(h, 52, 'i', start); put(h, 56, 'i', end)
    return bytes(h)
def song_file(name, path, display, length=0, ms=0):
    r = bytearray(1328)
    text(r, 0, name); text(r, 260, path); text(r, 1008, display)
    put(r, 580, 'I', 3); put(r, 844, 'I', ms); put(r, 1312, 'q', length); put(r, 1320, 'q', length)
    return bytes(r)
def split(name, tempo, used=1, typ=2, size=644, flags600=0):
    t = bytearray(644)
    put(t, 0, 'i', used); text(t, 184, name); put(t, 568, 'i', typ); put(t, 580, 'i', tempo)
    put(t, 600, 'I', flags600)
    return bytes(t[:size])
def trck(v):
    p = bytearray(76)
    put(p, 28, 'i', v); put(p, 32, 'i', v + 1); put(p, 40, 'f', v / 2.0); put(p, 44, 'i', v + 3)
    put(p, 52, 'f', v / 4.0); put(p, 56, 'i', v + 5)
    return bytes(p)
def avif(split_no, data, hsize=20, dlen=None, pad=True):
    h = struct.pack('<5i', hsize, 7, split_no, 9, len(data) if dlen is None else dlen)
    return h + (b'\0' * max(0, hsize - 20) if pad else b'') + data
case, out = sys.argv[1], sys.argv[2]
if case == 'full':
    fm = bytearray(1328)
    text(fm, 0, 'Bass'); text(fm, 260, 'C:\\Loops\\bass.wav'); text(fm, 1008, 'C:\\Loops\\bass.wav')
    put(fm, 1268, 'I', 12345)
    events = b''.join(struct.pack('<III', i, 0x90 + i, 64) for i in range(3))
    sg = bytearray(32); put(sg, 8, 'I', 3); put(sg, 28, 'H', 480); put(sg, 30, 'H', 4)
    chunks = [ck('STNF', header(ms=2000, start=4410, end=999999)),
              ck('STFI', song_file('Empty Song 1', 'C:\\Mixes\\Party Mix.mak', 'C:\\Mixes\\Party Mix.mak')),
              ck('MKSG', bytes(sg)), ck('MKBU', events), ck('JUNK', b'xyz'),
              ck('SPLT', split('Drums', 90)), ck('SPLT', split('Keys', 110)),
              ck('SPLT', split('Bass', 128)), ck('FMFI', bytes(fm)),
              ck('AVIF', avif(2, b'ABCDEF'))]
    chunks += [ck('TRCK', trck(10 * i)) for i in range(10)]
    sys.stdout.buffer.write(b'')
    open(out, 'wb').write(riff('MAKE', [ck('JUNK', b'ignored'), lst('STUP', chunks)]))
elif case == 'two-lists':
    a = lst('STUP', [ck('STNF', header()), ck('SPLT', split('First', 90)), ck('SPLT', split('Second', 91))])
    b = lst('STUP', [ck('STNF', header()), ck('SPLT', split('Again', 92))])
    open(out, 'wb').write(riff('MAKE', [a, lst('INFO', [ck('SPLT', split('Foreign', 1))]), b]))
elif case == 'range':
    fm = bytearray(1328); text(fm, 260, 'C:\\x.wav'); put(fm, 1320, 'q', 777)
    chunks = [ck('STNF', header()), ck('SPLT', split('Zero', 90)), ck('FMFI', bytes(fm)),
              ck('SPLT', split('One', 91)), ck('FMFI', bytes(fm)), ck('SPLT', split('Two', 92)),
              ck('SPLT', split('Three', 93))]
    open(out, 'wb').write(riff('MAKE', [lst('STUP', chunks)]))
elif case == 'old-tempo':
    t0 = bytearray(split('Old', 80)); put(t0, 584, 'i', 96); put(t0, 588, 'i', -3)
    open(out, 'wb').write(riff('MAKE', [lst('STUP', [ck('STNF', header(flags=0)), ck('SPLT', bytes(t0))])]))
elif case == 'wrong-split':
    chunks = [ck('STNF', header()), ck('SPLT', split('A', 90)), ck('AVIF', avif(5, b'QQ')),
              ck('SPLT', split('B', 91))]
    open(out, 'wb').write(riff('MAKE', [lst('STUP', chunks)]))
elif case == 'bad-avif-length':
    chunks = [ck('STNF', header()), ck('SPLT', split('A', 90)), ck('AVIF', avif(0, b'QQ', dlen=0x7fffffff)),
              ck('SPLT', split('B', 91))]
    open(out, 'wb').write(riff('MAKE', [lst('STUP', chunks)]))
elif case == 'bad-avif-header':
    chunks = [ck('STNF', header()), ck('SPLT', split('A', 90)), ck('AVIF', avif(0, b'QQ', hsize=4000, pad=False)),
              ck('SPLT', split('B', 91))]
    open(out, 'wb').write(riff('MAKE', [lst('STUP', chunks)]))
elif case == 'short-split':
    chunks = [ck('STNF', header()), ck('SPLT', split('Short', 90, size=300)), ck('SPLT', split('Next', 91))]
    open(out, 'wb').write(riff('MAKE', [lst('STUP', chunks)]))
elif case == 'stfi-fill':
    t = bytearray(split('Named', 90)); text(t, 304, 'C:\\Loops\\by-path.wav')
    av = bytearray(1600); av[0:4] = b'EFFX'; av[1512:1516] = b'OVER'
    wav = bytearray(84); put(wav, 44, 'i', 4242)
    chunks = [ck('STNF', header()), ck('STFI', song_file('Empty Song 2', 'C:\\A\\Night Set.mak', '')),
              ck('SPLT', bytes(t)), ck('AVII', bytes(av)), ck('WAVI', bytes(wav)),
              ck('SPLT', split('Visual', 91)[:304] + b'Audio Visualisation')]
    open(out, 'wb').write(riff('MAKE', [lst('STUP', chunks)]))
elif case == 'short-trck':
    chunks = [ck('STNF', header()), ck('MTRK', struct.pack('<8i', 9, 1, 2, 3, 4, 5, 6, 7)),
              ck('TRCK', trck(50)[:30])]
    open(out, 'wb').write(riff('MAKE', [lst('STUP', chunks)]))
elif case == 'relative':
    chunks = [ck('STNF', header())]
    for i, path in enumerate(['Loops\\kick.wav', '.\\a\\..\\snare.wav', '..\\..\\Windows\\win.ini',
                              'C:\\Abs\\x.wav', '\\Rooted\\y.wav', 'a/../../up.wav']):
        fm = bytearray(1328); text(fm, 260, path); text(fm, 1008, path); put(fm, 1320, 'q', 100 + i)
        chunks += [ck('SPLT', split('T%d' % i, 90)), ck('FMFI', bytes(fm))]
    open(out, 'wb').write(riff('MAKE', [lst('STUP', chunks)]))
elif case == 'wave':
    open(out, 'wb').write(riff('WAVE', [ck('fmt ', b'\0' * 16)]))
elif case == 'text':
    open(out, 'wb').write(b'this is not a RIFF file at all\n')
)PY";

// Takes our file apart with struct: the chunk ids in order with sizes, and
// the values the test names.
const char kReader[] = R"PY(
import struct, sys
data = open(sys.argv[1], 'rb').read()
assert data[0:4] == b'RIFF' and data[8:12] == b'MAKE', 'form'
assert struct.unpack_from('<I', data, 4)[0] == len(data) - 8, 'riff size'
assert data[12:16] == b'LIST' and data[20:24] == b'STUP', 'list'
end = 20 + struct.unpack_from('<I', data, 16)[0] - 4 + 4
pos, chunks = 24, []
while pos < 8 + len(data[8:]) and pos < 20 + struct.unpack_from('<I', data, 16)[0]:
    cid = data[pos:pos + 4].decode(); size = struct.unpack_from('<I', data, pos + 4)[0]
    chunks.append((cid, size, data[pos + 8:pos + 8 + size])); pos += 8 + size + (size & 1)
order = ''.join(c[0][0] for c in chunks)
print('count', len(chunks))
print('sizes', ' '.join('%s=%d' % (c[0], c[1]) for c in chunks[:4]))
hdr = chunks[0][2]
print('tempo', struct.unpack_from('<d', hdr, 40)[0], 'flags', struct.unpack_from('<i', hdr, 24)[0] & 0x81)
print('marks', struct.unpack_from('<ii', hdr, 52))
splits = [c for c in chunks if c[0] == 'SPLT']
files = [c for c in chunks if c[0] == 'FMFI']
print('splits', len(splits), set(c[1] for c in splits), 'files', len(files), set(c[1] for c in files))
t3 = splits[3][2]
print('track3', t3[184:t3.index(b'\0', 184)].decode(), struct.unpack_from('<i', t3, 580)[0])
f3 = files[0][2]
print('file3', f3[260:f3.index(b'\0', 260)].decode('latin-1'), struct.unpack_from('<q', f3, 1320)[0])
print('events', chunks[3][1], struct.unpack_from('<III', chunks[3][2], 12))
mt = [c for c in chunks if c[0] == 'MTRK']
print('mtrk', len(mt), struct.unpack_from('<4i', mt[2][2], 0))
av = [c for c in chunks if c[0] == 'AVIF']
print('avif', len(av), struct.unpack_from('<5i', av[0][2], 0), av[0][2][20:])
print('last', chunks[-1][0], pos == len(data))
)PY";

// Gives each test a fresh deck 0 and a message list that starts empty. The usual path is MakeFile,
// which has python write a file for a named case, then Load, which reads it into deck_, then
// checks on c_, the deck's content.
class ArrangementFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Messages().clear();
    arrangement::SetMessageHandler(&TakeMessage);
    deck_ = std::make_unique<CJorvoSetup>();
    deck_->Init(0, 2);
    // GetContent hands out a reference that the caller gives back: TearDown calls Release on it,
    // and does so before the deck itself is destroyed.
    c_ = deck_->GetContent();
  }
  void TearDown() override {
    if (c_ != nullptr) c_->Release();
    deck_.reset();
    arrangement::SetMessageHandler(nullptr);
  }
  static std::string MakeFile(const std::string& which) {
    const std::string path = Root("arr-" + which + ".mak");
    // The case name picks the branch of the script and also names the file, so "full" gives
    // arr-full.mak and the cases do not overwrite one another.
    const auto r = RunTool({"python3", "-c", kWriter, which, path});
    // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and do not compile
    // in a function that returns a string. On failure the script's error text is shown and the
    // load that follows fails as well.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return path;
  }
  // Takes a host path and turns it into the Windows form that the loader expects. The default
  // range 0 to 23 covers the 24 tracks of a deck; a narrower range is used to test partial
  // reading.
  bool Load(const std::string& hostPath, int first = 0, int last = 23) {
    CFileInfo file;
    file.SetPathText(sonvera::win32::HostToMappedPath(hostPath).c_str());
    return deck_->LoadArrangement(file, first, last);
  }
  std::string TrackName(int n) const { return c_->GetTrackName(n); }
  std::unique_ptr<CJorvoSetup> deck_;
  CSetupInfo* c_ = nullptr;
};

// Checks the largest of the script's layouts value by value. Since python and not our writer made
// the file, a mistake shared by our writer and reader cannot hide here.
TEST_F(ArrangementFileTest, ReadsWhatAPythonLayoutHolds) {
  ASSERT_TRUE(Load(MakeFile("full")));
  EXPECT_EQ(c_->Get<int32_t>(CSetupInfo::kLoaded), 1);
  EXPECT_DOUBLE_EQ(c_->GetBaseTempo(), 100.0);
  EXPECT_DOUBLE_EQ(c_->GetSong()->GetTempo(), 100.0);
  // 2,000 ms of the header (the song file record has none) in samples.
  EXPECT_EQ(c_->GetLength(), 88200);
  // 2,000 ms at 44,100 samples a second are 88,200 samples, and the song must hold the same length
  // as the content.
  EXPECT_EQ(c_->GetSong()->GetLength(), 88200);
  // The script leaves the field at 844 of the song file record at 0, so the 2,000 found here was
  // filled in from the header.
  EXPECT_EQ(c_->Get<uint32_t>(CSetupInfo::kSongFile + 844), 2000u);
  // The end mark lies beyond the length and is cut to it.
  CFileInfo own;
  // The script sets the marks to 4,410 and 999,999. The first lies inside the 88,200 samples and
  // comes back unchanged.
  c_->GetFileInfo(own);
  EXPECT_EQ(CStreamInfo::TimeToSamples(own.GetStart()), 4410);
  EXPECT_EQ(CStreamInfo::TimeToSamples(own.GetEnd()), 88200);
  // "Empty Song 1" becomes the file name of the display path.
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(c_->GetTitle())), L"Party Mix");
  // Song header and events.
  EXPECT_EQ(c_->GetSong()->GetEventCount(), 3u);
  // The script stores 480 as a 16-bit value at offset 28 of the song header chunk.
  EXPECT_EQ(c_->GetSong()->GetTicksPerQuarter(), 480);
  uint32_t ev[3];
  // An event is three 32-bit values, 12 bytes, so offset 24 is the third event. The script wrote
  // it as (2, 0x92, 64).
  std::memcpy(ev, c_->GetSong()->GetEventBuffer() + 24, sizeof ev);
  EXPECT_EQ(ev[0], 2u);
  EXPECT_EQ(ev[1], 0x92u);
  // Tracks: names, the integer tempo as the float track tempo, the deck.
  EXPECT_EQ(TrackName(0), "Drums");
  // A track's number is the position of its SPLT chunk. A JUNK chunk of 3 bytes and its pad byte
  // stand before the first one, so right names also show that unknown chunks are skipped and odd
  // sizes are padded.
  EXPECT_EQ(TrackName(1), "Keys");
  EXPECT_EQ(TrackName(2), "Bass");
  // The file has three splits, so track 3 keeps the name that a reset track gets.
  EXPECT_EQ(TrackName(3), "Sample 4");
  // The script writes the integer 128 at offset 580 of the split and leaves the float tempo at
  // zero; the reader has to derive the float from the integer.
  EXPECT_FLOAT_EQ(c_->GetTrack<float>(2, CSetupInfo::tTempo), 128.0f);
  EXPECT_EQ(c_->GetTrack<int32_t>(2, CSetupInfo::tDeckIndex), 0);
  // The file record with only the old 32-bit length takes it.
  CFileInfo bass;
  // A file record belongs to the split before it. FMFI follows the third split, so track 2 has a
  // file and track 0, checked below, has none.
  ASSERT_TRUE(c_->GetSlotFileInfo(2, bass));
  EXPECT_EQ(bass.GetName(), OvOSAL::OvString(L"Bass"));
  // The script writes 12,345 at offset 1268 and leaves both 64-bit lengths, at 1312 and 1320, at
  // zero. Both must be filled from the old field.
  EXPECT_EQ(c_->GetTrack<int64_t>(2, CSetupInfo::tFileRecord + 1320), 12345);
  EXPECT_EQ(c_->GetTrack<int64_t>(2, CSetupInfo::tFileRecord + 1312), 12345);
  EXPECT_FALSE(c_->HasSlotFile(0));
  // The video effect parameters of track 2: four header values and data.
  const std::vector<uint8_t>& p = c_->VideoParams(2);
  // Four 32-bit values take 16 bytes and "ABCDEF" 6, together 22. In the file the header has five
  // values (20, 7, 2, 9, 6), the last being the length of the data.
  ASSERT_EQ(p.size(), 22u);
  int32_t h[4];
  std::memcpy(h, p.data(), 16);
  EXPECT_EQ(h[1], 7);
  EXPECT_EQ(h[2], 2);
  EXPECT_EQ(std::string(p.begin() + 16, p.end()), "ABCDEF");
  // Nine old MIDI track entries mapped; the tenth is skipped (it would
  // land on the deck fields after the table).
  for (int i = 0; i < 9; ++i) {
    // An entry of the table is 32 bytes, eight 32-bit values, while the old entries in the file
    // are 76 bytes with other offsets. For i = 2 the fields become 2, 20, 21, the kept 0x4000,
    // 10.0, 23, 5.0 and 25.
    const int at = CSetupInfo::kMidiTable + i * 32;
    EXPECT_EQ(c_->Get<int32_t>(at), i);
    EXPECT_EQ(c_->Get<int32_t>(at + 4), 10 * i);
    EXPECT_EQ(c_->Get<int32_t>(at + 8), 10 * i + 1);
    EXPECT_EQ(c_->Get<int32_t>(at + 12), 0x4000) << "kept";
    EXPECT_FLOAT_EQ(c_->Get<float>(at + 16), 10 * i / 2.0f);
    EXPECT_EQ(c_->Get<int32_t>(at + 20), 10 * i + 3);
    EXPECT_FLOAT_EQ(c_->Get<float>(at + 24), 10 * i / 4.0f);
    EXPECT_EQ(c_->Get<int32_t>(at + 28), 10 * i + 5);
  }
  // Still the number given to Init, so the tenth entry has not overwritten it.
  EXPECT_EQ(c_->GetDeckIndex(), 0);
  // Loading fills the content but must not count as an edit by the user.
  EXPECT_FALSE(deck_->IsChanged());
  EXPECT_TRUE(Messages().empty());
}

// The file holds a STUP list with two splits, an INFO list with a split of its own, and a second
// STUP list with one split.
TEST_F(ArrangementFileTest, ListsStartFromResetTracksAndForeignListsAreSkipped) {
  ASSERT_TRUE(Load(MakeFile("two-lists")));
  // The numbering restarts with the second list, so its single split lands on track 0 and not
  // after the two of the first list.
  EXPECT_EQ(TrackName(0), "Again");
  // The first list had put "Second" here. The reset at the start of the next list brings the
  // default name back.
  EXPECT_EQ(TrackName(1), "Sample 2");
  EXPECT_EQ(TrackName(2), "Sample 3");
}

TEST_F(ArrangementFileTest, ARangeReadsOnlyItsTracksAndSplitsOutsideStillCount) {
  // The file holds the splits Zero, One, Two and Three, with file records after Zero and One;
  // tracks 1 and 2 are asked for.
  ASSERT_TRUE(Load(MakeFile("range"), 1, 2));
  EXPECT_EQ(TrackName(0), "Sample 1");
  EXPECT_FALSE(c_->HasSlotFile(0)) << "the file record after a split outside the range";
  // "Zero" is passed over but still takes number 0. Without that count, "One" would be taken for
  // track 0 and the names would shift by one.
  EXPECT_EQ(TrackName(1), "One");
  EXPECT_TRUE(c_->HasSlotFile(1));
  EXPECT_EQ(TrackName(2), "Two");
  // "Three" is number 3, beyond the last track asked for, so the default name stays.
  EXPECT_EQ(TrackName(3), "Sample 4");
}

TEST_F(ArrangementFileTest, OlderFilesTakeTempoAndKeyShiftFromTrackZero) {
  ASSERT_TRUE(Load(MakeFile("old-tempo")));
  // The script's header has flags 0 and a tempo of 100, and its split has 80 at offset 580 and 96
  // at 584. The 96 wins over both and also sets the current tempo and the song's tempo.
  EXPECT_DOUBLE_EQ(c_->GetBaseTempo(), 96.0);
  EXPECT_DOUBLE_EQ(c_->GetCurrentTempo(), 96.0);
  // Stored in the split as the integer -3 at offset 588 and held in the content as a double.
  EXPECT_DOUBLE_EQ(c_->Get<double>(CSetupInfo::kKeyShift), -3.0);
  EXPECT_DOUBLE_EQ(c_->GetSong()->GetTempo(), 96.0);
}

TEST_F(ArrangementFileTest, VideoParametersOfAnotherSplitAreReportedAndDropped) {
  // The AVIF chunk follows the first split, track 0, but its header names split 5. This is
  // reported and does not fail the load.
  ASSERT_TRUE(Load(MakeFile("wrong-split")));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find(L"SplitNum in Split doesn't correspond"), std::wstring::npos);
  EXPECT_TRUE(c_->VideoParams(0).empty());
  EXPECT_EQ(TrackName(1), "B") << "reading goes on after the report";
}

// One file claims 0x7fffffff bytes of video data where 2 are present, the other a header of 4,000
// bytes in a chunk of 22. Neither size may be followed past the end of the chunk.
TEST_F(ArrangementFileTest, DamagedChunksEndTheirListWithoutHarm) {
  struct Case {
    const char* file;
    const char* second;  // the track after the damage
  } cases[] = {{"bad-avif-length", "Sample 2"}, {"bad-avif-header", "Sample 2"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    // The load still succeeds: what came before the damage is kept.
    ASSERT_TRUE(Load(MakeFile(k.file)));
    EXPECT_TRUE(c_->VideoParams(0).empty());
    // Both files hold a split "B" after the damaged chunk. The default name shows that reading of
    // the list stopped there, unlike after a wrong split number, where it goes on.
    EXPECT_EQ(TrackName(1), k.second);
  }
}

TEST_F(ArrangementFileTest, AShorterSplitIsReadAsFarAsItGoes) {
  ASSERT_TRUE(Load(MakeFile("short-split")));
  // The chunk is cut to 300 of the 644 bytes. The name at offset 184 is inside it, whereas the
  // type at offset 568 is not and so must not come out as audio.
  EXPECT_EQ(TrackName(0), "Short");
  EXPECT_NE(c_->GetTrack<int32_t>(0, CSetupInfo::tType), CSetupInfo::eTypeAudio) << "beyond the chunk";
  // The next chunk is found by the size stored in the file. Stepping on by the full 644 bytes
  // would miss this split.
  EXPECT_EQ(TrackName(1), "Next");
}

TEST_F(ArrangementFileTest, SongRecordGapsTrackPathsAndEffectRecordsAreFilled) {
  ASSERT_TRUE(Load(MakeFile("stfi-fill")));
  // The empty display path comes from the path; the empty song's title
  // from its file name.
  EXPECT_STREQ(reinterpret_cast<const char*>(c_->Record() + CSetupInfo::kSongFile + 1008), "C:\\A\\Night Set.mak");
  // The stored title is "Empty Song 2". It gives way to the file name without folder and
  // extension.
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(c_->GetTitle())), L"Night Set");
  // A used track that names its file only by its track path gets a file
  // of that path; the visualisation track does not.
  CFileInfo file;
  // No FMFI chunk follows this split. The path comes from offset 304 of the split itself, where
  // the script put C:\Loops\by-path.wav.
  ASSERT_TRUE(c_->GetSlotFileInfo(0, file));
  EXPECT_EQ(OvOSAL::OvString(static_cast<const wchar_t*>(file.GetPath())), OvOSAL::OvString(L"C:\\Loops\\by-path.wav"));
  EXPECT_EQ(TrackName(1), "Visual");
  // This split has the text "Audio Visualisation" at offset 304, where the other one has its path,
  // and it must not be turned into a file.
  EXPECT_FALSE(c_->HasSlotFile(1));
  // The effect record takes its 1,512 bytes and no more: the audio part
  // after it is the WAVI chunk's.
  EXPECT_EQ(std::memcmp(c_->Record() + CSetupInfo::TrackOffset(0, arrangement::kTrackEffectRecord), "EFFX", 4), 0);
  // The script stores 4,242 at offset 44 of the WAVI chunk, so the chunk's offsets carry over
  // unchanged into the track's audio part.
  EXPECT_EQ(c_->GetTrack<int32_t>(0, arrangement::kTrackAudioPart + 44), 4242);
  EXPECT_NE(std::memcmp(c_->Record() + CSetupInfo::TrackOffset(0, arrangement::kTrackAudioPart), "OVER", 4), 0);
}

// The files an arrangement names come from outside: a relative path is
// its own folder's, with its "." and ".." steps taken, and one that climbs
// out of that folder names no file; paths with a drive or a root stay.
TEST_F(ArrangementFileTest, RelativeTrackPathsStayInsideTheArrangementsFolder) {
  // In a/b/../c.wav the ".." takes back b, and forward slashes come out as backslashes. In
  // a\..\..\x.wav the first ".." takes back a and the second leaves the folder, so it is refused.
  // A bare "." would name the folder itself and is refused too, while an empty path is accepted
  // and stays empty.
  const struct {
    const wchar_t* path;
    bool ok;
    const wchar_t* resolved;
  } cases[] = {
      {L"Loops\\kick.wav", true, L"D:\\Sets\\Loops\\kick.wav"},
      {L".\\a\\..\\snare.wav", true, L"D:\\Sets\\snare.wav"},
      {L"a/b/../c.wav", true, L"D:\\Sets\\a\\c.wav"},
      {L"..\\x.wav", false, L""},
      {L"a\\..\\..\\x.wav", false, L""},
      {L"..", false, L""},
      {L".", false, L""},
      {L"C:\\Abs\\x.wav", true, L"C:\\Abs\\x.wav"},
      {L"\\Rooted\\y.wav", true, L"\\Rooted\\y.wav"},
      {L"", true, L""},
  };
  for (const auto& k : cases) {
    // Starts with a leftover value, so a refused path has to clear the result and not merely leave
    // it alone.
    std::wstring out = L"stale";
    EXPECT_EQ(arrangement::ResolveTrackPath(L"D:\\Sets\\", k.path, out), k.ok) << k.path;
    EXPECT_EQ(out, k.resolved) << k.path;
  }

  const std::string host = MakeFile("relative");
  ASSERT_TRUE(Load(host));
  const std::wstring mapped = sonvera::win32::HostToMappedPath(host);
  // The folder is cut from the mapped path of the file just written, so the expected paths hold
  // wherever the test root lies.
  const std::wstring folder = mapped.substr(0, mapped.find_last_of(L"\\/"));
  // Reads the path back from the loaded track, so these checks cover the loader's use of the
  // resolver and not the resolver alone.
  auto slot = [&](int n) { return std::wstring(static_cast<const wchar_t*>(c_->GetSlotPath(n))); };
  EXPECT_EQ(slot(0), folder + L"\\Loops\\kick.wav");
  // Stored as .\a\..\snare.wav; the "." and the pair "a", ".." drop out.
  EXPECT_EQ(slot(1), folder + L"\\snare.wav");
  EXPECT_FALSE(c_->HasSlotFile(2)) << "a path out of the folder";
  EXPECT_EQ(slot(3), L"C:\\Abs\\x.wav");
  EXPECT_EQ(slot(4), L"\\Rooted\\y.wav");
  // Stored as a/../../up.wav, which starts inside the folder and still climbs out, so looking at
  // the first step alone would not catch it.
  EXPECT_FALSE(c_->HasSlotFile(5));
  // The tracks themselves are read as the file holds them.
  EXPECT_EQ(TrackName(2), "T2");
  EXPECT_EQ(TrackName(5), "T5");
}

TEST_F(ArrangementFileTest, MidiTrackEntriesAsStoredAndFromShortOldEntries) {
  ASSERT_TRUE(Load(MakeFile("short-trck")));
  // The MTRK and TRCK chunks share one count: the MTRK chunk fills the first entry and the TRCK
  // chunk after it the second, 32 bytes on.
  const int first = CSetupInfo::kMidiTable, second = CSetupInfo::kMidiTable + 32;
  // MTRK has the layout of the table, so its eight values 9, 1, 2 to 7 are taken over without
  // mapping, even the first one, which is not the entry's index.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(c_->Get<int32_t>(first + 4 * i), i == 0 ? 9 : i) << "as stored";
  // The old entry is the second one: its index, payload 28 (two bytes of
  // it there), and zeros for what the payload lacks; entry 12 is kept.
  EXPECT_EQ(c_->Get<int32_t>(second), 1);
  // The payload ends at byte 30, which leaves the low two bytes of the little-endian 50. They are
  // enough for the value, as the upper two are zero.
  EXPECT_EQ(c_->Get<int32_t>(second + 4), 50);
  EXPECT_EQ(c_->Get<int32_t>(second + 8), 0);
  EXPECT_EQ(c_->Get<int32_t>(second + 12), 0x4000);
  EXPECT_EQ(c_->Get<int32_t>(second + 28), 0);
}

TEST_F(ArrangementFileTest, OtherFormsAndMissingFilesAreRefused) {
  for (const char* which : {"wave", "text"}) {
    SCOPED_TRACE(which);
    // Both cases run in one test, and the count of one message is meant for each of them.
    Messages().clear();
    // Cleared by hand before the attempt, so that a refused file which still set the mark would
    // show in the check at the end of the loop.
    c_->Put<int32_t>(CSetupInfo::kLoaded, 0);
    EXPECT_FALSE(Load(MakeFile(which)));
    ASSERT_EQ(Messages().size(), 1u);
    // rfind with start 0 can match at the very beginning alone, which makes this a test for the
    // prefix.
    EXPECT_EQ(Messages()[0].rfind(L"MIOERROR:", 0), 0u) << Messages()[0];
    EXPECT_EQ(c_->Get<int32_t>(CSetupInfo::kLoaded), 0);
  }
  EXPECT_FALSE(Load(Root("no-such-arrangement.mak")));
}

TEST_F(ArrangementFileTest, TheInstalledFileCheckFindsAMovedArrangementOrRefusesIt) {
  // The file-system manager's check as the program installs it: it knows
  // where the arrangement went, or the user cancelled its window.
  struct MovedCheck final : media_detail::COrvelFM {
    bool ChecksFilesBeforePlay() const override { return true; }
    int CheckFileBeforePlay(CFileInfo* record, bool, bool, const wchar_t*) override {
      ++calls;
      // The found path is written into the caller's record, which is how the loader learns where
      // to read. For the other answer the record is left as it was.
      if (answer == ePlayUsable) record->SetPathText(found.c_str());
      return answer;
    }
    std::wstring found;
    int answer = ePlayUsable;
    int calls = 0;
  } check;
  // A complete arrangement at another place than the path that is loaded below; no file named
  // moved-away.mak is written by this test.
  check.found = sonvera::win32::HostToMappedPath(MakeFile("full"));
  // The instance is a local object, so it has to be taken out again before the test returns. The
  // checks in between are EXPECTs, which do not leave the function early.
  media_detail::COrvelFM::SetInstance(&check);
  EXPECT_TRUE(Load(Root("moved-away.mak")));
  // The path asked for has no file, so this mark can come only from the arrangement that the check
  // pointed to.
  EXPECT_EQ(c_->Get<int32_t>(CSetupInfo::kLoaded), 1);
  // Cleared again, or the mark of the first load would stay and the check after the cancelled one
  // would say nothing.
  c_->Put<int32_t>(CSetupInfo::kLoaded, 0);
  check.answer = media_detail::COrvelFM::ePlayCancelled;
  EXPECT_FALSE(Load(Root("moved-away.mak")));
  EXPECT_EQ(c_->Get<int32_t>(CSetupInfo::kLoaded), 0);
  // One call per load: the loader neither skips the check nor repeats it after an answer.
  EXPECT_EQ(check.calls, 2);
  media_detail::COrvelFM::SetInstance(nullptr);
}

// Adds the content for the tests of our own writer. Fill prepares a second deck, a test writes it
// with WriteFile, and the file is then read by Load, taken apart by python or cut short.
class ArrangementRoundTripTest : public ArrangementFileTest {
 protected:
  // An arrangement on deck 1 worth writing: tempo, marks, song events,
  // tracks with files and video parameters, the MIDI table.
  void Fill(CJorvoSetup& deck, CSetupInfo& c) {
    // Deck 1, while the fixture reads into deck 0. The difference lets the round trip show that
    // the deck number comes from the reading deck and not from the file.
    deck.Init(1, 2);
    c.Put<double>(CSetupInfo::kBaseTempo, 132.5);
    c.Put<double>(CSetupInfo::kCurrentTempo, 132.5);
    // Lengths and marks in multiples of 441 samples: the own file keeps
    // them in 100-ns units, exact only there.
    c.Put<int32_t>(52, 882);
    // 882 is 2 times 441 and 88,200 is 200 times 441. At 44,100 samples a second 441 samples last
    // 10 ms, which is exactly 100,000 units of 100 ns.
    c.Put<int32_t>(56, 88200);
    CFileInfo song;
    song.SetPathText(L"C:\\Sets\\Friday.mak");
    song.SetName(L"Friday");
    song.ExportRecord(c.Record() + CSetupInfo::kSongFile);
    CFileInfo::SetExchangeRecordLength(c.Record() + CSetupInfo::kSongFile, 123480);
    CMidiSong* s = c.GetSong();
    s->SetEventCount(4);
    for (uint32_t i = 0; i < 4; ++i) {
      // Three different values per event, for example (96, 0x91, 99) for i = 1, so swapped fields
      // or shifted events would be noticed.
      const uint32_t ev[3] = {i * 96, 0x90u + i, 100u - i};
      std::memcpy(s->GetEventBuffer() + i * 12, ev, 12);
    }
    for (int n : {3, 20}) {
      c.PutTrack<int32_t>(n, CSetupInfo::tUsed, 1);
      c.PutTrack<int32_t>(n, CSetupInfo::tType, CSetupInfo::eTypeAudio);
      c.PutTrack<int32_t>(n, 580, 140 + n);
      // The integer tempo of track 3 is 143 and the float 143.25. The quarter survives only if the
      // reader prefers a stored float to the integer beside it.
      c.PutTrack<float>(n, CSetupInfo::tTempo, float(140 + n) + 0.25f);
      std::strcpy(reinterpret_cast<char*>(c.Record() + CSetupInfo::TrackOffset(n, CSetupInfo::tName)),
                  n == 3 ? "Loop" : "Song");
      CFileInfo f;
      f.SetPathText(n == 3 ? L"C:\\Loops\\loop.wav" : L"C:\\Songs\\song.wav");
      f.SetName(n == 3 ? L"loop" : L"song");
      // 4 seconds, 176,400 samples, for track 3 and 21 seconds for track 20, so the two file
      // records cannot be mistaken for each other.
      f.SetStreamLength(CStreamInfo::SamplesToTime(44100 * (n + 1)));
      c.SetSlotFileInfo(n, f);
    }
    // Little-endian values 1, 2, 16 and 4, then the data "vid". The third is the split number and
    // has to equal the track, here 16, since the reader drops parameters whose number differs.
    c.VideoParams(16) = {1, 0, 0, 0, 2, 0, 0, 0, 16, 0, 0, 0, 4, 0, 0, 0, 'v', 'i', 'd'};
    // Second field of the third table entry; it returns as 555 in both the round trip and the
    // python listing.
    c.Put<int32_t>(CSetupInfo::kMidiTable + 2 * 32 + 4, 555);
  }
};

TEST_F(ArrangementRoundTripTest, WrittenArrangementsReadBackWhole) {
  CJorvoSetup writer;
  CSetupInfo* w = writer.GetContent();
  Fill(writer, *w);
  const std::string path = Root("roundtrip.mak");
  ASSERT_TRUE(arrangement::WriteFile(sonvera::win32::HostToMappedPath(path).c_str(), *w));
  // The writer's content is given back before the reading starts; from here on the file is the
  // sole source of the values.
  w->Release();

  ASSERT_TRUE(Load(path));
  EXPECT_DOUBLE_EQ(c_->GetBaseTempo(), 132.5);
  EXPECT_EQ(c_->GetLength(), 123480) << "the exact length, not one through milliseconds";
  CFileInfo own;
  c_->GetFileInfo(own);
  EXPECT_EQ(own.GetName(), OvOSAL::OvString(L"Friday"));
  EXPECT_EQ(CStreamInfo::TimeToSamples(own.GetStart()), 882);
  EXPECT_EQ(CStreamInfo::TimeToSamples(own.GetEnd()), 88200);
  ASSERT_EQ(c_->GetSong()->GetEventCount(), 4u);
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t ev[3];
    std::memcpy(ev, c_->GetSong()->GetEventBuffer() + i * 12, 12);
    EXPECT_EQ(ev[0], i * 96);
    EXPECT_EQ(ev[1], 0x90u + i);
    EXPECT_EQ(ev[2], 100u - i);
  }
  for (int n : {3, 20}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(TrackName(n), n == 3 ? "Loop" : "Song");
    // 143.25 and 160.25, with the fraction that the integer tempo in the same record lacks.
    EXPECT_FLOAT_EQ(c_->GetTrack<float>(n, CSetupInfo::tTempo), float(140 + n) + 0.25f);
    EXPECT_EQ(c_->GetTrack<int32_t>(n, CSetupInfo::tDeckIndex), 0) << "the reading deck";
    CFileInfo f;
    ASSERT_TRUE(c_->GetSlotFileInfo(n, f));
    EXPECT_EQ(OvOSAL::OvString(static_cast<const wchar_t*>(f.GetPath())),
              OvOSAL::OvString(n == 3 ? L"C:\\Loops\\loop.wav" : L"C:\\Songs\\song.wav"));
    EXPECT_EQ(f.GetStreamLengthSamples(), 44100 * (n + 1));
  }
  // Track 4 was left alone by Fill, so it must come back with its default name and, as checked
  // next, without a file.
  EXPECT_EQ(TrackName(4), "Sample 5");
  EXPECT_FALSE(c_->HasSlotFile(4));
  const std::vector<uint8_t>& p = c_->VideoParams(16);
  // 16 bytes of header values and the 3 bytes of "vid".
  ASSERT_EQ(p.size(), 19u);
  EXPECT_EQ(p[8], 16) << "the split number is the track's";
  EXPECT_EQ(std::string(p.begin() + 16, p.end()), "vid");
  EXPECT_EQ(c_->Get<int32_t>(CSetupInfo::kMidiTable + 2 * 32 + 4), 555);
}

TEST_F(ArrangementRoundTripTest, PythonReadsTheByteLayout) {
  CJorvoSetup writer;
  CSetupInfo* w = writer.GetContent();
  Fill(writer, *w);
  const std::string path = Root("layout.mak");
  ASSERT_TRUE(arrangement::WriteFile(sonvera::win32::HostToMappedPath(path).c_str(), *w));
  w->Release();
  // The script asserts the form, the RIFF size and the list itself. If one of these is wrong it
  // exits with an error, and the next check shows its text.
  const auto r = RunTool({"python3", "-c", kReader, path});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The lines name 40 of the 64 chunks: 4 at the start, 24 splits, 2 files, 1 AVIF and 9 MTRK. 129
  // is 0x81, both flag bits that the script masks. 48 bytes are 4 events, of which the second is
  // shown. The AVIF header starts with its own size, 20, in place of the 1 set by Fill, and ends
  // with the data length 3. The final True says that the chunk sizes, padding included, add up to
  // the file's length.
  EXPECT_EQ(r.out,
            "count 64\n"
            "sizes STNF=64 STFI=1328 MKSG=32 MKBU=48\n"
            "tempo 132.5 flags 129\n"
            "marks (882, 88200)\n"
            "splits 24 {644} files 2 {1328}\n"
            "track3 Loop 143\n"
            "file3 C:\\Loops\\loop.wav 176400\n"
            "events 48 (96, 145, 99)\n"
            "mtrk 9 (2, 555, 100, 16384)\n"
            "avif 1 (20, 2, 16, 4, 3) b'vid'\n"
            "last MTRK True\n");
}

TEST_F(ArrangementRoundTripTest, EveryCutOfAFileLoadsWithoutHarm) {
  CJorvoSetup writer;
  CSetupInfo* w = writer.GetContent();
  Fill(writer, *w);
  const std::string path = Root("whole.mak");
  ASSERT_TRUE(arrangement::WriteFile(sonvera::win32::HostToMappedPath(path).c_str(), *w));
  w->Release();
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Makes sure that the file is big enough for the cuts to mean something: the 24 splits alone
  // take more than 15,000 bytes.
  ASSERT_GT(bytes.size(), 20000u);
  const std::string text(bytes.begin(), bytes.end());
  // The length 5 keeps the closing zero in the search text, which a plain literal would lose. With
  // it, "Loops" in the file paths does not match and the track names are found.
  const size_t loop = text.find(std::string("Loop\0", 5)), song = text.find(std::string("Song\0", 5));
  ASSERT_NE(loop, std::string::npos);
  ASSERT_NE(song, std::string::npos);
  const std::string cut = Root("cut.mak");
  // Cuts at 0, 97, 194 and so on. A split has 644 bytes, no multiple of 97, so successive records
  // are cut at different places.
  for (size_t at = 0; at < bytes.size(); at += 97) {
    SCOPED_TRACE(at);
    // The stream is a temporary and closes at the end of the statement, so the bytes are on disk
    // before Load opens the file.
    std::ofstream(cut, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(at));
    Messages().clear();
    if (!Load(cut)) {
      // A cut may be refused, but then with exactly one message; the checks on the content are for
      // cuts that load.
      EXPECT_EQ(Messages().size(), 1u);
      continue;
    }
    // Nothing the file did not hold is taken: a track whose chunk lies
    // after the cut stays reset, one whose chunk came whole is read.
    EXPECT_LE(c_->GetSong()->GetEventCount(), 4u);
    // loop is where the name starts, so up to this cut not one of its characters is in the file.
    if (at <= loop) {
      EXPECT_EQ(TrackName(3), "Sample 4");
    } else if (at >= loop - 184 + 644) {
      // The name sits 184 bytes into a record of 644, so from loop + 460 on the whole record is
      // there. For cuts in between nothing is asserted, since the name may be there in part.
      EXPECT_EQ(TrackName(3), "Loop");
    }
    // Track 20 has the default name "AudioTrack" and not a numbered "Sample" one. Its record lies
    // further back in the file, so these two checks switch over at later cuts than those for track
    // 3.
    if (at <= song) { EXPECT_EQ(TrackName(20), "AudioTrack"); }
    if (at >= song - 184 + 644) { EXPECT_EQ(TrackName(20), "Song"); }
    // No cut, wherever it falls, may let table data run over into the deck number.
    EXPECT_EQ(c_->GetDeckIndex(), 0);
  }
}

}  // namespace
