// Loading playlist files into the player's playlist and the insertion of
// records, folders and playlist files at a position of it.
//
// The readers of foreign lists hand each record to an insertion target of
// their own (CReaderTarget) that goes through InsertRecord, so that they
// get the checks, the audio-before-pictures order and the deck moves of the
// list's insertion. The own format's document appends through AppendEntry
// with the load's context.

#include <algorithm>
#include <cwctype>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "appgui/InformationDlg.h"
#include "appgui/PlaylistEntry.h"
#include "config/CRMCounterTable.h"
#include "foundation/OvFileFind.h"
#include "foundation/OvFileSystemItem.h"
#include "foundation/TextCase.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/FileInfoLibrary.h"
#include "media/GuiThreadCalls.h"
#include "media/detail/OrvelFM.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/FileSystem.h"
#include "playback/SetupPlaylist.h"
#include "playlists/CueSheetDocument.h"
#include "playlists/PlaylistITunes.h"
#include "playlists/PlaylistITunesXML.h"
#include "playlists/PlaylistJorvo.h"
#include "playlists/PlaylistM3U.h"
#include "playlists/PlaylistPLS.h"

namespace {

using Hold = OvOSAL::OvCriticalSectionLock;
using media_detail::COrvelFM;

// This type counts as a picture for DefaultFileCheck alone. IsPicture27, and with it the deck
// slots and the duplicate-photo check, knows only eTypePicture.
constexpr UINT kTypeOtherPicture = 13;
constexpr UINT kStrManyFiles = 62377;
constexpr UINT kStrSamePhotoTwice = 62424;
constexpr int kAnswerYes = 6;  // IDYES

// Guards g_question. The askers copy the handler under this lock and call the copy after letting
// go, so a handler that waits for the user, or that calls SetQuestionHandler itself, does not
// block on it.
std::mutex g_hookLock;
CSetupPlaylist::Question g_question;

using sonvera::text::Lower;

// The extension of the record's path with its dot ("" without one).
std::wstring ExtensionOf(const CFileInfo& record) {
  // The last dot counts only when it lies behind the last separator: "C:\a.b\song" has its dot at
  // 4 and its separator at 6, so the dot belongs to the folder and the result is empty.
  const std::wstring path = static_cast<const wchar_t*>(record.GetPath());
  const size_t dot = path.find_last_of(L'.');
  const size_t sep = path.find_last_of(L"\\/");
  if (dot == std::wstring::npos || (sep != std::wstring::npos && dot < sep)) return L"";
  return path.substr(dot);
}

// The extension must be passed with its dot and in lower case, since only the record's side is
// lowered. With exact set the case has to match too: "A.M3U" is taken for ".m3u", but "A.OVPL" is
// not taken for ".ovpl".
bool HasExtension(const CFileInfo& record, const wchar_t* extension, bool exact) {
  const std::wstring e = ExtensionOf(record);
  return exact ? e == extension : Lower(e.c_str()) == extension;
}

// Accepts null, so the result of RecordAt can be passed straight in.
bool IsPicture27(const CFileInfo* record) { return record && record->GetFileType() == CFileInfo::eTypePicture; }

bool IsPictureRecord(const CFileInfo& record) {
  return record.GetFileType() == CFileInfo::eTypePicture || record.GetFileType() == kTypeOtherPicture;
}

// Without a call manager (no main window) the caller's thread counts as
// the interface thread.
bool OnGuiThread() {
  IGuiThreadCalls* calls = GetGuiThreadCalls();
  return calls == nullptr || calls->IsGuiThread();
}

// Opens the library when needed. The readers ask this before they insert anything and give up with
// 0 when it fails.
bool LibraryOpen() {
  IFileInfoLibrary* library = GetFileInfoLibrary();
  return library != nullptr && library->EnsureOpen();
}

bool FileIsThere(const CFileInfo& record) {
  return OvOSAL::OvFileSystemItem(OvOSAL::OvPath(record.GetItemPath())).IsValid();
}

// 0 means take the record, 1 means refuse it. A path outside the file system is taken without a
// look, since there is no file to find. Photos with a file never get here, because RunFileCheck
// answers them first.
int DefaultFileCheck(CFileInfo& record, bool, const wchar_t*) {
  if (IsPictureRecord(record)) return 1;
  if (!record.IsFileSystemPath()) return 0;
  return FileIsThere(record) ? 0 : 1;
}

// 0 lets the record into the list. InsertEntryAt turns 3 into its stop answer 2, and every other
// value into the plain refusal 1.
int RunFileCheck(CFileInfo& record, bool mayAsk, const wchar_t* base) {
  // A photo is shown in the visual slot and printed, never played on a
  // deck: the play check (which turns every picture away) does not apply.
  // It is taken when its file is there, so that lists, drops and loaded
  // playlist files can hold photos at all.
  if (record.GetFileType() == CFileInfo::eTypePicture && record.IsFileSystemPath()) return FileIsThere(record) ? 0 : 1;
  // The file-system manager's check once the program installed it.
  if (COrvelFM* manager = COrvelFM::GetPlayFileCheck())
    return manager->CheckFileBeforePlay(&record, mayAsk, false, base);
  return DefaultFileCheck(record, mayAsk, base);
}

// The large-insertion question: nothing up to 40 files, then the stored
// question of the information box.
bool AskManyFiles(int count) {
  CSetupPlaylist::Question question;
  {
    std::lock_guard<std::mutex> hold(g_hookLock);
    question = g_question;
  }
  // The handler is asked only above the limit: 40 files pass unasked, 41 raise the question. Any
  // answer but yes declines the whole insertion.
  if (question) return count <= 40 || question(kStrManyFiles, count) == kAnswerYes;
  return CBaseInformationDlg<>::CheckStoredAnswer(count, 40, 200, kStrManyFiles);
}

// The duplicate-photo question; true when both copies stay.
bool AskSamePhotoTwice() {
  CSetupPlaylist::Question question;
  {
    std::lock_guard<std::mutex> hold(g_hookLock);
    question = g_question;
  }
  // A stored answer is looked up first here and wins over an installed handler, whereas
  // AskManyFiles goes to the handler first.
  int stored = 0;
  if (CBaseInformationDlg<>::FindStoredAnswer(kStrSamePhotoTwice, &stored) == 0) return stored == kAnswerYes;
  if (question) return question(kStrSamePhotoTwice, 2) == kAnswerYes;
  return CBaseInformationDlg<>::ShowFromAnyThread(L"M\u00f6chten Sie wirklich zwei identische Fotos hintereinander "
                                                 L"einf\u00fcgen?",
                                                 kStrSamePhotoTwice, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, 0,
                                                 nullptr, nullptr) == kAnswerYes;
}

// The target the text readers insert through: each record goes through the
// playlist's InsertRecord at the running position.
class CReaderTarget final : public ISetupPlaylist {
 public:
  // The reader function keeps this object on its stack and declares it before the document that
  // uses it, so it outlives the document. AddRef and Release can therefore be empty. The collector
  // is borrowed as well.
  CReaderTarget(CSetupPlaylist& list, CMultiReq* collector) : m_list(list), m_collector(collector) {}
  void AddRef() override {}
  void Release() override {}
  int GetEntryCount() override { return m_list.GetCount(); }
  CFileInfo* GetEntryFileInfo(int index) override { return m_list.GetEntryFileInfo(index); }
  OvOSAL::OvPath GetPath() override { return m_list.GetPath(); }
  OvOSAL::OvString GetName() override { return m_list.GetName(); }
  bool InsertFiles(int position, CFileInfoArray& files, DWORD flags) override {
    // The position is a request: InsertEntryAt clamps it to the list and may shift it to keep
    // audio ahead of the visual entries.
    for (int i = 0; i < files.GetCount(); ++i)
      if (CFileInfo* record = files.GetAt(i)) m_list.InsertRecord(*record, position + i, flags, m_collector);
    return true;
  }

