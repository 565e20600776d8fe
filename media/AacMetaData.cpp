/*
 * Moves tag values between a record and the item atoms of an MP4/AAC file. On a read, the item
 * atoms parse their data atom and hand the value to a storage, which fills the record. On a write,
 * the same setter interface edits the atom tree instead: a setter finds or creates its item,
 * replaces the value and passes the size difference on to the atoms around it. The result goes
 * into a temporary file beside the original, which then takes its place. An atom's size is kept
 * apart from its bytes, so both must change together.
 */
#include "media/AacMetaData.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "config/CRMCounterTable.h"
#include "media/Mp3Trailer.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileSystem.h"

namespace {

DWORD ReadBe32(const BYTE* p) { return DWORD(p[0]) << 24 | DWORD(p[1]) << 16 | DWORD(p[2]) << 8 | DWORD(p[3]); }
void PutBe32(BYTE* p, DWORD v) {
  p[0] = BYTE(v >> 24);
  p[1] = BYTE(v >> 16);
  p[2] = BYTE(v >> 8);
  p[3] = BYTE(v);
}

// Compares exactly four bytes, so both arguments need at least that many. Only A to Z are folded;
// a byte such as 0xA9 has to match as it is, and the locale plays no part.
bool SameTypeNoCase(const char* a, const char* b) {
  for (int i = 0; i < 4; ++i) {
    unsigned char x = BYTE(a[i]), y = BYTE(b[i]);
    if (x >= 'A' && x <= 'Z') x = BYTE(x + 32);
    if (y >= 'A' && y <= 'Z') y = BYTE(y + 32);
    if (x != y) return false;
  }
  return true;
}

// The data type of a big-endian signed integer, read as the implicit
// integer type is (a changed value is written with the implicit type).
constexpr DWORD kTypeSignedInteger = 21;

// Names the items that Deliver reads as numbers. The list must match the chain of tests there,
// because its last line takes whatever is left as pgap.
bool IsIntegerItem(const char* code) {
  for (const char* c : {"gnre", "trkn", "tmpo", "cpil", "rtng", "pcst", "pgap"}) {
    if (SameTypeNoCase(code, c)) return true;
  }
  return false;
}

}  // namespace

// ---- data atom ----------------------------------------------------------------

CAACDataAtom::CAACDataAtom() { SetName("data"); }

void CAACDataAtom::InitNew() {
  SetName("data");
  m_llSize = 20;
  m_nKind = eKindUnusable;
  m_bHasInteger = false;
  m_strText.clear();
  m_Value.clear();
}

// Counted from the start of the atom, the size is at 0, the name at 4, the type at 8, the locale
// at 12 and the value at 16. The state is cleared first, so a failed parse leaves no earlier value
// behind; m_nInteger alone keeps its old number, so HasInteger must be asked before GetInteger. A
// positive result tells the caller where the bytes behind this atom begin.
LONGLONG CAACDataAtom::Parse(const BYTE* bytes, LONGLONG length) {
  m_nKind = eKindUnusable;
  m_bHasInteger = false;
  m_strText.clear();
  m_Value.clear();
  if (bytes == nullptr || length < 8) return 0;
  LONGLONG size = ReadBe32(bytes);
  // The size comes from the file. The lower bound keeps payloadLength from going negative and the
  // upper one keeps the value inside the buffer. The special MP4 sizes 0 and 1 are refused as
  // well.
  if (std::memcmp(bytes + 4, "data", 4) != 0 || size < 8 || size > length) return 0;
  m_llSize = size;
  const BYTE* payload = bytes + 8;
  LONGLONG payloadLength = size - 8;
  // Too short for type and locale: the atom still counts as present and its size is returned, but
  // its kind stays unusable.
  if (payloadLength < 8) return size;
  DWORD type = ReadBe32(payload);
  const BYTE* value = payload + 8;
  LONGLONG valueLength = payloadLength - 8;
  m_Value.assign(value, value + valueLength);
  switch (type) {
    case eKindInteger:
    case kTypeSignedInteger:
      m_nKind = eKindInteger;
      // The total size gives the width of the number, since 16 bytes precede it: 20 or more means
      // at least four value bytes, 18 means two and 17 means one. A 24-byte atom whose value
      // starts with 00 00 00 07 yields 7. Sizes 16 and 19 leave the atom without an integer.
      if (size >= 20) {
        m_nInteger = int(ReadBe32(value));
        m_bHasInteger = true;
      } else if (size == 18) {
        m_nInteger = int(WORD(value[0] << 8 | value[1]));
        m_bHasInteger = true;
      } else if (size == 17) {
        m_nInteger = value[0];
        m_bHasInteger = true;
      }
      break;
    case eKindText: {
      m_nKind = eKindText;
      // The text ends at the first zero byte or at the end of the value, whichever comes first, so
      // no terminator is needed in the file.
      LONGLONG end = 0;
      while (end < valueLength && value[end] != 0) ++end;
      m_strText = sonvera::win32::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(value), size_t(end)));
      break;
    }
    case eKindJpeg:
      m_nKind = eKindJpeg;
      break;
    case eKindPng:
      m_nKind = eKindPng;
      break;
    default:
      m_nKind = eKindUnusable;
      break;
  }
  return size;
}

