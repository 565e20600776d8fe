/*
 * Fills one table of function pointers per encoder type and hands the tables' addresses to
 * CAudioEncoder, which can then set defaults, list bitrates and create encoders by type number.
 * The tables are constants of static storage, so the registered addresses hold until the program
 * ends. RegisterEncoders and UnregisterEncoders must stay mirror images: what one installs, the
 * other takes out.
 */
#include "conversion/Encoders.h"

#include <new>

#include "config/CRMSurvey.h"
#include "foundation/OvcsContainer.h"
#include "conversion/AacAcmEncoders.h"
#include "conversion/FlacEncoder.h"
#include "conversion/Fraunhofer2009Encoder.h"
#include "conversion/GogoMP3Encoder.h"
#include "conversion/LameMP3Encoder.h"
#include "conversion/MSAudioEncoder.h"
#include "conversion/OVCryptEncoder.h"
#include "conversion/OggVorbisEncoder.h"

namespace {

// The lambda is run on the spot, so the table can be filled field by field and still be const.
const EncoderTypeRoutines kLame = [] {
  EncoderTypeRoutines r;
  r.initDefaults = &CLameMP3Encoder::InitDefaults;
  r.bitrateCount = &CLameMP3Encoder::GetBitrateCount;
  r.bitrateByIndex = &CLameMP3Encoder::GetBitrateAt;
  // The wrapper gives the dispatch exactly the signature it stores and returns the encoder's
  // result as int.
  r.setBitrate = [](int bitRate, BYTE* params) -> int { return CLameMP3Encoder::SetBitrate(bitRate, params); };
  // When memory runs out this yields null instead of throwing, so whoever creates an encoder must
  // test the pointer.
  r.create = []() -> CAudioEncoder* { return new (std::nothrow) CLameMP3Encoder(); };
  return r;
}();

// No gogo library here: the type has its block and lists, no encoder.
const EncoderTypeRoutines kGogo = [] {
  EncoderTypeRoutines r;
  r.initDefaults = &CGogoMP3Encoder::InitDefaults;
  r.bitrateCount = &CGogoMP3Encoder::GetBitrateCount;
  r.bitrateByIndex = &CGogoMP3Encoder::GetBitrateAt;
  r.setBitrate = [](int bitRate, BYTE* params) -> int { return CGogoMP3Encoder::SetBitrate(bitRate, params); };
  return r;
}();

const EncoderTypeRoutines kOggVorbis = [] {
  EncoderTypeRoutines r;
  r.initDefaults = &COggVorbisEncoder::InitDefaults;
  r.bitrateCount = &COggVorbisEncoder::GetBitrateCount;
  r.bitrateByIndex = &COggVorbisEncoder::GetBitrateAt;
  r.setBitrate = &COggVorbisEncoder::SetBitrate;
  r.create = []() -> CAudioEncoder* { return new (std::nothrow) COggVorbisEncoder(); };
  return r;
}();

// No setBitrate is assigned here, unlike in the other tables.
const EncoderTypeRoutines kFlac = [] {
  EncoderTypeRoutines r;
  r.initDefaults = &CFlacEncoder::InitDefaults;
  r.bitrateCount = &CFlacEncoder::GetBitrateCount;
  r.bitrateByIndex = &CFlacEncoder::GetBitrateAt;
  r.create = []() -> CAudioEncoder* { return new (std::nothrow) CFlacEncoder(); };
  return r;
}();

// The settings routines are the container's free functions; the object created is a
// COVCryptEncoder.
const EncoderTypeRoutines kOvs = [] {
  EncoderTypeRoutines r;
  r.initDefaults = &OvcsInitDefaultSettings;
  r.bitrateCount = &OvcsGetBitrateCount;
  r.bitrateByIndex = &OvcsGetBitrateByIndex;
  r.setBitrate = &OvcsSetBitrate;
  r.create = []() -> CAudioEncoder* { return new (std::nothrow) COVCryptEncoder(); };
  return r;
}();

// Asks the LAME library at the moment of the call, so the answer is not frozen at registration.
bool Mp3EncoderAvailable() { return CLameMP3Encoder::IsAvailable(); }

}  // namespace

namespace conversion {

void RegisterEncoders() {
  CAudioEncoder::RegisterType(eEncLame, &kLame);
  CAudioEncoder::RegisterType(eEncGogo, &kGogo);
  CAudioEncoder::RegisterType(eEncOggVorbis, &kOggVorbis);
  CAudioEncoder::RegisterType(eEncFlac, &kFlac);
  CAudioEncoder::RegisterType(eEncOvs, &kOvs);
  RegisterOvcsCodec();
  RegisterAacAcmEncoders();
  RegisterWmaEncoder();
  RegisterFraunhoferEncoder();
  SetMp3EncoderAvailabilityTest(&Mp3EncoderAvailable);
}

// A null table takes the type out of the dispatch. Encoder objects already created are not
// touched.
void UnregisterEncoders() {
  CAudioEncoder::RegisterType(eEncLame, nullptr);
  CAudioEncoder::RegisterType(eEncGogo, nullptr);
  CAudioEncoder::RegisterType(eEncOggVorbis, nullptr);
  CAudioEncoder::RegisterType(eEncFlac, nullptr);
  CAudioEncoder::RegisterType(eEncOvs, nullptr);
  OvcsSetCodec(nullptr);
  UnregisterAacAcmEncoders();
  UnregisterWmaEncoder();
  UnregisterFraunhoferEncoder();
  SetMp3EncoderAvailabilityTest(nullptr);
}

}  // namespace conversion
