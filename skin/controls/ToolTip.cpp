/*
 * Builds tooltips whose look and links come from sections of an ini-style skin file. Create
 * registers the window class, makes the default font and adds a first tool; each further tool
 * starts as a copy of the tooltip's template style. Its raw text then passes through the markup
 * parser, which applies styles, loads pictures and links into the tool and leaves placeholder
 * characters where links stand. Colours, link pictures, skin file path and default font are shared
 * by all tooltips, so changing them through one affects the others.
 */
#include "skin/controls/ToolTip.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <map>

#include "foundation/TextCase.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/system/MulDiv.h"
#include "platform/win32/profile/Profile.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/Paint.h"
#include "platform/win32/user/SystemMetrics.h"
#include "skin/drawing/UILanguage.h"

namespace {

// GUI thread only: the colour table, the skin file, the shared pictures,
// the default font, the class and the live tooltips.
const COLORREF kDefaultColors[OVTIP_CLR_COUNT] = {
    RGB(40, 40, 200),   RGB(50, 50, 50),   RGB(100, 100, 100), RGB(240, 240, 255), RGB(240, 240, 255),
    RGB(255, 255, 225), RGB(0, 0, 0),      RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0)};
// LoadColors stores the value of key i in g_colors[i], so this table must keep the order of the
// colour indexes.
const wchar_t* const kColorKeys[OVTIP_CLR_COUNT] = {
    L"LNKColor_PLAIN", L"LNKColor_PRESS", L"LNKColor_MOVER", L"BKGColor_Foot", L"BKGColor_Head",
    L"BKGColor_Body",  L"TXTColor_Foot",  L"TXTColor_Head",  L"TXTColor_Body", L"BORDERColor"};
// Starts equal to kDefaultColors, which ResetColors copies back.
COLORREF g_colors[OVTIP_CLR_COUNT] = {
    RGB(40, 40, 200),   RGB(50, 50, 50),   RGB(100, 100, 100), RGB(240, 240, 255), RGB(240, 240, 255),
    RGB(255, 255, 225), RGB(0, 0, 0),      RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0)};
std::wstring g_skinFile;
// Freed when the last live tooltip is destroyed.
std::unique_ptr<COV_DIB> g_linkPictures[3];  // plain, pressed, mouse-over
HFONT g_defaultFont = nullptr;
// The description behind g_defaultFont, already adapted by CreateSkinFont; later tooltips make
// their own default font from it.
LOGFONTW g_defaultLogFont{};
CString g_className;
std::vector<COV_ToolTip*> g_tips;
// Action texts of posted link messages, by the id that travels in lParam.
std::map<LPARAM, std::wstring> g_postedActions;
LPARAM g_nextActionId = 1;
constexpr size_t kMaxPostedActions = 256;

// Passed as the default answer of GetPrivateProfileStringW. Getting it back means that the key is
// absent, while a key with an empty value still counts as present.
const wchar_t kAbsent[] = L"\x1F\x1F";
constexpr wchar_t kCorporateFace[] = L"Arial";

using sonvera::text::StartsWithNoCase;

// A value of the skin file, at most maxChars characters; false when the key is absent.
bool ReadText(const wchar_t* file, const std::wstring& section, const wchar_t* key, std::wstring* out,
              DWORD maxChars = 255) {
  // One character more than maxChars, for the terminator.
  std::vector<wchar_t> buffer(maxChars + 1);
  GetPrivateProfileStringW(section.c_str(), key, kAbsent, buffer.data(), maxChars + 1, file);
  if (wcscmp(buffer.data(), kAbsent) == 0) return false;
  *out = buffer.data();
  return true;
}

// Up to four comma-separated decimal integers; missing ones are 0. The
// number of values given goes to *count. Each value is clamped to int.
bool ReadNumbers(const wchar_t* file, const std::wstring& section, const wchar_t* key, int v[4], int* count) {
  // The value "10,,30" gives 10, 0, 30, 0 and a count of 3, since an empty field before a comma
  // counts. In "5," nothing follows the comma, so the count is 1. An empty value succeeds with
  // four zeros and a count of 0.
  std::wstring text;
  if (!ReadText(file, section, key, &text)) return false;
  v[0] = v[1] = v[2] = v[3] = 0;
  int n = 0;
  size_t i = 0;
  while (i <= text.size()) {
    size_t end = text.find(L',', i);
    if (end == std::wstring::npos) end = text.size();
    std::wstring part = text.substr(i, end - i);
    size_t p = 0;
    while (p < part.size() && std::iswspace(part[p])) ++p;
    if (p < part.size() || end < text.size()) {
      // Values past the fourth are counted but not stored, so a caller can tell that there were
      // too many.
      if (n < 4) {
        bool neg = false;
        if (p < part.size() && (part[p] == L'-' || part[p] == L'+')) neg = part[p++] == L'-';
        long long value = 0;
        while (p < part.size() && part[p] >= L'0' && part[p] <= L'9') {
          // Clamping at every digit keeps the product within long long however many digits follow.
          // Reading stops at the first other character, so "12px" gives 12.
          value = std::min<long long>(value * 10 + (part[p] - L'0'), 0x7FFFFFFFLL);
          ++p;
        }
        v[n] = static_cast<int>(neg ? -value : value);
      }
      ++n;
    }
    if (end >= text.size()) break;
    i = end + 1;
  }
  if (count != nullptr) *count = n;
  return true;
}

