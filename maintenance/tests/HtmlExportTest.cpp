// The library's HTML listing of a generated library on the engine's own
// private server: every layout parsed by xmllint's HTML parser without a
// complaint, every listed file exactly once, names with "<", "&" and the
// double quote written as entities, and a cancelled page never left behind
// as a listing. The page worker's queue is tested on its own.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "appgui/ListColumnTable.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "database/DBAccessMap.h"
#include "database/DBDesign.h"
#include "database/Errors.h"
#include "database/Write.h"
#include "maintenance/DBPrintExportDlg.h"
#include "maintenance/HtmlExport.h"
#include "maintenance/PrioQueuedThread.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/Windows.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "scanning/LibraryExtensions.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "maintenance/tests/PrivateServerEnvironment.h"

using sonvera::testing::RunTool;

namespace {

// Registering happens while the program's globals are initialised, so the private server's
// environment is in place before googletest runs the first test. The variable is never read:
// googletest owns the object and deletes it itself.
[[maybe_unused]] auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new maintenancetest::PrivateServerEnvironment);
using maintenancetest::Map;

// A null text or zero seconds means the value is not written at all. A rating of 0 is written, and
// -1 leaves it unset. The size has a default, so an entry may stop after its rating, as the first
// five do.
struct Record {
  const wchar_t* path;
  const wchar_t* artist;
  const wchar_t* album;
  const wchar_t* genre;
  int seconds;
  int rating;  // -1: none
  LONGLONG bytes = 3 * 1048576;
};

// Audio files in three folders (two of them named "Live"), names and tags
// with the characters HTML must escape, one record without any tag, and a
// film that no audio listing shows.
const Record kRecords[] = {
    {L"C:\\Music\\Alpha\\01 Intro.mp3", L"AC<DC", L"Back & Black", L"Rock", 3725, 255},
    {L"C:\\Music\\Alpha\\02 Say \"Hi\".mp3", L"AC<DC", L"Back & Black", L"Rock", 125, 1},
    {L"C:\\Music\\Beta\\Tom & Jerry's <Song>.mp3", L"Tom & Jerry", L"Cartoon \"Hits\"", nullptr, 61, 0},
    {L"C:\\Music\\Live\\Encore.mp3", L"Band", L"Live at Home", L"Pop", 200, 52},
    {L"C:\\Other\\Live\\Finale.mp3", L"Band", L"Live at Home", L"Pop", 300, -1},
    {L"C:\\Other\\Plain.mp3", nullptr, nullptr, nullptr, 0, -1, 3 * 1048576 + 524288},
};
// Written without a Record, so it has a path, a volume and a size but no tags. Any listing that
// shows it or counts it breaks the expected total of six.
const wchar_t* const kFilm = L"C:\\Films\\Holiday.avi";

// Writes one file into the library. Commit runs only when Execute returned 0, and the first code
// that is not 0 goes back to the caller. A null record stands for a file without tags.
HRESULT Write(const wchar_t* path, const Record* record) {
  ovdba::IOVDBWrite* raw = nullptr;
  if (ovdba::IOVDBWrite::Construct(&raw) != 0 || raw == nullptr) return ovdba::OVDB_E_OUTOFMEMORY;
  ovdba::TOVDBPtr<ovdba::IOVDBWrite> write;
  write.Attach(raw);
  const LONGLONG written = 128835000000000000LL;
  write->SetPath(path);
  write->SetLocation(ovdba::ovdbvlLocalFixedHD);
  write->SetVolumeSerial(0x0E7B0063u);
  write->SetVolumeName(L"Export");
  write->SetFilesystemName(L"NTFS");
  write->SetDirectoryType(0);
  write->SetLastWriteTime(&written);
  write->SetFilesize(record != nullptr ? record->bytes : 3 * 1048576);
  if (record != nullptr) {
    if (record->artist) write->SetArtist(record->artist);
    if (record->album) write->SetAlbum(record->album);
    if (record->genre) write->SetGenre(record->genre);
    // Seconds become units of 100 nanoseconds. The cast has to come before the multiplication:
    // 3725 seconds give 37250000000, which no longer fits a 32-bit int.
    if (record->seconds) write->SetStreamlen(static_cast<LONGLONG>(record->seconds) * 10000000);
    if (record->rating >= 0) {
      const BYTE rating = static_cast<BYTE>(record->rating);
      write->SetUserRating(&rating);
    }
  }
  HRESULT r = write->Execute();
  if (r == 0) r = write->Commit();
  return r;
}

