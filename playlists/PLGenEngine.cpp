/*
 * Builds a playlist from the library by similarity to start songs or by mood settings. A run
 * resets the per-run state, gathers start songs, then picks candidates through the chosen
 * progression; accepted songs go through AddToOutput, which refuses duplicates and anything beyond
 * the wanted size. The similarity search comes from the object set with SetPLGenSimilarity and
 * yields track ids; records come from the library by id. Recently played ids are held back first
 * and freed bit by bit when candidates run out. The caller's list changes only when the result is
 * accepted.
 */
#include "playlists/PLGenEngine.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "appgui/InformationDlg.h"
#include "appgui/ProgressManager.h"
#include "config/CRMCounterTable.h"
#include "foundation/TextCase.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/detail/OrvelFM.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "playlists/KavrelParameters.h"
#include "playlists/PLGenLibrary.h"

namespace {

// These pointers are borrowed: nothing here deletes them, so what is installed must outlive its
// use. A null message box or random source falls back to the default below, a null import opener
// is skipped, and without a similarity object RunLikeStart and RunMood fail.
IPLGenSimilarity* g_similarity = nullptr;
PLGenMessageBox g_messageBox = nullptr;
PLGenImportOpener g_importOpener = nullptr;
int (*g_random)() = nullptr;

// The mask keeps the value within 0 to 32767 even where RAND_MAX is larger.
int LibraryRandom() { return std::rand() & 0x7FFF; }

// Messages of the generator.
constexpr UINT kTooManyStartSongs = 64954;
constexpr UINT kNotEnoughTitles = 64622;
constexpr UINT kUseCancelledResult = 64623;
constexpr UINT kSelectStartSongs = 59774;
constexpr UINT kLibraryTooSmall = 62104;
const wchar_t kTooManyStartSongsText[] =
    L"Zu viele Ausgangsdateien f\u00fchren zu keinen guten Ergebnissen. Es werden nur die ersten %i verwendet.";
const wchar_t kNotEnoughTitlesText[] =
    L"Es wurden nicht genug Titel gefunden, um eine Liste mit der gew\u00fcnschten L\u00e4nge zu erstellen.";
const wchar_t kUseCancelledResultText[] =
    L"Aktion abgebrochen. M\u00f6chten Sie die Ergebnisse, die bis jetzt erzeugt wurden, trotzdem verwenden?";
const wchar_t kSelectStartSongsText[] =
    L"Als Ausgangspunkt f\u00fcr die \u00c4hnlichkeitssuche m\u00fcssen Sie zuerst einen oder mehrere Titel "
    L"ausw\u00e4hlen.";
const wchar_t kLibraryTooSmallText[] =
    L"Es befinden noch zu wenige Titel in der Datenbank, um damit sinnvoll Zufallslisten zu bilden. Es sollten "
    L"daher erst die lokalen Laufwerke nach Audiodateien durchsucht werden.\n\nSie sollten dazu einen Ordnerpfad "
    L"angeben, in dem sich Ihre Dateien befinden und die Dateitypen festlegen, die Sie der Datenbank hinzuf\u00fcgen "
    L"m\u00f6chten.\n\nM\u00f6chten Sie diese Suche jetzt starten?";

const wchar_t kRunningText[] = L"Eine automatische Playliste wird erstellt...";

constexpr int kMaxStartSongs = 30;
constexpr int kMinLibraryTitles = 40;
constexpr int kMaxBlockRequest = 256;
constexpr int kAnalyseOptions =
    IPLGenSimilarity::kAnalyseAsk | IPLGenSimilarity::kAnalyseReread | IPLGenSimilarity::kAnalyseSkipAnalysed;
const wchar_t kDashes[] = L"-----------------------------------------------------------";

// The run counter of the scattered mood order; lives for the process.
std::atomic<int> g_moodRuns{0};

int DefaultMessage(UINT id, const wchar_t* text, UINT flags) {
  return CBaseInformationDlg<void>::ShowFromAnyThread(text, id, flags, -1, nullptr, nullptr);
}

OvOSAL::OvString Lower(const OvOSAL::OvString& text) {
  return OvOSAL::OvString(sonvera::text::Lower(static_cast<const wchar_t*>(text)).c_str());
}

bool IsAudio(const CFileInfo& record) { return record.GetMediaClass() == CFileInfo::eMediaAudio; }

bool HoldsAudio(const CFileInfoArray& list) {
  for (int i = 0; i < list.GetCount(); ++i)
    if (IsAudio(*list.GetAt(i))) return true;
  return false;
}

// Whole seconds of a length in milliseconds, rounded up.
LONGLONG CeilSeconds(LONGLONG ms) { return ms <= 0 ? 0 : (ms + 999) / 1000; }

// A new parameter set with one reference, released by the holder.
struct CParametersHolder {
  CKavrelParameters2* set;
  CParametersHolder() : set(new CKavrelParameters2) { set->AddRef(); }
  ~CParametersHolder() { set->Release(); }
  // A copied holder would release the same reference twice.
  CParametersHolder(const CParametersHolder&) = delete;
  CParametersHolder& operator=(const CParametersHolder&) = delete;
};

}  // namespace

// ---- answers ----------------------------------------------------------------

CKavrelAnswers::CKavrelAnswers(const CKavrelAnswers& other) : m_items(other.m_items) {
  // Both lists share the answer objects, so the copy takes a reference of its own on each; Clear
  // gives it back.
  for (CKavrelRespond2* item : m_items) item->AddRef();
}

// The new references are taken before the old ones are dropped, so an answer held by both lists
// survives the change. Without the self check, Clear would empty the very list that is about to be
// copied.
CKavrelAnswers& CKavrelAnswers::operator=(const CKavrelAnswers& other) {
  if (&other == this) return *this;
  for (CKavrelRespond2* item : other.m_items) item->AddRef();
  Clear();
  m_items = other.m_items;
  return *this;
}

CKavrelAnswers::~CKavrelAnswers() { Clear(); }

