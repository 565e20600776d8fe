// The printers the layer offers, DEVMODEW and DEVNAMES blocks.

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/kernel/Memory.h"
#include "platform/win32/print/Print.h"
#include "platform/win32/print/detail/Printers.h"

#include "platform/win32/print/detail/Cups.h"

namespace sonvera::print {

// Supplies the printer list, the default settings and the DEVMODE and DEVNAMES blocks used for
// printing, with the Win32 entry points over them at the end. Printers builds a new list on each
// call, the PDF printer first and the CUPS queues after it, so two calls can differ. FindPrinter
// and DefaultPrinter search such a list, and DefaultDevMode works only for a name found there. The
// block readers check sizes and offsets before using the contents, and the New functions build
// movable blocks of the layout they read.
const wchar_t kPdfPrinterName[] = L"sonvera PDF";

namespace {

// Compares without regard to case; unequal lengths are settled first, so the loop never runs past
// either string.
bool SameName(const std::wstring& a, const wchar_t* b) {
  if (!b) return false;
  size_t n = std::wcslen(b);
  if (n != a.size()) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) return false;
  return true;
}

}  // namespace

// The PDF printer is put in unconditionally as out[0], so the list is never empty; DefaultPrinter
// relies on that.
std::vector<PrinterEntry> Printers() {
  std::vector<PrinterEntry> out;
  PrinterEntry pdf;
  pdf.name = kPdfPrinterName;
  pdf.description = L"PDF-Datei";
  pdf.kind = PrinterKind::Pdf;
  out.push_back(pdf);
#ifdef SONVERA_HAVE_CUPS
  // No scheduler: cupsGetDests2 answers nothing, and only the PDF printer is there.
  // Nor when the client library is not there.
  const detail::CupsApi* cups = detail::Cups();
  cups_dest_t* dests = nullptr;
  // Without the client library n is 0, and the loop below does not run on the null dests.
  int n = cups != nullptr ? cups->getDests2(CUPS_HTTP_DEFAULT, &dests) : 0;
  bool cupsDefault = false;
  for (int i = 0; i < n; ++i) {
    // A destination with an instance is a saved set of options for a queue, not a printer of its
    // own.
    if (dests[i].instance) continue;
    PrinterEntry e;
    e.name = win32::Utf8ToWide(dests[i].name);
    // The name is also kept in CUPS's own bytes, since the print call in EndDoc needs it that way.
    e.cupsName = dests[i].name;
    const char* info = cups->getOption("printer-info", dests[i].num_options, dests[i].options);
    e.description = info ? win32::Utf8ToWide(info) : e.name;
    e.kind = PrinterKind::Cups;
    e.isDefault = dests[i].is_default != 0;
    cupsDefault = cupsDefault || e.isDefault;
    // A queue named like the PDF printer is left out because printers are looked up by name, and
    // two equal names could not be told apart.
    if (e.name.empty() || SameName(e.name, kPdfPrinterName)) continue;
    out.push_back(e);
  }
  if (cups != nullptr) cups->freeDests(n, dests);
  // The PDF printer becomes the default only if CUPS reports none.
  if (!cupsDefault) out[0].isDefault = true;
#else
  out[0].isDefault = true;
#endif
  return out;
}

bool FindPrinter(const wchar_t* name, PrinterEntry& out) {
  for (const PrinterEntry& e : Printers())
    if (SameName(e.name, name)) {
      out = e;
      return true;
    }
  return false;
}

PrinterEntry DefaultPrinter() {
  std::vector<PrinterEntry> all = Printers();
  for (const PrinterEntry& e : all)
    if (e.isDefault) return e;
  // Reached when the CUPS default was itself left out of the list; the first entry is the PDF
  // printer.
  return all.front();
}

// ---- DEVMODEW ----

bool DefaultDevMode(const std::wstring& printer, DEVMODEW& dm) {
  PrinterEntry e;
  if (!FindPrinter(printer.c_str(), e)) return false;
  dm = DEVMODEW{};
  // Long names are cut to fit; the structure was zeroed just before, so the terminator is already
  // there.
  size_t n = std::min(e.name.size(), static_cast<size_t>(CCHDEVICENAME - 1));
  std::copy(e.name.begin(), e.name.begin() + static_cast<ptrdiff_t>(n), dm.dmDeviceName);
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLOR | DM_PRINTQUALITY | DM_YRESOLUTION;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  dm.dmPaperSize = DMPAPER_A4;
  dm.dmScale = 100;
  dm.dmCopies = 1;
  dm.dmPrintQuality = kDpi;
  dm.dmYResolution = kDpi;
  dm.dmColor = DMCOLOR_COLOR;
  dm.dmDuplex = DMDUP_SIMPLEX;
  return true;
}

