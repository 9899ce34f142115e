// The catalog stage (DbsrvCatalog.h): meta tables over SQLite's schema and
// the functions the catalog queries use.
#include "DbsrvCatalog.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "DbsrvSql.h"

namespace dbsrv {

namespace {

// Runs one or more SQL statements with no row callback and no error message; true only when SQLite
// returns SQLITE_OK.
bool exec(sqlite3* aDb, const char* aSql) { return sqlite3_exec(aDb, aSql, nullptr, nullptr, nullptr) == SQLITE_OK; }

std::string upperText(std::string s) {
  // The cast to unsigned char keeps toupper defined for bytes above 127; those bytes, like all
  // non-letters, pass through unchanged.
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

// Runs aSql once per set of values; ? markers in order: first the ints of a
// row, then its texts.
class Inserter {
 public:
  // If preparing fails, mStmt stays null and every later run does nothing, so a bad statement text
  // writes no rows instead of failing the refresh.
  Inserter(sqlite3* aDb, const char* aSql) { sqlite3_prepare_v2(aDb, aSql, -1, &mStmt, nullptr); }
  ~Inserter() { sqlite3_finalize(mStmt); }
  Inserter(const Inserter&) = delete;
  Inserter& operator=(const Inserter&) = delete;
  // Markers are numbered from 1, ints first: run({7, 8}, {"A"}) binds 7 to ?1, 8 to ?2 and "A" to
  // ?3. A null text pointer binds SQL NULL.
  void run(std::initializer_list<sqlite3_int64> aInts, std::initializer_list<const char*> aTexts = {}) {
    if (mStmt == nullptr) return;
    int i = 1;
    for (sqlite3_int64 v : aInts) sqlite3_bind_int64(mStmt, i++, v);
    for (const char* t : aTexts) {
      if (t == nullptr) {
        sqlite3_bind_null(mStmt, i++);
      } else {
        // SQLITE_TRANSIENT makes SQLite copy the text, so callers can pass c_str() of temporaries
        // that die after run returns.
        sqlite3_bind_text(mStmt, i++, t, -1, SQLITE_TRANSIENT);
      }
    }
    (void)sqlite3_step(mStmt);
    // Reset and clear_bindings return the statement to its unbound state, so each run starts fresh
    // and any marker left unbound reads as NULL.
    sqlite3_reset(mStmt);
    sqlite3_clear_bindings(mStmt);
  }

 private:
  sqlite3_stmt* mStmt = nullptr;
};

// Rows of a query with at most one text parameter; each cell as text and
// as an integer, with its NULL flag.
struct Cell {
  bool mNull = true;
  std::string mText;
  sqlite3_int64 mInt = 0;
};
// An empty result comes back both when the query has no rows and when it fails to prepare; callers
// treat both the same.
std::vector<std::vector<Cell>> rowsOf(sqlite3* aDb, const char* aSql, const std::string& aArg) {
  std::vector<std::vector<Cell>> sRows;
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(aDb, aSql, -1, &q, nullptr) != SQLITE_OK) return sRows;
  // The argument is bound only when the text has a marker, so queries without one can pass an
  // empty string.
  if (sqlite3_bind_parameter_count(q) > 0) sqlite3_bind_text(q, 1, aArg.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(q) == SQLITE_ROW) {
    std::vector<Cell> sRow;
    for (int i = 0; i < sqlite3_column_count(q); i++) {
      Cell c;
      c.mNull = sqlite3_column_type(q, i) == SQLITE_NULL;
      // Read for every cell: a NULL cell reads as 0, so integer columns need no NULL check.
      c.mInt = sqlite3_column_int64(q, i);
      // The text of a NULL cell stays empty; callers that must tell NULL from empty text check
      // mNull.
      if (!c.mNull) c.mText = reinterpret_cast<const char*>(sqlite3_column_text(q, i));
      sRow.push_back(c);
    }
    sRows.push_back(sRow);
  }
  sqlite3_finalize(q);
  return sRows;
}

struct Index {
  sqlite3_int64 mId = 0;
  bool mUnique = false;
  std::vector<std::string> mColumns;  // upper-case names, in key order
};

struct Table {
  sqlite3_int64 mId = 0;
  sqlite3_int64 mUser = 0;
  std::string mName;                            // as SQLite has it
  std::map<std::string, sqlite3_int64> mColumns;  // upper-case name -> column id
  std::vector<std::string> mPrimaryKey;         // in key order
  std::vector<Index> mIndexes;
  sqlite3_int64 mPrimaryIndex = 0;
};

// Run in this order by catalogCreate, which stops at the first statement SQLite refuses.
const char* const kCreate[] = {
    "CREATE TABLE IF NOT EXISTS SYSTEM_.SYS_COLUMNS_ (COLUMN_ID INTEGER, TABLE_ID INTEGER, USER_ID INTEGER, "
    "COLUMN_NAME VARCHAR(40), DATA_TYPE INTEGER, PRECISION INTEGER, SCALE INTEGER, IS_NULLABLE CHAR(1), "
    "DEFAULT_VAL VARCHAR(4000), COLUMN_ORDER INTEGER, IS_HIDDEN CHAR(1), STORE_TYPE CHAR(1))",
    "CREATE TABLE IF NOT EXISTS SYSTEM_.SYS_INDICES_ (INDEX_ID INTEGER, USER_ID INTEGER, TABLE_ID INTEGER, "
    "INDEX_NAME VARCHAR(40), IS_UNIQUE CHAR(1), INDEX_TYPE INTEGER)",
    "CREATE TABLE IF NOT EXISTS SYSTEM_.SYS_INDEX_COLUMNS_ (INDEX_ID INTEGER, COLUMN_ID INTEGER, "
    "INDEX_COL_ORDER INTEGER, SORT_ORDER CHAR(1), USER_ID INTEGER, TABLE_ID INTEGER)",
    "CREATE TABLE IF NOT EXISTS SYSTEM_.SYS_CONSTRAINTS_ (CONSTRAINT_ID INTEGER, USER_ID INTEGER, TABLE_ID INTEGER, "
    "CONSTRAINT_NAME VARCHAR(40), CONSTRAINT_TYPE INTEGER, INDEX_ID INTEGER, REFERENCED_TABLE_ID INTEGER, "
    "REFERENCED_INDEX_ID INTEGER, DELETE_RULE INTEGER)",
    "CREATE TABLE IF NOT EXISTS SYSTEM_.SYS_CONSTRAINT_COLUMNS_ (CONSTRAINT_ID INTEGER, COLUMN_ID INTEGER, "
    "CONSTRAINT_COL_ORDER INTEGER, USER_ID INTEGER, TABLE_ID INTEGER)",
    "CREATE TABLE IF NOT EXISTS SYSTEM_.SYS_SYNONYMS_ (SYNONYM_OWNER_ID INTEGER, SYNONYM_NAME VARCHAR(40), "
    "OBJECT_OWNER_NAME VARCHAR(40), OBJECT_NAME VARCHAR(40))",
    "CREATE TABLE IF NOT EXISTS SYSTEM_.X$TABLESPACES_HEADER (ID INTEGER, NAME VARCHAR(40), TYPE INTEGER)",
    "INSERT INTO SYSTEM_.X$TABLESPACES_HEADER VALUES (0, 'SYS_TBS_DATA', 1)",
    "CREATE TABLE IF NOT EXISTS SYSTEM_.X$DATATYPE (TYPE_NAME VARCHAR(40), DATA_TYPE INTEGER, ODBC_DATA_TYPE SMALLINT, "
    "COLUMN_SIZE INTEGER, LITERAL_PREFIX VARCHAR(10), LITERAL_SUFFIX VARCHAR(10), CREATE_PARAM VARCHAR(40), "
    "NULLABLE SMALLINT, CASE_SENSITIVE SMALLINT, SEARCHABLE SMALLINT, UNSIGNED_ATTRIBUTE SMALLINT, "
    "FIXED_PREC_SCALE SMALLINT, AUTO_UNIQUE_VALUE SMALLINT, LOCAL_TYPE_NAME VARCHAR(40), MINIMUM_SCALE SMALLINT, "
    "MAXIMUM_SCALE SMALLINT, SQL_DATA_TYPE SMALLINT, ODBC_SQL_DATA_TYPE SMALLINT, SQL_DATETIME_SUB SMALLINT, "
    "NUM_PREC_RADIX INTEGER, INTERVAL_PRECISION SMALLINT)",
    // The types declared columns of the stand-in can have (the DATE type
    // answers the ODBC timestamp; its verbose type is 9, subcode 3).
    "INSERT INTO SYSTEM_.X$DATATYPE VALUES "
    "('CHAR', 1, 1, 32000, '''', '''', 'length', 1, 1, 3, NULL, 0, NULL, 'CHAR', NULL, NULL, 1, 1, NULL, NULL, NULL),"
    "('VARCHAR', 12, 12, 32000, '''', '''', 'length', 1, 1, 3, NULL, 0, NULL, 'VARCHAR', NULL, NULL, 12, 12, NULL, "
    "NULL, NULL),"
    "('NUMERIC', 2, 2, 38, NULL, NULL, 'precision,scale', 1, 0, 2, 0, 0, 0, 'NUMERIC', 0, 38, 2, 2, NULL, 10, NULL),"
    "('INTEGER', 4, 4, 10, NULL, NULL, NULL, 1, 0, 2, 0, 0, 0, 'INTEGER', 0, 0, 4, 4, NULL, 10, NULL),"
    "('SMALLINT', 5, 5, 5, NULL, NULL, NULL, 1, 0, 2, 0, 0, 0, 'SMALLINT', 0, 0, 5, 5, NULL, 10, NULL),"
    "('BIGINT', -5, -5, 19, NULL, NULL, NULL, 1, 0, 2, 0, 0, 0, 'BIGINT', 0, 0, -5, -5, NULL, 10, NULL),"
    "('REAL', 7, 7, 7, NULL, NULL, NULL, 1, 0, 2, 0, 0, 0, 'REAL', NULL, NULL, 7, 7, NULL, 10, NULL),"
    "('DOUBLE', 8, 8, 15, NULL, NULL, NULL, 1, 0, 2, 0, 0, 0, 'DOUBLE', NULL, NULL, 8, 8, NULL, 10, NULL),"
    "('DATE', 9, 93, 30, '''', '''', NULL, 1, 0, 3, NULL, 0, NULL, 'DATE', 0, 6, 9, 9, 3, NULL, NULL),"
    "('BLOB', 30, 30, 2147483647, NULL, NULL, NULL, 1, 0, 0, NULL, 0, NULL, 'BLOB', NULL, NULL, 30, 30, NULL, NULL, "
    "NULL),"
    "('CLOB', 40, 40, 2147483647, NULL, NULL, NULL, 1, 1, 0, NULL, 0, NULL, 'CLOB', NULL, NULL, 40, 40, NULL, NULL, "
    "NULL)",
};

// ---------------------------------------------------------------------------
// Functions

// Equality as decode compares: NULL matches NULL, numbers by value, the
// rest by their text.
bool sameValue(sqlite3_value* a, sqlite3_value* b) {
  // Example: decode(1, 1.0, 'x') gives 'x', because an integer and a float are compared as
  // doubles. 'a' and 'A' differ, because texts are compared byte by byte.
  const int ta = sqlite3_value_type(a);
  const int tb = sqlite3_value_type(b);
  if (ta == SQLITE_NULL || tb == SQLITE_NULL) return ta == tb;
  const bool na = ta == SQLITE_INTEGER || ta == SQLITE_FLOAT;
  const bool nb = tb == SQLITE_INTEGER || tb == SQLITE_FLOAT;
  if (na && nb) {
    if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) return sqlite3_value_int64(a) == sqlite3_value_int64(b);
    return sqlite3_value_double(a) == sqlite3_value_double(b);
  }
  const unsigned char* sa = sqlite3_value_text(a);
  const int la = sqlite3_value_bytes(a);
  const unsigned char* sb = sqlite3_value_text(b);
  const int lb = sqlite3_value_bytes(b);
  // The length check handles two empty values; memcmp is skipped then, so a null text pointer is
  // never read.
  return la == lb && (la == 0 || memcmp(sa, sb, static_cast<size_t>(la)) == 0);
}

bool isTrue(sqlite3_value* v) {
  // Numeric truth: the text '2' counts as true, while 'abc' and '0' convert to 0.0 and count as
  // false, as does NULL.
  return sqlite3_value_type(v) != SQLITE_NULL && sqlite3_value_double(v) != 0.0;
}

// The result of the first pair (test, result) from aFirst on whose test
// aHits, else the trailing default, else NULL.
template <typename Hits>
void firstHit(sqlite3_context* aContext, int aCount, sqlite3_value** aArgs, int aFirst, Hits aHits) {
  // Example: decode(x, 1,'a', 2,'b', 'z') has aCount 6 and aFirst 1. Pairs start at 1 and 3; at
  // i=5 no pair fits, so argument 5 ('z') is the default. With aCount 5 the loop ends at i=5 and
  // the result is NULL.
  int i = aFirst;
  for (; i + 1 < aCount; i += 2) {
    if (aHits(aArgs[i])) {
      sqlite3_result_value(aContext, aArgs[i + 1]);
      return;
    }
  }
  if (i < aCount) {
    sqlite3_result_value(aContext, aArgs[i]);
  } else {
    sqlite3_result_null(aContext);
  }
}

// decode(expr, search1, result1, ..., [default])
void decodeFn(sqlite3_context* aContext, int aCount, sqlite3_value** aArgs) {
  // Three arguments is the least that forms the expression plus one (search, result) pair.
  if (aCount < 3) {
    sqlite3_result_error(aContext, "decode needs an expression, a search value and a result", -1);
    return;
  }
  firstHit(aContext, aCount, aArgs, 1, [&](sqlite3_value* v) { return sameValue(aArgs[0], v); });
}

// case2(condition1, result1, ..., [default])
void case2Fn(sqlite3_context* aContext, int aCount, sqlite3_value** aArgs) {
  if (aCount < 2) {
    sqlite3_result_error(aContext, "case2 needs a condition and a result", -1);
    return;
  }
  firstHit(aContext, aCount, aArgs, 0, isTrue);
}

void nvl2Fn(sqlite3_context* aContext, int, sqlite3_value** aArgs) {
  // Registered with exactly three arguments, so index 2 always exists: the first argument non-NULL
  // gives argument 1, NULL gives argument 2.
  sqlite3_result_value(aContext, aArgs[sqlite3_value_type(aArgs[0]) != SQLITE_NULL ? 1 : 2]);
}

void octetLengthFn(sqlite3_context* aContext, int, sqlite3_value** aArgs) {
  if (sqlite3_value_type(aArgs[0]) == SQLITE_NULL) {
    sqlite3_result_null(aContext);
    return;
  }
  // Calling value_text first makes value_bytes count the text form, so the number 123 has length
  // 3. Blobs keep their raw byte count.
  if (sqlite3_value_type(aArgs[0]) != SQLITE_BLOB) (void)sqlite3_value_text(aArgs[0]);
  sqlite3_result_int(aContext, sqlite3_value_bytes(aArgs[0]));
}

// ---------------------------------------------------------------------------
// Result column types of the catalog result sets

const char* const kSmallintColumns[] = {
    "DATA_TYPE",     "DECIMAL_DIGITS", "SCALE",        "NUM_PREC_RADIX", "RADIX",       "NULLABLE",
    "SQL_DATA_TYPE", "SQL_DATETIME_SUB", "NON_UNIQUE", "TYPE",           "SEQ_IN_INDEX", "KEY_SEQ",
    "UPDATE_RULE",   "DELETE_RULE",    "DEFERRABILITY", "COLUMN_TYPE",  "PROCEDURE_TYPE", "SCOPE",
    "PSEUDO_COLUMN", "ENCRYPT"};
const char* const kIntegerColumns[] = {"COLUMN_SIZE", "PRECISION", "BUFFER_LENGTH", "LENGTH", "CHAR_OCTET_LENGTH",
                                       "CARDINALITY", "PAGES", "ORDINAL_POSITION", "NUM_INPUT_PARAMS",
                                       "NUM_OUTPUT_PARAMS", "NUM_RESULT_SETS", "MAXROW", "PCTFREE", "PCTUSED"};

bool mentions(const std::string& aText, const char* aWord) { return upperText(aText).find(aWord) != std::string::npos; }

}  // namespace