void CKavrelAnswers::Add(uint64_t tuid, float similarity) {
  auto* answer = new CKavrelRespond2;
  // The list owns one reference per answer, taken here and dropped by RemoveAt or Clear.
  answer->AddRef();
  answer->Set(nullptr, tuid, similarity);
  m_items.push_back(answer);
}

// An index out of range is ignored. The release may destroy the answer, so a caller that still
// needs its id must read it first, as FillFromAnswersScattered does.
void CKavrelAnswers::RemoveAt(int index) {
  if (index < 0 || index >= GetCount()) return;
  m_items[static_cast<size_t>(index)]->Release();
  m_items.erase(m_items.begin() + index);
}

void CKavrelAnswers::Clear() {
  for (CKavrelRespond2* item : m_items) item->Release();
  m_items.clear();
}

// The default takes every record as analysed and passes the list through unchanged; `analysed`
// must therefore be a different array from `list`, or it would be emptied before the copy.
int IPLGenSimilarity::AnalyseFileList(CFileInfoArray& list, CFileInfoArray& analysed, int /*options*/) {
  analysed.RemoveAll();
  analysed.Append(list);
  return 0;
}

bool IPLGenSimilarity::FindSimilarToObject(CKavrelAudioChamber* /*object*/, CKavrelParameters2& /*parameters*/,
                                           CKavrelAnswers& /*answers*/) {
  return false;
}

void SetPLGenSimilarity(IPLGenSimilarity* similarity) { g_similarity = similarity; }
IPLGenSimilarity* GetPLGenSimilarity() { return g_similarity; }
void SetPLGenMessageBox(PLGenMessageBox box) { g_messageBox = box; }
void SetPLGenImportOpener(PLGenImportOpener opener) { g_importOpener = opener; }
void SetPLGenRandom(int (*random)()) { g_random = random; }

// ---- recently played --------------------------------------------------------

CPLGenRecentlyPlayed::CPLGenRecentlyPlayed() {
  // In the marks, -1 means "not blocked". Until BlockAll has run, ids that Load brings in
  // therefore count as free.
  for (int i = 0; i < kCapacity; ++i) {
    m_fileIds[i] = 0;
    m_sortedIndex[i] = -1;
    m_blockMarks[i] = -1;
  }
}

// Reads four times the capacity because Insert drops repeated ids, and stops as soon as the table
// is full. With no history at all the feature switches itself off, so that IsFree lets everything
// through without a search.
void CPLGenRecentlyPlayed::Load(bool enabled, CPLGenLibrary& library) {
  m_bEnabled = enabled;
  if (!enabled) return;
  std::vector<int> ids;
  library.ReadRecentlyPlayed(kCapacity * 4, ids);
  for (int id : ids)
    if (Insert(id)) break;
  if (m_nCount == 0) m_bEnabled = false;
}

// Binary search over the sorted order. The result is a position in m_sortedIndex, not a slot in
// m_fileIds; m_blockMarks is indexed by the same position.
int CPLGenRecentlyPlayed::Find(int id) const {
  int low = 0;
  int high = m_nCount - 1;
  while (low <= high) {
    const int middle = (low + high) / 2;
    const int value = m_fileIds[m_sortedIndex[middle]];
    if (value == id) return middle;
    if (value < id)
      low = middle + 1;
    else
      high = middle - 1;
  }
  return -1;
}

// Ids stay in m_fileIds in order of arrival, while m_sortedIndex lists their slots by ascending
// id. Inserting 30, 10, 20 leaves m_fileIds at 30, 10, 20 and m_sortedIndex at 1, 2, 0. Returns
// true when the table is full, false for a duplicate as long as there is room.
bool CPLGenRecentlyPlayed::Insert(int id) {
  if (m_nCount >= kCapacity) return true;
  if (Find(id) >= 0) return false;
  int at = 0;
  while (at < m_nCount && m_fileIds[m_sortedIndex[at]] < id) ++at;
  m_fileIds[m_nCount] = id;
  for (int i = m_nCount; i > at; --i) m_sortedIndex[i] = m_sortedIndex[i - 1];
  m_sortedIndex[at] = m_nCount;
  ++m_nCount;
  return m_nCount >= kCapacity;
}

// A mark other than -1 blocks the id at that sorted position; unused positions hold -1 and stay
// free. Marks do not move with later inserts, so the table must be loaded before this is called.
void CPLGenRecentlyPlayed::BlockAll() {
  for (int i = 0; i < kCapacity; ++i) m_blockMarks[i] = m_sortedIndex[i];
}

// A track id is the library's file id plus one, so 43 looks up file 42. With the feature on, zero
// and ids beyond the 32-bit range count as not free.
bool CPLGenRecentlyPlayed::IsFree(uint64_t tuid) const {
  if (!m_bEnabled) return true;
  if (tuid == 0 || tuid - 1 > 0xFFFFFFFFull) return false;
  const int position = Find(static_cast<int>(static_cast<uint32_t>(tuid - 1)));
  return position < 0 || m_blockMarks[position] == -1;
}

// Frees up to n blocked ids, at least one, starting with the last that Load inserted. With five
// ids loaded, Release(2) frees those in slots 4 and 3. False means nothing was left to free, which
// is what ends the retry loops of the callers.
bool CPLGenRecentlyPlayed::Release(int n) {
  if (!m_bEnabled) return false;
  const int wanted = std::max(1, n);
  int released = 0;
  for (int j = m_nCount - 1; j >= 0 && released < wanted; --j) {
    const int position = Find(m_fileIds[j]);
    if (position >= 0 && m_blockMarks[position] != -1) {
      m_blockMarks[position] = -1;
      ++released;
    }
  }
  return released > 0;
}

// ---- the engine -------------------------------------------------------------