// Each test that needs the library calls this, and the static lambda fills it once per process. A
// failure is kept as well, so later callers get the same code instead of a second login and
// duplicate writes.
HRESULT Library() {
  static const HRESULT result = [] {
    const std::wstring log =
        sonvera::win32::HostToMappedPath(sonvera::testing::TestRoot() + "/export-engine.log");
    HRESULT r = Map()->Login(4, log.c_str(), false);
    if (r != 0) return r;
    scanning::SyncLibraryExtensions(Map().Get());
    // The first record that cannot be written ends the filling with its code, and the film is then
    // not written either.
    for (const Record& record : kRecords)
      if ((r = Write(record.path, &record)) != 0) return r;
    return Write(kFilm, nullptr);
  }();
  return result;
}

// The part after the last backslash, so "C:\\Music\\Alpha\\01 Intro.mp3" gives "01 Intro.mp3".
// Without a backslash npos + 1 wraps to 0 and the whole text is returned.
std::string FileName(const wchar_t* path) {
  const std::wstring whole(path);
  return sonvera::win32::WideToUtf8(whole.substr(whole.rfind(L'\\') + 1));
}

std::string HostPath(const std::wstring& mapped) {
  std::string host;
  sonvera::win32::MapToHostPath(mapped.c_str(), sonvera::win32::MapPurpose::Existing, host);
  return host;
}

// A file that cannot be opened reads as an empty text, the same as an empty file. The tests of
// cancelled pages rely on this, because they accept either state.
std::string Contents(const std::string& host) {
  std::ifstream in(host, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// The texts of the page's list entries and of the file cells, one a line,
// as python's own HTML parser reads them (entities resolved).
// What xmllint's tolerant HTML parser counts for an XPath over the page.
int XPathCount(const std::string& host, const std::string& expression) {
  // The expression is wrapped in count(), so xmllint prints a single number, and stoi ignores the
  // line end after it. Output that is no number fails the test and yields -1, which equals no
  // count a caller expects.
  const auto run = RunTool({"xmllint", "--html", "--xpath", "count(" + expression + ")", host});
  EXPECT_EQ(run.exitCode, 0) << expression << ": " << run.err;
  try {
    return std::stoi(run.out);
  } catch (...) {
    ADD_FAILURE() << expression << ": " << run.out;
    return -1;
  }
}

// A text as an XPath literal (quoted with the mark it does not hold).
std::string XPathLiteral(const std::string& text) {
  // XPath 1.0 literals have no escape, so the choice of quote has to do: Say "Hi" goes into
  // apostrophes, Jerry's into double quotes. A text that holds both marks cannot be expressed this
  // way and must not be added to the records.
  return text.find('"') == std::string::npos ? "\"" + text + "\"" : "'" + text + "'";
}

// Gives the stripped text of each chosen element on a line of its own. For "td" a cell counts when
// it is the first of its row or has no align attribute. With columns that leaves the file name and
// skips the aligned artist or time cells; in the form with two names to a row both cells are
// taken. The encoding utf-8-sig drops the byte order mark.
std::string ParsedTexts(const std::string& host, const char* tag) {
  const char* script =
      "import sys, html.parser\n"
      "class P(html.parser.HTMLParser):\n"
      "  def __init__(s):\n"
      "    super().__init__(); s.tag=None; s.text=''; s.cells=0\n"
      "  def handle_starttag(s, t, a):\n"
      "    if t=='tr': s.cells=0\n"
      "    if t==sys.argv[2] and (t!='td' or s.cells==0 or dict(a).get('align') is None):\n"
      "      s.tag=t; s.text=''\n"
      "    if t=='td': s.cells+=1\n"
      "  def handle_endtag(s, t):\n"
      "    if t==s.tag: print(s.text.strip()); s.tag=None\n"
      "  def handle_data(s, d):\n"
      "    if s.tag: s.text+=d\n"
      "p=P(); p.feed(open(sys.argv[1], encoding='utf-8-sig').read())\n";
  return RunTool({"python3", "-c", script, host, tag}).out;
}

// Counts matches that do not overlap, as the search goes on behind the last one. The needle must
// not be empty, or the position would never advance.
int Occurrences(const std::string& haystack, const std::string& needle) {
  int n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + needle.size())) ++n;
  return n;
}

