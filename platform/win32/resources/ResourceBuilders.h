#pragma once
// Builders that write the Windows binary layouts of dialog templates
// (DLGTEMPLATE and DLGTEMPLATEEX), menu templates (MENU and MENUEX) and
// accelerator tables from readable C++ data, and a reader for dialog
// templates. The bytes are what the resource compiler would put in a .res
// file: UTF-16LE text, 0xFFFF-prefixed ordinals, DWORD alignment relative
// to the start of the template.

#include <optional>
#include <string>
#include <vector>

#include "platform/win32/base/Types.h"

// Dialog styles the template itself interprets.
#ifndef DS_SETFONT
#define DS_ABSALIGN 0x0001u
#define DS_SYSMODAL 0x0002u
#define DS_3DLOOK 0x0004u
#define DS_FIXEDSYS 0x0008u
#define DS_NOFAILCREATE 0x0010u
#define DS_LOCALEDIT 0x0020u
#define DS_SETFONT 0x0040u
#define DS_MODALFRAME 0x0080u
#define DS_NOIDLEMSG 0x0100u
#define DS_SETFOREGROUND 0x0200u
#define DS_CONTROL 0x0400u
#define DS_CENTER 0x0800u
#define DS_CENTERMOUSE 0x1000u
#define DS_CONTEXTHELP 0x2000u
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)
#endif

// Accelerator flags and the table entry of LoadAccelerators/CreateAcceleratorTable.
#ifndef FVIRTKEY
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10
typedef struct tagACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
} ACCEL, *LPACCEL;
#endif

