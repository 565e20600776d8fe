/*
 * Turns the tracks of a cue sheet into region records, which are stretches of one audio file
 * bounded by an in and an out marker. LoadSheet has to succeed first: it finds the FILE line,
 * checks the type, counts the tracks and fetches the audio file's record and length. GetTrack then
 * searches the text again on each call and combines audio file, sheet header and track lines. The
 * passes share the read position of the base class, so ReadHeader, CountTracks and GetTrack rewind
 * before reading. InsertTracks runs the whole sequence and hands the records to the playlist one
 * at a time.
 */
#include "playlists/CueSheetDocument.h"

#include <cwctype>
#include <string>

#include "media/FileInfoArray.h"
#include "media/PlaylistSource.h"
#include "media/detail/OrvelFM.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

constexpr LONGLONG kFramesPerSecond = 75;
constexpr LONGLONG kUnitsPerSecond = 10000000;
// Each part of an INDEX time is held below this, so that the time in
// 100-ns units cannot overflow (a million minutes is far beyond any file).
constexpr long kLargestTimePart = 1000000;

// A line split into its first word and what follows it.
struct CueLine {
  std::wstring keyword;
  std::wstring rest;  // after the keyword, blanks skipped
};

CueLine Split(const OvString& text) {
  const std::wstring line = static_cast<const wchar_t*>(text);
  size_t at = 0;
  while (at < line.size() && std::iswspace(line[at])) ++at;
  const size_t start = at;
  while (at < line.size() && !std::iswspace(line[at])) ++at;
  CueLine out;
  out.keyword = line.substr(start, at - start);
  while (at < line.size() && std::iswspace(line[at])) ++at;
  out.rest = line.substr(at);
  return out;
}

// The value at the start of `text`: quoted up to the next quote, else up
// to the next blank; *after points behind it with blanks skipped.
std::wstring Value(const std::wstring& text, std::wstring* after = nullptr) {
  size_t end;
  std::wstring value;
  if (!text.empty() && text[0] == L'"') {
    end = text.find(L'"', 1);
    // Without a closing quote the value runs to the end of the line.
    if (end == std::wstring::npos) end = text.size();
    value = text.substr(1, end - 1);
    if (end < text.size()) ++end;
  } else {
    end = 0;
    while (end < text.size() && !std::iswspace(text[end])) ++end;
    value = text.substr(0, end);
  }
  while (end < text.size() && std::iswspace(text[end])) ++end;
  if (after) *after = text.substr(end);
  return value;
}

// A decimal number; -1 when the text holds none.
long Number(const std::wstring& text) {
  long value = 0;
  size_t at = 0;
  while (at < text.size() && text[at] >= L'0' && text[at] <= L'9') {
    // Digits are dropped once the value has nine of them, so it stays at or below 999999999 and
    // fits a 32-bit long. The loop still steps over the rest.
    if (value < 100000000) value = value * 10 + (text[at] - L'0');
    ++at;
  }
  return at == 0 ? -1 : value;
}

// The comparison is exact, so "wave" in small letters gives eTypeNone and LoadSheet refuses the
// sheet.
int TypeOf(const std::wstring& rest) {
  const std::wstring type = Value(rest);
  if (type == L"BINARY") return CCueSheetDocument::eTypeBinary;
  if (type == L"MOTOROLA") return CCueSheetDocument::eTypeMotorola;
  if (type == L"AIFF") return CCueSheetDocument::eTypeAiff;
  if (type == L"WAVE") return CCueSheetDocument::eTypeWave;
  if (type == L"MP3") return CCueSheetDocument::eTypeMp3;
  return CCueSheetDocument::eTypeNone;
}

// The last component of a FILE value: the audio file stays in the sheet's
// folder whatever folder the value names.
std::wstring FileNameOnly(const std::wstring& value) {
  // The colon counts as a separator too, which also drops a bare drive prefix: "D:cd.wav" and
  // "..\x\cd.wav" both become "cd.wav". A value ending in a separator leaves an empty name, which
  // ReadFileLine refuses.
  const size_t slash = value.find_last_of(L"\\/:");
  std::wstring name = slash == std::wstring::npos ? value : value.substr(slash + 1);
  if (name == L"." || name == L"..") name.clear();
  return name;
}

}  // namespace

