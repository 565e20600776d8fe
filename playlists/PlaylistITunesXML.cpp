#include "playlists/PlaylistITunesXML.h"

#include <cwchar>
#include <cwctype>
#include <string_view>

#include "appgui/InformationDlg.h"
#include "foundation/TextCase.h"
#include "media/FileInfo.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/resources/StringTable.h"
#include "playlists/MsXmlElement.h"
#include "playlists/MsXmlManager.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;
using EScope = CPlaylistITunesXML::EScope;

namespace {

const sonvera::win32::StringResource kStrings[] = {
    {CPlaylistITunesXML::kStrNotImported,
     L"Es wurden %u Titel nicht importiert.\nDiese Titel liegen im proprietären Apple iTunes-Format vor und können "
     L"nicht vom %s wiedergegeben werden."},
    {CPlaylistITunesXML::kStrAnalysing, L"Die Wiedergabeliste wird analysiert. Bitte warten."},
};

void (*g_reportMessage)(UINT, const wchar_t*) = nullptr;

std::wstring LoadText(UINT id) {
  static const bool registered = [] {
    sonvera::win32::RegisterMissingStrings(nullptr, kStrings, sizeof kStrings / sizeof kStrings[0]);
    return true;
  }();
  (void)registered;
  const wchar_t* text = nullptr;
  const int length = LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 && text ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

using sonvera::text::Lower;

int Hex(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

}  // namespace

// ---- the element objects ----

// Every element of the library file: it knows the document and the scope
// it stands in.
class CPlaylistITunesXMLBase : public CMsXmlElement {
 public:
  CPlaylistITunesXMLBase(const wchar_t* name, CPlaylistITunesXML* document, EScope scope)
      : CMsXmlElement(name), m_pDocument(document), m_scope(scope) {}
  bool WriteAttributes() override { return true; }
  bool ReadAttributes() override { return true; }

 protected:
  // The child being read; the one before it has ended and goes.
  IMsXmlElement* Keep(CPlaylistITunesXMLBase* child) {
    m_pChild.reset(child);
    return child;
  }
  IMsXmlElement* CreateValue(const OvString& localName, EScope childScope, const std::wstring& key);

  CPlaylistITunesXML* m_pDocument;
  EScope m_scope;
  std::unique_ptr<CPlaylistITunesXMLBase> m_pChild;
};

namespace {

// An element whose content means nothing here (and everything in it).
class CPlaylistITunesXMLIgnored : public CPlaylistITunesXMLBase {
 public:
  CPlaylistITunesXMLIgnored(const wchar_t* name, CPlaylistITunesXML* document)
      : CPlaylistITunesXMLBase(name, document, EScope::eOther) {}
  IMsXmlElement* CreateChild(const OvString& localName) override {
    return Keep(new CPlaylistITunesXMLIgnored(localName, m_pDocument));
  }
};

}  // namespace

class CPlaylistITunesXMLKey;

class CPlaylistITunesXMLDict : public CPlaylistITunesXMLBase {
 public:
  CPlaylistITunesXMLDict(CPlaylistITunesXML* document, EScope scope)
      : CPlaylistITunesXMLBase(L"dict", document, scope) {
    m_pDocument->OnDictStart(scope);
  }
  BOOL OnEndElement(const OvString&) override {
    m_pDocument->OnDictEnd(m_scope);
    return 1;
  }
  IMsXmlElement* CreateChild(const OvString& localName) override;
  void SetLastKey(const OvString& key) { m_sLastKey = static_cast<const wchar_t*>(key); }
  void OnValue(const OvString& value) { m_pDocument->OnValue(m_scope, m_sLastKey, value); }
  // The scope of a dict or an array that is the value of the last key.
  EScope ChildScope(bool isDict) const {
    switch (m_scope) {
      case EScope::eTop:
        if (isDict && m_sLastKey == L"Tracks") return EScope::eTrackTable;
        if (!isDict && m_sLastKey == L"Playlists") return EScope::ePlaylistArray;
        return EScope::eOther;
      case EScope::eTrackTable:
        return isDict ? EScope::eTrack : EScope::eOther;
      case EScope::ePlaylist:
        return !isDict && m_sLastKey == L"Playlist Items" ? EScope::ePlaylistItems : EScope::eOther;
      default:
        return EScope::eOther;
    }
  }
  bool IsCancelled() const { return m_pDocument->IsCancelled(); }

 private:
  std::wstring m_sLastKey;
};

class CPlaylistITunesXMLArray : public CPlaylistITunesXMLBase {
 public:
  CPlaylistITunesXMLArray(CPlaylistITunesXML* document, EScope scope)
      : CPlaylistITunesXMLBase(L"array", document, scope) {}
  IMsXmlElement* CreateChild(const OvString& localName) override {
    EScope child = EScope::eOther;
    if (sonvera::text::EqualsNoCase(static_cast<const wchar_t*>(localName), L"dict")) {
      if (m_scope == EScope::ePlaylistArray) child = EScope::ePlaylist;
      if (m_scope == EScope::ePlaylistItems) child = EScope::ePlaylistItem;
    }
    return CreateValue(localName, child, std::wstring());
  }
};

class CPlaylistITunesXMLKey : public CPlaylistITunesXMLBase {
 public:
  CPlaylistITunesXMLKey(CPlaylistITunesXML* document, CPlaylistITunesXMLDict* dict)
      : CPlaylistITunesXMLBase(L"key", document, EScope::eOther), m_pDict(dict) {}
  BOOL OnEndElement(const OvString&) override {
    m_pDict->SetLastKey(GetText());
    return 1;
  }

 private:
  CPlaylistITunesXMLDict* m_pDict;
};

// "string" and "integer": their text is the value of the dict's last key.
class CPlaylistITunesXMLString : public CPlaylistITunesXMLBase {
 public:
  CPlaylistITunesXMLString(const wchar_t* name, CPlaylistITunesXML* document, CPlaylistITunesXMLDict* dict)
      : CPlaylistITunesXMLBase(name, document, EScope::eOther), m_pDict(dict) {}
  BOOL OnEndElement(const OvString&) override {
    if (m_pDict != nullptr) m_pDict->OnValue(GetText());
    return 1;
  }

 protected:
  CPlaylistITunesXMLDict* m_pDict;
};

class CPlaylistITunesXMLInteger : public CPlaylistITunesXMLString {
 public:
  CPlaylistITunesXMLInteger(CPlaylistITunesXML* document, CPlaylistITunesXMLDict* dict)
      : CPlaylistITunesXMLString(L"integer", document, dict) {}
};

class CPlaylistITunesXMLDate : public CPlaylistITunesXMLBase {
 public:
  explicit CPlaylistITunesXMLDate(CPlaylistITunesXML* document)
      : CPlaylistITunesXMLBase(L"date", document, EScope::eOther) {}
};

// "true" and "false" carry their value in their name.
class CPlaylistITunesXMLBoolTrue : public CPlaylistITunesXMLBase {
 public:
  CPlaylistITunesXMLBoolTrue(CPlaylistITunesXML* document, CPlaylistITunesXMLDict* dict)
      : CPlaylistITunesXMLBase(L"true", document, EScope::eOther) {
    if (dict != nullptr) dict->OnValue(L"true");
  }
};

class CPlaylistITunesXMLBoolFalse : public CPlaylistITunesXMLBase {
 public:
  CPlaylistITunesXMLBoolFalse(CPlaylistITunesXML* document, CPlaylistITunesXMLDict* dict)
      : CPlaylistITunesXMLBase(L"false", document, EScope::eOther) {
    if (dict != nullptr) dict->OnValue(L"false");
  }
};

IMsXmlElement* CPlaylistITunesXMLBase::CreateValue(const OvString& localName, EScope childScope,
                                                   const std::wstring&) {
  // Values only mean something inside a dict; in an array they are read
  // and passed over.
  auto* dict = dynamic_cast<CPlaylistITunesXMLDict*>(this);
  const std::wstring name = Lower(localName);
  if (name == L"dict") return Keep(new CPlaylistITunesXMLDict(m_pDocument, childScope));
  if (name == L"array") return Keep(new CPlaylistITunesXMLArray(m_pDocument, childScope));
  if (name == L"string") return Keep(new CPlaylistITunesXMLString(L"string", m_pDocument, dict));
  if (name == L"integer") return Keep(new CPlaylistITunesXMLInteger(m_pDocument, dict));
  if (name == L"date") return Keep(new CPlaylistITunesXMLDate(m_pDocument));
  if (name == L"true") return Keep(new CPlaylistITunesXMLBoolTrue(m_pDocument, dict));
  if (name == L"false") return Keep(new CPlaylistITunesXMLBoolFalse(m_pDocument, dict));
  return Keep(new CPlaylistITunesXMLIgnored(localName, m_pDocument));
}

IMsXmlElement* CPlaylistITunesXMLDict::CreateChild(const OvString& localName) {
  // A cancelled read builds nothing more: the parse ends here.
  if (IsCancelled()) return nullptr;
  const std::wstring name = Lower(localName);
  if (name == L"key") return Keep(new CPlaylistITunesXMLKey(m_pDocument, this));
  return CreateValue(localName, ChildScope(name == L"dict"), m_sLastKey);
}

namespace {

// The document root ("plist"): its dict is the library's top dict.
class CPlaylistITunesXMLRoot : public CPlaylistITunesXMLBase {
 public:
  explicit CPlaylistITunesXMLRoot(CPlaylistITunesXML* document)
      : CPlaylistITunesXMLBase(L"plist", document, EScope::eOther) {}
  IMsXmlElement* CreateChild(const OvString& localName) override {
    if (sonvera::text::EqualsNoCase(static_cast<const wchar_t*>(localName), L"dict") && !m_bHadDict) {
      m_bHadDict = true;
      return Keep(new CPlaylistITunesXMLDict(m_pDocument, EScope::eTop));
    }
    return Keep(new CPlaylistITunesXMLIgnored(localName, m_pDocument));
  }

 private:
  bool m_bHadDict = false;
};

}  // namespace

// ---- the document ----

CPlaylistITunesXML::CPlaylistITunesXML() { m_LibraryPath = GetLibraryPath(); }

CPlaylistITunesXML::~CPlaylistITunesXML() = default;

void CPlaylistITunesXML::SetReportMessage(void (*report)(UINT, const wchar_t*)) { g_reportMessage = report; }

void CPlaylistITunesXML::ShowMessage(UINT id, const wchar_t* text, UINT flags, CWnd* parent) {
  if (g_reportMessage != nullptr)
    g_reportMessage(id, text);
  else
    CBaseInformationDlg<>::ShowFromAnyThread(text, id, flags, -1, parent, nullptr);
}

bool CPlaylistITunesXML::DecodeLocation(const std::wstring& url, std::wstring& path) {
  path.clear();
  if (!sonvera::text::StartsWithNoCase(url, L"file://")) return false;
  const size_t slash = url.find(L'/', 7);
  if (slash == std::wstring::npos) return false;
  const std::wstring host = url.substr(7, slash - 7);
  // Only this host: "file:///..." or "file://localhost/...".
  if (!host.empty() && !sonvera::text::EqualsNoCase(host, L"localhost")) return false;
  std::string bytes;
  for (size_t i = slash; i < url.size(); ++i) {
    const wchar_t c = url[i];
    if (c == L'%') {
      if (i + 2 >= url.size() || Hex(url[i + 1]) < 0 || Hex(url[i + 2]) < 0) return false;
      const int byte = Hex(url[i + 1]) * 16 + Hex(url[i + 2]);
      if (byte < 0x20 || byte == 0x7F) return false;
      bytes.push_back(static_cast<char>(byte));
      i += 2;
    } else if (c < 0x20 || c == 0x7F || c == L'?' || c == L'#') {
      // A query or a fragment names no file.
      return false;
    } else {
      sonvera::win32::AppendUtf8(bytes, static_cast<char32_t>(c));
    }
  }
  std::wstring text;
  if (!sonvera::win32::Utf8ToWideStrict(bytes, text)) return false;
  // A folder's location ends with its separator: one is dropped.
  if (text.size() > 1 && text.back() == L'/') {
    text.pop_back();
    bytes.pop_back();
  }
  std::wstring windows;
  if (text.size() >= 2 && text[0] == L'/' && text[1] == L'/') {
    // "//server/share/...": a network path with a server and a share.
    const size_t share = text.find(L'/', 2);
    if (share == std::wstring::npos || share == 2 || share + 1 >= text.size() || text[share + 1] == L'/') return false;
    windows = text;
  } else if (text.size() >= 3 && text[0] == L'/' && iswalpha(text[1]) && text[2] == L':') {
    // "/C:/..." is the drive path "C:/...".
    if (text.size() > 3 && text[3] != L'/') return false;
    windows = text.substr(1);
    if (windows.size() == 2) windows += L'/';
  } else if (!text.empty() && text[0] == L'/') {
    // A rooted path of this host's own file system.
    windows = sonvera::win32::HostToMappedPath(bytes);
  } else {
    return false;
  }
  for (wchar_t& c : windows)
    if (c == L'/') c = L'\\';
  std::wstring full;
  if (!sonvera::win32::FullWindowsPath(windows, full) || full.empty()) return false;
  const bool drive = full.size() >= 3 && iswalpha(full[0]) && full[1] == L':' && full[2] == L'\\';
  const bool unc = full.size() > 2 && full[0] == L'\\' && full[1] == L'\\';
  if (!drive && !unc) return false;
  if (full.size() > 3 && full.back() == L'\\') full.pop_back();
  path = full;
  return true;
}

void CPlaylistITunesXML::ResetParse() {
  m_bParsed = false;
  m_bCancelled = false;
  m_nProtected = 0;
  m_lastPlaylist.clear();
  m_pendingPlaylists.clear();
  ResetTrack(true);
}

bool CPlaylistITunesXML::Parse(const OvPath& path) {
  m_pRoot = std::make_unique<CPlaylistITunesXMLRoot>(this);
  CMsXmlManager manager;
  m_bParsed = manager.Load(path, m_pRoot.get());
  m_pRoot.reset();
  return m_bParsed;
}

bool CPlaylistITunesXML::Import(IPlaylistITunesXMLCB* callback) {
  ResetParse();
  m_pCallback = callback;
  m_bNoLookup = callback != nullptr;
  m_bITunesMode = true;
  m_bShowProgress = false;
  if (m_LibraryPath.IsEmpty() || !FileExists(m_LibraryPath)) return false;
  const bool parsed = Parse(m_LibraryPath);
  m_pCallback = nullptr;
  if (!parsed) {
    // A damaged file imports nothing: no track is reported, no playlist
    // saved.
    m_pendingPlaylists.clear();
    if (!m_bCancelled) {
      m_items.clear();
      m_trackMap.clear();
      m_nAdded = 0;
    }
    return false;
  }
  return true;
}

bool CPlaylistITunesXML::LoadAsPlaylist(const CFileInfo& source) {
  ResetParse();
  m_pCallback = nullptr;
  m_bNoLookup = false;
  if (!FileExists(source.GetPath())) return false;
  m_ullFileSize = 0;
  m_bShowProgress = true;
  CPlaylistenDocument::Read();
  SetProgressText(OvString(LoadText(kStrAnalysing).c_str()));
  const bool parsed = Parse(source.GetPath());
  EndProgress();
  // The player takes the last playlist's tracks; nothing is saved.
  m_pendingPlaylists.clear();
  m_nPlaylistEntries = static_cast<int>(m_lastPlaylist.size());
  return parsed;
}

bool CPlaylistITunesXML::GetEntry(int position, CFileInfo& out) const {
  if (position < 0 || position >= static_cast<int>(m_lastPlaylist.size())) return false;
  auto found = m_trackMap.find(m_lastPlaylist[static_cast<size_t>(position)]);
  if (found == m_trackMap.end()) return false;
  out.CopyFrom(&found->second->record);
  return true;
}

bool CPlaylistITunesXML::IsExcluded(int position) const {
  if (position < 0 || position >= static_cast<int>(m_lastPlaylist.size())) return false;
  auto found = m_trackMap.find(m_lastPlaylist[static_cast<size_t>(position)]);
  return found != m_trackMap.end() && found->second->excluded;
}

void CPlaylistITunesXML::ReportItems(IPlaylistITunesItemSink* sink) {
  m_nProtected = 0;
  m_nMissing = 0;
  for (const auto& item : m_items) {
    if (m_bCancelled) break;
    if (item->excluded) {
      ++m_nProtected;
      continue;
    }
    // A refused location is counted already; a file that is not there is
    // counted here. Neither reaches the sink.
    if (item->record.GetPath().IsEmpty()) continue;
    if (!FileExists(item->record.GetPath())) {
      ++m_nMissing;
      continue;
    }
    if (sink != nullptr) sink->OnITunesTrack(*this, item->record.GetPath(), item->artworkPath);
  }
  if (m_nProtected > 0) {
    const std::wstring format = LoadText(kStrNotImported);
    const std::wstring program = static_cast<const wchar_t*>(CBaseInformationDlg<void>::GetProgramText());
    std::wstring text;
    for (size_t i = 0; i < format.size(); ++i) {
      if (format[i] == L'%' && i + 1 < format.size() && format[i + 1] == L'u') {
        text += std::to_wstring(m_nProtected);
        ++i;
      } else if (format[i] == L'%' && i + 1 < format.size() && format[i + 1] == L's') {
        text += program;
        ++i;
      } else {
        text += format[i];
      }
    }
    ShowMessage(kStrNotImported, text.c_str(), MB_OK, nullptr);
  }
}

void CPlaylistITunesXML::OnDictStart(EScope scope) {
  if (scope == EScope::eTrack) ResetTrack(true);
  if (scope == EScope::ePlaylist) {
    m_sPlaylistName.Empty();
    m_bPlaylistHidden = false;
    m_playlistTrackIds.clear();
    m_nPlaylistEntries = 0;
  }
}

void CPlaylistITunesXML::OnDictEnd(EScope scope) {
  // A track is complete at the end of its dict, the last one as well.
  if (scope == EScope::eTrack) CommitTrack();
  if (scope == EScope::ePlaylist) {
    m_lastPlaylist = m_playlistTrackIds;
    CommitPlaylist();
  }
}

void CPlaylistITunesXML::OnValue(EScope scope, const std::wstring& key, const OvString& value) {
  switch (scope) {
    case EScope::eTop:
      if (key == L"Library Persistent ID") SetLibraryPersistentId(value);
      break;
    case EScope::eTrack: {
      struct Field {
        const wchar_t* key;
        int field;
      };
      static const Field kFields[] = {
          {L"Name", eFieldTitle},           {L"Artist", eFieldArtist},   {L"Album", eFieldAlbum},
          {L"Genre", eFieldGenre},          {L"Year", eFieldYear},       {L"Bit Rate", eFieldBitRate},
          {L"Comments", eFieldComment},     {L"Play Count", eFieldPlayCount}, {L"Rating", eFieldRating},
          {L"Track Number", eFieldTrackNumber},
      };
      for (const Field& field : kFields) {
        if (key == field.key) {
          SetTrackField(value, field.field);
          return;
        }
      }
      if (key == L"Location") {
        std::wstring path;
        if (DecodeLocation(static_cast<const wchar_t*>(value), path)) {
          SetTrackField(OvString(path.c_str()), eFieldLocation);
        } else {
          SetTrackField(OvString(), eFieldLocation);
          SetLocationRefused();
        }
      } else if (key == L"Track ID") {
        SetTrackId(value);
      } else if (key == L"Protected") {
        if (value == L"true") SetProtected();
      } else if (key == L"Persistent ID") {
        SetPersistentId(value);
      }
      break;
    }
    case EScope::ePlaylist:
      if (key == L"Name") SetPlaylistName(value);
      if (key == L"Visible" && value == L"false") SetPlaylistHidden(true);
      break;
    case EScope::ePlaylistItem:
      if (key == L"Track ID") AddPlaylistTrack(value);
      break;
    default:
      break;
  }
}
