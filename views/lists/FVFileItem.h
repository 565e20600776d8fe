#pragma once
// The row of one media file in the filtered file views.

#include <cstdint>

#include "foundation/OvString.h"
#include "views/lists/FTFVItem.h"

class CFileInfo;

// The volume (drive) a file of the library lies on; counted, shared by the
// items of the files on it.
class CFVolumeInfo {
 public:
  enum { eNetwork = 4 };

  CFVolumeInfo(LONG id, int kind, const wchar_t* rootText);
  LONG AddRef();
  LONG Release();

  LONG GetId() const { return m_nId; }
  int GetKind() const { return m_nKind; }
  bool IsLocked() const { return m_bLocked; }
  void SetLocked(bool locked) { m_bLocked = locked; }
  const OvOSAL::OvString& GetRootText() const { return m_strRoot; }

  // Where a drive that holds a volume is found; the drive manager installs
  // it. Without one (or when no drive holds the volume) the answer is false
  // and paths stay without root.
  using RootResolver = bool (*)(const CFVolumeInfo& volume, OvOSAL::OvString& root);
  static void SetRootResolver(RootResolver resolver);
  bool ResolveCurrentRoot(OvOSAL::OvString& root) const;

 private:
  ~CFVolumeInfo() = default;
  LONG m_nRefCount = 1;
  LONG m_nId;
  int m_nKind;
  bool m_bLocked = false;
  OvOSAL::OvString m_strRoot;
};

// The display forms of durations and byte counts; the program installs the
// application's own formatters. Without them durations read "m:ss" (or
// "h:mm:ss") and sizes take the shell's short byte-size form.
struct CFVItemTextFormat {
  using Duration = OvOSAL::OvString (*)(std::uint64_t milliseconds, int layout);
  using ByteSize = OvOSAL::OvString (*)(std::uint64_t bytes);
  static void Set(Duration duration, ByteSize byteSize);
  static OvOSAL::OvString FormatDuration(std::uint64_t milliseconds, int layout);
  static OvOSAL::OvString FormatByteSize(std::uint64_t bytes);
};

class CFVFileItem : public CFTFVItem {
 public:
  // Flag byte 1.
  enum : BYTE {
    eHasFileId = 0x01, eHasTitleId = 0x02, eStreamMark = 0x04, eHasYear = 0x08, eHasLength = 0x10, eHasFileSize = 0x20,
    eHasBitRate = 0x40, eHasLastPlayed = 0x80
  };
  // Flag byte 2.
  enum : BYTE {
    eHasAdded = 0x01, eVariableBitRate = 0x02, eHasTempo = 0x04, eHasTrackNumber = 0x08, eHasRating = 0x10,
    eIsFolder = 0x20, eHasRegions = 0x40, eHasCoverId = 0x80
  };
  // Flag byte 3.
  enum : BYTE {
    eFavourite = 0x01, eHasLoudness = 0x02, eMissing = 0x04, eExistenceTested = 0x08, eOtherUser = 0x10,
    eFileFlag20000 = 0x20
  };

  // Takes a reference on the volume (may be null).
  explicit CFVFileItem(CFVolumeInfo* volume = nullptr);
  ~CFVFileItem() override;

  // ---- texts (the core's pooled entries; null clears) ----
  void SetAlbum(TFTFVString* text) { m_pAlbum = text; }
  void SetArtist(TFTFVString* text) { m_pArtist = text; }
  void SetGenre(TFTFVString* text) { m_pGenre = text; }
  void SetDirectory(TFTFVString* text) { m_pDirectory = text; }
  void SetFileName(TFTFVString* text) { m_pFileName = text; }
  void SetTitle(TFTFVString* text) { m_pTitle = text; }
  void SetComment(TFTFVString* text) { m_pComment = text; }
  void SetOwner(TFTFVString* text) { m_pOwner = text; }
  TFTFVString* GetAlbum() const { return m_pAlbum; }
  TFTFVString* GetArtist() const { return m_pArtist; }
  TFTFVString* GetGenre() const { return m_pGenre; }
  TFTFVString* GetDirectory() const { return m_pDirectory; }
  TFTFVString* GetFileNameText() const { return m_pFileName; }
  TFTFVString* GetTitle() const { return m_pTitle; }
  TFTFVString* GetCommentText() const { return m_pComment; }
  TFTFVString* GetOwner() const { return m_pOwner; }

