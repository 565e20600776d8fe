/*
 * Runs the reader of the iTunes library XML and the reader of its text list against real files, so
 * python3, sox and xmllint have to be installed. A fixture test works in its own folder, emptied
 * beforehand, and names files in two forms: the Windows path for the readers, the host path for
 * tools and checks. The usual order is WriteLibrary, SetLibraryPath, Import, then ReportItems into
 * a Sink and SavePlaylists; these last two work on what Import has read. Messages gather in
 * g_messages, which SetUp empties.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/PlaylistSource.h"
#include "platform/win32/files/PathMapping.h"
#include "playlists/PlaylistITunes.h"
#include "playlists/PlaylistITunesXML.h"
#include "playlists/PlaylistJorvo.h"
#include "playlists/tests/ITunesLibraryFixture.h"
#include "playlists/tests/PlaylistTestUtil.h"

using pltest::HostPath;
using pltest::ReadBytes;
using pltest::W;
using pltest::WinPath;
using pltest::WriteBytes;
using sonvera::testing::RunTool;

namespace {

std::vector<std::pair<UINT, std::wstring>> g_messages;
void CollectMessage(UINT id, const wchar_t* text) { g_messages.emplace_back(id, text); }

struct Sink : IPlaylistITunesItemSink {
  std::vector<std::wstring> files;
  std::vector<std::wstring> artwork;
  int stopAfter = -1;
  void OnITunesTrack(CPlaylistITunes& document, const OvOSAL::OvPath& file, const OvOSAL::OvPath& art) override {
    files.push_back(W(file.ToString()));
    artwork.push_back(W(art.ToString()));
    // Cancels from inside the report, after the file has been stored: with stopAfter 2 the second
    // call sets the flag and both files are in the list. The default -1 never cancels.
    if (stopAfter >= 0 && static_cast<int>(files.size()) >= stopAfter) document.SetCancelled(true);
  }
};

// DoIdleWork counts idle up and ShouldContinue compares it, so the read itself drives the stop.
// With stopAfterIdle 3 the answer is true at 0, 1 and 2 and false from 3 on; with -1 it stays
// true.
struct Callback : IPlaylistITunesXMLCB {
  int tracksReports = 0;
  int lastTracks = -1;
  int entriesReports = 0;
  int idle = 0;
  int stopAfterIdle = -1;
  bool ShouldContinue() override { return stopAfterIdle < 0 || idle < stopAfterIdle; }
  void DoIdleWork() override { ++idle; }
  void OnTracksRead(int count) override {
    ++tracksReports;
    lastTracks = count;
  }
  void OnPlaylistEntriesRead(int) override { ++entriesReports; }
};

class ITunesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_messages.clear();
    CPlaylistITunesXML::SetReportMessage(CollectMessage);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_case = std::string("itunes/") + info->name();
    // Removes what an earlier run left behind. Several tests check the exact content of the
    // Playlists folder, and an old file there would make them fail.
    std::filesystem::remove_all(HostPath(m_case));
    // Creates the case folder along with Playlists, so a test can write its library file there at
    // once.
    std::filesystem::create_directories(HostPath(m_case + "/Playlists"));
  }
  void TearDown() override { CPlaylistITunesXML::SetReportMessage(nullptr); }

  // Host and Win name the same file in two forms. Mixing them up gives a path the other side can't
  // open: std::filesystem and the tools take Host, the readers take Win.
  std::string Host(const std::string& name) const { return HostPath(m_case + "/" + name); }
  std::wstring Win(const std::string& name) const { return WinPath(m_case + "/" + name); }
  // Uses EXPECT because the fatal ASSERT macros can't be used in a function that returns a value.
  // If sox fails, the test is marked as failed but goes on with the path of a file that may not
  // exist.
  std::wstring Sound(const std::string& name) {
    const std::string error = itunestest::MakeSound(Host(name));
    EXPECT_EQ(error, "");
    return Win(name);
  }
  std::wstring WriteLibrary(const itunestest::Library& library) {
    EXPECT_EQ(library.WriteTo(Host("iTunes Music Library.xml")), "");
    return Win("iTunes Music Library.xml");
  }

  std::string m_case;
};

TEST(ITunesLocation, DecodesOnlyLocalFileUrls) {
  // The expected path carries the plain space, while the url of the matching case has it as %20.
  const std::wstring host = sonvera::win32::HostToMappedPath(HostPath("itunes/a b"));
  struct Case {
    std::wstring url;
    bool ok;
    std::wstring path;
  };
  const Case cases[] = {
      {L"file://localhost/C:/Musik/a%20b.mp3", true, L"C:\\Musik\\a b.mp3"},
      {L"FILE://LOCALHOST/C:/Musik/a%20b.mp3", true, L"C:\\Musik\\a b.mp3"},
      {L"file:///C:/Musik/a.mp3", true, L"C:\\Musik\\a.mp3"},
      {L"file://localhost//Server/Musik/x.mp3", true, L"\\\\Server\\Musik\\x.mp3"},
      {L"file://localhost/C:/Musik/Ordner/", true, L"C:\\Musik\\Ordner"},
      {L"file://localhost/C:/M%C3%BCller/100%25%20sicher.mp3", true, L"C:\\M\u00fcller\\100% sicher.mp3"},
      {L"file://localhost/C:/Musik/../Andere/x.mp3", true, L"C:\\Andere\\x.mp3"},
      {L"file://localhost/C:/Musik/\u00e4.mp3", true, L"C:\\Musik\\\u00e4.mp3"},
      // A path of this host in its mapped form.
      {L"file://" + sonvera::win32::Utf8ToWide(HostPath("itunes/a%20b")), true, host},
      // Other schemes, other hosts, bad escapes, text that is no URL.
      {L"http://radio.example/stream.mp3", false, L""},
      {L"https://localhost/C:/a.mp3", false, L""},
      {L"file://server/C:/a.mp3", false, L""},
      {L"file://localhost/C:/a%2.mp3", false, L""},
      {L"file://localhost/C:/a%zz.mp3", false, L""},
      {L"file://localhost/C:/a%00b.mp3", false, L""},
      {L"file://localhost/C:/a%0Ab.mp3", false, L""},
      {L"file://localhost/C:/%FF%FE.mp3", false, L""},
      {L"file://localhost/C:/a.mp3?x=1", false, L""},
      {L"file://localhost/C:/a.mp3#t", false, L""},
      {L"file://localhost/C:a.mp3", false, L""},
      {L"file://localhost//Server", false, L""},
      {L"file://localhost", false, L""},
      {L"C:\\Musik\\a.mp3", false, L""},
      {L"", false, L""},
  };
  for (const Case& c : cases) {
    // Starts with some text to show that a refused url clears the output; a caller doesn't find
    // its old value there.
    std::wstring path = L"unchanged";
    EXPECT_EQ(CPlaylistITunesXML::DecodeLocation(c.url, path), c.ok) << sonvera::win32::WideToUtf8(c.url);
    EXPECT_EQ(path, c.ok ? c.path : std::wstring()) << sonvera::win32::WideToUtf8(c.url);
  }
}

TEST(ITunesPlaylistName, StaysInsideThePlaylistFolder) {
  EXPECT_EQ(W(CPlaylistITunes::PlaylistFileName(L"Lieblinge")), L"Lieblinge");
  EXPECT_EQ(W(CPlaylistITunes::PlaylistFileName(L"AC/DC: Best?")), L"AC_DC_ Best_");
  // Replacing the backslashes is enough here: without separators the dots are part of one plain
  // name and no longer lead out of the folder.
  EXPECT_EQ(W(CPlaylistITunes::PlaylistFileName(L"..\\..\\x")), L".._.._x");
  // Two dots alone would still name the parent folder, so the last one is replaced as well. An
  // empty name becomes "_", which leaves something in front of the extension.
  EXPECT_EQ(W(CPlaylistITunes::PlaylistFileName(L"..")), L"._");
  EXPECT_EQ(W(CPlaylistITunes::PlaylistFileName(L"")), L"_");
}

TEST_F(ITunesTest, ImportsTracksAndSavesVisiblePlaylists) {
  const std::wstring plain = Sound("Musik/a b.wav");
  const std::wstring odd = Sound("Musik/100% M\xc3\xbcller.wav");
  const std::wstring locked = Sound("Musik/protected.wav");
  const std::wstring hostForm = Sound("Musik/host form.wav");
  const std::wstring last = Sound("Musik/last.wav");
  itunestest::Library library;
  // Add returns a reference into the vector of tracks. The chain has to be finished before the
  // next Add, which may move the tracks and leave the reference dangling.
  library.Add(1)
      .Text("Name", "Erster")
      .Text("Artist", "K\xc3\xbcnstler")
      .Text("Album", "Album")
      .Text("Genre", "Rock")
      .Text("Comments", "ein Kommentar")
      .Text("Persistent ID", "AAAA000000000001")
      .Number("Year", 1999)
      .Number("Bit Rate", 128)
      .Number("Rating", 60)
      .Number("Play Count", 7)
      .Number("Track Number", 3)
      .Text("WinPath", sonvera::win32::WideToUtf8(plain));
  library.Add(2).Text("Name", "Zweiter").Number("Rating", 61).Text("WinPath", sonvera::win32::WideToUtf8(odd));
  library.Add(3).Text("Name", "Fehlt").Text("WinPath", sonvera::win32::WideToUtf8(Win("Musik/missing.wav")));
  library.Add(4).Text("Name", "Radio").Text("Location", "http://radio.example/stream.mp3");
  library.Add(5).Text("Name", "Gesch\xc3\xbctzt").Flag("Protected", true).Text(
      "WinPath", sonvera::win32::WideToUtf8(locked));
  library.Add(6).Text("Name", "Hostform").Text("HostPath", Host("Musik/host form.wav"));
  library.Add(7).Text("Name", "Letzter").Text("WinPath", sonvera::win32::WideToUtf8(last));
  library.playlists = {{"Mediathek", 0, {1, 2, 3, 4, 5, 6, 7}},
                       {"Lieblinge", 1, {5, 2, 3, 1}},
                       {"Nur gesch\xc3\xbctzt", -1, {5}},
                       {"Leer", -1, {}},
                       {"AC/DC: Best?", -1, {7, 99}}};
  const std::wstring file = WriteLibrary(library);
  // The artwork of track 1 under the name iTunes gives it.
  std::filesystem::create_directories(Host("Album Artwork/Local/01"));
  // The name joins the library id, which is the fixture's default, and the Persistent ID given to
  // track 1. Changing either one breaks the match. Track 2 is given no such ID here and is
  // expected to have an empty artwork path.
  WriteBytes(Host("Album Artwork/Local/01/5D3B2F1A9C8E7D60-AAAA000000000001.itc"), "itch");

  CPlaylistITunesXML reader;
  reader.SetLibraryPath(OvOSAL::OvPath(file.c_str()));
  reader.SetPlaylistFolder(OvOSAL::OvPath(Win("Playlists").c_str()));
  reader.ScanArtworkIn(OvOSAL::OvPath(Win("Album Artwork").c_str()));
  Callback callback;
  ASSERT_TRUE(reader.Import(&callback));
  // Counts the tracks that were read, including those that are left out later: the missing, the
  // protected and the radio track are still among the seven.
  EXPECT_EQ(reader.GetTrackCount(), 7);
  EXPECT_EQ(callback.tracksReports, 7);
  // The radio track: its http address is no local file. This count is already there after Import,
  // before anything is reported.
  EXPECT_EQ(reader.GetRefusedCount(), 1);

  Sink sink;
  reader.ReportItems(&sink);
  // Tracks 3, 4 and 5 drop out and the others keep the order of the library. Track 6 was given as
  // a host path and still arrives in its Windows form.
  EXPECT_EQ(sink.files, (std::vector<std::wstring>{plain, odd, hostForm, last}));
  EXPECT_EQ(sink.artwork[0], Win("Album Artwork/Local/01/5D3B2F1A9C8E7D60-AAAA000000000001.itc"));
  EXPECT_EQ(sink.artwork[1], L"");
  EXPECT_EQ(reader.GetMissingCount(), 1);
  EXPECT_EQ(reader.GetProtectedCount(), 1);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].first, CPlaylistITunesXML::kStrNotImported);
  EXPECT_EQ(g_messages[0].second.rfind(L"Es wurden 1 Titel nicht importiert.", 0), 0u) << W(g_messages[0].second.c_str());

  const CPlaylistenDocumentListItem* first = reader.GetTrack(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(W(first->record.GetTitle()), L"Erster");
  EXPECT_EQ(W(first->record.GetArtist()), L"K\u00fcnstler");
  EXPECT_EQ(W(first->record.GetAlbum()), L"Album");
  EXPECT_EQ(W(first->record.GetGenre()), L"Rock");
  EXPECT_EQ(W(first->record.GetComment()), L"ein Kommentar");
  // Twenty points make a star and a started star counts in full: 60 gives 3, and 61 on the second
  // track gives 4.
  EXPECT_EQ(first->record.GetRating().GetStars(), 3);
  EXPECT_EQ(reader.GetTrack(1)->record.GetRating().GetStars(), 4);
  // The library's 128 is kept as 128 * 1024 = 131072.
  EXPECT_FLOAT_EQ(first->record.GetBitrate(), 131072.0f);
  EXPECT_EQ(first->record.GetStoredPlayCount(), 7);
  EXPECT_EQ(first->record.GetTrackNumber(), 3);
  EXPECT_EQ(first->record.GetYear(), 1999);
  // Indexes count from 0, so this is the protected track with id 5. It stays in the document,
  // marked as excluded, and isn't removed.
  EXPECT_TRUE(reader.GetTrack(4)->excluded);

  reader.SavePlaylists();
  const std::wstring extension = W(CPlaylistJorvo::GetExtension());
  const std::wstring favourites = Win("Playlists/Lieblinge") + extension;
  const std::wstring named = Win("Playlists/AC_DC_ Best_") + extension;
  EXPECT_EQ(reader.GetSavedPlaylists().size(), 2u);
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(Host("Playlists")))
    written.push_back(entry.path().filename().string());
  // A directory is listed in no fixed order, so the names are sorted before they are compared.
  // Comparing the whole folder also shows that none of the dropped playlists left a file.
  std::sort(written.begin(), written.end());
  const std::string ext = sonvera::win32::WideToUtf8(extension);
  EXPECT_EQ(written, (std::vector<std::string>{"AC_DC_ Best_" + ext, "Lieblinge" + ext}));

  for (const std::wstring& path : {favourites, named}) {
    std::string hostPath;
    ASSERT_TRUE(sonvera::win32::MapToHostPath(path, sonvera::win32::MapPurpose::Existing, hostPath));
    // With --noout xmllint prints no document and just reports by its exit code whether the file
    // is well-formed XML.
    const auto lint = RunTool({"xmllint", "--noout", hostPath});
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
  }
  CPlaylistJorvo readBack;
  ASSERT_TRUE(readBack.Load(favourites.c_str(), OvPlaylist::CPlaylist::eFormatOv));
  // Lieblinge was {5, 2, 3, 1}; after the protected and the missing track are gone, 2 and 1 remain
  // in the playlist's order, not in that of the library.
  ASSERT_EQ(readBack.GetCount(), 2);
  EXPECT_EQ(W(static_cast<const wchar_t*>(readBack.GetItem(0).GetLocation())), odd);
  EXPECT_EQ(W(static_cast<const wchar_t*>(readBack.GetItem(1).GetLocation())), plain);
  EXPECT_EQ(W(readBack.GetTitle()), L"Lieblinge");
}

TEST_F(ITunesTest, ALibraryWithoutPlaylistsKeepsItsLastTrack) {
  itunestest::Library library;
  library.withPlaylists = false;
  std::vector<std::wstring> files;
  // No playlist section follows the tracks, so the third track has to be finished by the end of
  // the track list alone. The ids 101 to 103 show that they needn't start at 1.
  for (int id = 1; id <= 3; ++id) {
    files.push_back(Sound("t" + std::to_string(id) + ".wav"));
    library.Add(100 + id).Text("WinPath", sonvera::win32::WideToUtf8(files.back()));
  }
  CPlaylistITunesXML reader;
  reader.SetLibraryPath(OvOSAL::OvPath(WriteLibrary(library).c_str()));
  ASSERT_TRUE(reader.Import(nullptr));
  Sink sink;
  reader.ReportItems(&sink);
  EXPECT_EQ(sink.files, files);
  // No track was left out, so there is nothing to tell the user.
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(ITunesTest, ADamagedFileImportsNothing) {
  itunestest::Library library;
  for (int id = 1; id <= 4; ++id)
    library.Add(id).Text("WinPath", sonvera::win32::WideToUtf8(Sound("d" + std::to_string(id) + ".wav")));
  library.playlists = {{"Liste", -1, {1, 2, 3, 4}}};
  const std::wstring file = WriteLibrary(library);
  const std::string bytes = ReadBytes(Host("iTunes Music Library.xml"));
  // Cut inside the third track.
  const size_t cut = bytes.find("<key>3</key>");
  ASSERT_NE(cut, std::string::npos);
  // The key itself takes 12 of the 40 characters, so the file ends shortly after the third track
  // has begun. Two tracks stand complete before that point, and the checks below require that even
  // these are neither reported nor saved.
  WriteBytes(Host("iTunes Music Library.xml"), bytes.substr(0, cut + 40));
  CPlaylistITunesXML reader;
  reader.SetLibraryPath(OvOSAL::OvPath(file.c_str()));
  reader.SetPlaylistFolder(OvOSAL::OvPath(Win("Playlists").c_str()));
  EXPECT_FALSE(reader.Import(nullptr));
  EXPECT_FALSE(reader.ParsedWholeFile());
  Sink sink;
  reader.ReportItems(&sink);
  reader.SavePlaylists();
  EXPECT_TRUE(sink.files.empty());
  EXPECT_TRUE(std::filesystem::is_empty(Host("Playlists")));

  // Not XML at all, and a missing file.
  WriteBytes(Host("iTunes Music Library.xml"), "\x01\x02 no plist");
  EXPECT_FALSE(reader.Import(nullptr));
  reader.SetLibraryPath(OvOSAL::OvPath(Win("nowhere.xml").c_str()));
  EXPECT_FALSE(reader.Import(nullptr));
  // The same reader went through three failed imports; no track of any of them may be left in it.
  EXPECT_EQ(reader.GetTrackCount(), 0);
}

TEST_F(ITunesTest, TheCallbackStopsTheRead) {
  itunestest::Library library;
  for (int id = 1; id <= 20; ++id) library.Add(id).Text("Location", "file://localhost/C:/none/" + std::to_string(id));
  CPlaylistITunesXML reader;
  reader.SetLibraryPath(OvOSAL::OvPath(WriteLibrary(library).c_str()));
  Callback callback;
  // The read does its idle work once per track, so the stop at 3 leaves three of the twenty
  // tracks. The files behind the locations needn't exist, because nothing is reported after the
  // cancel.
  callback.stopAfterIdle = 3;
  // The result is not looked at; IsCancelled is what tells a stopped read apart.
  reader.Import(&callback);
  EXPECT_TRUE(reader.IsCancelled());
  EXPECT_EQ(reader.GetTrackCount(), 3);
  // A cancelled document reports nothing more.
  Sink sink;
  reader.ReportItems(&sink);
  EXPECT_TRUE(sink.files.empty());
}

TEST_F(ITunesTest, TheSinkStopsTheReport) {
  itunestest::Library library;
  for (int id = 1; id <= 4; ++id)
    library.Add(id).Text("WinPath", sonvera::win32::WideToUtf8(Sound("s" + std::to_string(id) + ".wav")));
  CPlaylistITunesXML reader;
  reader.SetLibraryPath(OvOSAL::OvPath(WriteLibrary(library).c_str()));
  ASSERT_TRUE(reader.Import(nullptr));
  Sink sink;
  // Four sounds exist, so a report of two can come from nothing but the cancel inside the second
  // call.
  sink.stopAfter = 2;
  reader.ReportItems(&sink);
  EXPECT_EQ(sink.files.size(), 2u);
}

TEST_F(ITunesTest, LoadAsPlaylistTakesTheLastPlaylist) {
  itunestest::Library library;
  std::vector<std::wstring> files;
  for (int id = 1; id <= 3; ++id) {
    files.push_back(Sound("p" + std::to_string(id) + ".wav"));
    library.Add(id).Text("WinPath", sonvera::win32::WideToUtf8(files.back()));
  }
  library.playlists = {{"Erste", -1, {1}}, {"Zweite", -1, {3, 1}}};
  CFileInfo source;
  source.SetPathText(WriteLibrary(library).c_str());
  CPlaylistITunesXML reader;
  // The folder is set on purpose: the reader could write there, so the empty folder at the end
  // shows that LoadAsPlaylist doesn't save.
  reader.SetPlaylistFolder(OvOSAL::OvPath(Win("Playlists").c_str()));
  ASSERT_TRUE(reader.LoadAsPlaylist(source));
  // "Zweite" is {3, 1}, so entry 0 is the third file, entry 1 the first, and index 2 lies past the
  // end and returns false.
  ASSERT_EQ(reader.GetCount(), 2);
  CFileInfo entry;
  ASSERT_TRUE(reader.GetEntry(0, entry));
  EXPECT_EQ(W(entry.GetPath().ToString()), files[2]);
  ASSERT_TRUE(reader.GetEntry(1, entry));
  EXPECT_EQ(W(entry.GetPath().ToString()), files[0]);
  EXPECT_FALSE(reader.GetEntry(2, entry));
  // Opening a file as a playlist writes no playlist files.
  EXPECT_TRUE(std::filesystem::is_empty(Host("Playlists")));
}

// A player playlist that keeps what the text list inserts.
class KeepingPlaylist : public ISetupPlaylist {
 public:
  void AddRef() override {}
  void Release() override {}
  int GetEntryCount() override { return static_cast<int>(records.size()); }
  CFileInfo* GetEntryFileInfo(int index) override { return &records[static_cast<size_t>(index)]; }
  OvOSAL::OvPath GetPath() override { return OvOSAL::OvPath(); }
  OvOSAL::OvString GetName() override { return OvOSAL::OvString(); }
  bool InsertFiles(int, CFileInfoArray& files, DWORD) override {
    // Stores copies, so the records can be checked after the reader's array is gone. Position and
    // flags are ignored: new records are added at the end.
    for (int i = 0; i < files.GetCount(); ++i) records.push_back(*files.GetAt(i));
    return true;
  }
  std::vector<CFileInfo> records;
};

TEST_F(ITunesTest, TheTextListReadsItsColumns) {
  const std::wstring a = Sound("Text/a.wav");
  const std::wstring b = Sound("Text/b.wav");
  // Builds one row of 27 columns joined by tabs. The reader finds its values by position: 0 title,
  // 1 artist, 15 bit rate, 25 rating and 26 location; the columns between stay empty but must be
  // there, or the later ones would shift.
  auto line = [](const std::wstring& title, const std::wstring& rate, const std::wstring& rating,
                 const std::wstring& location) {
    std::vector<std::wstring> columns(27);
    columns[0] = title;
    columns[1] = L"Interpret";
    columns[15] = rate;
    columns[25] = rating;
    columns[26] = location;
    std::wstring out;
    for (size_t i = 0; i < columns.size(); ++i) out += (i ? L"\t" : L"") + columns[i];
    return out + L"\r\n";
  };
  std::wstring text = L"Name\tK\u00fcnstler\r\n";
  text += line(L"Eins", L"128", L"60", a);
  // A row with two columns has no location to read and is skipped, like the empty line at the end.
  // Neither may end the reading, as the good row "Zwei" comes after this one.
  text += L"zu\tkurz\r\n";
  text += line(L"Zwei", L"320", L"61", b);
  text += L"\r\n";
  // UTF-16 LE with its byte-order mark, as iTunes writes the list.
  std::string bytes = "\xFF\xFE";
  for (wchar_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
  }
  WriteBytes(Host("list.txt"), bytes);
  KeepingPlaylist target;
  CPlaylistITunesTXT reader(&target, 0, 0, 0);
  CFileInfo source;
  source.SetPathText(Win("list.txt").c_str());
  ASSERT_TRUE(reader.Load(source, 0, nullptr, false));
  EXPECT_EQ(reader.GetCount(), 2);
  ASSERT_EQ(target.records.size(), 2u);
  EXPECT_EQ(W(target.records[0].GetPath().ToString()), a);
  // The file's own values replace the list's where the check read them;
  // the rating is the list's.
  EXPECT_EQ(target.records[0].GetRating().GetStars(), 3);
  EXPECT_EQ(target.records[1].GetRating().GetStars(), 4);
  EXPECT_EQ(W(target.records[1].GetPath().ToString()), b);
}

TEST_F(ITunesTest, AnEntityOfTheFileReadsNoOtherFile) {
  const std::wstring track = Sound("e.wav");
  WriteBytes(Host("secret.txt"), "geheim");
  // The Windows path needs forward slashes inside a url, so the loop below turns its backslashes
  // round.
  std::string url = "file://localhost/" + sonvera::win32::WideToUtf8(track);
  for (char& c : url)
    if (c == '\\') c = '/';
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist [<!ENTITY x SYSTEM \"file://" + Host("secret.txt") + "\">]>\n"
      "<plist version=\"1.0\"><dict><key>Tracks</key><dict><key>1</key><dict>"
      "<key>Track ID</key><integer>1</integer><key>Name</key><string>a&x;b</string>"
      "<key>Location</key><string>" + url + "</string></dict></dict></dict></plist>\n";
  // The track's name is a&x;b, and x points to secret.txt. If the parser loaded the entity, the
  // title would read "ageheimb".
  WriteBytes(Host("entity.xml"), xml);
  CPlaylistITunesXML reader;
  reader.SetLibraryPath(OvOSAL::OvPath(Win("entity.xml").c_str()));
  // The result is left open: refusing the file and reading the title without the entity are both
  // accepted. With no tracks the loop has nothing to check.
  reader.Import(nullptr);
  for (int i = 0; i < reader.GetTrackCount(); ++i)
    EXPECT_EQ(W(reader.GetTrack(i)->record.GetTitle()).find(L"geheim"), std::wstring::npos);
}

}  // namespace
