#pragma once
// The browse entry of a tab page: a browse record that names the page it
// belongs to, so that the main window can hand it back to that page when
// the user steps back or forward. Each page kind derives its own entry.
//
// Unlike the plain browse records, an entry starts with one reference, its
// creator's: a page adds it to the history (which takes a reference of its
// own) and then releases its own.

#include "appgui/BrowseFileInfo.h"

class CTabView;

class CBFITabView : public CBrowseFileInfo {
 public:
  // The owner is not owned and may be null.
  explicit CBFITabView(CTabView* owner);
  ~CBFITabView() override;

  LONG AddRef() override { return DoAddRef(); }
  LONG Release() override { return DoRelease(); }

  CTabView* GetOwner() const { return m_pOwner; }
  void SetOwner(CTabView* owner) { m_pOwner = owner; }

 private:
  CTabView* m_pOwner;
};
