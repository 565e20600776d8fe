#include "media/OvID3v2Core.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "media/OvCompoundStream.h"
#include "media/detail/TagFileIo.h"
#include "media/tests/TagTestUtil.h"
#include "platform/win32/process/Modules.h"

using namespace mediatest;

namespace {

using Bytes = std::vector<unsigned char>;

// The server library the build lays out in the program folder.
std::wstring ServerPath() { return Mapped(std::string(MEDIA_PROGRAM_DIR) + "/OvID3v2.dll"); }

// Owns one interface reference and gives it back at the end of the scope, also when an ASSERT
// leaves the test early. It must not be copied, since both copies would release the same
// reference.
template <class T>
struct Ref {
  T* p = nullptr;
  ~Ref() {
    if (p) p->Release();
  }
  // Does not release a pointer already held, so a Ref may be filled only once; it can be passed
  // again only after a call that left it null.
  T** Out() { return &p; }
};

class ID3ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without the
    // server.
    ASSERT_TRUE(core.IsAvailable()) << "the tag server library is missing: build the OvID3v2 target";
  }
  // gtest builds a new fixture for each test, so each one has its own core and no loading state
  // carries over.
  COvID3v2Core core{ServerPath().c_str()};
  std::string dir = ScratchDir("id3");

  // MPEG audio frames (silence, 128 kbit/s, 44.1 kHz) as a tagless file.
  std::string MakeMp3(const std::string& name) {
    std::string path = dir + "/" + name;
    // The encoder is preferred because its output is a real stream; without both tools the frames
    // built by hand below have to do.
    if (HaveTool("lame") && HaveTool("sox")) {
      std::string wav = path + ".wav";
      RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "0.5", "sine", "440"});
      RunTool({"lame", "--quiet", "-b", "128", wav, path});
      // The wav must go: several tests count the files in the folder and expect the mp3 alone.
      std::remove(wav.c_str());
      // If the encoder left no file, the frames built by hand are used instead.
      if (Exists(path)) return path;
    }
    Bytes audio;
    for (int frame = 0; frame < 40; ++frame) {
      // One MPEG-1 Layer III frame without padding: 144 * 128000 / 44100 = 417.9, cut to 417
      // bytes. Forty of them give 16680 bytes of audio.
      Bytes f(417, 0);
      f[0] = 0xFF, f[1] = 0xFB, f[2] = 0x90, f[3] = 0x64;
      audio.insert(audio.end(), f.begin(), f.end());
    }
    WriteBytes(path, audio);
    return path;
  }
  // Shows the first frame with this id as text, so that one comparison covers number and text
  // frames. The array parameter admits only ids of four characters plus the terminating zero.
  std::wstring Text(IOvID3Tag* tag, const char (&id)[5]) {
    Ref<IOvID3Frame> frame;
    // Compared with S_OK and not tested with FAILED, so a success code that is not S_OK also
    // counts as no frame.
    if (tag->GetFirstFrame(OvID3FrameId(id), frame.Out()) != S_OK) return L"<none>";
    void* typed = nullptr;
    if (SUCCEEDED(frame.p->QueryInterface(IID_IOvID3Frame_Numeric, &typed))) {
      // TBPM and TRCK are held as numbers: "value" or "value/total".
      auto* number = static_cast<IOvID3Frame_Numeric*>(typed);
      DWORD count = 0;
      number->GetCount(&count);
      std::wstring value = std::to_wstring(number->GetValue(0));
      // The total appears only if the frame holds a second number: 5 and 12 give "5/12", 5 alone
      // gives "5".
      if (count > 1) value += L"/" + std::to_wstring(number->GetValue(1));
      // QueryInterface handed out a reference of its own; it is released here, separately from the
      // one the Ref holds.
      number->Release();
      return value;
    }
    if (FAILED(frame.p->QueryInterface(IID_IOvID3Frame_Text, &typed))) return L"<untyped>";
    auto* text = static_cast<IOvID3Frame_Text*>(typed);
    // std::wstring must not be built from a null pointer, so a null string is shown as empty text.
    std::wstring value = text->GetString(0) ? text->GetString(0) : L"";
    text->Release();
    return value;
  }
  DWORD Count(IOvID3Tag* tag, const char (&id)[5]) {
    // The result code is not looked at; the count starts from 0 for that reason.
    DWORD count = 0;
    tag->GetFrameCountById(OvID3FrameId(id), &count);
    return count;
  }
  // The bytes behind the ID3v2 tag.
  static Bytes Audio(const Bytes& file) {
    // A file that does not start with a tag is all audio and is returned whole.
    if (file.size() < 10 || std::memcmp(file.data(), "ID3", 3) != 0) return file;
    // The tag size is stored in four bytes of 7 bits each. Bytes 0, 0, 2, 1 give 2 * 128 + 1 =
    // 257.
    size_t size = size_t(file[6]) << 21 | size_t(file[7]) << 14 | size_t(file[8]) << 7 | file[9];
    // The stored size leaves out the 10-byte header and the 10-byte footer that flag 0x10
    // announces: a size of 257 puts the audio at 267, or at 277 with a footer.
    size_t start = 10 + size + ((file[5] & 0x10) ? 10 : 0);
    return Bytes(file.begin() + long(start), file.end());
  }
};