bool ReadInt(const wchar_t* file, const std::wstring& section, const wchar_t* key, int* out) {
  // A key that is present but empty succeeds with 0; only an absent key leaves *out as it was.
  int v[4];
  if (!ReadNumbers(file, section, key, v, nullptr)) return false;
  *out = v[0];
  return true;
}

bool ReadQuad(const wchar_t* file, const std::wstring& section, const wchar_t* key, RECT* out) {
  int v[4];
  if (!ReadNumbers(file, section, key, v, nullptr)) return false;
  *out = RECT{v[0], v[1], v[2], v[3]};
  return true;
}

bool ReadPairValues(const wchar_t* file, const std::wstring& section, const wchar_t* key, int* a, int* b) {
  int v[4];
  // With a single number in the value, *b becomes 0.
  if (!ReadNumbers(file, section, key, v, nullptr)) return false;
  *a = v[0];
  *b = v[1];
  return true;
}

// A tag's attribute: name="value" inside the tag; the value ends at the
// next quote inside the tag and keeps at most 63 characters.
bool ReadTagAttribute(const std::wstring& tag, const wchar_t* name, std::wstring* value) {
  // The search runs on an upper-case copy, so name must be given in upper case. The value is cut
  // from the original tag at the same positions and keeps its own case: TL ini="Help" yields Help.
  // No space may stand around the equals sign.
  std::wstring upper = tag;
  for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
  std::wstring pattern = name;
  pattern += L"=\"";
  size_t at = upper.find(pattern);
  if (at == std::wstring::npos) return false;
  size_t start = at + pattern.size();
  size_t end = tag.find(L'"', start);
  if (end == std::wstring::npos) return false;
  *value = tag.substr(start, std::min<size_t>(end - start, 63));
  return true;
}

// Keeps a relative skin path inside the program folder: no root, no drive,
// no ".." above the start. Empty when the path leaves it.
std::wstring ConfinedRelativePath(const std::wstring& rel) {
  // For example "pics/../skin/a.png" becomes "skin\a.png", while "a/../../b" comes back empty
  // because its second ".." has nothing left to remove. A colon anywhere refuses the path too.
  // Callers take an empty result as no file.
  if (rel.empty() || rel[0] == L'\\' || rel[0] == L'/' || rel.find(L':') != std::wstring::npos) return {};
  std::vector<std::wstring> parts;
  size_t i = 0;
  while (i <= rel.size()) {
    size_t end = rel.find_first_of(L"\\/", i);
    if (end == std::wstring::npos) end = rel.size();
    std::wstring part = rel.substr(i, end - i);
    if (part == L"..") {
      if (parts.empty()) return {};
      parts.pop_back();
    } else if (!part.empty() && part != L".") {
      parts.push_back(part);
    }
    i = end + 1;
  }
  std::wstring out;
  for (const std::wstring& p : parts) {
    if (!out.empty()) out += L'\\';
    out += p;
  }
  return out;
}

bool LoadPictureFile(COV_DIB& dib, const std::wstring& path) {
  if (path.empty()) return false;
  // GDI+ is tried first, and the plain BMP loader only when it fails.
  if (dib.LoadGDIPlus(path.c_str(), 0)) return true;
  return dib.LoadBMP(path.c_str());
}

}  // namespace

// ---- style records -----------------------------------------------------------

void TipStyle::ResetToDefaults() {
  // Colours are copied from the shared table as it stands now; a later SetColor does not reach
  // styles already filled.
  style = 0;
  borderColor = g_colors[OVTIP_CLR_BORDER];
  borderSize = 2;
  spacing = RECT{3, 3, 3, 3};
  corner = SIZE{11, 11};
  // Listed in the order of regions[] below, since both are read with the same index.
  const int bg[3] = {OVTIP_CLR_BKG_HEAD, OVTIP_CLR_BKG_BODY, OVTIP_CLR_BKG_FOOT};
  TipRegion* regions[3] = {&header, &body, &footer};
  for (int i = 0; i < 3; ++i) {
    *regions[i] = TipRegion{};
    regions[i]->background = g_colors[bg[i]];
    regions[i]->text = g_colors[OVTIP_CLR_TXT_BODY];
    regions[i]->borderColor = g_colors[OVTIP_CLR_BORDER];
  }
  forcedWidth = -1;
}

TipRegion* TipTool::Region(int which) {
  // OVTIP_REGION_ALL names no single region and gives null, so callers handle it before they come
  // here.
  switch (which) {
    case OVTIP_REGION_HEADER: return &header;
    case OVTIP_REGION_BODY: return &body;
    case OVTIP_REGION_FOOTER: return &footer;
    default: return nullptr;
  }
}

