#include "maintenance/HtmlExport.h"

#include <cstdio>
#include <iterator>
#include <mutex>
#include <random>

#include "appgui/ListColumnTable.h"
#include "config/TextFormat.h"
#include "database/ColumnIds.h"
#include "database/Condition.h"
#include "database/Read.h"
#include "maintenance/DatabaseHandler.h"
#include "media/FileInfo.h"
#include "platform/mfc/String.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/resources/StringTable.h"

using ovdba::IOVDBCondition;
using ovdba::IOVDBDataSet;
using ovdba::IOVDBRead;
using ovdba::TOVDBPtr;
using OvOSAL::OvString;

namespace {

constexpr UINT kStrFileCount = 62519;
constexpr UINT kStrLibrary = 59453;
constexpr UINT kStrCreated = 59664;
constexpr UINT kStrRestriction = 64051;
constexpr UINT kStrFileName = 62410;

const sonvera::win32::StringResource kStrings[] = {
    {kStrFileCount, L" %i Dateien"},
    {kStrLibrary, L"Datenbank"},
    {kStrCreated, L"Erstellungsdatum"},
    {kStrRestriction, L"Beschr\u00e4nkt auf: %s    Geordnet: %s"},
    {kStrFileName, L"Dateiname"},
    {64057, L"nach Ordnernamen"},
    {64053, L"nach K\u00fcnstler und Album"},
    {64052, L"nach Album"},
    {64055, L"nach Erscheinungsjahr"},
    {64054, L"nach Genre, K\u00fcnstler und Album"},
    {64056, L"nach Kategorien"},
    {3013, L"Unbekannt"},
    {62952, L"Laufwerksordner auf %s (%s)"},
};

void RegisterStrings() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    CString probe;
    CListColumnTable::Instance().GetHeaderText(probe, 0);  // registers the header texts
  });
}

std::wstring Load(UINT id) {
  CString text;
  if (!text.LoadString(id)) return std::wstring();
  return std::wstring(static_cast<const wchar_t*>(text));
}

std::wstring Text(const CString& text) { return std::wstring(static_cast<const wchar_t*>(text)); }
std::wstring Text(const OvString& text) { return std::wstring(static_cast<const wchar_t*>(text)); }

// Formats in the program's own way: "%s" takes a wide text.
template <class... Args>
std::wstring Format(const wchar_t* format, Args... args) {
  OvString out;
  out.Format(format, args...);
  return Text(out);
}

std::wstring LocalFileTime(LONGLONG value) {
  FILETIME utc{static_cast<DWORD>(value & 0xFFFFFFFF), static_cast<DWORD>(static_cast<ULONGLONG>(value) >> 32)};
  FILETIME local{};
  if (!::FileTimeToLocalFileTime(&utc, &local)) return std::wstring();
  OvString out;
  if (!CFileInfo::FormatFileTime(local, out, 3)) return std::wstring();
  return Text(out);
}

std::wstring Today() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  wchar_t buffer[256];
  if (::GetDateFormatW(LOCALE_USER_DEFAULT, DATE_LONGDATE, &now, nullptr, buffer, 256) > 0) return buffer;
  return Format(L"%04i_%02i-%02i", now.wYear, now.wMonth, now.wDay);
}

}  // namespace

std::string CHtmlString(const std::wstring& text) {
  std::wstring escaped;
  escaped.reserve(text.size());
  for (wchar_t c : text) {
    switch (c) {
      case L'&': escaped += L"&amp;"; break;
      case L'<': escaped += L"&lt;"; break;
      case L'>': escaped += L"&gt;"; break;
      case L'"': escaped += L"&quot;"; break;
      default: escaped += c; break;
    }
  }
  return sonvera::win32::WideToUtf8(escaped);
}

