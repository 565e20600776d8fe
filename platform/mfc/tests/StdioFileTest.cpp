// CStdioFile: ANSI text with CR LF translation, UTF-16LE text, binary
// UTF-16 units, the two ReadString forms, and buffered reading and writing
// mixed with seeks.

#include "platform/mfc/StdioFile.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/mfc/tests/MfcTestUtil.h"
#include "platform/win32/base/Errors.h"

using namespace mfc_test;

namespace {

// A fresh directory under two names: Path gives the Windows form that CStdioFile opens, Host the
// form for the helpers that read and write the raw bytes. The member host must stay declared
// before win, because win is initialised from it.
struct TextDir {
  explicit TextDir(const char* name) : host(FreshHostDir(name)), win(Win(host)) {}
  std::wstring Path(const wchar_t* name) const { return win + L"\\" + name; }
  std::string Host(const char* name) const { return host + "/" + name; }
  std::string host;
  std::wstring win;
};

// Returns the bytes on disk, not what the class would read back. Close comes first so that
// buffered text is written out, and modeCreate empties w.txt for each case.
std::string Written(const TextDir& dir, UINT type, const wchar_t* text) {
  CStdioFile file(dir.Path(L"w.txt").c_str(), CFile::modeCreate | CFile::modeWrite | type);
  file.WriteString(text);
  file.Close();
  return ReadHostFile(dir.Host("w.txt"));
}

// The optional results also gets the final FALSE, so it is one entry longer than the lines when
// the file ends before the guard does.
std::vector<std::wstring> Lines(const TextDir& dir, UINT type, const std::string& bytes, std::vector<BOOL>* results) {
  WriteHostFile(dir.Host("r.txt"), bytes);
  CStdioFile file(dir.Path(L"r.txt").c_str(), CFile::modeRead | type);
  std::vector<std::wstring> lines;
  CString line;
  // At most 20 lines are read, so a ReadString that never reported the end would fail a comparison
  // instead of hanging the test.
  for (int guard = 0; guard < 20; ++guard) {
    BOOL ok = file.ReadString(line);
    if (results) results->push_back(ok);
    if (!ok) break;
    lines.emplace_back(line.GetString());
  }
  return lines;
}

}  // namespace

TEST(MfcStdioFile, WritesTextInEachMode) {
  struct Case {
    const char* what;
    UINT type;
    const wchar_t* text;
    std::string bytes;
  };
  // Only the line feed is translated, whatever stands before it, so x CR LF becomes x CR CR LF. In
  // code page 1252 the euro is 0x80, while U+4E00 has no place and becomes a question mark. UTF-16
  // goes out low byte first and without a mark: U+1F600 is the pair D83D DE00, stored as 3D D8 00
  // DE.
  const Case cases[] = {
      {"ANSI, line ends to CR LF", CFile::typeText, L"\u00C4pfel\nBirnen\n", "\xC4pfel\r\nBirnen\r\n"},
      {"no type is text", 0, L"a\nb", "a\r\nb"},
      {"euro and a missing character", CFile::typeText, L"\u20AC\u4E00", "\x80?"},
      {"existing CR LF doubles its CR", CFile::typeText, L"x\r\n", "x\r\r\n"},
      {"UTF-16 text", CFile::typeUnicode, L"\u00C4\n", Bytes({0xC4, 0, '\r', 0, '\n', 0})},
      {"UTF-16 beyond the BMP", CFile::typeUnicode, L"\U0001F600", Bytes({0x3D, 0xD8, 0x00, 0xDE})},
      {"binary units, no translation", CFile::typeBinary, L"a\n", Bytes({'a', 0, '\n', 0})},
  };
  TextDir dir("write");
  for (const auto& c : cases) EXPECT_EQ(Written(dir, c.type, c.text), c.bytes) << c.what;
}

