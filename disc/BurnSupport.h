#pragma once
// The burning support of the data-disc and disc-information side: the
// recorders it lists (CBurnDvdSupport), the recorder object that opens one
// recorder's disc and describes it (CDVDRecorder over the abstract
// CBurnRecorder), the burning layer's error texts and the burn log.
//
// The recorders are this machine's recorder list (ListCdRecorders: the
// image recorders; no optical drive is here), so a disc is what the list's
// record says of it: an empty CD-R of 80 minutes that is never rewritable.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "disc/AudioCdToc.h"
#include "disc/BurnDiscInfoDlg.h"
#include "disc/CdRecorderDlgs.h"
#include "disc/RecorderInfoDlg.h"

// The text of a burning-layer error code; "INVALID ERROR CODE" for any
// other.
const char* GetKitErrorText(int code);

// The burn log: "sonvera_burn.log" beside the program file unless set. The
// first line of a run starts the file anew, later lines are appended; a
// log that cannot be opened drops the line.
void SetBurnLogPath(const std::wstring& path);
std::wstring GetBurnLogPath();
void LogBurnMessage(const std::wstring& line);
// "!!! AVSDK error at: <local time>" and, when both texts are given,
// "\t<where>: <what> failed with error <code> - <text>".
void LogKitError(const char* where, const char* what, int code);

// The medium types of a recorder's disc as the burning layer reports them.
enum KitMedium : int {
  eKitMediumUnknown = 0,
  eKitMediumCdRom = 1,
  eKitMediumCdR = 2,
  eKitMediumCdRw = 3,
  eKitMediumDvdRom = 4,
  eKitMediumDvdR = 5,
  eKitMediumDvdRw = 6,
  eKitMediumDvdPlusR = 11,
  eKitMediumDvdPlusRw = 12,
  eKitMediumDvdRwRestricted = 13,
};

// A write speed of the recorder's disc: kB/s and its text ("4x", "2.4x").
struct BurnSpeed {
  std::uint32_t kBps = 0;
  std::wstring text;
};
// The text of a speed on a medium: CD media in steps of 176 kB/s ("%dx",
// rounded), DVD media in steps of 1385 kB/s ("%dx", "%.1fx" on DVD+R and
// DVD+RW); other media none.
std::wstring FormatRecorderSpeed(int medium, std::uint32_t kBps);

// The abstract recorder: 0 no disc open, 1 open, 2 locked for writing.
class CBurnRecorder {
 public:
  virtual ~CBurnRecorder() = default;
  virtual bool OpenDisc(int recorderIndex) = 0;
  virtual void CloseDisc() = 0;
  virtual bool LockDisc(int speedIndex, int flags) = 0;
  virtual void UnlockDisc() = 0;
  virtual int Answer() { return 1; }
  virtual int GetSpeedCount() const = 0;
  virtual bool GetSpeed(int index, BurnSpeed& out) const = 0;
  virtual int FindSpeedIndex(std::uint32_t kBps) const = 0;
  virtual bool GetDiscInfo(BurnDiscInfo& out) const = 0;
  virtual bool FillRecorderInfo(BurnRecorderInfo& out) const = 0;
  virtual std::wstring GetDiscDescription() const = 0;
  virtual bool IsWritableMedium() const = 0;
  virtual bool CanWrite() const = 0;
  virtual bool IsRewritable() const = 0;
  virtual bool IsDVDPlusRW() const = 0;
  virtual std::uint64_t GetFreeBytes() const = 0;
  virtual std::uint64_t GetCapacityBytes() const = 0;
  virtual bool EraseDisc(bool quick) = 0;
  int State() const { return m_state; }

 protected:
  int m_state = 0;
};

class CBurnDvdSupport;

// The recorder of the burning support's list.
class CDVDRecorder : public CBurnRecorder {
 public:
  explicit CDVDRecorder(const CBurnDvdSupport& support) : m_support(support) {}
  ~CDVDRecorder() override;
  // Only with no disc open: the disc of recorder `recorderIndex` of the
  // support's list (loaded); its description goes to the burn log.
  bool OpenDisc(int recorderIndex) override;
  void CloseDisc() override;
  // Only with the disc open, and only a disc that takes a session; the
  // speed index past the list takes the last speed.
  bool LockDisc(int speedIndex, int flags) override;
  void UnlockDisc() override;
  int GetSpeedCount() const override;
  bool GetSpeed(int index, BurnSpeed& out) const override;
  int FindSpeedIndex(std::uint32_t kBps) const override;
  bool GetDiscInfo(BurnDiscInfo& out) const override;
  bool FillRecorderInfo(BurnRecorderInfo& out) const override;
  // "CD-R: 703.1 MB frei", or "<medium>: <free> von <capacity> frei" of a
  // disc that holds data; empty with no disc open.
  std::wstring GetDiscDescription() const override;
  bool IsWritableMedium() const override;
  bool CanWrite() const override;
  bool IsRewritable() const override;
  bool IsDVDPlusRW() const override;
  std::uint64_t GetFreeBytes() const override;
  std::uint64_t GetCapacityBytes() const override;
  // Nothing here is rewritable: logged and refused.
  bool EraseDisc(bool quick) override;
  int Medium() const { return m_medium; }
  int LockedSpeed() const { return m_lockedSpeed; }

