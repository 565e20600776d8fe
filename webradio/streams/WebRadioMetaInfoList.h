#pragma once
// The title marks of a recording or a time shift: a list of title records
// kept in position order by its users, under a recursive lock, written to
// and read from XML ("WebRadioMetaInfoList" holding one "WebRadioMetaInfo"
// element per record).

#include <mutex>
#include <string>
#include <vector>

#include "platform/msxml/XmlDom.h"
#include "webradio/streams/WebRadioStreamBase.h"

// Now, local time, as a day count from 30 Dec 1899.
double WebRadioNow();

// One record as an element "WebRadioMetaInfo" appended to `parent`.
sonvera::xml::Node SaveMetaInfo(const CWebRadioMetaInfo& info, sonvera::xml::Document& document,
                                const sonvera::xml::Node& parent);
// Reads the attributes that are there; the others keep their value.
void LoadMetaInfo(CWebRadioMetaInfo& info, const sonvera::xml::Node& element);

// A sample position (44100 per second) as "hh:mm:ss,mmm", or localized as
// "hh:mm:ss", "mm:ss" or "00:ss"; negative ones with "- " in front.
std::wstring FormatSamplePosition(int64_t samples, bool localized);
// A list entry's text as a pattern: lower case, trimmed; one without "*"
// and "?" matches any text holding its words in order ("*a*b*").
std::wstring MakeWildcardPattern(const std::wstring& text);
// "*" any run, "?" one character, over the whole text.
bool WildcardMatch(const std::wstring& pattern, const std::wstring& text);
// The region files of a recording lie in a folder named like it:
// "<recording>\region<nnn><extension of the recording>".
std::wstring MakeRegionFileName(const std::wstring& recording, int number);
bool IsRegionFileName(const std::wstring& path);

class CWebRadioMetaInfoList {
 public:
  CWebRadioMetaInfoList() = default;
  CWebRadioMetaInfoList(const CWebRadioMetaInfoList& other) { CopyFrom(other); }
  CWebRadioMetaInfoList& operator=(const CWebRadioMetaInfoList& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }
  virtual ~CWebRadioMetaInfoList() = default;

  static constexpr const wchar_t* kElementName = L"WebRadioMetaInfoList";
  // The element the list is saved as and read back from.
  virtual const wchar_t* GetElementName() const { return kElementName; }

  void CopyFrom(const CWebRadioMetaInfoList& other);
  void RemoveAll();
  void Add(const CWebRadioMetaInfo& info);
  void Insert(size_t at, const CWebRadioMetaInfo& info);
  size_t GetCount() const;
  bool IsEmpty() const { return GetCount() == 0; }
  // A copy of the records, in order.
  std::vector<CWebRadioMetaInfo> GetEntries() const;
  // The list's lock, for callers that walk it in several steps.
  std::recursive_mutex& GetLock() const { return m_Lock; }

  // Mode 0 by sample position, 1 by byte position (equal keys keep their
  // order); other modes leave the order.
  void Sort(int mode);
  // An entry's title, artist or album pattern matches the record's.
  bool Matches(const CWebRadioMetaInfo& info) const;

  sonvera::xml::Node Save(sonvera::xml::Document& document, const sonvera::xml::Node& parent) const;
  bool Load(const sonvera::xml::Node& element);
  // The list as a whole XML document (UTF-8), and read back from one;
  // false when the text does not parse or holds no list element.
  std::string SaveXml() const;
  bool LoadXml(const std::string& xml);

 private:
  mutable std::recursive_mutex m_Lock;
  std::vector<CWebRadioMetaInfo> m_Entries;
};

// The recording options' two title lists: the titles never recorded and
// the wish list; they differ from the plain list only in their element.
class CWebRecordingBlackList : public CWebRadioMetaInfoList {
 public:
  using CWebRadioMetaInfoList::CWebRadioMetaInfoList;
  using CWebRadioMetaInfoList::operator=;
  const wchar_t* GetElementName() const override { return L"RecordingBlackList"; }
};

class CWebRecordingWhiteList : public CWebRadioMetaInfoList {
 public:
  using CWebRadioMetaInfoList::CWebRadioMetaInfoList;
  using CWebRadioMetaInfoList::operator=;
  const wchar_t* GetElementName() const override { return L"RecordingWhiteList"; }
};