 private:
  CSetupPlaylist& m_list;
  CMultiReq* m_collector;
};

enum { eReaderM3U = 1, eReaderPLS = 2 };

}  // namespace

// An empty handler brings the information boxes back.
void CSetupPlaylist::SetQuestionHandler(Question question) {
  std::lock_guard<std::mutex> hold(g_hookLock);
  g_question = std::move(question);
}

// ---- the own record ----------------------------------------------------------------

const CFileInfo* CSetupPlaylist::GetFileInfo() {
  // The pointer leads to the list's own record, not to a copy. SetOwnRecord, BeginLoad and LoadM3U
  // later overwrite that same object in place.
  Hold hold(m_lock);
  return m_pOwnRecord->GetPath().IsEmpty() ? nullptr : m_pOwnRecord.get();
}

bool CSetupPlaylist::IsNamed() {
  Hold hold(m_lock);
  return m_bNamed != 0;
}

bool CSetupPlaylist::HasFile() {
  Hold hold(m_lock);
  return m_bHasFile != 0;
}

bool CSetupPlaylist::IsSavable() {
  Hold hold(m_lock);
  return m_bSavable != 0;
}

void CSetupPlaylist::SetSavable(bool savable) {
  Hold hold(m_lock);
  m_bSavable = savable ? 1 : 0;
}

void CSetupPlaylist::SetOwnRecord(const CFileInfo& record) {
  // Naming the list also changes where InsertEntryAt looks for titles: from then on the base
  // folder comes from the list's own path instead of the title's.
  Hold hold(m_lock);
  *m_pOwnRecord = record;
  m_bNamed = 1;
}

