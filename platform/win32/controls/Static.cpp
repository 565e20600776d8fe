// The "Static" class: text, frames and rectangles, etched lines, bitmaps
// and icons, owner-drawn statics.

#include "platform/win32/controls/detail/Register.h"

#if __has_include("platform/win32/gdi/Icons.h")
#include "platform/win32/gdi/Icons.h"
// Without the icon header, an SS_ICON static still stores its image and takes the icon size, but
// paints just its background.
#define SONVERA_CONTROLS_HAVE_ICONS 1
#endif

namespace sonvera::controls::detail {

namespace {

// The font and image are handles belonging to whoever set them. Deleting this state does not free
// them, so they must outlive their use here.
struct Static {
  HFONT font = nullptr;
  HANDLE image = nullptr;
  UINT imageType = IMAGE_BITMAP;
};

Static* S(HWND hwnd) { return StateOf<Static>(hwnd); }

void Redraw(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
}

// The type within SS_TYPEMASK is a number, not a set of bits, so it is compared as a whole. Later
// steps override the type's wrapping: SS_CENTER with SS_CENTERIMAGE and SS_ENDELLIPSIS ends as one
// centred line with an ellipsis.
UINT TextFormat(DWORD style) {
  DWORD t = style & SS_TYPEMASK;
  UINT f = DT_EXPANDTABS;
  switch (t) {
    case SS_CENTER: f |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: f |= DT_RIGHT | DT_WORDBREAK; break;
    // Assigned rather than added, which drops tab expansion for simple text.
    case SS_SIMPLE: f = DT_SINGLELINE | DT_NOCLIP; break;
    case SS_LEFTNOWORDWRAP: f |= DT_LEFT; break;
    default: f |= DT_LEFT | DT_WORDBREAK; break;
  }
  if (style & SS_NOPREFIX) f |= DT_NOPREFIX;
  // DT_VCENTER works only together with DT_SINGLELINE, so word wrapping has to go.
  if (style & SS_CENTERIMAGE) f = (f & ~static_cast<UINT>(DT_WORDBREAK)) | DT_SINGLELINE | DT_VCENTER;
  // An ellipsis needs one line to shorten.
  switch (style & SS_ELLIPSISMASK) {
    case SS_ENDELLIPSIS: f = (f & ~static_cast<UINT>(DT_WORDBREAK)) | DT_END_ELLIPSIS | DT_SINGLELINE; break;
    case SS_PATHELLIPSIS: f = (f & ~static_cast<UINT>(DT_WORDBREAK)) | DT_PATH_ELLIPSIS | DT_SINGLELINE; break;
    case SS_WORDELLIPSIS: f = (f & ~static_cast<UINT>(DT_WORDBREAK)) | DT_WORD_ELLIPSIS | DT_SINGLELINE; break;
    default: break;
  }
  return f;
}

void Paint(HWND hwnd, HDC dc) {
  Static* s = S(hwnd);
  if (!s) return;
  RECT r;
  GetClientRect(hwnd, &r);
  DWORD style = StyleOf(hwnd);
  DWORD t = style & SS_TYPEMASK;
  bool enabled = IsWindowEnabled(hwnd) != FALSE;
  // These kinds use system colours and return before the parent is asked for any. The frame and
  // etched cases draw lines and leave the interior untouched.
  switch (t) {
    case SS_BLACKRECT: FillSys(dc, r, COLOR_WINDOWFRAME); return;
    case SS_GRAYRECT: FillSys(dc, r, COLOR_BACKGROUND); return;
    case SS_WHITERECT: FillSys(dc, r, COLOR_WINDOW); return;
    case SS_BLACKFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME)); return;
    case SS_GRAYFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_BACKGROUND)); return;
    case SS_WHITEFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOW)); return;
    case SS_ETCHEDHORZ: DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP); return;
    case SS_ETCHEDVERT: DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT); return;
    case SS_ETCHEDFRAME: DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT); return;
    default: break;
  }
  HBRUSH bg = ControlColor(hwnd, dc, WM_CTLCOLORSTATIC);
  if (t == SS_OWNERDRAW) {
    DRAWITEMSTRUCT di{};
    di.CtlType = ODT_STATIC;
    di.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    di.itemAction = ODA_DRAWENTIRE;
    di.itemState = enabled ? 0 : ODS_DISABLED;
    di.hwndItem = hwnd;
    di.hDC = dc;
    di.rcItem = r;
    if (HWND target = NotifyTarget(hwnd)) SendMessageW(target, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    // Returns before the background fill. As WM_ERASEBKGND also paints nothing, the parent's
    // WM_DRAWITEM handler has to cover the whole rectangle.
    return;
  }
  FillRect(dc, &r, bg);
  if (t == SS_BITMAP) {
    BITMAP bm{};
    if (s->image && GetObjectW(s->image, sizeof(bm), &bm)) {
      int x = 0, y = 0;
      if (style & SS_CENTERIMAGE) {
        // An image larger than the control gets a negative offset and is cropped on both sides:
        // width 140 in a control of 100 starts at -20.
        x = (r.right - bm.bmWidth) / 2;
        y = (r.bottom - bm.bmHeight) / 2;
      }
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, s->image);
      BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
      // The bitmap has to leave the memory DC before that is deleted, and a bitmap can be selected
      // into only one DC at a time.
      SelectObject(mem, old);
      DeleteDC(mem);
    }
    return;
  }
  if (t == SS_ICON) {
#ifdef SONVERA_CONTROLS_HAVE_ICONS
    if (s->image) {
      int x = 0, y = 0;
      int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
      if (style & SS_CENTERIMAGE) {
        x = (r.right - cx) / 2;
        y = (r.bottom - cy) / 2;
      }
      // A size of 0 without DI_DEFAULTSIZE tells DrawIconEx to use the icon's actual size.
      DrawIconEx(dc, x, y, static_cast<HICON>(s->image), (style & SS_REALSIZEIMAGE) ? 0 : cx,
                 (style & SS_REALSIZEIMAGE) ? 0 : cy, 0, nullptr, DI_NORMAL);
    }
#endif
    return;
  }
  std::wstring text = WindowText(hwnd);
  HGDIOBJ oldFont = SelectObject(dc, s->font ? s->font : DefaultFont());
  int oldMode = SetBkMode(dc, t == SS_SIMPLE ? OPAQUE : TRANSPARENT);
  // A disabled text is grey unless the parent chose a colour of its own
  // (the system's grey may not stand off the parent's ground).
  if (!enabled && GetTextColor(dc) == GetSysColor(COLOR_BTNTEXT)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, TextFormat(style));
  // With WM_PRINTCLIENT the DC belongs to the caller, so the background mode and font are put
  // back. This also keeps s->font from staying selected after painting.
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
}

