#pragma once
// CFormatOv: the program's own playlist file (".ovpl"), the XSPF-like core
// with the document's database id and length, the entry count and, per
// track, id, length, region flag, file times and size and the volume data.

#include "playlists/FormatOvBase.h"

namespace OvPlaylist {

class CFormatOv : public CFormatOvBase {
 public:
  class CTrack : public CTrackBase {
   public:
    IMsXmlElement* CreateChild(const OvOSAL::OvString& name) override;
    bool WriteChildren() override;
  };

  class CTrackList : public CTrackListBase {
   public:
    explicit CTrackList(CPlaylist& document);
    IMsXmlElement* CreateChild(const OvOSAL::OvString& name) override;
    bool WriteChildren() override;

   protected:
    std::unique_ptr<CTrackBase> NewTrack() const override { return std::make_unique<CTrack>(); }
  };

  class CDocumentRoot : public CDocumentRootBase {
   public:
    explicit CDocumentRoot(CPlaylist& document);
    bool WriteAttributes() override;
    bool ReadAttributes() override;
    IMsXmlElement* CreateChild(const OvOSAL::OvString& name) override;
    bool WriteChildren() override;
    WORD GetVersion() const { return m_wVersion; }

   protected:
    std::unique_ptr<CTrackListBase> NewTrackList() const override { return std::make_unique<CTrackList>(m_Document); }

   private:
    WORD m_wVersion = 0;
  };

  // False when the file cannot be read; a file that is not XML or holds an
  // element this format does not know keeps what was read before it.
  bool Read(const OvOSAL::OvURL& url, CPlaylist& playlist) override;
  // False when the file could not be written; an old file then stays.
  bool Write(const OvOSAL::OvURL& url, CPlaylist& playlist) override;
  WORD GetVersion() const override { return m_wVersion; }
  static const wchar_t* GetExtension(bool withDot = true) { return withDot ? L".ovpl" : L"ovpl"; }

 private:
  WORD m_wVersion = 0;
};

// Shared by both XML formats: loads `url` into `root` and tells whether the
// file could be read at all.
bool ReadXmlPlaylist(const OvOSAL::OvURL& url, IMsXmlElement& root);
bool WriteXmlPlaylist(const OvOSAL::OvURL& url, IMsXmlElement& root);

}  // namespace OvPlaylist
