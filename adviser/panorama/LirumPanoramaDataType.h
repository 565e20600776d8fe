#pragma once
// The axes of the 3D collection view. An axis type maps one song to a
// number, as a rule between -1 and 1 (the use count reaches 2.5); the
// view places every song at X, Y, Z with a size and a colour from five
// chosen types. `CLirumPanoramaDataDefinition` holds an ordered list of
// types (the full list the user chooses from, or the six axes in use);
// `CLirumPanoramaDesignTemplate` is one of the ten presets that choose
// five axes, a palette entry and a renderer.
//
// The types are immutable after construction (the date reference, the
// current year and the alphabet weights are fixed then) and are read
// from any thread.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "database/ColumnIds.h"
#include "platform/win32/base/Types.h"

class CFTFVItem;
namespace ovdba {
class IOVDBDataSet;
}

// The library's column-id set: a query reads the columns set in it.
using CDBColumnIdSet = ovdba::TColumnIDSet;

// What the 3D view asks of the similarity technology: whether an analysis
// object is there at all, and the value of one similarity dimension for a
// song (-1 when it has none). The program installs its source over the
// music-analysis server; without one there is no analysis object.
class ILirumPanoramaSimilarity {
 public:
  virtual ~ILirumPanoramaSimilarity() = default;
  virtual bool HasSimilarityObject() = 0;
  virtual float GetAxisValue(int dimension, ULONG songLow, ULONG songHigh) = 0;
  // The dimensions offered as axes, in the table's order (enabled ones).
  virtual std::vector<int> GetAxisDimensions() { return {}; }
  // Name and labels of a dimension; false when the table has none.
  virtual bool GetAxisTexts(int /*dimension*/, std::wstring& /*name*/, std::wstring& /*low*/,
                            std::wstring& /*high*/) {
    return false;
  }
};

// The source the data set and the similarity axes use (never null: one
// without analysis object when none was installed; null restores that).
ILirumPanoramaSimilarity* GetLirumPanoramaSimilarity();
void SetLirumPanoramaSimilarity(ILirumPanoramaSimilarity* source);

// Where the date axes take their reference time from (FILETIME, 0 for
// none). The program installs QueryLibraryReferenceTime; without a source
// the axes reach back twenty years. Null removes the source.
using LirumPanoramaReferenceSource = std::uint64_t (*)();
void SetLirumPanoramaReferenceSource(LirumPanoramaReferenceSource source);
// The insert time of the library's oldest visible audio title, read on the
// calling thread's library connection; 0 when there is none or the read
// fails.
std::uint64_t QueryLibraryReferenceTime();

class ILirumPanoramaDataType {
 public:
  enum EKind { eKindSimilarity = 1, eKindDatabase = 2, eKindFixed = 3 };
  // The value of a sort the type does not have.
  static constexpr float kNoValue = -10.0f;

  virtual ~ILirumPanoramaDataType() = default;
  virtual std::wstring GetName() const = 0;
  virtual std::wstring GetMinLabel() const = 0;
  virtual std::wstring GetMaxLabel() const = 0;
  virtual bool IsOfferedForAxis(int /*axisSlot*/) const { return true; }
  // The song's position on this axis: the similarity value for kind 1,
  // the library field of the item for kind 2, the fixed value for kind 3.
  virtual float GetPosition(ILirumPanoramaSimilarity* similarity, ULONG songLow, ULONG songHigh,
                            CFTFVItem* item) const = 0;
  // The same for a library result row (kind 2 reads the row's field).
  virtual float GetPositionFromRow(ILirumPanoramaSimilarity* similarity, ULONG songLow, ULONG songHigh,
                                   ovdba::IOVDBDataSet* row) const = 0;
  // Adds the library columns the type reads from a row to a query's
  // column set; true.
  virtual bool AddColumns(CDBColumnIdSet& /*columns*/) const { return true; }
  virtual int GetKind() const = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual float ValueFromItem(CFTFVItem* /*item*/) const { return kNoValue; }
  virtual float ValueFromRow(ovdba::IOVDBDataSet* /*row*/) const { return kNoValue; }
  virtual float ValueFromSimilarity(ILirumPanoramaSimilarity* /*similarity*/, ULONG /*songLow*/,
                                    ULONG /*songHigh*/) const {
    return kNoValue;
  }
};

// Name, labels and kind; the count and the position dispatch.
class CLirumPanoramaDataTypeBase : public ILirumPanoramaDataType {
 public:
  CLirumPanoramaDataTypeBase(std::wstring name, std::wstring minLabel, std::wstring maxLabel, int kind);
  std::wstring GetName() const override { return m_strName; }
  std::wstring GetMinLabel() const override { return m_strMinLabel; }
  std::wstring GetMaxLabel() const override { return m_strMaxLabel; }
  float GetPosition(ILirumPanoramaSimilarity* similarity, ULONG songLow, ULONG songHigh,
                    CFTFVItem* item) const override;
  float GetPositionFromRow(ILirumPanoramaSimilarity* similarity, ULONG songLow, ULONG songHigh,
                           ovdba::IOVDBDataSet* row) const override;
  int GetKind() const override { return m_nKind; }
  ULONG AddRef() override { return ++m_nRefs; }
  ULONG Release() override;

