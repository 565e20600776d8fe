/*
 * Keeps the values of one media file row and turns them into the texts, paths and records a list
 * asks for. Setters store a value together with a presence bit, and the getters and GetColumnText
 * read that bit to tell an absent value from a zero one. Pooled texts are held as plain pointers,
 * while the volume and the record are counted. The root resolver, the two formatters and the
 * record loader are process-wide function pointers installed from outside, and the code has a way
 * to go on without each of them.
 */
#include "views/lists/FVFileItem.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cwchar>

#include "foundation/OvFileSystemItem.h"
#include "foundation/OvPath.h"
#include "media/FileInfo.h"
#include "media/FileInfoLibrary.h"
#include "media/detail/OrvelFM.h"
#include "platform/win32/Windows.h"
#include "views/core/FTFVStringPool.h"

using OvOSAL::OvString;

namespace {

// These four stay null until installed. Their users load the pointer once into a local and test
// that copy, so a change on another thread cannot make it null between the test and the call.
std::atomic<CFVolumeInfo::RootResolver> g_rootResolver{nullptr};
std::atomic<CFVItemTextFormat::Duration> g_durationFormat{nullptr};
std::atomic<CFVItemTextFormat::ByteSize> g_byteSizeFormat{nullptr};
std::atomic<CFVFileItem::RecordLoader> g_recordLoader{nullptr};

// `size` counts characters with the terminator, so "Title" into a buffer of 4 becomes "Tit". An
// empty text gives false, which lets a column report that it has nothing to show.
bool Copy(const wchar_t* text, wchar_t* buffer, int size) {
  if (buffer == nullptr || size <= 0 || text == nullptr) return false;
  const size_t length = std::min(std::wcslen(text), static_cast<size_t>(size - 1));
  std::wmemcpy(buffer, text, length);
  buffer[length] = 0;
  return length > 0;
}

bool CopyPooled(const TFTFVString* text, wchar_t* buffer, int size) {
  return text != nullptr && Copy(text->GetText(), buffer, size);
}

// FILETIME holds the 64-bit count as two 32-bit halves, so the value is split by mask and shift
// instead of casting its address.
bool CopyFileTime(std::uint64_t value, wchar_t* buffer, int size) {
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
  time.dwHighDateTime = static_cast<DWORD>(value >> 32);
  OvString text;
  if (!CFileInfo::FormatFileTime(time, text, 3)) return false;
  return Copy(text, buffer, size);
}

// Appends with one separator between the parts.
void AppendPart(OvString& path, const wchar_t* part) {
  // An empty part adds no separator either, so a row without a directory does not end up with a
  // doubled or trailing one from here.
  if (part == nullptr || *part == 0) return;
  auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  if (!path.IsEmpty()) {
    // Of the four cases two need work: "C:\" plus "\Music" drops the part's first character, "C:"
    // plus "Music" gains a separator. When exactly one side has it, the part is appended as it is.
    const bool endsWithOne = separator(path[path.GetLength() - 1]);
    // One separator between the parts: a drive root before a folder that
    // starts with one would give two.
    if (endsWithOne && separator(part[0])) ++part;
    else if (!endsWithOne && !separator(part[0])) path += OvOSAL::OvPath::PathSeparator;
  }
  path += part;
}

}  // namespace

// ---- volume ----

CFVolumeInfo::CFVolumeInfo(LONG id, int kind, const wchar_t* rootText)
    : m_nId(id), m_nKind(kind), m_strRoot(rootText != nullptr ? rootText : L"") {}

// The count starts at 1 for the creator, who therefore has to call Release as well once the items
// hold their own references.
LONG CFVolumeInfo::AddRef() { return InterlockedIncrement(&m_nRefCount); }

// The decremented result is kept in a local because the object may be gone after the delete, or
// after another thread's last Release. The destructor is private, so this is the way a volume
// ends.
LONG CFVolumeInfo::Release() {
  const LONG count = InterlockedDecrement(&m_nRefCount);
  if (count == 0) delete this;
  return count;
}

void CFVolumeInfo::SetRootResolver(RootResolver resolver) { g_rootResolver.store(resolver); }

// False means either no resolver or no drive found; without a resolver `root` is left untouched.
bool CFVolumeInfo::ResolveCurrentRoot(OvString& root) const {
  RootResolver resolver = g_rootResolver.load();
  return resolver != nullptr && resolver(*this, root);
}

// ---- text formats ----

