#pragma once
// The atom tree of MP4/AAC files (.aac, .mp4, .m4a) for editing their
// metadata without an outside MP4 library: a reader that walks the atoms, a
// tree of reference-counted atoms mirroring the file, the size bookkeeping
// when an item grows or shrinks (free atoms absorb the change), and the two
// ways of writing the tree back: in place when the media data does not move,
// or into a new file with every chunk-offset table shifted.
//
// All numbers in the file are big-endian; an atom is a 32-bit size (header
// included) and a 4-character type. 64-bit sizes (size 1), atoms running to
// the end of the file (size 0) and atoms of 2 GiB or more are not
// interpreted: the walk stops there and the tree is marked as incomplete, so
// that no edit of such a file is written.
//
// Threads: no lock; see AacMetaData.h (a tree belongs to one read or write;
// reference counts are atomic).

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "media/detail/TagFileIo.h"
#include "platform/win32/base/Types.h"

class IAACMetaDataStorage;
class COvMetaDataAccess;

// The files the reader and writer work on.
class IAACMetaDataFile {
 public:
  virtual ~IAACMetaDataFile() = default;
  virtual bool Seek(LONGLONG offset) = 0;  // absolute
  virtual LONGLONG Tell() = 0;             // -1 when not open
  // Bytes read; 0 when the file is not open, the buffer is null or the
  // capacity is not positive or smaller than the count.
  virtual LONGLONG Read(void* buffer, LONGLONG capacity, LONGLONG count) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // The file's length in bytes, -1 when not open (the walk checks that the
  // atoms cover the file exactly).
  virtual LONGLONG GetLength() = 0;
  // The reader is about to walk [offset, offset + count): a file that
  // buffers may read the range in one piece.
  virtual void WillRead(LONGLONG /*offset*/, LONGLONG /*count*/) {}
};

class IAACMetaDataWriteFile : public IAACMetaDataFile {
 public:
  // Bytes written, 0 on failure.
  virtual LONGLONG Write(const void* buffer, LONGLONG capacity, LONGLONG count) = 0;
};

// A Win32 file in one of three modes: 0 read (GENERIC_READ,
// FILE_SHARE_READ, OPEN_EXISTING), 1 update (read and write,
// FILE_SHARE_WRITE, OPEN_EXISTING), 2 create (read and write,
// FILE_SHARE_WRITE, CREATE_ALWAYS). Read mode goes through a read cache
// (media_detail::CTagReadCache): the atom walk's many small steps become a
// few large reads.
class CAACMetaDataFile final : public IAACMetaDataWriteFile {
 public:
  enum EMode { eModeRead = 0, eModeUpdate = 1, eModeCreate = 2 };
  // A top-level container up to this size (the movie atom with its sample
  // tables) is read in one piece before its walk; a larger one by blocks.
  static constexpr LONGLONG kMoovInOnePiece = 0x400000;
  CAACMetaDataFile() = default;
  bool Open(const std::wstring& path, int mode);
  void Close();
  bool IsOpen() const { return m_file.IsOpen(); }
  LONGLONG GetLength() override { return m_pCache ? m_pCache->Size() : m_file.Size(); }
  bool Flush() { return m_file.Flush(); }
  bool Truncate() { return m_file.Truncate(); }

  bool Seek(LONGLONG offset) override { return m_pCache ? m_pCache->Seek(offset) : m_file.Seek(offset); }
  LONGLONG Tell() override;
  void WillRead(LONGLONG offset, LONGLONG count) override;
  LONGLONG Read(void* buffer, LONGLONG capacity, LONGLONG count) override;
  LONGLONG Write(const void* buffer, LONGLONG capacity, LONGLONG count) override;
  ULONG AddRef() override { return ++m_nRefs; }
  ULONG Release() override;

 private:
  ~CAACMetaDataFile() override = default;
  std::atomic<ULONG> m_nRefs{0};
  media_detail::CTagFile m_file;
  std::unique_ptr<media_detail::CTagReadCache> m_pCache;  // read mode only
};

class IAACAtom {
 public:
  virtual ~IAACAtom() = default;
  virtual const char* GetName() const = 0;  // the 4 type bytes (not terminated)
  virtual bool IsContainer() const = 0;
  virtual LONGLONG GetSize() const = 0;
  virtual LONGLONG GetChildOffset() const = 0;
  virtual void SetSize(LONGLONG size) = 0;
  virtual bool ReadHeader(IAACMetaDataFile* file) = 0;
  virtual bool ReadData(IAACMetaDataFile* file) = 0;
  virtual bool IsItem() const = 0;
  virtual bool Deliver(IAACMetaDataStorage* storage) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual LONGLONG Write(IAACMetaDataWriteFile* file) = 0;
  virtual bool IsMediaData() const = 0;
  virtual LONGLONG CopyTo(IAACMetaDataFile* source, IAACMetaDataWriteFile* target) = 0;
  // The delta that was not absorbed is left in `delta` (0 when absorbed).
  virtual bool AbsorbSizeChange(LONGLONG& delta) = 0;
  virtual void SetName(const char* type) = 0;
  virtual void InitNew() = 0;
};

