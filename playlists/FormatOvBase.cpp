/*
 * Turns playlist XML elements into CPlaylist and CItem values and back. On reading, CreateChild
 * picks by element name the object that takes a child, and a reused value element stores its text
 * when that child ends. A track's values gather in the list's m_Pending, which joins the document
 * when the next track starts or the list is destroyed, so the document is complete only once the
 * root element is gone. On writing, WriteChildren goes from root to list to track with fresh
 * elements.
 */
#include "playlists/FormatOvBase.h"

#include <cwchar>

using OvOSAL::OvString;

namespace {

const wchar_t kXspfNamespace[] = L"http://xspf.org/ns/0/";

OvString Number(LONGLONG value) {
  wchar_t text[32];
  swprintf(text, 32, L"%lld", static_cast<long long>(value));
  return OvString(text);
}

LONGLONG ToInt64(const OvString& text) { return static_cast<LONGLONG>(wcstoll(text, nullptr, 10)); }

// Undoes the FILETIME constructor of CTagSimple: 4294967298 becomes high part 1 and low part 2. A
// time with its top bit set is written as a negative number, and the casts bring back the same
// bits.
FILETIME ToFileTime(const OvString& text) {
  const ULONGLONG v = static_cast<ULONGLONG>(ToInt64(text));
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(v);
  ft.dwHighDateTime = static_cast<DWORD>(v >> 32);
  return ft;
}

}  // namespace

CTagSimple::CTagSimple(const wchar_t* name, LONGLONG value) : CMsXmlElement(name, Number(value)) {}

// The high part is widened before the shift, since shifting a 32-bit DWORD by 32 is undefined. A
// null pointer is written as 0.
CTagSimple::CTagSimple(const wchar_t* name, const FILETIME* value)
    : CMsXmlElement(name, Number(value ? static_cast<LONGLONG>((static_cast<ULONGLONG>(value->dwHighDateTime) << 32) |
                                                               value->dwLowDateTime)
                                       : 0)) {}

