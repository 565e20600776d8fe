/*
 * Drives the conversion manager with real encoders and judges the results by outside tools such as
 * ffprobe, sox, flac and mutagen. The source files are made once for the suite, while each test
 * gets a fresh output folder and manager. The tests convert single files, arrays and playlists,
 * either at once or through a job sink, and check names, length, tags, covers and messages.
 * Failure and cancel cases also check what must not be left behind. Handlers, loaders, tag editors
 * and defaults are process-wide, so a test that sets one puts it back.
 */
#include "conversion/ConversionManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/SettingsEncoding.h"
#include "conversion/AACEncoder.h"
#include "conversion/ConversionInfo.h"
#include "conversion/EncFileInfo.h"
#include "conversion/Encoders.h"
#include "conversion/LameMP3Encoder.h"
#include "conversion/WriteBackEditors.h"
#include "conversion/tests/ConversionTestUtil.h"
#include "conversion/tests/FakePlaylist.h"
#include "foundation/MsgQueue.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/OvID3v2Core.h"
#include "media/PlaylistSource.h"
#include "media/ProgressDialogHost.h"
#include "media/TagRecord.h"
#include "media/WriteContentInfo.h"
#include "media/detail/OrvelFM.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/PathMapping.h"

using namespace convtest;
using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

// Each character is cut to one byte, which keeps ASCII text intact and is enough for the names
// compared here. Null gives an empty string.
std::string Narrow(const wchar_t* w) {
  std::string out;
  for (; w != nullptr && *w != 0; ++w) out += static_cast<char>(*w);
  return out;
}

std::string HostOf(const OvString& winPath) {
  std::string host;
  sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(winPath), sonvera::win32::MapPurpose::Existing, host);
  return host;
}

