// The registration-binding table of one virtual cluster,
// "TBL_PREG_BINDING_<vcid>", one row per binding keyed by mBindId, and its
// shadow copies.
//
// The object is a row buffer: callers fill it before a write, and mSelect /
// mSelectNext fill it on a read. The process owns one (g_TorqMain.mBindTbl)
// shared by every cluster. Everything else the class uses is process-wide
// and shared by every instance: the host variables TBL_PREG_BINDING_<col>,
// the statement text sql_stmt and pConnName of the database layer, the
// statement "STMT_TBL_PREG_BINDING", the cursor "CUR_TBL_PREG_BINDING", the
// shadow row TBL_PREG_BINDING_SHADOW. So the class is not re-entrant: one
// operation at a time, and a read walk (mSelect, then mSelectNext until it
// stops succeeding) is never interleaved with another statement.
//
// Binary fields (mUEAddr, mRmtAddr, mFlags, mBindTime) travel as upper-case
// hex text of their bytes in memory order (152, 152, 16, 64 digits),
// padding bytes as they stand.
//
// SQL operations (TBL_PREG_BINDING.cpp) run on the main connection of
// gXdiConn: while it is down they return xdiRtn_INVAILD_HANDLE at once,
// without a line. Their results: xdiRtn_SUCCESS, xdiRtn_NO_DATA,
// xdiRtn_SQL_ERROR (also for sqlcode 1 and -2, and for a condition or
// statement that does not fit), xdiRtn_DISCONNECTED (SQLSTATE class "08":
// the main connection is closed). Texts in UPDATE statements are quoted
// with every embedded quote doubled.
//
// Shadow operations (TBL_PREG_BINDING_Shadow.cpp) send DB_rqExecSql to
// "DBRM" through the database layer (XdiApp.h) and return its result; the
// message's VCID and ROWID, and the row data, come from the row buffer.
#ifndef TBL_PREG_BINDING_H
#define TBL_PREG_BINDING_H

#include <cstddef>

#include "BcmPcscfCTX.h"
#include "SipMsgTypes.h"
#include "XdiType.h"

class TBL_PREG_BINDING {
 public:
  xui8 VCID;
  xui32 mRowId;
  xui64 mBindId;
  xui8 mInstId;
  char mAor[129];
  char mPrid[129];
  char mSipCallId[129];
  char mCanContact[129];
  char mContact[257];
  xui32 mContactInfoFlag;
  char mUaInfo[129];
  SipAddress mUEAddr;
  SipAddress mRmtAddr;
  xi32 mExpires;
  char mServiceRte[129];
  char mIK[65];
  char mCK[65];
  xui8 mBindState;
  xui8 mPAssocURICnt;
  char mPAssocURI[1025];
  char mPKTUEIP[129];
  BcmPBindFlags mFlags;
  BcmPBindTime mBindTime;

  TBL_PREG_BINDING() {}
  ~TBL_PREG_BINDING() {}

  // Numbers 0 and texts empty; the four binary fields keep their contents.
  void mSetZero();
  // Host variables: numbers 0, texts empty, binary columns all "0" digits.
  void mSetHostVarZero();
  // Does nothing.
  void mSetDefaultVal() {}

  // Makes sure the table of vcid exists on both replicated servers and is
  // replicated: created where missing with its unique index on (VCID,
  // mRowId) (a failed index drops the table everywhere and returns the
  // index's error), then added to the replication. xdiRtn_NOT_EXIST when no
  // replication is configured or not every server holds the table (even
  // after creating it where it could); xdiRtn_SQL_ERROR without a
  // replication connection.
  XdiRtn mCreateTable(xui32 vcid);
  // Drops the table of vcid from the replication and from both servers.
  XdiRtn mDropTable(xui32 vcid);
  // "CREATE [UNIQUE ]INDEX <indexName>_<vcid> ON TBL_PREG_BINDING_<vcid>(
  // <columns> ) INDEXTYPE IS <BTREE|RTREE>" on connName.
  XdiRtn mCreateIndex(const char* connName, xui32 vcid, const char* indexName, Boolean unique, xi32 type,
                      const char* columns);
  // "DROP INDEX <indexName>_<vcid>" on connName.
  XdiRtn mDropIndex(const char* connName, xui32 vcid, const char* indexName);

