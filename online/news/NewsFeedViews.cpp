/*
 * Shows the collection's items in two ways, as rows of a news centre list with an opener button
 * and as a single pop-up, and reports user actions to listeners. The centre is filled first, then
 * its selection is updated, and the opener's caption and images follow from the selected item.
 * Actions travel as an event that listeners may change, and the view acts on what comes back. The
 * pop-up first selects an item and then shows it, storing the answer as its read state. Both views
 * hold plain pointers to items the collection owns, so these must be dropped or refilled when the
 * collection is rebuilt.
 */
#include "online/news/NewsFeedViews.h"

#include <algorithm>
#include <cwchar>

#include "online/news/NewsFeedItems.h"
#include "online/news/OvNewsFeed.h"
#include "platform/win32/user/Messages.h"
#include "skin/controls/UniButton.h"

// ---- listeners ----

void COV_NewsFeedViewListenerAccu::AddListener(COV_NewsFeedViewListener* listener, int mask) {
  if (listener == nullptr) return;
  // A listener already registered keeps its first mask; to change the mask it has to be removed
  // and added again.
  for (const auto& entry : m_listeners)
    if (entry.first == listener) return;
  m_listeners.emplace_back(listener, mask);
}

void COV_NewsFeedViewListenerAccu::RemoveListener(COV_NewsFeedViewListener* listener) {
  m_listeners.erase(std::remove_if(m_listeners.begin(), m_listeners.end(),
                                   [listener](const auto& entry) { return entry.first == listener; }),
                    m_listeners.end());
}

void COV_NewsFeedViewListenerAccu::FireViewEvent(INewsFeedView* sender, TNewsFeedViewEvent* event) {
  // Each kind of notification has its own guard, so a listener that triggers the same kind again
  // from inside its call gets no recursion, while another kind still goes out.
  if (m_firing[0] || m_listeners.empty()) return;
  m_firing[0] = true;
  // The walk uses a copy because a listener may add or remove entries while it is told, which
  // would invalidate iterators into the member list.
  const auto listeners = m_listeners;
  for (const auto& [listener, mask] : listeners)
    if (mask == 0 || (mask & 1) != 0) listener->OnViewEvent(sender, event);
  m_firing[0] = false;
}

void COV_NewsFeedViewListenerAccu::FireViewNotify(int a, int b, int c, int d) {
  if (m_firing[1] || m_listeners.empty()) return;
  m_firing[1] = true;
  const auto listeners = m_listeners;
  for (const auto& [listener, mask] : listeners)
    if (mask == 0 || (mask & 2) != 0) listener->OnViewNotify(a, b, c, d);
  m_firing[1] = false;
}

bool COV_NewsFeedViewListenerAccu::FireOpenerCaption(void* sender, int category, const std::wstring& caption) {
  if (m_firing[2] || m_listeners.empty()) return false;
  m_firing[2] = true;
  bool answered = false;
  const auto listeners = m_listeners;
  for (const auto& [listener, mask] : listeners)
    if (mask == 0 || (mask & 4) != 0) answered = listener->OnOpenerCaption(sender, category, caption) || answered;
  m_firing[2] = false;
  return answered;
}

// ---- the news centre ----

COV_NewsFeedCenterDlgView::COV_NewsFeedCenterDlgView() = default;

bool COV_NewsFeedCenterDlgView::Create(const TNewsFeedConfig& config, const TNewsFeedViewTexts& texts) {
  m_flags = config.optionFlags;
  // The flags are tested in a fixed order and the first match wins: with 0x300 set, 0x100 is found
  // before 0x200 and the placement is 4. With none of the three it is 8.
  m_placement = (m_flags & 0x40) != 0 ? 16 : (m_flags & 0x100) != 0 ? 4 : (m_flags & 0x200) != 0 ? 2 : 8;
  m_texts = texts;
  newsfeed::TRowMarkupStyle style = texts.style;
  style.linkCaption = config.linkText;
  m_dialog.SetTexts(texts.description, texts.emptyListText, style);
  m_dialog.SetupList(texts.listColumns);
  return true;
}