// Sets each value the program writes, then checks it three ways: the audio bytes are unchanged,
// the server reads the values back, and mutagen, if installed, shows the same frames.
TEST_F(ID3ClientTest, WritesTheProgramsValuesThatPublicToolsRead) {
  std::string mp3 = MakeMp3("song.mp3");
  Bytes audio = ReadBytes(mp3);
  Ref<IOvID3Tag> tag;
  ASSERT_TRUE(core.CreateTag(tag.Out()));
  EXPECT_TRUE(core.SetTitle(tag.p, L"Gr\u00fc\u00dfe aus K\u00f6ln"));
  EXPECT_TRUE(core.SetArtist(tag.p, L"Artist"));
  EXPECT_TRUE(core.SetAlbum(tag.p, L"Album"));
  EXPECT_TRUE(core.SetGenre(tag.p, L"Jazz"));
  EXPECT_TRUE(core.SetBPM(tag.p, 99.5f));
  EXPECT_TRUE(core.SetTrack(tag.p, 5, 12));
  EXPECT_TRUE(core.SetYear(tag.p, 2021));
  EXPECT_TRUE(core.SetComment(tag.p, L"own comment"));
  EXPECT_TRUE(core.SetRating(tag.p, 204, 3));
  EXPECT_TRUE(core.SetPlayCount(tag.p, 17));
  // Only the length of these 12 bytes is checked later, so they need not form a complete picture.
  const BYTE png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0};
  EXPECT_TRUE(core.SetPicture(tag.p, "image/png", png, sizeof png, nullptr, false));
  ASSERT_TRUE(core.WriteTagToFile(Mapped(mp3).c_str(), tag.p));
  EXPECT_EQ(1u, ListDir(dir).size()) << "no temporary file is left";
  Bytes tagged = ReadBytes(mp3);
  EXPECT_EQ(audio, Audio(tagged));

  Ref<IOvID3Tag> back;
  ASSERT_TRUE(core.OpenTag(Mapped(mp3).c_str(), back.Out(), false));
  EXPECT_EQ(L"Gr\u00fc\u00dfe aus K\u00f6ln", Text(back.p, "TIT2"));
  EXPECT_EQ(L"100", Text(back.p, "TBPM"));
  EXPECT_EQ(L"5/12", Text(back.p, "TRCK"));

  if (HaveTool("mutagen-inspect")) {
    ToolResult inspected = RunTool({"mutagen-inspect", mp3});
    ASSERT_EQ(0u, inspected.exitCode) << inspected.output;
    // The literal is split after \x9F because a hex escape takes in every hex digit that follows,
    // and the "e" of "Grüße" is one.
    for (const char* expected : {"TIT2=Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln", "TPE1=Artist", "TALB=Album",
                                 "TCON=Jazz", "TBPM=100", "TRCK=5/12", "TDRC=2021", "PCNT=17",
                                 "COMM=_ORVcrtdField=", "POPM=_ORVcrtdField@sonvera.invalid=3 204/255",
                                 "APIC=cover front,  (image/png, 12 bytes)"}) {
      EXPECT_NE(std::string::npos, inspected.output.find(expected)) << expected << "\n" << inspected.output;
    }
  }
  if (HaveTool("mpg123") && HaveTool("lame")) {
    // Decoding in test mode shows that a player still finds the audio behind the tag. It asks for
    // lame as well, since only then is the sample an encoded stream.
    ToolResult decoded = RunTool({"mpg123", "-q", "-t", mp3});
    EXPECT_EQ(0u, decoded.exitCode) << decoded.output;
  }
}

