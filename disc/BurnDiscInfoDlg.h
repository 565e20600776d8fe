#pragma once
// CBurnDiscInfoDlg ("Disc-Informationen"): what is in a recorder — the
// medium, the kind of disc, its finalisation, capacity, free room, tracks
// and sessions — for each recorder of the recorder list (here the image
// recorder, an empty CD-R of 80 minutes). The main window opens it from
// "CD-Brenner", "Disc-Infos...".

#include <cstdint>
#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "disc/CdRecorderDlgs.h"

// What a recorder's disc holds. Medium: 1 CD-ROM, 2 CD-R, 3 CD-RW, 4
// DVD-ROM, 5 DVD-R, 6 and 7 DVD-RW, 8 DVD+R, 9 DVD+RW, 0 none. Disc type: 1
// blank, 2 single session, 3 multi track, 4 multi session, 5 bridge, 6
// CD-I, 7 audio CD, 8 multi track/bridge, 9 XA, 0 unknown. Finalisation:
// 0 open, 1 finalised, 2 closed.
struct BurnDiscInfo {
  std::uint32_t mediumType = 0;
  std::uint32_t discType = 0;
  std::uint32_t finalisation = 0;
  std::uint64_t capacityBytes = 0;
  std::uint32_t capacitySectors = 0;
  std::uint64_t freeBytes = 0;
  std::uint32_t freeSectors = 0;
  std::uint8_t firstTrack = 0, lastTrack = 0, sessions = 0;
};

// Every field of `record` that is 0 takes `other`'s value; false (nothing
// changed) unless both are given.
bool MergeDiscInfo(BurnDiscInfo* record, const BurnDiscInfo* other);

// The disc of a recorder as the recorder reads it, and the summary text it
// composes ("CD-R: 703.1 MB frei"); false when there is no disc to read.
bool ReadRecorderDisc(const CdRecorderRecord& recorder, BurnDiscInfo& info, std::wstring& summary);

// The texts the dialog shows for a disc.
struct BurnDiscInfoTexts {
  std::wstring medium, discType, finalisation, capacity, free, firstTrack, lastTrack, sessions;
};
BurnDiscInfoTexts MakeBurnDiscInfoTexts(const BurnDiscInfo& info);

class CBurnDiscInfoDlg : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 985,
    IDC_RECORDER = 4211,
    IDC_SUMMARY = 4987,
    IDC_MEDIUM = 4985,
    IDC_DISCTYPE = 4988,
    IDC_FINALISATION = 4997,
    IDC_CAPACITY = 4993,
    IDC_FREE = 4994,
    IDC_FIRSTTRACK = 4990,
    IDC_LASTTRACK = 4991,
    IDC_SESSIONS = 4996,
    IDC_RELOAD = 4995,
  };
  // Over the recorders of this machine, or the ones given (tests).
  explicit CBurnDiscInfoDlg(CWnd* owner);
  CBurnDiscInfoDlg(CWnd* owner, std::vector<CdRecorderRecord> recorders);
  // Without a recorder: "Kein Brennerlaufwerk gefunden." and IDCANCEL.
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  // Reads and shows the disc of recorder `index` of the list.
  void RefreshDiscInfo(int index);
  int ShownRecorder() const { return m_nShown; }
  // How often a disc was read (each refresh).
  int Refreshes() const { return m_nRefreshes; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void RefreshSelection();
  CWnd* m_pOwner;
  std::vector<CdRecorderRecord> m_recorders;
  int m_nShown = -1;
  int m_nRefreshes = 0;
};

// "Disc-Infos...": the dialog over `owner`, modal.
void ShowBurnDiscInfo(CWnd* owner);
