#pragma once
// Fonts and text output over the font engine (platform/win32/gdi/text).
// DrawTextW/DrawTextExW belong to user32 on Windows; they are here because
// they draw with the DC's font.

#include "platform/win32/gdi/GdiTypes.h"

HFONT CreateFontIndirectW(const LOGFONTW* lf);
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCWSTR face);
BOOL GetTextMetricsW(HDC dc, LPTEXTMETRICW tm);
int GetTextFaceW(HDC dc, int count, LPWSTR face);
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR s, int n, LPSIZE size);
BOOL GetTextExtentExPointW(HDC dc, LPCWSTR s, int n, int maxExtent, LPINT fit, LPINT dx, LPSIZE size);
BOOL GetCharWidth32W(HDC dc, UINT first, UINT last, LPINT widths);
BOOL GetCharWidthW(HDC dc, UINT first, UINT last, LPINT widths);
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR s, int n);
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR s, UINT n, const INT* dx);
int DrawTextW(HDC dc, LPCWSTR s, int n, LPRECT rect, UINT format);
int DrawTextExW(HDC dc, LPWSTR s, int n, LPRECT rect, UINT format, LPDRAWTEXTPARAMS params);
int EnumFontFamiliesExW(HDC dc, LPLOGFONTW lf, FONTENUMPROCW proc, LPARAM lParam, DWORD flags);

// Charsets, ANSI code pages and the code-page bits of FONTSIGNATURE.fsCsb[0]
// in one table, as Windows documents them (bit 0 Latin 1 / 1252 /
// ANSI_CHARSET … bit 21 Johab / 1361, bit 31 symbol / CP_SYMBOL).
typedef FONTSIGNATURE* LPFONTSIGNATURE;

typedef struct tagCHARSETINFO {
  UINT ciCharset;
  UINT ciACP;
  FONTSIGNATURE fs;  // fsCsb[0] is the entry's one code-page bit, the rest 0
} CHARSETINFO, *LPCHARSETINFO;

#define TCI_SRCCHARSET 1u
#define TCI_SRCCODEPAGE 2u
#define TCI_SRCFONTSIG 3u
#define TCI_SRCLOCALE 0x1000u

// src is the value itself cast to a pointer for TCI_SRCCHARSET and
// TCI_SRCCODEPAGE, and points to fsCsb (two DWORDs) for TCI_SRCFONTSIG,
// where the lowest code-page bit set in fsCsb[0] that the table knows wins.
// FALSE when nothing matches; ERROR_INVALID_PARAMETER for a null cs or a
// flag other than these three (TCI_SRCLOCALE is not supported here).
BOOL TranslateCharsetInfo(DWORD* src, LPCHARSETINFO cs, DWORD flags);
// The charset of the DC's font as realised (tmCharSet), and its signature
// (the OS/2 table's Unicode and code-page ranges; zeros for a font without
// one). DEFAULT_CHARSET when the DC is bad or has no usable font.
int GetTextCharsetInfo(HDC dc, LPFONTSIGNATURE sig, DWORD flags);
int GetTextCharset(HDC dc);