TEST_F(ID3ClientTest, BpmRoundingTrackForms) {
  struct Case {
    float tempo;
    // The step up does not lie at the half: 99.4 stays at 99, while 99.45 already gives 100.
    const wchar_t* text;
  } cases[] = {{99.4f, L"99"}, {99.45f, L"100"}, {99.5f, L"100"}, {120.0f, L"120"}};
  for (const Case& c : cases) {
    Ref<IOvID3Tag> tag;
    ASSERT_TRUE(core.CreateTag(tag.Out()));
    ASSERT_TRUE(core.SetBPM(tag.p, c.tempo));
    EXPECT_EQ(c.text, Text(tag.p, "TBPM")) << c.tempo;
  }
  Ref<IOvID3Tag> tag;
  ASSERT_TRUE(core.CreateTag(tag.Out()));
  // Without a total, a new tag holds the number alone; the next call on the same tag adds the
  // total.
  ASSERT_TRUE(core.SetTrack(tag.p, 5));
  EXPECT_EQ(L"5", Text(tag.p, "TRCK"));
  ASSERT_TRUE(core.SetTrack(tag.p, 5, 12));
  EXPECT_EQ(L"5/12", Text(tag.p, "TRCK"));
}

// The year goes back as the year alone, the track total stays: what the
// record writer sets on a tag another program wrote, judged by mutagen.
TEST_F(ID3ClientTest, YearIsWrittenAsTheYearAndTheTrackTotalStays) {
  // HaveTool comes first, so python3 is started only where it exists; the import then shows
  // whether mutagen is there.
  if (!HaveTool("python3") || RunTool({"/usr/bin/python3", "-c", "import mutagen"}).exitCode != 0)
    GTEST_SKIP() << "python3-mutagen is not installed";
  std::string mp3 = MakeMp3("year.mp3");
  // v2_version=3 makes mutagen save an ID3v2.3 tag, so the test starts from a tag in that form,
  // with a total of 12 for the track.
  ASSERT_EQ(0u, RunTool({"/usr/bin/python3", "-c",
                         "import sys\n"
                         "from mutagen.id3 import ID3,TDRC,TRCK,TIT2\n"
                         "t=ID3()\n"
                         "t.add(TIT2(encoding=1,text='Lied'))\n"
                         "t.add(TDRC(encoding=1,text='2019'))\n"
                         "t.add(TRCK(encoding=1,text='3/12'))\n"
                         "t.save(sys.argv[1],v2_version=3)\n",
                         mp3})
                    .exitCode);
  Ref<IOvID3Tag> tag;
  ASSERT_TRUE(core.OpenTag(Mapped(mp3).c_str(), tag.Out(), false));
  ASSERT_TRUE(core.SetYear(tag.p, 2019));
  // No total is passed, yet the 12 already in the frame must survive: 3 over "3/12" stays "3/12".
  // On a new tag the same call gives the bare number.
  ASSERT_TRUE(core.SetTrack(tag.p, 3));
  ASSERT_TRUE(core.WriteTagToFile(Mapped(mp3).c_str(), tag.p));
  ToolResult judged = RunTool({"/usr/bin/python3", "-c",
                               "import sys\n"
                               "from mutagen.id3 import ID3\n"
                               "t=ID3(sys.argv[1])\n"
                               "print(t['TDRC'].text[0].text, t['TRCK'].text[0], t['TIT2'].text[0])\n",
                               mp3});
  ASSERT_EQ(0u, judged.exitCode) << judged.output;
  EXPECT_EQ("2019 3/12 Lied\n", judged.output);
}