// The output options leave the bare value, without key or section lines, and the loop drops the
// line ends. A tag the file does not have gives an empty string.
std::string Probe(const std::string& path, const std::string& entry) {
  ToolResult r = RunTool({"ffprobe", "-v", "error", "-show_entries", entry, "-of", "default=nw=1:nk=1", path});
  std::string out = r.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::wstring WinPathOfProgram(const std::string& name) {
  return sonvera::win32::HostToMappedPath(std::string(CONVERSION_PROGRAM_DIR) + "/" + name);
}

// This is the length ffprobe reports for the container, which can be an estimate. Output that is
// not a number gives 0.
double Duration(const std::string& path) { return std::atof(Probe(path, "format=duration").c_str()); }

// Messages shown by the manager, instead of boxes.
std::vector<std::wstring> g_messages;
// What the next messages are answered with. SetUp puts it back to yes, so a test need only change
// it for its own question.
int g_answer = IDYES;
int RecordMessage(const wchar_t* text, UINT) {
  g_messages.push_back(text != nullptr ? text : L"");
  return g_answer;
}

// A progress sink that cancels after `allowed` questions.
class CancellingSink : public CProgressMessageUI {
 public:
  explicit CancellingSink(int allowed) : CProgressMessageUI(nullptr), allowed_(allowed) {}
  // The counter rises on each question, also after the refusal. With allowed_ at 1 the first
  // question finds 0 and gets yes, the second finds 1 and gets no.
  bool GoOn() override { return asked_++ < allowed_; }
  int asked_ = 0;

 private:
  int allowed_;
};

// Stands in for the queue dialog: a job goes to the real conversion queue, and the test follows
// its progress through the notices.
class QueueSink : public IConversionJobSink {
 public:
  bool AddJob(CConversionInfo* job, bool) override {
    int number = 0;
    // A result other than 0 means the job was not queued. It is passed on as false, and no number
    // is stored for it.
    if (conversion::QueueConversion(job, nullptr, &number, eNoticeQueue, &notices) != 0) return false;
    numbers.push_back(number);
    return true;
  }
  std::vector<int> numbers;
  OvOSAL::CMsgQueue notices{64, sizeof(ConversionQueueNotice)};
};

class ConversionManagerTest : public ::testing::Test {
 protected:
  // The suite setup only records in ok_ whether the sources could be made; SetUp then skips each
  // test if not.
  static void SetUpTestSuite() {
    if (!HaveTool("sox") || !HaveTool("ffprobe") || !HaveTool("lame")) return;
    dir_ = ScratchDir("convmanager");
    // one.wav lasts two seconds and has no tags; two.mp3 is made from the one-second tone and
    // carries title, artist and album. Later checks rely on these lengths and words.
    ok_ = MakeWav(dir_ + "/one.wav", 2.0) && MakeWav(dir_ + "/tone.wav", 1.0) &&
          RunTool({"lame", "--quiet", "-b", "128", "--tt", "Zweiter Titel", "--ta", "Kuenstler", "--tl", "Album",
                   dir_ + "/tone.wav", dir_ + "/two.mp3"})
                  .exitCode == 0;
  }
  void SetUp() override {
    if (!ok_) GTEST_SKIP() << "sox, lame and ffprobe are needed";
    conversion::RegisterEncoders();
    // MP3 tags are written through the program's ID3 tag library.
    static COvID3v2Core id3{WinPathOfProgram("OvID3v2.dll").c_str()};
    // The library object is a function-local static: it is built in the first SetUp and stays
    // until the program ends, so the pointers handed out here remain valid across tests.
    id3_ = &id3;
    CWriteContentInfo::SetId3Core(&id3);
    media_detail::COrvelFM::SetInstance(&fm_);
    CConversionManager::SetMessageHandler(&RecordMessage);
    g_messages.clear();
    g_answer = IDYES;
    out_ = ScratchDir("convmanager_out");
    // Made last, when encoders, file layer and message handler are in place. It is given up
    // through Release and not by delete.
    manager_ = new CConversionManager();
  }
  void TearDown() override {
    // ok_ is false exactly when SetUp skipped, before it set any of the hooks undone below.
    if (!ok_) return;
    manager_->Release();
    conversion::ShutdownConversion();
    CConversionManager::SetJobSink(nullptr);
    CConversionManager::SetOptionsDialog(nullptr);
    CConversionManager::SetMessageHandler(nullptr);
    media_detail::COrvelFM::SetInstance(nullptr);
    CWriteContentInfo::SetId3Core(nullptr);
    conversion::UnregisterEncoders();
  }
  CFileInfo* Record(const std::string& host) {
    auto* record = new CFileInfo();
    media_detail::COrvelFM::GetInstance().GetFileInfo(OvPath(WinPath(host).c_str()), *record, 0, 0);
    // A file the layer gives no path for still gets one here. Tests with undecodable content then
    // set the file type themselves.
    if (record->GetPath().IsEmpty()) record->SetPathText(WinPath(host).c_str());
    // The library's scan reads the tags; the plain file layer does not.
    if (record->GetFileType() == CFileInfo::eTypeMp3) ReadMp3Tags(record, id3_);
    return record;
  }
  // The type is written after the defaults, so it holds even where the defaults call leaves the
  // block alone. A bit rate of 0 keeps the default rate.
  EncoderSettings Settings(int type, int bitRate = 0) {
    EncoderSettings s{};
    CAudioEncoder::InitDefaultSettings(type, &s);
    s.type = type;
    if (bitRate != 0) CAudioEncoder::SetBitrate(bitRate, &s);
    return s;
  }
  // A direct-conversion template into the scratch output folder.
  void Direct(CEncFileInfo& templ) {
    templ.SetDestinationFolder(WinPath(out_).c_str());
    // Without a subfolder the results lie directly in out_, where the tests list and name them.
    templ.SetUseSubFolder(false);
    templ.SetBypassFx(true);
    templ.SetAutoLoudness(false);
  }
  std::vector<std::string> Leftovers() {
    std::vector<std::string> names;
    // A temporary file is known by its last four characters; a name that is just ".tmp" is not
    // counted.
    for (const std::string& name : ListDir(out_))
      if (name.size() > 4 && name.substr(name.size() - 4) == ".tmp") names.push_back(name);
    return names;
  }

  // Shared by the whole suite, as opposed to out_, which each test gets anew. Tests that change a
  // source therefore work on a copy or on a file of their own.
  static inline std::string dir_;
  static inline bool ok_ = false;
  std::string out_;
  media_detail::COrvelFM fm_;
  CConversionManager* manager_ = nullptr;
  COvID3v2Core* id3_ = nullptr;
};

struct TargetCase {
  int type;
  int bitRate;
  const char* extension;
  const char* codec;
  double tolerance;  // seconds: one frame of the format (LAME pads to whole frames)
};

TEST_F(ConversionManagerTest, SelectionConvertsToFlacAndMp3WithLengthAndTags) {
  // In seconds the tolerances are about 0.104 for FLAC, 0.052 for both MP3 encoders, 0.024 for AAC
  // and 0.049 for Windows Media.
  const TargetCase cases[] = {{eEncFlac, 0, ".flac", "flac", 1.0 / 44100 * 4608},
                              {eEncLame, 192000, ".mp3", "mp3", 1152.0 * 2 / 44100},
                              // The Fraunhofer kit: no Info frame, the encoder's delay and padding.
                              {eEncFraunhofer, 192000, ".mp3", "mp3", 1152.0 * 2 / 44100},
                              // The encoder's frame in front, the source's last part frame left out.
                              {eEncAacLc, 128000, ".mp4", "aac", 1024.0 * 1.05 / 44100},
                              // Windows Media: whole codec frames of 2048 samples.
                              {eEncWma, 128000, ".wma", "wmav2", 2048.0 * 1.05 / 44100}};
  for (const TargetCase& c : cases) {
    // An encoder that cannot work here fails the test instead of skipping it.
    if (c.type == eEncLame) { ASSERT_TRUE(CLameMP3Encoder::IsAvailable()) << "lame_enc.dll beside the tests"; }
    if (c.type == eEncAacLc) { ASSERT_TRUE(CAACEncoder::IsAvailable(eEncAacLc)) << "FFmpeg's AAC encoder"; }
    SCOPED_TRACE(c.extension);
    // Adding 1 steps over the dot, so ".mp4" gives convmanager_mp4. The two MP3 cases share a
    // folder name and need it empty each time, because an existing one.mp3 would give the result
    // another name.
    out_ = ScratchDir(std::string("convmanager_") + (c.extension + 1));
    CFileInfoArray files;
    files.Add(Record(dir_ + "/one.wav"));
    files.Add(Record(dir_ + "/two.mp3"));
    // The source's tags as the library reads them.
    ASSERT_EQ(Narrow(files.GetAt(1)->GetTitle()), "Zweiter Titel");
    CEncFileInfo templ;
    Direct(templ);
    CFileInfoArray converted;
    // The false leaves the records in files as they are; the new files are described in converted
    // instead.
    ASSERT_EQ(manager_->ConvertArray(files, Settings(c.type, c.bitRate), templ, false, nullptr, &converted), 1);
    ASSERT_EQ(converted.GetCount(), 2);
    const std::string one = out_ + "/one" + c.extension, two = out_ + "/two" + c.extension;
    EXPECT_EQ(Probe(one, "stream=codec_name"), c.codec);
    EXPECT_EQ(Probe(two, "stream=codec_name"), c.codec);
    EXPECT_NEAR(Duration(one), 2.0, c.tolerance);
    // Measured against the MP3 source and not against one second, since MP3 encoding adds whole
    // frames to the sound.
    EXPECT_NEAR(Duration(two), Duration(dir_ + "/two.mp3"), c.tolerance);
    // The source's tags travel into the new file.
    EXPECT_EQ(Probe(two, "format_tags=title"), "Zweiter Titel");
    EXPECT_EQ(Probe(two, "format_tags=artist"), "Kuenstler");
    EXPECT_EQ(Probe(two, "format_tags=album"), "Album");
    // The new records describe the new files.
    EXPECT_EQ(HostOf(converted.GetAt(0)->GetPath().ToString()), one);
    EXPECT_TRUE(Leftovers().empty());
  }
}

// mutagen's view of a file's cover: "<mime> <sha1 of the bytes>", or
// "none"; the script also puts a cover into a file ("put").
const char* kCoverScript = R"PY(
import sys, hashlib, mutagen, base64, struct
from mutagen.id3 import APIC
from mutagen.flac import Picture
from mutagen.mp4 import MP4Cover
from mutagen.asf import ASFByteArrayAttribute
what, path = sys.argv[1], sys.argv[2]
f = mutagen.File(path)
def wm_picture(data):
    return struct.pack('<BI', 3, len(data)) + 'image/png\0'.encode('utf-16-le') + '\0'.encode('utf-16-le') + data
def from_wm_picture(value):
    kind, size = struct.unpack('<BI', value[:5])
    rest = value[5:]
    texts = []
    for _ in range(2):
        end = next(i for i in range(0, len(rest), 2) if rest[i:i + 2] == b'\0\0')
        texts.append(rest[:end].decode('utf-16-le'))
        rest = rest[end + 2:]
    return kind, texts[0], rest[:size]
if what == 'put':
    data = open(sys.argv[3], 'rb').read()
    if path.endswith('.mp3'):
        f.tags.add(APIC(encoding=3, mime='image/png', type=3, desc='', data=data))
    elif path.endswith('.flac'):
        p = Picture(); p.type = 3; p.mime = 'image/png'; p.data = data
        f.add_picture(p)
    elif path.endswith('.ogg'):
        p = Picture(); p.type = 3; p.mime = 'image/png'; p.data = data
        f['metadata_block_picture'] = [base64.b64encode(p.write()).decode('ascii')]
    elif path.endswith('.wma'):
        f.tags['WM/Picture'] = [ASFByteArrayAttribute(wm_picture(data))]
    else:
        if f.tags is None: f.add_tags()
        f.tags['covr'] = [MP4Cover(data, imageformat=MP4Cover.FORMAT_PNG)]
    f.save()
    sys.exit(0)
found = []
if path.endswith('.mp3'):
    found = [(a.mime, a.data) for a in (f.tags or {}).getall('APIC') if a.type == 3]
elif path.endswith('.flac'):
    found = [(p.mime, p.data) for p in f.pictures if p.type == 3]
elif path.endswith('.ogg'):
    pictures = [Picture(base64.b64decode(v)) for v in (f.tags or {}).get('metadata_block_picture', [])]
    found = [(p.mime, p.data) for p in pictures if p.type == 3]
elif path.endswith('.wma'):
    pictures = [from_wm_picture(a.value) for a in (f.tags or {}).get('WM/Picture', [])]
    found = [(m, d) for k, m, d in pictures if k == 3]
elif path.endswith('.mp4') or path.endswith('.m4a'):
    found = [('image/png' if c.imageformat == MP4Cover.FORMAT_PNG else 'image/jpeg', bytes(c))
             for c in (f.tags or {}).get('covr', [])]
print('%d %s' % (len(found), ' '.join('%s %s' % (m, hashlib.sha1(d).hexdigest()) for m, d in found)) if found else 'none')
)PY";

// Gives the count, MIME type and hash of the front covers, for example "1 image/png" and the hash.
// If the script fails, its error text is returned, so the comparison fails and shows the cause.
std::string CoverOf(const std::string& path) {
  // With python's -c option the first extra argument is argv[1], so "get" selects the reading part
  // of the script.
  ToolResult r = RunTool({"/usr/bin/python3", "-c", kCoverScript, "get", path});
  std::string out = r.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return r.exitCode == 0 ? out : "<mutagen failed: " + r.err + ">";
}

// A 12 x 8 red PNG written by python's zlib; its sha1.
std::string MakePng(const std::string& path) {
  // The script writes the PNG and prints the hash of the bytes it wrote. The caller compares this
  // hash, not the picture, after each conversion.
  const char* script = R"PY(
import sys, zlib, struct, hashlib
w, h = 12, 8
raw = b''.join(b'\x00' + b'\xff\x00\x00' * w for _ in range(h))
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')
open(sys.argv[1], 'wb').write(png)
print(hashlib.sha1(png).hexdigest())
)PY";
  ToolResult r = RunTool({"/usr/bin/python3", "-c", script, path});
  std::string out = r.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  // An empty result stands for a failed script; the callers assert on it before they go on.
  return r.exitCode == 0 ? out : std::string();
}