void catalogFunctions(sqlite3* aDb) {
  // The count -1 accepts any number of arguments; the argument checks happen inside decodeFn and
  // case2Fn.
  sqlite3_create_function(aDb, "decode", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, decodeFn, nullptr,
                          nullptr);
  sqlite3_create_function(aDb, "case2", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, case2Fn, nullptr, nullptr);
  sqlite3_create_function(aDb, "nvl2", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nvl2Fn, nullptr, nullptr);
  sqlite3_create_function(aDb, "octet_length", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, octetLengthFn,
                          nullptr, nullptr);
}

bool catalogCreate(sqlite3* aDb) {
  for (const char* sSql : kCreate) {
    if (!exec(aDb, sSql)) return false;
  }
  return true;
}

bool catalogResultType(const std::string& aText, const std::string& aUpperName, int32_t* aTypeId,
                       uint32_t* aPrecision) {
  // Only texts that mention the meta tables qualify, matched without regard to case, so ordinary
  // user queries keep the types they get elsewhere.
  if (!mentions(aText, "SYSTEM_.") && !mentions(aText, "X$DATATYPE")) return false;
  for (const char* n : kSmallintColumns) {
    if (aUpperName == n) {
      *aTypeId = 5;
      *aPrecision = 5;
      return true;
    }
  }
  for (const char* n : kIntegerColumns) {
    if (aUpperName == n) {
      *aTypeId = 4;
      *aPrecision = 10;
      return true;
    }
  }
  return false;
}

