#pragma once
// CLirumAdviserCtrl: the strip of songs of the user's own collection that
// the similarity technology finds similar to one song of the library (the
// reference song). Requests become commands for the control's worker
// thread "Lirum SOAP Thread"; the worker answers each similar song the
// library holds as analysed with one posted message, so the strip fills
// while the results are still being looked up.
//
// Three rules keep the strip on the newest song: the worker takes only the
// newest command (one slot that later commands overwrite), every command
// carries the control's generation so that answers of an abandoned request
// are dropped on arrival, and requests wait SpeedCallDelay milliseconds
// (restarted by each new one) so that a quick run of song changes makes
// one query.
//
// Threads: the display state, the blocks and the pending command belong
// to the GUI thread; the command slot and the events are shared with the
// worker under the channel's lock. The worker holds the channel, not the
// control, so a control that is destroyed while a query still runs (after
// the bounded wait) leaves the worker nothing to touch but the channel.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/OvString.h"
#include "platform/mfc/AfxWin.h"

class CFileInfo;
class CFileInfoArray;
class CKavrelAudioChamber;
class CLirumAdviserFullTextTip;
class CStaticTopTextWnd;
class COV_DIB;
class COVIniFile;
class IOVGesture;

class CLirumAdviserCtrl : public CStatic {
 public:
  // Window message of an answer: wParam a CResponse carrying one
  // reference, lParam the generation of the command it answers.
  static constexpr UINT WM_ADVISER_RESPONSE = WM_APP + 100;
  static constexpr UINT_PTR kQueryTimer = 106;
  static constexpr DWORD kStopWaitMs = 30000;

  // The empty states: the text the strip shows while it has no blocks.
  enum EEmptyState { eShowsBlocks = 0, eNoSong = 1, eBuilding = 2, eNoResult = 3 };

  // One request. Kind 1 asks for songs similar to a library song, given by
  // its similarity track id (the analysis key); kind 2 for songs similar to
  // an analysis of a played song (the reference object, one counted
  // reference held by every copy of the command).
  struct CCommand {
    enum : uint32_t { eEmpty = 0, eLibrarySong = 1, eReferenceObject = 2 };
    CCommand() = default;
    CCommand(const CCommand& other);
    CCommand& operator=(const CCommand& other);
    ~CCommand();
    // Takes a reference to the object (null for none), dropping the one held.
    void SetReferenceObject(CKavrelAudioChamber* object);

    uint32_t kind = eEmpty;
    int32_t generation = 0;
    OvOSAL::OvString statusText;
    uint64_t analysisKey = 0;
    CKavrelAudioChamber* referenceObject = nullptr;
  };

  // The similar song of an answer: a counted reference to its record.
  class CKavrelResponseItem {
   public:
    CKavrelResponseItem() = default;
    explicit CKavrelResponseItem(CFileInfo* record);
    CKavrelResponseItem(const CKavrelResponseItem&) = delete;
    CKavrelResponseItem& operator=(const CKavrelResponseItem&) = delete;
    ~CKavrelResponseItem();
    CFileInfo* Get() const { return m_pRecord; }

   private:
    CFileInfo* m_pRecord = nullptr;
  };

  // One answer; counted (starts at 0, the creator adds the first
  // reference, which travels with the window message).
  class CResponse {
   public:
    // An empty answer (error code 7, no song).
    CResponse();
    // The answer for one similar song (the record gains a reference).
    CResponse(CFileInfo* record, uint64_t trackKey, float similarity);
    CResponse(const CResponse&) = delete;
    CResponse& operator=(const CResponse&) = delete;
    ULONG AddRef();
    ULONG Release();

    CCommand command;
    CKavrelResponseItem resultItem;
    uint64_t trackKey = 0;
    int32_t similarity = 0;  // percent, truncated
    bool last = false;
    uint32_t errorCode = 0;

    // Live answers of the process (the check that every one was released).
    static long GetLiveCount();

   private:
    ~CResponse();
    std::atomic<long> m_nRefs{0};
  };

