/*
 * Supplies the default deck reader, a thin adapter over CACMFile, and the atomic factory pointer
 * through which another reader can replace it.
 */
#include "playback/DeckAudioFile.h"

#include <atomic>

#include "conversion/ACMFile.h"
#include "media/FileInfo.h"

namespace {

class CConvertingFile final : public IDeckAudioFile {
 public:
  int Open(const CFileInfo& file, int, int mode) override {
    m_file.Close();
    // Only a CD track passes its drive number; other files pass -1.
    const int drive = file.GetFileType() == CFileInfo::eTypeCDTrack ? file.GetDriveNumber() : -1;
    const int status = m_file.Open(drive, static_cast<const wchar_t*>(file.GetPath()), 0, nullptr, nullptr, mode);
    return status;
  }
  void Close() override { m_file.Close(); }
  int64_t GetLengthInFrames() override { return int64_t(m_file.GetLengthInFrames()); }
  int ReadFrames(int64_t first, int count, void* destination) override {
    // Stops a negative count before the cast to DWORD, which would turn -1 into 4294967295 frames.
    if (count <= 0) return 0;
    return m_file.ReadFrames(ULONGLONG(first), DWORD(count), static_cast<BYTE*>(destination));
  }

 private:
  CACMFile m_file;
};

IDeckAudioFile* CreateConverting() { return new CConvertingFile(); }

std::atomic<DeckAudioFileFactory> g_factory{&CreateConverting};

}  // namespace

DeckAudioFileFactory SetDeckAudioFileFactory(DeckAudioFileFactory factory) {
  // Null is replaced by the default, so CreateDeckAudioFile can call the pointer unchecked.
  return g_factory.exchange(factory != nullptr ? factory : &CreateConverting);
}

IDeckAudioFile* CreateDeckAudioFile() { return g_factory.load()(); }
