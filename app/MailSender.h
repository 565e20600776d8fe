#pragma once
// Sending media files by mail through Simple MAPI: the mail program opens
// its compose window with the files attached; the user chooses the
// recipients and sends. The main controller's MailSelection goes through
// here as well.

#include "platform/win32/base/Types.h"

class ISetupPlaylist;
class CFileInfoArray;

// Sends the files of the list's entries in list order through Simple MAPI
// ("MAPI32.DLL", loaded on first use): MAPISendMail with the compose dialog,
// the main window disabled during the call. Returns the message it showed:
// 0 none (sent, cancelled, nothing to send), 61840 when the module does not
// load, 61841 when it lacks MAPISendMail, 61842 for any other failure.
UINT SendFilesByMail(ISetupPlaylist* list, const wchar_t* subject, const wchar_t* note);
// The same for a list of records (null: nothing to send); `sent` (when
// given) tells whether the mail program took the message.
UINT SendFileArrayByMail(CFileInfoArray* files, const wchar_t* subject, const wchar_t* note, bool* sent);
// Whether win.ini's [MAIL] MAPI is set and "MAPI32.DLL" is found on the
// search path; asked once, then remembered for the run.
bool IsMailAvailable();
// Forgets the remembered answer (after PATH changed).
void ResetMailAvailability();
// How the messages are shown: the framework's message box (OK) unless
// replaced; null restores it. Returns the previous one.
using MailMessageBox = void (*)(UINT messageId);
MailMessageBox SetMailMessageBox(MailMessageBox box);
