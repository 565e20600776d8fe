// Reading a library row into a file-view item.
#include <cwchar>

#include "database/ColumnIds.h"
#include "database/DataSet.h"
#include "database/FavouriteSongEntry.h"
#include "foundation/TextCase.h"
#include "media/detail/OrvelFM.h"
#include "platform/win32/Windows.h"
#include "views/core/FVCore.h"
#include "views/lists/FVFileItem.h"

namespace {

constexpr DWORD kFileHasRegions = 0x100000;
constexpr DWORD kFileFlag20000 = 0x20000;
constexpr DWORD kFileWithoutCover = 0x2000000;

// Joins the two halves into one count of 100 ns steps. The high half is widened before the shift,
// because shifting a 32-bit value by 32 is undefined.
std::uint64_t ToNumber(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// A time that is no valid calendar date, such as one with month 0, fails to convert and gives 0.
std::uint64_t ToNumber(const SYSTEMTIME& time) {
  FILETIME file{};
  if (!SystemTimeToFileTime(&time, &file)) return 0;
  return ToNumber(file);
}

// A file of a type the program shows: a known extension, no extension (a
// folder), and ".dat" only for video CD tracks ("avseq").
bool IsKnownMediaFile(const wchar_t* name) {
  // The last dot decides: "a.b.mp3" is judged by "mp3", and a name that ends in a dot counts as
  // having no extension.
  const wchar_t* dot = std::wcsrchr(name, L'.');
  if (dot == nullptr || dot[1] == 0) return true;
  if (media_detail::COrvelFM::LookupFileType(dot + 1) == 0) return false;
  // A "dat" that the lookup knows still needs "avseq" somewhere in the name, in upper or lower
  // case: "AVSEQ01.DAT" passes, "index.dat" does not.
  if (sonvera::text::EqualsNoCase(dot + 1, L"dat")) return sonvera::text::FindNoCase(name, L"avseq") != std::wstring_view::npos;
  return true;
}

}  // namespace

// Sets bits and clears none, so columns the caller has already chosen remain. The list feeds the
// getters in FillItem, so the two should change together. std::bitset::set throws for an index of
// 83 or more, so the width has to grow with the column ids.
void CFVCore::GetQueryFields(std::bitset<83>& fields) {
  using namespace ovdba;
  for (int field : {ovdbciRefVolumeID, ovdbciFilename, ovdbciDirectory, ovdbciFilesize, ovdbciTitle, ovdbciGenre,
                    ovdbciArtist, ovdbciAlbum, ovdbciYear, ovdbciComment, ovdbciTempo, ovdbciStreamlen,
                    ovdbciBitrate, ovdbciBitrateType, ovdbciLastWriteTime, ovdbciCreationTime, ovdbciStreamStart,
                    ovdbciStreamEnd, ovdbciAutoLoudness, ovdbciTrackNr, ovdbciUsageCounter, ovdbciDirectoryType,
                    ovdbciFileFlags, ovdbciFACFlags, ovdbciLastDBWriteTime, ovdbciUser, ovdbciUserRating,
                    ovdbciCoverArtID, ovdbciDBInsertTm, ovdbciLastUseTm, ovdbciSourceType, ovdbciFaveFlags,
                    ovdbciStreamFlags})
    fields.set(static_cast<size_t>(field));
}

// Each return of false comes before the first setter, so a refused row leaves the item untouched.
// Once the setters have begun, a getter that fails does not fail the call, and the result is true.
bool CFVCore::FillItem(CFVFileItem* item, ovdba::IOVDBDataSet* row) {
  if (item == nullptr || row == nullptr) return false;
  DWORD fileFlags = 0;
  CString name;
  if (row->GetFileFlags(fileFlags) < 0 || row->GetFilename(name) < 0) return false;
  if (!IsKnownMediaFile(name)) return false;

  // The value setters below keep their own presence bits in the flag
  // bytes; the bits this reading decides are collected here and applied
  // at the end.
  struct Bits {
    // A bit sits in at most one of the two masks, so the last decision wins, and a bit in neither
    // mask keeps the item's value. Example: |= 0x04 followed by &= ~0x04 leaves set 0 and cleared
    // 0x04, and Apply(0x07) then gives 0x03.
    BYTE set = 0;
    BYTE cleared = 0;
    Bits& operator|=(BYTE bit) {
      set |= bit;
      cleared &= static_cast<BYTE>(~bit);
      return *this;
    }
    // Takes a keep mask like the built-in operator, so the zero bits of the mask are the ones to
    // be cleared.
    Bits& operator&=(BYTE mask) {
      const BYTE bit = static_cast<BYTE>(~mask);
      cleared |= bit;
      set &= mask;
      return *this;
    }
    BYTE Apply(BYTE value) const { return static_cast<BYTE>((value & ~cleared) | set); }
  };
  Bits flags1;
  Bits flags2;
  Bits flags3;
  // With regions the directory type is not read and eIsFolder goes into neither mask, so the item
  // keeps the folder bit it had.
  if ((fileFlags & kFileHasRegions) != 0) {
    flags2 |= CFVFileItem::eHasRegions;
  } else {
    flags2 &= static_cast<BYTE>(~CFVFileItem::eHasRegions);
    DWORD directoryType = 0;
    if (row->GetDirectoryType(directoryType) < 0) return false;
    if ((directoryType & 0x02) != 0)
      flags2 |= CFVFileItem::eIsFolder;
    else
      flags2 &= static_cast<BYTE>(~CFVFileItem::eIsFolder);
  }
  if ((fileFlags & kFileFlag20000) != 0)
    flags3 |= CFVFileItem::eFileFlag20000;
  else
    flags3 &= static_cast<BYTE>(~CFVFileItem::eFileFlag20000);

  // Starts at 0 because the title id further down is given only for an id above 0.
  int id = 0;
  if (row->GetFileID(id) >= 0) item->SetFileId(id);

  CString text;
  item->SetFileName(m_stringPool.Intern(name));
  if (row->GetDirectory(text) >= 0) item->SetDirectory(m_stringPool.Intern(text));
  if (row->GetTitle(text) >= 0) item->SetTitle(m_stringPool.Intern(text));
  if (row->GetAlbum(text) >= 0) item->SetAlbum(m_stringPool.Intern(text));
  if (row->GetArtist(text) >= 0) item->SetArtist(m_stringPool.Intern(text));
  if (row->GetGenre(text) >= 0) item->SetGenre(m_stringPool.Intern(text));
  if (row->GetComment(text) >= 0) item->SetComment(m_stringPool.Intern(text));

  int number = 0;
  if (row->GetUsageCounter(number) >= 0) {
    const WORD count = static_cast<WORD>(number);
    item->SetPlayCount(&count);
  }
  if (row->GetYear(number) >= 0) {
    const short year = static_cast<short>(number);
    item->SetYear(&year);
  }
  int16_t track = 0;
  if (row->GetTrackNr(track) >= 0) {
    const BYTE value = static_cast<BYTE>(track);
    item->SetTrackNumber(&value);
  }

  LONGLONG length = 0;
  // The length is the end minus the start. Without a stored end the whole stream length serves as
  // the end, and without a start nothing is taken off: a stream of 300000 with start 60000 and no
  // end gives 240000. If the stream length itself cannot be read, the markers are not looked at.
  if (row->GetStreamlen(length) >= 0) {
    LONGLONG marker = 0;
    if (row->GetStreamEnd(marker) >= 0) length = marker;
    if (row->GetStreamStart(marker) >= 0) length -= marker;
    const std::uint64_t value = static_cast<std::uint64_t>(length);
    item->SetLength(&value);
  }
  float real = 0;
  if (row->GetBitrate(real) >= 0) {
    item->SetBitRate(&real);
    int type = 0;
    // Decided only for a row that has a bit rate; otherwise eVariableBitRate stays as the item had
    // it.
    if (row->GetBitrateType(type) >= 0 && type == 1)
      flags2 |= CFVFileItem::eVariableBitRate;
    else
      flags2 &= static_cast<BYTE>(~CFVFileItem::eVariableBitRate);
  }
  if (row->GetTempo(real) >= 0) item->SetTempo(&real);
  if (row->GetAutoLoudness(real) >= 0) item->SetLoudness(&real);

  LONGLONG written = 0;
  if (row->GetLastWriteTime(written) >= 0) {
    FILETIME utc;
    // The 64-bit value is a UTC file time, cut into its two halves. It is stored in local time,
    // and when that conversion fails the item's modified time is not set.
    utc.dwLowDateTime = static_cast<DWORD>(written);
    utc.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(written) >> 32);
    FILETIME local{};
    if (FileTimeToLocalFileTime(&utc, &local)) item->SetModified(ToNumber(local));
  }
  SYSTEMTIME time{};
  if (row->GetDBInsertTime(time) >= 0) {
    item->SetAdded(ToNumber(time));
    flags2 |= CFVFileItem::eHasAdded;
  }
  if (row->GetLastUseTime(time) >= 0) {
    const std::uint64_t played = ToNumber(time);
    item->SetLastPlayed(&played);
  }