CPLGenEngine::CPLGenEngine(const CPLGenParameters& parameters, CPLGenLibrary* library)
    : m_Parameters(parameters),
      m_nSize(parameters.Size),
      m_eUnit(static_cast<PLGenSizeUnit>(parameters.SizeUnit)),
      m_pStart(std::make_unique<CFileInfoArray>()),
      m_pOutput(std::make_unique<CFileInfoArray>()),
      m_pOwnLibrary(library == nullptr ? std::make_unique<CPLGenLibrary>() : nullptr),
      m_pLibrary(library != nullptr ? library : m_pOwnLibrary.get()) {
  // The table is read once per engine; Reset only blocks its entries again for each run.
  m_Recent.Load((m_Parameters.InternFlags & PLGEN_AVOID_RECENT) != 0, *m_pLibrary);
  // Disc units are reduced to minutes or megabytes so that the size checks need not know them: two
  // audio CDs become 148 minutes, two data CDs 1300 megabytes.
  switch (m_eUnit) {
    case PLGenSizeUnit::eAudioCds:
      m_eUnit = PLGenSizeUnit::eMinutes;
      m_nSize *= 74;
      break;
    case PLGenSizeUnit::eDataCds:
      m_eUnit = PLGenSizeUnit::eMegabytes;
      m_nSize *= 650;
      break;
    case PLGenSizeUnit::eDataDvds:
      m_eUnit = PLGenSizeUnit::eMegabytes;
      m_nSize *= 4600;
      break;
    case PLGenSizeUnit::eMegabytes8:
      m_eUnit = PLGenSizeUnit::eMegabytes;
      break;
    default:
      break;
  }
}

CPLGenEngine::~CPLGenEngine() {
  for (CFileInfo* seen : m_doubletSeen) seen->Release();
}

// The full flag is set when a song is refused for size, so a title list that has just reached its
// count may not carry it yet; the second test covers that case.
bool CPLGenEngine::HasWantedLength() const {
  return IsFull() || (m_eUnit == PLGenSizeUnit::eTitles && m_nSize > 0 && m_pOutput->GetCount() >= m_nSize);
}

// The number of songs to aim for, an estimate unless the unit is titles: one song per three
// minutes or megabytes, so 74 minutes give 24. It sizes the searches, while Fits decides on the
// real length. Small sizes can give 0, which callers raise to 1.
int CPLGenEngine::GetSongTarget() const {
  switch (m_eUnit) {
    case PLGenSizeUnit::eTitles:
      return m_nSize;
    case PLGenSizeUnit::eMinutes:
    case PLGenSizeUnit::eMegabytes:
      return m_nSize / 3;
    default:
      return 100;
  }
}

void CPLGenEngine::Log(const std::wstring& line) {
  if (Logging()) m_log << line << L"\r\n";
}

std::wstring CPLGenEngine::Describe(const CFileInfo& record) {
  std::wstring text = L"\"";
  text += record.HasTitle() ? static_cast<const wchar_t*>(record.GetTitle())
                            : static_cast<const wchar_t*>(record.GetName());
  text += L"\"  ";
  if (record.HasArtist() && !record.GetArtist().IsEmpty()) {
    text += L"(Artist: ";
    text += static_cast<const wchar_t*>(record.GetArtist());
    text += L")";
  }
  return text;
}

std::wstring CPLGenEngine::DescribeAnswer(const CKavrelRespond2& answer) {
  std::wostringstream text;
  text << L"TUID" << static_cast<uint32_t>(answer.GetTuid()) << L"  Similarity: " << answer.GetSimilarity();
  return text.str();
}

int CPLGenEngine::Message(UINT id, const wchar_t* text, UINT flags) {
  return (g_messageBox != nullptr ? g_messageBox : DefaultMessage)(id, text, flags);
}

// Must come before anything is put into the start list or the analysis source, since it clears
// both. The song and artist records go too, so one engine can run several times without earlier
// results counting as duplicates.
void CPLGenEngine::Reset() {
  m_pOutput->RemoveAll();
  m_pStart->RemoveAll();
  m_usedTuids.clear();
  // str() only replaces the text; clear() resets the stream's error flags, without which a failed
  // stream would ignore later output.
  m_log.str(std::wstring());
  m_log.clear();
  m_bFull = 0;
  m_bCancelled = 0;
  m_ullTotalBytes = 0;
  m_nTotalSeconds = 0;
  for (CFileInfo* seen : m_doubletSeen) seen->Release();
  m_doubletSeen.clear();
  m_pAnalysisSource = nullptr;
  m_Recent.BlockAll();
  m_artists.clear();
  m_albums.clear();
}

// A selection beyond the limit is only announced here; PrepareStartSongs does the cutting. Returns
// false with `out` untouched when no start song is usable, the run fails or the user rejects a
// cancelled run's songs.
bool CPLGenEngine::GenerateFromSelection(const CFileInfoArray& selection, CFileInfoArray& out) {
  if (selection.GetCount() > kMaxStartSongs) {
    wchar_t text[256];
    std::swprintf(text, 256, kTooManyStartSongsText, kMaxStartSongs);
    Message(kTooManyStartSongs, text, MB_OK | MB_ICONINFORMATION);
  }
  Reset();
  if (!PrepareStartSongs(selection)) return false;
  bool result = Run();
  // Cancelling leaves the songs found so far usable, and the user decides about them. A list that
  // is merely too short is reported but does not change the result.
  if (result && IsCancelled()) {
    result = Message(kUseCancelledResult, kUseCancelledResultText, MB_YESNO | MB_ICONQUESTION) == IDYES;
    ++g_crmKAVREL_GeneratePlaylist_UserAbort;
  } else if (!HasWantedLength()) {
    Message(kNotEnoughTitles, kNotEnoughTitlesText, MB_OK | MB_ICONINFORMATION);
    ++g_crmKAVREL_GeneratePlaylist_NotEnoughTitles;
  }
  if (result) {
    out.RemoveAll();
    out.Append(*m_pOutput);
  }
  if (Logging() && m_pReportShower != nullptr) m_pReportShower(m_log.str().c_str());
  return result;
}

