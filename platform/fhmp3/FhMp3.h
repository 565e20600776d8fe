#pragma once
// The Fraunhofer MP3 encoder and decoder kits the MP3 classes call, in
// their shape (instances, status numbers, float samples), over LAME
// (encoding) and mpg123 (decoding). Every call returns 0 on success.

#include <cstdint>

// Status numbers of both kits.
#define FHMP3_OK 0
#define FHMP3_INVALID_ARGUMENT 2
#define FHMP3_OUT_OF_MEMORY 3
#define FHMP3_CODEC_ERROR 4
#define FHMP3_OUTPUT_TOO_SMALL 5
#define FHMP3_BAD_CONFIGURATION 6
// Decoder: input taken, no frame finished yet (more input needed).
#define FHMP3DEC_NEED_MORE 12
// Decoder: the end was told and every frame has been delivered.
#define FHMP3DEC_END 15

struct FhMp3Encoder;
struct FhMp3Decoder;

extern "C" {

// ---- encoder ----------------------------------------------------------
// rateMode 0: constant `bitRate` (bit/s); 1..5: variable rate from the
// highest quality (1) to the lowest bit rate (5), `bitRate` not used.
// `flag` 1 asks for the careful (slower) search, 0 for the fast one.
// `sampleRate` is the input's rate; channels 1 or 2.
int FhMp3EncCreate(FhMp3Encoder** encoder, int sampleRate, int bitRate, int channels, int flag, int rateMode);
// Starts a stream: `sampleCount` (the running count later encode calls
// carry on) becomes 0.
int FhMp3EncStart(FhMp3Encoder* encoder, int64_t* sampleCount);
// Asked before start: the stream begins with a frame kept for LAME's Info
// frame (Xing or "Info" header with LAME's tag: frame count, byte count,
// seek table, the encoder's delay and padding), empty until the caller
// writes FhMp3EncGetInfoFrame's bytes over it. Without it the stream has
// no such frame. No frame is kept when the Info frame does not fit one
// frame of the stream's bit rate (the lowest rates).
int FhMp3EncKeepInfoFrame(FhMp3Encoder* encoder);
// After the stream's end was flushed: the Info frame for the kept first
// frame, of the same length, in `output`; *bytes gets its length (0 when
// no frame was kept). FHMP3_OUTPUT_TOO_SMALL (with the length needed in
// *bytes) when `capacity` is short; 2880 bytes always suffice.
int FhMp3EncGetInfoFrame(FhMp3Encoder* encoder, uint8_t* output, int capacity, int* bytes);
// sample rate, channels, bit rate (0 in variable mode), samples per frame
// per channel, encoder delay in samples, MPEG version (1 or 2; 25 for 2.5).
int FhMp3EncGetStreamInfo(FhMp3Encoder* encoder, int info[6]);
// Takes interleaved float samples (-1..1) from `samples`: *pending holds
// how many are offered and gets how many are left (not taken yet);
// *running grows by the number taken. Writes at most `capacity` bytes of
// MP3 stream to `output` and their count to *outBytes. A call with nothing
// pending flushes the stream's end; once everything is out, such calls
// give 0 bytes.
int FhMp3EncEncode(FhMp3Encoder* encoder, const float* samples, int* pending, int64_t* running, int capacity,
                   uint8_t* output, int* outBytes);
void FhMp3EncFree(FhMp3Encoder* encoder);

// ---- decoder ----------------------------------------------------------
int FhMp3DecCreate(FhMp3Decoder** decoder);
// Learns the stream from its first bytes (nothing is taken from them; the
// same bytes are then given to FhMp3DecDecode). `fileSize` may be 0 when
// unknown. A call with length 0 only marks the instance primed.
int FhMp3DecPrime(FhMp3Decoder* decoder, const uint8_t* data, int length, int64_t fileSize, int reserved,
                  int mode);
// Takes input from `input` (*consumed gets how much) and delivers at most
// one frame: *samples values (frames × channels) as interleaved floats on
// the -1..1 scale in `output` (room for `capacity` values). FHMP3_OK or
// FHMP3DEC_NEED_MORE while it goes on, FHMP3DEC_END after the last frame.
// `unused`, the two reserved values and the auxiliary buffer are accepted
// for the callers' shape and not used (its size is left as it is).
int FhMp3DecDecode(FhMp3Decoder* decoder, const uint8_t* input, int length, int* consumed, float* output,
                   int capacity, int* samples, int* unused, int reserved1, int reserved2, uint8_t* aux,
                   int* auxSize);
// From the first frame: bit rate in bit/s, channels, sample rate.
int FhMp3DecGetStreamInfo(FhMp3Decoder* decoder, int* bitRate, int* channels, int* sampleRate);
// Forgets buffered input and the frame in progress (after a seek).
int FhMp3DecReset(FhMp3Decoder* decoder);
// No more input will come: frames still held are delivered, then END.
int FhMp3DecSetEndOfStream(FhMp3Decoder* decoder);
void FhMp3DecDestroy(FhMp3Decoder* decoder);

}  // extern "C"

namespace sonvera::fhmp3 {
// The length in bytes of the MPEG audio frame whose header starts at
// `header` (four bytes), 0 when the bytes are no valid header (free format
// counts as invalid). `samplesPerFrame` receives the frame's samples per
// channel, `bitRate` its bit rate in bit/s, `sampleRate` its rate, when not
// null.
int FrameLength(const uint8_t* header, int* samplesPerFrame = nullptr, int* bitRate = nullptr,
                int* sampleRate = nullptr);
}  // namespace sonvera::fhmp3
