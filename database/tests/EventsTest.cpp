// Event sinks, the literals of DDL texts, the bodies of the dynamic
// triggers and the texts of grouped views, without a server.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "database/Condition.h"
#include "database/DBEvent.h"
#include "database/DBView.h"
#include "database/FavouriteSongEntry.h"
#include "database/ReadEventTrigger.h"
#include "database/ColumnsAndTables.h"
#include "database/DeletedFiles.h"
#include "database/detail/SqlLiteral.h"
#include "platform/win32/user/WinUser.h"

using namespace ovdba;

namespace {

// Windows of these tests live in the headless backend.
[[maybe_unused]] const int g_headless = setenv("SONVERA_HEADLESS", "1", 0);

// The window class is registered once, by the static initialiser, because registering the same
// name again would fail. HWND_MESSAGE makes a message-only window that is never shown; the caller
// destroys it.
HWND MessageWindow() {
  static const ATOM atom = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"DbEventsTestSink";
    return RegisterClassW(&wc);
  }();
  EXPECT_NE(atom, 0);
  HWND hwnd = CreateWindowExW(0, L"DbEventsTestSink", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  EXPECT_NE(hwnd, nullptr);
  return hwnd;
}

// Empties the window's queue without blocking. Messages below WM_USER are removed as well but not
// returned, so system traffic cannot disturb the counts.
std::vector<MSG> Drain(HWND hwnd) {
  std::vector<MSG> out;
  MSG msg;
  while (PeekMessageW(&msg, hwnd, 0, 0, PM_REMOVE))
    if (msg.message >= WM_USER) out.push_back(msg);
  return out;
}

// Keeps the calls in order of arrival. The query pointer is stored but never dereferenced, which
// lets a test pass a made-up address.
class CRecorder : public TOVDBRefCounted<IOVDBEventCallback> {
 public:
  void OnEvent(int kind, IOVDBRead* query) override { calls.emplace_back(kind, query); }
  std::vector<std::pair<int, IOVDBRead*>> calls;
};

std::wstring Inline(const std::wstring& text, const CSqlParameters& params) {
  return detail::InlineParameters(text, params);
}

}  // namespace