// Stores eight value bytes whatever the item: the number big-endian in the first four, zeros in
// the rest. For 7 that is 00 00 00 07 00 00 00 00 with a size of 16 + 8 = 24, which Parse reads
// back as 7.
void CAACDataAtom::SetIntValue(int value) {
  m_nKind = eKindInteger;
  m_nInteger = value;
  m_bHasInteger = true;
  m_Value.assign(8, 0);
  PutBe32(m_Value.data(), DWORD(value));
  m_llSize = 16 + 8;
}

// The size counts UTF-8 bytes, not characters: a lone "é" takes two bytes and gives 18. No
// terminator is stored.
void CAACDataAtom::SetTextValue(const std::wstring& text) {
  if (text.empty()) return;
  std::string utf8 = sonvera::win32::WideToUtf8(text);
  m_nKind = eKindText;
  m_strText = text;
  m_bHasInteger = false;
  m_Value.assign(utf8.begin(), utf8.end());
  m_llSize = 16 + LONGLONG(m_Value.size());
}

// Copies the bytes, so the caller's buffer is free afterwards. The kind is what WriteExtraHeader
// later puts into the file as the data type.
void CAACDataAtom::SetImageValue(const BYTE* bytes, DWORD length, int kind) {
  m_nKind = kind;
  m_bHasInteger = false;
  m_Value.assign(bytes, bytes + length);
  m_llSize = 16 + LONGLONG(length);
}

// The pointer leads into m_Value and holds only until the value is next set, parsed or cleared. An
// empty value gives null and length 0.
const BYTE* CAACDataAtom::GetValueBytes(DWORD& length) const {
  length = DWORD(m_Value.size());
  return m_Value.empty() ? nullptr : m_Value.data();
}

// Writes the type big-endian and the locale as zero. The kinds fit in one byte, so only the last
// byte of the type is set: a JPEG gives 00 00 00 0D 00 00 00 00. The unusable kind, -1, goes out
// as 0.
LONGLONG CAACDataAtom::WriteExtraHeader(IAACMetaDataWriteFile* file) {
  BYTE extra[8] = {};
  extra[3] = BYTE(m_nKind < 0 ? 0 : m_nKind);
  return file->Write(extra, 8, 8);
}

LONGLONG CAACDataAtom::WriteData(IAACMetaDataWriteFile* file) {
  if (m_Value.empty()) return 0;
  LONGLONG n = LONGLONG(m_Value.size());
  return file->Write(m_Value.data(), n, n);
}

// ---- item atom --------------------------------------------------------------

CAACDataAtomBase::CAACDataAtomBase() { m_bItem = 1; }

void CAACDataAtomBase::InitNew() {
  m_Data.InitNew();
  m_bDataValid = true;
  m_bChanged = true;
  m_Tail.clear();
  m_Payload.clear();
  m_llSize = 8 + m_Data.GetSize();
}

// Splits the kept payload into the first data atom and the rest. With a payload of 60 bytes and a
// data atom of 24, the other 36 go to m_Tail, so a second picture in the same item survives a
// change of the first. A payload that does not start with a data atom is no read error; it only
// leaves m_bDataValid false.
bool CAACDataAtomBase::ReadData(IAACMetaDataFile* file) {
  if (!CAACAtomBase::ReadData(file)) return false;
  if (!m_bPayloadKept) return true;
  LONGLONG used = m_Data.Parse(m_Payload.data(), LONGLONG(m_Payload.size()));
  m_bDataValid = used > 0;
  if (m_bDataValid) m_Tail.assign(m_Payload.begin() + used, m_Payload.end());
  return true;
}