void CSetupPlaylist::SetHasFile(bool hasFile) {
  Hold hold(m_lock);
  m_bHasFile = hasFile ? 1 : 0;
}

// A copy of the file's record, with the album "Neue Playliste" when it has
// none, as a playlist (type 8); the list counts as named.
void CSetupPlaylist::BeginLoad(const CFileInfo& record) {
  Hold hold(m_lock);
  *m_pOwnRecord = record;
  if (m_pOwnRecord->GetAlbum().IsEmpty()) m_pOwnRecord->SetAlbum(L"Neue Playliste");
  m_pOwnRecord->SetFileType(CFileInfo::eTypePlaylist);
  m_bNamed = 1;
}

// After a read: deck 0 on the first entry, deck 1 on the second (the first
// of a one-entry list); a JPEG picture there leaves the slot as it was.
void CSetupPlaylist::TakeLoadedDecks() {
  // An empty list gives -1 for both slots, a single entry gives 0 and 0, five entries give 0 and
  // 1. The slots set while the entries went in are overwritten here, which is why the readers call
  // this after their last insertion and before they tell the views.
  Hold hold(m_lock);
  const int count = int(m_entries.size());
  const int want[2] = {0, count == 1 ? 0 : 1};
  for (int slot = 0; slot < 2; ++slot) {
    if (count == 0) {
      m_nDeck[slot] = -1;
    } else if (!IsPicture27(RecordAt(want[slot]))) {
      m_nDeck[slot] = want[slot];
    }
  }
}

// ---- loading -----------------------------------------------------------------------

int CSetupPlaylist::LoadPath(const wchar_t* path, DWORD flags, CMultiReq* collector, CProgressMessageUI* progress) {
  if (path == nullptr || *path == 0) return 0;
  CFileInfo record;
  if (!COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(path), record, 0, 0)) return 0;
  const int answer = LoadFile(record, flags, collector, progress);
  bool sorted = false;
  {
    // The readers insert in file order, so a list that is shown by another column, or descending,
    // has to be sorted again after the load. The sort does not touch the answer.
    Hold hold(m_lock);
    sorted = m_nSortColumn != eSortOrder || m_bSortDescending;
  }
  if (sorted) {
    Hold hold(m_lock);
    SortEntries();
  }
  return answer;
}

// The meaning of the result depends on the format. ".ovpl" and ".xspf" give 1 for success and 0
// for failure, and ".pl_debug" gives 0 either way. The other lists give the number of titles read,
// or -1 when an XML file or cue sheet cannot be read. An unknown extension gives 0 and leaves the
// list as it was.
int CSetupPlaylist::LoadFile(const CFileInfo& record, DWORD flags, CMultiReq* collector, CProgressMessageUI* progress) {
  if (HasExtension(record, L".ovpl", true)) {
    ++g_crmIMPORT_Playlist_OvPL;
    return LoadDocument(record, flags, collector, progress, OvPlaylist::CPlaylist::eFormatOv, true) ? 1 : 0;
  }
  if (HasExtension(record, L".pl_debug", true)) {
    LoadDocument(record, flags, collector, progress, OvPlaylist::CPlaylist::eFormatDebug, true);
    return 0;
  }
  if (HasExtension(record, L".m3u", false)) return LoadM3U(record, flags, collector, progress);
  if (HasExtension(record, L".cue", false)) return LoadCueSheet(record, flags, collector, progress);
  if (HasExtension(record, L".pls", false)) return LoadPLS(record, flags, collector, progress);
  if (HasExtension(record, L".txt", false)) return LoadText(record, flags, collector, progress);
  if (HasExtension(record, L".xml", false)) return LoadXml(record, flags, collector, progress);
  if (HasExtension(record, L".xspf", false)) return LoadXspf(record, flags, collector, progress) ? 1 : 0;
  return 0;
}

int CSetupPlaylist::LoadM3U(const CFileInfo& record, DWORD flags, CMultiReq* collector, CProgressMessageUI* progress) {
  {
    Hold hold(m_lock);
    Clear();
  }
  // The views are told with the lock released, as everywhere in these functions, so that a view
  // reading the list from another thread is not held up.
  NotifyViews(-1);
  ++g_crmIMPORT_Playlist_M3U;
  if (LibraryOpen()) {
    // The record starts blank and gets only the path and the type, so unlike after BeginLoad no
    // album is filled in. When the library cannot be opened the list stays empty and keeps its
    // earlier record.
    Hold hold(m_lock);
    *m_pOwnRecord = CFileInfo();
    m_pOwnRecord->SetPath(record.GetPath());
    m_pOwnRecord->SetFileType(CFileInfo::eTypePlaylist);
    m_sTitle = record.GetPath().GetFileName();
    m_bNamed = 1;
  }
  const int answer = ReadM3U(record, GetCount(), flags, collector, progress);
  // Must come after the read, because the insertions and the reader itself mark the list as
  // modified.
  SetModified(false);
  return answer;
}