// One form of the page and what it must show. The order is the id given to CreateExportElement.
// With files but no columns the page holds bare names, two to a row.
struct Layout {
  UINT order;
  bool files;
  std::vector<int> columns;
  std::vector<std::string> groups;  // list entries the page must show
};

// The job is reference counted, so the AddRef here is the test's own reference and the deleter
// calls Release instead of delete. The file path can already be asked for when this returns,
// before WritePage has run.
std::unique_ptr<CDBPrintResult, void (*)(CDBPrintResult*)> Job(std::shared_ptr<CDBTSElement> element,
                                                                const Layout& layout) {
  auto* job = new CDBPrintResult(nullptr, std::move(element), L"Audio", L"nach Ordnernamen");
  job->AddRef();
  job->SetShowFiles(layout.files);
  for (int kind : layout.columns) job->AddColumn(kind);
  return {job, [](CDBPrintResult* j) { j->Release(); }};
}

// Builds the source of a page: the given order, limited by the source condition 1. The extra
// columns are added to those the element already asks for, not put in their place.
std::shared_ptr<CDBTSElement> Element(UINT order) {
  auto element = CreateExportElement(order);
  element->SetCondition(CreateExportSourceCondition(1).Get());
  ovdba::TOVDBColumnsOfInterest columns = element->GetColumns();
  // A kind with a negative code has no column to ask for and is skipped. Cast to size_t, a
  // negative code would become a huge index for the set.
  for (int kind : {eColArtist, eColAlbum, eColPlayTime, eColRating, eColFileSize})
    if (CListColumnTable::Instance().GetCode(kind) >= 0)
      columns.set(static_cast<size_t>(CListColumnTable::Instance().GetCode(kind)));
  element->SetColumns(columns);
  return element;
}

