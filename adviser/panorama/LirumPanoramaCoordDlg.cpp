/*
 * Builds and paints the label strips along the two axes of the view. The base class works from a
 * table of layout names and control ids, listens for the draw-text event of its text labels and
 * paints each text itself, at a point worked out from the label's id and the strip's direction.
 * The X and Y strips differ in their table and in the Y strip's turned font and upright flag.
 * Dialog templates are registered in the constructor, before a window can be made from them, and
 * texts can be set only once the labels have windows.
 */
#include "adviser/panorama/LirumPanoramaCoordDlg.h"

#include <cwchar>
#include <mutex>

#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "skin/controls/StaticLook.h"

namespace res = sonvera::win32::res;

namespace {

// The dialog keeps a reference to its table, not a copy, so the tables have to live as long as the
// strips do. The entries follow the field order of Names.
const CLirumPanoramaCoordDlgBase::Names kNamesX{
    CLirumPanoramaCoordXDlg::IDD, L"Dialogs\\LirumPanoramaCoordXDlg.ini", L"PanoramaAxisX",
    L"IDC_LVCX_BORDER",           6902,
    L"IDC_LVCX_AXIS_LABEL",       6879,
    L"IDC_LVCX_ASPECT_LABEL",     6881,
    L"IDC_LVCX_ASPECT_MIN",       6883,
    L"IDC_LVCX_ASPECT_MAX",       6886};

const CLirumPanoramaCoordDlgBase::Names kNamesY{
    CLirumPanoramaCoordYDlg::IDD, L"Dialogs\\LirumPanoramaCoordYDlg.ini", L"PanoramaAxisY",
    L"IDC_LVCY_BORDER",           6905,
    L"IDC_LVCY_AXIS_LABEL",       6888,
    L"IDC_LVCY_ASPECT_LABEL",     6894,
    L"IDC_LVCY_ASPECT_MIN",       6890,
    L"IDC_LVCY_ASPECT_MAX",       6891};

// Both strips are child dialogs without controls of their own template:
// the layout file makes the labels.
void RegisterTemplates() {
  // Each strip's constructor comes here, so whichever is built first registers both templates and
  // later calls do nothing.
  static std::once_flag once;
  std::call_once(once, [] {
    for (UINT id : {CLirumPanoramaCoordXDlg::IDD, CLirumPanoramaCoordYDlg::IDD}) {
      res::Dialog d;
      d.style = WS_CHILD | DS_CONTROL | WS_CLIPSIBLINGS;
      d.cx = id == CLirumPanoramaCoordXDlg::IDD ? 200 : 14;
      d.cy = id == CLirumPanoramaCoordXDlg::IDD ? 14 : 200;
      d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
      sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(id), 0, res::BuildDialogTemplate(d));
    }
  });
}

}  // namespace

CLirumPanoramaCoordDlgBase::CLirumPanoramaCoordDlgBase(const Names& names, CWnd* parent)
    : CJorvoDlg(names.templateId, parent), m_names(names) {
  RegisterTemplates();
  // The border label is left out: it has no text for the strip to place.
  for (COV_Static* label : {&m_axis, &m_aspect, &m_min, &m_max})
    label->COV_StaticListenerAccu::AddListener(static_cast<COV_StaticListener*>(this), OVS_EV_DRAWTEXT);
}

CLirumPanoramaCoordDlgBase::~CLirumPanoramaCoordDlgBase() {
  // The window goes first, while the labels and this listener are still whole; the members are
  // destroyed only after this body.
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  for (COV_Static* label : {&m_axis, &m_aspect, &m_min, &m_max})
    label->COV_StaticListenerAccu::RemoveListener(static_cast<COV_StaticListener*>(this));
}

bool CLirumPanoramaCoordDlgBase::OnInitDone() {
  for (COV_Static* label : {&m_border, &m_axis, &m_aspect, &m_min, &m_max}) {
    COV_StaticGUIBase* look = label->GetLook();
    if (look == nullptr) continue;
    look->SetBackgroundBitmap(nullptr);
    label->SetFlags((label->GetFlags() & ~(OVS_GENERIC_GRAPHICS | OVS_TRANSPARENT_BACKGRND | OVS_NO_BACKGRND)) |
                    OVS_USER_BACKGRND);
  }
  JoinTour();
  return CJorvoDlg::OnInitDone();
}

// The minimum label, the aspect label and any unknown id fall through to the start of the strip.
CLirumPanoramaCoordDlgBase::Along CLirumPanoramaCoordDlgBase::AlongOf(UINT id) const {
  if (id == m_names.axisId) return Along::kMiddle;
  if (id == m_names.maximumId) return Along::kEnd;
  return Along::kStart;
}

