#include "skin/drawing/LayoutManager.h"

#include <cmath>
#include <cwchar>

#include "platform/mfc/Wnd.h"
#include "skin/drawing/ControlBase.h"
#include "skin/drawing/StringAndIntTable.h"

namespace {

constexpr int kHorizontalBits = OVGUI_LEFT | OVGUI_RIGHT;
constexpr int kVerticalBits = OVGUI_TOP | OVGUI_BOTTOM;
constexpr int kMoverFlags = OVGUI_SIZEX | OVGUI_SIZEY | OVGUI_CENTERX | OVGUI_CENTERY;

// v percent of extent, in single precision, rounded half away from zero.
int Percent(int v, int extent) {
  const float p = static_cast<float>(v) / 100.0f * static_cast<float>(extent);
  return static_cast<int>(std::lround(p));
}

int ReferenceEdge(int anchor, const RECT& f, bool* ok) {
  *ok = true;
  switch (anchor) {
    case OVGUI_LEFT: return f.left;
    case OVGUI_RIGHT: return f.right;
    case OVGUI_TOP: return f.top;
    case OVGUI_BOTTOM: return f.bottom;
    default: *ok = false; return 0;
  }
}

// Moves one edge to `edge`; without the axis's size flag the opposite edge
// follows, so the extent stays.
void MoveEdge(LONG& edgeValue, LONG& opposite, int target, bool sizeFlag) {
  const LONG delta = target - edgeValue;
  edgeValue = target;
  if (!sizeFlag) opposite += delta;
}

}  // namespace

COVAlignmentInfo COVAlignmentInfo::Inverse() const {
  COVAlignmentInfo inv;
  inv.control = reference;
  inv.reference = control;
  inv.flags = flags;
  // Later steps overwrite earlier ones, in the order left, top, right, bottom.
  if (anchorLeft == OVGUI_LEFT) {
    inv.anchorLeft = OVGUI_LEFT;
    inv.left = -left;
  } else if (anchorLeft == OVGUI_RIGHT) {
    inv.anchorRight = OVGUI_LEFT;
    inv.right = -left;
  }
  if (anchorTop == OVGUI_TOP) {
    inv.anchorTop = OVGUI_TOP;
    inv.top = -top;
  } else if (anchorTop == OVGUI_BOTTOM) {
    inv.anchorBottom = OVGUI_TOP;
    inv.bottom = -top;
  }
  if (anchorRight == OVGUI_RIGHT) {
    inv.anchorRight = OVGUI_RIGHT;
    inv.right = -right;
  } else if (anchorRight == OVGUI_LEFT) {
    inv.anchorLeft = OVGUI_RIGHT;
    inv.left = -right;
  }
  if (anchorBottom == OVGUI_BOTTOM) {
    inv.anchorBottom = OVGUI_BOTTOM;
    inv.bottom = -bottom;
  } else if (anchorBottom == OVGUI_TOP) {
    inv.anchorTop = OVGUI_BOTTOM;
    inv.top = -bottom;
  }
  return inv;
}

COVLayoutManager::COVLayoutManager() {
  m_sets.emplace_back();
  m_sets.back().reserve(10);
}

COVLayoutManager::~COVLayoutManager() = default;

bool COVLayoutManager::SetDialog(CWnd* dialog) {
  if (dialog == nullptr) return false;
  m_dialog = dialog;
  m_current = 0;
  return true;
}

bool COVLayoutManager::AddAlignment(unsigned set, HWND reference, HWND control, int anchorLeft, int anchorTop,
                                    int anchorRight, int anchorBottom, int flags, int left, int top, int right,
                                    int bottom) {
  if (((anchorLeft & 0xFF) & kVerticalBits) || ((anchorRight & 0xFF) & kVerticalBits)) return false;
  if (((anchorTop & 0xFF) & kHorizontalBits) || ((anchorBottom & 0xFF) & kHorizontalBits)) return false;
  if (set > m_sets.size()) return false;
  if (set == m_sets.size()) {
    m_sets.emplace_back();
    m_sets.back().reserve(10);
  }
  COVAlignmentInfo rule;
  rule.control = control;
  rule.reference = reference;
  rule.anchorLeft = static_cast<uint8_t>(anchorLeft);
  rule.anchorTop = static_cast<uint8_t>(anchorTop);
  rule.anchorRight = static_cast<uint8_t>(anchorRight);
  rule.anchorBottom = static_cast<uint8_t>(anchorBottom);
  rule.flags = flags;
  rule.left = left;
  rule.top = top;
  rule.right = right;
  rule.bottom = bottom;
  const COVAlignmentInfo inverse = rule.Inverse();
  std::vector<COVAlignmentInfo>& records = m_sets[set];
  bool ruleKnown = false, inverseKnown = false;
  for (const COVAlignmentInfo& r : records) {
    if (r == rule) ruleKnown = true;
    if (r == inverse) inverseKnown = true;
  }
  // Rules sit at even positions with their inverse behind them; storing
  // only one of the two would break that, so a half-known pair is dropped.
  if (!ruleKnown && !inverseKnown) {
    records.push_back(rule);
    records.push_back(inverse);
  }
  return !records.empty();
}