// The source's cover travels into MP3, MP4 and FLAC results, judged by
// mutagen; a WAV result has none and still converts.
TEST_F(ConversionManagerTest, TheSourcesCoverGoesIntoTheNewFile) {
  const std::string src = ScratchDir("convmanager_coversrc");
  const std::string png = src + "/cover.png";
  const std::string sha = MakePng(png);
  ASSERT_FALSE(sha.empty());
  // The cover is put into copies, since two.mp3 is shared with the other tests and must stay
  // without one.
  ASSERT_EQ(RunTool({"cp", dir_ + "/two.mp3", src + "/withcover.mp3"}).exitCode, 0);
  ASSERT_EQ(RunTool({"flac", "-s", "-f", "-o", src + "/withcover.flac", dir_ + "/tone.wav"}).exitCode, 0);
  ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-y", "-i", dir_ + "/tone.wav", "-c:a", "aac", "-b:a", "96k",
                     src + "/withcover.m4a"})
                .exitCode,
            0);
  ASSERT_EQ(RunTool({"oggenc", "-Q", "-o", src + "/withcover.ogg", dir_ + "/tone.wav"}).exitCode, 0);
  ASSERT_EQ(RunTool({"cp", dir_ + "/two.mp3", src + "/plain.mp3"}).exitCode, 0);
  for (const char* name : {"withcover.mp3", "withcover.flac", "withcover.m4a", "withcover.ogg"}) {
    ToolResult put = RunTool({"/usr/bin/python3", "-c", kCoverScript, "put", src + "/" + name, png});
    ASSERT_EQ(put.exitCode, 0) << name << ": " << put.err;
    // Confirms that the cover is in the source before converting, so a later mismatch can be put
    // down to the conversion.
    ASSERT_EQ(CoverOf(src + "/" + name), "1 image/png " + sha) << name;
  }
  const std::string expected = "1 image/png " + sha;
  // FLAC files get their tags through the program's write-back editors.
  conversion::RegisterWriteBackTagEditors();
  // The order of the rows matters: ours.wma is kept from the Windows Media row, and the two rows
  // after it read it. In cover, "none" means that the file is examined and must have no picture,
  // while an empty string means that it is not examined.
  struct Case {
    const char* source;
    int type;
    int bitRate;
    const char* result;
    std::string cover;
  } cases[] = {
      {"withcover.mp3", eEncFlac, 0, "withcover.flac", expected},
      {"withcover.mp3", eEncAacLc, 128000, "withcover.mp4", expected},
      {"withcover.flac", eEncLame, 192000, "withcover.mp3", expected},
      {"withcover.m4a", eEncFraunhofer, 192000, "withcover.mp3", expected},
      {"withcover.m4a", eEncFlac, 0, "withcover.flac", expected},
      // Ogg Vorbis results carry it in a picture comment, and Ogg Vorbis
      // sources give theirs.
      {"withcover.mp3", eEncOggVorbis, 128000, "withcover.ogg", expected},
      {"withcover.ogg", eEncFlac, 0, "withcover.flac", expected},
      // Windows Media results carry it in their header's "WM/Picture"; such
      // a file (kept as ours.wma) gives it on.
      {"withcover.mp3", eEncWma, 128000, "withcover.wma", expected},
      {"ours.wma", eEncFlac, 0, "ours.flac", expected},
      {"ours.wma", eEncLame, 192000, "ours.mp3", expected},
      {"plain.mp3", eEncFlac, 0, "plain.flac", "none"},
      {"withcover.mp3", eEncWave, 0, "withcover.wav", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " -> " + c.result);
    // Several rows produce the same file name, such as withcover.flac, so each row starts from a
    // fresh folder.
    out_ = ScratchDir("convmanager_cover");
    CFileInfoArray files;
    files.Add(Record(src + "/" + c.source));
    CEncFileInfo templ;
    Direct(templ);
    CFileInfoArray converted;
    ASSERT_EQ(manager_->ConvertArray(files, Settings(c.type, c.bitRate), templ, false, nullptr, &converted), 1);
    const std::string result = out_ + "/" + c.result;
    ASSERT_TRUE(std::filesystem::exists(result)) << ::testing::PrintToString(ListDir(out_));
    if (!c.cover.empty()) { EXPECT_EQ(CoverOf(result), c.cover); }
    // The tags came along with it.
    if (std::string(c.source).find("mp3") != std::string::npos && c.type != eEncWave) {
      // Ogg Vorbis keeps its comments with the stream, so ffprobe lists the title there and not
      // under the format.
      EXPECT_EQ(Probe(result, c.type == eEncOggVorbis ? "stream_tags=title" : "format_tags=title"), "Zweiter Titel");
    }
    if (c.type == eEncOggVorbis) { EXPECT_EQ(RunTool({"ogginfo", "-q", result}).exitCode, 0); }
    if (c.type == eEncWma) {
      // The picture stands beside the sound, which still plays to its end.
      const ToolResult probe = RunTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                        "stream=codec_name:format=duration", "-of", "default=nw=1:nk=1", result});
      // The codec comes on the first line and the length on the second. "wmav2" and its line end
      // are six characters, so the number starts at position 6.
      EXPECT_EQ(probe.out.substr(0, 6), "wmav2\n") << probe.out << probe.err;
      EXPECT_NEAR(std::atof(probe.out.substr(6).c_str()), 1.0, 0.1) << probe.out;
      // Decoding into the null output reads the whole file. With messages limited to errors, an
      // empty error text means that the picture in the header did not disturb the sound.
      const ToolResult decode = RunTool({"ffmpeg", "-v", "error", "-i", result, "-f", "null", "-"});
      EXPECT_EQ(decode.exitCode, 0) << decode.err;
      EXPECT_TRUE(decode.err.empty()) << decode.err;
      // Keeps this result outside out_, which is renewed for the next row.
      std::filesystem::copy_file(result, src + "/ours.wma", std::filesystem::copy_options::overwrite_existing);
    }
    EXPECT_TRUE(Leftovers().empty());
    if (std::string(c.result).ends_with(".flac")) {
      // flac's test mode decodes the file and compares it with the checksum in its header.
      EXPECT_EQ(RunTool({"flac", "-s", "-t", result}).exitCode, 0);
      if (c.cover != "none") {
        // The picture block names the picture's size.
        ToolResult list = RunTool({"metaflac", "--list", "--block-type=PICTURE", result});
        // 12, 8 and 24 come from the PNG that MakePng writes: three colour channels of 8 bits
        // each.
        EXPECT_NE(list.out.find("width: 12"), std::string::npos) << list.out;
        EXPECT_NE(list.out.find("height: 8"), std::string::npos) << list.out;
        EXPECT_NE(list.out.find("depth: 24"), std::string::npos) << list.out;
      }
    }
  }
  // The editors are process-wide; later tests start without them again.
  CWriteContentInfo::SetTagEditors(nullptr);
}

// A PNG of `width` x `height` noise stored without compression (so it is
// as large as its pixels); its sha1.
std::string MakeLargePng(const std::string& path, int width, int height) {
  // The fixed seed gives the same noise on each run, and compression level 0 stores it unshrunk,
  // so the file size follows from width and height.
  const char* script = R"PY(
import sys, zlib, struct, hashlib, random
w, h = int(sys.argv[2]), int(sys.argv[3])
rnd = random.Random(29)
raw = b''.join(b'\x00' + bytes(rnd.getrandbits(8) for _ in range(3 * w)) for _ in range(h))
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw, 0)) + chunk(b'IEND', b'')
open(sys.argv[1], 'wb').write(png)
print(hashlib.sha1(png).hexdigest())
)PY";
  ToolResult r = RunTool({"/usr/bin/python3", "-c", script, path, std::to_string(width), std::to_string(height)});
  std::string out = r.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return r.exitCode == 0 ? out : std::string();
}

