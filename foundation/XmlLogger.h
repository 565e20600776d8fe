#pragma once
// The XML logger: a list of time-stamped text entries that an object
// stored as XML (a background job) keeps and saves with itself, as
//   <Logger><LogItem Value="text" TimeStamp="42193.584479"/>...</Logger>
// The time stamp is an OLE date (days since 30 December 1899, the fraction
// the time of day), local time.
//
// Saving and loading go through IXmlLogNode, the serializer's view of a
// DOM node; the XML document layer implements it for its documents.

#include <list>
#include <string>
#include <vector>

#include "platform/win32/base/Types.h"

class IXmlLogNode {
 public:
  virtual ~IXmlLogNode() = default;
  // 1 for an element (the DOM's node type).
  virtual int GetNodeType() const = 0;
  // Creates an element through the node's document and appends it; the
  // document owns it.
  virtual IXmlLogNode* AppendElement(const wchar_t* name) = 0;
  virtual void SetAttribute(const wchar_t* name, const std::wstring& value) = 0;
  // False when the attribute is missing.
  virtual bool GetAttribute(const wchar_t* name, std::wstring& value) const = 0;
  // The child nodes with that name, in document order.
  virtual std::vector<IXmlLogNode*> SelectChildren(const wchar_t* name) = 0;
};

class CXmlLogItem {
 public:
  // Stamped with the current local time.
  explicit CXmlLogItem(const wchar_t* text = L"");
  virtual ~CXmlLogItem() = default;
  virtual IXmlLogNode* Save(IXmlLogNode* parent) const;
  virtual bool Load(IXmlLogNode* element);
  virtual const wchar_t* GetElementName() const { return L"LogItem"; }

  const std::wstring& GetText() const { return m_text; }
  double GetTimeStamp() const { return m_timeStamp; }
  void SetTimeStamp(double oleDate) { m_timeStamp = oleDate; }

  // The OLE date of the current local time.
  static double Now();

 private:
  std::wstring m_text;
  double m_timeStamp;
  LONG m_status;  // of the time stamp: 0 valid
};

class CXmlLogger {
 public:
  CXmlLogger();
  virtual ~CXmlLogger();
  CXmlLogger(const CXmlLogger&) = delete;
  CXmlLogger& operator=(const CXmlLogger&) = delete;

  virtual IXmlLogNode* Save(IXmlLogNode* parent);
  virtual bool Load(IXmlLogNode* element);
  virtual const wchar_t* GetElementName() const { return L"Logger"; }
  virtual void AddHead(const wchar_t* text);
  virtual void AddHead(CXmlLogItem* item);  // takes ownership
  virtual void AddTail(const wchar_t* text);
  virtual void AddTail(CXmlLogItem* item);  // takes ownership

  void RemoveAll();
  // Takes the logger's (recursive) mutex; -1 waits without limit. A reader
  // that walks the items itself holds it meanwhile.
  bool Lock(DWORD timeoutMs);
  void Unlock();
  // The items, for a reader holding the lock.
  const std::list<CXmlLogItem*>& GetItems() const { return m_items; }

 private:
  std::list<CXmlLogItem*> m_items;
  HANDLE m_mutex;
};