  // One song of the strip. The control routes the pointer to the block
  // under it (HitTestBlocks); the block decides which of its areas the
  // point meets and what that area does.
  class CLirumAdviserViewBlock {
   public:
    // Pointer events handed to a block.
    enum EEvent { eCursorQuery = 0, eButtonDown = 1, ePointerMoved = 2 };

    CLirumAdviserCtrl* owner = nullptr;
    CFileInfo* record = nullptr;  // one reference
    uint64_t trackKey = 0;
    int32_t similarity = 0;
    int32_t state = 0;  // 0 idle, 3 its song plays as a preview
    // "COMMON" "EnableKavrelTooltip" of the all-users program ini when the
    // block was made: 0 lets the similarity tip appear.
    bool tipOff = false;
    // The play overlay over the cover: -1 none, else its alpha; the fade's
    // direction (+1 in, -1 out, 0 still) and step.
    bool pointerOverCover = false;
    int overlayAlpha = -1;
    int fadeDirection = 0;
    int fadeStep = 10;
    bool handShown = false;

    uint64_t GetKey() const { return trackKey; }
    // The pointer at `point` over the block at `rect` (client coordinates):
    // the first of its areas that holds the point takes the event.
    // `visibleWidth` is the part of the block the strip shows when its right
    // edge cuts the block, else -1.
    void HandlePointer(const RECT& rect, POINT point, int event, int visibleWidth, UINT keys);
    // The pointer left the block; without `keepCursor` the arrow cursor
    // comes back when the block had asked for the hand.
    void Leave(bool keepCursor);
    // One step of the overlay's fade; false when nothing changed.
    bool StepFade();
    // The hover time passed over the block: over its similarity bar the
    // value shows in the similarity tip.
    void ShowSimilarityTip(const RECT& rect, POINT point);
    // What the areas do with an event; true when the area asks for the
    // hand cursor.
    bool OnTitleArea(const RECT& rect, int event, int visibleWidth);
    bool OnArtistArea(const RECT& rect, int event, int visibleWidth);
    // The tip of a text line of the block at `rect`: the line's rectangle
    // on the screen (the line `lineTop` below the block's top, `line` its
    // size) and the pointer's right limit on the screen, -1 when the whole
    // line shows.
    struct STipPlace {
      RECT text;
      int rightLimit;
    };
    STipPlace PlaceTip(const RECT& rect, int lineTop, SIZE line, int visibleWidth) const;
    bool OnPlayButton(int event);
    bool ToggleFavourite(int event);
    void TrackSimilarityHover(int event);
    // Plays the song as the strip's preview (one block plays at a time).
    bool PlayPreview();
  };
  using CBlock = CLirumAdviserViewBlock;

  // What the blocks' clicks ask of the program (installed by the window
  // that hosts the adviser): play a song as a preview, stop the players,
  // whether a preview still plays, toggle a song's favourite mark, show a
  // song or an artist in the library. Without one the clicks do nothing.
  class IActions {
   public:
    virtual ~IActions() = default;
    virtual bool PlayPreview(const CFileInfo& record) = 0;
    virtual void StopPlayers() = 0;
    virtual bool IsPreviewPlaying() = 0;
    virtual bool ToggleFavourite(CFileInfo& record) = 0;
    virtual bool ShowLibraryFile(const CFileInfo& record) = 0;
    virtual bool ShowArtist(const wchar_t* artist) = 0;
    // Whether the page the adviser stands under is the file explorer: a
    // song is then shown in its folder there (ShowFileInExplorer) instead
    // of in the library (ShowLibraryFile).
    virtual bool IsExplorerViewActive() { return false; }
    virtual bool ShowFileInExplorer(const CFileInfo& /*record*/) { return false; }
    // The song the first playing player plays (the record filled); false
    // when nothing plays.
    virtual bool GetPlayingFile(CFileInfo& /*record*/) { return false; }
  };
  static void SetActions(IActions* actions);
  static IActions* GetActions();
  // What a click at the point of the block meets.
  enum EBlockArea { eAreaNone, eAreaTitle, eAreaArtist, eAreaCover, eAreaSimilarity, eAreaFavourite, eAreaPlay };
  // The block under a point of the client area (-1 for none) and the area
  // of it there.
  int HitTest(POINT point, EBlockArea* area) const;
  // The texts of the blocks appended to a text file (UTF-16LE, the
  // byte-order mark only at the start of an empty file, CR LF): a caption
  // line, per block its title, artist, album and genre (each when set)
  // and a separator. False when the file cannot be opened or a write
  // fails (what was written stays).
  bool AppendListTo(const wchar_t* path) const;
  // The right click's export: only with "LIRUM" "CtrlSaveList" 1 of the
  // configuration; asks for the file, appends the list and offers to show
  // the file. False when nothing was written.
  bool ExportList();
  // A wheel turn (a negative delta toward the end): the strip scrolls
  // block by block, one block per notch, notches during the scroll adding
  // blocks or (turned back) stopping it after the current one. False while
  // the strip shows no blocks or a drag runs.
  bool OnWheel(int delta);

