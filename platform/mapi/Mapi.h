#pragma once
// Simple MAPI's MAPISendMail over the desktop's mail composer: the message
// becomes an xdg-email argument vector (subject, note text, recipients,
// attachments), so the user's mail program opens its compose window with
// everything in place and the user sends it there.
//
// Also registered as the built-in module "MAPI32.DLL", for programs that
// load it by name and look the function up.

#include "platform/win32/base/Types.h"

typedef ULONG FLAGS;
typedef ULONG_PTR LHANDLE;

// Records in Simple MAPI's layout; texts in the ANSI code page.
typedef struct {
  ULONG ulReserved;
  ULONG flFlags;
  ULONG nPosition;
  LPSTR lpszPathName;
  LPSTR lpszFileName;
  LPVOID lpFileType;
} MapiFileDesc, *lpMapiFileDesc;

typedef struct {
  ULONG ulReserved;
  ULONG ulRecipClass;
  LPSTR lpszName;
  LPSTR lpszAddress;
  ULONG ulEIDSize;
  LPVOID lpEntryID;
} MapiRecipDesc, *lpMapiRecipDesc;

typedef struct {
  ULONG ulReserved;
  LPSTR lpszSubject;
  LPSTR lpszNoteText;
  LPSTR lpszMessageType;
  LPSTR lpszDateReceived;
  LPSTR lpszConversationID;
  FLAGS flFlags;
  lpMapiRecipDesc lpOriginator;
  ULONG nRecipCount;
  lpMapiRecipDesc lpRecips;
  ULONG nFileCount;
  lpMapiFileDesc lpFiles;
} MapiMessage, *lpMapiMessage;

#define MAPI_ORIG 0
#define MAPI_TO 1
#define MAPI_CC 2
#define MAPI_BCC 3

#define MAPI_LOGON_UI 0x00000001u
#define MAPI_NEW_SESSION 0x00000002u
#define MAPI_DIALOG 0x00000008u

#define SUCCESS_SUCCESS 0u
#define MAPI_USER_ABORT 1u
#define MAPI_E_FAILURE 2u
#define MAPI_E_LOGIN_FAILURE 3u
#define MAPI_E_INSUFFICIENT_MEMORY 5u
#define MAPI_E_ATTACHMENT_NOT_FOUND 11u
#define MAPI_E_ATTACHMENT_OPEN_FAILURE 12u
#define MAPI_E_BAD_RECIPTYPE 15u
#define MAPI_E_INVALID_MESSAGE 17u
#define MAPI_E_INVALID_RECIPS 25u

// Opens the composer (MAPI_DIALOG is required: no mail can be sent here
// without the user's mail program; without it the call fails with
// MAPI_E_FAILURE and starts nothing). Attachments are Windows paths of
// existing files (MAPI_E_ATTACHMENT_NOT_FOUND otherwise); recipients are
// their addresses ("SMTP:" taken off) or, without one, their names. The
// composer's exit code 0 is SUCCESS_SUCCESS, anything else (also no
// xdg-email on the PATH) MAPI_E_FAILURE. Session and window are not used.
ULONG MAPISendMail(LHANDLE session, ULONG_PTR uiParam, lpMapiMessage message, FLAGS flags, ULONG reserved);

namespace sonvera::mapi {
// Whether a mail composer can be started here (xdg-email is on the PATH).
bool ComposerAvailable();
}  // namespace sonvera::mapi
