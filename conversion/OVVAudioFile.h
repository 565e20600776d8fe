#pragma once
// The reader of the sound track of the program's own video files (".ovv")
// and of ".mov" files. It decodes nothing itself: the outside video import
// library's controller names the importer for the file, and the importer's
// audio stream delivers the PCM.

#include "foundation/FMFile.h"

// The audio stream of an importer, asked for with kIID_VideoImportAudioStream.
class IVideoImportAudioStream {
 public:
  virtual HRESULT Open(const char* path, DWORD reserved1, DWORD reserved2) = 0;
  // Must answer exactly 0 before the stream is used.
  virtual HRESULT Prepare(DWORD reserved1, DWORD reserved2) = 0;
  // Fills the 176-byte stream information (see COVVAudioFile).
  virtual HRESULT GetInfo(BYTE* info) = 0;
  virtual HRESULT Read(LONGLONG position, int count, void* buffer) = 0;
  virtual void Close() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IVideoImportAudioStream() = default;
};

class IVideoImporter {
 public:
  virtual HRESULT QueryInterface(const GUID& iid, void** object) = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IVideoImporter() = default;
};

class IVideoImportController {
 public:
  // Above 0 when an importer takes the file; its class id goes to `classId`.
  virtual int Identify(const char* path, GUID* classId) = 0;
  virtual HRESULT CreateImporter(const GUID& classId, DWORD flags, IVideoImporter** importer) = 0;

 protected:
  virtual ~IVideoImportController() = default;
};

// {22F6D80A-E484-4212-B2CE-FF7178A535FF}
extern const GUID kIID_VideoImportAudioStream;

// The controller the video engine's loader found; null while the outside
// library is not there (the only state on this system unless one is set).
IVideoImportController* GetVideoImportController();
void SetVideoImportController(IVideoImportController* controller);

class COVVAudioFile : public CFMFile {
 public:
  // Stream information: the 64-bit length in bytes at 8, the WAVEFORMAT
  // fields at 152..167.
  enum { kInfoSize = 176, kInfoLength = 8, kInfoFormat = 152 };

  explicit COVVAudioFile(const OvOSAL::OvString& path);
  ~COVVAudioFile() override;

  int GetKind() override { return eKindOwnVideoSound; }
  int GetReaderKind() override { return eKindOwnVideoSound; }
  // 0, or 2 when the file cannot be opened (no controller, no importer, a
  // stream that does not open or prepare). Arguments unused.
  int Open(int mode, BOOL loadIntoMemory, DWORD value) override;
  void Close() override;
  ULONGLONG GetSize() override { return GetLength(); }
  ULONGLONG GetLength() override;
  DWORD GetBlockAlign() override { return m_pFormat != nullptr ? m_pFormat->nBlockAlign : 0; }
  // Always 128, whatever the stream holds.
  double GetBitRate() override { return 128; }
  int IsVariableBitRate() override { return 0; }
  DWORD GetBuffer(ULONGLONG offset, DWORD count, BYTE* destination) override;
  // The full count when the stream reports success, else 0.
  int Read(LONGLONG position, int count, void* buffer) override;

 private:
  IVideoImporter* m_pImporter = nullptr;
  IVideoImportAudioStream* m_pStream = nullptr;
  BYTE m_Info[kInfoSize] = {};
};
