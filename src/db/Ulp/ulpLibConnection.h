// The embedded-SQL runtime's registries: one per process of connections
// (gUlpConnMgr), and per connection three of statements: named statements
// (PREPARE, DECLARE STATEMENT), cursors, and a bounded cache of unnamed
// statements keyed by their SQL text.
//
//   gUlpConnMgr.mConnHashTab   bucket 0: the default connection, alone
//                              buckets 1..32: named ones, 1 + h mod 32, newest first
//   conn->mStmtHashTab         32 buckets by h mod 32 of the statement name,
//                              chained through mNext, appended at the tail
//   conn->mCursorHashTab       32 buckets by the cursor name, chained through
//                              mCurNext (one record may sit in both tables)
//   conn->mUnnamedStmtList     newest first, 1000 at most; at capacity the
//                              oldest goes (first in, first out)
//
// h = h * 31 + byte over the name's bytes (unsigned, 32 bits; at most the
// first 50, since keys compare equal on their first 50 characters).
//
// Records are plain heap memory owned by the registry holding them. The CLI
// handles inside are released by the statement operations before a record
// is removed, with one exception: the unnamed cache drops the CLI statement
// of the record it evicts, so that a long run with many distinct texts does
// not pile up statements in the client and on the server.
//
// Latches (read-write locks) are taken only in multithreaded mode (option
// byte 0): the registry latch for reading around a lookup and for writing
// around an insertion or removal; the cache latch likewise. The whole-
// registry clean-ups take none. A cached statement's record latch is taken
// by the direct-statement operation in every mode. Any latch failure is
// fatal (rows 5..9 on standard error, then an assertion stop).
#ifndef ULP_LIB_CONNECTION_H
#define ULP_LIB_CONNECTION_H

#include "acpThr.h"
#include "ulpLibInterface.h"

constexpr int ULP_NAME_MAX_SIZE = 50;
constexpr acp_uint32_t ULP_CONN_BUCKETS = 33;
constexpr acp_uint32_t ULP_STMT_BUCKETS = 32;
constexpr int ULP_UNNAMED_CAPACITY = 1000;

typedef acp_uint32_t (*ulpHashFn)(const char* aName);
typedef int (*ulpCompFunc)(const char* aLeft, const char* aRight, acp_size_t aLength);

// One recorded binding: the host variable's address, type and indicator.
struct ulpLibBindInfo {
  void* mHostAddr;
  short mHostType;
  void* mIndAddr;
};

// Statement states (mStmtState) and cursor states (mCursorState).
enum ulpStmtState : acp_uint32_t {
  ulpStmtState_NEW = 0,
  ulpStmtState_PREPARED = 1,
  ulpStmtState_BOUND = 2,
  ulpStmtState_ATTRSET = 3,
  ulpStmtState_EXECUTED = 4,
  ulpStmtState_CLOSED = 5
};
enum ulpCurState : acp_uint32_t {
  ulpCurState_NONE = 0,
  ulpCurState_DECLARED = 1,
  ulpCurState_OPENED = 2,
  ulpCurState_FETCHED = 3,
  ulpCurState_CLOSED = 4
};

struct ulpLibStmtNode {
  SQLHSTMT mHstmt;
  char mStmtName[ULP_NAME_MAX_SIZE + 1];
  char mCursorName[ULP_NAME_MAX_SIZE + 1];
  char* mQueryStr;  // last prepared text (heap) or NULL
  int mQueryLen;    // its length with the terminator
  acp_uint32_t mStmtState;
  acp_uint32_t mCursorState;
  acp_uint16_t mInCount;
  acp_uint16_t mColCount;
  acp_uint16_t mOutCount;
  acp_uint8_t mIsScrollable;
  acp_uint8_t mIsArr;
  acp_uint32_t mArrSize;
  acp_uint8_t mIsStruct;
  acp_uint32_t mStructSize;
  acp_uint8_t mIsAtomic;
  ulpLibBindInfo* mInBinds;
  ulpLibBindInfo* mColBinds;
  ulpLibBindInfo* mOutBinds;
  acp_uint32_t mRowsFetched;
  acp_uint8_t mNeedReprepare;
  ulpLibStmtNode* mNext;
  ulpLibStmtNode* mCurNext;
  acp_thr_rwlock_t mLatch;
};

