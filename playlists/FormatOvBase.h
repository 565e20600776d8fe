#pragma once
// The elements both XML playlist formats are made of: value elements
// (CTagSimple, CTagSimpleFormatOv) and the shared document root, track list
// and track of CFormatOvBase, which by themselves describe the common core
// of XSPF. Each format derives its own root, track list and track.

#include <memory>

#include "playlists/MsXmlElement.h"
#include "playlists/Playlist.h"

// An element whose text is its value; no attributes, no children.
class CTagSimple : public CMsXmlElement {
 public:
  CTagSimple() : CMsXmlElement(L"") {}
  CTagSimple(const wchar_t* name, const wchar_t* text) : CMsXmlElement(name, text) {}
  // "%I64d" of the number.
  CTagSimple(const wchar_t* name, LONGLONG value);
  // The 64-bit value at `value` (a FILETIME read as one number).
  CTagSimple(const wchar_t* name, const FILETIME* value);

  bool WriteAttributes() override { return true; }
  bool ReadAttributes() override { return true; }
  bool WriteChildren() override { return true; }
};

namespace OvPlaylist {

// A reusable value element that stores its text into one value of an item
// or of the document when its end is read. Value ids: document 1 title,
// 2 creator, 3 database id, 4 length, 5 stored count; item 6 title,
// 7 artist, 8 album, 9 location, 10 id, 11 length, 12 region, 13 created,
// 14 drive type, 15 file size, 16 file system, 17 modified, 18 UNC path,
// 19 volume name, 20 volume id.
class CTagSimpleFormatOv : public CTagSimple {
 public:
  void BindItemValue(const wchar_t* name, CItem* item, int id);
  void BindDocumentValue(const wchar_t* name, CPlaylist* document, int id);
  BOOL OnEndElement(const OvOSAL::OvString& localName) override;

 private:
  CItem* m_pItem = nullptr;
  CPlaylist* m_pDocument = nullptr;
  int m_nId = 0;
};

class CFormatOvBase : public CFormatBase {
 public:
  class CTrackBase : public CMsXmlElement {
   public:
    CTrackBase() : CMsXmlElement(L"track") {}
    void SetItem(CItem* item) { m_pItem = item; }
    bool WriteAttributes() override { return true; }
    bool ReadAttributes() override { return true; }
    // "title" 6, "creator" 7, "album" 8, "location" 9.
    IMsXmlElement* CreateChild(const OvOSAL::OvString& name) override;
    // Title, artist and album when set, and always the location.
    bool WriteChildren() override;

   protected:
    // The location as the file writes it.
    virtual OvOSAL::OvString LocationText() const;
    CItem* m_pItem = nullptr;
    CTagSimpleFormatOv m_Value;
  };

  class CTrackListBase : public CMsXmlElement {
   public:
    explicit CTrackListBase(CPlaylist& document, const wchar_t* name = L"trackList");
    // The pending item of the last track reaches the document here.
    ~CTrackListBase() override;
    bool WriteAttributes() override { return true; }
    bool ReadAttributes() override { return true; }
    // "track" appends the pending item and starts a new one.
    IMsXmlElement* CreateChild(const OvOSAL::OvString& name) override;
    // One track per item.
    bool WriteChildren() override;

   protected:
    CTrackListBase(CPlaylist& document, const wchar_t* name, std::unique_ptr<CTrackBase> track);
    // A fresh track element for writing one item.
    virtual std::unique_ptr<CTrackBase> NewTrack() const { return std::make_unique<CTrackBase>(); }

    CPlaylist& m_Document;
    CItem m_Pending;
    bool m_bPending = false;
    std::unique_ptr<CTrackBase> m_pTrack;
    CTagSimpleFormatOv m_Value;
  };

  class CDocumentRootBase : public CMsXmlElement {
   public:
    explicit CDocumentRootBase(CPlaylist& document);
    // "version" "1", then "xmlns".
    bool WriteAttributes() override;
    bool ReadAttributes() override { return true; }
    // "title" 1, "creator" 2, "trackList" the track list.
    IMsXmlElement* CreateChild(const OvOSAL::OvString& name) override;
    // Title and creator when not empty, then a fresh track list.
    bool WriteChildren() override;

   protected:
    CDocumentRootBase(CPlaylist& document, std::unique_ptr<CTrackListBase> trackList, const wchar_t* ns);
    virtual std::unique_ptr<CTrackListBase> NewTrackList() const {
      return std::make_unique<CTrackListBase>(m_Document);
    }
    void WriteDocumentText(const wchar_t* name, const OvOSAL::OvString& text);

    CPlaylist& m_Document;
    CTagSimpleFormatOv m_Value;
    std::unique_ptr<CTrackListBase> m_pTrackList;
    OvOSAL::OvString m_sNamespace;
  };
};

}  // namespace OvPlaylist
