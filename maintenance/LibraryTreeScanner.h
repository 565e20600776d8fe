#pragma once
// The library read as a tree: the upper levels are the distinct values of up
// to four columns (genre, then artist, then album, ...), the leaves are the
// media files carrying the values of their path. An element says what to
// read (its condition and the columns wanted per file); its scanner walks
// one level, and each entry of a level gives the scanner of the level below.
// Levels are read one query at a time and only when the walk asks for them.
//
// Scanners and results are plain owned objects: whoever receives one deletes
// it. Results copy what they need and outlive their scanner.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "database/ColumnIds.h"
#include "database/Condition.h"
#include "database/DataSet.h"
#include "database/OVDBABase.h"
#include "database/Read.h"

class IScanner;

class IScannerResult {
 public:
  virtual ~IScannerResult() = default;
  // The scanner of the entries below, null for a file.
  virtual IScanner* CreateScanner() = 0;
  virtual std::wstring GetText() = 0;
};

class IScanner {
 public:
  virtual ~IScanner() = default;
  // Runs the level's query; the first entry or null.
  virtual IScannerResult* First() = 0;
  virtual IScannerResult* Next() = 0;
  // The scanner of the level above, null at the top.
  virtual IScanner* GetParentScanner() = 0;
};

class CDBTSElement {
 public:
  CDBTSElement(unsigned titleId, CDBTSElement* parent);
  virtual ~CDBTSElement();
  CDBTSElement(const CDBTSElement&) = delete;
  CDBTSElement& operator=(const CDBTSElement&) = delete;

  virtual const std::wstring& GetTitle() const { return m_title; }
  virtual CDBTSElement* GetParent() const { return m_pParent; }
  // The own condition joined by AND with the parent's; 0 and one reference
  // in *out, or the engine's error (0x80000000 without any condition).
  virtual HRESULT GetCondition(ovdba::IOVDBCondition** out);
  // The scanner of the top level, null when none can be made.
  virtual IScanner* CreateScanner() = 0;

  // One reference is taken; null clears it.
  void SetCondition(ovdba::IOVDBCondition* condition) { m_condition = condition; }
  // The columns read for each file; only the top element's set counts.
  void SetColumns(const ovdba::TOVDBColumnsOfInterest& columns) { m_columns = columns; }
  void AddColumn(int column);
  const ovdba::TOVDBColumnsOfInterest& GetColumns() const;

  // The texts every scanner shows for a missing value ("Unbekannt") and for
  // a drive's root folder ("Laufwerksordner auf %s (%s)"); empty until the
  // export dialog loads them.
  static std::wstring& UnknownText();
  static std::wstring& DriveFolderText();

 private:
  std::wstring m_title;
  CDBTSElement* m_pParent;
  ovdba::TOVDBPtr<ovdba::IOVDBCondition> m_condition;
  ovdba::TOVDBColumnsOfInterest m_columns;
};

// An element that only holds child elements, in order (for nesting
// layouts): its scanner gives one entry per child, titled by the child,
// whose scanner is the child's.
class CDBTSAbstractElement : public CDBTSElement {
 public:
  CDBTSAbstractElement(unsigned titleId, CDBTSElement* parent) : CDBTSElement(titleId, parent) {}
  IScanner* CreateScanner() override;
  // A child appends itself when it is made with this element as its parent.
  void AddChild(CDBTSElement* child) { m_children.push_back(child); }
  const std::vector<CDBTSElement*>& GetChildren() const { return m_children; }

 private:
  std::vector<CDBTSElement*> m_children;  // not owned
};

// An element whose levels are the distinct values of up to four columns
// (codes of the library columns: 38 artist, 39 genre, 40 album, 17 year,
// 2 folder, 59 to 62 the instrument and style ids, 63 tempo); -1 ends the
// list, and the level after the last code holds the files.
class CDBTSDistinctElement : public CDBTSElement {
 public:
  CDBTSDistinctElement(unsigned titleId, CDBTSElement* parent, int level0, int level1 = -1, int level2 = -1,
                       int level3 = -1);
  // -1 for a level outside 0 to 3 or without a code.
  int GetLevelColumn(int level) const;
  IScanner* CreateScanner() override;

 private:
  int m_levels[4];
};

// The fixed values of the levels above one scanner.
struct CDBTSPath {
  int values[4] = {0, 0, 0, 0};
  bool known[4] = {false, false, false, false};
};

class CDBDistinctScanner : public IScanner {
 public:
  CDBDistinctScanner(CDBTSDistinctElement* element, int level, const CDBTSPath& path);
  ~CDBDistinctScanner() override = default;
  IScannerResult* First() override;
  IScannerResult* Next() override;
  IScanner* GetParentScanner() override;

