/*
 * Draws the similarity cell of a row and turns clicks on it into a reference change, a similarity
 * sort or an analysis. GetCellState reduces title id, reference, running scans and mouse position
 * to a number from 0 to 12; DrawCell maps it to skin pictures and text and notes the result in
 * m_drawn. A click needs press and release on the same row, linked by m_pPressed. A started scan
 * keeps its row in m_running until the analysis reports the end; meanwhile the list's timer
 * repaints such rows and, once none is left, closes the round.
 */
#include "views/lists/DBVSimilarityColumn.h"

#include <cmath>
#include <cstdio>
#include <iterator>

#include "appgui/JorvoDialog.h"
#include "appgui/OvBaseListbox.h"
#include "appgui/TabCtrl.h"
#include "config/IniFile.h"
#include "config/CRMCounterTable.h"
#include "media/FileInfo.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/drawing/DIB.h"
#include "views/core/DBVCore.h"
#include "views/core/DBVCoreKavrel.h"
#include "views/lists/FVFileItem.h"

namespace {
IDBVTitleAnalysis* g_analysis = nullptr;

constexpr sonvera::win32::StringResource kStrings[] = {
    {CDBVSimilarityColumn::IDS_SELECT_TITLE, L"Titel w\u00e4hlen"},
    {CDBVSimilarityColumn::IDS_REFERENCE, L"Ausgangstitel"},
    {CDBVSimilarityColumn::IDS_ANALYSE, L"Analysieren"},
    {CDBVSimilarityColumn::IDS_REMOVE, L"Entfernen"},
};

// The position is the EPart value: LoadSkin stores the rectangle read under key i in m_parts[i],
// so the order must follow the enum.
const wchar_t* const kPartKeys[CDBVSimilarityColumn::ePartCount] = {
    L"SelectTitle", L"SimilarityNil", L"SimilarityFull", L"SimilarityNo", L"NoTuid",           L"NoReference",
    L"ScanStat1",   L"ScanStat2",     L"MakeKavrel",     L"MakeKavrelPressed", L"Banned", L"RemoveBan"};

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

std::wstring LoadText(UINT id) {
  const wchar_t* text = nullptr;
  // A buffer size of 0 makes LoadStringW answer a pointer into the resource itself, whose text
  // need not end in a null, so the string is built from the returned length.
  const int length = ::LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 && text != nullptr ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}
}  // namespace

IDBVTitleAnalysis* GetDBVTitleAnalysis() { return g_analysis; }

IDBVTitleAnalysis* SetDBVTitleAnalysis(IDBVTitleAnalysis* analysis) {
  IDBVTitleAnalysis* before = g_analysis;
  g_analysis = analysis;
  return before;
}

namespace views_lists {
void EnsureSimilarityColumnStrings() {
  static const bool registered = [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    return true;
  }();
  (void)registered;
}
}  // namespace views_lists

