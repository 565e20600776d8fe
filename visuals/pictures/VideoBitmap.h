#pragma once
// The slide show's pictures: the picture store the video engine asks on
// every slide frame (CVideoBitmap) and one slide show per slide slot
// (CSlideShow: one picture, or the JPEG pictures of the picture's folder in
// name order, each shown for its time and cross-faded into the next).
// Pictures are shared by path; pictures and slide shows stay one second
// after their release, so one asked for again at once is not reloaded.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "video/VideoComposition.h"
#include "visuals/pictures/ThreadedBitmap.h"

class CVideoBitmap;

// The clock of the slide shows in milliseconds (timeGetTime unless
// replaced; null puts it back).
using SlideShowClock = DWORD (*)();
SlideShowClock SetSlideShowClock(SlideShowClock clock);
// The slide show's messages to the user: 59473 (no folder) and 59474 (no
// picture could be loaded). The application shows them on its GUI thread;
// null: none.
using SlideShowMessage = void (*)(UINT stringId, const wchar_t* text);
SlideShowMessage SetSlideShowMessage(SlideShowMessage message);
constexpr UINT kSlideShowNoFolder = 59473;
constexpr UINT kSlideShowNoPicture = 59474;

// What the store asks of a slide show: the frame's picture, the picture
// being faded in, and a new start.
class CSlideShowBase {
 public:
  virtual ~CSlideShowBase() = default;
  virtual const BITMAPINFOHEADER* GetFrame(SVideoSlidePicture* entry, SVideoPictureRecord* info,
                                           DWORD* nextRefresh) = 0;
  virtual const BITMAPINFOHEADER* GetNextPicture(SVideoSlidePicture* entry, int* level,
                                                 SVideoPictureRecord* info) = 0;
  virtual void Restart() = 0;
};

class CSlideShow : public CSlideShowBase {
 public:
  CSlideShow(CVideoBitmap* store, SVideoSlidePicture* entry);
  ~CSlideShow() override;
  CSlideShow(const CSlideShow&) = delete;
  CSlideShow& operator=(const CSlideShow&) = delete;
  const BITMAPINFOHEADER* GetFrame(SVideoSlidePicture* entry, SVideoPictureRecord* info,
                                   DWORD* nextRefresh) override;
  const BITMAPINFOHEADER* GetNextPicture(SVideoSlidePicture* entry, int* level, SVideoPictureRecord* info) override;
  void Restart() override { m_startTime = 0; }
  void Advance();
  void BuildList(const std::wstring& path);
  void SetReleaseMark(int mark) { m_releaseMark = mark; }
  const std::vector<std::wstring>& GetList() const { return m_list; }
  bool HasList() const { return m_hasList; }
  const std::wstring& GetCurrentPath() const { return m_currentPath; }
  const std::wstring& GetNextPath() const { return m_nextPath; }
  int GetFadeLevel() const { return m_fadeLevel; }

 private:
  DWORD NextRefreshAfterChange(const SVideoSlidePicture* entry) const;

  int m_state = 0;
  int m_releaseMark = 0;
  int m_failed = 0;
  int m_listBuilt = 0;
  std::wstring m_currentPath;
  std::wstring m_nextPath;
  bool m_hasList = false;
  std::vector<std::wstring> m_list;
  int m_fadeLevel = 0;
  int m_index = 0;
  int m_count = 0;
  DWORD m_startTime = 0;
  CVideoBitmap* m_store;
};

// One picture the store holds, shared by path; a release timer of 0 is
// none. The element cancels its bitmap's queued load when it goes.
class CBitmapListElement {
 public:
  virtual ~CBitmapListElement() {
    if (bitmap) bitmap->Cancel();
  }
  CTzRef<CTzThreadedBitmap> bitmap;
  std::wstring path;
  UINT timer = 0;
};

// One slide show of the store with its id and release timer.
class CSlideList {
 public:
  virtual ~CSlideList() = default;
  std::unique_ptr<CSlideShowBase> show;
  int id = 0;
  UINT timer = 0;
};

class CVideoBitmap : public IVideoPictureStore {
 public:
  CVideoBitmap();
  ~CVideoBitmap() override;
  CVideoBitmap(const CVideoBitmap&) = delete;
  CVideoBitmap& operator=(const CVideoBitmap&) = delete;

  void Lock() override { m_lockA.lock(); }
  void Unlock() override { m_lockA.unlock(); }
  const BITMAPINFOHEADER* GetSlideShowFrame(SVideoPictureRecord* record, SVideoSlot* slot) override;
  const BITMAPINFOHEADER* GetNextSlide(int effectsBypassed, int* level, int* rightPart) override;
  void LoadPreloadPicture(const SVideoPictureRecord& record) override;
  int IsRefreshDue() override;
  // When the next picture change or cross-fade step is due (0: none).
  DWORD GetNextRefresh() const { return m_nextRefresh.load(); }

  // The player drops a slide slot: its show goes one second later.
  void ReleaseSlideShow(const SVideoSlidePicture& entry, int mark) override;
  // The packed picture of a path, loaded on first use; null when it
  // cannot be loaded.
  const BITMAPINFOHEADER* GetPicture(const std::wstring& path, SVideoPictureRecord* info);
  // Records a release: the picture released before this one goes one
  // second later. E_FAIL for an empty path.
  HRESULT ReleasePicture(const std::wstring& path, int mark);
  void SetPreloadFile(const std::wstring& path) override;
  // Commits the changes of every held picture (a requested new name).
  void CommitAll();
  // The comment of the held picture at `path`; 1 when one took it.
  int SetComment(const std::wstring& path, const wchar_t* text) override;

  // What the store holds (for the tests and the memory figures).
  int CountPictures();
  int CountSlideShows();
  bool HoldsPicture(const std::wstring& path);
  // The edit values of a picture the store holds; false when it holds none
  // of the path.
  bool GetPhotoEditsOf(const std::wstring& path, SPhotoEdits* edits);
  CSlideShow* FindSlideShow(int id);
  void ShowMessage(UINT stringId);

 private:
  static void CALLBACK VideoBitmapTimerProc(UINT timerId, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
  void RemoveByTimer(UINT timerId);
  UINT StartReleaseTimer();
  CBitmapListElement* FindPicture(const std::wstring& path);
  // The entry's slide show (made on first use) and its frame; lock A held.
  const BITMAPINFOHEADER* RenderSlideShow(SVideoSlidePicture& entry, SVideoPictureRecord* record, DWORD* next);

  // Newest first.
  std::vector<std::unique_ptr<CBitmapListElement>> m_pictures;
  std::vector<std::unique_ptr<CSlideList>> m_shows;
  int m_idCounter = 0;
  int m_preloaded = 0;
  std::atomic<DWORD> m_nextRefresh{0};
  std::wstring m_preloadPath;
  std::wstring m_lastReleasedPath;
  int m_lastReleaseMark = 0;
  // The slide shows' picture of the last frame (for GetNextSlide).
  SVideoSlot* m_lastSlot = nullptr;
  std::recursive_mutex m_lockA;  // both lists; lent to the engine
  std::mutex m_lockB;            // the preload path and flag; taken before A
  std::vector<UINT> m_pendingTimers;
  bool m_closing = false;
};
