#include "media/WriteContentInfo.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "foundation/BkgActivityController.h"
#include "foundation/OvFileSystemItem.h"
#include "media/FileInfo.h"
#include "media/FileInfoEx.h"
#include "media/FileInfoLibrary.h"
#include "media/OvID3v2Core.h"
#include "media/TagRecord.h"
#include "media/detail/OrvelFM.h"

using media_detail::COrvelFM;

namespace {

std::atomic<IWriteProtHandlerUI*> g_prompt{nullptr};
std::atomic<IWriteBackTagEditors*> g_editors{nullptr};
std::atomic<IWriteBackPlayers*> g_players{nullptr};
std::atomic<IWriteBackNotices*> g_notices{nullptr};
std::atomic<COvID3v2Core*> g_id3Core{nullptr};
std::atomic<AsyncWorking::CThreadPool*> g_pool{nullptr};
std::atomic<CWriteContentInfo::MessagesFactory> g_messagesFactory{nullptr};
std::atomic<bool> g_writeTrailer{false};
std::atomic<bool> g_writeId3v2{true};

// The field groups that a tag write leaves valid in the record, beside the
// type's own groups: 0x23000000 always, and the cover-cache groups unless
// the record brings a new picture (then the cached cover is stale).
constexpr DWORD kAlwaysKeptFields = 0x23000000;
constexpr DWORD kCoverCacheFields = 0x5C000000;
constexpr DWORD kNotKeptField = 0x8000;

// The change notice of a tag write: same old and new path, no flags.
constexpr DWORD kFileChangeFlags = 0;

// How long a writer that goes waits for its queued writes before it puts
// the lifted attributes back.
constexpr DWORD kQueuedWritesTimeout = 120000;

// The pool's task of every tag write: one write at a time in arrival
// order, so that two edits of one file reach it in the order they were
// made. The pool still reads a call's task after the call has run, so the
// task it is given lives for the process; the writer's progress task is
// fed and polled by the writes themselves.
AsyncWorking::CTask& WriteTask() {
  static AsyncWorking::CTask task(0, 0, 1, nullptr, true, 0);
  return task;
}

const wchar_t* PathOf(const CFileInfo& record) { return static_cast<const wchar_t*>(record.GetPath()); }

bool PictureChanged(const CFileInfo& record) {
  const auto* extended = dynamic_cast<const CFileInfoEx*>(&record);
  return extended != nullptr && extended->GetPicture().IsChanged();
}

COvID3v2Core& Id3Core() {
  COvID3v2Core* core = g_id3Core.load();
  return core != nullptr ? *core : COvID3v2Core::GetInstance();
}

// The record's tag values into the file's ID3v2 tag. The frames the record
// does not own (other text frames, private frames, …) stay as they were.
bool WriteId3v2(const CFileInfo& record) {
  COvID3v2Core& core = Id3Core();
  if (!core.IsAvailable()) return false;
  const wchar_t* path = PathOf(record);
  IOvID3Tag* tag = nullptr;
  if (!core.OpenTag(path, &tag, false) && !core.CreateTag(&tag)) return false;
  const CTagValues values = TagValuesFromRecord(record);
  bool ok = true;
  if (values.hasTitle) ok = core.SetTitle(tag, values.title.c_str()) && ok;
  if (values.hasArtist) ok = core.SetArtist(tag, values.artist.c_str()) && ok;
  if (values.hasAlbum) ok = core.SetAlbum(tag, values.album.c_str()) && ok;
  if (values.hasComment) ok = core.SetComment(tag, values.comment.c_str()) && ok;
  if (values.hasGenre) ok = core.SetGenre(tag, values.genre.c_str()) && ok;
  if (values.hasTrack && values.track >= 0) ok = core.SetTrack(tag, values.track) && ok;
  if (values.hasYear && values.year != 0) ok = core.SetYear(tag, values.year) && ok;
  if (values.hasTempo && values.tempo > 0.0f) ok = core.SetBPM(tag, values.tempo) && ok;
  if (values.hasRating) ok = core.SetRating(tag, values.ratingRaw, record.GetPlayCount()) && ok;
  if (values.pictureChanged && !values.picture.empty()) {
    const char* mime = values.pictureFormat == 6 ? "image/png" : values.pictureFormat == 4 ? "image/jpeg" : nullptr;
    if (mime != nullptr)
      ok = core.SetPicture(tag, mime, values.picture.data(), DWORD(values.picture.size()), L"", false) && ok;
  } else if (values.pictureChanged) {
    ok = core.RemovePicture(tag) && ok;
  }
  for (const auto& [id, text] : values.extraFrames) {
    if (id == kId3PartOfSetFrame)
      ok = core.SetNumbers(tag, text.c_str(), id.c_str()) && ok;
    else if (text.empty())
      ok = core.RemoveFrames(tag, id.c_str()) && ok;
    else
      ok = core.SetText(tag, text.c_str(), id.c_str()) && ok;
  }
  // A frame that could not be set is a failed write: the file is left as
  // it was rather than written with part of the change.
  if (ok) ok = core.WriteTagToFile(path, tag);
  tag->Release();
  return ok;
}

// The MP3 writer: the program's trailer, then the ID3v2 tag, as set.
bool WriteMp3Tags(CFileInfo& record) {
  if (record.IsRegion()) {
    IWriteBackTagEditors* editors = g_editors.load();
    return editors != nullptr && editors->WriteRegionData(record);
  }
  if (record.GetKindFlags() & CFileInfo::eKindHasRegions) return false;
  bool ok = true;
  if (g_writeTrailer.load()) ok = WriteTrailer(&record, nullptr);
  if (ok && g_writeId3v2.load()) ok = WriteId3v2(record);
  return ok;
}

}  // namespace

