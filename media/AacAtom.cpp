/*
 * Walks the nested atoms of an MP4 audio file, either to hand over its tags and play length or to
 * build an editable tree and write it back. ReadAll drops atoms as it goes, while the writer's
 * Open keeps them in linked, reference-counted nodes. An edit enlarges the ancestors and pushes
 * the growth along the following atoms until free padding takes it up; media data in its way adds
 * it to a shift. Writing comes last: IsSafeToWrite compares sizes and shifts, then WriteInPlace
 * rewrites changed atoms, or WriteCopy corrects the chunk offsets and streams the media from the
 * source.
 */
#include "media/AacAtom.h"

#include <cstring>

#include "media/AacMetaData.h"

namespace {

// The bytes are widened to DWORD before shifting; as a plain int, a first byte of 0x80 or more
// would be shifted into the sign bit.
DWORD ReadBe32(const BYTE* p) { return DWORD(p[0]) << 24 | DWORD(p[1]) << 16 | DWORD(p[2]) << 8 | DWORD(p[3]); }
void PutBe32(BYTE* p, DWORD v) {
  p[0] = BYTE(v >> 24);
  p[1] = BYTE(v >> 16);
  p[2] = BYTE(v >> 8);
  p[3] = BYTE(v);
}

// Folds ASCII letters alone, so a byte such as 0xA9 must match exactly. Four bytes are compared
// and no terminator is needed.
bool SameTypeNoCase(const char* a, const char* b) {
  for (int i = 0; i < 4; ++i) {
    unsigned char x = BYTE(a[i]), y = BYTE(b[i]);
    if (x >= 'A' && x <= 'Z') x = BYTE(x + 32);
    if (y >= 'A' && y <= 'Z') y = BYTE(y + 32);
    if (x != y) return false;
  }
  return true;
}
bool SameType(const char* a, const char* b) { return std::memcmp(a, b, 4) == 0; }

// Atoms that hold nothing but child atoms. CreateTypedAtom looks here twice: ignoring case to
// choose the class, then exactly to decide whether the children are walked.
const char* const kParentTypes[] = {"moov", "trak", "mdia", "minf", "stbl", "udta"};

// Tag atoms accepted inside ilst. The literals break off after \xA9 because a hex escape swallows
// hex digits that follow: written in one piece, the "a" of "alb" would become part of the escape.
const char* const kItemTypes[] = {
    "\xA9" "alb", "\xA9" "ART", "aART", "\xA9" "cmt", "\xA9" "day", "\xA9" "nam", "gnre", "\xA9" "gen", "trkn",
    "\xA9" "wrt", "\xA9" "too", "tmpo", "cprt", "cpil", "covr", "rtng", "\xA9" "grp", "pcst", "catg", "keyw",
    "desc", "\xA9" "lyr", "purd", "pgap"};

}  // namespace

// ---- the file ---------------------------------------------------------------

bool CAACMetaDataFile::Open(const std::wstring& path, int mode) {
  using media_detail::CTagFile;
  // A mode that is neither read nor update counts as create.
  CTagFile::EMode fileMode = mode == eModeRead ? CTagFile::eRead : mode == eModeUpdate ? CTagFile::eUpdate : CTagFile::eCreate;
  // The old cache was built on m_file, so it goes before the file is opened anew.
  m_pCache.reset();
  if (!m_file.Open(path, fileMode)) return false;
  // Only read mode gets a cache. In the other modes Read, Write and Tell share the position of
  // m_file itself.
  if (mode == eModeRead) m_pCache = std::make_unique<media_detail::CTagReadCache>(m_file, 0);
  return true;
}

void CAACMetaDataFile::Close() {
  m_pCache.reset();
  m_file.Close();
}

// Gives -1 for a closed file. With a cache the position is the cache's own, which may differ from
// where m_file stands.
LONGLONG CAACMetaDataFile::Tell() {
  if (!m_file.IsOpen()) return -1;
  return m_pCache ? m_pCache->Tell() : m_file.Tell();
}

// A hint without a result: it does nothing without a cache or for a range above kMoovInOnePiece.
void CAACMetaDataFile::WillRead(LONGLONG offset, LONGLONG count) {
  if (m_pCache && count <= kMoovInOnePiece) m_pCache->Prefetch(offset, count);
}

// Returns the bytes really read, so callers compare the result with count. Bad arguments give 0,
// as does a buffer smaller than count; a short step ends the loop with what has arrived so far.
LONGLONG CAACMetaDataFile::Read(void* buffer, LONGLONG capacity, LONGLONG count) {
  if (!m_file.IsOpen() || buffer == nullptr || capacity <= 0 || capacity < count || count < 0) return 0;
  LONGLONG total = 0;
  BYTE* out = static_cast<BYTE*>(buffer);
  while (total < count) {
    // The calls below take a 32-bit count, so large requests go in steps of at most 1 GiB: 2.5 GiB
    // becomes 1, 1 and 0.5 GiB.
    LONGLONG step = count - total > 0x40000000 ? 0x40000000 : count - total;
    DWORD got = m_pCache ? m_pCache->Read(out + total, DWORD(step)) : m_file.Read(out + total, DWORD(step));
    total += got;
    if (got != DWORD(step)) break;
  }
  return total;
}

// Mirrors Read, including the 1 GiB steps, but goes straight to m_file. A result below count means
// the write stopped early.
LONGLONG CAACMetaDataFile::Write(const void* buffer, LONGLONG capacity, LONGLONG count) {
  if (!m_file.IsOpen() || buffer == nullptr || capacity < count || count <= 0) return 0;
  LONGLONG total = 0;
  const BYTE* in = static_cast<const BYTE*>(buffer);
  while (total < count) {
    LONGLONG step = count - total > 0x40000000 ? 0x40000000 : count - total;
    DWORD done = m_file.Write(in + total, DWORD(step));
    total += done;
    if (done != DWORD(step)) break;
  }
  return total;
}

ULONG CAACMetaDataFile::Release() {
  // The count is kept in a local because the object may be gone by the time it is returned.
  ULONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}

// ---- atoms ------------------------------------------------------------------

CAACAtomBase::CAACAtomBase() { std::memset(m_szType, 0, sizeof m_szType); }

CAACAtomBase::~CAACAtomBase() = default;

ULONG CAACAtomBase::Release() {
  ULONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}

// Case matters here, unlike in CreateTypedAtom: an atom spelled "FREE" gets the class for padding
// but does not answer to "free".
bool CAACAtomBase::HasType(const char* type) const { return SameType(m_szType, type); }

// Leaves a bare header of 8 bytes; InitNew raises the size for types that start with content. Four
// bytes must be readable at type.
void CAACAtomBase::SetName(const char* type) {
  std::memcpy(m_szType, type, 4);
  m_szType[4] = 0;
  m_llSize = 8;
}

// Notes the offset before reading, since payload reads, skips and media copies are all worked out
// from it. In the MP4 format a size of 0 means "to the end of the file" and 1 announces a 64-bit
// size; both are below 8, so the callers reject them too.
bool CAACAtomBase::ReadHeader(IAACMetaDataFile* file) {
  m_llFileOffset = file->Tell();
  BYTE header[8];
  LONGLONG got = file->Read(header, 8, 8);
  if (got != 8) return false;
  // The 32-bit size is sign-extended: sizes of 2 GiB and more come out
  // negative and stop the walk like every other size below 8.
  m_llSize = LONGLONG(int32_t(ReadBe32(header)));
  std::memcpy(m_szType, header + 4, 4);
  m_szType[4] = 0;
  return true;
}

// Must be called with the file right behind the 8-byte header. The payload is what the size leaves
// after the header and GetDataOffset, so a size too small for both fails.
bool CAACAtomBase::ReadData(IAACMetaDataFile* file) {
  if (file->Tell() != m_llFileOffset + 8) return false;
  LONGLONG length = m_llSize - 8 - GetDataOffset();
  if (length < 0) return false;
  // Too large to hold in memory: the atom is stepped over and counts as read, but CanBeWritten
  // will refuse it because the bytes are missing.
  if (length > kMaxPayload) {
    m_bPayloadKept = false;
    return file->Seek(m_llFileOffset + m_llSize);
  }
  m_Payload.resize(size_t(length));
  if (length == 0) return true;
  // A partial payload is dropped, so that a half-read atom can't be written back.
  if (file->Read(m_Payload.data(), length, length) != length) {
    m_Payload.clear();
    m_bPayloadKept = false;
    return false;
  }
  return true;
}

