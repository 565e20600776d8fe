/*
 * Connects the playlist generator to the similarity engine and runs the analysis that supplies its
 * data. Each query holds the engine lock for its whole duration, reports 0 or false when no engine
 * is available, and turns the engine's respond objects into plain answers. The analysis functions
 * take a file's type and length from the library, not from the caller's record, and mark a file
 * analysed only after its analysis gave a track id. The installed similarity object is owned here,
 * while the generator holds a bare pointer to it.
 */
#include "playlists/PLGenPlexton.h"

#include <memory>

#include "appgui/InformationDlg.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "playlists/KavrelAudioChamber.h"
#include "playlists/KavrelParameters.h"
#include "playlists/KavrelPlexton.h"
#include "playlists/PLGenLibrary.h"

namespace {

PLGenMessageBox g_box = nullptr;
const wchar_t kAskAnalysisText[] =
    L"Zu den markierten Titeln hat es noch keine Klanganalyse gegeben, damit liegen die "
    L"\u00c4hnlichkeitsinformationen noch nicht vor, m\u00f6chten Sie diese jetzt ermitteln?";

int Ask(UINT id, const wchar_t* text, UINT flags) {
  // A replacement box, when set, answers in place of the dialog and gets the same id, text and
  // flags.
  if (g_box != nullptr) return g_box(id, text, flags);
  return CBaseInformationDlg<void>::ShowFromAnyThread(text, id, flags, -1, nullptr, nullptr);
}

void MoveAnswers(TKavrelRespondList& results, CKavrelAnswers& answers) {
  for (CKavrelRespond2* respond : results) {
    answers.Add(respond->GetTuid(), respond->GetSimilarity());
    // Each respond carries a reference that ends here, once its id and similarity are copied. The
    // list is then cleared so that no released pointer remains in it.
    respond->Release();
  }
  results.clear();
}

std::unique_ptr<CPLGenPlextonSimilarity> g_installed;

}  // namespace

void SetPlextonMessageBox(PLGenMessageBox box) { g_box = box; }

int AskPlextonQuestion(UINT id, const wchar_t* text, UINT flags) { return Ask(id, text, flags); }

int AskPlextonAnalysis() { return Ask(kPlextonAskAnalysis, kAskAnalysisText, MB_YESNOCANCEL | MB_ICONQUESTION); }

int CPLGenPlextonSimilarity::GetHalfTrackCount() {
  CKavrelPlextonLock guard;
  return guard.Get() != nullptr ? guard->GetHalfTrackCount() : 0;
}

int CPLGenPlextonSimilarity::GetMaxResults() {
  CKavrelPlextonLock guard;
  return guard.Get() != nullptr ? guard->GetMaxResults() : 0;
}

bool CPLGenPlextonSimilarity::FindSimilar(CFileInfo& file, CKavrelParameters2& parameters, CKavrelAnswers& answers) {
  CKavrelPlextonLock guard;
  if (guard.Get() == nullptr) return false;
  TKavrelRespondList results;
  const bool found = guard->FindSimilar(&file, parameters, results, nullptr, 0, nullptr);
  // Runs even when the search reports failure, so that responds already delivered are still
  // released.
  MoveAnswers(results, answers);
  return found;
}

bool CPLGenPlextonSimilarity::FindByParameters(CKavrelParameters2& parameters, CKavrelAnswers& answers) {
  CKavrelPlextonLock guard;
  if (guard.Get() == nullptr) return false;
  TKavrelRespondList results;
  const bool found = guard->FindByParameters(parameters, results, nullptr, nullptr);
  MoveAnswers(results, answers);
  return found;
}

bool CPLGenPlextonSimilarity::FindSimilarToObject(CKavrelAudioChamber* object, CKavrelParameters2& parameters,
                                                  CKavrelAnswers& answers) {
  if (object == nullptr) return false;
  CKavrelPlextonLock guard;
  if (guard.Get() == nullptr) return false;
  TKavrelRespondList results;
  const bool found = guard->FindSimilarToAnalysis(object, parameters, results, nullptr, nullptr);
  MoveAnswers(results, answers);
  return found;
}

