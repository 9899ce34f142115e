// A scripted stand-in of the client's entry points for the runtime's logic
// tests: every SQL function the runtime calls is answered here, records its
// call in a log ("Prepare SELECT ...", "Execute", "FreeStmt 1", ...), and
// returns what the test scripted for it (SQL_SUCCESS when nothing is
// scripted) together with the scripted diagnostic records. Result sets are
// rows of text values that SQLFetch writes into the bound columns.
//
// Linked instead of the real entry points (its definitions come first), so
// it reaches faults no real server gives on demand: fail-over reports,
// "22002" fetches, second rows, failed row-count reads.
#ifndef ULP_FAKE_CLI_H
#define ULP_FAKE_CLI_H

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "UlnEntry.h"

namespace ulpfake {

struct Diag {
  std::string mState;
  SQLINTEGER mNative = 0;
  std::string mMessage;
  SQLINTEGER mRow = -1;
};

struct Answer {
  SQLRETURN mRc = SQL_SUCCESS;
  std::vector<Diag> mDiags;
};

typedef std::vector<std::optional<std::string>> Row;  // nullopt = NULL

struct Handle {
  int mType = 0;  // 1 env, 2 dbc, 3 stmt
  Handle* mParent = nullptr;
  std::vector<Diag> mDiags;
  int mErrorRecord = 1;
  std::map<SQLINTEGER, std::uintptr_t> mAttrs;
  // statements
  std::string mText;
  struct Col {
    SQLSMALLINT mCType;
    void* mTarget;
    SQLLEN mLength;
    SQLLEN* mInd;
  };
  std::map<SQLUSMALLINT, Col> mCols;
  std::deque<Row> mResult;
  bool mOpen = false;
};

struct Fake {
  std::vector<std::string> mLog;
  std::map<std::string, std::deque<Answer>> mScript;
  // Rows handed to the next statement that executes a text starting with
  // "SELECT" (or every text when mRowsForAny).
  std::deque<std::deque<Row>> mResults;
  SQLINTEGER mRowCount = 1;
  bool mRowCountFails = false;
  std::string mXaName;
  int mLive = 0;  // handles allocated and not freed

  void reset();
  void script(const std::string& aOp, SQLRETURN aRc, std::vector<Diag> aDiags = {});
  Answer next(const std::string& aOp);
  int count(const std::string& aPrefix) const;
};

extern Fake gFake;

}  // namespace ulpfake

#endif  // ULP_FAKE_CLI_H
