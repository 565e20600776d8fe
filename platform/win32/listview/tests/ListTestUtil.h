#pragma once
// A parent window that records the WM_NOTIFY its list, header and tree
// views send (in order, with the fields that matter per code), answers
// chosen codes with chosen results, and input helpers at control
// coordinates for the headless window layer.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/controls/Controls.h"
#include "platform/win32/controls/tests/ControlTestUtil.h"
#include "platform/win32/listview/ListView.h"
#include "platform/win32/listview/TreeView.h"

namespace sonvera::listview::tests {

struct Note {
  UINT code = 0;
  UINT_PTR id = 0;
  int item = -1;       // iItem (list, header), or -1
  int sub = 0;         // iSubItem (list), iButton (header)
  UINT newState = 0;   // list: uNewState; header: width (HDI_WIDTH) or order (HDI_ORDER)
  UINT oldState = 0;
  UINT changed = 0;    // list: uChanged; header: the item mask given
  UINT action = 0;     // tree: action
  HTREEITEM treeOld = nullptr, treeNew = nullptr;
  std::wstring text;   // label edit text (empty when cancelled), or dispinfo text
  bool textNull = false;
};

std::string CodeName(UINT code);
std::string Describe(const std::vector<Note>& notes);

class Parent {
 public:
  Parent(int width = 480, int height = 360);
  ~Parent();
  Parent(const Parent&) = delete;
  Parent& operator=(const Parent&) = delete;
  HWND hwnd() const { return hwnd_; }
  HWND Add(const wchar_t* cls, DWORD style, int x, int y, int w, int h, int id);

  // Notifications since the last Clear (custom draw and display-info
  // requests are left out unless asked for).
  std::vector<Note> Notes() const;
  std::vector<UINT> Codes() const;
  void Clear();
  void RecordCustomDraw(bool on);
  void RecordDispInfo(bool on);

  // What WM_NOTIFY answers for a code (default 0).
  void Answer(UINT code, LRESULT result);
  // Any other code: called instead of the fixed answer.
  void On(UINT code, std::function<LRESULT(NMHDR*)> f);
  // Custom draw: called with the NMCUSTOMDRAW*, its result is the answer.
  void OnCustomDraw(std::function<LRESULT(NMHDR*)> f);
  // LVN_GETDISPINFO / TVN_GETDISPINFO / LVN_ODFINDITEM / HDN_GETDISPINFO.
  void OnDispInfo(std::function<LRESULT(NMHDR*)> f);
  // WM_DRAWITEM (header owner draw): item ids in order.
  std::vector<UINT> DrawnItems() const;
  // WM_CONTEXTMENU that reached the parent: the window it names.
  std::vector<HWND> ContextMenus() const;

 private:
  HWND hwnd_ = nullptr;
};

// Pumping, keys, typing and pixels are the standard controls' helpers;
// the mouse here stamps its own times (see the .cpp).
using sonvera::controls::tests::CountColor;
using sonvera::controls::tests::Key;
using sonvera::controls::tests::KeyWith;
using sonvera::controls::tests::Paint;
using sonvera::controls::tests::Pixel;
using sonvera::controls::tests::Pump;
using sonvera::controls::tests::PumpFor;
using sonvera::controls::tests::Type;

void Click(HWND hwnd, int x, int y);
void RightClick(HWND hwnd, int x, int y);
void DoubleClick(HWND hwnd, int x, int y);
void Down(HWND hwnd, int x, int y);
void Move(HWND hwnd, int x, int y);
void Up(HWND hwnd, int x, int y);
void Wheel(HWND hwnd, int delta, int x, int y);

// List view helpers.
int AddColumn(HWND list, int index, const wchar_t* text, int width, int fmt = LVCFMT_LEFT);
int AddItem(HWND list, int index, const wchar_t* text, LPARAM param = 0);
void SetSubItem(HWND list, int item, int sub, const wchar_t* text);
// Copies text into a notification's buffer of cch characters.
void CopyOutForTest(const std::wstring& text, LPWSTR buffer, int cch);
std::wstring ItemText(HWND list, int item, int sub = 0);
std::vector<int> Selected(HWND list);

// An image list of 16x16 images, each filled with one of the colours.
HIMAGELIST SolidImages(std::initializer_list<COLORREF> colors);

// Tree view helpers.
HTREEITEM AddNode(HWND tree, HTREEITEM parent, const wchar_t* text, HTREEITEM after = TVI_LAST, LPARAM param = 0);
std::wstring NodeText(HWND tree, HTREEITEM item);

}  // namespace sonvera::listview::tests
