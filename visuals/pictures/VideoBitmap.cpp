// The picture store and the slide shows.

#include "visuals/pictures/VideoBitmap.h"
#include "foundation/TextCase.h"

#include <algorithm>
#include <cwctype>
#include <memory>

#include "platform/win32/base/Errors.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/system/Time.h"

namespace {

// Keeps decoded pictures by path and slide shows by id, and delivers the frame to draw. A frame
// request goes from GetSlideShowFrame through RenderSlideShow to the show's GetFrame, which picks
// a path by the clock and fetches its pixels with GetPicture. Releases are delayed: a one-shot
// timer removes the picture or show unless it is asked for again first. Lock A guards both lists
// and is recursive because shows call back into the store; lock B guards the preload and is taken
// before A.
std::atomic<SlideShowClock> g_clock{nullptr};
std::atomic<SlideShowMessage> g_message{nullptr};

// Milliseconds from the installed clock, else from timeGetTime. The value wraps around, so times
// are compared by their difference.
DWORD Now() {
  SlideShowClock clock = g_clock.load();
  return clock != nullptr ? clock() : timeGetTime();
}

bool SameNoCase(const std::wstring& a, const std::wstring& b) { return sonvera::text::EqualsNoCase(a, b); }

SPictureSettings SettingsFor(const SVideoPictureRecord* info) {
  SPictureSettings settings;
  // A slide shows the picture with its edits (colours, crop, rotation).
  settings.applyPhotoEdits = 1;
  if (info == nullptr) return settings;
  if (info->width > 0 && info->height > 0) {
    settings.targetWidth = info->width;
    settings.targetHeight = info->height;
  }
  // What the engine asks of the picture: its tone values, a new caption,
  // a turn, a new view or a reload.
  SPictureChangeRequest& request = settings.changeRequest;
  // The bits are taken over unchanged and then tested with the enum of SPictureChangeRequest, so
  // both sets of constants must keep the same values. Bits outside this mask are dropped.
  request.bits = info->requests & (kPictureRequestColourValues | kPictureRequestCaption | kPictureRequestResend |
                                   kPictureRequestViewReset | kPictureRequestFrameFlag);
  if (request.Has(SPictureChangeRequest::eTone))
    std::copy(std::begin(info->colourValues), std::end(info->colourValues), request.edits.tone);
  if (request.Has(SPictureChangeRequest::eComment)) request.edits.comment = info->captionText;
  request.rotationStep = info->rotationStep;
  return settings;
}

}  // namespace

SlideShowClock SetSlideShowClock(SlideShowClock clock) { return g_clock.exchange(clock); }
SlideShowMessage SetSlideShowMessage(SlideShowMessage message) { return g_message.exchange(message); }

// ---- CSlideShow ----

CSlideShow::CSlideShow(CVideoBitmap* store, SVideoSlidePicture*) : m_store(store) {}

// Calls back into the store, so m_store must still be alive with its picture list intact.
CSlideShow::~CSlideShow() {
  if (!m_currentPath.empty()) {
    m_store->ReleasePicture(m_currentPath, m_releaseMark & 1);
    m_currentPath.clear();
  }
}

// An absolute time, counted from the start of the slide. With a start at 10000, 5 seconds of
// display and a fade of 1000 ms it gives 14000, the moment the fade begins; without a fade it
// gives 15000.
DWORD CSlideShow::NextRefreshAfterChange(const SVideoSlidePicture* entry) const {
  DWORD next = m_startTime + static_cast<DWORD>(entry->displaySeconds) * 1000;
  if (entry->fadeOn != 0) next -= static_cast<DWORD>(entry->fadeMilliseconds);
  return next;
}

// Moves to the next slide, wrapping to the first, and restarts its time. Without a list it changes
// nothing, so a failed state stays as well.
void CSlideShow::Advance() {
  if (!m_hasList) return;
  if (!m_currentPath.empty()) m_store->ReleasePicture(m_currentPath, 0);
  // The fade partner is usually the slide shown next. Releasing it after the current one starts
  // the current one's timer, and the GetPicture that follows for the partner calls off any release
  // of its own.
  if (!m_nextPath.empty()) m_store->ReleasePicture(m_nextPath, 0);
  m_nextPath.clear();
  ++m_index;
  if (m_index >= m_count || m_index < 0) m_index = 0;
  m_currentPath = m_index < static_cast<int>(m_list.size()) ? m_list[static_cast<size_t>(m_index)] : std::wstring();
  m_failed = 0;
  if (m_state != 1) Restart();
  m_state = 1;
  m_startTime = Now();
  m_fadeLevel = 0;
}

