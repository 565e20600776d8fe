/*
 * Gathers the library's figures by building conditions, running one read per group of figures and
 * writing the results into a LibraryStatistics. GatherStatistics makes one base condition, narrows
 * it by media type or extension, and hands the narrowed conditions to helpers that count or sum. A
 * condition that cannot be built comes back as an empty pointer and ends the gathering with false,
 * while a read that fails leaves its figures at zero. The survey source runs the same gathering
 * without progress and passes the figures on as fourteen words.
 */
#include "maintenance/LibraryStatistics.h"

#include "maintenance/DatabaseHandler.h"

#include "config/CRMSurvey.h"
#include "database/ColumnIds.h"
#include "database/Condition.h"
#include "database/DataSet.h"
#include "database/OVDBABase.h"
#include "database/Read.h"
#include "media/detail/UserInterfaceCallback.h"

namespace {

using ovdba::IOVDBCondition;
using ovdba::IOVDBDataSet;
using ovdba::IOVDBRead;
using ovdba::TOVDBPtr;

constexpr LONGLONG kBytesPerMiB = 1048576;
constexpr LONGLONG kTicksPerMinute = 600000000;  // 100-ns units

// Takes over the reference a factory call handed out, so it is released with the returned pointer;
// null gives an empty pointer.
TOVDBPtr<IOVDBCondition> Adopt(IOVDBCondition* raw) {
  TOVDBPtr<IOVDBCondition> condition;
  condition.Attach(raw);
  return condition;
}

TOVDBPtr<IOVDBCondition> And(IOVDBCondition* first, IOVDBCondition* second) {
  IOVDBCondition* raw = nullptr;
  // An empty operand or a failed Combine gives an empty result, so callers can chain conditions
  // and test just the last one.
  if (first == nullptr || second == nullptr || IOVDBCondition::Combine(&raw, first, second, ovdba::ovdbopAnd) != 0)
    raw = nullptr;
  return Adopt(raw);
}

// Files in plain folders on fixed, removable, optical and network volumes
// that belong to no user or to the current one and carry neither the
// hidden bit nor the first file-flag bit.
TOVDBPtr<IOVDBCondition> BaseCondition() {
  IOVDBCondition* location = nullptr;
  if (IOVDBCondition::ConstructLocation(&location, 0, 3) != 0) return TOVDBPtr<IOVDBCondition>();
  // Held before the next factory call, so the early return below releases it.
  TOVDBPtr<IOVDBCondition> held = Adopt(location);
  IOVDBCondition* visibility = nullptr;
  if (IOVDBCondition::ConstructVisibility(&visibility, 2 | 1, FALSE) != 0) return TOVDBPtr<IOVDBCondition>();
  TOVDBPtr<IOVDBCondition> visible = Adopt(visibility);
  return And(held, visible);
}

// Base narrowed to one kind of media; the gatherer passes 1 for audio, 2 for video and 4 for
// pictures.
TOVDBPtr<IOVDBCondition> MediaType(IOVDBCondition* base, int mask) {
  IOVDBCondition* raw = nullptr;
  if (IOVDBCondition::ConstructMediatype(&raw, mask) != 0) return TOVDBPtr<IOVDBCondition>();
  TOVDBPtr<IOVDBCondition> kind = Adopt(raw);
  return And(base, kind);
}

TOVDBPtr<IOVDBCondition> Extension(IOVDBCondition* base, const wchar_t* extension) {
  IOVDBCondition* raw = nullptr;
  if (IOVDBCondition::ConstructExtension(&raw, extension) != 0) return TOVDBPtr<IOVDBCondition>();
  TOVDBPtr<IOVDBCondition> kind = Adopt(raw);
  return And(base, kind);
}

// Prepares a read but does not run it: counting or summing is left to the caller. If the columns
// are refused the read is dropped, so a returned pointer is either fully set up or empty.
TOVDBPtr<IOVDBRead> Query(IOVDBCondition* condition, std::initializer_list<int> columns, bool distinct) {
  IOVDBRead* raw = nullptr;
  TOVDBPtr<IOVDBRead> read;
  if (IOVDBRead::Construct(condition, &raw) != 0 || raw == nullptr) return read;
  read.Attach(raw);
  ovdba::TOVDBColumnsOfInterest set;
  for (int column : columns) set.set(static_cast<size_t>(column));
  if (read->AddColumnOfInterest(set, distinct ? TRUE : FALSE) != 0) read = nullptr;
  return read;
}

// Zero stands for no records and for a failed or empty read alike.
int32_t CountOf(IOVDBRead* read) {
  DWORD count = 0;
  if (read == nullptr || read->Count(count) != 0) return 0;
  return static_cast<int32_t>(count);
}

// Reads a single column with the distinct flag, so the row count is the number of different
// values: Rock, Rock, Jazz counts as 2.
int32_t Distinct(IOVDBCondition* condition, int column) {
  TOVDBPtr<IOVDBRead> read = Query(condition, {column}, true);
  return CountOf(read);
}

// The count of the condition's records and the sums of their size and, when
// asked, their playing time.
void CountAndSum(IOVDBCondition* condition, bool withLength, int32_t& count, int32_t& sizeMiB, int32_t* minutes) {
  TOVDBPtr<IOVDBRead> read = withLength ? Query(condition, {ovdba::ovdbciFilesize, ovdba::ovdbciStreamlen}, false)
                                        : Query(condition, {ovdba::ovdbciFilesize}, false);
  // The outputs stay untouched on failure; they show zero because GatherStatistics cleared them
  // beforehand.
  if (!read) return;
  count = CountOf(read);
  IOVDBDataSet* raw = nullptr;
  // A failure here keeps the count already stored and leaves size and time as they were.
  if (read->ExecuteStatistic(&raw, ovdba::ovdbstatSum) != 0 || raw == nullptr) return;
  TOVDBPtr<IOVDBDataSet> row;
  row.Attach(raw);
  LONGLONG bytes = 0;
  // Divided once, after summing, so just the total is cut to whole MiB: 5767168 bytes (5.5 MiB)
  // become 5.
  if (row->GetFilesize(bytes) == 0) sizeMiB = static_cast<int32_t>(bytes / kBytesPerMiB);
  LONGLONG ticks = 0;
  // Also cut, not rounded: 1500000000 ticks are 150 seconds and give 2 minutes.
  if (minutes != nullptr && row->GetStreamlen(ticks) == 0) *minutes = static_cast<int32_t>(ticks / kTicksPerMinute);
}

class CLibrarySurveySource : public CCRMSurveySource {
 public:
  void GatherLibraryStatistics(bool /*showProgress*/, uint32_t (&words)[14]) override {
    LibraryStatistics figures;
    // The result is not looked at: if gathering ends early, the words carry what was reached and
    // zeros for the rest.
    CDatabaseHandler::GetInstance().GatherStatistics(figures, nullptr);
    // The position in this array is the position in the survey's words, so it must keep the order
    // of the struct's fields.
    const int32_t values[14] = {figures.pictures,       figures.audioFiles,    figures.videos,
                                figures.albumFiles,     figures.playlistFiles, figures.genres,
                                figures.albums,         figures.artists,       figures.audioSizeMiB,
                                figures.videoSizeMiB,   figures.pictureSizeMiB, figures.audioMinutes,
                                figures.videoMinutes,   figures.withSimilarity};
    for (int i = 0; i < 14; ++i) words[i] = static_cast<uint32_t>(values[i]);
  }
};

}  // namespace

