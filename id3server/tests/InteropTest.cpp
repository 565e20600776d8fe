// Interoperability with the public tag tools: files they tag are read by
// the server with the same values, and files the server writes are read
// back by them (and still decode).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "id3server/TagManager.h"
#include "id3server/tests/TestStreams.h"
#include "id3server/tests/ToolRunner.h"
#include "platform/testing/TestEnv.h"

using namespace id3test;

namespace {

std::string Dir() { return sonvera::testing::TestRoot(); }

// A missing file gives an empty vector and no error, so callers that depend on the content have to
// check it.
std::vector<BYTE> LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces the whole file. A failed write is not reported here and shows only when the file is
// used.
void SaveFile(const std::string& path, const std::vector<BYTE>& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every test starts from one generated tone and needs the outside tools. The suite prepares the
// shared files once, and each test gets its own manager. The helpers either read a tag some tool
// wrote or build one and write it for the tools to read.
class Id3Interop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // All missing names are collected so the skip message can list them together. A single missing
    // tool skips the whole suite.
    for (const char* tool : {"sox", "lame", "id3v2", "mid3v2", "eyeD3", "ffmpeg", "ffprobe", "mpg123"}) {
      if (!ToolAvailable(tool)) missing_ += std::string(tool) + " ";
    }
    if (!missing_.empty()) return;
    std::string wav = Dir() + "/tone.wav";
    base_ = Dir() + "/tone.mp3";
    // Two seconds at 128 kbit/s come to about 32000 bytes, well above the 10000 that SetUp asks
    // for. The exit codes are not checked here, so that size check is what notices a failed sox or
    // lame.
    RunTool({"sox", "-n", "-r", "44100", "-c", "2", wav, "synth", "2", "sine", "440"});
    RunTool({"lame", "--quiet", "-b", "128", wav, base_});
    // These 14 bytes are only the start and end of a JPEG, enough for a tag to carry. The tools
    // test looks for "14 bytes" in the listings, so a change here must be made there too.
    SaveFile(Dir() + "/cover.jpg", Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0xFF, 0xD9}));
  }
  void SetUp() override {
    if (!missing_.empty()) GTEST_SKIP() << "tools missing: " << missing_;
    ASSERT_GT(LoadFile(base_).size(), 10000u);
    void* object = nullptr;
    ASSERT_EQ(OvID3v2::GetClassObject(CLSID_OvID3TagManager, IID_IClassFactory, &object), S_OK);
    manager_ = static_cast<IOvID3TagManager*>(object);
  }
  void TearDown() override {
    // TearDown also runs after a skip or a failed assertion in SetUp, and then there may be no
    // manager.
    if (manager_) manager_->Release();
  }

  // Each test tags a copy under its own name, because the tools change files in place and base_
  // must stay untagged for the tests that follow.
  std::string Copy(const std::string& name) {
    std::string path = Dir() + "/" + name;
    SaveFile(path, LoadFile(base_));
    return path;
  }

  // The default mode ignores the ID3v1 block, so the values must come from the ID3v2 tag. ASSERT
  // can't be used in a function that returns a value, so callers check for null themselves. They
  // also own the returned tag and must release it.
  IOvID3Tag* ReadTag(const std::string& path, DWORD mode = OVID3_V1_NEVER) {
    auto* stream = new MemoryStream(LoadFile(path));
    IOvID3Tag* tag = nullptr;
    HRESULT hr = manager_->ReadTag(stream, &tag, mode, nullptr);
    stream->Release();
    EXPECT_EQ(hr, S_OK) << path;
    return tag;
  }

  // Returns a borrowed pointer, valid only while the tag keeps the frame, which callers must not
  // release. Null means either that the frame is absent or that it has another type. The array
  // parameter takes only literals of four characters.
  template <class T>
  T* First(IOvID3Tag* tag, const char (&id)[5]) {
    IOvID3Frame* frame = nullptr;
    if (tag->GetFirstFrame(OvID3FrameId(id), &frame) != S_OK) return nullptr;
    frame->Release();  // the tag keeps it alive
    return dynamic_cast<T*>(frame);
  }
  std::wstring Text(IOvID3Tag* tag, const char (&id)[5]) {
    auto* text = First<IOvID3Frame_Text>(tag, id);
    return text && text->GetString(0) ? text->GetString(0) : L"<none>";
  }
  // Returns 0 for a missing frame or a failed GetTime, which lets the eyeD3 test try a second
  // frame id.
  WORD Year(IOvID3Tag* tag, const char (&id)[5]) {
    auto* time = First<IOvID3Frame_Time>(tag, id);
    SYSTEMTIME st{};
    if (!time || FAILED(time->GetTime(&st))) return 0;
    return st.wYear;
  }

  // Creates a frame but does not attach it: the tag parameter has no name and is not used. The
  // caller fills the frame and then hands it to Commit.
  template <class T>
  T* Add(IOvID3Tag*, const char* id) {
    void* frame = nullptr;
    EXPECT_EQ(manager_->CreateFrame(id, GUID_NULL, &frame), S_OK) << id;
    auto* typed = dynamic_cast<T*>(static_cast<IOvID3Frame*>(frame));
    EXPECT_NE(typed, nullptr) << id;
    return typed;
  }
  // Gives up the creator's reference once the tag has taken the frame. From then on the frame
  // belongs to the tag, so all values are set before this call.
  void Commit(IOvID3Tag* tag, IOvID3Frame* frame) {
    EXPECT_EQ(tag->AddFrame(frame), S_OK);
    frame->Release();
  }

  // Writes `tag` into a copy of the tone as the program does (a new file
  // through the callback's stream), or without callback (footer, no room).
  std::string WriteTagged(IOvID3Tag* tag, const std::string& name, bool callback) {
    auto* source = new MemoryStream(LoadFile(base_));
    auto* output = new MemoryStream();
    RecordingCallback help;
    help.output = output;
    // With the callback, source is passed as both streams and the new file arrives in help.output.
    // Without it, a separate output is required. Either way the result is read from output, which
    // works because the bare tone has no room for a tag to be written in place.
    HRESULT hr = callback ? manager_->WriteTag(source, source, tag, FALSE, &help)
                          : manager_->WriteTag(source, output, tag, FALSE, nullptr);
    EXPECT_EQ(hr, S_OK);
    std::string path = Dir() + "/" + name;
    SaveFile(path, output->Data());
    output->Release();
    source->Release();
    return path;
  }

  // Builds the tag that the tools test and the decoding test share. The values are repeated in
  // their expectations, so a change here must be made there too. The caller releases the tag.
  IOvID3Tag* BuildFullTag() {
    IOvID3Tag* tag = nullptr;
    EXPECT_EQ(manager_->CreateTag(&tag), S_OK);
    auto text = [&](const char* id, const wchar_t* value) {
      auto* frame = Add<IOvID3Frame_Text>(tag, id);
      // The list ends with an empty string, so two terminators are needed: the one added here and
      // the one c_str supplies. "Jazz" becomes the four letters and two zeros.
      std::wstring list = std::wstring(value) + L'\0';
      EXPECT_EQ(frame->SetStrings(list.c_str(), TRUE), S_OK);
      Commit(tag, frame);
    };
    // The euro sign and the two Chinese characters don't exist in ISO-8859-1, so this title
    // survives only if it is written in a Unicode encoding.
    text("TIT2", L"Gr\u00FC\u00DFe \u20AC \u4E16\u754C");
    text("TPE1", L"The Artist");
    text("TALB", L"The Album");
    text("TCON", L"Jazz");
    auto* date = Add<IOvID3Frame_Time>(tag, "TDRC");
    // Starting from zero leaves the time of day empty, so only the date is set.
    SYSTEMTIME st{};
    st.wYear = 2004;
    st.wMonth = 5;
    st.wDay = 6;
    EXPECT_EQ(date->SetTime(&st), S_OK);
    Commit(tag, date);
    auto* track = Add<IOvID3Frame_Numeric>(tag, "TRCK");
    // Index 0 holds the track and index 1 the total, which the tools show as 5/12.
    track->SetValue(5, 0);
    track->SetValue(12, 1);
    Commit(tag, track);
    auto* comment = Add<IOvID3Frame_FullText>(tag, "COMM");
    // 1033 is the Windows language id for US English and 1031, used for the lyrics, the one for
    // German. The frames hold three-letter codes, so mid3v2 is expected to list eng and ger.
    comment->SetLanguage(1033);
    comment->SetDescription(L"");
    comment->SetText(L"A comment \u00E9");
    Commit(tag, comment);
    auto* lyrics = Add<IOvID3Frame_FullText>(tag, "USLT");
    lyrics->SetLanguage(1031);
    lyrics->SetText(L"Some lyrics");
    Commit(tag, lyrics);
    auto* user = Add<IOvID3Frame_UserText>(tag, "TXXX");
    user->SetDescription(L"mykey");
    user->SetValue(L"my value");
    Commit(tag, user);
    auto* picture = Add<IOvID3Frame_Picture>(tag, "APIC");
    std::vector<BYTE> jpeg = LoadFile(Dir() + "/cover.jpg");
    picture->SetMimeType("image/jpeg");
    picture->SetPictureType(3);
    picture->SetDescription(L"front");
    EXPECT_EQ(picture->SetPictureData(jpeg.data(), DWORD(jpeg.size())), S_OK);
    Commit(tag, picture);
    auto* popular = Add<IOvID3Frame_Popular>(tag, "POPM");
    popular->SetOwner(L"me@example.org");
    popular->SetRating(196);
    EXPECT_EQ(popular->SetCounter(7), S_OK);
    Commit(tag, popular);
    auto* count = Add<IOvID3Frame_PlayCount>(tag, "PCNT");
    count->SetCounter(42);
    Commit(tag, count);
    return tag;
  }

  // Both are static because SetUpTestSuite runs before any fixture object exists.
  static std::string base_;
  static std::string missing_;
  IOvID3TagManager* manager_ = nullptr;
};