// ------------------------------------------------------------- the outcome

struct CWriteContentInfo::COutcome {
  std::mutex lock;
  std::condition_variable done;
  LONG pending = 0;
  LONG succeeded = 0;
  LONG failed = 0;
  // Fixed before the first write is queued.
  bool prompt = false;
  std::shared_ptr<IFileInfoMessages> messages;
};

// One queued write: the record and the task each with a reference of its
// own, released when the write has run.
class CWriteContentInfo::CQueuedWrite {
 public:
  CQueuedWrite(CFileInfo* record, AsyncWorking::CTaskWithProgress* task, std::shared_ptr<COutcome> outcome,
               bool updateDatabase, DWORD keepMask)
      : m_pRecord(record), m_pTask(task), m_pOutcome(std::move(outcome)), m_pMessages(m_pOutcome->messages),
        m_bUpdateDatabase(updateDatabase), m_dwKeep(keepMask) {
    m_pRecord->AddRef();
    m_pTask->AddRef();
    std::lock_guard<std::mutex> hold(m_pOutcome->lock);
    ++m_pOutcome->pending;
    m_pTask->OnCallAdded(nullptr);
  }

  // Runs on a worker of the pool.
  void WriteNow(int, COvAPCInvokation*) {
    bool written = false;
    if (!m_pTask->IsCancelled()) {
      written = WriteByType(*m_pRecord);
      NoticeAfterWrite(*m_pRecord, written);
      // Nobody waits for the result of a queued write: the user hears of a
      // failed one, or the edit would be lost without a word.
      if (!written)
        if (IWriteBackNotices* notices = g_notices.load()) notices->ShowFailedWrite(PathOf(*m_pRecord));
      // The library learns of the change only once the file holds it.
      if (written)
        written = Refresh(*m_pRecord, m_bUpdateDatabase, m_dwKeep, m_pOutcome->prompt, m_pMessages.get());
    }
    Finish(written);
  }

  // Counts the write and goes; also for a write that was never queued.
  void Finish(bool written) {
    std::shared_ptr<COutcome> outcome = m_pOutcome;
    AsyncWorking::CTaskWithProgress* task = m_pTask;
    m_pRecord->Release();
    // The collector may show its summary when this was its last user: not
    // under the outcome's lock.
    delete this;
    {
      // The outcome's lock also keeps the task's two counts: the writer's
      // writes feed them one at a time.
      std::lock_guard<std::mutex> hold(outcome->lock);
      task->OnCallRemoved(nullptr);
      ++(written ? outcome->succeeded : outcome->failed);
      --outcome->pending;
      outcome->done.notify_all();
    }
    // The last reference takes the task off the progress manager: not under
    // the outcome's lock.
    task->Release();
  }

 private:
  CFileInfo* m_pRecord;
  AsyncWorking::CTaskWithProgress* m_pTask;
  std::shared_ptr<COutcome> m_pOutcome;
  // The write holds the collector as long as it may add to it.
  std::shared_ptr<IFileInfoMessages> m_pMessages;
  bool m_bUpdateDatabase;
  DWORD m_dwKeep;
};

// ---------------------------------------------------------- registrations

void CWriteContentInfo::RegisterPrompt(IWriteProtHandlerUI* ui) { g_prompt.store(ui); }
void CWriteContentInfo::UnregisterPrompt(IWriteProtHandlerUI* ui) {
  IWriteProtHandlerUI* expected = ui;
  g_prompt.compare_exchange_strong(expected, nullptr);
}
IWriteProtHandlerUI* CWriteContentInfo::GetRegisteredPrompt() { return g_prompt.load(); }
void CWriteContentInfo::SetTagEditors(IWriteBackTagEditors* editors) { g_editors.store(editors); }