bool CPLGenEngine::GenerateFromAnalysis(void* source, CFileInfoArray& out) {
  Reset();
  // Set after Reset, which clears it. Generate uses it to refuse the progressions that chain from
  // a start song.
  m_pAnalysisSource = source;
  bool result = Run();
  if (result && IsCancelled()) {
    result = Message(kUseCancelledResult, kUseCancelledResultText, MB_YESNO | MB_ICONQUESTION) == IDYES;
    ++g_crmKAVREL_GeneratePlaylist_UserAbort;
  } else if (!HasWantedLength()) {
    Message(kNotEnoughTitles, kNotEnoughTitlesText, MB_OK | MB_ICONINFORMATION);
    ++g_crmKAVREL_GeneratePlaylist_NotEnoughTitles;
  }
  if (result) {
    out.RemoveAll();
    out.Append(*m_pOutput);
  }
  if (Logging() && m_pReportShower != nullptr) m_pReportShower(m_log.str().c_str());
  return result;
}

// The mood progression needs no start songs and passes with an empty list. Otherwise the list is
// one random song or copies of the selected audio records, then checked for analysis.
bool CPLGenEngine::PrepareStartSongs(const CFileInfoArray& selection) {
  if (m_Parameters.ProgressionRule == static_cast<int>(PLGenProgression::eByMood)) return true;
  if (m_Parameters.StartRule == 1) {
    AddRandomSongs(*m_pStart, 1);
  } else {
    for (int i = 0; i < selection.GetCount() && m_pStart->GetCount() < kMaxStartSongs; ++i) {
      CFileInfo* item = selection.GetAt(i);
      if (item == nullptr || !IsAudio(*item)) continue;
      // The worker reads its own copies, never the list's records.
      m_pStart->Add(item->Clone());
    }
  }
  // Blockwise alternates between start songs, so a single one gets a random partner. If the
  // library has none to give, the run goes on with what is there.
  if (m_Parameters.ProgressionRule == static_cast<int>(PLGenProgression::eBlockwise) && m_pStart->GetCount() < 2)
    AddRandomSongs(*m_pStart, 1);
  if (!CheckStartSongs()) {
    Message(kSelectStartSongs, kSelectStartSongsText, MB_OK | MB_ICONINFORMATION);
    return false;
  }
  return true;
}

bool CPLGenEngine::CheckStartSongs() {
  if (m_Parameters.ProgressionRule == static_cast<int>(PLGenProgression::eByMood)) return true;
  // Runs backwards so that a removal does not shift the entries still to be visited.
  for (int i = m_pStart->GetCount() - 1; i >= 0; --i)
    if (!IsAudio(*m_pStart->GetAt(i))) m_pStart->RemoveAt(i);
  IPLGenSimilarity* similarity = GetPLGenSimilarity();
  if (similarity == nullptr) return HoldsAudio(*m_pStart);
  CFileInfoArray analysed;
  const int result = similarity->AnalyseFileList(*m_pStart, analysed, kAnalyseOptions);
  // With -3 the start songs stay as they are, as they do without a similarity object; other
  // negative answers refuse the run.
  if (result == -3) return HoldsAudio(*m_pStart);
  if (result < 0) return false;
  // From here on only the records the analysis returned serve as start songs, so one it left out
  // no longer takes part.
  m_pStart->RemoveAll();
  m_pStart->Append(analysed);
  return HoldsAudio(*m_pStart);
}

// The picked records arrive with a reference this method must drop once the list holds them. True
// only when the read succeeded and exactly n songs were added; both callers ignore this and leave
// an empty list to CheckStartSongs.
bool CPLGenEngine::AddRandomSongs(CFileInfoArray& list, int n) {
  std::vector<CFileInfo*> picked;
  const bool anyFolder = (m_Parameters.InternFlags & PLGEN_RANDOM_ANY_FOLDER) != 0;
  const bool read = m_pLibrary->ReadRandom(n, anyFolder, m_Parameters.MinTitleLen, m_Parameters.MaxTitleLen,
                                           g_random != nullptr ? g_random : LibraryRandom, picked);
  const int before = list.GetCount();
  for (CFileInfo* record : picked) {
    list.Add(record);
    Log(kDashes);
    Log(L"Add random file to input array:");
    Log(Describe(*record));
    Log(kDashes);
    record->Release();
  }
  return read && list.GetCount() == before + n;
}

// Not a pure test: with the album or artist rule on, a record is also registered as seen. The same
// record therefore fails a second call, so call this once per candidate, after the checks that can
// still postpone it.
bool CPLGenEngine::PassesFilter(CFileInfo& record) {
  const unsigned flags = m_Parameters.InternFlags;
  // The record keeps one hidden flag (the library's, which its views leave
  // out): it stands for both the invisible and the hidden song.
  if (record.IsHidden()) {
    Log(L"Skip invisible song");
    return false;
  }
  if ((record.GetKindFlags() & CFileInfo::eKindHasRegions) != 0 && (flags & PLGEN_ALLOW_REGIONS) == 0) {
    Log(L"Skip file containing (audio sub) regions");
    return false;
  }
  // Stream lengths count units of 100 ns, so 2,400,000,000 becomes 240,000 ms; the limits are in
  // milliseconds.
  const LONGLONG ms = record.GetStreamLength() / 10000;
  if ((flags & PLGEN_MIN_LENGTH) != 0 && ms < m_Parameters.MinTitleLen) {
    Log(L"Skip too short song: " + std::to_wstring(ms / 1000) + L" seconds");
    return false;
  }
  if ((flags & PLGEN_MAX_LENGTH) != 0 && ms > m_Parameters.MaxTitleLen) {
    Log(L"Skip too long song: " + std::to_wstring(ms / 1000) + L" seconds");
    return false;
  }
  if (m_Parameters.IgnoreAlbum && record.HasAlbum() && !record.GetAlbum().IsEmpty()) {
    // insert() tests and registers in one step: `second` is false when the album is already known.
    // Lower-casing makes different spellings of case one entry. Records without an album skip the
    // rule.
    if (!m_albums.insert(Lower(record.GetAlbum())).second) return false;
  }
  if (m_Parameters.IgnoreArtist && record.HasArtist() && !record.GetArtist().IsEmpty()) {
    if (!m_artists.insert(Lower(record.GetArtist())).second) return false;
  }
  if (m_Parameters.HasFilterGenre) {
    // A record without a genre fails as soon as a genre is asked for.
    if (!record.HasGenre() || record.GetGenre().CompareNoCase(m_Parameters.FilterGenre) != 0) return false;
  }
  return true;
}

