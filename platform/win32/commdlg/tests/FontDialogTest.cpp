/*
 * Drives the font dialog from inside its own modal call. A test queues steps on an Owner window
 * and calls ChooseFontW, and the steps read or change the dialog's fields while that call is still
 * running. What they read goes into locals captured by reference and is compared after the call
 * has returned. For bad arguments no step is queued, and only the result and the error code count.
 * The expected texts are German.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/commdlg/CommDlg.h"
#include "platform/win32/commdlg/tests/CommDlgTestUtil.h"
#include "platform/win32/gdi/GdiText.h"
#include "platform/win32/gdi/WinGdi.h"

namespace sonvera::commdlg::tests {
namespace {

constexpr int kFace = 0x0470, kStyle = 0x0471, kSize = 0x0472, kColor = 0x0473, kStrike = 0x0410,
              kUnderline = 0x0411;

// Returns 1 to keep the enumeration going; 0 would end it. A family is reported once for each
// character set it covers, so repeats are dropped. Names starting with @ are the vertical-writing
// variants.
int Collect(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM p) {
  auto* out = reinterpret_cast<std::vector<std::wstring>*>(p);
  std::wstring face = lf->lfFaceName;
  if (!face.empty() && face[0] != L'@' && std::find(out->begin(), out->end(), face) == out->end())
    out->push_back(face);
  return 1;
}

std::vector<std::wstring> Families() {
  std::vector<std::wstring> faces;
  HDC dc = GetDC(nullptr);
  LOGFONTW q{};
  q.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(dc, &q, Collect, reinterpret_cast<LPARAM>(&faces), 0);
  ReleaseDC(nullptr, dc);
  return faces;
}

std::vector<std::wstring> ComboItems(HWND combo) {
  std::vector<std::wstring> out;
  LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    // CB_GETLBTEXT is given no buffer size, so an entry has to fit in 127 characters and its
    // terminator.
    wchar_t buf[128];
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    out.push_back(buf);
  }
  return out;
}

// cf holds pointers to lf and style of the same object, so a Picker must stay where it was built:
// the cf of a copy would still point into the first one.
struct Picker {
  CHOOSEFONTW cf{};
  LOGFONTW lf{};
  WCHAR style[LF_FACESIZE] = L"";
  Picker(HWND owner, DWORD flags) {
    cf.lStructSize = sizeof(cf);
    cf.hwndOwner = owner;
    cf.lpLogFont = &lf;
    cf.Flags = flags;
    cf.lpszStyle = style;
  }
};

// Type gets no window, only the text, so the focus has to be moved to the field first. The field
// is emptied so that the typed text replaces the old one instead of joining it.
void SetField(HWND dlg, int id, const std::wstring& text) {
  SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, id)), TRUE);
  SetDlgItemTextW(dlg, id, L"");
  Type(text);
}

TEST(CdlgFont, ListsTheDrawingLayersFamiliesAndTheStyles) {
  std::vector<std::wstring> families = Families();
  ASSERT_FALSE(families.empty());
  Owner owner;
  Picker p(owner.hwnd(), CF_SCREENFONTS);
  std::vector<std::wstring> faces, styles;
  owner.Script({[&](HWND dlg) {
    faces = ComboItems(GetDlgItem(dlg, kFace));
    styles = ComboItems(GetDlgItem(dlg, kStyle));
    Press(VK_ESCAPE);
  }});
  EXPECT_FALSE(ChooseFontW(&p.cf));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  // The combo may list the families in another order than the enumeration, so sorted copies are
  // compared; a missing or doubled name still fails.
  std::vector<std::wstring> sortedFamilies = families, sortedFaces = faces;
  std::sort(sortedFamilies.begin(), sortedFamilies.end());
  std::sort(sortedFaces.begin(), sortedFaces.end());
  EXPECT_EQ(sortedFaces, sortedFamilies);
  EXPECT_EQ(styles, (std::vector<std::wstring>{L"Standard", L"Kursiv", L"Fett", L"Fett Kursiv"}));
}

TEST(CdlgFont, StartsFromTheLogFontAndGivesItBack) {
  std::wstring face = Families().at(0);
  Owner owner;
  // CF_INITTOLOGFONTSTRUCT makes the dialog read lf, and CF_USESTYLE brings the style buffer into
  // play, which is checked for the chosen style name at the end.
  Picker p(owner.hwnd(), CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS | CF_USESTYLE);
  wcscpy(p.lf.lfFaceName, face.c_str());
  p.lf.lfHeight = -16;  // 12 points at 96 DPI
  p.lf.lfWeight = FW_BOLD;
  p.lf.lfItalic = 1;
  p.lf.lfUnderline = 1;
  p.cf.rgbColors = RGB(0, 0, 128);
  std::wstring shownFace, shownStyle, shownSize, shownColor;
  bool underline = false;
  owner.Script({[&](HWND dlg) {
    shownFace = TextOf(GetDlgItem(dlg, kFace));
    shownStyle = TextOf(GetDlgItem(dlg, kStyle));
    shownSize = TextOf(GetDlgItem(dlg, kSize));
    shownColor = TextOf(GetDlgItem(dlg, kColor));
    underline = IsDlgButtonChecked(dlg, kUnderline) == BST_CHECKED;
    ClickCenter(GetDlgItem(dlg, IDOK));
  }});
  ASSERT_TRUE(ChooseFontW(&p.cf));
  EXPECT_EQ(shownFace, face);
  EXPECT_EQ(shownStyle, L"Fett Kursiv");
  EXPECT_EQ(shownSize, L"12");
  EXPECT_EQ(shownColor, L"Marineblau");
  EXPECT_TRUE(underline);
  EXPECT_EQ(std::wstring(p.lf.lfFaceName), face);
  EXPECT_EQ(p.lf.lfHeight, -16);
  EXPECT_EQ(p.lf.lfWeight, FW_BOLD);
  EXPECT_EQ(p.lf.lfItalic, 1);
  EXPECT_EQ(p.lf.lfUnderline, 1);
  EXPECT_EQ(p.lf.lfStrikeOut, 0);
  // iPointSize counts tenths of a point, so 12 points come back as 120.
  EXPECT_EQ(p.cf.iPointSize, 120);
  EXPECT_EQ(p.cf.rgbColors, RGB(0, 0, 128));
  EXPECT_EQ(p.cf.nFontType, SCREEN_FONTTYPE | BOLD_FONTTYPE | ITALIC_FONTTYPE);
  EXPECT_STREQ(p.style, L"Fett Kursiv");
}

TEST(CdlgFont, TypedSizeStyleEffectsAndColour) {
  // style is a position in the style combo, pointSize is in tenths of a point and height is the
  // negative pixel height at 96 DPI: 14 * 96 / 72 = 18.67 rounds to -19, 10,5 gives exactly -14
  // and 72 gives -96. The size 10,5 also covers the decimal comma.
  struct Case {
    const wchar_t* size;
    int style;
    int pointSize;
    LONG height;
    WORD type;
  } cases[] = {
      {L"14", 0, 140, -19, SCREEN_FONTTYPE | REGULAR_FONTTYPE},
      {L"10,5", 1, 105, -14, SCREEN_FONTTYPE | ITALIC_FONTTYPE},
      {L"72", 2, 720, -96, SCREEN_FONTTYPE | BOLD_FONTTYPE},
  };
  for (const auto& c : cases) {
    Owner owner;
    Picker p(owner.hwnd(), CF_SCREENFONTS | CF_EFFECTS);
    owner.Script({[&](HWND dlg) {
                    SetField(dlg, kSize, c.size);
                    SendDlgItemMessageW(dlg, kStyle, CB_SETCURSEL, static_cast<WPARAM>(c.style), 0);
                    // CB_SETCURSEL sends no notification, so the change is reported by hand as a
                    // user's pick would be.
                    SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(kStyle, CBN_SELCHANGE),
                                 reinterpret_cast<LPARAM>(GetDlgItem(dlg, kStyle)));
                    ClickCenter(GetDlgItem(dlg, kStrike));
                    SendDlgItemMessageW(dlg, kColor, CB_SETCURSEL, 9, 0);  // Rot
                  },
                  [&](HWND dlg) { ClickCenter(GetDlgItem(dlg, IDOK)); }});
    ASSERT_TRUE(ChooseFontW(&p.cf)) << c.size;
    EXPECT_EQ(p.cf.iPointSize, c.pointSize) << c.size;
    EXPECT_EQ(p.lf.lfHeight, c.height) << c.size;
    EXPECT_EQ(p.cf.nFontType, c.type) << c.size;
    EXPECT_EQ(p.lf.lfWeight, c.style >= 2 ? FW_BOLD : FW_NORMAL);
    EXPECT_EQ(p.lf.lfStrikeOut, 1);
    EXPECT_EQ(p.cf.rgbColors, RGB(255, 0, 0));
  }
}

TEST(CdlgFont, SizeOutsideTheLimitsWarnsAndStays) {
  Owner owner;
  Picker p(owner.hwnd(), CF_SCREENFONTS | CF_LIMITSIZE);
  p.cf.nSizeMin = 8;
  p.cf.nSizeMax = 12;
  std::wstring warning, notANumber;
  std::vector<std::wstring> sizes;
  // The steps alternate between the dialog and the message box it raises: 20 is over the limit,
  // the word is no number, and only 11 is accepted. Each step relies on the one before it having
  // left the right window in front.
  owner.Script({[&](HWND dlg) {
                  sizes = ComboItems(GetDlgItem(dlg, kSize));
                  SetField(dlg, kSize, L"20");
                  Press(VK_RETURN);
                },
                [&](HWND box) {
                  warning = MessageText(box);
                  Press(VK_RETURN);
                },
                [&](HWND dlg) {
                  SetField(dlg, kSize, L"gross");
                  Press(VK_RETURN);
                },
                [&](HWND box) {
                  notANumber = MessageText(box);
                  Press(VK_RETURN);
                },
                [&](HWND dlg) {
                  SetField(dlg, kSize, L"11");
                  Press(VK_RETURN);
                }});
  ASSERT_TRUE(ChooseFontW(&p.cf));
  EXPECT_EQ(sizes, (std::vector<std::wstring>{L"8", L"9", L"10", L"11", L"12"}));
  EXPECT_NE(warning.find(L"zwischen 8 und 12 Punkt"), std::wstring::npos) << warning;
  EXPECT_NE(notANumber.find(L"muss eine Zahl sein"), std::wstring::npos) << notANumber;
  EXPECT_EQ(p.cf.iPointSize, 110);
}

TEST(CdlgFont, BadArguments) {
  // One broken setting per case: a struct size 8 bytes too large, a hook flag while lpfnHook stays
  // null, and a minimum of 20 above a maximum of 10.
  struct Case {
    const char* what;
    DWORD flags;
    DWORD size;
    INT min, max;
    DWORD error;
  } cases[] = {
      {"size", CF_SCREENFONTS, sizeof(CHOOSEFONTW) + 8, 0, 0, CDERR_STRUCTSIZE},
      {"hook", CF_SCREENFONTS | CF_ENABLEHOOK, sizeof(CHOOSEFONTW), 0, 0, CDERR_NOHOOK},
      {"limits", CF_SCREENFONTS | CF_LIMITSIZE, sizeof(CHOOSEFONTW), 20, 10, CFERR_MAXLESSTHANMIN},
  };
  Owner owner;
  for (const auto& c : cases) {
    Picker p(owner.hwnd(), c.flags);
    p.cf.lStructSize = c.size;
    p.cf.nSizeMin = c.min;
    p.cf.nSizeMax = c.max;
    // No steps, since the call has to fail before there is a dialog to answer.
    owner.Script({});
    EXPECT_FALSE(ChooseFontW(&p.cf)) << c.what;
    EXPECT_EQ(CommDlgExtendedError(), c.error) << c.what;
  }
  EXPECT_FALSE(owner.Exhausted());
}

}  // namespace
}  // namespace sonvera::commdlg::tests
