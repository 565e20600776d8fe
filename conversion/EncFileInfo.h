#pragma once
// CEncFileInfo: where and under which name the result of an encoding goes,
// and which tags it gets. The tag part of the record holds the overrides;
// the destination folder, sub-folder, fixed name, naming mode, running
// number and option flags follow. Naming (BuildDestinationPath) turns the
// record, a source and the encoder settings into a destination path.
//
// Locks: a record belongs to one thread at a time (a job's copy to the
// conversion thread); the process-wide conversion folder and the CD
// memory file are kept under one mutex, taken alone.

#include <memory>

#include "foundation/OvPath.h"
#include "foundation/OvString.h"
#include "media/FileInfo.h"
#include "media/SubDirProcessor.h"
#include "platform/win32/base/Types.h"

struct EncoderSettings;
class CFileInfoArray;
class CRenameEx;

class IFilePostProcess;  // media/FileMonitor.h

class CEncFileInfo : public CFileInfo, public CSubDirProcessor {
 public:
  enum : DWORD {
    eFlagAutoStart = 0x0001,
    eFlagBypassFx = 0x0002,
    eFlagNoSubFolder = 0x0020,
    eFlagKeepSourceFolders = 0x0400,
    eFlagShareForAllUsers = 0x0800,
    eFlagAutoLoudness = 0x1000,
  };
  static constexpr DWORD kResetClearMask = 0x5D25;
  static constexpr DWORD kResetSetMask = 0x9A;
  static constexpr WORD kNoRunningNumber = 0xFFFF;
  enum : int { eNameBySource = 0, eNameFixed = 1, eNameByRenamePreset = 4096 };

  // Empty: the reset's defaults. A rename engine, shared by the record and
  // all its copies, names the files of naming mode 4096.
  explicit CEncFileInfo(std::shared_ptr<CRenameEx> engine = nullptr);
  // From a source record: the source's parts, the conversion path as the
  // destination folder and "Neue Playliste" as the sub-folder.
  explicit CEncFileInfo(const CFileInfo& source, std::shared_ptr<CRenameEx> engine = nullptr);
  // Full copy: every member, preset name and text included.
  CEncFileInfo(const CEncFileInfo& other);
  // Per-file copy of a template: everything but the preset name and the
  // preset-loaded flag; an empty destination folder becomes the conversion
  // path.
  static std::unique_ptr<CEncFileInfo> CopyForFile(const CEncFileInfo& templ);
  CEncFileInfo& operator=(const CEncFileInfo&) = delete;
  ~CEncFileInfo() override;

  void Clear() override { Reset(); }
  void Reset();

  void SetDestinationFolder(const wchar_t* text);
  void SetSubFolder(const wchar_t* text);
  void SetFileName(const wchar_t* text);
  void SetNamingMode(int mode) { m_nNamingMode = mode; }
  int GetNamingMode() const { return m_nNamingMode; }
  void SetBatchPosition(UINT number, int count) {
    m_wRunningNumber = static_cast<WORD>(number);
    m_nBatchSize = count;
  }
  WORD GetRunningNumber() const { return m_wRunningNumber; }
  int GetBatchSize() const { return m_nBatchSize; }
  void SetPresetName(const wchar_t* text);
  const wchar_t* GetPresetName() const { return m_szPresetName; }
  bool IsPresetLoaded() const { return m_bPresetLoaded; }
  const std::shared_ptr<CRenameEx>& GetRenameEngine() const { return m_pRenameEngine; }
  // Whether the rename engine holds a loaded mask: with an engine that
  // holds files, a given mask is set and the names prepared once; no mask
  // unloads it. Without an engine the stored flag.
  bool LoadRenameMask(const wchar_t* mask);
  void SetPostProcess(IFilePostProcess* hook);
  IFilePostProcess* GetPostProcess() const { return m_pPostProcess; }
  const OvOSAL::OvString& GetText() const { return m_sText; }
  void SetText(const wchar_t* text) { m_sText = text ? text : L""; }