// The program replaces only the front cover: another program's back cover
// stays, and a cover added as new sits beside the old one. Judged by mutagen.
TEST_F(ID3ClientTest, OnlyTheFrontCoverIsReplaced) {
  if (!HaveTool("python3") || RunTool({"/usr/bin/python3", "-c", "import mutagen"}).exitCode != 0)
    GTEST_SKIP() << "python3-mutagen is not installed";
  std::string mp3 = MakeMp3("covers.mp3");
  ASSERT_EQ(0u, RunTool({"/usr/bin/python3", "-c",
                         "import sys\n"
                         "from mutagen.id3 import ID3,APIC\n"
                         "t=ID3()\n"
                         "t.add(APIC(encoding=0,mime='image/jpeg',type=4,desc='back',data=b'B'*20))\n"
                         "t.save(sys.argv[1],v2_version=3)\n",
                         mp3})
                    .exitCode);
  // Prints type and size of each picture. Sorting makes the result independent of the order of the
  // frames in the tag.
  const std::string judge =
      "import sys\n"
      "from mutagen.id3 import ID3\n"
      "t=ID3(sys.argv[1])\n"
      "print(sorted((int(p.type),len(p.data)) for p in t.getall('APIC')))\n";
  const BYTE first[5] = {1, 2, 3, 4, 5};
  const BYTE second[9] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
  struct Step {
    const BYTE* bytes;
    DWORD size;
    bool addNew;
    const char* covers;  // (type, size) of every picture after the step
  };
  // The steps build on each other. The first puts 5 bytes beside the back cover of 20, the second
  // replaces them with 9, and the third, adding as new, keeps the 9 and puts 5 beside them. Type 3
  // is the front cover, type 4 the back cover; the sizes all differ, so each picture can be told
  // apart.
  const Step steps[] = {{first, sizeof first, false, "[(3, 5), (4, 20)]\n"},
                        {second, sizeof second, false, "[(3, 9), (4, 20)]\n"},
                        {first, sizeof first, true, "[(3, 5), (3, 9), (4, 20)]\n"}};
  for (const Step& step : steps) {
    Ref<IOvID3Tag> tag;
    // The tag is opened again from the file in each step, so a step works on what the last one
    // really wrote.
    ASSERT_TRUE(core.OpenTag(Mapped(mp3).c_str(), tag.Out(), false));
    ASSERT_TRUE(core.SetPicture(tag.p, "image/png", step.bytes, step.size, nullptr, step.addNew));
    ASSERT_TRUE(core.WriteTagToFile(Mapped(mp3).c_str(), tag.p));
    ToolResult judged = RunTool({"/usr/bin/python3", "-c", judge, mp3});
    ASSERT_EQ(0u, judged.exitCode) << judged.output;
    EXPECT_EQ(step.covers, judged.output) << "after adding " << step.size << " bytes";
  }
}

