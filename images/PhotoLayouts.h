#pragma once
// The photo layouts: one, two, four or eight photos per page, four fixed
// photo sizes whose count per page follows from the paper, a contact sheet
// of 36 and an index print of 36 with captions. Each sets its info record
// in Init and places its cells in GetCellRect; the pictures are drawn by
// the base's DrawCell.

#include <string>

#include "images/PhotoPrintLayout.h"

namespace photoprint {
// The layout ids of the photo layouts (9 and 10 are the CD layouts).
enum : UINT {
  kLayoutSingle = 1, kLayout2PerPage = 2, kLayout4PerPage = 3, kLayout8PerPage = 4, kLayout09x13 = 5,
  kLayout10x15 = 6, kLayout13x18 = 7, kLayout20x30 = 8, kLayout36PerPage = 11, kLayoutIndexPrint = 12
};
// Whether the id names one of the photo layouts above.
bool IsPhotoLayout(UINT id);
// The names and descriptions of the photo layouts as string resources of
// the program (registered where the language has none).
void RegisterPhotoLayoutTexts();
std::wstring LoadText(UINT id);
}  // namespace photoprint

// Fixed layouts: a given count of cells that divide the page.
class CMPLFixedLayout : public CPhotoLayoutBase {
 public:
  int Init(const PRINTDLGW* setup) override;

 protected:
  CMPLFixedLayout(UINT id, UINT nameId, UINT descriptionId, std::uint16_t perPage);

 private:
  UINT m_nNameId, m_nDescriptionId;
  std::uint16_t m_nPerPage;
};

class CMPLSingle : public CMPLFixedLayout {
 public:
  CMPLSingle();
  int GetCellRect(RECT& cell, HDC dc, const PRINTDLGW* setup, int page, int index) override;
};

class CMPL2PerPage : public CMPLFixedLayout {
 public:
  CMPL2PerPage();
  int GetCellRect(RECT& cell, HDC dc, const PRINTDLGW* setup, int page, int index) override;
};

class CMPL4PerPage : public CMPLFixedLayout {
 public:
  CMPL4PerPage();
  int GetCellRect(RECT& cell, HDC dc, const PRINTDLGW* setup, int page, int index) override;
};

class CMPL8PerPage : public CMPLFixedLayout {
 public:
  CMPL8PerPage();
  int GetCellRect(RECT& cell, HDC dc, const PRINTDLGW* setup, int page, int index) override;
};

class CMPL36PerPage : public CMPLFixedLayout {
 public:
  CMPL36PerPage();
  int GetCellRect(RECT& cell, HDC dc, const PRINTDLGW* setup, int page, int index) override;

 protected:
  CMPL36PerPage(UINT id, UINT nameId, UINT descriptionId);
};

// The contact sheet with captions under each picture: the file name, the
// folder and a line of date and size, each when its option is set.
class CMPLIndexPrint : public CMPL36PerPage {
 public:
  CMPLIndexPrint();
  int DrawCell(CFileInfo* file, const RECT& cell, HDC dc, const CPhotoPrintOptions& options, CCriticalSection* lock,
               bool quick, int tile) override;
  // Shortens `text` until it is at most `width` wide on the DC: mode 1
  // drops characters at the start ("...end"), any other at the end.
  static std::wstring FitCaption(const std::wstring& text, HDC dc, int width, int mode);
  // The caption lines of a file for the options (at most three).
  static std::vector<std::wstring> CaptionLines(CFileInfo& file, const CPhotoPrintOptions& options);

 private:
  std::wstring m_sFaceName = L"Arial";
  int m_nPointSize = 8;
};

// Photos of one physical size.
class CMPLSizedLayout : public CPhotoDynamicLayoutBase {
 public:
  int Init(const PRINTDLGW* setup) override;

 protected:
  CMPLSizedLayout(UINT id, int longSideMm, int shortSideMm, UINT nameId, UINT descriptionId,
                  const PRINTDLGW* setup);

 private:
  UINT m_nNameId, m_nDescriptionId;
};

class CMPL09x13 : public CMPLSizedLayout {
 public:
  explicit CMPL09x13(const PRINTDLGW* setup);
};
class CMPL10x15 : public CMPLSizedLayout {
 public:
  explicit CMPL10x15(const PRINTDLGW* setup);
};
class CMPL13x18 : public CMPLSizedLayout {
 public:
  explicit CMPL13x18(const PRINTDLGW* setup);
};
class CMPL20x30 : public CMPLSizedLayout {
 public:
  explicit CMPL20x30(const PRINTDLGW* setup);
};