// A cover too large for the 16-bit value length of the header's extended
// content description (here about 120 KiB) goes into a Windows Media
// result all the same, through the metadata library (mutagen reads it back
// byte for byte, the sound still decodes to its end), and such a file gives
// it on to the next conversion, although FFmpeg's demuxer shows no picture
// stream for it.
TEST_F(ConversionManagerTest, ALargeCoverGoesIntoAWmaResultAndComesOutOfIt) {
  if (!HaveTool("/usr/bin/python3") || !HaveTool("ffprobe")) GTEST_SKIP() << "python3 with mutagen and ffprobe are needed";
  const std::string src = ScratchDir("convmanager_largecover");
  const std::string png = src + "/cover.png";
  // 200 rows of 600 colour bytes and one filter byte make 120200 bytes, well above the 65536
  // checked below.
  const std::string sha = MakeLargePng(png, 200, 200);
  ASSERT_FALSE(sha.empty());
  ASSERT_GT(std::filesystem::file_size(png), 0x10000u);
  ASSERT_EQ(RunTool({"cp", dir_ + "/two.mp3", src + "/big.mp3"}).exitCode, 0);
  ToolResult put = RunTool({"/usr/bin/python3", "-c", kCoverScript, "put", src + "/big.mp3", png});
  ASSERT_EQ(put.exitCode, 0) << put.err;
  const std::string expected = "1 image/png " + sha;
  ASSERT_EQ(CoverOf(src + "/big.mp3"), expected);
  conversion::RegisterWriteBackTagEditors();
  // The second row reads the file made by the first, which is copied into the source folder at the
  // end of that round.
  struct Case {
    const char* source;
    int type;
    int bitRate;
    const char* result;
  } cases[] = {{"big.mp3", eEncWma, 128000, "big.wma"}, {"big.wma", eEncFlac, 0, "big.flac"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " -> " + c.result);
    out_ = ScratchDir("convmanager_largecover_out");
    CFileInfoArray files;
    files.Add(Record(src + "/" + c.source));
    CEncFileInfo templ;
    Direct(templ);
    CFileInfoArray converted;
    ASSERT_EQ(manager_->ConvertArray(files, Settings(c.type, c.bitRate), templ, false, nullptr, &converted), 1);
    const std::string result = out_ + "/" + c.result;
    ASSERT_TRUE(std::filesystem::exists(result)) << ::testing::PrintToString(ListDir(out_));
    EXPECT_EQ(CoverOf(result), expected);
    EXPECT_EQ(Probe(result, "format_tags=title"), "Zweiter Titel");
    EXPECT_TRUE(Leftovers().empty());
    if (c.type == eEncWma) {
      const ToolResult probe = RunTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                        "stream=codec_name:format=duration", "-of", "default=nw=1:nk=1", result});
      EXPECT_EQ(probe.out.substr(0, 6), "wmav2\n") << probe.out << probe.err;
      // two.mp3 is the sound behind big.mp3, so its length is the reference here.
      EXPECT_NEAR(std::atof(probe.out.substr(6).c_str()), Duration(dir_ + "/two.mp3"), 0.1) << probe.out;
      const ToolResult decode = RunTool({"ffmpeg", "-v", "error", "-i", result, "-f", "null", "-"});
      EXPECT_EQ(decode.exitCode, 0) << decode.err;
      EXPECT_TRUE(decode.err.empty()) << decode.err;
      std::filesystem::copy_file(result, src + "/big.wma", std::filesystem::copy_options::overwrite_existing);
    } else {
      EXPECT_EQ(RunTool({"flac", "-s", "-t", result}).exitCode, 0);
    }
  }
  CWriteContentInfo::SetTagEditors(nullptr);
}

// A Windows Media file given a cover by mutagen, which grows the header
// but leaves its file size as it was: FFmpeg then estimates the length from
// the bit rate, the header's picture counted as sound. The conversion reads
// the sound to its real end (the header's play duration less preroll) and
// the result is as long as the sound, within one codec frame.
TEST_F(ConversionManagerTest, AWmaTaggedByMutagenConvertsToTheEndOfItsSound) {
  if (!HaveTool("sox") || !HaveTool("ffmpeg")) GTEST_SKIP() << "sox and ffmpeg are needed";
  const std::string src = ScratchDir("convmanager_mutagenwma");
  const std::string wma = src + "/tagged.wma", png = src + "/cover.png";
  // The file is written by FFmpeg and not by the program's encoder, so the reading side is tested
  // on a foreign file.
  ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-y", "-i", dir_ + "/one.wav", "-c:a", "wmav2", "-b:a", "128k",
                     "-metadata", "title=Getaggt", wma})
                .exitCode,
            0);
  // An uncompressed picture of 64 x 64 pixels takes about 12 KB. Counted as sound at 128 kbit/s
  // that is roughly 0.77 s, clearly more than the 0.1 s the check on the estimate asks for.
  ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x64", "-frames:v", "1",
                     "-compression_level", "0", png})
                .exitCode,
            0);
  ToolResult put = RunTool({"/usr/bin/python3", "-c", kCoverScript, "put", wma, png});
  ASSERT_EQ(put.exitCode, 0) << put.err;
  // The decoded sound, in frames.
  const ToolResult pcm = RunTool({"sh", "-c", "ffmpeg -v error -i \"$0\" -map 0:a -f s16le - | wc -c", wma});
  ASSERT_EQ(pcm.exitCode, 0) << pcm.err;
  // wc counts bytes of 16-bit stereo, so four bytes are one frame. soxi below counts in the same
  // unit.
  const double sound = std::atof(pcm.out.c_str()) / 4;
  // Guards against a decode that stops early, which would make the reference itself too short; the
  // source lasts two seconds.
  ASSERT_GT(sound, 1.9 * 44100);
  // What FFmpeg's estimate makes of the file: well past the sound.
  ASSERT_GT(Duration(wma), sound / 44100 + 0.1) << "the file does not show the estimate";
  for (int type : {eEncWave, eEncFlac}) {
    SCOPED_TRACE(type);
    out_ = ScratchDir("convmanager_mutagenwma_out");
    // The manager shows a message when a source ends before its announced length. Trusting the
    // estimate would bring up that message, so the list must be empty after each round.
    g_messages.clear();
    CFileInfoArray files;
    files.Add(Record(wma));
    CEncFileInfo templ;
    Direct(templ);
    CFileInfoArray converted;
    ASSERT_EQ(manager_->ConvertArray(files, Settings(type), templ, false, nullptr, &converted), 1);
    const std::string result = out_ + (type == eEncFlac ? "/tagged.flac" : "/tagged.wav");
    ASSERT_TRUE(std::filesystem::exists(result)) << ::testing::PrintToString(ListDir(out_));
    EXPECT_TRUE(g_messages.empty()) << Narrow(g_messages.empty() ? L"" : g_messages.front().c_str());
    const ToolResult samples = RunTool({"soxi", "-s", result});
    ASSERT_EQ(samples.exitCode, 0) << samples.err;
    EXPECT_NEAR(std::atof(samples.out.c_str()), sound, 2048) << "sox: the result's length";
    EXPECT_TRUE(Leftovers().empty());
  }
}

// A record of the plain file layer (no tags read, as a file list of the
// disk gives it): the new file gets the tags of the source file.
TEST_F(ConversionManagerTest, ASourceRecordWithoutTagsGivesTheFilesTags) {
  conversion::RegisterWriteBackTagEditors();
  for (int type : {eEncFraunhofer, eEncFlac}) {
    SCOPED_TRACE(type);
    out_ = ScratchDir("convmanager_plainrecord");
    // The record is built by hand because Record() reads the tags of MP3 files, and this test
    // needs one without them.
    auto* record = new CFileInfo();
    media_detail::COrvelFM::GetInstance().GetFileInfo(OvPath(WinPath(dir_ + "/two.mp3").c_str()), *record, 0, 0);
    // Confirms that the title is absent, so the tags found later must have been read from the
    // source file.
    ASSERT_TRUE(record->GetTitle().IsEmpty());
    CFileInfoArray files;
    files.Add(record);
    CEncFileInfo templ;
    Direct(templ);
    CFileInfoArray converted;
    ASSERT_EQ(manager_->ConvertArray(files, Settings(type, 192000), templ, false, nullptr, &converted), 1);
    const std::string result = out_ + (type == eEncFlac ? "/two.flac" : "/two.mp3");
    EXPECT_EQ(Probe(result, "format_tags=title"), "Zweiter Titel");
    EXPECT_EQ(Probe(result, "format_tags=artist"), "Kuenstler");
    EXPECT_EQ(Probe(result, "format_tags=album"), "Album");
  }
  CWriteContentInfo::SetTagEditors(nullptr);
}