const COV_DIB& TipLink::PictureOfState() const {
  // pictures[] is ordered mouse-over, pressed, plain, so state 2 shows the mouse-over picture, 3
  // the pressed one and any other state the plain one.
  switch (state) {
    case 2: return pictures[0];
    case 3: return pictures[1];
    default: return pictures[2];
  }
}

// ---- construction --------------------------------------------------------------

COV_ToolTip::COV_ToolTip() {
  m_template.ResetToDefaults();
  g_tips.push_back(this);
}

COV_ToolTip::~COV_ToolTip() {
  // Leaving the list first makes the empty test below mean that no other tooltip is alive, and
  // only then are the shared link pictures freed. The timer is stopped before the window is
  // hidden.
  g_tips.erase(std::remove(g_tips.begin(), g_tips.end(), this), g_tips.end());
  if (m_hWnd != nullptr) {
    KillTimer(OVTIP_TIMER_ID);
    Hide();
  }
  m_tools.clear();
  if (g_tips.empty())
    for (auto& p : g_linkPictures) p.reset();
  m_fonts.clear();
  if (m_hWnd != nullptr) DestroyWindow();
}

// The folder comes without a trailing backslash, so callers add one: C:\App\tip.exe gives C:\App.
std::wstring COV_ToolTip::ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring s(path, n);
  size_t slash = s.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : s.substr(0, slash);
}

HFONT COV_ToolTip::GetDefaultFont() { return g_defaultFont; }

BOOL COV_ToolTip::Create(CWnd* owner, UINT classStyle, const wchar_t* styleSection) {
  // The class is registered once for all tooltips. The classStyle and the body colour of that
  // first call therefore stay in force, and later calls pass theirs in vain.
  if (g_className.IsEmpty()) {
    HBRUSH background = CreateSolidBrush(g_colors[OVTIP_CLR_BKG_BODY]);
    LPCTSTR name = AfxRegisterWndClass(classStyle, nullptr, background, nullptr);
    if (name == nullptr || name[0] == 0) {
      // Only a failed registration leaves the brush to be deleted here; a registered class keeps
      // using it.
      DeleteObject(background);
      return 0;
    }
    g_className = name;
  }
  std::wstring skin = ProgramFolder() + L"\\Bitmaps\\Default\\surface.ini";
  // ResolveSkinFile may replace the default path before it becomes the shared skin file, which
  // every further Create sets anew.
  ResolveSkinFile(&skin, 0);
  g_skinFile = skin;
  // The popup is created without a parent window; the owner is only remembered in the members
  // below.
  if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, g_className, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr)) {
    m_pOwner = nullptr;
    m_hOwner = nullptr;
    return 0;
  }
  m_pOwner = owner;
  m_hOwner = owner != nullptr ? owner->GetSafeHwnd() : nullptr;

  TipFont entry;
  // This font becomes entry 0 of m_fonts, the default, and has no name.
  entry.font = std::make_unique<CFont>();
  if (g_defaultFont != nullptr) {
    entry.font->CreateFontIndirect(&g_defaultLogFont);
  } else {
    HDC dc = ::GetDC(m_hWnd);
    const int dpi = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc != nullptr) ::ReleaseDC(m_hWnd, dc);
    LOGFONTW lf{};
    // A negative height asks for a character height in pixels. At 96 dpi MulDiv(11, 96, 72) is 15,
    // so the height is 4 - 15 = -11.
    lf.lfHeight = 4 - MulDiv(11, dpi, 72);
    lf.lfClipPrecision = 0x12;
    lf.lfQuality = 0;
    lf.lfPitchAndFamily = FF_SWISS;
    lf.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(lf.lfFaceName, kCorporateFace, LF_FACESIZE - 1);
    CreateSkinFont(nullptr, &lf, true, nullptr, 0);
    g_defaultLogFont = lf;
    g_defaultFont = CreateFontIndirectW(&lf);
    entry.font->CreateFontIndirect(&lf);
  }
  m_fonts.push_back(std::move(entry));
  // AddTool answers the id plus one, so 0 can stand for failure. The first tool added gets id 0.
  if (AddTool(nullptr, nullptr) == 0) return 0;
  if (styleSection != nullptr) {
    // The section is read into the first tool and then copied to the template, so that tools added
    // later start with the same style.
    ApplyStyle(styleSection, 0, g_skinFile.c_str());
    static_cast<TipStyle&>(m_template) = static_cast<const TipStyle&>(m_tools[0]);
  }
  return 1;
}

// These default bodies change nothing: paths and colours stay as the caller passed them, hit tests
// find nothing and showing is allowed.
void COV_ToolTip::ResolveSkinFile(std::wstring*, int) {}
void COV_ToolTip::ResolveBitmapFile(std::wstring*, int) {}
bool COV_ToolTip::HitTestItem(int*, int, int, COV_ToolTip*, int) { return false; }
bool COV_ToolTip::AcceptWindowAtCursor(int*, HWND) { return false; }
bool COV_ToolTip::CanShow(bool) { return true; }
void COV_ToolTip::GetItemColors(COLORREF*, COLORREF*) {}

// ---- shared state --------------------------------------------------------------

