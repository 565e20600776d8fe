/*
 * Runs the wide-character C runtime calls against real host files and checks both sides: the bytes
 * on disk and the characters or errno the caller sees. kText, Utf16Le and the two UTF-8 constants
 * spell the same three lines in different forms and have to change together. The encoding tests
 * write through _wfopen and compare raw bytes, or write raw bytes and read them through _wfopen.
 * Later tests cover open and access errors, renaming and removing, the current folder, and taking
 * paths apart and joining them. Tests that create files each start from a FreshHostDir folder
 * under a name of their own.
 */
#include "platform/win32/files/WideCrt.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/tests/FilesTestUtil.h"

using namespace sonvera::win32;
using namespace files_test;

namespace {

// The characters need two, three and four bytes in UTF-8, and the last one needs two units in
// UTF-16. The final line has no line end, so readers must also deliver an unfinished line.
const wchar_t kText[] = L"Zeile 1\n\u00c4rger \u20ac\n\U0001D11E end";

// "Zeile 1<nl>Ärger €<nl>𝄞 end" in UTF-16LE.
std::string Utf16Le(bool crlf) {
  // The bytes are put together by hand so that the expected content does not depend on the
  // conversion under test.
  std::string out;
  // Low byte first: 0x20AC becomes AC 20.
  auto unit = [&](unsigned u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  for (char c : std::string("Zeile 1")) unit(static_cast<unsigned char>(c));
  if (crlf) unit('\r');
  unit('\n');
  unit(0xC4);
  for (char c : std::string("rger ")) unit(static_cast<unsigned char>(c));
  unit(0x20AC);
  if (crlf) unit('\r');
  unit('\n');
  // U+1D11E as a surrogate pair: less 0x10000 it is 0xD11E, whose upper ten bits 0x34 give 0xD834
  // and whose lower ten bits 0x11E give 0xDD1E.
  unit(0xD834);
  unit(0xDD1E);
  for (char c : std::string(" end")) unit(static_cast<unsigned char>(c));
  return out;
}

const std::string kUtf8Crlf = "Zeile 1\r\n\xC3\x84rger \xE2\x82\xAC\r\n\xF0\x9D\x84\x9E end";
const std::string kUtf8Lf = "Zeile 1\n\xC3\x84rger \xE2\x82\xAC\n\xF0\x9D\x84\x9E end";

// fgetws keeps the line end and returns at most 255 characters, so joining the pieces restores the
// text even when a line is longer than the buffer.
std::wstring ReadAllWide(FILE* f) {
  std::wstring out;
  wchar_t line[256];
  while (fgetws(line, 256, f)) out += line;
  return out;
}

// bytes is the whole file as expected on disk, BOM included.
struct CcsCase {
  const wchar_t* mode;
  std::string bytes;
};

TEST(FilesWideCrt, CcsWriteIsByteExactAndReadsBack) {
  const CcsCase cases[] = {
      // Written line ends stay LF (see WideCrt.h); the BOM is MSVC's.
      {L"w, ccs=UTF-16LE", "\xFF\xFE" + Utf16Le(false)},
      {L"w+t, ccs=UNICODE", "\xFF\xFE" + Utf16Le(false)},
      {L"wt,ccs=UTF-8", "\xEF\xBB\xBF" + kUtf8Lf},
  };
  std::string dir = FreshHostDir("ccs");
  int i = 0;
  for (const auto& c : cases) {
    std::string host = dir + "/f" + std::to_string(i++) + ".txt";
    FILE* f = _wfopen(Win(host).c_str(), c.mode);
    ASSERT_NE(f, nullptr) << c.mode;
    ASSERT_GE(fputws(kText, f), 0) << c.mode;
    // The stream must be closed before the file is compared, since buffered text may reach the
    // disk only then.
    ASSERT_EQ(fclose(f), 0);
    EXPECT_EQ(ReadHostFile(host), c.bytes) << c.mode;
    // The BOM decides the encoding when reading, whatever the flag says.
    for (const wchar_t* readMode : {L"r, ccs=UNICODE", L"rt, ccs=UTF-8", L"r,ccs=UTF-16LE"}) {
      f = _wfopen(Win(host).c_str(), readMode);
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(ReadAllWide(f), kText) << c.mode << " read as " << readMode;
      fclose(f);
    }
  }
}

TEST(FilesWideCrt, CcsWithoutBomAndAppend) {
  std::string dir = FreshHostDir("ccs2");
  // No BOM: ccs=UNICODE reads UTF-16LE, ccs=UTF-8 reads UTF-8.
  WriteHostFile(dir + "/nobom16.txt", Utf16Le(true));
  FILE* f = _wfopen(Win(dir + "/nobom16.txt").c_str(), L"rt, ccs=UNICODE");
  ASSERT_NE(f, nullptr);
  // The file has CR LF and kText only LF, so equality also shows that reading drops the CR.
  EXPECT_EQ(ReadAllWide(f), kText);
  fclose(f);
  WriteHostFile(dir + "/nobom8.txt", kUtf8Crlf);
  f = _wfopen(Win(dir + "/nobom8.txt").c_str(), L"r, ccs=UTF-8");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadAllWide(f), kText);
  fclose(f);

  // Appending to a file with a BOM adds no second one and keeps its encoding.
  std::string host = dir + "/log.txt";
  // The first round creates the file with its BOM; the second finds it there and must only add
  // text.
  for (int round = 0; round < 2; ++round) {
    f = _wfopen(Win(host).c_str(), L"a+t, ccs=UNICODE");
    ASSERT_NE(f, nullptr);
    fputws(L"x\n", f);
    fclose(f);
  }
  // BOM 2 bytes, then 4 bytes for each "x\n", 10 in all. The length is given because the literal
  // contains zero bytes, at which a plain C string would end.
  EXPECT_EQ(ReadHostFile(host), std::string("\xFF\xFEx\0\n\0x\0\n\0", 10));
  // A UTF-8 file stays UTF-8 under an append with ccs=UNICODE.
  WriteHostFile(dir + "/u8.txt", "\xEF\xBB\xBF" "a\r\n");
  f = _wfopen(Win(dir + "/u8.txt").c_str(), L"a, ccs=UNICODE");
  ASSERT_NE(f, nullptr);
  fputws(L"\u00e9\n", f);
  fclose(f);
  // The old CR LF stays while the new line ends in LF alone. The literal is split after \xBF
  // because the letter a would be taken as another hex digit.
  EXPECT_EQ(ReadHostFile(dir + "/u8.txt"), "\xEF\xBB\xBF" "a\r\n\xC3\xA9\n");
  // Windows-made files with CR LF read back with plain line ends.
  WriteHostFile(dir + "/crlf16.txt", "\xFF\xFE" + Utf16Le(true));
  f = _wfopen(Win(dir + "/crlf16.txt").c_str(), L"r, ccs=UTF-8");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadAllWide(f), kText);
  fclose(f);
}

