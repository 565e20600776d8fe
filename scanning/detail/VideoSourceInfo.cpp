// The video source reader's view of a file for the examination: the
// DirectShow file source opened on it (nothing is decoded: the source
// reads the container's headers when it is given its file), the picture
// format its "Video" pin offers and its duration in time and in frames.

#include <cstdlib>
#include <mutex>

#include "platform/com/ComApi.h"
#include "platform/dshow/FileSource.h"
#include "platform/dshow/StreamBase.h"
#include "scanning/detail/MediaProbe.h"

namespace scanning {

namespace {

template <class T>
void ReleaseOf(T*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

// The picture size and frame time of the first type a video pin offers.
bool ReadPictureFormat(IPin* pin, SMediaProbe& out) {
  IEnumMediaTypes* types = nullptr;
  if (pin->EnumMediaTypes(&types) != S_OK || types == nullptr) return false;
  AM_MEDIA_TYPE* type = nullptr;
  bool found = false;
  if (types->Next(1, &type, nullptr) == S_OK && type != nullptr) {
    const BITMAPINFOHEADER* header = nullptr;
    REFERENCE_TIME frameTime = 0;
    if (type->formattype == FORMAT_VideoInfo && type->cbFormat >= sizeof(VIDEOINFOHEADER) && type->pbFormat) {
      const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat);
      header = &info->bmiHeader;
      frameTime = info->AvgTimePerFrame;
    } else if (type->formattype == FORMAT_VideoInfo2 && type->cbFormat >= sizeof(VIDEOINFOHEADER2) &&
               type->pbFormat) {
      const auto* info = reinterpret_cast<const VIDEOINFOHEADER2*>(type->pbFormat);
      header = &info->bmiHeader;
      frameTime = info->AvgTimePerFrame;
    }
    if (header != nullptr && header->biWidth > 0 && header->biHeight != 0 &&
        header->biHeight != static_cast<LONG>(0x80000000u)) {
      out.width = static_cast<DWORD>(header->biWidth);
      out.height = static_cast<DWORD>(std::labs(header->biHeight));
      if (frameTime > 0) out.frameRate = 1e7 / double(frameTime);
      found = true;
    }
    DeleteMediaType(type);
  }
  types->Release();
  return found;
}

}  // namespace

bool ReadVideoSourceInfo(const wchar_t* path, SMediaProbe& out) {
  out = SMediaProbe();
  if (path == nullptr || *path == 0) return false;
  static std::once_flag registered;
  std::call_once(registered, [] { sonvera::dshow::RegisterFilterGraph(); });
  const bool com = SUCCEEDED(CoInitialize(nullptr));
  IBaseFilter* source = nullptr;
  IFileSourceFilter* file = nullptr;
  IMediaSeeking* seeking = nullptr;
  IPin* pin = nullptr;
  bool found = false;
  if (SUCCEEDED(CoCreateInstance(CLSID_SonveraFileSource, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                 reinterpret_cast<void**>(&source))) &&
      SUCCEEDED(source->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file))) &&
      file->Load(path, nullptr) == S_OK) {
    if (source->FindPin(L"Video", &pin) == S_OK && pin != nullptr && ReadPictureFormat(pin, out)) {
      out.hasVideo = true;
      found = true;
    }
    if (SUCCEEDED(source->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)))) {
      LONGLONG frames = 0;
      if (out.hasVideo && seeking->SetTimeFormat(&TIME_FORMAT_FRAME) == S_OK &&
          seeking->GetDuration(&frames) == S_OK && frames > 0)
        out.frames = static_cast<ULONGLONG>(frames);
    }
  }
  ReleaseOf(seeking);
  ReleaseOf(pin);
  ReleaseOf(file);
  ReleaseOf(source);
  if (com) CoUninitialize();
  return found;
}

}  // namespace scanning
