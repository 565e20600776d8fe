/*
 * Checks the colour scale conversions on their own, then runs ChooseColorW with scripted clicks
 * and keys. A dialog test sets up a Chooser and queues its steps with owner.Script before the
 * call, which blocks until a step ends the dialog. Swatches, spectrum and preview have no control
 * to address, so the tests find them by dialog-unit rectangles that must match the dialog's
 * layout. A result is read from the CHOOSECOLORW and the custom colour array, which the dialog
 * writes through the pointers it was given.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/commdlg/CommDlg.h"
#include "platform/win32/commdlg/detail/ColorMath.h"
#include "platform/win32/commdlg/tests/CommDlgTestUtil.h"
#include "platform/win32/gdi/Testing.h"

namespace sonvera::commdlg::tests {
namespace {

namespace cd = sonvera::win32::commdlg;

// cc.lpCustColors points into this object's own array. A copy would still point at the array of
// the object it was copied from, so the tests use a Chooser where it was built.
struct Chooser {
  CHOOSECOLORW cc{};
  std::array<COLORREF, 16> custom{};
  Chooser(HWND owner, DWORD flags, COLORREF initial = 0) {
    // Sixteen different colours, so a write to the wrong slot shows: slot 11 is RGB(110, 145, 7).
    // The largest index, 15, gives 150 and 105, within a byte.
    for (size_t i = 0; i < custom.size(); ++i) custom[i] = RGB(i * 10, 255 - i * 10, 7);
    cc.lStructSize = sizeof(cc);
    cc.hwndOwner = owner;
    // The dialog takes this as its starting colour just when CC_RGBINIT is among the flags.
    cc.rgbResult = initial;
    cc.lpCustColors = custom.data();
    cc.Flags = flags;
  }
};

// The centre of a dialog-unit rectangle in client pixels.
POINT CenterOf(HWND dlg, RECT r) {
  // Converts dialog units to pixels in place; r is a copy, so the caller's rectangle is unchanged.
  MapDialogRect(dlg, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
// Eight cells to a row, 14 by 11 units, repeated every 18 units across and 14 down. Cell 28 is
// column 4, row 3, hence the rectangle 76, 56, 90, 67.
POINT BasicCell(HWND dlg, int i) {
  return CenterOf(dlg, RECT{4 + (i % 8) * 18, 14 + (i / 8) * 14, 4 + (i % 8) * 18 + 14, 14 + (i / 8) * 14 + 11});
}
// The same grid, starting at 116 units down. Slot 11 is column 3, row 1, hence 58, 130, 72, 141.
POINT CustomCell(HWND dlg, int i) {
  return CenterOf(dlg, RECT{4 + (i % 8) * 18, 116 + (i / 8) * 14, 4 + (i % 8) * 18 + 14, 116 + (i / 8) * 14 + 11});
}

// An empty or non-numeric field reads as 0, since the success flag is not asked for.
UINT Field(HWND dlg, int id) { return GetDlgItemInt(dlg, id, nullptr, FALSE); }

// TRUE in lParam makes wParam a window handle, so the focus goes to that field. Selecting the
// whole text lets the typed digits replace the old value instead of joining it.
void TypeInto(HWND dlg, int id, const std::wstring& text) {
  SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, id)), TRUE);
  SendDlgItemMessageW(dlg, id, EM_SETSEL, 0, -1);
  Type(text);
}

TEST(CdlgColorMath, KnownColoursOnTheDialogsScale) {
  struct Case {
    COLORREF rgb;
    // Luminance stands before saturation, as in Hls and HlsToRgb, while the field lists further
    // down read hue, saturation, luminance. Greys have no hue and report 160 with saturation 0.
    // RGB(255, 128, 128) has luminance (255 + 128) * 240 / 510, rounded to 180.
    int h, l, s;
  } cases[] = {
      {RGB(255, 0, 0), 0, 120, 240},     {RGB(0, 255, 0), 80, 120, 240},  {RGB(0, 0, 255), 160, 120, 240},
      {RGB(255, 255, 255), 160, 240, 0}, {RGB(0, 0, 0), 160, 0, 0},       {RGB(128, 128, 128), 160, 120, 0},
      {RGB(255, 128, 128), 0, 180, 240}, {RGB(128, 0, 0), 0, 60, 240},    {RGB(255, 255, 0), 40, 120, 240},
  };
  for (const auto& c : cases) {
    cd::Hls hls = cd::RgbToHls(c.rgb);
    EXPECT_EQ(hls.h, c.h) << std::hex << c.rgb;
    EXPECT_EQ(hls.l, c.l) << std::hex << c.rgb;
    EXPECT_EQ(hls.s, c.s) << std::hex << c.rgb;
    EXPECT_EQ(cd::HlsToRgb(c.h, c.l, c.s), c.rgb) << std::hex << c.rgb;
  }
  // Every basic colour survives the round trip within a step of the scale.
  for (COLORREF c : cd::kBasicColors) {
    cd::Hls hls = cd::RgbToHls(c);
    COLORREF back = cd::HlsToRgb(hls.h, hls.l, hls.s);
    // The channels are bytes promoted to int, so the difference may be negative before abs. The
    // scale has fewer steps than a channel has values, so rounding can move a channel slightly.
    EXPECT_LE(std::abs(GetRValue(back) - GetRValue(c)), 2) << std::hex << c;
    EXPECT_LE(std::abs(GetGValue(back) - GetGValue(c)), 2) << std::hex << c;
    EXPECT_LE(std::abs(GetBValue(back) - GetBValue(c)), 2) << std::hex << c;
  }
}

TEST(CdlgColor, BasicColourClickedIsTheResult) {
  Owner owner;
  Chooser c(owner.hwnd(), 0);
  auto saved = c.custom;
  owner.Script({[&](HWND dlg) {
                  POINT p = BasicCell(dlg, 28);  // blue
                  ClickAt(dlg, p.x, p.y);
                },
                [&](HWND) { Press(VK_RETURN); }});
  ASSERT_TRUE(ChooseColorW(&c.cc));
  EXPECT_EQ(c.cc.rgbResult, RGB(0, 0, 255));
  EXPECT_EQ(c.custom, saved);
}

TEST(CdlgColor, CancelKeepsEverything) {
  Owner owner;
  Chooser c(owner.hwnd(), CC_RGBINIT | CC_FULLOPEN, RGB(1, 2, 3));
  auto saved = c.custom;
  owner.Script({[&](HWND dlg) {
                  POINT p = BasicCell(dlg, 8);
                  ClickAt(dlg, p.x, p.y);
                  // Adds the red of cell 8 to the custom colours before the cancel. The caller's
                  // array must still come back unchanged, so an addition may not outlast a
                  // cancelled dialog.
                  ClickCenter(GetDlgItem(dlg, cd::kIdAdd));
                },
                [&](HWND) { Press(VK_ESCAPE); }});
  EXPECT_FALSE(ChooseColorW(&c.cc));
  // Zero tells a cancel from a failure, as ChooseColorW returns FALSE for both.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(c.cc.rgbResult, RGB(1, 2, 3));
  EXPECT_EQ(c.custom, saved);
}

// The fields are read one step after the typing, once the dialog has recalculated. Green 255 turns
// red into yellow, hue 40, and luminance 60 then halves red and green to 128. The typed field must
// keep its value, not one recomputed by a round trip through the other scale.
TEST(CdlgColor, FieldsFollowEachOtherAndTheTypedValueWins) {
  Owner owner;
  Chooser c(owner.hwnd(), CC_RGBINIT | CC_FULLOPEN, RGB(255, 0, 0));
  std::vector<UINT> initial, afterRed, afterLum;
  owner.Script({[&](HWND dlg) {
                  for (int id : {cd::kIdHue, cd::kIdSat, cd::kIdLum, cd::kIdRed, cd::kIdGreen, cd::kIdBlue})
                    initial.push_back(Field(dlg, id));
                  TypeInto(dlg, cd::kIdGreen, L"255");  // red + green = yellow
                },
                [&](HWND dlg) {
                  // Holds the state after green was typed, despite the variable's name.
                  for (int id : {cd::kIdHue, cd::kIdSat, cd::kIdLum, cd::kIdRed, cd::kIdGreen, cd::kIdBlue})
                    afterRed.push_back(Field(dlg, id));
                  TypeInto(dlg, cd::kIdLum, L"60");
                },
                [&](HWND dlg) {
                  for (int id : {cd::kIdHue, cd::kIdSat, cd::kIdLum, cd::kIdRed, cd::kIdGreen, cd::kIdBlue})
                    afterLum.push_back(Field(dlg, id));
                  Press(VK_RETURN);
                }});
  ASSERT_TRUE(ChooseColorW(&c.cc));
  EXPECT_EQ(initial, (std::vector<UINT>{0, 240, 120, 255, 0, 0}));
  EXPECT_EQ(afterRed, (std::vector<UINT>{40, 240, 120, 255, 255, 0}));
  EXPECT_EQ(afterLum, (std::vector<UINT>{40, 240, 60, 128, 128, 0}));
  EXPECT_EQ(c.cc.rgbResult, RGB(128, 128, 0));
}

TEST(CdlgColor, AddingACustomColourWritesTheChosenSlot) {
  Owner owner;
  Chooser c(owner.hwnd(), CC_FULLOPEN);
  owner.Script({[&](HWND dlg) {
                  // The slot is chosen before the colour: clicking a basic colour afterwards must
                  // not change which slot the add button fills.
                  POINT slot = CustomCell(dlg, 11);
                  ClickAt(dlg, slot.x, slot.y);
                },
                [&](HWND dlg) {
                  POINT p = BasicCell(dlg, 17);  // RGB(255, 128, 64)
                  ClickAt(dlg, p.x, p.y);
                },
                [&](HWND dlg) { ClickCenter(GetDlgItem(dlg, cd::kIdAdd)); },
                // Enter would press the focused "Farben hinzufügen" again.
                [&](HWND dlg) { ClickCenter(GetDlgItem(dlg, IDOK)); }});
  // Copied before the call, because the dialog writes into c.custom itself.
  auto expected = c.custom;
  expected[11] = RGB(255, 128, 64);
  ASSERT_TRUE(ChooseColorW(&c.cc));
  EXPECT_EQ(c.custom, expected);
  EXPECT_EQ(c.cc.rgbResult, RGB(255, 128, 64));
}

TEST(CdlgColor, DefineButtonOpensTheRightSideUnlessPrevented) {
  struct Case {
    DWORD flags;
    bool buttonEnabled;
    bool grows;
  } cases[] = {{0, true, true}, {CC_PREVENTFULLOPEN, false, false}, {CC_FULLOPEN, false, false}};
  for (const auto& k : cases) {
    Owner owner;
    Chooser c(owner.hwnd(), k.flags);
    int before = 0, after = 0;
    bool enabled = false, editsBefore = false, editsAfter = false;
    owner.Script({[&](HWND dlg) {
                    RECT r;
                    GetWindowRect(dlg, &r);
                    before = r.right - r.left;
                    enabled = IsWindowEnabled(GetDlgItem(dlg, cd::kIdDefine));
                    editsBefore = IsWindowVisible(GetDlgItem(dlg, cd::kIdRed));
                    // With the button disabled this click must do nothing, which the unchanged
                    // width confirms for the last two cases.
                    ClickCenter(GetDlgItem(dlg, cd::kIdDefine));
                  },
                  [&](HWND dlg) {
                    RECT r;
                    GetWindowRect(dlg, &r);
                    after = r.right - r.left;
                    editsAfter = IsWindowVisible(GetDlgItem(dlg, cd::kIdRed));
                    Press(VK_ESCAPE);
                  }});
    EXPECT_FALSE(ChooseColorW(&c.cc));
    EXPECT_EQ(enabled, k.buttonEnabled) << k.flags;
    EXPECT_EQ(after > before, k.grows) << k.flags;
    EXPECT_EQ(editsBefore, (k.flags & CC_FULLOPEN) != 0) << k.flags;
    EXPECT_EQ(editsAfter, k.grows || (k.flags & CC_FULLOPEN)) << k.flags;
  }
}

TEST(CdlgColor, SpectrumAndLuminanceBarSetHueSaturationAndLuminance) {
  Owner owner;
  Chooser c(owner.hwnd(), CC_FULLOPEN | CC_RGBINIT, RGB(255, 0, 0));
  UINT hue = 0, sat = 0, lum = 0, lumAfterBar = 0;
  owner.Script({[&](HWND dlg) {
                  // Half way across and at the top: hue about 120 (cyan), full saturation.
                  RECT sp{152, 4, 270, 120};
                  MapDialogRect(dlg, &sp);
                  // Hue runs across the spectrum and saturation from 240 at the top down to 0. The
                  // middle is half of 0..239, about 120.
                  ClickAt(dlg, (sp.left + sp.right) / 2, sp.top);
                },
                [&](HWND dlg) {
                  hue = Field(dlg, cd::kIdHue);
                  sat = Field(dlg, cd::kIdSat);
                  lum = Field(dlg, cd::kIdLum);
                  RECT bar{276, 4, 284, 120};
                  MapDialogRect(dlg, &bar);
                  // Luminance falls from 240 at the top of the bar, so a quarter of the way down
                  // gives 240 * 3 / 4 = 180. The tolerance of 3 allows for whole pixels.
                  ClickAt(dlg, (bar.left + bar.right) / 2, bar.top + (bar.bottom - bar.top) / 4);
                },
                [&](HWND dlg) {
                  lumAfterBar = Field(dlg, cd::kIdLum);
                  Press(VK_RETURN);
                }});
  ASSERT_TRUE(ChooseColorW(&c.cc));
  EXPECT_NEAR(static_cast<int>(hue), 120, 3);
  EXPECT_EQ(sat, 240u);
  EXPECT_EQ(lum, 120u);  // the spectrum keeps the luminance
  EXPECT_NEAR(static_cast<int>(lumAfterBar), 180, 3);
  cd::Hls got = cd::RgbToHls(c.cc.rgbResult);
  EXPECT_NEAR(got.l, 180, 3);
  EXPECT_NEAR(got.h, static_cast<int>(hue), 3);
}

TEST(CdlgColor, PaintsSwatchesPreviewAndSpectrum) {
  Owner owner;
  Chooser c(owner.hwnd(), CC_FULLOPEN | CC_RGBINIT, RGB(0, 128, 128));
  std::vector<COLORREF> basics, customs;
  COLORREF preview = 0, spectrumTopLeft = 0, spectrumBottom = 0;
  owner.Script({[&](HWND dlg) {
    // Forces the pending paint, so the pixels read below are drawn.
    UpdateWindow(dlg);
    for (int i : {0, 8, 28, 47}) {
      POINT p = BasicCell(dlg, i);
      basics.push_back(sonvera::gdi::testing::ClientPixel(dlg, p.x, p.y));
    }
    POINT q = CustomCell(dlg, 5);
    customs.push_back(sonvera::gdi::testing::ClientPixel(dlg, q.x, q.y));
    POINT pv = CenterOf(dlg, RECT{152, 124, 190, 150});
    preview = sonvera::gdi::testing::ClientPixel(dlg, pv.x, pv.y);
    RECT sp{152, 4, 270, 120};
    MapDialogRect(dlg, &sp);
    // One pixel inside the corner: hue 0 at nearly full saturation. The chosen colour has
    // luminance 60, yet pure red is expected, so the spectrum is painted at luminance 120 whatever
    // the current colour is.
    spectrumTopLeft = sonvera::gdi::testing::ClientPixel(dlg, sp.left + 1, sp.top + 1);
    spectrumBottom = sonvera::gdi::testing::ClientPixel(dlg, (sp.left + sp.right) / 2, sp.bottom - 2);
    Press(VK_ESCAPE);
  }});
  EXPECT_FALSE(ChooseColorW(&c.cc));
  EXPECT_EQ(basics, (std::vector<COLORREF>{RGB(255, 128, 128), RGB(255, 0, 0), RGB(0, 0, 255), RGB(255, 255, 255)}));
  EXPECT_EQ(customs, (std::vector<COLORREF>{c.custom[5]}));
  EXPECT_EQ(preview, RGB(0, 128, 128));
  EXPECT_EQ(spectrumTopLeft, RGB(255, 0, 0));
  // Next to no saturation at the bottom: close to the middle grey.
  EXPECT_NEAR(GetRValue(spectrumBottom), 128, 6);
  EXPECT_NEAR(GetBValue(spectrumBottom), 128, 6);
  EXPECT_NEAR(GetGValue(spectrumBottom), 128, 6);
}

// On WM_INITDIALOG lParam is the caller's CHOOSECOLORW, and its lCustData carries the caption to
// set. Returning 0 leaves the messages to the dialog's own handling.
UINT_PTR ColorHook(HWND dlg, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* cc = reinterpret_cast<CHOOSECOLORW*>(lParam);
    SetWindowTextW(dlg, reinterpret_cast<LPCWSTR>(cc->lCustData));
  }
  return 0;
}

TEST(CdlgColor, HookGetsTheStructureFirst) {
  Owner owner;
  Chooser c(owner.hwnd(), CC_ENABLEHOOK);
  c.cc.lpfnHook = ColorHook;
  c.cc.lCustData = reinterpret_cast<LPARAM>(L"Hintergrundfarbe");
  std::wstring caption;
  owner.Script({[&](HWND dlg) {
    caption = TextOf(dlg);
    Press(VK_ESCAPE);
  }});
  EXPECT_FALSE(ChooseColorW(&c.cc));
  EXPECT_EQ(caption, L"Hintergrundfarbe");
}

TEST(CdlgColor, BadArguments) {
  Owner owner;
  Chooser c(owner.hwnd(), 0);
  // A wrong structure size must fail before a window opens, so the script has no steps.
  c.cc.lStructSize = sizeof(CHOOSECOLORW) - 4;
  owner.Script({});
  EXPECT_FALSE(ChooseColorW(&c.cc));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
  // The flag asks for a hook, but lpfnHook is still null from the zero initialisation.
  Chooser h(owner.hwnd(), CC_ENABLEHOOK);
  EXPECT_FALSE(ChooseColorW(&h.cc));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_NOHOOK);
  EXPECT_FALSE(owner.Exhausted());
}

}  // namespace
}  // namespace sonvera::commdlg::tests
