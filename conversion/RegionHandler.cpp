/*
 * Gives access to the list of regions inside one recording. The constructor loads the list through
 * the installed store, ApplyRecordToRegion edits an entry, and the destructor writes a changed
 * list back, so it is the last Release that saves. A region is addressed by a made-up path that
 * treats the recording as a folder; MakeRegionPath builds it, and GetRegionNumber and
 * GetRecordingPath take it apart again. m_lock guards the list in the methods that read or edit
 * it.
 */
#include "conversion/RegionHandler.h"

#include "foundation/OvPath.h"
#include "media/FileInfo.h"
#include "media/FileTypes.h"
#include "media/detail/OrvelFM.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

std::atomic<IRegionListStore*> g_store{nullptr};
// Number of handlers alive: raised in the constructor, lowered in the destructor.
std::atomic<int> g_open{0};

// The file types whose tag can hold a region list.
bool HoldsRegions(UINT fileType) {
  using scanning::EFileType;
  switch (static_cast<EFileType>(fileType)) {
    case EFileType::mp3: case EFileType::otherMedia: case EFileType::wma: case EFileType::otherMediaAudio:
      return true;
    default:
      return false;
  }
}

}  // namespace

void CAudioFileRegionHandler::SetStore(IRegionListStore* store) { g_store = store; }
bool CAudioFileRegionHandler::HasStore() { return g_store.load() != nullptr; }
int CAudioFileRegionHandler::GetOpenCount() { return g_open.load(); }

CAudioFileRegionHandler* CAudioFileRegionHandler::GetRegionHandler(const wchar_t* recordingPath) {
  // The caller ends its use with Release, not delete.
  return new CAudioFileRegionHandler(recordingPath);
}

CAudioFileRegionHandler::CAudioFileRegionHandler(const wchar_t* recordingPath)
    : m_sPath(recordingPath ? recordingPath : L"") {
  ++g_open;
  const OvPath path(m_sPath);
  IRegionListStore* store = g_store.load();
  if (store != nullptr && HoldsRegions(media_detail::COrvelFM::LookupFileType(path.GetExt()))) {
    // A failed load may have left some entries behind; the handler then starts with an empty list.
    if (!store->Load(m_sPath, m_regions)) m_regions.clear();
  }
}

CAudioFileRegionHandler::~CAudioFileRegionHandler() {
  if (m_bChanged) {
    m_bChanged = false;
    // Failures are not reported: the recording keeps its old list.
    if (IRegionListStore* store = g_store.load()) store->Save(m_sPath, m_regions);
  }
  --g_open;
}

LONG CAudioFileRegionHandler::AddRef() { return ++m_nRefs; }

LONG CAudioFileRegionHandler::Release() {
  // Kept in a local variable, because the members are gone after the delete.
  const LONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}

int CAudioFileRegionHandler::GetRegionCount() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return static_cast<int>(m_regions.size());
}

OvString CAudioFileRegionHandler::MakeRegionPath(const wchar_t* recordingPath, int number) {
  const OvPath recording(recordingPath ? recordingPath : L"");
  OvString text;
  // Number 7 of "a.mp3" gives "a.mp3\region007" followed by the recording's extension.
  // GetRegionNumber relies on the padding to three digits.
  text.Format(L"%s\\region%.3d%s", recordingPath ? recordingPath : L"", number,
              static_cast<const wchar_t*>(recording.GetExt()));
  return text;
}

int CAudioFileRegionHandler::GetRegionNumber(const wchar_t* regionPath) {
  const OvPath path(regionPath ? regionPath : L"");
  const OvString& name = path.GetFileName();
  // The number is read from the last three characters: "region012" gives 12. A shorter name or a
  // character that is no digit gives -1.
  if (name.GetLength() < 3) return -1;
  int value = 0;
  for (int i = name.GetLength() - 3; i < name.GetLength(); ++i) {
    if (name[i] < L'0' || name[i] > L'9') return -1;
    value = value * 10 + (name[i] - L'0');
  }
  return value;
}