// False means either a cancel or a condition that could not be built; figures gathered up to then
// stay in out.
bool CDatabaseHandler::GatherStatistics(LibraryStatistics& out, CUserInterfaceCallback* progress) {
  out = LibraryStatistics();
  int position = 0;
  // Before each step: the next position, and stop once the user cancelled.
  auto step = [&]() {
    // Without a progress object nothing can cancel, and no position is kept.
    if (progress == nullptr) return true;
    progress->SetPosition(position);
    // Eleven steps run from position 0 to 80; a step added below moves the end up by 8.
    position += 8;
    return progress->GoOn();
  };
  if (!step()) return false;
  TOVDBPtr<IOVDBCondition> base = BaseCondition();
  if (!base) return false;
  if (!step()) return false;
  TOVDBPtr<IOVDBCondition> audio = MediaType(base, 1);
  TOVDBPtr<IOVDBCondition> video = MediaType(base, 2);
  TOVDBPtr<IOVDBCondition> pictures = MediaType(base, 4);
  TOVDBPtr<IOVDBCondition> playlists = Extension(base, L"VUZ");
  TOVDBPtr<IOVDBCondition> albumFiles = Extension(base, L"ALB");
  // Checked before the first query, so a false from here leaves all figures at zero.
  if (!audio || !video || !pictures || !playlists || !albumFiles) return false;

  if (!step()) return false;
  out.artists = Distinct(audio, ovdba::ovdbciArtist);
  if (!step()) return false;
  out.genres = Distinct(audio, ovdba::ovdbciGenre);
  if (!step()) return false;
  out.albums = Distinct(audio, ovdba::ovdbciAlbum);
  if (!step()) return false;
  CountAndSum(audio, true, out.audioFiles, out.audioSizeMiB, &out.audioMinutes);
  if (!step()) return false;
  CountAndSum(video, true, out.videos, out.videoSizeMiB, &out.videoMinutes);
  if (!step()) return false;
  CountAndSum(pictures, false, out.pictures, out.pictureSizeMiB, nullptr);
  if (!step()) return false;
  out.playlistFiles = CountOf(Query(playlists, {ovdba::ovdbciFilesize}, false));
  if (!step()) return false;
  out.albumFiles = CountOf(Query(albumFiles, {ovdba::ovdbciFilesize}, false));
  if (!step()) return false;
  IOVDBCondition* raw = nullptr;
  // Compares the whole value with 1 and does not test a bit: flags of 3 do not match.
  if (IOVDBCondition::ConstructNumberColumn(&raw, ovdba::ovdbciStreamFlags, 1, ovdba::ovdbcmpEqual) != 0) return false;
  TOVDBPtr<IOVDBCondition> flagged = Adopt(raw);
  // Joining with the audio condition brings in the limits of the base condition too.
  TOVDBPtr<IOVDBCondition> similar = And(flagged, audio);
  if (!similar) return false;
  out.withSimilarity = CountOf(Query(similar, {ovdba::ovdbciFileID}, false));
  return true;
}

CCRMSurveySource* GetLibrarySurveySource() {
  // Built on the first call and shared by all callers, who must not delete it.
  static CLibrarySurveySource source;
  return &source;
}
