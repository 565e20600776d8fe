#pragma once
// The AAC (types 15 and 17) and ACM (type 13) encoders offered to the
// encoder-type dispatch of CAudioEncoder, and the seam through which the
// dialogs library installs their option dialogs.

#include "platform/win32/base/Types.h"

class CWnd;

namespace conversion {

// An option dialog on a parameter block; true when the user confirmed.
using CodecOptionsDialog = BOOL (*)(CWnd* parent, BYTE* params, int type);

// Installs the types' routines (idempotent). A type whose encoder the kit
// cannot open here (HE-AAC without an SBR encoder, AAC without FFmpeg)
// creates no encoder object.
void RegisterAacAcmEncoders();
void UnregisterAacAcmEncoders();
// The AAC options dialog (types 15, 17) and the ACM codec dialog (13);
// null takes them away.
void SetCodecOptionsDialogs(CodecOptionsDialog aac, CodecOptionsDialog acm);

}  // namespace conversion