// Every setter is called twice on a tag that already carries a foreign comment. The second call
// must change the frame made by the first, and the foreign comment must stay.
TEST_F(ID3ClientTest, OwnCommentAndCountersAreUpdatedNotAdded) {
  if (!HaveTool("id3v2")) GTEST_SKIP() << "id3v2 is not installed";
  std::string mp3 = MakeMp3("c.mp3");
  ASSERT_EQ(0u, RunTool({"id3v2", "--COMM", "someone else's note", mp3}).exitCode);
  Ref<IOvID3Tag> tag;
  ASSERT_TRUE(core.OpenTag(Mapped(mp3).c_str(), tag.Out(), false));
  // Counted rather than assumed, as the number of comment frames is up to the id3v2 tool.
  DWORD before = Count(tag.p, "COMM");
  ASSERT_TRUE(core.SetComment(tag.p, L"first"));
  ASSERT_TRUE(core.SetComment(tag.p, L"second"));
  EXPECT_EQ(before + 1, Count(tag.p, "COMM"));
  ASSERT_TRUE(core.SetPlayCount(tag.p, 1));
  ASSERT_TRUE(core.SetPlayCount(tag.p, 2));
  EXPECT_EQ(1u, Count(tag.p, "PCNT"));
  ASSERT_TRUE(core.SetRating(tag.p, 51, 0));
  ASSERT_TRUE(core.SetRating(tag.p, 102, 0));
  EXPECT_EQ(1u, Count(tag.p, "POPM"));
  ASSERT_TRUE(core.WriteTagToFile(Mapped(mp3).c_str(), tag.p));
  if (HaveTool("mutagen-inspect")) {
    ToolResult inspected = RunTool({"mutagen-inspect", mp3});
    // The "=" ties the match to the start of the printed value.
    EXPECT_NE(std::string::npos, inspected.output.find("=second")) << inspected.output;
    EXPECT_NE(std::string::npos, inspected.output.find("someone else's note")) << inspected.output;
    EXPECT_EQ(std::string::npos, inspected.output.find("=first")) << inspected.output;
    EXPECT_NE(std::string::npos, inspected.output.find("PCNT=2")) << inspected.output;
  }
}

// Writes a small tag, then one that has to grow by 3000 characters. Afterwards the mp3 must be
// alone in its folder again and the audio behind the larger tag must be the same.
TEST_F(ID3ClientTest, GrowingTagRewritesThroughATemporaryFileBesideIt) {
  std::string mp3 = MakeMp3("grow.mp3");
  Bytes audio = ReadBytes(mp3);
  Ref<IOvID3Tag> tag;
  ASSERT_TRUE(core.CreateTag(tag.Out()));
  ASSERT_TRUE(core.SetTitle(tag.p, L"short"));
  ASSERT_TRUE(core.WriteTagToFile(Mapped(mp3).c_str(), tag.p));
  Ref<IOvID3Tag> again;
  ASSERT_TRUE(core.OpenTag(Mapped(mp3).c_str(), again.Out(), false));
  std::wstring longText(3000, L'x');
  ASSERT_TRUE(core.SetComment(again.p, longText.c_str()));
  ASSERT_TRUE(core.WriteTagToFile(Mapped(mp3).c_str(), again.p));
  EXPECT_EQ(1u, ListDir(dir).size());
  Bytes after = ReadBytes(mp3);
  // Each character takes at least one byte in the tag, so the file must exceed the bare audio by
  // more than 3000 bytes.
  EXPECT_GT(after.size(), audio.size() + 3000);
  EXPECT_EQ(audio, Audio(after));
}

