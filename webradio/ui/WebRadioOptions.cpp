#include "webradio/ui/WebRadioOptions.h"

CWebRadioOptions& CWebRadioOptions::operator=(const CWebRadioOptions& other) {
  if (this == &other) return *this;
  RecordDir = other.RecordDir;
  TransferLimit = other.TransferLimit;
  RecordingBlackList = other.RecordingBlackList;
  RecordingWhiteList = other.RecordingWhiteList;
  IDTagCut = other.IDTagCut;
  UseRecordingLists = other.UseRecordingLists;
  DefaultRecFilename = other.DefaultRecFilename;
  TargetFormat = other.TargetFormat;
  TargetFormatText = other.TargetFormatText;
  return *this;
}

namespace {

void WriteList(CSerializer::Document& doc, const CSerializer::Node& parent, const wchar_t* name,
               const CWebRadioMetaInfoList& list) {
  CSerializer::Node element = CSerializer::CreateElement(doc, CString(name));
  CSerializer::AppendChild(parent, element);
  for (const CWebRadioMetaInfo& info : list.GetEntries()) SaveMetaInfo(info, doc, element);
}

}  // namespace

CSerializer::Node CWebRadioOptions::Write(Document& doc, const Node& parent) {
  Node element = CreateElement(doc, &parent);
  SetAttribute(element, L"RecordDir", RecordDir);
  SetAttributeUInt(element, L"TransferLimit", TransferLimit);
  SetAttributeBool(element, L"IDTagCut", IDTagCut);
  WriteList(doc, element, L"RecordingBlackList", RecordingBlackList);
  WriteList(doc, element, L"RecordingWhiteList", RecordingWhiteList);
  SetAttributeBool(element, L"UseRecordingLists", UseRecordingLists);
  SetAttribute(element, L"DefaultRecFilename", DefaultRecFilename);
  return element;
}

bool CWebRadioOptions::Read(const Node& element) {
  CString text;
  if (GetAttribute(element, L"RecordDir", text)) RecordDir = text.GetString();
  GetAttributeUInt(element, L"TransferLimit", TransferLimit);
  GetAttributeBool(element, L"IDTagCut", IDTagCut);
  const Node black = FindChild(element, L"RecordingBlackList");
  if (IsElement(black)) RecordingBlackList.Load(black);
  const Node white = FindChild(element, L"RecordingWhiteList");
  if (IsElement(white)) RecordingWhiteList.Load(white);
  GetAttributeBool(element, L"UseRecordingLists", UseRecordingLists);
  if (GetAttribute(element, L"DefaultRecFilename", text)) DefaultRecFilename = text.GetString();
  return true;
}

bool CWebRadioOptions::SkipsTitle(const CWebRadioMetaInfo& info) const {
  if (!UseRecordingLists) return false;
  if (RecordingBlackList.Matches(info)) return true;
  return !RecordingWhiteList.IsEmpty() && !RecordingWhiteList.Matches(info);
}