bool CAACDataAtomBase::CanBeWritten() const { return m_bChanged || CAACAtomBase::CanBeWritten(); }

void CAACDataAtomBase::BeginChange() {
  if (!m_bDataValid) {
    // The old content was no data atom: it is replaced as a whole.
    m_Data.InitNew();
    m_Tail.clear();
    m_bDataValid = true;
  }
  m_bChanged = true;
}

LONGLONG CAACDataAtomBase::Write(IAACMetaDataWriteFile* file) {
  if (!m_bChanged) return CAACAtomBase::Write(file);  // byte for byte as read
  LONGLONG written = WriteHeader(file);
  // Fewer than 8 bytes means the header did not get out whole, so no content may follow it.
  if (written < 8) return written;
  written += m_Data.Write(file);
  if (!m_Tail.empty()) written += file->Write(m_Tail.data(), LONGLONG(m_Tail.size()), LONGLONG(m_Tail.size()));
  return written;
}

// True only when a setter of the storage took the value. Codes compare without case, so "©ART"
// from a file meets the "art" row of the table below.
bool CAACDataAtomBase::Deliver(IAACMetaDataStorage* storage) {
  if (storage == nullptr) return false;
  const char* code = GetName();
  const bool text = m_bDataValid && m_Data.GetKind() == CAACDataAtom::eKindText;
  const std::wstring value = text ? m_Data.GetText() : std::wstring();
  // The literal is split because a hex escape takes in every hex digit that follows; unsplit, the
  // "da" of "day" would become part of it.
  if (SameTypeNoCase(code, "\xA9" "day")) {
    if (!text) return false;
    // The conversion stops at the first character that is no digit, so "2004-05-01" gives 2004.
    // Text without a leading number gives 0 and fails the range test, as does a short year such as
    // "99".
    int year = int(std::wcstol(value.c_str(), nullptr, 10));
    if (year < 1001 || year > 9999) return false;
    return storage->SetYear(year) != 0;
  }
  if (SameTypeNoCase(code, "covr")) {
    if (!m_bDataValid) return false;
    DWORD length = 0;
    const BYTE* bytes = m_Data.GetValueBytes(length);
    if (m_Data.GetKind() == CAACDataAtom::eKindJpeg) return storage->StoreJpegCover(bytes, length) != 0;
    if (m_Data.GetKind() == CAACDataAtom::eKindPng) return storage->StorePngCover(bytes, length) != 0;
    return false;
  }
  if (IsIntegerItem(code)) {
    // An integer item without an integer value has no defined value.
    if (!m_bDataValid || m_Data.GetKind() != CAACDataAtom::eKindInteger || !m_Data.HasInteger()) return false;
    int number = m_Data.GetInteger();
    if (SameTypeNoCase(code, "gnre")) return storage->SetGenreIndex(number) != 0;
    if (SameTypeNoCase(code, "trkn")) return storage->SetTrack(number) != 0;
    if (SameTypeNoCase(code, "tmpo")) return storage->SetTempo(number) != 0;
    if (SameTypeNoCase(code, "cpil")) return storage->SetCompilation(number) != 0;
    if (SameTypeNoCase(code, "rtng")) return storage->SetRating(number) != 0;
    if (SameTypeNoCase(code, "pcst")) return storage->SetPodcast(number) != 0;
    return storage->SetGapless(number) != 0;  // pgap
  }
  struct TextItem {
    const char* code;
    int (IAACMetaDataStorage::*set)(LPCWSTR);
  };
  // Pairs each code with a member pointer that is called through the storage, so one table serves
  // both the record and the editing storage. When the item holds no text, the value is empty and
  // the setter receives an empty string.
  static const TextItem kTextItems[] = {
      {"\xA9" "alb", &IAACMetaDataStorage::SetAlbum},     {"\xA9" "art", &IAACMetaDataStorage::SetArtist},
      {"aART", &IAACMetaDataStorage::SetAlbumArtist},     {"\xA9" "cmt", &IAACMetaDataStorage::SetComment},
      {"\xA9" "nam", &IAACMetaDataStorage::SetTitle},     {"\xA9" "gen", &IAACMetaDataStorage::SetGenre},
      {"\xA9" "wrt", &IAACMetaDataStorage::SetComposer},  {"\xA9" "too", &IAACMetaDataStorage::SetEncoder},
      {"cprt", &IAACMetaDataStorage::SetRightsNotice},    {"\xA9" "grp", &IAACMetaDataStorage::SetGrouping},
      {"catg", &IAACMetaDataStorage::SetCategory},        {"keyw", &IAACMetaDataStorage::SetKeywords},
      {"desc", &IAACMetaDataStorage::SetDescription},     {"\xA9" "lyr", &IAACMetaDataStorage::SetLyrics},
      {"purd", &IAACMetaDataStorage::SetPurchaseDate},
  };
  for (const TextItem& item : kTextItems) {
    if (SameTypeNoCase(code, item.code)) return (storage->*item.set)(value.c_str()) != 0;
  }
  return false;
}