// Copies a DEVMODE of unknown size into a full, zeroed structure. It returns false if the block is
// too short for its own claims; available is the number of bytes that may be read.
bool CopyDevMode(const void* block, size_t available, DEVMODEW& out) {
  out = DEVMODEW{};
  // The smallest usable block reaches through dmFields; without that neither the sizes nor the
  // valid fields are known.
  constexpr size_t kHeader = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
  if (!block || available < kHeader) return false;
  DEVMODEW head{};
  std::memcpy(&head, block, kHeader);
  size_t size = head.dmSize;
  // The driver's private bytes count too: dmSize 200 with dmDriverExtra 100 needs 300 available
  // bytes. Both are WORDs, so the sum cannot overflow.
  if (size < kHeader || size + head.dmDriverExtra > available) return false;
  // Only the public fields this structure has; a larger (newer) dmSize
  // brings nothing more, a smaller (older) one leaves the rest zero.
  std::memcpy(&out, block, std::min(size, sizeof(DEVMODEW)));
  // The names come from the caller and may fill their arrays completely, so both are terminated
  // here.
  out.dmDeviceName[CCHDEVICENAME - 1] = 0;
  out.dmFormName[CCHFORMNAME - 1] = 0;
  // Fields the block's size does not cover are not set, whatever dmFields says.
  auto covers = [&](size_t offset, size_t bytes) { return offset + bytes <= size; };
  struct Field {
    DWORD bit;
    size_t offset, bytes;
  } fields[] = {{DM_ORIENTATION, offsetof(DEVMODEW, dmOrientation), 2},
                {DM_PAPERSIZE, offsetof(DEVMODEW, dmPaperSize), 2},
                {DM_PAPERLENGTH, offsetof(DEVMODEW, dmPaperLength), 2},
                {DM_PAPERWIDTH, offsetof(DEVMODEW, dmPaperWidth), 2},
                {DM_SCALE, offsetof(DEVMODEW, dmScale), 2},
                {DM_COPIES, offsetof(DEVMODEW, dmCopies), 2},
                {DM_PRINTQUALITY, offsetof(DEVMODEW, dmPrintQuality), 2},
                {DM_COLOR, offsetof(DEVMODEW, dmColor), 2},
                {DM_DUPLEX, offsetof(DEVMODEW, dmDuplex), 2},
                {DM_YRESOLUTION, offsetof(DEVMODEW, dmYResolution), 2},
                {DM_COLLATE, offsetof(DEVMODEW, dmCollate), 2},
                {DM_FORMNAME, offsetof(DEVMODEW, dmFormName), sizeof(out.dmFormName)}};
  // A block that ends right after dmFields loses all the bits listed above, so zeroes are not
  // taken for settings.
  for (const Field& f : fields)
    if (!covers(f.offset, f.bytes)) out.dmFields &= ~f.bit;
  // The header is made to describe the copy: the full structure, without the driver data, which
  // was not copied.
  out.dmSize = sizeof(DEVMODEW);
  out.dmDriverExtra = 0;
  return true;
}

bool ReadDevModeHandle(HGLOBAL mem, DEVMODEW& out) {
  out = DEVMODEW{};
  if (!mem) return false;
  SIZE_T size = GlobalSize(mem);
  const void* p = GlobalLock(mem);
  if (!p) return false;
  bool ok = CopyDevMode(p, size, out);
  GlobalUnlock(mem);
  return ok;
}

// Returns a movable block that belongs to the caller, or null if memory runs out.
HGLOBAL NewDevModeHandle(const DEVMODEW& dm) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEW));
  if (!h) return nullptr;
  auto* p = static_cast<DEVMODEW*>(GlobalLock(h));
  *p = dm;
  p->dmSize = sizeof(DEVMODEW);
  p->dmDriverExtra = 0;
  GlobalUnlock(h);
  return h;
}