bool COVLayoutManager::SelectLayout(unsigned set) {
  if (set >= m_sets.size()) return false;
  m_current = set;
  return true;
}

std::vector<COVAlignmentInfo> COVLayoutManager::GetRules(unsigned set) const {
  std::vector<COVAlignmentInfo> rules;
  if (set >= m_sets.size()) return rules;
  for (size_t i = 0; i < m_sets[set].size(); i += 2) rules.push_back(m_sets[set][i]);
  return rules;
}

void COVLayoutManager::ApplyRule(const COVAlignmentInfo& rule) {
  if (rule.control == nullptr || !IsWindow(rule.control)) return;
  HWND dialog = m_dialog ? m_dialog->GetSafeHwnd() : nullptr;
  RECT f{};
  if (rule.reference != nullptr) {
    if (!IsWindow(rule.reference)) return;
    GetWindowRect(rule.reference, &f);
  } else {
    if (dialog == nullptr || !IsWindow(dialog)) return;
    GetClientRect(dialog, &f);
    MapWindowPoints(dialog, nullptr, reinterpret_cast<POINT*>(&f), 2);
  }
  RECT r{};
  GetWindowRect(rule.control, &r);
  const RECT former = r;
  const int w = f.right - f.left, h = f.bottom - f.top;
  const int aL = rule.anchorLeft, aT = rule.anchorTop, aR = rule.anchorRight, aB = rule.anchorBottom;

  bool percentApplied = false;
  // Horizontal percentages: the first case that applies.
  if (aL == OVGUI_PERCENT_WIDTH && aR == OVGUI_PERCENT_WIDTH && (rule.flags & OVGUI_SIZEX)) {
    r.left = f.left + Percent(rule.left, w);
    r.right = f.left + Percent(rule.right, w);
    percentApplied = true;
  } else if (rule.flags == OVGUI_SIZEX) {
    if (aL == OVGUI_PERCENT_WIDTH && aR == 0) {
      r.left = r.right - Percent(rule.left, w);  // the percentage is the width
      percentApplied = true;
    } else if (aR == OVGUI_PERCENT_WIDTH && aL == 0) {
      r.right = r.left + Percent(rule.right, w);
      percentApplied = true;
    }
  } else if (aL == OVGUI_PERCENT_WIDTH) {
    const LONG width = r.right - r.left;
    r.left = f.left + Percent(rule.left, w);
    r.right = r.left + width;
    percentApplied = true;
  } else if (aR == OVGUI_PERCENT_WIDTH) {
    const LONG width = r.right - r.left;
    r.right = f.left + Percent(rule.right, w);
    r.left = r.right - width;
    percentApplied = true;
  }
  // Vertical percentages, measured from the reference's top.
  if (aT == OVGUI_PERCENT_HEIGHT && aB == OVGUI_PERCENT_HEIGHT && (rule.flags & OVGUI_SIZEY)) {
    r.top = f.top + Percent(rule.top, h);
    r.bottom = f.top + Percent(rule.bottom, h);
    percentApplied = true;
  } else if (rule.flags == OVGUI_SIZEY) {
    if (aT == OVGUI_PERCENT_HEIGHT && aB == 0) {
      r.top = r.bottom - Percent(rule.top, h);
      percentApplied = true;
    } else if (aB == OVGUI_PERCENT_HEIGHT && aT == 0) {
      r.bottom = r.top + Percent(rule.bottom, h);
      percentApplied = true;
    }
  } else if (aT == OVGUI_PERCENT_HEIGHT) {
    const LONG height = r.bottom - r.top;
    r.top = f.top + Percent(rule.top, h);
    r.bottom = r.top + height;
    percentApplied = true;
  } else if (aB == OVGUI_PERCENT_HEIGHT) {
    const LONG height = r.bottom - r.top;
    r.bottom = f.top + Percent(rule.bottom, h);
    r.top = r.bottom - height;
    percentApplied = true;
  }

  if (!percentApplied) {
    const bool sizeX = (rule.flags & OVGUI_SIZEX) != 0, sizeY = (rule.flags & OVGUI_SIZEY) != 0;
    bool ok = false;
    int edge = ReferenceEdge(aL, f, &ok);
    if (ok) MoveEdge(r.left, r.right, edge - rule.left, sizeX);
    edge = ReferenceEdge(aT, f, &ok);
    if (ok) MoveEdge(r.top, r.bottom, edge - rule.top, sizeY);
    edge = ReferenceEdge(aR, f, &ok);
    if (ok) MoveEdge(r.right, r.left, edge - rule.right, sizeX);
    edge = ReferenceEdge(aB, f, &ok);
    if (ok) MoveEdge(r.bottom, r.top, edge - rule.bottom, sizeY);
  }

  if (rule.flags & (OVGUI_CENTERX | OVGUI_CENTERY)) {
    const int dx = (f.left + f.right) / 2 - (r.left + r.right) / 2 + rule.left;
    const int dy = (f.top + f.bottom) / 2 - (r.top + r.bottom) / 2 + rule.top;
    if (rule.flags & OVGUI_CENTERX) OffsetRect(&r, dx, 0);
    if (rule.flags & OVGUI_CENTERY) OffsetRect(&r, 0, dy);
  }

  const LONG_PTR style = GetWindowLongPtrW(rule.control, GWL_STYLE);
  if (style & WS_CHILD) MapWindowPoints(nullptr, GetParent(rule.control), reinterpret_cast<POINT*>(&r), 2);
  const bool resize = (rule.flags & (OVGUI_SIZEX | OVGUI_SIZEY)) ||
                      ((aL | aT | aR | aB) & (OVGUI_PERCENT_WIDTH | OVGUI_PERCENT_HEIGHT));
  SetWindowPos(rule.control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | (resize ? 0 : SWP_NOSIZE));

  if (rule.flags & OVGUI_REDRAW_FORMER_AREA) {
    HWND area = rule.reference != nullptr ? GetParent(rule.control) : dialog;
    RECT old = former;
    MapWindowPoints(nullptr, area, reinterpret_cast<POINT*>(&old), 2);
    InvalidateRect(area, &old, TRUE);
    InvalidateRect(rule.control, nullptr, TRUE);
  }
}