std::string Id3Interop::base_;
std::string Id3Interop::missing_;

TEST_F(Id3Interop, ReadsWhatId3v2Wrote) {
  std::string path = Copy("id3v2.mp3");
  ToolResult tool = RunTool({"id3v2", "-t", "Title", "-a", "Artist", "-A", "Album", "-y", "2001", "-T", "3/9", "-g",
                             "17", "-c", "Comment", path});
  ASSERT_EQ(tool.exitCode, 0u) << tool.output;
  // This mode is needed because the end of the test reads the ID3v1 block as well.
  IOvID3Tag* tag = ReadTag(path, OVID3_V1_ALWAYS);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(Text(tag, "TIT2"), L"Title");
  EXPECT_EQ(Text(tag, "TPE1"), L"Artist");
  EXPECT_EQ(Text(tag, "TALB"), L"Album");
  EXPECT_EQ(Year(tag, "TDRC"), 2001);  // TYER of version 2.3
  auto* track = First<IOvID3Frame_Numeric>(tag, "TRCK");
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->GetValue(0), 3u);
  EXPECT_EQ(track->GetValue(1), 9u);
  // Looks for the digits only, so a plain 17 passes and so does one in brackets.
  EXPECT_NE(Text(tag, "TCON").find(L"17"), std::wstring::npos);
  auto* comment = First<IOvID3Frame_FullText>(tag, "COMM");
  ASSERT_NE(comment, nullptr);
  EXPECT_STREQ(comment->GetText(), L"Comment");
  // id3v2 writes the ID3v1 block too.
  ASSERT_TRUE(tag->HasV1Tag());
  WCHAR v1[32];
  ASSERT_EQ(tag->GetV1Title(v1), S_OK);
  EXPECT_STREQ(v1, L"Title");
  // The ID3v1 block stores the genre as one byte, so the 17 from the command line comes back as a
  // number here.
  BYTE genre = 0;
  tag->GetV1Genre(&genre);
  EXPECT_EQ(genre, 17);
  tag->Release();
}

