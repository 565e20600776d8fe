// DEVMODEW and DEVNAMES blocks from outside, and the printer list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/commdlg/CommDlg.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/kernel/Memory.h"
#include "platform/win32/print/Print.h"
#include "platform/win32/print/tests/PrintTestUtil.h"

namespace sonvera::print::tests {
namespace {

// Feeds well-formed and damaged printer blocks to the readers of DEVNAMES and DEVMODEW, then
// checks what the printer list and the default printer report. Names and ModeBytes build the raw
// bytes, and this helper copies them into a movable global block, the form in which the
// handle-based readers and PrintDlgW take them. Each case passes the same bytes through several
// entry points and expects one verdict from them. The caller frees the returned handle, and the
// bytes must not be empty, since a movable block of size zero has no memory to lock.
HGLOBAL Block(const std::vector<BYTE>& bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  return h;
}

// A DEVNAMES block: header words, then characters at the given offsets.
std::vector<BYTE> Names(WORD driver, WORD device, WORD output, size_t chars, const std::wstring& text, size_t at) {
  // The block's length is counted in characters, not bytes, and must leave room for the header of
  // four WORDs. The header words are stored unchecked, so a case can make them point outside the
  // block.
  std::vector<BYTE> b(chars * sizeof(WCHAR), 0);
  DEVNAMES dn{driver, device, output, 0};
  std::memcpy(b.data(), &dn, sizeof(dn));
  if (!text.empty()) std::memcpy(b.data() + at * sizeof(WCHAR), text.data(), text.size() * sizeof(WCHAR));
  return b;
}

TEST(PrintDevNames, BlocksAreReadOnlyWithinTheirBounds) {
  // "winspool\0sonvera PDF\0\0" from character 2 on.
  std::wstring names = std::wstring(L"winspool") + L'\0' + L"sonvera PDF" + L'\0' + L'\0';
  // The text has 8 + 1 + 11 + 1 + 1 = 22 characters, so n is 24. The driver starts at 2, the
  // device at 2 + 9 = 11 and the empty output name at 11 + 12 = 23, the last character of the
  // block. An offset of 24 is therefore the first one outside.
  const size_t n = 2 + names.size();
  struct Case {
    const char* what;
    std::vector<BYTE> block;
    bool ok;
  } cases[] = {
      {"valid", Names(2, 11, 23, n, names, 2), true},
      {"shorter than its header", std::vector<BYTE>(6, 0), false},
      {"empty", {}, false},
      {"offset into the header", Names(0, 11, 23, n, names, 2), false},
      {"offset at the end", Names(2, 11, static_cast<WORD>(n), n, names, 2), false},
      {"offset far outside", Names(2, 0xFFF0, 23, n, names, 2), false},
      {"last name without NUL", Names(2, 11, 23, 24, std::wstring(L"winspool") + L'\0' + L"sonvera PDF" + L'\0' + L'x', 2),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DevNamesInfo info;
    // An empty vector's data() need not be null, so the empty case passes nullptr itself.
    EXPECT_EQ(ReadDevNames(c.block.empty() ? nullptr : c.block.data(), c.block.size(), info), c.ok);
    if (c.ok) {
      EXPECT_EQ(info.driver, L"winspool");
      EXPECT_EQ(info.device, L"sonvera PDF");
      EXPECT_EQ(info.output, L"");
    } else {
      // A refused block must not leave half its names behind: several cases have a good driver
      // name in front of the bad offset.
      EXPECT_TRUE(info.device.empty());
    }
    if (!c.block.empty()) {
      // The handle path has to find the size from the global block itself, where the call above
      // was told it.
      HGLOBAL h = Block(c.block);
      EXPECT_EQ(ReadDevNamesHandle(h, info), c.ok);
      GlobalFree(h);
    }
  }
  // The round trip: what NewDevNamesHandle writes must pass the same bounds checks, and its last
  // argument must come back as isDefault.
  HGLOBAL made = NewDevNamesHandle(L"winspool", L"sonvera PDF", L"", true);
  DevNamesInfo info;
  ASSERT_TRUE(ReadDevNamesHandle(made, info));
  EXPECT_EQ(info.device, L"sonvera PDF");
  EXPECT_TRUE(info.isDefault);
  GlobalFree(made);
}

// A size below sizeof(DEVMODEW) cuts the structure off, a larger one would leave zeros after it.
// At 40 bytes the block ends inside dmDeviceName, before dmSize can be read at all.
std::vector<BYTE> ModeBytes(const DEVMODEW& dm, size_t size) {
  std::vector<BYTE> b(size, 0);
  std::memcpy(b.data(), &dm, std::min(size, sizeof(dm)));
  return b;
}

TEST(PrintDevMode, HostileBlocksAreRefusedByCreateDcAndTheDialog) {
  DEVMODEW dm{};
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
  dm.dmOrientation = DMORIENT_LANDSCAPE;
  dm.dmPaperSize = DMPAPER_A4;
  DEVMODEW extra = dm;
  // Claims 64 bytes of driver data after the structure, while the case's block ends with the
  // structure.
  extra.dmDriverExtra = 64;
  DEVMODEW huge = dm;
  // Claims 65535 bytes, far more than the block holds.
  huge.dmSize = 0xFFFF;
  DEVMODEW tiny = dm;
  // Eight bytes end inside dmDeviceName, so the structure would not even contain its own dmSize
  // field.
  tiny.dmSize = 8;
  struct Case {
    const char* what;
    std::vector<BYTE> block;
    bool ok;
  } cases[] = {
      {"valid", ModeBytes(dm, sizeof(DEVMODEW)), true},
      {"shorter than its header", ModeBytes(dm, 40), false},
      {"dmSize past the block", ModeBytes(huge, sizeof(DEVMODEW)), false},
      {"driver extra past the block", ModeBytes(extra, sizeof(DEVMODEW)), false},
      {"dmSize smaller than its header", ModeBytes(tiny, sizeof(DEVMODEW)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HGLOBAL h = Block(c.block);
    DEVMODEW out;
    EXPECT_EQ(ReadDevModeHandle(h, out), c.ok);
    // CreateDCW reads a block of the global heap within its size.
    void* p = GlobalLock(h);
    // Cleared so that the code read below can only come from CreateDCW.
    SetLastError(0);
    HDC dc = CreateDCW(L"WINSPOOL", kPdfPrinterName, nullptr, p);
    // Read before GlobalUnlock, which may set the last error itself.
    DWORD err = GetLastError();
    GlobalUnlock(h);
    EXPECT_EQ(dc != nullptr, c.ok);
    if (dc) {
      // A4 is 297 mm on its long side: 297 / 25.4 * 300 gives 3508 pixels. Portrait would give
      // 2480, so this also shows that the orientation was taken from the block.
      EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 3508);  // landscape
      DeleteDC(dc);
    } else {
      EXPECT_EQ(err, ERROR_INVALID_PARAMETER);
    }
    PRINTDLGW pd{};
    pd.lStructSize = sizeof(pd);
    pd.hDevMode = h;
    pd.Flags = PD_PRINTSETUP;
    // Only the refused blocks go to the dialog. They fail while it is being set up, whereas a
    // valid one would open it and wait for input that this test does not supply.
    if (!c.ok) {
      EXPECT_FALSE(PrintDlgW(&pd));
      EXPECT_EQ(CommDlgExtendedError(), PDERR_INITFAILURE);
    }
    GlobalFree(h);
  }
}

TEST(PrintDevMode, FieldsOutsideAnOlderSizeAreNotRead) {
  DEVMODEW dm{};
  // dmOrientation lies before this limit, dmCopies and dmCollate at or after it.
  dm.dmSize = static_cast<WORD>(offsetof(DEVMODEW, dmCopies));  // ends before dmCopies
  dm.dmFields = DM_ORIENTATION | DM_COPIES | DM_COLLATE;
  dm.dmOrientation = DMORIENT_LANDSCAPE;
  // Really present in memory but beyond the declared size, so a reader that ignores dmSize would
  // show up as 7 instead of 0 below.
  dm.dmCopies = 7;
  DEVMODEW out;
  ASSERT_TRUE(CopyDevMode(&dm, dm.dmSize, out));
  // The bits of the fields beyond dmSize are dropped, so nobody later takes the zero in dmCopies
  // for a value that was set.
  EXPECT_EQ(out.dmFields, DWORD{DM_ORIENTATION});
  EXPECT_EQ(out.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(out.dmCopies, 0);
  // The copy is always a full structure, whatever size the source declared.
  EXPECT_EQ(out.dmSize, sizeof(DEVMODEW));
}

TEST(PrintDevMode, DocumentPropertiesMergesIntoThePrintersDefaults) {
  (void)FreshFolder("properties");
  WCHAR name[] = L"sonvera PDF";
  // With no mode flags the call only returns the size of the buffer it needs.
  EXPECT_EQ(DocumentPropertiesW(nullptr, nullptr, name, nullptr, nullptr, 0), static_cast<LONG>(sizeof(DEVMODEW)));
  DEVMODEW in{};
  in.dmSize = sizeof(in);
  in.dmFields = DM_ORIENTATION | DM_COPIES;
  in.dmOrientation = DMORIENT_LANDSCAPE;
  in.dmCopies = 4;
  DEVMODEW out{};
  // On success the result is IDOK, which is 1; failures are negative.
  ASSERT_EQ(DocumentPropertiesW(nullptr, nullptr, name, &out, &in, DM_IN_BUFFER | DM_OUT_BUFFER), 1);
  EXPECT_STREQ(out.dmDeviceName, L"sonvera PDF");
  EXPECT_EQ(out.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(out.dmCopies, 4);
  EXPECT_EQ(out.dmPaperSize, DMPAPER_A4);  // kept from the defaults
  in.dmSize = 4;                           // a structure that cannot be one
  EXPECT_LT(DocumentPropertiesW(nullptr, nullptr, name, &out, &in, DM_IN_BUFFER | DM_OUT_BUFFER), 0);
  WCHAR gone[] = L"Alter Drucker";
  EXPECT_LT(DocumentPropertiesW(nullptr, nullptr, gone, nullptr, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
}

TEST(PrintPrinters, WithoutASchedulerOnlyThePdfPrinterIsListed) {
  (void)FreshFolder("list");  // no CUPS scheduler from here on
  for (DWORD level : {1u, 4u}) {
    SCOPED_TRACE(level);
    DWORD needed = 0, returned = 0;
    // The usual first call with no buffer: it fails but stores the number of bytes to allocate in
    // needed.
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, level, nullptr, 0, &needed,
                               &returned));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_GT(needed, 0u);
    std::vector<BYTE> buffer(needed);
    // One byte too few must be refused as well. The same needed receives the size again and is
    // used by the next call.
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, level, buffer.data(), needed - 1, &needed, &returned));
    ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, level, buffer.data(), needed,
                              &needed, &returned));
    ASSERT_EQ(returned, 1u);
    if (level == 4) {
      auto* info = reinterpret_cast<PRINTER_INFO_4W*>(buffer.data());
      EXPECT_STREQ(info->pPrinterName, L"sonvera PDF");
      EXPECT_TRUE(info->Attributes & PRINTER_ATTRIBUTE_DEFAULT);
    } else {
      auto* info = reinterpret_cast<PRINTER_INFO_1W*>(buffer.data());
      EXPECT_STREQ(info->pName, L"sonvera PDF");
    }
  }
  DWORD needed = 0, returned = 0;
  // Levels 1 and 4 are answered above; level 2 is refused for its number, before the missing
  // buffer matters.
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);

  DWORD size = 0;
  EXPECT_FALSE(GetDefaultPrinterW(nullptr, &size));
  // Counted in characters, unlike the bytes of EnumPrintersW: 11 for the name and one for the NUL.
  EXPECT_EQ(size, 12u);
  std::vector<WCHAR> name(size);
  ASSERT_TRUE(GetDefaultPrinterW(name.data(), &size));
  EXPECT_STREQ(name.data(), L"sonvera PDF");
}

}  // namespace
}  // namespace sonvera::print::tests