// Every list format loads the same way: the list is emptied and its views
// told, it takes the file's name, the format's reader appends from the
// start, and the freshly loaded list counts as unchanged.
int CSetupPlaylist::LoadWith(ListReader read, const CFileInfo& record, DWORD flags, CMultiReq* collector,
                             CProgressMessageUI* progress) {
  {
    Hold hold(m_lock);
    Clear();
  }
  NotifyViews(-1);
  BeginLoad(record);
  // The list was just cleared, so GetCount() hands the reader position 0. BeginLoad has to run
  // before this, since InsertEntryAt takes the base folder for relative paths from the list's own
  // record.
  const int answer = (this->*read)(record, GetCount(), flags, collector, progress);
  SetModified(false);
  return answer;
}

int CSetupPlaylist::LoadPLS(const CFileInfo& record, DWORD flags, CMultiReq* collector, CProgressMessageUI* progress) {
  return LoadWith(&CSetupPlaylist::ReadPLS, record, flags, collector, progress);
}

int CSetupPlaylist::LoadText(const CFileInfo& record, DWORD flags, CMultiReq* collector, CProgressMessageUI* progress) {
  return LoadWith(&CSetupPlaylist::ReadText, record, flags, collector, progress);
}

int CSetupPlaylist::LoadXml(const CFileInfo& record, DWORD flags, CMultiReq* collector, CProgressMessageUI* progress) {
  return LoadWith(&CSetupPlaylist::ReadXml, record, flags, collector, progress);
}

int CSetupPlaylist::LoadCueSheet(const CFileInfo& record, DWORD flags, CMultiReq* collector,
                                 CProgressMessageUI* progress) {
  ++g_crmIMPORT_Playlist_CUE;
  return LoadWith(&CSetupPlaylist::ReadCueSheet, record, flags, collector, progress);
}

bool CSetupPlaylist::LoadXspf(const CFileInfo& record, DWORD flags, CMultiReq* collector, CProgressMessageUI* progress) {
  return LoadWith(&CSetupPlaylist::ReadXspf, record, flags, collector, progress) == 1;
}

int CSetupPlaylist::ReadLines(int reader, const CFileInfo& record, int position, DWORD flags, CMultiReq* collector,
                              CProgressMessageUI* progress) {
  // A negative position means the end of the list, here and in the other readers that take a
  // position.
  if (position < 0) position = GetCount();
  if (!LibraryOpen()) return 0;
  // Stands in when the caller brings no collector. It is declared ahead of the target and the
  // document, so it is still there when they are destroyed.
  CMultiReq local;
  CReaderTarget target(*this, collector ? collector : &local);
  const DWORD readFlags = flags | eInsertAfter | eInsertWalk;
  std::unique_ptr<CPlaylistenDocument> document;
  if (reader == eReaderM3U)
    document = std::make_unique<CPlaylistM3U>(&target, position, readFlags, 0);
  else
    document = std::make_unique<CPlaylistPLS>(&target, position, readFlags, 0);
  document->Load(record, 64, progress, (flags & eInsertProgress) != 0);
  const int added = document->GetCount();
  document->Close();
  TakeLoadedDecks();
  NotifyViews(-1);
  SetModified(added > 0);
  return added;
}

int CSetupPlaylist::ReadM3U(const CFileInfo& record, int position, DWORD flags, CMultiReq* collector,
                            CProgressMessageUI* progress) {
  return ReadLines(eReaderM3U, record, position, flags, collector, progress);
}

int CSetupPlaylist::ReadPLS(const CFileInfo& record, int position, DWORD flags, CMultiReq* collector,
                            CProgressMessageUI* progress) {
  return ReadLines(eReaderPLS, record, position, flags, collector, progress);
}

// The song list iTunes exports as tab-separated text.
int CSetupPlaylist::ReadText(const CFileInfo& record, int position, DWORD flags, CMultiReq* collector,
                             CProgressMessageUI* progress) {
  if (position < 0) position = GetCount();
  if (!LibraryOpen()) return 0;
  CMultiReq local;
  CReaderTarget target(*this, collector ? collector : &local);
  CPlaylistITunesTXT document(&target, position, flags | eInsertAfter | eInsertWalk, 0);
  document.Load(record, 64, progress, (flags & eInsertProgress) != 0);
  const int added = document.GetCount();
  document.Close();
  TakeLoadedDecks();
  NotifyViews(-1);
  SetModified(added > 0);
  return added;
}

