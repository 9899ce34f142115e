// The catalog stage of the SQL stage: what the client's catalog functions
// (SQLTables, SQLColumns, SQLStatistics, SQLPrimaryKeys, SQLForeignKeys,
// SQLSpecialColumns, SQLGetTypeInfo, ...) read. They send SELECTs over the
// server's meta tables; here those tables are built over SQLite's own
// schema, in the shared SYSTEM_ database that every connection attaches:
//
//   SYS_USERS_, SYS_TABLES_      (DbsrvSql.cpp: tables only, type 'T')
//   SYS_COLUMNS_                 one row per column of every listed table
//   SYS_INDICES_                 SQLite's indexes, plus one for a primary key
//   SYS_INDEX_COLUMNS_           that is the rowid (INTEGER PRIMARY KEY)
//   SYS_CONSTRAINTS_             primary keys (type 3), UNIQUE (2), foreign
//   SYS_CONSTRAINT_COLUMNS_      keys (0, with the referenced index)
//   SYS_SYNONYMS_                empty: the stand-in has no synonyms
//   X$DATATYPE                   the types the stand-in's columns can have
//   X$TABLESPACES_HEADER         one tablespace, id 0
//
// Ids: a table's id is its SYS_TABLES_ id, a column's id the table id times
// 1024 plus its position; index and constraint ids are numbered afresh on
// every rebuild, which follows every DDL statement. Procedures, their
// parameters and privileges do not exist: queries over them fail with "no
// such table" (0x31031000, 42S02).
//
// The texts also use functions SQLite lacks: decode(expr, search, result,
// ..., [default]), case2(condition, result, ..., [default]), nvl2(x, a, b)
// and octet_length(x); every connection gets them.
#ifndef DBSRV_CATALOG_H
#define DBSRV_CATALOG_H

#include <cstdint>
#include <string>

struct sqlite3;

namespace dbsrv {

// Creates the catalog tables of this stage in SYSTEM_ and fills
// X$DATATYPE and X$TABLESPACES_HEADER. false when SQLite refuses.
bool catalogCreate(sqlite3* aDb);

// Rebuilds the column, index and constraint tables from main's schema after
// SYS_TABLES_ was brought in step.
void catalogRefresh(sqlite3* aDb);

// decode, case2, nvl2 and octet_length on a connection.
void catalogFunctions(sqlite3* aDb);

// The type of a result column that SQLite cannot type (an expression) in a
// query over the meta tables (aText mentions SYSTEM_ or X$DATATYPE), by the
// column's name: SMALLINT or INTEGER as the catalog result sets have them.
// false (nothing changed) for any other column or text.
bool catalogResultType(const std::string& aText, const std::string& aUpperName, int32_t* aTypeId,
                       uint32_t* aPrecision);

}  // namespace dbsrv

#endif  // DBSRV_CATALOG_H
