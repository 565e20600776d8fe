#pragma once
// The encoders of this folder offered to the encoder-type dispatch of
// CAudioEncoder: LAME MP3 (type 5), Ogg Vorbis (9), the own container
// ".ovs" (11), FLAC (18), the Fraunhofer MP3 kit (19), and through AacAcmEncoders.h AAC (15, 17) and
// the ACM encoder (13). The
// program registers them once at start-up; the survey's MP3-encoder answer
// comes from the LAME library's availability.

namespace conversion {

// Installs the types' routines with CAudioEncoder::RegisterType, the ACM
// as the codec of ADPCM ".ovs" containers and the survey's MP3 encoder test
// (idempotent).
void RegisterEncoders();
// Takes them away again (tests).
void UnregisterEncoders();

}  // namespace conversion