namespace sonvera::win32::res {

// A string or an ordinal, as templates store class names, titles and menus.
struct SzOrOrd {
  bool isOrdinal = false;
  WORD ordinal = 0;
  std::wstring text;
  SzOrOrd() = default;
  SzOrOrd(const wchar_t* s) : text(s ? s : L"") {}  // NOLINT
  SzOrOrd(std::wstring s) : text(std::move(s)) {}   // NOLINT
  static SzOrOrd Ord(WORD value) {
    SzOrOrd r;
    r.isOrdinal = true;
    r.ordinal = value;
    return r;
  }
  bool Empty() const { return !isOrdinal && text.empty(); }
};

// The predefined control classes by ordinal.
inline constexpr WORD kClassButton = 0x0080;
inline constexpr WORD kClassEdit = 0x0081;
inline constexpr WORD kClassStatic = 0x0082;
inline constexpr WORD kClassListBox = 0x0083;
inline constexpr WORD kClassScrollBar = 0x0084;
inline constexpr WORD kClassComboBox = 0x0085;

struct DialogItem {
  DWORD style = 0;  // WS_CHILD | WS_VISIBLE are added by the builder helpers, not here
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;  // a WORD in DLGITEMTEMPLATE
  SzOrOrd windowClass;
  SzOrOrd title;
  DWORD helpId = 0;  // DLGITEMTEMPLATEEX only
  std::vector<BYTE> creationData;
};

struct DialogFont {
  WORD pointSize = 8;
  std::wstring typeface = L"MS Shell Dlg";
  WORD weight = 0;  // DLGTEMPLATEEX only
  BYTE italic = 0;
  BYTE charset = 1;  // DEFAULT_CHARSET
};

struct Dialog {
  bool extended = false;  // DLGTEMPLATEEX
  DWORD helpId = 0;
  DWORD style = 0;  // DS_SETFONT is added when a font is given
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  SzOrOrd menu;
  SzOrOrd windowClass;
  std::wstring title;
  std::optional<DialogFont> font;
  std::vector<DialogItem> items;
};

std::vector<BYTE> BuildDialogTemplate(const Dialog& dialog);

// The resource compiler's control statements with their default styles
// (each adds WS_CHILD | WS_VISIBLE; `style` is OR'ed in).
DialogItem PushButton(const wchar_t* text, DWORD id, short x, short y, short cx, short cy, DWORD style = 0);
DialogItem DefPushButton(const wchar_t* text, DWORD id, short x, short y, short cx, short cy, DWORD style = 0);
DialogItem LText(const wchar_t* text, DWORD id, short x, short y, short cx, short cy, DWORD style = 0);
DialogItem RText(const wchar_t* text, DWORD id, short x, short y, short cx, short cy, DWORD style = 0);
DialogItem CText(const wchar_t* text, DWORD id, short x, short y, short cx, short cy, DWORD style = 0);
DialogItem EditText(DWORD id, short x, short y, short cx, short cy, DWORD style = 0);
DialogItem AutoCheckBox(const wchar_t* text, DWORD id, short x, short y, short cx, short cy, DWORD style = 0);
DialogItem AutoRadioButton(const wchar_t* text, DWORD id, short x, short y, short cx, short cy, DWORD style = 0);
DialogItem GroupBox(const wchar_t* text, DWORD id, short x, short y, short cx, short cy, DWORD style = 0);
DialogItem ComboBox(DWORD id, short x, short y, short cx, short cy, DWORD style = 0);
DialogItem ListBox(DWORD id, short x, short y, short cx, short cy, DWORD style = 0);
// CONTROL text, id, class, style, x, y, cx, cy, exStyle (style as given plus WS_CHILD | WS_VISIBLE).
DialogItem Control(SzOrOrd text, DWORD id, SzOrOrd windowClass, DWORD style, short x, short y, short cx, short cy,
                   DWORD exStyle = 0);

// A child control exactly as given: WS_CHILD is added, WS_VISIBLE only when
// `style` has it (for controls a dialog shows itself later).
DialogItem ChildControl(DWORD id, SzOrOrd windowClass, const wchar_t* text, DWORD style, short x, short y, short cx,
                        short cy);

// The template of a child dialog (a pane inside another window):
// WS_CHILD | DS_CONTROL | WS_CLIPCHILDREN, cx x cy dialog units, the
// 8-point "MS Shell Dlg" font and the given items.
Dialog ChildDialog(short cx, short cy, std::vector<DialogItem> items = {});
// Registers ChildDialog(cx, cy, items) as dialog `id` of the program's own
// module, unless the module has a dialog of that id already (then that one
// is kept). True when the dialog is there afterwards.
bool RegisterChildDialog(WORD id, short cx, short cy, std::vector<DialogItem> items = {});

// Reads a DLGTEMPLATE or DLGTEMPLATEEX back; nullopt when the bytes are
// cut short or malformed.
std::optional<Dialog> ParseDialogTemplate(const void* data, size_t size);

// Menus. `flags` are the MF_ flags of a MENU template item (MF_GRAYED,
// MF_DISABLED, MF_CHECKED, MF_MENUBARBREAK, MF_MENUBREAK, MF_HELP,
// MF_OWNERDRAW); MF_POPUP and MF_END are set by the builder. For MENUEX
// the flags become MFT_/MFS_ values, and exType/exState are OR'ed in
// (MFT_RADIOCHECK, MFS_DEFAULT, ...).
struct MenuItem {
  std::wstring text;
  UINT id = 0;
  UINT flags = 0;
  bool separator = false;
  bool popup = false;
  std::vector<MenuItem> items;
  DWORD exType = 0;
  DWORD exState = 0;
  DWORD helpId = 0;  // popups of MENUEX
};

MenuItem Item(const wchar_t* text, UINT id, UINT flags = 0);
MenuItem Separator();
MenuItem Popup(const wchar_t* text, std::vector<MenuItem> items, UINT flags = 0);

std::vector<BYTE> BuildMenuTemplate(const std::vector<MenuItem>& items);
std::vector<BYTE> BuildMenuExTemplate(const std::vector<MenuItem>& items, DWORD helpId = 0);

// The accelerator table resource: 8-byte entries (flags, key, command,
// padding), the last one marked with 0x80.
std::vector<BYTE> BuildAcceleratorTable(const std::vector<ACCEL>& entries);

// MFC's RT_DLGINIT data: the initial strings of combo boxes and list boxes
// of a dialog, entries of control id, message (CB_ADDSTRING 0x0143,
// LB_ADDSTRING 0x0180; MFC's old 0x0403/0x1234 values pass through) and the
// text as ANSI bytes (Windows-1252) with its terminator, ended by a 0 word.
struct DlgInitEntry {
  WORD controlId;
  WORD message;
  std::string ansiText;
};
std::vector<BYTE> BuildDlgInit(const std::vector<DlgInitEntry>& entries);

// An RT_BITMAP resource from the bytes of a .bmp file: the file without its
// 14-byte BITMAPFILEHEADER. Empty when the bytes do not start with "BM".
std::vector<BYTE> BitmapResourceFromBmpFile(const std::vector<BYTE>& file);

}  // namespace sonvera::win32::res
