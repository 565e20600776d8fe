#pragma once
// The typed template records of the control classes and their readers: each
// reader takes the keys of its class, in reading order, gated by the option
// bits that the `options`, `optionsToAdd` and `optionsToRemove` keys leave.
// Every reader answers false when a template it references (its
// `baseTemplate` or a `*.template` key) does not exist yet; the file then
// reads it again after the other templates (ControlTemplates.h).

#include <string>
#include <vector>

#include "skin/drawing/ControlTemplates.h"

class COVIniFileReader;

// A reference to another template of the same file.
struct COVTemplateRef {
  std::wstring name;
  const COVTemplateRecord* record = nullptr;
};

struct COVDialogTemplate : COVTemplateRecord {
  unsigned options = 0;
  RECT windowRect = {0, 0, 0, 0};
  tagsOVGUIGenericOptions background;
  unsigned flags = 0;
  COLORREF backgroundColor = 0;
  COV_DIB* backgrounds[3] = {nullptr, nullptr, nullptr};
  RECT placements[3] = {};
  COVCaptionStyle caption;
  int captionBarHeight = 0;
  COV_DIB* regionBitmap = nullptr;
  tagsOVGUIGenericOptions regionOptions;
  SIZE regionCorners = {0, 0};
  std::vector<OVPointEntry> regionPoints;
  RECT dialogBorders = {3, 3, 3, 3};
  int blendInDuration = 600, blendInDelay = 0, blendOutDuration = 200, blendOutDelay = 0;
  int targetAlpha = 127;
  COLORREF blendColor = 0x0A0A0A;
};

struct COVStaticTemplate : COVTemplateRecord {
  COV_DIB* background = nullptr;
  unsigned options = 0, flags = 0;
  int textHeight = 0;
  COLORREF textColor = 0;
  RECT placement = {};
  RECT genericOffset = {};
  unsigned genericType = 0;
  tagsOVGUIGenericOptions generic;
  LOGFONTW font{};
  COLORREF backgroundColor = 0, disabledColor = 0, activeColor = 0;
  RECT textOffset = {};
  SIZE minTextExtent = {}, maxTextExtent = {};
  RECT iconPlacement = {};
  COV_DIB* icon = nullptr;
  int iconCount = 0;
  unsigned iconFlags = 1;
  int iconIndex = 0;
  RECT iconOffset = {};
  COVCyclesEntry iconAnimation{{0, 0}, {0, 0}, 30};
  unsigned textFormat = 0;
};

struct COVButtonTemplate : COVTemplateRecord {
  COV_DIB* standard = nullptr;
  COV_DIB* pressed = nullptr;
  COV_DIB* disabled = nullptr;
  COV_DIB* hilite = nullptr;
  COV_DIB* second = nullptr;
  COV_DIB* third = nullptr;
  unsigned options = 0, flags = 0, extendedFlags = 0;
  RECT placement = {}, hilitePlacement = {};
  COLORREF backgroundColor = 0;
  RECT secondPlacement = {}, thirdPlacement = {};
  unsigned styleEx = 0;
  RECT genericOffset = {};
  unsigned genericType = 0;
  tagsOVGUIGenericOptions generic;
  LOGFONTW font{};
  COLORREF textColor = 0, pressedColor = 0, mouseOverColor = 0, hiliteColor = 0, disabledColor = 0;
  RECT textOffset = {};
  unsigned textFormat = 0;
  SIZE minTextExtent = {}, maxTextExtent = {};
  unsigned borderStyle = 0;
  int borderWidth = 0;
  RECT borderRect = {};
  COLORREF borderColor = 0;
  COV_DIB* marker = nullptr;
  RECT markerPlacement = {};
  COLORREF markerColor = 0;
  RECT markerRect = {};
  unsigned markerStyle = 0;
  unsigned short disabledIndex = 0, disabledCheckedIndex = 0, hoverIndex = 0, hoverCheckedIndex = 0;
  unsigned short animationIndex = 0, animationHighlightIndex = 0;
  RECT animationType = {};
  unsigned handledKeys = 0;
  // multiFormat: (index, state, format) in reading order.
  struct StateFormat {
    int index;
    std::wstring state;
    COVTemplateTextFormatEntry format;
  };
  std::vector<StateFormat> multiFormat;
  RECT iconPlacement = {};
  COV_DIB* icon = nullptr;
  int iconAlphaInDisabledState = 255;
  int iconCount = 0;
  unsigned iconFlags = 1;
  int iconIndex = 0;
  RECT iconOffset = {};
  COVCyclesEntry iconAnimation{{0, 0}, {0, 0}, 30};
};