void COV_ToolTip::SetSkinFile(const wchar_t* path) { g_skinFile = path != nullptr ? path : L""; }
const std::wstring& COV_ToolTip::GetSkinFile() { return g_skinFile; }
void COV_ToolTip::SetColor(int index, COLORREF color) {
  if (index >= 0 && index < OVTIP_CLR_COUNT) g_colors[index] = color;
}
COLORREF COV_ToolTip::GetColor(int index) {
  // An index out of range gives 0, which is also black, so the answer alone does not tell the two
  // apart.
  return index >= 0 && index < OVTIP_CLR_COUNT ? g_colors[index] : 0;
}
void COV_ToolTip::ResetColors() { std::copy(std::begin(kDefaultColors), std::end(kDefaultColors), g_colors); }

// Takes ownership of each picture given and deletes the one it replaces. A null argument keeps the
// picture already in that slot.
void COV_ToolTip::SetLinkPictures(COV_DIB* plain, COV_DIB* pressed, COV_DIB* mouseOver) {
  COV_DIB* given[3] = {plain, pressed, mouseOver};
  for (int i = 0; i < 3; ++i)
    if (given[i] != nullptr) g_linkPictures[i].reset(given[i]);
}

// The pointer is lent: it ends when the picture is replaced or the last tooltip is destroyed.
const COV_DIB* COV_ToolTip::GetSharedLinkPicture(int which) {
  return which >= 0 && which < 3 ? g_linkPictures[which].get() : nullptr;
}

void COV_ToolTip::LoadColors(const wchar_t* file, const wchar_t* section) {
  if (file == nullptr || section == nullptr) return;
  for (int i = 0; i < OVTIP_CLR_COUNT; ++i) {
    int v[4];
    // An absent key keeps the current colour. Missing numbers count as 0, so "255,128" gives
    // RGB(255, 128, 0), and only the low byte of each number is used: 300 becomes 44.
    if (ReadNumbers(file, section, kColorKeys[i], v, nullptr))
      g_colors[i] = RGB(v[0] & 0xFF, v[1] & 0xFF, v[2] & 0xFF);
  }
}

bool COV_ToolTip::LoadLinkPictures(COV_ToolTip* tip) {
  // The pictures are shared, so filled slots are not loaded again. This answer says only that the
  // slots are filled; a slot may hold an empty picture, which is why the link loaders test IsEmpty
  // themselves.
  if (g_linkPictures[0] && g_linkPictures[1] && g_linkPictures[2]) return true;
  const std::wstring folder = ProgramFolder() + L"\\bitmaps\\";
  // Slots: plain, pressed, mouse-over; hook kinds 1 plain, 2 mouse-over, 3 pressed.
  const wchar_t* names[3] = {L"LnkU", L"LnkD", L"LnkH"};
  // Slots and kinds number the last two states the other way round: slot 1 is pressed but kind 3,
  // slot 2 is mouse-over but kind 2.
  const int kinds[3] = {1, 3, 2};
  for (int i = 0; i < 3; ++i) {
    auto dib = std::make_unique<COV_DIB>();
    std::wstring png = folder + names[i] + L".png";
    std::wstring bmp = folder + names[i] + L".bmp";
    if (tip != nullptr) {
      tip->ResolveBitmapFile(&png, kinds[i]);
      tip->ResolveBitmapFile(&bmp, kinds[i]);
    }
    if (!dib->LoadGDIPlus(png.c_str(), 0)) dib->LoadBMP(bmp.c_str());
    g_linkPictures[i] = std::move(dib);
  }
  return !g_linkPictures[0]->IsEmpty() && !g_linkPictures[1]->IsEmpty() && !g_linkPictures[2]->IsEmpty();
}

// The answer is a copy of the list, so tooltips may come and go while a caller walks it. The
// pointers are not owned by the caller.
std::vector<COV_ToolTip*> COV_ToolTip::LiveToolTips() { return g_tips; }

LPARAM COV_ToolTip::RegisterPostedAction(const std::wstring& action) {
  while (g_postedActions.size() >= kMaxPostedActions) g_postedActions.erase(g_postedActions.begin());
  // Ids rise from 1 and the map is sorted by id, so its first entry is the oldest. With ids 1 to
  // 256 waiting, a new action drops id 1, and taking that id later fails.
  const LPARAM id = g_nextActionId++;
  if (g_nextActionId <= 0) g_nextActionId = 1;
  g_postedActions[id] = action;
  return id;
}

bool COV_ToolTip::TakePostedAction(LPARAM id, std::wstring* action) {
  // An action can be taken once. An unknown id answers false and leaves *action alone; with a null
  // action the entry is just discarded.
  auto it = g_postedActions.find(id);
  if (it == g_postedActions.end()) return false;
  if (action != nullptr) *action = it->second;
  g_postedActions.erase(it);
  return true;
}

// ---- skin values ---------------------------------------------------------------