// Returns 0 when all chosen files were analysed, 1 when some failed or none needed analysis, -1
// when a record could not be loaded, -2 when the question was cancelled and -3 when it was
// answered with No. After -2 and -3 `analysed` holds the titles already known; after -1 it is
// unchanged.
int CPLGenPlextonSimilarity::AnalyseFileList(CFileInfoArray& list, CFileInfoArray& analysed, int options) {
  std::unique_ptr<CPLGenLibrary> own;
  CPLGenLibrary* library = m_pLibrary;
  if (library == nullptr) {
    own = std::make_unique<CPLGenLibrary>();
    library = own.get();
  }
  CFileInfoArray chosen;
  CFileInfoArray known;
  for (int i = 0; i < list.GetCount(); ++i) {
    CFileInfo* record = list.GetAt(i);
    if (record == nullptr || !record->HasFileID()) continue;
    CFileInfo fresh;
    // The library's own record: its type, length and analysis state.
    if (!library->LoadFileInfoById(record->GetFileID(), fresh)) return -1;
    if (fresh.GetMediaClass() != CFileInfo::eMediaAudio) continue;
    if (IsAnalysedState(fresh.GetAnalysisState())) {
      record->SetAnalysisState(fresh.GetAnalysisState());
      known.Add(record);
      continue;
    }
    // Dividing by 10000 turns 100-nanosecond units into milliseconds: 300000000 becomes 30000.
    // Titles that are too short are skipped without counting as failures.
    if (fresh.GetStreamLength() / 10000 < kPlextonMinimumAnalysisMs) continue;
    chosen.Add(record);
  }
  analysed.RemoveAll();
  analysed.Append(known);
  if (chosen.GetCount() == 0) return 1;
  if ((options & kAnalyseAsk) != 0) {
    const int answer = AskPlextonAnalysis();
    if (answer == IDNO) return -3;
    if (answer != IDYES) return -2;
  }
  bool failed = false;
  for (int i = 0; i < chosen.GetCount(); ++i) {
    CFileInfo* record = chosen.GetAt(i);
    // A title whose analysis fails keeps this state, not an outdated one.
    record->SetAnalysisState(eAnalysisNotLookedUp);
    ULONGLONG tuid = 0;
    float tempo = 0.0f;
    // The order matters: the library is told only after the analysis succeeded with a nonzero id.
    // One failure does not stop the remaining titles.
    if (CKavrelAudioChamber::AnalyseFile(*record, tuid, &tempo) < 0 || tuid == 0 ||
        !library->MarkAnalysed(record->GetFileID(), tempo)) {
      failed = true;
      continue;
    }
    record->SetAnalysisState(eAnalysisDone);
    analysed.Add(record);
  }
  return failed ? 1 : 0;
}

bool AnalyseLibraryFile(int fileId) {
  CPLGenLibrary library;
  CFileInfo* record = new CFileInfo;
  record->AddRef();
  bool stored = false;
  // Hidden files are refused here as well, and a file already marked analysed is analysed again.
  if (library.LoadFileInfoById(fileId, *record) && record->GetMediaClass() == CFileInfo::eMediaAudio &&
      !record->IsHidden() && record->GetStreamLength() / 10000 >= kPlextonMinimumAnalysisMs) {
    ULONGLONG tuid = 0;
    float tempo = 0.0f;
    stored = CKavrelAudioChamber::AnalyseFile(*record, tuid, &tempo) >= 0 && tuid != 0 &&
             library.MarkAnalysed(fileId, tempo);
  }
  record->Release();
  return stored;
}

bool ListUnanalysedLibraryFiles(std::vector<int>& fileIds) {
  CPLGenLibrary library;
  return library.ReadUnanalysedAudioIds(fileIds);
}

void InstallPlextonSimilarity() {
  // A repeated install reuses the existing object, so a pointer handed out earlier stays valid.
  if (!g_installed) g_installed = std::make_unique<CPLGenPlextonSimilarity>();
  SetPLGenSimilarity(g_installed.get());
}

void RemovePlextonSimilarity() {
  // The generator's pointer is withdrawn before the object is destroyed, or it would dangle. A
  // similarity object installed by someone else is left alone, but the engine is shut down in
  // either case.
  if (GetPLGenSimilarity() == g_installed.get()) SetPLGenSimilarity(nullptr);
  CKavrelPlextonImpl::Shutdown();
  g_installed.reset();
}