CCueSheetDocument::~CCueSheetDocument() {
  if (m_pAudio) m_pAudio->Release();
  m_pAudio = nullptr;
}

LONGLONG CCueSheetDocument::ParseIndexTime(const wchar_t* text) {
  const std::wstring t = text ? text : L"";
  long parts[3] = {0, 0, 0};
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (at >= t.size() || t[at] != L':') break;
      ++at;
    }
    const long value = Number(t.substr(at));
    // A part without digits ends the reading, and the parts not reached stay 0.
    if (value < 0) break;
    parts[i] = value < kLargestTimePart ? value : kLargestTimePart;
    while (at < t.size() && t[at] >= L'0' && t[at] <= L'9') ++at;
  }
  // "03:25:40" gives (3 * 60 + 25) * 75 + 40 = 15415 frames. Multiplying before dividing keeps the
  // fraction of a second and yields 2055333333 units. Seconds above 59 or frames above 74 are not
  // refused but simply added.
  const LONGLONG frames = (static_cast<LONGLONG>(parts[0]) * 60 + parts[1]) * kFramesPerSecond + parts[2];
  return frames * kUnitsPerSecond / kFramesPerSecond;
}

void CCueSheetDocument::ResetCounters() {
  CPlaylistenDocument::ResetCounters();
  if (m_pAudio) m_pAudio->Release();
  m_pAudio = nullptr;
  m_sAudioPath.Empty();
  m_sPerformer.Empty();
  m_sTitle.Empty();
  m_sFileValue.Empty();
  m_nFileType = eTypeNone;
  m_llAudioLengthMs = 0;
  m_nTracks = 0;
}

bool CCueSheetDocument::ReadFileLine() {
  OvString line;
  while (ReadLine(line)) {
    const CueLine cue = Split(line);
    if (cue.keyword != L"FILE") continue;
    std::wstring after;
    // The first FILE line decides; the text behind its value holds the type.
    m_sFileValue = Value(cue.rest, &after).c_str();
    m_nFileType = TypeOf(after);
    const std::wstring name = FileNameOnly(static_cast<const wchar_t*>(m_sFileValue));
    if (name.empty()) return false;
    m_sAudioPath = InFolder(name.c_str());
    return true;
  }
  return false;
}

bool CCueSheetDocument::ReadHeader() {
  SeekToBegin();
  OvString line;
  while (ReadLine(line)) {
    const CueLine cue = Split(line);
    // From the first TRACK on, TITLE and PERFORMER belong to a track and must not overwrite those
    // of the sheet.
    if (cue.keyword == L"TRACK") break;
    if (cue.keyword == L"TITLE") m_sTitle = Value(cue.rest).c_str();
    if (cue.keyword == L"PERFORMER") m_sPerformer = Value(cue.rest).c_str();
  }
  return true;
}

bool CCueSheetDocument::CountTracks() {
  SeekToBegin();
  m_nTracks = 0;
  OvString line;
  while (ReadLine(line))
    if (Split(line).keyword == L"TRACK") ++m_nTracks;
  return m_nTracks > 0;
}

bool CCueSheetDocument::LoadSheet(const CFileInfo& sheet, UINT openFlags) {
  if (m_pAudio) m_pAudio->Release();
  m_pAudio = nullptr;
  m_nFileType = eTypeNone;
  if (!CPlaylistenDocument::Load(sheet, openFlags, nullptr, false)) return false;
  if (!ReadFileLine()) return false;
  if (m_nFileType != eTypeWave && m_nFileType != eTypeMp3) return false;
  if (!CountTracks()) return false;
  auto* audio = new CFileInfo();
  audio->AddRef();
  if (!media_detail::COrvelFM::GetInstance().GetFileInfoWithLength(OvPath(m_sAudioPath), *audio)) {
    audio->Release();
    return false;
  }
  // Set only once the lookup has succeeded, so m_pAudio is either null or a filled record on which
  // this object holds a reference.
  m_pAudio = audio;
  ReadHeader();
  m_llAudioLengthMs = m_pAudio->GetStreamLengthMs();
  return true;
}