TEST_F(ConversionManagerTest, CancellingLeavesNoPartialAndNoTemporaryFile) {
  CEncFileInfo templ;
  Direct(templ);
  // One yes and then no: the conversion has begun when it is cancelled.
  CancellingSink sink(1);
  CFileInfo created;
  CFileInfo* source = Record(dir_ + "/one.wav");
  // The record is in no array, so the test holds a reference to it for the call and gives it back
  // with Release.
  source->AddRef();
  // A cancelled conversion returns 1 as well. What tells it from a finished one is the record of
  // the new file, whose path stays empty.
  EXPECT_EQ(ConvertFileNow(*source, Settings(eEncFlac), templ, &created, &sink), 1);
  source->Release();
  // More than one question shows that the sink's refusal was actually reached.
  EXPECT_GT(sink.asked_, 1);
  EXPECT_TRUE(created.GetPath().IsEmpty());
  EXPECT_TRUE(ListDir(out_).empty());
}

// A file converted at once from a source that ends before its header says
// (a WAV whose data chunk announces 2 s and whose file holds 1 s): the new
// file holds the second, and the message box says the source ended early.
TEST_F(ConversionManagerTest, ASourceThatEndsEarlyIsConvertedAtOnceAndTheMessageBoxSaysSo) {
  const std::string whole = ReadBytes(dir_ + "/one.wav");
  const size_t data = whole.find("data");
  ASSERT_NE(data, std::string::npos);
  // Behind the word "data" come four bytes of size and then the sound, so its 4 + 4 bytes and
  // 176400 more are kept: one second of 16-bit stereo at 44100. The header still announces two.
  ASSERT_TRUE(WriteBytes(dir_ + "/cut.wav", whole.substr(0, data + 8 + 176400)));
  CEncFileInfo templ;
  Direct(templ);
  CFileInfo* source = Record(dir_ + "/cut.wav");
  source->AddRef();
  CFileInfo created;
  EXPECT_EQ(ConvertFileNow(*source, Settings(eEncFlac), templ, &created, nullptr), 1);
  source->Release();
  const std::string made = HostOf(created.GetPath().ToString());
  ASSERT_FALSE(made.empty());
  // 44100 samples per channel are exactly the one second the file holds, without silence added up
  // to the announced length.
  EXPECT_EQ(RunTool({"soxi", "-s", made}).out, "44100\n");
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], L"Folgende Datei wurde nur zum Teil konvertiert:\n\n"
                           L"cut.wav - Die Quelldatei endet vorzeitig: 0:01,0 von 0:02,0 konvertiert");
}

TEST_F(ConversionManagerTest, ExistingDestinationIsNotOverwritten) {
  ASSERT_TRUE(WriteBytes(out_ + "/one.flac", "keep"));
  CEncFileInfo templ;
  Direct(templ);
  CFileInfo* source = Record(dir_ + "/one.wav");
  source->AddRef();
  CFileInfo created;
  // The call succeeds even though the wanted name is taken: the new file gets another name and
  // created tells which.
  EXPECT_EQ(manager_->ConvertOne(*source, Settings(eEncFlac), templ, &created, 2, nullptr), 1);
  source->Release();
  EXPECT_EQ(ReadBytes(out_ + "/one.flac"), "keep");
  const std::string made = HostOf(created.GetPath().ToString());
  EXPECT_NE(made, out_ + "/one.flac");
  EXPECT_EQ(Probe(made, "stream=codec_name"), "flac");
  // The old file and the new one, with no temporary file between them.
  EXPECT_EQ(ListDir(out_).size(), 2u);
}

