#pragma once
// The metadata items of MP4/AAC files (the children of moov/udta/meta/ilst)
// on top of the atom tree of AacAtom.h: the layout of their "data" atoms,
// IAACMetaDataStorage through which item values flow in both directions,
// COvMetaDataAccess (the storage that edits a tree) and the entry points
// that read a file's items into a record's values and write them back.
//
// Threads: no lock; a tree, its access object and its writer belong to the
// one read or write that made them (only their reference counts are
// atomic). Different files may be read and written on different threads.

#include <atomic>
#include <string>
#include <vector>

#include "media/AacAtom.h"
#include "media/TagValues.h"

// The receiver of item values. Texts are wide strings; every setter
// answers true when it took the value.
class IAACMetaDataStorage {
 public:
  virtual ~IAACMetaDataStorage() = default;
  virtual int SetAlbum(LPCWSTR text) = 0;
  virtual int SetArtist(LPCWSTR text) = 0;
  virtual int SetAlbumArtist(LPCWSTR text) = 0;
  virtual int SetComment(LPCWSTR text) = 0;
  virtual int SetYear(int year) = 0;
  virtual int SetTitle(LPCWSTR text) = 0;
  virtual int SetGenreIndex(int index) = 0;
  virtual int SetGenre(LPCWSTR text) = 0;
  virtual int SetTrack(int track) = 0;
  virtual int SetDisk(int disk) = 0;
  virtual int SetComposer(LPCWSTR text) = 0;
  virtual int SetEncoder(LPCWSTR text) = 0;
  virtual int SetTempo(int tempo) = 0;
  virtual int SetRightsNotice(LPCWSTR text) = 0;
  virtual int SetCompilation(int value) = 0;
  virtual int StoreJpegCover(const BYTE* bytes, DWORD length) = 0;
  virtual int StorePngCover(const BYTE* bytes, DWORD length) = 0;
  virtual int SetRating(int value) = 0;
  virtual int SetGrouping(LPCWSTR text) = 0;
  virtual int SetPodcast(int value) = 0;
  virtual int SetCategory(LPCWSTR text) = 0;
  virtual int SetKeywords(LPCWSTR text) = 0;
  virtual int SetDescription(LPCWSTR text) = 0;
  virtual int SetLyrics(LPCWSTR text) = 0;
  virtual int SetPurchaseDate(LPCWSTR text) = 0;
  virtual int SetGapless(int value) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
};

// The "data" atom of an item: 4 bytes type (version and flags as one
// number), 4 bytes locale, then the value.
class CAACDataAtom : public CAACAtomBase {
 public:
  // The kinds are the data types of the file (0 implicit integer, 1 UTF-8,
  // 13 JPEG, 14 PNG); -1 for every other type.
  enum EKind { eKindUnusable = -1, eKindInteger = 0, eKindText = 1, eKindJpeg = 13, eKindPng = 14 };
  CAACDataAtom();
  // Parses a data atom from the item's body; the number of bytes it takes
  // (its size) or 0 when the body does not start with a usable data atom.
  LONGLONG Parse(const BYTE* bytes, LONGLONG length);
  void InitNew() override;  // "data", size 20, no value

  void SetIntValue(int value);
  void SetTextValue(const std::wstring& text);  // an empty text changes nothing
  void SetImageValue(const BYTE* bytes, DWORD length, int kind);

  int GetKind() const { return m_nKind; }
  bool HasInteger() const { return m_bHasInteger; }
  int GetInteger() const { return m_nInteger; }
  const std::wstring& GetText() const { return m_strText; }
  // The picture bytes (payload byte 8 to the end).
  const BYTE* GetValueBytes(DWORD& length) const;

  LONGLONG WriteExtraHeader(IAACMetaDataWriteFile* file) override;
  LONGLONG WriteData(IAACMetaDataWriteFile* file) override;

 private:
  int m_nKind = eKindUnusable;
  int m_nInteger = 0;
  bool m_bHasInteger = false;
  std::wstring m_strText;
  // The value bytes as written (behind type and locale).
  std::vector<BYTE> m_Value;
};