// Gives the upright sheet in tenths of a millimetre and ignores dmOrientation; the caller
// exchanges the sides for landscape. An unknown paper id leaves A4.
void PaperSize(const DEVMODEW& dm, int& width, int& length) {
  struct Paper {
    short id;
    int w, h;  // tenths of a millimetre
  } static const kPapers[] = {{DMPAPER_LETTER, 2159, 2794}, {DMPAPER_LEGAL, 2159, 3556}, {DMPAPER_A3, 2970, 4200},
                              {DMPAPER_A4, 2100, 2970},     {DMPAPER_A5, 1480, 2100},    {DMPAPER_B5, 1820, 2570},
                              {DMPAPER_ENV_DL, 1100, 2200}, {DMPAPER_ENV_C5, 1620, 2290}, {DMPAPER_A6, 1050, 1480}};
  width = 2100;
  length = 2970;
  if (dm.dmFields & DM_PAPERSIZE)
    for (const Paper& p : kPapers)
      if (p.id == dm.dmPaperSize) {
        width = p.w;
        length = p.h;
      }
  // Explicit dimensions win over the size, as drivers read them; nonsense
  // (zero, negative, beyond a metre) is ignored.
  if ((dm.dmFields & DM_PAPERWIDTH) && dm.dmPaperWidth > 0 && dm.dmPaperWidth <= 10000) width = dm.dmPaperWidth;
  if ((dm.dmFields & DM_PAPERLENGTH) && dm.dmPaperLength > 0 && dm.dmPaperLength <= 10000) length = dm.dmPaperLength;
}

// ---- DEVNAMES ----

bool ReadDevNames(const void* block, size_t size, DevNamesInfo& out) {
  // Cleared first and again after a partial read, so a false result does not leave half-filled
  // names.
  out = DevNamesInfo{};
  if (!block || size < sizeof(DEVNAMES)) return false;
  DEVNAMES dn;
  std::memcpy(&dn, block, sizeof(dn));
  // Offsets in DEVNAMES count WCHARs from the start of the block, so the size is converted; an odd
  // byte at the end drops out.
  const size_t chars = size / sizeof(WCHAR);
  // The first whole WCHAR after the header, rounded up: with 2-byte WCHARs the 8-byte DEVNAMES
  // gives 4. A smaller offset would point into the header and is refused.
  constexpr size_t kFirst = (sizeof(DEVNAMES) + sizeof(WCHAR) - 1) / sizeof(WCHAR);
  auto read = [&](WORD offset, std::wstring& s) {
    if (offset < kFirst || offset >= chars) return false;
    const WCHAR* base = static_cast<const WCHAR*>(block);
    const WCHAR* begin = base + offset;
    const WCHAR* end = base + chars;
    const WCHAR* nul = std::find(begin, end, L'\0');
    // A string without a terminator inside the block is refused, as it would run past the end.
    if (nul == end) return false;
    s.assign(begin, nul);
    return true;
  };
  if (!read(dn.wDriverOffset, out.driver) || !read(dn.wDeviceOffset, out.device) ||
      !read(dn.wOutputOffset, out.output)) {
    out = DevNamesInfo{};
    return false;
  }
  out.isDefault = (dn.wDefault & DN_DEFAULTPRN) != 0;
  return true;
}

bool ReadDevNamesHandle(HGLOBAL mem, DevNamesInfo& out) {
  out = DevNamesInfo{};
  if (!mem) return false;
  SIZE_T size = GlobalSize(mem);
  const void* p = GlobalLock(mem);
  if (!p) return false;
  bool ok = ReadDevNames(p, size, out);
  GlobalUnlock(mem);
  return ok;
}

HGLOBAL NewDevNamesHandle(const std::wstring& driver, const std::wstring& device, const std::wstring& output,
                          bool isDefault) {
  constexpr size_t kFirst = (sizeof(DEVNAMES) + sizeof(WCHAR) - 1) / sizeof(WCHAR);
  // With kFirst 4, "winspool", "sonvera PDF" and an empty output take 4 + 9 + 12 + 1 = 26 WCHARs,
  // at offsets 4, 13 and 25.
  size_t chars = kFirst + driver.size() + 1 + device.size() + 1 + output.size() + 1;
  // The offsets are WORDs, so a longer block could not be described.
  if (chars > 0xFFFF) return nullptr;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, chars * sizeof(WCHAR));
  if (!h) return nullptr;
  auto* base = static_cast<WCHAR*>(GlobalLock(h));
  size_t at = kFirst;
  DEVNAMES dn{};
  auto put = [&](const std::wstring& s) {
    WORD offset = static_cast<WORD>(at);
    std::copy(s.begin(), s.end(), base + at);
    at += s.size();
    base[at++] = 0;
    return offset;
  };
  dn.wDriverOffset = put(driver);
  dn.wDeviceOffset = put(device);
  dn.wOutputOffset = put(output);
  dn.wDefault = isDefault ? DN_DEFAULTPRN : 0;
  // The header is written last because its offsets are known only after the strings have been
  // placed.
  std::memcpy(base, &dn, sizeof(dn));
  GlobalUnlock(h);
  return h;
}

}  // namespace sonvera::print