class CAACAtomBase : public IAACAtom {
 public:
  // Payloads are kept in memory up to this size; a larger one is not read.
  static constexpr LONGLONG kMaxPayload = 20971520;

  CAACAtomBase();
  ~CAACAtomBase() override;
  CAACAtomBase(const CAACAtomBase&) = delete;
  CAACAtomBase& operator=(const CAACAtomBase&) = delete;

  const char* GetName() const override { return m_szType; }
  bool IsContainer() const override { return m_bContainer != 0; }
  LONGLONG GetSize() const override { return m_llSize; }
  LONGLONG GetChildOffset() const override { return m_bContainer ? m_llChildOffset : -1; }
  void SetSize(LONGLONG size) override { m_llSize = size; }
  bool ReadHeader(IAACMetaDataFile* file) override;
  bool ReadData(IAACMetaDataFile* file) override;
  bool IsItem() const override { return m_bItem != 0; }
  bool Deliver(IAACMetaDataStorage*) override { return false; }
  ULONG AddRef() override { return ++m_nRefs; }
  ULONG Release() override;
  LONGLONG Write(IAACMetaDataWriteFile* file) override;
  bool IsMediaData() const override { return false; }
  LONGLONG CopyTo(IAACMetaDataFile*, IAACMetaDataWriteFile* target) override { return Write(target); }
  bool AbsorbSizeChange(LONGLONG&) override { return false; }
  void SetName(const char* type) override;
  void InitNew() override {}

  virtual LONGLONG GetDataOffset() const { return 0; }
  virtual LONGLONG WriteHeader(IAACMetaDataWriteFile* file);
  virtual LONGLONG WriteExtraHeader(IAACMetaDataWriteFile*) { return 0; }
  virtual LONGLONG WriteData(IAACMetaDataWriteFile* file);

  // Whether the bytes Write would produce are the atom's whole content (a
  // payload over 20 MiB is not kept, so such an atom cannot be written).
  virtual bool CanBeWritten() const;
  LONGLONG GetFileOffset() const { return m_llFileOffset; }
  void SetFileOffset(LONGLONG offset) { m_llFileOffset = offset; }
  int GetDepth() const { return m_nDepth; }
  void SetDepth(int depth) { m_nDepth = depth; }
  const std::vector<BYTE>& GetPayload() const { return m_Payload; }
  std::vector<BYTE>& Payload() { return m_Payload; }
  bool HasType(const char* type) const;  // exact 4-byte comparison
  // Too deep to descend: the container is kept as raw bytes.
  void KeepRaw() { m_bContainer = 0; }
  // Zero bytes behind a container's last child (QuickTime ends the child
  // list of "udta" with a 32-bit 0); written back after the children.
  LONGLONG GetTrailingZeros() const { return m_llTrailingZeros; }
  void SetTrailingZeros(LONGLONG count) { m_llTrailingZeros = count; }

 protected:
  friend IAACAtom* CreateTypedAtom(const CAACAtomBase& header, const char* parentType);
  std::atomic<ULONG> m_nRefs{0};
  char m_szType[5];
  BYTE m_bContainer = 0;
  LONGLONG m_llChildOffset = 0;
  LONGLONG m_llDataOffset = 0;
  BYTE m_bItem = 0;
  int m_nDepth = 0;
  LONGLONG m_llFileOffset = -1;
  LONGLONG m_llSize = 8;
  std::vector<BYTE> m_Payload;
  bool m_bPayloadKept = true;  // false when the payload was too large to read
  LONGLONG m_llTrailingZeros = 0;
};

class CAACAtom_FTYP : public CAACAtomBase {
 public:
  void InitNew() override;
};

class CAACAtom_FREE : public CAACAtomBase {
 public:
  bool ReadData(IAACMetaDataFile* file) override;
  LONGLONG WriteData(IAACMetaDataWriteFile* file) override;
  bool AbsorbSizeChange(LONGLONG& delta) override;
  void InitNew() override;
  bool CanBeWritten() const override { return true; }
};

