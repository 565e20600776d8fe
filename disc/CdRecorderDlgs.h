#pragma once
// CCdInfo ("Brennerinformation"): what the disc in a recorder holds and how
// much room is left for a burn; CSelDrv ("Auswahl CD-R-Laufwerk"): one of
// several recorders chosen by the user; ChooseCdRecorder picks the
// recorder of a write.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "disc/RecOptDlg.h"

// What a recorder can do: the bits of its capability word.
enum CdRecorderCapability : std::uint32_t {
  kRecorderSimulation = 1u << 0,
  kRecorderAudioInfo = 1u << 1,  // the audio-CD support describes it as well
  kRecorderUnderrunProtection = 1u << 2,
  kRecorderEraseDisc = 1u << 3,
  kRecorderEraseSessions = 1u << 4,
  kRecorderEraseTracks = 1u << 5,
  kRecorderFormatRw = 1u << 6,
  kRecorderCdR = 1u << 7,
  kRecorderCdRw = 1u << 8,
  kRecorderDvdMinusR = 1u << 9,
  kRecorderDvdMinusRw = 1u << 10,
  kRecorderDvdPlusR = 1u << 12,
  kRecorderDvdPlusRw = 1u << 13,
  kRecorderDiscAtOnce = 1u << 14,
  kRecorderIndexes = 1u << 15,
  kRecorderSecondGenerationCopies = 1u << 16,
  kRecorderCatalogNumber = 1u << 17,
  kRecorderIsrc = 1u << 18,
  kRecorderCdText = 1u << 19,
};

// A recorder of the recorder list.
struct CdRecorderRecord {
  std::uint8_t hostAdapter = 0, targetId = 0, lun = 0;
  std::string vendor, product, revision;
  char driveLetter = 0;
  std::uint32_t cacheBytes = 0;  // the recorder's write buffer
  std::uint32_t capabilities = 0;  // CdRecorderCapability bits
  CdRecorderConfig config;
  std::uint8_t firstTrackControl = 0;  // control byte of the disc's first track
  bool hasTrackList = false;
  // A further image recorder's folder (a Windows path); empty: the folder
  // the burn itself names (the first image recorder's).
  std::wstring imageFolder;
};

// The seven texts of CCdInfo for a recorder's disc and the frames a burn
// needs.
struct CdInfoTexts {
  std::wstring heading, type, tracks, sessions, total, free, status;
};
CdInfoTexts MakeCdInfoTexts(const CdRecorderRecord& recorder, std::uint32_t framesNeeded);

// "%.2d/%.2d/%.2d\t%c:\t%s %s" of a recorder.
std::wstring FormatRecorderEntry(const CdRecorderRecord& recorder);

// "%c: %s" of the recorder combo boxes of the disc and recorder
// information dialogs: the upper-case drive letter and the recorder's name
// ("vendor - product").
std::wstring RecorderListEntry(const CdRecorderRecord& recorder);

// Fills a recorder combo box with the recorders' entries, each with its
// upper-case drive letter as the item's data.
void FillRecorderCombo(HWND combo, const std::vector<CdRecorderRecord>& recorders);

// The shared part of the recorder dialogs' window procedure: true when the
// message is handled (the AutoPlay query, refused, or a device change);
// `mediaChanged` is then set when a disc came or went in the drive of
// `driveLetter` (0: none shown).
bool HandleRecorderDeviceMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, char driveLetter,
                                 bool& mediaChanged);

// The device layer's recorder list: a 32-bit count (little-endian)
// followed by up to four 51-byte records, 208 bytes in all. A record holds
// the host adapter (byte 0), target id (1) and logical unit (2), the vendor
// (bytes 4 to 12) and product (13 to 29) texts, each ended by a zero or
// its field, and the drive letter (35).
constexpr std::size_t kCdRecorderRecordBytes = 51;
constexpr std::size_t kCdRecorderListMax = 4;
constexpr std::size_t kCdRecorderListBytes = 4 + kCdRecorderListMax * kCdRecorderRecordBytes;
// The records of such a list: at most four, and only those the bytes hold
// whole, whatever the count says.
std::vector<CdRecorderRecord> ReadCdRecorderList(const std::uint8_t* list, std::size_t bytes);
// The list of the recorders given (the first four; longer texts cut to
// their fields).
std::vector<std::uint8_t> MakeCdRecorderList(const std::vector<CdRecorderRecord>& recorders);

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

// The recorder list of this machine, read from the device layer's list:
// the image recorder (a folder that takes cue/bin images, drive letter
// "I", "CD-Abbild"), then one further image recorder for each folder the
// installed source names (letters "J" to "L", "CD-Abbild 2" to
// "CD-Abbild 4": the list holds four); no optical drive is here.
// An image recorder simulates, writes an 80-minute CD-R at once with its
// CD-TEXT, and erases nothing.
std::vector<CdRecorderRecord> ListCdRecorders();

// The folders of the further image recorders, asked whenever the list is
// made (the program reads the user's settings); none: the image recorder
// alone. Answers the source it replaces.
using ImageRecorderFolderSource = std::function<std::vector<std::wstring>()>;
ImageRecorderFolderSource SetImageRecorderFolderSource(ImageRecorderFolderSource source);

// The device input/output options of section "DeviceIO": read from the
// system's profile ("UseAspiWin" 1, "PolledScsiIO" 0, "MaxBufferMemKB" 0
// by default), written into the program's settings through the installed
// writer ("UseAspiWin" 1, "PolledScsiIO" 0 or 1, "MaxBufferMemKB" 3072
// when 0 or less), and kept as the device layer's parameters. The image
// recorders keep their own write buffer.
struct DeviceIoParms {
  bool polled = false;
  std::uint32_t bufferBytes = 3072u * 1024u;
};
using DeviceIoSettingsWriter = std::function<void(const wchar_t* key, int value)>;
DeviceIoSettingsWriter SetDeviceIoSettingsWriter(DeviceIoSettingsWriter writer);
DeviceIoParms ApplyDeviceIoOptions();
DeviceIoParms CurrentDeviceIoParms();
// "AllowTaoRecording" of "DeviceIO", read from the system's profile and
// stored as read; the recorder allows track-at-once writing in any case.
int ApplyTrackAtOnceOption();
// Once per process before the recorders are listed: the options applied.
void ScanCdRecorders();
