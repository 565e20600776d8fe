#pragma once
// CWriteContentInfo: brings an edited media record's tags into its file.
//
// One writer lives for one editing action (one record or a batch). For
// every record it refuses what cannot be written, asks through the
// write-protection handler (its base) whether a protected file may be
// changed, hands the format's tag writer to the process's thread pool (or
// runs it at once when asked to be synchronous), and after a successful
// write refreshes the record (time, size, field mask) and the media
// library through the IFileInfoLibrary seam.
//
// The answers of the prompts (skip all, yes to all, cancel) hold for every
// later record of the same writer. Attributes the handler lifted (the
// read-only bit) are set again when the writer goes; the destructor first
// lets every queued write of the writer finish, so a lifted attribute is
// never restored under a write that still needs it gone.
//
// Threads: a writer is not shared (its own calls come from one thread at a
// time, its flags are not guarded); its queued writes run on the pool's
// workers, one at a time in arrival order. The counts and the pending
// number of the queued writes are kept under the writer's outcome lock,
// which is never held while a tag is written, a notice is posted, the
// collector of the library's messages is let go or the progress task is
// released (its last release takes it off the progress manager). The registrations below
// are atomic and may be changed from any thread.
//
// Seams the layers above fill (none of them is owned; null for none):
// - the prompt object (IWriteProtHandlerUI), registered by the window layer;
// - the FLAC and Windows Media editors and the audio-file region handler
//   (IWriteBackTagEditors), registered by the conversion layer;
// - the players (IWriteBackPlayers), registered by the main controller;
// - the change notice to the main window (IWriteBackNotices);
// - the maker of the collector of the library's messages (a writer for
//   several files with prompts has one; they are shown together when the
//   writer and its queued writes are done).

#include <memory>

#include "config/WriteProtHandler.h"
#include "foundation/ThreadPool.h"
#include "platform/win32/base/Types.h"

class CFileInfo;
class COvID3v2Core;
class IFileInfoMessages;

// The tag editors that live above this layer.
class IWriteBackTagEditors {
 public:
  // The tags of a FLAC (38) or Windows Media (26) record into its file;
  // false when the editor failed or does not know the type.
  virtual bool WriteTags(CFileInfo& record) = 0;
  // The region data of a region record (kind flag 0x20) into the audio file.
  virtual bool WriteRegionData(CFileInfo& record) = 0;
  // Whether audio-file region handlers are open at the moment.
  virtual bool AreRegionHandlersOpen() = 0;
  // The tags of a FLAC (38) or Windows Media (26) record's file read into
  // the record with its play length (content fields the file lacks stay as
  // they were); false when the file cannot be read or the type has no
  // reader here.
  virtual bool ReadTags(CFileInfo& record) {
    (void)record;
    return false;
  }

 protected:
  ~IWriteBackTagEditors() = default;
};

// The decks of the player, as far as a tag write must know them.
class IWriteBackPlayers {
 public:
  virtual bool IsNothingPlaying() = 0;
  // Stops every player whose file lies under the path.
  virtual void StopPlayersUsingPath(const wchar_t* path) = 0;
  // When a deck holds the record's file, hands the change to its file
  // reader (applied when the file is released) and answers true.
  virtual bool DeferTagChange(CFileInfo& record) = 0;

 protected:
  ~IWriteBackPlayers() = default;
};

// The notices of a tag write for the window layer.
class IWriteBackNotices {
 public:
  // The file changed (old and new path are the same for a tag write).
  virtual void PostFileChange(const wchar_t* oldPath, const wchar_t* newPath, DWORD flags) = 0;
  // The file is being played: the change shows when it is stopped (63998).
  virtual void ShowDeferredWhilePlaying(const wchar_t* path) = 0;
  // A queued write of the file failed (held open by another program, a
  // read-only medium, gone, damaged): the file stays as it was and the
  // user must hear that the edit did not reach it. Called on the worker
  // that ran the write.
  virtual void ShowFailedWrite(const wchar_t* path) = 0;

 protected:
  ~IWriteBackNotices() = default;
};

