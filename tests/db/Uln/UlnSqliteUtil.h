// Reads of the database file a test's dbsrv works on, straight through
// SQLite, to check what a client call left there.
#ifndef ULNSQLITEUTIL_H
#define ULNSQLITEUTIL_H

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace ulntest {

// The rows of aQuery on the file aPath, each as its columns joined by '|'
// (NULL for a null). *aDb is opened read-only on first use and stays open
// for the caller to close.
inline std::vector<std::string> sqliteRows(sqlite3** aDb, const std::string& aPath, const std::string& aQuery) {
  if (*aDb == nullptr) {
    EXPECT_EQ(SQLITE_OK, sqlite3_open_v2(aPath.c_str(), aDb, SQLITE_OPEN_READONLY, nullptr));
  }
  std::vector<std::string> sOut;
  sqlite3_stmt* s = nullptr;
  EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(*aDb, aQuery.c_str(), -1, &s, nullptr)) << sqlite3_errmsg(*aDb);
  while (s != nullptr && sqlite3_step(s) == SQLITE_ROW) {
    std::string sRow;
    for (int i = 0; i < sqlite3_column_count(s); i++) {
      const unsigned char* t = sqlite3_column_text(s, i);
      sRow += (i > 0 ? "|" : "") + std::string(t != nullptr ? reinterpret_cast<const char*>(t) : "NULL");
    }
    sOut.push_back(sRow);
  }
  sqlite3_finalize(s);
  return sOut;
}

}  // namespace ulntest

#endif  // ULNSQLITEUTIL_H