// Tells whether the record still fits in the wanted size. A size of zero or less fits nothing,
// which AddToOutput relies on when it divides by the size.
bool CPLGenEngine::Fits(CFileInfo& record) {
  switch (m_eUnit) {
    case PLGenSizeUnit::eTitles:
      return m_pOutput->GetCount() < m_nSize;
    case PLGenSizeUnit::eMinutes:
      // Strictly less, with each song rounded up to whole seconds: for 74 minutes (4440 s) and
      // 4200 s used, a song of 239.5 s counts as 240 and is refused.
      return CeilSeconds(record.GetPlayLengthMs()) + m_nTotalSeconds < LONGLONG(m_nSize) * 60;
    case PLGenSizeUnit::eMegabytes: {
      ULONGLONG size = 0;
      if (record.HasFileSize()) {
        size = record.GetFileSize();
      } else if ((record.GetKindFlags() & CFileInfo::eKindRegion) != 0 && record.HasStreamLength() &&
                 record.GetStreamLength() > 0) {
        // A region has no file of its own: its share of the file's size.
        CFileInfo fresh;
        if (!media_detail::COrvelFM::GetInstance().GetFileInfo(record.GetPath(), fresh, 0, 0)) return false;
        const LONGLONG freshSamples = fresh.GetPlayLengthSamples();
        if (!fresh.HasFileSize() || !fresh.HasStreamLength() || freshSamples <= 0) return false;
        // Multiplies before dividing to keep the fraction: a region of 1,000,000 samples in a file
        // of 4,000,000 samples and 40,000,000 bytes counts as 10,000,000 bytes.
        size = static_cast<ULONGLONG>(record.GetPlayLengthSamples()) * fresh.GetFileSize() /
               static_cast<ULONGLONG>(freshSamples);
      } else {
        return false;
      }
      // Adding one byte less than a megabyte before the shift rounds up, so a total of 649
      // megabytes and one byte counts as 650 and is refused for a size of 650.
      const ULONGLONG megabytes = (m_ullTotalBytes + size + (1ull << 20) - 1) >> 20;
      return m_nSize > 0 && megabytes < static_cast<ULONGLONG>(m_nSize);
    }
    default:
      return false;
  }
}

// The single way into the output list. Returns the stored copy, or null when the id is unknown,
// the song is a duplicate or it does not fit. The pointer is borrowed and stays valid until the
// next Reset, through the reference kept in m_doubletSeen. A caller without an id passes 0 and the
// library is asked.
CFileInfo* CPLGenEngine::AddToOutput(CFileInfo& record, uint64_t tuid) {
  if (tuid == 0) tuid = m_pLibrary->GetTrackId(record);
  if (tuid == 0) return nullptr;
  if (m_usedTuids.count(tuid) != 0) {
    Log(L"*** Skip double by TUID!!!!!!!! ***");
    return nullptr;
  }
  // The first song that does not fit ends the whole run; no shorter one is tried in its place.
  if (!Fits(record)) {
    Log(L"*** Does not fit into out array ***");
    m_bFull = 1;
    return nullptr;
  }
  // Registered before the comparison by artist and title, so a song refused there is turned away
  // by its id next time, without another library lookup in TryAnswer.
  m_usedTuids.insert(tuid);
  if (record.HasArtist() && !record.GetArtist().IsEmpty() && record.HasTitle() && !record.GetTitle().IsEmpty()) {
    for (CFileInfo* seen : m_doubletSeen) {
      if (seen->GetArtist().CompareNoCase(record.GetArtist()) == 0 &&
          seen->GetTitle().CompareNoCase(record.GetTitle()) == 0) {
        Log(L"*** Skip double " + Describe(*seen) + L" by MetaData!!!!!!!! ***");
        return nullptr;
      }
    }
  }
  CFileInfo* copy = record.Clone();
  m_pOutput->Add(copy);
  // The reference for m_doubletSeen, dropped in Reset and in the destructor.
  copy->AddRef();
  m_doubletSeen.push_back(copy);
  m_ullTotalBytes += record.HasFileSize() ? record.GetFileSize() : 0;
  m_nTotalSeconds += static_cast<int>(CeilSeconds(record.GetPlayLengthMs()));
  int percent = 0;
  switch (m_eUnit) {
    case PLGenSizeUnit::eTitles:
      percent = m_pOutput->GetCount() * 100 / m_nSize;
      break;
    case PLGenSizeUnit::eMinutes:
      // Equals seconds * 100 / (minutes * 60) with smaller intermediate values: 1800 s of 60
      // minutes give 18000 / 60 / 6 = 50.
      percent = m_nTotalSeconds * 10 / m_nSize / 6;
      break;
    default:
      percent = static_cast<int>(static_cast<LONGLONG>(m_ullTotalBytes >> 20) * 100 / m_nSize);
      break;
  }
  OnProgress(percent);
  return copy;
}

// Loads the record behind a track id, which is the file id plus one. False also for a record that
// exists but is not in an analysed state, so such songs never reach the list by way of an answer.
bool CPLGenEngine::LookupSimilarTrack(uint64_t tuid, CFileInfo& record) {
  if (tuid == 0 || tuid - 1 > 0xFFFFFFFFull) return false;
  if (!m_pLibrary->LoadFileInfoById(static_cast<int>(static_cast<uint32_t>(tuid - 1)), record)) return false;
  return IsAnalysedState(record.GetAnalysisState());
}

