#include "online/albums/ZomraUploadConversion.h"

#include <cstring>

#include "conversion/AudioEncoder.h"
#include "conversion/ConversionManager.h"
#include "conversion/EncFileInfo.h"
#include "conversion/LameMP3Encoder.h"
#include "media/FileInfo.h"
#include "media/detail/AudioEncoder.h"
#include "media/detail/OrvelFM.h"
#include "online/albums/ZomraDownloadDlg.h"
#include "platform/msacm/MsAcm.h"
#include "platform/win32/Windows.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/DIBLoaders.h"

namespace zomra {

namespace {

constexpr float kPictureQuality = 0.85f;
constexpr int kAudioBitRate = 56000;

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool ConvertPicture(const std::wstring& source, const std::wstring& destination) {
  // Read by its content (PNG, JPEG, BMP, GIF) as 24 bits, what the JPEG
  // writer takes.
  COV_DIB picture;
  ovlibs::graphics::COV_DIBLoaderFromGDIPlus loader(source.c_str(), 0);
  if (!picture.Load(loader) || picture.GetWidth() <= 0) return false;
  return picture.SaveJPG(destination.c_str(), kPictureQuality) && Exists(destination);
}

// MP3 at 56 kbit/s: LAME when its library is there, else the ACM
// encoder's MPEG Layer-3 block. The conversion's readers hand 16-bit
// stereo at 44100 Hz to the encoder and a codec never resamples, so the
// ACM block is MPEG-1 at that rate, not the encoder's MP3 defaults (MPEG-2
// at 22050 Hz, which no source stream reaches). LAME comes first because
// the ACM encoder begins every file with one output piece of silence,
// which at this rate is more than two seconds.
EncoderSettings Mp3Settings() {
  EncoderSettings settings{};
  if (CLameMP3Encoder::IsAvailable()) {
    CAudioEncoder::InitDefaultSettings(eEncLame, &settings);
    settings.type = eEncLame;
    CAudioEncoder::SetBitrate(kAudioBitRate, &settings);
    return settings;
  }
  CAudioEncoder::InitDefaultSettings(eEncAcm, &settings, TRUE);
  settings.type = eEncAcm;
  auto* mp3 = reinterpret_cast<MPEGLAYER3WAVEFORMAT*>(reinterpret_cast<BYTE*>(&settings) +
                                                       conversion::acm_block::kDestinationFormat);
  mp3->wfx.nChannels = 2;
  mp3->wfx.nSamplesPerSec = 44100;
  mp3->wfx.nAvgBytesPerSec = kAudioBitRate / 8;
  mp3->nBlockSize = static_cast<WORD>(144 * kAudioBitRate / 44100);
  CAudioEncoder::SetBitrate(kAudioBitRate, &settings);
  return settings;
}

bool ConvertAudio(const std::wstring& source, const std::wstring& destination) {
  CFileInfo record;
  if (!media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(source.c_str()), record, 0, 0))
    return false;
  if (record.GetPath().IsEmpty()) record.SetPathText(source.c_str());
  const size_t slash = destination.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return false;
  std::wstring stem = destination.substr(slash + 1);
  const size_t dot = stem.rfind(L'.');
  if (dot != std::wstring::npos) stem.resize(dot);
  // The conversion's naming: the destination's folder, no sub-folder, the
  // fixed name; it never replaces a file that is there.
  CEncFileInfo templ;
  templ.SetDestinationFolder(destination.substr(0, slash).c_str());
  templ.SetUseSubFolder(false);
  templ.SetBypassFx(true);
  templ.SetAutoLoudness(false);
  templ.SetNamingMode(CEncFileInfo::eNameFixed);
  templ.SetFileName(stem.c_str());
  const EncoderSettings settings = Mp3Settings();
  CFileInfo converted;
  if (ConvertFileNow(record, settings, templ, &converted, nullptr) == 0 || converted.GetPath().IsEmpty())
    return false;
  const std::wstring made = static_cast<const wchar_t*>(converted.GetPath().ToString());
  if (made == destination) return Exists(destination);
  if (::MoveFileExW(made.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  ::DeleteFileW(made.c_str());
  return false;
}

}  // namespace

bool ConvertForUpload(const std::wstring& source, int kind, const std::wstring& destination) {
  if (source.empty() || destination.empty() || !Exists(source)) return false;
  bool done = false;
  if (kind == 1) done = ConvertPicture(source, destination);
  if (kind == 2) done = ConvertAudio(source, destination);
  if (!done) ::DeleteFileW(destination.c_str());
  return done;
}

void InstallUploadConverters() { CZomraDownloadDlg::SetUploadConverter(&ConvertForUpload); }

void RemoveUploadConverters() { CZomraDownloadDlg::SetUploadConverter(nullptr); }

}  // namespace zomra