class CWriteContentInfo : public CWriteProtHandler {
 public:
  // severalFiles: the user acts on more than one file (the prompts offer
  // the "all" buttons). prompt: the registered prompt object may be asked;
  // without it every question counts as refused.
  CWriteContentInfo(bool severalFiles, bool prompt);
  // Resumes the background activities if this writer suspended them, waits
  // for its queued writes, then restores the lifted attributes (base).
  ~CWriteContentInfo() override;
  CWriteContentInfo(const CWriteContentInfo&) = delete;
  CWriteContentInfo& operator=(const CWriteContentInfo&) = delete;

  // Writes one record's tags. False: no record, a virtual record, an
  // earlier cancel, refused write access, a record that cannot be written
  // (a region of an MP4 file, a failed region write) or -- synchronous --
  // the format writer's failure. Without `synchronous` the write is queued
  // on the thread pool and true means it was queued; the record and the
  // library are brought up to date by the worker after the write succeeded,
  // and the outcome is counted (GetSucceededWrites / GetFailedWrites); a
  // format writer that fails is told to the notices (ShowFailedWrite).
  bool WriteTags(CFileInfo* record, bool updateDatabase = true, bool suspendBackground = true,
                 bool synchronous = false);

  // Waits until every write this writer queued has run; true when all of
  // them ran within the time (a paused pool does not run them: resume the
  // background first).
  bool WaitForQueuedWrites(DWORD milliseconds);
  LONG GetSucceededWrites() const;
  LONG GetFailedWrites() const;
  bool IsBackgroundSuspended() const { return m_bSuspended; }
  // The progress task the queued writes share (cancel it to skip the
  // writes not yet started).
  AsyncWorking::CTaskWithProgress* GetTask() const { return m_pTask; }

  // The format dispatch: the tag writer of the record's type. Types with no
  // writer give false.
  static bool WriteByType(CFileInfo& record);
  // The tag reader of the registered editors for the record's type (FLAC,
  // Windows Media); false without editors or without a reader for the type.
  static bool ReadWithTagEditors(CFileInfo& record);

  // ---- program-wide registrations (not owned; null for none) ----
  // The prompt object: the most recent registration wins. Unregister
  // removes it only when it is the registered one, so that an object that
  // goes away never stays registered.
  static void RegisterPrompt(IWriteProtHandlerUI* ui);
  static void UnregisterPrompt(IWriteProtHandlerUI* ui);
  static IWriteProtHandlerUI* GetRegisteredPrompt();
  static void SetTagEditors(IWriteBackTagEditors* editors);
  static void SetPlayers(IWriteBackPlayers* players);
  static void SetNotices(IWriteBackNotices* notices);
  using MessagesFactory = IFileInfoMessages* (*)();
  static void SetMessagesFactory(MessagesFactory factory);
  // The writer's collector, or null.
  IFileInfoMessages* GetMessages() const;
  // The MP3 writers: the program's own trailer and the ID3v2 tag (defaults:
  // trailer off, ID3v2 on). The ID3v2 tag goes through `core` (null: the
  // process's client of the tag server).
  static void SetMp3Options(bool writeTrailer, bool writeId3v2);
  static void SetId3Core(COvID3v2Core* core);
  // The client the ID3v2 writes go through (readers of the same tags use it).
  static COvID3v2Core& GetId3Core();
  // The queue the writes go to (null: the process's pool).
  static void SetThreadPool(AsyncWorking::CThreadPool* pool);

 private:
  class CQueuedWrite;
  struct COutcome;
  friend class CQueuedWrite;

  bool WriteFileTags(CFileInfo& record, bool updateDatabase, DWORD keepMask, bool synchronous);
  // After a successful write: the record's time and size from the file,
  // its filled-field mask, and (when asked) the library.
  static bool Refresh(CFileInfo& record, bool updateDatabase, DWORD keepMask, bool prompt,
                      IFileInfoMessages* messages);
  static void NoticeAfterWrite(CFileInfo& record, bool written);

  bool m_bPrompt;
  bool m_bSuspended = false;
  AsyncWorking::CTaskWithProgress* m_pTask;
  // Shared with the queued writes, which may outlive a writer whose wait
  // timed out.
  std::shared_ptr<COutcome> m_pOutcome;
};