TEST_F(ConversionManagerTest, ArrayStopsOnlyWhileNothingSucceeded) {
  // If the first file fails, the walk ends there and returns 0, so b and c are not made. If the
  // second fails, a has already succeeded, the walk goes on to c and returns 1.
  struct Case {
    int failing;
    std::vector<std::string> expected;
  } cases[] = {{0, {}}, {1, {"a.flac", "c.flac"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    out_ = ScratchDir("convmanager_array" + std::to_string(c.failing));
    CFileInfoArray files;
    for (int i = 0; i < 3; ++i) {
      const std::string name = std::string(1, static_cast<char>('a' + i));
      if (i == c.failing) {
        // A file that looks like audio but cannot be decoded.
        WriteBytes(dir_ + "/" + name + ".wav", std::string(4000, 'x'));
      } else {
        ::unlink((dir_ + "/" + name + ".wav").c_str());
        RunTool({"cp", dir_ + "/tone.wav", dir_ + "/" + name + ".wav"});
      }
      CFileInfo* record = Record(dir_ + "/" + name + ".wav");
      // Set by hand for the undecodable file's sake, so that it is taken for audio and fails in
      // the conversion rather than being passed over.
      record->SetFileType(CFileInfo::eTypeWav);
      files.Add(record);
    }
    CEncFileInfo templ;
    Direct(templ);
    EXPECT_EQ(manager_->ConvertArray(files, Settings(eEncFlac), templ, true, nullptr), c.expected.empty() ? 0 : 1);
    EXPECT_EQ(ListDir(out_), c.expected);
    if (!c.expected.empty()) {
      // With the replace flag the array describes the new files; the failed
      // one keeps its source.
      EXPECT_EQ(HostOf(files.GetAt(0)->GetPath().ToString()), out_ + "/a.flac");
      EXPECT_EQ(HostOf(files.GetAt(1)->GetPath().ToString()), dir_ + "/b.wav");
    }
  }
}

TEST_F(ConversionManagerTest, CheckConvertibleByMediaClass) {
  CFileInfo* picture = new CFileInfo();
  // The file need not exist: path and type are set by hand for the check.
  picture->SetPathText(L"C:\\Bilder\\a.jpg");
  picture->SetFileType(CFileInfo::eTypePicture);
  CFileInfo* audio = Record(dir_ + "/two.mp3");
  CFileInfo* playlist = new CFileInfo();
  playlist->SetPathText(L"C:\\Listen\\a.m3u");
  playlist->SetFileType(CFileInfo::eTypePlaylist);

  CFileInfoArray mixed;
  mixed.Add(picture);
  mixed.Add(audio);
  CEncFileInfo templ;
  EXPECT_EQ(manager_->CheckConvertible(templ, mixed), 1);
  // The picture stands first, but the template gets the path of the first audio record.
  EXPECT_EQ(HostOf(templ.GetPath().ToString()), dir_ + "/two.mp3");
  EXPECT_TRUE(g_messages.empty());

  CFileInfoArray lists;
  lists.Add(playlist);
  EXPECT_EQ(manager_->CheckConvertible(templ, lists), 0);
  CFileInfoArray pictures;
  // The same picture record is now in two arrays.
  pictures.Add(picture);
  EXPECT_EQ(manager_->CheckConvertible(templ, pictures), 0);
  ASSERT_EQ(g_messages.size(), 2u);
  EXPECT_NE(g_messages[0].find(L"k\u00f6nnen nicht konvertiert werden"), std::wstring::npos);
  EXPECT_EQ(g_messages[1], L"Keine Audiodateien!");
  CFileInfoArray empty;
  // An empty selection counts as convertible and brings no message, unlike one without audio.
  EXPECT_EQ(manager_->CheckConvertible(templ, empty), 1);
}

TEST_F(ConversionManagerTest, SettingsComeFromTheConvertSection) {
  COVIniFile ini = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
  // The test needs a configuration without a stored choice; a leftover entry would make the
  // default checks below meaningless.
  ASSERT_FALSE(ini.HasEntry(L"Convert", L"EncSet"));
  // Without a stored choice the default type, or LAME where the default
  // type cannot encode here; 192000 bit/s.
  const int type = manager_->GetSettings().type;
  EXPECT_TRUE(type == CConversionManager::kDefaultEncoderType ||
              (type == eEncLame && CLameMP3Encoder::IsAvailable()))
      << type;
  // The Fraunhofer kit encodes here, so the default type stays.
  EXPECT_EQ(type, CConversionManager::kDefaultEncoderType);
  EXPECT_EQ(CAudioEncoder::GetBitrate(&manager_->GetSettings()), 192000);
  ini.WriteInt(L"Convert", L"EncSet", eEncFlac);
  // Writing the ini changes nothing in the manager by itself; the new choice counts after loading.
  manager_->LoadSettings();
  EXPECT_EQ(manager_->GetSettings().type, eEncFlac);
  ini.WriteInt(L"Convert", L"EncSet", eEncLame);
  ini.WriteInt(L"Convert", L"EncBitRate", 128000);
  manager_->LoadSettings();
  EXPECT_EQ(manager_->GetSettings().type, eEncLame);
  // The rate is checked only where LAME can encode.
  if (CLameMP3Encoder::IsAvailable()) { EXPECT_EQ(CAudioEncoder::GetBitrate(&manager_->GetSettings()), 128000); }
}

// The default the start-up hands in is what a conversion without a stored
// choice takes; a type below 1 is refused and changes nothing.
TEST_F(ConversionManagerTest, WithoutAStoredChoiceTheGivenDefaultTypeIsTaken) {
  COVIniFile ini = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
  // A null value removes the entry that an earlier test may have stored.
  ini.WriteString(L"Convert", L"EncSet", nullptr);
  ASSERT_TRUE(CConversionManager::SetDefaultEncoderType(eEncFlac));
  EXPECT_FALSE(CConversionManager::SetDefaultEncoderType(0));
  EXPECT_EQ(CConversionManager::DefaultEncoderType(), eEncFlac);
  manager_->LoadSettings();
  EXPECT_EQ(manager_->GetSettings().type, eEncFlac);
  // The default type is process-wide, so it is put back for the tests that follow.
  ASSERT_TRUE(CConversionManager::SetDefaultEncoderType(CConversionManager::kDefaultEncoderType));
  manager_->LoadSettings();
  EXPECT_EQ(manager_->GetSettings().type, CConversionManager::kDefaultEncoderType);
}

TEST_F(ConversionManagerTest, OptionsStepWithoutDialogRefusesAFolderThatCannotBeMade) {
  // out_/file is a regular file, so no folder can be made below it.
  WriteBytes(out_ + "/file", "x");
  CEncFileInfo templ;
  templ.SetDestinationFolder((WinPath(out_) + L"\\file\\sub").c_str());
  templ.SetUseSubFolder(false);
  EncoderDialogOptions options;
  // Leaving out the dialog does not leave out the check of the destination folder.
  options.words[EncoderDialogOptions::eSkipDialog] = 1;
  EncoderSettings settings = Settings(eEncFlac);
  EXPECT_EQ(manager_->ShowConvertOptions(settings, templ, options, nullptr, L"Convert"), 0);
  ASSERT_EQ(g_messages.size(), 1u);
  // A result of 0 means that the message begins with this text; the path follows after the opening
  // quote.
  EXPECT_EQ(g_messages[0].rfind(L"Ung\u00fcltiger Pfad!\n\"", 0), 0u);
  EXPECT_NE(g_messages[0].find(L"\\file\\sub"), std::wstring::npos) << Narrow(g_messages[0].c_str());
}

TEST_F(ConversionManagerTest, OneClickWithAVanishedRenamePresetAsksToGoBackToTheDefaultNaming) {
  // No comes first: it returns 0 and leaves the stored mask as it was. Yes returns 1 and stores
  // naming mode 0, which the template gets too.
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer);
    g_messages.clear();
    g_answer = answer;
    g_regENCODE_LastDlgMode = 0;
    // Assigning changes the object; Store writes the value to the configuration, from where a
    // later Load takes it.
    g_regENCODE_LastDlgMode.Store();
    g_regENCODE_FNameMask = CEncFileInfo::eNameByRenamePreset;
    g_regENCODE_FNameMask.Store();
    CEncFileInfo templ;
    Direct(templ);
    EncoderDialogOptions options;
    options.words[EncoderDialogOptions::eShowOneClick] = 1;
    EncoderSettings settings = Settings(eEncFlac);
    EXPECT_EQ(manager_->ShowConvertOptions(settings, templ, options, nullptr, L"Convert"), answer == IDYES ? 1 : 0);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_NE(g_messages[0].find(L"Umbenennungsfilter existiert nicht mehr"), std::wstring::npos);
    // Reads the stored value back, so the check sees what was written to the configuration and not
    // just the value in memory.
    g_regENCODE_FNameMask.Load();
    EXPECT_EQ(static_cast<int>(g_regENCODE_FNameMask), answer == IDYES ? 0 : CEncFileInfo::eNameByRenamePreset);
    if (answer == IDYES) { EXPECT_EQ(templ.GetNamingMode(), 0); }
  }
  g_answer = IDYES;
  g_regENCODE_LastDlgMode = 24140;
  g_regENCODE_LastDlgMode.Store();
}

int g_dialogResult = 1;
// Changes settings and template whatever it returns, so the caller's handling of the result alone
// decides what is kept.
int FakeDialog(EncoderSettings& settings, CEncFileInfo& templ, const CEncTypeRestriction*, EncoderDialogOptions&,
               const wchar_t*, CWnd*, bool apply) {
  EXPECT_TRUE(apply);
  settings.type = eEncFlac;
  templ.SetNamingMode(2);
  templ.SetAutoStart(true);
  templ.SetDestinationFolder(L"C:\\Ziel");
  return g_dialogResult;
}

TEST_F(ConversionManagerTest, OptionsStepWritesBackWhatTheDialogOffered) {
  CConversionManager::SetOptionsDialog(&FakeDialog);
  g_regENCODE_FNameMask = 0;
  g_regENCODE_FNameMask.Store();
  g_regENCODE_AutoStartFirst = 0;
  g_regENCODE_AutoStartFirst.Store();
  // The result 2 must come first: nothing may be written then, which shows only while the stored
  // mask is still 0. The result 1 writes the dialog's 2.
  for (int result : {2, 1}) {
    g_dialogResult = result;
    CEncFileInfo templ;
    EncoderDialogOptions options;
    // Only naming mode and path are offered for writing back. The automatic start set by the
    // dialog is not, so its stored value stays 0.
    options.words[EncoderDialogOptions::eWriteNamingMode] = 1;
    options.words[EncoderDialogOptions::eWriteConversionPath] = 1;
    EncoderSettings settings = Settings(eEncWave);
    EXPECT_EQ(manager_->ShowConvertOptions(settings, templ, options, nullptr, L"Convert"), result == 1 ? 1 : 0);
    g_regENCODE_FNameMask.Load();
    g_regENCODE_AutoStartFirst.Load();
    EXPECT_EQ(static_cast<int>(g_regENCODE_FNameMask), result == 1 ? 2 : 0);
    EXPECT_EQ(static_cast<int>(g_regENCODE_AutoStartFirst), 0);  // its switch was not offered
  }
  EXPECT_EQ(Narrow(CConversionManager::GetConversionPath()).rfind("C:\\Ziel", 0), 0u);
}

