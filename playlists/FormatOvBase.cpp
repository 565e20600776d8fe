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

FILETIME ToFileTime(const OvString& text) {
  const ULONGLONG v = static_cast<ULONGLONG>(ToInt64(text));
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(v);
  ft.dwHighDateTime = static_cast<DWORD>(v >> 32);
  return ft;
}

}  // namespace

CTagSimple::CTagSimple(const wchar_t* name, LONGLONG value) : CMsXmlElement(name, Number(value)) {}

CTagSimple::CTagSimple(const wchar_t* name, const FILETIME* value)
    : CMsXmlElement(name, Number(value ? static_cast<LONGLONG>((static_cast<ULONGLONG>(value->dwHighDateTime) << 32) |
                                                               value->dwLowDateTime)
                                       : 0)) {}

namespace OvPlaylist {

void CTagSimpleFormatOv::BindItemValue(const wchar_t* name, CItem* item, int id) {
  SetName(name);
  m_pItem = item;
  m_nId = id;
  m_pDocument = nullptr;
}

void CTagSimpleFormatOv::BindDocumentValue(const wchar_t* name, CPlaylist* document, int id) {
  SetName(name);
  m_pDocument = document;
  m_nId = id;
  m_pItem = nullptr;
}

BOOL CTagSimpleFormatOv::OnEndElement(const OvString&) {
  const OvString text = GetText();
  if (m_nId >= 1 && m_nId <= 5) {
    if (m_pDocument == nullptr) return 1;
    switch (m_nId) {
      case 1: m_pDocument->SetTitle(text); break;
      case 2: m_pDocument->SetCreator(text); break;
      case 3: m_pDocument->SetDatabaseId(text); break;
      case 4: m_pDocument->SetLength(ToInt64(text)); break;
      case 5: m_pDocument->SetStoredCount(static_cast<DWORD>(wcstol(text, nullptr, 10))); break;
    }
    return 1;
  }
  if (m_pItem == nullptr) return 1;
  CItem& item = *m_pItem;
  switch (m_nId) {
    case 6: item.SetTitle(text); break;
    case 7: item.SetArtist(text); break;
    case 8: item.SetAlbum(text); break;
    case 9: item.SetLocation(OvOSAL::OvURL(text)); break;
    case 10: item.SetId(text); break;
    case 11: item.SetLength(ToInt64(text)); break;
    case 12: item.SetRegion(text.Compare(L"true") == 0); break;
    case 13: item.SetCreated(ToFileTime(text)); break;
    case 14: item.SetDriveType(static_cast<DWORD>(wcstol(text, nullptr, 10))); break;
    case 15: item.SetFileSize(static_cast<ULONGLONG>(ToInt64(text))); break;
    case 16: item.SetFileSystemName(text); break;
    case 17: item.SetModified(ToFileTime(text)); break;
    case 18: item.SetUncPath(text); break;
    case 19: item.SetVolumeName(text); break;
    case 20: item.SetSerialNumber(static_cast<DWORD>(wcstoul(text, nullptr, 10))); break;
    default: break;
  }
  return 1;
}

// Track.

IMsXmlElement* CFormatOvBase::CTrackBase::CreateChild(const OvString& name) {
  static const struct {
    const wchar_t* name;
    int id;
  } kValues[] = {{L"title", 6}, {L"creator", 7}, {L"album", 8}, {L"location", 9}};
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

CFormatOvBase::CTrackListBase::CTrackListBase(CPlaylist& document, const wchar_t* name,
                                              std::unique_ptr<CTrackBase> track)
    : CMsXmlElement(name), m_Document(document), m_pTrack(std::move(track)) {}

CFormatOvBase::CTrackListBase::~CTrackListBase() {
  if (m_bPending) m_Document.AddItem(m_Pending, -1);
}

IMsXmlElement* CFormatOvBase::CTrackListBase::CreateChild(const OvString& name) {
  if (name.Compare(L"track") != 0) return nullptr;
  if (m_bPending)
    m_Document.AddItem(m_Pending, -1);
  else
    m_bPending = true;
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
    m_Value.BindDocumentValue(L"title", &m_Document, 1);
    return &m_Value;
  }
  if (name.Compare(L"creator") == 0) {
    m_Value.BindDocumentValue(L"creator", &m_Document, 2);
    return &m_Value;
  }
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
  std::unique_ptr<CTrackListBase> list = NewTrackList();
  WriteChild(*list);
  return true;
}

}  // namespace OvPlaylist
