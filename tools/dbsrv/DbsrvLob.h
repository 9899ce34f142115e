// The LOB stage of the stand-in: BLOB and CLOB values reached through
// 64-bit locators that live in the session that handed them out.
//
// Where locators come from:
// - a fetched row: every BLOB or CLOB column value is {u64 locator, u64
//   size, u8 flag} followed, when the flag is 1, by the whole value (the
//   value is inline when its size is at most the session's LOB cache
//   threshold, property 29, default 8192); NULL and empty values are
//   locator 0 with size 0. The locator names the row it came from (table,
//   rowid, column) when the query takes the column straight from a table
//   and can carry its rowid; otherwise it holds a copy of the value, which
//   can be read but not written (kErrLobLocator);
// - an executed row with LOB parameters the client writes after the
//   execution (LOB types with the output direction): the parameter is bound
//   as a unique marker value, the rows the statement wrote are searched for
//   it, every (table, rowid, column) that holds it becomes empty and a
//   target of the parameter's locator; a marker found nowhere (the
//   parameter was no stored value) leaves a locator that holds its value
//   in memory (a pending parameter value). The row's ParamDataOutList
//   carries the 17-byte value {locator, size 0, flag 0} of each such
//   parameter.
//
// Locator life, per session:
//
//   (none) --fetch or execution--> held --LobPutBegin--> putting
//   putting --LobPut--> putting (pieces gathered)
//   putting --LobPutEnd--> held (the pieces written at the begin's offset)
//   held --LobGet, LobGetSize, LobTrim--> held
//   held, putting --LobFree, LobFreeAll, end of the session--> (none)
//
// A put writes its bytes over the value from its offset on and keeps what
// lies beyond them (an append writes at the end, an overwrite of a new
// value at 0); the offset must lie inside the value (at most its size).
// Reads and trims name ranges inside the value; beyond it they answer
// ErrorResult kErrLobRange. An unknown locator answers kErrLobLocator (a
// free of one is no error). Writes reach every target of the locator with
// the session's own connection, inside its transaction when autocommit is
// off (opening one as the first statement would).
//
// Every LOB operation leaves one line for the statement log (lobTakeLog):
// "lob getsize locator=L size=N", "lob get locator=L offset=O size=N",
// "lob putbegin locator=L offset=O size=N", "lob put locator=L length=N",
// "lob putend locator=L size=N", "lob trim locator=L offset=O size=N",
// "lob free locator=L", "lob freeall count=N locators=L1,L2,...", and for
// each locator handed out "lob locator=L column=C size=N inline=F" (fetch)
// or "lob locator=L param=P row=R targets=T" (execution); a failed one
// adds " error=0x%08X".
//
// One session's LOB state is used by its own thread only.
#ifndef DBSRV_LOB_H
#define DBSRV_LOB_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "DbsrvProto.h"
#include "DbsrvSql.h"
#include "DbsrvValue.h"

struct sqlite3;
struct sqlite3_stmt;

namespace dbsrv {

// Server errors of the LOB requests (the client has no SQLSTATE for them:
// HY000 with the code shifted right by 12 as the native error).
constexpr uint32_t kErrLobLocator = 0x1113B000u;  // no such locator in the session, or its row is gone
constexpr uint32_t kErrLobRange = 0x1113C000u;    // offset or range outside the value

// The bytes a LOB piece of a LobGetResult carries at most: a reply stays
// whole in its block.
constexpr uint32_t kLobPiece = 32000;

struct LobSession;

// The LOB state of a session on its connection aDb; aSessionId goes into
// the locators it hands out. lobClose forgets every locator.
LobSession* lobOpen(sqlite3* aDb, uint16_t aSessionId);
void lobClose(LobSession* aLob);
// Session properties the stage follows: 6 autocommit (u8), 29 the LOB cache
// threshold (u32, bytes a fetched value may carry inline).
void lobProperty(LobSession* aLob, int aId, const std::vector<uint8_t>& aValue);
// The statement-log lines of the operations since the last call.
std::vector<std::string> lobTakeLog(LobSession* aLob);

// BLOB and CLOB server types, locators included (30, 31, 40, 41).
bool lobIsType(int32_t aType);
// A LOB parameter whose value the client writes through a locator after
// the execution: a LOB type with the output direction.
bool lobIsPendingParam(const ParamInfo& aParam);

// ---------------------------------------------------------------------------
// Requests. Each appends its answer, if any, to aReplies.

void lobGetSize(LobSession* aLob, uint64_t aLocator, std::vector<ReplyOp>* aReplies);
// LobGetResult pieces of at most kLobPiece bytes, in order, for the range.
void lobGet(LobSession* aLob, uint64_t aLocator, uint32_t aOffset, uint32_t aSize, std::vector<ReplyOp>* aReplies);
// aSize is what the client announces; the pieces decide what is written.
void lobPutBegin(LobSession* aLob, uint64_t aLocator, uint32_t aOffset, uint32_t aSize,
                 std::vector<ReplyOp>* aReplies);
// No answer: a piece of a put that failed or was never begun is dropped,
// and its LobPutEnd says so.
void lobPut(LobSession* aLob, uint64_t aLocator, const std::string& aData);
void lobPutEnd(LobSession* aLob, uint64_t aLocator, std::vector<ReplyOp>* aReplies);
void lobTrim(LobSession* aLob, uint64_t aLocator, uint32_t aOffset, std::vector<ReplyOp>* aReplies);
// No answer here (the session answers them on an IPC link only).
void lobFree(LobSession* aLob, uint64_t aLocator);
void lobFreeAll(LobSession* aLob, const std::vector<uint64_t>& aLocators);

// ---------------------------------------------------------------------------
// Execution side.

// The LOB parameters of one executed row. Construct it before binding the
// row, take marker() as the value of every pending LOB parameter, watch()
// before the statement runs and finish() after it ran; the destructor stops
// watching on every path.
class LobRow {
 public:
  explicit LobRow(LobSession* aLob);
  ~LobRow();
  LobRow(const LobRow&) = delete;
  LobRow& operator=(const LobRow&) = delete;

