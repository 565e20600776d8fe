/*
 * Gives list items their texts, sort keys, tooltips and update steps from the media record an item
 * may hold. GetColumnText turns record fields into display text and GetSortKey into keys meant for
 * comparison as text; both end in CopyOut, which sets the buffer rules. Derived items answer a few
 * kinds themselves and pass the rest down to their base. File items also carry an update state:
 * ScheduleUpdate moves it forward, RunUpdate fills a record, and OnUpdateDone takes over the
 * record of a result item. Records are reference counted and change hands through SetFileInfo.
 */
#include "appgui/MVJorvoItem.h"

#include <iterator>
#include <cwchar>
#include <mutex>

#include "appgui/ListColumnTable.h"
#include "config/SettingsPlayer.h"
#include "foundation/OvNetItem.h"
#include "media/FileInfo.h"
#include "media/FileInfoLibrary.h"
#include "media/WriteContentInfo.h"
#include "media/detail/OrvelFM.h"
#include "platform/crt/Strings.h"
#include "platform/shell/ShellFolder.h"
#include "platform/shlwapi/Shlwapi.h"
#include "platform/win32/resources/StringTable.h"

using OvOSAL::OvString;

namespace {

enum : UINT {
  eStrVbr = 64759,
  eStrHiddenFiles = 64020,
  eStrPictureTip = 59715,
  eStrAudioTip = 64113,
  eStrAudioTipShort = 64717,
  eStrAlbumFiles = 62519,
};

// The placeholders of each text must keep the number, order and types of the arguments that the
// Printf calls below pass for it.
const sonvera::win32::StringResource kItemStrings[] = {
    {eStrVbr, L"(VBR)"},
    {eStrHiddenFiles, L"%i ausgeblendete Datei(en) oder Ordner"},
    {eStrPictureTip, L"Erstellt am: %s\nGr\u00f6\u00dfe: %s\nAufl\u00f6sung: %i x %i"},
    {eStrAudioTip, L"%s\nErstellt am: %s\nGr\u00f6\u00dfe: %s\nL\u00e4nge: %s"},
    {eStrAudioTipShort, L"%s\nL\u00e4nge: %s"},
    {eStrAlbumFiles, L" %i Dateien"},
};

OvString LoadItemString(UINT id) {
  // Registration has to come before the first LoadStringW. The flag makes it happen once, and
  // other threads that arrive meanwhile wait for it.
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kItemStrings), std::size(kItemStrings));
  });
  OvString text;
  text.LoadStringW(id);
  return text;
}

// The string resources are Windows formats: "%s" is the wide text there.
OvString WideFormat(const OvString& format) {
  OvString out;
  const wchar_t* p = format;
  while (*p != 0) {
    // Standard vswprintf reads "%s" as narrow text and "%ls" as wide, so "%s: %s" becomes "%ls:
    // %ls".
    if (p[0] == L'%' && p[1] == L's') {
      out += L"%ls";
      p += 2;
      continue;
    }
    // The pair is copied as a whole; taken singly, the second percent sign of "%%s" would be read
    // as the start of a "%s".
    if (p[0] == L'%' && p[1] == L'%') {
      out += L"%%";
      p += 2;
      continue;
    }
    wchar_t c[2] = {*p, 0};
    out += c;
    ++p;
  }
  return out;
}

OvString Printf(const wchar_t* format, ...) {
  wchar_t buffer[1024];
  va_list args;
  va_start(args, format);
  const int n = vswprintf(buffer, 1024, format, args);
  va_end(args);
  // A negative result means that the text did not fit or could not be converted. The forced
  // terminator keeps the string built below within 1023 characters.
  if (n < 0) buffer[1023] = 0;
  return OvString(buffer);
}

OvString DefaultDuration(ULONGLONG ms) {
  // The fraction of a second is cut, not rounded: 65999 ms gives "1:05". From one hour on the
  // minutes get two digits: 3725000 ms gives "1:02:05".
  const ULONGLONG seconds = ms / 1000;
  const unsigned h = static_cast<unsigned>(seconds / 3600), m = static_cast<unsigned>(seconds / 60 % 60),
                 s = static_cast<unsigned>(seconds % 60);
  return h > 0 ? Printf(L"%u:%02u:%02u", h, m, s) : Printf(L"%u:%02u", m, s);
}

OvString FormatDurationMs(ULONGLONG ms) {
  auto& formatters = CMVJorvoItem::Formatters();
  return formatters.duration ? formatters.duration(ms) : DefaultDuration(ms);
}

OvString SystemTimeText(const SYSTEMTIME& time, int style) {
  OvString out;
  // A failed call may have left something in the text, so it is emptied and the column stays
  // blank.
  if (!CFileInfo::FormatSystemTime(time, out, style)) out.Empty();
  return out;
}

OvString LocalFileTimeText(const FILETIME& time, int style) {
  FILETIME local;
  SYSTEMTIME st;
  // File times are kept in UTC and shown in local time. One that cannot be converted gives an
  // empty text.
  if (!FileTimeToLocalFileTime(&time, &local) || !FileTimeToSystemTime(&local, &st)) return OvString();
  return SystemTimeText(st, style);
}

OvString ByteSizeText(ULONGLONG size) {
  wchar_t buffer[64] = {};
  StrFormatByteSizeW(static_cast<LONGLONG>(size), buffer, 64);
  return OvString(buffer);
}

bool g_playlistItemIcons = true;

}  // namespace

CMVJorvoItem::TextFormatters& CMVJorvoItem::Formatters() {
  // One set for the whole program, made on first use, so code running during static initialisation
  // can already fill it. Callers assign through the returned reference.
  static TextFormatters formatters;
  return formatters;
}

std::function<void(const wchar_t*)>& CMVJorvoItem::FileChangeNotice() {
  static std::function<void(const wchar_t*)> notice;
  return notice;
}

std::function<SIZE()>& CMVJorvoItem::ListIconSize() {
  static std::function<SIZE()> size;
  return size;
}

void CMVJorvoItem::GetIconSize(SIZE* size) {
  if (size == nullptr) return;
  auto& query = ListIconSize();
  *size = query ? query() : SIZE{16, 16};
}

CMVJorvoItem::CMVJorvoItem() = default;