TEST_F(Id3Interop, ReadsWhatMid3v2Wrote) {
  std::string path = Copy("mid3v2.mp3");
  // The title is passed as UTF-8 bytes and compared below as wide characters: C3 BC is U+00FC and
  // E2 82 AC is U+20AC.
  ToolResult tool = RunTool({"mid3v2", "-t", "Title \xC3\xBC \xE2\x82\xAC", "-a", "Artist", "-A", "Album", "-y",
                             "2002", "-T", "5/10", "-g", "Jazz", "--TXXX", "key:value", "--COMM", "a comment",
                             "--USLT", "lyrics here", "--POPM", "me@x.org:196:7", "-p",
                             Dir() + "/cover.jpg:cover:3:image/jpeg", path});
  ASSERT_EQ(tool.exitCode, 0u) << tool.output;
  IOvID3Tag* tag = ReadTag(path);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(Text(tag, "TIT2"), L"Title \u00FC \u20AC");
  EXPECT_EQ(Text(tag, "TPE1"), L"Artist");
  EXPECT_EQ(Year(tag, "TDRC"), 2002);
  auto* track = First<IOvID3Frame_Numeric>(tag, "TRCK");
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->GetValue(1), 10u);
  EXPECT_EQ(Text(tag, "TCON"), L"Jazz");
  auto* user = First<IOvID3Frame_UserText>(tag, "TXXX");
  ASSERT_NE(user, nullptr);
  EXPECT_STREQ(user->GetDescription(), L"key");
  EXPECT_STREQ(user->GetValue(), L"value");
  auto* comment = First<IOvID3Frame_FullText>(tag, "COMM");
  ASSERT_NE(comment, nullptr);
  EXPECT_STREQ(comment->GetText(), L"a comment");
  auto* lyrics = First<IOvID3Frame_FullText>(tag, "USLT");
  ASSERT_NE(lyrics, nullptr);
  EXPECT_STREQ(lyrics->GetText(), L"lyrics here");
  auto* popular = First<IOvID3Frame_Popular>(tag, "POPM");
  ASSERT_NE(popular, nullptr);
  EXPECT_STREQ(popular->GetOwner(), L"me@x.org");
  // The tool takes rating and counter in one argument after the owner, so checking 196 and 7
  // separately would reveal a swap.
  EXPECT_EQ(popular->GetRating(), 196);
  EXPECT_EQ(popular->GetCounter(), 7u);
  auto* picture = First<IOvID3Frame_Picture>(tag, "APIC");
  ASSERT_NE(picture, nullptr);
  EXPECT_STREQ(picture->GetMimeType(), "image/jpeg");
  EXPECT_EQ(picture->GetPictureType(), 3);
  EXPECT_STREQ(picture->GetDescription(), L"cover");
  DWORD size = 0;
  const BYTE* data = picture->GetPictureData(&size);
  // The picture has to come back byte for byte, with neither header bytes in front nor padding
  // behind.
  EXPECT_EQ(std::vector<BYTE>(data, data + size), LoadFile(Dir() + "/cover.jpg"));
  tag->Release();
}