TEST_F(ConversionManagerTest, QueuedConversionRunsOnTheThreadAndKeepsItsFolder) {
  QueueSink sink;
  CConversionManager::SetJobSink(&sink);
  CEncFileInfo templ;
  Direct(templ);
  CFileInfo* source = Record(dir_ + "/two.mp3");
  source->AddRef();
  // The assignment sets the manager's own settings to FLAC and passes that same object on. The
  // true asks for the queue, and 7 is the playlist id.
  EXPECT_EQ(manager_->ConvertItem(*source, manager_->GetSettings() = Settings(eEncFlac), templ, 7, true, nullptr),
            1);
  source->Release();
  // Queuing into a folder also stores that folder as the conversion path.
  EXPECT_EQ(HostOf(CConversionManager::GetConversionPath()), out_);
  ASSERT_EQ(sink.numbers.size(), 1u);
  int last = 0;
  // Reads notices until the job ends either way. Stopping on a failure too lets the check below
  // report it instead of waiting for a notice that will not come.
  for (;;) {
    ConversionQueueNotice n{};
    ASSERT_TRUE(sink.notices.Get(&n));
    EXPECT_EQ(n.jobNumber, sink.numbers[0]);
    last = n.kind;
    if (n.kind == eNoticeFinished || n.kind == eNoticeFailed) break;
  }
  EXPECT_EQ(last, eNoticeFinished);
  EXPECT_EQ(Probe(out_ + "/two.flac", "stream=codec_name"), "flac");
  // Without a dialog nothing can be queued.
  CConversionManager::SetJobSink(nullptr);
  CFileInfo* again = Record(dir_ + "/one.wav");
  again->AddRef();
  // Without a sink the job has nowhere to go, and the call returns 0.
  EXPECT_EQ(manager_->QueueConversion(*again, Settings(eEncFlac), templ, -1), 0);
  again->Release();
}

// One inner list per call of the handler, so the tests can tell one call with two files from two
// calls with one.
std::vector<std::vector<std::wstring>> g_handedOver;
void RecordNewFiles(const std::vector<OvString>& paths) {
  g_handedOver.emplace_back();
  for (const OvString& p : paths) g_handedOver.back().push_back(static_cast<const wchar_t*>(p));
}

TEST_F(ConversionManagerTest, FilesConvertedAtOnceGoToTheLibrarysScanInOneGo) {
  g_handedOver.clear();
  CConversionManager::SetNewFilesHandler(&RecordNewFiles);
  CFileInfoArray files;
  files.Add(Record(dir_ + "/one.wav"));
  files.Add(Record(dir_ + "/two.mp3"));
  CEncFileInfo templ;
  Direct(templ);
  EXPECT_EQ(manager_->ConvertArray(files, Settings(eEncFlac), templ, false, nullptr), 1);
  // The array is converted first and then handed over in a single call, in its own order.
  ASSERT_EQ(g_handedOver.size(), 1u);
  ASSERT_EQ(g_handedOver[0].size(), 2u);
  EXPECT_EQ(HostOf(g_handedOver[0][1].c_str()), out_ + "/two.flac");
  // One item converted at once (not queued) is handed over by itself.
  CFileInfo* source = Record(dir_ + "/one.wav");
  source->AddRef();
  // Another format than before, so the result is one.wav and does not meet the one.flac already in
  // the folder.
  EncoderSettings settings = Settings(eEncWave);
  EXPECT_EQ(manager_->ConvertItem(*source, settings, templ, -1, false, nullptr), 1);
  source->Release();
  ASSERT_EQ(g_handedOver.size(), 2u);
  EXPECT_EQ(HostOf(g_handedOver[1][0].c_str()), out_ + "/one.wav");
  CConversionManager::SetNewFilesHandler(nullptr);
}

// A dialog that keeps nothing: which jobs came, with which playlist id.
class RecordingSink : public IConversionJobSink {
 public:
  bool AddJob(CConversionInfo* job, bool) override {
    // Path and id are copied out, because the sink does not keep the job.
    sources.push_back(Narrow(job->GetSource()->GetPath().ToString()));
    ids.push_back(job->GetPlaylistId());
    return true;
  }
  std::vector<std::string> sources;
  std::vector<int> ids;
};

std::string BaseName(const std::string& path) {
  // Both separators count, since the recorded sources are Windows paths.
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Makes a record for a path that need not exist; the type is taken as given.
CFileInfo* Typed(const wchar_t* path, UINT type) {
  auto* record = new CFileInfo();
  record->SetPathText(path);
  record->SetFileType(type);
  return record;
}

TEST_F(ConversionManagerTest, APlaylistIsQueuedEntryByEntryWithItsId) {
  RecordingSink sink;
  CConversionManager::SetJobSink(&sink);
  CEncFileInfo templ;
  Direct(templ);
  const EncoderSettings flac = Settings(eEncFlac);
  {
    // A picture before the first audio entry is passed over.
    CListPlaylist list;
    list.Add(Typed(L"C:\\Bilder\\a.jpg", CFileInfo::eTypePicture));
    list.Add(Record(dir_ + "/one.wav"));
    list.Add(Record(dir_ + "/two.mp3"));
    // 2970 is passed through to each job as its playlist id; the checks below expect it twice.
    EXPECT_EQ(manager_->QueuePlaylist(list, flac, templ, 2970), 1);
    ASSERT_EQ(sink.sources.size(), 2u);
    EXPECT_EQ(BaseName(sink.sources[0]), "one.wav");
    EXPECT_EQ(BaseName(sink.sources[1]), "two.mp3");
    EXPECT_EQ(sink.ids, (std::vector<int>{2970, 2970}));
    EXPECT_TRUE(g_messages.empty());
  }
  {
    // A Windows Media video ends the walk with its message.
    sink.sources.clear();
    CListPlaylist list;
    list.Add(Record(dir_ + "/one.wav"));
    list.Add(Typed(L"C:\\Filme\\film.wmv", 17));
    list.Add(Record(dir_ + "/two.mp3"));
    // The walk fails, but one.wav, queued before the video was reached, stays queued; two.mp3
    // behind it does not get there.
    EXPECT_EQ(manager_->QueuePlaylist(list, flac, templ, 2951), 0);
    EXPECT_EQ(sink.sources.size(), 1u);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], L"Das Konvertieren von *.wmv (Windows Media Video) ist nicht m\u00f6glich.");
  }
  {
    // Nothing to queue, and no dialog to queue to.
    CListPlaylist empty;
    // An empty playlist returns 0 like a failed one, though without a message.
    EXPECT_EQ(manager_->QueuePlaylist(empty, flac, templ, 2951), 0);
    CConversionManager::SetJobSink(nullptr);
    CListPlaylist list;
    list.Add(Record(dir_ + "/one.wav"));
    EXPECT_EQ(manager_->QueuePlaylist(list, flac, templ, 2951), 0);
  }
}