namespace OvPlaylist {

// One object serves one child after another, so binding an item also drops a document left from an
// earlier use, and the other way round below.
void CTagSimpleFormatOv::BindItemValue(const wchar_t* name, CItem* item, EValueId id) {
  SetName(name);
  m_pItem = item;
  m_nId = id;
  m_pDocument = nullptr;
}

void CTagSimpleFormatOv::BindDocumentValue(const wchar_t* name, CPlaylist* document, EValueId id) {
  SetName(name);
  m_pDocument = document;
  m_nId = id;
  m_pItem = nullptr;
}

BOOL CTagSimpleFormatOv::OnEndElement(const OvString&) {
  const OvString text = GetText();
  const int id = static_cast<int>(m_nId);
  // The test relies on the document ids being contiguous in EValueId: 4 goes to the document, 9 to
  // the item. eNone also takes the item branch, where the switch ignores it.
  if (id >= static_cast<int>(EValueId::eDocumentTitle) && id <= static_cast<int>(EValueId::eDocumentStoredCount)) {
    if (m_pDocument != nullptr) StoreDocumentValue(text);
  } else if (m_pItem != nullptr) {
    StoreItemValue(text);
  }
  return 1;
}

void CTagSimpleFormatOv::StoreDocumentValue(const OvString& text) {
  switch (m_nId) {
    case EValueId::eDocumentTitle: m_pDocument->SetTitle(text); break;
    case EValueId::eDocumentCreator: m_pDocument->SetCreator(text); break;
    case EValueId::eDocumentDatabaseId: m_pDocument->SetDatabaseId(text); break;
    case EValueId::eDocumentLength: m_pDocument->SetLength(ToInt64(text)); break;
    case EValueId::eDocumentStoredCount:
      m_pDocument->SetStoredCount(static_cast<DWORD>(wcstol(text, nullptr, 10)));
      break;
    default: break;
  }
}

void CTagSimpleFormatOv::StoreItemValue(const OvString& text) {
  CItem& item = *m_pItem;
  switch (m_nId) {
    case EValueId::eItemTitle: item.SetTitle(text); break;
    case EValueId::eItemArtist: item.SetArtist(text); break;
    case EValueId::eItemAlbum: item.SetAlbum(text); break;
    case EValueId::eItemLocation: item.SetLocation(OvOSAL::OvURL(text)); break;
    case EValueId::eItemId: item.SetId(text); break;
    case EValueId::eItemLength: item.SetLength(ToInt64(text)); break;
    case EValueId::eItemRegion: item.SetRegion(text.Compare(L"true") == 0); break;
    case EValueId::eItemCreated: item.SetCreated(ToFileTime(text)); break;
    case EValueId::eItemDriveType: item.SetDriveType(static_cast<DWORD>(wcstol(text, nullptr, 10))); break;
    case EValueId::eItemFileSize: item.SetFileSize(static_cast<ULONGLONG>(ToInt64(text))); break;
    case EValueId::eItemFileSystem: item.SetFileSystemName(text); break;
    case EValueId::eItemModified: item.SetModified(ToFileTime(text)); break;
    case EValueId::eItemUncPath: item.SetUncPath(text); break;
    case EValueId::eItemVolumeName: item.SetVolumeName(text); break;
    case EValueId::eItemVolumeId: item.SetSerialNumber(static_cast<DWORD>(wcstoul(text, nullptr, 10))); break;
    default: break;
  }
}

// Track.

IMsXmlElement* CFormatOvBase::CTrackBase::CreateChild(const OvString& name) {
  static const struct {
    const wchar_t* name;
    EValueId id;
  } kValues[] = {{L"title", EValueId::eItemTitle},
                 {L"creator", EValueId::eItemArtist},
                 {L"album", EValueId::eItemAlbum},
                 {L"location", EValueId::eItemLocation}};
  // Every match returns the same m_Value, so a child must have ended before the next one is asked
  // for; binding it again redirects where its text goes.
  for (const auto& v : kValues) {
    if (name.Compare(v.name) == 0) {
      m_Value.BindItemValue(v.name, m_pItem, v.id);
      return &m_Value;
    }
  }
  return nullptr;
}

OvString CFormatOvBase::CTrackBase::LocationText() const {
  return OvString(static_cast<const wchar_t*>(m_pItem->GetLocation()));
}

bool CFormatOvBase::CTrackBase::WriteChildren() {
  if (m_pItem == nullptr) return true;
  if (m_pItem->HasTitle()) {
    CTagSimple t(L"title", m_pItem->GetTitle());
    WriteChild(t);
  }
  if (m_pItem->HasArtist()) {
    CTagSimple t(L"creator", m_pItem->GetArtist());
    WriteChild(t);
  }
  if (m_pItem->HasAlbum()) {
    CTagSimple t(L"album", m_pItem->GetAlbum());
    WriteChild(t);
  }
  CTagSimple location(L"location", LocationText());
  WriteChild(location);
  return true;
}

// Track list.

CFormatOvBase::CTrackListBase::CTrackListBase(CPlaylist& document, const wchar_t* name)
    : CTrackListBase(document, name, std::make_unique<CTrackBase>()) {}

// A derived list passes its own track type in here, as a virtual NewTrack called from this
// constructor would not reach the derived override.
CFormatOvBase::CTrackListBase::CTrackListBase(CPlaylist& document, const wchar_t* name,
                                              std::unique_ptr<CTrackBase> track)
    : CMsXmlElement(name), m_Document(document), m_pTrack(std::move(track)) {}

// No later track element pushes out the last item, so it is added here. The document must outlive
// the list, and CFormatXSPF::Read ends the root's scope before it clears a failed playlist, or
// this item would be left in it.
CFormatOvBase::CTrackListBase::~CTrackListBase() {
  if (m_bPending) m_Document.AddItem(m_Pending, -1);
}

IMsXmlElement* CFormatOvBase::CTrackListBase::CreateChild(const OvString& name) {
  if (name.Compare(L"track") != 0) return nullptr;
  // The first track only sets the flag; with three tracks, items are added at the start of the
  // second and third and in the destructor.
  if (m_bPending)
    m_Document.AddItem(m_Pending, -1);
  else
    m_bPending = true;
  // Cleared so that a value absent from this track is not inherited from the one before.
  m_Pending = CItem();
  m_pTrack->SetItem(&m_Pending);
  return m_pTrack.get();
}

bool CFormatOvBase::CTrackListBase::WriteChildren() {
  for (int i = 0; i < m_Document.GetCount(); ++i) {
    CItem item = m_Document.GetItem(i);
    std::unique_ptr<CTrackBase> track = NewTrack();
    track->SetItem(&item);
    WriteChild(*track);
  }
  return true;
}

// Document root.

CFormatOvBase::CDocumentRootBase::CDocumentRootBase(CPlaylist& document)
    : CDocumentRootBase(document, std::make_unique<CTrackListBase>(document), kXspfNamespace) {}

CFormatOvBase::CDocumentRootBase::CDocumentRootBase(CPlaylist& document, std::unique_ptr<CTrackListBase> trackList,
                                                    const wchar_t* ns)
    : CMsXmlElement(L"playlist"), m_Document(document), m_pTrackList(std::move(trackList)), m_sNamespace(ns) {}

bool CFormatOvBase::CDocumentRootBase::WriteAttributes() {
  SetAttribute(L"version", L"1");
  SetAttribute(L"xmlns", m_sNamespace);
  return true;
}

IMsXmlElement* CFormatOvBase::CDocumentRootBase::CreateChild(const OvString& name) {
  if (name.Compare(L"title") == 0) {
    m_Value.BindDocumentValue(L"title", &m_Document, EValueId::eDocumentTitle);
    return &m_Value;
  }
  if (name.Compare(L"creator") == 0) {
    m_Value.BindDocumentValue(L"creator", &m_Document, EValueId::eDocumentCreator);
    return &m_Value;
  }
  // Compared with the list's own name, so a derived list named otherwise is found too. A second
  // such element continues the same list.
  if (name.Compare(m_pTrackList->GetName()) == 0) return m_pTrackList.get();
  return nullptr;
}

void CFormatOvBase::CDocumentRootBase::WriteDocumentText(const wchar_t* name, const OvString& text) {
  if (text.IsEmpty()) return;
  CTagSimple t(name, text);
  WriteChild(t);
}

bool CFormatOvBase::CDocumentRootBase::WriteChildren() {
  WriteDocumentText(L"title", m_Document.GetTitle());
  WriteDocumentText(L"creator", m_Document.GetCreator());
  // This list never reads a track, so nothing is pending when it is destroyed and the document
  // gains no item.
  std::unique_ptr<CTrackListBase> list = NewTrackList();
  WriteChild(*list);
  return true;
}

}  // namespace OvPlaylist
