#pragma once
// The album manager's upload converters: a picture the service does not
// take becomes a JPEG file, an audio file an MP3 file, each written where
// the album manager asks (its temporary file of its own). The program
// installs them at start-up (InstallUploadConverters); the album manager
// converts nothing without them.

#include <string>

namespace zomra {

// Kind 1: the picture (any kind the drawing layer reads: PNG, JPEG, BMP,
// GIF) at its own size as a JPEG file of quality 85. Kind 2: the audio file
// through the conversion (its direct road, the ACM encoder's MPEG Layer-3
// format at 56 kbit/s), named by the conversion's destination naming in the
// destination's folder and then moved to the destination. False when the
// source cannot be read or nothing was written; the destination is then
// not there.
bool ConvertForUpload(const std::wstring& source, int kind, const std::wstring& destination);

// Hands ConvertForUpload to the album manager; Remove takes it back.
void InstallUploadConverters();
void RemoveUploadConverters();

}  // namespace zomra
