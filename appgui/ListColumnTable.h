#pragma once
// The column kinds shared by every list of the player: 0 to 49, one per field
// of the media record a list can show, sort by, filter or search. The table
// is built once and never changes, so it is read from any thread.

#include <cstdint>
#include <functional>

#include "platform/mfc/String.h"

class COV_Menu;

// Column kinds the list code names directly.
enum EListColumnKind : int {
  eColArtist = 0, eColName = 1, eColPlayTime = 2, eColAlbum = 3, eColYear = 4, eColMediaCreation = 5,
  eColGenre = 6, eColLocation = 7, eColPath = 8, eColComment = 9, eColFileSize = 10, eColFileTime = 11,
  eColType = 12, eColVolumeName = 13, eColVolumeSerial = 14, eColFileSystem = 15, eColBitrate = 16,
  eColSamples = 17, eColBitrateType = 18, eColTempo = 19, eColResolution = 20, eColCreationTime = 21,
  eColUsageCount = 22, eColLoudness = 23, eColInMarker = 26, eColOutMarker = 27, eColTrack = 28,
  eColInfo = 31, eColStreamStart = 32, eColStreamEnd = 33, eColRating = 35, eColOwner = 36,
  eColInsertionTime = 37, eColLastUse = 38, eColSimilarity = 39, eColSearch = 40, eColFavourite = 47,
  eColNumber = 48, eColKindCount = 50
};

class CListColumnTable {
 public:
  struct Descriptor {
    int kind;
    bool offered;
    unsigned headerTextId;
    unsigned drawFormat;  // DrawText alignment and ellipsis flags
    bool editable;
    int fieldCode;        // library field, -1 for none
  };

  static const CListColumnTable& Instance();

  bool IsAvailable(int kind) const;
  // The file type changes the answer for no kind of the table.
  bool IsEditable(int kind, unsigned fileType) const;
  bool GetHeaderText(CString& out, int kind) const;
  int GetHeaderTextId(int kind) const;
  int GetCode(int kind) const;
  // The first kind with that field code; 50 when none has it.
  int FindKindByCode(int code) const;
  // Centred (1) for kinds without descriptor.
  unsigned GetDrawTextFormat(int kind) const;
  const Descriptor* Find(int kind) const;

  // Whether several users share configuration and data (the owner column
  // is offered only then). The configuration side connects it; until then
  // the data is not shared.
  static std::function<bool()>& UserDataSharedQuery();

 private:
  CListColumnTable();
  const Descriptor* m_slots[eColKindCount];
};

// A set of column kinds 0 to 49.
class CListColumnSet {
 public:
  // fill 0: empty; 1: every available kind except the name column.
  explicit CListColumnSet(int fill = 0);
  // Throws std::out_of_range for a kind above 49 (and for a negative one).
  void Add(int kind, bool onlyIfAvailable);
  bool Contains(int kind) const;
  // Appends (header text, kind) items sorted by the text, case ignored.
  void FillMenu(COV_Menu* menu) const;

 private:
  std::uint32_t m_bits[2] = {0, 0};
};
