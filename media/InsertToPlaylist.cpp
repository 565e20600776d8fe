#include "media/InsertToPlaylist.h"

#include <atomic>
#include <memory>

#include "media/FileInfoArray.h"
#include "media/GuiThreadCalls.h"
#include "media/detail/OrvelFM.h"

namespace {

std::atomic<IGuiThreadCalls*> g_guiCalls{nullptr};
std::atomic<IPlaylistFileInserter*> g_inserter{nullptr};

// The flags the playlist's append and insert are given for produced files.
constexpr DWORD kInsertFlags = 64;

// A record held with one reference, released when the holder goes.
struct RecordRef {
  explicit RecordRef(CFileInfo* r = nullptr) : record(r) {
    if (record) record->AddRef();
  }
  RecordRef(const RecordRef& other) : RecordRef(other.record) {}
  RecordRef& operator=(const RecordRef&) = delete;
  ~RecordRef() {
    if (record) record->Release();
  }
  CFileInfo* record;
};

}  // namespace

void SetGuiThreadCalls(IGuiThreadCalls* calls) { g_guiCalls.store(calls); }
IGuiThreadCalls* GetGuiThreadCalls() { return g_guiCalls.load(); }
void SetPlaylistFileInserter(IPlaylistFileInserter* inserter) { g_inserter.store(inserter); }

CInsertToPlaylist::CInsertToPlaylist(ISetupPlaylist* playlist, int position, BOOL hidden)
    : m_position(position), m_hidden(hidden), m_playlist(playlist) {
  if (m_playlist) {
    m_playlist->AddRef();
    if (const CFileInfo* own = m_playlist->GetFileInfo()) m_playlistInfo.CopyFrom(own);
  }
}

CInsertToPlaylist::~CInsertToPlaylist() {
  if (!m_playlist) return;
  // The playlist is saved on the interface thread once the job is done,
  // unless it is a hidden one; the poster does not wait.
  const CFileInfo* own = m_playlist->GetFileInfo();
  const bool hidden = own && own->IsHidden();
  IGuiThreadCalls* gui = GetGuiThreadCalls();
  if (!hidden && gui) {
    ISetupPlaylist* playlist = m_playlist;
    playlist->AddRef();
    if (!gui->Post([playlist] {
          playlist->Save(1);
          playlist->Release();
        }))
      playlist->Release();
  }
  m_playlist->Release();
}

void CInsertToPlaylist::Process(const wchar_t* path, CFileInfo* record) {
  OvOSAL::OvString text(path ? path : L"");
  IGuiThreadCalls* gui = GetGuiThreadCalls();
  if (!gui) return;  // nowhere to insert: there is no interface thread
  if (gui->IsGuiThread()) {
    ProcessOnGuiThread(text, record);
    return;
  }
  // Carried over with a copy of the record and a reference to this step.
  RecordRef copy(record ? record->Clone() : nullptr);
  AddRef();
  if (!gui->Post([this, text, copy] {
        ProcessOnGuiThread(text, copy.record);
        Release();
      }))
    Release();
}

void CInsertToPlaylist::ProcessOnGuiThread(const OvOSAL::OvString& path, CFileInfo* record) {
  RecordRef produced(record ? record->Clone() : new CFileInfo());
  if (!record && !media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(path), *produced.record, 0, 0))
    return;
  if (m_hidden) produced.record->SetHidden(true);
  CFileInfoArray files;
  files.Add(produced.record);
  if (m_playlist) {
    // The position stays the same for every file.
    if (m_position < 0)
      m_playlist->AppendFiles(files, kInsertFlags);
    else
      m_playlist->InsertFiles(m_position, files, kInsertFlags);
    return;
  }
  if (IPlaylistFileInserter* inserter = g_inserter.load()) {
    inserter->InsertIntoPlaylistFile(files, m_playlistInfo, m_position);
    if (m_position >= 0) ++m_position;
  }
}
