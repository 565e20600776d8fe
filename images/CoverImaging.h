#pragma once
// The picture operations of the cover store and the cover cache: decoding
// BMP, GIF, JPEG and PNG from memory into 24-bit pictures (through GDI+),
// shrinking them with the drawing layer's resampler, encoding PNG, and
// painting into a device context.

#include <cstddef>
#include <vector>

#include "platform/win32/Windows.h"
#include "skin/drawing/DIB.h"

namespace covers {

// Pictures larger than this are refused unread.
constexpr std::size_t kMaxPictureBytes = 10u * 1024 * 1024;
// Decoded pictures larger than this on a side are refused (a hostile
// header cannot make the decoder ask for gigabytes).
constexpr LONG kMaxPictureSide = 16384;

bool DecodePicture(const BYTE* data, std::size_t size, COV_DIB& picture);
// The size a picture of width x height gets when it must fit
// maxWidth x maxHeight: unchanged when it fits; a picture narrower than
// high takes the height, any other the width, the other side in proportion
// (truncated, at least 1).
void FitSize(LONG width, LONG height, LONG maxWidth, LONG maxHeight, LONG& fitWidth, LONG& fitHeight);
bool ShrinkToFit(const COV_DIB& picture, LONG maxWidth, LONG maxHeight, COV_DIB& result);
// Resamples a 24-bit picture into another of the size `result` was made
// with: area averaging when shrinking, else linear. Pictures one pixel wide
// or high (which the drawing layer's resampler does not take) are averaged
// over the source pixels each result pixel covers.
bool ResamplePicture(const COV_DIB& picture, COV_DIB& result);
bool EncodePng(const COV_DIB& picture, std::vector<BYTE>& bytes);
// JPEG at a quality of 1 to 100.
bool EncodeJpeg(const COV_DIB& picture, int quality, std::vector<BYTE>& bytes);
// A 24-bit picture as a packed DIB: a 40-byte header, then its rows bottom
// up, each padded to four bytes. False (and `dib` empty) for an empty or
// other picture.
bool PackDib(const COV_DIB& picture, std::vector<BYTE>& dib);

}  // namespace covers