struct COVColorFrameTemplate : COVTemplateRecord {
  COV_DIB* frame = nullptr;
  unsigned options = 0, flags = 0;
  RECT placement = {};
  COLORREF frameColor = 0, backgroundColor = 0;
  RECT genericOffset = {};
  tagsOVGUIGenericOptions generic;
  LOGFONTW font{};
  COLORREF captionColor = 0;
  RECT textOffset = {};
  int captionHeight = 0;
  unsigned textFormat = 0;
  RECT frameMargins = {};
  COLORREF transparencyColor = 0;
};

struct COVScrollPart {
  COVTemplateRef ref;
  RECT offset = {};
  unsigned style = 0, exStyle = 0;
};

struct COVEditTemplate : COVTemplateRecord {
  COV_DIB* background = nullptr;
  unsigned options = 0, flags = 0, extendedFlags = 0;
  COLORREF textColor = 0, backgroundColor = 0, dialogColor = 0;
  RECT border = {};
  LOGFONTW font{};
  RECT nonClientEdge = {};
  tagsOVGUIGenericOptions frame;
  COVScrollPart scrollH, scrollV;
  COLORREF levelDisplayColor = 0, levelBkgndColor = 0;
  unsigned short levelOffset = 0, levelBarHeight = 0;
};

struct COVScrollBarTemplate : COVTemplateRecord {
  unsigned options = 0, flags = 0;
  COVScrollPart buttonLess, buttonMore, faderScroll, staticLess, staticMore;
};

struct COVSpinButtonTemplate : COVTemplateRecord {
  COV_DIB* defaultUp = nullptr;
  COV_DIB* defaultDown = nullptr;
  COV_DIB* pressedUp = nullptr;
  COV_DIB* pressedDown = nullptr;
  COV_DIB* hiliteUp = nullptr;
  COV_DIB* hiliteDown = nullptr;
  unsigned options = 0, flags = 0;
  RECT correction = {};
  RECT placementUp[3] = {}, placementDown[3] = {}, bordersUp[3] = {}, bordersDown[3] = {};
};

struct COVColorWheelTemplate : COVTemplateRecord {
  COV_DIB* background = nullptr;
  unsigned options = 0, flags = 0;
  RECT reticlePlacement = {};
  COLORREF backgroundColor = 0, lineColor = 0;
  int reticleOffset = 0;
  double lightness = 1.0;
};

struct COVDateTimeTemplate : COVTemplateRecord {
  COV_DIB* background = nullptr;
  unsigned options = 0, flags = 0;
  COVTemplateRef dropdown, spin;
  LOGFONTW font{};
  tagsOVGUIGenericOptions backgroundOptions;
  RECT nonClientEdge = {};
};

struct COVRichEditTemplate : COVTemplateRecord {
  unsigned options = 0, flags = 0;
  COLORREF backgroundColor = 0;
  COVScrollPart scrollH, scrollV;
};

struct COVMenuTemplate : COVTemplateRecord {
  int leading[2] = {5, 10};  // no key sets them
  unsigned options = 0, flags = 0;
  int textHeight = 11, selTextHeight = 11;
  COLORREF textColor = 0, selTextColor = 0, textColorDisabled = 0x808080;
  COLORREF bkgColor = 0x3000, selBkgColor = 0x3000;
  COLORREF extraColors[2] = {0x808080, 0xC0C0C0};  // no key sets them
  COLORREF headColor = 0x3000, headTextColor = 0, headULColor = 0, defaultItemColor = 0, selDefaultItemColor = 0;
  RECT itemMargins = {};
  unsigned pictureAlignment = 17;
  LOGFONTW font{}, fontSelected{}, fontHeadline{}, fontDefault{};
};

