#include "conversion/SourceReaders.h"

#include <array>
#include <atomic>
#include <new>
#include <string>

#include "conversion/AACFile.h"
#include "conversion/FlacDecoder.h"
#include "conversion/MP3Fraunhofer2009Decoder.h"
#include "conversion/OVVAudioFile.h"
#include "conversion/OggVorbisFile.h"
#include "conversion/WMA9File.h"
#include "foundation/CryptFile.h"
#include "foundation/OvString.h"
#include "media/WaveFile.h"
#include "media/FileTypes.h"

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
    entries[eReaderFlac] = &Make<CFlacDecoder>;
    entries[eReaderOgg] = &Make<COggVorbisFile>;
    entries[eReaderWma] = &Make<CWMA9File>;
    entries[eReaderOvv] = &Make<COVVAudioFile>;
    entries[eReaderMov] = &Make<COVVAudioFile>;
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
  const std::wstring p(path);
  const size_t slash = p.find_last_of(L"\\/");
  const size_t dot = p.rfind(L'.');
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return 1;
  // The program's one file-type table gives the type code.
  const scanning::FileTypeRow* row = scanning::FindFileTypeRow(p.c_str() + dot);
  return row != nullptr ? row->typeCode : 1;
}

}  // namespace conversion