  // Row statements on the table of vcid; the printf-style condition (empty:
  // every row) becomes the WHERE clause.
  XdiRtn mInsert(xui32 vcid);
  XdiRtn mUpdate(xui32 vcid, const char* whereFormat, ...) __attribute__((format(printf, 3, 4)));
  XdiRtn mDelete(xui32 vcid, const char* whereFormat, ...) __attribute__((format(printf, 3, 4)));
  // The first matching row into the buffer (left as it was on any other
  // result); mSelectNext the next one, xdiRtn_NO_DATA after the last.
  XdiRtn mSelect(xui32 vcid, const char* whereFormat, ...) __attribute__((format(printf, 3, 4)));
  XdiRtn mSelectNext();

  // Shadow copies. mCreateShadow announces the table of vcid with its 23
  // columns and room for rowMaxCnt rows; the others send the row buffer
  // (insert, update) or its key (delete) for the table of vcid.
  XdiRtn mCreateShadow(xui32 vcid, xi32 rowMaxCnt);
  XdiRtn mInsertShadow(xui32 vcid);
  XdiRtn mUpdateShadow(xui32 vcid);
  XdiRtn mDeleteShadow(xui32 vcid);
};

// The varying-length host variable of a text column: its length (the
// column's indicator) and its characters.
template <size_t N>
struct TblPregVarchar {
  int len;
  char arr[N];
};

extern xui16 TBL_PREG_BINDING_VCID;
extern xui32 TBL_PREG_BINDING_mRowId;
extern xui64 TBL_PREG_BINDING_mBindId;
extern xui16 TBL_PREG_BINDING_mInstId;
extern TblPregVarchar<129> TBL_PREG_BINDING_mAor;
extern TblPregVarchar<129> TBL_PREG_BINDING_mPrid;
extern TblPregVarchar<129> TBL_PREG_BINDING_mSipCallId;
extern TblPregVarchar<129> TBL_PREG_BINDING_mCanContact;
extern TblPregVarchar<257> TBL_PREG_BINDING_mContact;
extern xui32 TBL_PREG_BINDING_mContactInfoFlag;
extern TblPregVarchar<129> TBL_PREG_BINDING_mUaInfo;
extern TblPregVarchar<153> TBL_PREG_BINDING_mUEAddr;
extern TblPregVarchar<153> TBL_PREG_BINDING_mRmtAddr;
extern xi32 TBL_PREG_BINDING_mExpires;
extern TblPregVarchar<129> TBL_PREG_BINDING_mServiceRte;
extern TblPregVarchar<65> TBL_PREG_BINDING_mIK;
extern TblPregVarchar<65> TBL_PREG_BINDING_mCK;
extern xui16 TBL_PREG_BINDING_mBindState;
extern xui16 TBL_PREG_BINDING_mPAssocURICnt;
extern TblPregVarchar<1025> TBL_PREG_BINDING_mPAssocURI;
extern TblPregVarchar<129> TBL_PREG_BINDING_mPKTUEIP;
extern TblPregVarchar<17> TBL_PREG_BINDING_mFlags;
extern TblPregVarchar<65> TBL_PREG_BINDING_mBindTime;

