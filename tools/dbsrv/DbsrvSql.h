// The SQL stage of the stand-in: statements prepared on SQLite after a
// text adaptation, their result columns and parameters described, SQLite
// errors mapped to the server's codes, and the value codec of the wire
// layouts. One database serves every connection of the process: a file in
// WAL mode (or, for ":memory:", one shared in-memory database), which each
// session opens on its own SQLite connection and uses from its own thread;
// the SYSTEM_ catalog is one shared in-memory database attached to every
// connection. A mutex guards only the table of prepared statements.
//
// NUMERIC exactness: SQLite's NUMERIC affinity turns integers beyond
// 2^63 - 1 into REAL and would merge neighbouring 64-bit ids. NUMERIC
// columns are therefore declared "NUMERIC BLOB(p,s)" inside SQLite (no
// affinity; p and s kept in the declared type), values that fit a signed
// 64-bit integer with scale 0 are stored as INTEGER and every other value
// as canonical decimal text, and numeric literals of a statement that are
// not such integers become quoted canonical text before SQLite sees them.
#ifndef DBSRV_SQL_H
#define DBSRV_SQL_H

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace dbsrv {

struct SqlError {
  uint32_t mCode = 0;
  std::string mText;
};

struct PrepareInfo {
  uint32_t mStatementType = 0;
  uint16_t mParamCount = 0;
  uint16_t mResultSetCount = 0;
};

struct ColumnInfo {
  int32_t mTypeId = 0;
  uint32_t mLanguage = 0;
  uint32_t mPrecision = 0;
  int32_t mScale = 0;
  uint8_t mFlags = 0;  // bit 0 nullable, bit 1 updatable
  std::string mNames[7];  // display, column, base column, table, base table, schema, catalog
};

struct ParamInfo {
  uint16_t mNumber = 0;
  int32_t mTypeId = 0;
  uint32_t mLanguage = 0;
  uint8_t mArguments = 0;
  int32_t mPrecision = 0;
  int32_t mScale = 0;
  uint8_t mInOut = 1;  // as the wire carries it: 1 input, 4 output, 2 input-output
};

// Statement types answered by prepare.
constexpr uint32_t kStmtSelect = 0x40000;
constexpr uint32_t kStmtInsert = 0x10002;
constexpr uint32_t kStmtUpdate = 0x10003;
constexpr uint32_t kStmtDelete = 0x10004;
constexpr uint32_t kStmtOther = 0x20000;
constexpr uint32_t kStmtExecute = 0x80000;  // EXECUTE ? := F(...)

// Server error codes of SQLite failures.
constexpr uint32_t kErrSyntax = 0x31001000;
constexpr uint32_t kErrNoTable = 0x31031000;
constexpr uint32_t kErrNoColumn = 0x31012000;
constexpr uint32_t kErrTableExists = 0x31022000;
constexpr uint32_t kErrConstraint = 0x11058000;
constexpr uint32_t kErrInterrupt = 0x0106A000;
constexpr uint32_t kErrBusy = 0x01044000;

constexpr uint32_t kErrCursor = 0x32166000;     // 24000 no cursor, action "ignore" (direct executions fetch)
constexpr uint32_t kErrValue = 0x2100C000;      // 22018: a value the type cannot carry
constexpr uint32_t kErrDate = 0x21022000;       // 22008: date text outside the format
constexpr uint32_t kErrProtocol = 0x41001000;   // HY000: a request the stage cannot serve
constexpr uint32_t kErrReplication = 0x3105A000;         // 42S02: no such replication or item
constexpr uint32_t kErrReplicationStarted = 0x31061000;  // 42000: the replication must be stopped

// One prepared text: its statements in order, with the parameters each
// takes (the markers of the whole text are numbered across them).
struct SqlStatement {
  sqlite3* mDb = nullptr;  // the session's connection it was prepared on
  std::string mUser;
  std::string mAdapted;
  std::vector<sqlite3_stmt*> mParts;
  std::vector<uint16_t> mFirstParam;  // 0-based number of each part's first marker
  int mResult = -1;                   // the first part with result columns
  uint32_t mType = kStmtOther;
  uint16_t mParams = 0;
  bool mCall = false;  // EXECUTE ? := F(...): marker 1 takes F's result
  std::string mSpecial;  // ALTER REPLICATION / ALTER SESSION, run by sqlRunSpecial
  std::vector<ParamInfo> mSetInfo;   // what the client said the parameters are
  std::vector<ParamInfo> mInferred;  // what the text says they are
};

// Opens the database (":memory:" allowed), makes DUAL, V$DATABASE and the
// SYSTEM_ catalog for aUsers (the first owns what --init creates), then
// runs aInitFile (may be empty) statement by statement through the
// adaptation. false with a message on failure.
// aReplications: the replication names ALTER REPLICATION accepts.
bool sqlStart(const std::string& aPath, const std::string& aInitFile, const std::vector<std::string>& aUsers,
              const std::string& aCharset, std::string* aMessage, const std::vector<std::string>& aReplications = {});
// Runs a statement SQLite does not know (SqlStatement::mSpecial):
// ALTER SESSION SET name = value is accepted; ALTER REPLICATION name STOP
// and START record the state in SYSTEM_.SYS_REPLICATIONS_, ADD and DROP
// TABLE FROM u.t TO u.t (only while stopped) keep SYSTEM_.SYS_REPL_ITEMS_;
// an unknown name, a missing table or item, a duplicate item fail.
bool sqlRunSpecial(const SqlStatement& aStmt, SqlError* aError);
bool sqlEnabled();
void sqlStop();

// A session's own connection to the database (functions, SYSTEM_ and the
// busy time-out set up); aCancel is the flag SLEEP_MS watches. Null with
// aMessage on failure. The caller closes it with sqlCloseSession, which
// drops the statements prepared on it.
sqlite3* sqlOpenSession(const std::atomic<bool>* aCancel, std::string* aMessage);
void sqlCloseSession(sqlite3* aDb);
// The connection the calling thread's requests use (null: the main one).
void sqlUseDb(sqlite3* aDb);
sqlite3* sqlCurrentDb();
// The prepared statement aId, or null (also when another session's
// connection prepared it); only the session's thread uses it.
SqlStatement* sqlStatement(uint32_t aId);
// SYS_TABLES_ brought in step with the tables after DDL; new tables belong
// to aUser.
void sqlRefreshCatalog(const std::string& aUser);
// The server type (id, precision, scale) of a declared column type, as
// column information reports it (VARCHAR(32000) for none).
void sqlDeclaredType(const char* aDecl, int32_t* aTypeId, uint32_t* aPrecision, int32_t* aScale);
// The server error of a failed SQLite call on aDb.
SqlError sqlErrorOf(sqlite3* aDb, int aRc);

// Scanning helpers of the text rewrites. The end (index after the closing
// quote) of the quoted part that starts at aStart, doubled quotes included;
// aText.size() when it is not closed.
size_t sqlQuotedEnd(const std::string& aText, size_t aStart);
// The end of the comment ("--" to the line end, or "/* */") that starts at
// aStart; aStart when none starts there.
size_t sqlCommentEnd(const std::string& aText, size_t aStart);

// The text as SQLite gets it: named markers and "?" as "?", _PROWID as
// rowid, typed literals (VARCHAR'x') as plain ones, the user's schema as
// main, NUMERIC types and literals as described above, INDEXTYPE clauses
// dropped.
std::string sqlAdapt(const std::string& aText, const std::string& aUser);

// Prepares aText for statement aId of aUser (a later prepare of the same id
// replaces it). false with aError set.
bool sqlPrepare(uint32_t aId, const std::string& aUser, const std::string& aText, PrepareInfo* aInfo,
                SqlError* aError);
// Columns of the statement's first result set: all for aColumn 0, else one.
bool sqlColumnInfo(uint32_t aId, uint16_t aColumn, std::vector<ColumnInfo>* aColumns, SqlError* aError);
// The same for result set aResultSet (0 is the first).
bool sqlColumnInfoOf(uint32_t aId, uint16_t aResultSet, uint16_t aColumn, std::vector<ColumnInfo>* aColumns,
                     SqlError* aError);
// Parameters: all for aParam 0, else one; types inferred from the text.
bool sqlParamInfo(uint32_t aId, uint16_t aParam, std::vector<ParamInfo>* aParams, SqlError* aError);
// Remembers what the client said its parameters are.
void sqlParamInfoSet(uint32_t aId, const std::vector<ParamInfo>& aParams);
std::vector<ParamInfo> sqlParamInfoOf(uint32_t aId);
// Drops statement aId when the calling thread's connection prepared it.
void sqlFree(uint32_t aId);
// Runs one statement text at once (no parameters), as --init does.
bool sqlExecute(const std::string& aUser, const std::string& aText, SqlError* aError);

// Value codec of the wire layouts (big-endian).
// NUMERIC image (length, signExponent, base-100 mantissa) of a decimal text;
// false for text that is no number or outside 1e-128..1e126.
bool numericEncode(const std::string& aDecimal, std::vector<uint8_t>* aImage);
// Canonical decimal text of an image ("0" for zero); false for a bad image.
bool numericDecode(const uint8_t* aImage, size_t aLength, std::string* aDecimal);
// The canonical decimal form of a numeric text (sign, no leading or trailing
// zeros, no exponent); false when it is no number.
bool canonicalDecimal(const std::string& aText, std::string* aOut);
// Packed date of the wire: s16 year, u16 month(10-13)/day(5-9)/hour(0-4),
// u32 minute(26-31)/second(20-25)/microsecond(0-19). NULL: year -32768.
std::vector<uint8_t> dateEncode(int aYear, int aMonth, int aDay, int aHour, int aMinute, int aSecond, int aMicro);
// "YYYY-MM-DD HH:MI:SS.ffffff" of a packed date; false for NULL or a bad field.
bool dateDecode(const uint8_t* aWire, std::string* aText);

}  // namespace dbsrv

#endif  // DBSRV_SQL_H