void catalogRefresh(sqlite3* aDb) {
  // The derived tables are emptied first, so the rebuild cannot leave rows for dropped tables or
  // columns. Failures here are ignored.
  exec(aDb, "DELETE FROM SYSTEM_.SYS_COLUMNS_");
  exec(aDb, "DELETE FROM SYSTEM_.SYS_INDICES_");
  exec(aDb, "DELETE FROM SYSTEM_.SYS_INDEX_COLUMNS_");
  exec(aDb, "DELETE FROM SYSTEM_.SYS_CONSTRAINTS_");
  exec(aDb, "DELETE FROM SYSTEM_.SYS_CONSTRAINT_COLUMNS_");

  std::vector<Table> sTables;
  // Joins case-insensitively on the upper-cased name, so only listed tables that exist in main as
  // real tables are rebuilt, in table id order.
  for (const auto& r : rowsOf(aDb,
                              "SELECT t.TABLE_ID, t.USER_ID, m.name FROM SYSTEM_.SYS_TABLES_ t JOIN main.sqlite_master m "
                              "ON upper(m.name) = t.TABLE_NAME AND m.type = 'table' ORDER BY t.TABLE_ID",
                              std::string())) {
    Table t;
    t.mId = r[0].mInt;
    t.mUser = r[1].mInt;
    t.mName = r[2].mText;
    sTables.push_back(t);
  }

  // The three ints and four ints given to run fill the leading markers; IS_HIDDEN and STORE_TYPE
  // are fixed at 'F' for every column.
  Inserter sColumn(aDb,
                   "INSERT INTO SYSTEM_.SYS_COLUMNS_ (COLUMN_ID, TABLE_ID, USER_ID, DATA_TYPE, PRECISION, SCALE, "
                   "COLUMN_ORDER, COLUMN_NAME, IS_NULLABLE, DEFAULT_VAL, IS_HIDDEN, STORE_TYPE) VALUES "
                   "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'F', 'F')");
  Inserter sIndex(aDb,
                  "INSERT INTO SYSTEM_.SYS_INDICES_ (INDEX_ID, USER_ID, TABLE_ID, INDEX_TYPE, INDEX_NAME, IS_UNIQUE) "
                  "VALUES (?, ?, ?, 1, ?, ?)");
  Inserter sIndexColumn(aDb,
                        "INSERT INTO SYSTEM_.SYS_INDEX_COLUMNS_ (INDEX_ID, COLUMN_ID, INDEX_COL_ORDER, USER_ID, "
                        "TABLE_ID, SORT_ORDER) VALUES (?, ?, ?, ?, ?, ?)");
  Inserter sConstraint(aDb,
                       "INSERT INTO SYSTEM_.SYS_CONSTRAINTS_ (CONSTRAINT_ID, USER_ID, TABLE_ID, CONSTRAINT_TYPE, "
                       "INDEX_ID, REFERENCED_TABLE_ID, REFERENCED_INDEX_ID, DELETE_RULE, CONSTRAINT_NAME) VALUES "
                       "(?, ?, ?, ?, ?, ?, ?, ?, ?)");
  Inserter sConstraintColumn(aDb,
                             "INSERT INTO SYSTEM_.SYS_CONSTRAINT_COLUMNS_ (CONSTRAINT_ID, COLUMN_ID, "
                             "CONSTRAINT_COL_ORDER, USER_ID, TABLE_ID) VALUES (?, ?, ?, ?, ?)");
  // Index and constraint ids are shared across all tables and restart at 1 on every refresh, so
  // they are stable only until the next DDL statement.
  sqlite3_int64 sNextIndex = 1;
  sqlite3_int64 sNextConstraint = 1;

  // Columns, indexes, primary and unique keys.
  for (Table& t : sTables) {
    // The pk column of table_info is the 1-based position in the primary key, or 0 when the column
    // is not part of it.
    std::vector<std::pair<sqlite3_int64, std::string>> sKey;  // (position in the key, name)
    for (const auto& c : rowsOf(aDb, "SELECT cid, name, type, \"notnull\", dflt_value, pk FROM "
                                     "pragma_table_info(?, 'main')",
                                t.mName)) {
      const std::string sName = upperText(c[1].mText);
      // Example: table 3, column position 2 gives column id 3*1024+2 = 3074.
      const sqlite3_int64 sId = t.mId * 1024 + c[0].mInt;
      // Starting values 12 and 32000 match the VARCHAR row of X$DATATYPE; they go to
      // sqlDeclaredType together with the declared type, or null when none is declared.
      int32_t sType = 12;
      uint32_t sPrecision = 32000;
      int32_t sScale = 0;
      sqlDeclaredType(c[2].mNull ? nullptr : c[2].mText.c_str(), &sType, &sPrecision, &sScale);
      // A primary key column is reported as not nullable even when it is not declared NOT NULL.
      const bool sNullable = c[3].mInt == 0 && c[5].mInt == 0;
      sColumn.run({sId, t.mId, t.mUser, sType, sPrecision, sScale, c[0].mInt},
                  {sName.c_str(), sNullable ? "T" : "F", c[4].mNull ? nullptr : c[4].mText.c_str()});
      t.mColumns[sName] = sId;
      if (c[5].mInt > 0) sKey.emplace_back(c[5].mInt, sName);
    }
    // Sorting the (position, name) pairs puts the key columns in key order, whatever their order
    // in the table.
    std::sort(sKey.begin(), sKey.end());
    for (const auto& k : sKey) t.mPrimaryKey.push_back(k.second);

    // The origin column says how an index was made: 'c' for CREATE INDEX, 'u' for a UNIQUE
    // constraint, 'pk' for a PRIMARY KEY.
    for (const auto& x : rowsOf(aDb, "SELECT name, \"unique\", origin FROM pragma_index_list(?, 'main') ORDER BY seq",
                                t.mName)) {
      Index sIdx;
      sIdx.mId = sNextIndex++;
      sIdx.mUnique = x[1].mInt != 0;
      const std::string& sOrigin = x[2].mText;
      std::vector<std::string> sOrders;
      for (const auto& k : rowsOf(aDb, "SELECT cid, name, \"desc\" FROM pragma_index_xinfo(?, 'main') WHERE key = 1 "
                                       "ORDER BY seqno",
                                  x[0].mText)) {
        if (k[0].mInt < 0 || k[1].mNull) continue;  // the rowid or an expression
        sIdx.mColumns.push_back(upperText(k[1].mText));
        sOrders.push_back(k[2].mInt != 0 ? "D" : "A");
      }
      // Only indexes made by CREATE INDEX keep their own name, upper-cased; SQLite's automatic
      // ones become, for example, __SYS_IDX_ID_4 for index id 4.
      const std::string sName = sOrigin == "c" ? upperText(x[0].mText)
                                               : "__SYS_IDX_ID_" + std::to_string(sIdx.mId);
      sIndex.run({sIdx.mId, t.mUser, t.mId}, {sName.c_str(), sIdx.mUnique ? "T" : "F"});
      for (size_t i = 0; i < sIdx.mColumns.size(); i++) {
        // Column positions in the index start at 0; the column id comes from the map filled above
        // by upper-case name.
        sIndexColumn.run({sIdx.mId, t.mColumns[sIdx.mColumns[i]], static_cast<sqlite3_int64>(i), t.mUser, t.mId},
                         {sOrders[i].c_str()});
      }
      if (sOrigin == "pk") t.mPrimaryIndex = sIdx.mId;
      // A UNIQUE constraint becomes constraint type 2, tied to this index, with no referenced
      // table, referenced index or delete rule.
      if (sOrigin == "u") {
        const sqlite3_int64 sCon = sNextConstraint++;
        const std::string sConName = "__SYS_CON_UNIQUE_ID_" + std::to_string(sCon);
        sConstraint.run({sCon, t.mUser, t.mId, 2, sIdx.mId, 0, 0, 0}, {sConName.c_str()});
        for (size_t i = 0; i < sIdx.mColumns.size(); i++) {
          sConstraintColumn.run({sCon, t.mColumns[sIdx.mColumns[i]], static_cast<sqlite3_int64>(i), t.mUser, t.mId});
        }
      }
      t.mIndexes.push_back(sIdx);
    }
    if (!t.mPrimaryKey.empty()) {
      if (t.mPrimaryIndex == 0) {
        // An INTEGER PRIMARY KEY is SQLite's rowid and has no index of its
        // own: the server would have one.
        Index sIdx;
        sIdx.mId = sNextIndex++;
        sIdx.mUnique = true;
        sIdx.mColumns = t.mPrimaryKey;
        const std::string sName = "__SYS_IDX_ID_" + std::to_string(sIdx.mId);
        // The made-up index of a rowid key is unique and sorts every column ascending.
        sIndex.run({sIdx.mId, t.mUser, t.mId}, {sName.c_str(), "T"});
        for (size_t i = 0; i < sIdx.mColumns.size(); i++) {
          sIndexColumn.run({sIdx.mId, t.mColumns[sIdx.mColumns[i]], static_cast<sqlite3_int64>(i), t.mUser, t.mId},
                           {"A"});
        }
        t.mPrimaryIndex = sIdx.mId;
        t.mIndexes.push_back(sIdx);
      }
      // The primary key constraint has type 3 and points at the pk index, whether SQLite built it
      // or it was made just above.
      const sqlite3_int64 sCon = sNextConstraint++;
      const std::string sConName = "__SYS_CON_PRIMARY_ID_" + std::to_string(sCon);
      sConstraint.run({sCon, t.mUser, t.mId, 3, t.mPrimaryIndex, 0, 0, 0}, {sConName.c_str()});
      for (size_t i = 0; i < t.mPrimaryKey.size(); i++) {
        sConstraintColumn.run({sCon, t.mColumns[t.mPrimaryKey[i]], static_cast<sqlite3_int64>(i), t.mUser, t.mId});
      }
    }
  }

  // Foreign keys, once every table's indexes are known.
  for (Table& t : sTables) {
    // A foreign key over several columns comes as several rows with the same id; grouping them
    // gives one constraint per id, its columns in seq order.
    std::map<sqlite3_int64, std::vector<std::vector<Cell>>> sKeys;  // by SQLite's key id, in column order
    for (const auto& f : rowsOf(aDb, "SELECT id, seq, \"table\", \"from\", \"to\", on_delete FROM "
                                     "pragma_foreign_key_list(?, 'main') ORDER BY id, seq",
                                t.mName)) {
      sKeys[f[0].mInt].push_back(f);
    }
    for (const auto& k : sKeys) {
      // The parent table is taken from the group's first row and looked up without regard to case.
      // If more than one table matches, the last one wins.
      const std::string sTarget = upperText(k.second[0][2].mText);
      const Table* sRef = nullptr;
      for (const Table& r : sTables) {
        if (upperText(r.mName) == sTarget) sRef = &r;
      }
      std::vector<std::string> sTo;
      for (const auto& f : k.second) {
        // A NULL parent column means the key names only the parent table. Then the list is emptied
        // so that the parent's primary key is used below.
        if (f[4].mNull) {
          sTo.clear();
          break;
        }
        sTo.push_back(upperText(f[4].mText));
      }
      sqlite3_int64 sRefIndex = 0;
      if (sRef != nullptr) {
        if (sTo.empty()) sTo = sRef->mPrimaryKey;
        for (const Index& i : sRef->mIndexes) {
          // The referenced index must be unique and cover exactly these columns in this order;
          // when none fits, REFERENCED_INDEX_ID stays 0.
          if (i.mUnique && i.mColumns == sTo) sRefIndex = i.mId;
        }
      }
      const std::string& sRule = k.second[0][5].mText;
      // CASCADE maps to 1 and SET NULL to 2; any other rule maps to 0.
      const sqlite3_int64 sDelete = sRule == "CASCADE" ? 1 : sRule == "SET NULL" ? 2 : 0;
      const sqlite3_int64 sCon = sNextConstraint++;
      const std::string sConName = "__SYS_CON_FOREIGN_ID_" + std::to_string(sCon);
      // Foreign keys have type 0 and no index of their own; the referenced table id is 0 when the
      // parent is not among the listed tables.
      sConstraint.run({sCon, t.mUser, t.mId, 0, 0, sRef != nullptr ? sRef->mId : 0, sRefIndex, sDelete},
                      {sConName.c_str()});
      for (size_t i = 0; i < k.second.size(); i++) {
        const std::string sFrom = upperText(k.second[i][3].mText);
        // Child column ids are looked up by upper-case name in this table's own map, in the key's
        // column order.
        sConstraintColumn.run({sCon, t.mColumns[sFrom], static_cast<sqlite3_int64>(i), t.mUser, t.mId});
      }
    }
  }
}

}  // namespace dbsrv