std::wstring FormatColumnValue(int kind, IOVDBDataSet* row) {
  if (row == nullptr) return std::wstring();
  CString s;
  switch (kind) {
    case eColArtist:
      return row->GetArtist(s) == 0 ? Text(s) : std::wstring();
    case eColName:
      return row->GetTitle(s) == 0 ? Text(s) : std::wstring();
    case eColPlayTime: {
      LONGLONG length = 0;
      if (row->GetStreamlen(length) != 0 || length < 0) return std::wstring();
      const unsigned seconds = static_cast<unsigned>(length / 10000000);
      if (seconds / 3600 > 0) return Format(L"%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
      return Format(L"%02u:%02u", seconds / 60 % 60, seconds % 60);
    }
    case eColAlbum:
      return row->GetAlbum(s) == 0 ? Text(s) : std::wstring();
    case eColYear: {
      int year = 0;
      return row->GetYear(year) == 0 ? Format(L"%i", year) : std::wstring();
    }
    case eColMediaCreation: {
      SYSTEMTIME time{};
      OvString out;
      if (row->GetMediaCreationTime(time) != 0 || !CFileInfo::FormatSystemTime(time, out, 3)) return std::wstring();
      return Text(out);
    }
    case eColGenre:
      return row->GetGenre(s) == 0 ? Text(s) : std::wstring();
    case eColPath:
      return row->GetFullPath(s) == 0 ? Text(s) : std::wstring();
    case eColComment:
      return row->GetComment(s) == 0 ? Text(s) : std::wstring();
    case eColFileSize: {
      LONGLONG size = 0;
      if (row->GetFilesize(size) != 0 || size < 0) return std::wstring();
      return Text(FormatByteSize(static_cast<std::uint64_t>(size), 0, 3));
    }
    case eColFileTime: {
      LONGLONG time = 0;
      return row->GetLastWriteTime(time) == 0 ? LocalFileTime(time) : std::wstring();
    }
    case eColType: {
      if (row->GetFilename(s) != 0) return std::wstring();
      const std::wstring name = Text(s);
      const size_t dot = name.rfind(L'.');
      if (dot == std::wstring::npos) return std::wstring();
      return name.substr(dot + 1);
    }
    case eColVolumeName:
      return row->GetVolumeName(s) == 0 ? Text(s) : std::wstring();
    case eColVolumeSerial: {
      DWORD serial = 0;
      return row->GetVolumeSerial(serial) == 0 ? Format(L"%u", static_cast<unsigned>(serial)) : std::wstring();
    }
    case eColBitrate: {
      float bitrate = 0;
      if (row->GetBitrate(bitrate) != 0) return std::wstring();
      return Format(L"%.d kBit", static_cast<int>(bitrate / 1000));
    }
    case eColTempo: {
      float tempo = 0;
      return row->GetTempo(tempo) == 0 ? Format(L"%01.01f", static_cast<double>(tempo)) : std::wstring();
    }
    case eColResolution: {
      int horizontal = 0, vertical = 0;
      return row->GetResolution(horizontal, vertical) == 0 ? Format(L"%i x %i", horizontal, vertical)
                                                            : std::wstring();
    }
    case eColCreationTime: {
      LONGLONG time = 0;
      return row->GetCreationTime(time) == 0 ? LocalFileTime(time) : std::wstring();
    }
    case eColUsageCount: {
      int count = 0;
      return row->GetUsageCounter(count) == 0 ? Format(L"%i", count) : std::wstring();
    }
    case eColTrack: {
      int16_t track = 0;
      return row->GetTrackNr(track) == 0 ? Format(L"%i", static_cast<int>(track)) : std::wstring();
    }
    case eColRating: {
      BYTE rating = 0;
      if (row->GetUserRating(rating) != 0) return std::wstring();
      // One star for every started 51.
      return std::wstring(static_cast<size_t>((rating + 50) / 51), L'*');
    }
    default:
      return std::wstring();
  }
}

std::shared_ptr<CDBTSDistinctElement> CreateExportElement(UINT orderId) {
  RegisterStrings();
  using namespace ovdba;
  switch (orderId) {
    case 64053: return std::make_shared<CDBTSDistinctElement>(orderId, nullptr, ovdbciRefArtistID, ovdbciRefAlbumID);
    case 64052: return std::make_shared<CDBTSDistinctElement>(orderId, nullptr, ovdbciRefAlbumID);
    case 64055: return std::make_shared<CDBTSDistinctElement>(orderId, nullptr, ovdbciYear);
    case 64054:
      return std::make_shared<CDBTSDistinctElement>(orderId, nullptr, ovdbciRefGenreID, ovdbciRefArtistID,
                                                    ovdbciRefAlbumID);
    default: return std::make_shared<CDBTSDistinctElement>(orderId, nullptr, ovdbciRefDirectoryID);
  }
}

TOVDBPtr<IOVDBCondition> CreateExportSearchCondition(IOVDBCondition* source) {
  if (source == nullptr) return TOVDBPtr<IOVDBCondition>();
  TOVDBPtr<IOVDBCondition> place;
  if (IOVDBCondition::ConstructLocation(&place, 2, 3) != 0 || !place) return TOVDBPtr<IOVDBCondition>();
  if (!CDatabaseHandler::AddVisibilityCondition(place, true, true)) return TOVDBPtr<IOVDBCondition>();
  return CDatabaseHandler::CombineConditions(place.Get(), source, ovdba::ovdbopAnd);
}

TOVDBPtr<IOVDBCondition> CreateExportSourceCondition(int mediatypeFlags) {
  TOVDBPtr<IOVDBCondition> kind;
  if (IOVDBCondition::ConstructMediatype(&kind, mediatypeFlags) != 0 || !kind) return TOVDBPtr<IOVDBCondition>();
  return CreateExportSearchCondition(kind.Get());
}

void LoadExportTexts() {
  RegisterStrings();
  CDBTSElement::DriveFolderText() = Load(62952);
  CDBTSElement::UnknownText() = Load(3013);
}

// ---- CDBPrintResult -------------------------------------------------------------

CDBPrintResult::CDBPrintResult(HWND notify, std::shared_ptr<CDBTSElement> element, const std::wstring& source,
                               const std::wstring& order)
    : m_hWnd(notify), m_element(std::move(element)), m_source(source), m_order(order) {
  RegisterStrings();
  CreateTempFile();
}

CDBPrintResult::~CDBPrintResult() {
  if (m_hFile != INVALID_HANDLE_VALUE) ::CloseHandle(m_hFile);
  if (!m_path.empty()) ::DeleteFileW(m_path.c_str());
}

bool CDBPrintResult::CreateTempFile() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH, folder);
  if (length == 0 || length > MAX_PATH) return false;
  // A name nobody else holds: created new (never through an existing file
  // or link), so two pages, or two programs, never share one.
  std::random_device device;
  std::mt19937 random(device());
  for (int i = 0; i < 100; ++i) {
    const std::wstring path = std::wstring(folder) + Format(L"OVTMP%x.html", static_cast<unsigned>(random()));
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    ::CloseHandle(file);
    m_path = path;
    return true;
  }
  return false;
}