struct COVComboBoxTemplate : COVTemplateRecord {
  COV_DIB* standard = nullptr;
  COV_DIB* pressed = nullptr;
  COV_DIB* disabled = nullptr;
  COV_DIB* hilite = nullptr;
  unsigned options = 0, comboFlags = 0, buttonFlags = 0, buttonXFlags = 0, menuFlags = 0, style = 0;
  RECT comboPlacement = {}, buttonPlacement = {};
  int leftPixels = 0;
  POINT customPictureOffset = {};
  int customPictureSizeMode = 1;
  COLORREF backgroundColor = 0, backgroundSelectedColor = 0, textColor = 0, selectedTextColor = 0;
  COLORREF disabledTextColor = 0;
  COLORREF buttonTextColor = 0, buttonPressedColor = 0, buttonMouseOverColor = 0, buttonHighlightColor = 0,
           buttonDisabledColor = 0, buttonBackgroundColor = 0;
  RECT buttonTextOffset = {};
  unsigned buttonTextFormat = 0;
  LOGFONTW font{};
  RECT disabledPlacement = {}, mouseOverPlacement = {};
  COVTemplateRef customTemplate, customEdit;
  tagsOVGUIGenericOptions customBackground;
  COV_DIB* customBackgroundBitmap = nullptr;
  RECT customEditMargin = {};
  std::wstring menuBreakString;
  COVMenuTemplate menu;
  unsigned menuAlign = 1;
  unsigned menuPopupFlagsToAdd = 0, menuPopupFlagsToRemove = 0;
  COVComboBoxTemplate() { menu.flags = 17; }
};

struct COVFaderTemplate : COVTemplateRecord {
  COV_DIB* background = nullptr;
  COV_DIB* backgroundDefault = nullptr;
  COV_DIB* thumb = nullptr;
  COV_DIB* thumbDefault = nullptr;
  COV_DIB* thumbDisabled = nullptr;
  COV_DIB* positionIndicator = nullptr;
  unsigned options = 0, flags = 0, extendedFlags = 0;
  RECT genericOffset = {};
  unsigned genericType = 0;
  tagsOVGUIGenericOptions genericBackground, genericThumb, genericIndicator;
  RECT backgroundPlacement = {}, backgroundDefaultPlacement = {};
  RECT thumbPlacement = {}, thumbDefaultPlacement = {}, thumbDisabledPlacement = {};
  RECT thumbMargins = {}, thumbAreas = {};
  int minThumbSize = 0;
  RECT indicatorPlacement = {};
};

struct COVColorTableTemplate : COVTemplateRecord {
  COV_DIB* background = nullptr;
  unsigned options = 0, flags = 0;
  RECT placement = {};
};

struct COVKnobTemplate : COVTemplateRecord {
  COV_DIB* background = nullptr;
  COV_DIB* positionIndicator = nullptr;
  COV_DIB* disabledBackground = nullptr;
  int rangeMax = 100, rangeMin = 0, rangeDefault = 50;  // set on every read
  unsigned options = 0, flags = 0;
  RECT placement = {}, indicatorPlacement = {}, knobPlacement = {};
  POINT pivotPoint = {};
  COLORREF colorPen = 0, colorDefault = 0;
  int needleReduction = 0;
  POINT cinemaCount = {};
};

struct COVListBoxTemplate : COVTemplateRecord {
  unsigned options = 0, flags = 0;
  LOGFONTW font{};
  int itemHeight = 0;
  COLORREF textColor = 0, selectedTextColor = 0, backgroundColor = 0, backgroundSelectedColor = 0;
  COVTemplateRef vScrollBar, hScrollBar;
};

