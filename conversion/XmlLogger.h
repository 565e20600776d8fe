#pragma once
// CXmlLogger: a job's log as one serialisable element "Logger" with a
// "LogItem" child per entry ("Value" text, "TimeStamp" as days "%f").
// Reading replaces every entry. Guarded by its own lock.

#include <vector>

#include "appgui/Serializer.h"
#include "platform/mfc/OleDateTime.h"
#include "platform/mfc/Sync.h"

class CXmlLogItem : public CSerializer {
 public:
  CXmlLogItem() = default;
  CXmlLogItem(const CString& value, const COleDateTime& timeStamp) : Value(value), TimeStamp(timeStamp) {}
  Node Write(Document& doc, const Node& parent) override;
  bool Read(const Node& element) override;
  CString GetElementName() const override { return L"LogItem"; }

  CString Value;
  COleDateTime TimeStamp;
};

class CXmlLogger : public CSerializer {
 public:
  CXmlLogger() = default;
  CXmlLogger(const CXmlLogger&) = delete;
  CXmlLogger& operator=(const CXmlLogger&) = delete;

  // An entry with the text and the current local time.
  void AddEntry(const CString& text);
  std::vector<CXmlLogItem> GetEntries();
  void Clear();

  Node Write(Document& doc, const Node& parent) override;
  bool Read(const Node& element) override;
  CString GetElementName() const override { return L"Logger"; }

 private:
  CCriticalSection m_lock;
  std::vector<CXmlLogItem> m_items;
};