// A container passes because its children are written from their own nodes. A leaf needs a payload
// that still fits its size, or the header would announce more or fewer bytes than follow.
bool CAACAtomBase::CanBeWritten() const {
  if (m_bContainer) return true;
  return m_bPayloadKept && LONGLONG(m_Payload.size()) == m_llSize - 8 - GetDataOffset();
}

// Stores the low 32 bits of the size. CheckNodes has refused sizes above 0x7FFFFFFF before the
// writer gets here.
LONGLONG CAACAtomBase::WriteHeader(IAACMetaDataWriteFile* file) {
  BYTE header[8];
  PutBe32(header, DWORD(m_llSize));
  std::memcpy(header + 4, m_szType, 4);
  return file->Write(header, 8, 8);
}

LONGLONG CAACAtomBase::WriteData(IAACMetaDataWriteFile* file) {
  if (m_Payload.empty()) return 0;
  LONGLONG n = LONGLONG(m_Payload.size());
  return file->Write(m_Payload.data(), n, n);
}

// Writes the atom's own bytes: header, extra header, payload. Children are left to the writer,
// which adds their bytes and compares the sum with GetSize. After a short header nothing more is
// written, so that comparison fails.
LONGLONG CAACAtomBase::Write(IAACMetaDataWriteFile* file) {
  LONGLONG written = WriteHeader(file);
  if (written >= 8) {
    written += WriteExtraHeader(file);
    written += WriteData(file);
  }
  return written;
}

// The payload lists the main brand, a version of 0 and the compatible brands. Its 24 bytes and the
// header make the 32 set below; the two must change together.
void CAACAtom_FTYP::InitNew() {
  static const BYTE kPayload[24] = {'M', '4', 'A', ' ', 0, 0, 0, 0, 'M', '4', 'A', ' ',
                                    'm', 'p', '4', '2', 'i', 's', 'o', 'm', 0, 0, 0, 0};
  m_Payload.assign(kPayload, kPayload + 24);
  m_llSize = 32;
}

// The padding's content is stepped over, because WriteData fills it with zeros anyway.
bool CAACAtom_FREE::ReadData(IAACMetaDataFile* file) { return file->Seek(m_llFileOffset + m_llSize); }

LONGLONG CAACAtom_FREE::WriteData(IAACMetaDataWriteFile* file) {
  // Padding: size - 8 zero bytes.
  static const BYTE kZeros[4096] = {};
  LONGLONG left = m_llSize - 8;
  LONGLONG written = 0;
  // Goes out in blocks of up to 4096 bytes; a new atom of 2056 bytes needs one write of 2048. A
  // short write ends the loop and shows in the returned count.
  while (left > 0) {
    LONGLONG step = left > LONGLONG(sizeof kZeros) ? LONGLONG(sizeof kZeros) : left;
    LONGLONG done = file->Write(kZeros, step, step);
    written += done;
    if (done != step) break;
    left -= step;
  }
  return written;
}

// Takes a size change out of the padding, so that atoms behind it stay where they are. From 2056
// bytes, a growth of 100 leaves 1956, one of 2048 leaves the bare header of 8, and one of 2049 is
// refused. A shrink of 100 gives 2156.
bool CAACAtom_FREE::AbsorbSizeChange(LONGLONG& delta) {
  if (delta >= 0) {
    // A growth is taken whole or not at all, down to a bare header.
    if (delta > m_llSize - 8) return false;
    m_llSize -= delta;
  } else {
    m_llSize -= delta;  // a shrink makes the padding larger
  }
  // Tells PropagateSizeChange that nothing is left to pass on.
  delta = 0;
  return true;
}

// The header plus 2048 bytes of padding for later edits to use up.
void CAACAtom_FREE::InitNew() { m_llSize = 2056; }

// The audio is not loaded; CopyTo fetches it from the source when a copy is made.
bool CAACAtom_MDAT::ReadData(IAACMetaDataFile* file) { return file->Seek(m_llFileOffset + m_llSize); }

// Sums up how far the media moves over several edits: +100 and then -30 leave a shift of 70.
// Returning false with delta untouched lets the change travel on to the atoms behind.
bool CAACAtom_MDAT::AbsorbSizeChange(LONGLONG& delta) {
  m_llShift += delta;
  return false;
}

// Copies the atom with its old header, straight from the place where it was read, so source must
// be the file the tree came from. The result falls short of the size on any failure, which
// WriteNodeCopy notices.
LONGLONG CAACAtom_MDAT::CopyTo(IAACMetaDataFile* source, IAACMetaDataWriteFile* target) {
  if (m_llFileOffset < 0 || !source->Seek(m_llFileOffset)) return 0;
  std::vector<BYTE> buffer(0x20000);
  LONGLONG left = m_llSize;
  LONGLONG written = 0;
  while (left > 0) {
    LONGLONG step = left > LONGLONG(buffer.size()) ? LONGLONG(buffer.size()) : left;
    LONGLONG got = source->Read(buffer.data(), LONGLONG(buffer.size()), step);
    if (got <= 0) break;
    LONGLONG done = target->Write(buffer.data(), LONGLONG(buffer.size()), got);
    written += done;
    // Bytes from a short read are still written and counted before the loop ends.
    if (done != got || got != step) break;
    left -= step;
  }
  return written;
}

// The 26 payload bytes and the header make 34; CanBeWritten compares the two.
void CAACAtom_HDLR::InitNew() {
  static const BYTE kPayload[26] = {0, 0, 0, 0, 0, 0, 0, 0, 'm', 'd', 'i', 'r', 'a',
                                    'p', 'p', 'l', 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x7E};
  m_Payload.assign(kPayload, kPayload + 26);
  m_llSize = 34;
}

// The header and the 4 bytes from WriteExtraHeader, before any child is added.
void CAACAtom_META::InitNew() { m_llSize = 12; }

// Fills the gap between header and first child, which CreateTypedAtom records as a child offset of
// 4 and CheckNodes counts in the size.
LONGLONG CAACAtom_META::WriteExtraHeader(IAACMetaDataWriteFile* file) {
  static const BYTE kZeros[4] = {};
  return file->Write(kZeros, 4, 4);
}

// Moves the media addresses in the table by shift. The payload holds 4 bytes of version and flags,
// a 4-byte count and then 4-byte offsets, so three entries need 20 bytes. With a shift of 24 an
// offset of 1000 becomes 1024. A shift of 0 succeeds without a look at the table.
bool CAACAtom_STCO::ShiftOffsets(LONGLONG shift) {
  if (shift == 0) return true;
  // The table's payload must be longer than 12 bytes (a single entry is
  // refused) and hold its count of entries.
  if (!m_bPayloadKept || m_Payload.size() <= 12) return false;
  // Held in 64 bits so that the size test can't wrap: a count of 0x40000000 times 4 would be 0 in
  // 32 bits.
  ULONGLONG count = ReadBe32(m_Payload.data() + 4);
  if (count * 4 + 8 > m_Payload.size()) return false;
  // An offset the shift moves out of 32 bits would wrap round and point
  // the player at the wrong bytes: the table is then refused, unchanged.
  for (ULONGLONG i = 0; i < count; ++i) {
    const LONGLONG moved = LONGLONG(ReadBe32(m_Payload.data() + 8 + 4 * i)) + shift;
    if (moved < 0 || moved > LONGLONG(0xFFFFFFFFu)) return false;
  }
  // Nothing is changed until the loop above has passed the whole table.
  for (ULONGLONG i = 0; i < count; ++i) {
    BYTE* entry = m_Payload.data() + 8 + 4 * i;
    PutBe32(entry, DWORD(LONGLONG(ReadBe32(entry)) + shift));
  }
  return true;
}

// The same table with 8-byte offsets: 8 bytes in front and at least one entry make the minimum of
// 16.
bool CAACAtom_CO64::ShiftOffsets(LONGLONG shift) {
  if (shift == 0) return true;
  if (!m_bPayloadKept || m_Payload.size() < 16) return false;
  ULONGLONG count = ReadBe32(m_Payload.data() + 4);
  if (count * 8 + 8 > m_Payload.size()) return false;
  for (ULONGLONG i = 0; i < count; ++i) {
    BYTE* entry = m_Payload.data() + 8 + 8 * i;
    ULONGLONG value = ULONGLONG(ReadBe32(entry)) << 32 | ReadBe32(entry + 4);
    // Unsigned addition wraps modulo 2^64, so a negative shift subtracts: 1000 with a shift of -24
    // gives 976.
    value += ULONGLONG(shift);
    PutBe32(entry, DWORD(value >> 32));
    PutBe32(entry + 4, DWORD(value));
  }
  return true;
}

