#pragma once
// The region editor's export: a title of a recording (from its region's
// start to the next region's start, or to the recording's end) written as a
// file of its own without encoding again. From an MP3 recording the bytes of
// the title's frames are copied, from a Windows Media recording its time
// range. The new file gets the title's tags and a comment and is handed to
// the library's media scan. A target that exists is never overwritten: the
// name gets "_0", "_1", ... appended. The dialog shows the message a failed
// export leaves.

#include <cstdint>
#include <string>

#include "foundation/OvPath.h"
#include "platform/win32/base/Types.h"

class CFileInfo;
class CRegionMetaInfo;

class CRegionExport {
 public:
  // Samples of the shortest title the export of all titles writes.
  static constexpr int64_t kShortestTitle = 22100;

  // The recording (reference held) and the program's display name for the
  // comment "Recorded with %s".
  CRegionExport(CFileInfo* recording, const wchar_t* programName);
  virtual ~CRegionExport();
  CRegionExport(const CRegionExport&) = delete;
  CRegionExport& operator=(const CRegionExport&) = delete;

  // "Artist-Title", the title alone, or "Webradio - unbekannter Titel"; with
  // a number and a count a zero-padded number and "_" in front; ".mp3" for
  // an MP3 recording, else ".wma"; made valid as one path component.
  std::wstring GetExportName(const CRegionMetaInfo* region, int number = 0, int count = 0) const;

  enum EResult { eWritten = 0, eNotWritten = 1, eFailed = 2 };
  // Writes the title of `region` (up to `following`, null for the last) at
  // the target or beside it under a free name. eFailed leaves the message
  // for the user in GetMessage; eNotWritten (the type cannot be exported, a
  // file could not be opened) has none. Nothing of a failed copy stays.
  int ExportRegion(const OvOSAL::OvPath& target, const CRegionMetaInfo& region, const CRegionMetaInfo* following);
  bool CopyMp3Range(const OvOSAL::OvPath& target, const CRegionMetaInfo& region, const CRegionMetaInfo* following);
  bool CopyWmaRange(const OvOSAL::OvPath& target, const CRegionMetaInfo& region, const CRegionMetaInfo* following);

  // The path the last ExportRegion wrote (or tried).
  const OvOSAL::OvPath& GetWrittenPath() const { return m_Written; }
  const std::wstring& GetMessage() const { return m_strMessage; }
  // The system's text of an error code.
  static std::wstring FormatSystemError(DWORD code);

 protected:
  // Queues the media scan of a written file with the last library scan's
  // options.
  virtual void QueueLibraryScan(const OvOSAL::OvPath& path);

 private:
  int64_t EndOf(const CRegionMetaInfo* following) const;
  void SetFailure(const OvOSAL::OvPath& path, DWORD error);
  void WriteTags(const OvOSAL::OvPath& path, const CRegionMetaInfo& region);

  CFileInfo* m_pRecording;
  std::wstring m_strProgram;
  OvOSAL::OvPath m_Written;
  std::wstring m_strMessage;
};