TEST_F(ID3ClientTest, TagWithoutFramesKeepsTheAudioIntact) {
  if (!HaveTool("id3v2")) GTEST_SKIP() << "id3v2 is not installed";
  std::string mp3 = MakeMp3("empty.mp3");
  Bytes audio = ReadBytes(mp3);
  ASSERT_EQ(0u, RunTool({"id3v2", "--id3v2-only", "-t", "some title that will go", mp3}).exitCode);
  // Makes sure the tool really added a tag; otherwise the comparison below would pass without
  // testing anything.
  ASSERT_GT(ReadBytes(mp3).size(), audio.size());
  // A new tag without any frame: the old tag goes, the audio stays whole
  // (no stale bytes behind it).
  Ref<IOvID3Tag> tag;
  ASSERT_TRUE(core.CreateTag(tag.Out()));
  ASSERT_FALSE(tag.p->HasFrames());
  ASSERT_TRUE(core.WriteTagToFile(Mapped(mp3).c_str(), tag.p));
  // The whole file is compared, not only Audio() of it: not even an empty tag may remain.
  EXPECT_EQ(audio, ReadBytes(mp3));
  EXPECT_EQ(1u, ListDir(dir).size());

  // A read tag whose frames were all removed keeps the audio too.
  ASSERT_EQ(0u, RunTool({"id3v2", "--id3v2-only", "-t", "again", "-a", "someone", mp3}).exitCode);
  Ref<IOvID3Tag> read;
  ASSERT_TRUE(core.OpenTag(Mapped(mp3).c_str(), read.Out(), false));
  // The count is asked again in each pass because RemoveFrames works by id and may take several
  // frames at once. A call that does not answer S_OK ends the test instead of repeating the pass
  // forever.
  while (read.p->GetFrameCount() > 0) {
    Ref<IOvID3Frame> frame;
    ASSERT_EQ(S_OK, read.p->GetFrameAt(0, frame.Out()));
    DWORD id = 0;
    frame.p->GetFrameID(&id);
    ASSERT_EQ(S_OK, read.p->RemoveFrames(id));
  }
  ASSERT_TRUE(core.WriteTagToFile(Mapped(mp3).c_str(), read.p));
  // Unlike above, Audio() strips a tag first, so the test accepts the file with or without an
  // empty tag.
  EXPECT_EQ(audio, Audio(ReadBytes(mp3)));
  EXPECT_EQ(1u, ListDir(dir).size());
}

TEST_F(ID3ClientTest, MissingFileIsNotCreatedByReadingAndGetsATagByWriting) {
  std::string path = dir + "/absent.mp3";
  Ref<IOvID3Tag> tag;
  EXPECT_FALSE(core.OpenTag(Mapped(path).c_str(), tag.Out(), false));
  EXPECT_FALSE(Exists(path));
  // The failed OpenTag left nothing in the Ref, so it can be filled here.
  ASSERT_TRUE(core.CreateTag(tag.Out()));
  ASSERT_TRUE(core.SetTitle(tag.p, L"alone"));
  ASSERT_TRUE(core.WriteTagToFile(Mapped(path).c_str(), tag.p));
  Bytes written = ReadBytes(path);
  // Header and footer take 10 bytes each, so a tag with a title must be longer than 20.
  ASSERT_GT(written.size(), 20u);
  EXPECT_EQ(0, std::memcmp(written.data(), "ID3", 3));
  // With no audio behind the tag, its footer is the last 10 bytes of the file.
  EXPECT_EQ(0, std::memcmp(written.data() + written.size() - 10, "3DI", 3)) << "the tag ends with a footer";
}

TEST_F(ID3ClientTest, CompoundStreamFailureIsStickyAndRemovesTheTemporaryFile) {
  std::string mp3 = MakeMp3("sticky.mp3");
  Bytes before = ReadBytes(mp3);
  {
    // The inner scope ends before the folder is checked, so the stream's destructor has run by
    // then.
    COvCompoundStream stream(Mapped(mp3), false);
    ASSERT_EQ(S_OK, stream.GetStatus());
    // Declared after the stream, so it is released before the stream is destroyed.
    Ref<OvDevEnv::IOvDevWriteStream> output;
    ASSERT_EQ(S_OK, stream.GetCallback()->CreateOutputStream(output.Out()));
    ASSERT_TRUE(stream.IsTempInUse());
    // The mp3 and the temporary file.
    EXPECT_EQ(2u, ListDir(dir).size());
    EXPECT_EQ(media_detail::FolderOf(stream.GetTempPath()), Mapped(dir) + L"\\");
    DWORD written = 0;
    EXPECT_EQ(S_OK, output.p->Write("abc", 3, &written));
    ULONGLONG at = 0;
    // A seek before the start fails; every later call answers that failure.
    HRESULT failed = output.p->Seek(-100, 0, &at);
    ASSERT_TRUE(FAILED(failed));
    DWORD read = 0;
    char buffer[4];
    // The seek failed on the output stream, yet the read stream answers the same code: the failure
    // belongs to the compound stream as a whole, and Close reports it too.
    EXPECT_EQ(failed, stream.GetReadStream()->Read(buffer, 4, &read));
    EXPECT_EQ(failed, stream.Close());
  }
  EXPECT_EQ(1u, ListDir(dir).size());
  // The three bytes written before the failure went to the temporary file, so the mp3 is
  // unchanged.
  EXPECT_EQ(before, ReadBytes(mp3));
}

