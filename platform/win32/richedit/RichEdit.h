/*
 * Supplies the constants and structures through which a program talks to a rich edit window, plus
 * one function that registers the window classes. Requests go out as EM_ messages, many of them
 * carrying a pointer to one of the structures below. Answers come back as return values, as filled
 * structures, or as WM_NOTIFY notifications whose structures begin with an NMHDR. Many structures
 * hold a mask or flags word that decides which other fields count, so mask, flags and size fields
 * have to be set before the message is sent.
 */
#pragma once
// The rich edit control of version 2.0 ("RichEdit20W", riched20.dll): its
// messages, notifications, styles and structures with their Windows values.
// The shared EM_ messages of the Edit control come from Controls.h.
//
// Text is kept with a single CR between paragraphs, as the version 2.0
// control stores it: character positions (cp) count one per paragraph
// break. WM_GETTEXT / WM_GETTEXTLENGTH and GT_USECRLF give CR LF.

#include "platform/win32/controls/Controls.h"
#include "platform/win32/gdi/WinGdi.h"

#define RICHEDIT_CLASSW L"RichEdit20W"
#define RICHEDIT_CLASSA "RichEdit20A"
#define RICHEDIT_CLASS10A "RICHEDIT"

// Styles of the rich edit on top of the ES_ ones.
#ifndef ES_SAVESEL
#define ES_SAVESEL 0x00008000L
#endif
#ifndef ES_SUNKEN
#define ES_SUNKEN 0x00004000L
#endif
#ifndef ES_DISABLENOSCROLL
#define ES_DISABLENOSCROLL 0x00002000L
#endif
#ifndef ES_SELECTIONBAR
#define ES_SELECTIONBAR 0x01000000L
#endif
#ifndef ES_NOOLEDRAGDROP
// Same bit as ES_UPPERCASE of the Edit control, so what it means depends on the window class.
#define ES_NOOLEDRAGDROP 0x00000008L
#endif

#ifndef EM_SETLIMITTEXT
#define EM_SETLIMITTEXT EM_LIMITTEXT
#endif

// Messages (WM_USER based).
#define EM_CANPASTE (WM_USER + 50)
#define EM_DISPLAYBAND (WM_USER + 51)
// Fills a CHARRANGE with full 32-bit positions, whereas the return value of EM_GETSEL packs them
// into 16 bits each.
#define EM_EXGETSEL (WM_USER + 52)
#define EM_EXLIMITTEXT (WM_USER + 53)
#define EM_EXLINEFROMCHAR (WM_USER + 54)
#define EM_EXSETSEL (WM_USER + 55)
#define EM_FINDTEXT (WM_USER + 56)
#define EM_FORMATRANGE (WM_USER + 57)
#define EM_GETCHARFORMAT (WM_USER + 58)
#define EM_GETEVENTMASK (WM_USER + 59)
#define EM_GETOLEINTERFACE (WM_USER + 60)
#define EM_GETPARAFORMAT (WM_USER + 61)
#define EM_GETSELTEXT (WM_USER + 62)
#define EM_HIDESELECTION (WM_USER + 63)
#define EM_PASTESPECIAL (WM_USER + 64)
#define EM_REQUESTRESIZE (WM_USER + 65)
#define EM_SELECTIONTYPE (WM_USER + 66)
#define EM_SETBKGNDCOLOR (WM_USER + 67)
#define EM_SETCHARFORMAT (WM_USER + 68)
#define EM_SETEVENTMASK (WM_USER + 69)
#define EM_SETOLECALLBACK (WM_USER + 70)
#define EM_SETPARAFORMAT (WM_USER + 71)
#define EM_SETTARGETDEVICE (WM_USER + 72)
#define EM_STREAMIN (WM_USER + 73)
#define EM_STREAMOUT (WM_USER + 74)
#define EM_GETTEXTRANGE (WM_USER + 75)
#define EM_FINDWORDBREAK (WM_USER + 76)
#define EM_SETOPTIONS (WM_USER + 77)
#define EM_GETOPTIONS (WM_USER + 78)
#define EM_FINDTEXTEX (WM_USER + 79)
// The numbers jump from 79 to 82 here. They are fixed message numbers, so gaps must not be closed
// up.
#define EM_SETUNDOLIMIT (WM_USER + 82)
#define EM_REDO (WM_USER + 84)
#define EM_CANREDO (WM_USER + 85)
#define EM_STOPGROUPTYPING (WM_USER + 88)
#define EM_SETTEXTMODE (WM_USER + 89)
#define EM_GETTEXTMODE (WM_USER + 90)
#define EM_AUTOURLDETECT (WM_USER + 91)
#define EM_GETAUTOURLDETECT (WM_USER + 92)
#define EM_GETTEXTEX (WM_USER + 94)
#define EM_GETTEXTLENGTHEX (WM_USER + 95)
#define EM_SHOWSCROLLBAR (WM_USER + 96)
#define EM_SETTEXTEX (WM_USER + 97)
#define EM_FINDTEXTW (WM_USER + 123)
#define EM_FINDTEXTEXW (WM_USER + 124)