// Lists the .jpg files in the folder of the given path, sorted without regard to case, and sets
// the index so that the next Advance lands on that file.
void CSlideShow::BuildList(const std::wstring& path) {
  m_list.clear();
  m_hasList = true;
  const size_t cut = path.find_last_of(L'\\');
  // Trailing backslashes are stripped and one is added back, so that folder and file name join
  // with exactly one.
  std::wstring folder = cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  folder += L'\\';
  const std::wstring pattern = folder + L"*.jpg";
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      // In a do-while loop, continue still runs the condition, so the search moves on past the
      // folder.
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
      std::wstring full = folder + found.cFileName;
      // Inserting before the first greater entry keeps the list sorted; the order in which the
      // file system returns names is not guaranteed.
      auto at = std::find_if(m_list.begin(), m_list.end(),
                             [&](const std::wstring& entry) { return sonvera::text::CompareNoCase(entry, full) > 0; });
      m_list.insert(at, std::move(full));
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  int start = 0;
  for (size_t i = 0; i < m_list.size(); ++i) {
    if (SameNoCase(m_list[i], path)) {
      start = static_cast<int>(i);
      break;
    }
  }
  // One before the start, because Advance increments first. A path that is not in the list starts
  // at entry 0, so the index is -1 here.
  m_index = start - 1;
  m_count = static_cast<int>(m_list.size());
  if (m_list.empty()) {
    m_store->ShowMessage(kSlideShowNoFolder);
    m_hasList = false;
    m_count = 0;
  }
}

// Without a slide show it returns the entry's own picture. Otherwise the first call builds the
// list, and later calls advance, fade or keep the slide according to the time it has been shown.
// nextRefresh receives the time at which a new frame is wanted, 0 for none.
const BITMAPINFOHEADER* CSlideShow::GetFrame(SVideoSlidePicture* entry, SVideoPictureRecord* info,
                                             DWORD* nextRefresh) {
  if (entry->slideShowOn == 0) {
    // After a failed load the frames return null at once instead of reading the file again each
    // time.
    if (m_failed != 0) return nullptr;
    if (entry->picturePath.empty()) return nullptr;
    if (!SameNoCase(entry->picturePath, m_currentPath)) {
      if (!m_currentPath.empty()) m_store->ReleasePicture(m_currentPath, 0);
      m_currentPath = entry->picturePath;
    }
    const BITMAPINFOHEADER* r = m_store->GetPicture(m_currentPath, info);
    m_failed = r == nullptr ? 1 : 0;
    *nextRefresh = 0;
    return r;
  }
  // The folder is read once per show, so files added later do not appear in it.
  if (m_listBuilt == 0) {
    BuildList(entry->picturePath);
    Advance();
    *nextRefresh = NextRefreshAfterChange(entry);
    m_listBuilt = 1;
  } else {
    if (m_state != 1) Restart();
    m_state = 1;
    const DWORD now = Now();
    // Unsigned subtraction stays right when the clock wraps between the two times.
    const DWORD shown = now - m_startTime;
    const DWORD d = static_cast<DWORD>(entry->displaySeconds) * 1000;
    if (d < shown) {
      Advance();
      *nextRefresh = NextRefreshAfterChange(entry);
    } else if (entry->fadeOn != 0 && entry->fadeMilliseconds > 0 &&
               static_cast<int>(d - shown) < entry->fadeMilliseconds) {
      const int remaining = static_cast<int>(d - shown);
      *nextRefresh = now + 20;
      // Runs from 254 down to 1 as the fade goes on. With a fade of 1000 ms, 999 left gives 253 +
      // 1 = 254, 500 left gives 127 + 1 = 128 and 0 left gives 1. It does not reach 0, which
      // GetNextPicture reads as no fade.
      m_fadeLevel = remaining * 254 / entry->fadeMilliseconds + 1;
      if (m_hasList && m_nextPath.empty() && m_count > 0) {
        // Wraps as Advance does, so the partner is the slide that comes next; in a list of one it
        // is the same picture.
        const int next = m_index + 1 >= m_count ? 0 : m_index + 1;
        m_nextPath = m_list[static_cast<size_t>(next)];
      }
    } else {
      *nextRefresh = NextRefreshAfterChange(entry);
    }
  }
  if (m_failed != 0) return nullptr;
  const BITMAPINFOHEADER* r = m_store->GetPicture(m_currentPath, info);
  if (r == nullptr && m_hasList && m_count > 1) {
    // Try the following pictures; the one right after the wrap to the first
    // is the last attempt.
    for (int tries = 0; r == nullptr && tries < m_count; ++tries) {
      const int before = m_index;
      Advance();
      *nextRefresh = NextRefreshAfterChange(entry);
      r = m_store->GetPicture(m_currentPath, info);
      // An index that did not grow means the list wrapped. With three pictures and a failure at
      // index 1, entries 2 and 0 are tried and the search ends.
      if (m_index <= before) break;
    }
  }
  if (r == nullptr && !m_currentPath.empty()) m_store->ShowMessage(kSlideShowNoPicture);
  // Kept until Advance clears it, so the next slide gets a new attempt when its time comes.
  m_failed = r == nullptr ? 1 : 0;
  return r;
}

