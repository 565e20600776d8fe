#pragma once
// CEmptyID3TagColumnControl: the marker of the file lists' tag columns for
// files without tag information. In a row whose file has no title (or only
// its file name as title), no artist and no album, the cell shows a small
// icon; a click on it opens the menu "EMPTY TAGS": the online album lookup
// of the selected files or "Titel-Info aus Dateinamen erstellen...".
//
// Which lists take part, where the icon sits and when it shows come from
// the skin's "OVGUI\EmptyTagColumn.ini"; the settings and the two icon
// halves are shared by every controller of the process (read by the first,
// released with the last). GUI thread only.

#include <memory>
#include <string>
#include <vector>

#include "appgui/JorvoBaseListbox.h"

class CFileInfo;
class CFileInfoArray;
class COV_DIB;
struct SEmptyTagRow;

// What the menu needs of the list it was opened over; the program
// installs it (the files content view's lists and their album lookup).
class IEmptyTagListHost {
 public:
  // A file list of a files content view (only there the menu is shown).
  virtual bool IsFilesContentList(CJorvoBaseListbox* list) = 0;
  // Starts the list's online album lookup over its selection.
  virtual void LookUpAlbum(CJorvoBaseListbox* list) = 0;
  // The row of a list item without a record (a library row's texts); false
  // when the item is none the program knows.
  virtual bool DescribeRow(CMVJorvoItem* item, SEmptyTagRow& row) = 0;
  // The item's record, read from the library for such a row (null: none).
  virtual CFileInfo* LoadRecord(CMVJorvoItem* item) = 0;

 protected:
  ~IEmptyTagListHost() = default;
};
// Not owned; null for none (the menu is then never shown). Answers the one
// before.
IEmptyTagListHost* SetEmptyTagListHost(IEmptyTagListHost* host);
IEmptyTagListHost* GetEmptyTagListHost();

// The shared settings of "EmptyTagColumn.ini".
struct SEmptyTagSettings {
  int site = 1;  // 0 left, 1 right, 2 centred when the cell has no text
  int offset = 0;
  int interspace = 0;
  bool checkMouseOver = true;
  bool checkSelectOnly = false;
  bool checkOnlyMouseOverColumn = true;
  std::vector<int> acceptedLists;
  std::vector<int> columnsToDetect;
  std::wstring picture;  // beside the ini file; empty: none
};
// Reads the settings of the ini file (a missing file gives the defaults
// and no accepted lists); "site" outside 0..2 counts as 1.
SEmptyTagSettings ReadEmptyTagSettings(const wchar_t* iniPath);
// The numbers of a list "1, 2 3" (commas or blanks between them).
std::vector<int> ParseIdList(const wchar_t* text);

// What a row shows of its tags, as the marker judges it.
struct SEmptyTagRow {
  bool isFile = false;       // a file row with a record (not a folder)
  bool isLibraryRow = false; // a library row (a record with its library id)
  bool isStream = false;
  bool writeBlocked = false; // the tag writer skips the record
  std::wstring fileName;     // the file's name with its extension
  std::wstring title, artist, album;
  bool hasTitle = false, hasArtist = false, hasAlbum = false;
  bool hasYear = false, hasGenre = false, hasComment = false;
};
// The row of a record (null: no file row).
SEmptyTagRow DescribeEmptyTagRow(const CFileInfo* record, bool folderItem);
// True when the row has no tags; `column` must then also miss its own
// field when it is one of `columnsToDetect` (4 the year, 6 the genre, 9
// the comment).
bool IsEmptyTagRow(const SEmptyTagRow& row, int column, const std::vector<int>& columnsToDetect);

class CEmptyID3TagColumnControl : public ILBColumnController {
 public:
  // Menu 2286 "EMPTY TAGS" and its commands.
  enum : UINT { IDM_EMPTY_TAGS = 2286, ID_LOOKUP_ALBUM = 32990, ID_LOOKUP_ONLINE = 32991, ID_TAGS_FROM_NAMES = 32992 };

  explicit CEmptyID3TagColumnControl(int column);
  ~CEmptyID3TagColumnControl() override;

  // Creates the controllers of a list: columns 1, 0 and 3 and every column
  // of "Columns2Detect" (the list base's registrar).
  static void RegisterWithList(CJorvoBaseListbox* list);
  // Reads the shared settings again from `iniPath` (null: the current
  // skin's "OVGUI\EmptyTagColumn.ini"); tests and a skin change use it.
  static void ReloadSharedSettings(const wchar_t* iniPath = nullptr);
  static const SEmptyTagSettings& GetSharedSettings();
  // Both icon halves exist.
  static bool IsActive();

  int GetColumn() const { return m_nColumn; }
  bool IsAcceptedList(CJorvoBaseListbox* list) const;
  bool IsCellEmpty(CMVJorvoItem* item) const;
  // The icon's place in a cell with the given text (empty: none), and the
  // place left to the text.
  RECT GetIconRect(const RECT& cell, bool hasText, RECT* textArea) const;

  bool DrawCell(HDC dc, const RECT& cell, CMVJorvoItem* item, CJorvoBaseListbox* list) override;
  bool OnCellClick(POINT point, CMVJorvoItem* item, const RECT& cell, CJorvoBaseListbox* list) override;

  // The records a click passes on: every selected row's (except the
  // clicked one), then the clicked row's last. Copies, counted.
  static void CollectClickRecords(CJorvoBaseListbox* list, CMVJorvoItem* clicked, CFileInfoArray& records);

  // The menu's choice (-1 nothing, else the command); tests replace it.
  using MenuChooser = int (*)(bool withAlbumLookup);
  static void SetMenuChooser(MenuChooser chooser);
  // The tags-from-file-names dialog the menu runs; tests replace it.
  using DialogRunner = bool (*)(CFileInfoArray& records, CWnd* parent);
  static void SetDialogRunner(DialogRunner runner);

 private:
  bool GetCursorInView(CJorvoBaseListbox* list, POINT* point) const;

  int m_nColumn;
};

// The menu of a clicked empty-tag icon, as the GUI-thread call posted by
// the click runs it: nothing when the list went meanwhile (only the call
// holds the controller); else folders and playlists are expanded and, with
// audio records in a files view's list, "EMPTY TAGS" offers the album
// lookup (more than one record) and the tags from the file names. Deletes
// the records and releases the controller.
void EmptyTagMenuCall(CEmptyID3TagColumnControl* controller, CFileInfoArray* records, CJorvoBaseListbox* list);
