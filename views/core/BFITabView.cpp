/*
 * Creates a page's history entry; destroying it leaves the page alone.
 */
#include "views/core/BFITabView.h"

// Without this count, the creator's own Release would be one too many.
CBFITabView::CBFITabView(CTabView* owner) : m_pOwner(owner) { DoAddRef(); }

CBFITabView::~CBFITabView() = default;
