// Registration of the standard control classes when the library is linked,
// and the non-client painting the window manager leaves to the drawing
// layer: scroll bars and client edges are drawn here after its frame.

#include "platform/win32/controls/detail/Register.h"
#include "platform/win32/user/detail/ScrollBarHooks.h"
#include "platform/win32/user/DcProvider.h"

namespace sonvera::gdi {
// The drawing layer's provider installation (platform/win32/gdi/Dc.cpp);
// called first so our wrapper sits in front of it whatever the order of
// static initialisation.
void EnsureProvider();
}  // namespace sonvera::gdi

namespace sonvera::controls::detail {

namespace {

using win32::user::DcProvider;
using win32::user::DcRequest;
using win32::user::SurfacePixels;

class NonClientProvider : public DcProvider {
 public:
  explicit NonClientProvider(DcProvider* inner) : inner_(inner) {}
  HDC Acquire(const DcRequest& request) override { return inner_->Acquire(request); }
  void Release(HDC dc) override { inner_->Release(dc); }
  HWND WindowOf(HDC dc) override { return inner_->WindowOf(dc); }
  int FillRect(HDC dc, const RECT* rect, HBRUSH brush) override { return inner_->FillRect(dc, rect, brush); }
  HBRUSH SysColorBrush(int index) override { return inner_->SysColorBrush(index); }
  bool RegionRects(HRGN region, std::vector<RECT>& out) override { return inner_->RegionRects(region, out); }
  bool SetRegionRects(HRGN region, const std::vector<RECT>& rects) override {
    return inner_->SetRegionRects(region, rects);
  }
  bool PaintNonClient(HWND hwnd, bool active) override {
    bool drawn = inner_->PaintNonClient(hwnd, active);
    PaintClientEdges(hwnd);
    PaintWindowBars(hwnd, ScrollPart::None, -1);
    return drawn;
  }
  bool DeleteRegion(HRGN region) override { return inner_->DeleteRegion(region); }
  bool ReadSurface(HWND topLevel, const std::function<void(const SurfacePixels&)>& use) override {
    return inner_->ReadSurface(topLevel, use);
  }

 private:
  DcProvider* inner_;
};

}  // namespace

void InstallNonClientPainting() {
  static NonClientProvider* provider = [] {
    gdi::EnsureProvider();
    auto* p = new NonClientProvider(&win32::user::CurrentDcProvider());
    win32::user::SetDcProvider(p);
    return p;
  }();
  (void)provider;
}

namespace {
struct RegisterAtStart {
  RegisterAtStart() { sonvera::controls::RegisterStandardControls(); }
} g_register;
}  // namespace

}  // namespace sonvera::controls::detail

extern "C" {
// Named by the link options of platform_win32_controls so this object is always linked.
int sonvera_controls_anchor = 0;
}

BOOL sonvera::controls::RegisterStandardControls() {
  using namespace sonvera::controls::detail;
  InstallNonClientPainting();
  sonvera::win32::user::GetScrollBarMouseHook() = &sonvera::controls::ScrollBarMouse;
  static const bool done = [] {
    RegisterButtonClass();
    RegisterStaticClass();
    RegisterEditClass();
    RegisterListBoxClass();
    RegisterComboBoxClass();
    RegisterScrollBarClass();
    return true;
  }();
  (void)done;
  WNDCLASSEXW wc{};
  for (const wchar_t* name : {L"Button", L"Static", L"Edit", L"ListBox", L"ComboBox", L"ComboLBox", L"ScrollBar"})
    if (!GetClassInfoExW(nullptr, name, &wc)) return FALSE;
  return TRUE;
}
