/*
 * Copies a range of an ASF file into a temporary file beside the destination and moves it into
 * place once it is whole. Copy checks the source step by step, hands the range to CopyAsfRange and
 * turns the first failure into an HRESULT. The helpers report through the thread's last error, so
 * it is read before any cleanup call can change it.
 */
#include "conversion/WMVCopy.h"

#include <cstdio>
#include <memory>
#include <string>

#include "conversion/detail/AsfHeader.h"
#include "conversion/detail/AsfRemux.h"
#include "conversion/detail/AvFileIo.h"
#include "media/detail/TagFileIo.h"
#include "platform/ffmpeg/FFmpeg.h"
#include "platform/win32/files/FileSystem.h"

using conversion_detail::Av;
using conversion_detail::CAvFile;
using media_detail::CTagFile;

namespace {

// HRESULT_FROM_WIN32(0) would be S_OK, so a failure that left no error code becomes E_FAIL. Error
// 11 gives 0x8007000B.
HRESULT FromLastError() {
  const DWORD error = GetLastError();
  return error == 0 ? E_FAIL : HRESULT_FROM_WIN32(error);
}

// The texts go to the standard output (a windowed program shows none).
void Report(const char* format, HRESULT hr) {
  std::printf(format, unsigned(hr));
  std::fflush(stdout);
}

}  // namespace

ULONG CWMVCopy::AddRef() { return ++m_refs; }

ULONG CWMVCopy::Release() {
  // The count is kept in a local because m_refs is gone after the delete.
  const ULONG left = --m_refs;
  if (left == 0) delete this;
  return left;
}

HRESULT CWMVCopy::Copy(LPCWSTR source, LPCWSTR destination, LONGLONG start, LONGLONG duration,
                       BOOL /*moveScripts*/) {
  if (source == nullptr || *source == 0 || destination == nullptr || *destination == 0) return E_INVALIDARG;
  if (start < 0 || duration < 0) return E_INVALIDARG;

  CAvFile input;
  HRESULT hr = S_OK;
  AVFormatContext* context = nullptr;
  if (!input.Open(source, CTagFile::eRead)) {
    hr = FromLastError();
  } else if (DWORD error = conversion_detail::CheckAsfHeader(input.File())) {
    hr = HRESULT_FROM_WIN32(error);
  } else if ((context = conversion_detail::OpenInput(input)) == nullptr) {
    hr = HRESULT_FROM_WIN32(ERROR_BAD_FORMAT);
  } else if (context->iformat == nullptr || std::string(context->iformat->name) != "asf") {
    hr = HRESULT_FROM_WIN32(ERROR_BAD_FORMAT);
  } else if (context->duration == AV_NOPTS_VALUE || context->duration <= 0) {
    hr = E_INVALIDARG;
  }
  // The context is still null here if the file did not open or its header was refused.
  if (FAILED(hr)) {
    Report("Could not create the Reader (hr=0x%08x).\n", hr);
    conversion_detail::CloseInput(context);
    return hr;
  }

  std::wstring temp;
  if (!media_detail::MakeSiblingTempPath(destination, temp)) {
    hr = FromLastError();
    Report("Could not create the Writer (hr=0x%08x).\n", hr);
    conversion_detail::CloseInput(context);
    return hr;
  }
  bool ok = false;
  {
    // The inner scope ends the output before the temporary file is deleted or renamed.
    CAvFile output;
    ok = output.Open(temp, CTagFile::eCreate) && conversion_detail::CopyAsfRange(context, output, start, duration);
    // Read while the output still exists, as its destruction may change the last error.
    if (!ok) hr = FromLastError();
  }
  conversion_detail::CloseInput(context);
  // The source is released before the replacement, since the destination may name the same file.
  input.Close();
  if (!ok) {
    DeleteFileW(temp.c_str());
    Report("Processing samples failed: Error (hr=0x%08x)\n", hr);
    return hr;
  }
  if (!media_detail::ReplaceWithTemp(temp, destination)) {
    hr = FromLastError();
    Report("Processing samples failed: Error (hr=0x%08x)\n", hr);
    return hr;
  }
  std::printf("Copy finished.\n");
  std::fflush(stdout);
  return S_OK;
}
