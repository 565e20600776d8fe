#pragma once
// Services of the skinned framework that controls, dialogs and templates
// share: the option-name table, the parsers of skin values, the readers of
// typed values from an ini reader, the process-wide cache of ini readers,
// file resolution against search folders, and the framework's switches
// (screen DPI, font-face check).
//
// Skin values are outside input: every parser here bounds what it reads
// and what it writes.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/OvPath.h"
#include "platform/win32/base/Types.h"
#include "skin/drawing/StringAndIntTable.h"

class COVIniFileReader;

// ---- framework switches -------------------------------------------------

// The horizontal and vertical screen DPI the controls scale to (96 until set).
void GetFrameworkDpi(int* dpiX, int* dpiY);
void SetFrameworkDpi(int dpiX, int dpiY);

// The maker's private font faces: a face for which the check answers true
// is usable only while those fonts are available and not switched off.
// Without a check (the default) no face is private, so every installed
// face is usable.
void SetPrivateFontCheck(std::function<bool(const wchar_t* face)> isPrivateFace, bool available);
void SetPrivateFontsSwitchedOff(bool off);
bool IsFontFaceUsable(const wchar_t* face);

// ---- option names -------------------------------------------------------

// The option-name table is COVStringAndIntTable (StringAndIntTable.h);
// everything below that parses names asks its process-wide instance.

// The OR of the names in text, starting from 0; the current value when
// there is no table.
int ParseOptionValue(const wchar_t* text, int current);

// ---- value parsers ------------------------------------------------------

// Four integers (commas count as blanks), missing ones 0. True for
// non-null arguments. `count` (optional) receives how many were read.
bool ParseRect(const wchar_t* text, RECT* out, int* count = nullptr);
// "r, g, b" or "r g b", each modulo 256, into RGB(r, g, b). False only
// without text or output; count (optional) = numbers read (missing ones 0).
bool ParseColor(const wchar_t* text, COLORREF* out, int* count = nullptr);
// Four numbers r, g, b, a into r | g<<8 | b<<16 | a<<24 (missing ones 0).
bool ParseColorAlpha(const wchar_t* text, COLORREF* out);

struct OVPointEntry {
  int x = 0, y = 0, right = 0, bottom = 0;
};
// Empties list and appends one entry per complete group of four numbers
// (separators blank, tab, line break, comma, semicolon, parentheses).
int ParsePointList(const wchar_t* text, std::vector<OVPointEntry>* list);
// x < 0: rect.right - right distance, else rect.left + x; y likewise.
int MakePolygonPoints(std::vector<POINT>* out, const std::vector<OVPointEntry>& entries, const RECT& rect);

// The index-th piece (from 1) of text between separators, the last piece
// running to the end. out holds at most outSize - 1 characters (longer
// pieces are cut). False when there are fewer pieces or no room.
bool GetToken(const wchar_t* text, wchar_t* out, size_t outSize, wchar_t separator, int index);
bool GetIntToken(const wchar_t* text, int* out, wchar_t separator, int index);

// a - b and a + b kept within int (skin numbers are outside input).
int SaturatedSub(int a, int b);
int SaturatedAdd(int a, int b);

// Decimal with optional sign after leading blanks, up to the first other
// character; no digits give 0 (and found = false).
int ParseDecimal(const wchar_t* text, bool* found = nullptr);

// ---- typed readers over an ini reader --------------------------------------

// The value of (section, key) cut to maxChars; false when there is no
// reader or the entry is absent or empty.
bool ReadIniText(COVIniFileReader* reader, const wchar_t* section, const wchar_t* key, std::wstring* out,
                 size_t maxChars = 511);
int ReadIniIntValue(COVIniFileReader* reader, const wchar_t* section, const wchar_t* key, int current);
int ReadOptionValue(COVIniFileReader* reader, const wchar_t* section, const wchar_t* key, int current);
unsigned ReadOptions(COVIniFileReader* reader, const wchar_t* section, const wchar_t* key, const wchar_t* addKey,
                     const wchar_t* removeKey, unsigned current);
bool ReadIniRectValue(COVIniFileReader* reader, const wchar_t* section, const wchar_t* key, RECT* out,
                      const RECT& defaultRect);
bool ReadPair(COVIniFileReader* reader, const wchar_t* section, const wchar_t* key, POINT* out,
              const POINT& defaultPair);
COLORREF ReadColorPlain(COVIniFileReader* reader, const wchar_t* section, const wchar_t* key, COLORREF current);

// ---- shared ini readers ---------------------------------------------------

using SharedIniReader = std::shared_ptr<COVIniFileReader>;
// The cached reader of path (parsed on first use); with reload a cached one
// is dropped first. Null when the file does not exist or cannot be parsed.
SharedIniReader OpenSharedIniReader(const wchar_t* path, bool reload);
// Pinned readers survive trimming. False when the reader is not cached.
bool PinSharedIniReader(COVIniFileReader* reader, bool pin);
// The memory limit of the cache (bytes); values below 0x80000 are refused.
bool SetSharedIniReaderLimit(size_t bytes);
// Drops every reader (pinned ones too); tests and shutdown.
void ClearSharedIniReaders();
size_t SharedIniReaderCount();

// ---- files -----------------------------------------------------------------

// folder + "\" + name (canonicalised) when that exists, else each search
// folder + name in turn; the last candidate tried when none exists. A name
// whose canonical form leaves its folder ("..\..\x") is not resolved there.
OvOSAL::OvPath ResolveFilePath(const wchar_t* folder, const wchar_t* name, const std::vector<std::wstring>& searchPaths);
bool SkinFileExists(const wchar_t* path);
