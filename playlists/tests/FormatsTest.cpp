/*
 * Tests loading and saving of CPlaylist in its own format and in XSPF. Round trips fill a
 * document, save it, let xmllint and python read the file independently, then load it again and
 * compare the items. The reading rules are tested with hand-written XML, mostly stored through
 * LoadText. The tools run as separate processes, so python3 and xmllint must be installed. Files
 * are written under HostPath and opened through WinPath, which name the same place.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "playlists/FormatOv.h"
#include "playlists/FormatXSPF.h"
#include "playlists/Playlist.h"
#include "playlists/tests/PlaylistTestUtil.h"

using OvPlaylist::CItem;
using OvPlaylist::CPlaylist;
using pltest::HostPath;
using pltest::ReadBytes;
using pltest::W;
using pltest::WinPath;
using pltest::WriteBytes;
using sonvera::testing::RunTool;

namespace {

// Splits the 64-bit tick count into the two halves of a FILETIME; Value joins them again, so times
// can be compared as one number.
FILETIME Ft(ULONGLONG v) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(v);
  ft.dwHighDateTime = static_cast<DWORD>(v >> 32);
  return ft;
}

ULONGLONG Value(const FILETIME& ft) { return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

std::wstring Loc(const CItem& item) { return static_cast<const wchar_t*>(item.GetLocation()); }

CItem At(const std::wstring& location) {
  CItem item;
  item.SetLocation(OvOSAL::OvURL(OvOSAL::OvString(location.c_str())));
  return item;
}

// Holds characters that need care in XML ("&", "<", ">"), in URIs ("#", "%", spaces) and in the
// encoding (the umlauts).
const std::wstring kOddPath = L"Z:\\Musik\\#1 100% sicher\\\u00c4rger & \u00dc <b>.mp3";

// A document whose items use every value the own format stores.
void Fill(CPlaylist& doc) {
  // Markup characters in the title show whether the writer escapes text; left raw, they would
  // break the XML.
  doc.SetTitle(L"Meine Liste <&>");
  doc.SetCreator(L"sonvera");
  doc.SetDatabaseId(L"4711");
  doc.SetLength(98765432100LL);
  CItem full = At(kOddPath);
  full.SetTitle(L"Tit\u00e9l \"1\"");
  full.SetArtist(L"K\u00fcnstler");
  full.SetAlbum(L"Album & Co");
  // A whole number of milliseconds (246321 at 10000 units each), so this length survives XSPF
  // without loss.
  full.SetLength(2463210000LL);
  full.SetId(L"17");
  full.SetRegion(true);
  full.SetCreated(Ft(132537600000000000ULL));
  // One second after the created time, so that swapped fields would be noticed.
  full.SetModified(Ft(132537600010000000ULL));
  full.SetDriveType(4);
  full.SetFileSize(123456789012ULL);
  full.SetFileSystemName(L"NTFS");
  // Given without a trailing backslash; the round-trip test expects it back with one.
  full.SetUncPath(L"\\\\server\\share");
  full.SetVolumeName(L"Daten");
  // The largest 32-bit value, which would turn negative or be clipped if it passed through a
  // signed 32-bit number.
  full.SetSerialNumber(4294967295u);
  doc.AddItem(full, -1);
  doc.AddItem(At(L"\\\\nas\\musik\\a b.flac"), -1);
  CItem empties = At(L"relative dir\\x.ogg");
  empties.SetTitle(L"");  // set, but empty
  // False, but set: the region flags must tell this from an item that never had a region.
  empties.SetRegion(false);
  // Just below one millisecond, so the own format must keep 9999 while XSPF rounds it down to 0.
  empties.SetLength(9999);
  doc.AddItem(empties, -1);
  CItem web = At(L"http://radio.example/stream?a=1&b=2");
  web.SetArtist(L"Radio");
  doc.AddItem(web, -1);
}

// `relativeBase` is the folder a relative location of `a` is expected under
// in `b` (empty: as it stands).
void ExpectSameCore(CPlaylist& a, CPlaylist& b, bool lengthsToTheMillisecond,
                    const std::wstring& relativeBase = std::wstring()) {
  // Stops this helper when the counts differ, since the loop would otherwise ask `b` for items it
  // does not have. The calling test still goes on.
  ASSERT_EQ(a.GetCount(), b.GetCount());
  EXPECT_EQ(W(a.GetTitle()), W(b.GetTitle()));
  EXPECT_EQ(W(a.GetCreator()), W(b.GetCreator()));
  for (int i = 0; i < a.GetCount(); ++i) {
    CItem x = a.GetItem(i);
    CItem y = b.GetItem(i);
    const std::wstring loc = Loc(x);
    // Only "relative dir\x.ogg" in Fill meets this: the share starts with a backslash, and the
    // drive path and the web address contain a colon.
    const bool relative = !loc.empty() && loc[0] != L'\\' && loc.find(L':') == std::wstring::npos;
    EXPECT_EQ(relative ? relativeBase + loc : loc, Loc(y)) << i;
    // The Has checks matter beside the text checks, because a missing title and an empty one could
    // both read as empty text.
    EXPECT_EQ(x.HasTitle(), y.HasTitle()) << i;
    EXPECT_EQ(W(x.GetTitle()), W(y.GetTitle())) << i;
    EXPECT_EQ(x.HasArtist(), y.HasArtist()) << i;
    EXPECT_EQ(W(x.GetArtist()), W(y.GetArtist())) << i;
    EXPECT_EQ(x.HasAlbum(), y.HasAlbum()) << i;
    EXPECT_EQ(W(x.GetAlbum()), W(y.GetAlbum())) << i;
    // XSPF stores milliseconds, so the expected length is cut to a multiple of 10000: 9999 gives
    // 0, 2463210000 stays as it is.
    if (lengthsToTheMillisecond)
      EXPECT_EQ(x.GetLength() / 10000 * 10000, y.GetLength()) << i;
    else
      EXPECT_EQ(x.GetLength(), y.GetLength()) << i;
  }
}

// Tracks as python's ElementTree sees them: one line per track,
// "title|creator|album|location|duration", missing values as "-".
std::string PythonTracks(const std::string& file, const std::string& ns, const std::string& trackList) {
  // The `e is None` test keeps a missing element ("-") apart from an empty one (""). Output is
  // written as UTF-8 bytes, so it does not depend on the locale of the machine.
  const std::string script =
      "import sys,xml.etree.ElementTree as E\n"
      "ns={'p':sys.argv[2]}\n"
      "r=E.parse(sys.argv[1]).getroot()\n"
      "for t in r.findall('p:'+sys.argv[3]+'/p:track',ns):\n"
      "  v=[]\n"
      "  for n in ('title','creator','album','location','duration'):\n"
      "    e=t.find('p:'+n,ns)\n"
      "    v.append('-' if e is None else (e.text or ''))\n"
      "  sys.stdout.buffer.write(('|'.join(v)+'\\n').encode('utf-8'))\n";
  // Namespace and list name are arguments because the formats differ: the own format writes
  // "tracklist", XSPF "trackList", and ElementTree matches names by case.
  auto r = RunTool({"/usr/bin/python3", "-c", script, file, ns, trackList});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

void ExpectWellFormed(const std::string& file) {
  auto r = RunTool({"xmllint", "--noout", file});
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

void ExpectValidXspf(const std::string& file) {
  // Being well formed is not enough here: the schema also checks element names, their order and
  // the value types.
  auto r = RunTool({"xmllint", "--noout", "--schema", std::string(PLAYLISTS_TEST_DATA) + "/xspf-1.xsd", file});
  EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
}

std::string Utf16(const std::string& utf8) {
  std::wstring wide = sonvera::win32::Utf8ToWide(utf8);
  // The byte-order mark for little endian; every character below follows with its low byte first.
  std::string bytes = "\xFF\xFE";
  // Each wide character gives exactly two bytes, so a text passed in has to stay within U+FFFF
  // when wchar_t is wider than that.
  for (wchar_t c : wide) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
  }
  return bytes;
}

// Returns the document whether or not the load succeeded; a test that cares passes `ok`. Each call
// needs its own file name if the earlier file is still wanted.
CPlaylist LoadText(const std::string& name, const std::string& xml, int format, bool* ok = nullptr) {
  WriteBytes(HostPath(name), Utf16(xml));
  CPlaylist doc;
  bool result = doc.Load(WinPath(name).c_str(), format);
  if (ok) *ok = result;
  return doc;
}

// Makes a folder refuse new entries (root ignores modes, so the folder is
// made immutable too); false when neither works here.
bool MakeUnwritable(const std::string& folder, bool on) {
  namespace fs = std::filesystem;
  if (!on) {
    // The immutable flag has to go first, because the mode of an immutable folder cannot be
    // changed.
    RunTool({"chattr", "-i", folder});
    fs::permissions(folder, fs::perms::owner_all);
    return true;
  }
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  {
    // Tries the mode out by creating a file. The inner block closes the stream before the probe is
    // removed.
    std::ofstream probe(folder + "/probe");
    if (!probe) return true;
  }
  // The probe must be deleted before the folder becomes immutable; afterwards it could not be
  // removed and would appear in the folder listing the caller checks.
  fs::remove(folder + "/probe");
  fs::permissions(folder, fs::perms::owner_all);
  return RunTool({"chattr", "+i", folder}).exitCode == 0;
}

}  // namespace

TEST(FormatOv, RoundTripKeepsEveryStoredValueAndItsState) {
  CPlaylist doc;
  Fill(doc);
  // A "#" or "%" in the file name breaks any step that puts the path into a URL without escaping
  // it.
  const std::string name = "liste #1 100% \xc3\xbc.ovpl";
  ASSERT_TRUE(doc.Save(WinPath(name).c_str(), CPlaylist::eFormatOv));
  const std::string bytes = ReadBytes(HostPath(name));
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  ExpectWellFormed(HostPath(name));
  // The own format keeps locations as plain text, not as URIs, and stores the length under another
  // element name than "duration", hence the "-" at the end of every line. The third line starts
  // with an empty field because its title is set but empty.
  EXPECT_EQ(PythonTracks(HostPath(name), "http://www.sonvera.net/xml/playlist/3/", "tracklist"),
            "Tit\xc3\xa9l \"1\"|K\xc3\xbcnstler|Album & Co|"
            "Z:\\Musik\\#1 100% sicher\\\xc3\x84rger & \xc3\x9c <b>.mp3|-\n"
            "-|-|-|\\\\nas\\musik\\a b.flac|-\n"
            "|-|-|relative dir\\x.ogg|-\n"
            "-|Radio|-|http://radio.example/stream?a=1&b=2|-\n");

  CPlaylist back;
  ASSERT_TRUE(back.Load(WinPath(name).c_str(), CPlaylist::eFormatOv));
  EXPECT_EQ(back.GetVersion(), 3);
  EXPECT_EQ(back.GetStoredCount(), 4u);
  EXPECT_EQ(W(back.GetDatabaseId()), L"4711");
  EXPECT_EQ(back.GetLength(), 98765432100LL);
  // No rounding is allowed here: the own format stores lengths in full, so even 9999 must come
  // back.
  ExpectSameCore(doc, back, false);
  CItem a = doc.GetItem(0);
  CItem b = back.GetItem(0);
  EXPECT_EQ(W(b.GetId()), L"17");
  // The flags are compared with those of the source item, which shows that the same set of values
  // counts as present after loading.
  EXPECT_EQ(b.GetRegionFlags(), a.GetRegionFlags());
  EXPECT_EQ(b.GetFileFlags(), a.GetFileFlags());
  EXPECT_EQ(Value(b.GetCreated()), Value(a.GetCreated()));
  EXPECT_EQ(Value(b.GetModified()), Value(a.GetModified()));
  EXPECT_EQ(b.GetFileSize(), a.GetFileSize());
  EXPECT_EQ(b.GetDriveType(), 4u);
  EXPECT_EQ(W(b.GetFileSystemName()), L"NTFS");
  // The trailing backslash was not in the value given to SetUncPath.
  EXPECT_EQ(W(b.GetUncPath()), L"\\\\server\\share\\");
  EXPECT_EQ(W(b.GetVolumeName()), L"Daten");
  EXPECT_EQ(b.GetSerialNumber(), 4294967295u);
  EXPECT_EQ(b.GetContentFlags(), a.GetContentFlags());

  // The same file through its file URL.
  std::wstring url = L"file:///";
  // Works on UTF-8 bytes, so the umlaut becomes two escapes, "%C3%BC", and the backslashes of the
  // path become slashes.
  for (unsigned char c : sonvera::win32::WideToUtf8(WinPath(name))) {
    if (isalnum(c) || c == ':' || c == '.' || c == '_' || c == '-') {
      url.push_back(c);
    } else if (c == '\\') {
      url.push_back(L'/');
    } else {
      // Room for the percent sign, two digits and the terminating zero, which is exactly what the
      // format below produces.
      wchar_t hex[4];
      swprintf(hex, 4, L"%%%02X", c);
      url += hex;
    }
  }
  CPlaylist viaUrl;
  ASSERT_TRUE(viaUrl.Load(url.c_str(), CPlaylist::eFormatOv)) << url;
  EXPECT_EQ(viaUrl.GetCount(), 4);
  // Items 1 to 3 come from `back` again, not from viaUrl. They have no file values, so nothing of
  // item 0, such as its serial number 4294967295, may carry over to them.
  for (int i = 1; i < 4; ++i) {
    CItem x = doc.GetItem(i);
    CItem y = back.GetItem(i);
    EXPECT_EQ(y.GetFileFlags(), 0) << i;
    EXPECT_EQ(y.GetRegionFlags(), x.GetRegionFlags()) << i;
    EXPECT_EQ(y.GetContentFlags(), x.GetContentFlags()) << i;
    EXPECT_EQ(y.GetSerialNumber(), 0u) << i;
  }
}

TEST(FormatOv, AFileIndentedByAnotherToolReadsTheSame) {
  CPlaylist doc;
  Fill(doc);
  const std::string name = "indent-source.ovpl";
  ASSERT_TRUE(doc.Save(WinPath(name).c_str(), CPlaylist::eFormatOv));
  // Changes two things at once: white space appears between the elements, and the encoding turns
  // from UTF-16 to UTF-8.
  auto formatted = RunTool({"xmllint", "--format", "--encode", "UTF-8", HostPath(name)});
  ASSERT_EQ(formatted.exitCode, 0) << formatted.err;
  // Without this check the test would prove nothing if the tool ever returned the text without
  // indentation.
  ASSERT_NE(formatted.out.find("\n  <"), std::string::npos);  // really indented
  WriteBytes(HostPath("indented.ovpl"), formatted.out);
  CPlaylist back;
  ASSERT_TRUE(back.Load(WinPath("indented.ovpl").c_str(), CPlaylist::eFormatOv));
  EXPECT_EQ(back.GetVersion(), 3);
  ExpectSameCore(doc, back, false);
  for (int i = 0; i < doc.GetCount(); ++i) {
    CItem x = doc.GetItem(i);
    CItem y = back.GetItem(i);
    // The drive and volume values are compared as well, because they are nested data that white
    // space between elements could disturb.
    EXPECT_EQ(y.GetFileFlags(), x.GetFileFlags()) << i;
    EXPECT_EQ(W(y.GetUncPath()), W(x.GetUncPath())) << i;
    EXPECT_EQ(W(y.GetId()), W(x.GetId())) << i;
  }
}

TEST(FormatOv, ItemWithOnlyALocationWritesLengthAndLocation) {
  CPlaylist doc;
  doc.AddItem(At(L"Z:\\a.mp3"), -1);
  const std::string name = "minimal.ovpl";
  ASSERT_TRUE(doc.Save(WinPath(name).c_str(), CPlaylist::eFormatOv));
  ExpectWellFormed(HostPath(name));
  // Prints the root's version and children, then the children of the list and of each track. The
  // namespace is cut off each tag, so the expected text stays short.
  auto r = RunTool({"/usr/bin/python3", "-c",
                    "import sys,xml.etree.ElementTree as E\n"
                    "r=E.parse(sys.argv[1]).getroot()\n"
                    "strip=lambda t:t.split('}')[-1]\n"
                    "print(r.get('version'), ' '.join(strip(c.tag)+'='+(c.text or '') for c in r))\n"
                    "for c in r.iter():\n"
                    "  if strip(c.tag) in ('tracklist','track'): print(' '.join(strip(x.tag)+'='+(x.text or '') for x in c))\n",
                    HostPath(name)});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Both lengths are written even when they are 0, and so is the count, while values that were
  // never set leave no element behind.
  EXPECT_EQ(r.out, "3 length=0 tracklist=\ncount=1 track=\nlength=0 location=Z:\\a.mp3\n");
}

TEST(FormatOv, ReadingRules) {
  const std::string ns = "xmlns=\"http://www.sonvera.net/xml/playlist/3/\"";
  // The list element is accepted in any of the spellings used here, but inside it the case counts:
  // "Track" ends the reading, and so does "Title" within a track. The track that was open is kept
  // with what it had, so the second of those cases gives a and b, while the album and track c are
  // lost. A stored count of 5 without tracks gives no items.
  struct Case {
    const char* what;
    std::string xml;
    int count;
    int version;
    // Must hold exactly `count` entries, because the loop below indexes it up to that number.
    std::vector<std::wstring> locations;
  } cases[] = {
      {"three tracks, the last one last in the file",
       "<playlist version=\"3\" " + ns + "><tracklist><track><location>a</location></track><track><location>b"
       "</location></track><track><location>c</location></track></tracklist></playlist>",
       3, 3, {L"a", L"b", L"c"}},
      {"root \"list\" has no version read",
       "<list version=\"3\"><TRACKLIST><track><location>a</location></track></TRACKLIST></list>", 1, 0, {L"a"}},
      {"\"Track\" inside the list stops the reading",
       "<playlist version=\"2\"><trackList><track><location>a</location></track><Track/><track><location>b"
       "</location></track></trackList></playlist>",
       1, 2, {L"a"}},
      {"\"Title\" keeps the values read before it",
       "<playlist><tracklist><track><location>a</location></track><track><location>b</location><Title>x</Title>"
       "<album>lost</album></track><track><location>c</location></track></tracklist></playlist>",
       2, 0, {L"a", L"b"}},
      {"no track", "<playlist version=\"3\"><tracklist><count>5</count></tracklist></playlist>", 0, 3, {}},
      {"not XML at all", "this is no playlist", 0, 0, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    bool ok = false;
    CPlaylist doc = LoadText("rules" + std::to_string(n++) + ".ovpl", c.xml, CPlaylist::eFormatOv, &ok);
    // Even text that is not XML loads with true and an empty list; a false answer is left to files
    // that cannot be opened.
    EXPECT_TRUE(ok) << c.what;
    EXPECT_EQ(doc.GetVersion(), c.version) << c.what;
    // An assertion rather than an expectation, since the next line reads items by index.
    ASSERT_EQ(doc.GetCount(), c.count) << c.what;
    for (int i = 0; i < c.count; ++i) EXPECT_EQ(Loc(doc.GetItem(i)), c.locations[static_cast<size_t>(i)]) << c.what;
  }
}

TEST(FormatOv, ValueConversions) {
  bool ok = false;
  // The first track carries values at their limits, the second leaves most of them out, so values
  // left over from the first would show up in it.
  CPlaylist doc = LoadText(
      "values.ovpl",
      "<playlist version=\"3\"><length>-7</length><tracklist><count>2</count>"
      "<track><region>True</region><created>0</created><filesize>10</filesize><volume_id>4294967295</volume_id>"
      "<drivetype>5</drivetype><unc>\\\\h\\s</unc><length>123</length><location>a</location></track>"
      "<track><region>true</region><created>131000000000000000</created><location>b</location></track>"
      "</tracklist></playlist>",
      CPlaylist::eFormatOv, &ok);
  ASSERT_TRUE(ok);
  // The document's length is read as a signed number and not clamped at 0.
  EXPECT_EQ(doc.GetLength(), -7);
  EXPECT_EQ(doc.GetStoredCount(), 2u);
  ASSERT_EQ(doc.GetCount(), 2);
  CItem a = doc.GetItem(0);
  EXPECT_TRUE(a.HasRegion());
  EXPECT_FALSE(a.GetRegion());  // "True" is not "true"
  // A created time of 0 counts as not set, although the element is there.
  EXPECT_FALSE(a.HasCreated());
  EXPECT_TRUE(a.HasFileSize());
  EXPECT_EQ(a.GetSerialNumber(), 4294967295u);
  EXPECT_EQ(a.GetDriveType(), 5u);
  EXPECT_EQ(W(a.GetUncPath()), L"\\\\h\\s\\");
  // Lengths are taken over in the stored unit, so 123 is not rounded to a full millisecond.
  EXPECT_EQ(a.GetLength(), 123);
  CItem b = doc.GetItem(1);
  EXPECT_TRUE(b.GetRegion());
  EXPECT_TRUE(b.HasCreated());
  EXPECT_EQ(Value(b.GetCreated()), 131000000000000000ULL);
  EXPECT_FALSE(b.HasFileSize());  // each track starts with nothing set
  EXPECT_EQ(b.GetSerialNumber(), 0u);
}

TEST(FormatOv, MissingFileFailsAndKeepsTheDocumentEmpty) {
  CPlaylist doc;
  // Gives the document something to lose: a failed load must empty it rather than leave the
  // earlier item in place.
  doc.AddItem(At(L"stale"), -1);
  EXPECT_FALSE(doc.Load(WinPath("not-there.ovpl").c_str(), CPlaylist::eFormatOv));
  EXPECT_EQ(doc.GetCount(), 0);
  EXPECT_EQ(doc.GetVersion(), 0);
  // Only local files can be loaded, so a web address is refused.
  EXPECT_FALSE(doc.Load(L"http://example.com/list.ovpl", CPlaylist::eFormatOv));
}

TEST(FormatOv, FailedSaveKeepsTheOldFile) {
  const std::string folder = HostPath("locked");
  std::filesystem::create_directories(folder);
  const std::string name = "locked/keep.ovpl";
  CPlaylist old;
  old.AddItem(At(L"old.mp3"), -1);
  ASSERT_TRUE(old.Save(WinPath(name).c_str(), CPlaylist::eFormatOv));
  // The reference for the comparison below: a save that fails must not change a single byte.
  const std::string before = ReadBytes(HostPath(name));
  // Skipping ends the test here, so nothing is claimed on systems where the folder cannot be
  // locked.
  if (!MakeUnwritable(folder, true)) GTEST_SKIP() << "no way to make a folder unwritable here";
  CPlaylist doc;
  Fill(doc);
  // Both results are stored and the folder is unlocked before anything is checked, so the test
  // leaves no immutable folder behind.
  const bool ovSaved = doc.Save(WinPath(name).c_str(), CPlaylist::eFormatOv);
  const bool xspfSaved = doc.Save(WinPath("locked/keep.xspf").c_str(), CPlaylist::eFormatXSPF);
  MakeUnwritable(folder, false);
  EXPECT_FALSE(ovSaved);
  EXPECT_FALSE(xspfSaved);
  EXPECT_EQ(ReadBytes(HostPath(name)), before);
  std::vector<std::string> entries;
  for (const auto& e : std::filesystem::directory_iterator(folder)) entries.push_back(e.path().filename().string());
  // The single entry proves two things: no temporary file remains, and the failed XSPF save left
  // no new file.
  EXPECT_EQ(entries, std::vector<std::string>{"keep.ovpl"});
  EXPECT_FALSE(doc.Save(WinPath("no-folder/x.ovpl").c_str(), CPlaylist::eFormatOv));
}

TEST(FormatXSPF, RoundTripPassesTheSchemaAndPython) {
  CPlaylist doc;
  Fill(doc);
  const std::string name = "liste #2 50% \xc3\xa4.xspf";
  ASSERT_TRUE(doc.Save(WinPath(name).c_str(), CPlaylist::eFormatXSPF));
  ExpectWellFormed(HostPath(name));
  ExpectValidXspf(HostPath(name));
  EXPECT_EQ(PythonTracks(HostPath(name), "http://xspf.org/ns/0/", "trackList"),
            "Tit\xc3\xa9l \"1\"|K\xc3\xbcnstler|Album & Co|"
            "file:///Z:/Musik/%231%20100%25%20sicher/%C3%84rger%20%26%20%C3%9C%20%3Cb%3E.mp3|246321\n"
            "-|-|-|file://nas/musik/a%20b.flac|0\n"
            "|-|-|relative%20dir/x.ogg|0\n"
            "-|Radio|-|http://radio.example/stream?a=1&b=2|0\n");
  CPlaylist back;
  ASSERT_TRUE(back.Load(WinPath(name).c_str(), CPlaylist::eFormatXSPF));
  // The version attribute of an XSPF file is not taken over as the document's version.
  EXPECT_EQ(back.GetVersion(), 0);
  // The relative location comes back under the folder of the playlist, so the expected text is
  // that folder, a backslash and the old location.
  ExpectSameCore(doc, back, true, WinPath("") + L"\\");
  EXPECT_EQ(back.GetItem(0).GetLength(), 2463210000LL);
  EXPECT_TRUE(W(back.GetDatabaseId()).empty());  // not carried by XSPF
}

TEST(FormatXSPF, UnknownElementsAreSkippedWithWhatTheyHold) {
  bool ok = false;
  // The extension holds its own title and an empty trackList; if its content were read, the
  // document would be called "not mine" or lose its tracks. An unknown element inside a track,
  // such as image or meta, must not end that track either.
  CPlaylist doc = LoadText(
      "skip.xspf",
      "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><title>T</title><annotation>note</annotation>"
      "<extension application=\"http://x\"><title>not mine</title><trackList/></extension>"
      "<trackList><track><trackNum>1</trackNum><location>file:///Z:/a%20b.mp3</location>"
      "<meta rel=\"http://m\">m</meta><duration>1500</duration><Title>x</Title></track>"
      "<track><location>Z:\\raw path\\100%.mp3</location><image>file:///i.png</image></track>"
      "<track><location>file:///home/u/%C3%A4.ogg</location></track>"
      "<track><location>file://localhost/C:/x.wav</location></track>"
      "<track><location>sub%20dir/y.mp3</location></track></trackList>"
      "<date>2005-01-08T17:10:47-05:00</date></playlist>",
      CPlaylist::eFormatXSPF, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(W(doc.GetTitle()), L"T");
  ASSERT_EQ(doc.GetCount(), 5);
  CItem a = doc.GetItem(0);
  EXPECT_EQ(Loc(a), L"Z:\\a b.mp3");
  // Without a drive letter the decoded path stays rooted and only its slashes change.
  EXPECT_EQ(Loc(doc.GetItem(2)), L"\\home\\u\\\u00e4.ogg");
  EXPECT_EQ(Loc(doc.GetItem(3)), L"C:\\x.wav");
  // A relative reference is decoded and placed in the playlist's folder, here the one WinPath
  // starts from.
  EXPECT_EQ(Loc(doc.GetItem(4)), WinPath("sub dir/y.mp3"));
  // 1500 milliseconds times 10000 units.
  EXPECT_EQ(a.GetLength(), 15000000);
  // "Title" with a capital is an unknown element here and is skipped, whereas in the own format it
  // ends the reading.
  EXPECT_FALSE(a.HasTitle());
  EXPECT_EQ(Loc(doc.GetItem(1)), L"Z:\\raw path\\100%.mp3");  // raw paths are read as they stand
}

TEST(FormatXSPF, IndentedFileOfAnotherProgram) {
  bool ok = false;
  // The text declares UTF-8, but LoadText stores it as UTF-16 with a byte-order mark, so the mark
  // has to win over the declaration.
  CPlaylist doc = LoadText("indented.xspf",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n"
                           "  <title>Mix</title>\n"
                           "  <trackList>\n"
                           "    <track>\n"
                           "      <location>file:///Z:/music/a%20b.mp3</location>\n"
                           "      <title>Song\tOne</title>\n"
                           "      <duration>61000</duration>\n"
                           "    </track>\n"
                           "    <track>\n"
                           "      <location>http://example.org/b.ogg</location>\n"
                           "    </track>\n"
                           "  </trackList>\n"
                           "</playlist>\n",
                           CPlaylist::eFormatXSPF, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(W(doc.GetTitle()), L"Mix");
  ASSERT_EQ(doc.GetCount(), 2);
  CItem a = doc.GetItem(0);
  EXPECT_EQ(Loc(a), L"Z:\\music\\a b.mp3");
  // Only the white space between elements is dropped; a tab within a value stays.
  EXPECT_EQ(W(a.GetTitle()), L"Song\tOne");
  EXPECT_EQ(a.GetLength(), 610000000);
  EXPECT_EQ(Loc(doc.GetItem(1)), L"http://example.org/b.ogg");
}

TEST(FormatXSPF, DurationIsMillisecondsRoundedDown) {
  CPlaylist doc;
  CItem a = At(L"Z:\\a.mp3");
  a.SetLength(9999);
  doc.AddItem(a, -1);
  const std::string name = "short.xspf";
  ASSERT_TRUE(doc.Save(WinPath(name).c_str(), CPlaylist::eFormatXSPF));
  // 9999 / 10000 is 0 in whole numbers; rounding to the nearest would have given 1.
  EXPECT_EQ(PythonTracks(HostPath(name), "http://xspf.org/ns/0/", "trackList"), "-|-|-|file:///Z:/a.mp3|0\n");
  ExpectValidXspf(HostPath(name));
  EXPECT_EQ(OvPlaylist::CFormatXSPF::GetExtension(), std::wstring(L".xspf"));
  EXPECT_EQ(OvPlaylist::CFormatXSPF::GetExtension(false), std::wstring(L"xspf"));
  EXPECT_EQ(OvPlaylist::CFormatOv::GetExtension(false), std::wstring(L"ovpl"));
}

TEST(FormatXSPF, DurationsPastTheRangeEndAtTheLargestLength) {
  bool ok = false;
  // The first duration does not fit into 64 bits at all. The second does, but would overflow when
  // multiplied by 10000.
  CPlaylist doc = LoadText("huge.xspf",
                           "<playlist version=\"1\"><trackList><track><duration>99999999999999999999</duration>"
                           "</track><track><duration>-9223372036854775807</duration></track></trackList></playlist>",
                           CPlaylist::eFormatXSPF, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(doc.GetCount(), 2);
  // The limit is the largest multiple of 10000 that fits, 9223372036854770000, so that it still
  // stands for whole milliseconds.
  EXPECT_EQ(doc.GetItem(0).GetLength(), LLONG_MAX / 10000 * 10000);
  EXPECT_EQ(doc.GetItem(1).GetLength(), -(LLONG_MAX / 10000 * 10000));
}

// Relative locations name files beside the playlist, whatever folder the
// program works in when it reads it.
TEST(FormatXSPF, RelativeLocationsAreTakenFromThePlaylistsFolder) {
  namespace fs = std::filesystem;
  fs::create_directories(HostPath("xspf base/lists"));
  fs::create_directories(HostPath("elsewhere"));
  const std::string xml =
      "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><trackList>"
      "<track><location>a%20b.mp3</location></track>"
      "<track><location>sub/c.flac</location></track>"
      "<track><location>../d%C3%A4.ogg</location></track>"
      "<track><location>./e.wav</location></track>"
      "<track><location>file:///Z:/abs/f.mp3</location></track>"
      "<track><location>http://example.org/g.ogg</location></track>"
      "</trackList></playlist>";
  // Written directly and not through LoadText, so this file is read as plain UTF-8 without a
  // byte-order mark.
  WriteBytes(HostPath("xspf base/lists/rel.xspf"), xml);
  const fs::path before = fs::current_path();
  // Working in another folder during the load makes a reader that resolves against the current
  // folder fail. The old folder returns before the first assertion, which could otherwise leave
  // the test early and affect later ones.
  fs::current_path(HostPath("elsewhere"));
  CPlaylist doc;
  const bool ok = doc.Load(WinPath("xspf base/lists/rel.xspf").c_str(), CPlaylist::eFormatXSPF);
  fs::current_path(before);
  ASSERT_TRUE(ok);
  ASSERT_EQ(doc.GetCount(), 6);
  const struct {
    int item;
    std::wstring location;
  } cases[] = {
      {0, WinPath("xspf base/lists/a b.mp3")},
      {1, WinPath("xspf base/lists/sub/c.flac")},
      {2, WinPath("xspf base/d\xc3\xa4.ogg")},
      {3, WinPath("xspf base/lists/e.wav")},
      {4, L"Z:\\abs\\f.mp3"},
      {5, L"http://example.org/g.ogg"},
  };
  // "../" climbs from "lists" to "xspf base" and "./" disappears, so the stored paths hold no dot
  // segments. The last two entries are absolute and must not get the folder put before them.
  for (const auto& c : cases) EXPECT_EQ(Loc(doc.GetItem(c.item)), c.location) << c.item;
}

TEST(FormatXSPF, MissingFileFails) {
  CPlaylist doc;
  EXPECT_FALSE(doc.Load(WinPath("absent.xspf").c_str(), CPlaylist::eFormatXSPF));
  EXPECT_EQ(doc.GetCount(), 0);
}