// A plain TEST, since the fixture's SetUp insists on the real server. Every call on the core must
// fail quietly, the first as well as those after it.
TEST(ID3ClientLoading, MissingLibraryIsTriedOnce) {
  COvID3v2Core core(L"Z:\\nowhere\\OvID3v2.dll");
  Ref<IOvID3Tag> tag;
  EXPECT_FALSE(core.CreateTag(tag.Out()));
  EXPECT_FALSE(core.OpenTag(L"Z:\\nowhere\\x.mp3", tag.Out(), true));
  EXPECT_FALSE(core.IsAvailable());
}

// A server whose manager reports interface version 2.0.
struct VersionTwoManager final : IOvID3TagManager {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    // Only the manager interface is known; the reference given out is counted, so that the test
    // can see whether it comes back.
    if (riid == IID_IOvID3TagManager) {
      *object = this;
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Never deletes: the object is a global and only the count matters.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetVersion(WORD* major, WORD* minor) override {
    *major = 2;
    *minor = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReadTag(OvDevEnv::IOvDevReadStream*, IOvID3Tag**, DWORD, IOvID3TagCallback*) override {
    // Counts attempts to use the manager, as WriteTag and CreateTag do too; asking for the version
    // is not counted.
    ++calls;
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE WriteTag(OvDevEnv::IOvDevReadStream*, OvDevEnv::IOvDevWriteStream*, IOvID3Tag*, BOOL,
                                     IOvID3TagCallback*) override {
    ++calls;
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE CreateTag(IOvID3Tag**) override {
    ++calls;
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE CreateFrame(LPCSTR, REFIID, void**) override { return E_FAIL; }
  // Starts at 0, not 1, so 0 at the end means that every reference handed out was released.
  int refs = 0;
  int calls = 0;
};
VersionTwoManager g_versionTwo;
// Hands out the manager whatever class or interface is asked for, with a reference the caller has
// to release.
HRESULT STDMETHODCALLTYPE VersionTwoGetClassObject(REFCLSID, REFIID, void** object) {
  *object = static_cast<IOvID3TagManager*>(&g_versionTwo);
  g_versionTwo.AddRef();
  return S_OK;
}
HRESULT STDMETHODCALLTYPE VersionTwoCanUnloadNow() { return S_OK; }

TEST(ID3ClientLoading, ServerOfAnotherVersionIsReleasedAndNotUsed) {
  // Static because the registration is not undone: the table stays valid after the test. The 2
  // passed below is its number of entries.
  static const sonvera::win32::BuiltinExport kExports[] = {
      {"DllGetClassObject", reinterpret_cast<FARPROC>(&VersionTwoGetClassObject)},
      {"DllCanUnloadNow", reinterpret_cast<FARPROC>(&VersionTwoCanUnloadNow)},
  };
  sonvera::win32::RegisterBuiltinModule(L"ovid3v2_version_two.dll", kExports, 2);
  COvID3v2Core core(L"ovid3v2_version_two.dll");
  Ref<IOvID3Tag> tag;
  EXPECT_FALSE(core.CreateTag(tag.Out()));
  EXPECT_FALSE(core.IsAvailable());
  // The core is still alive here, so the manager must have been released when it was turned down,
  // not merely when the core is destroyed.
  EXPECT_EQ(0, g_versionTwo.refs);
  EXPECT_EQ(0, g_versionTwo.calls);
}

}  // namespace
