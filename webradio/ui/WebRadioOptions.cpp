/*
 * Copies the web radio options, stores them as attributes and child elements of one XML element,
 * reads them back, and decides from the recording lists whether a title is skipped. Write and Read
 * are tied together by the attribute and element names, so a name changed in one must change in
 * the other. The two recording lists and the format list become child elements of their own. The
 * format list's methods at the end serve Write and Read here.
 */
#include "webradio/ui/WebRadioOptions.h"

// The members are copied one by one; a member without a line here keeps the value it had in the
// target.
CWebRadioOptions& CWebRadioOptions::operator=(const CWebRadioOptions& other) {
  if (this == &other) return *this;
  RingBufferSecs = other.RingBufferSecs;
  RecordDir = other.RecordDir;
  TransferLimit = other.TransferLimit;
  RecordingBlackList = other.RecordingBlackList;
  RecordingWhiteList = other.RecordingWhiteList;
  IDTagCut = other.IDTagCut;
  MinimumRate = other.MinimumRate;
  MaximumRate = other.MaximumRate;
  RadioFormatList.CopyFrom(other.RadioFormatList);
  DeadStations = other.DeadStations;
  UseRecordingLists = other.UseRecordingLists;
  UseCompleteTimeShift = other.UseCompleteTimeShift;
  DefaultRecFilename = other.DefaultRecFilename;
  AutoUpdate = other.AutoUpdate;
  EncodingOption = other.EncodingOption;
  MostVisitedStationsCounter = other.MostVisitedStationsCounter;
  LastVisitedStationsCounter = other.LastVisitedStationsCounter;
  TargetFormat = other.TargetFormat;
  TargetFormatText = other.TargetFormatText;
  TargetSwitch = other.TargetSwitch;
  TargetMode = other.TargetMode;
  return *this;
}

namespace {

// The list under its own element name.
void WriteList(CSerializer::Document& doc, const CSerializer::Node& parent, const CWebRadioMetaInfoList& list) {
  // The list supplies its own element name, and Read searches by the same GetElementName, so the
  // two lists need different names. An empty list still leaves an empty element.
  CSerializer::Node element = CSerializer::CreateElement(doc, CString(list.GetElementName()));
  CSerializer::AppendChild(parent, element);
  for (const CWebRadioMetaInfo& info : list.GetEntries()) SaveMetaInfo(info, doc, element);
}

}  // namespace

CSerializer::Node CWebRadioOptions::Write(Document& doc, const Node& parent) {
  Node element = CreateElement(doc, &parent);
  SetAttributeUInt(element, L"RingBufferSecs", RingBufferSecs);
  SetAttribute(element, L"RecordDir", RecordDir);
  SetAttributeUInt(element, L"TransferLimit", TransferLimit);
  SetAttributeBool(element, L"IDTagCut", IDTagCut);
  WriteList(doc, element, RecordingBlackList);
  WriteList(doc, element, RecordingWhiteList);
  SetAttributeInt(element, L"MinimumRate", MinimumRate);
  SetAttributeInt(element, L"MaximumRate", MaximumRate);
  RadioFormatList.Write(doc, element);
  SetAttributeBool(element, L"DeadStations", DeadStations);
  SetAttributeBool(element, L"UseRecordingLists", UseRecordingLists);
  SetAttributeBool(element, L"UseCompleteTimeShift", UseCompleteTimeShift);
  SetAttribute(element, L"DefaultRecFilename", DefaultRecFilename);
  SetAttributeBool(element, L"AutoUpdate", AutoUpdate);
  SetAttributeInt(element, L"EncodingOption", EncodingOption);
  SetAttribute(element, L"UpdateStationList", UpdateStationList);
  SetAttributeInt(element, L"MostVisitedStationsCounter", MostVisitedStationsCounter);
  SetAttributeInt(element, L"LastVisitedStationsCounter", LastVisitedStationsCounter);
  return element;
}

