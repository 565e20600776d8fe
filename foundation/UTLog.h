#pragma once
// The function trace log: an opt-in diagnostic log per channel, one UTF-16
// file per channel ("<log name>.log" in the all-users configuration
// folder), in which every traced function opens an indented block:
//
//   FUNCTION:"CRaradaDoApp::GuardedInitInstance()"
//   {
//       a line of the function
//   }
//
// The indentation depth of a channel is shared by all threads. A scope
// made with a null log name (its channel is switched off) does nothing.

#include <string>

#include "platform/win32/base/Types.h"

// The channels in use.
constexpr DWORD kUTLogChannelZomra = 0x10002;        // "ZOMRA_PRIVAT_LOG"
constexpr DWORD kUTLogChannelMediaScan = 0x10004;    // "MSM_PRIVAT_LOG"
constexpr DWORD kUTLogChannelApplication = 0x10005;  // the application object's start-up

class UTLogScope {
 public:
  UTLogScope(DWORD channelId, const wchar_t* logName, const wchar_t* functionText, const wchar_t* parameterText);
  ~UTLogScope();
  UTLogScope(const UTLogScope&) = delete;
  UTLogScope& operator=(const UTLogScope&) = delete;

  bool IsActive() const { return m_active; }

 private:
  friend void UTLogPrintf(UTLogScope& scope, const wchar_t* format, ...);
  std::wstring m_indentation;
  DWORD m_channelId;
  bool m_active;
};

// One line at the channel's current depth; printf-style in the Windows
// conventions (%s is wide text). The text is cut at 100 characters per
// character of the format.
void UTLogPrintf(UTLogScope& scope, const wchar_t* format, ...);

// Ends every channel ("End of Logging") and closes the files.
void UTLogEndAll();
