// The tree-list list box against the platform layer's list view
// (SysListView32), both in report view with the same rows: inserting the
// rows, sorting them by a column, one page of scrolling with its repaint,
// and painting one page (the whole window, and the tree list's rows area
// alone), each at 1 000 and 100 000 rows.
// Run: build/bin/bench_treelist
// Read the TreeList_* rows against the ListView_* rows of the same size, and
// the per-page rows of both sizes against each other.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/win32/listview/ListView.h"
#include "skin/treelist/TreeListBaseListbox.h"
#include "skin/controls/ScrollBar.h"
#include "skin/treelist/TreeListCtrl.h"

namespace {

constexpr int kWidth = 400, kHeight = 300;

// The rows' texts: a fixed shuffle, so that the sort has work to do.
const std::vector<std::wstring>& Texts(int n) {
  static std::vector<std::wstring> texts;
  if (static_cast<int>(texts.size()) < n) {
    texts.clear();
    unsigned x = 12345;
    for (int i = 0; i < 100000; ++i) {
      x = x * 1103515245u + 12345u;
      wchar_t t[40];
      swprintf(t, 40, L"Title %08u %06d", (x >> 4) % 100000000u, i);
      texts.push_back(t);
    }
  }
  return texts;
}

class Row : public COV_OVTLCViewItem {
 public:
  explicit Row(const std::wstring& text) { SetText(text.c_str()); }
  bool MayHaveChildren() override { return false; }
  bool ShowsCheckBox() override { return false; }
};

CWnd& Parent() {
  static CWnd parent;
  if (parent.GetSafeHwnd() == nullptr)
    parent.CreateEx(0, AfxRegisterWndClass(0), L"bench", WS_POPUP | WS_VISIBLE, 0, 0, kWidth + 20, kHeight + 20,
                    nullptr, nullptr);
  return parent;
}

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

struct TreeList {
  std::unique_ptr<COV_OVTLCBaseListbox> box;
  COV_OVTLCView* view = nullptr;
  TreeList() {
    box = std::make_unique<COV_OVTLCBaseListbox>();
    box->Create(&Parent(), 10, 0, 0, kWidth, kHeight);
    view = box->GetView();
    view->SetViewStyle(2);
  }
  ~TreeList() { box->DestroyWindow(); }
  void Fill(int n) {
    view->SetRedraw(false);
    const auto& texts = Texts(n);
    for (int i = 0; i < n; ++i) box->AddItem(new Row(texts[static_cast<size_t>(i)]));
    view->SetRedraw(true);
  }
  HWND Window() const { return view->GetControlHwnd(); }
};

struct ListView {
  HWND h = nullptr;
  std::vector<std::wstring> keys;
  ListView() {
    h = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, kWidth, kHeight,
                        Parent().GetSafeHwnd(), nullptr, nullptr, nullptr);
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH;
    wchar_t title[] = L"Name";
    c.pszText = title;
    c.cx = kWidth - 20;
    SendMessageW(h, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&c));
  }
  ~ListView() { DestroyWindow(h); }
  void Fill(int n) {
    SendMessageW(h, WM_SETREDRAW, FALSE, 0);
    const auto& texts = Texts(n);
    for (int i = 0; i < n; ++i) {
      LVITEMW item{};
      item.mask = LVIF_TEXT | LVIF_PARAM;
      item.iItem = i;
      item.pszText = const_cast<LPWSTR>(texts[static_cast<size_t>(i)].c_str());
      item.lParam = i;
      ListView_InsertItem(h, &item);
    }
    SendMessageW(h, WM_SETREDRAW, TRUE, 0);
  }
};

bool g_descending = false;
int CALLBACK CompareTexts(LPARAM a, LPARAM b, LPARAM) {
  const auto& texts = Texts(100000);
  const int r = wcscasecmp(texts[static_cast<size_t>(a)].c_str(), texts[static_cast<size_t>(b)].c_str());
  return g_descending ? -r : r;
}

void TreeList_Insert(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    TreeList list;
    state.ResumeTiming();
    list.Fill(n);
    state.PauseTiming();
    list.box->DeleteAllItems();
    state.ResumeTiming();
  }
}

void ListView_Insert(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    ListView list;
    state.ResumeTiming();
    list.Fill(n);
    state.PauseTiming();
    ListView_DeleteAllItems(list.h);
    state.ResumeTiming();
  }
}

void TreeList_Sort(benchmark::State& state) {
  TreeList list;
  list.Fill(static_cast<int>(state.range(0)));
  bool descending = false;
  for (auto _ : state) {
    descending = !descending;
    list.box->SetSortColumn(1, descending);
  }
}

void ListView_Sort(benchmark::State& state) {
  ListView list;
  list.Fill(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    g_descending = !g_descending;
    SendMessageW(list.h, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&CompareTexts));
  }
}