int COV_NewsFeedCenterDlgView::CodeOfControl(UINT id) const {
  const auto& ids = m_dialog.Ids();
  if (id == ids.list) return 1;
  if (id == ids.help) return 2;
  if (id == ids.update) return 4;
  if (id == ids.remove) return 8;
  return 0;
}

bool COV_NewsFeedCenterDlgView::Fill(COV_NewsFeedItemsCollection* collection) {
  if (collection == nullptr) return false;
  m_hasItems = false;
  m_dialog.Clear();
  // This reorders the caller's collection itself, not a copy, so indexes taken before the call no
  // longer point to the same items.
  collection->Sort(3);
  for (int i = 0; i < collection->GetCount(); ++i) {
    INewsFeedItem* item = collection->GetAt(i);
    if (item->GetPresentation() != 1 || item->IsDeleted()) continue;
    if (!item->IsRead()) {
      m_dialog.AddRow(item);
      m_hasItems = true;
    } else if ((m_flags & 0x8) == 0) {
      m_dialog.AddRow(item);
      m_hasItems = true;
    }
  }
  return true;
}

int COV_NewsFeedCenterDlgView::UpdateSelection() {
  // Run this after the rows have changed, since it refreshes the flag that the opener's caption
  // depends on. Category 0 stands for no items or no selection.
  m_hasItems = m_dialog.EnsurePlaceholder();
  if (!m_hasItems) return 0;
  INewsFeedItem* item = m_dialog.GetFirstSelectedItem();
  return item != nullptr ? item->GetCategory() : 0;
}

bool COV_NewsFeedCenterDlgView::GetSelectedTitle(std::wstring* title) const {
  INewsFeedItem* item = m_dialog.GetFirstSelectedItem();
  if (item == nullptr || title == nullptr) return false;
  *title = item->GetTitle();
  return true;
}

void COV_NewsFeedCenterDlgView::UpdateOpener(bool noUnread) {
  std::wstring caption;
  int category = 0;
  bool missingCaption = false;
  // When this block is skipped, the category stays 0 and the switch below ends in its default
  // case. A caption counts as missing only if the block ran and found none, for instance a
  // selected tip with an empty caption, which then gets the tips caption.
  if (!noUnread && m_highlight) {
    if (m_hasItems) {
      if (INewsFeedItem* item = m_dialog.GetFirstSelectedItem()) {
        caption = item->GetCaption();
        category = item->GetCategory();
      }
    }
    missingCaption = caption.empty();
  }
  int image1 = 0, image2 = 0;
  switch (category) {
    case 1:
      image1 = 4, image2 = 5;
      if (missingCaption) caption = m_texts.tipsCaption;
      break;
    case 2:
      image1 = 2, image2 = 3;
      if (missingCaption) caption = m_texts.supportCaption;
      break;
    case 3:
      image1 = 0, image2 = 1;
      if (missingCaption) caption = m_texts.offersCaption;
      break;
    default:
      // Here a caption taken from the item is replaced as well, so an item of a category outside 1
      // to 3 shows the default text. With no items and without option 0x400 the caption is empty.
      caption = m_hasItems || (m_flags & 0x400) != 0 ? m_texts.defaultCaption : std::wstring();
      break;
  }
  // A listener that answers true takes over the display: neither the stored state nor the button
  // is touched.
  if (FireOpenerCaption(m_opener, category, caption)) return;
  m_openerState = {caption, category, image1, image2};
  if (m_opener != nullptr && m_opener->GetSafeHwnd() != nullptr) {
    // The button blinks between the category's two images when its skin
    // has them; without a category (both images 0) it stays still.
    if (image1 != image2 && m_opener->SetAnimationDibIndices(image1, image2)) {
      m_opener->SetAnimation(3, 800, 0, 0);
      m_opener->PlayAnimation(true);
    } else {
      m_opener->SetAnimation(0, 800, 0, 0);
    }
    m_opener->SetWindowText(caption.c_str());
    m_opener->Invalidate(FALSE);
  }
}

