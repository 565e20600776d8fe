#pragma once
// Printing (winspool, the printing half of gdi32 and comdlg32's print
// dialog): the printers the layer offers, DEVMODEW and DEVNAMES blocks,
// printer DCs (CreateDCW with "WINSPOOL" or a printer's name), the print
// job calls StartDocW to EndDoc, and PrintDlgW.
//
// Printers: "sonvera PDF" always (PDF files), plus the destinations of a
// CUPS scheduler when one answers. Pages are cairo PDF pages of the
// DEVMODE's paper and orientation at 300 pixels per inch; text stays text.

#include <string>

#include "platform/win32/base/Types.h"
#include "platform/win32/gdi/GdiTypes.h"

// ---------------------------------------------------------------------------
// DEVMODEW (the printer half of its unions)

#define CCHDEVICENAME 32
#define CCHFORMNAME 32
#define DM_SPECVERSION 0x0401

#define DM_ORIENTATION 0x00000001u
#define DM_PAPERSIZE 0x00000002u
#define DM_PAPERLENGTH 0x00000004u
#define DM_PAPERWIDTH 0x00000008u
#define DM_SCALE 0x00000010u
#define DM_COPIES 0x00000100u
#define DM_DEFAULTSOURCE 0x00000200u
#define DM_PRINTQUALITY 0x00000400u
#define DM_COLOR 0x00000800u
#define DM_DUPLEX 0x00001000u
#define DM_YRESOLUTION 0x00002000u
#define DM_COLLATE 0x00008000u
#define DM_FORMNAME 0x00010000u

#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2

#define DMPAPER_LETTER 1
#define DMPAPER_LEGAL 5
#define DMPAPER_A3 8
#define DMPAPER_A4 9
#define DMPAPER_A5 11
#define DMPAPER_B5 13
#define DMPAPER_ENV_DL 27
#define DMPAPER_ENV_C5 28
#define DMPAPER_A6 70
#define DMPAPER_USER 256

#define DMCOLOR_MONOCHROME 1
#define DMCOLOR_COLOR 2
#define DMDUP_SIMPLEX 1

typedef struct _devicemodeW {
  WCHAR dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;         // bytes of the public part
  WORD dmDriverExtra;  // private bytes after it
  DWORD dmFields;
  short dmOrientation;
  short dmPaperSize;
  short dmPaperLength;  // tenths of a millimetre
  short dmPaperWidth;
  short dmScale;
  short dmCopies;
  short dmDefaultSource;
  short dmPrintQuality;
  short dmColor;
  short dmDuplex;
  short dmYResolution;
  short dmTTOption;
  short dmCollate;
  WCHAR dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmNup;
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
} DEVMODEW, *PDEVMODEW, *LPDEVMODEW;

// DEVNAMES: offsets in characters from the start of the block to the
// driver, device and port names (each NUL-terminated).
typedef struct tagDEVNAMES {
  WORD wDriverOffset;
  WORD wDeviceOffset;
  WORD wOutputOffset;
  WORD wDefault;  // DN_DEFAULTPRN: the names are the default printer's
} DEVNAMES, *LPDEVNAMES;
#define DN_DEFAULTPRN 0x0001

// ---------------------------------------------------------------------------
// Printers

#define PRINTER_ENUM_DEFAULT 0x00000001u
#define PRINTER_ENUM_LOCAL 0x00000002u
#define PRINTER_ENUM_CONNECTIONS 0x00000004u
#define PRINTER_ENUM_NAME 0x00000008u
#define PRINTER_ENUM_NETWORK 0x00000040u

#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004u
#define PRINTER_ATTRIBUTE_NETWORK 0x00000010u
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040u

#define PRINTER_ENUM_ICON8 0x00800000u

typedef struct _PRINTER_INFO_1W {
  DWORD Flags;
  LPWSTR pDescription;
  LPWSTR pName;
  LPWSTR pComment;
} PRINTER_INFO_1W;

