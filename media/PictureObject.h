#pragma once
// The picture object behind CEasyPicViewer, and the decoder that makes one
// from picture file bytes. The drawing layer registers a decoder whose
// objects can be rendered; until then the built-in decoder recognises BMP,
// JPEG, PNG, GIF, ICO and CUR files by their headers and reports their size
// (a file whose header is not one of these fails to load, as it would
// through the imaging library).

#include <cstddef>

#include "platform/win32/base/Types.h"

class IPictureObject {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // Size in HIMETRIC units (0.01 mm), as OLE pictures report it.
  virtual LONG GetWidthHimetric() = 0;
  virtual LONG GetHeightHimetric() = 0;

 protected:
  virtual ~IPictureObject() = default;
};

class IPictureDecoder {
 public:
  virtual ~IPictureDecoder() = default;
  // A new object with one reference, or null when the bytes are no picture.
  virtual IPictureObject* LoadPicture(const BYTE* data, size_t size) = 0;
};

// Not owned; null restores the built-in decoder.
void SetPictureDecoder(IPictureDecoder* decoder);
IPictureDecoder& GetPictureDecoder();