bool CWriteContentInfo::ReadWithTagEditors(CFileInfo& record) {
  IWriteBackTagEditors* editors = g_editors.load();
  return editors != nullptr && editors->ReadTags(record);
}
void CWriteContentInfo::SetPlayers(IWriteBackPlayers* players) { g_players.store(players); }
void CWriteContentInfo::SetNotices(IWriteBackNotices* notices) { g_notices.store(notices); }
void CWriteContentInfo::SetMessagesFactory(MessagesFactory factory) { g_messagesFactory.store(factory); }
void CWriteContentInfo::SetMp3Options(bool writeTrailer, bool writeId3v2) {
  g_writeTrailer.store(writeTrailer);
  g_writeId3v2.store(writeId3v2);
}
void CWriteContentInfo::SetId3Core(COvID3v2Core* core) { g_id3Core.store(core); }
COvID3v2Core& CWriteContentInfo::GetId3Core() { return Id3Core(); }
void CWriteContentInfo::SetThreadPool(AsyncWorking::CThreadPool* pool) { g_pool.store(pool); }

// ------------------------------------------------------------- the writer

CWriteContentInfo::CWriteContentInfo(bool severalFiles, bool prompt)
    : CWriteProtHandler(severalFiles ? 1 : 0, prompt ? g_prompt.load() : nullptr),
      m_bPrompt(prompt),
      // Level 0, one write at a time in arrival order: two edits of the same
      // file in one batch reach it in the order they were made.
      m_pTask(new AsyncWorking::CTaskWithProgress(0, 0, 1, nullptr, true, 0)),
      m_pOutcome(std::make_shared<COutcome>()) {
  m_pTask->AddRef();
  m_pOutcome->prompt = prompt;
  if (severalFiles && prompt) {
    if (MessagesFactory factory = g_messagesFactory.load()) m_pOutcome->messages.reset(factory());
  }
}

IFileInfoMessages* CWriteContentInfo::GetMessages() const { return m_pOutcome->messages.get(); }

CWriteContentInfo::~CWriteContentInfo() {
  // Resumed first: a paused pool would never run the writes waited for.
  if (m_bSuspended) {
    if (CBkgActivityController* controller = CBkgActivityController::PeekInstance()) controller->Resume();
    m_bSuspended = false;
  }
  WaitForQueuedWrites(kQueuedWritesTimeout);
  // The collected messages are shown now (or, after a timed-out wait, when
  // the last queued write lets the collector go).
  std::shared_ptr<IFileInfoMessages> messages;
  {
    std::lock_guard<std::mutex> hold(m_pOutcome->lock);
    messages.swap(m_pOutcome->messages);
  }
  messages.reset();
  m_pTask->Release();
  // The base puts back the attributes it lifted.
}

LONG CWriteContentInfo::GetSucceededWrites() const {
  std::lock_guard<std::mutex> hold(m_pOutcome->lock);
  return m_pOutcome->succeeded;
}

LONG CWriteContentInfo::GetFailedWrites() const {
  std::lock_guard<std::mutex> hold(m_pOutcome->lock);
  return m_pOutcome->failed;
}

bool CWriteContentInfo::WaitForQueuedWrites(DWORD milliseconds) {
  std::unique_lock<std::mutex> hold(m_pOutcome->lock);
  return m_pOutcome->done.wait_for(hold, std::chrono::milliseconds(milliseconds),
                                   [this] { return m_pOutcome->pending == 0; });
}

bool CWriteContentInfo::WriteTags(CFileInfo* record, bool updateDatabase, bool suspendBackground, bool synchronous) {
  if (record == nullptr || record->IsVirtual() || IsCancelled()) return false;
  // Only a record that matched its file before the edit may stand for the
  // file in the library afterwards.
  updateDatabase = updateDatabase && record->CheckUpToDate();

  DWORD fields = (record->GetRequiredFieldMask() & ~kNotKeptField) | kAlwaysKeptFields;
  if (!PictureChanged(*record)) fields |= kCoverCacheFields;
  const DWORD keep = record->GetFilledFieldMask() & fields;

  const wchar_t* path = PathOf(*record);
  const int drive = COrvelFM::GetDriveNumberOfPath(path);
  if (drive == -1 || COrvelFM::IsCDDrive(drive) || (record->GetKindFlags() & CFileInfo::eKindHasRegions)) {
    // Nothing can be written there: the record stands as edited.
    if (IWriteBackNotices* notices = g_notices.load()) notices->PostFileChange(path, path, kFileChangeFlags);
    return Refresh(*record, updateDatabase, keep, m_bPrompt, GetMessages());
  }

  if (suspendBackground && !m_bSuspended) {
    // Counted even when the activities did not stop in time: Resume follows.
    CBkgActivityController::GetInstance()->Suspend(FALSE);
    m_bSuspended = true;
  }

  const bool regionRecord = record->IsRegion();
  switch (record->GetFileType()) {
    case CFileInfo::eTypeMp3:
      break;
    case CFileInfo::eTypeOgg:
    case CFileInfo::eTypeWma:
    case CFileInfo::eTypeFlac:
      if (regionRecord) {
        IWriteBackTagEditors* editors = g_editors.load();
        const bool ok = editors != nullptr && editors->WriteRegionData(*record);
        if (!ok) return false;
        return Refresh(*record, updateDatabase, keep, m_bPrompt, GetMessages());
      }
      break;
    case CFileInfo::eTypeAac:
      if (regionRecord) return false;
      break;
    default:
      // Nothing to write for the type: the record and library are refreshed.
      return Refresh(*record, updateDatabase, keep, m_bPrompt, GetMessages());
  }
  return WriteFileTags(*record, updateDatabase, keep, synchronous);
}