class CAACAtom_MDAT : public CAACAtomBase {
 public:
  bool ReadData(IAACMetaDataFile* file) override;
  bool IsMediaData() const override { return true; }
  // Copies the atom's bytes (header included) from where it was read.
  LONGLONG CopyTo(IAACMetaDataFile* source, IAACMetaDataWriteFile* target) override;
  bool AbsorbSizeChange(LONGLONG& delta) override;
  bool CanBeWritten() const override { return true; }
  LONGLONG GetMediaDataShift() const { return m_llShift; }

 private:
  LONGLONG m_llShift = 0;
};

class CAACAtom_Parent : public CAACAtomBase {};
class CAACAtom_ILST : public CAACAtomBase {};
class CAACAtom_HDLR : public CAACAtomBase {
 public:
  void InitNew() override;
};
class CAACAtom_META : public CAACAtomBase {
 public:
  void InitNew() override;
  LONGLONG WriteExtraHeader(IAACMetaDataWriteFile* file) override;
};

// Chunk-offset tables: 32-bit (stco) and 64-bit (co64) entries.
class CAACAtom_STCO : public CAACAtomBase {
 public:
  // Adds the shift to every entry; false when the table is malformed (no
  // payload, 12 bytes or less, fewer entries than its count).
  bool ShiftOffsets(LONGLONG shift);
};
class CAACAtom_CO64 : public CAACAtomBase {
 public:
  bool ShiftOffsets(LONGLONG shift);
};

class CAACAtomUnknown : public CAACAtomBase {};

// Picks the class of an atom by its type (ignoring case) and copies the
// header into it; the container mark needs the exact type.
// Item classes are made only for atoms inside "ilst": elsewhere (for
// example QuickTime text atoms directly in "udta") the same codes have
// another layout and are kept raw.
IAACAtom* CreateTypedAtom(const CAACAtomBase& header, const char* parentType);
// A new atom of that type, with its default content (InitNew).
IAACAtom* CreateAtom(const char* type);
bool IsItemType(const char* type);  // one of the 25 item codes, ignoring case

// A node of the tree. States: 1 new, 2 as read, 4 changed.
class CAACAtomList {
 public:
  enum EState { eStateNew = 1, eStateRead = 2, eStateChanged = 4 };
  CAACAtomList() = default;
  virtual ~CAACAtomList();
  ULONG AddRef() { return ++m_nRefs; }
  ULONG Release();

  CAACAtomList* m_pFirstChild = nullptr;  // one reference each
  CAACAtomList* m_pNext = nullptr;
  CAACAtomBase* m_pAtom = nullptr;  // one reference
  int m_nDepth = 0;
  int m_nState = eStateRead;

  void SetAtom(CAACAtomBase* atom);
  // Appends a node (taking a reference) as the last child.
  void AppendChild(CAACAtomList* child);
  // Inserts a node (taking a reference) right behind this one.
  void InsertAfter(CAACAtomList* node);

 private:
  std::atomic<ULONG> m_nRefs{0};
};

class COvAACMetadataAtomList : public CAACAtomList {};

// Editing primitives of the tree.
// The ancestors of `target` from the top level down; false when it is not
// in the tree below `root`'s chain.
bool CollectPath(CAACAtomList* root, CAACAtomList* target, std::vector<CAACAtomList*>& path);
// Every node whose atom has the type (exact), in file order.
void CollectAtoms(CAACAtomList* root, const char* type, std::vector<CAACAtomList*>& found);
// Offers a size change to the node, its subtree and its following siblings
// (in file order); returns what was not absorbed.
LONGLONG PropagateSizeChange(CAACAtomList* node, LONGLONG delta, CAACAtomList* root);
// The first child of that type (exact), or a new one appended as the last
// child with its growth offered to the ancestors, innermost first.
CAACAtomList* FindOrCreateChild(CAACAtomList* parent, const char* type, CAACAtomList* root);
bool PrepareTopLevel(CAACAtomList* root);
// The shift of the first media-data atom (0 without one).
LONGLONG GetMediaDataShift(CAACAtomList* root);

class CAACMetaDataReader {
 public:
  CAACMetaDataReader() = default;
  virtual ~CAACMetaDataReader();
  CAACMetaDataReader(const CAACMetaDataReader&) = delete;
  CAACMetaDataReader& operator=(const CAACMetaDataReader&) = delete;

  // Reads the top-level atoms (items reach the storage as they are met);
  // false only without a file or when the first atom cannot be read.
  bool ReadAll(IAACMetaDataFile* file, IAACMetaDataStorage* storage);
  // The play length of the last ReadAll in 100-ns units: the media header
  // (mdhd: duration over time scale) of the first sound track, else of the
  // first track, else the movie header (mvhd). A track's edit list that
  // plays one stretch of its media (the encoder's priming samples left
  // out) shortens it to that stretch. A track of a fragmented file lasts
  // to the end of its last fragment.
  // False when none was found.
  bool GetPlayLength(LONGLONG& length) const;