void CFVItemTextFormat::Set(Duration duration, ByteSize byteSize) {
  // Passing null for either one brings back its built-in form.
  g_durationFormat.store(duration);
  g_byteSizeFormat.store(byteSize);
}

// `layout` matters only to an installed formatter. The built-in form cuts off the milliseconds:
// 3,725,999 ms is 3725 s and reads "1:02:05", while 59,999 ms reads "0:59".
OvString CFVItemTextFormat::FormatDuration(std::uint64_t milliseconds, int layout) {
  if (Duration format = g_durationFormat.load()) return format(milliseconds, layout);
  const std::uint64_t seconds = milliseconds / 1000;
  OvString text;
  if (seconds >= 3600)
    text.Format(L"%u:%02u:%02u", static_cast<unsigned>(seconds / 3600), static_cast<unsigned>(seconds / 60 % 60),
                static_cast<unsigned>(seconds % 60));
  else
    text.Format(L"%u:%02u", static_cast<unsigned>(seconds / 60), static_cast<unsigned>(seconds % 60));
  return text;
}

OvString CFVItemTextFormat::FormatByteSize(std::uint64_t bytes) {
  if (ByteSize format = g_byteSizeFormat.load()) return format(bytes);
  static const wchar_t* const units[] = {L"KB", L"MB", L"GB", L"TB"};
  OvString text;
  if (bytes < 1024) {
    text.Format(L"%u Bytes", static_cast<unsigned>(bytes));
    return text;
  }
  // The first division already leads to KB, so `unit` 0 fits the first name: 1536 bytes give "1.5
  // KB", and 5,242,880 bytes pass the loop once and give "5.0 MB".
  double value = static_cast<double>(bytes) / 1024.0;
  int unit = 0;
  // The bound on `unit` keeps the index inside the four names; anything beyond stays in TB, with a
  // number of 1024 or more.
  while (value >= 1024.0 && unit < 3) {
    value /= 1024.0;
    ++unit;
  }
  text.Format(L"%.1f %ls", value, units[unit]);
  return text;
}

// ---- item ----

CFVFileItem::CFVFileItem(CFVolumeInfo* volume) : m_pVolume(volume) {
  if (m_pVolume != nullptr) m_pVolume->AddRef();
}

CFVFileItem::~CFVFileItem() {
  // Only the volume is given back here. The pooled texts belong to the core and carry no reference
  // from the row.
  if (m_pVolume != nullptr) m_pVolume->Release();
}

void CFVFileItem::SetVolume(CFVolumeInfo* volume) {
  // The new volume is referenced before the old one is released: setting the same volume again
  // could otherwise destroy it when this row holds the last reference.
  if (volume != nullptr) volume->AddRef();
  if (m_pVolume != nullptr) m_pVolume->Release();
  m_pVolume = volume;
}

void CFVFileItem::SetRecordLoader(RecordLoader loader) { g_recordLoader.store(loader); }

// Null clears only the bit and leaves the old number in the member, so a reader has to test the
// bit first. `byte` and `bit` must belong together, since the same value means different things in
// each flag byte: 0x08 is the year in the first and the track number in the second.
#define FV_SETTER(Name, Type, member, byte, bit) \
  void CFVFileItem::Name(const Type* value) {    \
    if (value != nullptr) {                      \
      member = *value;                           \
      byte |= (bit);                             \
    } else {                                     \
      byte &= static_cast<BYTE>(~(bit));         \
    }                                            \
  }

FV_SETTER(SetYear, short, m_nYear, m_bFlags1, eHasYear)
FV_SETTER(SetRating, BYTE, m_nRating, m_bFlags2, eHasRating)
FV_SETTER(SetTrackNumber, BYTE, m_nTrackNumber, m_bFlags2, eHasTrackNumber)
FV_SETTER(SetTempo, float, m_fTempo, m_bFlags2, eHasTempo)
FV_SETTER(SetBitRate, float, m_fBitRate, m_bFlags1, eHasBitRate)
FV_SETTER(SetLoudness, float, m_fLoudness, m_bFlags3, eHasLoudness)
FV_SETTER(SetCoverId, int, m_nCoverId, m_bFlags2, eHasCoverId)
FV_SETTER(SetFileSize, std::uint64_t, m_nFileSize, m_bFlags1, eHasFileSize)
FV_SETTER(SetLastPlayed, std::uint64_t, m_nLastPlayed, m_bFlags1, eHasLastPlayed)
FV_SETTER(SetLength, std::uint64_t, m_nLength, m_bFlags1, eHasLength)
#undef FV_SETTER

