#pragma once
// What the "Feedback" dialog shows: the usage statistics file as it is after
// a fresh survey, a view reserved for the sound properties of the
// collection (never filled), and the titles heard. The dialog itself is a
// skinned dialog of the window layer; this is its content.

#include <vector>

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

// One entry of the usage history as the library gives it.
struct CRMPlayedTitle {
  DWORD flags = 0;          // bit 0: left out of the list
  bool filled = false;      // whether a media record could be made from it
  OvOSAL::OvString title;
  OvOSAL::OvString artist;
  OvOSAL::OvString fileName;  // name and extension; empty without a path
  unsigned percentage = 0;
};

// The library's usage history; the database side implements it.
class ICRMPlayedTitlesSource {
 public:
  virtual ~ICRMPlayedTitlesSource() = default;
  // False when the history can't be read (the view stays empty).
  virtual bool GetPlayedTitles(std::vector<CRMPlayedTitle>& entries) = 0;
};

class CCRMDataPreviewModel {
 public:
  enum EView { eUsage = 6927, eSoundProperties = 6928, ePlayedTitles = 6929 };

  // Runs the survey (with progress) and reads crm.ini as ANSI text; empty
  // when the file is missing or locked.
  void LoadUsageText();
  void LoadPlayedTitles(ICRMPlayedTitlesSource* source);
  const OvOSAL::OvString& GetText(EView view) const;

 private:
  OvOSAL::OvString m_usage;
  OvOSAL::OvString m_soundProperties;
  OvOSAL::OvString m_playedTitles;
};