// An item atom: one data atom as a member. An item that was read and not
// changed is written back byte for byte; a changed one is written as its
// header, the new data atom and whatever followed the first data atom.
class CAACDataAtomBase : public CAACAtomBase {
 public:
  CAACDataAtomBase();
  bool ReadData(IAACMetaDataFile* file) override;
  bool Deliver(IAACMetaDataStorage* storage) override;
  LONGLONG Write(IAACMetaDataWriteFile* file) override;
  void InitNew() override;
  bool CanBeWritten() const override;

  CAACDataAtom& GetData() { return m_Data; }
  // Call before changing the data atom; the item size follows it.
  void BeginChange();
  void UpdateSize() { m_llSize = 8 + m_Data.GetSize() + LONGLONG(m_Tail.size()); }

 private:
  CAACDataAtom m_Data;
  bool m_bDataValid = false;  // the first child parsed as a data atom
  bool m_bChanged = false;
  std::vector<BYTE> m_Tail;   // bytes behind the first data atom
};

// The storage that edits an atom tree: every setter finds or creates its
// item in ilst and stores the value, with the size change absorbed where
// the tree allows.
class COvMetaDataAccess : public IAACMetaDataStorage {
 public:
  explicit COvMetaDataAccess(CAACAtomList* root);
  ~COvMetaDataAccess() override;

  int SetAlbum(LPCWSTR text) override { return SetText("\xA9" "alb", text); }
  int SetArtist(LPCWSTR text) override { return SetText("\xA9" "ART", text); }
  int SetAlbumArtist(LPCWSTR text) override { return SetText("aART", text); }
  int SetComment(LPCWSTR text) override { return SetText("\xA9" "cmt", text); }
  int SetYear(int year) override;
  int SetTitle(LPCWSTR text) override { return SetText("\xA9" "nam", text); }
  int SetGenreIndex(int index) override { return SetInt("gnre", index); }
  int SetGenre(LPCWSTR text) override { return SetText("\xA9" "gen", text); }
  int SetTrack(int track) override { return SetInt("trkn", track); }
  int SetDisk(int) override { return 0; }  // "disk" is not an item type
  int SetComposer(LPCWSTR text) override { return SetText("\xA9" "wrt", text); }
  int SetEncoder(LPCWSTR text) override { return SetText("\xA9" "too", text); }
  int SetTempo(int tempo) override { return SetInt("tmpo", tempo); }
  int SetRightsNotice(LPCWSTR text) override { return SetText("cprt", text); }
  int SetCompilation(int value) override { return SetInt("cpil", value); }
  int StoreJpegCover(const BYTE* bytes, DWORD length) override { return SetImage(bytes, length, 13); }
  int StorePngCover(const BYTE* bytes, DWORD length) override { return SetImage(bytes, length, 14); }
  int SetRating(int value) override { return SetInt("rtng", value); }
  int SetGrouping(LPCWSTR text) override { return SetText("\xA9" "grp", text); }
  int SetPodcast(int value) override { return SetInt("pcst", value); }
  int SetCategory(LPCWSTR text) override { return SetText("catg", text); }
  int SetKeywords(LPCWSTR text) override { return SetText("keyw", text); }
  int SetDescription(LPCWSTR text) override { return SetText("desc", text); }
  int SetLyrics(LPCWSTR text) override { return SetText("\xA9" "lyr", text); }
  int SetPurchaseDate(LPCWSTR text) override { return SetText("purd", text); }
  int SetGapless(int value) override { return SetInt("pgap", value); }
  ULONG AddRef() override { return ++m_nRefs; }
  ULONG Release() override;

  // True when the tree has a root and the first top-level media-data atom
  // does not move.
  bool CanWriteInPlace() const;
  CAACAtomList* GetRoot() const { return m_pRoot; }
  // False when the tree could not be prepared for editing.
  bool IsUsable() const { return !m_bFailed; }