void CFVFileItem::SetPlayCount(const WORD* count) { m_nPlayCount = count != nullptr ? *count : 0; }

// An id of 0 counts as present here, unlike in SetTitleId. GetFileInfo loads nothing until this
// bit is set.
void CFVFileItem::SetFileId(int id) {
  m_nFileId = id;
  m_bFlags1 |= eHasFileId;
}

void CFVFileItem::SetTitleId(const std::uint64_t* id) {
  if (id != nullptr && *id != 0) {
    m_nTitleId = *id;
    m_bFlags1 |= eHasTitleId;
  } else {
    m_nTitleId = 0;
    m_bFlags1 &= static_cast<BYTE>(~eHasTitleId);
  }
}

// Like the getters below, this writes `out` even when the value is absent; after a false result it
// holds a default or a leftover number.
bool CFVFileItem::GetYear(short& out) const {
  out = m_nYear;
  return (m_bFlags1 & eHasYear) != 0;
}
bool CFVFileItem::GetRating(BYTE& out) const {
  out = m_nRating;
  return (m_bFlags2 & eHasRating) != 0;
}
bool CFVFileItem::GetTrackNumber(BYTE& out) const {
  out = m_nTrackNumber;
  return (m_bFlags2 & eHasTrackNumber) != 0;
}
bool CFVFileItem::GetLength(std::uint64_t& out) const {
  out = m_nLength;
  return (m_bFlags1 & eHasLength) != 0;
}
bool CFVFileItem::GetFileSize(std::uint64_t& out) const {
  out = m_nFileSize;
  return (m_bFlags1 & eHasFileSize) != 0;
}
bool CFVFileItem::GetTitleId(std::uint64_t& out) const {
  out = m_nTitleId;
  return (m_bFlags1 & eHasTitleId) != 0;
}
bool CFVFileItem::GetCoverId(int& out) const {
  out = m_nCoverId;
  return (m_bFlags2 & eHasCoverId) != 0;
}
bool CFVFileItem::GetId(int& id) const {
  id = m_nFileId;
  return (m_bFlags1 & eHasFileId) != 0;
}

// The pointer leads into a pooled entry or a literal, so the caller neither frees it nor keeps it
// beyond the entry's life.
const wchar_t* CFVFileItem::GetName() const {
  if (m_pTitle != nullptr && !m_pTitle->IsEmpty()) return m_pTitle->GetText();
  return m_pFileName != nullptr ? m_pFileName->GetText() : L"";
}

// Null stands both for a column without pooled text and for a text the row lacks. The title column
// is left out because it needs GetName's fallback.
TFTFVString* CFVFileItem::GetPooledText(int column) const {
  switch (column) {
    case 0: return m_pArtist;
    case 3: return m_pAlbum;
    case 6: return m_pGenre;
    case 9: return m_pComment;
    case 36: return m_pOwner;
    default: return nullptr;
  }
}

OvString CFVFileItem::GetExtension() const {
  if (m_pFileName == nullptr) return OvString();
  const wchar_t* name = m_pFileName->GetText();
  // The last dot counts: "a.b.mp3" gives "mp3". A name without a dot, or ending in one, gives an
  // empty extension.
  const wchar_t* dot = std::wcsrchr(name, L'.');
  return dot != nullptr ? OvString(dot + 1) : OvString();
}

