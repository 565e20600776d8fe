#pragma once
// The JPEG library's decoding calls: a properties record set up by
// ijlInit, pictures read from a memory buffer by ijlRead (first the
// parameters, then the whole picture into the caller's pixel rows), and
// ijlFree. Decoding goes through the layer's one JPEG reader.

#include <cstdint>

#include "platform/win32/base/Types.h"

enum IJLERR : int {
  IJL_OK = 0,
  // A null record or a setting this layer does not support.
  IJL_INVALID_JPEG_PROPERTIES = -8,
  IJL_MEMORY_ERROR = -5,
  // The bytes hold no picture, or a picture cut short or corrupt.
  IJL_ERR_DATA = -13,
  IJL_UNSUPPORTED_FRAME = -21,
  IJL_INVALID_BUFFER = -30,
};

enum IJLIOTYPE : int {
  IJL_JBUFF_READPARAMS = 1,
  IJL_JBUFF_READWHOLEIMAGE = 3,
};

enum IJL_COLOR : int {
  IJL_RGB = 1,
  IJL_BGR = 2,
  IJL_G = 4,
};

struct JPEG_CORE_PROPERTIES {
  // The caller's pixel rows: DIBHeight positive for the picture's top row
  // first, negative for its bottom row first (the order of a bitmap whose
  // header height is positive: the sign means the opposite of a bitmap
  // header's); each row DIBWidth x DIBChannels bytes followed by
  // DIBPadBytes.
  BYTE* DIBBytes;
  DWORD DIBWidth;
  int DIBHeight;
  DWORD DIBPadBytes;
  DWORD DIBChannels;
  IJL_COLOR DIBColor;
  // The JPEG picture in memory and what reading its parameters found.
  const BYTE* JPGBytes;
  DWORD JPGSizeBytes;
  DWORD JPGWidth;
  DWORD JPGHeight;
  DWORD JPGChannels;
};

// Sets the record to its defaults (3 channels, BGR, no buffers).
IJLERR ijlInit(JPEG_CORE_PROPERTIES* props);
IJLERR ijlRead(JPEG_CORE_PROPERTIES* props, IJLIOTYPE io);
IJLERR ijlFree(JPEG_CORE_PROPERTIES* props);
