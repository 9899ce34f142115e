// The six provisioned tables between rows and the database (see CdhDb.h).
#include "CdhDb.h"

#include <cstring>

#include "CcSysParaRec.h"
#include "XdiConn.h"
#include "XdiType.h"

namespace {

// One table's operations through its record class.
struct DbTable {
  CdhTbl mTbl;
  XdiRtn (*mCreate)();
  XdiRtn (*mInsert)(const CdhRow& row);
  bool (*mRows)(std::vector<CdhRow>* rows, XdiRtn* rtn);
};

// Zero-filled in place, holes included: a copy of a zeroed record need not
// carry its holes, and fetched rows are compared byte for byte with rows read
// from the file.
template <class R>
void zeroFill(R* r) {
  memset(static_cast<void*>(r), 0, sizeof(*r));
}

template <class R>
XdiRtn createOne() {
  R r;
  zeroFill(&r);
  return r.mCreateTable();
}

template <class R>
XdiRtn insertOne(const CdhRow& row) {
  R r;
  memcpy(static_cast<void*>(&r), row.mRec.data(), sizeof(r));
  return r.mInsert();
}

// Every row of the table; each fetch lands in a zeroed record, so the
// bytes behind a text are zero as in a row read from the file.
template <class R, CdhTbl T>
bool rowsOf(std::vector<CdhRow>* rows, XdiRtn* rtn) {
  R r;
  zeroFill(&r);
  *rtn = r.mSelect("");
  while (*rtn == xdiRtn_SUCCESS) {
    rows->push_back(cdhRowOf(T, &r));
    zeroFill(&r);
    *rtn = r.mSelectNext();
  }
  return *rtn == xdiRtn_NO_DATA;
}

#define DB_TABLE(tbl, R) \
  { tbl, createOne<R>, insertOne<R>, rowsOf<R, tbl> }
const DbTable kDbTables[] = {
    DB_TABLE(CdhTbl_SYSTEM_INFO, R_CSCF_SYSTEM_INFO), DB_TABLE(CdhTbl_TIMER_INFO, R_CSCF_TIMER_INFO),
    DB_TABLE(CdhTbl_AUTH_DATA, R_CSCF_AUTH_DATA),     DB_TABLE(CdhTbl_OVLD_CONF, R_CSCF_OVLD_CONF),
    DB_TABLE(CdhTbl_NUM_PLAN, R_CSCF_NUM_PLAN),       DB_TABLE(CdhTbl_HOME_DOMAIN, R_CSCF_HOME_DOMAIN),
};

const DbTable* dbTable(CdhTbl t) {
  for (const DbTable& d : kDbTables) {
    if (d.mTbl == t) return &d;
  }
  return nullptr;
}

std::string failure(const char* what, CdhTbl t, XdiRtn rtn) {
  return std::string(what) + " R_CSCF_" + cdhTblName(t) + ": " + STR_XdiRtn(rtn);
}

}  // namespace

bool cdhIsDbTable(CdhTbl t) { return dbTable(t) != nullptr; }

bool cdhDbConnect(std::string* err) {
  if (xdiVuvuzureConnect(uFalse) != xdiRtn_SUCCESS) {
    *err = "cannot connect to the database";
    return false;
  }
  return true;
}

void cdhDbDisconnect() { xdiVuvuzureDisconnect(); }

bool cdhDbProvision(const std::vector<CdhRow>& rows, int* inserted, std::string* err) {
  *inserted = 0;
  for (const DbTable& d : kDbTables) {
    const XdiRtn rtn = d.mCreate();
    if (rtn != xdiRtn_SUCCESS) {
      *err = failure("create table", d.mTbl, rtn);
      return false;
    }
  }
  for (const CdhRow& r : rows) {
    const DbTable* d = dbTable(r.mTbl);
    if (d == nullptr) continue;
    const XdiRtn rtn = d->mInsert(r);
    if (rtn != xdiRtn_SUCCESS) {
      *err = failure("insert into", r.mTbl, rtn) + (r.mLine > 0 ? " (line " + std::to_string(r.mLine) + ")" : "");
      return false;
    }
    ++*inserted;
  }
  return true;
}

bool cdhDbRows(std::vector<CdhRow>* rows, std::string* err) {
  std::vector<CdhRow> out;
  for (int t = 0; t < CdhTbl_COUNT; ++t) {
    const DbTable* d = dbTable(static_cast<CdhTbl>(t));
    if (d == nullptr) continue;
    XdiRtn rtn = xdiRtn_SUCCESS;
    if (!d->mRows(&out, &rtn)) {
      *err = failure("select from", d->mTbl, rtn);
      return false;
    }
  }
  *rows = out;
  return true;
}