  // Scrolling. The strip moves toward its start (left) or end (right) by
  // one step of Length / (ScrollTime / ScrollTick) pixels: in animation
  // mode until the next block boundary, in held mode while an arrow is
  // held or wheel notches remain.
  static constexpr UINT_PTR kAnimateLeftTimer = 100, kAnimateRightTimer = 101, kHeldLeftTimer = 102,
                            kHeldRightTimer = 103, kFirstDelayLeftTimer = 104, kFirstDelayRightTimer = 105,
                            kFadeTimer = 107;
  void ScrollLeftStep(bool animation);
  void ScrollRightStep(bool animation);
  // The strip's blocks moved by dx pixels: their pixels move with
  // ScrollWindow and what came into view is drawn.
  void ScrollStrip(int dx);
  // The blocks walked in list order for the pointer at `point`: the block
  // under it takes each event of the list, the others leave. The number
  // of blocks walked.
  int HitTestBlocks(UINT keys, POINT point, const RECT& strip, const std::vector<int>& events);
  // Every block the pointer is over leaves.
  void LeaveAllBlocks();
  // One step of the play overlays' fades (the fade timer).
  void AnimateButtons();
  // A touch pan over the strip: `dx` the horizontal move since the last
  // call, phase 2 its end (the strip settles on a block boundary). The
  // pixels the pan went past the last block.
  int OnPanGesture(int dx, int phase);
  // The strip between the arrow columns, where the blocks stand.
  RECT GetStripRect() const;
  // The first block the strip shows.
  int GetFirstVisibleIndex() const;
  bool IsAnimating() const { return m_bAnimating; }
  bool IsHeldScrolling() const { return m_bHeld; }
  bool IsCaptured() const { return m_bCaptured; }
  int GetWheelCount() const { return m_nWheelCount; }
  int GetStepSize() const;
  // Whether the touch pan is registered for the window.
  bool HasTouchPan() const { return m_pGesture != nullptr; }

  // A block's title or artist line handed to the library (through the
  // program's actions, the busy flag set meanwhile); each use is counted.
  void ShowFileInLibrary(CFileInfo& record);
  bool ShowArtistInLibrary(const wchar_t* artist);
  // Drags the song out as a file (CF_HDROP); false when it cannot start.
  // The pointer messages are ignored while the drag runs.
  bool StartDrag(const CFileInfo& record);
  // The full-text tip over a block's title or artist line (null before
  // Create).
  CLirumAdviserFullTextTip* GetFullTextTip() const { return m_pTip.get(); }
  // The similarity tip ("Ähnlichkeit: N%") that the pointer resting on a
  // block's similarity bar shows (null before Create).
  CStaticTopTextWnd* GetSimilarityTip() const { return m_pSimilarityTip.get(); }
  // The skin's look that the tip borrows: the background, the title's
  // font and colour (a song's tip) and the item text's (an artist's).
  struct CTipLook {
    COLORREF background = RGB(255, 255, 255), titleColor = 0, textColor = 0;
    HFONT titleFont = nullptr, textFont = nullptr;
  };
  CTipLook GetTipLook() const;

  // Timer that looks whether the playing preview has ended.
  static constexpr UINT_PTR kPreviewTimer = 108;

  // The worker's settings of the program's configuration ("LIRUM"
  // "CtrlMinimalConfidential", "CtrlKavrelSearchCount"): null reads the
  // defaults; the program sets its configuration reader.
  using ConfigIntSource = int (*)(const wchar_t* section, const wchar_t* key, int defaultValue);
  static void SetConfigIntSource(ConfigIntSource source);