// ---- the editing storage ------------------------------------------------------

COvMetaDataAccess::COvMetaDataAccess(CAACAtomList* root) : m_pRoot(root) {
  // The reference keeps the tree alive for m_pItemList, which points into it without a reference
  // of its own.
  if (m_pRoot != nullptr) m_pRoot->AddRef();
}

COvMetaDataAccess::~COvMetaDataAccess() {
  if (m_pRoot != nullptr) m_pRoot->Release();
}

// The count starts at 0, so an AddRef must come before the first Release. The result is held in a
// local because the object may already be deleted.
ULONG COvMetaDataAccess::Release() {
  ULONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}

// Only the first media-data atom is looked at. Ask after all setters have run, since each of them
// can change the shift. A tree without media data has nothing that could move and answers true.
bool COvMetaDataAccess::CanWriteInPlace() const {
  if (m_pRoot == nullptr) return false;
  for (CAACAtomList* node = m_pRoot; node != nullptr; node = node->m_pNext) {
    if (node->m_pAtom != nullptr && node->m_pAtom->IsMediaData())
      return static_cast<CAACAtom_MDAT*>(node->m_pAtom)->GetMediaDataShift() == 0;
  }
  return true;
}

// Prepares the tree when the first setter needs it and remembers the outcome: later calls get the
// same node or fail at once. After a failure IsUsable answers false, and WriteAacTags gives up.
CAACAtomList* COvMetaDataAccess::FindItemList() {
  if (m_bPrepared) return m_pItemList;
  if (m_bFailed || m_pRoot == nullptr) return nullptr;
  if (!PrepareTopLevel(m_pRoot)) {
    m_bFailed = true;
    return nullptr;
  }
  CAACAtomList* moov = nullptr;
  for (CAACAtomList* node = m_pRoot; node != nullptr && moov == nullptr; node = node->m_pNext) {
    if (node->m_pAtom->HasType("moov") && node->m_pAtom->IsContainer()) moov = node;
  }
  if (moov == nullptr) {
    m_bFailed = true;
    return nullptr;
  }
  // Goes down through udta and meta, creating what is absent. A level is entered only when its
  // parent is a container, as other atoms cannot take children. The hdlr node is not used further,
  // but MP4 expects a handler in meta, so there is no item list without one.
  CAACAtomList* udta = FindOrCreateChild(moov, "udta", m_pRoot);
  CAACAtomList* meta = udta->m_pAtom->IsContainer() ? FindOrCreateChild(udta, "meta", m_pRoot) : nullptr;
  CAACAtomList* hdlr = meta != nullptr && meta->m_pAtom->IsContainer() ? FindOrCreateChild(meta, "hdlr", m_pRoot) : nullptr;
  CAACAtomList* ilst = hdlr != nullptr ? FindOrCreateChild(meta, "ilst", m_pRoot) : nullptr;
  if (hdlr == nullptr || ilst == nullptr || !ilst->m_pAtom->IsContainer()) {
    m_bFailed = true;
    return nullptr;
  }
  m_pItemList = ilst;
  m_bPrepared = true;
  return m_pItemList;
}