bool CWebRadioOptions::Read(const Node& element) {
  CString text;
  GetAttributeUInt(element, L"RingBufferSecs", RingBufferSecs);
  // A text is replaced only if its attribute was found; otherwise the value held before the call
  // stays. The other texts below follow the same rule.
  if (GetAttribute(element, L"RecordDir", text)) RecordDir = text.GetString();
  GetAttributeUInt(element, L"TransferLimit", TransferLimit);
  GetAttributeBool(element, L"IDTagCut", IDTagCut);
  const Node black = FindChild(element, RecordingBlackList.GetElementName());
  if (IsElement(black)) RecordingBlackList.Load(black);
  const Node white = FindChild(element, RecordingWhiteList.GetElementName());
  if (IsElement(white)) RecordingWhiteList.Load(white);
  GetAttributeInt(element, L"MinimumRate", MinimumRate);
  GetAttributeInt(element, L"MaximumRate", MaximumRate);
  const Node formats = FindChild(element, L"RadioFormatList");
  if (IsElement(formats)) {
    // CTRadioFormatList::Read appends, so the list is emptied first; otherwise reading 1, 2 into a
    // list already holding 1, 2 would give 1, 2, 1, 2. Without the element the old formats stay,
    // while an empty element clears them.
    RadioFormatList.RemoveAll();
    RadioFormatList.Read(formats);
  }
  GetAttributeBool(element, L"DeadStations", DeadStations);
  GetAttributeBool(element, L"UseRecordingLists", UseRecordingLists);
  GetAttributeBool(element, L"UseCompleteTimeShift", UseCompleteTimeShift);
  if (GetAttribute(element, L"DefaultRecFilename", text)) DefaultRecFilename = text.GetString();
  GetAttributeBool(element, L"AutoUpdate", AutoUpdate);
  GetAttributeInt(element, L"EncodingOption", EncodingOption);
  if (GetAttribute(element, L"UpdateStationList", text)) UpdateStationList = text.GetString();
  GetAttributeInt(element, L"MostVisitedStationsCounter", MostVisitedStationsCounter);
  GetAttributeInt(element, L"LastVisitedStationsCounter", LastVisitedStationsCounter);
  return true;
}

// With the lists switched off no title is skipped. Otherwise the black list is asked first and
// wins, so a title on both lists is skipped. An empty white list lets everything else through, but
// as soon as it has one entry, any title that doesn't match it is skipped.
bool CWebRadioOptions::SkipsTitle(const CWebRadioMetaInfo& info) const {
  if (!UseRecordingLists) return false;
  if (RecordingBlackList.Matches(info)) return true;
  return !RecordingWhiteList.IsEmpty() && !RecordingWhiteList.Matches(info);
}

CSerializer::Node CTRadioFormatList::Write(Document& doc, const Node& parent) {
  Node element = CreateElement(doc, &parent);
  // Each format becomes one "Element" child with its number in "value", in list order and with
  // duplicates kept.
  for (int value : m_Values) {
    Node child = CreateElement(doc, L"Element");
    SetAttributeInt(child, L"value", value);
    AppendChild(element, child);
  }
  return element;
}

bool CTRadioFormatList::Read(const Node& element) {
  // A null element gives a null first child, so the loop doesn't run and the list stays unchanged.
  for (Node child = element.IsNull() ? Node() : element.GetFirstChild(); !child.IsNull();
       child = child.GetNextSibling()) {
    // Passes over text, comments and elements of another name that may stand between the entries.
    if (!child.IsElement() || child.GetNodeName() != L"Element") continue;
    int value = 0;
    // An entry whose number can't be read is left out rather than added as 0.
    if (GetAttributeInt(child, L"value", value)) m_Values.push_back(value);
  }
  return true;
}

// Looks through the values one after another; an empty list contains no format.
bool CTRadioFormatList::Contains(int format) const {
  for (int value : m_Values)
    if (value == format) return true;
  return false;
}