  CLirumAdviserCtrl();
  ~CLirumAdviserCtrl() override;

  // The child window, the events, the worker and the values of the skin
  // file ("general" SpeedCallDelay, "BLOCK" Length, the arrow columns of
  // "PLACEMENTS"); false at the first step that fails (a skin file that
  // cannot be read is one).
  bool Create(const wchar_t* skinFile, UINT id, CWnd* parent, const RECT& rect);

  // Asks for the songs similar to the library song of the analysis key
  // (low and high words). Without immediate and with a SpeedCallDelay the
  // request waits; each new one restarts the wait and only the newest
  // survives.
  bool QueueFileQuery(DWORD keyLow, DWORD keyHigh, bool immediate);
  // Asks for the songs similar to an analysis of a played song (the
  // command keeps its own reference to the object); as QueueFileQuery.
  bool QueueReferenceQuery(CKavrelAudioChamber* reference, bool immediate);
  bool SendPendingQuery();
  bool PostCommand(CCommand command);
  // The worker's side: the command of the slot (then empty), false when
  // the slot is empty.
  bool GetNextCommand(CCommand& command);
  void ClearCommands();

  void Reset(EEmptyState state);
  void ShowMessage(const wchar_t* text, bool keepBuilding);
  // Adds a reference to the record of every block, in list order; true
  // when one was added.
  bool CollectFiles(CFileInfoArray& files) const;

