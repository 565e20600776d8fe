#pragma once
// A media record filled from a row of the library's file query.
// No lock of its own: runs on the thread that reads the data set.

#include "database/OVDBAccess.h"
#include "platform/win32/base/Types.h"

class CFileInfo;
namespace ovdba {
class IOVDBDataSet;
}

// Fills `record` from the row's columns (those the query read; the others
// stay as a cleared record has them). A row whose volume is not mounted
// keeps its folder and name as stored. The record counts as hidden when the
// row's file flags meet `hiddenFlags`. False without a file id.
bool FillFileInfoFromLibraryRow(ovdba::IOVDBDataSet& row, CFileInfo& record, DWORD hiddenFlags);

// The columns FillFileInfoFromLibraryRow reads. A query that selects them
// fills each record from its own row; a column it leaves out is read for
// each row on its own (a statement and a transaction per row and column).
ovdba::TOVDBColumnsOfInterest LibraryRowRecordColumns();
