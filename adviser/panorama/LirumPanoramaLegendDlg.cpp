#include "adviser/panorama/LirumPanoramaLegendDlg.h"

#include <mutex>

#include <cwchar>

#include "adviser/panorama/LirumPanoramaCoordDlg.h"
#include "adviser/panorama/LirumPanoramaCtrl.h"
#include "adviser/panorama/LirumPanoramaDataType.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "skin/controls/StaticLook.h"
#include "visuals/effects/EffPal.h"

namespace res = sonvera::win32::res;

namespace {

// A child dialog without controls of its own template: the layout file
// makes the labels and the strip.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_CHILD | DS_CONTROL | WS_CLIPSIBLINGS;
    d.cx = 110;
    d.cy = 36;
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CLirumPanoramaLegendDlg::IDD), 0,
                                     res::BuildDialogTemplate(d));
  });
}

}  // namespace

CLirumPanoramaLegendDlg::CLirumPanoramaLegendDlg(CWnd* parent) : CJorvoDlg(IDD, parent) {
  RegisterTemplate();
  m_strip.COV_StaticListenerAccu::AddListener(static_cast<COV_StaticListener*>(this), OVS_EV_DRAWN);
  for (COV_Static* label : {&m_axis, &m_max})
    label->COV_StaticListenerAccu::AddListener(static_cast<COV_StaticListener*>(this), OVS_EV_DRAWTEXT);
}

CLirumPanoramaLegendDlg::~CLirumPanoramaLegendDlg() {
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  for (COV_Static* label : {&m_strip, &m_axis, &m_max})
    label->COV_StaticListenerAccu::RemoveListener(static_cast<COV_StaticListener*>(this));
  if (m_pPalette != nullptr) m_pPalette->Release();
}

void CLirumPanoramaLegendDlg::MapLayoutControls() {
  RegisterControl(L"IDC_LVL_LEGEND_BORDER", static_cast<int>(kBorderId), &m_border, this);
  RegisterControl(L"IDC_LVL_LEGEND_LABEL", static_cast<int>(kTitleId), &m_title, this);
  RegisterControl(L"IDC_LVL_LEGEND", static_cast<int>(kStripId), &m_strip, this);
  RegisterControl(L"IDC_LVL_LEGEND_AXIS", static_cast<int>(kAxisId), &m_axis, this);
  RegisterControl(L"IDC_LVL_LEGEND_MIN", static_cast<int>(kMinId), &m_min, this);
  RegisterControl(L"IDC_LVL_LEGEND_MAX", static_cast<int>(kMaxId), &m_max, this);
}

bool CLirumPanoramaLegendDlg::OnInitDone() {
  // Flat grounds of the look's colour: a generated ground picture would
  // keep the size of its label's first layout.
  for (COV_Static* label : {&m_border, &m_title, &m_strip, &m_axis, &m_min, &m_max}) {
    COV_StaticGUIBase* look = label->GetLook();
    if (look == nullptr) continue;
    look->SetBackgroundBitmap(nullptr);
    label->SetFlags((label->GetFlags() & ~(OVS_GENERIC_GRAPHICS | OVS_TRANSPARENT_BACKGRND | OVS_NO_BACKGRND)) |
                    OVS_USER_BACKGRND);
  }
  const bool done = CJorvoDlg::OnInitDone();
  RefreshTexts();
  return done;
}

std::vector<unsigned> CLirumPanoramaLegendDlg::StripColours(const CEffPal* palette, int width) {
  std::vector<unsigned> colours;
  if (width <= 0) return colours;
  colours.reserve(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) {
    const float value = width == 1 ? -1.0f : -1.0f + 2.0f * static_cast<float>(x) / static_cast<float>(width - 1);
    colours.push_back(CLirumPanoramaCtrl::ColourOfValue(value, palette));
  }
  return colours;
}

void CLirumPanoramaLegendDlg::SetLegend(CEffPal* palette, const ILirumPanoramaDataType* type) {
  if (palette != nullptr) palette->AddRef();
  if (m_pPalette != nullptr) m_pPalette->Release();
  m_pPalette = palette;
  m_strAxis = type != nullptr ? type->GetName() : std::wstring();
  m_strMin = type != nullptr ? type->GetMinLabel() : std::wstring();
  m_strMax = type != nullptr ? type->GetMaxLabel() : std::wstring();
  RefreshTexts();
}

void CLirumPanoramaLegendDlg::RefreshTexts() {
  COV_Static* labels[] = {&m_axis, &m_min, &m_max};
  const std::wstring* texts[] = {&m_strAxis, &m_strMin, &m_strMax};
  for (size_t i = 0; i < 3; ++i)
    if (labels[i]->GetSafeHwnd() != nullptr) labels[i]->SetText(CString(texts[i]->c_str()), true);
  if (GetSafeHwnd() != nullptr) RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void CLirumPanoramaLegendDlg::OnStaticDrawn(COV_Sender&, CDC* dc) {
  if (dc == nullptr || m_strip.GetSafeHwnd() == nullptr) return;
  HDC hdc = dc->GetSafeHdc();
  RECT rc{};
  m_strip.GetClientRect(&rc);
  const int width = static_cast<int>(rc.right - rc.left);
  const std::vector<unsigned> colours = StripColours(m_pPalette, width);
  for (int x = 0; x < width; ++x) {
    const unsigned c = colours[static_cast<size_t>(x)];
    HBRUSH brush = CreateSolidBrush(RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
    RECT column{rc.left + x, rc.top, rc.left + x + 1, rc.bottom};
    FillRect(hdc, &column, brush);
    DeleteObject(brush);
  }
}

bool CLirumPanoramaLegendDlg::OnStaticDrawText(COV_Sender&, COVStaticTextDrawInfo& info) {
  if (info.rc == nullptr || info.rc->GetDC() == nullptr || info.text == nullptr) return false;
  HDC dc = info.rc->GetDC()->GetSafeHdc();
  HGDIOBJ oldFont = nullptr;
  if (info.font != nullptr && info.font->GetSafeHandle() != nullptr) oldFont = SelectObject(dc, info.font->GetSafeHandle());
  const int length = static_cast<int>(std::wcslen(info.text));
  SIZE extent{};
  GetTextExtentPoint32W(dc, info.text, length, &extent);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const POINT at = CLirumPanoramaCoordDlgBase::TextOrigin(info.rect, extent.cx, metrics.tmAscent, metrics.tmDescent,
                                                          CLirumPanoramaCoordDlgBase::Along::kEnd, false);
  const UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_BASELINE);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(dc, info.color.ToColorRef());
  TextOutW(dc, at.x, at.y, info.text, length);
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
  SetTextAlign(dc, oldAlign);
  if (oldFont != nullptr) SelectObject(dc, oldFont);
  return true;
}
