#pragma once
// Windows Media audio on this system: the formats the installed encoder
// can write, a writer of ".wma" files (an ASF container with one audio
// stream and its attributes) and a reader of Windows Media streams served
// over HTTP (also "mms://", taken as its HTTP form), both over FFmpeg's
// libraries loaded at run time (platform/ffmpeg). The writer takes 16-bit
// PCM in the caller's format and converts rate and channels itself, as the
// format SDK's writer does.

#include <cstdint>

#define WMA_OK 0
#define WMA_INVALID_ARGUMENT 1
// FFmpeg, or its Windows Media audio encoder or decoder, is not installed.
#define WMA_NOT_AVAILABLE 2
// The encoder refuses the format (bit rate, sample rate, channels).
#define WMA_UNSUPPORTED 3
#define WMA_OUT_OF_MEMORY 4
// The file or the stream cannot be opened or written.
#define WMA_IO_ERROR 5
#define WMA_ENCODE_ERROR 6
// Stream reader: the time-out passed, the stream ended, the address is not
// an ASF stream with audio, the read was aborted.
#define WMA_TIMEOUT 7
#define WMA_END 8
#define WMA_NOT_WINDOWS_MEDIA 9
#define WMA_ABORTED 10
#define WMA_WRONG_STATE 11

// The format tag of Windows Media Audio (versions 7, 8 and 9 standard).
#define WMA_FORMAT_TAG_WMAUDIO2 0x0161

// One format the encoder offers, described as a codec's stream
// configuration: its WAVEFORMATEX fields and the codec data behind them.
struct WmaCodecFormat {
  uint16_t formatTag;
  uint16_t channels;
  uint32_t sampleRate;
  uint32_t avgBytesPerSec;
  uint16_t blockAlign;
  uint16_t bitsPerSample;
  uint16_t extraSize;
  uint8_t extra[16];
  uint32_t bitRate;  // bit/s
  wchar_t description[96];
};

struct WmaWriterConfig {
  uint16_t formatTag;  // WMA_FORMAT_TAG_WMAUDIO2
  int32_t bitRate;     // bit/s
  int32_t sampleRate;
  int32_t channels;
  // The PCM that WmaWriterWrite receives: 16-bit, interleaved.
  int32_t inputSampleRate;
  int32_t inputChannels;
};

struct WmaWriter;
struct WmaStreamReader;

struct WmaStreamInfo {
  int32_t sampleRate;  // of the 16-bit PCM the reader delivers
  int32_t channels;
  int32_t bitRate;     // of the stream, bit/s (0 when not announced)
  uint64_t duration;   // 100 ns, 0 for a live stream
};

extern "C" {

// WMA_OK when FFmpeg and its Windows Media audio encoder are there.
int WmaIsAvailable();
// Calls `each` for every format the encoder accepts, in the order of the
// codec's list; WMA_NOT_AVAILABLE without the encoder.
int WmaEnumCodecFormats(void (*each)(const WmaCodecFormat* format, void* context), void* context);

// Creates the file (replacing one of that name) and sets up the encoder;
// nothing is written before WmaWriterBegin.
int WmaWriterCreate(const wchar_t* path, const WmaWriterConfig* config, WmaWriter** writer);
// An attribute of the file (stream 0) as text, before WmaWriterBegin.
// `name` is the key under which FFmpeg's ASF demuxer gives the attribute
// back: "title", "artist" ("Author"), "album" ("WM/AlbumTitle"), "comment"
// ("Description"), ...; any other name ("WM/Year") is written as an
// attribute of that name.
int WmaWriterSetAttribute(WmaWriter* writer, const char* name, const wchar_t* value);
int WmaWriterBegin(WmaWriter* writer);
// 16-bit PCM in the input format, in pieces of any size (a sample frame
// may be split between calls; an incomplete one at the end is dropped).
int WmaWriterWrite(WmaWriter* writer, const void* pcm, uint32_t bytes);
// Hands what the container wrote so far to the file (a reader of the
// growing file sees every finished packet).
int WmaWriterFlush(WmaWriter* writer);
// Encodes what is held, finishes the container (header, index) and closes
// the file; `duration` (100 ns) gets the play length of what was written.
int WmaWriterEnd(WmaWriter* writer, uint64_t* duration);
// Frees the writer; a file not ended is closed as it stands.
void WmaWriterClose(WmaWriter* writer);

int WmaStreamCreate(WmaStreamReader** reader);
// Opens a stream ("http://", "mmsh://", "mms://" or a host path) and
// reads its header; `timeoutMs` bounds the connection and every read.
// Once per reader.
int WmaStreamOpen(WmaStreamReader* reader, const char* url, uint32_t timeoutMs);
int WmaStreamGetInfo(const WmaStreamReader* reader, WmaStreamInfo* info);
// A text attribute of the opened stream under FFmpeg's key ("title",
// "artist" for "Author"), cut to `capacity` characters with its zero; an
// empty text when the stream has none.
int WmaStreamGetAttribute(const WmaStreamReader* reader, const char* name, wchar_t* value, uint32_t capacity);
// Decoded 16-bit PCM, up to `capacity` bytes (whole sample frames);
// WMA_END once the stream is over and everything was delivered.
int WmaStreamRead(WmaStreamReader* reader, void* buffer, uint32_t capacity, uint32_t* got);
// Makes a waiting open or read of another thread return WMA_ABORTED.
void WmaStreamAbort(WmaStreamReader* reader);
void WmaStreamClose(WmaStreamReader* reader);

}  // extern "C"
