#pragma once
// The library's HTML listing: one page job (CDBPrintResult) walks a tree
// element's scanners and writes the groups as nested lists, optionally with
// a table of chosen columns per group, into a file of its own in the user's
// temporary folder. The job is counted; it is written on a worker thread
// and cancelled by its go-on flag.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "database/Condition.h"
#include "database/DataSet.h"
#include "database/OVDBABase.h"
#include "maintenance/LibraryTreeScanner.h"
#include "platform/win32/Windows.h"
#include "platform/win32/user/Messages.h"

// A wide text as UTF-8 with "&", "<", ">" and the double quote written as
// entities (in that order); apostrophes stay.
std::string CHtmlString(const std::wstring& text);

// The cell text of column kind `kind` (the list column kinds) for a row;
// empty for kinds the listing does not print and for values the row lacks.
std::wstring FormatColumnValue(int kind, ovdba::IOVDBDataSet* row);

// The grouping of an order choice of the listing (its string id: 64057
// folders, 64053 artist and album, 64052 album, 64055 year, 64054 genre,
// artist and album; any other id groups by folder), titled by that string.
std::shared_ptr<CDBTSDistinctElement> CreateExportElement(UINT orderId);
// The listed records of one media kind (media-type flags: 1 audio, 2 video,
// 4 pictures): visible records of plain folders on fixed, removable,
// optical and network volumes. Null when the engine refuses a part.
ovdba::TOVDBPtr<ovdba::IOVDBCondition> CreateExportSourceCondition(int mediatypeFlags);
// The same place and visibility around a search's own condition.
ovdba::TOVDBPtr<ovdba::IOVDBCondition> CreateExportSearchCondition(ovdba::IOVDBCondition* source);
// Loads the scanners' texts for unknown values and drive root folders.
void LoadExportTexts();

class CDBPrintResult {
 public:
  enum : UINT {
    WM_PAGE_READY = WM_USER + 100,  // sent: lParam the job
    WM_PAGE_PROGRESS = WM_USER + 101,  // posted: wParam 0 to 1000, lParam the job
  };
  static constexpr int kMaxColumns = 50;

  // Reserves the job's own file ("OVTMP<hex>.html" in the temporary folder,
  // created new, so a name another file or link holds is never reused).
  CDBPrintResult(HWND notify, std::shared_ptr<CDBTSElement> element, const std::wstring& source, const std::wstring& order);
  virtual ~CDBPrintResult();
  CDBPrintResult(const CDBPrintResult&) = delete;
  CDBPrintResult& operator=(const CDBPrintResult&) = delete;

  LONG AddRef() { return ++m_refs; }
  LONG Release() {
    const LONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

  // Writes the whole page; true when it was finished (not cancelled, not
  // failed). A page that was not finished is emptied again.
  bool WritePage();

  void Cancel() { m_bGoOn = false; }
  bool GoOn() const { return m_bGoOn; }
  bool IsFinished() const { return m_bFinished; }
  const std::wstring& GetFilePath() const { return m_path; }
  HWND GetWindow() const { return m_hWnd; }
  void SetShowFiles(bool show) { m_bShowFiles = show; }
  void AddColumn(int kind) {
    if (m_columns.size() < kMaxColumns) m_columns.push_back(kind);
  }
  void SetFontSize(int percent) { m_nFontSize = percent; }
  int GetTotal() const { return m_nTotal; }
  // The page's head as plain lines: its heading, the count of its files
  // and what it is restricted to and ordered by (set by WritePage).
  const std::wstring& GetSummary() const { return m_summary; }
  int GetDone() const { return m_nDone; }

 private:
  bool CreateTempFile();
  bool WriteLevel(IScanner* scanner);
  void WriteTableHead();
  void WriteFileRow(CDBFileResult& file);
  void Post(int progress);
  void Put(const std::string& text) { m_page += text; }
  void Put(const std::wstring& text) { m_page += CHtmlString(text); }
  void PutNumber(int number) { m_page += std::to_string(number); }
  void Flush();

  std::wstring m_path;
  std::atomic<bool> m_bGoOn{true};
  std::atomic<bool> m_bFinished{false};
  HWND m_hWnd;
  std::atomic<LONG> m_refs{0};
  std::shared_ptr<CDBTSElement> m_element;
  std::wstring m_source;
  std::wstring m_order;
  bool m_bShowFiles = false;
  std::vector<int> m_columns;
  int m_nFontSize = 100;
  int m_nTotal = 0;
  int m_nDone = 0;
  int m_nStep = 1;
  HANDLE m_hFile = INVALID_HANDLE_VALUE;
  std::string m_page;
  std::wstring m_summary;
  bool m_bWriteFailed = false;
};