// An iTunes library file: the tracks of its last playlist that are not
// protected.
int CSetupPlaylist::ReadXml(const CFileInfo& record, int position, DWORD flags, CMultiReq* collector,
                            CProgressMessageUI*) {
  if (position < 0) position = GetCount();
  CPlaylistITunesXML document;
  // -1 tells an unreadable file from 0, which stands for a closed library or a file without usable
  // tracks. The file is therefore tried before the library is opened.
  if (!document.LoadAsPlaylist(record)) return -1;
  if (!LibraryOpen()) return 0;
  CMultiReq local;
  if (collector == nullptr) collector = &local;
  flags |= eInsertAfter | eInsertWalk;
  int added = 0;
  for (int i = 0; i < document.GetCount(); ++i) {
    CFileInfo track;
    if (document.IsExcluded(i) || !document.GetEntry(i, track) || track.GetPath().IsEmpty()) continue;
    // Answer 2 ends the whole read. A track refused with 1 does not, and the next one is tried.
    if (InsertRecord(track, position, flags, collector) == 2) break;
    ++position;
    ++added;
  }
  TakeLoadedDecks();
  NotifyViews(-1);
  SetModified(added > 0);
  return added;
}

int CSetupPlaylist::ReadCueSheet(const CFileInfo& record, int position, DWORD flags, CMultiReq* collector,
                                 CProgressMessageUI*) {
  if (position < 0) position = GetCount();
  CMultiReq local;
  if (collector == nullptr) collector = &local;
  flags |= eInsertAfter | eInsertWalk;
  // The sheet gets no target and only parses. The loop below inserts the tracks itself, because
  // each one has to be stored in the library first.
  CJorvoCueSheetDocument sheet(nullptr, position, flags, 0);
  if (!sheet.LoadSheet(record, 0)) return -1;
  if (!LibraryOpen()) return 0;
  IFileInfoLibrary* library = GetFileInfoLibrary();
  int added = 0;
  int last = 0;
  for (int i = 0; i < sheet.GetCount() && last != 2; ++i) {
    CFileInfo track;
    if (!sheet.GetTrack(i, track)) continue;
    // A track the library does not store is left out of the list. The library pointer needs no
    // check here, since LibraryOpen has just found it non-null.
    if (!library->StoreFileInfo(track, false, nullptr)) continue;
    last = InsertRecord(track, position, flags, collector);
    ++position;
    ++added;
  }
  TakeLoadedDecks();
  NotifyViews(-1);
  SetModified(added > 0);
  return added;
}

int CSetupPlaylist::ReadXspf(const CFileInfo& record, int, DWORD flags, CMultiReq* collector,
                             CProgressMessageUI* progress) {
  // The position is not used: the document appends through AppendEntry. The list is not cleared
  // again below, because LoadWith has already emptied and named it.
  if (!HasExtension(record, L".xspf", false)) return 0;
  return LoadDocument(record, flags, collector, progress, OvPlaylist::CPlaylist::eFormatXSPF, false) ? 1 : 0;
}

bool CSetupPlaylist::LoadDocument(const CFileInfo& record, DWORD flags, CMultiReq* collector,
                                  CProgressMessageUI* progress, int kind, bool clearFirst) {
  // Reading a playlist leaves its file's attributes as the user set them
  // (a read-only list stays read-only; saving over it then fails).
  if (clearFirst) {
    {
      Hold hold(m_lock);
      Clear();
    }
    BeginLoad(record);
  }
  CMultiReq local;
  // The context travels through the document as a plain pointer and comes back in AppendEntry,
  // where it is cast to this type again. It lives on this stack, so it is valid only while
  // LoadInto runs.
  CPlaylistLoadContext context{flags, collector ? collector : &local};
  CPlaylistJorvo document;
  const bool ok = document.LoadInto(*this, record, kind, &context, progress);
  if (ok) {
    {
      Hold hold(m_lock);
      // Path and name are set after the read, so they name this file whatever the read did to the
      // own record.
      m_pOwnRecord->SetPath(record.GetPath());
      m_pOwnRecord->SetName(record.GetName());
      m_sTitle = record.GetPath().GetFileName();
      // Only the own format makes this a list with a file. After an XSPF or debug list the flag
      // keeps its earlier value.
      if (kind == OvPlaylist::CPlaylist::eFormatOv) m_bHasFile = 1;
    }
    TakeLoadedDecks();
  } else {
    // A failed read may have appended some entries already. They are dropped, so a failure leaves
    // an empty list, never a partial one.
    Hold hold(m_lock);
    Clear();
  }
  NotifyViews(-1);
  SetModified(false);
  return ok;
}

