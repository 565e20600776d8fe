#pragma once
// The station model's definitions: the texts of the stream formats and
// station types, a station's element "RadioDef" (SaveDef / LoadDef), its
// folder path, and CVirtRadioDef, the link that stands in a folder for a
// station of the station store and reads and writes through to it.
//
// Element forms:
//   full station: <RadioDef UUID="..." URL="..." ... IsNewStation="0"/>
//   link:         <RadioDef UUID="(the link's own)" LinkGuid="(the station's)"/>
// Identifiers are written as UUID text without braces, lower case.

#include <string>

#include "appgui/Serializer.h"
#include "conversion/WebRadioStream.h"

// The stream format of a station list entry: 0 "WM", 1 "MP3", 2 "OGG",
// 3 "Folder" (the entry is a folder).
using TRadioFormat = int;

// The format's text ("WM" for any value outside the table).
std::wstring FormatToText(TRadioFormat format);
// Case aside, by the text's beginning: "MP3..." 1, "OGG..." 2, "Folder..." 3,
// anything else 0.
TRadioFormat FormatFromText(const std::wstring& text);
// Non-zero "Live", zero "OnDemand".
std::wstring TypeToText(int live);
// "OnDemand..." (case aside) 0, anything else 1.
int TypeFromText(const std::wstring& text);

// Writes the entry as its element under `parent` and returns the element:
// a link writes itself link-only, or its target's full element when not
// link-only (nothing, a null node, when it is not bound); a folder writes
// itself with its entries (RadioDefFolder.h). Raises CSerializerComError
// when the document refuses.
CSerializer::Node SaveDef(const CRadioDef& entry, CSerializer::Document& document, const CSerializer::Node& parent,
                          bool linkOnly);
// "UUID" and the 30 station attributes, in the stored order.
void WriteRadioDefAttributes(const CRadioDef& entry, const CSerializer::Node& element);
// Reads the entry from its element. A station reads every attribute it
// knows (a missing "Format" gives 0, a missing "Type" 1, any other missing
// attribute leaves its value) and loses its links; link-only reads only
// "UUID". An invalid identifier leaves the one the entry has.
bool LoadDef(CRadioDef& entry, const CSerializer::Node& element, bool linkOnly);

// "/Root/Folder/Title": the parent's path, then the title (a title holding
// "/" between double quotes).
std::wstring GetPath(const CRadioDef& entry);
// The topmost folder above the entry (the entry itself when it is a folder
// without parent); null for a station without folder.
CRadioDef* GetRootFolder(CRadioDef& entry);

// A link to a station. Its accessors go through to the bound station: a
// setter sets the station's value and its own, a getter gives the
// station's when bound, else its own.
class CVirtRadioDef : public CRadioDef {
 public:
  // A fresh identifier; bound to `target` when one is given.
  explicit CVirtRadioDef(CRadioDef* target = nullptr);
  ~CVirtRadioDef() override;
  CVirtRadioDef(const CVirtRadioDef&) = delete;
  CVirtRadioDef& operator=(const CVirtRadioDef&) = delete;

  bool IsLink() const override { return true; }
  // A link with this link's values and identifier, bound to the same station.
  CRadioDef* Clone() const override;
  CRadioDef* LinkTarget() const override { return m_target; }
  void OnLinkTargetGone(CRadioDef* target) override;

  // Unbinds from the station it stands for and binds to `target`; binding
  // to a station takes its identifier as the link identifier, binding to
  // null keeps the link identifier. A folder or a link is no target (the
  // link stays unbound).
  void SetLink(CRadioDef* target);
  CRadioDef* GetTarget() const { return m_target; }
  GUID GetLinkGuid() const { return m_linkGuid; }
  void SetLinkGuid(const GUID& guid) { m_linkGuid = guid; }
  // Both bound, to stations of the same identifier.
  bool IsSameTarget(const CVirtRadioDef& other) const;

 private:
  CRadioDef* m_target = nullptr;
  GUID m_linkGuid{};
};

// A fresh station identifier.
GUID NewRadioGuid();
bool SameRadioGuid(const GUID& a, const GUID& b);
bool IsNilRadioGuid(const GUID& guid);
// The identifier as the station files write it: lower case, no braces.
std::wstring RadioGuidText(const GUID& guid);
