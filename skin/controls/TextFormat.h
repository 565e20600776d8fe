#pragma once
// Text formats: a font, a colour, margins and DrawText flags for drawing one
// text, with the GDI font made once; and a multiple format that draws
// several keyed texts into one rectangle, each with the format of a slot
// (slot 0 stands in for a slot an entry does not have).

#include <map>

#include "platform/mfc/Dc.h"
#include "platform/mfc/Gdi.h"
#include "platform/mfc/String.h"

class IOVTextFormat {
 public:
  virtual ~IOVTextFormat() = default;
  // Draws text into *rect narrowed by the margins (the caller's rectangle
  // is changed); DrawText's answer, 0 without DC or rectangle.
  virtual int Draw(CDC* dc, const CString& text, RECT* rect) = 0;
  virtual IOVTextFormat* Clone() = 0;
};

class COVTextFormat : public IOVTextFormat {
 public:
  COVTextFormat() = default;
  ~COVTextFormat() override;
  COVTextFormat(const COVTextFormat&) = delete;
  COVTextFormat& operator=(const COVTextFormat&) = delete;

  int Draw(CDC* dc, const CString& text, RECT* rect) override;
  IOVTextFormat* Clone() override;

  // Copies description, colour, margins and flags; makes a font of its own
  // when the other had one.
  void CopyFrom(const COVTextFormat& other);
  // Drops the font held and makes one from the description, whose face is
  // first adapted to the interface language (the description changes).
  bool CreateFont();
  void DeleteFont();
  // The description only: a font already made stays in use.
  void SetLogFont(const LOGFONTW* font);
  void SetColor(COLORREF color) { m_color = color; }
  void SetFlags(unsigned int flags) { m_flags = flags; }
  void SetMargins(int left, int top, int right, int bottom) { m_margins = {left, top, right, bottom}; }
  RECT* GetMargins() { return &m_margins; }

  const LOGFONTW& GetLogFont() const { return m_logFont; }
  COLORREF GetColor() const { return m_color; }
  unsigned int GetFlags() const { return m_flags; }
  CFont* GetFont() const { return m_font; }

 private:
  LOGFONTW m_logFont{};
  COLORREF m_color = 0;
  RECT m_margins{0, 0, 0, 0};
  unsigned int m_flags = 0x8025;  // DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS
  CFont* m_font = nullptr;
};

class IOVMultipleTextFormat {
 public:
  virtual ~IOVMultipleTextFormat() = default;
  virtual bool SetEntryFormat(int key, int slot, IOVTextFormat* format) = 0;
  virtual bool SetEntryText(int key, const CString* text) = 0;
  virtual bool DrawEntries(CDC* dc, RECT* rect, int slot) = 0;
  virtual IOVMultipleTextFormat* Clone() = 0;
};

struct COVTextFormatEntry {
  CString text;
  IOVTextFormat* formats[4] = {nullptr, nullptr, nullptr, nullptr};
};

class COVMultipleTextFormat : public IOVMultipleTextFormat {
 public:
  COVMultipleTextFormat() = default;
  ~COVMultipleTextFormat() override;
  COVMultipleTextFormat(const COVMultipleTextFormat&) = delete;
  COVMultipleTextFormat& operator=(const COVMultipleTextFormat&) = delete;

  // Takes ownership of format and deletes the one the slot held. False for
  // a null format or a slot outside 0..3; the caller then keeps the format.
  bool SetEntryFormat(int key, int slot, IOVTextFormat* format) override;
  bool SetEntryText(int key, const CString* text) override;
  // Every entry in ascending key order into a fresh copy of *rect with the
  // slot's format, else slot 0's; entries with neither are skipped.
  bool DrawEntries(CDC* dc, RECT* rect, int slot) override;
  IOVMultipleTextFormat* Clone() override;

  const std::map<int, COVTextFormatEntry*>& Entries() const { return m_entries; }

 private:
  std::map<int, COVTextFormatEntry*> m_entries;
};