// Ignores case, as CreateTypedAtom does for the other types.
bool IsItemType(const char* type) {
  for (const char* item : kItemTypes) {
    if (SameTypeNoCase(type, item)) return true;
  }
  return false;
}

// Chooses the class by type, ignoring case, and copies the header's fields into the new object.
// The caller takes the first reference: ReadAtomHeader with AddRef, the node builders through
// SetAtom.
IAACAtom* CreateTypedAtom(const CAACAtomBase& header, const char* parentType) {
  const char* type = header.GetName();
  CAACAtomBase* atom = nullptr;
  BYTE container = 0;
  LONGLONG childOffset = 0;
  BYTE item = 0;
  if (SameTypeNoCase(type, "ftyp")) {
    atom = new CAACAtom_FTYP;
  } else if (SameTypeNoCase(type, "free")) {
    atom = new CAACAtom_FREE;
  } else if (SameTypeNoCase(type, "mdat")) {
    atom = new CAACAtom_MDAT;
  } else if (SameTypeNoCase(type, "stco")) {
    atom = new CAACAtom_STCO;
  } else if (SameTypeNoCase(type, "co64")) {
    atom = new CAACAtom_CO64;
  } else if (SameTypeNoCase(type, "meta")) {
    atom = new CAACAtom_META;
    // A meta atom holds children, but they start 4 bytes behind the header.
    container = 1;
    childOffset = 4;
  } else if (SameTypeNoCase(type, "hdlr")) {
    atom = new CAACAtom_HDLR;
  } else if (SameTypeNoCase(type, "ilst")) {
    atom = new CAACAtom_ILST;
    // Another spelling gets the class but is kept as a leaf, so its children are not walked.
    container = SameType(type, "ilst") ? 1 : 0;
  } else if (parentType != nullptr && SameType(parentType, "ilst") && IsItemType(type)) {
    // Tag types count as items directly under "ilst" alone. Elsewhere the same four letters fall
    // through to the tests below.
    atom = new CAACDataAtomBase;
    item = 1;
  } else {
    for (const char* parent : kParentTypes) {
      if (SameTypeNoCase(type, parent)) {
        atom = new CAACAtom_Parent;
        // The match so far ignored case. Only the exact spelling makes a container: "MOOV" becomes
        // a parent object whose content is not walked.
        for (const char* exact : kParentTypes) {
          if (SameType(type, exact)) container = 1;
        }
        break;
      }
    }
    if (atom == nullptr) atom = new CAACAtomUnknown;
  }
  // Five bytes: the type and its terminator.
  std::memcpy(atom->m_szType, type, 5);
  atom->m_bContainer = container;
  atom->m_llChildOffset = childOffset;
  atom->m_bItem = item;
  atom->m_nDepth = header.GetDepth();
  // ReadData works from this offset and size without reading the header again.
  atom->m_llFileOffset = header.GetFileOffset();
  atom->m_llSize = header.GetSize();
  return atom;
}

// Makes an atom that is not from a file. It starts as a bare header of 8 bytes, then InitNew gives
// it its first content, for instance 32 bytes for "ftyp". No reference is taken here.
IAACAtom* CreateAtom(const char* type) {
  CAACAtomBase header;
  header.SetName(type);
  // A new item only ever goes into ilst.
  IAACAtom* atom = CreateTypedAtom(header, IsItemType(type) ? "ilst" : nullptr);
  atom->InitNew();
  return atom;
}

// ---- tree nodes ---------------------------------------------------------------

CAACAtomList::~CAACAtomList() {
  // Children are released by recursion, which goes only as deep as the atoms are nested.
  if (m_pAtom != nullptr) m_pAtom->Release();
  if (m_pFirstChild != nullptr) m_pFirstChild->Release();
  // Sibling chains can be long: release them in a loop, not by recursion.
  CAACAtomList* next = m_pNext;
  m_pNext = nullptr;
  while (next != nullptr) {
    CAACAtomList* after = nullptr;
    // With one reference left the sibling is about to be deleted, so its chain is taken over first
    // and its destructor finds none. A sibling still held elsewhere keeps its chain, and the loop
    // ends there.
    if (next->m_nRefs == 1) {
      after = next->m_pNext;
      next->m_pNext = nullptr;
    }
    next->Release();
    next = after;
  }
}

ULONG CAACAtomList::Release() {
  ULONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}

// The new reference is taken before the old one is dropped, so setting the same atom again can't
// delete it.
void CAACAtomList::SetAtom(CAACAtomBase* atom) {
  if (atom != nullptr) atom->AddRef();
  if (m_pAtom != nullptr) m_pAtom->Release();
  m_pAtom = atom;
}

// Takes a reference and links the child in last place. Sizes are left alone; FindOrCreateChild
// brings them up to date.
void CAACAtomList::AppendChild(CAACAtomList* child) {
  child->AddRef();
  if (m_pFirstChild == nullptr) {
    m_pFirstChild = child;
    return;
  }
  CAACAtomList* last = m_pFirstChild;
  while (last->m_pNext != nullptr) last = last->m_pNext;
  last->m_pNext = child;
}

// The node must not be in a chain yet, because its m_pNext is overwritten. As with AppendChild,
// sizes and positions are the caller's concern.
void CAACAtomList::InsertAfter(CAACAtomList* node) {
  node->AddRef();
  node->m_pNext = m_pNext;  // the reference moves to the new node
  m_pNext = node;
}

// ---- editing primitives -----------------------------------------------------

namespace {
// Searches depth first and leaves in path the ancestors of target, outermost first, without target
// itself: for a meta inside moov and udta the path is moov, udta. Branches without a hit are taken
// off again.
bool FindPath(CAACAtomList* first, CAACAtomList* target, std::vector<CAACAtomList*>& path) {
  for (CAACAtomList* node = first; node != nullptr; node = node->m_pNext) {
    if (node == target) return true;
    if (node->m_pFirstChild != nullptr) {
      path.push_back(node);
      if (FindPath(node->m_pFirstChild, target, path)) return true;
      path.pop_back();
    }
  }
  return false;
}

// Gathers matches in file order, a parent before its children, and includes the siblings of first.
void Collect(CAACAtomList* first, const char* type, std::vector<CAACAtomList*>& found) {
  for (CAACAtomList* node = first; node != nullptr; node = node->m_pNext) {
    if (node->m_pAtom != nullptr && node->m_pAtom->HasType(type)) found.push_back(node);
    if (node->m_pFirstChild != nullptr) Collect(node->m_pFirstChild, type, found);
  }
}

CAACAtomList* FirstMediaData(CAACAtomList* first) {
  for (CAACAtomList* node = first; node != nullptr; node = node->m_pNext) {
    if (node->m_pAtom != nullptr && node->m_pAtom->IsMediaData()) return node;
    if (node->m_pFirstChild != nullptr) {
      if (CAACAtomList* found = FirstMediaData(node->m_pFirstChild)) return found;
    }
  }
  return nullptr;
}
}  // namespace

// A target at the top level gives true with an empty path, so callers must use the result and not
// the path's length to tell whether it was found.
bool CollectPath(CAACAtomList* root, CAACAtomList* target, std::vector<CAACAtomList*>& path) {
  path.clear();
  if (FindPath(root, target, path)) return true;
  path.clear();
  return false;
}

void CollectAtoms(CAACAtomList* root, const char* type, std::vector<CAACAtomList*>& found) {
  found.clear();
  Collect(root, type, found);
}