OvString CAudioFileRegionHandler::GetRecordingPath(const wchar_t* regionPath) {
  const OvPath path(regionPath ? regionPath : L"");
  // The folder part of a region path is the path of the recording itself, once the trailing
  // separator is gone.
  OvString folder = path.GetRootAndDir();
  OvPath::RemoveTrailingPathSeparator(folder);
  return folder;
}

bool CAudioFileRegionHandler::ApplyRecordToRegion(const CFileInfo& record) {
  const int number = GetRegionNumber(record.GetPath());
  std::lock_guard<std::mutex> lock(m_lock);
  // A record of no region in the list changes nothing: the list is not
  // written back (a list that could not be read would be written empty).
  if (number < 0 || number >= static_cast<int>(m_regions.size())) return false;
  m_bChanged = true;
  SRegionEntry& entry = m_regions[size_t(number)];
  // Fields the record does not have keep their value in the list; only the skip flag is taken over
  // in every case.
  if (record.HasTitle()) entry.title = record.GetTitle();
  if (record.HasArtist()) entry.artist = record.GetArtist();
  if (record.HasAlbum()) entry.album = record.GetAlbum();
  if (record.HasCompleteDate()) entry.year = record.GetYear();
  if (record.HasGenre()) entry.genre = record.GetGenre();
  entry.skip = record.IsHidden();
  return true;
}

bool CAudioFileRegionHandler::FillRegionRecord(int number, CFileInfo& record) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (number < 0 || number >= static_cast<int>(m_regions.size())) return false;
  const SRegionEntry& entry = m_regions[size_t(number)];
  record.SetPathText(MakeRegionPath(m_sPath, number));
  // An empty text is passed on as null, not as an empty string.
  auto text = [](const OvString& value) -> const wchar_t* { return value.IsEmpty() ? nullptr : static_cast<const wchar_t*>(value); };
  record.SetTitle(text(entry.title));
  record.SetAlbum(text(entry.album));
  record.SetArtist(text(entry.artist));
  if (entry.year > 0) record.SetYear(entry.year);
  record.SetTrackNumber(static_cast<SHORT>(number));
  if (!entry.genre.IsEmpty()) record.SetGenre(entry.genre);
  record.SetHidden(entry.skip);
  // A negative start frame counts as the beginning of the recording.
  const LONGLONG in = entry.startFrame >= 0 ? FramesToTime(entry.startFrame) : 0;
  record.SetInMarker(in);
  // A region ends where the next one starts. The last region, or one whose successor has a
  // negative start, runs to the end of the stream, so the record needs its stream length
  // beforehand.
  if (size_t(number) + 1 < m_regions.size() && m_regions[size_t(number) + 1].startFrame >= 0) {
    record.SetOutMarker(FramesToTime(m_regions[size_t(number) + 1].startFrame));
  } else {
    record.SetOutMarker(record.GetStreamLength());
    // A start beyond the playable end is pulled back to it, so that the region does not begin
    // after it ends.
    if (record.GetInMarker() > record.GetPlayEnd()) record.SetInMarker(record.GetPlayEnd());
  }
  // The record now stands for a region, so it must not also be marked as a recording that has
  // regions.
  record.SetKindFlags(static_cast<BYTE>((record.GetKindFlags() | CFileInfo::eKindRegion) &
                                        ~CFileInfo::eKindHasRegions));
  return true;
}

bool CAudioFileRegionHandler::UpdateRegionFromRecord(const CFileInfo& record) {
  if (!record.IsRegion()) return false;
  CAudioFileRegionHandler* handler = GetRegionHandler(GetRecordingPath(record.GetPath()));
  const bool applied = handler->ApplyRecordToRegion(record);
  // Drops the only reference, so the changed list is saved here, before the function returns. The
  // result tells whether the region was found, not whether saving worked.
  handler->Release();
  return applied;
}
