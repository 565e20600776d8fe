#pragma once
// CFormatXSPF: playlists in XSPF version 1 (".xspf"): the shared core of
// the element framework and the track duration in milliseconds. Locations
// are written as URIs (paths as "file:" URIs) and read back as paths; a
// relative location is taken relative to the playlist's own folder.

#include <string>

#include "playlists/FormatOvBase.h"

namespace OvPlaylist {

class CFormatXSPF : public CFormatOvBase {
 public:
  // The track's location element: a "file:" URI becomes a path again; a
  // relative reference is resolved against `base` (the playlist's folder,
  // ending in a backslash; empty leaves it as it stands).
  class CLocation : public CTagSimple {
   public:
    CLocation() : CTagSimple(L"location", L"") {}
    void SetItem(CItem* item) { m_pItem = item; }
    void SetBase(const std::wstring& base) { m_Base = base; }
    BOOL OnEndElement(const OvOSAL::OvString& localName) override;

   private:
    CItem* m_pItem = nullptr;
    std::wstring m_Base;
  };

  // Milliseconds to and from the item's 100-ns length.
  class CDuration : public CTagSimple {
   public:
    CDuration() : CTagSimple(L"duration", L"") {}
    void SetItem(CItem* item) { m_pItem = item; }
    BOOL OnEndElement(const OvOSAL::OvString& localName) override;

   private:
    CItem* m_pItem = nullptr;
  };

  // Stands for an element this reader does not handle and everything in it.
  class CSkipped : public CMsXmlElement {
   public:
    CSkipped() : CMsXmlElement(L"") {}
    bool WriteAttributes() override { return true; }
    bool ReadAttributes() override { return true; }
    IMsXmlElement* CreateChild(const OvOSAL::OvString&) override { return this; }
  };

  class CTrack : public CTrackBase {
   public:
    explicit CTrack(const std::wstring& base = std::wstring()) { m_Location.SetBase(base); }
    IMsXmlElement* CreateChild(const OvOSAL::OvString& name) override;
    bool WriteChildren() override;

   protected:
    OvOSAL::OvString LocationText() const override;

   private:
    CLocation m_Location;
    CDuration m_Duration;
    CSkipped m_Skipped;
  };

  class CTrackList : public CTrackListBase {
   public:
    explicit CTrackList(CPlaylist& document, const std::wstring& base = std::wstring());
    IMsXmlElement* CreateChild(const OvOSAL::OvString& name) override;

   protected:
    std::unique_ptr<CTrackBase> NewTrack() const override { return std::make_unique<CTrack>(m_Base); }

   private:
    std::wstring m_Base;
    CSkipped m_Skipped;
  };

  class CDocumentRoot : public CDocumentRootBase {
   public:
    explicit CDocumentRoot(CPlaylist& document, const std::wstring& base = std::wstring());
    IMsXmlElement* CreateChild(const OvOSAL::OvString& name) override;

   protected:
    std::unique_ptr<CTrackListBase> NewTrackList() const override {
      return std::make_unique<CTrackList>(m_Document, m_Base);
    }

   private:
    std::wstring m_Base;
    CSkipped m_Skipped;
  };

  // False when the file cannot be read. XSPF elements this reader does not
  // handle (annotation, image, meta, ...) are skipped with what they hold.
  bool Read(const OvOSAL::OvURL& url, CPlaylist& playlist) override;
  bool Write(const OvOSAL::OvURL& url, CPlaylist& playlist) override;
  static const wchar_t* GetExtension(bool withDot = true) { return withDot ? L".xspf" : L"xspf"; }
};

}  // namespace OvPlaylist