// Passes a size change through node, its following siblings and their children, until padding
// takes it, and returns what is left. If a free atom of 2056 bytes inside udta takes 24, it
// shrinks to 2032 and its ancestors lose 24 too, because the growth that the caller added to them
// is made up for within them.
LONGLONG PropagateSizeChange(CAACAtomList* node, LONGLONG delta, CAACAtomList* root) {
  for (CAACAtomList* at = node; at != nullptr && delta != 0; at = at->m_pNext) {
    // Marked even when the atom merely moves: the in-place write skips atoms in eStateRead and
    // would leave this one at its old position.
    at->m_nState = CAACAtomList::eStateChanged;
    LONGLONG before = at->m_pAtom->GetSize();
    if (at->m_pAtom->AbsorbSizeChange(delta)) {
      // The padding changes against the edit: -24 for a growth of 24. For padding at the top level
      // the path is empty and no ancestor changes.
      LONGLONG difference = at->m_pAtom->GetSize() - before;
      std::vector<CAACAtomList*> path;
      if (CollectPath(root, at, path)) {
        for (CAACAtomList* ancestor : path) {
          ancestor->m_nState = CAACAtomList::eStateChanged;
          ancestor->m_pAtom->SetSize(ancestor->m_pAtom->GetSize() + difference);
        }
      }
      return 0;
    }
    // The children move along with their parent, so they are marked too, and padding or media data
    // among them gets its turn.
    if (delta != 0 && at->m_pFirstChild != nullptr) delta = PropagateSizeChange(at->m_pFirstChild, delta, root);
  }
  return delta;
}

// Returns the first child of this type as it is, or appends a new one and makes room for it. A new
// meta of 12 bytes under moov and udta makes both 12 larger; a top-level free atom of 2056 bytes
// behind them then drops to 2044, and media data after it stays put.
CAACAtomList* FindOrCreateChild(CAACAtomList* parent, const char* type, CAACAtomList* root) {
  for (CAACAtomList* child = parent->m_pFirstChild; child != nullptr; child = child->m_pNext) {
    if (child->m_pAtom != nullptr && child->m_pAtom->HasType(type)) return child;
  }
  CAACAtomBase* atom = static_cast<CAACAtomBase*>(CreateAtom(type));
  CAACAtomList* node = new CAACAtomList;
  node->m_nState = CAACAtomList::eStateNew;
  node->m_nDepth = parent->m_nDepth + 1;
  atom->SetDepth(node->m_nDepth);
  node->SetAtom(atom);
  // The node has to be in the tree before CollectPath can find its ancestors.
  parent->AppendChild(node);
  LONGLONG growth = atom->GetSize();
  std::vector<CAACAtomList*> path;
  if (CollectPath(root, node, path)) {
    for (CAACAtomList* ancestor : path) {
      ancestor->m_nState = CAACAtomList::eStateChanged;
      ancestor->m_pAtom->SetSize(ancestor->m_pAtom->GetSize() + growth);
    }
    // Works outwards from the parent, so that padding close to the new atom is used before padding
    // further out. The loop ends as soon as the growth is taken up.
    for (auto it = path.rbegin(); it != path.rend() && growth != 0; ++it) growth = PropagateSizeChange(*it, growth, root);
  }
  return node;
}

namespace {
// The node comes back without a reference of its own; InsertAfter takes the first one.
CAACAtomList* NewNode(const char* type, int depth) {
  CAACAtomBase* atom = static_cast<CAACAtomBase*>(CreateAtom(type));
  CAACAtomList* node = new CAACAtomList;
  node->m_nState = CAACAtomList::eStateNew;
  node->m_nDepth = depth;
  node->SetAtom(atom);
  return node;
}
}  // namespace

// Gives a file with media data the top-level atoms that tag edits rely on: ftyp, moov and padding.
// Without an mdat nothing is added, and the result just tells whether ftyp and moov are there.
bool PrepareTopLevel(CAACAtomList* root) {
  if (root == nullptr || root->m_pAtom == nullptr) return false;
  CAACAtomList* ftyp = nullptr;
  CAACAtomList* mdat = nullptr;
  CAACAtomList* lastFree = nullptr;
  CAACAtomList* lastMoov = nullptr;
  // Remembers the first ftyp and mdat but the last free and moov, so new padding goes behind the
  // last moov.
  for (CAACAtomList* node = root; node != nullptr; node = node->m_pNext) {
    if (node->m_pAtom->HasType("ftyp") && ftyp == nullptr) ftyp = node;
    if (node->m_pAtom->HasType("mdat") && mdat == nullptr) mdat = node;
    if (node->m_pAtom->HasType("free")) lastFree = node;
    if (node->m_pAtom->HasType("moov")) lastMoov = node;
  }
  if (mdat != nullptr) {
    if (ftyp == nullptr) {
      // The root node must stay first: its content moves into a new node
      // right behind it and the root takes the new ftyp.
      CAACAtomList* moved = new CAACAtomList;
      // The moved node takes its reference now, as SetAtom below drops the root's hold on the
      // atom.
      moved->SetAtom(root->m_pAtom);
      moved->m_pFirstChild = root->m_pFirstChild;
      moved->m_nDepth = root->m_nDepth;
      moved->m_nState = root->m_nState;
      // The children now belong to the moved node. Left in both, they would be released twice.
      root->m_pFirstChild = nullptr;
      root->InsertAfter(moved);
      CAACAtomBase* atom = static_cast<CAACAtomBase*>(CreateAtom("ftyp"));
      root->SetAtom(atom);
      root->m_nState = CAACAtomList::eStateNew;
      // The remembered nodes must follow the content that has just left the root.
      if (lastMoov == root) lastMoov = moved;
      if (lastFree == root) lastFree = moved;
      // Everything that was in the file now starts 32 bytes later, beginning with the moved node.
      PropagateSizeChange(moved, atom->GetSize(), root);
      ftyp = root;
    }
    if (lastMoov == nullptr) {
      CAACAtomList* moov = NewNode("moov", 0);
      // The new moov goes right behind the root, and what follows is pushed back by its size.
      root->InsertAfter(moov);
      if (moov->m_pNext != nullptr) PropagateSizeChange(moov->m_pNext, moov->m_pAtom->GetSize(), root);
      lastMoov = moov;
      if (lastFree == nullptr) {
        CAACAtomList* padding = NewNode("free", 0);
        moov->InsertAfter(padding);
        // Only the atoms behind the padding move. An mdat reached by this walk adds 2056 to its
        // shift.
        if (padding->m_pNext != nullptr) PropagateSizeChange(padding->m_pNext, padding->m_pAtom->GetSize(), root);
        lastFree = padding;
      }
    } else if (lastFree == nullptr) {
      CAACAtomList* padding = NewNode("free", 0);
      lastMoov->InsertAfter(padding);
      if (padding->m_pNext != nullptr) PropagateSizeChange(padding->m_pNext, padding->m_pAtom->GetSize(), root);
      lastFree = padding;
    }
    // A free atom in front of moov stays where it is: moving it would move
    // moov, and the in-place write could not follow that.
  }
  return ftyp != nullptr && lastMoov != nullptr;
}

// The first media atom answers for all of them; IsSafeToWrite makes sure that they agree. Without
// media data there is no shift. The cast relies on IsMediaData being true for CAACAtom_MDAT
// objects alone.
LONGLONG GetMediaDataShift(CAACAtomList* root) {
  CAACAtomList* node = FirstMediaData(root);
  if (node == nullptr) return 0;
  return static_cast<CAACAtom_MDAT*>(node->m_pAtom)->GetMediaDataShift();
}

// ---- reader -----------------------------------------------------------------

CAACMetaDataReader::~CAACMetaDataReader() {
  if (m_pStorage != nullptr) m_pStorage->Release();
  if (m_pFile != nullptr) m_pFile->Release();
}

// The header is read into a temporary atom because the class depends on the type. The result
// carries one reference, which the caller must release.
CAACAtomBase* CAACMetaDataReader::ReadAtomHeader(int depth, const char* parentType) {
  CAACAtomBase header;
  if (!header.ReadHeader(m_pFile)) return nullptr;
  header.SetDepth(depth);
  CAACAtomBase* atom = static_cast<CAACAtomBase*>(CreateTypedAtom(header, parentType));
  atom->AddRef();
  // Containers from this depth on are to be kept whole, which stops a deeply nested file from
  // driving the recursion ever further.
  if (atom->IsContainer() && depth >= CAACMetaDataWriter::kMaxDepth) atom->KeepRaw();
  return atom;
}

namespace {
// Fewer than 8 bytes left in a container: a child list end mark when they
// are all zero (the file stands behind them afterwards).
bool ReadTrailingZeros(IAACMetaDataFile* file, LONGLONG count) {
  BYTE bytes[8] = {};
  if (count <= 0 || count >= 8 || file->Read(bytes, 8, count) != count) return false;
  for (LONGLONG i = 0; i < count; ++i)
    if (bytes[i] != 0) return false;
  return true;
}
}  // namespace