// The analysis' reports reach the column through this object; the column
// detaches it when it lets it go, so late reports find no column.
class CDBVSimilarityColumn::CCallback : public IDBVTitleAnalysisCallback {
 public:
  explicit CCallback(CDBVSimilarityColumn* column) : m_pColumn(column) {}
  void OnAnalysisProgress(int fileId, int done, int total) override {
    if (m_pColumn != nullptr) m_pColumn->OnScanProgress(fileId, done, total);
  }
  void Detach() { m_pColumn = nullptr; }
  LONG AddRef() override { return ++m_refs; }
  LONG Release() override {
    const LONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

 private:
  CDBVSimilarityColumn* m_pColumn;
  // Starts at 0, so the creator must AddRef before handing the object out; otherwise the first
  // AddRef and Release pair elsewhere would delete it.
  LONG m_refs = 0;
};

CDBVSimilarityColumn::CDBVSimilarityColumn(int fixedHeight, IDBVSimilarityNotify* notify)
    : m_pNotify(notify), m_nFixedHeight(fixedHeight) {
  views_lists::EnsureSimilarityColumnStrings();
}

CDBVSimilarityColumn::~CDBVSimilarityColumn() {
  ReleaseCallback();
  if (m_font != nullptr) ::DeleteObject(m_font);
  // Gives back the references AnalyseItem took on rows whose scan has not ended.
  for (auto& entry : m_running) entry.second->Release();
  m_running.clear();
}

void CDBVSimilarityColumn::ReleaseCallback() {
  if (m_pCallback == nullptr) return;
  // The analysis may still hold its own reference, so the object can outlive this Release and must
  // no longer point at the column.
  m_pCallback->Detach();
  m_pCallback->Release();
  m_pCallback = nullptr;
}

void CDBVSimilarityColumn::LoadSkin(const wchar_t* folder) {
  OvOSAL::OvString base = folder != nullptr ? OvOSAL::OvString(folder) : GetSkinSubPath(L"OVGUI\\");
  if (!base.IsEmpty() && base[base.GetLength() - 1] != L'\\' && base[base.GetLength() - 1] != L'/') base += L"\\";
  OvOSAL::OvString path = base;
  path += L"LirumSimColumn.ini";
  COVIniFile ini(static_cast<const wchar_t*>(path));
  // Picture and parts go before the load check: without the ini no picture of the previous skin is
  // drawn, while offsets, colours and font stay as they were.
  m_image.reset();
  for (RECT& part : m_parts) part = RECT{};
  if (!ini.IsLoaded()) return;
  const OvOSAL::OvString imageName = ini.GetString(L"general", L"Image", L"");
  if (!imageName.IsEmpty()) {
    OvOSAL::OvString imagePath = base;
    imagePath += imageName;
    auto image = std::make_shared<COV_DIB>();
    if (image->LoadFromFile(static_cast<const wchar_t*>(imagePath), 2) && !image->IsEmpty()) m_image = image;
  }
  for (int i = 0; i < ePartCount; ++i) {
    RECT rect{};
    // A missing entry becomes an empty rectangle, which DrawPart skips.
    if (!ini.GetRect(L"PLACEMENTS", kPartKeys[i], &rect)) rect = RECT{};
    m_parts[i] = rect;
  }
  m_selectTitleOffset = ini.GetInt(L"TEXT", L"SelectTitle", 0);
  m_noTitleOffset = ini.GetInt(L"TEXT", L"NoTuid", 0);
  m_noReferenceOffset = ini.GetInt(L"TEXT", L"NoRef", 0);
  COvBaseListbox_Jorvo::ReadSkinColour(&ini, L"COLORS", L"colorSelected", &m_selectedColour);
  COvBaseListbox_Jorvo::ReadSkinColour(&ini, L"COLORS", L"colorText", &m_textColour);
  // Keeps the 24 colour bits of a COLORREF; the top byte is not part of the RGB value.
  m_textColour &= 0xFFFFFF;
  m_selectedColour &= 0xFFFFFF;
  if (m_font != nullptr) ::DeleteObject(m_font);
  m_font = nullptr;
  LOGFONTW font{};
  if (ReadSkinLogFont(ini, L"FONTS", L"fontText", &font)) m_font = ::CreateFontIndirectW(&font);
  if (m_font == nullptr) {
    LOGFONTW fallback{};
    fallback.lfHeight = -10;
    fallback.lfWeight = FW_NORMAL;
    fallback.lfCharSet = DEFAULT_CHARSET;
    fallback.lfPitchAndFamily = FF_SWISS;
    m_font = ::CreateFontIndirectW(&fallback);
  }
}

// ---- states ----

int CDBVSimilarityColumn::GetCellState(CFVFileItem* item, bool hot) {
  // Repainting the pressed row with the mouse elsewhere cancels the press, so a later release on
  // it does nothing.
  if (m_pPressed == item && !hot) m_pPressed = nullptr;
  std::uint64_t titleId = 0;
  if (item->GetTitleId(titleId)) {
    // The order decides: the reference row is told apart first, then a hot row offers itself as
    // reference, and the score counts only for a row that is not hot while a reference is set.
    if (m_nReference != 0 && titleId == m_nReference) return hot ? 2 : 1;
    if (hot) return 0;
    if (m_nReference == 0) return 5;
    const float score = item->GetSimilarity();
    return score >= 0.0f ? 3 : 4;  // a NaN compares false: state 4
  }
  int fileId = 0;
  // The parity of the elapsed kBlinkMs periods switches between states 6 and 7, so the cell blinks
  // as OnTimer repaints it; a running scan takes precedence over ban and hover.
  if (item->GetId(fileId) && m_running.count(fileId) != 0) return (::GetTickCount() / kBlinkMs) % 2 != 0 ? 6 : 7;
  IDBVTitleAnalysis* analysis = GetDBVTitleAnalysis();
  const bool banned = analysis != nullptr && analysis->IsExcluded(item);
  if (banned) return hot ? 12 : 11;
  if (hot) return m_pPressed != nullptr ? 9 : 8;
  return 10;
}

int CDBVSimilarityColumn::BarPixels(float score) const {
  const int w = Width(m_parts[eSimilarityFull]);
  // Written as a negation so that a NaN score also gives an empty bar.
  if (!(score >= 0.0f)) return 0;
  // Both steps cut off: a 50 pixel bar at score 0.756 gives 75 percent and 37 pixels, while
  // ScoreText rounds the same score to 76%. Scores above 1 just fill the bar.
  const int percent = std::min(100, static_cast<int>(score * 100.0f));
  return w * percent / 100;
}

std::wstring CDBVSimilarityColumn::ScoreText(float score) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f%%", static_cast<double>(score) * 100.0);
  return std::wstring(text, text + std::char_traits<char>::length(text));
}