  int GetLevel() const { return m_nLevel; }
  // The name as handed out the first time, then with " (2)", " (3)" ...
  std::wstring MakeUniqueName(const std::wstring& name);

 private:
  CDBTSDistinctElement* m_pElement;
  int m_nLevel;
  CDBTSPath m_path;
  ovdba::TOVDBPtr<ovdba::IOVDBRead> m_read;
  std::map<std::wstring, int> m_names;
};

class CDBDistinctResult : public IScannerResult {
 public:
  CDBDistinctResult(CDBDistinctScanner& scanner, CDBTSDistinctElement* element, const CDBTSPath& path,
                    int level, ovdba::IOVDBDataSet* record);
  IScanner* CreateScanner() override;
  std::wstring GetText() override { return m_text; }
  const CDBTSPath& GetPath() const { return m_path; }

 private:
  CDBTSDistinctElement* m_pElement;
  CDBTSPath m_path;
  int m_nLevel;
  std::wstring m_text;
};

// What the page writer asks of a file entry.
class IFileResultBase {
 public:
  virtual ~IFileResultBase() = default;
  // C_Filesize; false when the row has none.
  virtual bool GetFileSize(LONGLONG& size) = 0;
  // The full path from the row; false (not available) when the library
  // cannot build it (its volume is not there).
  virtual bool GetPath(std::wstring& path) = 0;
  virtual LONGLONG GetLastWriteTime() const = 0;
  virtual bool IsOnCD() const = 0;
  virtual bool IsLocal() const = 0;
  virtual bool IsNetwork() const = 0;
  virtual bool IsRemovable() const = 0;
};

class CDBFileResult : public IScannerResult, public IFileResultBase {
 public:
  explicit CDBFileResult(ovdba::IOVDBDataSet* record);
  IScanner* CreateScanner() override { return nullptr; }
  std::wstring GetText() override { return m_name; }
  // The library row; no reference is added.
  ovdba::IOVDBDataSet* GetRecord() const { return m_record.Get(); }
  DWORD GetLocation() const { return m_nLocation; }
  const std::wstring& GetVolumeName() const { return m_volumeName; }
  // The share's root of a file on a network volume; false for others.
  bool GetNetworkDrive(std::wstring& drive) const;
  // Whether the file's path can be built (asked once, then remembered).
  bool IsAvailable();

  bool GetFileSize(LONGLONG& size) override;
  bool GetPath(std::wstring& path) override;
  LONGLONG GetLastWriteTime() const override { return m_nLastWrite; }
  bool IsOnCD() const override { return m_nLocation == 3; }
  bool IsLocal() const override { return m_nLocation == 1; }
  bool IsNetwork() const override { return m_nLocation == 4; }
  bool IsRemovable() const override { return m_nLocation == 2; }

 private:
  enum class PathState { kNotAsked, kAvailable, kNotAvailable };
  std::wstring m_name;
  ovdba::TOVDBPtr<ovdba::IOVDBDataSet> m_record;
  DWORD m_nLocation = 0;
  LONGLONG m_nLastWrite = 0;
  std::wstring m_volumeName;
  std::wstring m_networkDrive;
  PathState m_pathState = PathState::kNotAsked;
};

// A file entry that also keeps its element and the values of the levels
// it was found below.
class CDBFileResultDistinct : public CDBFileResult {
 public:
  CDBFileResultDistinct(CDBTSDistinctElement* element, const CDBTSPath& path, ovdba::IOVDBDataSet* record)
      : CDBFileResult(record), m_pElement(element), m_path(path) {}
  CDBTSDistinctElement* GetElement() const { return m_pElement; }
  const CDBTSPath& GetPath() const { return m_path; }
  using CDBFileResult::GetPath;

 private:
  CDBTSDistinctElement* m_pElement;
  CDBTSPath m_path;
};

// An abstract element's child as an entry of its scanner.
class CDBTSElementResult : public IScannerResult {
 public:
  explicit CDBTSElementResult(CDBTSElement* element) : m_pElement(element) {}
  IScanner* CreateScanner() override { return m_pElement->CreateScanner(); }
  std::wstring GetText() override { return m_pElement->GetTitle(); }
  CDBTSElement* GetElement() const { return m_pElement; }

 private:
  CDBTSElement* m_pElement;
};

// The children of an abstract element, one entry each.
class CDBAbstractScanner : public IScanner {
 public:
  explicit CDBAbstractScanner(CDBTSAbstractElement* element) : m_pElement(element) {}
  IScannerResult* First() override;
  IScannerResult* Next() override;
  // Over the element's own parent when that is abstract, else null.
  IScanner* GetParentScanner() override;

 private:
  CDBTSAbstractElement* m_pElement;
  size_t m_next = 0;
};
