// The visual list: the setup files ("*.vis") of the current source type's
// folder, the steps through it and the loading of one into the engine's
// own arrangement. The GUI thread asks; the engine thread loads, at a
// frame's start, so no frame draws from an arrangement being replaced.

#include <algorithm>
#include <atomic>
#include <cwctype>

#include "config/ProgramPath.h"
#include "foundation/TextCase.h"
#include "platform/crt/Strings.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/user/Messages.h"
#include "video/VideoEngine.h"
#include "video/VideoEngineHost.h"
#include "visuals/effects/EffectCatalogue.h"
#include "visuals/effects/VisualEffects.h"

namespace {

std::atomic<VideoVisualLoader> g_visualLoader{nullptr};

struct SSourceType {
  const wchar_t* folder;
  const wchar_t* name;
};
// Source types 0-8.
const SSourceType kSourceTypes[] = {
    {L"", L""},
    {L"VideoFX\\Movies\\", L""},
    {L"VideoFX\\VideoIn\\", L""},
    {L"Visuals\\", L"Visualizer"},
    {L"VideoFX\\Internet\\", L""},
    {L"VideoFX\\SlideShow\\", L""},
    {L"VideoFX\\FMMovies\\", L"Film"},
    {L"Visuals\\Fixed\\", L""},
    {L"", L" - Playliste -"},
};

}  // namespace

VideoVisualLoader SetVideoVisualLoader(VideoVisualLoader loader) { return g_visualLoader.exchange(loader); }

std::wstring CVideoEngine::SourceFolderOf(int type) {
  return type >= 0 && type <= 8 ? kSourceTypes[type].folder : L"";
}

std::wstring CVideoEngine::SourceTypeNameOf(int type) {
  return type >= 0 && type <= 8 ? kSourceTypes[type].name : L"";
}

std::wstring CVideoEngine::VisualDisplayName(const std::wstring& path) {
  std::wstring name = path;
  const size_t slash = name.find_last_of(L'\\');
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  const size_t dot = name.find_last_of(L'.');
  if (dot != std::wstring::npos) name.erase(dot);
  const size_t underscore = name.find(L'_');
  if (underscore != std::wstring::npos) name.erase(0, underscore + 1);
  return name;
}