TEST(FilesWideCrt, TextAndBinaryModes) {
  std::string dir = FreshHostDir("textmode");
  std::string host = dir + "/t.txt";
  FILE* f = _wfopen(Win(host).c_str(), L"w+t");
  ASSERT_NE(f, nullptr);
  fputs("one\ntwo\n", f);
  fclose(f);
  // Text mode writes LF as it is and adds no CR.
  EXPECT_EQ(ReadHostFile(host), "one\ntwo\n");
  WriteHostFile(host, "a\r\nb\rc\r\n\x1Aignored");
  f = _wfopen(Win(host).c_str(), L"r");  // text is the default
  ASSERT_NE(f, nullptr);
  char buffer[64] = {};
  size_t n = fread(buffer, 1, sizeof buffer, f);
  // Of the 8 bytes before Ctrl+Z, the two CR LF pairs lose their CR, which leaves 6.
  EXPECT_EQ(std::string(buffer, n), "a\nb\rc\n");  // a lone CR stays; Ctrl+Z ends the text
  // Having stopped at Ctrl+Z must not stick: after rewind the text can be read again from the
  // start.
  rewind(f);
  EXPECT_EQ(fgetc(f), 'a');
  fclose(f);
  f = _wfopen(Win(host).c_str(), L"rb");
  ASSERT_NE(f, nullptr);
  n = fread(buffer, 1, sizeof buffer, f);
  EXPECT_EQ(std::string(buffer, n), "a\r\nb\rc\r\n\x1Aignored");
  fclose(f);
  f = _wfopen(Win(dir + "/b.bin").c_str(), L"w+b");
  ASSERT_NE(f, nullptr);
  fputs("x\ny", f);
  fclose(f);
  EXPECT_EQ(ReadHostFile(dir + "/b.bin"), "x\ny");
}

