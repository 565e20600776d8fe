/*
 * Checks the engine's error types, its SQL text writers, the retry bookkeeping of a status record
 * and the engine log, all without a server. Exceptions are built by hand or thrown by the helpers,
 * SQL goes into in-memory streams, and the results are compared as exact text or codes. Those
 * tests keep their state in locals. The log outlives a single object, so its test resets it before
 * and after use and reads the written file back.
 */
#include "database/Errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"

#include "database/DBAccessMap.h"
#include "database/EngineLog.h"
#include "platform/win32/system/Time.h"

namespace ovdba {
namespace {

TEST(DbEngineErrors, ExtensionExceptionReportsItsFieldsThroughTheBase) {
  CIBPPExtensionException e(L"CWrite::ExecuteToAllMatchingFiles", L"nothing to set!", OVDB_E_INVALIDARG);
  const IBPP::Exception& base = e;
  EXPECT_EQ(base.SqlCode(), -99999);
  // The constant does not fit a signed int, so the cast wraps it to -2147483637; the base
  // interface reports codes as int.
  EXPECT_EQ(base.EngineCode(), static_cast<int>(0x8000000Bu));
  EXPECT_STREQ(base.Origin(), "CWrite::ExecuteToAllMatchingFiles");
  EXPECT_STREQ(base.ErrorMessage(), "nothing to set!");
  CIBPPExtensionException copy(e);
  EXPECT_EQ(copy.GetResult(), OVDB_E_INVALIDARG);
  EXPECT_EQ(copy.GetMessageText(), OvString(L"nothing to set!"));
  // The result is the address of the very object passed in, not a copy. An exception that is not
  // the engine's own gives null, which is how the two kinds are told apart.
  EXPECT_EQ(AsEngineException(base), &e);
  IBPP::SQLException foreign("o", "m", -1, 335544345);
  EXPECT_EQ(AsEngineException(foreign), nullptr);
}

TEST(DbEngineErrors, OutOfMemoryExceptionNamesSourceAndLine) {
  try {
    OVDB_THROW_OUT_OF_MEMORY(L"Source\\DBAccess");
    FAIL();
  } catch (const CIBPPExtensionException& e) {
    EXPECT_EQ(e.GetResult(), OVDB_E_OUTOFMEMORY);
    EXPECT_EQ(e.GetMessageText(), OvString(L"Unable to allocate memory from operating system"));
    EXPECT_TRUE(e.GetContext().StartsWith(L"Source\\DBAccess line "));
    // The prefix "Source\DBAccess line " has 21 characters (15 + 6), so Mid(21) starts at the
    // first digit of the line number.
    EXPECT_GT(e.GetContext().Mid(21).ToInt(), 0);
  }
  // A context longer than the 128-character buffer is cut, not overrun.
  std::wstring longName(300, L'x');
  try {
    ThrowOutOfMemory(longName.c_str(), 7);
  } catch (const CIBPPExtensionException& e) {
    // 127 characters plus the terminator fill the buffer. The 300-character name takes all of it,
    // so the line number 7 is lost.
    EXPECT_EQ(e.GetContext().GetLength(), 127);
  }
}

TEST(DbEngineErrors, SqlTextQuotingDoublesApostrophes) {
  struct Case {
    const wchar_t* in;
    // The text "''" becomes six apostrophes: each of the two is doubled, then one is added on
    // either side.
    const wchar_t* out;
  } cases[] = {{L"O'Neil", L"'O''Neil'"}, {L"", L"''"}, {L"''", L"''''''"}, {L"plain", L"'plain'"}};
  for (const Case& c : cases) {
    std::wostringstream s;
    WriteSqlText(s, c.in);
    EXPECT_EQ(s.str(), c.out) << c.in;
  }
  // Unlike WriteSqlText, this adds no enclosing quotes.
  EXPECT_EQ(DoubleApostrophes(L"a'b''c"), OvString(L"a''b''''c"));
}

TEST(DbEngineErrors, NumbersAreWrittenInTheCLocaleWithSixDigits) {
  struct Case {
    float v;
    // Six significant digits: 128000 just fits, while 1234567 has seven and is rounded into
    // exponent form.
    const wchar_t* out;
  } cases[] = {{0.75f, L"0.75"}, {128000.f, L"128000"}, {1234567.f, L"1.23457e+06"}, {-2.5f, L"-2.5"}};
  for (const Case& c : cases) {
    std::wostringstream s;
    // The locale takes ownership of the facet, so the bare new needs no delete.
    s.imbue(std::locale(std::locale::classic(), new std::numpunct_byname<wchar_t>("C")));
    WriteSqlNumber(s, c.v);
    EXPECT_EQ(s.str(), c.out);
  }
  std::wostringstream s;
  WriteSqlNumber(s, static_cast<int16_t>(-5));
  s << L' ';
  WriteSqlNumber(s, static_cast<int64_t>(1234567890123LL));
  s << L' ';
  // 4000000000 is above the signed 32-bit maximum and must not turn negative. The six-digit limit
  // does not touch integers.
  WriteSqlNumber(s, static_cast<uint32_t>(4000000000u));
  EXPECT_EQ(s.str(), L"-5 1234567890123 4000000000");
}

TEST(DbEngineErrors, OptionalValuesWriteNullOrAPlaceholder) {
  CSqlStream sql;
  COptional<int32_t> absent;
  COptional<int32_t> present(42);
  COptional<OvString> text;
  text = OvString(L"O'Neil");
  bool first = true;
  sql << L"UPDATE T SET ";
  // The first call writes nothing and clears the flag; later calls write the comma. It must
  // therefore come before every column, including one that ends up null.
  WriteListSeparator(sql, first);
  sql << L"A=";
  // An absent value is written as null in the text and binds nothing, so parameter 0 belongs to B,
  // not A.
  WriteOptional(sql, absent);
  WriteListSeparator(sql, first);
  sql << L"B=";
  WriteOptional(sql, present);
  WriteListSeparator(sql, first);
  sql << L"C=";
  WriteOptional(sql, text);
  EXPECT_EQ(sql.Text(), L"UPDATE T SET A=null,B=?,C=?");
  ASSERT_EQ(sql.Params().Size(), 2u);
  EXPECT_EQ(std::get<int32_t>(sql.Params().At(0)), 42);
  EXPECT_EQ(std::get<std::string>(sql.Params().At(1)), "O'Neil");
  // The bound value keeps its single apostrophe; only the readable description doubles it.
  EXPECT_EQ(sql.Params().Describe(), L"42,'O''Neil'");
  present.Reset();
  EXPECT_TRUE(present.IsAbsent());
}

TEST(DbEngineErrors, MayRetryGrantsTwentyRepetitions) {
  CErrorStatus status(12345);
  EXPECT_EQ(status.GetResult(), 0);  // the initial argument is ignored
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(status.MayRetry()) << i;
  EXPECT_FALSE(status.MayRetry());
  EXPECT_FALSE(status.MayRetry());
  // Refused calls are counted too: 20 granted + 2 refused = 22.
  EXPECT_EQ(status.GetRetryCount(), 22);
}

TEST(DbEngineErrors, WaitBeforeRetryDoublesAndGivesUpAfterEightSeconds) {
  CErrorStatus status;
  EXPECT_TRUE(status.WaitBeforeRetry());
  EXPECT_EQ(status.GetResult(), OVDB_E_LOCK_TIMEOUT);
  EXPECT_EQ(status.GetNextWait(), 2);
  EXPECT_TRUE(status.WaitBeforeRetry());
  EXPECT_EQ(status.GetNextWait(), 4);
  const DWORD start = GetTickCount();
  int waits = 2;
  while (status.WaitBeforeRetry()) {
    ++waits;
    // Stops a wait that never gives up. The unsigned difference stays right even when the tick
    // counter wraps.
    ASSERT_LT(GetTickCount() - start, 30000u);
  }
  const DWORD elapsed = GetTickCount() - start;
  EXPECT_GE(elapsed, 7000u);  // 1+2+...+4096 ms ≈ 8.2 s in all
  EXPECT_EQ(status.GetResult(), OVDB_E_LOCK_TIMEOUT);
  // The waits 1, 2, 4 ... 4096 ms are 13 steps, two of which were made before the clock started.
  EXPECT_GE(waits, 13);
}

TEST(DbEngineErrors, MessagesCollectExceptionsInOrder) {
  CErrorStatus status;
  EXPECT_TRUE(status.GetMessages().IsEmpty());
  status.AppendException(CIBPPExtensionException(L"ctx", L"msg", OVDB_E_FAIL));
  status.AppendException(IBPP::SQLException("orig", "server says", -901, 335544345));
  // No line break separates a message from the dashes after it, and the numeric codes do not
  // appear.
  EXPECT_EQ(std::wstring(status.GetMessages()),
            L"ctx :\nmsg--------------------------------\norig :\nserver says--------------------------------\n");
}

TEST(DbEngineErrors, RecoveryFlagsGuardRepairsOncePerRecord) {
  CErrorStatus status;
  EXPECT_TRUE(status.TryFlag(CErrorStatus::rfCatAssignDoublesRemoved));
  // TryFlag sets the flag and succeeds only if it was clear, so a repair guarded by it cannot
  // loop.
  EXPECT_FALSE(status.TryFlag(CErrorStatus::rfCatAssignDoublesRemoved));
  EXPECT_TRUE(status.HasFlag(0x20));
  status.ClearFlag(0x20);
  EXPECT_FALSE(status.HasFlag(0x20));
  // Returns the count before the increment, hence 0 on the first call.
  EXPECT_EQ(status.CountServerRestart(), 0);
  EXPECT_EQ(status.CountServerRestart(), 1);
}


// Reads by host path, past the path mapping used by the log. A file that cannot be opened also
// yields an empty string.
std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(DbEngineLog, LevelDecidesWhatIsWrittenAndOnlyRises) {
  ResetEngineLogForTesting();
  const std::string host = sonvera::testing::TestRoot() + "/levels.log";
  const std::wstring path = sonvera::win32::HostToMappedPath(host);
  ASSERT_TRUE(OpenEngineLog(-1, path.c_str(), false));
  WriteLogEntry(2, L"not at level -1");
  CLogEntry(1) << L"nor this";
  EXPECT_EQ(ReadHostFile(host), "");
  // A null path keeps the open file and only raises the level, here from -1 to 3.
  ASSERT_TRUE(OpenEngineLog(3, nullptr, false));
  ASSERT_TRUE(OpenEngineLog(2, nullptr, false));  // never lowers
  EXPECT_EQ(GetEngineLogLevel(), 3);
  CLogEntry(3) << L"warning " << 42 << L" " << IBPP::SQLException("Origin", "Message", -1, 1);
  CLogEntry(4) << L"information is above the level";
  // A second file is refused with a warning in the first.
  ASSERT_TRUE(OpenEngineLog(3, L"Z:\\nonexistent\\other.log", false));
  // The refused second file still returns true; the only trace of it is this last line. The level
  // 4 entry is missing because 4 is above 3.
  EXPECT_EQ(ReadHostFile(host), "warning 42 Origin :\nMessage\nCDBAccess::Login tracefile already exists\n");
  ResetEngineLogForTesting();
}

}  // namespace
}  // namespace ovdba
