// The video import controller over the program's own FFmpeg probing, and
// the Windows Media proxies that refuse.

#include "video/files/VideoImport.h"

#include <atomic>
#include <cstring>

#include "foundation/TextCase.h"
#include "platform/com/OleAuto.h"
#include "platform/win32/files/PathMapping.h"
#include "video/VideoFrames.h"
#include "video/files/VideoFileProbes.h"

namespace {

// Lower-cased with its dot, so CheckVideoImport needs to compare just one spelling of each
// extension.
std::wstring ExtensionOf(const wchar_t* path) {
  const std::wstring text = path != nullptr ? path : L"";
  const size_t dot = text.find_last_of(L'.');
  const size_t sep = text.find_last_of(L"\\/");
  if (dot == std::wstring::npos || (sep != std::wstring::npos && dot < sep)) return {};
  return sonvera::text::Lower(std::wstring_view(text).substr(dot));
}

}  // namespace

HRESULT CFileImportCtrlError::SetText(const wchar_t* text) {
  m_text = text != nullptr ? text : L"";
  return S_OK;
}

HRESULT CFileImportCtrlError::GetTextBSTR(BSTR* text) {
  if (text == nullptr) return E_POINTER;
  *text = SysAllocStringLen(m_text.c_str(), static_cast<UINT>(m_text.size()));
  if (*text == nullptr) return E_OUTOFMEMORY;
  return S_OK;
}

int CFFmpegVideoImportController::FindImporter(const char* path, GUID* importerId, int, IFileImportCtrlError* error) {
  if (importerId != nullptr) *importerId = GUID{};
  std::string host;
  std::wstring wide;
  // Undoes the narrowing done in CheckVideoImport, byte for character. The unsigned step matters:
  // 0xE4 has to become U+00E4, and a signed char would be extended to a different character.
  for (const char* p = path; p != nullptr && *p != 0; ++p) wide.push_back(static_cast<unsigned char>(*p));
  if (wide.empty() || !sonvera::win32::MapToHostPath(wide, sonvera::win32::MapPurpose::Existing, host)) {
    if (error != nullptr) error->SetText(L"Die Datei wurde nicht gefunden.");
    return 0;
  }
  // Takes a file when FFmpeg decodes its first video stream.
  CVideoFrameSource source;
  // The picture decides first, so a file with sound alone is refused here even though ExamineMpeg
  // could read it.
  if (!source.Open(host)) {
    if (error != nullptr) error->SetText(L"Die Datei enthält kein lesbares Video.");
    return 0;
  }
  MpegExamineContext context;
  // A failed examination counts as no sound and does not reject the file.
  const bool sound = ExamineMpeg(wide.c_str(), &context) == 0 && context.audioFound;
  if (importerId != nullptr) importerId->Data1 = sound ? 2 : 1;
  return sound ? kVideoImporterVideoWithSound : kVideoImporterVideo;
}

HRESULT CFFmpegVideoImportController::CreateImporter(const GUID&, DWORD, IVideoImporter** importer) {
  if (importer != nullptr) *importer = nullptr;
  return E_NOTIMPL;
}

// One static object, whose address also serves as its identity when ReleaseVideoImportController
// decides whether the installed controller is this one.
static CFFmpegVideoImportController& OwnController() {
  static CFFmpegVideoImportController controller;
  return controller;
}

IVideoImportController* InstallVideoImportController() {
  // A controller installed by someone else stays.
  if (GetVideoImportController() == nullptr) SetVideoImportController(&OwnController());
  return GetVideoImportController();
}

void ReleaseVideoImportController() {
  // A controller set by other code is left in place.
  if (GetVideoImportController() == &OwnController()) SetVideoImportController(nullptr);
}

bool IsValidMpeg(const wchar_t* path) {
  MpegExamineContext context;
  return ExamineMpeg(path, &context) == 0 && (context.videoFound || context.audioFound);
}

bool CheckVideoImport(const wchar_t* path, int* importable, std::wstring* message) {
  IVideoImportController* controller = InstallVideoImportController();
  if (controller == nullptr || path == nullptr || *path == 0) return false;
  const std::wstring ext = ExtensionOf(path);
  // These extensions must first pass an examination that finds sound or picture. For .vob that is
  // enough; the others go on to the controller, so an .mp2 with sound alone passes here and is
  // still refused by the program's own controller.
  if (ext == L".mpg" || ext == L".mpeg" || ext == L".vob" || ext == L".mp2" || ext == L".mpa" || ext == L".dat") {
    if (!IsValidMpeg(path)) return false;
    if (ext == L".vob") return true;
  }
  CFileImportCtrlError error;
  // The controller takes ANSI paths: characters outside it become "?",
  // which no file name matches.
  std::string ansi;
  for (const wchar_t* p = path; *p != 0; ++p) ansi.push_back(*p < 0x100 ? static_cast<char>(*p) : '?');
  GUID importer{};
  auto* own = dynamic_cast<CFFmpegVideoImportController*>(controller);
  // The program's own controller can explain a refusal through `error`; another one is asked
  // through Identify, which is not given the error object.
  const int found = own != nullptr ? own->FindImporter(ansi.c_str(), &importer, 0, &error)
                                   : controller->Identify(ansi.c_str(), &importer);
  if (found < 1) {
    // `importable` and `message` are written only when the controller turns the file down. The
    // earlier false returns leave them as the caller set them, so they need starting values.
    if (importable != nullptr) *importable = 0;
    if (message != nullptr) *message = error.GetText();
    return false;
  }
  return true;
}

HMODULE GetWMProxyLibrary() { return nullptr; }

void ReleaseWMProxyLibrary() {}

HRESULT IndexWindowsMediaFile(const wchar_t*) { return E_FAIL; }

HRESULT SetWindowsMediaDuration(const wchar_t* path, ULONGLONG duration) {
  // Arguments are checked before the refusal, so a missing path or a zero duration gives E_POINTER
  // and a complete call gives E_FAIL. Nothing is stored in either case.
  if (path == nullptr || *path == 0 || duration == 0) return E_POINTER;
  return E_FAIL;
}