// The shared first half of the setters. The caller stores the value in the returned item, then
// calls UpdateSize and ApplySizeChange, in that order. On null the node and oldSize must not be
// used.
CAACDataAtomBase* COvMetaDataAccess::BeginItem(const char* code, CAACAtomList*& node, LONGLONG& oldSize) {
  CAACAtomList* ilst = FindItemList();
  if (ilst == nullptr) return nullptr;
  // An existing item is found whatever the case of its code, so that an
  // item read as "©art" is updated rather than doubled by "©ART".
  node = nullptr;
  for (CAACAtomList* child = ilst->m_pFirstChild; child != nullptr; child = child->m_pNext) {
    if (child->m_pAtom != nullptr && child->m_pAtom->IsItem() && SameTypeNoCase(child->m_pAtom->GetName(), code)) {
      node = child;
      break;
    }
  }
  if (node == nullptr) node = FindOrCreateChild(ilst, code, m_pRoot);
  node->m_nState = CAACAtomList::eStateChanged;
  auto* item = dynamic_cast<CAACDataAtomBase*>(node->m_pAtom);
  if (item == nullptr) return nullptr;
  // Taken before the item is touched, so that the later difference also covers a tail or unusable
  // content that gets replaced.
  oldSize = item->GetSize();
  item->BeginChange();
  return item;
}

// The item's own size has been set by UpdateSize; here the difference goes to the atoms on the
// path to it. PropagateSizeChange returns what is still to be absorbed, and the search stops once
// that is 0.
void COvMetaDataAccess::ApplySizeChange(CAACAtomList* node, LONGLONG delta) {
  std::vector<CAACAtomList*> path;
  if (!CollectPath(m_pRoot, node, path)) return;
  for (CAACAtomList* ancestor : path) {
    ancestor->m_nState = CAACAtomList::eStateChanged;
    ancestor->m_pAtom->SetSize(ancestor->m_pAtom->GetSize() + delta);
  }
  // A value of the same size needs no room, but the path has been marked changed all the same.
  if (delta == 0) return;
  // A free atom in front of the changed item is never used: the search
  // starts behind it and moves outwards level by level.
  if (node->m_pNext != nullptr) delta = PropagateSizeChange(node->m_pNext, delta, m_pRoot);
  for (auto it = path.rbegin(); it != path.rend() && delta != 0; ++it) {
    if ((*it)->m_pNext != nullptr) delta = PropagateSizeChange((*it)->m_pNext, delta, m_pRoot);
  }
}

int COvMetaDataAccess::SetText(const char* code, LPCWSTR text) {
  if (text == nullptr || *text == 0) return 0;  // no item for an empty text
  CAACAtomList* node = nullptr;
  LONGLONG oldSize = 0;
  CAACDataAtomBase* item = BeginItem(code, node, oldSize);
  if (item == nullptr) return 0;
  item->GetData().SetTextValue(text);
  item->UpdateSize();
  ApplySizeChange(node, item->GetSize() - oldSize);
  return 1;
}

// An item with a four-byte number has size 8 + 20 = 28. With the eight-byte value it has 8 + 24 =
// 32, so 4 is passed on; setting the same item again passes on 0.
int COvMetaDataAccess::SetInt(const char* code, int value) {
  CAACAtomList* node = nullptr;
  LONGLONG oldSize = 0;
  CAACDataAtomBase* item = BeginItem(code, node, oldSize);
  if (item == nullptr) return 0;
  item->GetData().SetIntValue(value);
  item->UpdateSize();
  ApplySizeChange(node, item->GetSize() - oldSize);
  return 1;
}

int COvMetaDataAccess::SetImage(const BYTE* bytes, DWORD length, int kind) {
  if (bytes == nullptr || length == 0) return 0;
  CAACAtomList* node = nullptr;
  LONGLONG oldSize = 0;
  CAACDataAtomBase* item = BeginItem("covr", node, oldSize);
  if (item == nullptr) return 0;
  item->GetData().SetImageValue(bytes, length, kind);
  item->UpdateSize();
  ApplySizeChange(node, item->GetSize() - oldSize);
  return 1;
}

// The year is a text item, which is also how Deliver reads it. Sixteen characters hold any 32-bit
// number with sign and terminator.
int COvMetaDataAccess::SetYear(int year) {
  wchar_t text[16];
  std::swprintf(text, 16, L"%d", year);
  return SetText("\xA9" "day", text);
}