TEST(HtmlExport, EveryLayoutIsValidHtmlListingEveryAudioFileOnceWithItsNamesEscaped) {
  ASSERT_EQ(Library(), 0);
  LoadExportTexts();
  // The second folder called "Live" is expected as "Live (2)", and files without the tag that an
  // order groups by come under "Unbekannt". The groups are listed as plain text, since they are
  // compared after the entities were resolved.
  const std::vector<Layout> layouts = {
      {64057, true, {eColArtist, eColAlbum, eColPlayTime, eColRating}, {"Alpha", "Beta", "Live", "Live (2)"}},
      {64057, true, {}, {"Alpha", "Beta", "Live", "Live (2)"}},
      {64057, false, {}, {"Alpha", "Beta", "Live", "Live (2)"}},
      {64053, true, {eColFileSize}, {"AC<DC", "Back & Black", "Tom & Jerry", "Cartoon \"Hits\"", "Unbekannt"}},
      {64052, true, {}, {"Back & Black", "Cartoon \"Hits\"", "Live at Home", "Unbekannt"}},
      {64054, true, {eColArtist}, {"Rock", "Pop", "Unbekannt", "AC<DC", "Tom & Jerry", "Band"}},
      {64055, false, {}, {"Unbekannt"}},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(::testing::Message() << "order " << layout.order << " files " << layout.files << " columns "
                                      << layout.columns.size());
    auto job = Job(Element(layout.order), layout);
    ASSERT_FALSE(job->GetFilePath().empty());
    ASSERT_TRUE(job->WritePage());
    EXPECT_TRUE(job->IsFinished());
    // Seven files were written, but the film must not count, so the total is six.
    EXPECT_EQ(job->GetTotal(), static_cast<int>(std::size(kRecords)));
    const std::string host = HostPath(job->GetFilePath());
    const std::string page = Contents(host);
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page.rfind("\xEF\xBB\xBF\r\n<html>", 0), 0u);
    // Five records of 3 MBytes and one of 3.5 make the 18.5 in this line, so a film that slipped
    // in would change both numbers.
    EXPECT_NE(page.find("<br> 6 Dateien  (18.5 MBytes)<br>Beschr\xC3\xA4nkt auf: Audio    Geordnet: nach Ordnernamen<br>"),
              std::string::npos);

    // The HTML parser reads it without one complaint.
    const auto lint = RunTool({"xmllint", "--html", "--noout", host});
    ASSERT_TRUE(lint.started);
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
    // The exit code alone is not enough here: a complaint printed to the error output fails the
    // test too.
    EXPECT_EQ(lint.err, "");

    // Names reach the page only as entities; apostrophes stay.
    EXPECT_EQ(page.find("AC<DC"), std::string::npos);
    EXPECT_EQ(page.find("<Song>"), std::string::npos);
    EXPECT_EQ(page.find("Cartoon \"Hits\""), std::string::npos);
    EXPECT_EQ(page.find("Tom & Jerry"), std::string::npos);

    const std::string entries = ParsedTexts(host, "li");
    // The line end belongs to the search, so that "Live (2)" cannot stand in for a missing "Live".
    for (const std::string& group : layout.groups) EXPECT_NE(entries.find(group + "\n"), std::string::npos) << group;
    const std::string cells = ParsedTexts(host, "td");
    for (const Record& record : kRecords) {
      const std::string name = FileName(record.path);
      // Line ends on both sides make the name match a whole cell, and the one put before the cells
      // lets the first cell match as well. A page without files must show no name at all.
      EXPECT_EQ(Occurrences("\n" + cells, "\n" + name + "\n"), layout.files ? 1 : 0) << name;
    }
    EXPECT_EQ(Occurrences(cells, FileName(kFilm)), 0);
    // xmllint reads the same names back from the cells, and in the columns'
    // form every artist and album of the library as well.
    for (const Record& record : kRecords) {
      const std::string name = FileName(record.path);
      EXPECT_EQ(XPathCount(host, "//td[normalize-space(.)=" + XPathLiteral(name) + "]"), layout.files ? 1 : 0)
          << name;
      // The layout of order 64057 with columns is the one in the table that shows both artist and
      // album. Missing tags are skipped below.
      if (!layout.files || layout.order != 64057 || layout.columns.empty()) continue;
      for (const wchar_t* text : {record.artist, record.album}) {
        if (text != nullptr) {
          // At least one, not exactly one, because records share their tags: "AC<DC" stands in two
          // rows.
          EXPECT_GE(XPathCount(host, "//td[.=" + XPathLiteral(sonvera::win32::WideToUtf8(text)) + "]"), 1)
              << sonvera::win32::WideToUtf8(text);
        }
      }
    }
    if (layout.files && layout.columns.empty()) {
      // Two names to a row.
      EXPECT_NE(page.find("<td>01 Intro.mp3</td>\n\r<td>02 Say &quot;Hi&quot;.mp3</td>\n\r</tr><tr>"),
                std::string::npos);
    }
    if (layout.order == 64057 && !layout.columns.empty()) {
      // 3725 seconds are 1 hour, 2 minutes and 5 seconds, hence 01:02:05, and the rating 255 gives
      // five stars.
      EXPECT_NE(page.find("<td align=left>01 Intro.mp3</td><td align=left>AC&lt;DC</td><td align=left>Back &amp; "
                          "Black</td><td align=right>01:02:05</td><td align=right>*****</td>"),
                std::string::npos);
      // Below an hour the hours are left out: 125 seconds give 02:05. The rating 1 still gives one
      // star.
      EXPECT_NE(page.find("<td align=right>02:05</td><td align=right>*</td>"), std::string::npos);
      EXPECT_NE(page.find("Tom &amp; Jerry's &lt;Song&gt;.mp3"), std::string::npos);
      EXPECT_NE(page.find("<th>Dateiname</th><th>K\xC3\xBCnstler</th><th>Album</th>"), std::string::npos);
    }
    if (!layout.files) {
      EXPECT_EQ(page.find("<b>"), page.find("<b>Datenbank</b>"));
    }
  }
}

