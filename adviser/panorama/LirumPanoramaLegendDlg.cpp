/*
 * Paints a strip of colours with three texts for the 3D view and runs a separate panel of combo
 * boxes, faders and buttons. The strip and the texts are drawn from what SetLegend stores, so it
 * may be called before the windows exist. The panel's window passes its messages to the legend,
 * which turns them into calls to the registered listeners. In the other direction the host sets
 * the controls through the Set, Fill and Select methods, some of which tell the listeners as well.
 * CreateChoices has to come before ShowChoices, which otherwise does nothing.
 */
#include "adviser/panorama/LirumPanoramaLegendDlg.h"

#include <cmath>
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
  // Each legend's constructor comes through here; the flag keeps a second legend from registering
  // the two templates again.
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_CHILD | DS_CONTROL | WS_CLIPSIBLINGS;
    d.cx = 110;
    d.cy = 36;
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CLirumPanoramaLegendDlg::IDD), 0,
                                     res::BuildDialogTemplate(d));
    // The choices' panel: its layout file makes every control.
    res::Dialog c = d;
    // The copy keeps the style and the font, so the panel's template differs from the legend's in
    // size and resource number.
    c.cx = 110;
    c.cy = 60;
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CLirumPanoramaLegendChoicesDlg::IDD), 0,
                                     res::BuildDialogTemplate(c));
  });
}

// Reads one entry's text by messages. An index outside the list gives CB_ERR (-1) as its length
// and so an empty string, the same as an entry without text.
std::wstring ComboEntryText(COV_ComboBox& combo, int index) {
  const int length = static_cast<int>(combo.SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0));
  if (length <= 0) return std::wstring();
  // CB_GETLBTEXT writes a terminating null as well: an entry of 5 characters needs room for 6.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  combo.SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  // Cuts the terminator off again, and also any surplus, since the reported length may be larger
  // than the text. Without this the comparison in SelectAxis would fail.
  text.resize(std::wcslen(text.c_str()));
  return text;
}

}  // namespace

// The palette creator has to listen before CreateChoices lays the panel out, or nobody would make
// the palette combo. The strip is registered for drawing alone and the axis and upper-end labels
// for text alone, which is why the two callbacks below do not look at their sender.
CLirumPanoramaLegendDlg::CLirumPanoramaLegendDlg(CWnd* parent) : CJorvoDlg(IDD, parent) {
  RegisterTemplate();
  m_choices.COV_BeautyDialogDesigner::AddListener(&m_paletteCreator, OVBDD_N_CREATE_UNKNOWN | OVBDD_N_DESTROY_UNKNOWN);
  m_strip.COV_StaticListenerAccu::AddListener(static_cast<COV_StaticListener*>(this), OVS_EV_DRAWN);
  for (COV_Static* label : {&m_axis, &m_max})
    label->COV_StaticListenerAccu::AddListener(static_cast<COV_StaticListener*>(this), OVS_EV_DRAWTEXT);
}

// The windows go first, while the controls, the painter and the listeners they report to still
// exist. Members are destroyed in reverse order of declaration, so the combos and faders would
// otherwise be gone before m_choices, whose window procedure calls into them.
CLirumPanoramaLegendDlg::~CLirumPanoramaLegendDlg() {
  if (m_choices.GetSafeHwnd() != nullptr) m_choices.DestroyWindow();
  m_palettePainter.Detach();
  // Covers a combo that is still there after the panel's window has gone; normally
  // OnDestroyUnknownControl has destroyed it by then.
  if (m_paletteCombo.GetSafeHwnd() != nullptr) m_paletteCombo.DestroyWindow();
  m_choices.COV_BeautyDialogDesigner::RemoveListener(&m_paletteCreator);
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  for (COV_Static* label : {&m_strip, &m_axis, &m_max})
    label->COV_StaticListenerAccu::RemoveListener(static_cast<COV_StaticListener*>(this));
  // Gives back the reference SetLegend took.
  if (m_pPalette != nullptr) m_pPalette->Release();
}