CMVJorvoItem::CMVJorvoItem(CFileInfo* record) {
  SetFileInfo(record);
  // During construction a virtual call does not reach a derived class, so derived constructors set
  // the text again in their own way.
  CMVJorvoItem::SetFileInfoText(record);
}

CMVJorvoItem::~CMVJorvoItem() { SetFileInfo(nullptr); }

bool CMVJorvoItem::IsHiddenFile() { return IsHidden(); }

LONG CMVJorvoItem::AddRef() { return ++m_nRefCount; }

LONG CMVJorvoItem::Release() {
  const LONG count = --m_nRefCount;
  if (count == 0) delete this;
  return count;
}

void CMVJorvoItem::SetFileInfo(CFileInfo* record) {
  if (record == m_pFileInfo) return;
  // The item takes a reference of its own and leaves the caller's alone. The old record is
  // released last, when m_pFileInfo already points to the new one.
  if (record != nullptr) record->AddRef();
  CFileInfo* previous = m_pFileInfo;
  m_pFileInfo = record;
  if (previous != nullptr) previous->Release();
}

void CMVJorvoItem::CopyFileRef(CMVJorvoItem* other) {
  // Shares the other item's record, so a change made through one item shows in both;
  // CopyRecordFrom clones instead. With nothing to share an empty record is set, so the item comes
  // out with a record in either case.
  CFileInfo* record = other != nullptr ? other->GetFileInfo() : nullptr;
  if (record != nullptr) {
    SetFileInfo(record);
    return;
  }
  auto* fresh = new CFileInfo();
  SetFileInfo(fresh);
}

void CMVJorvoItem::CopyRecordFrom(COV_OVTLCViewItem* item) {
  // An item of another class counts as one without a record and leads to an empty new one.
  auto* other = dynamic_cast<CMVJorvoItem*>(item);
  CFileInfo* source = other != nullptr ? other->m_pFileInfo : nullptr;
  SetFileInfo(source != nullptr ? source->Clone() : new CFileInfo());
}

// ---- record questions ----

int CMVJorvoItem::GetMediaClass() { return m_pFileInfo != nullptr ? m_pFileInfo->GetMediaClass() : 0; }

ULONGLONG CMVJorvoItem::GetFileSize() {
  // 0 stands for no record, a folder and an unknown size alike; it does not tell these from an
  // empty file.
  if (m_pFileInfo == nullptr || IsFolder() || !m_pFileInfo->HasFileSize()) return 0;
  return m_pFileInfo->GetFileSize();
}

bool CMVJorvoItem::GetFileId(int* out) {
  // On false the output is left untouched; a null output merely asks whether there is an id.
  if (!HasFileId()) return false;
  if (out != nullptr) *out = m_pFileInfo->GetFileID();
  return true;
}

bool CMVJorvoItem::HasFileId() { return m_pFileInfo != nullptr && m_pFileInfo->HasFileID(); }

bool CMVJorvoItem::IsAvailable() { return m_pFileInfo != nullptr && m_pFileInfo->Exists(); }

bool CMVJorvoItem::IsRatingExcluded() {
  return m_pFileInfo != nullptr && (m_pFileInfo->GetStateFlags() & MVItemRecordBits::kRatingExcluded) != 0;
}

bool CMVJorvoItem::IsTagWriteBlocked() {
  return m_pFileInfo != nullptr && (m_pFileInfo->GetStateFlags() & MVItemRecordBits::kTagWriteBlocked) != 0;
}

bool CMVJorvoItem::IsLocked() {
  return m_pFileInfo != nullptr && (m_pFileInfo->GetStateFlags() & MVItemRecordBits::kLocked) != 0;
}

bool CMVJorvoItem::IsOnRemovableDrive() { return m_pFileInfo != nullptr && m_pFileInfo->IsRemovableDrive(); }

bool CMVJorvoItem::IsParentEntry() { return m_pFileInfo != nullptr && m_pFileInfo->IsParentEntry(); }

bool CMVJorvoItem::IsFolder() { return m_pFileInfo != nullptr && m_pFileInfo->IsFolder(); }

bool CMVJorvoItem::IsDriveRoot() { return m_pFileInfo != nullptr && m_pFileInfo->IsDriveRoot(); }

bool CMVJorvoItem::IsDesktop() { return m_pFileInfo != nullptr && m_pFileInfo->IsDesktop(); }

bool CMVJorvoItem::IsOpenablePlaylist() {
  return m_pFileInfo != nullptr && m_pFileInfo->GetFileType() == CFileInfo::eTypePlaylist;
}

bool CMVJorvoItem::IsHidden() { return m_pFileInfo != nullptr && m_pFileInfo->IsHidden(); }

void CMVJorvoItem::Refresh(int) {
  // Only marks the record and reads nothing; the reading is left to GetFileInfo(FALSE).
  if (m_pFileInfo != nullptr) m_pFileInfo->SetUpToDate(false);
}

bool CMVJorvoItem::GetToolTipText(wchar_t*, int) { return false; }

CFileInfo* CMVJorvoItem::GetFileInfo(BOOL refresh) {
  CFileInfo* record = m_pFileInfo;
  // TRUE answers the record as it stands, without a check; FALSE is the call that may read the
  // file again.
  if (record == nullptr || refresh) return record;
  if (record->CheckUpToDate()) return record;
  const bool picture = record->GetMediaClass() == CFileInfo::eMediaPicture;
  // A picture's stream length is put aside and set again after the read, so the earlier value
  // wins. A length of 0 is not restored.
  const LONGLONG length = picture ? record->GetStreamLength() : 0;
  IFileInfoLibrary* library = GetFileInfoLibrary();
  // The flush must come before the read, while the record still holds its present values.
  if (library != nullptr && library->EnsureOpen()) library->FlushFileInfo(*record);
  // The path gets an object of its own, because the read fills the very record it comes from.
  const OvOSAL::OvPath path(record->GetPath());
  // Read again from the disk, with what the library keeps of the file.
  if (media_detail::COrvelFM::GetInstance().GetFileInfo(path, *record, 1, 0)) TakeLibraryParts(*record);
  if (length > 0) record->SetStreamLength(length);
  return record;
}

