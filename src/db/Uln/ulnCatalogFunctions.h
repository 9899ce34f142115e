// Catalog functions and type information: SQLTables, SQLColumns,
// SQLStatistics, SQLPrimaryKeys, SQLForeignKeys, SQLProcedures,
// SQLProcedureColumns, SQLSpecialColumns, SQLTablePrivileges and
// SQLGetTypeInfo.
//
// Nothing of the catalog lives on the client. Each operation composes one
// SELECT over the server's meta tables (the SYSTEM_ schema, X$DATATYPE,
// X$TABLESPACES_HEADER, V$DATABASE) in a buffer on its own stack, then
// prepares and executes it on the application's statement in one exchange,
// exactly as SQLExecDirect would; the answer is an ordinary result set that
// the application fetches, describes and closes.
//
// Names. An application name is turned into SQL text by ulnMakeNameInSQL: a
// name enclosed in double or single quotes is taken as written between the
// quotes, any other name is upper-cased (the first byte of each character
// of the connection's client character set, ASCII a..z only, so bytes
// inside multi-byte characters never change). Every name ends up inside a
// '...' literal of the query; each single quote of it is doubled on the way
// in, so a quote in a name can neither break nor extend the statement. A
// query that then no longer fits its buffer is refused with HY001
// "Memory allocation error. <0Not enougth buffer's space for query.>."
//
// Result column names follow the connection's ODBC version: 3 gives the
// ODBC 3 names (TABLE_CAT, COLUMN_SIZE, ...), anything else the ODBC 2
// names (TABLE_QUALIFIER, PRECISION, ...).
//
// Failures are posted on the statement: HY090 "Invalid string or buffer
// length : <0%d>." (a length fails its check, a name cannot be converted),
// HY009 (a required name is absent), HY001 (the text does not fit), HY004
// (SQLGetTypeInfo with a type the server does not know); the prepare,
// execute and reply steps post their own.
//
// Threads: every operation runs under its statement's function context; the
// query buffers are on the caller's stack.
#ifndef ULN_CATALOG_FUNCTIONS_H
#define ULN_CATALOG_FUNCTIONS_H

#include "acpTypes.h"
#include "ulnSql.h"

struct ulnFnContext;
struct ulnStmt;
struct mtlModule;

// Query buffer sizes (terminator included).
constexpr acp_uint32_t ULN_CATALOG_QUERY_SIZE = 8192;
constexpr acp_uint32_t ULN_CATALOG_FK_QUERY_SIZE = 10240;      // SQLForeignKeys
constexpr acp_uint32_t ULN_CATALOG_TYPEINFO_QUERY_SIZE = 2048;  // SQLGetTypeInfo

// Longest names: ulnTables' schema and table names and its type list;
// SQLSpecialColumns' and SQLTablePrivileges' names (a longer explicit
// length is HY090, an SQL_NTS name is cut there); a name that
// ulnAppendFormatParameter inserts, after blanks are dropped.
constexpr acp_sint32_t ULN_CATALOG_NAME_MAX = 131;
constexpr acp_sint32_t ULN_CATALOG_TYPE_LIST_MAX = 257;
constexpr acp_sint32_t ULN_CATALOG_SHORT_NAME_MAX = 40;
constexpr acp_sint32_t ULN_CATALOG_FRAGMENT_NAME_MAX = 130;

// The fixed queries of ulnTables' special cases (catalog, schema or type
// list "%").
extern const acp_char_t* const gSelectAllCatalogsSQL;
extern const acp_char_t* const gSelectAllSchemasSQL;
extern const acp_char_t* const gSelectAllTableTypesSQL;

// ---------------------------------------------------------------------------
// Operations. The name arguments are a pointer (NULL: absent) and a 16-bit
// length (SQL_NTS: up to the NUL byte). Each returns the SQLRETURN its
// function context collected; a NULL statement is SQL_INVALID_HANDLE.

SQLRETURN ulnGetTypeInfo(ulnStmt* aStmt, acp_sint16_t aDataType);
SQLRETURN ulnTables(ulnStmt* aStmt, const acp_char_t* aCatalog, acp_sint16_t aCatalogLength,
                    const acp_char_t* aSchema, acp_sint16_t aSchemaLength, const acp_char_t* aTable,
                    acp_sint16_t aTableLength, const acp_char_t* aTypes, acp_sint16_t aTypesLength);
SQLRETURN ulnColumns(ulnStmt* aStmt, const acp_char_t* aCatalog, acp_sint16_t aCatalogLength,
                     const acp_char_t* aSchema, acp_sint16_t aSchemaLength, const acp_char_t* aTable,
                     acp_sint16_t aTableLength, const acp_char_t* aColumn, acp_sint16_t aColumnLength);
