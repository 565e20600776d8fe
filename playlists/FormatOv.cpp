/*
 * Maps a playlist to and from its XML file through a tree of element objects: document root, track
 * list, track. On reading, an element's CreateChild is asked for the object that takes a child of
 * a given name, and it binds the element's m_Value to the matching playlist or item field. On
 * writing, WriteChildren goes down the same tree and puts out temporary tags. ReadXmlPlaylist and
 * WriteXmlPlaylist connect such a tree to a local file and also accept other root elements.
 */
#include "playlists/FormatOv.h"

#include <cwchar>

#include "platform/win32/base/Errors.h"
#include "playlists/MsXmlManager.h"
#include "playlists/detail/PlaylistFiles.h"

using OvOSAL::OvString;

namespace OvPlaylist {

namespace {

// The host part is ours; readers do not compare it.
const wchar_t kOvNamespace[] = L"http://www.sonvera.net/xml/playlist/3/";

// The names CreateChild accepts beyond those of CTrackBase. A new track value needs an entry here
// and a matching Put in CTrack::WriteChildren, or it will be written but not read back, or the
// reverse.
const struct {
  const wchar_t* name;
  EValueId id;
} kTrackValues[] = {
    {L"ovid", EValueId::eItemId},
    {L"length", EValueId::eItemLength},
    {L"region", EValueId::eItemRegion},
    {L"created", EValueId::eItemCreated},
    {L"drivetype", EValueId::eItemDriveType},
    {L"filesize", EValueId::eItemFileSize},
    {L"filesystem", EValueId::eItemFileSystem},
    {L"modified", EValueId::eItemModified},
    {L"unc", EValueId::eItemUncPath},
    {L"volume_name", EValueId::eItemVolumeName},
    {L"volume_id", EValueId::eItemVolumeId},
};

template <class Element>
void Put(Element& parent, const wchar_t* name, const OvString& text) {
  CTagSimple t(name, text);
  parent.WriteChild(t);
}

template <class Element>
void Put(Element& parent, const wchar_t* name, LONGLONG value) {
  CTagSimple t(name, value);
  parent.WriteChild(t);
}

}  // namespace

bool ReadXmlPlaylist(const OvOSAL::OvURL& url, IMsXmlElement& root) {
  std::wstring path;
  // Only URLs that lead to a local path can be read.
  if (!detail::LocalPathOfUrl(url, path)) return false;
  CMsXmlManager manager;
  manager.Load(path.c_str(), &root);
  // A file that is not XML, or holds an element nobody knows, keeps what
  // was read; only a file that cannot be read at all is a failure.
  const HRESULT hr = manager.GetLoadResult();
  // A missing file gives 0x80070002, whose facility is FACILITY_WIN32, and so counts as
  // unreadable. A failure code from another facility, such as one from the XML parser, still
  // returns true.
  return !(FAILED(hr) && (HRESULT_FACILITY(hr) == FACILITY_WIN32 || hr == E_OUTOFMEMORY || hr == E_INVALIDARG));
}

bool WriteXmlPlaylist(const OvOSAL::OvURL& url, IMsXmlElement& root) {
  std::wstring path;
  if (!detail::LocalPathOfUrl(url, path)) return false;
  CMsXmlManager manager;
  return manager.Save(path.c_str(), &root);
}

IMsXmlElement* CFormatOv::CTrack::CreateChild(const OvString& name) {
  for (const auto& v : kTrackValues) {
    if (name.Compare(v.name) == 0) {
      // The one m_Value is bound anew for each value child, so the returned pointer serves only
      // the child just asked for.
      m_Value.BindItemValue(v.name, m_pItem, v.id);
      return &m_Value;
    }
  }
  return CTrackBase::CreateChild(name);
}

bool CFormatOv::CTrack::WriteChildren() {
  if (m_pItem == nullptr) return true;
  const CItem& item = *m_pItem;
  // Values that are not set are left out of the file; only the length is written in any case.
  if (!item.GetId().IsEmpty()) Put(*this, L"ovid", item.GetId());
  Put(*this, L"length", item.GetLength());
  // HasRegion tells whether the flag is known and GetRegion what it is, so a known "false" is
  // written and an unknown flag is not.
  if (item.HasRegion()) Put(*this, L"region", OvString(item.GetRegion() ? L"true" : L"false"));
  if (item.HasCreated()) {
    CTagSimple t(L"created", &item.GetCreated());
    WriteChild(t);
  }
  if (item.GetDriveType() != 0) Put(*this, L"drivetype", static_cast<LONGLONG>(item.GetDriveType()));
  if (item.HasFileSize()) Put(*this, L"filesize", static_cast<LONGLONG>(item.GetFileSize()));
  if (!item.GetFileSystemName().IsEmpty()) Put(*this, L"filesystem", item.GetFileSystemName());
  const FILETIME& modified = item.GetModified();
  // A time with both halves 0 stands for "not set".
  if (modified.dwLowDateTime != 0 || modified.dwHighDateTime != 0) {
    CTagSimple t(L"modified", &modified);
    WriteChild(t);
  }
  if (!item.GetUncPath().IsEmpty()) Put(*this, L"unc", item.GetUncPath());
  if (!item.GetVolumeName().IsEmpty()) Put(*this, L"volume_name", item.GetVolumeName());
  // Unsigned: a serial number with the high bit set stays positive.
  if (item.GetSerialNumber() != 0) Put(*this, L"volume_id", static_cast<LONGLONG>(item.GetSerialNumber()));
  return CTrackBase::WriteChildren();
}

CFormatOv::CTrackList::CTrackList(CPlaylist& document)
    : CTrackListBase(document, L"tracklist", std::make_unique<CTrack>()) {}

IMsXmlElement* CFormatOv::CTrackList::CreateChild(const OvString& name) {
  if (name.Compare(L"count") == 0) {
    // The count in the file is kept apart from the real number of entries and does not change the
    // list. WriteChildren writes the real number from GetCount.
    m_Value.BindDocumentValue(L"count", &m_Document, EValueId::eDocumentStoredCount);
    return &m_Value;
  }
  return CTrackListBase::CreateChild(name);
}

bool CFormatOv::CTrackList::WriteChildren() {
  Put(*this, L"count", static_cast<LONGLONG>(m_Document.GetCount()));
  return CTrackListBase::WriteChildren();
}

CFormatOv::CDocumentRoot::CDocumentRoot(CPlaylist& document)
    : CDocumentRootBase(document, std::make_unique<CTrackList>(document), kOvNamespace) {}

bool CFormatOv::CDocumentRoot::WriteAttributes() {
  SetAttributeInt(L"version", 3);
  SetAttribute(L"xmlns", m_sNamespace);
  return true;
}

bool CFormatOv::CDocumentRoot::ReadAttributes() {
  // Called only for a root named "playlist" (case ignored).
  int version = 0;
  // Preset to 0 because the result of the call is not checked.
  GetAttributeInt(L"version", version);
  m_wVersion = static_cast<WORD>(version);
  return true;
}

IMsXmlElement* CFormatOv::CDocumentRoot::CreateChild(const OvString& name) {
  static const struct {
    const wchar_t* name;
    EValueId id;
  } kValues[] = {{L"title", EValueId::eDocumentTitle},
                 {L"creator", EValueId::eDocumentCreator},
                 {L"dbid", EValueId::eDocumentDatabaseId},
                 {L"length", EValueId::eDocumentLength}};
  for (const auto& v : kValues) {
    if (name.Compare(v.name) == 0) {
      m_Value.BindDocumentValue(v.name, &m_Document, v.id);
      return &m_Value;
    }
  }
  // Unlike the value names above, which must match exactly, the track list is found in upper or
  // lower case.
  if (name.CompareNoCase(L"tracklist") == 0) return m_pTrackList.get();
  // Null marks an element this format does not know. Loading stops there, and what was read before
  // it stays.
  return nullptr;
}

bool CFormatOv::CDocumentRoot::WriteChildren() {
  WriteDocumentText(L"title", m_Document.GetTitle());
  WriteDocumentText(L"creator", m_Document.GetCreator());
  WriteDocumentText(L"dbid", m_Document.GetDatabaseId());
  Put(*this, L"length", m_Document.GetLength());
  // Writing uses a fresh track list; m_pTrackList is the one that CreateChild hands out for
  // reading.
  std::unique_ptr<CTrackListBase> list = NewTrackList();
  WriteChild(*list);
  return true;
}

bool CFormatOv::Read(const OvOSAL::OvURL& url, CPlaylist& playlist) {
  CPerformanceLogger logger(playlist);
  m_wVersion = 0;
  bool ok;
  {
    // The root needs its own scope. If it lived on to the end of the method, its last track would
    // be appended after RemoveAll and a failed read would leave an entry behind. The version is
    // fetched while the root still exists.
    CDocumentRoot root(playlist);
    ok = ReadXmlPlaylist(url, root);
    m_wVersion = root.GetVersion();
  }  // the last track is appended as the track list goes
  if (!ok) {
    // A failed read leaves the playlist empty, including anything it held before the call.
    playlist.RemoveAll();
    m_wVersion = 0;
  }
  return ok;
}

bool CFormatOv::Write(const OvOSAL::OvURL& url, CPlaylist& playlist) {
  CPerformanceLogger logger(playlist);
  CDocumentRoot root(playlist);
  return WriteXmlPlaylist(url, root);
}

}  // namespace OvPlaylist