// Notifications: EN_ codes of WM_NOTIFY.
#define EN_MSGFILTER 0x0700
#define EN_REQUESTRESIZE 0x0701
#define EN_SELCHANGE 0x0702
#define EN_DROPFILES 0x0703
#define EN_PROTECTED 0x0704
#define EN_CORRECTTEXT 0x0705
#define EN_STOPNOUNDO 0x0706
#define EN_IMECHANGE 0x0707
#define EN_SAVECLIPBOARD 0x0708
#define EN_OLEOPFAILED 0x0709
#define EN_OBJECTPOSITIONS 0x070a
#define EN_LINK 0x070b
#define EN_DRAGDROPDONE 0x070c

// Event mask.
#define ENM_NONE 0x00000000
#define ENM_CHANGE 0x00000001
#define ENM_UPDATE 0x00000002
#define ENM_SCROLL 0x00000004
#define ENM_SCROLLEVENTS 0x00000008
#define ENM_DRAGDROPDONE 0x00000010
// Key and mouse events both arrive as EN_MSGFILTER, so there is no notification code per bit. The
// mask starts at ENM_NONE, and a parent has to set bits with EM_SETEVENTMASK first.
#define ENM_KEYEVENTS 0x00010000
#define ENM_MOUSEEVENTS 0x00020000
#define ENM_REQUESTRESIZE 0x00040000
#define ENM_SELCHANGE 0x00080000
#define ENM_DROPFILES 0x00100000
#define ENM_PROTECTED 0x00200000
#define ENM_CORRECTTEXT 0x00400000
#define ENM_IMECHANGE 0x00800000
#define ENM_LANGCHANGE 0x01000000
#define ENM_OBJECTPOSITIONS 0x02000000
#define ENM_LINK 0x04000000

// Options (EM_SETOPTIONS / EM_GETOPTIONS).
#define ECOOP_SET 0x0001
// The ECOOP_ values are operation codes, not bits: 3 is AND, not SET combined with OR. With
// options 0x0040, OR 0x0800 gives 0x0840, while AND 0x0800 gives 0.
#define ECOOP_OR 0x0002
#define ECOOP_AND 0x0003
#define ECOOP_XOR 0x0004
#define ECO_AUTOWORDSELECTION 0x00000001
#define ECO_AUTOVSCROLL 0x00000040
#define ECO_AUTOHSCROLL 0x00000080
#define ECO_NOHIDESEL 0x00000100
#define ECO_READONLY 0x00000800
#define ECO_WANTRETURN 0x00001000
#define ECO_SAVESEL 0x00008000
// Equals ES_SELECTIONBAR, just as ECO_SAVESEL equals ES_SAVESEL, so these options and styles share
// bit positions.
#define ECO_SELECTIONBAR 0x01000000
#define ECO_VERTICAL 0x00400000