// aUnique: 0 (SQL_INDEX_UNIQUE) unique indexes only, anything else all.
SQLRETURN ulnStatistics(ulnStmt* aStmt, const acp_char_t* aCatalog, acp_sint16_t aCatalogLength,
                        const acp_char_t* aSchema, acp_sint16_t aSchemaLength, const acp_char_t* aTable,
                        acp_sint16_t aTableLength, acp_uint16_t aUnique, acp_uint16_t aReserved);
SQLRETURN ulnPrimaryKeys(ulnStmt* aStmt, const acp_char_t* aCatalog, acp_sint16_t aCatalogLength,
                         const acp_char_t* aSchema, acp_sint16_t aSchemaLength, const acp_char_t* aTable,
                         acp_sint16_t aTableLength);
SQLRETURN ulnForeignKeys(ulnStmt* aStmt, const acp_char_t* aPkCatalog, acp_sint16_t aPkCatalogLength,
                         const acp_char_t* aPkSchema, acp_sint16_t aPkSchemaLength, const acp_char_t* aPkTable,
                         acp_sint16_t aPkTableLength, const acp_char_t* aFkCatalog, acp_sint16_t aFkCatalogLength,
                         const acp_char_t* aFkSchema, acp_sint16_t aFkSchemaLength, const acp_char_t* aFkTable,
                         acp_sint16_t aFkTableLength);
SQLRETURN ulnProcedures(ulnStmt* aStmt, const acp_char_t* aCatalog, acp_sint16_t aCatalogLength,
                        const acp_char_t* aSchema, acp_sint16_t aSchemaLength, const acp_char_t* aProcedure,
                        acp_sint16_t aProcedureLength);
SQLRETURN ulnProcedureColumns(ulnStmt* aStmt, const acp_char_t* aCatalog, acp_sint16_t aCatalogLength,
                              const acp_char_t* aSchema, acp_sint16_t aSchemaLength, const acp_char_t* aProcedure,
                              acp_sint16_t aProcedureLength, const acp_char_t* aColumn,
                              acp_sint16_t aColumnLength);
// Only aIdentifierType 1 (SQL_BEST_ROWID) yields rows: the primary-key
// columns. A call without a table name is HY009.
SQLRETURN ulnSpecialColumns(ulnStmt* aStmt, acp_uint16_t aIdentifierType, const acp_char_t* aCatalog,
                            acp_sint16_t aCatalogLength, const acp_char_t* aSchema, acp_sint16_t aSchemaLength,
                            const acp_char_t* aTable, acp_sint16_t aTableLength, acp_uint16_t aScope,
                            acp_uint16_t aNullable);
// A '*' in the names searches as '%'.
SQLRETURN ulnTablePrivileges(ulnStmt* aStmt, const acp_char_t* aCatalog, acp_sint16_t aCatalogLength,
                             const acp_char_t* aSchema, acp_sint16_t aSchemaLength, const acp_char_t* aTable,
                             acp_sint16_t aTableLength);

// ---------------------------------------------------------------------------
// Query builders: the text each operation sends, written into aQuery
// (aSize bytes, NUL-terminated). 0, or -1 with the diagnostic posted on the
// context's statement; the context needs no ulnEnter. The operations pass
// the sizes above.

acp_sint32_t ulnCatalogQueryTypeInfo(ulnFnContext* aFnContext, acp_char_t* aQuery, acp_uint32_t aSize,
                                     acp_sint16_t aDataType, acp_sint32_t* aAskedType);
acp_sint32_t ulnCatalogQueryTables(ulnFnContext* aFnContext, acp_char_t* aQuery, acp_uint32_t aSize,
                                   const acp_char_t* aCatalog, acp_sint16_t aCatalogLength,
                                   const acp_char_t* aSchema, acp_sint16_t aSchemaLength, const acp_char_t* aTable,
                                   acp_sint16_t aTableLength, const acp_char_t* aTypes, acp_sint16_t aTypesLength);
acp_sint32_t ulnCatalogQueryColumns(ulnFnContext* aFnContext, acp_char_t* aQuery, acp_uint32_t aSize,
                                    const acp_char_t* aCatalog, acp_sint16_t aCatalogLength,
                                    const acp_char_t* aSchema, acp_sint16_t aSchemaLength,
                                    const acp_char_t* aTable, acp_sint16_t aTableLength,
                                    const acp_char_t* aColumn, acp_sint16_t aColumnLength);
acp_sint32_t ulnCatalogQueryStatistics(ulnFnContext* aFnContext, acp_char_t* aQuery, acp_uint32_t aSize,
                                       const acp_char_t* aSchema, acp_sint16_t aSchemaLength,
                                       const acp_char_t* aTable, acp_sint16_t aTableLength, acp_uint16_t aUnique);
acp_sint32_t ulnCatalogQueryPrimaryKeys(ulnFnContext* aFnContext, acp_char_t* aQuery, acp_uint32_t aSize,
                                        const acp_char_t* aSchema, acp_sint16_t aSchemaLength,
                                        const acp_char_t* aTable, acp_sint16_t aTableLength);