typedef struct _PRINTER_INFO_4W {
  LPWSTR pPrinterName;
  LPWSTR pServerName;
  DWORD Attributes;
} PRINTER_INFO_4W;

// Levels 1 and 4. The usual two calls: a too small buffer fails with
// ERROR_INSUFFICIENT_BUFFER and the bytes needed in *needed.
BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE buffer, DWORD bufferSize, LPDWORD needed,
                   LPDWORD returned);
// *size in characters, with the terminating NUL.
BOOL GetDefaultPrinterW(LPWSTR buffer, LPDWORD size);

#define DM_OUT_BUFFER 2
#define DM_IN_PROMPT 4
#define DM_IN_BUFFER 8
// The printer's DEVMODEW size (mode 0), or its defaults merged with
// `input`'s valid fields into `output` (DM_OUT_BUFFER, optionally
// DM_IN_BUFFER). IDOK on success, a negative value on failure.
LONG DocumentPropertiesW(HWND hwnd, HANDLE printer, LPWSTR deviceName, PDEVMODEW output, PDEVMODEW input,
                         DWORD mode);

// ---------------------------------------------------------------------------
// Print jobs

typedef struct _DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;    // a file for the job instead of the printer
  LPCWSTR lpszDatatype;
  DWORD fwType;
} DOCINFOW, *LPDOCINFOW;

// The cbSize programs written for 32-bit Windows set; accepted as well as
// sizeof(DOCINFOW).
#define DOCINFOW_SIZE_WIN32 20

#define SP_ERROR (-1)
#define SP_APPABORT (-2)
#define SP_USERABORT (-3)
#define SP_OUTOFDISK (-4)

// A job number greater than 0, or SP_ERROR with the last error set.
int StartDocW(HDC dc, const DOCINFOW* info);
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);

// ---------------------------------------------------------------------------
// The print dialog