// Character format masks and effects.
#define CFM_BOLD 0x00000001
#define CFM_ITALIC 0x00000002
#define CFM_UNDERLINE 0x00000004
#define CFM_STRIKEOUT 0x00000008
#define CFM_PROTECTED 0x00000010
#define CFM_LINK 0x00000020
#define CFM_SMALLCAPS 0x00000040
#define CFM_ALLCAPS 0x00000080
#define CFM_HIDDEN 0x00000100
#define CFM_OUTLINE 0x00000200
#define CFM_SHADOW 0x00000400
#define CFM_EMBOSS 0x00000800
#define CFM_IMPRINT 0x00001000
#define CFM_DISABLED 0x00002000
#define CFM_REVISED 0x00004000
#define CFM_REVAUTHOR 0x00008000
// Covers both CFE_SUBSCRIPT (0x00010000) and CFE_SUPERSCRIPT (0x00020000), because the two exclude
// each other: setting one under this mask also clears the other.
#define CFM_SUBSCRIPT 0x00030000
#define CFM_SUPERSCRIPT CFM_SUBSCRIPT
#define CFM_ANIMATION 0x00040000
#define CFM_STYLE 0x00080000
#define CFM_KERNING 0x00100000
#define CFM_SPACING 0x00200000
#define CFM_WEIGHT 0x00400000
#define CFM_UNDERLINETYPE 0x00800000
#define CFM_LCID 0x02000000
#define CFM_BACKCOLOR 0x04000000
#define CFM_CHARSET 0x08000000
#define CFM_OFFSET 0x10000000
#define CFM_FACE 0x20000000
#define CFM_COLOR 0x40000000
#define CFM_SIZE 0x80000000
// CFM_COLOR belongs here because its bit doubles as the effect CFE_AUTOCOLOR.
#define CFM_EFFECTS (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_COLOR | CFM_STRIKEOUT | CFM_PROTECTED | CFM_LINK)
// Works out to 0xF800003F, which covers the CHARFORMATW fields only. The fields added by
// CHARFORMAT2W need their own mask bits.
#define CFM_ALL (CFM_EFFECTS | CFM_SIZE | CFM_FACE | CFM_OFFSET | CFM_CHARSET)

#define CFE_BOLD 0x00000001
#define CFE_ITALIC 0x00000002
#define CFE_UNDERLINE 0x00000004
#define CFE_STRIKEOUT 0x00000008
#define CFE_PROTECTED 0x00000010
#define CFE_LINK 0x00000020
#define CFE_SUBSCRIPT 0x00010000
#define CFE_SUPERSCRIPT 0x00020000
// When set in dwEffects, the system colour is used and crBackColor is ignored; CFE_AUTOCOLOR does
// the same for crTextColor.
#define CFE_AUTOBACKCOLOR CFM_BACKCOLOR
#define CFE_AUTOCOLOR CFM_COLOR

#define SCF_DEFAULT 0x0000
#define SCF_SELECTION 0x0001
// Has to be combined with SCF_SELECTION, giving 0x0003.
#define SCF_WORD 0x0002
#define SCF_ALL 0x0004
#define SCF_USEUIRULES 0x0008

// Streams.
#define SF_TEXT 0x0001
#define SF_RTF 0x0002
// Equals SF_TEXT | SF_RTF, so testing the SF_TEXT bit alone also matches this RTF format.
#define SF_RTFNOOBJS 0x0003
#define SF_TEXTIZED 0x0004
// Modifies SF_TEXT rather than standing alone: wide plain text is 0x0011.
#define SF_UNICODE 0x0010
#define SFF_PLAINRTF 0x4000
#define SFF_SELECTION 0x8000

// EM_GETTEXTEX / EM_GETTEXTLENGTHEX / EM_SETTEXTEX.
#define GT_DEFAULT 0
#define GT_USECRLF 1
#define GT_SELECTION 2
#define GTL_DEFAULT 0
#define GTL_USECRLF 1
// GTL_PRECISE and GTL_CLOSE exclude each other, as do GTL_NUMCHARS and GTL_NUMBYTES.
#define GTL_PRECISE 2
#define GTL_CLOSE 4
#define GTL_NUMCHARS 8
#define GTL_NUMBYTES 16
#define ST_DEFAULT 0
#define ST_KEEPUNDO 1
#define ST_SELECTION 2
#define ST_NEWCHARS 4
// The code page that means "wide text" in these structures.
#define CP_UNICODE_RICHEDIT 1200

// EM_FINDTEXT(EX) flags.
#ifndef FR_DOWN
#define FR_DOWN 0x00000001
#endif
#ifndef FR_WHOLEWORD
#define FR_WHOLEWORD 0x00000002
#endif
#ifndef FR_MATCHCASE
#define FR_MATCHCASE 0x00000004
#endif

// EM_SELECTIONTYPE and SELCHANGE::seltyp.
#define SEL_EMPTY 0x0000
#define SEL_TEXT 0x0001
#define SEL_OBJECT 0x0002
// Added to SEL_TEXT when more than one character is selected, giving 0x0005, so test bits instead
// of comparing for equality.
#define SEL_MULTICHAR 0x0004
#define SEL_MULTIOBJECT 0x0008

// EM_SETTEXTMODE / EM_GETTEXTMODE.
#define TM_PLAINTEXT 1
#define TM_RICHTEXT 2
#define TM_SINGLELEVELUNDO 4
// One text mode is combined with one undo mode, for example TM_PLAINTEXT | TM_MULTILEVELUNDO = 9.
// EM_SETTEXTMODE fails once the control holds text.
#define TM_MULTILEVELUNDO 8

