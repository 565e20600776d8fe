// The list whose entries go up as an album: its callbacks' answers for
// files of each kind (a WAV file converted into a temporary MP3 file that
// ffprobe reads), the upload check that takes out what the service cannot
// take, and a whole upload to the album service on loopback whose received
// files are compared with the sources.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "conversion/Encoders.h"
#include "foundation/UTLog.h"
#include "foundation/detail/ConfigFolders.h"
#include "media/FileInfo.h"
#include "online/albums/ZomraAccounts.h"
#include "online/albums/ZomraDownloadDlg.h"
#include "online/albums/ZomraPlaylist.h"
#include "online/albums/tests/ZomraDownloadDlgSupport.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"

using namespace zomra_test;

namespace {

// Opened in binary mode so that the uploaded and converted bytes compare exactly; a file that
// cannot be opened gives an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Collects standard output only, in pieces of up to 256 bytes, and drops the line ends at its end,
// so that a printed "56000\n" compares equal to "56000". The exit status is not looked at: a
// command that cannot run shows up as an empty text.
std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::string ProbeFormat(const std::string& path) {
  return Capture("ffprobe -v error -show_entries format=format_name -of csv=p=0 '" + path + "'");
}
// atof gives 0.0 for an empty or unreadable answer, so a file that ffprobe rejects fails the
// comparison of lengths in the calling test.
double ProbeSeconds(const std::string& path) {
  return std::atof(Capture("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + path + "'").c_str());
}

// Asks twice, as a client of the callback does: once without a buffer for the length, then with a
// buffer of that length. The length counts UTF-16 units with the terminator, so "Lied.mp3" reports
// 9 and the last unit is cut off the returned text. If either call fails, the text is empty and
// the optional result holds that call's code.
std::wstring Text(IOvZomraCB_AlbumEx* album, LONG index, LONG kind, HRESULT* result = nullptr) {
  UINT size = 0;
  HRESULT hr = album->Zomra_GetFileInformation(0, index, kind, nullptr, &size);
  if (hr >= 0) {
    std::u16string buffer(size, u'\0');
    hr = album->Zomra_GetFileInformation(0, index, kind, buffer.data(), &size);
    if (result != nullptr) *result = hr;
    if (hr < 0) return L"";
    return std::wstring(buffer.begin(), buffer.begin() + static_cast<long>(size - 1));
  }
  if (result != nullptr) *result = hr;
  return L"";
}

class ZomraPlaylistTest : public AlbumManagerFixture {
 protected:
  // The base set-up comes first because the media folder is made below its target folder. The
  // sources are generated for each test; a failed command ends the set-up, so that no test body
  // runs on missing media.
  void SetUp() override {
    AlbumManagerFixture::SetUp();
    // Skipping here leaves out the test body, while TearDown still runs.
    if (std::system("command -v ffprobe >/dev/null && command -v ffmpeg >/dev/null && command -v sox >/dev/null") != 0)
      GTEST_SKIP() << "ffprobe, ffmpeg and sox are needed";
    conversion::RegisterEncoders();
    // The folder's own name matters: the upload check shows a removed picture as "Urlaub\a.jpg".
    files = target + "/Urlaub";
    std::filesystem::create_directories(files);
    ASSERT_EQ(0, std::system(("ffmpeg -v error -y -f lavfi -i sine=f=440:d=1 -ac 2 -b:a 128k '" + files +
                              "/Lied.mp3'").c_str()));
    ASSERT_EQ(0, std::system(("sox -n -r 44100 -c 2 -b 16 '" + files + "/Welle.wav' synth 2 sine 330").c_str()));
    // One second longer than Welle.wav, so the length of the temporary MP3 file tells which of the
    // two was converted last.
    ASSERT_EQ(0, std::system(("sox -n -r 44100 -c 2 -b 16 '" + files + "/Wind.wav' synth 3 sine 550").c_str()));
    ASSERT_EQ(0, std::system(("ffmpeg -v error -y -f lavfi -i testsrc=d=1:s=64x48 -c:v wmv2 '" + files +
                              "/Film.wmv'").c_str()));
    ASSERT_EQ(0, std::system(("ffmpeg -v error -y -f lavfi -i testsrc=d=1:s=32x24 -frames:v 1 '" + files +
                              "/a.jpg'").c_str()));
  }
  void TearDown() override {
    AlbumManagerFixture::TearDown();
  }

  // A record of the file in the test folder with its type code.
  void Add(CZomraPlaylist& list, const std::string& name, UINT type, const wchar_t* title = nullptr,
           const wchar_t* comment = nullptr) {
    // The file need not exist, as for the CD tracks: the record is filled from the arguments.
    // Without a title argument the record's title stays unset, which the fallback to the file name
    // depends on.
    CFileInfo record;
    record.SetPathText(sonvera::win32::HostToMappedPath(files + "/" + name).c_str());
    record.SetFileType(type);
    if (title != nullptr) record.SetTitle(title);
    if (comment != nullptr) record.SetComment(comment);
    // The same 32 x 24 that SetUp gives a.jpg; the picture header test reads these numbers back.
    if (type == CFileInfo::eTypePicture) record.SetDimensions(32, 24);
    // Position -1 appends, so an entry's index in the callbacks is the order of the Add calls.
    list.InsertFileAt(-1, record);
  }

  std::string files;
};

// Each callback's answer for an MP3, a WAV, a video and a picture entry.
TEST_F(ZomraPlaylistTest, TheCallbacksDescribeEachKindOfFile) {
  // The indexes used below follow from the order of adding: 0 the MP3, 1 the WAV, 2 the video, 3
  // the picture.
  CZomraPlaylist list;
  list.SetTitle(L"Sommerfest");
  Add(list, "Lied.mp3", CFileInfo::eTypeMp3, nullptr, L"Gesungen am Strand");
  Add(list, "Welle.wav", CFileInfo::eTypeWav, L"Meeresrauschen");
  Add(list, "Film.wmv", 17);
  Add(list, "a.jpg", CFileInfo::eTypePicture);
  IOvZomraCB_AlbumEx* album = list.AlbumCallback();

  EXPECT_EQ(L"Lied.mp3", Text(album, 0, 0));
  EXPECT_EQ(L"Welle.mp3", Text(album, 1, 0)) << "audio goes up as MP3";
  EXPECT_EQ(L"Film.wmv", Text(album, 2, 0));
  EXPECT_EQ(L"a.JPG", Text(album, 3, 0));
  // The path (1) stays that of the WAV source, although the name (0) already carries the extension
  // of the file that will be sent.
  EXPECT_EQ(sonvera::win32::HostToMappedPath(files + "/Welle.wav"), Text(album, 1, 1));
  EXPECT_EQ(L"Meeresrauschen.mp3", Text(album, 1, 6)) << "the title from the tags";
  // Without a title, request 6 answers with the file name, as request 0 does.
  EXPECT_EQ(L"Film.wmv", Text(album, 2, 6));
  EXPECT_EQ(L"Gesungen am Strand", Text(album, 0, 7));

  // Request 8 gives the kind of medium: 2 for both audio entries, whatever their format, 4 for the
  // video and 1 for the picture.
  struct TypeCase {
    LONG index;
    int32_t type;
  } const types[] = {{0, 2}, {1, 2}, {2, 4}, {3, 1}};
  for (const TypeCase& c : types) {
    // Starts at a value that no case expects, so a call that reports success without writing is
    // noticed.
    int32_t type = -1;
    UINT size = 4;
    EXPECT_EQ(S_OK, album->Zomra_GetFileInformation(0, c.index, 8, &type, &size));
    EXPECT_EQ(c.type, type) << c.index;
  }
  // Numbers are measured in bytes (4 for the kind, 8 for this file size), unlike texts, whose size
  // counts UTF-16 units.
  uint64_t bytes = 0;
  UINT size = 8;
  ASSERT_EQ(S_OK, album->Zomra_GetFileInformation(0, 2, 3, &bytes, &size));
  EXPECT_EQ(std::filesystem::file_size(files + "/Film.wmv"), bytes);
  // A picture's header and media record carry its size.
  int32_t header[10] = {};
  size = 40;
  ASSERT_EQ(S_OK, album->Zomra_GetFileInformation(0, 3, 5, header, &size));
  EXPECT_EQ(40, header[0]);
  EXPECT_EQ(32, header[1]);
  EXPECT_EQ(24, header[2]);
  // Three bytes for each pixel: 32 * 24 * 3 = 2304. A row takes 96 bytes, already a multiple of
  // four, so this size would not show any row padding.
  EXPECT_EQ(32 * 24 * 3, header[5]);
  EXPECT_EQ(E_FAIL, album->Zomra_GetFileInformation(0, 0, 5, header, &size)) << "audio has no picture header";

  // Requests that must fail, and a buffer that is too small.
  EXPECT_EQ(E_FAIL, album->Zomra_GetFileInformation(0, 4, 0, nullptr, &size)) << "index beyond the list";
  EXPECT_EQ(E_FAIL, album->Zomra_GetFileInformation(1, 0, 0, nullptr, &size)) << "reserved not 0";
  // The entry is valid in this call and the next; it is the request numbers 4 and 10 that are
  // refused.
  EXPECT_EQ(E_FAIL, album->Zomra_GetFileInformation(0, 0, 4, nullptr, &size));
  EXPECT_EQ(E_FAIL, album->Zomra_GetFileInformation(0, 0, 10, nullptr, &size));
  char16_t exact[8] = {};
  size = 8;  // "Lied.mp3" has eight letters: no room for its terminator
  // A short buffer has a result code of its own, apart from E_FAIL, and the size comes back as the
  // length needed. A caller can therefore allocate 9 units and ask again.
  EXPECT_EQ(kZomraBufferTooSmall, album->Zomra_GetFileInformation(0, 0, 0, exact, &size));
  EXPECT_EQ(9u, size);
  EXPECT_EQ(u'\0', exact[0]) << "nothing copied";
  int32_t small = 0;
  size = 2;
  // The same rule for a number: two bytes are offered, and the needed four are reported.
  EXPECT_EQ(kZomraBufferTooSmall, album->Zomra_GetFileInformation(0, 0, 8, &small, &size));
  EXPECT_EQ(4u, size);

  // Name and count of the album, the export record, the interfaces.
  UINT nameSize = 0;
  EXPECT_EQ(S_OK, album->GetAlbumName(0, nullptr, &nameSize));
  // "Sommerfest" has ten letters, and the terminator makes eleven.
  EXPECT_EQ(11u, nameSize);
  LONG count = 0;
  EXPECT_EQ(S_OK, album->GetFileCount(0, &count));
  EXPECT_EQ(4, count);
  // Filled with -1 so that the values checked, the 0 above all, must come from the call.
  int32_t exportInfo[3] = {-1, -1, -1};
  EXPECT_EQ(S_OK, list.ExportInfoCallback()->GetExportInfo(exportInfo));
  EXPECT_EQ(12, exportInfo[0]);
  EXPECT_EQ(0, exportInfo[1]);
  // The callback interfaces belong to one object: asking one of them for another must give the
  // same pointer that the list hands out itself. Each interface has its own address within the
  // object, hence the comparison as void pointers.
  void* part = nullptr;
  EXPECT_EQ(S_OK, list.TagsCallback()->QueryInterface(IID_IOvZomraCB_AlbumEx, &part));
  EXPECT_EQ(static_cast<void*>(album), part);
  EXPECT_EQ(S_OK, album->QueryInterface(IID_IOvZomraCB_ExportInfo, &part));
  EXPECT_EQ(static_cast<void*>(list.ExportInfoCallback()), part);
  EXPECT_EQ(S_OK, album->QueryInterface(IID_IOvUserDataCB, &part)) << "the account manager's part";
  // The successful QueryInterface calls before do not show in this number, and a count of 0 must
  // not destroy the list: it is a local object that lives until the end of the test.
  EXPECT_EQ(1u, album->AddRef());
  EXPECT_EQ(0u, album->Release());
}

// A track of an audio CD has no file name of its own: the service is told
// its title, with what a file name cannot hold replaced, as an MP3; a
// title without tags falls back to the file name.
TEST_F(ZomraPlaylistTest, ACdTrackGoesUpUnderItsTitleMadeFitForAFileName) {
  // Neither .cda file exists in the test folder, so the names can come from the records alone.
  CZomraPlaylist list;
  Add(list, "Track01.cda", CFileInfo::eTypeCDTrack, L"Hin/Her: Wer?");
  Add(list, "Track02.cda", CFileInfo::eTypeCDTrack);
  IOvZomraCB_AlbumEx* album = list.AlbumCallback();
  // In "Hin/Her: Wer?" the slash, the colon and the question mark each become an underscore while
  // the blank stays, which gives "Hin_Her_ Wer_" and then ".mp3". For a CD track, requests 0 and 6
  // agree; the WAV entry of the test before gave its file name for 0 and its title for 6.
  struct Case {
    LONG index, kind;
    const wchar_t* name;
  } const cases[] = {
      {0, 0, L"Hin_Her_ Wer_.mp3"},
      {0, 6, L"Hin_Her_ Wer_.mp3"},
      {1, 0, L"Track02.mp3"},
      {1, 6, L"Track02.mp3"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.name, Text(album, c.index, c.kind)) << c.index << "/" << c.kind;
}

// An MP3 entry's data is the file itself; a WAV entry's path is the
// temporary MP3 file, and the next conversion replaces it.
TEST_F(ZomraPlaylistTest, NonMp3AudioIsConvertedIntoOneTemporaryMp3File) {
  CZomraPlaylist list;
  Add(list, "Lied.mp3", CFileInfo::eTypeMp3);
  Add(list, "Welle.wav", CFileInfo::eTypeWav);
  Add(list, "Wind.wav", CFileInfo::eTypeWav);
  Add(list, "a.jpg", CFileInfo::eTypePicture);
  IOvZomraCB_AlbumEx* album = list.AlbumCallback();
  // The structure states its own size first. The second field is the request's kind, 0 for the
  // first conversion and changed to 2 for the second.
  TZomraFileRequest request{sizeof(TZomraFileRequest), 0, {}};
  TZomraFileData data{};
  ASSERT_EQ(S_OK, album->GetFileDataEx(0, 0, &request, &data, 0, 0));
  // Compared inside EXPECT_TRUE, so a mismatch does not print the whole binary content of both
  // sides.
  EXPECT_TRUE(Slurp(files + "/Lied.mp3") == std::string(static_cast<const char*>(data.buffer), data.length)) << "the MP3 file itself";
  // The buffer stays with the caller until it is handed back through the same interface, and the
  // address comes from data, which the next GetFileDataEx call fills anew.
  EXPECT_EQ(S_OK, album->FreeMemory(data.buffer, 0));

  TZomraFilePath path{};
  ASSERT_EQ(S_OK, album->GetFilePath(0, 1, &request, 0, 0, &path));
  // The path arrives as terminated UTF-16 text; its units are widened one by one for the
  // comparison with the list's wide string.
  const std::wstring temporary(path.path, path.path + std::char_traits<char16_t>::length(path.path));
  EXPECT_EQ(CZomraPlaylist::TemporaryMp3Path(), temporary);
  std::string host;
  // The callback answers with a Windows path, while ffprobe and Slurp need the host's. The later
  // checks all use this result, hence the assertion.
  ASSERT_TRUE(sonvera::win32::MapToHostPath(temporary, sonvera::win32::MapPurpose::Existing, host));
  EXPECT_EQ("mp3", ProbeFormat(host));
  // MP3 audio is stored in whole frames, so the length comes close to the two seconds of the
  // source without matching them exactly.
  EXPECT_NEAR(2.0, ProbeSeconds(host), 0.2);
  EXPECT_EQ("56000", Capture("ffprobe -v error -show_entries stream=bit_rate -of csv=p=0 '" + host + "'"));

  request.kind = 2;
  // Entry 2 is the three-second Wind.wav. The host path is not looked up again: the old path now
  // giving 3.0 instead of 2.0 seconds is what proves that the same file was written over.
  ASSERT_EQ(S_OK, album->GetFilePath(0, 2, &request, 0, 0, &path));
  EXPECT_NEAR(3.0, ProbeSeconds(host), 0.2) << "the second conversion replaced the first one's file";
  EXPECT_EQ(S_OK, album->GetFileDataEx(0, 2, &request, &data, 0, 0));
  // The file is read after the call, so the comparison holds even if serving the data wrote the
  // temporary file anew.
  EXPECT_TRUE(Slurp(host) == std::string(static_cast<const char*>(data.buffer), data.length)) << "the data is the temporary file";
  album->FreeMemory(data.buffer, 0);

  // Pictures are not served; a broken reserved argument fails.
  request.kind = 0;
  // Index 3 is a valid entry and fails for being a picture; index 9 below fails for lying beyond
  // the four entries.
  EXPECT_EQ(E_FAIL, album->GetFilePath(0, 3, &request, 0, 0, &path));
  EXPECT_EQ(E_FAIL, album->GetFileDataEx(0, 3, &request, &data, 0, 0));
  EXPECT_EQ(E_FAIL, album->GetFileDataEx(1, 0, &request, &data, 0, 0));
  EXPECT_EQ(E_FAIL, album->GetFilePath(0, 9, &request, 0, 0, &path));
}

TEST_F(ZomraPlaylistTest, AFailedConversionSaysSoAndGivesNoFile) {
  CZomraPlaylist list;
  // The unnamed stream closes at the end of the statement, so the text is on disk before the list
  // sees the file. The name says WAV but the content is no audio, which makes the conversion fail.
  std::ofstream(files + "/Kaputt.wav") << "no wave";
  Add(list, "Kaputt.wav", CFileInfo::eTypeWav);
  TZomraFileRequest request{sizeof(TZomraFileRequest), 2, {}};
  TZomraFilePath path{};
  EXPECT_EQ(E_FAIL, list.AlbumCallback()->GetFilePath(0, 0, &request, 0, 0, &path));
  // Comparing the whole vector also demands that exactly one message is shown for the failure.
  EXPECT_EQ((std::vector<std::wstring>{
                L"F\u00fcr die ausgew\u00e4hlte Bitrate ist kein Audio Codec auf Ihrem System installiert."}),
            texts);
}

// The album kind by what the list holds.
TEST_F(ZomraPlaylistTest, TheAlbumKindFollowsTheListsMedia) {
  // One audio file beside a picture leaves the picture album (1), but a second one makes it mixed
  // (8). Audio alone gives 4 and video alone 2; a video together with audio or a picture is mixed
  // at once.
  struct Case {
    std::vector<std::pair<std::string, UINT>> entries;
    int32_t kind;
  } const cases[] = {
      {{{"a.jpg", CFileInfo::eTypePicture}}, 1},
      {{{"a.jpg", CFileInfo::eTypePicture}, {"Lied.mp3", CFileInfo::eTypeMp3}}, 1},
      {{{"a.jpg", CFileInfo::eTypePicture}, {"Lied.mp3", CFileInfo::eTypeMp3}, {"Welle.wav", CFileInfo::eTypeWav}},
       8},
      {{{"Lied.mp3", CFileInfo::eTypeMp3}, {"Welle.wav", CFileInfo::eTypeWav}}, 4},
      {{{"Film.wmv", 17}}, 2},
      {{{"Film.wmv", 17}, {"Lied.mp3", CFileInfo::eTypeMp3}}, 8},
      {{{"a.jpg", CFileInfo::eTypePicture}, {"Film.wmv", 17}}, 8},
  };
  for (const Case& c : cases) {
    // Every case needs a new list, since the kind depends on all entries held.
    CZomraPlaylist list;
    for (const auto& [name, type] : c.entries) Add(list, name, type);
    int32_t kind = 0;
    UINT size = 4;
    EXPECT_EQ(S_OK, list.TagsCallback()->GetTagValue(0, 0, 2, &kind, &size));
    EXPECT_EQ(c.kind, kind) << c.entries.size() << " entries, first " << c.entries[0].first;
    // Tag 1 is answered as not implemented and tag 5 as a failure; callers can tell the two apart.
    EXPECT_EQ(E_NOTIMPL, list.TagsCallback()->GetTagValue(0, 0, 1, &kind, &size));
    EXPECT_EQ(E_FAIL, list.TagsCallback()->GetTagValue(0, 0, 5, &kind, &size));
  }
}

// The check takes out pictures (named in one message as folder\file),
// audio in the no-audio mode, and large files the user does not confirm.
TEST_F(ZomraPlaylistTest, TheUploadCheckTakesOutWhatTheServiceCannotTake) {
  {
    // The picture stands between two files that stay, so its removal moves the video from index 2
    // to 1. The checks on both remaining entries show that their order is kept and that none is
    // lost.
    CZomraPlaylist list;
    Add(list, "Lied.mp3", CFileInfo::eTypeMp3);
    Add(list, "a.jpg", CFileInfo::eTypePicture);
    Add(list, "Film.wmv", 17);
    list.CheckUploadFiles(false, true);
    ASSERT_EQ(2, list.GetCount());
    EXPECT_EQ(CFileInfo::eTypeMp3, list.GetEntryFileInfo(0)->GetFileType());
    EXPECT_EQ(17u, list.GetEntryFileInfo(1)->GetFileType());
    ASSERT_EQ(1u, texts.size());
    EXPECT_NE(std::wstring::npos, texts[0].find(L"kann keine Imagedateien zum Online Foto Album hochschicken"));
    EXPECT_NE(std::wstring::npos, texts[0].find(L"\n\n\"Urlaub\\a.jpg\"\n")) << texts[0];
  }
  // The messages gather in the fixture, so the first block's text must go before the second block
  // counts its own.
  texts.clear();
  {
    // Two audio entries in a row: a removal loop that stepped on after deleting the first would
    // pass over the second. Each of them leaves a message.
    CZomraPlaylist list;
    Add(list, "Lied.mp3", CFileInfo::eTypeMp3);
    Add(list, "Welle.wav", CFileInfo::eTypeWav);
    Add(list, "Film.wmv", 17);
    list.CheckUploadFiles(true, true);
    ASSERT_EQ(1, list.GetCount()) << "every audio entry goes in the no-audio mode";
    EXPECT_EQ(17u, list.GetEntryFileInfo(0)->GetFileType());
    EXPECT_EQ(2u, texts.size());
  }
  // 20 MiB and more asks; only Yes keeps the file.
  const std::string big = files + "/Gross.wmv";
  std::ofstream(big, std::ios::binary).put('x');
  // 20 * 1024 * 1024 bytes, exactly the limit, so the test fixes that the limit itself already
  // asks. Resizing a one-byte file spares writing the content.
  std::filesystem::resize_file(big, 20971520);
  for (int reply : {IDNO, IDYES}) {
    CZomraPlaylist list;
    Add(list, "Film.wmv", 17);
    Add(list, "Gross.wmv", 17);
    list.CheckUploadFiles(false, true);
    // The same list is checked twice: this first pass must leave it whole, or the second would
    // have no large file to ask about.
    EXPECT_EQ(2, list.GetCount()) << "without the upload checks nothing is asked";
    list.EnableUploadChecks();
    questions.clear();
    // The reply has to be in place before the check runs, because the question is answered during
    // the call.
    answer = reply;
    list.CheckUploadFiles(false, true);
    // Film.wmv is far below the limit, so one question means that only the large file was asked
    // about.
    ASSERT_EQ(1u, questions.size());
    EXPECT_NE(std::wstring::npos, questions[0].find(L"\"Gross.wmv\"")) << questions[0];
    EXPECT_NE(std::wstring::npos, questions[0].find(L"(20.00 MBytes)")) << questions[0];
    EXPECT_EQ(reply == IDYES ? 2 : 1, list.GetCount());
  }
}

// 1024 is not above 1024 and stays in bytes, while 1025 is divided once and shows as 1.00 KBytes.
// 20971520 is divided to 20480 and then to 20, so it ends in MBytes. The largest 64-bit number
// lies just under 16 EBytes and must show 15.99: the decimals are cut, not rounded up to 16.00.
TEST(ZomraByteSize, TheSizeTextDividesWhileAbove1024) {
  struct Case {
    uint64_t bytes;
    const wchar_t* text;
  } const cases[] = {
      {0, L"0.00 Bytes"},          {1024, L"1024.00 Bytes"},       {1536, L"1.50 KBytes"},
      {1572864, L"1.50 MBytes"},   {20971520, L"20.00 MBytes"},    {1025, L"1.00 KBytes"},
      {5ull << 40, L"5.00 TBytes"}, {~0ull, L"15.99 EBytes"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, zomra::FormatByteSize(c.bytes)) << c.bytes;
}

// The whole road: signed in against the service, the checked list goes up
// as a new album of the list's name; MP3 and video arrive byte for byte, the
// WAV file as an MP3 file, the picture not at all.
TEST_F(ZomraPlaylistTest, TheListArrivesAsAnAlbumOfTheService) {
  // The session from signing in is what the upload runs on, so the test cannot go on without it;
  // it is released once the upload is done.
  IOvZomra_Session* session = nullptr;
  ASSERT_TRUE(zomra::SignInForUpload(&main, &session));
  ASSERT_NE(nullptr, session);
  CZomraPlaylist list;
  list.SetTitle(L"Sommerfest");
  Add(list, "Lied.mp3", CFileInfo::eTypeMp3);
  Add(list, "Welle.wav", CFileInfo::eTypeWav);
  Add(list, "Film.wmv", 17);
  Add(list, "a.jpg", CFileInfo::eTypePicture);
  list.EnableUploadChecks();
  // Has to come before the upload: this check removes the picture and leaves the three entries
  // counted below.
  list.CheckUploadFiles(false, true);
  // Set to -1 so that the 0 expected afterwards must have been written by the upload.
  LONG error = -1;
  EXPECT_EQ(3, zomra::UploadPlaylistAlbum(session, list, &error));
  EXPECT_EQ(0, error);
  session->Release();
  CZomraAccountManager::GetInstance()->SignOut();

  // 0 stands for "not found" while the albums are searched by name; the assertion after the loop
  // stops the test before media are matched against it.
  long made = 0;
  for (const auto& [id, a] : service.Albums())
    if (a.name == "Sommerfest") {
      made = id;
      EXPECT_EQ(folder, a.folder) << "the account's first folder";
      EXPECT_EQ("1,3,2", a.kinds) << "audio and video: a mixed album";
    }
  ASSERT_NE(0, made);
  // Keyed by name, so two media of the same name would count once and miss the expected three. A
  // name that did not arrive yields an empty medium in the look-ups below, whose comparison then
  // fails.
  std::map<std::string, orvelzomra::testing::AlbumService::Medium> arrived;
  for (const auto& [id, m] : service.Media())
    if (m.album == made) arrived[m.name] = m;
  ASSERT_EQ(3u, arrived.size());
  EXPECT_TRUE(Slurp(files + "/Lied.mp3") == arrived["Lied.mp3"].bytes);
  EXPECT_TRUE(Slurp(files + "/Film.wmv") == arrived["Film.wmv"].bytes);
  EXPECT_EQ(2, arrived["Welle.mp3"].kind);
  // ffprobe reads a path, so the received bytes are written to a file first; the unnamed stream
  // closes it before the probe.
  const std::string received = target + "/received.mp3";
  std::ofstream(received, std::ios::binary) << arrived["Welle.mp3"].bytes;
  EXPECT_EQ("mp3", ProbeFormat(received));
  EXPECT_NEAR(2.0, ProbeSeconds(received), 0.2);
}

}  // namespace

namespace {

// The order matters: the value must be saved before the manager is made anew, or the new instance
// would read the old setting. Pointers to the previous instance are invalid after this call.
void SetPrivateLog(int on) {
  COVIniFile common = OvConfigurationManager::GetInstance()->OpenCommonProgramIni();
  common.WriteInt(L"PrivateLog", L"EnableZomra", on);
  common.Save();
  // The switch is read when the account manager is made.
  CZomraAccountManager::DestroyInstance();
  CZomraAccountManager::GetInstance();
}

// With the private log on, the list's callbacks write their trace blocks
// into "ZOMRA_PRIVAT_LOG" (read back through iconv); off, nothing.
TEST_F(ZomraPlaylistTest, ThePrivateLogTracesTheCallbacksOnlyWhileItIsOn) {
  const std::string log =
      sonvera::win32::WideToUtf8(OvOSAL::detail::CommonConfigDir()) + "ZOMRA_PRIVAT_LOG.log";
  std::string host;
  // Mapped for creating, because the log does not have to exist yet.
  ASSERT_TRUE(sonvera::win32::MapToHostPath(sonvera::win32::Utf8ToWide(log), sonvera::win32::MapPurpose::Create, host));
  // A log left by an earlier run would make the check for its absence fail.
  std::remove(host.c_str());
  // Made before the switch changes and used across all remakes of the account manager: the
  // callbacks have to follow the current setting, not that of the list's creation.
  CZomraPlaylist list;
  Add(list, "Lied.mp3", CFileInfo::eTypeMp3);
  Add(list, "a.jpg", CFileInfo::eTypePicture);
  IOvZomraCB_AlbumEx* album = list.AlbumCallback();

  SetPrivateLog(0);
  EXPECT_FALSE(CZomraAccountManager::IsPrivateLogOn());
  EXPECT_EQ(L"Lied.mp3", Text(album, 0, 0));
  // The logs are ended before the file is looked at, here and in the second half, so that the
  // check does not depend on a log still open.
  UTLogEndAll();
  EXPECT_FALSE(std::filesystem::exists(host)) << "the log was written while off";

  SetPrivateLog(1);
  EXPECT_TRUE(CZomraAccountManager::IsPrivateLogOn());
  // The answer is "a.JPG", yet the trace checked below holds the name as "a.jpg".
  EXPECT_EQ(L"a.JPG", Text(album, 1, 0));
  int32_t type = 0;
  UINT size = 4;
  EXPECT_EQ(S_OK, album->Zomra_GetFileInformation(0, 0, 8, &type, &size));
  UTLogEndAll();
  // Switched off again before the results are checked, so the setting does not stay on for later
  // tests. Only non-fatal checks stand in between, so this line is reached even when one of them
  // fails.
  SetPrivateLog(0);
  // The log is UTF-16 and the searched texts are narrow, hence the conversion. A missing log gives
  // an empty text and fails the three searches.
  const std::string text = Capture("iconv -f UTF-16 -t UTF-8 '" + host + "'");
  EXPECT_NE(std::string::npos, text.find("FUNCTION:\"CZomraPlaylist::Zomra_GetFileInformation\"")) << text;
  EXPECT_NE(std::string::npos, text.find("FP_FILENAME = a.jpg")) << text;
  EXPECT_NE(std::string::npos, text.find("FP_FILETYPE = FT_MP3")) << text;
  std::remove(host.c_str());
}

}  // namespace