// Checks one answer, cheapest test first, and adds its song. `skipped` grows only for songs held
// back as recently played; callers use it to see whether releasing some of them could help. Used
// ids are tested before that, so they do not raise the count.
CFileInfo* CPLGenEngine::TryAnswer(CKavrelRespond2& answer, int& skipped, const wchar_t* source) {
  const uint64_t tuid = answer.GetTuid();
  if (m_usedTuids.count(tuid) != 0) {
    if (Logging()) {
      CFileInfo known;
      Log(kDashes);
      Log(LookupSimilarTrack(tuid, known) ? Describe(known) : DescribeAnswer(answer));
      Log(L"*** Skip double by TUID!!!!!!!! ***");
      Log(L"");
      Log(L"");
    }
    return nullptr;
  }
  if (!m_Recent.IsFree(tuid)) {
    ++skipped;
    return nullptr;
  }
  CFileInfo record;
  if (!LookupSimilarTrack(tuid, record)) return nullptr;
  Log(kDashes);
  Log(source != nullptr ? L"Going to add to out array: to Source: " + std::wstring(source)
                        : std::wstring(L"Going to add to out array:"));
  Log(Describe(record));
  Log(DescribeAnswer(answer));
  if (!PassesFilter(record)) return nullptr;
  return AddToOutput(record, tuid);
}

// Adds up to `a` songs similar to the seed and returns the last one added, which becomes the next
// seed, or null when none was. A short block still returns its last song.
CFileInfo* CPLGenEngine::AddBlock(CFileInfo& seed, int a, int& skipped) {
  IPLGenSimilarity* similarity = GetPLGenSimilarity();
  if (similarity == nullptr) return nullptr;
  Log(L"\r\n");
  Log(L"+++++++++++++++++++++>>>");
  Log(L"Going to add a block of " + std::to_wstring(a) + L" songs. Likely to: " + Describe(seed));
  int request = a + 3;
  int index = 1;  // answer 0 is the seed itself
  CKavrelAnswers answers;
  CFileInfo* last = nullptr;
  int added = 0;
  while (added < a && !IsCancelled()) {
    CFileInfo* got = nullptr;
    while (got == nullptr) {
      if (request > kMaxBlockRequest || IsCancelled()) return last;
      if (index >= answers.GetCount()) {
        CParametersHolder parameters;
        parameters.set->SetThreshold(0.0f);
        // Each new request is twice as large and replaces the old answers, but `index` runs on.
        // For one song it asks for 4, then 8, and continues at answer 4; this counts on the longer
        // list beginning with the same answers.
        parameters.set->SetCount(std::min(similarity->GetHalfTrackCount(), request));
        request *= 2;
        answers.Clear();
        similarity->FindSimilar(seed, *parameters.set, answers);
        continue;
      }
      got = TryAnswer(*answers.GetAt(index++), skipped, nullptr);
      if (IsFull()) return last;
    }
    ++added;
    last = got;
  }
  return last;
}

// Takes one song per start song in turn, so that each start song gets an equal share while its
// answers last. Every start song keeps its own answer list and read position.
bool CPLGenEngine::RunLikeStart(int /*a: one song per start song and cycle*/) {
  IPLGenSimilarity* similarity = GetPLGenSimilarity();
  if (similarity == nullptr) return false;
  const int starts = m_pStart->GetCount();
  for (int i = 0; i < starts; ++i) {
    Log(L"-->-->-->-->-->-->-->-->-->>");
    Log(L"Add start song to out array:");
    Log(Describe(*m_pStart->GetAt(i)));
    // Start songs go in directly, without the filter or the recently played check; the 0 has their
    // id looked up.
    AddToOutput(*m_pStart->GetAt(i), 0);
  }
  const int tracks = similarity->GetHalfTrackCount();
  int q = 0;
  if (m_pAnalysisSource != nullptr) {
    q = m_eUnit == PLGenSizeUnit::eTitles ? std::max(1, m_nSize) * 2
        : (m_eUnit == PLGenSizeUnit::eMinutes || m_eUnit == PLGenSizeUnit::eMegabytes) ? std::max(1, m_nSize / 3) * 2
                                                                                          : 200;
  } else {
    // Asks for twice each start song's share, as a reserve for refused answers: 20 titles from 2
    // start songs give 20 * 2 / 2 = 20 answers each.
    q = starts > 0 ? std::max(1, GetSongTarget()) * 2 / starts : 1;
    if (q < 2) q = 1;
  }
  q = std::min(q, tracks);
  if (m_Parameters.IgnoreAlbum || m_Parameters.IgnoreArtist) {
    // These rules can reject long stretches of answers, so the whole range is requested at once.
    // The filter is run on the start songs only to register their albums and artists, which keeps
    // further songs of these out.
    q = tracks;
    for (int i = 0; i < starts; ++i) PassesFilter(*m_pStart->GetAt(i));
  }
  std::vector<CKavrelAnswers> answers(static_cast<size_t>(starts));
  std::vector<int> next(static_cast<size_t>(starts), 0);
  std::vector<bool> exhausted(static_cast<size_t>(starts), false);
  while (!IsCancelled() && !IsFull()) {
    bool addedInCycle = false;
    int skipped = 0;
    for (int s = 0; s < starts && !IsCancelled() && !IsFull(); ++s) {
      CKavrelAnswers& list = answers[static_cast<size_t>(s)];
      int& at = next[static_cast<size_t>(s)];
      const std::wstring source = Describe(*m_pStart->GetAt(s));
      for (;;) {
        if (at >= list.GetCount()) {
          const int before = list.GetCount();
          // A used-up list is requested again at double length, 20, then 40, then 80, up to the
          // number of tracks. The read position stays, so only the added tail is tried.
          const int wanted = std::min(std::max(q, 2 * before), tracks);
          if (wanted <= before && before > 0) {
            exhausted[static_cast<size_t>(s)] = true;
            break;
          }
          CParametersHolder parameters;
          parameters.set->SetThreshold(0.0f);
          parameters.set->SetCount(wanted);
          CKavrelAnswers fresh;
          similarity->FindSimilar(*m_pStart->GetAt(s), *parameters.set, fresh);
          // A longer request that brings nothing more means the search has no further answers for
          // this start song.
          if (fresh.GetCount() <= before) {
            exhausted[static_cast<size_t>(s)] = true;
            break;
          }
          list = fresh;
        }
        CFileInfo* got = TryAnswer(*list.GetAt(at++), skipped, source.c_str());
        if (got != nullptr) {
          addedInCycle = true;
          break;
        }
        if (IsFull() || IsCancelled()) break;
      }
    }
    if (IsFull()) break;
    if (!addedInCycle) {
      const bool allExhausted = std::all_of(exhausted.begin(), exhausted.end(), [](bool e) { return e; });
      // Recently played songs are let in only as a last resort: a full cycle added nothing, some
      // were held back and no list can grow. Reading then restarts at the front, where the
      // held-back answers were passed over; songs already used are refused by their id.
      if ((m_Parameters.InternFlags & PLGEN_AVOID_RECENT) != 0 && skipped > 0 && allExhausted &&
          m_Recent.Release(skipped)) {
        std::fill(next.begin(), next.end(), 0);
        std::fill(exhausted.begin(), exhausted.end(), false);
        continue;
      }
      break;
    }
  }
  return true;
}

