#pragma once
// CLirumAdviserDlg: the adviser panel embedded below a song list. A header
// line ("Empfehlungen zu <title> von <artist>") above the adviser strip;
// the host hands it the song to advise on (SetFile) and clears it when the
// list goes (ClearFile). The panel decides whether a song can be advised
// on, turns it into the strip's query, and says why not otherwise.

#include <memory>

#include "adviser/LirumAdviserCtrl.h"
#include "foundation/OvString.h"
#include "media/FileInfo.h"
#include "platform/mfc/AfxWin.h"

class CLirumAdviserDlg : public CWnd {
 public:
  static constexpr UINT kControlId = 5867;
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

  CLirumAdviserCtrl& GetControl() { return m_control; }
  bool IsReady() const { return m_bReady; }
  const OvOSAL::OvString& GetHeaderTitle() const { return m_strTitle; }
  const OvOSAL::OvString& GetHeaderArtist() const { return m_strArtist; }
  const CFileInfo& GetReference() const { return m_reference; }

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
  OvOSAL::OvString m_strTitle, m_strArtist;

  HFONT m_fontText = nullptr, m_fontParam = nullptr;
  COLORREF m_background = 0, m_colorText = 0, m_colorParam = 0, m_colorNoAvailable = 0;
};
