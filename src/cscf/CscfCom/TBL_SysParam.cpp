// The database operations of the six provisioned system-parameter records
// (CcSysParaRec.h), each on the table of its record's name.
//
// The six classes differ only in their table: name, columns (kind, width,
// place in the record, NULL marker, key). One description per table drives
// one implementation of every statement and binding; the member functions
// only hand their table to it.
//
// Process-wide state, as the generated classes of the system share it: one
// set of host variables per table (the statements bind their addresses),
// one statement name and one cursor per table, the layer's sql_stmt and
// pConnName. One thread; operations run one at a time.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "CcSysParaRec.h"
#include "XdiConn.h"
#include "XdiStmt.h"
#include "XdiTbl.h"
#include "XdiString.h"
#include "XdiUtil.h"
#include "XdiVuvuzure.h"
#include "ulpLibInterface.h"

namespace {

const char kSrc[] = "TBL_SysParam";

#define TBL_LOG(lev, ...) ULOG((lev), APP, kSrc, __VA_ARGS__)

constexpr size_t kCondLen = XDI_TBL_COND_LEN;

// What a record field is, and so its column type and host variable.
enum TblKind {
  // A record byte is widened into the 16-bit host variable by hostFromRecord and narrowed back to
  // one byte by hostToRecord; only text columns use mSize.
  TblKind_U8,    // VCID: NUMERIC(3), unsigned 16-bit host variable
  TblKind_U16,   // NUMERIC(5), unsigned 16-bit
  TblKind_U32,   // NUMERIC(10), unsigned 32-bit
  TblKind_ENUM,  // INTEGER, signed 32-bit
  TblKind_TEXT   // VARCHAR(size - 1), VARCHAR host variable of size characters
};

struct TblCol {
  // The column name is the record field's name exactly as written, because TBL_COL stringizes the
  // field token; CREATE, INSERT, SELECT and UPDATE all print this same text.
  const char* mName;
  TblKind mKind;
  size_t mOffset;  // in the record
  int mSize;       // text fields: bytes including the terminator
  bool mNull;      // CREATE TABLE marks the text column NULL
  bool mKey;       // part of the primary key
};

// The widest text of the six records (C_DESCR, C_DOMAIN: 65).
constexpr int kTextMax = 65;
// The column count of kOvldConfCols, the widest table. Every host variable array and every
// descriptor array on the stack is sized by it, and the static_assert below checks that bound.
constexpr int kColMax = 12;

// One host variable; only the member of the column's kind is bound. The
// VARCHAR form is the length word followed by the characters.
struct TblHostVar {
  // Of the members, only the one that matches the column's kind is ever bound, so a variable holds
  // one meaningful value at a time. The VARCHAR buffer of kTextMax bytes is sized for the widest
  // text field, terminator included.
  xui16 mU16;
  xui32 mU32;
  int mEnum;
  struct {
    int len;
    char arr[kTextMax];
  } mVc;
};

// One descriptor per table. Every statement builder, binder and DDL routine works only from this
// descriptor, so a change to a table means a change to its column array alone.
struct TblDesc {
  const char* mName;
  const char* mStmtName;  // "STMT_<table>"
  const char* mCurName;   // "CUR_<table>"
  const char* mPkName;    // "<table>_PK"
  const TblCol* mCols;
  int mColCnt;
  TblHostVar* mHost;  // mColCnt host variables of the table
};

// mSize comes from sizeof the field, so a text field declared as char[65] yields 65 and a
// VARCHAR(64) column.
#define TBL_COL(rec, field, kind, nullMark, key) \
  { #field, kind, offsetof(rec, field), static_cast<int>(sizeof(rec::field)), nullMark, key }
// For R_CSCF_TIMER_INFO this gives the table name "R_CSCF_TIMER_INFO", the statement name
// "STMT_R_CSCF_TIMER_INFO", the cursor name "CUR_R_CSCF_TIMER_INFO" and the key constraint
// "R_CSCF_TIMER_INFO_PK". The column count, 8, comes from the array size.
#define TBL_DESC(rec, cols, host)                                                                             \
  {                                                                                                           \
    #rec, "STMT_" #rec, "CUR_" #rec, #rec "_PK", cols, static_cast<int>(sizeof(cols) / sizeof(cols[0])), host \
  }

// Column order in each array is the order used for INSERT lists, SELECT lists, CREATE TABLE and
// the positional binds. Host variable i always pairs with column i, so reordering entries reorders
// all of these together.
const TblCol kSystemInfoCols[] = {
    TBL_COL(R_CSCF_SYSTEM_INFO, VCID, TblKind_U8, false, false),
    TBL_COL(R_CSCF_SYSTEM_INFO, C_SYSTEMINFO_TYPE, TblKind_ENUM, false, true),
    TBL_COL(R_CSCF_SYSTEM_INFO, C_VALUE, TblKind_TEXT, false, false),
    TBL_COL(R_CSCF_SYSTEM_INFO, C_DESCR, TblKind_TEXT, true, false),
};
const TblCol kTimerInfoCols[] = {
    TBL_COL(R_CSCF_TIMER_INFO, VCID, TblKind_U8, false, false),
    TBL_COL(R_CSCF_TIMER_INFO, C_TIMER_ID, TblKind_ENUM, false, true),
    TBL_COL(R_CSCF_TIMER_INFO, C_VALUE_TYPE, TblKind_ENUM, false, false),
    TBL_COL(R_CSCF_TIMER_INFO, C_VALUE, TblKind_U32, false, false),
    TBL_COL(R_CSCF_TIMER_INFO, C_MIN_VALUE, TblKind_U32, false, false),
    TBL_COL(R_CSCF_TIMER_INFO, C_MAX_VALUE, TblKind_U32, false, false),
    TBL_COL(R_CSCF_TIMER_INFO, C_DEF_VALUE, TblKind_U32, false, false),
    TBL_COL(R_CSCF_TIMER_INFO, C_DESCR, TblKind_TEXT, true, false),
};
// Two columns are keys here, so the primary key is the composite (C_DOMAIN, C_DOMAIN_SHM_IDX), and
// UPDATE leaves both out of its SET list.
const TblCol kHomeDomainCols[] = {
    TBL_COL(R_CSCF_HOME_DOMAIN, VCID, TblKind_U8, false, false),
    TBL_COL(R_CSCF_HOME_DOMAIN, C_DOMAIN, TblKind_TEXT, false, true),
    TBL_COL(R_CSCF_HOME_DOMAIN, C_DEF_AUTH_TYPE, TblKind_U32, false, false),
    TBL_COL(R_CSCF_HOME_DOMAIN, C_DOMAIN_SHM_IDX, TblKind_U16, false, true),
    TBL_COL(R_CSCF_HOME_DOMAIN, C_DESCR, TblKind_TEXT, true, false),
};
const TblCol kAuthDataCols[] = {
    TBL_COL(R_CSCF_AUTH_DATA, VCID, TblKind_U8, false, false),
    TBL_COL(R_CSCF_AUTH_DATA, C_AUTH_IDX, TblKind_U32, false, true),
    TBL_COL(R_CSCF_AUTH_DATA, C_SIP_AUTH, TblKind_TEXT, false, false),
    TBL_COL(R_CSCF_AUTH_DATA, C_DIA_AUTH, TblKind_TEXT, false, false),
};
const TblCol kOvldConfCols[] = {
    TBL_COL(R_CSCF_OVLD_CONF, VCID, TblKind_U8, false, false),
    TBL_COL(R_CSCF_OVLD_CONF, C_HOST_ID, TblKind_U16, false, true),
    TBL_COL(R_CSCF_OVLD_CONF, C_METHOD, TblKind_ENUM, false, false),
    TBL_COL(R_CSCF_OVLD_CONF, C_MAN_CPS, TblKind_U32, false, false),
    TBL_COL(R_CSCF_OVLD_CONF, C_MAN_RPS, TblKind_U32, false, false),
    TBL_COL(R_CSCF_OVLD_CONF, C_MAN_CPU_MIN, TblKind_U32, false, false),
    TBL_COL(R_CSCF_OVLD_CONF, C_MAN_CPU_MAJ, TblKind_U32, false, false),
    TBL_COL(R_CSCF_OVLD_CONF, C_MAN_CPU_CRI, TblKind_U32, false, false),
    TBL_COL(R_CSCF_OVLD_CONF, C_MAN_GAP_MIN, TblKind_U32, false, false),
    TBL_COL(R_CSCF_OVLD_CONF, C_MAN_GAP_MAJ, TblKind_U32, false, false),
    TBL_COL(R_CSCF_OVLD_CONF, C_MAN_GAP_CRI, TblKind_U32, false, false),
    TBL_COL(R_CSCF_OVLD_CONF, C_DESCR, TblKind_TEXT, false, false),
};
const TblCol kNumPlanCols[] = {
    TBL_COL(R_CSCF_NUM_PLAN, VCID, TblKind_U8, false, false),
    TBL_COL(R_CSCF_NUM_PLAN, C_NUMPLAN_IDX, TblKind_U32, false, true),
    TBL_COL(R_CSCF_NUM_PLAN, C_REQURI_NUM_TYPE, TblKind_ENUM, false, false),
    TBL_COL(R_CSCF_NUM_PLAN, C_TO_HDR_NUM_TYPE, TblKind_ENUM, false, false),
    TBL_COL(R_CSCF_NUM_PLAN, C_COUNTRY_CODE, TblKind_TEXT, true, false),
    TBL_COL(R_CSCF_NUM_PLAN, C_TOLL_ACCESS_CODE, TblKind_TEXT, true, false),
    TBL_COL(R_CSCF_NUM_PLAN, C_INTL_ACCESS_CODE, TblKind_TEXT, true, false),
    TBL_COL(R_CSCF_NUM_PLAN, C_VIDEO_ACCESS_CODE, TblKind_TEXT, true, false),
};

// Each table has a fixed array of kColMax host variables with static storage, which starts zeroed.
// Statements bind the addresses of these variables, so they must outlive every call; only the
// first mColCnt entries are used.
TblHostVar sSystemInfoHost[kColMax];
TblHostVar sTimerInfoHost[kColMax];
TblHostVar sHomeDomainHost[kColMax];
TblHostVar sAuthDataHost[kColMax];
TblHostVar sOvldConfHost[kColMax];
TblHostVar sNumPlanHost[kColMax];

const TblDesc kSystemInfo = TBL_DESC(R_CSCF_SYSTEM_INFO, kSystemInfoCols, sSystemInfoHost);
const TblDesc kTimerInfo = TBL_DESC(R_CSCF_TIMER_INFO, kTimerInfoCols, sTimerInfoHost);
const TblDesc kHomeDomain = TBL_DESC(R_CSCF_HOME_DOMAIN, kHomeDomainCols, sHomeDomainHost);
const TblDesc kAuthData = TBL_DESC(R_CSCF_AUTH_DATA, kAuthDataCols, sAuthDataHost);
const TblDesc kOvldConf = TBL_DESC(R_CSCF_OVLD_CONF, kOvldConfCols, sOvldConfHost);
const TblDesc kNumPlan = TBL_DESC(R_CSCF_NUM_PLAN, kNumPlanCols, sNumPlanHost);

// Only the widest table is checked. The other tables have 4, 8, 5, 4 and 8 columns, all below
// twelve.
static_assert(sizeof(kOvldConfCols) / sizeof(kOvldConfCols[0]) <= kColMax, "host variables of the widest table");

// ---------------------------------------------------------------------------
// Record fields

char* fieldAt(void* rec, const TblCol& c) { return static_cast<char*>(rec) + c.mOffset; }

// Characters of a text field up to its terminator, never past the field's
// last character (a record written elsewhere may lack the terminator).
size_t fieldTextLen(const char* text, const TblCol& c) { return strnlen(text, static_cast<size_t>(c.mSize - 1)); }

// The number of a numeric field, widened.
xui32 fieldNumber(void* rec, const TblCol& c) {
  // Reads the field at its own width and returns it as an unsigned 32-bit value. An ENUM is cast,
  // so a negative int comes back as its two's-complement bit pattern; hostFromRecord casts it back
  // to int unchanged.
  const char* p = fieldAt(rec, c);
  switch (c.mKind) {
    case TblKind_U8: return *reinterpret_cast<const xui8*>(p);
    case TblKind_U16: return *reinterpret_cast<const xui16*>(p);
    case TblKind_U32: return *reinterpret_cast<const xui32*>(p);
    case TblKind_ENUM: return static_cast<xui32>(*reinterpret_cast<const int*>(p));
    case TblKind_TEXT: break;
  }
  // Text columns have no number and yield 0.
  return 0;
}

// Clears the numeric and text fields of the record. Enumeration fields are left as they are, and a
// text field gets only its first byte set to the terminator.
void setZero(const TblDesc& t, void* rec) {
  for (int i = 0; i < t.mColCnt; ++i) {
    const TblCol& c = t.mCols[i];
    char* p = fieldAt(rec, c);
    switch (c.mKind) {
      case TblKind_U8: *reinterpret_cast<xui8*>(p) = 0; break;
      case TblKind_U16: *reinterpret_cast<xui16*>(p) = 0; break;
      case TblKind_U32: *reinterpret_cast<xui32*>(p) = 0; break;
      case TblKind_ENUM: break;  // the enumeration keeps its value
      case TblKind_TEXT: p[0] = '\0'; break;
    }
  }
}

// ---------------------------------------------------------------------------
// Host variables

void hostZero(const TblDesc& t) { memset(t.mHost, 0, sizeof(TblHostVar) * static_cast<size_t>(t.mColCnt)); }

// Copies the record into the table's shared host variables, the inputs that INSERT binds. For
// text, n is at most mSize-1, which is at most 64, so arr[n] stays within the 65-byte buffer, and
// len matches the copied characters.
void hostFromRecord(const TblDesc& t, void* rec) {
  for (int i = 0; i < t.mColCnt; ++i) {
    const TblCol& c = t.mCols[i];
    TblHostVar& h = t.mHost[i];
    switch (c.mKind) {
      case TblKind_U8:
      case TblKind_U16: h.mU16 = static_cast<xui16>(fieldNumber(rec, c)); break;
      case TblKind_U32: h.mU32 = fieldNumber(rec, c); break;
      case TblKind_ENUM: h.mEnum = static_cast<int>(fieldNumber(rec, c)); break;
      case TblKind_TEXT: {
        const char* text = fieldAt(rec, c);
        const size_t n = fieldTextLen(text, c);
        memcpy(h.mVc.arr, text, n);
        h.mVc.arr[n] = '\0';
        h.mVc.len = static_cast<int>(n);
        break;
      }
    }
  }
}

// Copies fetched host variables into the record's fields. rowOp calls it only after a successful
// fetch, so a failed fetch leaves the record untouched.
void hostToRecord(const TblDesc& t, void* rec) {
  for (int i = 0; i < t.mColCnt; ++i) {
    const TblCol& c = t.mCols[i];
    const TblHostVar& h = t.mHost[i];
    char* p = fieldAt(rec, c);
    switch (c.mKind) {
      case TblKind_U8: *reinterpret_cast<xui8*>(p) = static_cast<xui8>(h.mU16); break;
      case TblKind_U16: *reinterpret_cast<xui16*>(p) = h.mU16; break;
      case TblKind_U32: *reinterpret_cast<xui32*>(p) = h.mU32; break;
      case TblKind_ENUM: *reinterpret_cast<int*>(p) = h.mEnum; break;
      case TblKind_TEXT: {
        // The fetched characters, within the field and always terminated.
        size_t n = strnlen(h.mVc.arr, static_cast<size_t>(c.mSize));
        // The indicator length shortens the text only when it is non-negative and smaller than the
        // terminated length. For example, with arr "abcdef" and len 3, "abc" is stored.
        if (h.mVc.len >= 0 && static_cast<size_t>(h.mVc.len) < n) n = static_cast<size_t>(h.mVc.len);
        // A final cap at the field's last character. With mSize 65, at most 64 characters are
        // copied, followed by the terminator at p[64].
        if (n > static_cast<size_t>(c.mSize - 1)) n = static_cast<size_t>(c.mSize - 1);
        memcpy(p, h.mVc.arr, n);
        p[n] = '\0';
        break;
      }
    }
  }
}

// The descriptors of the table's host variables in column order; inOut 0
// for statement inputs, 1 for fetch targets.
void hostBind(const TblDesc& t, ulpHostVar* vars, short inOut) {
  // Descriptor vars[i] points at host variable i, which is why the caller's array needs at least
  // mColCnt entries.
  for (int i = 0; i < t.mColCnt; ++i) {
    const TblCol& c = t.mCols[i];
    TblHostVar& h = t.mHost[i];
    switch (c.mKind) {
      case TblKind_U8:
      case TblKind_U16:
        // U8 and U16 both bind as unsigned SHORT, since their host member is the same xui16.
        xdiHostVar(&vars[i], &h.mU16, ulpHostType_SHORT, sizeof(xui16), 0, inOut, 0);
        vars[i].mUnsign = 1;
        break;
      case TblKind_U32:
        xdiHostVar(&vars[i], &h.mU32, ulpHostType_INTEGER, sizeof(xui32), 0, inOut, 0);
        vars[i].mUnsign = 1;
        break;
      case TblKind_ENUM: xdiHostVar(&vars[i], &h.mEnum, ulpHostType_INTEGER, sizeof(int), 0, inOut, 0); break;
      case TblKind_TEXT:
        // The buffer length given is the field's size, never above kTextMax. The indicator is
        // mVc.len, the same word that hostToRecord later reads as the fetched length.
        xdiHostVar(&vars[i], h.mVc.arr, ulpHostType_VARCHAR, 0, static_cast<acp_uint32_t>(c.mSize), inOut, 0);
        vars[i].mHostInd = reinterpret_cast<SQLINTEGER*>(&h.mVc.len);
        break;
    }
  }
}

// ---------------------------------------------------------------------------
// Statement texts. Every builder refuses a text that does not fit its
// buffer instead of cutting it: a cut condition can widen an UPDATE or a
// DELETE to every row.

enum TblOp { TblOp_INSERT, TblOp_UPDATE, TblOp_DELETE, TblOp_SELECT, TblOp_SELECT_NEXT };

// The operation's text into sql_stmt; false with a MAJ line (and sql_stmt
// empty) when it does not fit.
bool buildStmt(const char* fn, const TblDesc& t, TblOp op, void* rec, const char* where) {
  // The text is built in the layer's shared sql_stmt, so a later statement overwrites it. len
  // tracks the characters written so far.
  char* s = sql_stmt;
  const size_t size = sizeof(sql_stmt);
  size_t len = 0;
  s[0] = '\0';
  bool ok = true;
  switch (op) {
    case TblOp_INSERT:
      // Example for R_CSCF_AUTH_DATA: "INSERT INTO R_CSCF_AUTH_DATA
      // (VCID,C_AUTH_IDX,C_SIP_AUTH,C_DIA_AUTH) VALUES (?,?,?,?)". There is one placeholder per
      // column, filled by hostBind.
      ok = xdiTblAppend(s, size, &len, "INSERT INTO ") && xdiTblAppend(s, size, &len, t.mName) && xdiTblAppend(s, size, &len, " (");
      for (int i = 0; ok && i < t.mColCnt; ++i) {
        ok = (i == 0 || xdiTblAppend(s, size, &len, ",")) && xdiTblAppend(s, size, &len, t.mCols[i].mName);
      }
      ok = ok && xdiTblAppend(s, size, &len, ") VALUES (");
      for (int i = 0; ok && i < t.mColCnt; ++i) ok = xdiTblAppend(s, size, &len, i == 0 ? "?" : ",?");
      ok = ok && xdiTblAppend(s, size, &len, ")");
      break;
    case TblOp_UPDATE: {
      ok = xdiTblAppend(s, size, &len, "UPDATE ") && xdiTblAppend(s, size, &len, t.mName) && xdiTblAppend(s, size, &len, " SET ");
      bool first = true;
      for (int i = 0; ok && i < t.mColCnt; ++i) {
        const TblCol& c = t.mCols[i];
        // Key columns stay out of SET, and the caller's condition picks the row. For
        // R_CSCF_SYSTEM_INFO this gives "SET VCID = 3, C_VALUE = '...', C_DESCR = '...'".
        if (c.mKey) continue;
        ok = (first || xdiTblAppend(s, size, &len, ", ")) && xdiTblAppend(s, size, &len, c.mName) &&
             xdiTblAppend(s, size, &len, " = ");
        first = false;
        // Sixteen bytes hold the ten digits of the largest 32-bit value plus the terminator.
        char num[16];
        if (!ok) break;
        if (c.mKind == TblKind_TEXT) {
          const char* text = fieldAt(rec, c);
          // Text values are written into the statement as quoted literals, with the length bounded
          // by fieldTextLen.
          ok = xdiTblAppendQuoted(s, size, &len, text, fieldTextLen(text, c));
        } else if (c.mKind == TblKind_U8) {
          // U8 fields are written signed, and every other numeric kind is written unsigned, ENUMs
          // included.
          snprintf(num, sizeof(num), "%d", static_cast<int>(fieldNumber(rec, c)));
          ok = xdiTblAppend(s, size, &len, num);
        } else {
          snprintf(num, sizeof(num), "%u", fieldNumber(rec, c));
          ok = xdiTblAppend(s, size, &len, num);
        }
      }
      // UPDATE puts a space before the condition. DELETE and SELECT append the condition text
      // directly after the table name.
      ok = ok && xdiTblAppend(s, size, &len, " ") && xdiTblAppend(s, size, &len, where);
      break;
    }
    case TblOp_DELETE:
      ok = xdiTblAppend(s, size, &len, "DELETE FROM ") && xdiTblAppend(s, size, &len, t.mName) && xdiTblAppend(s, size, &len, where);
      break;
    case TblOp_SELECT:
      ok = xdiTblAppend(s, size, &len, "SELECT ");
      for (int i = 0; ok && i < t.mColCnt; ++i) {
        ok = (i == 0 || xdiTblAppend(s, size, &len, ", ")) && xdiTblAppend(s, size, &len, t.mCols[i].mName);
      }
      ok = ok && xdiTblAppend(s, size, &len, " FROM ") && xdiTblAppend(s, size, &len, t.mName) && xdiTblAppend(s, size, &len, where);
      break;
    // SELECT_NEXT builds no text: ok stays true and sql_stmt stays empty, because the fetch reuses
    // the cursor that mSelect opened.
    case TblOp_SELECT_NEXT: break;
  }
  if (!ok) {
    // size-1 leaves room for the terminator. Emptying sql_stmt keeps a partial text from ever
    // being run.
    TBL_LOG(L_MAJ, "%s> %s STATEMENT TOO LONG: room for %zu characters", fn, t.mName, size - 1);
    s[0] = '\0';
  }
  return ok;
}

// ---------------------------------------------------------------------------
// Embedded statements on pConnName

int runNamed(ulpStmtType type, const TblDesc& t, ulpHostVar* vars, acp_uint16_t nVars) {
  return xdiTblRunNamed(type, t.mStmtName, t.mCurName, vars, nVars);
}

// The common frame of the row operations: text, connection, statements,
// result.
XdiRtn rowOp(const char* fn, const TblDesc& t, TblOp op, void* rec, const char* whereCond, va_list ap) {
  // The condition is formatted only for the three operations that take one. INSERT and SELECT_NEXT
  // leave where empty and never read ap.
  char where[kCondLen];
  where[0] = '\0';
  if (op == TblOp_UPDATE || op == TblOp_DELETE || op == TblOp_SELECT) {
    // A condition that cannot be formatted ends the call before the connection is touched.
    if (!xdiTblBuildWhere(kSrc, fn, t.mName, where, whereCond, ap)) return xdiRtn_SQL_ERROR;
  }
  if (!buildStmt(fn, t, op, rec, where)) return xdiRtn_SQL_ERROR;
  // With no live main connection, pConnName is cleared so that no later statement runs on a stale
  // name, and the call returns without running anything.
  if (gXdiConn.mDbConn.mConnStatus == 0) {
    pConnName = nullptr;
    return xdiRtn_INVAILD_HANDLE;
  }
  pConnName = gXdiConn.mDbConn.mConnName;
  TBL_LOG(L_DEB3, "%s> conn(%s)", fn, pConnName);

  // The descriptors live on the stack for a single call, but they point at the static host
  // variables, which are what the library reads or fills.
  ulpHostVar vars[kColMax];
  const acp_uint16_t nVars = static_cast<acp_uint16_t>(t.mColCnt);
  int sqlcode = 0;
  switch (op) {
    case TblOp_INSERT:
      hostFromRecord(t, rec);
      // The autocommit mode is set from gAutoCommitFlag before each write, so a change to the flag
      // takes effect on the next operation.
      xdiStmtAutocommit(pConnName, gAutoCommitFlag == uTrue);
      (void)runNamed(ulpStmtType_PREPARE, t, nullptr, 0);
      hostBind(t, vars, 0);
      sqlcode = runNamed(ulpStmtType_EXECUTE_DML, t, vars, nVars);
      break;
    case TblOp_UPDATE:
    case TblOp_DELETE: {
      xdiStmtAutocommit(pConnName, gAutoCommitFlag == uTrue);
      ulpSqlstmt s;
      // UPDATE and DELETE run sql_stmt directly with no binds, because their values are already
      // written into the text.
      xdiStmtInit(&s, ulpStmtType_EXEC_IMMEDIATE);
      s.stmt = sql_stmt;
      sqlcode = xdiStmtRun(pConnName, &s);
      break;
    }
    case TblOp_SELECT:
      // Host variables are cleared before the fetch, so a column the fetch leaves unwritten reads
      // as zero or empty text.
      hostZero(t);
      (void)runNamed(ulpStmtType_CLOSE, t, nullptr, 0);
      (void)runNamed(ulpStmtType_PREPARE, t, nullptr, 0);
      (void)runNamed(ulpStmtType_DECLARE_CURSOR, t, nullptr, 0);
      (void)runNamed(ulpStmtType_OPEN, t, nullptr, 0);
      // inOut 1 marks the same variables as fetch targets.
      hostBind(t, vars, 1);
      sqlcode = runNamed(ulpStmtType_FETCH, t, vars, nVars);
      break;
    case TblOp_SELECT_NEXT:
      // The cursor must already be open from mSelect on this table; each call fetches the next row
      // into the host variables.
      hostZero(t);
      hostBind(t, vars, 1);
      sqlcode = runNamed(ulpStmtType_FETCH, t, vars, nVars);
      break;
  }
  // The SQL code of the last run statement is mapped to the layer's return value.
  const XdiRtn rtn = xdiTblRowResult(kSrc, fn, sqlcode);
  // Only a successful fetch reaches the record. Writes and failed fetches leave it unchanged.
  if (rtn == xdiRtn_SUCCESS && (op == TblOp_SELECT || op == TblOp_SELECT_NEXT)) hostToRecord(t, rec);
  return rtn;
}

// Variadic only so that a va_list exists to pass to rowOp. The condition is nullptr, and no
// operation routed here reads it.
XdiRtn rowOpNoCond(const char* fn, const TblDesc& t, TblOp op, void* rec, ...) {
  va_list ap;
  va_start(ap, rec);
  const XdiRtn r = rowOp(fn, t, op, rec, nullptr, ap);
  va_end(ap);
  return r;
}

// ---------------------------------------------------------------------------
// Tables on the replication connections

const char kNoRepConn[] = "%s> mEstablishRepConn ERROR: connection not exist";

// Example for R_CSCF_AUTH_DATA: "CREATE TABLE R_CSCF_AUTH_DATA ( VCID NUMERIC(3), C_AUTH_IDX
// NUMERIC(10), ... CONSTRAINT R_CSCF_AUTH_DATA_PK PRIMARY KEY (C_AUTH_IDX) )". Every column ends
// with a comma, so the constraint always follows one.
void createText(const TblDesc& t, XdiString* s) {
  *s << "CREATE TABLE " << t.mName << " (";
  for (int i = 0; i < t.mColCnt; ++i) {
    const TblCol& c = t.mCols[i];
    *s << " " << c.mName;
    switch (c.mKind) {
      case TblKind_U8: *s << " NUMERIC(3),"; break;
      case TblKind_U16: *s << " NUMERIC(5),"; break;
      case TblKind_U32: *s << " NUMERIC(10),"; break;
      case TblKind_ENUM: *s << " INTEGER,"; break;
      // A text column is one character narrower than its field, leaving room for the terminator;
      // mNull adds "NULL".
      case TblKind_TEXT: *s << " VARCHAR(" << (c.mSize - 1) << (c.mNull ? ") NULL," : "),"); break;
    }
  }
  *s << " CONSTRAINT " << t.mPkName << " PRIMARY KEY (";
  // Key columns are listed in their array order and joined by ", ".
  bool first = true;
  for (int i = 0; i < t.mColCnt; ++i) {
    if (!t.mCols[i].mKey) continue;
    *s << (first ? "" : ", ") << t.mCols[i].mName;
    first = false;
  }
  *s << ")" << " )";
}

// Creates the table on each usable replication connection. It then adds replication only when a
// replication name is set and the table is present on every connection.
XdiRtn createTable(const TblDesc& t) {
  const char fn[] = "mCreateTable";
  // Without the replication connections nothing is tried, and SQL_ERROR is returned.
  if (gXdiConn.mEstablishRepConn(0) == 0) {
    TBL_LOG(L_CRIT, kNoRepConn, fn);
    return xdiRtn_SQL_ERROR;
  }
  int tableCnt = 0;
  // tableCnt counts connections that end up with the table, whether it already existed or was just
  // created.
  for (int repNo = 0; repNo < gXdiConn.mRepCnt; ++repNo) {
    // A connection that xdiTblRepUsable rejects is skipped and not counted, which rules out
    // replication for this call.
    if (!xdiTblRepUsable(kSrc, fn, repNo)) continue;
    const char* conn = gXdiConn.mRepConn[repNo].mConnName;
    if (xdiVuvuzureExistTable(conn, t.mName, 0) == xdiRtn_EXIST) {
      ++tableCnt;
      TBL_LOG(L_INFO, "%s> TABLE %s EXIST: CONN(%s) REPNO(%d) TABLECNT(%d) REPCNT(%d)", fn, t.mName, conn, repNo,
              tableCnt, gXdiConn.mRepCnt);
      continue;
    }
    TBL_LOG(L_CRIT, "%s> TABLE %s NOT EXIST: CONN(%s) REPNO(%d) TABLECNT(%d) REPCNT(%d)", fn, t.mName, conn, repNo,
            tableCnt, gXdiConn.mRepCnt);
    // The CREATE text is built afresh for each connection that lacks the table.
    XdiString text;
    createText(t, &text);
    if (xdiVuvuzureSQLExecute(conn, "%s", text.mGet()) == xdiRtn_SUCCESS) {
      ++tableCnt;
      TBL_LOG(L_INFO, "%s> CREATE TABLE %s SUCCESS: CONN(%s) REPNO(%d) TABLECNT(%d) REPCNT(%d)", fn, t.mName, conn,
              repNo, tableCnt, gXdiConn.mRepCnt);
    } else {
      TBL_LOG(L_CRIT, "%s> CREATE TABLE %s ERROR: CONN(%s) REPNO(%d) TABLECNT(%d) REPCNT(%d)", fn, t.mName, conn,
              repNo, tableCnt, gXdiConn.mRepCnt);
    }
  }
  // Example: with mRepCnt 2, if the table exists on connection 0 and the CREATE fails on 1,
  // tableCnt is 1. Replication is then not added, and the result below is SUCCESS.
  if (gXdiConn.mConnScfg.mRepName[0] != '\0' && tableCnt == gXdiConn.mRepCnt) {
    // The connections are established again with argument 1 before replication is added; the
    // result of adding it becomes the return value.
    if (gXdiConn.mEstablishRepConn(1) == 0) {
      TBL_LOG(L_CRIT, kNoRepConn, fn);
      return xdiRtn_SQL_ERROR;
    }
    const XdiRtn r = xdiAddReplication(t.mName, 0);
    if (r != xdiRtn_SUCCESS) {
      TBL_LOG(L_CRIT, "%s> ALTER REPLICATION ADD ERROR", fn);
    } else {
      TBL_LOG(L_CRIT, "%s> ALTER REPLICATION ADD SUCCESS", fn);
    }
    // Both exits close the replication connections.
    gXdiConn.mCloseRepConn();
    return r;
  }
  gXdiConn.mCloseRepConn();
  // NOT_EXIST means no connection holds the table after this call.
  return tableCnt > 0 ? xdiRtn_SUCCESS : xdiRtn_NOT_EXIST;
}

// Dropping goes through the shared pair helper under this layer's source name, with the table name
// from the descriptor.
XdiRtn dropTable(const TblDesc& t) { return xdiTblDropOnPair(kSrc, "mDropTable", t.mName, 0); }

// The index is built on the named connection only. columns is inserted verbatim inside the
// parentheses, and the type text comes from xdiIdxType2Str.
XdiRtn createIndex(const TblDesc& t, const char* connName, const char* indexName, Boolean unique, int type,
                   const char* columns) {
  XdiString s("CREATE ");
  // Only uTrue adds UNIQUE; any other value builds a plain index.
  if (unique == uTrue) s << "UNIQUE ";
  s << "INDEX " << indexName << " ON " << t.mName << " " << "(" << columns << " ) INDEXTYPE IS "
    << xdiIdxType2Str(type);
  return xdiVuvuzureSQLExecute(connName, "%s", s.mGet());
}

// Needs only the connection and the index name, so the table descriptor plays no part.
XdiRtn dropIndex(const char* connName, const char* indexName) {
  XdiString s("DROP INDEX ");
  s << indexName;
  return xdiVuvuzureSQLExecute(connName, "%s", s.mGet());
}

}  // namespace

// The six classes hand their table to the one implementation.
#define TBL_SYS_PARAM_MEMBERS(rec, desc)                                                                        \
  XdiRtn rec::mCreateTable() { return createTable(desc); }                                                    \
  XdiRtn rec::mDropTable() { return dropTable(desc); }                                                        \
  XdiRtn rec::mInsert() { return rowOpNoCond("mInsert", desc, TblOp_INSERT, this); }                          \
  XdiRtn rec::mUpdate(const char* whereCond, ...) {                                                           \
    va_list ap;                                                                                               \
    va_start(ap, whereCond);                                                                                  \
    const XdiRtn r = rowOp("mUpdate", desc, TblOp_UPDATE, this, whereCond, ap);                               \
    va_end(ap);                                                                                               \
    return r;                                                                                                 \
  }                                                                                                           \
  XdiRtn rec::mDelete(const char* whereCond, ...) {                                                           \
    va_list ap;                                                                                               \
    va_start(ap, whereCond);                                                                                  \
    const XdiRtn r = rowOp("mDelete", desc, TblOp_DELETE, this, whereCond, ap);                               \
    va_end(ap);                                                                                               \
    return r;                                                                                                 \
  }                                                                                                           \
  XdiRtn rec::mSelect(const char* whereCond, ...) {                                                           \
    va_list ap;                                                                                               \
    va_start(ap, whereCond);                                                                                  \
    const XdiRtn r = rowOp("mSelect", desc, TblOp_SELECT, this, whereCond, ap);                               \
    va_end(ap);                                                                                               \
    return r;                                                                                                 \
  }                                                                                                           \
  XdiRtn rec::mSelectNext() { return rowOpNoCond("mSelectNext", desc, TblOp_SELECT_NEXT, this); }             \
  XdiRtn rec::mCreateIndex(const char* connName, const char* indexName, Boolean unique, int type,            \
                           const char* columns) {                                                             \
    return createIndex(desc, connName, indexName, unique, type, columns);                                     \
  }                                                                                                           \
  XdiRtn rec::mDropIndex(const char* connName, const char* indexName) { return dropIndex(connName, indexName); } \
  void rec::mSetZero() { setZero(desc, this); }                                                               \
  void rec::mSetHostVarZero() { hostZero(desc); }

// Each line defines the same eleven members for one record type. mInsert and mSelectNext take no
// condition; mUpdate, mDelete and mSelect pass their printf-style condition on as a va_list.
// mSelect must come before mSelectNext on the same table, because they share its cursor.
// mSetHostVarZero clears only the shared host variables, never the record.
TBL_SYS_PARAM_MEMBERS(R_CSCF_SYSTEM_INFO, kSystemInfo)
TBL_SYS_PARAM_MEMBERS(R_CSCF_TIMER_INFO, kTimerInfo)
TBL_SYS_PARAM_MEMBERS(R_CSCF_HOME_DOMAIN, kHomeDomain)
TBL_SYS_PARAM_MEMBERS(R_CSCF_AUTH_DATA, kAuthData)
TBL_SYS_PARAM_MEMBERS(R_CSCF_OVLD_CONF, kOvldConf)
TBL_SYS_PARAM_MEMBERS(R_CSCF_NUM_PLAN, kNumPlan)