struct ulpLibStmtBucket {
  acp_thr_rwlock_t mLatch;
  ulpLibStmtNode* mList;
};

struct ulpLibStmtHashTab {
  acp_uint32_t mBucketCount;
  int mCount;
  ulpHashFn mHashFunc;
  ulpCompFunc mCompFunc;
  ulpLibStmtBucket mTable[ULP_STMT_BUCKETS];
};

struct ulpLibUnnamedStmtList {
  int mCapacity;
  int mCount;
  acp_thr_rwlock_t mLatch;
  ulpLibStmtNode* mHead;
};

struct ulpLibConnNode {
  SQLHENV mHenv;
  SQLHDBC mHdbc;
  SQLHSTMT mHstmt;  // the connection's own statement
  char mConnName[ULP_NAME_MAX_SIZE + 1];
  char* mUser;  // the caller's host variables of the last CONNECT (not copied)
  char* mPasswd;
  char* mConnOpt;
  char* mConnOpt2;
  ulpLibStmtHashTab mStmtHashTab;
  ulpLibStmtHashTab mCursorHashTab;
  ulpLibUnnamedStmtList mUnnamedStmtList;
  acp_uint8_t mIsXa;
  acp_uint32_t mXaRmid;
  acp_thr_rwlock_t mLatch;
  acp_uint8_t mNeedReprepare;
  ulpLibConnNode* mNext;
};

struct ulpLibConnHashTab {
  acp_uint32_t mBucketCount;
  int mCount;
  acp_thr_rwlock_t mLatch;
  ulpHashFn mHashFunc;
  ulpCompFunc mCompFunc;
  ulpLibConnNode* mTable[ULP_CONN_BUCKETS];
};

struct ulpLibConnMgr {
  ulpLibConnHashTab mConnHashTab;
  acp_thr_rwlock_t mConnLatch;
};

extern ulpLibConnMgr gUlpConnMgr;

// Key comparison: strncmp over at most aLength (50) characters.
int ulpLibCompName(const char* aLeft, const char* aRight, acp_size_t aLength);
// The name hash (h = h * 31 + byte over at most 50 bytes, unsigned 32 bits;
// "" hashes to 0).
acp_uint32_t ulpHashFunc(const char* aName);

// Latch operations: a failure is fatal (rows 5..9).
void ulpLatchInit(acp_thr_rwlock_t* aLatch, const char* aFile, int aLine);
void ulpLatchDestroy(acp_thr_rwlock_t* aLatch, const char* aFile, int aLine);
void ulpLatchRead(acp_thr_rwlock_t* aLatch, const char* aFile, int aLine);
void ulpLatchWrite(acp_thr_rwlock_t* aLatch, const char* aFile, int aLine);
void ulpLatchRelease(acp_thr_rwlock_t* aLatch, const char* aFile, int aLine);
// The same, only in multithreaded mode.
void ulpLatchReadMT(acp_thr_rwlock_t* aLatch, const char* aFile, int aLine);
void ulpLatchWriteMT(acp_thr_rwlock_t* aLatch, const char* aFile, int aLine);
void ulpLatchReleaseMT(acp_thr_rwlock_t* aLatch, const char* aFile, int aLine);

// ---------------------------------------------------------------------------
// Connection registry

