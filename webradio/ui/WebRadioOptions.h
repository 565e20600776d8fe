#pragma once
// CWebRadioOptions: the user's web-radio choices. The station manager keeps
// the live set (read from and written to "WebRadioOptions.xml"); each
// recording job works on its own copy: the record folder and the file-name
// prefix, the transfer limit, the wish and block lists of titles and
// whether they are used, and how a recording is cut at title changes; the
// station browser's bit-rate bounds and the other stored choices are
// carried for their users.
// Stored as the element "WebRadioOption" (scalars as attributes, the lists
// as the children "RecordingBlackList" and "RecordingWhiteList").
// A copy leaves out UpdateStationList (the copy keeps its own).

#include <cstdint>
#include <string>
#include <vector>

#include "appgui/Serializer.h"
#include "webradio/streams/WebRadioMetaInfoList.h"

// A stored list of stream formats (0 Windows Media, 1 MP3, 2 Ogg): the
// element "RadioFormatList" with one child "Element" per value (its
// attribute "value" in decimal).
class CTRadioFormatList : public CSerializer {
 public:
  Node Write(Document& doc, const Node& parent) override;
  // Appends the values of the children whose "value" can be read (the list
  // is not emptied first).
  bool Read(const Node& element) override;
  CString GetElementName() const override { return L"RadioFormatList"; }
  // Empties the list, then takes the other's values in order.
  void CopyFrom(const CTRadioFormatList& other) { m_Values = other.m_Values; }
  void RemoveAll() { m_Values.clear(); }
  void Add(int format) { m_Values.push_back(format); }
  bool Contains(int format) const;
  bool IsEmpty() const { return m_Values.empty(); }
  const std::vector<int>& GetValues() const { return m_Values; }

 private:
  std::vector<int> m_Values;
};

class CWebRadioOptions : public CSerializer {
 public:
  CWebRadioOptions() = default;
  CWebRadioOptions(const CWebRadioOptions& other) { *this = other; }
  CWebRadioOptions& operator=(const CWebRadioOptions& other);

  Node Write(Document& doc, const Node& parent) override;
  // Missing attributes and lists keep their values.
  bool Read(const Node& element) override;
  CString GetElementName() const override { return L"WebRadioOption"; }

  // Whether a title is to be left out of a recording: with the lists in
  // use, when the block list matches it, or when the wish list is not
  // empty and does not match it.
  bool SkipsTitle(const CWebRadioMetaInfo& info) const;

  // Seconds of a running stream kept before a recording's start.
  uint32_t RingBufferSecs = 60;
  std::wstring RecordDir;
  // Bytes a recording may receive; 0 without limit.
  uint32_t TransferLimit = 0;
  CWebRecordingBlackList RecordingBlackList;
  CWebRecordingWhiteList RecordingWhiteList;
  // Cut a file at each title change; otherwise one file with a title mark
  // at each change.
  bool IDTagCut = false;
  // Bit-rate bounds (kbit/s) of the station browser; below 1 not set.
  int MinimumRate = -1;
  int MaximumRate = -1;
  // The stream formats the station browser shows (empty: all).
  CTRadioFormatList RadioFormatList;
  bool DeadStations = false;
  bool UseRecordingLists = false;
  bool UseCompleteTimeShift = false;
  std::wstring DefaultRecFilename;
  bool AutoUpdate = true;
  int EncodingOption = 0;
  std::wstring UpdateStationList;
  int MostVisitedStationsCounter = 10;
  int LastVisitedStationsCounter = 10;
  // Registration code and text the recordings go to the library with (not
  // stored).
  int TargetFormat = 104;
  std::wstring TargetFormatText;
  // Both together.
  void GetTargetFormat(int* code, std::wstring* text) const {
    if (code != nullptr) *code = TargetFormat;
    if (text != nullptr) *text = TargetFormatText;
  }
  void SetTargetFormat(int code, const std::wstring& text) {
    TargetFormat = code;
    TargetFormatText = text;
  }
  // Whether a recording begins with a region mark, "Region-Anfang" (not
  // stored; the song scan's recordings begin without).
  bool TargetSwitch = true;
  // The recording target's register flag (not stored): not 0, a finished
  // recording is taken into the media library. The recording jobs set 1;
  // the player's own time shift keeps 0.
  int TargetMode = 0;
};