using namespace sonvera;
using namespace sonvera::print;

BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE buffer, DWORD bufferSize, LPDWORD needed,
                   LPDWORD returned) {
  if (!needed || !returned || (level != 1 && level != 4)) {
    SetLastError(level != 1 && level != 4 ? ERROR_INVALID_LEVEL : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *needed = 0;
  *returned = 0;
  std::vector<PrinterEntry> list;
  // PRINTER_ENUM_DEFAULT wins over the other flags and gives a list of one.
  if (flags & PRINTER_ENUM_DEFAULT) {
    list.push_back(DefaultPrinter());
  } else if (flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS | PRINTER_ENUM_NAME)) {
    // A named server other than this machine has no printers here.
    if ((flags & PRINTER_ENUM_NAME) && name && *name) {
      SetLastError(ERROR_INVALID_NAME);
      return FALSE;
    }
    list = Printers();
  }
  const size_t record = level == 1 ? sizeof(PRINTER_INFO_1W) : sizeof(PRINTER_INFO_4W);
  size_t bytes = list.size() * record;
  // This sum has to match the put calls below exactly or the strings would overrun the buffer.
  // Level 1 stores "name,description,", the name and an empty comment: for "sonvera PDF" and
  // "PDF-Datei" that is 22 + 12 + 2 = 36 WCHARs with terminators.
  for (const PrinterEntry& e : list)
    bytes += (level == 1 ? (e.name.size() + 1) * 2 + e.description.size() + 2 + 1 : e.name.size() + 1) * sizeof(WCHAR);
  if (bytes > 0xFFFFFFFFu) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  *needed = static_cast<DWORD>(bytes);
  // The needed size is already stored, so a first call without a buffer can be used to ask for it.
  if (!buffer || bufferSize < bytes) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // Records first, their strings after them (the layout winspool hands out).
  auto* text = reinterpret_cast<WCHAR*>(buffer + list.size() * record);
  // Appends a string and returns its address inside the caller's buffer, so the records stay valid
  // as long as that buffer does.
  auto put = [&](const std::wstring& s) {
    WCHAR* at = text;
    std::copy(s.begin(), s.end(), text);
    text += s.size();
    *text++ = 0;
    return at;
  };
  for (size_t i = 0; i < list.size(); ++i) {
    const PrinterEntry& e = list[i];
    if (level == 1) {
      PRINTER_INFO_1W r{};
      r.Flags = PRINTER_ENUM_ICON8;
      r.pDescription = put(e.name + L"," + e.description + L",");
      r.pName = put(e.name);
      r.pComment = put(L"");
      // Copied bytewise because the caller's byte buffer need not be aligned for the structure.
      std::memcpy(buffer + i * record, &r, sizeof(r));
    } else {
      PRINTER_INFO_4W r{};
      r.pPrinterName = put(e.name);
      r.pServerName = nullptr;
      r.Attributes = e.kind == PrinterKind::Cups ? PRINTER_ATTRIBUTE_NETWORK : PRINTER_ATTRIBUTE_LOCAL;
      if (e.isDefault) r.Attributes |= PRINTER_ATTRIBUTE_DEFAULT;
      std::memcpy(buffer + i * record, &r, sizeof(r));
    }
  }
  *returned = static_cast<DWORD>(list.size());
  return TRUE;
}

BOOL GetDefaultPrinterW(LPWSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::wstring n = DefaultPrinter().name;
  // Counted in characters with the terminator: "sonvera PDF" needs 12.
  DWORD need = static_cast<DWORD>(n.size() + 1);
  if (!buffer || *size < need) {
    *size = need;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::copy(n.begin(), n.end(), buffer);
  buffer[n.size()] = 0;
  *size = need;
  return TRUE;
}

LONG DocumentPropertiesW(HWND, HANDLE, LPWSTR deviceName, PDEVMODEW output, PDEVMODEW input, DWORD mode) {
  DEVMODEW dm;
  if (!deviceName || !DefaultDevMode(deviceName, dm)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return -1;
  }
  // Mode 0 asks for the size of the output buffer, but an unknown printer has already failed
  // above.
  if (mode == 0) return static_cast<LONG>(sizeof(DEVMODEW));
  if (mode & DM_IN_BUFFER) {
    DEVMODEW in;
    // The size of the caller's memory is not known here, so only the block's own dmSize limits the
    // read.
    if (!input || !CopyDevMode(input, SIZE_MAX, in)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    MergeDevMode(dm, in);
  }
  if (mode & DM_OUT_BUFFER) {
    if (!output) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    *output = dm;
  }
  return 1;  // IDOK
}
