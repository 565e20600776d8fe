/*
 * Turns numbered location keys into playlist entries. Load opens the file through the base class
 * and then calls Read, which skips lines up to the header and hands each location that FileKey
 * uncovers to AddFile. Both exits of Read go through EndProgress, because the base Read may have
 * opened a dialog.
 */
#include "playlists/PlaylistPLS.h"

#include <cwctype>
#include <string>

#include "foundation/TextCase.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

using sonvera::text::Lower;

// The length of a "file<number>=" key at the start of the lower-cased line
// with its number in *number; 0 when the line has no such key.
size_t FileKey(const std::wstring& lower, long long* number) {
  if (lower.compare(0, 4, L"file") != 0) return 0;
  size_t at = 4;
  long long value = 0;
  while (at < lower.size() && lower[at] >= L'0' && lower[at] <= L'9') {
    // Once the value has reached 1000000000, further digits are passed over but not added, so a
    // long run of digits cannot overflow.
    if (value < 1000000000LL) value = value * 10 + (lower[at] - L'0');
    ++at;
  }
  if (at == 4 || at >= lower.size() || lower[at] != L'=') return 0;
  *number = value;
  // For "file12=a.mp3" the number is 12 and the result 7, the index where the location starts.
  return at + 1;
}

}  // namespace

bool CPlaylistPLS::Load(const CFileInfo& source, UINT openFlags, CProgressMessageUI* progress, bool showProgress) {
  if (!CPlaylistenDocument::Load(source, openFlags, progress, showProgress)) return false;
  return Read();
}

bool CPlaylistPLS::Read() {
  m_nMatched = 0;
  SeekToBegin();
  CPlaylistenDocument::Read();
  OvString line;
  bool header = false;
  while (!header && ReadLine(line)) {
    ReportPosition();
    header = sonvera::text::StartsWithNoCase(static_cast<const wchar_t*>(line), m_sHeader);
  }
  if (!header) {
    EndProgress();
    return false;
  }
  long long last = 0;
  while (ReadLine(line)) {
    const bool cancelled = ReportPosition();
    long long number = 0;
    const size_t keyLength = FileKey(Lower(line), &number);
    // Numbers must rise: after file1 and file3 a file2 is dropped, and so are a repeated number
    // and file0.
    if (keyLength > 0 && number > last) {
      last = number;
      ++m_nMatched;
      // The key is measured on the lower-cased copy, but the location is cut from the original
      // line and keeps its letter case.
      OvString location = line.Mid(static_cast<int>(keyLength));
      SetProgressText(location);
      const OvPath given(location);
      if (!given.IsURL() && !given.IsUNC() && given.GetRoot().IsEmpty()) {
        location = InFolder(location);
        m_bRelativeResolved = true;
      }
      CFileInfo record;
      record.SetPathText(location);
      AddFile(record);
    }
    if (cancelled) break;
  }
  EndProgress();
  return true;
}