// One page down with its repaint; back to the top (untimed) at the end.
void TreeList_PageDown(benchmark::State& state) {
  TreeList list;
  list.Fill(static_cast<int>(state.range(0)));
  COVTreeListBaseV1_19* ctrl = list.view->GetControl();
  int pages = 0;
  for (auto _ : state) {
    const POINT before = ctrl->GetScrollPosition();
    SendMessageW(list.Window(), WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    UpdateWindow(list.Window());
    ++pages;
    if (ctrl->GetScrollPosition().y == before.y) {
      state.PauseTiming();
      SendMessageW(list.Window(), WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
      UpdateWindow(list.Window());
      Pump();
      state.ResumeTiming();
    }
  }
  state.counters["pages"] = pages;
}

void ListView_PageDown(benchmark::State& state) {
  ListView list;
  list.Fill(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const int before = ListView_GetTopIndex(list.h);
    SendMessageW(list.h, WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    UpdateWindow(list.h);
    if (ListView_GetTopIndex(list.h) == before) {
      state.PauseTiming();
      SendMessageW(list.h, WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
      UpdateWindow(list.h);
      Pump();
      state.ResumeTiming();
    }
  }
}

// Painting one page in the middle of the list.
void TreeList_PaintPage(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TreeList list;
  list.Fill(n);
  list.view->EnsureItemVisible(list.box->GetItemByIndex(n / 2));
  for (auto _ : state) {
    InvalidateRect(list.Window(), nullptr, FALSE);
    UpdateWindow(list.Window());
  }
  // What a page holds, to read the two against each other.
  state.counters["rows"] = list.view->GetControl()->GetVisibleCount();
  state.counters["rowHeight"] = list.view->GetControl()->GetItemHeight();
  // The list box's default columns are wider than the rows' area: the
  // control's horizontal bar shows and repaints with the window.
  COV_ScrollBar* h = list.view->GetControl()->GetScrollBarCtrl(0);
  state.counters["hbar"] = h != nullptr && IsWindowVisible(h->GetSafeHwnd()) ? 1 : 0;
}

// The rows' area only, as the control invalidates it itself when rows or
// the scroll position change: the whole window also repaints the control's
// child scroll bar, which the list view keeps in its frame.
void TreeList_PaintRows(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TreeList list;
  list.Fill(n);
  list.view->EnsureItemVisible(list.box->GetItemByIndex(n / 2));
  RECT items{};
  list.view->GetControl()->GetAreaRect(TLCA_ITEMS, &items);
  for (auto _ : state) {
    InvalidateRect(list.Window(), &items, FALSE);
    UpdateWindow(list.Window());
  }
}

// The control's vertical scroll bar alone, as a whole-window paint
// repaints it (the bar is a child window of the control).
void TreeList_PaintScrollBar(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TreeList list;
  list.Fill(n);
  list.view->EnsureItemVisible(list.box->GetItemByIndex(n / 2));
  COV_ScrollBar* bar = list.view->GetControl()->GetScrollBarCtrl(1);
  HWND h = bar != nullptr ? bar->GetSafeHwnd() : nullptr;
  if (h == nullptr) {
    state.SkipWithError("the control has no vertical scroll bar window");
    return;
  }
  for (auto _ : state) {
    InvalidateRect(h, nullptr, FALSE);
    UpdateWindow(h);
  }
}

void ListView_PaintPage(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ListView list;
  list.Fill(n);
  ListView_EnsureVisible(list.h, n / 2, FALSE);
  for (auto _ : state) {
    InvalidateRect(list.h, nullptr, FALSE);
    UpdateWindow(list.h);
  }
  state.counters["rows"] = static_cast<double>(ListView_GetCountPerPage(list.h));
  RECT row{};
  row.left = LVIR_BOUNDS;
  SendMessageW(list.h, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
  state.counters["rowHeight"] = row.bottom - row.top;
  SCROLLINFO h{};
  h.cbSize = sizeof h;
  h.fMask = SIF_ALL;
  state.counters["hbar"] = GetScrollInfo(list.h, SB_HORZ, &h) && h.nMax >= static_cast<int>(h.nPage) ? 1 : 0;
}

// A whole pass from the top to the end, page by page (the rows' count of pages).
void TreeList_ScrollToEnd(benchmark::State& state) {
  TreeList list;
  list.Fill(static_cast<int>(state.range(0)));
  COVTreeListBaseV1_19* ctrl = list.view->GetControl();
  for (auto _ : state) {
    for (POINT before{-1, -1}; ctrl->GetScrollPosition().y != before.y;) {
      before = ctrl->GetScrollPosition();
      SendMessageW(list.Window(), WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
      UpdateWindow(list.Window());
    }
    state.PauseTiming();
    SendMessageW(list.Window(), WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    state.ResumeTiming();
  }
}

void ListView_ScrollToEnd(benchmark::State& state) {
  ListView list;
  list.Fill(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (int before = -1; ListView_GetTopIndex(list.h) != before;) {
      before = ListView_GetTopIndex(list.h);
      SendMessageW(list.h, WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
      UpdateWindow(list.h);
    }
    state.PauseTiming();
    SendMessageW(list.h, WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(TreeList_Insert)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ListView_Insert)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(TreeList_Sort)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ListView_Sort)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(TreeList_PageDown)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ListView_PageDown)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(TreeList_PaintPage)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(TreeList_PaintRows)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(TreeList_PaintScrollBar)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ListView_PaintPage)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(TreeList_ScrollToEnd)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ListView_ScrollToEnd)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
