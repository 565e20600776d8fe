#pragma once
// What the owner of the news feed configures: the opener and the main window
// (both required), the feed's address, the install date, the option flags
// and the item states of the previous run.

#include <string>
#include <utility>
#include <vector>

// (message id, flags): bit 0 read, bit 1 deleted by the user.
using NewsFeedItemStates = std::vector<std::pair<int, int>>;

// The application information the feed asks its owner for: four paths (the
// program's folder, the configuration folder and two more the owner may
// name), a first text, a number and two more texts. Empty or 0 when made.
struct TNewsFeedAppInfo {
  static constexpr int kPathChars = 260;
  int size = 2160;
  wchar_t paths[4][kPathChars] = {};
  std::wstring text1;
  int number = 0;
  std::wstring text2, text3;
};

struct TNewsFeedConfig {
  void* anchor = nullptr;      // the button the drop-down hangs below
  void* mainWindow = nullptr;  // required, as the anchor
  std::wstring feedUrl;        // empty: no updates, the news stay empty
  // "month/day/year": relative message times count from that day's midnight.
  std::wstring installDate;
  int lastUpdate = 0;
  // Bits 12 to 15 are the synchroniser's update flags: 0x1000 the update
  // mode, 0x2000 and 0x8000 request flags, 0x4000 the out-of-process way.
  unsigned optionFlags = 0x44;
  std::wstring linkText = L"Link";
  NewsFeedItemStates* itemStates = nullptr;  // shared with the owner
  // The template id of the news centre's dialog, handed out with every action.
  int dialogTemplate = 0;
  // The answer when no listener fills the application information.
  TNewsFeedAppInfo appInfo;
};