bool CFVFileItem::GetColumnText(int column, wchar_t* buffer, int size) {
  if (buffer == nullptr || size <= 0) return false;
  // Cleared first, so that a column that returns false leaves an empty string and not the text of
  // an earlier call.
  buffer[0] = 0;
  wchar_t number[64];
  switch (column) {
    case 0: case 3: case 6: case 9: case 36:
      return CopyPooled(GetPooledText(column), buffer, size);
    case 1:
      return Copy(GetName(), buffer, size);
    case 2:
      if ((m_bFlags1 & eHasLength) == 0) return false;
      // The length is in units of 100 ns, 10,000 to the millisecond: 1,800,000,000 becomes 180,000
      // ms, which the built-in form shows as "3:00".
      return Copy(CFVItemTextFormat::FormatDuration(m_nLength / 10000, 3), buffer, size);
    case 4:
      if ((m_bFlags1 & eHasYear) == 0) return false;
      std::swprintf(number, 64, L"%i", static_cast<int>(m_nYear));
      return Copy(number, buffer, size);
    case 8:
      return Copy(GetPathText(), buffer, size);
    case 10:
      if ((m_bFlags1 & eHasFileSize) == 0) return false;
      return Copy(CFVItemTextFormat::FormatByteSize(m_nFileSize), buffer, size);
    case 11:
      return CopyFileTime(m_nModified, buffer, size);
    case 12:
      return Copy(GetExtension(), buffer, size);
    case 16:
      if ((m_bFlags1 & eHasBitRate) == 0) return false;
      // Bits per second, with the fraction cut off: 320,000 reads "320 kBit".
      std::swprintf(number, 64, L"%d kBit", static_cast<int>(m_fBitRate / 1000.0f));
      return Copy(number, buffer, size);
    case 19:
      if ((m_bFlags2 & eHasTempo) == 0) return false;
      std::swprintf(number, 64, L"%.1f BPM", static_cast<double>(m_fTempo));
      return Copy(number, buffer, size);
    case 22:
      // The play count has no presence bit; SetPlayCount stores 0 for null, so 0 means no count.
      if (m_nPlayCount == 0) return false;
      std::swprintf(number, 64, L"%i", static_cast<int>(m_nPlayCount));
      return Copy(number, buffer, size);
    case 23:
      if ((m_bFlags3 & eHasLoudness) == 0) return false;
      // A higher stored value shows as a lower level: 0 reads "-10.00 db" and 1.5 reads "-13.00
      // db".
      std::swprintf(number, 64, L"%.2f db", -10.0 - 2.0 * static_cast<double>(m_fLoudness));
      return Copy(number, buffer, size);
    case 28:
      if ((m_bFlags2 & eHasTrackNumber) == 0) return false;
      std::swprintf(number, 64, L"%i", static_cast<int>(m_nTrackNumber));
      return Copy(number, buffer, size);
    case 37:
      // Presence is judged by the value here, because SetAdded does not touch the flag bytes.
      return m_nAdded != 0 && CopyFileTime(m_nAdded, buffer, size);
    case 38:
      return (m_bFlags1 & eHasLastPlayed) != 0 && CopyFileTime(m_nLastPlayed, buffer, size);
    default:
      return false;
  }
}

// The path for display: it takes the root text stored with the volume, asks for no drive, and
// leaves out parts the row lacks.
OvString CFVFileItem::GetPathText() const {
  OvString path;
  if (m_pVolume != nullptr) path = m_pVolume->GetRootText();
  if (m_pDirectory != nullptr) AppendPart(path, m_pDirectory->GetText());
  // A folder row is described by its directory alone, so no file name follows.
  if ((m_bFlags2 & eIsFolder) != 0) {
    OvOSAL::OvPath::RemoveTrailingPathSeparator(path);
    return path;
  }
  if (m_pFileName != nullptr) AppendPart(path, m_pFileName->GetText());
  return path;
}

OvString CFVFileItem::GetFullPath() const {
  OvString path;
  // Unlike GetPathText this gives nothing unless all three parts are there.
  if (m_pVolume == nullptr || m_pDirectory == nullptr || m_pFileName == nullptr) return path;
  // A network root is used as stored; any other volume is looked up by its present drive. The
  // lookup's result is not tested, so a path that is not empty may still lack its root.
  if (m_pVolume->GetKind() == CFVolumeInfo::eNetwork)
    path = m_pVolume->GetRootText();
  else
    m_pVolume->ResolveCurrentRoot(path);
  AppendPart(path, m_pDirectory->GetText());
  AppendPart(path, m_pFileName->GetText());
  return path;
}

UINT CFVFileItem::GetFileType() const { return media_detail::COrvelFM::LookupFileType(GetExtension()); }

int CFVFileItem::GetMediaClass() const { return media_detail::COrvelFM::GetMediaClass(GetFileType()); }

bool CFVFileItem::FileExists() {
  // Later calls answer from the flag without touching the disk. Only flag bytes replaced through
  // SetFlags or CopyValues can lead to a new test.
  if ((m_bFlags3 & eExistenceTested) == 0) {
    const bool valid = OvOSAL::OvFileSystemItem(OvOSAL::OvPath(GetPathText())).IsValid();
    m_bFlags3 |= eExistenceTested;
    if (valid)
      m_bFlags3 &= static_cast<BYTE>(~eMissing);
    else
      m_bFlags3 |= eMissing;
  }
  return (m_bFlags3 & eMissing) == 0;
}