TEST(MfcStdioFile, ReadsLinesInEachMode) {
  struct Case {
    const char* what;
    UINT type;
    std::string bytes;
    std::vector<std::wstring> lines;
  };
  // A CR disappears only directly before a line feed. The mark FF FE is skipped in UTF-16 text but
  // kept as U+FEFF in binary mode, and half a unit at the end of the file is dropped.
  const Case cases[] = {
      {"ANSI CR LF", CFile::typeText, "eins\r\nzwei\r\n", {L"eins", L"zwei"}},
      {"last line without end", CFile::typeText, "a\nb", {L"a", L"b"}},
      {"empty lines", CFile::typeText, "\r\n\r\nx\r\n", {L"", L"", L"x"}},
      {"lone CR stays", CFile::typeText, "a\rb\n", {L"a\rb"}},
      {"code page 1252", CFile::typeText, "\xC4\x80\xFC\n", {L"\u00C4\u20AC\u00FC"}},
      {"Ctrl+Z ends text", CFile::typeText, "a\nb\x1A" "c\n", {L"a", L"b"}},
      {"UTF-16 with mark", CFile::typeUnicode, Bytes({0xFF, 0xFE, 'a', 0, '\r', 0, '\n', 0, 'b', 0}), {L"a", L"b"}},
      {"UTF-16 without mark", CFile::typeUnicode, Bytes({0xC4, 0, '\n', 0}), {L"\u00C4"}},
      {"UTF-16 surrogates", CFile::typeUnicode, Bytes({0x3D, 0xD8, 0x00, 0xDE, '\n', 0}), {L"\U0001F600"}},
      {"UTF-16 odd last byte", CFile::typeUnicode, Bytes({'a', 0, 'b'}), {L"a"}},
      {"binary keeps CR and a mark", CFile::typeBinary, Bytes({0xFF, 0xFE, 'a', 0, '\r', 0, '\n', 0}),
       {L"\uFEFFa\r"}},
  };
  TextDir dir("read");
  for (const auto& c : cases) EXPECT_EQ(Lines(dir, c.type, c.bytes, nullptr), c.lines) << c.what;
}

TEST(MfcStdioFile, ReadStringResults) {
  TextDir dir("results");
  std::vector<BOOL> results;
  auto lines = Lines(dir, CFile::typeText, "x\n\ny", &results);
  EXPECT_EQ(lines, (std::vector<std::wstring>{L"x", L"", L"y"}));
  // An empty line and a last line without a line feed both return TRUE; FALSE means that nothing
  // was left. A caller must therefore test the result, not whether the string is empty.
  EXPECT_EQ(results, (std::vector<BOOL>{TRUE, TRUE, TRUE, FALSE}));
  results.clear();
  EXPECT_TRUE(Lines(dir, CFile::typeText, "", &results).empty());
  EXPECT_EQ(results, (std::vector<BOOL>{FALSE}));
}

TEST(MfcStdioFile, ReadStringIntoABuffer) {
  TextDir dir("buffer");
  WriteHostFile(dir.Host("b.txt"), "abcdef\r\ngh");
  CStdioFile file(dir.Path(L"b.txt").c_str(), CFile::modeRead | CFile::typeText);
  wchar_t buffer[5];
  // The size counts the terminator, so a long line is spread over several calls: "abcdef" comes as
  // "abcd" and then "ef" with its line feed. That line feed tells the caller the line is complete;
  // the CString form drops it.
  ASSERT_NE(file.ReadString(buffer, 5), nullptr);
  EXPECT_STREQ(buffer, L"abcd");  // four characters and the terminator
  ASSERT_NE(file.ReadString(buffer, 5), nullptr);
  EXPECT_STREQ(buffer, L"ef\n");  // the line feed is kept
  ASSERT_NE(file.ReadString(buffer, 5), nullptr);
  EXPECT_STREQ(buffer, L"gh");
  EXPECT_EQ(file.ReadString(buffer, 5), nullptr);
}

TEST(MfcStdioFile, BytesAndPositionsInTextMode) {
  TextDir dir("bytes");
  {
    CStdioFile file(dir.Path(L"t.txt").c_str(), CFile::modeCreate | CFile::modeReadWrite | CFile::typeText);
    // Write translates in text mode as well: three characters in, four bytes in the file. Read
    // reverses this below and counts the three characters it delivers.
    file.Write("a\nb", 3);
    EXPECT_EQ(file.GetPosition(), 4u);  // the file's position: CR LF is two bytes
    EXPECT_EQ(file.GetLength(), 4u);    // pending data counts
    file.SeekToBegin();
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, 8), 3u);
    EXPECT_EQ(std::string(buffer, 3), "a\nb");
    // The file holds a, CR, LF, b, so offset 1 is the CR. The preceding Read had already gone to
    // the end, so the seek must move the place of the next write and not just that of the next
    // read.
    file.Seek(1, CFile::begin);
    file.WriteString(L"X");  // overwrites the CR after reading was buffered
    file.SeekToBegin();
    CString line;
    EXPECT_TRUE(file.ReadString(line));
    EXPECT_TRUE(line == L"aX");
  }
  // Read after the inner scope, whose end closes the file and writes out what was still buffered.
  EXPECT_EQ(ReadHostFile(dir.Host("t.txt")), "aX\nb");
}

