#pragma once
// The picture control of the tag pages: shows the picture chosen for the
// file or files, offers the covers of a selection as candidates the user
// flips through with the mouse and takes with a click, and loads a picture
// from a file (open dialog or drop), the clipboard or the cover cache.
//
// Every way in takes at most kMaxPictureBytes: files are read with that
// bound (a file that grows while it is read is refused as well), and a
// pasted bitmap larger than that is refused before it is converted.
// Interface thread only, as every window.

#include <memory>
#include <string>
#include <vector>

#include "media/EasyPicViewer.h"
#include "skin/controls/Static.h"

class CFileInfoArray;
class CSubPageBase;

class CEasyViewStatic : public COV_Static {
 public:
  enum : UINT { IDC_PICTURE = 5800 };
  static constexpr DWORD kMaxPictureBytes = 10485760;  // 10 MiB; exactly that is taken

  explicit CEasyViewStatic(CSubPageBase* owner);
  ~CEasyViewStatic() override;

  // The candidates anew from the covers of the audio records of `list`.
  void LoadCandidates(const CFileInfoArray& list);
  // A cover as a packed DIB, appended when no candidate shows the same.
  bool AddCandidate(const BYTE* dib, size_t dibBytes);
  // A copy of `picture` becomes the current picture; the candidates' count.
  int SelectCandidate(const CEasyPicViewer& picture);
  bool LoadFromFileDialog();
  // The open dialog's and the drop's load: the size check, then the file.
  bool LoadFromFile(const wchar_t* path);
  bool PasteFromClipboard();
  void ResetPicture();
  // What a drop of `files` does: the first JPEG or PNG file is loaded.
  bool DropFiles(const std::vector<std::wstring>& files);

  CEasyPicViewer& GetPicture() { return m_picture; }
  int GetCandidateCount() const { return static_cast<int>(m_candidates.size()); }
  const CEasyPicViewer* GetCandidate(int index) const;
  int GetHoverIndex() const { return m_nHover; }
  void SetPassive(bool passive) { m_bPassive = passive ? 1 : 0; }
  void SetCollecting(bool collecting) { m_bCollecting = collecting ? 1 : 0; }
  void SetBackground(COLORREF colour) { m_background = colour; }

  // Reads at most `limit` bytes of a file; false (with `tooLarge` set when
  // that is why) when it cannot be read whole within the bound.
  static bool ReadFileBounded(const wchar_t* path, DWORD limit, std::vector<BYTE>& bytes, bool& tooLarge,
                              ULONGLONG& size);

 protected:
  // Mouse moves, releases and sizes are seen here and then go on to the
  // skinned static as well.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnPaint();
  afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
  afx_msg LRESULT OnDropFilesMsg(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  void OnMouseMoved(int x);
  void OnLeftButtonUp();

 private:
  void AppendCandidate(const CEasyPicViewer& picture);
  // Appends the picture unless a candidate holds the same bytes.
  void AppendNewCandidate(const CEasyPicViewer& picture);
  void AfterLoad();
  void Redraw();
  void ShowTooLarge(ULONGLONG size);

  CEasyPicViewer m_picture;
  std::vector<std::unique_ptr<CEasyPicViewer>> m_candidates;
  int m_nHover = -1;
  int m_nCellWidth = 0;
  BYTE m_bPassive = 0;
  BYTE m_bCollecting = 0;
  int m_nHintHeight = 0;
  CString m_strHint;
  COLORREF m_background = RGB(30, 34, 42);
  CSubPageBase* m_pOwner;
};