bool CSetupPlaylist::AppendEntry(CPlaylistEntry* entry, DWORD flags, void* context) {
  if (entry == nullptr) return false;
  // With a context, its flags and collector replace the flags argument. Any answer but 0, refusal
  // or stop, is reported as false.
  auto* load = static_cast<CPlaylistLoadContext*>(context);
  const int answer = AddLoadedEntry(*entry, load ? load->flags : flags, load ? load->collector : nullptr);
  return answer == 0;
}

int CSetupPlaylist::AddLoadedEntry(CPlaylistEntry& entry, DWORD flags, CMultiReq* collector) {
  int position = GetCount();
  // The search needs a list already ordered by name. An empty list skips it and takes position 0.
  if ((flags & eInsertByName) && position > 0) position = FindInsertPositionByName(entry.GetName(), 0, position);
  entry.m_nListPosition = position;
  return InsertEntryAt(entry, position, flags, collector);
}

// Binary search over lower-cased names between low and high, under the lock so that the entries
// cannot move meanwhile. For "d" in a, c, e: low 0 and high 3 give mid 1, "c" is smaller, so low
// becomes 1; mid 2 is "e", so high becomes 2; the answer is 2. An equal name returns its own
// index, which puts the new entry before it.
int CSetupPlaylist::FindInsertPositionByName(const OvOSAL::OvString& name, int low, int high) {
  Hold hold(m_lock);
  const std::wstring key = Lower(name);
  auto nameAt = [&](int i) { return Lower(m_entries[size_t(i)]->GetName()); };
  const int count = int(m_entries.size());
  while (true) {
    if (high - low < 2) {
      // The loop can end without having compared the entry at low. Without this test a name
      // smaller than the first one would land at 1 instead of 0.
      if (low >= 0 && low < count && key < nameAt(low)) return low;
      return high;
    }
    const int mid = low + (high - low) / 2;
    if (mid < 0 || mid >= count) return high;
    const std::wstring at = nameAt(mid);
    if (key == at) return mid;
    if (key > at)
      low = mid;
    else
      high = mid;
  }
}

// ---- inserting ---------------------------------------------------------------------

int CSetupPlaylist::InsertRecords(CFileInfoArray& records, int position, DWORD flags) {
  // Answers: 0 when the insertion ran or there was nothing to insert, 2 when the user declined the
  // number of files, 3 when the call is refused as a whole.
  if (!OnGuiThread()) return 3;
  CFileInfoArray work;
  // The expansion works on copies, so the caller's array keeps its playlists and folders. The
  // question below then counts the expanded titles: one folder with 100 files counts as 100.
  work.AppendCopies(records);
  work.ExpandPlaylists();
  work.ExpandFolders(nullptr);
  const int n = work.GetCount();
  if (n == 0) return 0;
  if (!(flags & eInsertNoCountQuestion) && !AskManyFiles(n)) return 2;
  if (work.GetAt(0) == nullptr) return 0;
  if (!(flags & eInsertNoCD)) {
    // One CD track is enough to set the flag for the whole batch: ten records with a single CD
    // track among them insert nothing.
    for (int i = 0; i < n; ++i) {
      CFileInfo* r = work.GetAt(i);
      if (r && r->GetFileType() == CFileInfo::eTypeCDTrack) flags |= eInsertConvert;
    }
  }
  // CD tracks reach the list through the conversion manager, which the
  // player's playlist has no access to yet: they are refused as a whole.
  if (flags & eInsertConvert) return 3;
  CMultiReq collector;
  int p = position < 0 ? GetCount() : position;
  for (int i = 0; i < n; ++i) {
    CFileInfo* r = work.GetAt(i);
    if (r == nullptr) continue;
    const int before = GetCount();
    const int answer = InsertFile(*r, p, flags | eInsertNoNotify | eInsertWalk | eInsertCheck, &collector, nullptr);
    // The position moves on by what the list really grew, since a record may add none or many
    // entries. From 10, a playlist file that adds three titles leads to 13, and a refused file
    // leaves 10.
    p += GetCount() - before;
    if (answer == 2) break;
  }
  NotifyViews(-1);
  return 0;
}