bool CCueSheetDocument::GetTrack(int index, CFileInfo& out) {
  if (index < 0) return false;
  // The copy comes first because the later steps overwrite it: sheet values replace those of the
  // audio file, and a track's own TITLE and PERFORMER replace both.
  if (m_pAudio) out.CopyFrom(m_pAudio);
  if (!m_sPerformer.IsEmpty()) out.SetArtist(m_sPerformer);
  if (!m_sTitle.IsEmpty()) {
    out.SetAlbum(m_sTitle);
  } else if (m_pAudio && m_pAudio->HasTitle()) {
    out.SetAlbum(m_pAudio->GetTitle());
  }
  SeekToBegin();
  OvString line;
  bool found = false;
  while (!found && ReadLine(line)) {
    const CueLine cue = Split(line);
    // Tracks are found by their number, not by their place in the sheet: index 0 looks for "TRACK
    // 01 AUDIO", where Number stops at the blank and gives 1.
    found = cue.keyword == L"TRACK" && Number(cue.rest) == index + 1;
  }
  if (!found) return false;

  const OvPath audioPath(m_sAudioPath);
  wchar_t number[16];
  swprintf(number, 16, L"%.3d", index);
  // The path is made up, with the audio file standing as a folder: index 4 gives "\region004" plus
  // the extension behind the audio path. The number here is 0-based, unlike the track number set
  // below.
  const OvString regionPath = m_sAudioPath + L"\\region" + number + audioPath.GetExt();
  out.SetPath(OvPath(regionPath));
  out.SetFileType(m_nFileType == eTypeWave ? CFileInfo::eTypeWav : CFileInfo::eTypeMp3);
  // Milliseconds to 100-ns units. This is the length of the whole audio file, not of the track.
  const LONGLONG length = m_llAudioLengthMs * 10000;
  out.SetStreamLength(length);

  bool inNextTrack = false;
  bool haveOut = false;
  // Reads on past the next TRACK line, because a track's end is written only as the start of its
  // successor.
  while (!haveOut && ReadLine(line)) {
    const CueLine cue = Split(line);
    if (cue.keyword == L"TRACK") {
      inNextTrack = true;
      continue;
    }
    if (!inNextTrack && cue.keyword == L"TITLE") out.SetTitle(Value(cue.rest).c_str());
    if (!inNextTrack && cue.keyword == L"PERFORMER") out.SetArtist(Value(cue.rest).c_str());
    if (cue.keyword != L"INDEX") continue;
    std::wstring after;
    const long indexNumber = Number(Value(cue.rest, &after));
    const LONGLONG time = ParseIndexTime(Value(after).c_str());
    // An INDEX 00 of the track itself is passed over; the region begins at INDEX 01.
    if (!inNextTrack && indexNumber == 1) out.SetInMarker(time);
    // Whichever of INDEX 00 and 01 comes first in the next track ends this one, so a gap marked by
    // INDEX 00 is left out of the region.
    if (inNextTrack && (indexNumber == 0 || indexNumber == 1)) {
      out.SetOutMarker(time);
      haveOut = true;
    }
  }
  // The last track has no successor and runs to the end of the audio file.
  if (!haveOut) out.SetOutMarker(length);
  out.SetTrackNumber(static_cast<SHORT>(index + 1));
  // The flags copied from the audio file may say that it has regions; the record is itself a
  // region, so that bit is cleared.
  out.SetKindFlags(static_cast<BYTE>((out.GetKindFlags() | CFileInfo::eKindRegion) & ~CFileInfo::eKindHasRegions));
  out.SetUpToDate(true);
  return media_detail::COrvelFM::GetInstance().UpdateFileType(out);
}

int CJorvoCueSheetDocument::InsertTracks(const CFileInfo& sheet, UINT openFlags) {
  if (!LoadSheet(sheet, openFlags)) return 0;
  int inserted = 0;
  for (int i = 0; i < GetCount(); ++i) {
    CFileInfo record;
    // A track that gives no record is skipped without moving the insert position, so it leaves no
    // gap in the playlist.
    if (!GetTrack(i, record)) continue;
    bool taken = true;
    if (m_pTarget) {
      CFileInfoArray one;
      // The record lives for one turn of the loop only, so the array gets a copy on the heap.
      one.Add(new CFileInfo(record));
      taken = m_pTarget->InsertFiles(m_nInsertPosition, one, m_dwInsertFlags);
    }
    ++m_nInsertPosition;
    if (taken) ++inserted;
  }
  return inserted;
}