void CDBPrintResult::Post(int progress) {
  if (m_hWnd != nullptr)
    ::PostMessageW(m_hWnd, WM_PAGE_PROGRESS, static_cast<WPARAM>(progress), reinterpret_cast<LPARAM>(this));
}

void CDBPrintResult::Flush() {
  if (m_page.empty() || m_hFile == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  if (!::WriteFile(m_hFile, m_page.data(), static_cast<DWORD>(m_page.size()), &written, nullptr) ||
      written != m_page.size())
    m_bWriteFailed = true;
  m_page.clear();
}

bool CDBPrintResult::WritePage() {
  m_nTotal = 0;
  m_nDone = 0;
  m_bFinished = false;
  if (!m_element || m_path.empty()) return false;
  // A page cancelled before its turn asks the library nothing (its file
  // stays as it was made, empty).
  if (!m_bGoOn) return false;
  Post(0);

  std::wstring countText;
  TOVDBPtr<IOVDBCondition> condition;
  TOVDBPtr<IOVDBRead> read;
  if (m_element->GetCondition(&condition) == 0 && IOVDBRead::Construct(condition.Get(), &read) == 0 && read) {
    ovdba::TOVDBColumnsOfInterest columns;
    columns.set(ovdba::ovdbciFilesize);
    DWORD count = 0;
    if (read->AddColumnOfInterest(columns, FALSE) == 0 && read->Count(count) == 0) {
      m_nTotal = static_cast<int>(count);
      m_nStep = std::max(1, m_nTotal / 900);
      countText = Format(Load(kStrFileCount).c_str(), m_nTotal);
      TOVDBPtr<IOVDBDataSet> sum;
      LONGLONG size = 0;
      if (read->ExecuteStatistic(&sum, ovdba::ovdbstatSum) == 0 && sum && sum->GetFilesize(size) == 0)
        countText += Format(L"  (%.1f MBytes)", static_cast<double>(size) / 1048576.0);
    }
  }
  read = nullptr;
  Post(100);

  std::unique_ptr<IScanner> root(m_element->CreateScanner());
  if (!root) return false;
  m_hFile = ::CreateFileW(m_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (m_hFile == INVALID_HANDLE_VALUE) return false;
  m_bWriteFailed = false;
  m_page.clear();

  const int font = m_nFontSize;
  const std::wstring date = Today();
  Put(std::string("\xEF\xBB\xBF\r\n"));
  Put(std::string("<html>"));
  Put(std::string("<HEAD>\r\n<meta http-equiv=\"last change\" content=\""));
  Put(date);
  Put(std::string("\">\r\n"));
  Put(std::string("<meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">"));
  Put(std::string("<TITLE>Exported ORVEL Media Library</TITLE>\r\n"));
  Put(std::string("<!-- Exported ORVEL Media Library\r\n"));
  Put(std::string("-->\r\n"));
  Put(std::string("<style type=\"text/css\">"));
  Put(std::string("<!--"));
  Put(std::string("td { font-size:"));
  PutNumber(font);
  Put(std::string("%; }"));
  Put(std::string("-->"));
  Put(std::string("</style>"));
  Put(std::string("</HEAD>\r\n"));
  Put(std::string("<BODY>\r\n"));
  // The heading's size is set by one span the page's own text closes.
  Put(std::string("<span style=\"font-size:"));
  PutNumber(font * 120 / 100);
  Put(std::string("%\">"));
  Put(std::string("<b>"));
  Put(Load(kStrLibrary));
  Put(std::string("</b>\r\n</span><br><br>"));
  Put(std::string("<span style=\"font-size:"));
  PutNumber(font * 100 / 120);
  Put(std::string("%\">"));
  Put(Load(kStrCreated));
  Put(std::string(": "));
  Put(date);
  Put(std::string("<br>"));
  Put(countText);
  Put(std::string("<br>"));
  std::wstring restriction = Load(kStrRestriction);
  restriction = Format(restriction.c_str(), m_source.c_str(), m_order.c_str());
  Put(restriction);
  Put(std::string("<br>"));
  m_summary = Load(kStrLibrary) + L"\n" + Load(kStrCreated) + L": " + date + L"\n" + countText + L"\n" + restriction;
  Put(std::string("<br>\r\n"));
  Put(std::string("</span><span style=\"font-size:"));
  PutNumber(font);
  Put(std::string("%\">"));
  const bool walked = WriteLevel(root.get());
  root.reset();
  Put(std::string("</span>"));
  Put(std::string("</BODY>\r\n</HTML>\r\n"));
  Flush();

  const bool finished = walked && m_bGoOn && !m_bWriteFailed;
  if (!finished) {
    // No half page stays behind to be taken for a listing.
    ::SetFilePointer(m_hFile, 0, nullptr, FILE_BEGIN);
    ::SetEndOfFile(m_hFile);
  }
  ::CloseHandle(m_hFile);
  m_hFile = INVALID_HANDLE_VALUE;
  m_bFinished = finished;
  return finished;
}

bool CDBPrintResult::WriteLevel(IScanner* scanner) {
  Put(std::string("<ul>"));
  int files = 0;
  bool table = false;
  for (std::unique_ptr<IScannerResult> entry(scanner->First()); entry && m_bGoOn; entry.reset(scanner->Next())) {
    if (std::unique_ptr<IScanner> below(entry->CreateScanner()); below) {
      Put(std::string("<li>"));
      if (m_bShowFiles) Put(std::string("<b>"));
      Put(entry->GetText());
      if (m_bShowFiles) Put(std::string("</b>"));
      Put(std::string("</li>\r\n"));
      entry.reset();
      WriteLevel(below.get());
      continue;
    }
    ++files;
    if (m_bShowFiles) {
      if (!table) {
        WriteTableHead();
        table = true;
      }
      if (!m_columns.empty()) {
        if (auto* file = dynamic_cast<CDBFileResult*>(entry.get())) {
          Put(std::string("<tr>"));
          WriteFileRow(*file);
          Put(std::string("</tr>\r\n"));
        }
      } else {
        Put(std::string("<td>"));
        const std::wstring text = entry->GetText();
        if (text.empty())
          Put(std::string("&#160;"));
        else
          Put(text);
        Put(std::string("</td>\n\r"));
        if (files % 2 == 0) Put(std::string("</tr><tr>"));
      }
    }
    ++m_nDone;
    if (m_nDone % m_nStep == 0 && m_nTotal > 0) Post(static_cast<int>(std::min<long long>(
                                                      1000, static_cast<long long>(m_nDone) * 900 / m_nTotal + 100)));
    if (m_page.size() > 65536) Flush();
  }
  if (table) {
    if (m_columns.empty()) Put(std::string("</tr>"));
    Put(std::string("</table>"));
  }
  Put(std::string("</ul>"));
  return m_bGoOn;
}

void CDBPrintResult::WriteTableHead() {
  if (m_columns.empty()) {
    Put(std::string("<table border=\"0\" width=\"100%\">\r\n<tr>"));
    Put(std::string("<colgroup>"));
    Put(std::string("<col width=\"50%\">"));
    Put(std::string("<col width=\"50%\">"));
    Put(std::string("</colgroup>"));
    Put(std::string("<tr>"));
    return;
  }
  Put(std::string("<table border=\"1\" style=\"font-size:"));
  PutNumber(m_nFontSize * 120 / 100);
  Put(std::string("%\">\r\n<tr>"));
  Put(std::string("<th>"));
  Put(Load(kStrFileName));
  Put(std::string("</th>"));
  for (int kind : m_columns) {
    CString header;
    if (!CListColumnTable::Instance().GetHeaderText(header, kind)) continue;
    Put(std::string("<th>"));
    Put(Text(header));
    Put(std::string("</th>"));
  }
  Put(std::string("</tr>\r\n"));
}

void CDBPrintResult::WriteFileRow(CDBFileResult& file) {
  Put(std::string("<td align=left>"));
  Put(file.GetText());
  Put(std::string("</td>"));
  IOVDBDataSet* row = file.GetRecord();
  if (row == nullptr) return;
  for (int kind : m_columns) {
    const bool right = (CListColumnTable::Instance().GetDrawTextFormat(kind) & 2) != 0;  // DT_RIGHT
    Put(std::string("<td align="));
    Put(std::string(right ? "right" : "left"));
    Put(std::string(">"));
    Put(FormatColumnValue(kind, row));
    Put(std::string("</td>"));
  }
}