UINT CMVJorvoItem::GetDragCursorId(bool copy) {
  if (m_pFileInfo == nullptr) return 662;
  const UINT type = m_pFileInfo->GetFileType();
  // 662 is the answer for no record, a locked folder, the listed types and any type outside 2 to
  // 38. An unlocked type in that range without a case, such as 7, gives 1020 for a copy and 1006
  // otherwise.
  if (type == CFileInfo::eTypeFolder && IsLocked()) return 662;
  switch (type) {
    case 5: case 6: case 16: case 17: case 20: case 21: case 23: case 29: case 30: case 37:
      return copy ? 1019 : 1007;
    case 8:
      return copy ? 1023 : 1014;
    case 13: case 27: case 28:
      return copy ? 1022 : 1012;
    case 25:
      return copy ? 1021 : 1017;
    case 9: case 10: case 11: case 12: case 14: case 15: case 22: case 32: case 33: case 35:
      return 662;
    default:
      break;
  }
  if (type < 2 || type > 38) return 662;
  return copy ? 1020 : 1006;
}

// ---- texts ----

bool CMVJorvoItem::CopyOut(const wchar_t* text, wchar_t* buffer, int size) {
  // Without a buffer the answer tells whether there is a text at all.
  if (buffer == nullptr || size <= 0) return text != nullptr && text[0] != 0;
  // One place is kept for the terminator: "Album" into a buffer of 4 gives "Alb". A buffer of 1
  // ends up empty and answers false even for a text that exists.
  const size_t n = text != nullptr ? std::min<size_t>(wcslen(text), static_cast<size_t>(size - 1)) : 0;
  if (n > 0) wmemcpy(buffer, text, n);
  buffer[n] = 0;
  return n > 0;
}

OvString CMVJorvoItem::TagTitleText(CFileInfo* record) {
  OvString text;
  // The first text that is not empty wins: trimmed title, record name, then the file name from the
  // path. A title of blanks alone therefore counts as missing.
  if (record->HasTitle()) {
    text = record->GetTitle();
    text.Trim();
  }
  if (text.IsEmpty()) text = record->GetName();
  if (text.IsEmpty()) text = record->GetPath().GetFileNameAndExt();
  // For files the extension goes, so "Song.mp3" shows as "Song". Folders skip this step, since a
  // dot in a folder's name starts no extension.
  if (!record->IsFolder()) {
    const OvOSAL::OvPath name(text);
    text = name.GetFileName();
  }
  return text;
}

bool CMVJorvoItem::UsesTagTexts(CFileInfo* record, bool ownText) {
  // One yes is enough: the item's own text, the setting, a CD track, blocked tag writing or the
  // record's tag text bit.
  if (ownText || g_regSetup_ShowID3TagExplorer != 0) return true;
  if (record->GetFileType() == CFileInfo::eTypeCDTrack) return true;
  if ((record->GetStateFlags() & MVItemRecordBits::kTagWriteBlocked) != 0) return true;
  return (record->GetStatusFlags() & MVItemRecordBits::kTagText) != 0;
}

void CMVJorvoItem::SetFileInfoText(CFileInfo* record) {
  if (record == nullptr) return;
  SetText(TagTitleText(record));
}

UINT CMVJorvoItem::GetColumnFormat(int kind) { return CListColumnTable::Instance().GetDrawTextFormat(kind); }