 protected:
  // Returns the atom read (one reference) or null.
  virtual CAACAtomBase* ReadAtom(int depth, const char* parentType);
  virtual CAACAtomBase* ReadAtomHeader(int depth, const char* parentType);

  IAACMetaDataFile* m_pFile = nullptr;
  IAACMetaDataStorage* m_pStorage = nullptr;
  // False once a walk did not end where its atom (or the file) ends.
  bool m_bComplete = true;

 private:
  // Reads what the play length needs from a leaf atom the walk passes.
  void NoteTimingAtom(CAACAtomBase* atom, const char* parentType, LONGLONG start);
  // Its steps, each over the atom at `start` of `size` bytes: the track's
  // id (tkhd), the edit list (the first child of edts), whether the track
  // is sound (hdlr), the time scale and duration of the track (mdhd) or of
  // the movie (mvhd, the first one read counts).
  void NoteTrackHeader(LONGLONG start, LONGLONG size);
  void NoteEditList(LONGLONG start, LONGLONG size);
  void NoteHandler(LONGLONG start, LONGLONG size);
  void NoteTimeHeader(LONGLONG start, LONGLONG size, bool track);
  // A movie fragment ("moof"): the sample durations of its track runs move
  // the end of their track's fragments on (media time scale).
  void NoteFragment(LONGLONG start, LONGLONG size);
  // The track defaults of "mvex" (trex: the default sample duration).
  void NoteTrackDefaults(LONGLONG start, LONGLONG size);
  struct STiming {
    ULONGLONG timescale = 0;
    ULONGLONG duration = 0;
    // The track's id (tkhd) and where its edit list starts its media.
    DWORD trackId = 0;
    ULONGLONG editStart = 0;
    bool valid = false;
  };
  // A fragmented file's movie atom holds none or only the first of a
  // track's samples (its duration 0 or that of the first fragment): the
  // others are in the fragments.
  struct SFragments {
    DWORD trackId = 0;
    DWORD defaultDuration = 0;  // trex
    ULONGLONG movieDuration = 0;  // the samples the movie atom holds (mdhd)
    ULONGLONG end = 0;            // where the last fragment read ends
    bool any = false;
  };
  SFragments& FragmentsOf(DWORD trackId);
  std::vector<SFragments> m_Fragments;
  DWORD m_nTrackId = 0;
  // The track's edit list, when it plays one stretch of the media: where
  // it starts (media time scale) and how long it is (movie time scale).
  struct SEdit {
    ULONGLONG mediaStart = 0;
    ULONGLONG length = 0;
    bool valid = false;
  };
  SEdit m_Edit;
  STiming m_Movie, m_FirstTrack, m_SoundTrack, m_Track;
  bool m_bTrackIsSound = false;
};

class CAACMetaDataWriter : public CAACMetaDataReader {
 public:
  // The deepest nesting that is descended; deeper containers are kept raw.
  static constexpr int kMaxDepth = 24;

  CAACMetaDataWriter() = default;
  ~CAACMetaDataWriter() override;

  // Reads the whole file into a tree and hands out the access object over
  // it (one reference). False when no atom could be read.
  bool Open(IAACMetaDataFile* file, COvMetaDataAccess** access);
  bool WriteInPlace(IAACMetaDataWriteFile* file, COvMetaDataAccess* access);
  bool WriteCopy(IAACMetaDataWriteFile* target, IAACMetaDataFile* source, COvMetaDataAccess* access);
  // Shifts every chunk-offset table by the media-data shift; false when a
  // table cannot be shifted (nothing is changed then).
  bool FixChunkOffsets();

  // Whether the tree may be written at all: the walk reached the end of the
  // file, every atom to be written has its content, and all media-data
  // atoms move alike. Refusing is the safe answer for anything else.
  bool IsSafeToWrite() const;
  CAACAtomList* GetRoot() const { return m_pRoot; }

 protected:
  bool ReadAtomNode(CAACAtomList* node, const char* parentType);

 private:
  LONGLONG WriteNodeInPlace(CAACAtomList* node, IAACMetaDataWriteFile* file, bool& failed);
  LONGLONG WriteNodeCopy(CAACAtomList* node, IAACMetaDataFile* source, IAACMetaDataWriteFile* target, bool& failed);

  CAACAtomList* m_pRoot = nullptr;
  LONGLONG m_llFileSize = -1;
};