int COV_ToolTip::ReadColor(const wchar_t* file, const wchar_t* section, const wchar_t* key, COLORREF* color) {
  int v[4];
  int n = 0;
  // The answer tells whether the key exists, not whether *color changed. A number outside 0 to 255
  // or more than three numbers answer 1 too, but keep the old colour, so a style keeps its
  // default.
  if (file == nullptr || section == nullptr || !ReadNumbers(file, section, key, v, &n)) return 0;
  if (n <= 3 && v[0] >= 0 && v[0] <= 255 && v[1] >= 0 && v[1] <= 255 && v[2] >= 0 && v[2] <= 255 && color)
    *color = RGB(v[0], v[1], v[2]);
  return 1;
}

int COV_ToolTip::ReadRect(const wchar_t* section, const wchar_t* key, RECT* rect, bool useSectionOffset) {
  if (rect == nullptr) return 0;
  // On failure the rectangle is a 1 by 1 one at the origin, not an empty one.
  if (section == nullptr || !ReadQuad(g_skinFile.c_str(), section, key, rect)) {
    *rect = RECT{0, 0, 1, 1};
    return 0;
  }
  int dx = 0, dy = 0;
  // The offset is read from the same section: "0,0,16,16" with a SectionOffset of "32,0" gives 32,
  // 0, 48, 16.
  if (useSectionOffset && rect->bottom > 0 && ReadPairValues(g_skinFile.c_str(), section, L"SectionOffset", &dx, &dy))
    OffsetRect(rect, dx, dy);
  return 1;
}

// ---- tools ---------------------------------------------------------------------

TipTool* COV_ToolTip::FindTool(int id) {
  // The pointer leads into m_tools and ends when the vector grows, so code that runs across an
  // AddTool must keep the id and look the tool up again.
  if (id < 0) return nullptr;
  for (TipTool& t : m_tools)
    if (t.id == id) return &t;
  return nullptr;
}

int COV_ToolTip::AddTool(const wchar_t* text, const RECT* rect) {
  // The smallest free id is taken: with tools 0 and 1 present the new one gets 2 and the answer is
  // 3. Other methods expect the id, not this answer.
  int id = 0;
  while (FindTool(id) != nullptr) ++id;
  if (m_tools.size() == m_tools.capacity()) m_tools.reserve(m_tools.size() + 16);
  m_tools.emplace_back();
  TipTool& tool = m_tools.back();
  // The template goes in before the text is parsed, so that style tags in the text override it.
  static_cast<TipStyle&>(tool) = static_cast<const TipStyle&>(m_template);
  tool.id = id;
  if (rect != nullptr) tool.rect = *rect;
  const int saved = m_currentTool;
  // While the text is parsed this tool is the current one, which ApplyStyle uses for a negative
  // tool id. The former one is put back afterwards.
  m_currentTool = id;
  m_tools.back().text = ParseMarkup(text != nullptr ? text : L"", m_tools.back());
  m_currentTool = saved;
  return id + 1;
}

int COV_ToolTip::UpdateToolText(const wchar_t* text, int toolId, const RECT* rect) {
  if (!m_tools.empty()) m_tools[0].id = 0;
  TipTool* tool = FindTool(toolId);
  if (tool == nullptr) return 0;
  // The tool starts over: what the old text loaded is dropped and the template style is copied
  // again, so styles applied to this tool since then are lost. Only the rectangle survives when
  // rect is null.
  tool->text.clear();
  tool->links.clear();
  tool->pictures.clear();
  tool->lineExtents.clear();
  tool->lineCount = 0;
  static_cast<TipStyle&>(*tool) = static_cast<const TipStyle&>(m_template);
  if (rect != nullptr) tool->rect = *rect;
  const int saved = m_currentTool;
  m_currentTool = toolId;
  std::wstring parsed = ParseMarkup(text != nullptr ? text : L"", *tool);
  // The tool is looked up again by id after the parser has run, instead of relying on the pointer
  // from before.
  tool = FindTool(toolId);
  tool->text = parsed;
  m_currentTool = saved;
  return 1;
}

// Answers 0 for an unknown tool, otherwise the count passed in.
int COV_ToolTip::SetRegionLineCount(int which, int count, int toolId) {
  TipTool* tool = FindTool(toolId);
  if (tool == nullptr) return 0;
  if (which == OVTIP_REGION_ALL) {
    tool->header.lineCount = tool->body.lineCount = tool->footer.lineCount = count;
  } else if (TipRegion* r = tool->Region(which)) {
    r->lineCount = count;
  }
  return count;
}

