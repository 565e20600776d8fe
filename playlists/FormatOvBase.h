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

// The value a value element stores, by its id: 1-5 a value of the
// document, 6-20 one of an item.
enum class EValueId : int {
  eNone = 0,
  eDocumentTitle = 1,
  eDocumentCreator = 2,
  eDocumentDatabaseId = 3,
  eDocumentLength = 4,
  eDocumentStoredCount = 5,
  eItemTitle = 6,
  eItemArtist = 7,
  eItemAlbum = 8,
  eItemLocation = 9,
  eItemId = 10,
  eItemLength = 11,
  eItemRegion = 12,
  eItemCreated = 13,
  eItemDriveType = 14,
  eItemFileSize = 15,
  eItemFileSystem = 16,
  eItemModified = 17,
  eItemUncPath = 18,
  eItemVolumeName = 19,
  eItemVolumeId = 20,
};

// A reusable value element that stores its text into one value of an item
// or of the document when its end is read; a value without its kind of
// target bound stores nothing.
class CTagSimpleFormatOv : public CTagSimple {
 public:
  void BindItemValue(const wchar_t* name, CItem* item, EValueId id);
  void BindDocumentValue(const wchar_t* name, CPlaylist* document, EValueId id);
  BOOL OnEndElement(const OvOSAL::OvString& localName) override;

 private:
  void StoreDocumentValue(const OvOSAL::OvString& text);
  void StoreItemValue(const OvOSAL::OvString& text);

  CItem* m_pItem = nullptr;
  CPlaylist* m_pDocument = nullptr;
  EValueId m_nId = EValueId::eNone;
};

class CFormatOvBase : public CFormatBase {
 public:
  class CTrackBase : public CMsXmlElement {
   public:
    CTrackBase() : CMsXmlElement(L"track") {}
    void SetItem(CItem* item) { m_pItem = item; }
    bool WriteAttributes() override { return true; }
    bool ReadAttributes() override { return true; }
    // "title", "creator", "album" and "location" of the item.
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
    // "title" and "creator" of the document, "trackList" the track list.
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