bool CMVJorvoItem::GetColumnText(int kind, wchar_t* buffer, int size) {
  // Emptied first, so that a return without a record still leaves a terminated string. Kinds
  // without a case, such as the rating, end up empty and answer false.
  if (buffer != nullptr && size > 0) buffer[0] = 0;
  CFileInfo* r = m_pFileInfo;
  if (r == nullptr) return false;
  OvString text;
  const bool folder = r->IsFolder();
  switch (kind) {
    case eColArtist:
      if (r->HasArtist()) text = r->GetArtist();
      break;
    case eColName:
      // The title is taken untrimmed, and a name keeps its extension, unlike in TagTitleText.
      text = r->HasTitle() && !r->GetTitle().IsEmpty() ? r->GetTitle() : r->GetName();
      break;
    case eColPlayTime:
      if (!folder && r->HasStreamLength()) text = FormatDurationMs(static_cast<ULONGLONG>(r->GetPlayLengthMs()));
      break;
    case eColAlbum:
      if (r->HasAlbum()) text = r->GetAlbum();
      break;
    case eColYear:
      if (r->HasDate()) text = Printf(L"%i", static_cast<int>(r->GetYear()));
      break;
    case eColMediaCreation:
      // The record's date wins. Without one only a video falls back on its creation time here,
      // whereas GetSortKey falls back for every media class.
      if (r->HasDate()) {
        text = SystemTimeText(r->GetDate(), 3);
      } else if (r->GetMediaClass() == CFileInfo::eMediaVideo && r->HasCreated()) {
        SYSTEMTIME local;
        if (r->GetCreatedLocal(local)) text = SystemTimeText(local, 3);
      }
      break;
    case eColGenre:
      if (r->HasGenre()) text = r->GetGenre();
      break;
    case eColPath:
      text = r->GetPath().ToString();
      break;
    case eColComment:
      if (r->HasComment()) text = r->GetComment();
      break;
    case eColFileSize:
      // A buffer of 26 characters or fewer gets no size text. Asking with size 0 therefore answers
      // false even when the file size is known.
      if (r->HasFileSize() && size > 26) text = ByteSizeText(r->GetFileSize());
      break;
    case eColFileTime:
      text = LocalFileTimeText(r->GetModified(), 3);
      break;
    case eColType:
      if (!folder) {
        const OvOSAL::OvPath name(r->GetName());
        text = name.GetExt();
        // The extension comes with its dot, which is cut: ".mp3" shows as "mp3".
        if (!text.IsEmpty() && text[0] == L'.') text = text.Mid(1);
      }
      break;
    case eColVolumeName:
      text = r->GetVolumeName();
      break;
    case eColVolumeSerial:
      text = Printf(L"%u", static_cast<unsigned>(r->GetSerialNumber()));
      break;
    case eColFileSystem:
      text = r->GetFileSystemName();
      break;
    case eColBitrate:
      if (r->HasBitrate()) {
        // Whole thousands only: 192500 gives "192 kBit".
        const int kbit = static_cast<int>(r->GetBitrate() / 1000);
        // The mark is added only when the bitrate type has no available column of its own; a
        // variable 192000 then shows as "192 kBit(VBR)".
        if (r->HasBitrateType() && !CListColumnTable::Instance().IsAvailable(eColBitrateType) &&
            r->GetBitrateType() != 0)
          text = Printf(L"%d kBit%ls", kbit, static_cast<const wchar_t*>(LoadItemString(eStrVbr)));
        else
          text = Printf(L"%d kBit", kbit);
      }
      break;
    case eColSamples:
      if (r->HasStreamLength()) text = Printf(L"%d", static_cast<int>(r->GetStreamLengthSamples()));
      break;
    case eColBitrateType:
      if (r->HasBitrateType()) text = r->GetBitrateType() != 0 ? L"variable" : L"fix";
      break;
    case eColTempo:
      if (r->HasTempo()) text = Printf(L"%01.01f", static_cast<double>(r->GetTempo()));
      break;
    case eColResolution:
      if (r->HasDimensions())
        text = Printf(L"%i x %i", static_cast<int>(r->GetWidth()), static_cast<int>(r->GetHeight()));
      break;
    case eColCreationTime:
      if (r->HasCreated()) {
        SYSTEMTIME local;
        if (r->GetCreatedLocal(local)) text = SystemTimeText(local, 3);
      }
      break;
    case eColUsageCount:
      if (!folder) text = Printf(L"%u", static_cast<unsigned>(r->GetPlayCount()));
      break;
    case eColLoudness:
      // A stored 1.5 shows as "-13.00 db", since -10 - 2 * 1.5 is -13.
      if (r->HasLoudness()) text = Printf(L"%.2f db", -10.0 - 2.0 * r->GetLoudness());
      break;
    case eColInMarker:
      if (r->HasInMarker()) text = Printf(L"%lld", static_cast<long long>(r->GetInMarker()));
      break;
    case eColOutMarker:
      if (r->HasOutMarker()) text = Printf(L"%lld", static_cast<long long>(r->GetOutMarker()));
      break;
    case eColTrack:
      if (r->HasTrackNumber()) text = Printf(L"%u", static_cast<unsigned>(r->GetTrackNumber()));
      break;
    case eColStreamStart:
      if (r->HasStart()) text = Printf(L"%lld", static_cast<long long>(r->GetStart()));
      break;
    case eColStreamEnd:
      if (r->HasEnd()) text = Printf(L"%lld", static_cast<long long>(r->GetEnd()));
      break;
    case eColOwner:
      if (r->HasLibraryText()) text = static_cast<const wchar_t*>(r->GetLibraryText());
      break;
    case eColInsertionTime:
      // The time is read only when its flag says it is valid; otherwise the column stays blank.
      if (r->GetLibraryFlags() & CFileInfo::eLibInsertionTimeValid) text = SystemTimeText(r->GetInsertionTime(), 3);
      break;
    case eColLastUse:
      if (r->GetLibraryFlags() & CFileInfo::eLibLastUseTimeValid) text = SystemTimeText(r->GetLastUseTime(), 3);
      break;
    default:
      break;
  }
  return CopyOut(text, buffer, size);
}

bool CMVJorvoItem::GetSortKey(int kind, wchar_t* buffer, int size) {
  if (buffer != nullptr && size > 0) buffer[0] = 0;
  CFileInfo* r = m_pFileInfo;
  if (r == nullptr) return false;
  OvString key;
  switch (kind) {
    case eColPlayTime:
      // Several kinds answer false when the value is missing. Others, such as the creation time,
      // answer true with an empty key.
      if (!r->HasStreamLength()) return false;
      // Leading zeros make text order follow the number: 95000 becomes "00000000095000" and sorts
      // before 100000, which unpadded text would put first.
      key = Printf(L"%014lld", static_cast<long long>(r->GetPlayLength()));
      break;
    case eColMediaCreation:
      if (r->HasDate()) {
        // Keys use style 4 where the column text uses style 3.
        key = SystemTimeText(r->GetDate(), 4);
      } else if (r->HasCreated()) {
        SYSTEMTIME st;
        if (FileTimeToSystemTime(&r->GetCreated(), &st)) key = SystemTimeText(st, 4);
      }
      break;
    case eColFileSize:
      if (!r->HasFileSize()) return false;
      key = Printf(L"%014lld", static_cast<long long>(r->GetFileSize()));
      break;
    case eColFileTime:
      // The high half comes first because it decides the order. Each half gets ten digits, the
      // most a 32-bit value can need.
      key = Printf(L"%010u%010u", static_cast<unsigned>(r->GetModified().dwHighDateTime),
                   static_cast<unsigned>(r->GetModified().dwLowDateTime));
      break;
    case eColBitrate:
      if (!r->HasBitrate()) return false;
      // Padded with spaces, which come before digits in a comparison by character code.
      key = Printf(L"%10i", static_cast<int>(r->GetBitrate()));
      break;
    case eColTempo:
      if (!r->HasTempo()) return false;
      key = Printf(L"%05i", static_cast<int>(r->GetTempo()) * 10);
      break;
    case eColResolution:
      if (!r->HasDimensions()) return false;
      // Width decides before height: 1920 by 1080 gives "001920x001080".
      key = Printf(L"%06ix%06i", static_cast<int>(r->GetWidth()), static_cast<int>(r->GetHeight()));
      break;
    case eColCreationTime:
      if (r->HasCreated())
        key = Printf(L"%010u%010u", static_cast<unsigned>(r->GetCreated().dwHighDateTime),
                     static_cast<unsigned>(r->GetCreated().dwLowDateTime));
      break;
    case eColUsageCount:
      if (!r->IsFolder()) key = Printf(L"%06i", r->GetPlayCount());
      break;
    case eColLoudness:
      if (!r->HasLoudness()) return false;
      key = Printf(L"%09i", static_cast<int>(-10.0 - 2000.0 * r->GetLoudness()));
      break;
    case eColTrack:
      if (!r->HasTrackNumber()) return false;
      key = Printf(L"%03u", static_cast<unsigned>(r->GetTrackNumber()));
      break;
    case eColRating:
      // "256" lies above what a rating byte can hold, so excluded records get a key of their own
      // past the rated ones. A record without a valid rating shares "000" with a rating byte of 0.
      if (IsRatingExcluded())
        key = L"256";
      else if (r->GetRating().IsValid())
        key = Printf(L"%03d", static_cast<int>(r->GetRating().GetRatingByte()));
      else
        key = L"000";
      break;
    case eColInsertionTime:
      if (r->GetLibraryFlags() & CFileInfo::eLibInsertionTimeValid) key = SystemTimeText(r->GetInsertionTime(), 4);
      break;
    case eColLastUse:
      if (r->GetLibraryFlags() & CFileInfo::eLibLastUseTimeValid) key = SystemTimeText(r->GetLastUseTime(), 4);
      break;
    // The key stays empty and the answer is true, so this kind gives no order among items.
    case eColSearch:
      break;
    default: {
      // The column text is the key.
      wchar_t text[512];
      // The result is ignored: an empty text makes an empty key and still answers true. Only the
      // first 511 characters count for the order.
      GetColumnText(kind, text, 512);
      key = text;
      break;
    }
  }
  CopyOut(key, buffer, size);
  return true;
}