  // What the strip shows.
  EEmptyState GetEmptyState() const { return m_eState; }
  // The text the strip shows while it has no blocks.
  OvOSAL::OvString GetStateText() const;
  const std::vector<CBlock>& GetBlocks() const { return m_blocks; }
  int32_t GetGeneration() const { return m_nGeneration; }
  bool IsListComplete() const { return m_bListComplete; }
  bool IsRightArrowEnabled() const { return m_bRightArrowEnabled; }
  bool IsLeftArrowEnabled() const { return m_bLeftArrowEnabled; }
  // An enabled arrow's look: 0 normal, 1 the pointer over it, 2 pressed.
  int GetLeftArrowState() const { return m_nLeftArrowState; }
  int GetRightArrowState() const { return m_nRightArrowState; }
  int GetScrollOffset() const { return m_nScrollOffset; }
  int GetSpeedCallDelay() const { return m_nSpeedCallDelay; }
  int GetBlockLength() const { return m_nBlockLength; }
  bool IsBusy() const { return m_bBusy; }
  void SetBusy(bool busy) { m_bBusy = busy; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The sprites of the skin picture, by their "PLACEMENTS" key.
  enum ESprite {
    eCoverDisable, eLArrowStd, eLArrowMO, eLArrowPressed, eLArrowDis, eRArrowStd, eRArrowMO, eRArrowPressed,
    eRArrowDis, eSimilarityFull, eSimilarityNil, ePlayMOStd, ePlayMOInPlay, eLoveSong, eLoveSongDis, ePlayBtn,
    ePauseBtn, eSpriteCount
  };
  // Its rectangle in the skin picture (empty when the skin names none).
  RECT GetSprite(ESprite sprite) const { return m_sprites[sprite]; }
  // The block geometry of the skin's "BLOCK" section.
  struct CBlockLayout {
    int xStartText = 0, yTitle = 0, yArtist = 40, yGenre = 60, ySimilarityBottom = 3;
    int loveX = 0, loveY = 0, playX = 0, playY = 0;
  };
  const CBlockLayout& GetBlockLayout() const { return m_layout; }
  // Paints the whole control into the DC (client coordinates).
  void Paint(HDC dc);

  // Shared with the worker (defined in the source).
  struct CChannel;

 private:
  struct CColors {
    COLORREF background = RGB(255, 255, 255), arrowBk = 0, frame = 0, unusedBk = 0, lineBelow = 0;
    bool lineBelowOn = false, unusedGradient = false;
    COLORREF error = 0, noEntry = 0, itemTitle = 0, itemText = 0, titleName = 0, noAvailable = 0;
  };
  bool LoadSkin(const wchar_t* skinFile);
  bool LoadSkinFont(COVIniFile& ini, const wchar_t* section, const wchar_t* key, HFONT* font);
  void PaintArrows(HDC dc, const RECT& client);
  void PaintBlock(HDC dc, const CBlock& block, const RECT& rect);
  void PaintFreePart(HDC dc, const RECT& strip);
  void DrawSprite(HDC dc, ESprite sprite, int x, int y, BYTE alpha = 255);
  void FreeSkin();
  void OnLeftButtonDown(POINT point);
  void OnLeftButtonUp();
  void OnMouseMove(UINT keys, POINT point);
  void OnCaptureChanged();
  bool OnSetCursor();
  void SetArrowStates(int left, int right);
  // Sets the arrows enabled or disabled for the scroll position (an arrow
  // that becomes disabled gives a capture back); changed columns repaint.
  void UpdateArrowsForPosition();
  void StartAnimation(bool towardStart);
  void EndHeld(bool towardStart);
  bool BlocksRemainRight() const;
  void SetFadeTimer();
  POINT CursorInClient() const;
  void ReleaseArrowCapture();
  RECT BlockRect(int index) const;
  void InvalidateBlock(int index);

  void OnResponse(CResponse* response, int32_t generation);
  void AddResultBlock(const CResponse& response);
  void DeleteBlocks();
  int VisibleWidth() const;
  void StopWorker();
  static UINT WorkerMain(LPVOID parameter);

  std::shared_ptr<CChannel> m_pChannel;
  HANDLE m_hThread = nullptr;

  int32_t m_nGeneration = 0;
  bool m_bHasPending = false;
  CCommand m_pending;

  EEmptyState m_eState = eNoSong;
  OvOSAL::OvString m_strMessage;
  bool m_bShowMessage = false;
  std::vector<CBlock> m_blocks;
  int m_nScrollOffset = 0;
  bool m_bListComplete = true;
  bool m_bLeftArrowEnabled = false;
  bool m_bRightArrowEnabled = false;
  bool m_bBusy = false;
  int m_nLeftArrowState = 0;
  int m_nRightArrowState = 0;
  bool m_bLeaveTracked = false;
  bool m_bCaptured = false;
  bool m_bAnimating = false;
  bool m_bHeld = false;
  bool m_bDragging = false;
  bool m_bFadeTimer = false;
  bool m_bHeldLeftTimer = false, m_bHeldRightTimer = false;
  int m_nWheelCount = 0;
  int m_nScrollTime = 1000, m_nScrollTick = 40, m_nFirstDelay = 300;
  int m_nFadeDelay = 40, m_nPlayButtonDivide = 2;
  // The touch pan (null without touch).
  class CPanCallback;
  std::unique_ptr<CPanCallback> m_pPanCallback;
  IOVGesture* m_pGesture = nullptr;
  void RegisterTouchPan();
  void ReleaseTouchPan();

  int m_nSpeedCallDelay = 0;
  int m_nBlockLength = 100;
  int m_nLeftArrowWidth = 0;
  int m_nRightArrowWidth = 0;

  std::unique_ptr<CLirumAdviserFullTextTip> m_pTip;
  std::unique_ptr<CStaticTopTextWnd> m_pSimilarityTip;
  // The block whose similarity bar awaits the hover message.
  uint64_t m_nHoverKey = 0;
  bool m_bHoverTracked = false;
  void OnHover(POINT point);
  std::unique_ptr<COV_DIB> m_pImage;
  RECT m_sprites[eSpriteCount] = {};
  CBlockLayout m_layout;
  // Measured while painting: the title and artist lines' natural widths
  // and heights (the same fonts for every block, the texts differ).
  struct CLines {
    int titleWidth = 0, titleHeight = 0, artistWidth = 0, artistHeight = 0;
  };
  std::vector<CLines> m_lines;
  CColors m_colors;
  int m_nPlayButtonAlpha = 255;
  HFONT m_fontError = nullptr, m_fontNoEntry = nullptr, m_fontItemT = nullptr, m_fontItemI = nullptr,
        m_fontItemNm = nullptr;
};