// The picture to blend with the current one, and its level; null outside a fade. GetFrame must run
// first, since it sets both the path and the level.
const BITMAPINFOHEADER* CSlideShow::GetNextPicture(SVideoSlidePicture*, int* level, SVideoPictureRecord* info) {
  if (!m_nextPath.empty() && m_fadeLevel > 0) {
    if (level != nullptr) *level = m_fadeLevel;
    return m_store->GetPicture(m_nextPath, info);
  }
  return nullptr;
}

// ---- CVideoBitmap ----

CVideoBitmap::CVideoBitmap() = default;

CVideoBitmap::~CVideoBitmap() {
  std::vector<UINT> timers;
  {
    std::lock_guard<std::recursive_mutex> hold(m_lockA);
    // Set under the lock, so that callbacks entering later return at once and no new timers start.
    m_closing = true;
    timers.swap(m_pendingTimers);
  }
  // A callback that runs now finishes before its kill returns.
  for (UINT timer : timers) timeKillEvent(timer);
  std::lock_guard<std::recursive_mutex> hold(m_lockA);
  m_shows.clear();  // the shows release their pictures into the list first
  m_pictures.clear();
}

void CVideoBitmap::ShowMessage(UINT stringId) {
  // Without an installed receiver the message is dropped. Any id other than kSlideShowNoFolder
  // gets the second text.
  if (SlideShowMessage message = g_message.load()) {
    message(stringId, stringId == kSlideShowNoFolder ? L"Kann angegebenen Ordner für Fotoshow nicht finden"
                                                     : L"Konnte keine Fotos in geeignetem Format laden");
  }
}

UINT CVideoBitmap::StartReleaseTimer() {
  // The shows the destructor deletes release their pictures: no timer may
  // outlive the store.
  if (m_closing) return 0;
  // One shot after 1000 ms. The callers hold lock A, and the callback needs it too, so it cannot
  // look for its id before that id is stored in the element.
  const UINT timer = timeSetEvent(1000, 200, &CVideoBitmap::VideoBitmapTimerProc, reinterpret_cast<DWORD_PTR>(this),
                                  TIME_ONESHOT);
  if (timer != 0) m_pendingTimers.push_back(timer);
  return timer;
}

void CALLBACK CVideoBitmap::VideoBitmapTimerProc(UINT timerId, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  reinterpret_cast<CVideoBitmap*>(user)->RemoveByTimer(timerId);
}

// Runs from the timer callback. A release called off has set the element's timer to 0, so its id
// matches nothing and only leaves the pending list.
void CVideoBitmap::RemoveByTimer(UINT timerId) {
  std::lock_guard<std::recursive_mutex> hold(m_lockA);
  if (m_closing) return;
  m_pendingTimers.erase(std::remove(m_pendingTimers.begin(), m_pendingTimers.end(), timerId), m_pendingTimers.end());
  for (auto it = m_pictures.begin(); it != m_pictures.end(); ++it) {
    if ((*it)->timer == timerId) {
      // The erase invalidates the iterator, so the loop must end here.
      m_pictures.erase(it);
      return;
    }
  }
  for (auto it = m_shows.begin(); it != m_shows.end(); ++it) {
    if ((*it)->timer == timerId) {
      m_shows.erase(it);  // the show releases its picture under lock A
      return;
    }
  }
}

// Does not lock; callers hold lock A and must keep it while they use the returned element, since a
// timer could delete it.
CBitmapListElement* CVideoBitmap::FindPicture(const std::wstring& path) {
  for (auto& element : m_pictures)
    if (SameNoCase(element->path, path)) return element.get();
  return nullptr;
}

CSlideShow* CVideoBitmap::FindSlideShow(int id) {
  std::lock_guard<std::recursive_mutex> hold(m_lockA);
  for (auto& node : m_shows)
    if (node->id == id) return static_cast<CSlideShow*>(node->show.get());
  return nullptr;
}