void COVLayoutManager::RedrawControl(HWND control) {
  if (control == nullptr || !IsWindow(control)) return;
  // A skinned control redraws itself (its own drawing may not go through
  // WM_PAINT alone).
  if (auto* skinned = dynamic_cast<COV_ControlBase*>(CWnd::FromHandlePermanent(control))) {
    skinned->Redraw();
    return;
  }
  if (GetWindowLongPtrW(control, GWL_STYLE) & WS_CLIPCHILDREN)
    RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  else
    InvalidateRect(control, nullptr, FALSE);
}

bool COVLayoutManager::UpdateLayout(int, int) {
  if (m_current >= m_sets.size()) return true;
  const std::vector<COVAlignmentInfo>& records = m_sets[m_current];
  for (size_t i = 0; i < records.size(); i += 2) ApplyRule(records[i]);
  if (m_bRedraw)
    for (size_t i = 0; i < records.size(); i += 2) RedrawControl(records[i].control);
  return true;
}

bool COVLayoutManager::AddAlignmentFromText(unsigned set, const std::wstring& value,
                                            const std::function<HWND(const std::wstring&)>& resolve) {
  std::wstring text;
  for (wchar_t c : value) {
    if (c == L'\n' || c == L'\r') break;
    if (c == L' ' || c == L'\t') continue;
    text.push_back(c);
  }
  std::vector<std::wstring> fields;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(L',', start);
    fields.push_back(text.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
    if (comma == std::wstring::npos) break;
    start = comma + 1;
  }
  fields.resize(std::max<size_t>(fields.size(), 11));

  const COVStringAndIntTable* names = COVStringAndIntTable::GetInstance();
  auto flagsOf = [names](const std::wstring& field) {
    DWORD v = 0;
    if (names != nullptr) names->ParseFlags(field.c_str(), &v);
    return static_cast<int>(v);
  };
  const int aL = flagsOf(fields[2]), aT = flagsOf(fields[3]), aR = flagsOf(fields[4]), aB = flagsOf(fields[5]);
  const int flags = flagsOf(fields[6]);
  int numbers[4] = {0, 0, 0, 0};
  bool allNumbers = true;
  for (int i = 0; i < 4; ++i) {
    const std::wstring& field = fields[7 + i];
    if (field.empty()) {
      allNumbers = false;
      break;
    }
    numbers[i] = static_cast<int>(std::wcstol(field.c_str(), nullptr, 10));
  }
  if (!allNumbers) numbers[0] = numbers[1] = numbers[2] = numbers[3] = 0;

  auto horizontalOk = [](int a) { return a == 0 || a == OVGUI_LEFT || a == OVGUI_RIGHT || a == OVGUI_PERCENT_WIDTH; };
  auto verticalOk = [](int a) { return a == 0 || a == OVGUI_TOP || a == OVGUI_BOTTOM || a == OVGUI_PERCENT_HEIGHT; };
  if (!horizontalOk(aL) || !horizontalOk(aR) || !verticalOk(aT) || !verticalOk(aB)) return false;
  if (flags != 0 && (flags & kMoverFlags) == 0) return false;

  HWND control = resolve ? resolve(fields[0]) : nullptr;
  HWND reference = (resolve && !fields[1].empty()) ? resolve(fields[1]) : nullptr;
  return AddAlignment(set, reference, control, aL, aT, aR, aB, flags, numbers[0], numbers[1], numbers[2],
                      numbers[3]);
}