POINT CLirumPanoramaCoordDlgBase::TextOrigin(const RECT& rect, int length, int ascent, int descent, Along along,
                                             bool upright) {
  // The origin is the start of the text's baseline; the glyphs rise
  // `ascent` above it and reach `descent` below it.
  if (!upright) {
    // Centres the glyph box, not the baseline. With top 0, bottom 20, ascent 12 and descent 4 the
    // baseline is 10 + 4 = 14, so the glyphs span 2 to 18.
    const int y = (rect.top + rect.bottom) / 2 + (ascent - descent) / 2;
    switch (along) {
      case Along::kStart: return POINT{rect.left, y};
      case Along::kMiddle: return POINT{(rect.left + rect.right - length) / 2, y};
      case Along::kEnd: break;
    }
    return POINT{rect.right - length, y};
  }
  // Upright text runs up from its origin with the glyphs' tops to the left.
  const int x = (rect.left + rect.right) / 2 + (ascent - descent) / 2;
  // y falls as upright text advances, so its start is the largest y. For a rect from 0 to 200 and
  // a length of 50, the middle case starts at 125 and ends at 75; the end case starts at 50 and
  // ends at the top.
  switch (along) {
    case Along::kStart: return POINT{x, rect.bottom};
    case Along::kMiddle: return POINT{x, (rect.top + rect.bottom + length) / 2};
    case Along::kEnd: break;
  }
  return POINT{x, rect.top + length};
}

bool CLirumPanoramaCoordDlgBase::OnStaticDrawText(COV_Sender& sender, COVStaticTextDrawInfo& info) {
  if (info.rc == nullptr || info.rc->GetDC() == nullptr || info.text == nullptr) return false;
  HDC dc = info.rc->GetDC()->GetSafeHdc();
  HGDIOBJ oldFont = nullptr;
  // The font has to be selected before measuring, since extent and metrics describe the DC's
  // current font.
  if (info.font != nullptr && info.font->GetSafeHandle() != nullptr) oldFont = SelectObject(dc, info.font->GetSafeHandle());
  const int length = static_cast<int>(std::wcslen(info.text));
  SIZE extent{};
  // GDI measures as if the text were horizontal, so cx is the length along the baseline for the
  // turned font too.
  GetTextExtentPoint32W(dc, info.text, length, &extent);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const POINT at = TextOrigin(info.rect, extent.cx, metrics.tmAscent, metrics.tmDescent, AlongOf(sender.GetId()),
                              m_bUpright);
  // TextOrigin returns a baseline point, while a DC's default alignment takes the top of the text.
  // The DC belongs to the caller, so each changed setting is put back after the drawing.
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

bool CLirumPanoramaCoordDlgBase::OnBeforeDestroy() {
  LeaveTour();
  return CJorvoDlg::OnBeforeDestroy();
}

void CLirumPanoramaCoordDlgBase::RegisterTourTargets() {
  RegisterTourWindow(GetSafeHwnd(), m_names.tourElement);
}

void CLirumPanoramaCoordDlgBase::MapLayoutControls() {
  // The ids bound here are the ones AlongOf compares with the sender's id when a label draws.
  RegisterControl(m_names.border, static_cast<int>(m_names.borderId), &m_border, this);
  RegisterControl(m_names.axis, static_cast<int>(m_names.axisId), &m_axis, this);
  RegisterControl(m_names.aspect, static_cast<int>(m_names.aspectId), &m_aspect, this);
  RegisterControl(m_names.minimum, static_cast<int>(m_names.minimumId), &m_min, this);
  RegisterControl(m_names.maximum, static_cast<int>(m_names.maximumId), &m_max, this);
}

void CLirumPanoramaCoordDlgBase::SetAxisTexts(const std::wstring& axisText, const std::wstring& minText,
                                              const std::wstring& maxText) {
  COV_Static* labels[] = {&m_axis, &m_min, &m_max};
  const std::wstring* texts[] = {&axisText, &minText, &maxText};
  // Labels and texts pair up by index. A label without a window is skipped and its text is not
  // kept, so a call made before the window exists has to be repeated.
  for (size_t i = 0; i < 3; ++i) {
    if (labels[i]->GetSafeHwnd() != nullptr) labels[i]->SetText(CString(texts[i]->c_str()), true);
  }
  if (GetSafeHwnd() != nullptr) RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

CLirumPanoramaCoordXDlg::CLirumPanoramaCoordXDlg(CWnd* parent) : CLirumPanoramaCoordDlgBase(kNamesX, parent) {}

CLirumPanoramaCoordYDlg::CLirumPanoramaCoordYDlg(CWnd* parent) : CLirumPanoramaCoordDlgBase(kNamesY, parent) {}

bool CLirumPanoramaCoordYDlg::OnInitDone() {
  // Set before the base class finishes the setup, so that drawing from then on uses the upright
  // placement, in step with the font turned by 90 degrees below.
  m_bUpright = true;
  for (COV_Static* label : {&m_axis, &m_min, &m_max, &m_aspect}) {
    COV_StaticGUIBase* look = label->GetLook();
    if (look == nullptr) continue;
    look->SetTextAngle(90);
    // The font is made again with the angle.
    look->SelectFont(label->GetNormalFont(), label);
  }
  return CLirumPanoramaCoordDlgBase::OnInitDone();
}
