/*
 * Decodes one JPEG in two passes over the same memory: the header pass gives the size, which
 * decides whether the state's held picture can stay, and the second pass writes the pixels
 * straight into that picture.
 */
#include "scanning/JpegFrame.h"

#include <cstdlib>

#include "platform/ijl/Ijl.h"
#include "video/PackedPicture.h"

int32_t DecodeJpegFrame(JpegFrameDecoder* state, const uint8_t* bytes, uint32_t size, BITMAPINFOHEADER** picture) {
  if (picture == nullptr || state == nullptr) return 0;
  JPEG_CORE_PROPERTIES props;
  if (ijlInit(&props) != IJL_OK) {
    ijlFree(&props);
    return 0;
  }
  props.JPGBytes = bytes;
  props.JPGSizeBytes = size;
  if (ijlRead(&props, IJL_JBUFF_READPARAMS) < 0) {
    ijlFree(&props);
    return 0;
  }
  const int width = static_cast<int>(props.JPGWidth);
  const int height = static_cast<int>(props.JPGHeight);
  BITMAPINFOHEADER* held = state->picture;
  if (held == nullptr || held->biWidth != width || held->biHeight != height) {
    ReleasePackedPicture(held);
    // Cleared before the new picture is made, so a failed creation leaves null here and not the
    // released block.
    state->picture = nullptr;
    CreatePackedPicture(&state->picture, width, height, 24);
    held = state->picture;
  }
  if (held == nullptr) {
    ijlFree(&props);
    return 0;
  }
  props.DIBChannels = 3;
  props.DIBColor = IJL_BGR;
  props.DIBWidth = static_cast<DWORD>(held->biWidth);
  // Negative height makes the decoder write the bottom row first, matching the positive biHeight.
  props.DIBHeight = -held->biHeight;
  props.DIBBytes = PackedPicturePixels(held);
  // Bytes left after a row's pixels: width 5 has 15 pixel bytes, so a 16-byte stride leaves 1.
  props.DIBPadBytes = PackedPictureStride(held->biWidth, 24) - 3 * static_cast<DWORD>(held->biWidth);
  const IJLERR read = ijlRead(&props, IJL_JBUFF_READWHOLEIMAGE);
  ijlFree(&props);
  if (read < 0) return 0;
  *picture = held;
  return 1;
}

JpegFrameDecoder* ReleaseJpegFrameDecoder(JpegFrameDecoder* state) {
  if (state == nullptr) return nullptr;
  std::free(state->buffer);
  state->buffer = nullptr;
  std::free(state->buffer2);
  state->buffer2 = nullptr;
  ReleasePackedPicture(state->picture);
  state->picture = nullptr;
  ReleasePackedPicture(state->picture2);
  state->picture2 = nullptr;
  return nullptr;
}