// Each start song opens a chain in which the last song added is the seed for the next block. With
// start songs A and B and a = 3 the order is A, two like A, B, two like B, then three like the
// last of A's block, and so on.
bool CPLGenEngine::RunChained(int a) {
  const int starts = m_pStart->GetCount();
  // Called for its side effect: it registers the start songs' albums and artists as used.
  if (m_Parameters.IgnoreAlbum || m_Parameters.IgnoreArtist)
    for (int i = 0; i < starts; ++i) PassesFilter(*m_pStart->GetAt(i));
  std::vector<CFileInfo*> seeds(static_cast<size_t>(starts), nullptr);
  bool lastAdded = true;
  while (!IsFull() && !IsCancelled() && lastAdded) {
    lastAdded = false;
    for (int i = 0; i < starts && !IsFull() && !IsCancelled(); ++i) {
      CFileInfo*& seed = seeds[static_cast<size_t>(i)];
      bool again = true;
      CFileInfo* got = nullptr;
      while (again) {
        again = false;
        int skipped = 0;
        if (seed != nullptr) {
          got = AddBlock(*seed, a, skipped);
        } else {
          CFileInfo& song = *m_pStart->GetAt(i);
          Log(L"-->-->-->-->-->-->-->-->-->>");
          Log(L"Add start song to out array:");
          Log(Describe(song));
          got = AddToOutput(song, 0);
          if (a > 1) {
            // The start song counts as the first of its block, hence a - 1. If it could not be
            // added, it still serves as the seed.
            CFileInfo* block = AddBlock(got != nullptr ? *got : song, a - 1, skipped);
            if (block != nullptr) got = block;
          }
        }
        // Tries the same chain again after freeing as many recently played songs as were held
        // back. The loop ends because each retry needs a successful release and the table is
        // finite.
        if (got == nullptr && !IsFull() && skipped > 0 && m_Recent.Release(skipped)) again = true;
      }
      if (got == nullptr) {
        // One chain without a new song ends the run, which keeps the chains in step.
        lastAdded = false;
        break;
      }
      got->AddRef();
      if (seed != nullptr) seed->Release();
      seed = got;
      lastAdded = true;
    }
  }
  for (CFileInfo* seed : seeds)
    if (seed != nullptr) seed->Release();
  return true;
}

// Turns the mood settings into a search by parameters. Settings other than the four moods still
// reach the search through the copied parameter set, but do not affect the threshold or the count
// of moods.
bool CPLGenEngine::FindMoodAnswers(IPLGenSimilarity& similarity, int target, CKavrelAnswers& answers) {
  std::map<int, int> moods;
  m_Parameters.GetMoods(moods);
  int smallest = 100;
  bool any = false;
  int fourMoods = 0;
  int single = 0;
  for (const auto& [id, value] : moods) {
    switch (id) {
      case PLGEN_MOOD_EXCITED: ++g_crmKAVREL_GeneratePlaylist_Mood_Excited; break;
      case PLGEN_MOOD_QUIET: ++g_crmKAVREL_GeneratePlaylist_Mood_Quiet; break;
      case PLGEN_MOOD_CHEERFUL: ++g_crmKAVREL_GeneratePlaylist_Mood_Cheerful; break;
      case PLGEN_MOOD_SAD: ++g_crmKAVREL_GeneratePlaylist_Mood_Sad; break;
      default: continue;
    }
    ++fourMoods;
    single = id;
    if (value > 0 && (!any || value < smallest)) {
      smallest = value;
      any = true;
    }
  }
  // The threshold lies 20 points below the weakest mood above zero: 70 and 50 give (50 - 20) / 100
  // = 0.3. With no mood above zero the starting value of 100 gives 0.8.
  const float threshold = static_cast<float>(std::max(smallest - 20, 0)) / 100.0f;
  // Scattering picks from the whole range and the album and artist rules discard many answers, so
  // twice the target would not do as a limit.
  const bool all = m_Parameters.LirumMoodRandom || m_Parameters.IgnoreAlbum || m_Parameters.IgnoreArtist;
  CParametersHolder parameters;
  if (m_Parameters.GetKavrelParameters() != nullptr) parameters.set->CopyFrom(*m_Parameters.GetKavrelParameters());
  parameters.set->SetThreshold(threshold);
  parameters.set->SetCount(all ? -1 : 2 * target);
  m_fLastMoodThreshold = threshold;
  bool companion = false;
  // A lone cheerful or sad mood is searched with its companion parameter first. If that finds
  // nothing, the search is repeated below with the mood alone.
  if (fourMoods == 1 && single == PLGEN_MOOD_CHEERFUL) {
    parameters.set->SetParameter(PLGEN_MOOD_CHEERFUL_COMPANION, 100);
    companion = true;
  } else if (fourMoods == 1 && single == PLGEN_MOOD_SAD) {
    parameters.set->SetParameter(PLGEN_MOOD_SAD_COMPANION, 100);
    companion = true;
  }
  bool found = similarity.FindByParameters(*parameters.set, answers);
  if (companion && (!found || answers.GetCount() == 0)) {
    parameters.set->ClearParameters();
    parameters.set->SetParameter(single, moods[single]);
    answers.Clear();
    found = similarity.FindByParameters(*parameters.set, answers);
  }
  return found;
}

