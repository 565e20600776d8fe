#pragma once
// The skinned framework's process-wide utilities: COVGUIUtils makes and
// drops the shared services (the name table, the timer object), and the free
// functions below are the typed skin-value readers, the bounded parsers,
// file and picture lookup with a fallback folder, window utilities and the
// framework switches with the controls' default font.
//
// The ini-reader cache and the parsers are the shared services of
// SkinServices.h; the functions here are the names the controls call and
// add only what those services lack. Both caches are guarded by their own
// locks, so the splash thread may read its layout while the GUI thread loads
// other skins.

#include <string>
#include <vector>

#include "platform/win32/base/Types.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/gdi/LogFont.h"
#include "skin/drawing/ControlTemplates.h"
#include "skin/drawing/SkinServices.h"

class CWnd;
class COV_DIB;
class COV_DIBBase;
class COVIniFileReader;
class COVTimerObject;

class COVGUIUtils {
 public:
  // Makes the name table (and the timer object) when none exists yet; what
  // it made, it drops again in the destructor.
  COVGUIUtils();
  virtual ~COVGUIUtils();
  COVGUIUtils(const COVGUIUtils&) = delete;
  COVGUIUtils& operator=(const COVGUIUtils&) = delete;

  // True while an instance lives.
  static bool IsAlive();

 private:
  bool m_ownsTable = false;
  COVTimerObject* m_timer = nullptr;  // the framework's timer object, when this instance made it
  std::vector<size_t> m_created;  // the registered services this instance made
};

// Services of other parts of the framework that live as long as the GUI
// utilities (the bitmap list of the control set): each registered pair is
// created by every COVGUIUtils constructor and destroyed by its destructor,
// in reverse order. A creator that throws is skipped (the service exists
// already). Register before the utilities are constructed.
void RegisterGUIUtilsService(void (*create)(), void (*destroy)());

// ---- ini-reader cache (the shared readers of SkinServices.h) ----------------

// Owned by the cache; null when the file does not exist or does not parse.
COVIniFileReader* GetIniReader(const wchar_t* path, bool reload);
// A reader in use is never evicted. False when the cache does not hold it.
bool SetIniReaderInUse(COVIniFileReader* reader, bool inUse);
void ClearIniCache();

// ---- control-template cache -------------------------------------------------

COVTemplateFilePtr GetControlTemplate(const wchar_t* folder, const wchar_t* file, bool create,
                                      const std::vector<std::wstring>* searchFolders = nullptr);
// Drops the files nobody but the cache holds; false without the utilities.
bool PurgeTemplateCache();

// ---- typed readers (ReadIniIntValue and ReadIniRectValue: SkinServices.h) -----

COLORREF ReadIniColorValue(COVIniFileReader* reader, const wchar_t* section, const wchar_t* key, COLORREF def);
DWORD ReadIniFlagsValue(COVIniFileReader* reader, const wchar_t* section, const wchar_t* key, DWORD def);
DWORD ReadIniOptionsValue(COVIniFileReader* reader, const wchar_t* section, const wchar_t* baseKey,
                          const wchar_t* addKey, const wchar_t* removeKey, DWORD def);
bool ReadIniPointValue(COVIniFileReader* reader, const wchar_t* section, const wchar_t* key, POINT* out,
                       const POINT& def);
bool ReadIniStringValue(COVIniFileReader* reader, const wchar_t* section, const wchar_t* key, std::wstring* out,
                        const wchar_t* def);

// ---- parsers ------------------------------------------------------------------

// Both work on the first 255 characters of the text only.
bool ParseColorValue(const wchar_t* text, COLORREF* out);
bool ParseRectValue(const wchar_t* text, RECT* out);
// The n-th (from 1) part between occurrences of the delimiter string, cut to
// outSize - 1 characters. False when the text holds no delimiter at all,
// has fewer than n parts, or for null or empty arguments.
bool GetToken(const wchar_t* text, wchar_t* out, size_t outSize, const wchar_t* delimiter, int n);
bool GetTokenInt(const wchar_t* text, int* out, const wchar_t* delimiter, int n);
// The longest part between any of the delimiter characters (the first of
// equal length); empty when there is none.
void GetLongestToken(std::wstring* out, const wchar_t* text, const wchar_t* delimiters);
// x = rect.left + first value (or rect.right - third when negative); y alike.
int BuildPolygonPoints(std::vector<POINT>* holder, const std::vector<OVPointEntry>& records, const RECT& rect);

// ---- files and pictures --------------------------------------------------------

// folder + file, canonical, when it exists; else the first search folder that
// holds it; else the last path tried. Names leaving their folder are refused.
std::wstring LocateFile(const wchar_t* folder, const wchar_t* file, const std::vector<std::wstring>& searchFolders);
// *out receives a new COV_DIB (the caller deletes it) or null.
bool LoadBitmapFile(const wchar_t* path, COV_DIB** out);
bool LoadBitmapFromFolder(const wchar_t* file, const wchar_t* folder, COV_DIB** out);
// primary folder + name + "." + extension, else the fallback folder's.
bool LoadSkinBitmap(const wchar_t* name, const wchar_t* primaryFolder, const wchar_t* fallbackFolder,
                    const wchar_t* extension, COV_DIB** out);
bool IsRectInBitmap(const COV_DIBBase* bitmap, const RECT* rect);
bool ResolveDrawRect(RECT* destination, const COV_DIBBase* bitmap, const RECT* source);

// ---- window utilities ---------------------------------------------------------

enum : int { OVALIGN_LEFT = 1, OVALIGN_RIGHT = 2, OVALIGN_TOP = 4, OVALIGN_BOTTOM = 8 };
void AlignWindowToWindow(HWND window, HWND reference, int referenceEdges, int windowEdges, bool resize, int dx = 0,
                         int dy = 0);
// Rescales a dialog laid out for dialog units mapping 10000 x 10000 to
// 15000 x 16250 pixels. False for a null window or one without handle.
bool RescaleDialogUnits(CWnd* dialog);
// The first id from 101 up to 0xE000 that no child of the window uses; 0
// for a null window.
int GetFreeControlId(HWND window);

// For Chinese, Japanese and Korean system locales: the dialog template of
// *templateName (a resource of the program's resource module, else the
// template given) rebuilt with the face "Tahoma", 8 points, handed out as a
// new block (the caller frees it with GlobalFree), with the RT_DLGINIT data
// of the same name; *templateName is then cleared. False (nothing changed)
// for other locales, without a name or resource module, or any failure.
bool OverrideDialogTemplateFont(const wchar_t** templateName, HGLOBAL* templateOut, const DLGTEMPLATE* templateIn,
                                const void** dlgInitData, HGLOBAL* dlgInitResource);

// ---- switches and default font ------------------------------------------------

bool EnableAnimatedControls(bool on);
bool EnableShapedControls(bool on);
bool EnableResizeRebuild(bool on);
bool EnableHoverHelp(bool on, int delayMs);
bool AreAnimatedControlsEnabled();
bool AreShapedControlsEnabled();
bool IsResizeRebuildEnabled();
bool IsHoverHelpEnabled(int* delayMs = nullptr);
void GetDefaultLogFont(LOGFONTW* font);