// An element that only holds others: its scanner gives one entry per child,
// titled by the child, restarting on First; a child's scanner reaches back
// to it; the file entries know their element and levels and tell their
// place (the records' disk is not mounted here: not available).
TEST(LibraryTreeScanner, AnAbstractElementListsItsChildrenAndTheFilesTellTheirPlace) {
  ASSERT_EQ(Library(), 0);
  CreateExportElement(64052);  // the layouts' titles
  CDBTSAbstractElement root(0, nullptr);
  root.SetCondition(CreateExportSourceCondition(1).Get());
  // The size is asked for at the root, while the sizes checked further down are read from entries
  // of its child byFolder.
  root.AddColumn(ovdba::ovdbciFilesize);
  CDBTSDistinctElement byAlbum(64052, &root, ovdba::ovdbciRefAlbumID);
  CDBTSDistinctElement byFolder(64057, &root, -1);
  // Passing the root to their constructors is what makes the two elements its children. They are
  // declared after it and so are destroyed before it.
  ASSERT_EQ(root.GetChildren().size(), 2u);

  std::unique_ptr<IScanner> top(root.CreateScanner());
  ASSERT_NE(top, nullptr);
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<std::wstring> titles;
    // The caller owns each entry. In the reset, Next runs before the old entry is deleted, so the
    // scanner never moves on from an entry that is already gone.
    for (std::unique_ptr<IScannerResult> entry(top->First()); entry; entry.reset(top->Next()))
      titles.push_back(entry->GetText());
    EXPECT_EQ(titles, (std::vector<std::wstring>{L"nach Album", L"nach Ordnernamen"}));
    EXPECT_EQ(top->Next(), nullptr);  // it stays at the end
  }
  EXPECT_EQ(std::unique_ptr<IScanner>(top->GetParentScanner()), nullptr);

  // The second child: its files directly (no levels).
  std::unique_ptr<IScannerResult> second(top->First());
  // Children come in the order they were created, so the second entry is byFolder.
  second.reset(top->Next());
  ASSERT_NE(second, nullptr);
  std::unique_ptr<IScanner> files(second->CreateScanner());
  ASSERT_NE(files, nullptr);
  std::map<std::string, LONGLONG> sizes;
  for (std::unique_ptr<IScannerResult> entry(files->First()); entry; entry.reset(files->Next())) {
    auto* file = dynamic_cast<CDBFileResultDistinct*>(entry.get());
    ASSERT_NE(file, nullptr) << "a file entry of another kind";
    EXPECT_EQ(file->GetElement(), &byFolder);
    EXPECT_TRUE(file->IsLocal());
    EXPECT_FALSE(file->IsOnCD() || file->IsNetwork() || file->IsRemovable());
    std::wstring drive;
    EXPECT_FALSE(file->GetNetworkDrive(drive));
    EXPECT_FALSE(file->IsAvailable()) << "the disk of the records is not mounted";
    LONGLONG size = 0;
    EXPECT_TRUE(file->GetFileSize(size));
    sizes[sonvera::win32::WideToUtf8(file->GetText())] = size;
  }
  std::map<std::string, LONGLONG> expected;
  for (const Record& record : kRecords) expected[FileName(record.path)] = record.bytes;
  // Comparing the whole maps also shows that the film is missing. Plain.mp3 has half a MByte more
  // than the others, so one fixed size for every file would not pass.
  EXPECT_EQ(sizes, expected);
  // The files' scanner reaches back to the abstract element.
  std::unique_ptr<IScanner> up(files->GetParentScanner());
  ASSERT_NE(dynamic_cast<CDBAbstractScanner*>(up.get()), nullptr);
  std::unique_ptr<IScannerResult> first(up->First());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetText(), L"nach Album");
}