// ---- desktop items ----

const wchar_t* CMVDesktopItem::GetRelativeName(const wchar_t* path) {
  // The answer points into the caller's own path and is valid no longer than that. For the folder
  // "C:\Music" the path "c:\music\Rock\a.mp3" gives "Rock\a.mp3".
  if (path == nullptr || m_pFileInfo == nullptr || !IsFolder()) return nullptr;
  OvString folder = m_pFileInfo->GetPath().GetRootAndDir();
  if (folder.IsEmpty()) return nullptr;
  // With the separator added, "C:\Music" does not match "C:\Musical\a.mp3".
  if (folder[folder.GetLength() - 1] != L'\\') folder += L"\\";
  const size_t n = static_cast<size_t>(folder.GetLength());
  // A path no longer than the folder, the folder itself included, has no relative name.
  if (wcslen(path) <= n || _wcsnicmp(path, folder, n) != 0) return nullptr;
  return path + n;
}

// ---- file items ----

CMVFileItem::CMVFileItem(CFileInfo* record) : CMVDesktopItem(record) { CMVFileItem::SetFileInfoText(record); }

CMVFileItem::~CMVFileItem() { delete[] m_pInfoText; }

void CMVFileItem::SetInfoText(const wchar_t* text) {
  // The old text is freed before the new one is read, so the argument must not point into the
  // item's own info text. Null just clears it.
  delete[] m_pInfoText;
  m_pInfoText = nullptr;
  if (text == nullptr) return;
  const size_t n = wcslen(text);
  m_pInfoText = new wchar_t[n + 1];
  wmemcpy(m_pInfoText, text, n + 1);
}

void CMVFileItem::SetFileInfoText(CFileInfo* record) {
  if (record == nullptr) return;
  // A drive root keeps its name even when tag texts are switched on.
  if (record->IsDriveRoot()) {
    SetText(record->GetName());
    return;
  }
  if (UsesTagTexts(record, m_ownText)) {
    CMVJorvoItem::SetFileInfoText(record);
    return;
  }
  SetText(record->GetName());
}

bool CMVFileItem::GetToolTipText(wchar_t* buffer, int size) {
  // FALSE lets an outdated record be read again first. Both buffers below are longer than the 26
  // characters the size column asks for.
  CFileInfo* r = GetFileInfo(FALSE);
  if (r == nullptr || buffer == nullptr || size <= 0) return false;
  OvString text;
  const int media = r->GetMediaClass();
  if (media == CFileInfo::eMediaPicture) {
    wchar_t created[128], bytes[64];
    GetColumnText(eColCreationTime, created, 128);
    GetColumnText(eColFileSize, bytes, 64);
    text = Printf(WideFormat(LoadItemString(eStrPictureTip)), created, bytes, static_cast<int>(r->GetWidth()),
                  static_cast<int>(r->GetHeight()));
  } else if (media == CFileInfo::eMediaAudio) {
    const OvString length = FormatDurationMs(static_cast<ULONGLONG>(r->GetPlayLengthMs()));
    // The long text needs both size and creation time; when either is missing the tip falls back
    // to name and length.
    if (r->HasFileSize() && r->HasCreated()) {
      wchar_t created[128], bytes[64];
      GetColumnText(eColCreationTime, created, 128);
      GetColumnText(eColFileSize, bytes, 64);
      text = Printf(WideFormat(LoadItemString(eStrAudioTip)), static_cast<const wchar_t*>(r->GetName()), created,
                    bytes, static_cast<const wchar_t*>(length));
    } else {
      text = Printf(WideFormat(LoadItemString(eStrAudioTipShort)), static_cast<const wchar_t*>(r->GetName()),
                    static_cast<const wchar_t*>(length));
    }
  } else {
    return false;
  }
  return CopyOut(text, buffer, size);
}

void CMVFileItem::UpdateInfoText() {
  CFileInfo* r = m_pFileInfo;
  if (r == nullptr) return;
  // Only pictures get a new info text; for other classes the present one stays.
  if (r->GetMediaClass() == CFileInfo::eMediaPicture) {
    const SYSTEMTIME& d = r->GetDate();
    // 5 March 2004 at 1920 by 1080 gives "05.03.2004,  1920x1080" and the line end.
    const OvString text = Printf(L"%02i.%02i.%04i,  %02ix%02i\n\r", d.wDay, d.wMonth, d.wYear,
                                 static_cast<int>(r->GetWidth()), static_cast<int>(r->GetHeight()));
    SetInfoText(text);
  }
}

void CMVFileItem::Refresh(int flag) {
  CMVJorvoItem::Refresh(flag);
  // With tag texts switched on, a text already shown is kept, and only an empty one is set anew.
  if (m_pFileInfo != nullptr && (g_regSetup_ShowID3TagExplorer == 0 || m_text.IsEmpty()))
    SetFileInfoText(m_pFileInfo);
  // Only a finished item goes back to idle, where ScheduleUpdate can take it up again; one waiting
  // or scheduled keeps its place.
  if (m_updateState == eDone) m_updateState = eIdle;
}

