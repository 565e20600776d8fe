#pragma once
// The guided tour: small numbered marker windows ("blobs") laid over the
// elements of the interface. "InfoTour\Tour.ini" in the program folder says
// which blobs exist, where they sit and which page they open; the windows of
// the interface register themselves under the blobs' element names. A click
// on a blob opens the tour's info bubble with the blob's page; the bubble's
// links step through the visible blobs or end the tour, and a ribbon stands
// on a corner of the main window while the tour is on.
//
// The bubble and the ribbon are windows of the navigation part, which sits
// above the main window; they connect themselves through SetTourWindows.
// Until then the tour shows its blobs but no bubble and no ribbon.

#include <map>
#include <string>
#include <vector>

#include "foundation/ListenerAccu.h"
#include "foundation/OvString.h"
#include "foundation/Singleton.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/gdi/GdiTypes.h"

class CBlobManager;
class CBlobNode;

// Windows that take part in the tour.
class ITourRegistering {
 public:
  // The implementer registers its windows now (CBlobManager::RegisterWindow).
  virtual void RegisterForTour() {}
  virtual void OnTourStateChanged(bool shown) { (void)shown; }
  // A blob with a second page asks which page to open: clearing
  // useMainContent opens the second one.
  virtual void OnBlobContent(const wchar_t* name, bool& useMainContent, const OvOSAL::OvString& content,
                             const OvOSAL::OvString& subContent) {
    (void)name, (void)useMainContent, (void)content, (void)subContent;
  }

 protected:
  ~ITourRegistering() = default;
};

// One marker: a layered popup owned by the top-level window of the window it
// is registered for.
class CBlobWindow : public CWnd {
 public:
  enum { kMsgOwnerChange = 0x8001 };
  enum EChange { eVisibility = 0, eEnabled = 1, ePosition = 2 };

  int GetBlobNumber() const { return m_nBlob; }
  const std::wstring& GetName() const { return m_name; }
  bool IsTop() const { return m_bTop; }
  bool IsBlobEnabled() const { return m_bEnabled; }
  bool IsDisabledLook() const { return m_bDisabledLook; }
  bool IsVisibleByClip() const { return m_bVisibleByClip; }
  BYTE GetLastAlpha() const { return m_nLastAlpha; }
  HWND GetRegisteredWindow() const;
  CBlobWindow* GetForward() const { return m_pForward; }
  CBlobWindow* GetBack() const { return m_pBack; }
  // Draws the marker's picture with this constant alpha (nothing when the
  // same alpha was drawn last).
  void SetAlpha(BYTE alpha);
  // The anchor from the corner table on the registered window's screen
  // rectangle; moves and shows or hides the marker.
  void UpdatePosition();
  // The anchor of a corner (0 to 12) on a rectangle, offsets not added.
  static POINT AnchorOf(int corner, const RECT& rect);
  // The normal alpha of this marker: 90 in the disabled look, else `alpha`.
  BYTE NormalAlpha(BYTE alpha) const { return m_bDisabledLook ? 90 : alpha; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

 private:
  friend class CBlobManager;
  friend class CBlobNode;
  void OnOwnerChange(int kind, LPARAM value);
  bool ComputeClipVisible(POINT anchor) const;
  void ShowAs(bool show, BYTE alpha);
  void OpenMenu();

  CBlobNode* m_pNode = nullptr;  // counted
  int m_nBlob = 0;
  std::wstring m_name;
  int m_nCorner = 1;
  int m_dx = 0, m_dy = 0;
  BYTE m_nClipSides = 0x0F;
  bool m_bNoClip = false;
  bool m_bEnabled = true;
  bool m_bDisabledLook = false;
  bool m_bVisibleByClip = false;
  bool m_bInitialised = false;
  bool m_bTop = false;
  int m_nLastAlpha = -1;
  RECT m_rcPlaced{0, 0, 0, 0};
  CBlobWindow* m_pForward = nullptr;
  CBlobWindow* m_pBack = nullptr;
};

// One hooked window of the tour's tree (reference counted).
class CBlobNode {
 public:
  explicit CBlobNode(HWND window) : m_hWnd(window) {}
  ULONG AddRef() { return ++m_nRefs; }
  ULONG Release();
  HWND GetWindow() const { return m_hWnd; }
  CBlobNode* GetParent() const { return m_pParent; }
  const RECT& GetClientClip() const { return m_rcClientClip; }
  bool HasClientClip() const { return m_bClientClip; }