  DWORD streamFlags = 0;
  const bool hasStreamFlags = row->GetStreamFlags(streamFlags) >= 0;
  // The title id is the file id plus one, so file 41 gives 42. When the stream flag or the id is
  // missing it is taken away explicitly, so that an item filled a second time does not keep an old
  // one.
  if (hasStreamFlags && (streamFlags & 0x01) != 0 && id > 0) {
    const std::uint64_t titleId = static_cast<std::uint64_t>(id) + 1;
    item->SetTitleId(&titleId);
  } else {
    item->SetTitleId(nullptr);
  }
  if (hasStreamFlags && (streamFlags & 0x04) != 0)
    flags1 |= CFVFileItem::eStreamMark;
  else
    flags1 &= static_cast<BYTE>(~CFVFileItem::eStreamMark);

  BYTE rating = 0;
  if (row->GetUserRating(rating) >= 0) item->SetRating(&rating);
  LONGLONG size = 0;
  if (row->GetFilesize(size) >= 0) {
    const std::uint64_t value = static_cast<std::uint64_t>(size);
    item->SetFileSize(&value);
  }
  if ((fileFlags & kFileWithoutCover) == 0) {
    int cover = 0;
    BOOL albumCover = FALSE;
    if (row->GetCoverArtID(cover, &albumCover) >= 0) item->SetCoverId(&cover);
  }
  ovdba::TOVDBPtr<ovdba::IOVDBFavouriteSongEntry> favourite;
  DWORD favouriteFlags = 0;
  // The whole chain has to succeed: an entry is there, its flags can be read and bit 0x08 is
  // clear. A failure at any step counts as no favourite. The pointer is tested before the call
  // through it, so the order matters.
  if (row->GetFavouriteSongEntry(&favourite) >= 0 && favourite && favourite->GetFlags(favouriteFlags) >= 0 &&
      (favouriteFlags & 0x08) == 0)
    flags3 |= CFVFileItem::eFavourite;
  else
    flags3 &= static_cast<BYTE>(~CFVFileItem::eFavourite);

