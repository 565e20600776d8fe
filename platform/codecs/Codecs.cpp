/*
 * Fills one table of function pointers per codec library family at run time. Each loader keeps its
 * table in a function-local static and hands Get() a callback that opens the library and then
 * looks up every name in the header's function list. The same list declares the table's members,
 * so a function added there is both declared and resolved.
 */
#include "platform/codecs/Codecs.h"

#include "platform/dynlib/Library.h"

namespace sonvera::codecs {

namespace {

// The name looked up is the one the header gives after its own renaming
// (mpg123 appends a suffix to some names with large file offsets).
#define SONVERA_CODEC_NAME2(name) #name
// The extra level lets the preprocessor expand `name` before it becomes a string: if the header
// renames mpg123_decode_frame to mpg123_decode_frame_64, the longer name is looked up.
#define SONVERA_CODEC_NAME(name) SONVERA_CODEC_NAME2(name)
// Relies on callback parameters called `resolve` and `api`. The semicolon belongs to the macro
// because the lists have no separators.
#define SONVERA_CODEC_RESOLVE(name) resolve(api.name, SONVERA_CODEC_NAME(name));

}  // namespace

const FaadApi* LoadFaad() {
  static dynlib::Table<FaadApi> table("the AAC decoder (FAAD2)", "AAC files cannot be decoded");
  return table.Get([](dynlib::Resolver& resolve, FaadApi& api) {
    // Leaving early keeps the members null.
    if (!resolve.Open(kFaadLibrary)) return;
    SONVERA_FAAD_FUNCTIONS(SONVERA_CODEC_RESOLVE)
  });
}

const FftwApi* LoadFftw() {
  static dynlib::Table<FftwApi> table("the FFT library (FFTW3)", "no spectrum or convolution can be computed");
  return table.Get([](dynlib::Resolver& resolve, FftwApi& api) {
    if (!resolve.Open(kFftwLibrary)) return;
    SONVERA_FFTW_FUNCTIONS(SONVERA_CODEC_RESOLVE)
  });
}

const Mpg123Api* LoadMpg123() {
  static dynlib::Table<Mpg123Api> table("the MPEG audio decoder (mpg123)", "MP3 data cannot be decoded");
  return table.Get([](dynlib::Resolver& resolve, Mpg123Api& api) {
    if (!resolve.Open(kMpg123Library)) return;
    SONVERA_MPG123_FUNCTIONS(SONVERA_CODEC_RESOLVE)
  });
}

bool InitMpg123() {
  // The null test must come first, since Mpg123() dereferences the table. The static keeps the
  // first outcome, so a failure is not tried again.
  static const bool ok = LoadMpg123() != nullptr && Mpg123().mpg123_init() == MPG123_OK;
  return ok;
}

const LameApi* LoadLame() {
  static dynlib::Table<LameApi> table("the MP3 encoder (LAME)", "no MP3 can be encoded");
  return table.Get([](dynlib::Resolver& resolve, LameApi& api) {
    if (!resolve.Open(kLameLibrary)) return;
    SONVERA_LAME_FUNCTIONS(SONVERA_CODEC_RESOLVE)
  });
}

const OggVorbisApi* LoadOggVorbis() {
  static dynlib::Table<OggVorbisApi> table("Ogg Vorbis (libogg, libvorbis)",
                                           "Ogg Vorbis files cannot be read or written");
  return table.Get([](dynlib::Resolver& resolve, OggVorbisApi& api) {
    if (!resolve.Open(kOggLibrary)) return;
    SONVERA_OGG_FUNCTIONS(SONVERA_CODEC_RESOLVE)
    if (!resolve.Open(kVorbisLibrary)) return;
    // Fills the second half of the same table; both libraries must open for it to be complete.
    SONVERA_VORBIS_FUNCTIONS(SONVERA_CODEC_RESOLVE)
  });
}

const VorbisEncApi* LoadVorbisEnc() {
  static dynlib::Table<VorbisEncApi> table("the Vorbis encoder (libvorbisenc)", "no Ogg Vorbis file can be encoded");
  return table.Get([](dynlib::Resolver& resolve, VorbisEncApi& api) {
    if (!resolve.Open(kVorbisEncLibrary)) return;
    // Holds only the two setup functions; the encoding itself goes through the table of
    // LoadOggVorbis().
    SONVERA_VORBISENC_FUNCTIONS(SONVERA_CODEC_RESOLVE)
  });
}

const VorbisFileApi* LoadVorbisFile() {
  static dynlib::Table<VorbisFileApi> table("the Ogg Vorbis reader (libvorbisfile)",
                                            "Ogg Vorbis files cannot be decoded");
  return table.Get([](dynlib::Resolver& resolve, VorbisFileApi& api) {
    if (!resolve.Open(kVorbisFileLibrary)) return;
    SONVERA_VORBISFILE_FUNCTIONS(SONVERA_CODEC_RESOLVE)
  });
}

}  // namespace sonvera::codecs
