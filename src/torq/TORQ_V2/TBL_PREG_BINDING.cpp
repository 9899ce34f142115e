// The binding table's SQL side: creation on the replicated pair with its
// unique index, row statements on the main connection, the read cursor.
#include "TBL_PREG_BINDING.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "TorqLog.h"
#include "XdiConn.h"
#include "XdiStmt.h"
#include "XdiString.h"
#include "XdiTbl.h"
#include "XdiUtil.h"
#include "XdiVuvuzure.h"

// Moves one binding row between the row buffer and the database through the process-wide host
// variables declared here, one per column. The table kCols lists every column with its kind, its
// place in the row buffer and its host variable, and drives the copies in both directions, the
// statement text, the host-variable binding and the zeroing. Each row operation goes through
// rowOp: it builds the WHERE clause, writes the statement into the shared sql_stmt, runs it on the
// main connection and, for a successful read, copies the host variables back into the buffer.
// mSelect opens the shared cursor that mSelectNext then fetches from. mCreateTable instead works
// server by server on the replication connections.
xui16 TBL_PREG_BINDING_VCID;
xui32 TBL_PREG_BINDING_mRowId;
xui64 TBL_PREG_BINDING_mBindId;
xui16 TBL_PREG_BINDING_mInstId;
TblPregVarchar<129> TBL_PREG_BINDING_mAor;
TblPregVarchar<129> TBL_PREG_BINDING_mPrid;
TblPregVarchar<129> TBL_PREG_BINDING_mSipCallId;
TblPregVarchar<129> TBL_PREG_BINDING_mCanContact;
TblPregVarchar<257> TBL_PREG_BINDING_mContact;
xui32 TBL_PREG_BINDING_mContactInfoFlag;
TblPregVarchar<129> TBL_PREG_BINDING_mUaInfo;
TblPregVarchar<153> TBL_PREG_BINDING_mUEAddr;
TblPregVarchar<153> TBL_PREG_BINDING_mRmtAddr;
xi32 TBL_PREG_BINDING_mExpires;
TblPregVarchar<129> TBL_PREG_BINDING_mServiceRte;
TblPregVarchar<65> TBL_PREG_BINDING_mIK;
TblPregVarchar<65> TBL_PREG_BINDING_mCK;
xui16 TBL_PREG_BINDING_mBindState;
xui16 TBL_PREG_BINDING_mPAssocURICnt;
TblPregVarchar<1025> TBL_PREG_BINDING_mPAssocURI;
TblPregVarchar<129> TBL_PREG_BINDING_mPKTUEIP;
TblPregVarchar<17> TBL_PREG_BINDING_mFlags;
TblPregVarchar<65> TBL_PREG_BINDING_mBindTime;