 private:
  void LogDiscInfo() const;
  const CBurnDvdSupport& m_support;
  CdRecorderRecord m_recorder;
  BurnDiscInfo m_disc;
  std::wstring m_description;
  int m_medium = eKitMediumUnknown;
  std::vector<std::uint32_t> m_speeds;  // kB/s
  int m_lockedSpeed = -1;
};

// The burning support: the recorders of the list, their names, letters and
// trays.
class CBurnDvdSupport {
 public:
  using Lister = std::function<std::vector<CdRecorderRecord>()>;
  // `lister` none: ListCdRecorders.
  explicit CBurnDvdSupport(Lister lister = {});
  virtual ~CBurnDvdSupport() = default;
  std::unique_ptr<CBurnRecorder> CreateRecorder() const;
  // 0, or 12 with no recorder (the list then stays empty); logged.
  int LoadSupport();
  void FreeRecorderList();
  // -1 after a listing that failed.
  int GetRecorderCount() const { return m_count; }
  // "vendor - product"; "wrong recorder number" outside the list.
  std::wstring GetRecorderName(int index) const;
  // Lower case; 0 outside the list.
  char GetRecorderDriveLetter(int index) const;
  // Image recorders have no tray: logged, nothing happens.
  void OpenRecorderTray(int index) const;
  void CloseRecorderTray(int index) const;
  bool IsDvdCapable(int index) const;
  // A record whose vendor and product start with the texts given.
  bool HasRecorderNamed(const std::string& vendor, const std::string& product) const;
  bool HasRecorderAt(std::uint8_t adapter, std::uint8_t id, std::uint8_t lun) const;
  // Lists once and frees the list again: 1.
  int ProbeKit();
  // The records of the loaded list.
  const std::vector<CdRecorderRecord>& Recorders() const { return m_recorders; }

 private:
  Lister m_lister;
  int m_count = 0;
  std::vector<CdRecorderRecord> m_recorders;
  int m_probed[2] = {0, 0};
};

// The program's one burning support, made on first use.
CBurnDvdSupport& GetBurnSupport();

// The recorders the burning support lists now (loaded, copied, freed).
std::vector<CdRecorderRecord> LoadBurnSupportRecorders();

// Completes a recorder description from another: empty texts and values
// of 0 are taken over and bits 0 to 19 of the other's capabilities added;
// false (nothing changed) unless both are given.
bool MergeRecorderInfo(BurnRecorderInfo* record, const BurnRecorderInfo* other);

// The audio-CD burning support's own descriptions of a recorder and its
// disc, read from the recorder's device configuration (the recorder list's
// record), and the cover print's table of contents. The recorder of an
// index is the burning support's (its drive letter), else the one
// ChooseCdRecorder takes without asking.
class CAudioBurnSupport {
 public:
  // `support` none: the program's (GetBurnSupport).
  explicit CAudioBurnSupport(CBurnDvdSupport* support = nullptr) : m_pSupport(support) {}
  virtual ~CAudioBurnSupport() = default;
  // Disc type by the configuration: empty 1; a single session 7 (an audio
  // CD: its first track's control byte 0x10-0x13), 2 (another first
  // track) or 1 (no track list); several sessions 4. Sessions: the last
  // minus the first session. Capacity: the free room; free room only on a
  // disc that is writable and not closed. The medium stays 0. False for a
  // null record or no recorder.
  bool GetDiscInfo(int recorderIndex, BurnDiscInfo* out) const;
  // Vendor, product, revision, cache, drive letter and the capability bits
  // the device configuration reports (simulation, the audio description,
  // CD-RW, disc-at-once, indexes, second-generation copies, catalogue
  // number, ISRC, CD-TEXT); false for a null record or no recorder.
  bool GetRecorderInfo(int recorderIndex, BurnRecorderInfo* out) const;
  // Counts "Extern" and writes the cover print's table of contents.
  bool PrintCover(const std::wstring& path, const AudioCdTocSource& playlist) const;

 private:
  bool FindRecorder(int recorderIndex, CdRecorderRecord& recorder) const;
  CBurnDvdSupport* m_pSupport;
};