// ---- the record's storage -----------------------------------------------------

int CTagValuesStorage::Text(std::wstring& field, bool& present, LPCWSTR text) {
  m_bChanged = true;
  // A null text is stored as an empty one, and the field still counts as present.
  field = text != nullptr ? text : L"";
  present = true;
  return 1;
}

int CTagValuesStorage::SetYear(int year) {
  m_bChanged = true;
  m_Values.SetYear(WORD(year));
  return 1;
}

int CTagValuesStorage::SetGenreIndex(int index) {
  m_bChanged = true;
  // gnre counts from 1; 0 is taken as the first genre too.
  int number = index > 0 ? index - 1 : index;
  LPCWSTR name = GenreName(BYTE(number));
  // A number without a name removes a genre delivered earlier. 0xFFFF cannot be confused with the
  // numbers stored below, which fit in a byte.
  if (name == nullptr) {
    m_Values.hasGenre = false;
    m_Values.genre.clear();
    m_Values.genreNumber = 0xFFFF;
  } else {
    m_Values.SetGenre(name);
    // Set after SetGenre so that the number from the file stands, whatever that call does to it.
    // An index of 18 is stored as 17.
    m_Values.genreNumber = BYTE(number);
  }
  return 1;
}

int CTagValuesStorage::SetTrack(int track) {
  m_bChanged = true;
  m_Values.SetTrack(SHORT(track));
  return 1;
}

int CTagValuesStorage::SetTempo(int tempo) {
  m_bChanged = true;
  m_Values.tempo = float(tempo);
  m_Values.hasTempo = true;
  return 1;
}

int CTagValuesStorage::SetRating(int value) {
  m_bChanged = true;
  m_Values.ratingRaw = BYTE(value);
  m_Values.hasRating = true;
  return 1;
}

int CTagValuesStorage::Cover(const BYTE* bytes, DWORD length, int format, const char* mime) {
  m_bChanged = true;
  // The changed flag is already set, so even an empty cover counts as a delivered item.
  if (bytes == nullptr || length == 0) return 0;
  m_Values.picture.assign(bytes, bytes + length);
  m_Values.pictureFormat = format;
  m_Values.pictureMime = mime;
  // A picture that came from the file is not an edit. FillFromRecord writes only changed pictures,
  // so this keeps it from being written back.
  m_Values.pictureChanged = false;
  return 1;
}

// ---- entry points -------------------------------------------------------------

void FillFromRecord(IAACMetaDataStorage* storage, const CTagValues& values) {
  if (storage == nullptr) return;
  if (values.hasAlbum) storage->SetAlbum(values.album.c_str());
  if (values.hasArtist) storage->SetArtist(values.artist.c_str());
  if (values.hasComment) storage->SetComment(values.comment.c_str());
  if (values.hasTitle) storage->SetTitle(values.title.c_str());
  if (values.hasGenre) storage->SetGenre(values.genre.c_str());
  if (values.hasTempo) storage->SetTempo(int(values.tempo));
  // The cast undoes a sign: 40000 narrowed to SHORT is -25536, and WORD makes it 40000 again.
  if (values.hasTrack) storage->SetTrack(WORD(values.track));
  if (values.HasCompleteDate()) storage->SetYear(values.year);
  if (values.pictureChanged && !values.picture.empty()) {
    // These are the numbers that Cover stores, 4 for JPEG and 6 for PNG. A picture of any other
    // format is not written.
    if (values.pictureFormat == 4) storage->StoreJpegCover(values.picture.data(), DWORD(values.picture.size()));
    if (values.pictureFormat == 6) storage->StorePngCover(values.picture.data(), DWORD(values.picture.size()));
  }
  ++g_crmID3_AAC_Metadata_Write;
}