// Ties the names used in the layout file to the control ids and the member objects. The names must
// agree with the layout: IDC_LVL_LEGEND is the colour strip, IDC_LVL_LEGEND_LABEL the title.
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
    // The three flags for other kinds of ground are cleared in the same step that sets the user
    // ground; the label's remaining flags stay as they were.
    label->SetFlags((label->GetFlags() & ~(OVS_GENERIC_GRAPHICS | OVS_TRANSPARENT_BACKGRND | OVS_NO_BACKGRND)) |
                    OVS_USER_BACKGRND);
  }
  const bool done = CJorvoDlg::OnInitDone();
  // Brings in the texts of a SetLegend call made before the labels had windows.
  RefreshTexts();
  return done;
}

// Spreads the columns evenly from -1 to +1, both ends included, hence the division by width - 1.
// For 5 columns the values are -1, -0.5, 0, 0.5 and 1. A single column would divide by zero and
// takes -1 instead; a width of 0 or less gives an empty list.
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
  // The new palette is referenced before the old one is released: when both are the same object,
  // the other order could drop its last reference. Null is allowed on both sides.
  if (palette != nullptr) palette->AddRef();
  if (m_pPalette != nullptr) m_pPalette->Release();
  m_pPalette = palette;
  // The texts are copied, so the legend keeps no pointer to the type after this call.
  m_strAxis = type != nullptr ? type->GetName() : std::wstring();
  m_strMin = type != nullptr ? type->GetMinLabel() : std::wstring();
  m_strMax = type != nullptr ? type->GetMaxLabel() : std::wstring();
  RefreshTexts();
}

