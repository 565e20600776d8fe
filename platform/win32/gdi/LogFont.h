#pragma once
// The GDI logical font record (LOGFONTW) with its Windows layout, for code
// that stores or exchanges font descriptions before the drawing layer
// creates fonts from them. Header only; the drawing layer includes it too.

#include "platform/win32/base/Types.h"

#ifndef LF_FACESIZE
#define LF_FACESIZE 32
#endif

#ifndef SONVERA_HAVE_LOGFONTW
#define SONVERA_HAVE_LOGFONTW 1
typedef struct tagLOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW, *PLOGFONTW, *LPLOGFONTW;
#endif