TEST(MfcStdioFile, AppendAfterReading) {
  TextDir dir("append");
  WriteHostFile(dir.Host("a.txt"), "eins\r\n");
  // modeNoTruncate makes modeCreate keep an existing file; without it the first line would be gone
  // before it could be read.
  CStdioFile file(dir.Path(L"a.txt").c_str(),
                  CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite | CFile::typeText);
  CString line;
  EXPECT_TRUE(file.ReadString(line));
  EXPECT_FALSE(file.ReadString(line));
  // Having reported the end must not block later writing. The seek stands between the last read
  // and the first write and puts the new line behind the old one.
  file.SeekToEnd();
  file.WriteString(L"zwei\n");
  file.Close();
  EXPECT_EQ(ReadHostFile(dir.Host("a.txt")), "eins\r\nzwei\r\n");
}

TEST(MfcStdioFile, LargeFilesCrossTheBuffer) {
  TextDir dir("large");
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += "Zeile " + std::to_string(i) + "\r\n";
  // The helper stops at its guard but leaves all 3000 lines in r.txt, which is opened again below.
  // They take 34890 bytes: 10 lines of 9, 90 of 10, 900 of 11 and 2000 of 12.
  auto lines = Lines(dir, CFile::typeText, bytes, nullptr);
  ASSERT_EQ(lines.size(), 20u);  // the helper's guard; read the rest here
  CStdioFile file(dir.Path(L"r.txt").c_str(), CFile::modeRead | CFile::typeText);
  CString line;
  int count = 0;
  while (file.ReadString(line)) {
    // Checking each line against its number shows the first place where a line was lost, doubled
    // or cut at a buffer's end.
    ASSERT_TRUE(line == (L"Zeile " + std::to_wstring(count)).c_str()) << count;
    ++count;
  }
  EXPECT_EQ(count, 3000);
  // The same in UTF-16, where CR LF pairs straddle buffer ends.
  std::wstring wide;
  for (int i = 0; i < 3000; ++i) wide += L"Zeile " + std::to_wstring(i) + L"\n";
  {
    // The scope closes the writer, and so writes its buffer out, before the same file is opened
    // for reading.
    CStdioFile out(dir.Path(L"u.txt").c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeUnicode);
    out.WriteString(wide.c_str());
  }
  CStdioFile in(dir.Path(L"u.txt").c_str(), CFile::modeRead | CFile::typeUnicode);
  count = 0;
  while (in.ReadString(line)) {
    ASSERT_TRUE(line == (L"Zeile " + std::to_wstring(count)).c_str()) << count;
    ++count;
  }
  EXPECT_EQ(count, 3000);
}

TEST(MfcStdioFile, OpenFailuresAndUnsupportedCalls) {
  TextDir dir("fail");
  CStdioFile file;
  CFileException error;
  // Open reports a failure through its result and the exception object passed in, while the
  // constructor below throws a pointer that the catcher has to Delete.
  EXPECT_FALSE(file.Open(dir.Path(L"missing.txt").c_str(), CFile::modeRead, &error));
  EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
  try {
    CStdioFile thrown(dir.Path(L"missing.txt").c_str(), CFile::modeRead);
    ADD_FAILURE() << "no exception";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_lOsError, static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    e->Delete();
  }
  {
    CStdioFile writer;
    // Both sides ask for shareDenyNone, because the reader opens the file while the writer still
    // has it open.
    ASSERT_TRUE(writer.Open(dir.Path(L"x.txt").c_str(), CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone));
    EXPECT_THROW(writer.Duplicate(), CNotSupportedException*);
    EXPECT_THROW(writer.LockRange(0, 1), CNotSupportedException*);
    CStdioFile reader(dir.Path(L"x.txt").c_str(), CFile::modeRead | CFile::shareDenyNone);
    try {
      // The refusal has to come from WriteString itself, not later when a buffer is written out.
      reader.WriteString(L"nein");
      ADD_FAILURE() << "writing a file opened for reading";
    } catch (CFileException* e) {
      EXPECT_EQ(e->m_cause, CFileException::accessDenied);
      e->Delete();
    }
    writer.WriteString(L"bleibt\n");  // buffered; the destructor writes it
  }
  EXPECT_EQ(ReadHostFile(dir.Host("x.txt")), "bleibt\r\n");
}