// Labels without a window are skipped; their texts wait in the members until OnInitDone calls this
// again.
void CLirumPanoramaLegendDlg::RefreshTexts() {
  COV_Static* labels[] = {&m_axis, &m_min, &m_max};
  const std::wstring* texts[] = {&m_strAxis, &m_strMin, &m_strMax};
  for (size_t i = 0; i < 3; ++i)
    if (labels[i]->GetSafeHwnd() != nullptr) labels[i]->SetText(CString(texts[i]->c_str()), true);
  if (GetSafeHwnd() != nullptr) RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// Paints the strip column by column from colours computed anew on each draw, so a changed palette
// or width needs no cached picture to be updated. At width 0 the list is empty and the loop does
// not run.
void CLirumPanoramaLegendDlg::OnStaticDrawn(COV_Sender&, CDC* dc) {
  if (dc == nullptr || m_strip.GetSafeHwnd() == nullptr) return;
  HDC hdc = dc->GetSafeHdc();
  RECT rc{};
  m_strip.GetClientRect(&rc);
  const int width = static_cast<int>(rc.right - rc.left);
  const std::vector<unsigned> colours = StripColours(m_pPalette, width);
  for (int x = 0; x < width; ++x) {
    const unsigned c = colours[static_cast<size_t>(x)];
    // The colours are 0xRRGGBB while a COLORREF has red in its lowest byte, so the parts are taken
    // out singly: 0xFF8000 becomes RGB(255, 128, 0). A brush is made per column and must be
    // deleted in the same pass, or each redraw would leak GDI objects.
    HBRUSH brush = CreateSolidBrush(RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
    // FillRect leaves out the right and bottom edges, so this rectangle is exactly one pixel wide.
    RECT column{rc.left + x, rc.top, rc.left + x + 1, rc.bottom};
    FillRect(hdc, &column, brush);
    DeleteObject(brush);
  }
}

// Places the text itself so that it ends at the label's right. It returns false, with the device
// context untouched, when the context or the text is missing, and true once it has drawn.
bool CLirumPanoramaLegendDlg::OnStaticDrawText(COV_Sender&, COVStaticTextDrawInfo& info) {
  if (info.rc == nullptr || info.rc->GetDC() == nullptr || info.text == nullptr) return false;
  HDC dc = info.rc->GetDC()->GetSafeHdc();
  HGDIOBJ oldFont = nullptr;
  // The font must be selected before measuring, because extent and metrics are those of the font
  // in the device context.
  if (info.font != nullptr && info.font->GetSafeHandle() != nullptr) oldFont = SelectObject(dc, info.font->GetSafeHandle());
  const int length = static_cast<int>(std::wcslen(info.text));
  SIZE extent{};
  GetTextExtentPoint32W(dc, info.text, length, &extent);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const POINT at = CLirumPanoramaCoordDlgBase::TextOrigin(info.rect, extent.cx, metrics.tmAscent, metrics.tmDescent,
                                                          CLirumPanoramaCoordDlgBase::Along::kEnd, false);
  // The vertical position is worked out from ascent and descent, so the text is put out by its
  // baseline. Alignment, mode, colour and font are restored below, as the context belongs to the
  // caller.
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

// ---- The choices ----

CLirumPanoramaLegendChoicesDlg::~CLirumPanoramaLegendChoicesDlg() {
  // Done here and not left to the base class: once this destructor has ended, messages would no
  // longer reach this class's WindowProc.
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

void CLirumPanoramaLegendChoicesDlg::MapLayoutControls() { m_legend.MapChoiceControls(*this); }

// Commands the legend handles end here with 0, and palette drawing ends with the result the legend
// sets; the rest goes to the base class.
LRESULT CLirumPanoramaLegendChoicesDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && m_legend.OnChoiceCommand(LOWORD(wParam), HIWORD(wParam))) return 0;
  LRESULT drawn = 0;
  if (m_legend.OnPaletteDrawMessage(message, wParam, lParam, &drawn)) return drawn;
  // Scroll notices count only while the panel is visible. They are not consumed: the base class
  // gets the message too.
  if (message == WM_HSCROLL && IsWindowVisible()) m_legend.OnChoiceScroll(reinterpret_cast<HWND>(lParam));
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}

// The legend owns these controls but registers them with the panel, which is their parent. The
// order in m_axisCombos is the slot number used elsewhere: X, Y, Z, size, colour.
void CLirumPanoramaLegendDlg::MapChoiceControls(CLirumPanoramaLegendChoicesDlg& panel) {
  panel.RegisterControl(L"IDC_LVL_XAXIS_LABEL", static_cast<int>(kXAxisLabelId), &m_xLabel, &panel);
  panel.RegisterControl(L"IDC_LVL_YAXIS_LABEL", static_cast<int>(kYAxisLabelId), &m_yLabel, &panel);
  panel.RegisterControl(L"IDC_LVL_ZAXIS_LABEL", static_cast<int>(kZAxisLabelId), &m_zLabel, &panel);
  panel.RegisterControl(L"IDC_LVL_SIZE_LABEL", static_cast<int>(kSizeLabelId), &m_sizeLabel, &panel);
  panel.RegisterControl(L"IDC_LVL_XAXIS", static_cast<int>(kXAxisId), &m_axisCombos[0], &panel);
  panel.RegisterControl(L"IDC_LVL_YAXIS", static_cast<int>(kYAxisId), &m_axisCombos[1], &panel);
  panel.RegisterControl(L"IDC_LVL_ZAXIS", static_cast<int>(kZAxisId), &m_axisCombos[2], &panel);
  panel.RegisterControl(L"IDC_LVL_SIZE", static_cast<int>(kSizeId), &m_axisCombos[3], &panel);
  panel.RegisterControl(L"IDC_LVL_COLOR", static_cast<int>(kColourId), &m_axisCombos[4], &panel);
  panel.RegisterControl(L"IDC_LVL_SONGSIZE", static_cast<int>(kSongSizeId), &m_songSize, &panel);
  panel.RegisterControl(L"IDC_LVL_BGCOLOR", static_cast<int>(kBackgroundId), &m_background, &panel);
  panel.RegisterControl(L"IDC_LVL_RESET", static_cast<int>(kResetId), &m_reset, &panel);
  panel.RegisterControl(L"IDC_LVL_BLOBS", static_cast<int>(kBlobsId), &m_blobs, &panel);
  panel.RegisterControl(L"IDC_LVL_GALAXY", static_cast<int>(kGalaxyId), &m_galaxy, &panel);
}

// A second call returns true without running InitChoices, so the faders keep their positions.
bool CLirumPanoramaLegendDlg::CreateChoices(CWnd* parent) {
  if (m_choices.GetSafeHwnd() != nullptr) return true;
  if (!m_choices.Create(CLirumPanoramaLegendChoicesDlg::IDD, parent)) return false;
  InitChoices();
  return true;
}

void CLirumPanoramaLegendDlg::InitChoices() {
  if (m_songSize.GetSafeHwnd() != nullptr) {
    // Faders work in hundredths: 100 to 600 stands for a song size of 1 to 6, and 0 to 100 below
    // for a background of 0 to 1.
    m_songSize.SetRange(100, 600);
    m_songSize.SetMarkValue(100);
    m_songSize.SetValue(100, false, true);
  }
  if (m_background.GetSafeHwnd() != nullptr) {
    m_background.SetRange(0, 100);
    m_background.SetMarkValue(0);
    m_background.SetValue(0, false, true);
  }
}

void CLirumPanoramaLegendDlg::ShowChoices(bool show) {
  if (m_choices.GetSafeHwnd() == nullptr) return;
  // Refills the palette list on each showing, since its strips depend on the combo's width. The
  // selection is kept; with none (-1) the first entry is taken.
  if (show) FillPaletteCombo(m_paletteCombo.GetCurSel() >= 0 ? m_paletteCombo.GetCurSel() : 0);
  m_choices.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

COV_ComboBox* CLirumPanoramaLegendDlg::GetAxisCombo(int slot) {
  return slot >= 0 && slot < 5 ? &m_axisCombos[slot] : nullptr;
}

void CLirumPanoramaLegendDlg::FillAxisCombo(int slot, const CLirumPanoramaDataDefinition* all) {
  COV_ComboBox* combo = GetAxisCombo(slot);
  if (combo == nullptr || combo->GetSafeHwnd() == nullptr) return;
  // Emptied before the null check, so a missing definition leaves an empty combo and not the old
  // entries.
  combo->ResetContent();
  if (all == nullptr) return;
  for (size_t i = 0; i < all->GetCount(); ++i) {
    const ILirumPanoramaDataType* type = all->GetAt(i);
    if (type == nullptr) continue;
    const int at = combo->AddString(type->GetName().c_str());
    // Row and list index can differ because null types are skipped: with types at 0 and 2 and null
    // at 1, the last one may be row 1 but carries 2. Read the item data, not the row, to find the
    // type.
    if (at >= 0) combo->SetItemData(at, static_cast<DWORD_PTR>(i));
  }
}

// Compares names because `current` is indexed by slot while the combo lists the types of another
// definition. With equal names the first entry wins.
void CLirumPanoramaLegendDlg::SelectAxis(int slot, const CLirumPanoramaDataDefinition* current) {
  COV_ComboBox* combo = GetAxisCombo(slot);
  if (combo == nullptr || combo->GetSafeHwnd() == nullptr || current == nullptr) return;
  const ILirumPanoramaDataType* type = current->GetAt(static_cast<size_t>(slot));
  if (type == nullptr) return;
  const std::wstring name = type->GetName();
  for (int i = 0; i < combo->GetCount(); ++i)
    if (ComboEntryText(*combo, i) == name) {
      combo->SetCurSel(i);
      return;
    }
}

void CLirumPanoramaLegendDlg::SetBackgroundValue(float value) {
  // Rounds for the fader alone: 0.756 puts it at 76, while the listeners get 0.756. They are told
  // even when the fader has no window yet.
  if (m_background.GetSafeHwnd() != nullptr) m_background.SetValue(static_cast<int>(std::lround(value * 100)), false, true);
  CListenerAccu<ILirumPanoramaDataExchange>::ForEachListener(
      [&](ILirumPanoramaDataExchange* l) { l->OnBackgroundChanged(value); });
}

void CLirumPanoramaLegendDlg::SetSongSize(float value) {
  if (m_songSize.GetSafeHwnd() != nullptr) m_songSize.SetValue(static_cast<int>(std::lround(value * 100)), false, true);
  CListenerAccu<ILirumPanoramaDataExchange>::ForEachListener(
      [&](ILirumPanoramaDataExchange* l) { l->OnSongSizeChanged(value); });
}

void CLirumPanoramaLegendDlg::CPaletteComboCreator::OnCreateUnknownControl(COV_Sender*, const std::wstring& name,
                                                                          const RECT& rect, BYTE, CWnd** window) {
  // Other unknown names are left alone, with `window` unchanged.
  if (window == nullptr || name != L"IDC_LVL_PALETTE") return;
  CComboBox& combo = m_legend.m_paletteCombo;
  if (combo.GetSafeHwnd() == nullptr) {
    // The list drops below the box, room for every palette's row.
    RECT placed = rect;
    // A combo box's height at creation includes its dropped list: a box placed at top 10 gets
    // bottom 210, whatever height the layout gave.
    placed.bottom = placed.top + 200;
    if (!combo.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED |
                          CBS_HASSTRINGS,
                      placed, &m_legend.m_choices, kPaletteId))
      return;
    // The combo is a child of the panel, so its notices and draw requests arrive in the panel's
    // WindowProc and come back from there.
    m_legend.m_palettePainter.Attach(combo.GetSafeHwnd(), &m_legend);
  }
  *window = &combo;
}

void CLirumPanoramaLegendDlg::CPaletteComboCreator::OnDestroyUnknownControl(COV_Sender*, const std::wstring& name,
                                                                           const RECT&, BYTE) {
  if (name != L"IDC_LVL_PALETTE") return;
  // The painter lets go of the window before it is destroyed.
  m_legend.m_palettePainter.Detach();
  if (m_legend.m_paletteCombo.GetSafeHwnd() != nullptr) m_legend.m_paletteCombo.DestroyWindow();
}

bool CLirumPanoramaLegendDlg::OnPaletteDrawMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // For the owner-draw messages wParam is the control's id, so those of other controls are turned
  // down here.
  if (wParam != kPaletteId) return false;
  // Asked while the combo is made, before it has its window here.
  if (message == WM_MEASUREITEM) {
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (measure == nullptr) return false;
    measure->itemHeight = CLirumPanoramaPaletteList::kStripHeight + 4;
    *result = TRUE;
    return true;
  }
  if (message != WM_DRAWITEM || m_paletteCombo.GetSafeHwnd() == nullptr) return false;
  auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
  if (item == nullptr) return false;
  // The closed box is painted by the palette painter on its own; the rows
  // of the list go to it as a list's items.
  if (item->itemState & ODS_COMBOBOXEDIT) {
    *result = TRUE;
    return true;
  }
  // Works on a copy so that the sender's structure keeps its control type. SendMessage returns
  // after the row is handled, so a local copy lives long enough.
  DRAWITEMSTRUCT row = *item;
  row.CtlType = ODT_LISTBOX;
  *result = m_paletteCombo.SendMessage(WM_DRAWITEM, wParam, reinterpret_cast<LPARAM>(&row));
  return true;
}

void CLirumPanoramaLegendDlg::DrawPaletteItem(HDC dc, const RECT& rect, int index, bool selected, bool closedBox) {
  m_palettes.DrawPreview(dc, rect, index, selected, closedBox);
}

void CLirumPanoramaLegendDlg::FillPaletteCombo(int selection) {
  if (m_paletteCombo.GetSafeHwnd() == nullptr) return;
  RECT client{};
  m_paletteCombo.GetClientRect(&client);
  // The strips are built for the current client width before the entries are added.
  m_palettes.Build(static_cast<int>(client.right - client.left), kNarrowInset);
  m_palettes.FillComboEx(m_paletteCombo, selection);
  // An index outside the list is not passed on, as SetCurSel would then clear the selection.
  if (selection >= 0 && selection < m_paletteCombo.GetCount()) m_paletteCombo.SetCurSel(selection);
}

// The listeners receive the combo and not the index, so the selection has to be made before they
// are told.
void CLirumPanoramaLegendDlg::SelectPalette(int index) {
  FillPaletteCombo(index);
  CListenerAccu<ILirumPanoramaDataExchange>::ForEachListener(
      [&](ILirumPanoramaDataExchange* l) { l->OnPaletteChanged(&m_paletteCombo); });
}

// Uses the same numbers as OnRendererChanged; a kind other than 0 or 1 unchecks both buttons.
void CLirumPanoramaLegendDlg::SetViewKindButtons(int kind) {
  if (m_galaxy.GetSafeHwnd() != nullptr) m_galaxy.SetCheck(kind == 0 ? 1 : 0, true);
  if (m_blobs.GetSafeHwnd() != nullptr) m_blobs.SetCheck(kind == 1 ? 1 : 0, true);
}

// Returns true when a notice was passed to the listeners; on false the panel gives it to its base
// class.
bool CLirumPanoramaLegendDlg::OnChoiceCommand(UINT id, UINT code) {
  if (code == CBN_SELCHANGE && id == kPaletteId) {
    CListenerAccu<ILirumPanoramaDataExchange>::ForEachListener(
        [&](ILirumPanoramaDataExchange* l) { l->OnPaletteChanged(&m_paletteCombo); });
    return true;
  }
  if (code == CBN_SELCHANGE) {
    using Change = void (ILirumPanoramaDataExchange::*)(COV_ComboBox*);
    // The switch picks the listener method together with its combo, so one loop serves the five
    // axes. A new axis needs a case here, a slot in m_axisCombos and a registered control.
    Change change = nullptr;
    COV_ComboBox* combo = nullptr;
    switch (id) {
      case kXAxisId: change = &ILirumPanoramaDataExchange::OnAxisXChanged; combo = &m_axisCombos[0]; break;
      case kYAxisId: change = &ILirumPanoramaDataExchange::OnAxisYChanged; combo = &m_axisCombos[1]; break;
      case kZAxisId: change = &ILirumPanoramaDataExchange::OnAxisZChanged; combo = &m_axisCombos[2]; break;
      case kSizeId: change = &ILirumPanoramaDataExchange::OnSizeAxisChanged; combo = &m_axisCombos[3]; break;
      case kColourId: change = &ILirumPanoramaDataExchange::OnColourAxisChanged; combo = &m_axisCombos[4]; break;
      default: return false;
    }
    CListenerAccu<ILirumPanoramaDataExchange>::ForEachListener(
        [&](ILirumPanoramaDataExchange* l) { (l->*change)(combo); });
    return true;
  }
  // From here on only button clicks are handled; other notices go back as not handled.
  if (code != BN_CLICKED && code != 0) return false;
  switch (id) {
    case kBlobsId:
      CListenerAccu<ILirumPanoramaDataExchange>::ForEachListener(
          [&](ILirumPanoramaDataExchange* l) { l->OnRendererChanged(1); });
      return true;
    case kGalaxyId:
      CListenerAccu<ILirumPanoramaDataExchange>::ForEachListener(
          [&](ILirumPanoramaDataExchange* l) { l->OnRendererChanged(0); });
      return true;
    case kResetId:
      CListenerAccu<ILirumPanoramaDataExchange>::ForEachListener(
          [&](ILirumPanoramaDataExchange* l) { l->OnResetToDefaults(); });
      return true;
    default:
      return false;
  }
}

void CLirumPanoramaLegendDlg::OnChoiceScroll(HWND from) {
  // Needed before the comparisons: a fader without a window also has a null handle and would
  // match.
  if (from == nullptr) return;
  if (from == m_songSize.GetSafeHwnd()) {
    // Turns hundredths back into the value: position 250 is reported as 2.5.
    const float value = static_cast<float>(m_songSize.GetValue()) / 100.0f;
    CListenerAccu<ILirumPanoramaDataExchange>::ForEachListener(
        [&](ILirumPanoramaDataExchange* l) { l->OnSongSizeChanged(value); });
  } else if (from == m_background.GetSafeHwnd()) {
    const float value = static_cast<float>(m_background.GetValue()) / 100.0f;
    CListenerAccu<ILirumPanoramaDataExchange>::ForEachListener(
        [&](ILirumPanoramaDataExchange* l) { l->OnBackgroundChanged(value); });
  }
}
