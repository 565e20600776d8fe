#pragma once
// CWebStreamFile: the reader of an MP3 web stream given by its "http://"
// address, for the conversion road. It asks the server for the stream with
// its title updates ("Icy-MetaData: 1"), takes the sound out of the reply
// (the metadata blocks that an "icy-metaint" header announces are left
// out), keeps it in a temporary file until the server ends the stream, and
// then serves the decoded sound through the MP3 decoder. A stream that does
// not end is cut at the size limit (by default 256 MiB of MP3 data, hours
// of sound); one whose server falls silent ends with what came before the
// stall time-out (by default 30 s). The title updates are kept in the order
// they came.
//
// A station of the library (CRadioDef) is read the same way from its stream
// address; the station's stream format picks the decoder: MP3 and Ogg
// Vorbis streams are read, a Windows Media station has no reader here and
// is refused (eErrNoSound). CRadioFile is the reader of a station record
// (file type 35).
//
// Once the web radio installed its decoder maker (SetWebStreamDecoderMaker),
// a stream is not taken in whole but played while it runs: the file hands
// the station to a live decoder, which receives it on its own threads and
// keeps the decoded sound in a short queue the deck reads from. Such a file
// has no end of its own (its size is 2^52 bytes); a read while the queue
// runs short is filled with silence.

#include <memory>
#include <string>
#include <vector>

#include "conversion/WebRadioStream.h"
#include "foundation/FMFile.h"

// A live decoder of a running station, as the web radio makes it.
class IWebStreamDecoder {
 public:
  virtual ~IWebStreamDecoder() = default;
  // Connects and waits until the first sound came: 0, or an open error
  // (2 no stream, 12 no sound in time, 18 and 35 no connection, 19 stream
  // error).
  virtual int Open() = 0;
  // Stops the player's use of the stream; 13.
  virtual int Close() = 0;
  // 0 closed, 1 opened, 2 playing, 3 paused.
  virtual int GetState() const = 0;
  // The station sends no more: closed, and no new connection is on its way.
  virtual bool HasEnded() const = 0;
  virtual DWORD GetBuffer(ULONGLONG startByte, DWORD lenInByte, BYTE* buffer) = 0;
  // 0 with the sound's format in `out`; 1 (out untouched) before any sound.
  virtual int GetWaveFormat(WAVEFORMATEX* out) = 0;
  virtual void SetFinished(bool finished) = 0;
  // The player's time shift of the station, while the deck reads from one:
  // its read position moved to `percent` (0 to 100) of its length; false
  // without one.
  virtual bool SeekTimeShift(double percent) {
    (void)percent;
    return false;
  }
  // The player's next (forward) or previous title within that time shift;
  // false, nothing moved, without one.
  virtual bool StepTimeShiftTitle(bool forward) {
    (void)forward;
    return false;
  }
  // Its read position and length in samples; false without one.
  virtual bool GetTimeShiftPosition(int64_t* readSamples, int64_t* lengthSamples) {
    (void)readSamples;
    (void)lengthSamples;
    return false;
  }
};

// Makes the live decoder of a station's stream format; null for a format
// without one (such a stream is taken in whole).
using WebStreamDecoderMaker = IWebStreamDecoder* (*)(const CRadioDef& station);
// Returns the previous maker; null takes streams in whole again.
WebStreamDecoderMaker SetWebStreamDecoderMaker(WebStreamDecoderMaker maker);

class CWebStreamFile : public CFMFile {
 public:
  static constexpr int kReaderKind = eKindWebStream;
  // Open's error numbers: the server cannot be reached or does not answer
  // 200, the reply is no MP3 sound.
  enum : int { eErrUnavailable = 2, eErrNoSound = 5 };
  // The size a live stream reports: it runs as long as the station sends.
  static constexpr ULONGLONG kLiveSize = 1ull << 52;

  explicit CWebStreamFile(const OvOSAL::OvString& url);
  // The stream of a station; `path` is the record's path (the station's
  // address is what is read).
  CWebStreamFile(const OvOSAL::OvString& path, const CRadioDef& station);
  ~CWebStreamFile() override;

  int GetKind() override { return kReaderKind; }
  int Open(int mode, BOOL loadIntoMemory, DWORD value) override;
  void Close() override;
  ULONGLONG GetSize() override;
  DWORD GetBlockAlign() override;
  double GetBitRate() override;
  DWORD GetBuffer(ULONGLONG offset, DWORD count, BYTE* destination) override;

  // The live decoder that plays the station; null while none does.
  IWebStreamDecoder* GetLiveDecoder() const { return m_pLive.get(); }
  // The live decoder's time shift: its read position moved to `percent` of
  // its length, and its read position and length in samples; false without
  // a live decoder that reads from one. Both may be called through a
  // pointer GetPlayingStreamFile gave, from any thread: a file that has gone
  // or is being closed answers false and reaches no decoder (the files
  // alive are known by address, and Close takes the decoder away under the
  // same lock before it closes it).
  bool SeekPercent(double percent);
  bool GetTimeShiftPosition(int64_t* readSamples, int64_t* lengthSamples);
  // The live decoder's step to the next or previous title of its time
  // shift, reached as safely.
  bool StepTimeShiftTitle(bool forward);
  // The "StreamTitle" texts of the metadata blocks, in order.
  const std::vector<std::string>& GetStreamTitles() const { return m_Titles; }
  // The most MP3 bytes taken from one stream.
  static void SetSizeLimit(unsigned long long bytes);
  // How long the connection and each read may wait, in milliseconds.
  static void SetStallTimeout(DWORD milliseconds);
  // The stream file of the station the player's active deck plays; null at
  // any missing link (no player, a deck that does not play, a file that is
  // no station's). The web radio installs the walk through the player.
  static CWebStreamFile* GetPlayingStreamFile();
  using PlayingStreamFileFinder = CWebStreamFile* (*)();
  // Returns the previous finder; null finds nothing.
  static PlayingStreamFileFinder SetPlayingStreamFileFinder(PlayingStreamFileFinder finder);

 private:
  int Receive(const std::wstring& url);
  int OpenLive(WebStreamDecoderMaker maker);
  void TakeMetadata(const std::string& block);

  std::unique_ptr<CFMFile> m_pDecoder;
  std::unique_ptr<IWebStreamDecoder> m_pLive;
  std::wstring m_sTemporary;
  std::vector<std::string> m_Titles;
  CRadioDef m_Station;
  bool m_bAddressOnly = true;
};

// The reader of a station record of the library.
class CRadioFile : public CWebStreamFile {
 public:
  CRadioFile(const OvOSAL::OvString& path, const CRadioDef& station) : CWebStreamFile(path, station) {}
};
