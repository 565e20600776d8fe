/*
 * Runs CXmlLogger against an in-memory node tree, so saving and loading are checked without an XML
 * parser. Save adds a Logger element below the node it gets, with one LogItem child per item that
 * carries Value and TimeStamp attributes. Load takes that Logger element itself, not its parent,
 * and replaces the items in the list. Time stamps are OLE dates: whole days before the point, the
 * time of day behind it.
 */
#include "foundation/XmlLogger.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A small DOM tree standing in for the XML document layer.
struct Node : IXmlLogNode {
  // 1 is the DOM type of an element, so appended nodes are elements until a test changes this.
  int type = 1;
  std::wstring name;
  std::map<std::wstring, std::wstring> attributes;
  // Owning pointers keep a child at its address when the vector grows, so pointers returned by
  // AppendElement stay usable.
  std::vector<std::unique_ptr<Node>> children;
  int GetNodeType() const override { return type; }
  IXmlLogNode* AppendElement(const wchar_t* n) override {
    children.push_back(std::make_unique<Node>());
    children.back()->name = n;
    return children.back().get();
  }
  void SetAttribute(const wchar_t* n, const std::wstring& v) override { attributes[n] = v; }
  // Leaves v untouched when the attribute is missing.
  bool GetAttribute(const wchar_t* n, std::wstring& v) const override {
    auto it = attributes.find(n);
    if (it == attributes.end()) return false;
    v = it->second;
    return true;
  }
  // Matches by name alone and ignores the node type, so skipping a non-element called LogItem is
  // left to Load.
  std::vector<IXmlLogNode*> SelectChildren(const wchar_t* n) override {
    std::vector<IXmlLogNode*> out;
    for (auto& c : children)
      if (c->name == n) out.push_back(c.get());
    return out;
  }
};

TEST(CXmlLogger, SavesItemsInListOrderAsLogItems) {
  CXmlLogger logger;
  logger.AddTail(L"second");
  logger.AddHead(L"first");
  auto* item = new CXmlLogItem(L"third");
  item->SetTimeStamp(42193.584479);
  logger.AddTail(item);
  Node root;
  IXmlLogNode* saved = logger.Save(&root);
  ASSERT_EQ(root.children.size(), 1u);
  EXPECT_EQ(saved, root.children[0].get());
  const Node& element = *root.children[0];
  EXPECT_EQ(element.name, L"Logger");
  ASSERT_EQ(element.children.size(), 3u);
  EXPECT_EQ(element.children[0]->attributes.at(L"Value"), L"first");
  EXPECT_EQ(element.children[1]->attributes.at(L"Value"), L"second");
  EXPECT_EQ(element.children[2]->name, L"LogItem");
  // The stamp is written with its six decimals; the fraction .584479 of a day is about 14:01:39.
  EXPECT_EQ(element.children[2]->attributes.at(L"TimeStamp"), L"42193.584479");
  // New items carry today's OLE date.
  double today = CXmlLogItem::Now();
  EXPECT_GT(today, 46000.0);  // after 2025
  double stamp = std::stod(element.children[0]->attributes.at(L"TimeStamp"));
  // 0.01 day is 14.4 minutes, ample room for the time between adding the item and this check.
  EXPECT_NEAR(stamp, today, 0.01);
}

TEST(CXmlLogger, LoadReplacesTheItemsAndSkipsOtherNodes) {
  Node logger;
  logger.name = L"Logger";
  IXmlLogNode* a = logger.AppendElement(L"LogItem");
  a->SetAttribute(L"Value", L"kept");
  a->SetAttribute(L"TimeStamp", L"42193.5");
  logger.AppendElement(L"Other")->SetAttribute(L"Value", L"skipped: other name");
  auto* comment = static_cast<Node*>(logger.AppendElement(L"LogItem"));
  comment->type = 8;  // not an element
  logger.AppendElement(L"LogItem");  // no attributes: the defaults of a new item
  CXmlLogger target;
  target.AddTail(L"old entry");
  ASSERT_TRUE(target.Load(&logger));
  ASSERT_TRUE(target.Lock(1000));
  // Left are "kept" and the node without attributes; the old entry, the other name and the type 8
  // node are gone.
  ASSERT_EQ(target.GetItems().size(), 2u);
  EXPECT_EQ(target.GetItems().front()->GetText(), L"kept");
  EXPECT_DOUBLE_EQ(target.GetItems().front()->GetTimeStamp(), 42193.5);
  EXPECT_EQ(target.GetItems().back()->GetText(), L"");
  EXPECT_NEAR(target.GetItems().back()->GetTimeStamp(), CXmlLogItem::Now(), 0.01);
  target.Unlock();
}

TEST(CXmlLogger, EmptyLoggerSavesAnEmptyElementAndLoadsBackEmpty) {
  CXmlLogger logger;
  Node root;
  IXmlLogNode* saved = logger.Save(&root);
  ASSERT_NE(saved, nullptr);
  // With no items the Logger element is still created, and loading it must clear the list instead
  // of leaving "x" in place.
  EXPECT_TRUE(root.children[0]->children.empty());
  CXmlLogger loaded;
  loaded.AddTail(L"x");
  loaded.Load(saved);
  EXPECT_TRUE(loaded.GetItems().empty());
}

}  // namespace