  if (row->GetUser(text) >= 0) {
    TFTFVString* owner = m_stringPool.Intern(text);
    item->SetOwner(owner);
    // Compares pointers, not text. This relies on m_pCurrentUser coming from the same pool and on
    // the pool giving equal texts one object.
    if (owner != m_pCurrentUser)
      flags3 |= CFVFileItem::eOtherUser;
    else
      flags3 &= static_cast<BYTE>(~CFVFileItem::eOtherUser);
  }

  int volumeId = 0;
  if (row->GetVolumeID(volumeId) >= 0) {
    // The first row of a volume creates its entry, and later rows with the same id share it, so
    // drive and location are read once per volume.
    auto found = m_volumes.find(volumeId);
    if (found == m_volumes.end()) {
      CString root;
      DWORD location = 0;
      row->GetDrive(root);
      row->GetLocation(location);
      found = m_volumes.emplace(volumeId, new CFVolumeInfo(volumeId, static_cast<int>(location), root)).first;
    }
    item->SetVolume(found->second);
  }
  // The item's flag bytes are read only now. Read before the setters ran, they would be written
  // back without the presence bits set in between.
  item->SetFlags(flags1.Apply(item->GetFlags1()), flags2.Apply(item->GetFlags2()), flags3.Apply(item->GetFlags3()));
  return true;
}

// The source's texts may belong to another core's pool, so after CopyValues each text is interned
// again in this one; null stays null. A text field added to the item needs a line here too, or the
// copy would keep a pointer into the other pool.
void CFVCore::CopyItem(CFVFileItem* item, const CFVFileItem& source) {
  item->CopyValues(source);
  auto again = [this](const TFTFVString* text) { return text != nullptr ? m_stringPool.Intern(text->GetText()) : nullptr; };
  item->SetDirectory(again(source.GetDirectory()));
  item->SetFileName(again(source.GetFileNameText()));
  item->SetTitle(again(source.GetTitle()));
  item->SetAlbum(again(source.GetAlbum()));
  item->SetArtist(again(source.GetArtist()));
  item->SetGenre(again(source.GetGenre()));
  item->SetComment(again(source.GetCommentText()));
  item->SetOwner(again(source.GetOwner()));
  // The other core's filter values and visibility mean nothing here.
  item->m_pFilterValues[0] = item->m_pFilterValues[1] = item->m_pFilterValues[2] = nullptr;
  // Assigned, not combined: other state bits of the item are dropped, and the copy starts out
  // visible.
  item->m_bState = CFTFVItem::eVisible | CFTFVItem::ePassesItemFilter;
}