namespace {
// Overwrites only the fields whose keys are in the section, so several sections can be laid one
// over another and the rest keeps its former value.
void ReadStyleInto(COV_ToolTip* tip, TipStyle& s, const wchar_t* file, const std::wstring& sec) {
  const wchar_t* section = sec.c_str();
  tip->ReadColor(file, section, L"TT_BORDERCOLOR", &s.borderColor);
  ReadInt(file, sec, L"TT_BORDERSIZE", &s.borderSize);
  int style = 0;
  if (ReadInt(file, sec, L"TT_DWSTYLE", &style)) s.style = static_cast<DWORD>(style);
  ReadQuad(file, sec, L"TT_SPACING", &s.spacing);
  ReadInt(file, sec, L"TT_FORCEDWIDTH", &s.forcedWidth);
  int cw = 0, ch = 0;
  if (ReadPairValues(file, sec, L"TT_ROUNDED", &cw, &ch)) s.corner = SIZE{cw, ch};
  struct R {
    const wchar_t* prefix;
    TipRegion* region;
  } regions[] = {{L"TT_HR_", &s.header}, {L"TT_BR_", &s.body}, {L"TT_FR_", &s.footer}};
  for (const R& r : regions) {
    // Joins the region prefix and the name, so that TT_HR_ and BGCOLOR give TT_HR_BGCOLOR and the
    // three regions share one list of names.
    auto key = [&](const wchar_t* name) { return std::wstring(r.prefix) + name; };
    tip->ReadColor(file, section, key(L"BGCOLOR").c_str(), &r.region->background);
    tip->ReadColor(file, section, key(L"FGCOLOR").c_str(), &r.region->text);
    tip->ReadColor(file, section, key(L"BORDERCOLOR").c_str(), &r.region->borderColor);
    ReadInt(file, sec, key(L"ALIGNMENT").c_str(), &r.region->alignment);
    ReadInt(file, sec, key(L"BORDERSIZE").c_str(), &r.region->borderSize);
    ReadInt(file, sec, key(L"NUMOFLINES").c_str(), &r.region->lineCount);
    ReadQuad(file, sec, key(L"SPACING").c_str(), &r.region->spacing);
  }
}
}  // namespace

bool COV_ToolTip::ApplyStyle(const wchar_t* section, int toolId, const wchar_t* skinFile) {
  // A negative id means the current tool, and a null skinFile the shared skin file.
  TipTool* tool = FindTool(toolId < 0 ? m_currentTool : toolId);
  if (tool == nullptr || section == nullptr) return false;
  ReadStyleInto(this, *tool, skinFile != nullptr ? skinFile : g_skinFile.c_str(), section);
  return true;
}

void COV_ToolTip::LoadStyle(const wchar_t* section, const wchar_t* skinFile) {
  if (section == nullptr) return;
  const wchar_t* file = skinFile != nullptr ? skinFile : g_skinFile.c_str();
  // Changes the template, so tools that already exist keep their look until their text is updated.
  // The colour table loaded next is shared and reaches the other tooltips as well.
  ReadStyleInto(this, m_template, file, section);
  LoadColors(file, section);
}

// ---- markup --------------------------------------------------------------------

void COV_ToolTip::AppendPlainText(std::wstring& out, const std::wstring& stretch) {
  std::vector<bool> drop(stretch.size(), false);
  for (size_t i = 0; i < stretch.size(); ++i) {
    if (drop[i]) continue;
    if (stretch[i] == L'&') {
      // An ampersand and the next semicolon are both dropped, while the text between them stays:
      // "x&y;z" gives "xyz". An ampersand with no semicolon after it is kept, as in "R&D".
      size_t semi = stretch.find(L';', i + 1);
      if (semi != std::wstring::npos) {
        drop[semi] = true;
        continue;
      }
    }
    out += stretch[i];
  }
}

std::wstring COV_ToolTip::ParseMarkup(const std::wstring& raw, TipTool& toolRef) {
  // The tool is found again by this id whenever a tag needs it, so it must already be in m_tools
  // when parsing starts; otherwise links and pictures are skipped.
  const int toolId = toolRef.id;
  std::wstring out;
  size_t i = 0;
  while (i < raw.size()) {
    size_t lt = raw.find(L'<', i);
    if (lt == std::wstring::npos) {
      AppendPlainText(out, raw.substr(i));
      break;
    }
    AppendPlainText(out, raw.substr(i, lt - i));
    size_t gt = raw.find(L'>', lt);
    if (gt == std::wstring::npos) {  // an unclosed tag stays text
      AppendPlainText(out, raw.substr(lt));
      break;
    }
    std::wstring tag = raw.substr(lt + 1, gt - lt - 1);
    // Styles and static pictures are written as closing-type tags with an INI attribute that names
    // the section. They add nothing to the text, and other closing tags are ignored.
    if (!tag.empty() && tag[0] == L'/') {
      std::wstring section;
      if (ReadTagAttribute(tag, L"INI", &section)) {
        if (StartsWithNoCase(tag, L"/TT_STYLE"))
          ApplyStyle(section.c_str(), toolId, nullptr);
        else if (StartsWithNoCase(tag, L"/TT_STATIC"))
          if (TipTool* t = FindTool(toolId)) LoadStaticPicture(section, *t);
      }
      i = gt + 1;
      continue;
    }
    // An element: its content runs to the next tag, which closes it when it
    // is a closing tag; another opening tag ends the content and is read next.
    size_t next = raw.find(L'<', gt + 1);
    std::wstring content = raw.substr(gt + 1, (next == std::wstring::npos ? raw.size() : next) - gt - 1);
    size_t resume = next == std::wstring::npos ? raw.size() : next;
    // Whatever closing tag comes next ends the element; its name is not compared. It is skipped
    // together with the content.
    if (next != std::wstring::npos && next + 1 < raw.size() && raw[next + 1] == L'/') {
      size_t close = raw.find(L'>', next);
      if (close != std::wstring::npos) resume = close + 1;
    }
    std::wstring plain;
    AppendPlainText(plain, content);
    std::wstring section;
    // Without an INI attribute the tag vanishes and its content stays as ordinary text.
    if (!ReadTagAttribute(tag, L"INI", &section)) {
      out += plain;
    } else if (TipTool* t = FindTool(toolId)) {
      if (StartsWithNoCase(tag, L"GL")) {
        // One placeholder is added for each link pushed to the tool, so the n-th placeholder
        // belongs to the n-th link. When loading fails, neither the placeholder nor the content
        // appears.
        if (LoadGraphicLink(section, plain, *t)) out += OVTIP_GRAPHIC_LINK;
      } else if (StartsWithNoCase(tag, L"TL")) {
        if (LoadTextLink(section, plain, *t)) out += OVTIP_TEXT_LINK;
      }
    }
    i = resume;
  }
  return out;
}

