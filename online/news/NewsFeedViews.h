#pragma once
// The views the news feed shows its items through, and what they tell
// their listener (the news-feed control or the window that holds them):
// - COV_NewsFeedCenterDlgView, the news centre below the news button: its
//   list (COV_NewsFeedCenterDlg) holds the presentation-1 items that are
//   not deleted, newest first; it keeps the button's caption and blinking
//   (the category of the current unread item: tips, support, offers, or its
//   short caption) and turns the centre's commands into view events;
// - COV_NewsFeedPopUpView, built for one call: the first unread item of one
//   pop-up kind, shown through the synchroniser in the component's window.
// GUI thread only.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "online/news/NewsFeedCenterDlg.h"
#include "online/news/NewsFeedConfig.h"

class INewsFeedItem;
class COV_NewsFeedItemsCollection;
class COV_NewsFeedCollectionSynchronizer;
class COV_UniButton;

// What a view asks of its listener: 1 a link activated, 2 help, 4 update,
// 8 delete (the listener sets approval).
struct TNewsFeedViewEvent {
  int code = 0;
  int reserved = 0;
  std::vector<INewsFeedItem*> items;
  int approval = 0;
  std::wstring text;
};

// The texts a centre view shows: the opener's captions without a category
// and for categories 3, 2 and 1, the placeholder's text, the description
// caption, and the rows' style.
struct TNewsFeedViewTexts {
  std::wstring defaultCaption = L"Nachrichten";
  std::wstring offersCaption = L"Angebot";
  std::wstring supportCaption = L"Support";
  std::wstring tipsCaption = L"Tipps";
  std::wstring emptyListText;
  std::wstring description = L"Nachrichten";
  // The list's column set-up (empty: the list's own).
  std::wstring listColumns;
  newsfeed::TRowMarkupStyle style;
};

class INewsFeedView;

class COV_NewsFeedViewListener {
 public:
  virtual ~COV_NewsFeedViewListener() = default;
  virtual void OnViewEvent(INewsFeedView* /*sender*/, TNewsFeedViewEvent* /*event*/) {}
  virtual void OnViewNotify(int /*a*/, int /*b*/, int /*c*/, int /*d*/) {}
  // True: the listener shows the caption itself.
  virtual bool OnOpenerCaption(void* /*sender*/, int /*category*/, const std::wstring& /*caption*/) { return false; }
};

// A view's listener list. mask 0: every operation; else bits 1 (events),
// 2 (notifications), 4 (captions). A firing that runs for an operation is
// not entered again; an empty list fires nothing.
class COV_NewsFeedViewListenerAccu {
 public:
  virtual ~COV_NewsFeedViewListenerAccu() = default;
  void AddListener(COV_NewsFeedViewListener* listener, int mask = 0);
  void RemoveListener(COV_NewsFeedViewListener* listener);

 protected:
  void FireViewEvent(INewsFeedView* sender, TNewsFeedViewEvent* event);
  void FireViewNotify(int a, int b, int c, int d);
  // Whether a listener answered true.
  bool FireOpenerCaption(void* sender, int category, const std::wstring& caption);

 private:
  std::vector<std::pair<COV_NewsFeedViewListener*, int>> m_listeners;
  bool m_firing[3] = {false, false, false};
};

class INewsFeedView : public COV_NewsFeedViewListenerAccu {
 public:
  virtual bool Create(const TNewsFeedConfig& config, const TNewsFeedViewTexts& texts) = 0;
  virtual bool Fill(COV_NewsFeedItemsCollection* collection) = 0;
  virtual int UpdateSelection() = 0;
  virtual void SetHighlight(bool on) = 0;
  virtual void UpdateOpener(bool noUnread) = 0;
  virtual void Show(bool open) = 0;
  virtual int GetRowCount() const = 0;
  virtual bool GetSelectedTitle(std::wstring* title) const = 0;

 protected:
  void FireViewEvent(TNewsFeedViewEvent* event) { COV_NewsFeedViewListenerAccu::FireViewEvent(this, event); }
  using COV_NewsFeedViewListenerAccu::FireViewEvent;
};

// The drop-down the news centre hangs in below its opener (the main
// window's window): the centre view opens and closes it.
class INewsFeedDropDown {
 public:
  virtual ~INewsFeedDropDown() = default;
  virtual bool IsDropDownOpen() const = 0;
  // Shows the drop-down below the opener; false when it has no window.
  virtual bool OpenDropDown() = 0;
  virtual void CloseDropDown() = 0;
};