int CMVFileItem::ScheduleUpdate(IMVItemUpdateScheduler* scheduler) {
  if (m_pFileInfo == nullptr || IsLocked()) return 0;
  switch (m_updateState) {
    case eIdle:
    case eDeferred:
      // The first call only moves the item to waiting, so it can be scheduled at the second call
      // at the earliest.
      m_updateState = eWaiting;
      return 0;
    case eWaiting:
    case eWaiting2: {
      if (scheduler == nullptr) return 0;
      const bool slow =
          m_pFileInfo->GetMediaClass() == CFileInfo::eMediaVideo || m_pFileInfo->IsRawPicture();
      // Videos and raw pictures belong to pass 0, the rest to pass 1, and an item waits until the
      // scheduler is in its pass. The delay is 900 in pass 0 and 1000 in pass 1, less 50 for a
      // folder.
      const int pass = slow ? 0 : 1;
      if (pass != scheduler->GetCurrentPass()) return 0;
      // Set before the call, because OnUpdateDone ignores a result in any other state. A refusal
      // puts the item back to idle, so it starts over.
      m_updateState = eScheduled;
      const int delay = (pass + 9) * 100 - (IsFolder() ? 50 : 0);
      const bool scheduled = scheduler->ScheduleItemUpdate(this, 0x1000, delay);
      if (!scheduled) m_updateState = eIdle;
      return scheduled ? 1 : 0;
    }
    default:
      return 0;
  }
}

int CMVFileItem::RunUpdate(DWORD flags, int) {
  if ((flags & 0x1000) == 0 || m_pFileInfo == nullptr) return 0;
  // An up-to-date record is not read again. The answer is 1 even after a failed read, with an info
  // text made from what the record holds.
  if (!m_pFileInfo->CheckUpToDate()) {
    const OvOSAL::OvPath path(m_pFileInfo->GetPath());
    if (media_detail::COrvelFM::GetInstance().GetFileInfo(path, *m_pFileInfo, 1, 0)) TakeLibraryParts(*m_pFileInfo);
  }
  UpdateInfoText();
  return 1;
}

void CMVFileItem::OnUpdateDone(DWORD flags, CMVJorvoItem* result) {
  // A result is taken only by an item that is scheduled; a late or repeated one changes nothing.
  if (m_updateState != eScheduled) return;
  if (flags & 0x1000) {
    auto* file = dynamic_cast<CMVFileItem*>(result);
    if (file == nullptr) return;
    CFileInfo* record = file->m_pFileInfo;
    if (record != nullptr) {
      // With two different records the stored play counts are added: 3 and 2 give 5. When both
      // items share one record this is skipped, as it would double the count.
      if (m_pFileInfo != nullptr && m_pFileInfo != record)
        record->SetPlayCount(record->GetStoredPlayCount() + m_pFileInfo->GetStoredPlayCount());
      // The result item gives the record up before this item takes it; the extra reference keeps
      // it alive in between.
      record->AddRef();
      file->SetFileInfo(nullptr);
      SetFileInfo(record);
      record->Release();
      SetFileInfoText(m_pFileInfo);
    }
    m_effects = file->m_effects;
    // A text brought by the result item overrides the one just made from the record. It is then
    // emptied there, so that it does not pass to a later result.
    if (!file->m_text.IsEmpty()) SetText(file->m_text);
    file->SetText(L"");
    m_updateState = eDone;
    return;
  }
  // The first matching bit decides: 0x6000 gives eDeferred because 0x2000 is tested before 0x4000.
  // With none of the bits the item stays scheduled.
  if (flags & 0x8000)
    m_updateState = eDone;
  else if (flags & 0x2000)
    m_updateState = eDeferred;
  else if (flags & 0x4000)
    m_updateState = eWaiting;
}

bool CMVRegionItem::GetTextColor(COLORREF* color) {
  if (m_pFileInfo == nullptr || (m_pFileInfo->GetStateFlags() & MVItemRecordBits::kInactive) == 0) return false;
  // A light grey, with red, green and blue at 200 each.
  if (color != nullptr) *color = 0xC8C8C8;
  return true;
}

// ---- playlist items ----

CMVPlaylistItem::CMVPlaylistItem(CFileInfo* record, int position)
    : CMVFileItem(record != nullptr ? new CFileInfo(record) : nullptr), m_position(position) {
  // User data 1 marks an item made without a record.
  SetUserData(record == nullptr ? 1 : 0);
  // The base holds a new record built from the caller's, so the text is taken from m_pFileInfo.
  CMVPlaylistItem::SetFileInfoText(m_pFileInfo);
}

void CMVPlaylistItem::SetPlaylistItemIcons(bool on) { g_playlistItemIcons = on; }
bool CMVPlaylistItem::GetPlaylistItemIcons() { return g_playlistItemIcons; }

void CMVPlaylistItem::SetFileInfoText(CFileInfo* record) {
  if (record == nullptr) return;
  if (!UsesTagTexts(record, m_ownText)) {
    SetText(record->GetName());
    return;
  }
  OvString text;
  if (record->HasTitle()) text = record->GetTitle();
  if (text.IsEmpty()) text = record->GetName();
  if (text.IsEmpty()) text = record->GetPath().GetFileNameAndExt();
  // The artist follows the title, as in "Title - Artist"; group headings put the artist first.
  if (record->HasArtist() && !record->GetArtist().IsEmpty()) {
    text += L" - ";
    text += record->GetArtist();
  }
  SetText(text);
}

bool CMVPlaylistItem::GetColumnText(int kind, wchar_t* buffer, int size) {
  // Shown from 1 but sorted from 0: entry index 4 shows "5" and has the key "004".
  if (kind == eColNumber) return CopyOut(Printf(L"%u", m_entryIndex + 1), buffer, size);
  return CMVFileItem::GetColumnText(kind, buffer, size);
}

bool CMVPlaylistItem::GetSortKey(int kind, wchar_t* buffer, int size) {
  if (kind == eColNumber) {
    CopyOut(Printf(L"%03u", m_entryIndex), buffer, size);
    return true;
  }
  return CMVFileItem::GetSortKey(kind, buffer, size);
}