 private:
  friend class CBlobManager;
  friend class CBlobWindow;
  ~CBlobNode();
  bool AddBlob(int number, CBlobWindow* blob);
  void Hook();
  void Unhook();
  void DestroyBlobs();
  void PostToBlobs(int kind, LPARAM value, bool self);
  bool HasBlobsBelow() const;

  ULONG m_nRefs = 1;
  HWND m_hWnd;
  WNDPROC m_pOldProc = nullptr;
  int m_nUse = 0;
  CBlobNode* m_pParent = nullptr;  // counted
  std::map<HWND, CBlobNode*> m_children;
  std::map<int, CBlobWindow*> m_blobs;
  RECT m_rcClientClip{0, 0, 0, 0};
  bool m_bClientClip = false;
};

// What the tour asks of its bubble and its ribbon; the navigation part
// implements it.
class ITourWindows {
 public:
  // The bubble: opens at the blob with the page's "file://" address.
  virtual void ShowBubble(const wchar_t* url, CBlobWindow* blob) = 0;
  virtual void CloseBubble(bool immediately, bool destroy) = 0;
  virtual void StepBubble(bool forward) = 0;
  virtual CBlobWindow* GetBubbleElement() = 0;
  // The ribbon on the main window's corner.
  virtual bool ShowRibbon(int corner, CWnd* target, UINT titleId, UINT secondId, const wchar_t* picture,
                          const RECT& margins, COLORREF background, COLORREF text) = 0;
  virtual void SetRibbonAlpha(BYTE alpha, bool show) = 0;
  virtual void DestroyRibbon() = 0;

 protected:
  ~ITourWindows() = default;
};
// Returns the previous windows; null disconnects.
ITourWindows* SetTourWindows(ITourWindows* windows);
ITourWindows* GetTourWindows();

// The main window the tour stands on (the ribbon's target, the owner of the
// blobs' menu commands); the program's main window unless set.
CWnd* SetTourMainWindow(CWnd* window);

class CBlobManager : public CListenerAccu<ITourRegistering>, public CSingleton<CBlobManager> {
 public:
  enum ENavigate { eForward = 0, eBack = 1, eDeselect = 2, eExit = 3 };
  enum { kMsgNavigate = 0x8001, kFadeTimer = 1 };

  // The values of the section "general".
  struct SGeneral {
    std::wstring bmp, bmpTop;
    POINT hotSpot{0, 0}, hotSpotTop{0, 0};
    int navigationGeographic = 1;
    COLORREF banderoleBk = 0, banderoleText = 0, banderoleOutside = 0, banderoleInside = 0;
    COLORREF infoBkTop = 0, infoBkBottom = 0;
    SIZE infoSize{100, 100};
    int banderoleCorner = 3;
    LOGFONTW banderoleFont{};
    int banderoleClick = 0;
    int helpId = 0;
    std::wstring banderoleButtons;
    unsigned bbLeft = 0, bbRight = 0;
    int alphaSelectBlob = 1;
  };
  struct SBlobConfig {
    std::wstring content, subContent, name;
    bool hasPos = false;
    int corner = -1, dx = 0, dy = 0;
    bool hasClip = false;
    BYTE clip = 0;
    bool top = false;
    bool hasClientClip = false;
    RECT clientClip{0, 0, 0, 0};
  };

  CBlobManager();
  ~CBlobManager() override;