bool COV_NewsFeedCenterDlgView::OnContainerControl(int code) {
  TNewsFeedViewEvent event;
  event.code = code;
  if (code == 1) {
    if (INewsFeedItem* item = m_dialog.GetCurrentItem()) event.items.push_back(item);
    event.text = m_dialog.GetLastLink().second;
  } else if (code == 8) {
    event.items = m_dialog.GetSelectedItems();
  }
  FireViewEvent(&event);
  // Listeners decide about a removal: they set the approval and mark items deleted, and only rows
  // of items so marked go. With three selected and two marked, one row stays. The items themselves
  // remain in the collection.
  if (code == 8 && event.approval == 1) {
    for (INewsFeedItem* item : event.items)
      if (item->IsDeleted()) m_dialog.RemoveRow(item);
    // The opener is reset before the selection update, because that call may put a placeholder row
    // into the empty list.
    if (m_dialog.GetRowCount() == 0) {
      m_hasItems = false;
      UpdateOpener(true);
    }
    UpdateSelection();
    return false;
  }
  return true;
}

void COV_NewsFeedCenterDlgView::Show(bool open) {
  if (m_dropDown == nullptr) {
    // Without a drop-down the wish to open is only remembered, and a later call with false does
    // not cancel it; closing does.
    m_open = open || m_open;
    return;
  }
  if (!m_dropDown->IsDropDownOpen()) m_dropDown->OpenDropDown();
}

void COV_NewsFeedCenterDlgView::CloseDropDown() {
  if (m_dropDown != nullptr) m_dropDown->CloseDropDown();
  m_open = false;
}

bool COV_NewsFeedCenterDlgView::HandleOpenerMessage(void* context, UINT message, int* value) {
  if (m_dropDown == nullptr || m_opener == nullptr || context != m_opener || message != WM_LBUTTONUP) return false;
  if (m_dropDown->IsDropDownOpen())
    m_dropDown->CloseDropDown();
  else
    m_dropDown->OpenDropDown();
  // The state is read again after the toggle, so the caller learns whether the drop-down really is
  // open now.
  if (value != nullptr) *value = m_dropDown->IsDropDownOpen() ? 1 : 0;
  return true;
}

bool COV_NewsFeedCenterDlgView::CreateEmbedded(COV_NewsFeedItemsCollection* collection, int /*templateId*/,
                                               void* dialog) {
  if (collection == nullptr || dialog == nullptr) return false;
  Fill(collection);
  UpdateSelection();
  return true;
}

// ---- the pop-up ----

bool COV_NewsFeedPopUpView::Select(COV_NewsFeedItemsCollection* collection) {
  if (collection == nullptr) return false;
  // Cleared first, so that a search without a match leaves nothing to show rather than the item of
  // an earlier call.
  m_selected = nullptr;
  for (int i = 0; i < collection->GetCount(); ++i) {
    INewsFeedItem* item = collection->GetAt(i);
    if (item->GetPresentation() == m_kind && !item->IsDeleted() && !item->IsRead()) {
      m_selected = item;
      break;
    }
  }
  return true;
}

void COV_NewsFeedPopUpView::Show(bool /*open*/) {
  if (m_selected == nullptr) return;
  TZomraNewsPopup request{};
  request.size = static_cast<int>(sizeof request);
  const auto [width, height] = m_selected->GetWindowSize();
  request.rect = RECT{0, 0, width, height};
  request.style = 0x80CC0000u;
  // The copies below bring no terminator of their own; the zeroed request supplies it behind the
  // text. The cut at 1023 characters bounds what a long link can write.
  const std::wstring link = m_selected->GetLink().substr(0, 1023);
  std::wmemcpy(request.content, link.c_str(), link.size());
  const std::wstring title = L"News Center";
  std::wmemcpy(request.title, title.c_str(), title.size());
  if (m_sync != nullptr) m_sync->ShowMessageWindow(&request);
  // A zero answer leaves the item unread, so the next selection can pick it again. The same
  // happens without a synchroniser, as the answer then keeps its initial zero.
  m_selected->SetRead(request.answer != 0);
}
