#pragma once
// COvStringList: a compact list of wide strings. All texts lie one after
// another in a single buffer laid out as a double-zero-terminated
// multi-string; a table of entries sorted by a 32-bit hash of each text
// makes look-ups a binary search. Two optional order arrays give each entry
// its position in alphabetical order and in insertion (buffer) order.
// COvStringMap stores key, zero, value, zero per entry in the same buffer.
//
// Positions handed out and taken by Find/GetAt/RemoveAt follow indexMode:
// 0 insertion order (case-sensitive lists), 1 alphabetical order
// (case-insensitive lists), 2 hash order (once the order arrays were
// switched off, for good).

#include <cstdint>
#include <vector>

class COvStringList {
 public:
  struct Entry {
    uint32_t hash;
    int keyLength;
    int valueLength;
    uint8_t nextSameHash;  // bit 0: the next entry has the same hash
    uint8_t prevSameHash;  // bit 0: the previous entry has the same hash
    int offset;            // of the key in the store, in characters
  };

  explicit COvStringList(bool caseInsensitive);
  virtual ~COvStringList();
  COvStringList(const COvStringList&) = delete;
  COvStringList& operator=(const COvStringList&) = delete;

  virtual int GetEntryChars(int entryIndex) const;
  virtual void Clear();
  virtual const wchar_t* GetValueOf(const wchar_t* keyInStore, int keyLength, int& valueLength) const;
  virtual bool RemoveAt(int position);
  virtual bool Add(const wchar_t* text, int length = -1);
  virtual bool InsertBefore(const wchar_t* text, int length, const wchar_t* existing, int existingLength = -1);
  virtual bool Remove(const wchar_t* text, int length = -1);
  virtual bool LoadFromBuffer();
  virtual void RemoveAll() { Clear(); }

  int Find(const wchar_t* text, int length = -1);
  const wchar_t* GetAt(int position, const wchar_t** value = nullptr) const;
  int GetKeyLengthAt(int position) const;
  int FindInOther(COvStringList& other, int otherPosition);
  int GetCount() const { return count; }
  void SetNoOrderIndex(bool off);
  wchar_t* GetLoadBuffer(int characters);
  int FindHash(uint32_t hash, const wchar_t* text, int length) const;
  uint32_t HashKey() const { return HashText(foldedKey, keyLength); }
  static uint32_t HashText(const wchar_t* text, int length);
  bool PrepareKey(const wchar_t* text, int length = -1);

  // The multi-string itself (storeUsed characters, the final extra zero
  // included), and its size.
  const wchar_t* GetStore() const { return store.empty() ? nullptr : store.data(); }
  int GetStoreUsed() const { return storeUsed; }
  int GetIndexMode() const { return indexMode; }

 protected:
  int EntryAt(int position) const;
  int PositionOf(int entryIndex) const;
  void GrowStore(int needed);
  bool AddEntry(int offset, int keyLength, int valueLength);
  bool AppendText(const wchar_t* key, int keyLength, const wchar_t* value, int valueLength);
  void RemoveEntry(int entryIndex);
  void RebuildIndex();
  void RebuildOrders();
  int Compare(const wchar_t* a, const wchar_t* b) const;

  int growth = 10;
  std::vector<wchar_t> store;
  int storeUsed = 0;
  int count = 0;
  std::vector<Entry> entries;
  std::vector<int> alphaOrder;
  std::vector<int> insertionOrder;
  bool caseInsensitive;
  std::vector<wchar_t> work;
  const wchar_t* key = nullptr;
  const wchar_t* foldedKey = nullptr;
  int keyLength = 0;
  std::vector<wchar_t> pending;
  bool noOrderIndex = false;
  int indexMode;
  bool isMap = false;
};

class COvStringMap : public COvStringList {
 public:
  explicit COvStringMap(bool caseInsensitive);
  COvStringMap& operator=(const COvStringMap& other);

  int GetEntryChars(int entryIndex) const override;
  const wchar_t* GetValueOf(const wchar_t* keyInStore, int keyLength, int& valueLength) const override;
  bool Add(const wchar_t* text, int length = -1) override;
  bool InsertBefore(const wchar_t* text, int length, const wchar_t* existing, int existingLength = -1) override;

  const wchar_t* Lookup(const wchar_t* key, int length = -1);
  bool AddWithValue(const wchar_t* key, int keyLength, const wchar_t* value, int valueLength = -1);
  bool SetAt(int entryIndex, const wchar_t* value, int valueLength);
  bool SplitPendingAt(wchar_t separator);

 protected:
  int valueLength = 0;
  const wchar_t* pendingValue = nullptr;
};
