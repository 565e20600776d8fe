#pragma once
// The video import controller: whether a media file can be imported as
// video, asked before a video file is opened. The controller is the
// program's own over FFmpeg's probing; no outside library is loaded.
// The Windows Media proxies (indexing a Windows Media file, writing its
// duration, the writer and profile manager of the encoder) have no
// Windows Media Format SDK to forward to here: they refuse with E_FAIL.

#include <string>

#include "conversion/OVVAudioFile.h"
#include "platform/win32/base/Types.h"

// The error object handed to the controller: one text.
class IFileImportCtrlError {
 public:
  virtual ~IFileImportCtrlError() = default;
  virtual HRESULT SetText(const wchar_t* text) = 0;
  // A new BSTR copy of the text, for the caller to free.
  virtual HRESULT GetTextBSTR(BSTR* text) = 0;
};

class CFileImportCtrlError : public IFileImportCtrlError {
 public:
  HRESULT SetText(const wchar_t* text) override;
  HRESULT GetTextBSTR(BSTR* text) override;
  std::wstring GetText() const { return m_text; }

 private:
  std::wstring m_text;
};

// The results of FindImporter the video callers accept: a video stream,
// and a video stream with sound.
constexpr int kVideoImporterVideo = 45;
constexpr int kVideoImporterVideoWithSound = 106;

// The controller with the error object: the program's own over FFmpeg.
// Identify is FindImporter without one. Its importers give no streams
// (CreateImporter answers E_NOTIMPL): the program's own readers decode.
class CFFmpegVideoImportController : public IVideoImportController {
 public:
  // At least 1 when an importer takes the file (the ANSI path); a refusal
  // puts its reason into `error`.
  int FindImporter(const char* path, GUID* importerId, int reserved, IFileImportCtrlError* error);
  int Identify(const char* path, GUID* classId) override { return FindImporter(path, classId, 0, nullptr); }
  HRESULT CreateImporter(const GUID& classId, DWORD flags, IVideoImporter** importer) override;
  ~CFFmpegVideoImportController() override = default;
};

// The controller is installed on first use (GetVideoImportController then
// answers it); ReleaseVideoImportController takes it away at shut-down.
IVideoImportController* InstallVideoImportController();
void ReleaseVideoImportController();
// Whether the file can be imported as video: MPEG extensions (".mpg",
// ".mpeg", ".vob", ".mp2", ".mpa", ".dat") must pass the MPEG examination
// first, a ".vob" file then is importable without asking the controller.
// False with the controller's reason in `message` when it is not.
bool CheckVideoImport(const wchar_t* path, int* importable, std::wstring* message);
// The MPEG examination answers and reports streams.
bool IsValidMpeg(const wchar_t* path);

// The Windows Media proxy library: none here.
HMODULE GetWMProxyLibrary();
void ReleaseWMProxyLibrary();
// E_FAIL: no proxy library.
HRESULT IndexWindowsMediaFile(const wchar_t* path);
// E_POINTER without path or with a duration of 0 (100-ns units); else
// E_FAIL: no proxy library.
HRESULT SetWindowsMediaDuration(const wchar_t* path, ULONGLONG duration);
