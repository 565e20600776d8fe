#include "scanning/DeckFileReader.h"

#include "conversion/ACMFile.h"
#include "media/FileInfo.h"
#include "playback/DeckAudioFile.h"
#include "scanning/AudioFileReader.h"
#include "scanning/OrvelFM.h"

namespace scanning {

namespace {

class CManagerDeckFile final : public IDeckAudioFile {
 public:
  ~CManagerDeckFile() override { Close(); }
  int Open(const CFileInfo& file, int, int mode) override {
    Close();
    // The manager may correct the record (a moved file found again); the
    // deck's own record stays as it was handed over.
    CFileInfo record(file);
    CACMFile* reader = nullptr;
    // The deck reports a file it cannot open itself: the manager asks nothing.
    const int status = COrvelFM::GetInstance()->OpenAudioFile(&record, mode, &reader, false);
    if (status != COrvelFM::eOpenOk) return status;
    if (reader == nullptr) return COrvelFM::eOpenCannotOpen;
    m_pReader = reader;
    return 0;
  }
  void Close() override {
    if (m_pReader == nullptr) return;
    COrvelFM::GetInstance()->CloseAudioFile(m_pReader);
    m_pReader = nullptr;
  }
  int64_t GetLengthInFrames() override { return m_pReader ? int64_t(m_pReader->GetLengthInFrames()) : 0; }
  int ReadFrames(int64_t first, int count, void* destination) override {
    if (count <= 0) return 0;
    if (m_pReader == nullptr) return COrvelFM::eOpenBadArgument;
    // Through the reader's own lock: its fill worker may be reading blocks.
    if (auto* file = dynamic_cast<CFMAudioFile*>(m_pReader))
      return file->FillRead(uint64_t(first), DWORD(count), static_cast<BYTE*>(destination));
    return m_pReader->ReadFrames(ULONGLONG(first), DWORD(count), static_cast<BYTE*>(destination));
  }
  IVoiceReader* GetVoiceReader() override { return dynamic_cast<CFMAudioFile*>(m_pReader); }

 private:
  CACMFile* m_pReader = nullptr;
};

}  // namespace

IDeckAudioFile* CreateManagerDeckFile() { return new CManagerDeckFile(); }

}  // namespace scanning