 protected:
  std::wstring m_strName, m_strMinLabel, m_strMaxLabel;
  int m_nKind;

 private:
  std::atomic<ULONG> m_nRefs{1};
};

class CLirumPanoramaFixedData : public CLirumPanoramaDataTypeBase {
 public:
  CLirumPanoramaFixedData(std::wstring name, int id, float value);
  float GetPosition(ILirumPanoramaSimilarity*, ULONG, ULONG, CFTFVItem*) const override { return m_fValue; }
  float GetPositionFromRow(ILirumPanoramaSimilarity*, ULONG, ULONG, ovdba::IOVDBDataSet*) const override {
    return m_fValue;
  }
  int GetId() const { return m_nId; }

 private:
  int m_nId;
  float m_fValue;
};

// One dimension of the similarity technology.
class CKavrelVisData : public CLirumPanoramaDataTypeBase {
 public:
  CKavrelVisData(ILirumPanoramaSimilarity* similarity, int dimension);
  float ValueFromSimilarity(ILirumPanoramaSimilarity* similarity, ULONG songLow, ULONG songHigh) const override;
  int GetDimension() const { return m_nDimension; }

 private:
  int m_nDimension;
};

// The library-field types carry their database type id.
class CKavrelVisDatebase {
 public:
  enum EType {
    eRating = 0, eUseCount = 1, eYear = 2, eInsertDate = 3, eLastUseDate = 4, ePlaylen = 5, eAlbum = 6,
    eArtist = 7, eGenre = 8, eTitle = 9
  };
  explicit CKavrelVisDatebase(int type) : m_nDatabaseType(type) {}
  virtual ~CKavrelVisDatebase() = default;
  int GetDatabaseType() const { return m_nDatabaseType; }

 private:
  int m_nDatabaseType;
};

class CKavrelVisDBRating : public CLirumPanoramaDataTypeBase, public CKavrelVisDatebase {
 public:
  CKavrelVisDBRating();
  float ValueFromItem(CFTFVItem* item) const override;
  float ValueFromRow(ovdba::IOVDBDataSet* row) const override;
  bool AddColumns(CDBColumnIdSet& columns) const override;
};

class CKavrelVisDBUseCount : public CLirumPanoramaDataTypeBase, public CKavrelVisDatebase {
 public:
  CKavrelVisDBUseCount();
  float ValueFromItem(CFTFVItem* item) const override;
  float ValueFromRow(ovdba::IOVDBDataSet* row) const override;
  bool AddColumns(CDBColumnIdSet& columns) const override;
};

class CKavrelVisDBYear : public CLirumPanoramaDataTypeBase, public CKavrelVisDatebase {
 public:
  // `currentYear` 0: the local year of now.
  explicit CKavrelVisDBYear(int currentYear = 0);
  float ValueFromItem(CFTFVItem* item) const override;
  float ValueFromRow(ovdba::IOVDBDataSet* row) const override;
  bool AddColumns(CDBColumnIdSet& columns) const override;
  int GetCurrentYear() const { return m_nCurrentYear; }

 private:
  int m_nCurrentYear;
};

// Date added: (t - reference) / half range - 1, the reference lying at or
// before the oldest insert time (twenty years before now without one).
class CKavrelVisDBInsertDate : public CLirumPanoramaDataTypeBase, public CKavrelVisDatebase {
 public:
  // Times as FILETIME values; `now` 0: the current time; `reference` 0:
  // the library's reference time (the installed source), else the
  // twenty-year fallback.
  CKavrelVisDBInsertDate(std::uint64_t reference = 0, std::uint64_t now = 0);
  float ValueFromItem(CFTFVItem* item) const override;
  float ValueFromRow(ovdba::IOVDBDataSet* row) const override;
  bool AddColumns(CDBColumnIdSet& columns) const override;
  std::uint64_t GetReference() const { return m_nReference; }
  float GetHalfRange() const { return m_fHalfRange; }

 protected:
  CKavrelVisDBInsertDate(int type, UINT nameId, std::uint64_t reference, std::uint64_t now);
  float ValueOfTime(std::uint64_t time) const;

 private:
  std::uint64_t m_nReference = 0;
  float m_fHalfRange = 1.0f;
};

class CKavrelVisDBLastUseDate : public CKavrelVisDBInsertDate {
 public:
  CKavrelVisDBLastUseDate(std::uint64_t reference = 0, std::uint64_t now = 0);
  float ValueFromItem(CFTFVItem* item) const override;
  float ValueFromRow(ovdba::IOVDBDataSet* row) const override;
  bool AddColumns(CDBColumnIdSet& columns) const override;
};

class CKavrelVisDBDataPlaylen : public CLirumPanoramaDataTypeBase, public CKavrelVisDatebase {
 public:
  CKavrelVisDBDataPlaylen();
  float ValueFromItem(CFTFVItem* item) const override;
  float ValueFromRow(ovdba::IOVDBDataSet* row) const override;
  bool AddColumns(CDBColumnIdSet& columns) const override;
  // The value of a length in 100-ns units.
  float ValueOfLength(std::uint64_t length) const;

