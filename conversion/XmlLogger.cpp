/*
 * Turns a job's log into XML and back: the logger adds one element to the given parent and lets
 * each entry write itself beneath it.
 */
#include "conversion/XmlLogger.h"

CSerializer::Node CXmlLogItem::Write(Document& doc, const Node& parent) {
  Node element = CreateElement(doc, &parent);
  SetAttribute(element, L"Value", Value);
  SetAttributeDouble(element, L"TimeStamp", static_cast<double>(TimeStamp.m_dt));
  return element;
}

bool CXmlLogItem::Read(const Node& element) {
  GetAttribute(element, L"Value", Value);
  double stamp = 0;
  // Without this attribute the item keeps the time stamp it had, and the read still succeeds.
  if (GetAttributeDouble(element, L"TimeStamp", stamp)) TimeStamp = stamp;
  return true;
}

void CXmlLogger::AddEntry(const CString& text) {
  CSingleLock hold(&m_lock, TRUE);
  m_items.emplace_back(text, COleDateTime::GetCurrentTime());
}

std::vector<CXmlLogItem> CXmlLogger::GetEntries() {
  CSingleLock hold(&m_lock, TRUE);
  // The copy is made before the lock is released, so the caller can walk it while other threads
  // add entries.
  return m_items;
}

void CXmlLogger::Clear() {
  CSingleLock hold(&m_lock, TRUE);
  m_items.clear();
}

CSerializer::Node CXmlLogger::Write(Document& doc, const Node& parent) {
  CSingleLock hold(&m_lock, TRUE);
  Node element = CreateElement(doc, &parent);
  for (CXmlLogItem& item : m_items) item.Write(doc, element);
  return element;
}

bool CXmlLogger::Read(const Node& element) {
  // Filled before the lock is taken, so AddEntry waits only for the move, not for the parsing.
  std::vector<CXmlLogItem> items;
  ForEachChildElement(element, [&items](const Node& child) {
    if (child.GetNodeName() != L"LogItem") return;
    CXmlLogItem item;
    if (item.Read(child)) items.push_back(item);
  });
  CSingleLock hold(&m_lock, TRUE);
  m_items = std::move(items);
  return true;
}