  // The value bound for parameter aIndex (0-based) of type aType.
  SqlValue marker(size_t aIndex, int32_t aType);
  // Records the rows the statement inserts or updates.
  void watch();
  // Gives every marked parameter its locator (aLocators[index]; 0 for the
  // others) and empties the values that carry a marker; aRow is the row
  // number for the log. false with aError when SQLite refuses.
  bool finish(uint32_t aRow, std::vector<uint64_t>* aLocators, SqlError* aError);

  // Used by the watch; not for callers.
  void changed(const char* aDb, const char* aTable, int64_t aRowid);

 private:
  struct Marked {
    size_t mIndex;
    int32_t mType;
    std::string mMarker;
  };
  LobSession* mLob;
  std::vector<Marked> mMarked;
  std::vector<std::pair<std::string, std::string>> mTables;  // db, table of each change
  std::vector<std::pair<size_t, int64_t>> mChanges;          // (index into mTables, rowid)
  bool mWatching = false;
};

// The value of a locator bound as an input parameter (types 31, 41): the
// LOB's bytes, as text for a CLOB. aValue holds the locator as an integer;
// NULL stays NULL. false with aError for an unknown locator.
bool lobParamValue(LobSession* aLob, const SqlValue& aValue, int32_t aType, SqlValue* aOut, SqlError* aError);

// A 17-byte {locator, size, 0} value for the output of a call that returned
// aValue (a locator holding a copy; NULL gives locator 0).
void lobEncodeResult(LobSession* aLob, int32_t aType, const SqlValue& aValue, std::vector<uint8_t>* aOut);
// The 17-byte value of a pending parameter's locator (size 0, flag 0).
void lobEncodeLocator(uint64_t aLocator, std::vector<uint8_t>* aOut);

// Where the LOB columns of a result set come from: per column its table
// (index into mTables, -1 none) and column name; per row the rowid of each
// table (kNoRowid when the row has none).
struct LobCursor {
  static constexpr int64_t kNoRowid = INT64_MIN;
  std::vector<int> mTable;
  std::vector<std::string> mColumn;
  std::vector<std::pair<std::string, std::string>> mTables;  // db, table
  std::vector<std::vector<int64_t>> mRowids;
};

// For query part aPart whose column server types are aTypes: when a LOB
// column comes straight from a table, the same query with the rowid of each
// such table appended to the select list, prepared on aDb, and aCursor's
// columns and tables filled. Null when there is none or the query cannot
// carry rowids (DISTINCT, compound selects, a table known by an alias...):
// its LOB values are then handed out as copies. The caller binds, steps and
// finalizes it in place of aPart.
sqlite3_stmt* lobQueryPrepare(sqlite3* aDb, sqlite3_stmt* aPart, const std::vector<int32_t>& aTypes,
                              LobCursor* aCursor);
// The rowids of the current row of such a query, whose own columns are the
// first aColumns.
void lobQueryRow(sqlite3_stmt* aQuery, int aColumns, LobCursor* aCursor);

// The wire value of LOB column aColumn (0-based) of row aRow of a result
// set: a new locator for it, its size, and the value inline when the
// threshold allows.
void lobEncodeColumn(LobSession* aLob, const LobCursor& aCursor, size_t aRow, int aColumn, int32_t aType,
                     const SqlValue& aValue, std::vector<uint8_t>* aOut);

}  // namespace dbsrv

#endif  // DBSRV_LOB_H