// What the news centre's opener shows: its caption and the two images it
// blinks between, and whether the images run.
struct TNewsFeedOpenerState {
  std::wstring caption;
  int category = 0;
  int image1 = 0, image2 = 0;
};

class COV_NewsFeedCenterDlgView : public INewsFeedView {
 public:
  COV_NewsFeedCenterDlgView();
  // The captions and texts from the configuration; placement from its flags.
  bool Create(const TNewsFeedConfig& config, const TNewsFeedViewTexts& texts) override;
  // The opener the caption goes to (a skinned button; null: only the listeners hear it).
  bool AttachOpener(COV_UniButton* opener) {
    m_opener = opener;
    return opener != nullptr;
  }
  // The opener is forgotten: its messages open nothing, its caption and
  // blinking are left alone from now on.
  void DetachOpener() { m_opener = nullptr; }
  COV_UniButton* GetOpener() const { return m_opener; }
  // The drop-down the centre is shown in (null: none; Show only notes it).
  void SetDropDown(INewsFeedDropDown* dropDown) { m_dropDown = dropDown; }
  // A message of the opener: its click (WM_LBUTTONUP) opens the drop-down
  // when it is hidden and closes it when it is open. False for another
  // sender or message, or without drop-down.
  bool HandleOpenerMessage(void* context, UINT message, int* value);
  // The drop-down closes (the opener then shows no category).
  void CloseDropDown();
  bool IsDropDownOpen() const { return m_dropDown != nullptr ? m_dropDown->IsDropDownOpen() : m_open; }
  // The centre embedded in another dialog: the collection's rows fill the
  // list; false without collection or dialog.
  bool CreateEmbedded(COV_NewsFeedItemsCollection* collection, int templateId, void* dialog);
  bool Fill(COV_NewsFeedItemsCollection* collection) override;
  int UpdateSelection() override;
  void SetHighlight(bool on) override { m_highlight = on; }
  bool IsHighlighted() const { return m_highlight; }
  void UpdateOpener(bool noUnread) override;
  // Opens the drop-down when it is hidden; an open one is left alone.
  void Show(bool open) override;
  int GetRowCount() const override { return m_dialog.GetRowCount(); }
  bool GetSelectedTitle(std::wstring* title) const override;
  bool HasItems() const { return m_hasItems; }

  // A command of the centre (1 the list's link, 2 help, 4 update, 8 delete);
  // false when it was handled here.
  bool OnContainerControl(int code);
  void OnContainerClosed() { UpdateOpener(true); }
  // The drop-down's placement value (16, 4, 2 or 8 by the flags).
  int Placement() const { return m_placement; }
  // The last caption and images given to the opener.
  const TNewsFeedOpenerState& OpenerState() const { return m_openerState; }
  COV_NewsFeedCenterDlg& Dialog() { return m_dialog; }
  const COV_NewsFeedCenterDlg& Dialog() const { return m_dialog; }
  // The code of a control id of the centre (0 for another control).
  int CodeOfControl(UINT id) const;

 private:
  COV_NewsFeedCenterDlg m_dialog;
  COV_UniButton* m_opener = nullptr;
  INewsFeedDropDown* m_dropDown = nullptr;
  TNewsFeedViewTexts m_texts;
  unsigned m_flags = 0;
  int m_placement = 8;
  bool m_hasItems = false;
  bool m_highlight = false;
  bool m_open = false;
  TNewsFeedOpenerState m_openerState;
};

class COV_NewsFeedPopUpView : public INewsFeedView {
 public:
  COV_NewsFeedPopUpView(COV_NewsFeedCollectionSynchronizer* synchronizer, int kind)
      : m_sync(synchronizer), m_kind(kind) {}
  bool Create(const TNewsFeedConfig&, const TNewsFeedViewTexts&) override { return true; }
  // The first item of the kind that is neither deleted nor read.
  bool Select(COV_NewsFeedItemsCollection* collection);
  bool Fill(COV_NewsFeedItemsCollection* collection) override { return Select(collection); }
  int UpdateSelection() override { return 0; }
  void SetHighlight(bool) override {}
  void UpdateOpener(bool) override {}
  // Asks the component to show the selected item; the item is read as the
  // component answers (a failed call leaves it unread).
  void Show(bool open) override;
  int GetRowCount() const override { return 0; }
  bool GetSelectedTitle(std::wstring*) const override { return false; }
  INewsFeedItem* Selected() const { return m_selected; }

 private:
  COV_NewsFeedCollectionSynchronizer* m_sync;
  int m_kind;
  INewsFeedItem* m_selected = nullptr;
};
