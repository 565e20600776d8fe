/*
 * Writes the favourite state of one library file to the database and then into the record in
 * memory. StoreFavouriteInLibrary checks the file id and picks the connection. Store runs the SQL
 * through the retry helper, handing it one function for an attempt and one that undoes it.
 */
#include "views/lists/LibraryFavourites.h"

#include "database/DBAccess.h"
#include "database/Errors.h"
#include "database/FavouriteSongEntry.h"
#include "media/FileInfo.h"

namespace views_lists {

namespace {

HRESULT Store(ovdba::CDBAccess& connection, int fileId, bool favourite, ovdba::CErrorStatus& status) {
  // Declared outside both functions, so that the cleanup reaches the transaction and statement of
  // the attempt it has to undo.
  IBPP::Transaction tr;
  IBPP::Statement st;
  return ovdba::RunWithRetry(
      &connection, status,
      [&]() -> HRESULT {
        tr = connection.StartWriteTransaction();
        st = connection.CreateStatement(tr, L"StoreFavouriteInLibrary");
        ovdba::CSqlStream remove;
        remove << L"DELETE FROM T_FavouriteSongs WHERE C_FaveRefFileID=";
        ovdba::WriteSqlParam(remove, static_cast<int32_t>(fileId));
        // Runs when setting the mark too, so that marking a file twice still leaves one row.
        ovdba::ExecuteSql(st, remove);
        if (favourite) {
          ovdba::CSqlStream add;
          ovdba::WriteAddFavouriteStatement(add, &fileId, nullptr, nullptr, nullptr, nullptr, 0);
          ovdba::ExecuteSql(st, add);
        }
        // The statement is let go before its transaction is committed.
        st.clear();
        tr->Commit();
        tr.clear();
        return 0;
      },
      [&]() {
        st.clear();
        ovdba::RollbackQuietly(tr);
        tr.clear();
      });
}

}  // namespace

bool StoreFavouriteInLibrary(ovdba::CDBAccess* connection, CFileInfo& record, bool favourite) {
  if (!record.HasFileID() || record.GetFileID() <= 0) return false;
  const int fileId = record.GetFileID();
  ovdba::CErrorStatus status;
  HRESULT result = 0;
  if (connection != nullptr) {
    result = Store(*connection, fileId, favourite, status);
  } else {
    result = ovdba::RunOnThreadConnection(status, [&](ovdba::CDBAccess& own) -> HRESULT {
      ovdba::CErrorStatus inner;
      return Store(own, fileId, favourite, inner);
    });
  }
  // Negative HRESULT values are failures; the record then keeps its old mark.
  if (result < 0) return false;
  record.SetFavourite(favourite);
  return true;
}

}  // namespace views_lists