TEST_F(Id3Interop, ReadsWhatEyeD3Wrote) {
  std::string path = Copy("eyed3.mp3");
  // eyeD3 takes the lyrics from a file rather than from the command line.
  SaveFile(Dir() + "/lyrics.txt", Bytes("la la la"));
  ToolResult tool = RunTool({"eyeD3", "-Q", "--no-color", "-t", "Tit \xE2\x82\xAC", "-a", "Ar", "-A", "Al", "-Y",
                             "2005", "-n", "4", "-N", "9", "--add-image", Dir() + "/cover.jpg:FRONT_COVER:front",
                             "--add-popularity", "me@x.org:128:3", "--play-count", "42", "--user-text-frame",
                             "key:value", "--add-lyrics", Dir() + "/lyrics.txt", "--comment", "eyed comment", path});
  ASSERT_EQ(tool.exitCode, 0u) << tool.output;
  IOvID3Tag* tag = ReadTag(path);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(Text(tag, "TIT2"), L"Tit \u20AC");
  EXPECT_EQ(Text(tag, "TALB"), L"Al");
  // The year may be stored as recording date or as release date, and either is accepted. Year
  // gives 0 when TDRC is missing, and only then does TDRL count.
  WORD year = Year(tag, "TDRC") ? Year(tag, "TDRC") : Year(tag, "TDRL");
  EXPECT_EQ(year, 2005);
  auto* track = First<IOvID3Frame_Numeric>(tag, "TRCK");
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->GetValue(0), 4u);
  EXPECT_EQ(track->GetValue(1), 9u);
  auto* count = First<IOvID3Frame_PlayCount>(tag, "PCNT");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->GetCounter(), 42u);
  auto* popular = First<IOvID3Frame_Popular>(tag, "POPM");
  ASSERT_NE(popular, nullptr);
  EXPECT_EQ(popular->GetRating(), 128);
  EXPECT_EQ(popular->GetCounter(), 3u);
  auto* user = First<IOvID3Frame_UserText>(tag, "TXXX");
  ASSERT_NE(user, nullptr);
  EXPECT_STREQ(user->GetValue(), L"value");
  auto* lyrics = First<IOvID3Frame_FullText>(tag, "USLT");
  ASSERT_NE(lyrics, nullptr);
  EXPECT_STREQ(lyrics->GetText(), L"la la la");
  auto* comment = First<IOvID3Frame_FullText>(tag, "COMM");
  ASSERT_NE(comment, nullptr);
  EXPECT_STREQ(comment->GetText(), L"eyed comment");
  auto* picture = First<IOvID3Frame_Picture>(tag, "APIC");
  ASSERT_NE(picture, nullptr);
  EXPECT_STREQ(picture->GetDescription(), L"front");
  tag->Release();
}