// Reads one atom with its children and leaves the file at its end. The atom is returned with a
// reference, or null if the header can't be read or its size doesn't fit the file.
CAACAtomBase* CAACMetaDataReader::ReadAtom(int depth, const char* parentType) {
  LONGLONG start = m_pFile->Tell();
  CAACAtomBase* atom = ReadAtomHeader(depth, parentType);
  if (atom == nullptr) return nullptr;
  LONGLONG size = atom->GetSize();
  LONGLONG length = m_pFile->GetLength();
  // A negative file length means unknown, and the test against the end is left out.
  if (size < 8 || (length >= 0 && start + size > length)) {
    atom->Release();
    return nullptr;
  }
  LONGLONG end = start + size;
  if (atom->IsContainer()) {
    // The children are read in many small steps, so the whole range is announced first.
    if (depth == 0) m_pFile->WillRead(start + 8, size - 8);
    const bool track = atom->HasType("trak");
    if (track) {
      // The children of this trak fill these fields through NoteTimingAtom. Clearing them keeps
      // one track's values out of the next.
      m_Track = STiming();
      m_Edit = SEdit();
      m_bTrackIsSound = false;
      m_nTrackId = 0;
    }
    LONGLONG childStart = start + 8 + atom->GetChildOffset();
    if (childStart > end || !m_pFile->Seek(childStart)) {
      m_bComplete = false;
    } else {
      while (m_pFile->Tell() < end) {
        LONGLONG before = m_pFile->Tell();
        // Too short for another header. Zeros are counted on the atom, so that the size check and
        // the write can account for them.
        if (end - before < 8) {
          if (ReadTrailingZeros(m_pFile, end - before))
            atom->SetTrailingZeros(end - before);
          else
            m_bComplete = false;
          break;
        }
        CAACAtomBase* child = ReadAtom(depth + 1, atom->GetName());
        if (child == nullptr) {
          m_bComplete = false;
          break;
        }
        LONGLONG childEnd = before + child->GetSize();
        child->Release();
        // A child reaching past its parent marks the walk incomplete. The seek at the end puts the
        // file back at the parent's own end.
        if (childEnd > end) m_bComplete = false;
        // Ends the loop when a child has not moved the file on by at least a header, which would
        // otherwise repeat.
        if (m_pFile->Tell() - before < 8) break;
      }
      if (m_pFile->Tell() != end) m_bComplete = false;
    }
    if (track && m_Track.valid) {
      m_Track.trackId = m_nTrackId;
      // Keeps the full media duration, before the edit list shortens it, as the starting point for
      // fragments without a decode time.
      if (m_nTrackId != 0) FragmentsOf(m_nTrackId).movieDuration = m_Track.duration;
      if (m_Edit.valid) m_Track.editStart = m_Edit.mediaStart;
      if (m_Edit.valid && m_Movie.valid && m_Edit.mediaStart < m_Track.duration) {
        // Leaves out what lies before the edit's start. The test above has made sure that this
        // can't fall below zero.
        ULONGLONG played = m_Track.duration - m_Edit.mediaStart;
        // The edit's length in media units (both scales are 32-bit).
        if (m_Edit.length < (1ULL << 31)) {
          // With a media scale of 44100 and a movie scale of 1000, an edit of 10000 becomes 441000
          // units. A track of 444416 units that starts at 2112 has 442304 left, so 441000 is used.
          // A valid m_Movie has a scale other than 0, so the division holds.
          ULONGLONG edit = m_Edit.length * m_Track.timescale / m_Movie.timescale;
          if (edit != 0 && edit < played) played = edit;
        }
        m_Track.duration = played;
      }
      if (!m_FirstTrack.valid) m_FirstTrack = m_Track;
      // GetPlayLength prefers the first sound track and falls back to the first track of any kind.
      if (m_bTrackIsSound && !m_SoundTrack.valid) m_SoundTrack = m_Track;
    }
  } else if (atom->IsItem()) {
    if (atom->ReadData(m_pFile) && m_pStorage != nullptr) atom->Deliver(m_pStorage);
  } else {
    // Other leaves are not loaded; the few that matter for the play length are read here from
    // their own offsets.
    NoteTimingAtom(atom, parentType, start);
  }
  // The timing readers may leave the file anywhere, so the position is set to the atom's end for
  // the next sibling.
  if (m_pFile->Tell() != end) m_pFile->Seek(end);
  return atom;
}

// Picks the atoms that the play length needs, by type and direct parent, so that one of the same
// name elsewhere is ignored. Fragments are taken at the top level, where there is no parent.
void CAACMetaDataReader::NoteTimingAtom(CAACAtomBase* atom, const char* parentType, LONGLONG start) {
  if (parentType == nullptr) {
    if (atom->HasType("moof")) NoteFragment(start, atom->GetSize());
    return;
  }
  if (atom->HasType("mvex") && SameType(parentType, "moov")) {
    NoteTrackDefaults(start, atom->GetSize());
  } else if (atom->HasType("tkhd") && SameType(parentType, "trak")) {
    NoteTrackHeader(start, atom->GetSize());
  } else if (atom->HasType("edts") && SameType(parentType, "trak")) {
    // The walk keeps "edts" whole; its first child is the edit list.
    NoteEditList(start, atom->GetSize());
  } else if (atom->HasType("hdlr") && SameType(parentType, "mdia")) {
    NoteHandler(start, atom->GetSize());
  } else if (atom->HasType("mdhd") && SameType(parentType, "mdia")) {
    NoteTimeHeader(start, atom->GetSize(), true);
  } else if (atom->HasType("mvhd") && SameType(parentType, "moov")) {
    NoteTimeHeader(start, atom->GetSize(), false);
  }
}

void CAACMetaDataReader::NoteTrackHeader(LONGLONG start, LONGLONG size) {
  // Version/flags, created and modified (4 or 8 bytes each), the id.
  BYTE bytes[24] = {};
  const LONGLONG available = size - 8;
  if (available < 16 || !m_pFile->Seek(start + 8)) return;
  const LONGLONG want = available < 24 ? available : 24;
  if (m_pFile->Read(bytes, sizeof bytes, want) != want) return;
  // The id stands behind 4 + 4 + 4 bytes in version 0 and 4 + 8 + 8 in version 1. If the atom is
  // too short for it, the id stays 0, which the callers take as unknown.
  const LONGLONG at = bytes[0] == 1 ? 20 : 12;
  if (at + 4 <= want) m_nTrackId = ReadBe32(bytes + at);
}

// Sets m_Edit only when the list has a shape it understands; otherwise the track counts from its
// beginning.
void CAACMetaDataReader::NoteEditList(LONGLONG start, LONGLONG size) {
  // "elst": version/flags, the entry count, then per entry the segment
  // length (movie scale), the media start (-1: an empty edit) and the
  // rate; 4, 4, 4 bytes in version 0, 8, 8, 4 in version 1. One empty
  // edit may lead; a single stretch behind it is used.
  BYTE list[8] = {};
  BYTE bytes[8 + 2 * 20] = {};
  // Leaves out two headers of 8 bytes each, that of "edts" and that of the list inside it.
  LONGLONG available = size - 16;
  if (available < 8 || !m_pFile->Seek(start + 8) || m_pFile->Read(list, sizeof list, 8) != 8 ||
      std::memcmp(list + 4, "elst", 4) != 0)
    return;
  const LONGLONG listSize = LONGLONG(ReadBe32(list)) - 8;
  if (listSize < available) available = listSize;
  // Room for the 8 bytes in front and two entries of the larger form, 48 in all. Longer lists are
  // turned down by the count test below.
  LONGLONG want = available < LONGLONG(sizeof bytes) ? available : LONGLONG(sizeof bytes);
  if (want < 8 || m_pFile->Read(bytes, sizeof bytes, want) != want) return;
  const bool wide = bytes[0] == 1;
  const LONGLONG entrySize = wide ? 20 : 12;
  const DWORD count = ReadBe32(bytes + 4);
  // Decodes one entry, and fails if it isn't wholly within the bytes that were read.
  auto entry = [&](DWORD index, ULONGLONG& length, LONGLONG& mediaStart) {
    const LONGLONG at = 8 + LONGLONG(index) * entrySize;
    if (at + entrySize > want) return false;
    const BYTE* e = bytes + at;
    if (wide) {
      length = ULONGLONG(ReadBe32(e)) << 32 | ReadBe32(e + 4);
      mediaStart = LONGLONG(ULONGLONG(ReadBe32(e + 8)) << 32 | ReadBe32(e + 12));
    } else {
      length = ReadBe32(e);
      // The sign has to survive the widening, so that 0xFFFFFFFF comes out as -1 and marks an
      // empty edit.
      mediaStart = LONGLONG(int32_t(ReadBe32(e + 4)));
    }
    return true;
  };
  ULONGLONG length = 0;
  LONGLONG mediaStart = 0;
  DWORD first = 0;
  if (count == 2 && entry(0, length, mediaStart) && mediaStart == -1) first = 1;
  // Accepts a single entry, or two of which the first is empty. With entries starting at -1 and
  // 2112, first is 1 and the second entry is used.
  if (count != first + 1 || !entry(first, length, mediaStart) || mediaStart < 0) return;
  m_Edit.mediaStart = ULONGLONG(mediaStart);
  m_Edit.length = length;
  m_Edit.valid = true;
}