namespace {
// The dot must lie behind the last slash, or it belongs to a folder: "C:\my.mp4\song" has no
// extension. The loop moves on to that last slash, accepting both kinds.
bool IsAacPath(LPCWSTR path) {
  if (path == nullptr) return false;
  const wchar_t* dot = std::wcsrchr(path, L'.');
  const wchar_t* slash = std::wcspbrk(path, L"\\/");
  while (slash != nullptr && std::wcspbrk(slash + 1, L"\\/") != nullptr) slash = std::wcspbrk(slash + 1, L"\\/");
  if (dot == nullptr || (slash != nullptr && dot < slash)) return false;
  std::wstring ext(dot);
  for (auto& c : ext) c = wchar_t(std::towlower(c));
  return ext == L".aac" || ext == L".mp4" || ext == L".m4a";
}
}  // namespace

// The result and the delivered flag are separate answers: a file can be read well and still hold
// no known item.
bool ReadAacTags(LPCWSTR path, CTagValues& values, bool* delivered) {
  if (delivered != nullptr) *delivered = false;
  if (path == nullptr) return false;
  CAACMetaDataFile* file = new CAACMetaDataFile;
  file->AddRef();
  bool ok = false;
  if (file->Open(path, CAACMetaDataFile::eModeRead)) {
    // Lives on the stack, and its AddRef and Release do nothing, so no pointer to it may be kept
    // beyond this block.
    CTagValuesStorage storage(values);
    CAACMetaDataReader reader;
    ok = reader.ReadAll(file, &storage);
    LONGLONG length = 0;
    if (ok && reader.GetPlayLength(length)) {
      values.hasLength = true;
      values.length = length;
    }
    if (delivered != nullptr) *delivered = storage.IsChanged();
    if (storage.IsChanged())
      ++g_crmID3_AAC_Metadata_Available_Yes;
    else
      ++g_crmID3_AAC_Metadata_Available_No;
  }
  file->Release();
  return ok;
}

// The loop runs once; it lets every break reach the shared Close and Release at the end. The
// access object is not covered by that, so each exit after writer.Open releases it itself.
bool WriteAacTags(LPCWSTR path, const CTagValues& values) {
  if (!IsAacPath(path)) return false;
  const std::wstring target = path;
  CAACMetaDataFile* file = new CAACMetaDataFile;
  file->AddRef();
  bool result = false;
  do {
    if (!file->Open(target, CAACMetaDataFile::eModeUpdate)) break;
    CAACMetaDataWriter writer;
    COvMetaDataAccess* access = nullptr;
    if (!writer.Open(file, &access)) break;
    FillFromRecord(access, values);
    // Asked only after the fill, because the tree is prepared by the first setter that stores a
    // value.
    if (!access->IsUsable() || !writer.IsSafeToWrite()) {
      access->Release();
      break;
    }
    if (access->CanWriteInPlace()) {
      // The free space absorbs the change: the patch goes into a copy,
      // which then replaces the original, so an interrupted write never
      // leaves a damaged file.
      file->Close();
      std::wstring temp;
      if (!media_detail::CopyToSiblingTemp(target, temp)) {
        access->Release();
        break;
      }
      CAACMetaDataFile* copy = new CAACMetaDataFile;
      copy->AddRef();
      // Flush is part of the condition, so a write error that shows up late also keeps the copy
      // from replacing the original.
      bool patched = copy->Open(temp, CAACMetaDataFile::eModeUpdate) && writer.WriteInPlace(copy, access) &&
                     copy->Flush();
      // Closed before the copy is deleted or moved into place, as Windows can refuse both while a
      // handle is open.
      copy->Close();
      copy->Release();
      access->Release();
      if (!patched) {
        DeleteFileW(temp.c_str());
        break;
      }
      result = media_detail::ReplaceWithTemp(temp, target);
      break;
    }
    std::wstring temp;
    if (!media_detail::MakeSiblingTempPath(target, temp)) {
      access->Release();
      break;
    }
    CAACMetaDataFile* copy = new CAACMetaDataFile;
    copy->AddRef();
    // WriteCopy also takes the original, which therefore stays open until the copy is done and is
    // closed before the replacement.
    bool copied = copy->Open(temp, CAACMetaDataFile::eModeCreate) && writer.WriteCopy(copy, file, access) && copy->Flush();
    copy->Close();
    copy->Release();
    access->Release();
    file->Close();
    if (!copied) {
      DeleteFileW(temp.c_str());
      break;
    }
    result = media_detail::ReplaceWithTemp(temp, target);
  } while (false);
  // Some paths have closed the file already, so Close must accept a second call.
  file->Close();
  file->Release();
  return result;
}