// Finds or loads the picture, calls off its release and applies the record's settings and
// requests. The returned pixels belong to the bitmap in the list, so the pointer is good only
// while the store keeps that bitmap and its pixels.
const BITMAPINFOHEADER* CVideoBitmap::GetPicture(const std::wstring& path, SVideoPictureRecord* info) {
  std::lock_guard<std::recursive_mutex> hold(m_lockA);
  if (path.empty()) return nullptr;
  SPictureSettings settings = SettingsFor(info);
  CTzRef<CTzThreadedBitmap> bitmap;
  if (CBitmapListElement* element = FindPicture(path)) {
    // A pending release is called off: its timer finds nothing to remove.
    element->timer = 0;
    bitmap = element->bitmap;
  } else {
    bitmap.Reset(new CTzThreadedBitmap);
    // A picture that fails to load does not enter the list, and the record keeps its requests for
    // the next attempt.
    if (bitmap->Load(path, settings) == 0) return nullptr;
    auto fresh = std::make_unique<CBitmapListElement>();
    fresh->bitmap = bitmap;
    fresh->path = path;
    m_pictures.insert(m_pictures.begin(), std::move(fresh));
  }
  SPictureGeometry geometry;
  SPhotoEdits edits;
  const BITMAPINFOHEADER* picture = bitmap->ApplySettings(settings, &geometry, &edits);
  if (info != nullptr) {
    // The engine's requests are this picture's; a fade partner asked with
    // the same record does not take them again.
    info->requests = 0;
    info->rotationStep = 0.0;
    info->visibleLeft = edits.cropLeft;
    info->visibleRight = edits.cropRight;
    info->visibleTop = edits.cropTop;
    info->visibleBottom = edits.cropBottom;
    info->caption = edits.comment;
  }
  return picture;
}

// Delays each release by one step: the path is only remembered, and the one remembered before it
// gets the timer. Releasing a.jpg and then b.jpg starts the timer of a.jpg, while b.jpg stays
// until another path is released.
HRESULT CVideoBitmap::ReleasePicture(const std::wstring& path, int mark) {
  if (path.empty()) return E_FAIL;
  std::lock_guard<std::recursive_mutex> hold(m_lockA);
  // A repeated release of the same path changes nothing; its mark is not taken either.
  if (SameNoCase(path, m_lastReleasedPath)) return S_OK;
  const std::wstring previous = m_lastReleasedPath;
  const int previousMark = m_lastReleaseMark;
  m_lastReleasedPath = path;
  m_lastReleaseMark = mark;
  if (!previous.empty()) {
    if (CBitmapListElement* element = FindPicture(previous)) {
      if (previousMark != 0 && element->bitmap) element->bitmap->SetReleaseMark(1);
      // A timer already running is kept, so further releases do not prolong the wait.
      if (element->timer == 0) element->timer = StartReleaseTimer();
    }
  }
  return S_OK;
}

// Starts the delayed removal of the entry's show. A frame asked for within the second calls it
// off; otherwise the show is deleted and passes its mark on to the release of its picture.
void CVideoBitmap::ReleaseSlideShow(const SVideoSlidePicture& entry, int mark) {
  std::lock_guard<std::recursive_mutex> hold(m_lockA);
  for (auto& node : m_shows) {
    if (node->id != entry.slideShowId || entry.slideShowId == 0) continue;
    if (node->timer == 0) {
      if (mark != 0) static_cast<CSlideShow*>(node->show.get())->SetReleaseMark(1);
      node->timer = StartReleaseTimer();
    }
    return;
  }
}

const BITMAPINFOHEADER* CVideoBitmap::GetSlideShowFrame(SVideoPictureRecord* record, SVideoSlot* slot) {
  std::lock_guard<std::recursive_mutex> hold(m_lockA);
  m_nextRefresh.store(0);
  if (slot == nullptr) return nullptr;
  // Only the pointer is kept, and GetNextSlide reads through it later, so the slot must outlive
  // those calls or be replaced by a newer one.
  m_lastSlot = slot;
  DWORD next = 0;
  if (record != nullptr) record->nextRefreshTime = 0;
  const BITMAPINFOHEADER* picture = RenderSlideShow(slot->picture, record, &next);
  if (record != nullptr) record->nextRefreshTime = next;
  m_nextRefresh.store(next);
  return picture;
}