void CAACMetaDataReader::NoteHandler(LONGLONG start, LONGLONG size) {
  // Version/flags, predefined, handler type.
  BYTE bytes[12] = {};
  if (size - 8 < 12 || !m_pFile->Seek(start + 8) || m_pFile->Read(bytes, sizeof bytes, 12) != 12) return;
  m_bTrackIsSound = std::memcmp(bytes + 8, "soun", 4) == 0;
}

// Reads the time scale and duration of a track's media or of the whole movie. Without a usable
// scale and duration the fields stay as they were.
void CAACMetaDataReader::NoteTimeHeader(LONGLONG start, LONGLONG size, bool track) {
  // Version 0: version/flags, created, modified (4 each), time scale,
  // duration (4 each); version 1: created and modified and the duration
  // 8 bytes each.
  BYTE bytes[32] = {};
  LONGLONG available = size - 8;
  LONGLONG want = 20;
  if (available < want || !m_pFile->Seek(start + 8)) return;
  // The version is known only after reading, so the longer form is fetched whenever the atom has
  // room for it.
  if (available >= 32) want = 32;
  if (m_pFile->Read(bytes, sizeof bytes, want) != want) return;
  STiming timing;
  if (bytes[0] == 1) {
    if (want < 32) return;
    timing.timescale = ReadBe32(bytes + 20);
    timing.duration = (ULONGLONG(ReadBe32(bytes + 24)) << 32) | ReadBe32(bytes + 28);
  } else {
    timing.timescale = ReadBe32(bytes + 12);
    timing.duration = ReadBe32(bytes + 16);
  }
  // All ones: the duration is not known.
  if (timing.timescale == 0 || timing.duration == 0xFFFFFFFFu || timing.duration == ~0ULL) return;
  timing.valid = true;
  if (track) {
    // Replaces the whole record; the track id and edit start are added when ReadAtom reaches the
    // end of the trak.
    m_Track = timing;
  } else if (!m_Movie.valid) {
    // The first valid movie header is kept.
    m_Movie = timing;
  }
}

namespace {
// Fragment headers larger than this are not read for the play length.
constexpr LONGLONG kMaxFragmentHeader = 4 << 20;
ULONGLONG ReadBe64(const BYTE* p) { return ULONGLONG(ReadBe32(p)) << 32 | ReadBe32(p + 4); }
// Calls `child(type, body, bodySize)` for every box of [bytes, bytes+size).
template <class F>
void ForEachBox(const BYTE* bytes, LONGLONG size, F child) {
  LONGLONG at = 0;
  // Stops at the first box that is smaller than its header or runs past the end, so child gets a
  // body that lies within the buffer.
  while (at + 8 <= size) {
    const LONGLONG boxSize = ReadBe32(bytes + at);
    if (boxSize < 8 || at + boxSize > size) return;
    child(bytes + at + 4, bytes + at + 8, boxSize - 8);
    at += boxSize;
  }
}
// Loads the content behind the header into memory. An empty body, one above 4 MiB or a short read
// gives false, and the callers then leave the atom out.
bool ReadBody(IAACMetaDataFile* file, LONGLONG start, LONGLONG size, std::vector<BYTE>& body) {
  if (size <= 8 || size - 8 > kMaxFragmentHeader || !file->Seek(start + 8)) return false;
  body.resize(size_t(size - 8));
  return file->Read(body.data(), LONGLONG(body.size()), LONGLONG(body.size())) == LONGLONG(body.size());
}
}  // namespace

// Finds the track's record or adds one. The trak, trex and tfhd readers all come through here, so
// it doesn't matter which of them meets the track first.
CAACMetaDataReader::SFragments& CAACMetaDataReader::FragmentsOf(DWORD trackId) {
  for (SFragments& fragments : m_Fragments)
    if (fragments.trackId == trackId) return fragments;
  m_Fragments.emplace_back();
  m_Fragments.back().trackId = trackId;
  return m_Fragments.back();
}

// Keeps the sample duration that applies to fragments of a track when they give none themselves.
void CAACMetaDataReader::NoteTrackDefaults(LONGLONG start, LONGLONG size) {
  std::vector<BYTE> body;
  if (!ReadBody(m_pFile, start, size, body)) return;
  ForEachBox(body.data(), LONGLONG(body.size()), [&](const BYTE* type, const BYTE* p, LONGLONG n) {
    // trex: version/flags, track id, sample description index, duration.
    if (std::memcmp(type, "trex", 4) == 0 && n >= 16) FragmentsOf(ReadBe32(p + 4)).defaultDuration = ReadBe32(p + 12);
  });
}

// Adds up the sample durations in each traf and moves the track's end forward. The tfhd has to
// come before the trun atoms, as it names the track and a trun without one is passed over.
void CAACMetaDataReader::NoteFragment(LONGLONG start, LONGLONG size) {
  std::vector<BYTE> body;
  if (!ReadBody(m_pFile, start, size, body)) return;
  ForEachBox(body.data(), LONGLONG(body.size()), [&](const BYTE* type, const BYTE* traf, LONGLONG trafSize) {
    if (std::memcmp(type, "traf", 4) != 0) return;
    SFragments* fragments = nullptr;
    DWORD defaultDuration = 0;
    bool hasDecodeTime = false;
    ULONGLONG decodeTime = 0, durations = 0;
    bool complete = true;
    ForEachBox(traf, trafSize, [&](const BYTE* childType, const BYTE* p, LONGLONG n) {
      const DWORD flags = n >= 4 ? ReadBe32(p) & 0xFFFFFF : 0;
      if (std::memcmp(childType, "tfhd", 4) == 0 && n >= 8) {
        // Version/flags, track id, then the fields its flags announce.
        fragments = &FragmentsOf(ReadBe32(p + 4));
        defaultDuration = fragments->defaultDuration;
        // The optional fields in front of the default duration shift it: with flags 0xB it stands
        // at 8 + 8 + 4 = 20.
        LONGLONG at = 8 + ((flags & 0x1) ? 8 : 0) + ((flags & 0x2) ? 4 : 0);
        if ((flags & 0x8) != 0) {
          if (at + 4 > n) complete = false;
          else defaultDuration = ReadBe32(p + at);
        }
      } else if (std::memcmp(childType, "tfdt", 4) == 0 && n >= 8) {
        // Version 1 has an 8-byte time and so needs 12 bytes; a shorter one counts as no decode
        // time.
        hasDecodeTime = p[0] == 1 ? n >= 12 : true;
        if (hasDecodeTime) decodeTime = p[0] == 1 ? ReadBe64(p + 4) : ReadBe32(p + 4);
      } else if (std::memcmp(childType, "trun", 4) == 0 && n >= 8 && fragments != nullptr) {
        // Version/flags, sample count, data offset and first sample's
        // flags as announced, then per sample the announced fields.
        const ULONGLONG count = ReadBe32(p + 4);
        // With flags 0x301 the samples start at 8 + 4 = 12 and take 8 bytes each. Of the four
        // possible fields the duration comes first, so it is read at the start of an entry.
        LONGLONG at = 8 + ((flags & 0x1) ? 4 : 0) + ((flags & 0x4) ? 4 : 0);
        LONGLONG entry = 0;
        for (DWORD bit = 0x100; bit <= 0x800; bit <<= 1)
          if ((flags & bit) != 0) entry += 4;
        if ((flags & 0x100) == 0) {
          // No durations per sample: 43 samples with a default of 1024 add 44032.
          durations += count * defaultDuration;
        } else if (at + LONGLONG(count) * entry > n) {
          complete = false;
        } else {
          for (ULONGLONG i = 0; i < count; ++i) durations += ReadBe32(p + at + LONGLONG(i) * entry);
        }
      }
    });
    // A traf with a cut-off table is left out whole, as a partial sum would give a wrong end.
    if (fragments == nullptr || !complete) return;
    // Without a decode time a fragment follows the one before it, the first
    // one the samples of the movie atom.
    const ULONGLONG base = hasDecodeTime ? decodeTime : fragments->any ? fragments->end : fragments->movieDuration;
    const ULONGLONG end = base + durations;
    // The end only moves forward, so fragments out of order still leave the furthest one.
    if (end > fragments->end) fragments->end = end;
    fragments->any = true;
  });
}