int CSetupPlaylist::InsertFile(const CFileInfo& record, int position, DWORD flags, CMultiReq* collector,
                               CProgressMessageUI* progress) {
  // Decides how a playlist file is taken. An empty list loads it and takes over its name, while a
  // filled list keeps its own name and only receives the titles at the position.
  const bool empty = GetCount() == 0;
  if (record.IsFolder()) {
    if (record.IsParentEntry()) return 0;
    return InsertFolder(record.GetPath().ToString(), position, flags, collector, progress);
  }
  const bool own = HasExtension(record, L".ovpl", true);
  const bool debug = HasExtension(record, L".pl_debug", true);
  if (own || debug) {
    const int kind = own ? OvPlaylist::CPlaylist::eFormatOv : OvPlaylist::CPlaylist::eFormatDebug;
    if (empty) {
      LoadDocument(record, flags | eInsertCheck, collector, progress, kind, true);
    } else {
      CPlaylistJorvo document;
      // The two pointers travel as message-sized values. The InsertRecord overload with passA and
      // passB casts them back in this same order, collector first, so both places must change
      // together.
      document.ExpandInto(*this, position, record, kind, reinterpret_cast<WPARAM>(collector),
                          reinterpret_cast<LPARAM>(progress));
    }
    // For a playlist file the answer is 0 whatever its read returned. Callers that need to know
    // what was added compare GetCount() before and after.
    return 0;
  }
  if (HasExtension(record, L".m3u", false)) {
    if (empty)
      LoadM3U(record, flags, collector, progress);
    else
      ReadM3U(record, position, flags, collector, progress);
    return 0;
  }
  if (HasExtension(record, L".cue", false)) {
    if (empty)
      LoadCueSheet(record, flags, collector, progress);
    else
      ReadCueSheet(record, position, flags, collector, progress);
    return 0;
  }
  if (HasExtension(record, L".pls", false)) {
    if (empty)
      LoadPLS(record, flags, collector, progress);
    else
      ReadPLS(record, position, flags, collector, progress);
    return 0;
  }
  return InsertRecord(record, position, flags | eInsertAfter, collector);
}

int CSetupPlaylist::AppendFile(const CFileInfo& record, DWORD flags, CMultiReq* collector,
                               CProgressMessageUI* progress) {
  return InsertFile(record, GetCount(), flags, collector, progress);
}

// The items of the folder in the order of their names (the host's listing
// has no order of its own), files and sub-folders alike.
int CSetupPlaylist::InsertFolder(const wchar_t* path, int position, DWORD flags, CMultiReq* collector,
                                 CProgressMessageUI* progress) {
  struct Item {
    std::wstring name;
    OvOSAL::OvPath path;
    bool folder;
  };
  // The listing is collected completely before anything is inserted, because the order is known
  // only after the sort. The sort key is the lower-cased full path, so case does not matter.
  std::vector<Item> items;
  for (OvOSAL::OvFileFind find{OvOSAL::OvPath(path)}; find.IsFound(); find.FindNext()) {
    OvOSAL::OvFileSystemItem& item = find.GetCurrentItem();
    if (item.IsDots()) continue;
    items.push_back({Lower(item.GetFullPath().ToString()), item.GetFullPath(), item.IsDirectory()});
  }
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.name < b.name; });
  COrvelFM& fm = COrvelFM::GetInstance();
  int answer = 0;
  int count = GetCount();
  for (const Item& item : items) {
    // The growth caused by the previous item is added before the next one goes in. With position 4
    // and 10 entries, a first file that adds one title sends the second item to 5, and a
    // sub-folder moves it on by all its titles.
    const int now = GetCount();
    position += now - count;
    count = now;
    if (item.folder) {
      answer = InsertFolder(item.path.ToString(), position, flags | eInsertWalk, collector, progress);
      continue;
    }
    const UINT type = COrvelFM::LookupFileType(item.path.GetExt());
    const int cls = COrvelFM::GetMediaClass(type);
    // Unknown types and those of no playable class are passed over silently, so covers, texts and
    // the like in a music folder do not end up as refused titles.
    if (type == 0 || cls == CFileInfo::eMediaOther) continue;
    CFileInfo record;
    if (!fm.GetFileInfo(item.path, record, 0, 0)) continue;
    fm.UpdateFileType(record);
    answer = InsertFile(record, position, flags | eInsertWalk, collector, progress);
  }
  return answer;
}

int CSetupPlaylist::InsertRecord(const CFileInfo& record, int position, DWORD flags, CMultiReq* collector) {
  // InsertEntryAt puts a clone into the list, so this wrapper is only a carrier. The AddRef and
  // Release pair around the call frees it whatever the answer.
  auto* wrapper = new CPlaylistEntry(&record, m_nId);
  wrapper->AddRef();
  wrapper->m_nListPosition = position + int(flags & eInsertAfter);
  const int answer = InsertEntryAt(*wrapper, position, flags, collector);
  wrapper->Release();
  return answer;
}

int CSetupPlaylist::InsertRecord(int position, const CFileInfo& record, DWORD flags, WPARAM passA, LPARAM passB) {
  const int before = GetCount();
  InsertFile(record, position, flags, reinterpret_cast<CMultiReq*>(passA),
             reinterpret_cast<CProgressMessageUI*>(passB));
  // This overload returns the number of entries gained, not an answer code. The duplicate-photo
  // check can remove both neighbours of a new photo: five entries become 5 + 1 - 2 = 4, and the
  // difference of -1 is reported as 0.
  return std::max(0, GetCount() - before);
}

