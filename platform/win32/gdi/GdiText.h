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