  // ---- values: a pointer sets the value and its presence bit, null clears ----
  void SetYear(const short* year);
  void SetPlayCount(const WORD* count);
  void SetRating(const BYTE* rating);
  void SetTrackNumber(const BYTE* track);
  void SetTempo(const float* bpm);
  void SetBitRate(const float* bitsPerSecond);
  void SetLoudness(const float* loudness);
  void SetCoverId(const int* id);
  void SetFileId(int id);
  void SetFileSize(const std::uint64_t* bytes);
  void SetLastPlayed(const std::uint64_t* fileTime);
  void SetLength(const std::uint64_t* hundredNs);
  // A zero id clears the presence bit and the value.
  void SetTitleId(const std::uint64_t* id);
  void SetAdded(std::uint64_t fileTime) { m_nAdded = fileTime; }
  void SetModified(std::uint64_t fileTime) { m_nModified = fileTime; }
  void SetSimilarity(float value) { m_fSimilarity = value; }
  void SetFlags(BYTE byte1, BYTE byte2, BYTE byte3) {
    m_bFlags1 = byte1;
    m_bFlags2 = byte2;
    m_bFlags3 = byte3;
  }
  BYTE GetFlags1() const { return m_bFlags1; }
  BYTE GetFlags2() const { return m_bFlags2; }
  BYTE GetFlags3() const { return m_bFlags3; }

  bool GetYear(short& out) const;
  WORD GetPlayCount() const { return m_nPlayCount; }
  bool GetRating(BYTE& out) const;
  bool GetTrackNumber(BYTE& out) const;
  bool GetLength(std::uint64_t& out) const;
  bool GetFileSize(std::uint64_t& out) const;
  bool GetTitleId(std::uint64_t& out) const;
  bool GetCoverId(int& out) const;
  float GetSimilarity() const { return m_fSimilarity; }
  bool HasBitRate() const { return (m_bFlags1 & eHasBitRate) != 0; }
  float GetBitRate() const { return m_fBitRate; }
  bool HasTempo() const { return (m_bFlags2 & eHasTempo) != 0; }
  float GetTempo() const { return m_fTempo; }
  bool HasLoudness() const { return (m_bFlags3 & eHasLoudness) != 0; }
  float GetLoudness() const { return m_fLoudness; }
  bool GetLastPlayed(std::uint64_t& out) const {
    out = m_nLastPlayed;
    return (m_bFlags1 & eHasLastPlayed) != 0;
  }
  std::uint64_t GetModified() const { return m_nModified; }
  std::uint64_t GetAdded() const { return m_nAdded; }
  CFVolumeInfo* GetVolume() const { return m_pVolume; }
  // Takes a reference on the new volume.
  void SetVolume(CFVolumeInfo* volume);

  // ---- what the views and commands call ----
  bool GetColumnText(int column, wchar_t* buffer, int size) override;
  // The pooled texts by column: 0 artist, 3 album, 6 genre, 9 comment, 36 owner.
  TFTFVString* GetPooledText(int column) const;
  // The title when present and not empty, else the file name.
  const wchar_t* GetName() const;
  CString GetText() override { return CString(GetName()); }
  bool GetId(int& id) const;
  // The library's file id of the row, without loading its record (so the
  // list finds a row by file id).
  bool GetFileId(int* out) override {
    if ((m_bFlags1 & eHasFileId) == 0) return false;
    if (out != nullptr) *out = m_nFileId;
    return true;
  }
  using CMVJorvoItem::GetFileInfo;
  // The record, loaded from the library on first use; counted (the caller
  // releases it) or null. Without the flag a record that no longer matches
  // its file is dropped.
  CFileInfo* GetFileInfo(bool withoutVerification) override;
  UINT GetFileType() const;
  int GetMediaClass() const;
  // Tested once; the answer is kept in flag byte 3.
  bool FileExists();
  OvOSAL::OvString GetPathText() const;
  OvOSAL::OvString GetFullPath() const;
  // Takes over the values of another item of the same file.
  void CopyValues(const CFVFileItem& other);

  bool MatchesFullText() const override;

  // How a record is loaded from the library by file id; the database
  // handler installs it. Without one no record is loaded.
  using RecordLoader = CFileInfo* (*)(int fileId);
  static void SetRecordLoader(RecordLoader loader);

 private:
  OvOSAL::OvString GetExtension() const;

  int m_nFileId = 0;
  TFTFVString* m_pAlbum = nullptr;
  TFTFVString* m_pArtist = nullptr;
  TFTFVString* m_pGenre = nullptr;
  TFTFVString* m_pDirectory = nullptr;
  TFTFVString* m_pFileName = nullptr;
  TFTFVString* m_pTitle = nullptr;
  TFTFVString* m_pComment = nullptr;
  TFTFVString* m_pOwner = nullptr;
  short m_nYear = 0;
  WORD m_nPlayCount = 0;
  BYTE m_nRating = 0;
  BYTE m_nTrackNumber = 0;
  std::uint64_t m_nAdded = 0;
  std::uint64_t m_nLastPlayed = 0;
  std::uint64_t m_nModified = 0;
  std::uint64_t m_nFileSize = 0;
  std::uint64_t m_nTitleId = 0;
  float m_fSimilarity = -1.0f;
  std::uint64_t m_nLength = 0;
  float m_fBitRate = 0;
  float m_fTempo = 0;
  float m_fLoudness = 0;
  int m_nCoverId = 0;
  BYTE m_bFlags1 = 0;
  BYTE m_bFlags2 = 0;
  BYTE m_bFlags3 = 0;
  CFVolumeInfo* m_pVolume = nullptr;
};