TEST_F(ConversionManagerTest, APlaylistConvertedAtOnceGivesItsNewFilesInOrderAndStopsAtAFailure) {
  g_handedOver.clear();
  CConversionManager::SetNewFilesHandler(&RecordNewFiles);
  CEncFileInfo templ;
  Direct(templ);
  const EncoderSettings flac = Settings(eEncFlac);
  {
    CListPlaylist list;
    list.Add(Record(dir_ + "/two.mp3"));
    list.Add(Typed(L"C:\\Bilder\\a.jpg", CFileInfo::eTypePicture));
    list.Add(Record(dir_ + "/one.wav"));
    CFileInfoArray made;
    EXPECT_EQ(manager_->ConvertPlaylistNow(list, flac, templ, nullptr, &made), 1);
    // Two new files from three entries: the picture is passed over, and the rest keep the order of
    // the playlist.
    ASSERT_EQ(made.GetCount(), 2);
    EXPECT_EQ(HostOf(made.GetAt(0)->GetPath().ToString()), out_ + "/two.flac");
    EXPECT_EQ(HostOf(made.GetAt(1)->GetPath().ToString()), out_ + "/one.flac");
    EXPECT_EQ(Probe(out_ + "/two.flac", "stream=codec_name"), "flac");
    EXPECT_NEAR(Duration(out_ + "/two.flac"), Duration(dir_ + "/two.mp3"), 0.05);
    EXPECT_EQ(Probe(out_ + "/two.flac", "format_tags=title"), "Zweiter Titel");
    EXPECT_EQ(Probe(out_ + "/one.flac", "stream=codec_name"), "flac");
    EXPECT_NEAR(Duration(out_ + "/one.flac"), 2.0, 0.01);
    // The playlist keeps its entries; the new files reach the scan together.
    EXPECT_EQ(BaseName(Narrow(list.records[0]->GetPath().ToString())), "two.mp3");
    ASSERT_EQ(g_handedOver.size(), 1u);
    EXPECT_EQ(g_handedOver[0].size(), 2u);
  }
  {
    // A file that cannot be decoded ends the walk: the entry after it is
    // not converted.
    out_ = ScratchDir("convmanager_playlist_fail");
    // The template still points at the previous folder, so it has to be set again whenever out_
    // changes.
    Direct(templ);
    WriteBytes(dir_ + "/kaputt.wav", std::string(4000, 'x'));
    CListPlaylist list;
    list.Add(Record(dir_ + "/one.wav"));
    CFileInfo* broken = Record(dir_ + "/kaputt.wav");
    broken->SetFileType(CFileInfo::eTypeWav);
    list.Add(broken);
    list.Add(Record(dir_ + "/two.mp3"));
    // A playlist stops at a failure even after a success, unlike an array. What was made before
    // stays in the folder.
    EXPECT_EQ(manager_->ConvertPlaylistNow(list, flac, templ, nullptr), 0);
    EXPECT_EQ(ListDir(out_), (std::vector<std::string>{"one.flac"}));
  }
  {
    // Cancelled after the first entry.
    out_ = ScratchDir("convmanager_playlist_cancel");
    Direct(templ);
    CListPlaylist list;
    list.Add(Record(dir_ + "/one.wav"));
    list.Add(Record(dir_ + "/two.mp3"));
    // Cancel is pressed once the first entry's file is there.
    struct CancelAfterFirst : CProgressMessageUI {
      explicit CancelAfterFirst(std::string file) : CProgressMessageUI(nullptr), first(std::move(file)) {}
      void SetPosition(int position) override { shown = position; }
      // The answer turns to no once the first result exists under its final name, so the cancel
      // falls after that entry whatever number of questions came before.
      bool GoOn() override { return !std::filesystem::exists(first); }
      std::string first;
      int shown = 0;
    } cancel(out_ + "/one.flac");
    EXPECT_EQ(manager_->ConvertPlaylistNow(list, flac, templ, &cancel), 0);
    // One of two entries done is 50 percent.
    EXPECT_EQ(cancel.shown, 50) << "the walk's progress after the first of two entries";
    EXPECT_EQ(ListDir(out_), (std::vector<std::string>{"one.flac"}));
  }
  CConversionManager::SetNewFilesHandler(nullptr);
}

// The program's loader of playlist files, here a list of the test's.
class ListLoader : public IPlaylistLoader {
 public:
  // A reference is added for the caller, who has to release it; the test checks that refs is back
  // at 1. With no list set, null plays the part of a file that cannot be read.
  ISetupPlaylist* LoadFromItem(const CFileInfo&) override {
    ++loads;
    if (list == nullptr) return nullptr;
    list->AddRef();
    return list;
  }
  CListPlaylist* list = nullptr;
  int loads = 0;
};

TEST_F(ConversionManagerTest, APlaylistFileIsConvertedIntoTheTargetPlaylistOrQueued) {
  ListLoader loader;
  CListPlaylist source;
  source.Add(Record(dir_ + "/one.wav"));
  source.Add(Record(dir_ + "/two.mp3"));
  loader.list = &source;
  SetPlaylistLoader(&loader);
  // No such file exists on the disk: the loader set above supplies the entries.
  CFileInfo* playlistFile = Typed(L"C:\\Listen\\Liste.m3u", CFileInfo::eTypePlaylist);
  CEncFileInfo templ;
  Direct(templ);
  EncoderSettings flac = Settings(eEncFlac);
  CListPlaylist target;
  CFileInfoArray converted;
  // The last argument is the insert position. The first new file goes to 4 and the second to 5, so
  // the order is kept.
  EXPECT_EQ(manager_->ConvertItem(*playlistFile, flac, templ, -1, false, nullptr, &converted, &target, 4), 1);
  EXPECT_EQ(loader.loads, 1);
  EXPECT_EQ(source.refs, 1) << "the loaded list is let go";
  ASSERT_EQ(target.inserted.size(), 2u);
  EXPECT_EQ(target.inserted[0].first, 4);
  EXPECT_EQ(HostOf(target.inserted[0].second.c_str()), out_ + "/one.flac");
  EXPECT_EQ(target.inserted[1].first, 5);
  EXPECT_EQ(HostOf(target.inserted[1].second.c_str()), out_ + "/two.flac");
  EXPECT_EQ(converted.GetCount(), 2);
  EXPECT_EQ(Probe(out_ + "/two.flac", "stream=codec_name"), "flac");

  // One file converted at once goes in at the position.
  out_ = ScratchDir("convmanager_target_one");
  Direct(templ);
  CFileInfo* one = Record(dir_ + "/one.wav");
  CListPlaylist single;
  EXPECT_EQ(manager_->ConvertItem(*one, flac, templ, -1, false, nullptr, nullptr, &single, 2), 1);
  ASSERT_EQ(single.inserted.size(), 1u);
  EXPECT_EQ(single.inserted[0].first, 2);
  EXPECT_EQ(HostOf(single.inserted[0].second.c_str()), out_ + "/one.flac");
  // This record was added to no array and no reference was taken, so it is deleted directly.
  delete one;

  // With the queue flag the entries go to the dialog with the id.
  RecordingSink sink;
  CConversionManager::SetJobSink(&sink);
  // The queue flag changes the path: the entries go to the sink with the id, and nothing is
  // converted in the call.
  EXPECT_EQ(manager_->ConvertItem(*playlistFile, flac, templ, 2970, true, nullptr), 1);
  EXPECT_EQ(sink.ids, (std::vector<int>{2970, 2970}));
  // A playlist the loader cannot read converts nothing.
  loader.list = nullptr;
  EXPECT_EQ(manager_->ConvertItem(*playlistFile, flac, templ, 2970, true, nullptr), 0);
  // The loader and its list are local, so the global pointer is cleared before they go.
  SetPlaylistLoader(nullptr);
  delete playlistFile;
}

TEST(EncTypeRestriction, SharedBitsAndFixedRate) {
  // Even with all bits set type 11 is refused, while numbers outside the 0 to 19 range of the
  // other tests, such as 25 and -3, pass.
  const CEncTypeRestriction all(0xFFFFFFFF, 0.0f);
  EXPECT_FALSE(all.IsTypeAllowed(11));
  EXPECT_TRUE(all.IsTypeAllowed(25));
  EXPECT_TRUE(all.IsTypeAllowed(-3));
  // Types 2 and 3 share bit 2, so type 3 is allowed along with it and type 4 is not. The rate
  // given here is then the one accepted: 128000 passes and 192000 does not.
  const CEncTypeRestriction only2(1u << 2, 128000.0f);
  EXPECT_TRUE(only2.IsTypeAllowed(3));
  EXPECT_FALSE(only2.IsTypeAllowed(4));
  EXPECT_TRUE(only2.IsAllowed(128000, 2));
  EXPECT_FALSE(only2.IsAllowed(192000, 2));
  // Types 14 and 15 are tied together in the same way through bit 15.
  const CEncTypeRestriction aac(1u << 15, 0.0f);
  EXPECT_TRUE(aac.IsTypeAllowed(14));
  // Suites before this one may have left their encoders registered.
  conversion::UnregisterEncoders();
  const CEncTypeRestriction standard;
  EXPECT_FALSE(standard.IsTypeAllowed(6));
  // Compared with what the encoder itself reports, so the check holds with and without the
  // library.
  EXPECT_EQ(standard.IsTypeAllowed(5), CLameMP3Encoder::IsAvailable());
  EXPECT_TRUE(standard.IsTypeAllowed(18));
  // AAC types only with an encoder that can work here.
  EXPECT_FALSE(standard.IsTypeAllowed(15)) << "no encoder registered";
  conversion::RegisterEncoders();
  // A new object is made after registering, so its answers reflect the encoders available now and
  // not those when standard was built.
  const CEncTypeRestriction registered;
  EXPECT_EQ(registered.IsTypeAllowed(15), CAACEncoder::IsAvailable(eEncAacLc));
  EXPECT_EQ(registered.IsTypeAllowed(17), CAACEncoder::IsAvailable(eEncAacPlus));
  conversion::UnregisterEncoders();
}

}  // namespace
