#pragma once
// CLirumAdviserDlg: the adviser panel embedded below a song list. A header
// line ("Empfehlungen zu <title> von <artist>") above the adviser strip;
// the host hands it the song to advise on (SetFile) and clears it when the
// list goes (ClearFile). The panel decides whether a song can be advised
// on, turns it into the strip's query, and says why not otherwise.

#include <memory>

#include "adviser/LirumAdviserCtrl.h"
#include "foundation/ListenerAccu.h"
#include "foundation/OvString.h"
#include "media/FileInfo.h"
#include "platform/mfc/AfxWin.h"

class CFileInfoArray;

// What the view beside the adviser allows: whether recommendations from
// the user's own collection may be shown for it.
class ILirumInheritPoint {
 public:
  virtual ~ILirumInheritPoint() = default;
  virtual bool AllowsOwnCollection() = 0;
};

// The adviser panel's listeners.
class ILirumAdviserDlg {
 public:
  virtual ~ILirumAdviserDlg() = default;
  // The adviser is to be closed.
  virtual void OnAdviserClose() = 0;
  // The reference song and the recommended songs are to go to a playlist.
  virtual void OnAdviserToPlaylist(const CFileInfoArray& files) = 0;
};

class CLirumAdviserDlg : public CWnd, public CListenerAccu<ILirumAdviserDlg>, public ILirumInheritPoint {
 public:
  static constexpr UINT kControlId = 5867;
  static constexpr UINT kCloseId = 5656;
  static constexpr UINT kToPlaylistId = 6793;
  // The help topic of the strip.
  static constexpr int kHelpTopic = 67144;
  // Source modes: 0 the user's own collection, 1 the other source (which
  // makes no queries).
  enum ESourceMode { eOwnCollection = 0, eOtherSource = 1 };
  // The program's message box (text, id, flags); the default shows the
  // program's information box.
  using MessageBoxFunction = int (*)(const wchar_t* text, UINT id, UINT flags);
  static MessageBoxFunction SetMessageBox(MessageBoxFunction show);
  // Counts one use of an action of the adviser ("KAVREL" statistics).
  using UsageCounter = void (*)(const wchar_t* name);
  static void SetUsageCounter(UsageCounter count);
  // Height of the header line above the strip.
  static constexpr int kHeaderHeight = 24;

  CLirumAdviserDlg();
  ~CLirumAdviserDlg() override;

  // The child window and its strip, drawn from the skin file (the skin's
  // "OVGUI\LirumCore.ini"); false when the strip cannot be made, and the
  // panel then accepts no songs.
  bool Create(CWnd* parent, UINT id, const RECT& rect, const wchar_t* skinFile);

  // A library song to advise on: a song the library holds as analysed is
  // queried (a new song after the skin's delay, the same one again at
  // once); one that is not analysed yet is kept and the strip says so; any
  // other resets the strip. Null re-evaluates the current song. False when
  // nothing is shown for the song.
  bool SetFile(const CFileInfo* record);
  // Forgets the song; the strip shows that no song is chosen.
  void ClearFile();
  // The source of recommendations. Beside a view that does not allow the
  // own collection, choosing it warns and changes nothing else. False
  // when the adviser is disabled ("COMMON" "EnableKavrel" 0).
  bool SetSourceMode(int mode);
  int GetSourceMode() const { return m_nSourceMode; }
  int GetAppliedMode() const { return m_nAppliedMode; }
  bool IsEnabled() const { return m_bEnabled; }
  // The file was changed in place: when it is the reference song, it is
  // checked again (a song not analysed before may be now).
  void RefreshIfCurrent(const wchar_t* path);
  // The reference song and the strip's songs go to the listeners'
  // playlist; nothing is sent while the strip holds no song.
  void OnToPlaylist();
  void OnClose();
  // True (and the strip's help topic) while the pointer is over the strip.
  bool IsCursorOverAdviserCtrl(int* helpTopic) const;
  // Deletes the files (not the sub-folders) of both cache folders.
  static void DeleteCacheFolders(const wchar_t* first, const wchar_t* second);
  // The view beside the panel (null: the panel's own answer, which allows it).
  void SetInheritPoint(ILirumInheritPoint* point) { m_pInheritPoint = point != nullptr ? point : this; }
  bool AllowsOwnCollection() override { return true; }

  CLirumAdviserCtrl& GetControl() { return m_control; }
  bool IsReady() const { return m_bReady; }
  const OvOSAL::OvString& GetHeaderTitle() const { return m_strTitle; }
  const OvOSAL::OvString& GetHeaderArtist() const { return m_strArtist; }
  const CFileInfo& GetReference() const { return m_reference; }

  // Messages of the analysis of a played song. 1411: wParam the analysis
  // object (a CKavrelAudioChamber carrying one reference, or 0), lParam -1
  // when the analysis finished. WM_APP+101: wParam the song's record
  // (carrying one reference, or 0), lParam a new[]'d array of at least one
  // int, whose first value tells whether the song can now be advised on.
  // WM_APP+102: whether the reference song is the one that plays. The
  // handlers take over what the messages carry.
  static constexpr UINT kMsgAnalysisReady = 0x0400 + 387;  // 1411
  static constexpr UINT kMsgAnalysisState = WM_APP + 101;
  static constexpr UINT kMsgPlaybackCheck = WM_APP + 102;
  // The played song's analysis is ready: asked, its recommendations are
  // queried at once; otherwise the strip says there are none.
  void OnAnalysisReady(WPARAM object, LPARAM finished);
  void OnAnalysisState(WPARAM record, LPARAM values);
  void OnPlaybackCheck();
  bool IsPlaybackChecked() const { return m_bPlaybackChecked; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void LoadHeaderSkin(const wchar_t* skinFile);
  void PaintHeader(HDC dc);
  void InvalidateHeader();
  void Layout();

  CLirumAdviserCtrl m_control;
  CFileInfo m_reference;
  bool m_bHasReference = false;
  bool m_bReady = false;
  bool m_bNotAnalysed = false;
  bool m_bPlaybackChecked = false;
  bool m_bEnabled = true;
  int m_nSourceMode = eOwnCollection;
  int m_nAppliedMode = eOwnCollection;
  ILirumInheritPoint* m_pInheritPoint = this;
  OvOSAL::OvString m_strTitle, m_strArtist;

  HFONT m_fontText = nullptr, m_fontParam = nullptr;
  COLORREF m_background = 0, m_colorText = 0, m_colorParam = 0, m_colorNoAvailable = 0;
};
