/*
 * Moves values between media records and the path-based tag readers and writers by way of
 * CTagValues. Writing takes a snapshot with TagValuesFromRecord and passes it on with the record's
 * path. Reading fills a CTagValues, and ApplyContent brings its content fields into the record,
 * with stream values, cover and extra frames set separately. The readers differ in whether absent
 * fields are cleared and in whether a failed read still changes the record.
 */
#include "media/TagRecord.h"

#include <string>

#include "media/ContentInfo.h"
#include "media/FileInfo.h"
#include "media/FileInfoEx.h"
#include "media/Mp3Read.h"
#include "media/Mp3Trailer.h"
#include "media/OggMetaDataEditor.h"

namespace {

// The picture type a tag's cover is kept as: the front cover.
constexpr int kFrontCover = 3;

// With `clearFirst` a field missing from the values ends up empty in the content; without it the
// old value stays. Clearing comes before setting, so a present field always wins.
void ApplyContent(CContentInfo& content, const CTagValues& values, bool clearFirst) {
  if (clearFirst) {
    content.SetAlbum(nullptr);
    content.SetArtist(nullptr);
    content.SetComment(nullptr);
    content.SetTitle(nullptr);
    content.ClearDate();
    content.SetGenre(nullptr);
    // Here -1 stands for no track number, the same mark CTagValues uses.
    if (content.HasTrackNumber()) content.SetTrackNumber(-1);
  }
  if (values.hasTitle) content.SetTitle(values.title.c_str());
  if (values.hasArtist) content.SetArtist(values.artist.c_str());
  if (values.hasAlbum) content.SetAlbum(values.album.c_str());
  if (values.hasComment) content.SetComment(values.comment.c_str());
  if (values.hasGenre) content.SetGenre(values.genre.c_str());
  if (values.hasYear) {
    // A year without month and day goes in as text, for example "1999"; a year from a complete
    // date goes in as a number.
    if (values.yearOnly) {
      content.SetYearFromText(std::to_wstring(values.year).c_str());
    } else {
      content.SetYear(values.year);
    }
  }
  if (values.hasTrack) content.SetTrackNumber(values.track);
}

// The further text frames as the file holds them: each one read becomes
// the extra field of its id, the others are removed; "TCON" shows the
// record's genre.
void TakeExtraFrames(CFileInfoEx& record, const CTagValues& values) {
  // Each id has exactly four characters, so id to id + 4 widens it without its terminator.
  // Removing all of them first makes a frame that is no longer in the file disappear from the
  // record too.
  for (const char* id : kId3ExtraTextFrames) record.RemoveExtraField(std::wstring(id, id + 4).c_str());
  for (const auto& [id, text] : values.extraFrames)
    record.SetExtraField(std::wstring(id.begin(), id.end()).c_str(), text.c_str());
  if (record.HasGenre()) record.SetExtraField(L"TCON", record.GetGenre());
}

}  // namespace

// Builds a snapshot, so the writers work on copied values and not on the record. For several
// stream values the number is copied even when its flag is false, so test the flag before using
// the number.
CTagValues TagValuesFromRecord(const CFileInfo& record) {
  CTagValues values;
  if (record.HasTitle()) values.SetTitle(static_cast<const wchar_t*>(record.GetTitle()));
  if (record.HasArtist()) values.SetArtist(static_cast<const wchar_t*>(record.GetArtist()));
  if (record.HasAlbum()) values.SetAlbum(static_cast<const wchar_t*>(record.GetAlbum()));
  if (record.HasComment()) values.SetComment(static_cast<const wchar_t*>(record.GetComment()));
  if (record.HasGenre()) values.SetGenre(static_cast<const wchar_t*>(record.GetGenre()));
  if (record.HasTrackNumber()) values.SetTrack(record.GetTrackNumber());
  if (record.HasDate()) {
    values.SetYear(record.GetYear());
    // Records that the month or day is missing; ApplyContent uses this to choose how it sets the
    // year.
    values.yearOnly = !record.HasCompleteDate();
  }
  // The number goes with the genre text: a record without a genre gives 0xFFFF, which means none.
  values.genreNumber = record.HasGenre() ? record.GetGenreNumber() : WORD(0xFFFF);
  if (record.GetRating().IsValid()) {
    values.hasRating = true;
    values.ratingRaw = record.GetRating().GetRatingByte();
  }
  values.hasTempo = record.HasTempo();
  values.tempo = record.GetTempo();
  // An endless stream counts as having a length, so `endless` must be looked at together with
  // `length`.
  values.hasLength = record.HasStreamLength() || record.IsEndless();
  values.endless = record.IsEndless();
  values.length = record.GetStreamLength();
  values.hasStart = record.HasStart();
  values.start = record.GetStart();
  values.hasEnd = record.HasEnd();
  values.end = record.GetEnd();
  values.extraDuration = LONGLONG(record.GetExtraDuration());
  values.kindFlags = record.GetKindFlags();
  // A plain CFileInfo has no picture or extra fields; for it these values keep their defaults,
  // with pictureChanged false.
  if (const auto* extended = dynamic_cast<const CFileInfoEx*>(&record)) {
    const CEasyPicViewer& picture = extended->GetPicture();
    if (picture.HasPicture()) {
      DWORD size = 0, format = CEasyPicViewer::eNone;
      const BYTE* data = picture.GetData(&size, &format);
      // A holder that gives no bytes leaves `picture` empty and the format at 0.
      if (data != nullptr && size != 0) {
        values.picture.assign(data, data + size);
        values.pictureFormat = int(format);
      }
    }
    // A picture the user removed is a change too: the file loses it.
    values.pictureChanged = picture.IsChanged();
    for (const char* id : kId3ExtraTextFrames) {
      const std::wstring key(id, id + 4);
      // Fields the record lacks are not listed, so a writer leaves those frames as the file has
      // them.
      if (extended->HasExtraField(key.c_str())) values.extraFrames.emplace_back(id, extended->GetExtraField(key.c_str()));
    }
  }
  return values;
}