// Null for a row not drawn since the last OnListReady; the pointer leads into m_drawn and must not
// be kept past the clearing there.
const CDBVSimilarityColumn::CDrawn* CDBVSimilarityColumn::GetDrawn(CMVJorvoItem* item) const {
  auto found = m_drawn.find(item);
  return found == m_drawn.end() ? nullptr : &found->second;
}

// ---- drawing ----

bool CDBVSimilarityColumn::IsCellHot(const RECT& cell, CJorvoBaseListbox* list) {
  HWND view = list != nullptr ? list->GetViewHwnd() : nullptr;
  if (view == nullptr) return false;
  POINT cursor{};
  if (!::GetCursorPos(&cursor) || !::ScreenToClient(view, &cursor)) return false;
  return ::PtInRect(&cell, cursor) != FALSE;
}

int CDBVSimilarityColumn::ImageTop(const RECT& cell, const RECT& part) const {
  // Without a fixed height the part is centred in the whole cell, otherwise in its top strip: with
  // fixed height 20, a part 12 high starts 4 pixels below the cell's top, even in a cell of 60.
  if (m_nFixedHeight < 1) return cell.top + (Height(cell) - Height(part)) / 2;
  return cell.top + (m_nFixedHeight - Height(part)) / 2;
}

void CDBVSimilarityColumn::DrawPart(HDC dc, EPart part, const RECT& cell, int dy) {
  const RECT& source = m_parts[part];
  if (m_image == nullptr || Width(source) <= 0 || Height(source) <= 0) return;
  const int width = std::min(Width(source), Width(cell));
  m_image->Draw(dc, cell.left, ImageTop(cell, source) + dy, width, Height(source), source.left, source.top, 255);
}

void CDBVSimilarityColumn::DrawBar(HDC dc, float score, const RECT& cell, int y) {
  const RECT& full = m_parts[eSimilarityFull];
  const RECT& nil = m_parts[eSimilarityNil];
  if (m_image == nullptr) return;
  const int a = BarPixels(score);
  const int top = ImageTop(cell, full) + y;
  if (a > 0) m_image->Draw(dc, cell.left, top, a, Height(full), full.left, full.top, 255);
  // The empty picture takes over where the filled one stops, in source and target alike: with a =
  // 37 and a width of 50 it draws its last 13 pixels.
  if (a < Width(nil)) m_image->Draw(dc, cell.left + a, top, Width(nil) - a, Height(nil), nil.left + a, nil.top, 255);
}

void CDBVSimilarityColumn::DrawText(HDC dc, UINT stringId, const std::wstring& given, const RECT& cell, int offset) {
  const std::wstring text = stringId != 0 ? LoadText(stringId) : given;
  if (text.empty()) return;
  HGDIOBJ oldFont = m_font != nullptr ? ::SelectObject(dc, m_font) : nullptr;
  const COLORREF oldColour = ::SetTextColor(dc, m_textColour);
  const int oldMode = ::SetBkMode(dc, TRANSPARENT);
  RECT box = cell;
  box.left += offset;
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  ::SetBkMode(dc, oldMode);
  ::SetTextColor(dc, oldColour);
  if (oldFont != nullptr) ::SelectObject(dc, oldFont);
}

bool CDBVSimilarityColumn::DrawCell(HDC dc, const RECT& cell, CMVJorvoItem* row, CJorvoBaseListbox* list) {
  auto* item = dynamic_cast<CFVFileItem*>(row);
  if (item == nullptr) return ILBColumnController::DrawCell(dc, cell, row, list);
  const int state = GetCellState(item, IsCellHot(cell, list));
  CDrawn drawn;
  drawn.state = state;
  auto part = [&](EPart p) {
    drawn.part = p;
    DrawPart(dc, p, cell, 0);
  };
  auto text = [&](UINT id, int offset) {
    drawn.text = LoadText(id);
    DrawText(dc, id, std::wstring(), cell, offset);
  };
  switch (state) {
    case 0: part(eSelectTitle); text(IDS_SELECT_TITLE, m_selectTitleOffset); break;
    case 1: part(eSelectTitle); text(IDS_REFERENCE, m_selectTitleOffset); break;
    case 2: part(eMakeKavrel); text(IDS_REMOVE, m_selectTitleOffset); break;
    case 3: {
      const float score = item->GetSimilarity();
      drawn.barFull = BarPixels(score);
      DrawBar(dc, score, cell, -1);
      drawn.text = ScoreText(score);
      // The figure starts 3 pixels past the full bar's width whatever the score, so the figures of
      // different rows line up: a 50 pixel bar puts them at 53.
      DrawText(dc, 0, drawn.text, cell, Width(m_parts[eSimilarityFull]) + 3);
      break;
    }
    case 4: case 5: case 7: part(eSimilarityNil); break;
    case 6: case 10: part(eNoTuid); break;
    case 8: case 9: part(eNoReference); text(IDS_ANALYSE, m_noReferenceOffset); break;
    case 11: part(eBanned); break;
    case 12: part(eRemoveBan); text(IDS_ANALYSE, m_noReferenceOffset); break;
    default: break;
  }
  m_drawn[row] = drawn;
  return true;
}

