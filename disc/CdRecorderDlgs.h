#pragma once
// CCdInfo ("Brennerinformation"): what the disc in a recorder holds and how
// much room is left for a burn; CSelDrv ("Auswahl CD-R-Laufwerk"): one of
// several recorders chosen by the user; ChooseCdRecorder picks the
// recorder of a write.

#include <cstdint>
#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "disc/RecOptDlg.h"

// A recorder of the recorder list.
struct CdRecorderRecord {
  std::uint8_t hostAdapter = 0, targetId = 0, lun = 0;
  std::string vendor, product;
  char driveLetter = 0;
  CdRecorderConfig config;
  std::uint8_t firstTrackControl = 0;  // control byte of the disc's first track
  bool hasTrackList = false;
};

// The seven texts of CCdInfo for a recorder's disc and the frames a burn
// needs.
struct CdInfoTexts {
  std::wstring heading, type, tracks, sessions, total, free, status;
};
CdInfoTexts MakeCdInfoTexts(const CdRecorderRecord& recorder, std::uint32_t framesNeeded);

// "%.2d/%.2d/%.2d\t%c:\t%s %s" of a recorder.
std::wstring FormatRecorderEntry(const CdRecorderRecord& recorder);

class CCdInfo : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 1019,
    IDC_HEADING = 1737,
    IDC_TYPE = 1743,
    IDC_TRACKS = 1738,
    IDC_SESSIONS = 1739,
    IDC_TOTAL = 1742,
    IDC_FREE = 1744,
    IDC_STATUS = 1741,
  };
  // `recorder` null: every text stays empty.
  CCdInfo(const CdRecorderRecord* recorder, std::uint32_t framesNeeded, CWnd* owner);
  BOOL OnInitDialog() override;
  const CdInfoTexts& Texts() const { return m_texts; }

 private:
  const CdRecorderRecord* m_pRecorder;
  std::uint32_t m_frames;
  CdInfoTexts m_texts;
};

class CSelDrv : public CJorvoDlg {
 public:
  enum : UINT { IDD = 109, IDC_LIST = 4029 };
  CSelDrv(const std::vector<CdRecorderRecord>& recorders, CWnd* owner);
  BOOL OnInitDialog() override;
  // After OK: the chosen recorder's index, -1 for none.
  int Chosen() const { return m_nChosen; }

 protected:
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  const std::vector<CdRecorderRecord>& m_recorders;
  int m_nChosen = -1;
};

// The recorder of a write: with a letter that letter's (none when
// absent); with -1 the first; otherwise the only one, the user's choice in
// CSelDrv when there are several (none when cancelled or nothing chosen),
// and "Keinen CD-/DVD-Brenner gefunden!" (8028) when there is none.
// Answers the index in `recorders`, or -1.
int ChooseCdRecorder(CWnd* owner, const std::vector<CdRecorderRecord>& recorders, int letter = 0);

// The recorder list of this machine: the image recorder (a folder that
// takes cue/bin images, drive letter "I") only; no optical drive is here.
std::vector<CdRecorderRecord> ListCdRecorders();