namespace {

// kTbl is both the prefix of every table name and the name given to the existence check, the drop
// and the replication. kStmt and kCur name a prepared statement and a cursor that insert and
// select share.
const char kSrc[] = "TBL_PREG_BINDING";
const char kTbl[] = "TBL_PREG_BINDING";
const char kStmt[] = "STMT_TBL_PREG_BINDING";
const char kCur[] = "CUR_TBL_PREG_BINDING";
const char kNoRepConn[] = "%s> mEstablishRepConn ERROR: connection not exist";

#define TBL_LOG(lev, ...) TORQ_LOG((lev), kSrc, __VA_ARGS__)

// hostLen and hostArr rely on this layout: the length int at offset 0 and the characters right
// after it. A char array needs no alignment, so every TblPregVarchar<N> has the same layout.
static_assert(offsetof(TblPregVarchar<129>, arr) == sizeof(int), "varchar: length, then characters");

// What a row field is, and so its host variable.
enum Kind {
  // The name gives the row field's width, one byte. The host variable is 16 bits because it is
  // bound as SQL SHORT.
  Kind_U8,    // unsigned 16-bit host variable
  Kind_U32,   // unsigned 32-bit
  Kind_I32,   // signed 32-bit
  Kind_U64,   // unsigned 64-bit
  Kind_TEXT,  // varchar of the field's size
  Kind_HEX    // binary record as hex text: varchar of 2 x size + 1
};

// One column: its SQL name, how it is copied and bound, and where its value lives in the row
// buffer and among the host variables.
struct Col {
  const char* mName;
  Kind mKind;
  size_t mOffset;  // in the row buffer
  size_t mSize;    // text: bytes with the terminator; hex: record bytes
  void* mHost;
  // Zero for numeric columns (COL_N). For text columns it equals mSize, for example 129 for mAor.
  size_t mHostArr;  // varchar characters, terminator included
};

// The field name is stringized into the SQL column name and pasted into its host variable's name.
// A member therefore has to match its column in createText and its TBL_PREG_BINDING_<field>
// variable.
#define COL_N(field, kind) \
  { #field, kind, offsetof(TBL_PREG_BINDING, field), sizeof(TBL_PREG_BINDING::field), &TBL_PREG_BINDING_##field, 0 }
#define COL_T(field, kind)                                                                                     \
  {                                                                                                            \
    #field, kind, offsetof(TBL_PREG_BINDING, field), sizeof(TBL_PREG_BINDING::field), &TBL_PREG_BINDING_##field, \
        sizeof(TBL_PREG_BINDING_##field.arr)                                                                   \
  }

// Entry i is column i of the INSERT and SELECT lists and host variable vars[i] of a bind, so the
// order here is the statement order.
const Col kCols[TBL_PREG_BINDING_COL_CNT] = {
    COL_N(VCID, Kind_U8),          COL_N(mRowId, Kind_U32),          COL_N(mBindId, Kind_U64),
    COL_N(mInstId, Kind_U8),       COL_T(mAor, Kind_TEXT),           COL_T(mPrid, Kind_TEXT),
    COL_T(mSipCallId, Kind_TEXT),  COL_T(mCanContact, Kind_TEXT),    COL_T(mContact, Kind_TEXT),
    COL_N(mContactInfoFlag, Kind_U32), COL_T(mUaInfo, Kind_TEXT),    COL_T(mUEAddr, Kind_HEX),
    COL_T(mRmtAddr, Kind_HEX),     COL_N(mExpires, Kind_I32),        COL_T(mServiceRte, Kind_TEXT),
    COL_T(mIK, Kind_TEXT),         COL_T(mCK, Kind_TEXT),            COL_N(mBindState, Kind_U8),
    COL_N(mPAssocURICnt, Kind_U8), COL_T(mPAssocURI, Kind_TEXT),     COL_T(mPKTUEIP, Kind_TEXT),
    COL_T(mFlags, Kind_HEX),       COL_T(mBindTime, Kind_HEX),
};

char* fieldAt(TBL_PREG_BINDING* rec, const Col& c) { return reinterpret_cast<char*>(rec) + c.mOffset; }
int* hostLen(const Col& c) { return static_cast<int*>(c.mHost); }
char* hostArr(const Col& c) { return static_cast<char*>(c.mHost) + sizeof(int); }

// Encodes the record's mSize bytes into 2 x mSize digits. For example, a 76-byte SipAddress gives
// 152 digits in a 153-character array, and the indicator is set to 152.
void hexToHost(TBL_PREG_BINDING* rec, const Col& c) {
  xdiBin2HexStr(reinterpret_cast<xuc8*>(fieldAt(rec, c)), static_cast<xui32>(c.mSize), hostArr(c));
  *hostLen(c) = static_cast<int>(2 * c.mSize);
}

// Fills every host variable from the row buffer before an insert. A Kind_U8 byte is widened to 16
// bits.
void rowToHost(TBL_PREG_BINDING* rec) {
  for (const Col& c : kCols) {
    const char* p = fieldAt(rec, c);
    switch (c.mKind) {
      case Kind_U8: *static_cast<xui16*>(c.mHost) = *reinterpret_cast<const xui8*>(p); break;
      case Kind_U32: *static_cast<xui32*>(c.mHost) = *reinterpret_cast<const xui32*>(p); break;
      case Kind_I32: *static_cast<xi32*>(c.mHost) = *reinterpret_cast<const xi32*>(p); break;
      case Kind_U64: *static_cast<xui64*>(c.mHost) = *reinterpret_cast<const xui64*>(p); break;
      case Kind_TEXT: {
        // Never past the field: a buffer filled elsewhere may lack its NUL.
        const size_t n = strnlen(p, c.mSize - 1);
        memcpy(hostArr(c), p, n);
        hostArr(c)[n] = '\0';
        *hostLen(c) = static_cast<int>(n);
        break;
      }
      case Kind_HEX: hexToHost(rec, c); break;
    }
  }
}

// The fetched characters of a varchar, within its array and terminated.
size_t fetchedLen(const Col& c) {
  char* a = hostArr(c);
  a[c.mHostArr - 1] = '\0';
  size_t n = strlen(a);
  const int len = *hostLen(c);
  if (len >= 0 && static_cast<size_t>(len) < n) n = static_cast<size_t>(len);
  a[n] = '\0';
  return n;
}

// Copies the host variables into the row buffer after a successful fetch. A Kind_U8 value keeps
// only its low byte.
void hostToRow(TBL_PREG_BINDING* rec) {
  for (const Col& c : kCols) {
    char* p = fieldAt(rec, c);
    switch (c.mKind) {
      case Kind_U8: *reinterpret_cast<xui8*>(p) = static_cast<xui8>(*static_cast<xui16*>(c.mHost)); break;
      case Kind_U32: *reinterpret_cast<xui32*>(p) = *static_cast<xui32*>(c.mHost); break;
      case Kind_I32: *reinterpret_cast<xi32*>(p) = *static_cast<xi32*>(c.mHost); break;
      case Kind_U64: *reinterpret_cast<xui64*>(p) = *static_cast<xui64*>(c.mHost); break;
      case Kind_TEXT: {
        size_t n = fetchedLen(c);
        // The host array and the row field have the same size for every text column, so this clamp
        // only restates the bound.
        if (n > c.mSize - 1) n = c.mSize - 1;
        memcpy(p, hostArr(c), n);
        p[n] = '\0';
        break;
      }
      case Kind_HEX: {
        // A short or odd text decodes into a zeroed record: no stale bytes.
        xuc8 bin[128];
        memset(bin, 0, sizeof(bin));
        const size_t n = fetchedLen(c);
        if (n > 2 * c.mSize) hostArr(c)[2 * c.mSize] = '\0';
        xdiHexStr2Bin(hostArr(c), bin, nullptr);
        memcpy(p, bin, c.mSize);
        break;
      }
    }
  }
}

// With inOut 0, the variables feed the insert's markers; with 1, they receive a fetch. Text and
// hex columns are bound by their character array with capacity mHostArr, and the indicator points
// at the varchar's len, so a fetch writes the length where fetchedLen reads it.
void bindHost(ulpHostVar* vars, short inOut) {
  for (int i = 0; i < TBL_PREG_BINDING_COL_CNT; ++i) {
    const Col& c = kCols[i];
    switch (c.mKind) {
      case Kind_U8:
        xdiHostVar(&vars[i], c.mHost, ulpHostType_SHORT, sizeof(xui16), 0, inOut, 0);
        vars[i].mUnsign = 1;
        break;
      case Kind_U32:
        xdiHostVar(&vars[i], c.mHost, ulpHostType_INTEGER, sizeof(xui32), 0, inOut, 0);
        vars[i].mUnsign = 1;
        break;
      case Kind_I32: xdiHostVar(&vars[i], c.mHost, ulpHostType_INTEGER, sizeof(xi32), 0, inOut, 0); break;
      case Kind_U64:
        xdiHostVar(&vars[i], c.mHost, ulpHostType_LONG, sizeof(xui64), 0, inOut, 0);
        vars[i].mUnsign = 1;
        break;
      case Kind_TEXT:
      case Kind_HEX:
        xdiHostVar(&vars[i], hostArr(c), ulpHostType_VARCHAR, 0, static_cast<acp_uint32_t>(c.mHostArr), inOut, 0);
        vars[i].mHostInd = reinterpret_cast<SQLINTEGER*>(hostLen(c));
        break;
    }
  }
}

enum Op { Op_INSERT, Op_UPDATE, Op_DELETE, Op_SELECT, Op_SELECT_NEXT };

// The statement into sql_stmt; false with a MAJ line (sql_stmt empty) when
// it does not fit.
bool buildStmt(const char* fn, Op op, TBL_PREG_BINDING* rec, xui32 vcid, const char* where) {
  char* s = sql_stmt;
  const size_t size = sizeof(sql_stmt);
  size_t len = 0;
  char num[32];
  s[0] = '\0';
  snprintf(num, sizeof(num), "%s_%u", kTbl, vcid);
  bool ok = true;
  switch (op) {
    case Op_INSERT:
      ok = xdiTblAppend(s, size, &len, "INSERT INTO ") && xdiTblAppend(s, size, &len, num) &&
           xdiTblAppend(s, size, &len, " (");
      for (int i = 0; ok && i < TBL_PREG_BINDING_COL_CNT; ++i)
        ok = (i == 0 || xdiTblAppend(s, size, &len, ",")) && xdiTblAppend(s, size, &len, kCols[i].mName);
      ok = ok && xdiTblAppend(s, size, &len, ") VALUES (");
      for (int i = 0; ok && i < TBL_PREG_BINDING_COL_CNT; ++i) ok = xdiTblAppend(s, size, &len, i == 0 ? "?" : ",?");
      ok = ok && xdiTblAppend(s, size, &len, ")");
      break;
    case Op_UPDATE:
      ok = xdiTblAppend(s, size, &len, "UPDATE ") && xdiTblAppend(s, size, &len, num) &&
           xdiTblAppend(s, size, &len, " SET ");
      // Every column but the key, in column order.
      for (int i = 0; ok && i < TBL_PREG_BINDING_COL_CNT; ++i) {
        const Col& c = kCols[i];
        // mBindId is index 2, not 0, so skipping it does not disturb the comma rule keyed on i ==
        // 0. The text starts "SET VCID = 3, mRowId = 7, mInstId = ...".
        if (strcmp(c.mName, "mBindId") == 0) continue;
        ok = (i == 0 || xdiTblAppend(s, size, &len, ", ")) && xdiTblAppend(s, size, &len, c.mName) &&
             xdiTblAppend(s, size, &len, " = ");
        if (!ok) break;
        const char* p = fieldAt(rec, c);
        switch (c.mKind) {
          case Kind_U8:
            snprintf(num, sizeof(num), i == 0 ? "%d" : "%u", *reinterpret_cast<const xui8*>(p));
            ok = xdiTblAppend(s, size, &len, num);
            break;
          case Kind_U32:
            snprintf(num, sizeof(num), "%u", *reinterpret_cast<const xui32*>(p));
            ok = xdiTblAppend(s, size, &len, num);
            break;
          case Kind_I32:
            snprintf(num, sizeof(num), "%d", *reinterpret_cast<const xi32*>(p));
            ok = xdiTblAppend(s, size, &len, num);
            break;
          case Kind_U64: break;  // only mBindId, never updated
          case Kind_TEXT: ok = xdiTblAppendQuoted(s, size, &len, p, strnlen(p, c.mSize - 1)); break;
          // Hex values come from the host variables, not the row field. rowOp therefore encodes
          // them (hexToHost) before calling here.
          case Kind_HEX: ok = xdiTblAppendQuoted(s, size, &len, hostArr(c), strlen(hostArr(c))); break;
        }
      }
      ok = ok && xdiTblAppend(s, size, &len, " ") && xdiTblAppend(s, size, &len, where);
      break;
    case Op_DELETE:
      ok = xdiTblAppend(s, size, &len, "DELETE FROM ") && xdiTblAppend(s, size, &len, num) &&
           xdiTblAppend(s, size, &len, where);
      break;
    case Op_SELECT:
      ok = xdiTblAppend(s, size, &len, "SELECT ");
      for (int i = 0; ok && i < TBL_PREG_BINDING_COL_CNT; ++i)
        ok = (i == 0 || xdiTblAppend(s, size, &len, ", ")) && xdiTblAppend(s, size, &len, kCols[i].mName);
      ok = ok && xdiTblAppend(s, size, &len, " FROM ") && xdiTblAppend(s, size, &len, num) &&
           xdiTblAppend(s, size, &len, where);
      break;
    case Op_SELECT_NEXT: break;
  }
  // On overflow, sql_stmt is emptied, so no partial statement is left behind.
  if (!ok) {
    TBL_LOG(L_MAJ, "%s> %s STATEMENT TOO LONG: room for %zu characters", fn, kTbl, size - 1);
    s[0] = '\0';
  }
  return ok;
}

// Only update, delete and select read whereFormat and ap. The statement is built before the
// connection check, so sql_stmt is rewritten even when the call ends with xdiRtn_INVAILD_HANDLE.
XdiRtn rowOp(const char* fn, Op op, TBL_PREG_BINDING* rec, xui32 vcid, const char* whereFormat, va_list ap) {
  char where[XDI_TBL_COND_LEN];
  where[0] = '\0';
  if (op == Op_UPDATE || op == Op_DELETE || op == Op_SELECT) {
    if (!xdiTblBuildWhere(kSrc, fn, kTbl, where, whereFormat, ap)) return xdiRtn_SQL_ERROR;
  }
  if (op == Op_UPDATE) {
    for (const Col& c : kCols)
      if (c.mKind == Kind_HEX) hexToHost(rec, c);
  }
  if (!buildStmt(fn, op, rec, vcid, where)) return xdiRtn_SQL_ERROR;
  if (gXdiConn.mDbConn.mConnStatus == 0) {
    pConnName = nullptr;
    return xdiRtn_INVAILD_HANDLE;
  }
  pConnName = gXdiConn.mDbConn.mConnName;
  TBL_LOG(L_DEB3, "%s> conn(%s)", fn, pConnName);

  ulpHostVar vars[TBL_PREG_BINDING_COL_CNT];
  const acp_uint16_t nVars = TBL_PREG_BINDING_COL_CNT;
  int sqlcode = 0;
  switch (op) {
    case Op_INSERT:
      rowToHost(rec);
      // Autocommit follows gAutoCommitFlag on every write. The prepare's result is ignored; only
      // the execute's sqlcode decides the outcome.
      xdiStmtAutocommit(pConnName, gAutoCommitFlag == uTrue);
      (void)xdiTblRunNamed(ulpStmtType_PREPARE, kStmt, kCur, nullptr, 0);
      bindHost(vars, 0);
      sqlcode = xdiTblRunNamed(ulpStmtType_EXECUTE_DML, kStmt, kCur, vars, nVars);
      break;
    case Op_UPDATE:
    case Op_DELETE: {
      xdiStmtAutocommit(pConnName, gAutoCommitFlag == uTrue);
      // Update and delete carry their values inline in sql_stmt and run it as immediate text, with
      // no host variables bound.
      ulpSqlstmt s;
      xdiStmtInit(&s, ulpStmtType_EXEC_IMMEDIATE);
      s.stmt = sql_stmt;
      sqlcode = xdiStmtRun(pConnName, &s);
      break;
    }
    case Op_SELECT:
      // The zeroing makes a column the fetch leaves untouched read as 0 or empty, and a hex column
      // as zero bytes. Closing the cursor first makes each mSelect restart the walk. The close,
      // prepare, declare and open results are ignored; only the first fetch's sqlcode counts.
      rec->mSetHostVarZero();
      (void)xdiTblRunNamed(ulpStmtType_CLOSE, kStmt, kCur, nullptr, 0);
      (void)xdiTblRunNamed(ulpStmtType_PREPARE, kStmt, kCur, nullptr, 0);
      (void)xdiTblRunNamed(ulpStmtType_DECLARE_CURSOR, kStmt, kCur, nullptr, 0);
      (void)xdiTblRunNamed(ulpStmtType_OPEN, kStmt, kCur, nullptr, 0);
      bindHost(vars, 1);
      sqlcode = xdiTblRunNamed(ulpStmtType_FETCH, kStmt, kCur, vars, nVars);
      break;
    case Op_SELECT_NEXT:
      // Fetches the next row from the cursor mSelect left open.
      rec->mSetHostVarZero();
      bindHost(vars, 1);
      sqlcode = xdiTblRunNamed(ulpStmtType_FETCH, kStmt, kCur, vars, nVars);
      break;
  }
  const XdiRtn rtn = xdiTblRowResult(kSrc, fn, sqlcode);
  // The buffer is written only on success, so xdiRtn_NO_DATA or an error leaves the last row in
  // place.
  if (rtn == xdiRtn_SUCCESS && (op == Op_SELECT || op == Op_SELECT_NEXT)) hostToRow(rec);
  return rtn;
}

// Variadic only to get a va_list for rowOp. Insert and next-fetch pass no condition, and rowOp
// never reads ap for them.
XdiRtn rowOpNoCond(const char* fn, Op op, TBL_PREG_BINDING* rec, xui32 vcid, ...) {
  va_list ap;
  va_start(ap, vcid);
  const XdiRtn r = rowOp(fn, op, rec, vcid, nullptr, ap);
  va_end(ap);
  return r;
}

// Each VARCHAR is one shorter than its row array (129 → 128), and each hex column holds twice its
// record's bytes (152, 16, 64). The primary-key constraint is named per cluster, for example
// tbl_preg_binding_pk_3.
void createText(xui32 vcid, XdiString* s) {
  *s << "CREATE TABLE TBL_PREG_BINDING_" << vcid << " (";
  *s << " VCID NUMERIC(3)," << " mRowId NUMERIC(10)," << " mBindId NUMERIC(20)," << " mInstId NUMERIC(3),";
  *s << " mAor VARCHAR(" << 128 << "),";
  *s << " mPrid VARCHAR(" << 128 << ") NULL,";
  *s << " mSipCallId VARCHAR(" << 128 << "),";
  *s << " mCanContact VARCHAR(" << 128 << "),";
  *s << " mContact VARCHAR(" << 256 << "),";
  *s << " mContactInfoFlag NUMERIC(10),";
  *s << " mUaInfo VARCHAR(" << 128 << ") NULL,";
  *s << " mUEAddr VARCHAR(" << 152 << "),";
  *s << " mRmtAddr VARCHAR(" << 152 << "),";
  *s << " mExpires NUMERIC(10),";
  *s << " mServiceRte VARCHAR(" << 128 << "),";
  *s << " mIK VARCHAR(" << 64 << ") NULL,";
  *s << " mCK VARCHAR(" << 64 << ") NULL,";
  *s << " mBindState NUMERIC(3),";
  *s << " mPAssocURICnt NUMERIC(3),";
  *s << " mPAssocURI VARCHAR(" << 1024 << ") NULL,";
  *s << " mPKTUEIP VARCHAR(" << 128 << ") NULL,";
  *s << " mFlags VARCHAR(" << 16 << "),";
  *s << " mBindTime VARCHAR(" << 64 << "),";
  *s << " CONSTRAINT tbl_preg_binding_pk_" << vcid << " PRIMARY KEY (mBindId)" << " )";
}

}  // namespace

// ---------------------------------------------------------------------------

void TBL_PREG_BINDING::mSetZero() {
  VCID = 0;
  mRowId = 0;
  mBindId = 0;
  mInstId = 0;
  mContactInfoFlag = 0;
  mExpires = 0;
  mBindState = 0;
  mPAssocURICnt = 0;
  // Only the first character of each text is cleared; the bytes after it keep their old contents.
  mAor[0] = mPrid[0] = mSipCallId[0] = mCanContact[0] = mContact[0] = '\0';
  mUaInfo[0] = mServiceRte[0] = mIK[0] = mCK[0] = mPAssocURI[0] = mPKTUEIP[0] = '\0';
}

void TBL_PREG_BINDING::mSetHostVarZero() {
  for (const Col& c : kCols) {
    switch (c.mKind) {
      case Kind_U8: *static_cast<xui16*>(c.mHost) = 0; break;
      case Kind_U32: *static_cast<xui32*>(c.mHost) = 0; break;
      case Kind_I32: *static_cast<xi32*>(c.mHost) = 0; break;
      case Kind_U64: *static_cast<xui64*>(c.mHost) = 0; break;
      case Kind_TEXT:
        memset(hostArr(c), 0, c.mHostArr);
        *hostLen(c) = 0;
        break;
      case Kind_HEX:
        // All-"0" digits of length 2 x mSize, so a fetch that leaves the column untouched still
        // decodes to zero bytes.
        xdiSetBin2HexStr(0, static_cast<xui32>(c.mSize), hostArr(c));
        *hostLen(c) = static_cast<int>(2 * c.mSize);
        break;
    }
  }
}

// For example ("tbl_preg_binding_uk", 3, uTrue, XDI_IDX_BTREE, "VCID, mRowId") gives "CREATE
// UNIQUE INDEX tbl_preg_binding_uk_3 ON TBL_PREG_BINDING_3(VCID, mRowId ) INDEXTYPE IS ...". The
// text is passed through "%s", so a % in it is not read as a format.
XdiRtn TBL_PREG_BINDING::mCreateIndex(const char* connName, xui32 vcid, const char* indexName, Boolean unique,
                                      xi32 type, const char* columns) {
  XdiString s("CREATE ");
  if (unique == uTrue) s << "UNIQUE ";
  s << "INDEX " << indexName << "_" << vcid << " ON TBL_PREG_BINDING" << "_" << vcid << "(" << columns
    << " ) INDEXTYPE IS " << xdiIdxType2Str(type);
  return xdiVuvuzureSQLExecute(connName, "%s", s.mGet());
}

XdiRtn TBL_PREG_BINDING::mDropIndex(const char* connName, xui32 vcid, const char* indexName) {
  XdiString s("DROP INDEX ");
  s << indexName << "_" << vcid;
  return xdiVuvuzureSQLExecute(connName, "%s", s.mGet());
}

XdiRtn TBL_PREG_BINDING::mDropTable(xui32 vcid) { return xdiTblDropOnPair(kSrc, "mDropTable", kTbl, vcid); }

XdiRtn TBL_PREG_BINDING::mCreateTable(xui32 vcid) {
  const char fn[] = "mCreateTable";
  // Returning 0 means the replication connections could not be set up; nothing is created then.
  if (gXdiConn.mEstablishRepConn(0) == 0) {
    TBL_LOG(L_CRIT, kNoRepConn, fn);
    return xdiRtn_SQL_ERROR;
  }
  const int repCnt = gXdiConn.mRepCnt;
  int tableCnt = 0;
  int failCnt = 0;
  XdiRtn idxRtn = xdiRtn_SUCCESS;
  for (int repNo = 0; repNo < repCnt; ++repNo) {
    // An unusable server is skipped and never counted, so one skip alone ends in xdiRtn_NOT_EXIST
    // below.
    if (!xdiTblRepUsable(kSrc, fn, repNo)) continue;
    const char* conn = gXdiConn.mRepConn[repNo].mConnName;
    if (xdiVuvuzureExistTable(conn, kTbl, vcid) == xdiRtn_EXIST) {
      ++tableCnt;
      TBL_LOG(L_INFO, "%s> TABLE TBL_PREG_BINDING EXIST: CONN(%s) REPNO(%d) TABLECNT(%d) REPCNT(%d)", fn, conn, repNo,
              tableCnt, repCnt);
      // A table that already exists is counted but gets no index here; only a table created in
      // this call gets one.
      continue;
    }
    TBL_LOG(L_CRIT, "%s> TABLE TBL_PREG_BINDING NOT EXIST: CONN(%s) REPNO(%d) TABLECNT(%d) REPCNT(%d)", fn, conn,
            repNo, tableCnt, repCnt);
    XdiString text;
    createText(vcid, &text);
    if (xdiVuvuzureSQLExecute(conn, "%s", text.mGet()) != xdiRtn_SUCCESS) {
      TBL_LOG(L_CRIT, "%s> CREATE TABLE TBL_PREG_BINDING ERROR: CONN(%s) REPNO(%d) TABLECNT(%d) REPCNT(%d)", fn, conn,
              repNo, tableCnt, repCnt);
      // A failed CREATE does not raise failCnt. That server is simply not counted, and the result
      // is xdiRtn_NOT_EXIST.
      continue;
    }
    ++tableCnt;
    TBL_LOG(L_INFO, "%s> CREATE TABLE TBL_PREG_BINDING SUCCESS: CONN(%s) REPNO(%d) TABLECNT(%d) REPCNT(%d)", fn, conn,
            repNo, tableCnt, repCnt);
    const XdiRtn r = mCreateIndex(conn, vcid, "tbl_preg_binding_uk", uTrue, XDI_IDX_BTREE, "VCID, mRowId");
    if (r != xdiRtn_SUCCESS) {
      ++failCnt;
      idxRtn = r;
      TBL_LOG(L_CRIT, "%s> CREATE INDEX tbl_preg_binding_uk ON TBL_PREG_BINDING ERROR: REPCNT(%d) TABLECNT(%d) FAILCNT(%d)",
              fn, repCnt, tableCnt, failCnt);
    }
  }
  // Any failed index drops the table on every server, including where it already existed, and
  // returns the last index error.
  if (failCnt > 0) {
    if (mDropTable(vcid) != xdiRtn_SUCCESS) {
      TBL_LOG(L_CRIT, "%s> DROP TABLE TBL_PREG_BINDING ERROR", fn);
    } else {
      TBL_LOG(L_CRIT, "%s> DROP TABLE TBL_PREG_BINDING SUCCESS", fn);
    }
    gXdiConn.mCloseRepConn();
    return idxRtn;
  }
  // Example: with two servers, one holding the table and one just created with its index, tableCnt
  // is 2 and the call goes on. An empty replication name still gives xdiRtn_NOT_EXIST.
  if (gXdiConn.mConnScfg.mRepName[0] == '\0' || tableCnt != repCnt) {
    gXdiConn.mCloseRepConn();
    return xdiRtn_NOT_EXIST;
  }
  if (gXdiConn.mEstablishRepConn(1) == 0) {
    TBL_LOG(L_CRIT, kNoRepConn, fn);
    return xdiRtn_SQL_ERROR;
  }
  // Both outcomes are logged at CRIT; the replication result is returned after the connections are
  // closed.
  const XdiRtn r = xdiAddReplication(kTbl, vcid);
  if (r != xdiRtn_SUCCESS) {
    TBL_LOG(L_CRIT, "%s> ALTER REPLICATION ADD ERROR", fn);
  } else {
    TBL_LOG(L_CRIT, "%s> ALTER REPLICATION ADD SUCCESS", fn);
  }
  gXdiConn.mCloseRepConn();
  return r;
}

XdiRtn TBL_PREG_BINDING::mInsert(xui32 vcid) { return rowOpNoCond("mInsert", Op_INSERT, this, vcid); }

XdiRtn TBL_PREG_BINDING::mUpdate(xui32 vcid, const char* whereFormat, ...) {
  va_list ap;
  va_start(ap, whereFormat);
  const XdiRtn r = rowOp("mUpdate", Op_UPDATE, this, vcid, whereFormat, ap);
  va_end(ap);
  return r;
}

XdiRtn TBL_PREG_BINDING::mDelete(xui32 vcid, const char* whereFormat, ...) {
  va_list ap;
  va_start(ap, whereFormat);
  const XdiRtn r = rowOp("mDelete", Op_DELETE, this, vcid, whereFormat, ap);
  va_end(ap);
  return r;
}

XdiRtn TBL_PREG_BINDING::mSelect(xui32 vcid, const char* whereFormat, ...) {
  va_list ap;
  va_start(ap, whereFormat);
  const XdiRtn r = rowOp("mSelect", Op_SELECT, this, vcid, whereFormat, ap);
  va_end(ap);
  return r;
}

// vcid is not used: no statement is built, and the fetch continues the cursor that mSelect opened.
XdiRtn TBL_PREG_BINDING::mSelectNext() { return rowOpNoCond("mSelectNext", Op_SELECT_NEXT, this, 0u); }