// Tests the recently played table before the filter, because the filter registers album and
// artist: a song held back now must still be able to pass after a release.
bool CPLGenEngine::TryMoodAnswer(CKavrelRespond2& answer) {
  if (!m_Recent.IsFree(answer.GetTuid())) return false;
  CFileInfo record;
  if (!LookupSimilarTrack(answer.GetTuid(), record) || !PassesFilter(record)) return false;
  return AddToOutput(record, answer.GetTuid()) != nullptr;
}

// Goes through the answers from the front. When the list is still short, it frees as many recently
// played songs as are missing and starts over; songs already added are refused again on the way.
void CPLGenEngine::FillFromAnswersInOrder(const CKavrelAnswers& answers, int target) {
  for (;;) {
    for (int i = 0; i < answers.GetCount() && !IsFull() && !IsCancelled(); ++i) TryMoodAnswer(*answers.GetAt(i));
    if (IsCancelled() || IsFull()) break;
    if (!m_Recent.Release(target - m_pOutput->GetCount())) break;
  }
}

// Varies the order from run to run. Tried answers leave `answers`, while `copy` keeps those not
// added for another pass after a release.
void CPLGenEngine::FillFromAnswersScattered(CKavrelAnswers& answers, int target) {
  CKavrelAnswers copy(answers);
  // Run k starts at k / 2 and steps by k through the shrinking list. For k = 3 and ten answers it
  // takes index 1, then index 4 of the remaining nine. For k = 0 it takes the answers from the
  // front in order.
  const int k = g_moodRuns++;
  const int step = k;
  int index = k / 2;
  while (!IsFull() && !IsCancelled() && answers.GetCount() > 0) {
    while (!IsFull() && !IsCancelled() && answers.GetCount() > 0) {
      index %= answers.GetCount();
      CKavrelRespond2* answer = answers.GetAt(index);
      if (TryMoodAnswer(*answer)) {
        for (int c = 0; c < copy.GetCount(); ++c)
          if (copy.GetAt(c)->GetTuid() == answer->GetTuid()) {
            copy.RemoveAt(c);
            break;
          }
        if (m_pOutput->GetCount() >= target) {
          // Here the number of songs also ends the list, and setting the flag stops both loops.
          m_bFull = 1;
          break;
        }
      }
      answers.RemoveAt(index);
      index += step;
    }
    // The inner loop may have emptied the list, so the answers not added are put back for the next
    // pass.
    answers = copy;
    if (IsCancelled() || IsFull() || answers.GetCount() == 0) break;
    if (!m_Recent.Release(target - m_pOutput->GetCount())) break;
  }
}

bool CPLGenEngine::RunMood() {
  IPLGenSimilarity* similarity = GetPLGenSimilarity();
  if (similarity == nullptr) return false;
  const int target = std::max(1, GetSongTarget());
  CKavrelAnswers answers;
  if (!FindMoodAnswers(*similarity, target, answers)) return false;
  if (m_Parameters.LirumMoodRandom)
    FillFromAnswersScattered(answers, target);
  else
    FillFromAnswersInOrder(answers, target);
  // One song is enough for success; whether the length was reached is judged by the caller through
  // HasWantedLength.
  return m_pOutput->GetCount() >= 1;
}

bool CPLGenEngine::Generate() {
  // Listed with the running tasks while the run lasts.
  CProgressIndication indication{OvOSAL::OvString(kRunningText)};
  switch (static_cast<PLGenProgression>(m_Parameters.ProgressionRule)) {
    case PLGenProgression::eLikeStart:
      ++g_crmKAVREL_GeneratePlaylist_LikeStart;
      return RunLikeStart(1);
    case PLGenProgression::eLikePredecessor:
      // Chains need a start song as their first seed, which a run from an analysis does not have.
      if (m_pAnalysisSource != nullptr) return false;
      ++g_crmKAVREL_GeneratePlaylist_LikePredecessor;
      return RunChained(1);
    case PLGenProgression::eBlockwise:
      if (m_pAnalysisSource != nullptr) return false;
      ++g_crmKAVREL_GeneratePlaylist_Blockwise;
      return RunChained(m_Parameters.Blocksize);
    case PLGenProgression::eByMood:
      return RunMood();
    default:
      return false;
  }
}

// Returns false only when the user accepts the offer to search the drives. A library that is too
// small does not block the command if the question is declined.
bool CPLGenEngine::CheckLibrarySize(CPLGenLibrary* library) {
  CPLGenLibrary own;
  const int count = (library != nullptr ? library : &own)->CountAudioTitles(kMinLibraryTitles);
  int answer = 0;
  if (count >= kMinLibraryTitles || CBaseInformationDlg<void>::FindStoredAnswer(kLibraryTooSmall, &answer) == 0)
    return true;
  const int choice = (g_messageBox != nullptr ? g_messageBox : DefaultMessage)(kLibraryTooSmall, kLibraryTooSmallText,
                                                                               MB_YESNO | MB_ICONQUESTION);
  if (choice != IDYES) return true;
  // The search of the local drives the message offers: the import dialog on
  // its folder page; the command does not run meanwhile.
  if (g_importOpener != nullptr) g_importOpener();
  return false;
}