acp_sint32_t ulnCatalogQueryForeignKeys(ulnFnContext* aFnContext, acp_char_t* aQuery, acp_uint32_t aSize,
                                        const acp_char_t* aPkSchema, acp_sint16_t aPkSchemaLength,
                                        const acp_char_t* aPkTable, acp_sint16_t aPkTableLength,
                                        const acp_char_t* aFkSchema, acp_sint16_t aFkSchemaLength,
                                        const acp_char_t* aFkTable, acp_sint16_t aFkTableLength);
acp_sint32_t ulnCatalogQueryProcedures(ulnFnContext* aFnContext, acp_char_t* aQuery, acp_uint32_t aSize,
                                       const acp_char_t* aSchema, acp_sint16_t aSchemaLength,
                                       const acp_char_t* aProcedure, acp_sint16_t aProcedureLength);
acp_sint32_t ulnCatalogQueryProcedureColumns(ulnFnContext* aFnContext, acp_char_t* aQuery, acp_uint32_t aSize,
                                             const acp_char_t* aSchema, acp_sint16_t aSchemaLength,
                                             const acp_char_t* aProcedure, acp_sint16_t aProcedureLength,
                                             const acp_char_t* aColumn, acp_sint16_t aColumnLength);
acp_sint32_t ulnCatalogQuerySpecialColumns(ulnFnContext* aFnContext, acp_char_t* aQuery, acp_uint32_t aSize,
                                           acp_uint16_t aIdentifierType, const acp_char_t* aSchema,
                                           acp_sint16_t aSchemaLength, const acp_char_t* aTable,
                                           acp_sint16_t aTableLength);
acp_sint32_t ulnCatalogQueryTablePrivileges(ulnFnContext* aFnContext, acp_char_t* aQuery, acp_uint32_t aSize,
                                            const acp_char_t* aSchema, acp_sint16_t aSchemaLength,
                                            const acp_char_t* aTable, acp_sint16_t aTableLength);

// ---------------------------------------------------------------------------
// Name helpers.

// 0 when aLength is SQL_NTS, or non-negative and not above aMax (aMax 0: no
// bound); -1 otherwise.
acp_sint32_t ulnCheckStringLength(acp_sint32_t aLength, acp_sint32_t aMax);

// aName (aLength bytes, never SQL_NTS here) as SQL text into aOut, which
// must hold aLength + 1 bytes: a NULL name gives "", a name in matching
// double or single quotes (aLength >= 2) the text between them as it is,
// any other name its bytes up to the first NUL with the first byte of each
// character (steps of aModule) upper-cased when it is a..z. 0, or -1 for a
// negative length. Quotes inside the name are left as they are.
acp_sint32_t ulnMakeNameInSQL(const mtlModule* aModule, acp_char_t* aOut, const acp_char_t* aName,
                              acp_sint32_t aLength);

// Resolves aLength, then ulnMakeNameInSQL into aOut (aMax + 1 bytes). A
// NULL name takes aDefault (counted up to aMax) or gives "" when there is
// none; SQL_NTS counts up to the NUL, at most aMax; a data-at-execution
// length (below -100) stands for -100 - aLength. 0; -1 for SQL_NULL_DATA,
// any other negative length and a resolved length above aMax.
acp_sint32_t ulnMakeNullTermNameInSQL(const mtlModule* aModule, acp_char_t* aOut, acp_sint32_t aMax,
                                      const acp_char_t* aName, acp_sint32_t aLength, const acp_char_t* aDefault);

// Appends aFormat (one %s, which sits inside a '...' literal) with aName
// turned into SQL text (leading and trailing blanks dropped, at most 130
// bytes left, single quotes doubled) at aUsed of aBuffer (aSize bytes).
// Returns the new used length; aUsed unchanged when nothing is appended (a
// NULL, SQL_NULL_DATA, empty or all-blank name); a value above aSize - 1
// when the text did not fit (cut at the buffer's end, still terminated);
// -1 when there is no statement, no room, a bad length or a name too long.
acp_sint32_t ulnAppendFormatParameter(ulnFnContext* aFnContext, acp_char_t* aBuffer, acp_sint32_t aSize,
                                      acp_sint32_t aUsed, const acp_char_t* aFormat, const acp_char_t* aName,
                                      acp_sint32_t aNameLength);

// Prints aFormat (one %s inside a '...' literal) with aName (aNameLength
// bytes, at most ULN_CATALOG_NAME_MAX) at aUsed of aBuffer (aSize bytes),
// every single quote of the name doubled. Returns aUsed plus the length of
// the whole piece, which is above aSize - 1 when it was cut (the buffer is
// terminated either way); -1 for a longer name.
acp_sint32_t ulnCatalogPrintName(acp_char_t* aBuffer, acp_sint32_t aSize, acp_sint32_t aUsed,
                                 const acp_char_t* aFormat, const acp_char_t* aName, acp_sint32_t aNameLength);

#endif  // ULN_CATALOG_FUNCTIONS_H