// Gives the length in units of 100 ns from what ReadAll has gathered, or false if no usable time
// header was found.
bool CAACMetaDataReader::GetPlayLength(LONGLONG& length) const {
  STiming use = m_SoundTrack.valid ? m_SoundTrack : m_FirstTrack.valid ? m_FirstTrack : m_Movie;
  if (!use.valid) return false;
  // Fragments replace the duration only when they reach beyond the samples of the movie atom and
  // beyond the edit's start, which keeps the subtraction from wrapping below zero.
  if (use.trackId != 0) {
    // A fragmented file: the track's samples end where its last fragment
    // ends; the edit list's start leaves out the encoder's priming.
    for (const SFragments& fragments : m_Fragments)
      if (fragments.trackId == use.trackId && fragments.any && fragments.end > fragments.movieDuration &&
          fragments.end > use.editStart)
        use.duration = fragments.end - use.editStart;
  }
  // 100-ns units, without overflowing for long files at fine time scales.
  const ULONGLONG seconds = use.duration / use.timescale;
  // Whole seconds and the rest are scaled apart: 463050 units at 44100 are 10 seconds and 22050,
  // giving 100000000 + 5000000. The rest is below 2^32, so its product fits into 64 bits.
  const ULONGLONG rest = use.duration % use.timescale;
  // One second less than the largest value leaves room for the rest added below.
  if (seconds > ULONGLONG(0x7FFFFFFFFFFFFFFFLL) / 10000000ULL - 1) return false;
  length = LONGLONG(seconds * 10000000ULL + rest * 10000000ULL / use.timescale);
  return true;
}

// Delivers the tags to storage, which may be null if just the play length is wanted. The result is
// true once the first atom could be read; damage further on shows in m_bComplete alone.
bool CAACMetaDataReader::ReadAll(IAACMetaDataFile* file, IAACMetaDataStorage* storage) {
  if (file == nullptr) return false;
  // The new file is held before the old one is let go, as they may be the same object. The storage
  // is handled alike.
  file->AddRef();
  if (m_pFile != nullptr) m_pFile->Release();
  m_pFile = file;
  if (storage != nullptr) storage->AddRef();
  if (m_pStorage != nullptr) m_pStorage->Release();
  m_pStorage = storage;
  m_bComplete = true;
  // What an earlier file left behind must not enter this play length.
  m_Movie = m_FirstTrack = m_SoundTrack = m_Track = STiming();
  m_Edit = SEdit();
  m_Fragments.clear();
  m_nTrackId = 0;
  m_bTrackIsSound = false;
  if (!m_pFile->Seek(0)) return false;
  LONGLONG length = m_pFile->GetLength();
  bool first = true;
  for (;;) {
    LONGLONG before = m_pFile->Tell();
    if (length >= 0 && before >= length) break;
    CAACAtomBase* atom = ReadAtom(0, nullptr);
    if (atom == nullptr) {
      m_bComplete = false;
      if (first) return false;
      break;
    }
    atom->Release();
    first = false;
    // Ends the walk when the position hardly moves, so it can't go round for ever.
    if (m_pFile->Tell() - before < 5) break;
  }
  return true;
}

// ---- writer -----------------------------------------------------------------

CAACMetaDataWriter::~CAACMetaDataWriter() {
  if (m_pRoot != nullptr) {
    m_pRoot->Release();
    m_pRoot = nullptr;
  }
}

// Follows the same path as ReadAtom but hangs the children into the tree and loads the leaves for
// writing. The caller sets the node's depth beforehand, and releases the node on false.
bool CAACMetaDataWriter::ReadAtomNode(CAACAtomList* node, const char* parentType) {
  LONGLONG start = m_pFile->Tell();
  CAACAtomBase* atom = ReadAtomHeader(node->m_nDepth, parentType);
  if (atom == nullptr) return false;
  LONGLONG size = atom->GetSize();
  LONGLONG length = m_pFile->GetLength();
  if (size < 8 || (length >= 0 && start + size > length)) {
    atom->Release();
    return false;
  }
  node->SetAtom(atom);
  // The node holds its own reference by now, so the pointer stays usable below.
  atom->Release();
  // Marks the atom as unchanged since it was read, which lets the in-place write step over it.
  node->m_nState = CAACAtomList::eStateRead;
  LONGLONG end = start + size;
  if (atom->IsContainer()) {
    LONGLONG childStart = start + 8 + atom->GetChildOffset();
    if (childStart > end || !m_pFile->Seek(childStart)) {
      m_bComplete = false;
    } else {
      CAACAtomList* last = nullptr;
      while (m_pFile->Tell() < end) {
        LONGLONG before = m_pFile->Tell();
        if (end - before < 8) {
          if (ReadTrailingZeros(m_pFile, end - before))
            atom->SetTrailingZeros(end - before);
          else
            m_bComplete = false;
          break;
        }
        CAACAtomList* child = new COvAACMetadataAtomList;
        child->m_nDepth = node->m_nDepth + 1;
        child->AddRef();
        if (!ReadAtomNode(child, atom->GetName())) {
          child->Release();
          m_bComplete = false;
          break;
        }
        if (last == nullptr) {
          node->m_pFirstChild = child;  // the reference moves into the tree
        } else {
          last->m_pNext = child;
        }
        last = child;
        // Any such mismatch clears m_bComplete, and IsSafeToWrite then refuses to write the tree.
        if (before + child->m_pAtom->GetSize() > end) m_bComplete = false;
        if (m_pFile->Tell() - before < 8) break;
      }
      if (m_pFile->Tell() != end) m_bComplete = false;
    }
  } else {
    if (!atom->ReadData(m_pFile)) m_bComplete = false;
    if (atom->IsItem() && m_pStorage != nullptr) atom->Deliver(m_pStorage);
  }
  if (m_pFile->Tell() != end) m_pFile->Seek(end);
  return true;
}

// Builds the tree and returns an access object with one reference for the caller. A damaged tail
// still gives true as long as the first atom was read: the tree can be looked at, but m_bComplete
// keeps it from being written.
bool CAACMetaDataWriter::Open(IAACMetaDataFile* file, COvMetaDataAccess** access) {
  if (file == nullptr || access == nullptr) return false;
  *access = nullptr;
  file->AddRef();
  if (m_pFile != nullptr) m_pFile->Release();
  m_pFile = file;
  if (m_pRoot != nullptr) {
    m_pRoot->Release();
    m_pRoot = nullptr;
  }
  m_bComplete = true;
  m_llFileSize = m_pFile->GetLength();
  if (!m_pFile->Seek(0)) return false;
  CAACAtomList* last = nullptr;
  for (;;) {
    LONGLONG before = m_pFile->Tell();
    if (m_llFileSize >= 0 && before >= m_llFileSize) break;
    CAACAtomList* node = new COvAACMetadataAtomList;
    node->AddRef();
    if (!ReadAtomNode(node, nullptr)) {
      node->Release();
      m_bComplete = false;
      break;
    }
    if (last == nullptr) {
      m_pRoot = node;
    } else {
      last->m_pNext = node;
    }
    last = node;
    if (m_pFile->Tell() - before < 5) {
      m_bComplete = false;
      break;
    }
  }
  if (m_pRoot == nullptr) return false;
  // Bytes that no atom accounts for would be lost in a rewrite, so they make the tree incomplete.
  if (m_pFile->Tell() != m_llFileSize) m_bComplete = false;
  COvMetaDataAccess* created = new COvMetaDataAccess(m_pRoot);
  created->AddRef();
  *access = created;
  return true;
}

