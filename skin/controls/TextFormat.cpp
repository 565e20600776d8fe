/*
 * Draws texts with a stored font description, colour, margins and flags, either singly or as a
 * keyed set sharing one rectangle. The GDI font is made at the first draw and kept until it is
 * replaced or deleted. The keyed set owns its entries and their formats, and hands each text to
 * the format chosen by slot. Cloning copies deeply, so no two objects share a font or an entry.
 */
#include "skin/controls/TextFormat.h"

#include <new>

#include "skin/drawing/UILanguage.h"

COVTextFormat::~COVTextFormat() { DeleteFont(); }

int COVTextFormat::Draw(CDC* dc, const CString& text, RECT* rect) {
  if (dc == nullptr || rect == nullptr) return 0;
  rect->left += m_margins.left;
  rect->top += m_margins.top;
  rect->right -= m_margins.right;
  rect->bottom -= m_margins.bottom;
  // If no font can be made, the text is still drawn with the one selected in the DC.
  if (m_font == nullptr) CreateFont();
  CFont* oldFont = m_font != nullptr ? dc->SelectObject(m_font) : nullptr;
  const COLORREF oldColor = dc->SetTextColor(m_color);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const int result = dc->DrawText(text, rect, m_flags);
  dc->SetBkMode(oldMode);
  dc->SetTextColor(oldColor);
  // The font must leave the DC, because GDI does not delete a font that is still selected.
  if (oldFont != nullptr) dc->SelectObject(oldFont);
  return result;
}

IOVTextFormat* COVTextFormat::Clone() {
  auto* copy = new (std::nothrow) COVTextFormat;
  if (copy != nullptr) copy->CopyFrom(*this);
  return copy;
}

void COVTextFormat::CopyFrom(const COVTextFormat& other) {
  m_logFont = other.m_logFont;
  m_color = other.m_color;
  m_margins = other.m_margins;
  m_flags = other.m_flags;
  // A font of its own is made instead of sharing the pointer, since each format deletes the font
  // it holds.
  if (other.m_font != nullptr) CreateFont();
}

bool COVTextFormat::CreateFont() {
  DeleteFont();
  m_font = new (std::nothrow) CFont;
  if (m_font == nullptr) return false;
  CreateSkinFont(nullptr, &m_logFont, true, nullptr, 0);
  if (!m_font->CreateFontIndirect(&m_logFont)) {
    DeleteFont();
    return false;
  }
  return true;
}

void COVTextFormat::DeleteFont() {
  if (m_font == nullptr) return;
  m_font->DeleteObject();
  delete m_font;
  m_font = nullptr;
}

void COVTextFormat::SetLogFont(const LOGFONTW* font) {
  if (font != nullptr) m_logFont = *font;
}

// ---- multiple format ------------------------------------------------------------

COVMultipleTextFormat::~COVMultipleTextFormat() {
  for (auto& [key, entry] : m_entries) {
    for (IOVTextFormat* f : entry->formats) delete f;
    delete entry;
  }
}

// An object may sit in one slot only, because the destructor deletes the format of every slot. The
// entry is made when missing, so text and formats can be set in either order.
bool COVMultipleTextFormat::SetEntryFormat(int key, int slot, IOVTextFormat* format) {
  if (format == nullptr || slot < 0 || slot > 3) return false;
  auto it = m_entries.find(key);
  if (it == m_entries.end()) {
    auto* entry = new (std::nothrow) COVTextFormatEntry;
    if (entry == nullptr) return false;
    entry->formats[slot] = format;
    m_entries.emplace(key, entry);
    return true;
  }
  delete it->second->formats[slot];
  it->second->formats[slot] = format;
  return true;
}

bool COVMultipleTextFormat::SetEntryText(int key, const CString* text) {
  if (text == nullptr) return false;
  auto it = m_entries.find(key);
  if (it != m_entries.end()) {
    it->second->text = *text;
    return true;
  }
  auto* entry = new (std::nothrow) COVTextFormatEntry;
  if (entry == nullptr) return false;
  entry->text = *text;
  m_entries.emplace(key, entry);
  return true;
}

bool COVMultipleTextFormat::DrawEntries(CDC* dc, RECT* rect, int slot) {
  if (dc == nullptr || rect == nullptr) return false;
  for (auto& [key, entry] : m_entries) {
    IOVTextFormat* format = slot >= 0 && slot <= 3 ? entry->formats[slot] : nullptr;
    if (format == nullptr) format = entry->formats[0];
    if (format == nullptr) continue;
    // Draw narrows the rectangle it is given, so without a copy the margins of one entry would add
    // to the next.
    RECT r = *rect;
    format->Draw(dc, entry->text, &r);
  }
  return true;
}

IOVMultipleTextFormat* COVMultipleTextFormat::Clone() {
  auto* copy = new (std::nothrow) COVMultipleTextFormat;
  if (copy == nullptr) return nullptr;
  for (auto& [key, entry] : m_entries) {
    auto* e = new (std::nothrow) COVTextFormatEntry;
    if (e == nullptr) {
      // Deleting the partial copy also frees the entries it has taken so far.
      delete copy;
      return nullptr;
    }
    e->text = entry->text;
    for (int i = 0; i < 4; ++i) e->formats[i] = entry->formats[i] ? entry->formats[i]->Clone() : nullptr;
    copy->m_entries.emplace(key, e);
  }
  return copy;
}