// Makes a group heading. It has no record, and a null m_pFileInfo is how the methods below tell a
// heading from an entry.
CMVPLBTreeItem::CMVPLBTreeItem(const wchar_t* artist, const wchar_t* album) : CMVPlaylistItem(nullptr, 0) {
  SetGroup(artist, album);
}

CMVPLBTreeItem::CMVPLBTreeItem(CFileInfo* record, int position) : CMVPlaylistItem(record, position) {}

OvString CMVPLBTreeItem::GroupText() const {
  OvString text = m_artist;
  // Without an artist the heading is the album alone, with no leading dash.
  if (!m_artist.IsEmpty()) text += L" - ";
  text += m_album;
  return text;
}

void CMVPLBTreeItem::SetGroup(const wchar_t* artist, const wchar_t* album) {
  m_artist = artist != nullptr ? artist : L"";
  m_album = album != nullptr ? album : L"";
  SetText(GroupText());
}

bool CMVPLBTreeItem::DropArtistIfDifferent(const wchar_t* artist) {
  // A null artist counts as empty and so differs from any artist in the heading. True tells that
  // the heading's text has changed.
  if (m_artist.IsEmpty() || m_artist.CompareNoCase(artist != nullptr ? artist : L"") == 0) return false;
  // The copy is needed because SetGroup writes m_album while reading its argument.
  const OvString album = m_album;
  SetGroup(L"", album);
  return true;
}

bool CMVPLBTreeItem::MatchesAlbum(CFileInfo* record, const wchar_t* fallback) {
  // Only headings match. The fallback stands in for a record without an album, and with no
  // fallback either, such a record matches a heading whose album is empty.
  if (m_pFileInfo != nullptr || record == nullptr) return false;
  const wchar_t* album = record->HasAlbum() && !record->GetAlbum().IsEmpty()
                             ? static_cast<const wchar_t*>(record->GetAlbum())
                             : (fallback != nullptr ? fallback : L"");
  return m_album.CompareNoCase(album) == 0;
}

int CMVPLBTreeItem::CompareGroup(CMVPLBTreeItem* other) {
  if (other == nullptr) return 1;
  // Compares the whole heading text without regard to case, so the artist decides before the
  // album.
  return _wcsicmp(GroupText(), other->GroupText());
}

bool CMVPLBTreeItem::GetColumnText(int kind, wchar_t* buffer, int size) {
  // A heading answers artist and album itself. Other kinds go on to the base, which without a
  // record still gives the entry number and leaves the rest empty.
  if (m_pFileInfo == nullptr) {
    if (buffer != nullptr && size > 0) buffer[0] = 0;
    if (kind == eColArtist) return CopyOut(m_artist, buffer, size);
    if (kind == eColAlbum) return CopyOut(m_album, buffer, size);
  }
  return CMVPlaylistItem::GetColumnText(kind, buffer, size);
}

bool CMVPLBTreeItem::GetToolTipText(wchar_t* buffer, int size) {
  // A heading shows its album and an entry its full path, in place of the details a file item
  // shows.
  if (m_pFileInfo == nullptr) return CopyOut(m_album, buffer, size);
  return CopyOut(m_pFileInfo->GetPath().ToString(), buffer, size);
}

// ---- the folder of hidden files ----

bool CMVHiddenFilesFolder::Less::operator()(CFileInfo* a, CFileInfo* b) const {
  // The serial number keeps files with the same path on two volumes apart. Path and serial number
  // of a record must not change while it is in the set, or the set's order breaks.
  const int byPath = _wcsicmp(a->GetPath().ToString(), b->GetPath().ToString());
  if (byPath != 0) return byPath < 0;
  return a->GetSerialNumber() < b->GetSerialNumber();
}

CMVHiddenFilesFolder::CMVHiddenFilesFolder() = default;

CMVHiddenFilesFolder::~CMVHiddenFilesFolder() {
  for (CFileInfo* record : m_hidden) record->Release();
}

void CMVHiddenFilesFolder::UpdateText() {
  SetText(Printf(WideFormat(LoadItemString(eStrHiddenFiles)), static_cast<int>(m_hidden.size())));
}

void CMVHiddenFilesFolder::AddHiddenFile(CFileInfo* record) {
  if (record == nullptr) return;
  // Only a record that was really inserted gets a reference, so releasing once per entry balances
  // the count even after a repeated add.
  if (m_hidden.insert(record).second) record->AddRef();
  UpdateText();
}

void CMVHiddenFilesFolder::MarkMissing() {
  CMVDesktopItem::MarkMissing();
  // The set holds bare pointers and clear() releases nothing, so the references are dropped first.
  for (CFileInfo* record : m_hidden) record->Release();
  m_hidden.clear();
}

void CMVHiddenFilesFolder::UnhideAll() {
  IFileInfoLibrary* library = GetFileInfoLibrary();
  // Without an open library nothing is changed, and the files stay hidden.
  if (library == nullptr || !library->EnsureOpen()) return;
  CWriteContentInfo writer(m_hidden.size() > 1, true);
  auto notice = [](CFileInfo* record) {
    if (auto& changed = FileChangeNotice()) changed(record->GetPath().ToString());
  };
  for (CFileInfo* record : m_hidden) {
    // A folder is only announced; its own hidden state is left as it is.
    if (record->IsFolder()) {
      notice(record);
      continue;
    }
    record->SetHidden(false);
    // A record with blocked tag writing loses its inactive mark and goes through the writer
    // instead of the library flush, and no notice is sent from here.
    if (record->GetStateFlags() & MVItemRecordBits::kTagWriteBlocked) {
      record->SetStateFlags(static_cast<BYTE>(record->GetStateFlags() & ~MVItemRecordBits::kInactive));
      writer.WriteTags(record, true, true, false);
      continue;
    }
    library->FlushFileInfo(*record);
    notice(record);
  }
}

// ---- network items ----

CUNCShareListboxItem::CUNCShareListboxItem(CFileInfo* record) : CMVFileItem(record) {
  CUNCShareListboxItem::SetFileInfoText(record);
}

void CUNCShareListboxItem::SetFileInfoText(CFileInfo* record) {
  if (record != nullptr) SetText(record->GetPath().ToString());
}