bool CWriteContentInfo::WriteFileTags(CFileInfo& record, bool updateDatabase, DWORD keep, bool synchronous) {
  const wchar_t* path = PathOf(record);
  if (!CheckWriteAccess(path, multipleFiles, false)) return false;

  if (IWriteBackPlayers* players = g_players.load()) {
    if (players->IsNothingPlaying()) {
      players->StopPlayersUsingPath(path);
    } else if (players->DeferTagChange(record)) {
      // The deck writes the change when it lets the file go; the library
      // hears of it then, not now.
      if (IWriteBackNotices* notices = g_notices.load()) notices->ShowDeferredWhilePlaying(path);
      record.SetUpToDate(false);
      return true;
    }
  }

  if (synchronous) {
    const bool written = WriteByType(record);
    NoticeAfterWrite(record, written);
    if (!written) return false;
    return Refresh(record, updateDatabase, keep, m_bPrompt, GetMessages());
  }

  // Cleared before the write is queued: the worker's refresh after the write
  // must not be undone by this thread.
  record.SetUpToDate(false);
  auto* job = new CQueuedWrite(&record, m_pTask, m_pOutcome, updateDatabase, keep);
  AsyncWorking::CThreadPool* pool = g_pool.load();
  if (pool == nullptr) pool = AsyncWorking::CThreadPool::GetInstance();
  if (!pool->Invoke1(job, &CQueuedWrite::WriteNow, 0, AsyncWorking::CInvokeOptions(&WriteTask()))) {
    job->Finish(false);
    return false;
  }
  return true;
}

bool CWriteContentInfo::WriteByType(CFileInfo& record) {
  switch (record.GetFileType()) {
    case CFileInfo::eTypeMp3:
      return WriteMp3Tags(record);
    case CFileInfo::eTypeOgg:
      return WriteOggTags(&record);
    case CFileInfo::eTypeAac:
      return WriteAacTags(&record);
    case CFileInfo::eTypeWma:
    case CFileInfo::eTypeFlac: {
      IWriteBackTagEditors* editors = g_editors.load();
      return editors != nullptr && editors->WriteTags(record);
    }
    default:
      return false;
  }
}

void CWriteContentInfo::NoticeAfterWrite(CFileInfo& record, bool written) {
  // A picture that reached the file is the record's cover from now on.
  if (written && PictureChanged(record))
    if (ICoverCacheSource* covers = GetCoverCacheSource())
      covers->OnPictureWritten(record, static_cast<const CFileInfoEx&>(record).GetPicture());
  IWriteBackNotices* notices = g_notices.load();
  if (notices == nullptr) return;
  IWriteBackTagEditors* editors = g_editors.load();
  const bool regionHandlersOpen = editors != nullptr && editors->AreRegionHandlersOpen();
  if (regionHandlersOpen && (!written || record.IsRegion())) return;
  const wchar_t* path = PathOf(record);
  notices->PostFileChange(path, path, kFileChangeFlags);
}

bool CWriteContentInfo::Refresh(CFileInfo& record, bool updateDatabase, DWORD keep, bool prompt,
                                IFileInfoMessages* messages) {
  OvOSAL::OvFileSystemItem item{OvOSAL::OvPath(record.GetItemPath())};
  if (item.IsValid()) {
    record.SetModified(item.GetLastWriteTime());
    record.SetFileSize(item.GetFileSize());
    record.SetFilledFieldMask(keep);
  }
  if (!updateDatabase) return true;
  IFileInfoLibrary* library = GetFileInfoLibrary();
  if (library == nullptr || !library->EnsureOpen()) return true;
  return library->StoreFileInfo(record, prompt, messages);
}
