#pragma once
// Artist names of the library that are written differently but name the
// same artist ('The Harbour Lights' and 'Harbour Lights, The', 'T.N.S.' and
// 'T N S'): the items, their collections in name order, the similarity of
// two names and the groups of similar names, and the write of one chosen
// spelling into every file of a group (ArtistCollection.cpp, over the
// library and the tag writer).
//
// Threads: the GUI thread only; the reference counts are interlocked all
// the same, as items are shared between collections.

#include <atomic>
#include <list>
#include <stdexcept>
#include <string>

#include "platform/win32/base/Types.h"

class CWriteContentInfo;

// A missing name where one is needed (the engine's E_FAIL).
class CID3ItemFailure : public std::runtime_error {
 public:
  CID3ItemFailure() : std::runtime_error("E_FAIL") {}
};

// ---- the text operations ------------------------------------------------------
// (PrepareArtistName, ReplaceRomanNumerals, ReplaceGermanDigraphs and
// NormaliseArtistKey are the library's key helpers, maintenance/ArtistNameKey.h.)

// The words of a name: prepared, umlauts and "ß" plain on a German system,
// every character that is no letter, digit or blank a blank. Changes `text`.
void NormaliseArtistWords(std::wstring& text, bool romanNumerals);
// Whether X and Y share a part of at least `threshold` per cent of both
// (Y inside X: of X's length).
bool HasCommonPart(const std::wstring& x, const std::wstring& y, int threshold);
// Whether the words of the two names match (see the algorithm in the .cpp).
// Not symmetric: the last word of name 1 is left out when it is a single
// character.
bool HaveSimilarWords(const std::wstring& name1, const std::wstring& name2, bool romanNumerals, int threshold);
// The plain text comparison other parts of the program use: 0 either text
// inside the other, 1 B inside A, 3 a common part either way, 4 a common
// part of A and B, 2 and every other mode equal.
bool CompareArtistTexts(const std::wstring& a, const std::wstring& b, int mode);

// ---- items ------------------------------------------------------------------

class CID3Item {
 public:
  virtual ~CID3Item() = default;
  virtual bool IsSimilar(const CID3Item& other) const = 0;
  // -1, 0 or 1; throws CID3ItemFailure when the other has no name.
  virtual int Compare(const CID3Item& other) const = 0;
  virtual const std::wstring& GetName() const = 0;
  virtual bool SetName(const wchar_t* text) = 0;
  // Writes `newName` into every file the item stands for (null: failure).
  virtual bool WriteName(const wchar_t* newName, CWriteContentInfo& writer) = 0;
  LONG AddRef() { return ++m_nRef; }
  LONG Release() {
    const LONG left = --m_nRef;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<LONG> m_nRef{0};
};

// One distinct artist name of the library and its comparison key.
class CID3ArtistItem : public CID3Item {
 public:
  bool IsSimilar(const CID3Item& other) const override;
  int Compare(const CID3Item& other) const override;
  const std::wstring& GetName() const override { return m_sName; }
  bool SetName(const wchar_t* text) override;
  // Every library audio file whose artist is exactly this name gets
  // `newName` through the tag writer (file and library row). True once the
  // library's conditions were built, also when no file was found; a name
  // equal to the stored one writes nothing.
  bool WriteName(const wchar_t* newName, CWriteContentInfo& writer) override;
  const std::wstring& GetKey() const { return m_sKey; }

 private:
  std::wstring m_sName, m_sKey;
};

// A counted pointer to an item, as the collections keep them.
class CContainer4ID3Item {
 public:
  explicit CContainer4ID3Item(CID3Item* item) : m_pItem(item) {
    if (m_pItem) m_pItem->AddRef();
  }
  CContainer4ID3Item(const CContainer4ID3Item& other) : CContainer4ID3Item(other.m_pItem) {}
  CContainer4ID3Item& operator=(const CContainer4ID3Item&) = delete;
  ~CContainer4ID3Item() {
    if (m_pItem) m_pItem->Release();
  }
  CID3Item* Get() const { return m_pItem; }

 private:
  CID3Item* m_pItem;
};

// Items in ascending order of Compare; counted.
class CID3BaseCollection {
 public:
  CID3BaseCollection() = default;
  virtual ~CID3BaseCollection() = default;
  CID3BaseCollection(const CID3BaseCollection&) = delete;
  CID3BaseCollection& operator=(const CID3BaseCollection&) = delete;

  // None: the first item. An item in the collection: the one after it;
  // one that is not: the first greater one. Null at the end.
  virtual CID3Item* GetNext(const CID3Item* item) const;
  // The mirror image of GetNext from the back.
  virtual CID3Item* GetPrev(const CID3Item* item) const;
  LONG AddRef() { return ++m_nRef; }
  LONG Release() {
    const LONG left = --m_nRef;
    if (left == 0) delete this;
    return left;
  }
  // Before the first item that compares greater or equal.
  virtual bool Add(CID3Item* item);
  // Called after ReplaceGroup wrote a group; nothing here.
  virtual void OnGroupReplaced(CID3BaseCollection& group, const wchar_t* newName) {
    (void)group;
    (void)newName;
  }

  // The first item that compares equal goes; false when there is none
  // (true for a null item).
  bool Remove(const CID3Item* item);
  void RemoveAll() { m_Items.clear(); }
  CID3Item* FindByName(const wchar_t* text) const;
  // The group of every item similar to `item`, in name order with the item
  // itself first.
  bool CollectSimilar(const CID3Item* item, CID3BaseCollection& group) const;
  // The new name into every member's files, one writer for the group; each
  // written member leaves this collection. False at the first failed member.
  bool ReplaceGroup(CID3BaseCollection& group, const wchar_t* newName);
  size_t GetCount() const { return m_Items.size(); }
  // The items in order.
  const std::list<CContainer4ID3Item>& Items() const { return m_Items; }

 private:
  std::atomic<LONG> m_nRef{0};
  std::list<CContainer4ID3Item> m_Items;
};

// Every distinct artist text of the library's visible audio files.
class CID3ArtistCollection : public CID3BaseCollection {
 public:
  // Loads the names (under the wait cursor).
  CID3ArtistCollection();
  bool IsLoaded() const { return m_bLoaded; }

 private:
  bool m_bLoaded = false;
};