bool CUNCShareListboxItem::GetColumnText(int kind, wchar_t* buffer, int size) {
  // The name column shows the full path here instead of the title or name.
  if (kind == eColName) {
    if (buffer != nullptr && size > 0) buffer[0] = 0;
    return m_pFileInfo != nullptr && CopyOut(m_pFileInfo->GetPath().ToString(), buffer, size);
  }
  return CMVFileItem::GetColumnText(kind, buffer, size);
}

CNetworkListboxItem::CNetworkListboxItem(OvOSAL::Net::OvNetItem* entry) : m_pEntry(entry) {
  if (m_pEntry != nullptr) m_pEntry->AddRef();
  SetNetworkText(L"network");
}

CNetworkListboxItem::~CNetworkListboxItem() {
  if (m_pEntry != nullptr) m_pEntry->Release();
}

void CNetworkListboxItem::SetNetworkText(const wchar_t* text) {
  // The entry's remote name wins; the given text serves only an item without an entry.
  if (m_pEntry != nullptr)
    SetText(m_pEntry->GetRemoteName());
  else
    SetText(text);
}

int CNetworkListboxItem::GetStockIconIndex() const {
  using namespace OvOSAL::Net;
  // The class of the entry picks the icon. A null entry fails every cast and gets -1, like a class
  // not listed.
  if (dynamic_cast<OvNetworkNet*>(m_pEntry) != nullptr) return 63;
  if (dynamic_cast<OvNetDomain*>(m_pEntry) != nullptr) return 64;
  if (dynamic_cast<OvNetServer*>(m_pEntry) != nullptr) return 65;
  if (dynamic_cast<OvNetShare*>(m_pEntry) != nullptr) return 26;
  return -1;
}

// ---- shell items ----

CMVShellItem::CMVShellItem(IShellFolder* folder, _ITEMIDLIST** idList) : CMVFileItem(nullptr), m_pFolder(folder) {
  if (m_pFolder != nullptr) m_pFolder->AddRef();
  // The id list changes owner: the caller's pointer is set to null, and the destructor frees the
  // list.
  if (idList != nullptr) {
    m_pIdList = *idList;
    *idList = nullptr;
  }
  if (m_pFolder == nullptr || m_pIdList == nullptr) return;
  // Must come before MakeRecord, which takes the path from this name.
  m_parsingName = DisplayName(SHGDN_FORPARSING);
  MakeRecord();
  // Virtual entries too are named by their folder.
  CMVShellItem::SetFileInfoText(m_pFileInfo);
}

void CMVShellItem::MakeRecord() {
  // On the way in this says which attributes are asked for; on the way out it tells which the
  // entry has. An entry outside the file system gets no record.
  SFGAOF attributes = SFGAO_FILESYSTEM | SFGAO_FOLDER;
  PCUITEMID_CHILD ids[1] = {m_pIdList};
  if (m_parsingName.IsEmpty() || FAILED(m_pFolder->GetAttributesOf(1, ids, &attributes)) ||
      (attributes & SFGAO_FILESYSTEM) == 0)
    return;
  const bool folderEntry = (attributes & SFGAO_FOLDER) != 0;
  OvString path = m_parsingName;
  // A folder's path ends in a separator from here on: "D:\Music" becomes "D:\Music\".
  if (folderEntry) OvOSAL::OvPath::VerifyTrailingPathSeparator(path);
  auto* record = new CFileInfo();
  auto& manager = media_detail::COrvelFM::GetInstance();
  const int drive = media_detail::COrvelFM::GetDriveNumberOfPath(path);
  bool filled = false;
  if (media_detail::COrvelFM::GetDriveTypeOfNumber(drive) == 3)  // a fixed drive
    filled = manager.GetFileInfo(OvOSAL::OvPath(path), *record, 1, 0);
  // Reached for drives of another type and after a failed read: type, path and name are then set
  // without the file's details.
  if (!filled) {
    record->SetFileType(folderEntry ? CFileInfo::eTypeFolder
                                    : media_detail::COrvelFM::LookupFileType(OvOSAL::OvPath(path).GetExt()));
    record->SetPathText(path);
    record->SetName(DisplayName(SHGDN_NORMAL));
  }
  SetFileInfo(record);
}

CMVShellItem::~CMVShellItem() {
  if (m_pIdList != nullptr) ILFree(m_pIdList);
  if (m_pFolder != nullptr) m_pFolder->Release();
}

OvString CMVShellItem::DisplayName(DWORD flags) const {
  if (m_pFolder == nullptr || m_pIdList == nullptr) return OvString();
  STRRET name{};
  if (FAILED(m_pFolder->GetDisplayNameOf(m_pIdList, flags, &name))) return OvString();
  wchar_t buffer[MAX_PATH * 2] = {};
  // The shell may answer with just an offset into the id list, so the conversion needs the list
  // too. A failure at any step gives an empty text.
  if (FAILED(StrRetToBufW(&name, m_pIdList, buffer, MAX_PATH * 2))) return OvString();
  return OvString(buffer);
}

void CMVShellItem::SetFileInfoText(CFileInfo* record) {
  // The shell's name within the folder comes first, with or without a record; the record's text is
  // used only when the shell gives none.
  const OvString name = DisplayName(SHGDN_INFOLDER);
  if (!name.IsEmpty()) {
    SetText(name);
    return;
  }
  if (record != nullptr) CMVFileItem::SetFileInfoText(record);
}

CFileInfo* CMVShellItem::GetFileInfo(BOOL refresh) {
  // As in the base class, TRUE takes a present record without a check.
  if (m_pFileInfo != nullptr && (refresh || m_pFileInfo->CheckUpToDate())) return m_pFileInfo;
  if (m_parsingName.IsEmpty()) return m_pFileInfo;
  if (m_pFileInfo == nullptr) SetFileInfo(new CFileInfo());
  // A failed read drops the record and answers null, whereas the base class goes on answering the
  // record it has.
  if (!media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(m_parsingName), *m_pFileInfo, 1, 0)) {
    SetFileInfo(nullptr);
    return nullptr;
  }
  // Set again after the read, so that path and name are the shell's and not what the read put
  // there.
  m_pFileInfo->SetPathText(m_parsingName);
  const OvString name = DisplayName(SHGDN_INFOLDER);
  if (!name.IsEmpty()) m_pFileInfo->SetName(name);
  return m_pFileInfo;
}