TEST(HtmlExport, EachPageHasAFileOfItsOwnThatGoesWithTheJob) {
  ASSERT_EQ(Library(), 0);
  std::string firstHost;
  {
    auto first = Job(Element(64057), {64057, false, {}, {}});
    auto second = Job(Element(64057), {64057, false, {}, {}});
    ASSERT_FALSE(first->GetFilePath().empty());
    ASSERT_FALSE(second->GetFilePath().empty());
    EXPECT_NE(first->GetFilePath(), second->GetFilePath());
    firstHost = HostPath(first->GetFilePath());
    struct stat st;
    // lstat looks at the path itself and does not follow a link, so the page has to be a regular
    // file. Both jobs are released at the end of this block, which must remove it.
    ASSERT_EQ(lstat(firstHost.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
  }
  struct stat st;
  EXPECT_NE(lstat(firstHost.c_str(), &st), 0) << firstHost << " stayed behind";
}

// An element whose walk cancels the page after its second entry, the way
// the dialog cancels a running page when a choice changes.
class CancellingScanner : public IScanner {
 public:
  // Takes ownership of the inner scanner. The job comes as a pointer to the element's field,
  // because the element must exist before the job that is made with it.
  CancellingScanner(IScanner* inner, CDBPrintResult** job, int* seen) : m_inner(inner), m_job(job), m_seen(seen) {}
  IScannerResult* First() override { return Count(m_inner->First()); }
  IScannerResult* Next() override { return Count(m_inner->Next()); }
  IScanner* GetParentScanner() override { return nullptr; }

 private:
  IScannerResult* Count(IScannerResult* result) {
    // The end of the walk is not counted. The test for exactly 2 cancels once, and the second
    // entry is still handed to the page.
    if (result != nullptr && ++*m_seen == 2) (*m_job)->Cancel();
    return result;
  }
  std::unique_ptr<IScanner> m_inner;
  CDBPrintResult** m_job;
  int* m_seen;
};

class CancellingElement : public CDBTSElement {
 public:
  // The element only forwards: condition and scanner come from an ordinary export element in order
  // 64057, so the cancel is the one thing that differs from a normal page.
  CancellingElement() : CDBTSElement(0, nullptr), m_files(CreateExportElement(64057)) {
    m_files->SetCondition(CreateExportSourceCondition(1).Get());
  }
  HRESULT GetCondition(ovdba::IOVDBCondition** out) override { return m_files->GetCondition(out); }
  IScanner* CreateScanner() override {
    IScanner* inner = m_files->CreateScanner();
    return inner != nullptr ? new CancellingScanner(inner, &job, &seen) : nullptr;
  }
  // Not owned. It must be set before WritePage, since the second entry calls Cancel through it.
  CDBPrintResult* job = nullptr;
  int seen = 0;

 private:
  std::shared_ptr<CDBTSDistinctElement> m_files;
};

TEST(HtmlExport, ACancelledPageIsNotFinishedAndLeavesNoHalfPage) {
  ASSERT_EQ(Library(), 0);
  auto element = std::make_shared<CancellingElement>();
  auto job = Job(element, {64057, true, {}, {}});
  element->job = job.get();
  EXPECT_FALSE(job->WritePage());
  EXPECT_FALSE(job->IsFinished());
  EXPECT_EQ(element->seen, 2);  // the walk stopped at the cancel
  EXPECT_EQ(Contents(HostPath(job->GetFilePath())), "");

  // Cancelled before it ran: no page either.
  auto early = Job(Element(64057), {64057, true, {}, {}});
  early->Cancel();
  EXPECT_FALSE(early->WritePage());
  EXPECT_EQ(Contents(HostPath(early->GetFilePath())), "");
}

TEST(HtmlExport, TheEscapingWritesEntitiesAndKeepsApostrophes) {
  EXPECT_EQ(CHtmlString(L"a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e'f");
  // Letters outside ASCII are not turned into entities but written as UTF-8, here the two bytes C3
  // BC.
  EXPECT_EQ(CHtmlString(L"\u00fc"), "\xC3\xBC");
}

// A worker whose first job waits until the test lets it go.
class GatedWorker : public CPrioQueuedThread<std::shared_ptr<int>> {
 public:
  // A manual-reset event that starts closed. Once opened it stays open, so one Open lets the first
  // job and all later ones pass.
  GatedWorker() : CPrioQueuedThread(L"ExportTest") { m_gate = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
  // The order matters. The gate opens first, or Stop would wait for a job that is itself waiting.
  // The thread ends before the handle closes and while ProcessJob and the members it uses still
  // exist.
  ~GatedWorker() override {
    Open();
    Stop(true, true);
    CloseHandle(m_gate);
  }
  void Open() { SetEvent(m_gate); }
  // Has no lock: the worker's thread fills it, so read it only after a Stop that waited. The
  // counter below is atomic because the test polls it while the worker runs.
  std::vector<int> done;
  std::atomic<int> started{0};

 protected:
  void ProcessJob(std::shared_ptr<int>& job) override {
    ++started;
    WaitForSingleObject(m_gate, INFINITE);
    done.push_back(*job);
  }

 private:
  HANDLE m_gate;
};

TEST(PrioQueuedThread, AStopFinishesTheQueuedJobsInPriorityOrderOrDropsThem) {
  for (bool drop : {false, true}) {
    SCOPED_TRACE(drop ? "drop" : "finish");
    GatedWorker worker;
    ASSERT_TRUE(worker.Start());
    worker.AddJob(std::make_shared<int>(1), 10);
    // Waits up to 5 seconds until job 1 is held at the gate. Without this, job 3 with its higher
    // priority could be queued in time to overtake it.
    for (int i = 0; i < 500 && worker.started == 0; ++i) Sleep(10);
    ASSERT_EQ(worker.started, 1);
    worker.AddJob(std::make_shared<int>(2), 5);
    worker.AddJob(std::make_shared<int>(3), 20);
    worker.AddJob(std::make_shared<int>(4), 10);
    // The gate is still closed, so this call must not wait for the thread. It settles what becomes
    // of the three queued jobs before any of them can start.
    EXPECT_EQ(worker.Stop(false, drop), 1);
    worker.Open();
    EXPECT_EQ(worker.Stop(true, drop), 1);
    // Job 1 was already running and finishes either way. The others follow by falling priority,
    // 20, 10 and 5, which are the jobs 3, 4 and 2.
    const std::vector<int> expected = drop ? std::vector<int>{1} : std::vector<int>{1, 3, 4, 2};
    EXPECT_EQ(worker.done, expected);
  }
}

}  // namespace

namespace {

bool IsChecked(HWND dialog, int id) { return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

}  // namespace

// The dialog on the generated library: it opens on the audio files by
// folder without files; choosing a column switches to the files with that
// column; every page of the dialog is gone once it closed.
TEST(DBPrintExportDlg, OpensOnTheAudioFoldersAndAColumnListsTheFiles) {
  ASSERT_EQ(Library(), 0);
  static infodlg_test::Factory factory;
  OvConfigurationManager::SetFactory(&factory);
  infodlg_test::App();
  RegisterSkinnedControlsWithDesigner();
  COVGUIUtils utils;
  infodlg_test::MainWindow owner;
  ASSERT_TRUE(owner.Make());
  infodlg_test::App().m_pMainWnd = &owner;

  // Held by pointer so that the dialog can be destroyed in the middle of the test, before its
  // files are looked for.
  auto dialogPointer = std::make_unique<CDBPrintExportDlg>(&owner);
  CDBPrintExportDlg& dialog = *dialogPointer;
  int state = 0;
  std::string firstPage, secondPage, firstHost, secondHost;
  std::wstring preview;
  bool noFilesChosen = false, filesChosen = false, buttonsWaited = false, buttonsEnabled = false;
  CDBPrintResult* first = nullptr;
  // Driven from inside the modal loop. State 0 waits for a look at the dialog without a page, 1
  // for the first page, 2 for the page after the column was chosen, and 3 means closed. The
  // captures are references, so the copies in the script share one state.
  auto step = [&](HWND box) {
    if (state == 0 && dialog.GetShownJob() == nullptr) {
      buttonsWaited = !::IsWindowEnabled(::GetDlgItem(box, IDOK));
      state = 1;
    }
    if (state == 1 && dialog.GetShownJob() != nullptr) {
      first = dialog.GetShownJob();
      firstHost = HostPath(first->GetFilePath());
      // The page is copied now, because its file is gone by the time the checks run.
      firstPage = Contents(firstHost);
      noFilesChosen = IsChecked(box, CDBPrintExportDlg::IDC_RADIO1) && IsChecked(box, CDBPrintExportDlg::IDC_RADIO5);
      buttonsEnabled = ::IsWindowEnabled(::GetDlgItem(box, IDOK)) != FALSE;
      wchar_t text[1024] = {};
      ::GetDlgItemTextW(box, CDBPrintExportDlg::IDC_EXPLORER, text, 1024);
      preview = text;
      // The list's first column ("Dateigröße") is chosen.
      HWND list = ::GetDlgItem(box, CDBPrintExportDlg::IDC_COLUMN);
      ::SendMessageW(list, LB_SETSEL, TRUE, 0);
      ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(CDBPrintExportDlg::IDC_COLUMN, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
      // LB_SETSEL sends no notification of its own, which is why LBN_SELCHANGE is sent by hand
      // above.
      state = 2;
      return;
    }
    // From here on the first job is used only as an address to compare with and is not
    // dereferenced again, as the dialog may have let go of it.
    if (state == 2 && dialog.GetShownJob() != nullptr && dialog.GetShownJob() != first) {
      secondHost = HostPath(dialog.GetShownJob()->GetFilePath());
      secondPage = Contents(secondHost);
      filesChosen = IsChecked(box, CDBPrintExportDlg::IDC_RADIO6);
      ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      state = 3;
      return;
    }
    Sleep(10);
  };
  // Each step that finds nothing to do sleeps 10 ms, so the dialog has about 10 seconds for both
  // pages before the script runs out.
  owner.Script(std::vector<std::function<void(HWND)>>(1000, step));
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_FALSE(owner.Exhausted());
  EXPECT_EQ(state, 3);
  EXPECT_TRUE(buttonsWaited) << "Speichern was offered before a page was there";
  EXPECT_TRUE(noFilesChosen);
  EXPECT_TRUE(buttonsEnabled);
  EXPECT_NE(preview.find(L" 6 Dateien"), std::wstring::npos);
  EXPECT_NE(preview.find(L"Geordnet: nach Ordnernamen"), std::wstring::npos);
  EXPECT_NE(firstPage.find("<li>Alpha</li>"), std::string::npos);
  EXPECT_EQ(firstPage.find("<td"), std::string::npos);
  EXPECT_TRUE(filesChosen);
  // The literal is split after \x9F because the following "e" would otherwise be read as another
  // hex digit.
  EXPECT_NE(secondPage.find("<th>Dateiname</th><th>Dateigr\xC3\xB6\xC3\x9F" "e</th></tr>"), std::string::npos);
  EXPECT_NE(secondPage.find("<td align=left>01 Intro.mp3</td><td align=right>"), std::string::npos);
  EXPECT_NE(secondPage.find("<li><b>Alpha</b></li>"), std::string::npos);
  // The dialog has to be destroyed before the two lstat calls, which check that its pages went
  // with it.
  dialogPointer.reset();
  struct stat st;
  EXPECT_NE(lstat(firstHost.c_str(), &st), 0) << "the first page stayed behind";
  EXPECT_NE(lstat(secondHost.c_str(), &st), 0) << "the second page stayed behind";
  // The application must let go of the window first, since the owner is a local of this test.
  infodlg_test::App().m_pMainWnd = nullptr;
  owner.DestroyWindow();
  infodlg_test::Pump();
}