bool COV_ToolTip::ReadLinkAction(const std::wstring& section, TipLink& link) {
  const wchar_t* file = g_skinFile.c_str();
  // The flag key is required. With flag 0 no action text is needed; with any other flag a missing
  // or empty LNK_ACTION refuses the whole link.
  if (!ReadInt(file, section, L"LNK_ACTIONFLAG", &link.actionFlag)) return false;
  if (link.actionFlag != 0) {
    std::wstring action;
    if (!ReadText(file, section, L"LNK_ACTION", &action, 1023) || action.empty()) return false;
    link.action = action;
  }
  return true;
}

// Each check that can refuse the link comes before it is pushed to the tool, so a failure leaves
// the tool's links as they were.
bool COV_ToolTip::LoadGraphicLink(const std::wstring& section, const std::wstring& content, TipTool& tool) {
  const wchar_t* file = g_skinFile.c_str();
  RECT placement{};
  if (!ReadQuad(file, section, L"LNK_PLACEMENT", &placement)) return false;
  TipLink link;
  link.graphic = true;
  if (!ReadLinkAction(section, link)) return false;
  LoadLinkPictures(this);
  // Sources: plain, pressed, mouse-over.
  COV_DIB sources[3];
  // The shared pictures are the starting point; files named in the section replace the copies
  // only, not the shared ones.
  for (int i = 0; i < 3; ++i)
    if (g_linkPictures[i]) sources[i] = *g_linkPictures[i];
  std::wstring plainName;
  if (ReadText(file, section, L"LNK_DIBPlain", &plainName, 259)) {
    const std::wstring folder = ProgramFolder() + L"\\";
    std::wstring rel = ConfinedRelativePath(plainName);
    COV_DIB plain;
    // The pressed and mouse-over keys are read only after the plain file has loaded. A missing key
    // falls back to the plain name, so one file can serve all three states, while a name that does
    // not load keeps the shared picture.
    if (!rel.empty() && LoadPictureFile(plain, folder + rel)) {
      sources[0] = plain;
      const wchar_t* keys[2] = {L"LNK_DIBPress", L"LNK_DIBMover"};
      for (int k = 0; k < 2; ++k) {
        std::wstring name = plainName;
        ReadText(file, section, keys[k], &name, 259);
        std::wstring r = ConfinedRelativePath(name);
        COV_DIB dib;
        if (!r.empty() && LoadPictureFile(dib, folder + r)) sources[k + 1] = dib;
      }
    }
  }
  for (const COV_DIB& s : sources)
    if (s.IsEmpty()) return false;
  // Cut the placement from each state picture: pictures[] is mouse-over, pressed, plain.
  const int target[3] = {2, 1, 0};
  for (int i = 0; i < 3; ++i) {
    RECT r = placement;
    // The placement must keep some area in all three pictures, otherwise the link is refused.
    sources[i].ClipRect(r);
    if (r.right <= r.left || r.bottom <= r.top || !link.pictures[target[i]].CopyFrom(sources[i], r)) return false;
  }
  if (link.actionFlag == 0) link.action.clear();
  int sl = -1, sr = -1;
  if (ReadPairValues(file, section, L"LNK_STRETCH", &sl, &sr)) {
    link.stretchLeft = sl;
    link.stretchRight = sr;
  }
  std::wstring text;
  // LNK_TEXT wins over the content between the tags, even when its value is empty.
  link.text = ReadText(file, section, L"LNK_TEXT", &text, 1023) ? text : content;
  tool.links.push_back(std::move(link));
  std::wstring fontSection;
  // The font comes after the push because AssignLinkFont works on the last link of the tool.
  if (ReadText(file, section, L"LNK_FONT", &fontSection)) AssignLinkFont(fontSection, tool, file);
  return true;
}

