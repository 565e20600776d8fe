/*
 * Writes a cover picture into the tags of one audio file or, when the record names an album, of
 * the album's files found in the library. The picture is first brought into a form fit for tags,
 * then the files are collected, sorted by whether they already have a picture, and written one
 * after another. Two questions can stand between collecting and writing: whether to replace
 * existing covers and whether to go on with a large batch. Both are asked through exchangeable
 * function pointers, which share atomic state with the remembered batch answer.
 */
#include "images/CoverAlbumFiles.h"

#include <atomic>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "appgui/InformationDlg.h"
#include "database/Condition.h"
#include "database/DataSet.h"
#include "database/Read.h"
#include "foundation/TextCase.h"
#include "images/CoverImaging.h"
#include "images/NaviViewCover.h"
#include "maintenance/DatabaseHandler.h"
#include "media/FileInfoEx.h"
#include "media/WriteContentInfo.h"
#include "platform/win32/Windows.h"
#include "platform/win32/user/Cursor.h"

using ovdba::IOVDBCondition;
using ovdba::IOVDBDataSet;
using ovdba::IOVDBRead;
using ovdba::TOVDBPtr;

namespace {

const wchar_t kReplaceExisting[] =
    L"Einige der ausgewählten Audiodateien haben bereits ein Cover. Sollen die bestehenden Cover ersetzt werden?";
// Used as a swprintf format with a single int, so it must keep exactly one matching placeholder.
const wchar_t kManyFiles[] = L"Diese Aktion betrifft %i Dateien. Fortfahren?";

std::wstring Caption() { return static_cast<const wchar_t*>(CBaseInformationDlg<>::GetProgramText()); }

// "Nein" is the default button, so pressing Enter keeps the existing covers.
int AskReplace(const std::wstring& text) {
  return ::MessageBoxW(nullptr, text.c_str(), Caption().c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
}

// The count is already in the text; the parameter is there for replacements that want the number
// itself.
int AskBatch(const std::wstring& text, int) {
  return ::MessageBoxW(nullptr, text.c_str(), Caption().c_str(), MB_YESNO | MB_ICONQUESTION);
}

std::atomic<int (*)(const std::wstring&)> g_replace{&AskReplace};
std::atomic<int (*)(const std::wstring&, int)> g_batch{&AskBatch};
// The answer to a batch of 29 to 100 files, once given (0: not yet).
std::atomic<int> g_rememberedBatch{0};

// A null path matches nothing, so passing null as leaveOut leaves no file out.
bool SamePath(const std::wstring& a, const wchar_t* b) {
  return b != nullptr && sonvera::text::EqualsNoCase(a, b);
}

std::wstring PathOf(const CFileInfo& record) { return static_cast<const wchar_t*>(record.GetPath().ToString()); }

bool WriteOne(CFileInfoEx& tags, const CEasyPicViewer& tag, CWriteContentInfo& writer) {
  tags.SetPicture(&tag);
  return writer.WriteTags(&tags, true, true, true);
}

// 28 files or fewer need no question; up to 100 the answer is asked once
// per run; more are asked each time.
bool ConfirmBatch(int count) {
  if (count <= 28) return true;
  const bool remember = count <= 100;
  // After "Nein" for 40 files, a batch of 60 is refused without a question, while 101 files are
  // asked about and do not change the remembered answer.
  if (remember && g_rememberedBatch.load() != 0) return g_rememberedBatch.load() == IDYES;
  wchar_t text[128] = {};
  std::swprintf(text, 128, kManyFiles, count);
  const int answer = g_batch.load()(text, count);
  // Anything but IDYES, including the 0 of a failed message box, is stored as IDNO, so that 0
  // keeps meaning "not yet".
  if (remember) g_rememberedBatch.store(answer == IDYES ? IDYES : IDNO);
  return answer == IDYES;
}

// The library's audio files of the album on the user's volumes.
std::vector<CFileInfo> AlbumRecords(const std::wstring& album) {
  // Each failure while building or running the query returns this list empty, so the caller sees a
  // closed database like an album without files.
  std::vector<CFileInfo> records;
  if (!CDatabaseHandler::GetInstance().IsOpen()) return records;
  TOVDBPtr<IOVDBCondition> audio, location, named;
  if (IOVDBCondition::ConstructMediatype(&audio, 1) != 0 || !audio) return records;
  if (IOVDBCondition::ConstructLocation(&location, 2, 3) != 0 || !location) return records;
  if (IOVDBCondition::ConstructTextColumn(&named, ovdba::ovdbciAlbum, album.c_str(), ovdba::ovdbcmpEqual, TRUE) != 0 ||
      !named)
    return records;
  TOVDBPtr<IOVDBCondition> both = CDatabaseHandler::CombineConditions(audio.Get(), location.Get(), ovdba::ovdbopAnd);
  if (!both) return records;
  TOVDBPtr<IOVDBCondition> condition = CDatabaseHandler::CombineConditions(both.Get(), named.Get(), ovdba::ovdbopAnd);
  if (!condition) return records;
  TOVDBPtr<IOVDBRead> read;
  if (IOVDBRead::Construct(condition.Get(), &read) != 0 || !read ||
      read->AddColumnOfInterest(CDatabaseHandler::GetFileColumns(), FALSE) != 0 || read->Execute(-1) != 0)
    return records;
  // Ends at the first failed fetch or missing row and keeps what was read until then; rows that
  // cannot be turned into a record are skipped.
  for (;;) {
    TOVDBPtr<IOVDBDataSet> row;
    if (read->Fetch(&row) != 0 || !row) break;
    CFileInfo record;
    if (CDatabaseHandler::FillFileInfo(record, *row)) records.push_back(record);
  }
  return records;
}

}  // namespace

// JPEG and PNG data are taken over as they are, without a loss from encoding again. Other formats
// are decoded and stored as PNG. Returns false for an empty picture or one that cannot be
// converted.
bool CoverPictureForTag(const CEasyPicViewer& picture, CEasyPicViewer& tag) {
  DWORD size = 0, format = CEasyPicViewer::eNone;
  const BYTE* data = picture.GetData(&size, &format);
  if (data == nullptr || size == 0) return false;
  if (format == CEasyPicViewer::eJpeg || format == CEasyPicViewer::ePng) {
    tag.CopyFrom(picture);
    return true;
  }
  COV_DIB decoded;
  std::vector<BYTE> png;
  if (!covers::DecodePicture(data, size, decoded) || !covers::EncodePng(decoded, png)) return false;
  return tag.SetFromTagData(3, L"", L"image/png", png.data(), static_cast<DWORD>(png.size()));
}

// A null pointer selects the built-in message box. The previous pair is returned, so a caller can
// pass it back later to restore it; each call also forgets the remembered batch answer.
SAlbumFilesQuestions SetAlbumFilesQuestions(const SAlbumFilesQuestions& questions) {
  SAlbumFilesQuestions before;
  before.replace = g_replace.exchange(questions.replace != nullptr ? questions.replace : &AskReplace);
  before.batch = g_batch.exchange(questions.batch != nullptr ? questions.batch : &AskBatch);
  g_rememberedBatch.store(0);
  return before;
}

bool WriteCoverToAlbumFiles(const CEasyPicViewer& picture, const CFileInfo& record, const wchar_t* leaveOut) {
  if (record.IsRegion()) return false;
  CEasyPicViewer tag;
  if (!CoverPictureForTag(picture, tag)) return false;
  ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  const std::wstring album = static_cast<const wchar_t*>(record.GetAlbum());
  // Without an album name there is nothing to search by, so only the record's own file is written,
  // and no question is asked.
  if (album.empty()) {
    if (SamePath(PathOf(record), leaveOut) || !CNaviViewCover::HasTagFile(record)) return false;
    CFileInfoEx tags;
    if (!CNaviViewCover::ReadFileTags(record, tags)) return false;
    CWriteContentInfo writer(false, false);
    return WriteOne(tags, tag, writer);
  }
  bool result = false;
  std::vector<CFileInfo> collected;
  for (const CFileInfo& row : AlbumRecords(album)) {
    const std::wstring path = PathOf(row);
    // The library can still list files that are gone from the disk.
    if (row.IsRegion() || ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    if (SamePath(path, leaveOut)) {
      // The left-out file counts as a success only if no other file remains to be written;
      // otherwise the result comes from the steps below.
      result = true;
      continue;
    }
    if (CNaviViewCover::HasTagFile(row)) collected.push_back(row);
  }
  if (collected.empty()) return result;
  // Files without a picture first; those with one only after "Ja", and
  // after the others.
  std::vector<CFileInfoEx> bare, pictured;
  // Whether a file has a picture is known only after reading its tags, so all are read before the
  // first question. Unreadable files drop out here.
  for (const CFileInfo& row : collected) {
    CFileInfoEx tags;
    if (!CNaviViewCover::ReadFileTags(row, tags)) continue;
    (tags.GetPicture().HasPicture() ? pictured : bare).push_back(tags);
  }
  // With 5 files without and 26 with a picture, "Ja" gives 31 files and leads on to the batch
  // question; "Nein" leaves 5, which are written without one.
  if (!pictured.empty() && g_replace.load()(kReplaceExisting) == IDYES)
    bare.insert(bare.end(), pictured.begin(), pictured.end());
  // Reached when the files all have covers that are to stay, or when no tags could be read.
  if (bare.empty()) return false;
  if (!ConfirmBatch(static_cast<int>(bare.size()))) return false;
  CWriteContentInfo writer(bare.size() > 1, false);
  // Stops at the first failure. If the third of ten files fails, the first two keep the new cover,
  // the other seven are not touched and the result is false.
  for (CFileInfoEx& tags : bare) {
    result = WriteOne(tags, tag, writer);
    if (!result) break;
  }
  return result;
}