// Sets up the registry (ulpLibConInitialize), clears gUlpLibDoInitProc and
// lets the XA layer report connections opened before the runtime. 0.
int ulpLibConInitConnMgr();
// Creates the default record, the latches and the 33 buckets, and registers
// the XA callbacks. 0; memory or latch failures are fatal.
int ulpLibConInitialize();
// A zero-filled record named aName (NULL = "") with empty registries and all
// latches made; NULL, with nothing recorded, for a name over 50 characters.
// Memory and latch failures are fatal.
ulpLibConnNode* ulpLibConNewNode(const char* aName);
ulpLibConnNode* ulpLibConGetDefaultConn();
// The named record or NULL (no search while no named record exists).
ulpLibConnNode* ulpLibConLookupConn(const char* aName);
// Inserts at the front of the name's bucket: the record, or NULL when the
// name is already there.
ulpLibConnNode* ulpLibConAddConn(ulpLibConnNode* aNode);
// Unlinks and frees the named record: 0, or -1 when there is none.
int ulpLibConDelConn(const char* aName);
// Empties the default record: statements, cursors and cache freed; handles,
// name, user, password, options and mIsXa cleared (mXaRmid and
// mNeedReprepare stay).
void ulpLibConInitDefaultConn();
// Frees the record's statements, cursors and cache, its latches and the
// record. CLI handles are not touched.
void ulpLibConFreeConnNode(ulpLibConnNode* aNode);
// Frees every record (the default included) and the latches, then stops the
// client. Nothing calls it on the way of a statement.
void ulpLibConFinalize();
void ulpLibConDelAllConn();

// ---------------------------------------------------------------------------
// Statement registries

// A new record (both states 0) named aName (NULL = unnamed). NULL on
// failure, with the outcome recorded in aStmt's objects: memory row 90
// (SQLCODE -331892), a name over 50 characters row 32, a latch row 5.
ulpLibStmtNode* ulpLibStNewNode(ulpSqlstmt* aStmt, const char* aName);
ulpLibStmtNode* ulpLibStLookupStmt(ulpLibStmtHashTab* aTable, const char* aName);
// Appends at the tail of the bucket: the record, or NULL for a name already
// present.
ulpLibStmtNode* ulpLibStAddStmt(ulpLibStmtHashTab* aTable, ulpLibStmtNode* aNode);
ulpLibStmtNode* ulpLibStLookupCur(ulpLibStmtHashTab* aTable, const char* aName);
// Appends aNode under aName (no duplicate test) and names its cursor. 0.
int ulpLibStAddCurLink(ulpLibStmtHashTab* aTable, ulpLibStmtNode* aNode, const char* aName);
// Unlinks the cursor: a record with a statement name keeps living in the
// statement registry without cursor name; any other record is freed. 0, or
// -1 when not found.
int ulpLibStDeleteCur(ulpLibStmtHashTab* aTable, const char* aName);
// Frees every cursor-only record, empties the cursor table, then frees every
// record of the statement table.
void ulpLibStDelAllStmtCur(ulpLibStmtHashTab* aStmtTab, ulpLibStmtHashTab* aCurTab);
// The newest cached record whose whole text equals aText, or NULL.
ulpLibStmtNode* ulpLibStLookupUnnamedStmt(ulpLibUnnamedStmtList* aList, const char* aText);
// Puts aNode in front; at capacity the oldest record is removed first, its
// CLI statement dropped under its latch and its memory freed. 0.
int ulpLibStAddUnnamedStmt(ulpLibUnnamedStmtList* aList, ulpLibStmtNode* aNode);
void ulpLibStDelAllUnnamedStmt(ulpLibUnnamedStmtList* aList);
// Frees the record's text, binding arrays and latch, and the record.
void ulpLibStFreeNode(ulpLibStmtNode* aNode);

// Initialises an empty statement registry / unnamed cache (latches made).
void ulpLibStInitHashTab(ulpLibStmtHashTab* aTable);
void ulpLibStInitUnnamedList(ulpLibUnnamedStmtList* aList);

#endif  // ULP_LIB_CONNECTION_H