void CVideoEngine::EnumerateVisuals(const std::wstring& root) {
  std::vector<std::wstring> list;
  const std::wstring folder = SourceFolderOf(m_sourceType);
  if (!folder.empty()) {
    std::wstring base = root.empty() ? std::wstring(static_cast<const wchar_t*>(GetFilePathInProgramFolder(L"")))
                                     : root;
    if (!base.empty() && base.back() != L'\\') base.push_back(L'\\');
    const std::wstring path = base + folder;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((path + L"*.vis").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        std::wstring entry = path + found.cFileName;
        // Before the first entry that compares greater, else at the end.
        auto at = std::find_if(list.begin(), list.end(), [&](const std::wstring& other) {
          return sonvera::text::Lower(other).compare(sonvera::text::Lower(entry)) > 0;
        });
        list.insert(at, std::move(entry));
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
  }
  std::lock_guard<std::mutex> hold(m_visualListLock);
  m_visualList = std::move(list);
  if (m_visualPosition >= static_cast<int>(m_visualList.size())) m_visualPosition = 0;
}

std::vector<std::wstring> CVideoEngine::GetVisualList() {
  std::lock_guard<std::mutex> hold(m_visualListLock);
  return m_visualList;
}

int CVideoEngine::GetVisualPosition() {
  std::lock_guard<std::mutex> hold(m_visualListLock);
  return m_visualPosition;
}

std::wstring CVideoEngine::GetVisualPath() {
  std::lock_guard<std::mutex> hold(m_visualListLock);
  return m_visualPath;
}

void CVideoEngine::RequestVisual(int position) {
  m_requestedPosition.store(position);
  m_autoChange.store(0);
}

void CVideoEngine::RequestVisualFile(const std::wstring& path) {
  {
    std::lock_guard<std::mutex> hold(m_visualListLock);
    m_visualFileRequest = path;
  }
  m_visualFileRequested.store(1);
  m_autoChange.store(0);
}

void SwitchSlotToVisualizer(SVideoSlot* slot) {
  if (slot == nullptr) return;
  slot->flags1 = (slot->flags1 & ~0x2C0u) | kVideoSlotVisualiser;
  slot->flags2 |= kVideoSlotActive;
  const VidEffKeySet automatic = VidEffKeySet::Bit(kVidEffKeyAutomaticVisual);
  static_assert(SVideoSlot::kKeyWords == VidEffKeySet::kWords);
  for (int w = 0; w < SVideoSlot::kKeyWords; ++w) {
    slot->effectKeys[w] = automatic.words[w];
    slot->heldKeys[w] = automatic.words[w];
  }
  slot->highNote = slot->baseNote;
  slot->lowNote = slot->baseNote - 11;
  // The slot's note is not announced to the main window (963): the engine's
  // own arrangement is no deck of the player, and the main window would hand
  // the note-on to the playing deck, open the sound output and raise the
  // start flag as if the user had played a note.
  if (CAutomaticVisual* visual = GetAutomaticVisual()) visual->Arm();
}

int CVideoEngine::LoadVisual(const std::wstring& path) {
  std::lock_guard<std::recursive_mutex> hold(m_stateLock);
  VideoVisualLoader loader = g_visualLoader.load();
  std::unique_ptr<IVideoArrangement> visual;
  int loaded = 0;
  if (!path.empty() && loader != nullptr) {
    visual = loader(path);
    loaded = visual != nullptr ? 1 : 0;
  } else if (VideoBuiltInVisual builtIn = GetVideoBuiltInVisual()) {
    // Nothing to load: the spectrum in the visualiser slot.
    visual = builtIn(kVisualAnalyzer);
    if (SVideoSlot* slot = visual != nullptr ? visual->GetVideoSlot(kVisualiserSlot) : nullptr) {
      if (slot->baseNote == 0) slot->baseNote = kVideoVisualiserBaseNote;
      SwitchSlotToVisualizer(slot);
    }
  }
  if (m_followed.load() == m_ownArrangement.get()) m_followed.store(nullptr);
  CloseOwnSources();
  // A file that cannot be read leaves no arrangement of the engine's own.
  m_ownArrangement = std::move(visual);
  OpenOwnSources();
  {
    std::lock_guard<std::mutex> list(m_visualListLock);
    m_visualPath = loaded != 0 ? path : std::wstring();
  }
  m_visualKind.store(path.empty() ? kVisualAnalyzer : kVisualFile);
  if (m_ownArrangement != nullptr) WriteDisableVisualizer(0);
  m_lastVisualChange = VideoEngineNow();
  AddFlags(1);
  RequestNewFrame();
  return loaded;
}

void CVideoEngine::LoadVisualAt(int position) {
  std::wstring path;
  {
    std::lock_guard<std::mutex> hold(m_visualListLock);
    if (position < 0 || position >= static_cast<int>(m_visualList.size())) return;
    m_visualPosition = position;
    path = m_visualList[position];
  }
  LoadVisual(path);
}

// A manual step while the automatic change runs remembers where browsing
// began and stops it; arriving back there starts it again (forward only
// among the visualisers, backward in every source type).
void CVideoEngine::NextVisual(int automatic) {
  if (GetVisualList().empty()) EnumerateVisuals();
  int position = 0;
  {
    std::lock_guard<std::mutex> hold(m_visualListLock);
    if (m_visualList.empty()) {
      position = -1;
    } else {
      if (automatic == 0 && m_autoChange.load() != 0) {
        m_browseStart = m_visualPosition;
        m_autoChange.store(0);
      }
      position = (m_visualPosition + 1) % static_cast<int>(m_visualList.size());
      if (automatic == 0 && position == m_browseStart && m_sourceType == 3) {
        m_autoChange.store(1);
        m_browseStart = -1;
      }
    }
  }
  if (position < 0) {
    LoadVisual(std::wstring());
    return;
  }
  LoadVisualAt(position);
}

void CVideoEngine::PreviousVisual(int automatic) {
  if (GetVisualList().empty()) EnumerateVisuals();
  int position = 0;
  {
    std::lock_guard<std::mutex> hold(m_visualListLock);
    if (m_visualList.empty()) {
      position = -1;
    } else {
      if (automatic == 0 && m_autoChange.load() != 0) {
        m_browseStart = m_visualPosition;
        m_autoChange.store(0);
      }
      const int count = static_cast<int>(m_visualList.size());
      position = (m_visualPosition + count - 1) % count;
      if (automatic == 0 && position == m_browseStart) {
        m_autoChange.store(1);
        m_browseStart = -1;
      }
    }
  }
  if (position < 0) {
    LoadVisual(std::wstring());
    return;
  }
  LoadVisualAt(position);
}

int CVideoEngine::TakeVisualRequests() {
  int served = 0;
  const int step = m_visualStep.exchange(0);
  if (step > 0) NextVisual(0);
  if (step < 0) PreviousVisual(0);
  if (step != 0) served = 1;
  if (m_visualReloadRequest.exchange(0) != 0) {
    // The visual of the list shown is loaded again; the built-in ones stay.
    if (m_visualKind.load() == kVisualFile && !GetVisualList().empty()) LoadVisualAt(GetVisualPosition());
    served = 1;
  }
  const int position = m_requestedPosition.exchange(-1);
  if (position >= 0) {
    LoadVisualAt(position);
    served = 1;
  }
  if (m_visualFileRequested.exchange(0) != 0) {
    std::wstring path;
    {
      std::lock_guard<std::mutex> hold(m_visualListLock);
      path.swap(m_visualFileRequest);
    }
    LoadVisual(path);
    served = 1;
  }
  return served;
}

void CVideoEngine::ToggleAutoChange() {
  m_visualReloadRequest.store(1);
  m_autoChange.store(m_autoChange.load() != 0 ? 0 : 1);
}

void CVideoEngine::CheckAutoChange() {
  if (m_visualKind.load() == kVisualNone) return;
  IVideoEngineHost* host = GetVideoEngineHost();
  const std::wstring song = host != nullptr ? host->GetPlayingSongPath() : std::wstring();
  const DWORD now = VideoEngineNow();
  if (m_autoChange.load() != 0 && now - m_lastVisualChange >= kAutoChangeIntervalMs) {
    m_lastVisualChange = now;
    NextVisual(1);
    RequestNewFrame();
  }
  // A deck that has no song (stopped and emptied) brings no new song: the
  // song after it is compared with the last one that played.
  if (song.empty() || m_autoChange.load() == 0 || sonvera::text::EqualsNoCase(song, m_lastSongPath)) return;
  if (m_firstSong.exchange(0) != 0) {
    if (GetVisualList().empty()) EnumerateVisuals();
    if (GetVisualList().empty())
      LoadVisual(std::wstring());
    else
      LoadVisualAt(0);
  } else {
    NextVisual(1);
  }
  m_lastSongPath = song;
  m_lastVisualChange = now;
  RequestNewFrame();
}

void CVideoEngine::LoadFirstVisual(const std::wstring& root) {
  std::lock_guard<std::recursive_mutex> hold(m_stateLock);
  if (IsVisualizerDisabled() != 0) {
    // Off since the user switched it off: the frame stays black.
    m_visualRequest.store(kVisualNone);
    return;
  }
  if (m_ownArrangement != nullptr) return;
  EnumerateVisuals(root);
  if (GetVisualList().empty())
    LoadVisual(std::wstring());
  else
    LoadVisualAt(0);
}