bool COV_ToolTip::LoadTextLink(const std::wstring& section, const std::wstring& content, TipTool& tool) {
  const wchar_t* file = g_skinFile.c_str();
  TipLink link;
  // The order here is plain, mouse-over, pressed, unlike the shared pictures, which have pressed
  // second. The shared colours stand in for keys that are absent or not valid.
  link.colors[0] = g_colors[OVTIP_CLR_LINK_PLAIN];
  link.colors[1] = g_colors[OVTIP_CLR_LINK_MOVER];
  link.colors[2] = g_colors[OVTIP_CLR_LINK_PRESS];
  ReadColor(file, section.c_str(), L"LNK_PLAIN", &link.colors[0]);
  ReadColor(file, section.c_str(), L"LNK_MOVER", &link.colors[1]);
  ReadColor(file, section.c_str(), L"LNK_PRESS", &link.colors[2]);
  std::wstring text;
  link.text = ReadText(file, section, L"LNK_TEXT", &text, 1023) ? text : content;
  if (!ReadLinkAction(section, link)) return false;
  tool.links.push_back(std::move(link));
  std::wstring fontSection;
  if (ReadText(file, section, L"LNK_FONT", &fontSection)) AssignLinkFont(fontSection, tool, file);
  return true;
}

void COV_ToolTip::AssignLinkFont(const std::wstring& sectionIn, TipTool& tool, const wchar_t* file) {
  if (tool.links.empty()) return;
  // Names are cut before they are compared and stored, so two sections that agree in their first
  // 99 characters share one font.
  const std::wstring name = sectionIn.substr(0, 99);
  for (size_t i = 0; i < m_fonts.size(); ++i)
    if (i > 0 && m_fonts[i].name == name) {
      tool.links.back().font = static_cast<int>(i);
      return;
    }
  LOGFONTW lf{};
  if (!m_fonts.empty() && m_fonts[0].font && m_fonts[0].font->GetSafeHandle() != nullptr) {
    // The default font is the base, so a section needs to name only what differs from it.
    m_fonts[0].font->GetLogFont(&lf);
  } else {
    lf.lfHeight = 4 - MulDiv(11, 96, 72);
    lf.lfClipPrecision = 0x12;
    lf.lfPitchAndFamily = FF_SWISS;
    lf.lfCharSet = DEFAULT_CHARSET;
  }
  std::wstring face;
  if (ReadText(file, name, L"FACENAME", &face)) {
    wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    // wcsncpy adds no terminator when the face name fills the space, so it is set here.
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
  }
  int v = 0;
  if (ReadInt(file, name, L"ESCAPEMENT", &v)) lf.lfEscapement = v;
  if (ReadInt(file, name, L"ORIENTATION", &v)) lf.lfOrientation = v;
  if (ReadInt(file, name, L"HEIGHT", &v)) lf.lfHeight = v;
  if (ReadInt(file, name, L"WIDTH", &v)) lf.lfWidth = v;
  if (ReadInt(file, name, L"WEIGHT", &v)) lf.lfWeight = v;
  if (ReadInt(file, name, L"ITALIC", &v)) lf.lfItalic = static_cast<BYTE>(v);
  if (ReadInt(file, name, L"STRIKEOUT", &v)) lf.lfStrikeOut = static_cast<BYTE>(v);
  if (ReadInt(file, name, L"UNDERLINE", &v)) lf.lfUnderline = static_cast<BYTE>(v);
  CreateSkinFont(nullptr, &lf, true, nullptr, 0);
  TipFont entry;
  entry.name = name;
  entry.font = std::make_unique<CFont>();
  entry.font->CreateFontIndirect(&lf);
  m_fonts.push_back(std::move(entry));
  // The link keeps an index, not a pointer, so it stays right when m_fonts grows.
  tool.links.back().font = static_cast<int>(m_fonts.size() - 1);
}

bool COV_ToolTip::LoadStaticPicture(const std::wstring& section, TipTool& tool) {
  const wchar_t* file = g_skinFile.c_str();
  TipPicture pic;
  RECT src{0, 0, 0, 0};
  // Without this key the rectangle stays empty and the picture is refused below. The other keys
  // are optional and leave the defaults of TipPicture.
  ReadQuad(file, section, L"TT_STATIC_RECT", &src);
  ReadInt(file, section, L"TT_STATIC_RGN", &pic.region);
  ReadPairValues(file, section, L"TT_STATIC_START", &pic.startX, &pic.startY);
  ReadInt(file, section, L"TT_STATIC_ALIGNMENT", &pic.alignment);
  ReadPairValues(file, section, L"TT_STATIC_HSTRETCH", &pic.hstretchLeft, &pic.hstretchRight);
  ReadPairValues(file, section, L"TT_STATIC_VSTRETCH", &pic.vstretchTop, &pic.vstretchBottom);
  LoadLinkPictures(this);
  if (!g_linkPictures[0] || g_linkPictures[0]->IsEmpty()) return false;
  // A static picture is a piece of the shared plain link picture, so a tooltip without that
  // picture has no static ones either.
  g_linkPictures[0]->ClipRect(src);
  if (src.right <= src.left || src.bottom <= src.top) return false;
  if (!pic.picture.CopyFrom(*g_linkPictures[0], src) || pic.picture.IsEmpty()) return false;
  tool.pictures.push_back(std::move(pic));
  return true;
}