TEST_F(Id3Interop, ReadsWhatFfmpegWrote) {
  // No copy is made here, because ffmpeg writes a new file from base_. With "-c copy" the audio is
  // taken over without encoding it again.
  std::string path = Dir() + "/ffmpeg.mp3";
  ToolResult tool = RunTool({"ffmpeg", "-v", "error", "-y", "-i", base_, "-c", "copy", "-metadata", "title=FfTitle",
                             "-metadata", "artist=FfArtist", "-metadata", "album=FfAlbum", "-metadata", "date=2003",
                             "-metadata", "track=4/7", "-metadata", "genre=Blues", "-metadata",
                             "comment=FfComment", path});
  ASSERT_EQ(tool.exitCode, 0u) << tool.output;
  IOvID3Tag* tag = ReadTag(path);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(Text(tag, "TIT2"), L"FfTitle");
  EXPECT_EQ(Text(tag, "TPE1"), L"FfArtist");
  EXPECT_EQ(Text(tag, "TALB"), L"FfAlbum");
  EXPECT_EQ(Year(tag, "TDRC"), 2003);
  EXPECT_EQ(Text(tag, "TCON"), L"Blues");
  auto* track = First<IOvID3Frame_Numeric>(tag, "TRCK");
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->GetValue(1), 7u);
  // ffmpeg keeps a comment as a user text frame named "comment".
  auto* comment = First<IOvID3Frame_UserText>(tag, "TXXX");
  ASSERT_NE(comment, nullptr);
  EXPECT_STREQ(comment->GetDescription(), L"comment");
  EXPECT_STREQ(comment->GetValue(), L"FfComment");
  tag->Release();
}

TEST_F(Id3Interop, ToolsReadWhatTheServerWrote) {
  IOvID3Tag* tag = BuildFullTag();
  // The callback variant is the layout that gets listed here. The file is complete once this
  // returns, so the tag can be released before the tools run.
  std::string path = WriteTagged(tag, "server.mp3", true);
  tag->Release();

  ToolResult mid = RunTool({"mid3v2", "-l", path});
  ASSERT_EQ(mid.exitCode, 0u) << mid.output;
  // The literal is split before the "e" because a hex escape takes every hex digit that follows:
  // \x9Fe would be read as one oversized value. The empty part in "COMM==eng" is the comment's
  // empty description. Entries without a line end allow the tool to print more after them.
  for (const char* line : {"TIT2=Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xE4\xB8\x96\xE7\x95\x8C\n", "TPE1=The Artist\n",
                           "TALB=The Album\n", "TCON=Jazz\n", "TDRC=2004-05-06", "TRCK=5/12\n",
                           "COMM==eng=A comment \xC3\xA9\n", "USLT==ger=Some lyrics\n", "TXXX=mykey=my value\n",
                           "APIC=cover front, front (image/jpeg, 14 bytes)", "POPM=me@example.org=7 196/255", "PCNT=42"}) {
    EXPECT_TRUE(Contains(mid.output, line)) << line << "\n" << mid.output;
  }

  ToolResult eye = RunTool({"eyeD3", "--no-color", "-v", path});
  ASSERT_EQ(eye.exitCode, 0u) << eye.output;
  for (const char* line : {"title: Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC", "artist: The Artist", "album: The Album",
                           "recording date: 2004-05-06", "track: 5/12", "Play Count: 42",
                           "[rating: 196] [play count: 7]", "A comment \xC3\xA9", "Some lyrics",
                           "UserTextFrame: [Description: mykey]", "my value", "FRONT_COVER Image: [Size: 14 bytes]"}) {
    EXPECT_TRUE(Contains(eye.output, line)) << line << "\n" << eye.output;
  }

  // ffprobe is limited to the format tags, one per line, and the test checks only the fields
  // listed below.
  ToolResult probe = RunTool({"ffprobe", "-v", "error", "-show_entries", "format_tags", "-of", "default=nw=1", path});
  ASSERT_EQ(probe.exitCode, 0u) << probe.output;
  for (const char* line : {"TAG:title=Gr\xC3\xBC\xC3\x9F" "e", "TAG:artist=The Artist", "TAG:album=The Album",
                           "TAG:genre=Jazz", "TAG:track=5/12", "TAG:mykey=my value"}) {
    EXPECT_TRUE(Contains(probe.output, line)) << line << "\n" << probe.output;
  }
}