// The shadow row: the row buffer in the fixed layout of the table's column
// description (integers little-endian, texts NUL-terminated unless as long
// as their field, binary fields as hex text with a NUL).
struct TBL_PREG_BINDING_SHADOW_TYPE {
  xui8 VCID;
  xui32 mRowId;
  xui64 mBindId;
  xui8 mInstId;
  char mAor[128];
  char mPrid[128];
  char mSipCallId[128];
  char mCanContact[128];
  char mContact[256];
  xui32 mContactInfoFlag;
  char mUaInfo[128];
  char mUEAddr[153];
  char mRmtAddr[153];
  xi32 mExpires;
  char mServiceRte[128];
  char mIK[64];
  char mCK[64];
  xui8 mBindState;
  xui8 mPAssocURICnt;
  char mPAssocURI[1024];
  char mPKTUEIP[128];
  char mFlags[17];
  char mBindTime[65];
};
// The key of a shadow row.
struct TBL_PREG_BINDING_SHADOW_KEY_TYPE {
  xui32 mRowId;
};

constexpr xi32 TBL_PREG_BINDING_COL_CNT = 23;
// The constant column description the table announces.
extern const XdiColMeta TBL_PREG_BINDING_COL_META[TBL_PREG_BINDING_COL_CNT];
// The one shadow row of the process; its contents stay between messages.
extern TBL_PREG_BINDING_SHADOW_TYPE TBL_PREG_BINDING_SHADOW;

static_assert(sizeof(TBL_PREG_BINDING_SHADOW_TYPE) == 2728, "shadow row is 2728 bytes");
static_assert(offsetof(TBL_PREG_BINDING_SHADOW_TYPE, mRowId) == 4 &&
                  offsetof(TBL_PREG_BINDING_SHADOW_TYPE, mBindId) == 8 &&
                  offsetof(TBL_PREG_BINDING_SHADOW_TYPE, mInstId) == 16 &&
                  offsetof(TBL_PREG_BINDING_SHADOW_TYPE, mAor) == 17 &&
                  offsetof(TBL_PREG_BINDING_SHADOW_TYPE, mPrid) == 145 &&
                  offsetof(TBL_PREG_BINDING_SHADOW_TYPE, mSipCallId) == 273 &&
                  offsetof(TBL_PREG_BINDING_SHADOW_TYPE, mCanContact) == 401 &&
                  offsetof(TBL_PREG_BINDING_SHADOW_TYPE, mContact) == 529 &&
                  offsetof(TBL_PREG_BINDING_SHADOW_TYPE, mContactInfoFlag) == 788 &&
                  offsetof(TBL_PREG_BINDING_SHADOW_TYPE, mUaInfo) == 792 &&
                  offsetof(TBL_PREG_BINDING_SHADOW_TYPE, mUEAddr) == 920 &&
                  offsetof(TBL_PREG_BINDING_SHADOW_TYPE, mRmtAddr) == 1073 &&
                  offsetof(TBL_PREG_BINDING_SHADOW_TYPE, mExpires) == 1228 &&
                  offsetof(TBL_PREG_BINDING_SHADOW_TYPE, mServiceRte) == 1232 &&
                  offsetof(TBL_PREG_BINDING_SHADOW_TYPE, mIK) == 1360 &&
                  offsetof(TBL_PREG_BINDING_SHADOW_TYPE, mCK) == 1424 &&
                  offsetof(TBL_PREG_BINDING_SHADOW_TYPE, mBindState) == 1488 &&
                  offsetof(TBL_PREG_BINDING_SHADOW_TYPE, mPAssocURICnt) == 1489 &&
                  offsetof(TBL_PREG_BINDING_SHADOW_TYPE, mPAssocURI) == 1490 &&
                  offsetof(TBL_PREG_BINDING_SHADOW_TYPE, mPKTUEIP) == 2514 &&
                  offsetof(TBL_PREG_BINDING_SHADOW_TYPE, mFlags) == 2642 &&
                  offsetof(TBL_PREG_BINDING_SHADOW_TYPE, mBindTime) == 2659,
              "shadow row offsets");
static_assert(sizeof(TBL_PREG_BINDING_SHADOW_KEY_TYPE) == 4, "shadow key is 4 bytes");
static_assert(sizeof(SipAddress) == 76 && sizeof(BcmPBindFlags) == 8 && sizeof(BcmPBindTime) == 32,
              "binary columns: 152, 16 and 64 hex digits");

#endif  // TBL_PREG_BINDING_H