// Image statics take the size of their picture unless told otherwise.
void FitToImage(HWND hwnd, Static* s) {
  DWORD style = StyleOf(hwnd);
  if (style & (SS_CENTERIMAGE | SS_REALSIZECONTROL)) return;
  int w = 0, h = 0;
  if ((style & SS_TYPEMASK) == SS_BITMAP) {
    BITMAP bm{};
    // With no image, or a handle that GetObjectW cannot describe, the control keeps its present
    // size.
    if (!s->image || !GetObjectW(s->image, sizeof(bm), &bm)) return;
    w = bm.bmWidth;
    h = bm.bmHeight;
  } else if ((style & SS_TYPEMASK) == SS_ICON) {
    if (!s->image) return;
    w = GetSystemMetrics(SM_CXICON);
    h = GetSystemMetrics(SM_CYICON);
  } else {
    return;
  }
  SetWindowPos(hwnd, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Fetched before the switch, so during WM_NCCREATE it does not yet point to the state allocated
  // there. Several cases below test it for null for the times when no state exists.
  Static* s = S(hwnd);
  DWORD style = StyleOf(hwnd);
  switch (msg) {
    case WM_NCCREATE: {
      SetState(hwnd, new Static);
      // A sunken static is one with a static edge.
      if (style & SS_SUNKEN) SetWindowLongW(hwnd, GWL_EXSTYLE, static_cast<LONG>(ExStyleOf(hwnd) | WS_EX_STATICEDGE));
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      DWORD t = style & SS_TYPEMASK;
      if (t == SS_ICON || t == SS_BITMAP) {
        // Icons and bitmaps by resource name are not loaded here; the text is not a caption.
        return TRUE;
      }
      (void)cs;
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    case WM_NCDESTROY:
      delete s;
      // Cleared so that a message arriving after this one does not reach freed memory.
      SetState(hwnd, nullptr);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      Paint(hwnd, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      Paint(hwnd, reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_NCHITTEST:
      // Statics let the mouse through unless they notify.
      return (style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
      if (style & SS_NOTIFY) NotifyParent(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDBLCLK:
      if (style & SS_NOTIFY) NotifyParent(hwnd, STN_DBLCLK);
      return 0;
    case WM_ENABLE:
      if (style & SS_NOTIFY) NotifyParent(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
      Redraw(hwnd);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_SETTEXT: {
      // The default procedure stores the text first, and the repaint then reads it back through
      // WindowText.
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      Redraw(hwnd);
      return r;
    }
    case WM_SETFONT:
      if (s) s->font = reinterpret_cast<HFONT>(wParam);
      if (lParam) Redraw(hwnd);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s ? s->font : nullptr);
    case STM_SETICON:
    case STM_SETIMAGE: {
      if (!s) return 0;
      UINT type = msg == STM_SETICON ? IMAGE_ICON : static_cast<UINT>(wParam);
      DWORD t = style & SS_TYPEMASK;
      // The image must match the static's kind, as on Windows.
      if ((type == IMAGE_BITMAP && t != SS_BITMAP) || ((type == IMAGE_ICON || type == IMAGE_CURSOR) && t != SS_ICON) ||
          type == IMAGE_ENHMETAFILE)
        return 0;
      // The previous handle is returned rather than freed, so the caller can release it. The new
      // one must be stored before FitToImage, which measures s->image.
      HANDLE old = s->image;
      s->image = reinterpret_cast<HANDLE>(msg == STM_SETICON ? wParam : static_cast<WPARAM>(lParam));
      s->imageType = type;
      FitToImage(hwnd, s);
      Redraw(hwnd);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON:
      // Cursors are reported here as well as icons. A static that was never given an image has
      // type IMAGE_BITMAP and yields 0.
      return s && s->imageType != IMAGE_BITMAP ? reinterpret_cast<LRESULT>(s->image) : 0;
    case STM_GETIMAGE:
      return s && s->imageType == static_cast<UINT>(wParam) ? reinterpret_cast<LRESULT>(s->image) : 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

// CS_DBLCLKS is what makes the double-click messages, and so STN_DBLCLK, arrive. The two redraw
// styles repaint the whole control on resizing, which centred content needs because all of it
// moves.
void RegisterStaticClass() { RegisterControlClass(L"Static", StaticProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW); }

}  // namespace sonvera::controls::detail
