/*
 * Brings an iTunes library into the program's library as a job of the scan engine.
 * ImportITunesLibrary lets the user choose, hands the prepared reader to a job and queues it; a
 * worker later runs HandleITunesImport, which stores the tracks the reader reports and then saves
 * the playlists. A job can also be written to an ini section and filled again from it. Two
 * process-wide hooks, held in atomics because a worker reads them, supply a playlist folder and
 * apply covers.
 */
#include "scanning/ITunesImport.h"

#include <atomic>
#include <string>

#include "config/IniFile.h"
#include "media/FileInfo.h"
#include "playback/PlaylistFolder.h"
#include "playlists/CreateDirectoryPath.h"
#include "playlists/ImportITunesDlg.h"
#include "playlists/PlaylistITunesXML.h"
#include "scanning/MediaScanEngine.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

// While this is null and the player has no playlist folder, ImportPlaylistFolder returns an empty
// path.
std::atomic<OwnPlaylistsFolderSource> g_ownPlaylistsFolder{nullptr};
std::atomic<ITunesArtworkApplier> g_artworkApplier{nullptr};

CMediaScanMessage2* MakeITunesImport() { return new CMSM_ITunesImport(); }

}  // namespace

// Returns the applier set before, so that a caller can put it back; with null the import skips the
// cover step.
ITunesArtworkApplier SetITunesArtworkApplier(ITunesArtworkApplier applier) { return g_artworkApplier.exchange(applier); }

namespace {

// Where the imported playlists go: the player's playlist folder; until the
// user set one, the program's own playlists folder in the music folder
// (made when it is missing).
OvPath ImportPlaylistFolder() {
  OvPath folder = GetPlaylistFolder();
  if (!folder.IsEmpty()) return folder;
  if (const OwnPlaylistsFolderSource source = g_ownPlaylistsFolder.load()) {
    const std::wstring own = source();
    if (!own.empty() && CreateDirectoryPath(own.c_str(), true)) return OvPath(own.c_str());
  }
  return OvPath();
}

}  // namespace

void SetOwnPlaylistsFolderSource(OwnPlaylistsFolderSource source) { g_ownPlaylistsFolder.store(source); }

void RegisterITunesImportJobType() { CMediaScanMessage2::SetTypeFactory(CMSM_ITunesImport::kType, &MakeITunesImport); }

// Takes ownership of the reader. Without one it makes a default reader, so that Load has an object
// to fill.
CMSM_ITunesImport::CMSM_ITunesImport(CPlaylistITunesXML* reader)
    : CMediaScanMessage2(kType, 4, true), m_pReader(reader != nullptr ? reader : new CPlaylistITunesXML()) {}

CMSM_ITunesImport::~CMSM_ITunesImport() = default;

bool CMSM_ITunesImport::Save(const wchar_t* section, COVIniFile& ini) {
  if (!m_pReader) return false;
  if (!CMediaScanMessage2::Save(section, ini)) return false;
  bool ok = ini.WriteString(section, L"Type", std::to_wstring(kType).c_str());
  // The write stands left of `&& ok`, so one failed value does not keep the later ones from being
  // written.
  ok = ini.WriteString(section, L"iTunes_FileName", m_pReader->GetLocation().ToString()) && ok;
  ok = ini.WriteString(section, L"iTunes_CoverImport", m_pReader->GetCoverImport() ? L"1" : L"0") && ok;
  return ok;
}

bool CMSM_ITunesImport::Load(COVIniFile& ini, const wchar_t* section) {
  if (!m_pReader) return false;
  CMediaScanMessage2::Load(ini, section);
  const OvString path =
      ini.GetString(section, L"iTunes_FileName", CPlaylistITunes::GetLibraryPath().ToString());
  m_pReader->SetLibraryPath(OvPath(path));
  // A section without this key imports covers.
  m_pReader->SetCoverImport(ini.GetInt(section, L"iTunes_CoverImport", 1) != 0);
  return true;
}

bool ImportITunesLibrary(CWnd* parent) {
  auto reader = std::make_unique<CPlaylistITunesXML>();
  // Without a library where iTunes keeps it the user picks the file.
  CImportITunesDlg dialog(reader.get(), parent, !CPlaylistITunes::LibraryExists());
  if (dialog.DoModal() != IDOK) return false;
  CMediaScanEngine2* engine = nullptr;
  if (!CMediaScanEngine2::GetEngine(&engine)) return false;
  // The job owns the reader from here on, as the dialog left it; `reader` is null afterwards.
  TScanRef<CMSM_ITunesImport> job(new CMSM_ITunesImport(reader.release()), false);
  job->SetPriority(1);
  const bool queued = engine->AddMessage(job.Get(), true, false);
  // The engine reference is given back whether or not the job was accepted.
  engine->Release();
  return queued;
}