TEST(FilesWideCrt, OpenErrorsAndAccess) {
  std::string dir = FreshHostDir("crterr");
  std::wstring base = Win(dir);
  WriteHostFile(dir + "/ro.txt", "x");
  // Without write permission, "w" and "r+" must fail with EACCES, while the access check for
  // reading still succeeds.
  chmod((dir + "/ro.txt").c_str(), 0444);
  WriteHostFile(dir + "/rw.txt", "x");
  // Malformed modes and names give EINVAL, a missing file or parent folder ENOENT, and a read-only
  // file or a folder opened as a file EACCES. "w" creates a file but not the folder above it.
  struct {
    std::wstring path;
    const wchar_t* mode;
    int error;
  } opens[] = {
      {base + L"\\missing.txt", L"r", ENOENT},
      {base + L"\\nodir\\x.txt", L"w", ENOENT},
      {base + L"\\ro.txt", L"w", EACCES},
      {base + L"\\ro.txt", L"r+", EACCES},
      {base + L"\\rw.txt", L"q", EINVAL},
      {base + L"\\rw.txt", L"rb, ccs=UTF-8", EINVAL},  // Unicode modes are text modes
      {base + L"\\rw.txt", L"r, ccs=UTF-32", EINVAL},
      {base + L"\\bad|name", L"w", EINVAL},
      {base, L"r", EACCES},
  };
  for (const auto& o : opens) {
    // Cleared for each row, so that an error left by the row before cannot satisfy the check.
    errno = 0;
    EXPECT_EQ(_wfopen(o.path.c_str(), o.mode), nullptr) << o.path << " " << o.mode;
    EXPECT_EQ(errno, o.error) << o.path << " " << o.mode;
  }
  FILE* f = nullptr;
  // The file on disk is rw.txt, so this open succeeds only if names match regardless of case. The
  // _s form returns the error code itself.
  EXPECT_EQ(_wfopen_s(&f, (base + L"\\RW.TXT").c_str(), L"rb"), 0);
  ASSERT_NE(f, nullptr);
  fclose(f);

  // Modes are 0 for existence, 2 for writing, 4 for reading and 6 for both; 1 is refused with
  // EINVAL.
  struct {
    std::wstring path;
    int mode;
    int result;
    int error;
  } access[] = {
      {base + L"\\rw.txt", 0, 0, 0},   {base + L"\\rw.txt", 6, 0, 0},      {base + L"\\ro.txt", 4, 0, 0},
      {base + L"\\ro.txt", 2, -1, EACCES}, {base + L"\\ro.txt", 6, -1, EACCES}, {base, 2, 0, 0},
      {base + L"\\none", 0, -1, ENOENT},  {base + L"\\rw.txt", 1, -1, EINVAL},
  };
  for (const auto& a : access) {
    errno = 0;
    EXPECT_EQ(_waccess(a.path.c_str(), a.mode), a.result) << a.path << " " << a.mode;
    if (a.result) {
      EXPECT_EQ(errno, a.error) << a.path << " " << a.mode;
    }
  }
}

