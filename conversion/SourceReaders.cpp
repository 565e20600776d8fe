#include "conversion/SourceReaders.h"

#include <array>
#include <atomic>
#include <cwctype>
#include <new>
#include <string>

#include "conversion/AACFile.h"
#include "conversion/MP3Fraunhofer2009Decoder.h"
#include "foundation/CryptFile.h"
#include "foundation/OvString.h"
#include "media/WaveFile.h"

namespace conversion {

namespace {

constexpr int kTypes = 64;

template <class T>
CFMFile* Make(const OvOSAL::OvString& path) {
  return new (std::nothrow) T(path);
}

struct FactoryTable {
  std::array<std::atomic<ReaderFactory>, kTypes> entries{};
  FactoryTable() {
    entries[eReaderWav] = &Make<CWaveFile>;
    entries[eReaderMp3] = &Make<CMP3Fraunhofer2009Decoder>;
    entries[eReaderAac] = &Make<CAACFile>;
    entries[eReaderOvs] = &Make<CCryptFile>;
  }
};

std::array<std::atomic<ReaderFactory>, kTypes>& Factories() {
  static FactoryTable table;
  return table.entries;
}

}  // namespace

void RegisterReader(int fileType, ReaderFactory factory) {
  if (fileType < 0 || fileType >= kTypes) return;
  Factories()[size_t(fileType)].store(factory);
}

CFMFile* CreateReader(int fileType, const OvOSAL::OvString& path) {
  if (fileType < 0 || fileType >= kTypes) return nullptr;
  const ReaderFactory factory = Factories()[size_t(fileType)].load();
  return factory != nullptr ? factory(path) : nullptr;
}

int ReaderFileTypeOfPath(LPCWSTR path) {
  if (path == nullptr) return 1;
  std::wstring p(path);
  const size_t slash = p.find_last_of(L"\\/");
  const size_t dot = p.rfind(L'.');
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return 1;
  std::wstring ext = p.substr(dot);
  for (wchar_t& c : ext) c = wchar_t(std::towlower(c));
  struct Entry {
    const wchar_t* ext;
    int type;
  } static const kTable[] = {{L".cda", eReaderCdTrack}, {L".wav", eReaderWav},  {L".ovs", eReaderOvs},
                             {L".mp3", eReaderMp3},     {L".ogg", eReaderOgg},  {L".flac", eReaderFlac},
                             {L".wma", eReaderWma},     {L".mp4", eReaderAac},  {L".aac", eReaderAac},
                             {L".m4a", eReaderAac},     {L".jpg", eReaderPicture}, {L".ovv", eReaderOvv},
                             {L".mov", eReaderMov}};
  for (const Entry& e : kTable)
    if (ext == e.ext) return e.type;
  return 1;
}

}  // namespace conversion
