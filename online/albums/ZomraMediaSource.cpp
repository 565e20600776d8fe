/*
 * Delays the work of a media drag until a drop target really wants the files. The constructor only
 * announces CF_HDROP; CZomraDropData sets the dropped flag when the button is released, and
 * OnRenderGlobalData then downloads the entries and packs their paths into one block. Entries must
 * be added before the drop, because a source renders once.
 */
#include "online/albums/ZomraMediaSource.h"

#include <cstring>

#include "online/albums/ZomraImpersonation.h"
#include "platform/com/Ole.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/kernel/Memory.h"
#include "platform/win32/user/Clipboard.h"
#include "platform/win32/user/Messages.h"

namespace {
constexpr UINT kProgressWindowMessage = 0x8066;  // the album manager's progress window
constexpr LPARAM kDragDownloadText = static_cast<LPARAM>(0x80000000u);  // its default text, with cancel
}  // namespace

// The lock is kept by reference and must outlive this object. DelayRenderData announces the format
// without data, which is what leads to OnRenderGlobalData later.
CZomraMediaSource::CZomraMediaSource(std::recursive_mutex& albumLock, Download download, ReportError reportError,
                                     HWND dialog)
    : m_albumLock(albumLock),
      m_download(std::move(download)),
      m_reportError(std::move(reportError)),
      m_dialog(dialog),
      m_dragFolder(MakeDragFolder()) {
  DelayRenderData(CF_HDROP);
}

void CZomraMediaSource::AddEntry(long albumId, long mediaId) { m_entries.push_back({albumId, mediaId, {}}); }

std::wstring CZomraMediaSource::MakeDragFolder() {
  wchar_t temp[MAX_PATH] = L"";
  if (GetTempPathW(MAX_PATH, temp) == 0) return {};
  // GetTempPathW ends its answer with a backslash; stripping it turns "C:\Temp\" into
  // "C:\Temp\DDZomraDN" with a single separator.
  std::wstring folder = temp;
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  if (folder.empty()) return {};
  folder += L"\\DDZomraDN";
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  // A folder left from an earlier drag is reused. A plain file of that name passes neither test,
  // and the empty answer makes OnRenderGlobalData refuse.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return folder;
  if (attributes == INVALID_FILE_ATTRIBUTES && CreateDirectoryW(folder.c_str(), nullptr)) return folder;
  // Never the temporary folder itself: the drag folder's files are deleted
  // at the manager's next reset.
  return {};
}

std::vector<BYTE> CZomraMediaSource::BuildDropFiles(const std::vector<std::wstring>& paths) {
  size_t characters = 1;  // the list's end
  for (const std::wstring& path : paths) characters += path.size() + 1;
  // For "C:\a" and "C:\bc" this is 1 + 5 + 6 = 12 characters, 24 bytes behind the header. The zero
  // fill already supplies every terminator, so the loop copies bare text and steps one character
  // further.
  std::vector<BYTE> block(sizeof(DROPFILES) + characters * sizeof(wchar_t), 0);
  DROPFILES header{};
  header.pFiles = sizeof(DROPFILES);
  header.fWide = TRUE;
  std::memcpy(block.data(), &header, sizeof(header));
  auto* names = reinterpret_cast<wchar_t*>(block.data() + sizeof(DROPFILES));
  for (const std::wstring& path : paths) {
    std::memcpy(names, path.data(), path.size() * sizeof(wchar_t));
    names += path.size() + 1;
  }
  return block;
}

BOOL CZomraMediaSource::OnRenderGlobalData(LPFORMATETC format, HGLOBAL* global) {
  if (format == nullptr || format->cfFormat != CF_HDROP || global == nullptr) return FALSE;
  if (!m_dropped || m_rendered || m_dragFolder.empty()) return FALSE;
  // Set before the download, so a failed or cancelled attempt is not repeated either.
  m_rendered = true;
  {
    std::lock_guard<std::recursive_mutex> lock(m_albumLock);
    const bool progress =
        m_dialog != nullptr && ::SendMessageW(m_dialog, kProgressWindowMessage, 1, kDragDownloadText) == 0;
    if (progress) {
      CZomraImpersonation::SetProgressWindow(m_dialog);
      // A cancel left from an earlier transfer would otherwise end this one at its first failed
      // download.
      CZomraImpersonation::ClearCancel();
    }
    for (size_t n = 0; n < m_entries.size(); ++n) {
      Entry& entry = m_entries[n];
      if (!entry.path.empty()) continue;
      // The percentage counts the entry about to start: four entries report 25, 50, 75 and 100.
      // Stopping here still hands over the files that have arrived.
      if (progress && ::SendMessageW(m_dialog, kProgressWindowMessage, 2,
                                     static_cast<LPARAM>(100 * (n + 1) / m_entries.size())) != 0)
        break;
      std::wstring path;
      const long status = m_download ? m_download(entry.albumId, entry.mediaId, m_dragFolder, path) : -1;
      if (status < 0) {
        // The cancel test comes first, so a user who cancelled gets no error report on top.
        if (CZomraImpersonation::IsCancelRequested() || !m_reportError || !m_reportError()) break;
        continue;
      }
      if (!path.empty()) entry.path = path;
    }
    if (progress) {
      ::SendMessageW(m_dialog, kProgressWindowMessage, 0, 0);
      CZomraImpersonation::SetProgressWindow(nullptr);
    }
  }
  std::vector<std::wstring> paths;
  for (const Entry& entry : m_entries)
    if (!entry.path.empty()) paths.push_back(entry.path);
  if (paths.empty()) return FALSE;
  const std::vector<BYTE> block = BuildDropFiles(paths);
  HGLOBAL memory = *global;
  size_t room = block.size();
  if (memory != nullptr) {
    // Memory brought by the caller is filled only up to its own size and stays the caller's; the
    // failure path below frees only a block allocated here.
    room = std::min(room, static_cast<size_t>(GlobalSize(memory)));
  } else {
    memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, block.size());
    if (memory == nullptr) return FALSE;
  }
  void* bytes = GlobalLock(memory);
  if (bytes == nullptr) {
    if (*global == nullptr) GlobalFree(memory);
    return FALSE;
  }
  std::memcpy(bytes, block.data(), room);
  GlobalUnlock(memory);
  *global = memory;
  return room > 0;
}

SCODE CZomraDropData::QueryContinueDrag(BOOL escapePressed, DWORD keyState) {
  const SCODE answer = COleDropSource::QueryContinueDrag(escapePressed, keyState);
  // OLE asks this before it calls the target's Drop, so the flag is set by the time the target
  // requests the files.
  if (answer == DRAGDROP_S_DROP) m_source.SetDropped();
  return answer;
}