bool WriteAacTags(CFileInfo* record) {
  // Other file types are refused before a snapshot is taken or the file is touched.
  if (record == nullptr || record->GetFileType() != CFileInfo::eTypeAac) return false;
  return WriteAacTags(static_cast<const wchar_t*>(record->GetPath()), TagValuesFromRecord(*record));
}

bool ReadAacTags(CFileInfo* record, bool* delivered) {
  // Set before the first return, so the caller gets a defined answer on each failure path as well.
  if (delivered != nullptr) *delivered = false;
  if (record == nullptr) return false;
  CAACMetaDataFile* file = new CAACMetaDataFile;
  // Paired with the Release at the end, which is reached whether or not Open worked.
  file->AddRef();
  bool ok = false;
  if (file->Open(static_cast<const wchar_t*>(record->GetPath()), CAACMetaDataFile::eModeRead)) {
    CJorvoMetaDataStorage storage(record);
    CAACMetaDataReader reader;
    ok = reader.ReadAll(file, &storage);
    // Applied even when ReadAll fails, so items delivered before the failure still reach the
    // record. The play length below is taken only after a successful read.
    storage.Apply();
    LONGLONG length = 0;
    if (ok && reader.GetPlayLength(length)) record->SetStreamLength(length);
    if (delivered != nullptr) *delivered = storage.IsChanged();
  }
  file->Release();
  return ok;
}

bool WriteOggTags(CFileInfo* record) {
  if (record == nullptr) return false;
  COggMetaDataEditor editor;
  return editor.Write(static_cast<const wchar_t*>(record->GetPath()), TagValuesFromRecord(*record));
}

bool ReadOggTags(CFileInfo* record) {
  if (record == nullptr) return false;
  CTagValues values;
  // The overload with a path and values does the reading. When it fails, the record stays
  // untouched.
  if (!ReadOggTags(static_cast<const wchar_t*>(record->GetPath()), values)) return false;
  ApplyReadValues(*record, values);
  return true;
}

void ApplyReadValues(CFileInfo& record, const CTagValues& values) {
  // Nothing is cleared: a file with just a title replaces the title and leaves the record's artist
  // and album.
  ApplyContent(record, values, false);
  if (values.hasLength) record.SetStreamLength(values.length);
}

bool WriteTrailer(CFileInfo* record, LPCWSTR sourceWav) {
  if (record == nullptr) return false;
  return WriteTrailer(static_cast<const wchar_t*>(record->GetPath()), TagValuesFromRecord(*record), sourceWav);
}

bool ReadTrailer(CFileInfo* record) {
  if (record == nullptr) return false;
  CTagValues values;
  // The default of 0 is a valid duration, so -1 marks that the reader found none; the test for >=
  // 0 below relies on it.
  values.extraDuration = -1;
  // The result does not stop the steps below. Even after a failed read the content part is cleared
  // and then filled with whatever was found.
  bool result = ReadTrailer(static_cast<const wchar_t*>(record->GetPath()), values);
  if (values.hasLength) record->SetStreamLength(values.length);
  if (values.extraDuration >= 0) record->SetExtraDuration(DWORD(values.extraDuration));
  // The content part follows the ID3v1 block: cleared without one.
  ApplyContent(*record, values, true);
  // Comes after ApplyContent, which has set the genre as text, so the numbered genre has the last
  // word.
  if (values.hasGenre) record->SetGenreByNumber(values.genreNumber);
  return result;
}