// The name is the only source of the kind: an INS, UPD or DEL marker gives 1, 2 or 4, whatever the
// prefix. The match is case-sensitive, and a name without a marker gives 0.
TEST(DbEventSink, KindComesFromTheEventName) {
  const struct {
    const char* name;
    int kind;
  } cases[] = {
      {"DYN_SEL_0007_INS_Event", 1},   {"DYN_SEL_0007_UPD_Event", 2},     {"DYN_SEL_0007_DEL_Event", 4},
      {"DYN_VIEW_0042_UPD_Event", 2},  {"EVT_NAKED_NEW_FILE", 0},          {"EVT_WATCH_DIRS_CHANGED", 0},
      {"T_Category_INS_EVENT", 1},     {"DYN_SEL_0001_ins_Event", 0},      {"", 0},
      // The first marker in the order INS, UPD, DEL wins.
      {"X_DEL_UPD_INS_", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(CDBEvent::KindOfEventName(c.name), c.kind) << c.name;
}

TEST(DbEventSink, WindowSinkPostsKindAndParameter) {
  HWND hwnd = MessageWindow();
  CWindowEvent sink(hwnd, OVDB_WM_FILELIST_CHANGED, 0x5151);
  // The last argument is the number of occurrences. Three of them still post one message, so a
  // receiver learns that something changed, not how often.
  sink.ibppEventHandler(nullptr, "DYN_SEL_0003_DEL_Event", 3);
  sink.ibppEventHandler(nullptr, "EVT_NAKED_NEW_FILE", 1);
  std::vector<MSG> got = Drain(hwnd);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, 1361u);
  EXPECT_EQ(got[0].wParam, 4u);
  EXPECT_EQ(got[0].lParam, 0x5151);
  // An event without a marker is still posted, with kind 0.
  EXPECT_EQ(got[1].wParam, 0u);

  // Message number 0 or no window: nothing is posted.
  CWindowEvent silent(hwnd, 0, 1);
  silent.ibppEventHandler(nullptr, "DYN_SEL_0003_INS_Event", 1);
  CWindowEvent nowhere(nullptr, 1361, 1);
  nowhere.ibppEventHandler(nullptr, "DYN_SEL_0003_INS_Event", 1);
  EXPECT_TRUE(Drain(hwnd).empty());
  // An unregistered sink has nothing to take away.
  EXPECT_FALSE(sink.IsRegistered());
  DestroyWindow(hwnd);
}

TEST(DbEventSink, CallbackSinkHoldsItsCallback) {
  TOVDBPtr<CRecorder> recorder(new CRecorder);
  // A made-up address: the sink only passes it on and the test only compares it, so nothing may
  // dereference it.
  IOVDBRead* query = reinterpret_cast<IOVDBRead*>(0x1000);
  {
    // The sink holds a reference of its own, raising the count from 1 to 2. The enclosing block
    // ends the sink, and the count must then be back at 1.
    CCallbackEvent sink(recorder, query);
    EXPECT_EQ(recorder->GetRefCount(), 2);
    sink.ibppEventHandler(nullptr, "DYN_VIEW_0001_INS_Event", 2);
    sink.ibppEventHandler(nullptr, "SOMETHING", 1);
  }
  EXPECT_EQ(recorder->GetRefCount(), 1);
  ASSERT_EQ(recorder->calls.size(), 2u);
  EXPECT_EQ(recorder->calls[0], std::make_pair(1, query));
  EXPECT_EQ(recorder->calls[1], std::make_pair(0, query));
  // Without a callback the sink does nothing.
  CCallbackEvent empty(nullptr, query);
  empty.ibppEventHandler(nullptr, "DYN_SEL_0001_UPD_Event", 1);
}

// DDL texts cannot carry bound values, so each placeholder is replaced by a literal that has to
// keep both the value and its type.
TEST(DbEventLiteral, PlaceholdersBecomeCheckedLiterals) {
  CSqlParameters p;
  p.Add(int32_t{42});
  // Negative numbers are put in parentheses, so that the sign cannot join a minus before it and
  // start a "--" comment.
  p.Add(int64_t{-7});
  // The value itself holds a question mark, quotes and a comment sign. Inserted text must not be
  // scanned again, or its "?" would use up the next parameter.
  p.Add(L"O'Neil \"?\" -- ☃");
  p.AddNull();
  // The fraction counts ten-thousandths of a second and is padded to four digits: 123 becomes
  // .0123, not .123.
  p.Add(IBPP::Timestamp(2010, 3, 1, 12, 0, 5, 123));
  // A float is written in its short form, 0.1, and not with the digits it has as a double. The
  // CAST gives the literal its type back.
  p.Add(0.1f);
  p.Add(1e300);
  EXPECT_EQ(Inline(L"a=? AND b<? AND CAST(? AS VARCHAR(8191)) AND c IS ? AND t>=? AND f=? AND d=? ", p),
            L"a=42 AND b<(-7) AND CAST('O''Neil \"?\" -- ☃' AS VARCHAR(8191)) AND c IS NULL AND "
            L"t>=TIMESTAMP '2010-03-01 12:00:05.0123' AND f=CAST(0.1 AS FLOAT) AND d=CAST(1e+300 AS DOUBLE PRECISION) ");
  // Question marks inside quoted texts, quoted names and comments are not placeholders.
  CSqlParameters one;
  one.Add(int16_t{3});
  // Of the question marks in this text only the one after "A?"= takes the value 3. The doubled
  // apostrophe in '?''?' does not end the quoted text.
  EXPECT_EQ(Inline(L"x='?''?' AND \"A?\"=? -- ?\n/* ? */", one), L"x='?''?' AND \"A?\"=3 -- ?\n/* ? */");
}

TEST(DbEventLiteral, ValuesThatCannotBeLiteralsAreRefused) {
  // True only for the engine's exception with OVDB_E_INVALIDARG. Another code counts as not
  // refused, and an exception of another type escapes and fails the test.
  auto refused = [](const std::wstring& text, const CSqlParameters& params) {
    try {
      Inline(text, params);
      return false;
    } catch (const CIBPPExtensionException& e) {
      return e.GetResult() == OVDB_E_INVALIDARG;
    }
  };
  CSqlParameters none;
  CSqlParameters one;
  // Used with a text that has no placeholder: a surplus value is refused just like a missing one.
  one.Add(int32_t{1});
  CSqlParameters nan;
  nan.Add(std::numeric_limits<double>::quiet_NaN());
  CSqlParameters infinite;
  infinite.Add(std::numeric_limits<float>::infinity());
  CSqlParameters nul;
  // The length 3 is given explicitly, because without it the string would end at the embedded NUL
  // and the case would test plain "a".
  nul.AddUtf8(std::string("a\0b", 3));
  CSqlParameters badUtf8;
  // 0xC3 opens a two-byte sequence, but 0x28 is not a continuation byte.
  badUtf8.AddUtf8("\xC3\x28");
  CSqlParameters tooLong;
  // One character over the limit of 8191, which is accepted further down.
  tooLong.Add(std::wstring(8192, L'x'));
  CSqlParameters blob;
  blob.AddBlobText("x");
  EXPECT_TRUE(refused(L"a=?", none));
  EXPECT_TRUE(refused(L"a=1", one));
  EXPECT_TRUE(refused(L"a=?", nan));
  EXPECT_TRUE(refused(L"a=?", infinite));
  EXPECT_TRUE(refused(L"a=?", nul));
  EXPECT_TRUE(refused(L"a=?", badUtf8));
  EXPECT_TRUE(refused(L"a=?", tooLong));
  EXPECT_TRUE(refused(L"a=?", blob));
  CSqlParameters longest;
  longest.Add(std::wstring(8191, L'x'));
  EXPECT_FALSE(refused(L"a=?", longest));
}

TEST(DbEventTrigger, InsertAndDeleteBodiesFilterByTheCondition) {
  const CColumnsAndTables& registry = CColumnsAndTables::Shared();
  TColumnIDSet columns;
  columns.set(ovdbciFileID);
  // Without a condition there is nothing to look up, so the body posts the event unconditionally.
  EXPECT_EQ(CReadEventTrigger::BuildBody(1, L"DYN_SEL_0001_INS_Event", nullptr, nullptr, columns, registry),
            L"AFTER INSERT POSITION 8000 AS\n\t\tDECLARE VARIABLE TEMP INTEGER;\n\t\tBEGIN\nPOST_EVENT "
            L"'DYN_SEL_0001_INS_Event';\n END;");
  TOVDBPtr<CColumnCnd> title(new CColumnCnd(L" COLLATE UTF8_FILESYS_OV"));
  title->Set(ovdbciTitle, L"It's", ovdbcmpEqual, TRUE);
  CSqlStream plain;
  title->WriteCondition(nullptr, plain, nullptr);
  ASSERT_EQ(plain.Params().Size(), 1u);
  // The condition is written with a placeholder first and then inlined, since a trigger body
  // cannot have parameters. The expected bodies below reuse this text, so the quoting of the
  // apostrophe is checked on its own.
  const std::wstring condition = detail::InlineParameters(plain);
  EXPECT_NE(condition.find(L"'It''s'"), std::wstring::npos) << condition;
  // The delete trigger runs BEFORE the delete: its SELECT looks the row up in T_Files by
  // OLD.C_FileID and would no longer find it afterwards.
  EXPECT_EQ(CReadEventTrigger::BuildBody(4, L"D_DEL_Event", nullptr, title.Get(), columns, registry),
            L"BEFORE DELETE POSITION 8000 AS\n\t\tDECLARE VARIABLE TEMP INTEGER;\n\t\tBEGIN\nFOR SELECT C_FileID FROM "
            L"T_Files WHERE C_FileID=OLD.C_FileID AND (" +
                condition + L") INTO :TEMP\n\t\t\t\t\t\t\t  DO POST_EVENT 'D_DEL_Event';\n END;");
  // An insert runs AFTER, when the row is in the table, and looks it up through NEW.
  const std::wstring insert = CReadEventTrigger::BuildBody(1, L"D_INS_Event", nullptr, title.Get(), columns, registry);
  EXPECT_NE(insert.find(L"WHERE C_FileID=NEW.C_FileID AND (" + condition + L")"), std::wstring::npos);
}

TEST(DbEventTrigger, UpdateBodyWatchesTheQueryColumnsWidened) {
  const CColumnsAndTables& registry = CColumnsAndTables::Shared();
  TColumnIDSet columns;
  columns.set(ovdbciFileID);
  columns.set(ovdbciLastDBWriteTime);
  // One line per watched column. IS DISTINCT FROM treats null as an ordinary value, so a change
  // from NULL to a text posts the event; with <> the comparison would be unknown and the change
  // missed.
  EXPECT_EQ(CReadEventTrigger::BuildBody(2, L"E", nullptr, nullptr, columns, registry),
            L"BEFORE UPDATE POSITION 8000 AS\n\t\tDECLARE VARIABLE TEMP INTEGER;\n\t\tBEGIN\n"
            L"if( NEW.C_FileID IS DISTINCT FROM OLD.C_FileID) THEN POST_EVENT 'E';\n"
            L"if( NEW.C_LastDBWriteTime IS DISTINCT FROM OLD.C_LastDBWriteTime) THEN POST_EVENT 'E';\n END;");
  // An album name column brings the album reference; the directory text
  // (not a column of T_Files) has no line; the condition's column comes too.
  TColumnIDSet wide;
  wide.set(ovdbciAlbum);
  wide.set(ovdbciDirectory);
  TOVDBPtr<CColumnCnd> usage(new CColumnCnd(L" COLLATE UTF8_FILESYS_OV"));
  const LONG five = 5;
  usage->Set(ovdbciUsageCounter, &five, ovdbcmpGreater);
  const TColumnIDSet watched = CReadEventTrigger::WatchedColumns(wide, usage.Get(), registry);
  EXPECT_TRUE(watched.test(ovdbciRefAlbumID));
  EXPECT_TRUE(watched.test(ovdbciUsageCounter));
  // Widening follows only what was asked for: no artist column was requested, so no artist
  // reference is added.
  EXPECT_FALSE(watched.test(ovdbciRefArtistID));
  // BuildBody gets the plain column set and does the widening itself, so callers need not call
  // WatchedColumns first.
  const std::wstring body = CReadEventTrigger::BuildBody(2, L"E", nullptr, usage.Get(), wide, registry);
  EXPECT_NE(body.find(L"NEW.C_RefAlbumID IS DISTINCT FROM OLD.C_RefAlbumID"), std::wstring::npos) << body;
  EXPECT_NE(body.find(L"NEW.C_UsageCounter IS DISTINCT FROM"), std::wstring::npos);
  // The trailing space limits the search to the whole column name, so a longer name that starts
  // the same way does not match.
  EXPECT_EQ(body.find(L"C_Directory "), std::wstring::npos);
  EXPECT_EQ(body.find(L"C_Album "), std::wstring::npos);
  // No condition filter and no values in an update trigger.
  EXPECT_EQ(body.find(L"FOR SELECT"), std::wstring::npos);
}

namespace {

// A grouped view with a name, as the first execution would give it.
class CNamedView : public CEnhancedGroupedView {
 public:
  // Passes no connection to the base class and sets the name up front, so the texts can be built
  // without executing anything.
  explicit CNamedView(IOVDBCondition* condition = nullptr) : CEnhancedGroupedView(nullptr, condition) {
    m_sViewName = L"DYN_VIEW_0042";
  }
  // Runs before the base destructor, which thus finds an empty name, as for a view that was never
  // created.
  ~CNamedView() override { m_sViewName.Empty(); }
  std::wstring ViewText() {
    CSqlStream sql;
    CreateViewStatement(sql);
    // Checked on every call: a view definition is DDL, so its values have to be literals and the
    // parameter list stays empty.
    EXPECT_TRUE(sql.Params().Empty());
    return sql.Text();
  }
  std::wstring SelectText() {
    CSqlStream sql;
    GetSelectStatement(sql);
    return sql.Text();
  }
};

TOVDBColumnsOfInterest Columns(std::initializer_list<int> ids) {
  TOVDBColumnsOfInterest set;
  for (int id : ids) set.set(static_cast<size_t>(id));
  return set;
}

}  // namespace

// The view groups by the reference and leaves the album name out. The name is joined in only when
// the view is read.
TEST(DbGroupedViewText, AlbumsAreGroupedByTheirReference) {
  TOVDBPtr<CNamedView> view(new CNamedView);
  EXPECT_EQ(view->AddColumnOfInterest(Columns({ovdbciAlbum}), TRUE), 0);
  // Stays false although TRUE was passed above; the grouping already yields one row per album.
  EXPECT_FALSE(view->IsDistinct());
  EXPECT_EQ(view->ViewText(),
            L"CREATE VIEW DYN_VIEW_0042 (C_Count,C_Creationtime,C_LastWriteTime,C_Filesize,C_RefAlbumID) AS SELECT "
            L"COUNT(C_RefDirectoryID),MAX(C_CREATIONTIME),MAX(C_LASTWRITETIME),SUM(C_Filesize),C_RefAlbumID FROM "
            L"T_Files  GROUP BY C_RefAlbumID");
  const std::wstring select = view->SelectText();
  // rfind with position 0 tests whether the text starts with this prefix.
  EXPECT_EQ(select.rfind(L"SELECT C_Album,C_RefAlbumID FROM DYN_VIEW_0042", 0), 0u) << select;
  const wchar_t* albumJoin = CColumnsAndTables::Shared().GetColumn(ovdbciAlbum)->GetTableJoin();
  ASSERT_NE(albumJoin, nullptr);
  EXPECT_NE(select.find(albumJoin), std::wstring::npos) << select;
}

TEST(DbGroupedViewText, PairsCompanionsSourcesAndYear) {
  TOVDBPtr<CNamedView> folders(new CNamedView);
  // The directory column alone brings the four companion columns checked next.
  folders->AddColumnOfInterest(Columns({ovdbciDirectory}), FALSE);
  for (int id : {ovdbciRefDirectoryID, ovdbciVolumeName, ovdbciLocation, ovdbciDrive})
    EXPECT_TRUE(folders->IsColumnOfInterest(id)) << id;

  // The reference column alone brings its name column.
  TOVDBPtr<CNamedView> years(new CNamedView);
  years->AddColumnOfInterest(Columns({ovdbciYear, ovdbciRefGenreID, ovdbciAlbum}), FALSE);
  EXPECT_TRUE(years->IsColumnOfInterest(ovdbciGenre));
  // The grouping order is fixed and does not follow the request, which named the year first. The
  // year has no reference column and is grouped by its own value.
  EXPECT_NE(years->ViewText().find(L" GROUP BY C_RefAlbumID,C_RefGenreID,C_Year"), std::wstring::npos);

  TOVDBPtr<CNamedView> groups(new CNamedView);
  groups->AddColumnOfInterest(Columns({ovdbciSPInstrGroup}), FALSE);
  // Here the instrument table comes first and the files are left-joined, so a group without files
  // still gets a row.
  const std::wstring text = groups->ViewText();
  EXPECT_NE(text.find(L"SUM(C_Filesize),C_RefSPInstrGroupID FROM T_SPInstr LEFT JOIN T_Files ON "
                      L"C_RefSPInstrID=C_SPInstrID  GROUP BY C_RefSPInstrGroupID"),
            std::wstring::npos)
      << text;
  const CTable* instruments = CColumnsAndTables::Shared().FindTable(L"T_SPInstr");
  ASSERT_NE(instruments, nullptr);
  ASSERT_NE(instruments->GetJoinText(), nullptr);
  // The view has already gone through the instruments, so reading it must not join them again.
  EXPECT_EQ(groups->SelectText().find(instruments->GetJoinText()), std::wstring::npos);
}

TEST(DbGroupedViewText, ConditionValuesAreLiteralsOfTheViewText) {
  TOVDBPtr<CColumnCnd> genre(new CColumnCnd(L" COLLATE UTF8_FILESYS_OV"));
  genre->Set(ovdbciTitle, L"Rock 'n' Roll", ovdbcmpContaining, TRUE);
  TOVDBPtr<CNamedView> view(new CNamedView(genre.Get()));
  view->AddColumnOfInterest(Columns({ovdbciArtist}), FALSE);
  const std::wstring text = view->ViewText();
  EXPECT_NE(text.find(L" FROM T_Files  WHERE ("), std::wstring::npos) << text;
  EXPECT_NE(text.find(L"'Rock ''n'' Roll'"), std::wstring::npos) << text;
  // This search works because the condition value itself contains no question mark.
  EXPECT_EQ(text.find(L'?'), std::wstring::npos) << text;
}

TEST(DbGroupedViewText, TriggerTemplatesNameTheViewAndEvent) {
  TOVDBPtr<CNamedView> view(new CNamedView);
  const std::wstring insert = CViewEventTrigger::FillTemplate(view->GetTemplate(1), L"DYN_VIEW_0042",
                                                              L"DYN_VIEW_0042_INS_Event");
  EXPECT_EQ(insert,
            L"AFTER INSERT POSITION 8000 AS\n\t\tDECLARE VARIABLE TEMP INTEGER;\n\t\tBEGIN\n\t\t\tPOST_EVENT "
            L"'DYN_VIEW_0042_INS_Event';\n\t\tEND;");
  const std::wstring update = CViewEventTrigger::FillTemplate(view->GetTemplate(2), L"V", L"V_UPD_Event");
  // The null-aware comparison makes two files without an album count as the same group.
  EXPECT_NE(update.find(L"OLD.C_RefAlbumID IS NOT DISTINCT FROM NEW.C_RefAlbumID"), std::wstring::npos);
  EXPECT_NE(update.find(L"ELSE POST_EVENT 'V_UPD_Event';"), std::wstring::npos);
  // No "<" left means that every <view> and <event> mark was filled in.
  EXPECT_EQ(update.find(L'<'), std::wstring::npos);
  // The base view's templates read the view.
  EXPECT_EQ(CViewEventTrigger::FillTemplate(L"<view>|<event>|<view>", L"DYN_VIEW_1", L"E"), L"DYN_VIEW_1|E|DYN_VIEW_1");
}

TEST(DbFavouriteText, OnlyGivenValuesAreWrittenAndAllAreBound) {
  CSqlStream sql;
  // Null pointers leave their columns out of the statement entirely. The quotes in the URL need no
  // escaping because it is bound.
  WriteAddFavouriteStatement(sql, nullptr, nullptr, L"http://radio/x?id='1'", nullptr, nullptr, 8);
  EXPECT_EQ(sql.Text(),
            L"INSERT INTO T_FavouriteSongs(C_FavouriteID,C_FaveFlags,C_FaveSetTime,C_FaveURL) VALUES( (SELECT GEN_ID( "
            L"G_FavouriteID, 1) FROM RDB$DATABASE),?,getExactTimestampUTC(),?)");
  // The flags and the URL. The id comes from the generator and the time from a server function, so
  // neither is bound.
  EXPECT_EQ(sql.Params().Size(), 2u);
  CSqlStream all;
  const int file = 12;
  const LONGLONG global = 1234567890123LL;
  WriteAddFavouriteStatement(all, &file, &global, L"u", L"Artist", L"Title", 0);
  EXPECT_EQ(all.Text(),
            L"INSERT INTO T_FavouriteSongs(C_FavouriteID,C_FaveFlags,C_FaveSetTime,C_FaveRefFileID,C_FaveGlobalZerezAV,"
            L"C_FaveURL,C_FaveRefArtistID,C_FaveRefTitle) VALUES( (SELECT GEN_ID( G_FavouriteID, 1) FROM RDB$DATABASE),"
            L"?,getExactTimestampUTC(),?,?,?,(SELECT RESULT FROM SP_GET_ARTISTID(?)),?)");
  // Flags, file, global value, URL, artist and title, in column order. Flags of 0 are still
  // written, and the artist name is turned into an id by the procedure.
  EXPECT_EQ(all.Params().Size(), 6u);
}

TEST(DbDeletedFilesText, SinceTimeIsABoundTimestampToTheSecond) {
  CSqlStream all;
  // A null time means no lower limit, so there is no WHERE clause. The LEFT JOIN keeps deletions
  // whose file row is gone.
  CDeletedFiles::WriteStatement(all, nullptr);
  EXPECT_EQ(all.Text(),
            L"SELECT C_RefFileID,C_DBDeleteTime,C_FileID FROM T_DeletedFiles LEFT JOIN T_Files ON C_RefFileID=C_FileID ");
  SYSTEMTIME since{};
  since.wYear = 2010;
  since.wMonth = 3;
  since.wDay = 1;
  since.wHour = 12;
  // Dropped in the bound value, which is 12:00:00 exactly. The limit therefore moves earlier, and
  // a deletion at 12:00:00.5 is still returned.
  since.wMilliseconds = 999;
  CSqlStream some;
  CDeletedFiles::WriteStatement(some, &since);
  EXPECT_EQ(some.Text(), all.Text() + L" WHERE C_DBDELETETIME >= ?");
  ASSERT_EQ(some.Params().Size(), 1u);
  EXPECT_EQ(std::get<IBPP::Timestamp>(some.Params().At(0)), IBPP::Timestamp(2010, 3, 1, 12, 0, 0));
}
