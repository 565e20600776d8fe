#pragma once
// The frames of a video stream of JPEG pictures: each JPEG held in memory
// is decoded into a 24-bit packed picture (blue, green, red; the bottom
// row first, as a bitmap of positive height holds it) that the decoder
// state keeps from frame to frame, so frames of one size reuse one picture.

#include <cstdint>

struct tagBITMAPINFOHEADER;

// The decoder state, owned by the video stream: two byte buffers the stream
// fills (plain heap blocks), the current decoded picture and a second one.
struct JpegFrameDecoder {
  uint8_t* buffer;
  uint8_t* buffer2;
  tagBITMAPINFOHEADER* picture;
  tagBITMAPINFOHEADER* picture2;
};

// Decodes `bytes` into the state's current picture: 1 with `*picture` set
// to it, 0 otherwise (`*picture` as it was). A frame of another size
// replaces the held picture, so a picture handed out before is valid only
// until the next call.
int32_t DecodeJpegFrame(JpegFrameDecoder* state, const uint8_t* bytes, uint32_t size, tagBITMAPINFOHEADER** picture);
// Frees and clears every member that is set; a null state does nothing.
// Always null.
JpegFrameDecoder* ReleaseJpegFrameDecoder(JpegFrameDecoder* state);