bool ReadMp3Tags(CFileInfo* record, COvID3v2Core* core) {
  if (record == nullptr) return false;
  CTagValues values;
  values.extraDuration = -1;
  // An extended record carries the tag's cover as well.
  auto* extended = dynamic_cast<CFileInfoEx*>(record);
  // Must be set before the read, because the reader delivers the cover only when asked.
  values.wantPicture = extended != nullptr;
  bool result = ReadMp3Tags(static_cast<const wchar_t*>(record->GetPath()), values, core);
  // Unlike ReadTrailer, a failed read returns before the record is changed.
  if (!result) return false;
  if (values.hasLength) record->SetStreamLength(values.length);
  if (values.hasBitrate) {
    record->SetBitrate(values.bitrate);
    record->SetBitrateType(values.bitrateType);
  }
  if (values.extraDuration >= 0) record->SetExtraDuration(DWORD(values.extraDuration));
  ApplyContent(*record, values, true);
  // A standard genre by its number (as the trailer reader does); a genre
  // of its own stays as the text.
  if (values.hasGenre && values.genreNumber != 0xFFFF) record->SetGenreByNumber(values.genreNumber);
  if (values.hasTempo) record->SetTempo(values.tempo);
  if (extended != nullptr && !values.picture.empty()) {
    // The file's own cover, as it stands in the file: no change to write.
    const std::wstring mime(values.pictureMime.begin(), values.pictureMime.end());
    CEasyPicViewer& picture = extended->GetPicture();
    picture.SetFromTagData(kFrontCover, L"", mime.c_str(), values.picture.data(), DWORD(values.picture.size()));
    // With the flag down, TagValuesFromRecord later reports pictureChanged as false for this
    // cover.
    picture.SetChanged(false);
  }
  // Must follow the genre steps above, since the extra "TCON" field is copied from the record's
  // genre as it stands then.
  if (extended != nullptr) TakeExtraFrames(*extended, values);
  return true;
}

bool ReadId3v1(CContentInfo* content, const BYTE* block) {
  if (content == nullptr) return false;
  CTagValues values;
  bool result = ReadId3v1(values, block);
  // The content is cleared even if the block could not be read, so old texts do not survive a
  // failed call.
  ApplyContent(*content, values, true);
  if (values.hasGenre) content->SetGenreByNumber(values.genreNumber);
  return result;
}

// Delivered items collect in m_Values and reach the content when Apply is called. The content is
// not owned and must stay alive until then.
CJorvoMetaDataStorage::CJorvoMetaDataStorage(CContentInfo* content) : CTagValuesStorage(m_Values), m_pContent(content) {}

CJorvoMetaDataStorage::~CJorvoMetaDataStorage() = default;

void CJorvoMetaDataStorage::Apply() {
  if (m_pContent == nullptr) return;
  ApplyContent(*m_pContent, m_Values, false);
  // A standard number takes precedence over the genre text; the text is used when the number is
  // 0xFFFF.
  if (m_Values.genreNumber != 0xFFFF) {
    m_pContent->SetGenreByNumber(m_Values.genreNumber);
  } else if (m_Values.hasGenre) {
    m_pContent->SetGenre(m_Values.genre.c_str());
  }
  if (m_Values.hasRating) {
    CRatingTag rating(m_Values.ratingRaw, 0, 0, nullptr);
    m_pContent->GetRating().CopyFrom(rating);
  }
  // The storage may have been given a bare CContentInfo. Tempo needs a CFileInfo and the cover a
  // CFileInfoEx, so each is skipped when the cast gives null.
  CFileInfo* record = dynamic_cast<CFileInfo*>(m_pContent);
  if (record != nullptr && m_Values.hasTempo) record->SetTempo(m_Values.tempo);
  auto* extended = dynamic_cast<CFileInfoEx*>(m_pContent);
  if (extended != nullptr && !m_Values.picture.empty()) {
    std::wstring mime(m_Values.pictureMime.begin(), m_Values.pictureMime.end());
    extended->GetPicture().SetFromTagData(kFrontCover, L"", mime.c_str(), m_Values.picture.data(), DWORD(m_Values.picture.size()));
  }
}