 private:
  std::uint64_t m_nMaxLength = 108000000000ull, m_nMinLength = 10000000ull;
  float m_fScale, m_fOffset;
};

// The first five letters of a text as a number: A..Z in base 27.
class CKavrelVisDBAlphabetBase : public CLirumPanoramaDataTypeBase, public CKavrelVisDatebase {
 public:
  CKavrelVisDBAlphabetBase(int type, UINT nameId, UINT minId, UINT maxId);
  float ValueOfText(const wchar_t* text) const;
  static std::wstring NormaliseKey(const wchar_t* text);

 protected:
  float ValueOfColumn(CFTFVItem* item, int column) const;

 private:
  int m_nLowest = 65, m_nHighest = 90, m_nBelow = 64, m_nAbove = 91, m_nBase = 27, m_nSignificant = 5;
  float m_fWeights[5];
  float m_fWeightSum = 0.0f;
};

class CKavrelVisDBAlphabetAlbum : public CKavrelVisDBAlphabetBase {
 public:
  CKavrelVisDBAlphabetAlbum();
  float ValueFromItem(CFTFVItem* item) const override;
};
class CKavrelVisDBAlphabetArtist : public CKavrelVisDBAlphabetBase {
 public:
  CKavrelVisDBAlphabetArtist();
  float ValueFromItem(CFTFVItem* item) const override;
};
class CKavrelVisDBAlphabetGenre : public CKavrelVisDBAlphabetBase {
 public:
  CKavrelVisDBAlphabetGenre();
  float ValueFromItem(CFTFVItem* item) const override;
};
class CKavrelVisDBAlphabetTitle : public CKavrelVisDBAlphabetBase {
 public:
  CKavrelVisDBAlphabetTitle();
  float ValueFromItem(CFTFVItem* item) const override;
};

// An ordered, counted list of axis types (each entry holds one reference).
class CLirumPanoramaDataDefinition {
 public:
  CLirumPanoramaDataDefinition() = default;
  ~CLirumPanoramaDataDefinition();
  CLirumPanoramaDataDefinition(const CLirumPanoramaDataDefinition&) = delete;
  CLirumPanoramaDataDefinition& operator=(const CLirumPanoramaDataDefinition&) = delete;
  ULONG AddRef() { return ++m_nRefs; }
  ULONG Release();

  // The full list: the "------------" entry, the similarity dimensions
  // (when asked and the technology has a table), then the ten library
  // fields. Returns 1.
  int BuildAxisTypes(bool includeSimilarityAxes);
  // Six fixed entries at 0 (ids 0..5). Returns 1.
  int BuildPlaceholders();
  // The last entry of that kind with that dimension, database type or fixed id; -1 when none.
  int FindIndex(int value, int kind) const;

  size_t GetCount() const { return m_types.size(); }
  ILirumPanoramaDataType* GetAt(size_t index) const { return index < m_types.size() ? m_types[index] : nullptr; }
  // Takes a reference on the type; replaces the entry at `index` (appends at the end).
  void SetAt(size_t index, ILirumPanoramaDataType* type);
  void Clear();

 private:
  void Append(ILirumPanoramaDataType* adopted);
  std::vector<ILirumPanoramaDataType*> m_types;
  std::atomic<ULONG> m_nRefs{1};
};

struct CLirumVisTemplateParameter {
  int m_nValue;
  int m_nKind;
};

// What a design preset answers: its (value, kind) pair per axis slot, its
// renderer, its palette entry and its name. The presets are values the
// host keeps in its list (not counted).
class ILirumPanoramaDesignTemplate {
 public:
  virtual ~ILirumPanoramaDesignTemplate() = default;
  // The pair of an axis slot 0-4; another number gives the first pair;
  // null when the template has no such pair.
  virtual const CLirumVisTemplateParameter* GetParameter(int axisSlot) const = 0;  // 1
  virtual int GetRenderer() const = 0;                                             // 2
  virtual int GetPaletteEntry() const = 0;                                         // 3
  virtual std::wstring GetName() const = 0;                                        // 4
};

class CLirumPanoramaDesignTemplate : public ILirumPanoramaDesignTemplate {
 public:
  enum { eRendererBlob = 0, eRendererGalaxy = 1 };
  CLirumPanoramaDesignTemplate(int paletteEntry, int renderer, std::wstring name,
                               std::vector<CLirumVisTemplateParameter> parameters);
  const CLirumVisTemplateParameter* GetParameter(int axisSlot) const override;
  int GetRenderer() const override { return m_nRenderer; }
  int GetPaletteEntry() const override { return m_nPaletteEntry; }
  std::wstring GetName() const override { return m_strName; }

  // The ten built-in presets in their order.
  static void BuildPresets(std::vector<CLirumPanoramaDesignTemplate>& presets);

 private:
  int m_nPaletteEntry;
  int m_nRenderer;
  std::wstring m_strName;
  std::vector<CLirumVisTemplateParameter> m_parameters;
};

// A text of the program's string table (the 3D view's own texts are
// registered on first use).
std::wstring LirumPanoramaString(UINT id);