  DWORD GetFlags() const { return m_dwFlags; }
  void SetAutoStart(bool on) { SetFlag(eFlagAutoStart, on); }
  void SetBypassFx(bool on) { SetFlag(eFlagBypassFx, on); }
  void SetUseSubFolder(bool on) { SetFlag(eFlagNoSubFolder, !on); }
  void SetKeepSourceFolders(bool on) { SetFlag(eFlagKeepSourceFolders, on); }
  void SetShareForAllUsers(bool on) { SetFlag(eFlagShareForAllUsers, on); }
  void SetAutoLoudness(bool on) { SetFlag(eFlagAutoLoudness, on); }
  bool GetAutoStart() const { return (m_dwFlags & eFlagAutoStart) != 0; }
  bool GetKeepSourceFolders() const { return (m_dwFlags & eFlagKeepSourceFolders) != 0; }
  bool IsDirectConversion() const {
    return (m_dwFlags & eFlagBypassFx) != 0 && (m_dwFlags & eFlagAutoLoudness) == 0;
  }

  const OvOSAL::OvString& GetDestinationFolderText() const { return m_DestinationFolder.ToString(); }
  const OvOSAL::OvString& GetSubFolderText() const { return m_SubFolder.ToString(); }
  const OvOSAL::OvString& GetFileNameText() const { return m_FileName.ToString(); }
  // The destination folder with the sub-folder unless that is empty or not
  // to be used.
  bool GetTargetFolder(OvOSAL::OvPath& out) const;

  // Album, artist, date (as its year), comment and genre that this record
  // sets overwrite those of `record`; title and track number never.
  void ApplyTagOverrides(CFileInfo& record) const;
  // The common tags of the records of this record's media class, then the
  // sub-folder from them.
  void TakeTagsFromSelection(const CFileInfoArray& records);
  // "Artist - Album" (or the one that is set) as the sub-folder. Every
  // piece becomes one valid folder name: separators, ":" and leading or
  // trailing dots cannot lead the folder out of the destination folder.
  void SetSubFolderFromTags();

  // The destination path of `source` encoded with `settings`; false when
  // no name results (the path is then not to be used).
  bool BuildDestinationPath(OvOSAL::OvPath& out, const CFileInfo& source, const EncoderSettings& settings);

  // The audio-CD album and artist rules: an untitled disc gets a numbered
  // "Neue Playliste_<n>" album and the artist "Diverse", remembered per
  // volume id in the CD memory file; records of other types get the name
  // of their folder as album (the artist stays).
  static void FillCDAlbum(CFileInfo& record);
  static void FillCDArtist(CFileInfo& record);
  // The CD memory file ("Files.ini" in the program's playlist folder, set
  // by the application); without one nothing is remembered.
  static void SetCDMemoryFile(const wchar_t* path);

  // Where conversions go when a record names no folder (the conversion
  // manager sets it from the settings).
  static void SetConversionPath(const wchar_t* folder);
  static OvOSAL::OvString GetConversionPath();

 private:
  CEncFileInfo(const CEncFileInfo& templ, bool perFile);
  void SetFlag(DWORD bit, bool on) { m_dwFlags = on ? (m_dwFlags | bit) : (m_dwFlags & ~bit); }
  // The steps of BuildDestinationPath: the tags the name is made of (this
  // record's album and artist over the source's, the CD rules, the title
  // from the file name), and the name the rename engine builds from the
  // preset's mask (false, `name` empty, when it builds none).
  void FillNameTags(CFileInfo& copy, const CFileInfo& source) const;
  bool BuildPresetName(const CFileInfo& source, const CFileInfo& copy, OvOSAL::OvString& name);

  std::shared_ptr<CRenameEx> m_pRenameEngine;
  bool m_bPresetLoaded = false;
  wchar_t m_szPresetName[260] = {};
  DWORD m_dwFlags = 0;
  int m_nReserved = 0;
  OvOSAL::OvPath m_DestinationFolder;
  OvOSAL::OvPath m_SubFolder;
  OvOSAL::OvPath m_FileName;
  int m_nNamingMode = 0;
  WORD m_wRunningNumber = kNoRunningNumber;
  int m_nBatchSize = 0;
  OvOSAL::OvString m_sText;
  IFilePostProcess* m_pPostProcess = nullptr;
};

// The file extension of an encoder's output (no dot); null for none.
const wchar_t* GetEncoderExtension(const EncoderSettings& settings);
// One path component made from outside text (a tag): valid for the file
// system, no separators, no leading or trailing dots, never empty, ".." or
// "."; `fallback` when nothing is left.
OvOSAL::OvString MakeSafePathComponent(const wchar_t* text, const wchar_t* fallback = L"_");