const BITMAPINFOHEADER* CVideoBitmap::RenderSlideShow(SVideoSlidePicture& entry, SVideoPictureRecord* record,
                                                      DWORD* next) {
  // The new id is written back into the entry, which is how later frames and ReleaseSlideShow find
  // the same show.
  if (entry.slideShowId == 0) entry.slideShowId = ++m_idCounter;
  CSlideList* node = nullptr;
  for (auto& n : m_shows)
    if (n->id == entry.slideShowId) node = n.get();
  if (node != nullptr) {
    // Calls off a pending release, as GetPicture does for pictures.
    node->timer = 0;
  } else {
    auto fresh = std::make_unique<CSlideList>();
    fresh->show = std::make_unique<CSlideShow>(this, &entry);
    fresh->id = entry.slideShowId;
    // Taken before the move below, which leaves fresh empty; the node itself does not move.
    node = fresh.get();
    m_shows.insert(m_shows.begin(), std::move(fresh));
  }
  const BITMAPINFOHEADER* picture = node->show->GetFrame(&entry, record, next);
  if (record != nullptr) record->path = static_cast<CSlideShow*>(node->show.get())->GetCurrentPath();
  return picture;
}

void CVideoBitmap::CommitAll() {
  std::lock_guard<std::recursive_mutex> hold(m_lockA);
  for (auto& element : m_pictures)
    if (element->bitmap) element->bitmap->CommitChanges();
}

int CVideoBitmap::SetComment(const std::wstring& path, const wchar_t* text) {
  std::lock_guard<std::recursive_mutex> hold(m_lockA);
  CBitmapListElement* element = FindPicture(path);
  return element != nullptr && element->bitmap ? element->bitmap->SetComment(path, text) : 0;
}

// Serves the slot of the last GetSlideShowFrame call, so it must follow that call for the same
// frame.
const BITMAPINFOHEADER* CVideoBitmap::GetNextSlide(int, int* level, int* rightPart) {
  std::lock_guard<std::recursive_mutex> hold(m_lockA);
  if (rightPart != nullptr) *rightPart = 0;
  if (m_lastSlot == nullptr || m_lastSlot->picture.slideShowId == 0) return nullptr;
  for (auto& node : m_shows) {
    if (node->id != m_lastSlot->picture.slideShowId) continue;
    // A record of its own, so the partner is fitted to the slot's output size and the requests in
    // the engine's record are left alone.
    SVideoPictureRecord info;
    info.width = m_lastSlot->outputWidth;
    info.height = m_lastSlot->outputHeight;
    return node->show->GetNextPicture(&m_lastSlot->picture, level, &info);
  }
  return nullptr;
}

void CVideoBitmap::SetPreloadFile(const std::wstring& path) {
  std::lock_guard<std::mutex> holdB(m_lockB);
  // ReleasePicture takes lock A while B is held. Code that holds A must therefore not wait for B,
  // or the two could block each other.
  if (!m_preloadPath.empty()) ReleasePicture(m_preloadPath, 0);
  m_preloadPath = path;
  m_preloaded = 0;
}

void CVideoBitmap::LoadPreloadPicture(const SVideoPictureRecord& record) {
  std::lock_guard<std::mutex> holdB(m_lockB);
  if (m_preloadPath.empty() || m_preloaded != 0) return;
  // GetPicture clears requests and fills in results, so it works on a copy and the caller's record
  // stays as it is.
  SVideoPictureRecord info = record;
  GetPicture(m_preloadPath, &info);
  // Set even when the picture could not be loaded, so it is not tried again until SetPreloadFile
  // is called.
  m_preloaded = 1;
}

int CVideoBitmap::IsRefreshDue() {
  const DWORD next = m_nextRefresh.load();
  // The signed difference survives the wrap of the clock: next 0xFFFFFFF0 and now 0x10 differ by
  // 32, so the refresh is due. It holds while the two times lie less than about 24 days apart.
  return next != 0 && static_cast<int32_t>(Now() - next) >= 0 ? 1 : 0;
}

int CVideoBitmap::CountPictures() {
  std::lock_guard<std::recursive_mutex> hold(m_lockA);
  return static_cast<int>(m_pictures.size());
}

int CVideoBitmap::CountSlideShows() {
  std::lock_guard<std::recursive_mutex> hold(m_lockA);
  return static_cast<int>(m_shows.size());
}

// Copies the edits under the lock, so the caller's copy stays valid after the picture is removed;
// false leaves the output untouched.
bool CVideoBitmap::GetPhotoEditsOf(const std::wstring& path, SPhotoEdits* edits) {
  std::lock_guard<std::recursive_mutex> hold(m_lockA);
  CBitmapListElement* element = FindPicture(path);
  if (element == nullptr || !element->bitmap || edits == nullptr) return false;
  *edits = element->bitmap->GetPhotoEdits();
  return true;
}

bool CVideoBitmap::HoldsPicture(const std::wstring& path) {
  std::lock_guard<std::recursive_mutex> hold(m_lockA);
  return FindPicture(path) != nullptr;
}