 private:
  // Items are created only for a value: an empty text creates nothing.
  int SetText(const char* code, LPCWSTR text);
  int SetInt(const char* code, int value);
  int SetImage(const BYTE* bytes, DWORD length, int kind);
  CAACAtomList* FindItemList();
  CAACDataAtomBase* BeginItem(const char* code, CAACAtomList*& node, LONGLONG& oldSize);
  void ApplySizeChange(CAACAtomList* node, LONGLONG delta);

  std::atomic<ULONG> m_nRefs{0};
  bool m_bPrepared = false;
  bool m_bFailed = false;
  CAACAtomList* m_pItemList = nullptr;  // the ilst node (owned by the tree)
  CAACAtomList* m_pRoot = nullptr;      // one reference
};

// A storage that fills CTagValues (the record's values) as the items are
// read; the changed flag tells whether any item was delivered.
class CTagValuesStorage : public IAACMetaDataStorage {
 public:
  explicit CTagValuesStorage(CTagValues& values) : m_Values(values) {}
  int SetAlbum(LPCWSTR text) override { return Text(m_Values.album, m_Values.hasAlbum, text); }
  int SetArtist(LPCWSTR text) override { return Text(m_Values.artist, m_Values.hasArtist, text); }
  int SetAlbumArtist(LPCWSTR) override { return Touch(); }
  int SetComment(LPCWSTR text) override { return Text(m_Values.comment, m_Values.hasComment, text); }
  int SetYear(int year) override;
  int SetTitle(LPCWSTR text) override { return Text(m_Values.title, m_Values.hasTitle, text); }
  int SetGenreIndex(int index) override;
  int SetGenre(LPCWSTR text) override { return Text(m_Values.genre, m_Values.hasGenre, text); }
  int SetTrack(int track) override;
  int SetDisk(int) override { return Touch(); }
  int SetComposer(LPCWSTR) override { return Touch(); }
  int SetEncoder(LPCWSTR) override { return Touch(); }
  int SetTempo(int tempo) override;
  int SetRightsNotice(LPCWSTR) override { return Touch(); }
  int SetCompilation(int) override { return Touch(); }
  int StoreJpegCover(const BYTE* bytes, DWORD length) override { return Cover(bytes, length, 4, "image/jpg"); }
  int StorePngCover(const BYTE* bytes, DWORD length) override { return Cover(bytes, length, 6, "image/png"); }
  int SetRating(int value) override;
  int SetGrouping(LPCWSTR) override { return Touch(); }
  int SetPodcast(int) override { return Touch(); }
  int SetCategory(LPCWSTR) override { return Touch(); }
  int SetKeywords(LPCWSTR) override { return Touch(); }
  int SetDescription(LPCWSTR) override { return Touch(); }
  int SetLyrics(LPCWSTR) override { return Touch(); }
  int SetPurchaseDate(LPCWSTR) override { return Touch(); }
  int SetGapless(int) override { return Touch(); }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }  // lives on the caller's stack

  bool IsChanged() const { return m_bChanged; }

 private:
  int Touch() {
    m_bChanged = true;
    return 1;
  }
  int Text(std::wstring& field, bool& present, LPCWSTR text);
  int Cover(const BYTE* bytes, DWORD length, int format, const char* mime);
  CTagValues& m_Values;
  bool m_bChanged = false;
};

// The ID3v1 genre name of a standard number (0-125), null above.
LPCWSTR AacGenreName(int number);

// Copies the record's writable values into a storage: album, artist,
// comment, title, genre, tempo, track, year (a complete date only) and a
// changed JPEG or PNG cover. Fields that are not present are not touched.
void FillFromRecord(IAACMetaDataStorage* storage, const CTagValues& values);
// Reads the items of an MP4/AAC file into the values; false when the file
// cannot be opened or holds no atom. `delivered` tells whether any item was.
bool ReadAacTags(LPCWSTR path, CTagValues& values, bool* delivered = nullptr);
// Writes the values into the file: in place when the media data does not
// move, else through a new file in the same folder that then replaces it.
// False (the file untouched) for files that are not MP4/AAC, cannot be
// opened, or whose atoms do not allow a safe edit.
bool WriteAacTags(LPCWSTR path, const CTagValues& values);