namespace {

// Every container's size must be its header, its child offset and its
// children; every other atom must be writable as a whole.
bool CheckNodes(CAACAtomList* first) {
  for (CAACAtomList* node = first; node != nullptr; node = node->m_pNext) {
    CAACAtomBase* atom = node->m_pAtom;
    if (atom == nullptr) return false;
    // Larger sizes would come out negative when ReadHeader reads them back.
    if (atom->GetSize() < 8 || atom->GetSize() > 0x7FFFFFFF) return false;
    if (atom->IsContainer()) {
      // A meta with a 34-byte hdlr and an empty 8-byte ilst must have 8 + 4 + 34 + 8 = 54 bytes.
      LONGLONG sum = 8 + atom->GetChildOffset() + atom->GetTrailingZeros();
      for (CAACAtomList* child = node->m_pFirstChild; child != nullptr; child = child->m_pNext)
        sum += child->m_pAtom != nullptr ? child->m_pAtom->GetSize() : 0;
      if (sum != atom->GetSize()) return false;
      if (!CheckNodes(node->m_pFirstChild)) return false;
    } else if (!atom->CanBeWritten()) {
      return false;
    }
  }
  return true;
}

void CollectMediaData(CAACAtomList* first, std::vector<CAACAtom_MDAT*>& found) {
  for (CAACAtomList* node = first; node != nullptr; node = node->m_pNext) {
    if (node->m_pAtom != nullptr && node->m_pAtom->IsMediaData()) found.push_back(static_cast<CAACAtom_MDAT*>(node->m_pAtom));
    if (node->m_pFirstChild != nullptr) CollectMediaData(node->m_pFirstChild, found);
  }
}

}  // namespace

namespace {
LONGLONG WriteZeros(IAACMetaDataWriteFile* file, LONGLONG count) {
  static const BYTE kZeros[8] = {};
  // Handles the 1 to 7 bytes of an end mark; with 0 nothing is written.
  return count > 0 && count < 8 ? file->Write(kZeros, 8, count) : 0;
}
}  // namespace

// Decides before the first byte is written whether the tree may go out: fully read, with matching
// sizes and movable media.
bool CAACMetaDataWriter::IsSafeToWrite() const {
  if (m_pRoot == nullptr || !m_bComplete) return false;
  if (!CheckNodes(m_pRoot)) return false;
  std::vector<CAACAtom_MDAT*> media;
  CollectMediaData(m_pRoot, media);
  for (CAACAtom_MDAT* atom : media) {
    // FixChunkOffsets adds one shift to all tables, so media atoms that moved by different amounts
    // can't be served.
    if (atom->GetMediaDataShift() != media.front()->GetMediaDataShift()) return false;
  }
  if (!media.empty() && media.front()->GetMediaDataShift() != 0) {
    // Fragmented files address their media through their fragments, which
    // no chunk-offset table describes: their data must not move.
    for (CAACAtomList* node = m_pRoot; node != nullptr; node = node->m_pNext) {
      if (node->m_pAtom->HasType("moof") || node->m_pAtom->HasType("sidx")) return false;
    }
  }
  return true;
}

// Expects the file to stand where the node belongs and leaves it behind the node. An unchanged
// atom is stepped over and counts with its full size, so the parent's sum still comes out right.
LONGLONG CAACMetaDataWriter::WriteNodeInPlace(CAACAtomList* node, IAACMetaDataWriteFile* file, bool& failed) {
  CAACAtomBase* atom = node->m_pAtom;
  LONGLONG at = file->Tell();
  // The media data is never rewritten in place, whatever its state: only
  // its header would be written and the next atom would land in the audio.
  if (atom->IsMediaData() || node->m_nState == CAACAtomList::eStateRead) {
    if (!file->Seek(at + atom->GetSize())) failed = true;
    return atom->GetSize();
  }
  LONGLONG written = atom->Write(file);
  if (atom->IsContainer()) {
    for (CAACAtomList* child = node->m_pFirstChild; child != nullptr && !failed; child = child->m_pNext)
      written += WriteNodeInPlace(child, file, failed);
    written += WriteZeros(file, atom->GetTrailingZeros());
  }
  // A short write, or children that don't add up, would put the next atom in the wrong place, so
  // the walk stops.
  if (written != atom->GetSize()) failed = true;
  return written;
}

// Writes over the file that was read, atom by atom from the start. The conditions are tested
// before anything is touched, but a failure during the walk leaves the atoms before it already
// written.
bool CAACMetaDataWriter::WriteInPlace(IAACMetaDataWriteFile* file, COvMetaDataAccess* access) {
  if (file == nullptr || access == nullptr || !access->CanWriteInPlace() || !IsSafeToWrite()) return false;
  if (!file->Seek(0)) return false;
  LONGLONG total = 0;
  bool failed = false;
  for (CAACAtomList* node = m_pRoot; node != nullptr && !failed; node = node->m_pNext)
    total += WriteNodeInPlace(node, file, failed);
  if (failed) return false;
  // A shrink that no free atom took leaves the file shorter than before.
  if (m_llFileSize >= 0 && total < m_llFileSize) {
    auto* plain = dynamic_cast<CAACMetaDataFile*>(file);
    // If 5000 bytes have become 4900, the last 100 are cut off. This needs a CAACMetaDataFile;
    // with any other file object the call fails here.
    if (plain == nullptr || !file->Seek(total) || !plain->Truncate()) return false;
  }
  return total > 0;
}

// Media data is streamed from source, while all other atoms are written from the tree, changed or
// not.
LONGLONG CAACMetaDataWriter::WriteNodeCopy(CAACAtomList* node, IAACMetaDataFile* source, IAACMetaDataWriteFile* target,
                                           bool& failed) {
  CAACAtomBase* atom = node->m_pAtom;
  LONGLONG written = 0;
  if (atom->IsMediaData()) {
    written = atom->CopyTo(source, target);
  } else {
    written = atom->Write(target);
    if (atom->IsContainer()) {
      for (CAACAtomList* child = node->m_pFirstChild; child != nullptr && !failed; child = child->m_pNext)
        written += WriteNodeCopy(child, source, target, failed);
      written += WriteZeros(target, atom->GetTrailingZeros());
    }
  }
  if (written != atom->GetSize()) failed = true;
  return written;
}

// Brings the chunk offsets in line with the media's new place. It must run before the first atom
// is copied, as the tables are written from the tree. On success the tree keeps the shifted
// values.
bool CAACMetaDataWriter::FixChunkOffsets() {
  LONGLONG shift = GetMediaDataShift(m_pRoot);
  if (shift == 0) return true;
  std::vector<CAACAtomList*> stco, co64;
  CollectAtoms(m_pRoot, "stco", stco);
  CollectAtoms(m_pRoot, "co64", co64);
  // All tables or none: a copy with some tables unshifted would point the
  // player into the wrong bytes. Shift copies first, then keep them.
  std::vector<std::vector<BYTE>> shifted;
  for (CAACAtomList* node : stco) {
    auto* table = dynamic_cast<CAACAtom_STCO*>(node->m_pAtom);
    if (table == nullptr) return false;
    std::vector<BYTE> keep = table->GetPayload();
    if (!table->ShiftOffsets(shift)) return false;
    shifted.push_back(table->GetPayload());
    // The old values go back at once, so that a later table's refusal leaves all of them as they
    // were.
    table->Payload() = keep;
  }
  for (CAACAtomList* node : co64) {
    auto* table = dynamic_cast<CAACAtom_CO64*>(node->m_pAtom);
    if (table == nullptr) return false;
    std::vector<BYTE> keep = table->GetPayload();
    if (!table->ShiftOffsets(shift)) return false;
    shifted.push_back(table->GetPayload());
    table->Payload() = keep;
  }
  // One index runs through both loops, so they must keep the order in which the tables were
  // collected above.
  size_t i = 0;
  for (CAACAtomList* node : stco) node->m_pAtom->Payload() = shifted[i++];
  for (CAACAtomList* node : co64) node->m_pAtom->Payload() = shifted[i++];
  return true;
}

// Writes a complete new file to target, for edits that the padding couldn't take up. The media
// offsets in the tree refer to source, which must still hold what was read.
bool CAACMetaDataWriter::WriteCopy(IAACMetaDataWriteFile* target, IAACMetaDataFile* source, COvMetaDataAccess* access) {
  if (target == nullptr || source == nullptr || access == nullptr || !IsSafeToWrite()) return false;
  if (!FixChunkOffsets()) return false;
  if (!target->Seek(0)) return false;
  LONGLONG total = 0;
  bool failed = false;
  for (CAACAtomList* node = m_pRoot; node != nullptr && !failed; node = node->m_pNext)
    total += WriteNodeCopy(node, source, target, failed);
  return !failed && total > 0;
}