typedef UINT_PTR(CALLBACK* LPPRINTHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR(CALLBACK* LPSETUPHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagPDW {
  DWORD lStructSize;
  HWND hwndOwner;
  HGLOBAL hDevMode;
  HGLOBAL hDevNames;
  HDC hDC;
  DWORD Flags;
  WORD nFromPage;
  WORD nToPage;
  WORD nMinPage;
  WORD nMaxPage;
  WORD nCopies;
  HINSTANCE hInstance;
  LPARAM lCustData;
  LPPRINTHOOKPROC lpfnPrintHook;
  LPSETUPHOOKPROC lpfnSetupHook;
  LPCWSTR lpPrintTemplateName;
  LPCWSTR lpSetupTemplateName;
  HGLOBAL hPrintTemplate;
  HGLOBAL hSetupTemplate;
} PRINTDLGW, *LPPRINTDLGW;

// The size programs written for 32-bit Windows put in lStructSize (the
// structure packed to bytes there); accepted as well as sizeof(PRINTDLGW).
#define PRINTDLGW_SIZE_WIN32 66

#define PD_ALLPAGES 0x00000000u
#define PD_SELECTION 0x00000001u
#define PD_PAGENUMS 0x00000002u
#define PD_NOSELECTION 0x00000004u
#define PD_NOPAGENUMS 0x00000008u
#define PD_COLLATE 0x00000010u
#define PD_PRINTTOFILE 0x00000020u
#define PD_PRINTSETUP 0x00000040u
#define PD_NOWARNING 0x00000080u
#define PD_RETURNDC 0x00000100u
#define PD_RETURNIC 0x00000200u
#define PD_RETURNDEFAULT 0x00000400u
#define PD_SHOWHELP 0x00000800u
#define PD_ENABLEPRINTHOOK 0x00001000u
#define PD_ENABLESETUPHOOK 0x00002000u
#define PD_ENABLEPRINTTEMPLATE 0x00004000u
#define PD_ENABLESETUPTEMPLATE 0x00008000u
#define PD_USEDEVMODECOPIES 0x00040000u
#define PD_USEDEVMODECOPIESANDCOLLATE 0x00040000u
#define PD_DISABLEPRINTTOFILE 0x00080000u
#define PD_HIDEPRINTTOFILE 0x00100000u
#define PD_NONETWORKBUTTON 0x00200000u
#define PD_CURRENTPAGE 0x00400000u
#define PD_NOCURRENTPAGE 0x00800000u

#define PDERR_SETUPFAILURE 0x1001u
#define PDERR_PARSEFAILURE 0x1002u
#define PDERR_RETDEFFAILURE 0x1003u
#define PDERR_LOADDRVFAILURE 0x1004u
#define PDERR_GETDEVMODEFAIL 0x1005u
#define PDERR_INITFAILURE 0x1006u
#define PDERR_NODEVICES 0x1007u
#define PDERR_NODEFAULTPRN 0x1008u
#define PDERR_DNDMMISMATCH 0x1009u
#define PDERR_CREATEICFAILURE 0x100Au
#define PDERR_PRINTERNOTFOUND 0x100Bu
#define PDERR_DEFAULTDIFFERENT 0x100Cu

// Control ids of the layer's print dialog.
#define cmb4 0x0473  // printer
#define cmb2 0x0471  // paper
#define rad1 0x0420  // all pages
#define rad3 0x0422  // pages from ... to
#define rad4 0x0423  // portrait
#define rad5 0x0424  // landscape
#define edt1 0x0480  // from
#define edt2 0x0481  // to
#define edt3 0x0482  // copies
#define stc12 0x0440  // the printer's description

// The dialog (or, with PD_RETURNDEFAULT, no dialog: the default printer).
// Without a dialog shown, hDevMode and hDevNames must be null on entry.
// Fills hDevMode/hDevNames (new movable blocks, or the caller's updated),
// hDC with PD_RETURNDC (PD_RETURNIC: an information DC), the page range
// and copies. FALSE with CommDlgExtendedError() 0 when cancelled.
BOOL PrintDlgW(LPPRINTDLGW pd);

namespace sonvera::print {

// The layer's PDF printer, always there.
extern const wchar_t kPdfPrinterName[];  // "sonvera PDF"

// A DEVMODEW from outside (a stored block, a caller's pointer): read only
// within `available` bytes (a block's GlobalSize, or SIZE_MAX for a caller's
// structure of unknown size, then bounded by its own dmSize). False for a
// block too short for its header or whose dmSize/dmDriverExtra reach past
// it; `out` then holds nothing read from it.
bool CopyDevMode(const void* block, size_t available, DEVMODEW& out);
// A DEVNAMES block's three names, read only within its `size` bytes. False
// when the block is shorter than the header, an offset points into the
// header or past the end, or a name has no NUL inside the block.
struct DevNamesInfo {
  std::wstring driver, device, output;
  bool isDefault = false;
};
bool ReadDevNames(const void* block, size_t size, DevNamesInfo& out);
// The same for movable global blocks (locked and unlocked here).
bool ReadDevModeHandle(HGLOBAL mem, DEVMODEW& out);
bool ReadDevNamesHandle(HGLOBAL mem, DevNamesInfo& out);
// New movable blocks: a printer's defaults, names for a printer.
HGLOBAL NewDevModeHandle(const DEVMODEW& devMode);
HGLOBAL NewDevNamesHandle(const std::wstring& driver, const std::wstring& device, const std::wstring& output,
                          bool isDefault);
// A printer's default DEVMODEW (false when there is no such printer).
bool DefaultDevMode(const std::wstring& printer, DEVMODEW& out);
// Paper in tenths of a millimetre, as the DEVMODEW's fields choose it
// (width and length override the size; unknown sizes are A4), before
// orientation.
void PaperSize(const DEVMODEW& devMode, int& width, int& length);

}  // namespace sonvera::print
