// Provisioning rows of the cdh stand-in (README.md): the file format, the
// field tables of the eight system-parameter records, and the built-in
// rows a bare site needs.
#ifndef CDHPROV_H
#define CDHPROV_H

#include <cstddef>
#include <string>
#include <vector>

#include "UType.h"

// One of the tables: the eight of the system-parameter segment, then the
// four of the failure-code segment, each in segment order.
enum CdhTbl {
  CdhTbl_SYSTEM_INFO = 0,
  CdhTbl_TIMER_INFO,
  CdhTbl_AUTH_DATA,
  CdhTbl_LD_INFO,
  CdhTbl_OVLD_CONF,
  CdhTbl_NUM_PLAN,
  CdhTbl_HOME_DOMAIN,
  CdhTbl_DIA_PEER,
  CdhTbl_FAIL_CODE,
  CdhTbl_Q850_CAUSE,
  CdhTbl_SIP_STATUS_CODE,
  CdhTbl_ANNM_CODE,
  CdhTbl_COUNT
};

// One row: the record image, its VCID (0: every cluster) and its key (uid
// of an id table; unused for hash tables, whose key comes from the record:
// the announcement key is the first 16 bytes of C_ANNM_ID).
struct CdhRow {
  CdhTbl mTbl;
  xui32 mVcid;
  xi64 mUid;
  std::vector<char> mRec;
  int mLine;  // 0 for a built-in row
};

// The first failure-code table: rows of CdhTbl below it belong to the
// system-parameter segment, the others to the failure-code segment.
constexpr CdhTbl CdhTbl_FIRST_FAIL = CdhTbl_FAIL_CODE;

// Table name of the file ("LD_INFO"; "R_CSCF_LD_INFO" is accepted too).
const char* cdhTblName(CdhTbl t);

// Reads a provisioning file. On failure false with "<file>:<line>: <reason>"
// in *err and rows untouched.
bool cdhParseFile(const std::string& path, std::vector<CdhRow>* rows, std::string* err);
// Reads one line (no comment, not blank) into *row; false with the reason.
bool cdhParseLine(const std::string& line, CdhRow* row, std::string* err);
// The row of a record image of the table (its size that of the table's
// record): VCID and uid taken from it as cdhParseLine takes them.
CdhRow cdhRowOf(CdhTbl t, const void* rec);
// The built-in rows: the P-CSCF's LD_INFO row and the announcement prefix.
std::vector<CdhRow> cdhDefaultRows();
// Built-in rows followed by the file's (a later row with the same table,
// VCID and key replaces an earlier one).
std::vector<CdhRow> cdhMerge(const std::vector<CdhRow>& first, const std::vector<CdhRow>& then);

#endif  // CDHPROV_H
