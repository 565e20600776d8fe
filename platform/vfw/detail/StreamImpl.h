#pragma once
// The face every stream of the layer offers beside IAVIStream, so that the
// free functions and the editable streams reach what is behind a stream.

#include "platform/vfw/Vfw.h"

namespace sonvera::vfw::detail {

SONVERA_GUID(IID_SonveraAviStream, 0x6f1d0a52, 0x3c1e, 0x4b7a, 0x9a, 0x41, 0x2e, 0x5b, 0x77, 0x10, 0xc4, 0x93);

class StreamImpl : public IAVIStream {
 public:
  // A frame reader of this stream (wanted: null for the default 24-bit
  // frames), or null.
  virtual PGETFRAME OpenFrames(const BITMAPINFOHEADER* wanted) = 0;
  // The file stream and the position in it that hold sample `pos`; null
  // outside the stream.
  virtual StreamImpl* Resolve(LONG pos, LONG& sourcePos) = 0;
  virtual bool IsFileStream() const = 0;

 protected:
  ~StreamImpl() = default;
};

// The layer's stream behind `stream`, or null for a stream of another
// maker. Borrowed: the caller keeps its own reference.
StreamImpl* ImplOf(PAVISTREAM stream);

}  // namespace sonvera::vfw::detail