struct COVPeakMeterTemplate : COVTemplateRecord {
  COV_DIB* background = nullptr;
  COV_DIB* led = nullptr;
  unsigned options = 0, flags = 0;
  RECT placement = {};
  float range = 100.0f;
  RECT genericOffset = {};
  unsigned genericType = 0;
  tagsOVGUIGenericOptions generic;
  COLORREF maxColor = 0;
  int maxThickness = 0;
  RECT maxDeflate = {};
  int barCount = 0, barThickness = 0, barDistance = 0, barOffset = 0;
  COLORREF barSeparationColor = 0;
  int headBuffer = 0, highPos = 0, lowPos = 0, highLevel = 0, lowLevel = 0;
  int recoilDelayLevel = 0, recoilAccelerationLevel = 0, recoilDelayPeak = 0, recoilAccelerationPeak = 0;
  COV_DIB* progress = nullptr;
  RECT progressPlacement = {};
};

bool ReadComboBoxTemplate(COVIniFileReader* reader, const wchar_t* section, COVComboBoxTemplate* record,
                          COVControlTemplateCacheEntry* file);
bool ReadFaderTemplate(COVIniFileReader* reader, const wchar_t* section, COVFaderTemplate* record,
                       COVControlTemplateCacheEntry* file);
bool ReadColorTableTemplate(COVIniFileReader* reader, const wchar_t* section, COVColorTableTemplate* record,
                            COVControlTemplateCacheEntry* file);
bool ReadKnobTemplate(COVIniFileReader* reader, const wchar_t* section, COVKnobTemplate* record,
                      COVControlTemplateCacheEntry* file);
bool ReadListBoxTemplate(COVIniFileReader* reader, const wchar_t* section, COVListBoxTemplate* record,
                         COVControlTemplateCacheEntry* file);
// prefix: empty for menu templates; else every key K is read as prefix + "." + K.
bool ReadMenuTemplate(COVIniFileReader* reader, const wchar_t* section, COVMenuTemplate* record,
                      COVControlTemplateCacheEntry* file, const wchar_t* prefix);
bool ReadPeakMeterTemplate(COVIniFileReader* reader, const wchar_t* section, COVPeakMeterTemplate* record,
                           COVControlTemplateCacheEntry* file);

// The tree-list view template, read by name when a view applies it.
struct COVTLCViewTemplate {
  unsigned optionBits = 0;
  COV_DIB* standard = nullptr;
  COV_DIB* pressed = nullptr;
  COV_DIB* hilite = nullptr;
  COV_DIB* parentButtons = nullptr;
  COV_DIB* header = nullptr;
  COVTemplateRef dynamicHScroll, dynamicVScroll;
  unsigned flagsToAdd = 0, flagsToRemove = 0, extendedFlagsToAdd = 0, extendedFlagsToRemove = 0;
  unsigned hFaderExFlagsToAdd = 0, hFaderExFlagsToRemove = 0, hFaderFlagsToAdd = 0, hFaderFlagsToRemove = 0;
  unsigned vFaderExFlagsToAdd = 0, vFaderExFlagsToRemove = 0, vFaderFlagsToAdd = 0, vFaderFlagsToRemove = 0;
  // textColor, backgroundColor, cmtColor, selectedTextColor, selectedBkgColor,
  // selectedPassiveColor, alternativeTextColor, alternativeBkgColor,
  // lineColor, frameColor, frameShadowColor, selectedTextBkgColor,
  // dotFrameColor, inactiveTextColor, columnSeparatorColor.
  COLORREF colors[15];
  LOGFONTW font{};
  RECT placement = {};
  RECT placementParentClosed = {}, placementParentOpened = {};
  RECT mainRect = {};
  // headctrl, vscroll, faderup, faderdown, hscroll, faderleft, faderright, foregroundclip, treelist.
  RECT parts[9] = {};
  SIZE minimumMainSize = {};
  RECT headerPlacement = {}, headerBorders = {};
  unsigned headerTextFlags = 0x8025;
  int headerStates = 5, headerMouseOverState = 3, headerPressedState = 4;
  COLORREF headerTextColor = static_cast<COLORREF>(-1), headerDividerColor = static_cast<COLORREF>(-1);
  COLORREF headerBackgroundColor = static_cast<COLORREF>(-1);
  LOGFONTW headerFont{};
  SIZE foregroundCorners = {}, bigIconSize = {};
  int itemHeight = 0, childIndent = 0;
  COVTLCViewTemplate() {
    for (COLORREF& c : colors) c = static_cast<COLORREF>(-1);
  }
};