  bool RegisterWindow(HWND window, const wchar_t* name, int corner, int dx, int dy, BYTE clip);
  bool RegisterWindow(CWnd* window, const wchar_t* name, int corner = -1, int dx = 0, int dy = 0, BYTE clip = 15) {
    return RegisterWindow(window != nullptr ? window->GetSafeHwnd() : nullptr, name, corner, dx, dy, clip);
  }
  bool MoveBlob(const wchar_t* name, int x, int y, bool relative);
  bool RemoveBlob(const wchar_t* name = nullptr);
  void Refresh(bool enable);
  void ShowTour(bool on);
  void StartTourIfEnabled();
  void CountTourSwitchOff();
  void CountTourSwitchOn();
  void OnBubbleCommand(const wchar_t* command);
  // blob < 0: none.
  void OpenBlobNear(int blob, bool forward);
  bool GetHelpIdOfSelection(int& helpId);
  void Navigate(int code);
  void BuildNavigationRing();
  void ReleaseUnusedNodes();
  // Opens the page of a blob as a click on it does.
  void GetBlobContent(CBlobWindow* blob);

  // The folder of "Tour.ini" (with its trailing separator); the program
  // folder's "InfoTour\" unless set. Setting it drops the loaded file.
  void SetTourFolder(const wchar_t* folder);
  const std::wstring& GetTourFolder() const { return m_folder; }

  // Read by the bubble and the ribbon.
  const SGeneral& GetGeneral() const { return m_general; }
  bool IsTourShown() const { return m_bShown; }
  bool IsFading() const { return m_bFading; }
  BYTE GetAlpha() const { return static_cast<BYTE>(m_nAlpha); }
  CBlobWindow* GetSelectedBlob() const { return m_pSelected; }
  bool IsSelectedTop() const { return m_pSelected != nullptr && m_pSelected->IsTop(); }
  CBlobWindow* GetBlob(int number) const;
  CBlobWindow* FindBlob(const wchar_t* name) const;
  int GetMinBlob() const { return m_nMinBlob; }
  int GetMaxBlob() const { return m_nMaxBlob; }
  bool IsLoaded() const { return m_bLoaded; }
  const SBlobConfig* GetBlobConfig(int number) const;
  SIZE GetBitmapSize() const { return m_bitmapSize; }
  bool IsMarkedForRebuild() const { return m_bRebuild; }

  // One fade step of timer 1 (public for the message window).
  void OnFadeTimer();
  // The next alpha of a fade and whether it ends there.
  static int NextFadeAlpha(int alpha, bool fadeIn, bool& ended);

 private:
  friend class CBlobWindow;
  friend class CBlobNode;
  class CBlobMessageChain;

  bool LoadConfiguration();
  void LoadBitmaps();
  void FreeBitmaps();
  void DestroyAllBlobs();
  void ForgetBlob(CBlobWindow* blob);
  void ResetRing();
  void ShowBanner();
  void DestroyBanner();
  // Shows and draws every blob of a visible registered window inside its
  // clip; answers how many were shown.
  int ShowVisibleBlobs(BYTE alpha, bool hideAtEnd);
  void TellState(bool shown);
  void RegisterAll();
  CBlobNode* FindNode(HWND window) const;
  void CloseBubble(bool immediately, bool destroy);
  bool EnsureMessageWindow();
  std::vector<CBlobWindow*> AllBlobs() const;
  static LRESULT CALLBACK BlobHookWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  SGeneral m_general;
  std::map<int, SBlobConfig> m_blobConfig;
  std::map<std::wstring, int> m_names;  // lower-case element name -> number
  int m_nMinBlob = 0, m_nMaxBlob = 0;
  HBITMAP m_hBitmap = nullptr, m_hBitmapTop = nullptr;
  HRGN m_hShape = nullptr, m_hShapeTop = nullptr;
  SIZE m_bitmapSize{0, 0};

  std::vector<CBlobNode*> m_topNodes;          // counted
  std::map<HWND, CBlobNode*> m_registered;     // registered window -> node
  std::map<HWND, CBlobNode*> m_hooked;         // every hooked window -> node
  std::map<int, CBlobNode*> m_blobNodes;       // blob number -> node

  CBlobMessageChain* m_pMessageWnd = nullptr;
  std::wstring m_folder;
  bool m_bEnabled = true;
  bool m_bRebuild = false;
  bool m_bSuspendedShown = false;
  bool m_bShown = false;
  bool m_bFading = false;
  bool m_bFadeIn = false;
  int m_nAlpha = 0;
  bool m_bLoaded = false;
  bool m_bBannerShown = false;
  CBlobWindow* m_pSelected = nullptr;
};