// Half-open range: in "abcd", 1 to 3 is "bc". Equal ends mean a bare caret, and 0 to -1 means the
// whole text.
typedef struct _charrange {
  LONG cpMin;
  LONG cpMax;
} CHARRANGE;

typedef struct _charformatw {
  // Must hold the size of the structure actually passed, since the control tells CHARFORMATW from
  // CHARFORMAT2W by it.
  UINT cbSize;
  // When setting a format, only fields and effects whose bit is set here are applied. When
  // reading, a set bit marks an attribute that is uniform over the selection.
  DWORD dwMask;
  DWORD dwEffects;
  // A point is 20 twips, so 12 pt is 240.
  LONG yHeight;  // twips
  LONG yOffset;
  COLORREF crTextColor;
  BYTE bCharSet;
  BYTE bPitchAndFamily;
  WCHAR szFaceName[LF_FACESIZE];
} CHARFORMATW;
typedef CHARFORMATW CHARFORMAT;

// Deriving keeps the CHARFORMATW fields at the front, so a pointer to this structure also serves
// where the shorter one is expected.
struct CHARFORMAT2W : _charformatw {
  WORD wWeight;
  SHORT sSpacing;
  COLORREF crBackColor;
  LCID lcid;
  DWORD dwReserved;
  SHORT sStyle;
  WORD wKerning;
  BYTE bUnderlineType;
  BYTE bAnimation;
  BYTE bRevAuthor;
  BYTE bReserved1;
};
typedef CHARFORMAT2W CHARFORMAT2;

typedef struct _textrangew {
  CHARRANGE chrg;
  // The caller owns the buffer, which needs room for cpMax - cpMin characters plus a terminating
  // null: 6 WCHARs for the range 3 to 8.
  LPWSTR lpstrText;
} TEXTRANGEW;
typedef TEXTRANGEW TEXTRANGE;

typedef struct _findtextw {
  CHARRANGE chrg;
  LPCWSTR lpstrText;
} FINDTEXTW;

typedef struct _findtextexw {
  CHARRANGE chrg;
  LPCWSTR lpstrText;
  // Receives the range of the match, while chrg stays the range to search.
  CHARRANGE chrgText;
} FINDTEXTEXW;
typedef FINDTEXTEXW FINDTEXTEX;

// Called repeatedly, with the byte count actually transferred stored in *pcb. Zero means success
// and a nonzero return ends the stream. When streaming in, storing 0 in *pcb marks the end of the
// data.
typedef DWORD (*EDITSTREAMCALLBACK)(DWORD_PTR dwCookie, LPBYTE pbBuff, LONG cb, LONG* pcb);
typedef struct _editstream {
  DWORD_PTR dwCookie;
  DWORD dwError;
  EDITSTREAMCALLBACK pfnCallback;
} EDITSTREAM;

typedef struct _gettextex {
  // Includes the terminating null: 10 characters in code page 1200 need 22 bytes.
  DWORD cb;  // bytes of the buffer
  DWORD flags;
  UINT codepage;
  LPCSTR lpDefaultChar;
  LPBOOL lpUsedDefChar;
} GETTEXTEX;

typedef struct _gettextlengthex {
  DWORD flags;
  UINT codepage;
} GETTEXTLENGTHEX;

typedef struct _settextex {
  DWORD flags;
  UINT codepage;
} SETTEXTEX;

// In this and the following notification structures nmhdr must stay first, because WM_NOTIFY
// passes an NMHDR pointer that the receiver casts after checking the code.
typedef struct _reqresize {
  NMHDR nmhdr;
  RECT rc;
} REQRESIZE;

typedef struct _selchange {
  NMHDR nmhdr;
  CHARRANGE chrg;
  WORD seltyp;
} SELCHANGE;

typedef struct _enlink {
  NMHDR nmhdr;
  // The mouse or cursor message that hit the link, with its own wParam and lParam; chrg gives the
  // link's text range.
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  CHARRANGE chrg;
} ENLINK;

typedef struct _msgfilter {
  NMHDR nmhdr;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
} MSGFILTER;

namespace sonvera::richedit {
// Registers "RichEdit20W" and "RichEdit20A" (idempotent). The classes are
// also registered when the library is linked, together with the layer's
// built-in modules "riched20.dll" and "riched32.dll" that LoadLibraryW finds.
BOOL RegisterRichEditClasses();
}  // namespace sonvera::richedit