int CSetupPlaylist::InsertEntryAt(CPlaylistEntry& entry, int position, DWORD flags, CMultiReq*) {
  // The list keeps its own clone, and the reference taken here becomes the one held by m_entries.
  // Every way out before the insertion must release it. Answers: 0 to go on, 1 for a refused
  // title, 2 to stop the whole run.
  CPlaylistEntry* copy = entry.Clone();
  if (copy == nullptr) return 0;
  copy->AddRef();
  CFileInfo* record = copy->GetFileInfo(true);
  const bool known = COrvelFM::GetInstance().UpdateFileType(*record);
  if (flags & eInsertCheck) {
    OvOSAL::OvString base;
    {
      Hold hold(m_lock);
      // A named list's titles are looked for in its folder (none when it
      // has no file), an unnamed list's in their own.
      base = m_bNamed ? BaseFolder(m_pOwnRecord->GetPath(), nullptr) : BaseFolder(OvOSAL::OvPath(), record);
    }
    // A path the record marks as relative to its list names the file in
    // the base folder: no check, the file name is taken over there.
    const bool relative = record->IsPathRelative();
    if (relative) {
      OvOSAL::OvPath path = record->GetPath();
      if (!base.IsEmpty() && path.SetRootAndDir(base)) record->SetPath(path);
    }
    const int check = relative ? 0 : RunFileCheck(*record, !(flags & eInsertNoQuestions), base);
    if (check != 0) {
      copy->Release();
      if (!(flags & eInsertNotModified)) SetModified(true);
      // Only check result 3 becomes 2, on which InsertRecords and the XML and cue sheet loops
      // break off. Any other refusal costs just this title.
      return check == 3 ? 2 : 1;
    }
  }
  if (!known) {
    copy->Release();
    if (!(flags & eInsertNotModified)) SetModified(true);
    // A title of unknown type is dropped, yet the answer is 0, so a running insertion goes on.
    return 0;
  }
  int h = 0;
  {
    Hold hold(m_lock);
    const int count = int(m_entries.size());
    // The flag's bit value itself serves as the offset. An append at position 5 of five entries
    // overshoots with it and is clamped back to 5.
    h = std::clamp(position + int(flags & eInsertAfter), 0, count);
    if (count > 0) {
      // Keeps all audio entries ahead of the videos and pictures, which the list relies on as one
      // block at the end. With three songs and two photos, a photo wanted at 1 moves up to 3, and
      // a song wanted at 5 moves back to 3.
      if (record->IsVideoOrPicture()) {
        while (h < count && !IsVisualAt(h)) ++h;
      } else {
        while (h >= 1 && IsVisualAt(h - 1)) --h;
      }
    }
    m_entries.insert(m_entries.begin() + h, copy);
    copy->m_nListPosition = h;
    // Each entry stores its own position, so those behind the new one move up by one. An append
    // has none behind it and skips the walk.
    if (h != int(m_entries.size()) - 1)
      for (CPlaylistEntry* e : m_entries)
        if (e != copy && e->m_nListPosition >= h) ++e->m_nListPosition;
  }
  // Keeps each deck on its title: a deck at 4 moves to 5 when the new entry lands at 2.
  for (int slot = 0; slot < kSlots; ++slot) {
    const int at = GetDeckIndex(slot);
    if (at >= h) SetCurrentIndex(at + 1, slot);
  }
  // Has to follow the shift above. A slot without a title set to h any earlier would be counted as
  // shifted and end up at h + 1.
  for (int slot = 0; slot < kSlots; ++slot)
    if (GetDeckIndex(slot) == -1) SetCurrentIndex(h, slot);
  if (flags & eInsertPhotoCheck) CheckDuplicatePhotos(h);
  if (!(flags & eInsertNotModified)) SetModified(true);
  return 0;
}

void CSetupPlaylist::CheckDuplicatePhotos(int index) {
  // The lock covers only the comparison. It is released before the question is asked, so the list
  // is not held while a box waits for the user.
  auto samePhoto = [&](int other) {
    Hold hold(m_lock);
    CFileInfo* a = RecordAt(index);
    CFileInfo* b = RecordAt(other);
    return IsPicture27(a) && IsPicture27(b) && a->GetPath() == b->GetPath();
  };
  // The following neighbour goes first: removing it leaves index valid for the second check.
  // Removing the preceding one first would move the new photo down to index - 1.
  if (samePhoto(index + 1) && !AskSamePhotoTwice()) RemoveEntryAt(index + 1, true);
  if (samePhoto(index - 1) && !AskSamePhotoTwice()) RemoveEntryAt(index - 1, true);
}