// ---- the engine's side ----

int CMediaScanEngine2::HandleITunesImport(CWorker& worker, CMSM_ITunesImport& job) {
  CPlaylistITunesXML* reader = job.GetReader();
  if (reader == nullptr) return CMediaScanEngineCallback::rsNotDone;
  // Without the library's write object nothing is imported.
  if (BatchOf(worker) == nullptr) return CMediaScanEngineCallback::rsNotDone;
  // Gathers follow-up work while the tracks are read; it is queued only after the commit below.
  TScanRef<CMSM_ScanFile> bulk(new CMSM_ScanFile(), false);

  CNotification note{6};
  note.text = L"iTunes Bibliothek wird durchsucht...";
  PostNotification(std::move(note));

  // The reader's progress and its tracks, on this worker.
  struct Listener : IPlaylistITunesXMLCB, IPlaylistITunesItemSink {
    CMediaScanEngine2* engine;
    CWorker* worker;
    CMSM_ITunesImport* job;
    CMSM_ScanFile* bulk;
    int imported = 0;
    bool ShouldContinue() override { return !engine->m_bCancelAll.load() && !engine->m_bStopping.load(); }
    void DoIdleWork() override { engine->YieldPoint(worker, job); }
    void OnTracksRead(int) override {}
    void OnPlaylistEntriesRead(int) override {}
    void OnITunesTrack(CPlaylistITunes& document, const OvPath& file, const OvPath& artwork) override {
      if (engine->m_bCancelAll.load() || engine->m_bStopping.load()) {
        // This mark also keeps the playlists from being saved when the engine is stopping, since
        // the test before SavePlaylists reads only m_bCancelAll itself.
        document.SetCancelled(true);
        return;
      }
      // The track's cover from the artwork cache first, so that the
      // library reads the track with it.
      if (ITunesArtworkApplier apply = g_artworkApplier.load();
          apply != nullptr && document.GetCoverImport() && !artwork.ToString().IsEmpty())
        apply(static_cast<const wchar_t*>(file.ToString()), static_cast<const wchar_t*>(artwork.ToString()));
      CFileInfo record;
      const DWORD options = GetLastScanFlags() & CMediaScanMessage2::soImportKept;
      if (engine->ReadFileIntoLibrary(worker, file.ToString(), options, job, record, bulk, false)) ++imported;
      engine->YieldPoint(worker, job);
    }
  } listener;
  listener.engine = this;
  listener.worker = &worker;
  listener.job = &job;
  listener.bulk = bulk.Get();

  // Looked up when the job runs, so a folder changed while the job was queued still counts.
  reader->SetPlaylistFolder(ImportPlaylistFolder());
  reader->ScanArtwork();
  int savedPlaylists = 0;
  if (reader->Import(&listener)) {
    reader->ReportItems(&listener);
    if (!m_bCancelAll.load() && !reader->IsCancelled()) {
      reader->SavePlaylists();
      // The new playlist files are library files like the tracks.
      for (const OvPath& playlist : reader->GetSavedPlaylists()) {
        // Options 0 and no bulk job: a playlist file adds no follow-up work, and a failed read
        // does not lower the playlist count.
        CFileInfo record;
        ReadFileIntoLibrary(&worker, playlist.ToString(), 0, &job, record, nullptr, false);
      }
      savedPlaylists = static_cast<int>(reader->GetSavedPlaylists().size());
    }
  }
  // Runs after a cancel too, so tracks already stored are kept, and before the follow-up job can
  // reach a worker.
  CommitBatch(worker);
  job.SetResult(listener.imported, savedPlaylists);

  if (!m_bCancelAll.load() && bulk->HasWork()) {
    if (GetScanAfterImport()) {
      const int stripped = bulk->StripOptions(CMediaScanMessage2::soAnalysisRequest, CMediaScanMessage2::soMeasures);
      // The item count is taken after the stripping: with 3 returned by it, 10 items left and 4 of
      // them carrying 0x10, the counter grows by 9.
      m_nAwaitingAnalysis +=
          static_cast<ULONGLONG>(stripped + bulk->GetItemCount() - bulk->CountItemsWithOptions(0x10));
    }
    // Asked again because the stripping may have left nothing to do.
    if (bulk->HasWork()) AddMessage(bulk.Get(), true, false);
  }
  // A cancelled or failed import ends here as well and counts as done.
  return CMediaScanEngineCallback::rsDone;
}