TEST(FilesWideCrt, RemoveRenameFolders) {
  std::string dir = FreshHostDir("crtnames");
  std::wstring base = Win(dir);
  WriteHostFile(dir + "/a", "a");
  WriteHostFile(dir + "/b", "b");
  // An existing target is an error here, whereas POSIX rename would replace it. The next call
  // needs "a" to be still in place.
  EXPECT_EQ(_wrename((base + L"\\a").c_str(), (base + L"\\b").c_str()), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(_wrename((base + L"\\a").c_str(), (base + L"\\c").c_str()), 0);
  EXPECT_EQ(_wrename((base + L"\\a").c_str(), (base + L"\\d").c_str()), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(_wremove((base + L"\\c").c_str()), 0);
  EXPECT_EQ(_wremove((base + L"\\c").c_str()), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(_wmkdir((base + L"\\sub").c_str()), 0);
  EXPECT_EQ(_wmkdir((base + L"\\sub").c_str()), -1);
  EXPECT_EQ(errno, EEXIST);
  WriteHostFile(dir + "/sub/x", "x");
  // The folder still holds x; once x is removed, the same call succeeds.
  EXPECT_EQ(_wrmdir((base + L"\\sub").c_str()), -1);
  EXPECT_EQ(errno, ENOTEMPTY);
  EXPECT_EQ(_wremove((base + L"\\sub\\x").c_str()), 0);
  EXPECT_EQ(_wrmdir((base + L"\\sub").c_str()), 0);

  // Sets the folder that both _wgetcwd and the relative path given to _wfullpath below are
  // measured against.
  ASSERT_EQ(_wchdir(base.c_str()), 0);
  // With a null buffer the call allocates the result, and the caller frees it.
  wchar_t* cwd = _wgetcwd(nullptr, 0);
  ASSERT_NE(cwd, nullptr);
  EXPECT_EQ(std::wstring(cwd), base);
  std::free(cwd);
  wchar_t small[4];
  // Four characters cannot hold the path, and the call fails instead of cutting it short.
  EXPECT_EQ(_wgetcwd(small, 4), nullptr);
  EXPECT_EQ(errno, ERANGE);
  // No x exists in the folder: the ".." cancels it in the text of the path alone.
  wchar_t* full = _wfullpath(nullptr, L"x\\..\\y.txt", 0);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(std::wstring(full), base + L"\\y.txt");
  std::free(full);
}

TEST(FilesWideCrt, ProgramPath) {
  wchar_t* path = nullptr;
  // This string is not freed here, unlike the one from _wgetcwd.
  ASSERT_EQ(_get_wpgmptr(&path), 0);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(std::wstring(path), Win(HostProgramPath()));
  EXPECT_EQ(_waccess(path, 4), 0);
  EXPECT_EQ(_get_wpgmptr(nullptr), EINVAL);
}

// In each row, drive, dir, fname and ext joined together give the path again.
struct SplitCase {
  const wchar_t* path;
  const wchar_t *drive, *dir, *fname, *ext;
};

TEST(FilesWideCrt, SplitAndMakePath) {
  // Only a letter with its colon counts as a drive, so a server and share stay in dir. The
  // extension starts at the last dot after the last separator: "a.b.c" gives ".c",
  // "C:\dir.x\noext" gives none, and ".hidden" is all extension.
  const SplitCase cases[] = {
      {L"C:\\music\\song.mp3", L"C:", L"\\music\\", L"song", L".mp3"},
      {L"C:song.mp3", L"C:", L"", L"song", L".mp3"},
      {L"\\\\server\\share\\dir\\a.txt", L"", L"\\\\server\\share\\dir\\", L"a", L".txt"},
      {L"a.b.c", L"", L"", L"a.b", L".c"},
      {L"dir/sub/name", L"", L"dir/sub/", L"name", L""},
      {L"C:\\dir.x\\noext", L"C:", L"\\dir.x\\", L"noext", L""},
      {L".hidden", L"", L"", L"", L".hidden"},
      {L"", L"", L"", L"", L""},
  };
  for (const auto& c : cases) {
    wchar_t drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
    _wsplitpath(c.path, drive, dir, fname, ext);
    EXPECT_STREQ(drive, c.drive) << c.path;
    EXPECT_STREQ(dir, c.dir) << c.path;
    EXPECT_STREQ(fname, c.fname) << c.path;
    EXPECT_STREQ(ext, c.ext) << c.path;
  }
  // A folder part of 256 characters does not fit: every component is empty.
  std::wstring longPath = L"C:\\" + std::wstring(254, L'd') + L"\\file.txt";
  // The folder part is 1 + 254 + 1 = 256 characters, which leaves no room for the terminating
  // zero. The buffers start as "x" so that emptying them shows.
  wchar_t drive[_MAX_DRIVE] = L"x", dir[_MAX_DIR] = L"x", fname[_MAX_FNAME] = L"x", ext[_MAX_EXT] = L"x";
  errno = 0;
  _wsplitpath(longPath.c_str(), drive, dir, fname, ext);
  EXPECT_EQ(errno, ERANGE);
  EXPECT_STREQ(drive, L"");
  EXPECT_STREQ(dir, L"");
  EXPECT_STREQ(fname, L"");
  EXPECT_STREQ(ext, L"");
  // A null buffer with size 0 skips that component; a real buffer with size 0, as in the EINVAL
  // case below, is an error.
  EXPECT_EQ(_wsplitpath_s(L"C:\\a\\b.c", nullptr, 0, dir, _MAX_DIR, nullptr, 0, ext, _MAX_EXT), 0);
  EXPECT_STREQ(dir, L"\\a\\");
  EXPECT_STREQ(ext, L".c");
  EXPECT_EQ(_wsplitpath_s(L"C:\\a\\b.c", drive, 0, nullptr, 0, nullptr, 0, nullptr, 0), EINVAL);

  wchar_t path[_MAX_PATH];
  // The missing colon, the backslash after the folder and the dot are added, but no backslash
  // before the folder, so the result stays relative to the drive. Separators already present are
  // not doubled, as the next call shows.
  _wmakepath(path, L"C", L"music", L"song", L"mp3");
  EXPECT_STREQ(path, L"C:music\\song.mp3");
  _wmakepath(path, L"C:", L"\\music\\", L"song", L".mp3");
  EXPECT_STREQ(path, L"C:\\music\\song.mp3");
  _wmakepath(path, nullptr, nullptr, L"name", nullptr);
  EXPECT_STREQ(path, L"name");
  // The result needs 10 characters and a terminator, more than the 5 allowed. path held "name"
  // before, so the empty string shows that it was cleared.
  EXPECT_EQ(_wmakepath_s(path, 5, L"C:", L"\\dir\\", L"x", L".y"), ERANGE);
  EXPECT_STREQ(path, L"");
}

}  // namespace
