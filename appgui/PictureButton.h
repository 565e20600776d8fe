#pragma once
// CDDBButton: an owner-drawn push button showing a picture made of the
// common button background (bitmap resource 283) with the button's own
// bitmap centred on it; while held it is drawn one pixel lower and to the
// right with a dark edge at its top and left, so that it looks sunken.

#include "platform/mfc/Controls.h"

class CDDBButton : public CButton {
 public:
  static constexpr UINT kBackgroundBitmap = 283;

  CDDBButton();
  ~CDDBButton() override;

  // Composes the picture from the background and bitmap resource `id`;
  // false when either bitmap is missing.
  bool LoadBitmaps(UINT id);
  void DrawItem(LPDRAWITEMSTRUCT item) override;

  HDC GetPictureDC() const { return m_pictureDC; }
  SIZE GetPictureSize() const { return m_pictureSize; }

 private:
  void Release();

  RECT m_client{0, 0, 0, 0};
  HDC m_pictureDC = nullptr;
  HGDIOBJ m_previousBitmap = nullptr;
  HBITMAP m_background = nullptr;
  HBITMAP m_button = nullptr;
  SIZE m_pictureSize{0, 0};
};