void CDBVSimilarityColumn::OnListReady(CJorvoBaseListbox* list) {
  m_drawn.clear();
  ILBColumnController::OnListReady(list);
}

// ---- mouse and analysis ----

bool CDBVSimilarityColumn::OnCellClick(POINT, CMVJorvoItem* item, const RECT&, CJorvoBaseListbox*) {
  m_pPressed = item;
  return false;
}

bool CDBVSimilarityColumn::OnCellReleased(CMVJorvoItem* row, CJorvoBaseListbox* list) {
  if (row == nullptr || row != m_pPressed) return false;
  m_pPressed = nullptr;
  auto* item = dynamic_cast<CFVFileItem*>(row);
  if (item == nullptr) return false;
  std::uint64_t titleId = 0;
  // Without a title id a click can only ask for the analysis; with one, clicking the reference
  // clears it and clicking another row passes that row to SortBySimilarity.
  if (!item->GetTitleId(titleId)) {
    if (auto* file = dynamic_cast<CDBVFileItem*>(item)) AnalyseItem(file, list);
  } else if (m_pNotify != nullptr) {
    if (m_nReference != 0 && titleId == m_nReference)
      m_pNotify->ClearReference();
    else
      m_pNotify->SortBySimilarity(item);
  }
  return false;
}

void CDBVSimilarityColumn::AnalyseItem(CDBVFileItem* item, CJorvoBaseListbox* list) {
  if (item == nullptr) return;
  int fileId = 0;
  if (!item->GetId(fileId) || m_running.count(fileId) != 0) return;
  CFileInfo* record = item->GetFileInfo(true);
  if (record == nullptr) return;
  // The record is fetched only to learn whether it can be had; a row without one is not scanned.
  record->Release();
  IDBVTitleAnalysis* analysis = GetDBVTitleAnalysis();
  if (analysis == nullptr) return;
  // Tested before the row is entered, so the first scan of a round starts the timer and later ones
  // share it.
  if (m_running.empty() && list != nullptr && list->GetSafeHwnd() != nullptr)
    ::SetTimer(list->GetSafeHwnd(), kScanTimer, kScanTimerMs, nullptr);
  item->AddRef();
  // Entered before StartAnalysis, so a final report that comes during the call already finds the
  // row; the reference taken above lasts until OnScanProgress or the destructor.
  m_running[fileId] = item;
  // One callback serves the scans of a round; this reference is the column's own, dropped in
  // ReleaseCallback.
  if (m_pCallback == nullptr) {
    m_pCallback = new CCallback(this);
    m_pCallback->AddRef();
  }
  // A start that fails leaves the row unanalysed; it leaves the running
  // scans when the analysis reports its end.
  analysis->StartAnalysis(item, m_pCallback);
  ++g_crmKAVREL_ScanTitleManual;
}

void CDBVSimilarityColumn::OnScanProgress(int fileId, int done, int total) {
  if (done != total) return;
  auto found = m_running.find(fileId);
  if (found == m_running.end()) return;
  CMVJorvoItem* item = found->second;
  m_running.erase(found);
  item->Release();
}

bool CDBVSimilarityColumn::OnTimer(UINT_PTR id, CJorvoBaseListbox* list) {
  if (id != kScanTimer) return ILBColumnController::OnTimer(id, list);
  // The end of a round is handled at the tick after the last scan left, not in OnScanProgress, so
  // the callback is not released from within its own report and the notification comes once for
  // the round.
  if (m_running.empty()) {
    if (list != nullptr && list->GetSafeHwnd() != nullptr) ::KillTimer(list->GetSafeHwnd(), kScanTimer);
    ReleaseCallback();
    if (m_pNotify != nullptr) m_pNotify->OnAnalysesDone();
    return true;
  }
  if (list != nullptr)
    for (auto& entry : m_running) list->InvalidateItem(entry.second);
  return true;
}