TEST_F(Id3Interop, AudioStillDecodesAfterARewrite) {
  IOvID3Tag* tag = BuildFullTag();
  // The two files cover both layouts WriteTag produces: a tag with room behind it through the
  // callback, and one with a footer and no room without it.
  std::string padded = WriteTagged(tag, "padded.mp3", true);
  std::string footer = WriteTagged(tag, "footer.mp3", false);
  tag->Release();
  std::string reference = Dir() + "/reference.wav";
  // The untagged tone is decoded as the reference. The same decoder is used for all the files, so
  // a difference can only come from the rewrite.
  ASSERT_EQ(RunTool({"mpg123", "-q", "-w", reference, base_}).exitCode, 0u);
  for (const std::string& path : {padded, footer}) {
    std::string decoded = path + ".wav";
    ToolResult run = RunTool({"mpg123", "-q", "-w", decoded, path});
    ASSERT_EQ(run.exitCode, 0u) << path << run.output;
    // Equal decoded files mean that the rewrite lost no audio and that no tag bytes were decoded
    // as sound.
    EXPECT_EQ(LoadFile(decoded), LoadFile(reference)) << path;
    // The tool still sees the tag with its footer too.
    ToolResult mid = RunTool({"mid3v2", "-l", path});
    EXPECT_TRUE(Contains(mid.output, "TPE1=The Artist")) << path << "\n" << mid.output;
  }
  // Read back by the server itself, a rewritten file gives the same tag.
  IOvID3Tag* again = ReadTag(padded);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Text(again, "TIT2"), L"Gr\u00FC\u00DFe \u20AC \u4E16\u754C");
  EXPECT_EQ(First<IOvID3Frame_PlayCount>(again, "PCNT")->GetCounter(), 42u);
  again->Release();
}

TEST_F(Id3Interop, AnEditKeepsTheOtherFramesForEveryTool) {
  // Tag a file with id3lib (ID3v2.3 and ID3v1), edit one frame here and let
  // the other tools confirm that the untouched frames survived.
  std::string path = Copy("edit.mp3");
  ASSERT_EQ(RunTool({"id3v2", "-t", "Before", "-a", "Kept Artist", "-c", "Kept", path}).exitCode, 0u);
  auto* source = new MemoryStream(LoadFile(path));
  IOvID3Tag* tag = nullptr;
  ASSERT_EQ(manager_->ReadTag(source, &tag, OVID3_V1_NEVER, nullptr), S_OK);
  // First returns the frame the tag itself holds, so changing it edits the tag and no AddFrame is
  // needed.
  auto* title = First<IOvID3Frame_Text>(tag, "TIT2");
  ASSERT_NE(title, nullptr);
  // The literal brings one zero and the compiler adds another, which makes the empty string that
  // ends the list.
  ASSERT_EQ(title->SetStrings(L"After\0", TRUE), S_OK);
  auto* output = new MemoryStream();
  RecordingCallback help;
  help.output = output;
  ASSERT_EQ(manager_->WriteTag(source, source, tag, FALSE, &help), S_OK);
  // WriteTag decides where the result goes. If the old tag has room, the source is changed in
  // place and the callback is not asked for a stream; otherwise the new file is in output. The
  // bytes are copied before the streams are released.
  std::vector<BYTE> result = help.outputs ? output->Data() : source->Data();
  SaveFile(path, result);
  tag->Release();
  output->Release();
  source->Release();
  ToolResult mid = RunTool({"mid3v2", "-l", path});
  EXPECT_TRUE(Contains(mid.output, "TIT2=After\n")) << mid.output;
  EXPECT_TRUE(Contains(mid.output, "TPE1=Kept Artist\n")) << mid.output;
  // id3lib (the id3v2 tool) reads no ID3v2.4 tags; it still finds the ID3v1
  // block it wrote, which the rewrite carried along behind the audio.
  ToolResult listed = RunTool({"id3v2", "-l", path});
  EXPECT_TRUE(Contains(listed.output, "id3v1 tag info")) << listed.output;
  // Only the artist is compared, since it is the same in both tags. The title was edited in the
  // ID3v2 tag alone.
  EXPECT_TRUE(Contains(listed.output, "Kept Artist")) << listed.output;
  ToolResult eye = RunTool({"eyeD3", "--no-color", path});
  EXPECT_TRUE(Contains(eye.output, "title: After")) << eye.output;
  EXPECT_TRUE(Contains(eye.output, "artist: Kept Artist")) << eye.output;
}

}  // namespace