// Option bits of the tree-list view template record.
enum : unsigned {
  OVTLC_TPL_FLAGS = 0x1, OVTLC_TPL_COLORS = 0x2, OVTLC_TPL_FONT = 0x4, OVTLC_TPL_PLACEMENT = 0x8,
  OVTLC_TPL_PARENTBUTTONS = 0x10, OVTLC_TPL_PARTS = 0x20, OVTLC_TPL_MINSIZE = 0x40, OVTLC_TPL_HEADER = 0x80,
  OVTLC_TPL_HEADERCOLORS = 0x100, OVTLC_TPL_HEADERFONT = 0x200, OVTLC_TPL_EXFLAGS = 0x400,
  OVTLC_TPL_DYNAMICSCROLL = 0x800, OVTLC_TPL_FADERFLAGS = 0x1000, OVTLC_TPL_CORNERS = 0x2000,
  OVTLC_TPL_BIGICON = 0x4000, OVTLC_TPL_ITEMHEIGHT = 0x8000, OVTLC_TPL_CHILDINDENT = 0x10000,
};

bool ReadDialogTemplate(COVIniFileReader* reader, const wchar_t* section, COVDialogTemplate* record,
                        COVControlTemplateCacheEntry* file);
bool ReadStaticTemplate(COVIniFileReader* reader, const wchar_t* section, COVStaticTemplate* record,
                        COVControlTemplateCacheEntry* file);
bool ReadButtonTemplate(COVIniFileReader* reader, const wchar_t* section, COVButtonTemplate* record,
                        COVControlTemplateCacheEntry* file);
bool ReadColorFrameTemplate(COVIniFileReader* reader, const wchar_t* section, COVColorFrameTemplate* record,
                            COVControlTemplateCacheEntry* file);
bool ReadEditTemplate(COVIniFileReader* reader, const wchar_t* section, COVEditTemplate* record,
                      COVControlTemplateCacheEntry* file);
bool ReadScrollBarTemplate(COVIniFileReader* reader, const wchar_t* section, COVScrollBarTemplate* record,
                           COVControlTemplateCacheEntry* file);
bool ReadSpinButtonTemplate(COVIniFileReader* reader, const wchar_t* section, COVSpinButtonTemplate* record,
                            COVControlTemplateCacheEntry* file);
bool ReadColorWheelTemplate(COVIniFileReader* reader, const wchar_t* section, COVColorWheelTemplate* record,
                            COVControlTemplateCacheEntry* file);
bool ReadDateTimeTemplate(COVIniFileReader* reader, const wchar_t* section, COVDateTimeTemplate* record,
                          COVControlTemplateCacheEntry* file);
bool ReadRichEditTemplate(COVIniFileReader* reader, const wchar_t* section, COVRichEditTemplate* record,
                          COVControlTemplateCacheEntry* file);
// The tree-list view template of `section`; true when the section exists.
bool ReadTLCViewTemplate(COVIniFileReader* reader, const wchar_t* section, COVTLCViewTemplate* record,
                         tagsOVGUIGenericOptions* placementOptions, COVControlTemplateCacheEntry* file);

// The skinned view around a tree-list control takes the template this way.
class IOVTLCViewTemplateTarget {
 public:
  virtual ~IOVTLCViewTemplateTarget() = default;
  virtual void ApplyTLCViewTemplate(const COVTLCViewTemplate& record, const tagsOVGUIGenericOptions& placement) = 0;
};
// Reads the named tree-list template of the file and hands it to the view.
bool ApplyOVTLCViewTemplate(IOVTLCViewTemplateTarget* view, COVControlTemplateCacheEntry* file, const wchar_t* name);

// A control class: makes its record at the class defaults and reads it.
struct COVTemplateClass {
  const wchar_t* name;
  std::unique_ptr<COVTemplateRecord> (*create)();
  bool (*read)(COVIniFileReader*, const wchar_t*, COVTemplateRecord*, COVControlTemplateCacheEntry*);
};
// By class name without regard to case; null for "unknown" and other texts.
const COVTemplateClass* FindTemplateClass(const wchar_t* className);