CFileInfo* CFVFileItem::GetFileInfo(bool withoutVerification) {
  if (m_pFileInfo == nullptr && (m_bFlags1 & eHasFileId) != 0) {
    if (RecordLoader loader = g_recordLoader.load()) {
      // The loader's result comes with a reference, which is given back once the row holds the
      // record.
      if (CFileInfo* record = loader(m_nFileId)) {
        SetFileInfo(record);
        record->Release();
      }
    }
  }
  if (m_pFileInfo == nullptr && (m_bFlags1 & eHasFileId) != 0) {
    // Without a loader by id (or when it found nothing) the library's
    // entry of the row's file is read by its path, so that a title of a
    // library view can be played and edited.
    IFileInfoLibrary* library = GetFileInfoLibrary();
    const OvString path = GetFullPath();
    if (library != nullptr && !path.IsEmpty()) {
      // The local reference spans the read and is given back whether it succeeds or fails; only a
      // successful read attaches the record to the row.
      auto* record = new CFileInfo;
      record->AddRef();
      if (library->ReadFileInfo(path, *record)) SetFileInfo(record);
      record->Release();
    }
  }
  if (m_pFileInfo == nullptr) return nullptr;
  // Refreshing a stale record is the file-system manager's; until it can,
  // a record that no longer matches its file is not handed out.
  if (!withoutVerification && !m_pFileInfo->CheckUpToDate()) {
    // With the stale record gone, the next call goes through the loading steps again.
    SetFileInfo(nullptr);
    return nullptr;
  }
  m_pFileInfo->AddRef();
  return m_pFileInfo;
}

void CFVFileItem::CopyValues(const CFVFileItem& other) {
  if (&other == this) return;
  // Must be worked out before the flags are overwritten below. If both rows have a title id, or
  // both lack one, the XOR is 0 and this row keeps its similarity; if only one has it, the other
  // row's value is taken.
  const bool keepSimilarity = ((m_bFlags1 ^ other.m_bFlags1) & eHasTitleId) == 0;
  const float similarity = m_fSimilarity;
  // Referenced before the release for the same reason as in SetVolume, as both rows often share a
  // volume.
  if (other.m_pVolume != nullptr) other.m_pVolume->AddRef();
  if (m_pVolume != nullptr) m_pVolume->Release();
  m_pVolume = other.m_pVolume;
  m_nFileId = other.m_nFileId;
  m_pAlbum = other.m_pAlbum;
  m_pArtist = other.m_pArtist;
  m_pGenre = other.m_pGenre;
  m_pDirectory = other.m_pDirectory;
  m_pFileName = other.m_pFileName;
  m_pTitle = other.m_pTitle;
  m_pComment = other.m_pComment;
  m_pOwner = other.m_pOwner;
  m_nYear = other.m_nYear;
  m_nPlayCount = other.m_nPlayCount;
  m_nRating = other.m_nRating;
  m_nTrackNumber = other.m_nTrackNumber;
  m_nAdded = other.m_nAdded;
  m_nLastPlayed = other.m_nLastPlayed;
  m_nModified = other.m_nModified;
  m_nFileSize = other.m_nFileSize;
  m_nTitleId = other.m_nTitleId;
  m_fSimilarity = keepSimilarity ? similarity : other.m_fSimilarity;
  m_nLength = other.m_nLength;
  m_fBitRate = other.m_fBitRate;
  m_fTempo = other.m_fTempo;
  m_fLoudness = other.m_fLoudness;
  m_nCoverId = other.m_nCoverId;
  m_bFlags1 = other.m_bFlags1;
  m_bFlags2 = other.m_bFlags2;
  m_bFlags3 = other.m_bFlags3;
  m_bState = other.m_bState;
  for (int i = 0; i < 3; ++i) m_pFilterValues[i] = other.m_pFilterValues[i];
  // The record was loaded for the old values, so it is dropped and loaded again on demand.
  SetFileInfo(nullptr);
}

// One hit is enough, and absent texts are skipped. The owner text takes no part in the search.
bool CFVFileItem::MatchesFullText() const {
  for (const TFTFVString* text : {m_pDirectory, m_pAlbum, m_pArtist, m_pGenre, m_pFileName, m_pTitle, m_pComment})
    if (text != nullptr && text->MatchesSearch()) return true;
  return false;
}
