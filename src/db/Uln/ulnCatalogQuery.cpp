// The query texts of the catalog functions and the builders that fill them
// in (ulnCatalogFunctions.h). The texts are the server's meta-table queries
// as the server expects them, spacing included; the builders only choose
// among them, put the result column names of the connection's ODBC version
// into their placeholders and append the filters the application asked for.
#include "ulnCatalogFunctions.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "ulnDbc.h"
#include "ulnError.h"
#include "ulnFnContext.h"

// ---------------------------------------------------------------------------
// Fixed queries of ulnTables' special cases

const acp_char_t* const gSelectAllCatalogsSQL =
    "SELECT (SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS TABLE_CAT,NULL AS TABLE_SCHEM,NULL AS TABLE_NAME,"
    "NULL AS TABLE_TYPE,NULL AS REMARKS FROM DUAL";
// One row per user of SYS_USERS_, with the user name as TABLE_SCHEM and the other four columns
// NULL; ORDER BY 2 sorts the rows by that name.
const acp_char_t* const gSelectAllSchemasSQL =
    "SELECT NULL AS TABLE_CAT,USER_NAME AS TABLE_SCHEM,NULL AS TABLE_NAME,NULL AS TABLE_TYPE,NULL AS "
    "REMARKS FROM SYSTEM_.SYS_USERS_ ORDER BY 2";
// A constant table of seven type names built from UNION ALL over DUAL, one row each, sorted by the
// fourth column, TABLE_TYPE. It needs no access to any user table.
const acp_char_t* const gSelectAllTableTypesSQL =
    "SELECT NULL AS TABLE_CAT,NULL AS TABLE_SCHEM,NULL AS TABLE_NAME,VARCHAR'SYSTEM TABLE' AS TABLE_TYPE,"
    "NULL AS REMARKS FROM DUAL UNION ALL SELECT NULL AS TABLE_CAT,NULL AS TABLE_SCHEM,NULL AS TABLE_NAME,"
    "VARCHAR'SYSTEM VIEW' AS TABLE_TYPE,NULL AS REMARKS FROM DUAL UNION ALL SELECT NULL AS TABLE_CAT,"
    "NULL AS TABLE_SCHEM,NULL AS TABLE_NAME,VARCHAR'TABLE' AS TABLE_TYPE,NULL AS REMARKS FROM DUAL UNION "
    "ALL SELECT NULL AS TABLE_CAT,NULL AS TABLE_SCHEM,NULL AS TABLE_NAME,VARCHAR'VIEW' AS TABLE_TYPE,"
    "NULL AS REMARKS FROM DUAL UNION ALL SELECT NULL AS TABLE_CAT,NULL AS TABLE_SCHEM,NULL AS TABLE_NAME,"
    "VARCHAR'QUEUE' AS TABLE_TYPE,NULL AS REMARKS FROM DUAL UNION ALL SELECT NULL AS TABLE_CAT,NULL AS "
    "TABLE_SCHEM,NULL AS TABLE_NAME,VARCHAR'SYNONYM' AS TABLE_TYPE,NULL AS REMARKS FROM DUAL UNION ALL "
    "SELECT NULL AS TABLE_CAT,NULL AS TABLE_SCHEM,NULL AS TABLE_NAME,VARCHAR'MATERIALIZED VIEW' AS "
    "TABLE_TYPE,NULL AS REMARKS FROM DUAL ORDER BY 4";

namespace {

// ---------------------------------------------------------------------------
// Query texts

constexpr const acp_char_t* kTablesSystemTable =
    "select (SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS TABLE_CAT,a.USER_NAME as TABLE_SCHEM,"
    "b.TABLE_NAME as TABLE_NAME,VARCHAR'SYSTEM TABLE' as TABLE_TYPE,b.TABLE_NAME as REMARKS,b.MAXROW as "
    "MAXROW,c.NAME as TABLESPACE_NAME,c.TYPE as TABLESPACE_TYPE,b.PCTFREE as PCTFREE,b.PCTUSED as "
    "PCTUSED from SYSTEM_.SYS_USERS_ a,SYSTEM_.SYS_TABLES_ b,X$TABLESPACES_HEADER c where a.USER_ID = "
    "b.USER_ID and a.USER_NAME = 'SYSTEM_' and b.TBS_ID = c.ID and b.TABLE_TYPE = 'T' and b.HIDDEN ='N'";
// Every kind query gives the same ten columns, with the same names and in the same order, so
// ulnCatalogQueryTables can join any subset with union all. Each ends in a WHERE clause that is
// still open, so the " and ..." fragments of gTablesQuery can be appended after it.
constexpr const acp_char_t* kTablesSystemView =
    "select (SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS TABLE_CAT,a.USER_NAME as TABLE_SCHEM,"
    "b.TABLE_NAME as TABLE_NAME,VARCHAR'SYSTEM VIEW' as TABLE_TYPE,b.TABLE_NAME as REMARKS,b.MAXROW as "
    "MAXROW,c.NAME as TABLESPACE_NAME,c.TYPE as TABLESPACE_TYPE,b.PCTFREE as PCTFREE,b.PCTUSED as "
    "PCTUSED from SYSTEM_.SYS_USERS_ a,SYSTEM_.SYS_TABLES_ b,X$TABLESPACES_HEADER c where a.USER_ID = "
    "b.USER_ID and a.USER_NAME = 'SYSTEM_' and b.TBS_ID = c.ID and b.TABLE_TYPE = 'V' and b.HIDDEN = 'N'";
// User tables: rows owned by SYSTEM_ and rows with TEMPORARY other than 'N' are excluded here, so
// a global temporary table is listed only by kTablesGlobalTemporary.
constexpr const acp_char_t* kTablesTable =
    "select (SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS TABLE_CAT,a.USER_NAME as TABLE_SCHEM,"
    "b.TABLE_NAME as TABLE_NAME,VARCHAR'TABLE' as TABLE_TYPE,b.TABLE_NAME as REMARKS,b.MAXROW as MAXROW,"
    "c.NAME as TABLESPACE_NAME,c.TYPE as TABLESPACE_TYPE,b.PCTFREE as PCTFREE,b.PCTUSED as PCTUSED from "
    "SYSTEM_.SYS_USERS_ a,SYSTEM_.SYS_TABLES_ b,X$TABLESPACES_HEADER c where a.USER_ID = b.USER_ID and "
    "a.USER_NAME <> 'SYSTEM_' and b.TBS_ID = c.ID and b.TABLE_TYPE = 'T' and b.HIDDEN = 'N' and "
    "b.TEMPORARY = 'N'";
// Views of users other than SYSTEM_; the hidden views are filtered out, as they are for tables.
constexpr const acp_char_t* kTablesView =
    "select (SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS TABLE_CAT,a.USER_NAME as TABLE_SCHEM,"
    "b.TABLE_NAME as TABLE_NAME,VARCHAR'VIEW' as TABLE_TYPE,b.TABLE_NAME as REMARKS,b.MAXROW as MAXROW,"
    "c.NAME as TABLESPACE_NAME,c.TYPE as TABLESPACE_TYPE,b.PCTFREE as PCTFREE,b.PCTUSED as PCTUSED from "
    "SYSTEM_.SYS_USERS_ a,SYSTEM_.SYS_TABLES_ b,X$TABLESPACES_HEADER c where a.USER_ID = b.USER_ID and "
    "a.USER_NAME <> 'SYSTEM_' and b.TBS_ID = c.ID and b.TABLE_TYPE = 'V' and b.HIDDEN = 'N'";
// This is the only kind query with neither an owner filter nor a HIDDEN filter, so queues of every
// user, SYSTEM_ included, are listed.
constexpr const acp_char_t* kTablesQueue =
    "select (SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS TABLE_CAT,a.USER_NAME as TABLE_SCHEM,"
    "b.TABLE_NAME as TABLE_NAME,VARCHAR'QUEUE' as TABLE_TYPE,b.TABLE_NAME as REMARKS,b.MAXROW as MAXROW,"
    "c.NAME as TABLESPACE_NAME,c.TYPE as TABLESPACE_TYPE,b.PCTFREE as PCTFREE,b.PCTUSED as PCTUSED from "
    "SYSTEM_.SYS_USERS_ a,SYSTEM_.SYS_TABLES_ b,X$TABLESPACES_HEADER c where a.USER_ID = b.USER_ID and "
    "b.TBS_ID = c.ID and b.TABLE_TYPE = 'Q'";
// The left outer join keeps a synonym whose owner id matches no user, and for such a row
// TABLE_SCHEM is NULL. Constants fill the columns that only tables have, so the row shape still
// matches the other kinds.
constexpr const acp_char_t* kTablesSynonym =
    "select (SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS TABLE_CAT,a.USER_NAME as TABLE_SCHEM,"
    "b.SYNONYM_NAME as TABLE_NAME,VARCHAR'SYNONYM' as TABLE_TYPE,b.OBJECT_NAME as REMARKS,0 as MAXROW,"
    "NULL as TABLESPACE_NAME,NULL as TABLESPACE_TYPE,0 as PCTFREE,0 as PCTUSED from "
    "SYSTEM_.SYS_SYNONYMS_ b left outer join SYSTEM_.SYS_USERS_ a on a.USER_ID = b.SYNONYM_OWNER_ID "
    "where b.SYNONYM_NAME is not null";
// Materialized views are rows of type 'M' in SYS_TABLES_ and take the same owner and hidden
// filters as views.
constexpr const acp_char_t* kTablesMaterializedView =
    "select (SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS TABLE_CAT,a.USER_NAME as TABLE_SCHEM,"
    "b.TABLE_NAME as TABLE_NAME,VARCHAR'MATERIALIZED VIEW' as TABLE_TYPE,b.TABLE_NAME as REMARKS,"
    "b.MAXROW as MAXROW,c.NAME as TABLESPACE_NAME,c.TYPE as TABLESPACE_TYPE,b.PCTFREE as PCTFREE,"
    "b.PCTUSED as PCTUSED from SYSTEM_.SYS_USERS_ a,SYSTEM_.SYS_TABLES_ b,X$TABLESPACES_HEADER c where "
    "a.USER_ID = b.USER_ID and a.USER_NAME <> 'SYSTEM_' and b.TBS_ID = c.ID and b.TABLE_TYPE = 'M' and "
    "b.HIDDEN = 'N'";
// The same 'T' rows as kTablesTable, but with TEMPORARY 'D' or 'P' in place of 'N'; the two sets
// share no row.
constexpr const acp_char_t* kTablesGlobalTemporary =
    "select (SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS TABLE_CAT,a.USER_NAME as TABLE_SCHEM,"
    "b.TABLE_NAME as TABLE_NAME,VARCHAR'GLOBAL TEMPORARY' as TABLE_TYPE,b.TABLE_NAME as REMARKS,b.MAXROW "
    "as MAXROW,c.NAME as TABLESPACE_NAME,c.TYPE as TABLESPACE_TYPE,b.PCTFREE as PCTFREE,b.PCTUSED as "
    "PCTUSED from SYSTEM_.SYS_USERS_ a,SYSTEM_.SYS_TABLES_ b,X$TABLESPACES_HEADER c where a.USER_ID = "
    "b.USER_ID and a.USER_NAME <> 'SYSTEM_' and b.TBS_ID = c.ID and b.TABLE_TYPE = 'T' and b.HIDDEN = "
    "'N' and b.TEMPORARY IN ('D', 'P')";
// The type view's columns are renamed to the result names that SQLGetTypeInfo returns; the text
// ends at FROM X$DATATYPE, and then either kTypeInfoOrder or kTypeInfoWhere follows it.
constexpr const acp_char_t* kTypeInfoQuery =
    "SELECT   TYPE_NAME,  ODBC_DATA_TYPE AS DATA_TYPE,  COLUMN_SIZE,  LITERAL_PREFIX,  LITERAL_SUFFIX,  "
    "CREATE_PARAM AS CREATE_PARAMS,  NULLABLE,  CASE_SENSITIVE,  SEARCHABLE,  UNSIGNED_ATTRIBUTE,  "
    "FIXED_PREC_SCALE,  AUTO_UNIQUE_VALUE,  LOCAL_TYPE_NAME,  MINIMUM_SCALE,  MAXIMUM_SCALE,  "
    "ODBC_SQL_DATA_TYPE AS SQL_DATA_TYPE,  SQL_DATETIME_SUB,  NUM_PREC_RADIX,  INTERVAL_PRECISION FROM "
    "X$DATATYPE";
// Used only when every type is asked for (type 0), and then no WHERE clause is added.
constexpr const acp_char_t* kTypeInfoOrder =
    " ORDER BY ODBC_DATA_TYPE, TYPE_NAME";
// The %d receives the type after the long-data and date mapping of ulnCatalogQueryTypeInfo.
constexpr const acp_char_t* kTypeInfoWhere =
    " WHERE DATA_TYPE=%d";
// Positions of the ten-column shape: TABLE_TYPE first, then TABLE_CAT, TABLE_SCHEM and TABLE_NAME;
// it is appended once, after the last union all piece.
constexpr const acp_char_t* kTablesOrder =
    " order by 4,1,2,3";
// Six %s placeholders, in order catalog, owner, size, length, scale and radix, filled from
// ColumnNames. The text stops inside the WHERE of an open subquery that is left joined as f, so
// kColumnsKeyTable may narrow that subquery and kColumnsJoin closes it.
constexpr const acp_char_t* kColumnsMain =
    "SELECT (SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS %s,c.user_name as %s,b.table_name as TABLE_NAME,"
    "a.column_name as COLUMN_NAME,cast( nvl2(f.column_id,3010,t.ODBC_SQL_DATA_TYPE) as SMALLINT ) as "
    "DATA_TYPE,nvl2(f.column_id,'TIMESTAMP',decode(a.data_type, 60, VARCHAR'CHAR', 61, VARCHAR'VARCHAR', "
    "t.type_name)) as TYPE_NAME,cast( decode(a.precision,0,              decode(a.data_type,             "
    "        1, a.precision,                     12, a.precision,                     -8, a.precision,   "
    "                  -9, a.precision,                     60, a.precision,                     61, "
    "a.precision,                     t.column_size),              a.precision) as INTEGER ) as %s,cast( "
    "decode(a.data_type,              5, 2,              4, 4,              -5, 20*2,              7, 4, "
    "             8, 8,              2, a.precision+2,              6, a.precision+2,              -8, "
    "a.precision*3,              -9, a.precision*3,              30, t.column_size,              40, "
    "t.column_size,              20001, a.precision*2,              9, 16,              a.precision) as "
    "INTEGER ) as %s,cast( a.scale as SMALLINT ) as %s,cast( t.NUM_PREC_RADIX as SMALLINT ) as %s,cast( "
    "decode(a.IS_NULLABLE,'F',0,1) as SMALLINT ) as NULLABLE,VARCHAR'' as REMARKS,a.DEFAULT_VAL as "
    "COLUMN_DEF,t.SQL_DATA_TYPE as SQL_DATA_TYPE,t.SQL_DATETIME_SUB as SQL_DATETIME_SUB,cast( "
    "decode(a.data_type,              1, a.precision,              12, a.precision,              -8, "
    "a.precision*3,              -9, a.precision*3,              60, a.precision,              61, "
    "a.precision,              30, t.column_size,              40, t.column_size,              20001, "
    "a.precision*2,              20002, a.precision,              -7, a.precision,              -100, "
    "a.precision,              0) as INTEGER ) as CHAR_OCTET_LENGTH,a.column_order+1 as ORDINAL_POSITION,"
    "decode(a.IS_NULLABLE,'F','NO','YES') as IS_NULLABLE,a.store_type as STORE_TYPE, cast( "
    "decode(a.data_type, 60, 1, 61, 1, 0) as SMALLINT ) as ENCRYPT FROM system_.sys_tables_  b,"
    "system_.sys_users_ c,X$DATATYPE t,system_.sys_columns_ a left outer join (select d.table_id "
    "table_id,d.column_id column_id from system_.SYS_CONSTRAINT_COLUMNS_ d,system_.SYS_CONSTRAINTS_ e,"
    "system_.sys_tables_ f where d.constraint_id=e.constraint_id and e.constraint_type=5 and "
    "e.table_id=f.table_id ";
// This narrows the subquery to the table pattern; when no table name is given it is not appended,
// and the subquery then covers every table.
constexpr const acp_char_t* kColumnsKeyTable =
    "and f.table_name LIKE '%s'";
// Closes the subquery and starts the outer WHERE; the schema, table and column fragments that
// follow each begin with "and".
constexpr const acp_char_t* kColumnsJoin =
    ") f on f.column_id=a.column_id WHERE b.TABLE_TYPE in('T','V','Q','M','A','G','E','R') and "
    "a.table_id=b.table_id and a.data_type=t.data_type and a.IS_HIDDEN = 'F' ";
// When a schema pattern is given, this carries the owner join itself, which is why
// kColumnsNoSchema is used only when this fragment adds nothing.
constexpr const acp_char_t* kColumnsSchema =
    "and c.user_name LIKE '%s' and b.user_id=c.user_id ";
constexpr const acp_char_t* kColumnsNoSchema =
    "and b.user_id=c.user_id ";
constexpr const acp_char_t* kColumnsTable =
    "and b.table_name LIKE '%s' ";
constexpr const acp_char_t* kColumnsColumn =
    "and a.column_name LIKE '%s' ";
// This is always the last piece, so the rows come out grouped by owner and table, with the columns
// in the order they were defined.
constexpr const acp_char_t* kColumnsOrder =
    "order by c.user_name, b.table_name, a.column_order";
// The placeholders in order are catalog, owner, the position column, the %d length limit, the
// collation column and a %s for the optional unique filter. That last %s sits right after
// a.INDEX_ID = b.INDEX_ID, so an empty string leaves valid SQL.
constexpr const acp_char_t* kStatisticsMain =
    "select (SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS %s,e.user_name as %s,d.table_name as TABLE_NAME,"
    "cast( decode(b.IS_UNIQUE,'T',0,1) as SMALLINT) as NON_UNIQUE,VARCHAR'' as INDEX_QUALIFIER,"
    "b.INDEX_NAME as INDEX_NAME,3  as TYPE,cast( a.INDEX_COL_ORDER+1 as SMALLINT ) as %s,decode( "
    "c.IS_HIDDEN, 'T', case2( octet_length( c.DEFAULT_VAL ) > %d,                                     "
    "VARCHAR'...', c.DEFAULT_VAL ),        c.COLUMN_NAME ) as COLUMN_NAME,a.SORT_ORDER as %s,INTEGER'' "
    "as CARDINALITY,INTEGER'' as PAGES,VARCHAR'' as FILTER_CONDITION,b.index_type as INDEX_TYPE,"
    "b.index_id from system_.SYS_INDEX_COLUMNS_ a,system_.SYS_INDICES_ b,system_.SYS_COLUMNS_ c,"
    "system_.SYS_TABLES_ d,system_.SYS_USERS_ e where a.INDEX_ID = b.INDEX_ID %s and a.COLUMN_ID = "
    "c.COLUMN_ID and b.table_id = d.table_id and d.user_id = e.user_id ";
// It starts with "and" and no blank, because kStatisticsMain already has a blank before the %s.
constexpr const acp_char_t* kStatisticsUnique =
    "and b.IS_UNIQUE='T'";
constexpr const acp_char_t* kStatisticsSchema =
    "  and e.user_name LIKE '%s'";
// The ORDER BY is part of the table fragment, so it is sent only when ulnAppendFormatParameter
// actually appends the table name.
constexpr const acp_char_t* kStatisticsTable =
    " and d.table_name='%s' ORDER BY 4,6,8";
// It takes two placeholders, catalog and owner; the text ends with a space so that both following
// fragments can open with " and".
constexpr const acp_char_t* kPrimaryKeysMain =
    "SELECT (SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS %s,e.user_name   as %s,d.table_name  as "
    "TABLE_NAME,c.column_name as COLUMN_NAME,cast( a.CONSTRAINT_COL_ORDER+1 as SMALLINT ) as KEY_SEQ,"
    "b.CONSTRAINT_NAME as PK_NAME,b.index_id FROM system_.SYS_CONSTRAINT_COLUMNS_ a,"
    "system_.SYS_CONSTRAINTS_        b,system_.SYS_COLUMNS_            c,system_.SYS_TABLES_             "
    "d,system_.SYS_USERS_              e WHERE a.CONSTRAINT_ID   = b.CONSTRAINT_ID   and "
    "b.constraint_type = 3   and a.COLUMN_ID       = c.COLUMN_ID   and b.table_id        = d.table_id   "
    "and d.user_id         = e.user_id ";
// Exact match: unlike the other operations, the schema here is compared with '=', not LIKE.
constexpr const acp_char_t* kPrimaryKeysSchema =
    " and e.user_name='%s' ";
// The order by 2,3,5 sorts by owner, table and KEY_SEQ, and it is sent only together with the
// table name.
constexpr const acp_char_t* kPrimaryKeysTable =
    " and d.table_name='%s' order by 2,3,5";
// The placeholders in order are PK catalog, PK owner, FK catalog and FK owner. The text ends at
// the WHERE of subquery P, so the PK schema fragment may follow, and kForeignKeysPkJoin always
// ends the condition either way.
constexpr const acp_char_t* kForeignKeysMain =
    "SELECT (SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS %s,P.PKTABLE_SCHEM  as %s,P.PKTABLE_NAME as "
    "PKTABLE_NAME,P.PK_COLUMN_NAME as PKCOLUMN_NAME,(SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS %s,"
    "F.FKTABLE_SCHEM  as %s,F.FKTABLE_NAME   as FKTABLE_NAME,F.FK_COLUMN_NAME as FKCOLUMN_NAME,cast( "
    "F.KEY_SEQ as SMALLINT ) as KEY_SEQ,3 as UPDATE_RULE,cast( decode(F.DELETE_RULE, 1, 0, 2, 2, 0, 3) "
    "as SMALLINT) as DELETE_RULE,F.FK_NAME as FK_NAME,P.PK_NAME as PK_NAME,6 as DEFERRABILITY  FROM  "
    "(SELECT (SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS PKTABLE_CAT,pe.user_name as PKTABLE_SCHEM,"
    "pd.table_name as PKTABLE_NAME,pc.column_name as PK_COLUMN_NAME,pa.index_name as PK_NAME,"
    "pb.index_col_order+1 as KEY_SEQ,pd.table_id as CID,pa.INDEX_ID as idxid FROM system_.sys_indices_  "
    "pa,system_.sys_index_columns_  pb,system_.sys_columns_ pc,system_.sys_tables_ pd,system_.sys_users_ "
    "pe  WHERE ";
// It ends in "and " because kForeignKeysPkJoin is always appended right after it.
constexpr const acp_char_t* kForeignKeysPkSchema =
    "pe.user_name='%s' and ";
constexpr const acp_char_t* kForeignKeysPkJoin =
    "pe.user_id = pd.user_id ";
constexpr const acp_char_t* kForeignKeysPkTable =
    "and pd.table_name='%s' ";
// Closes subquery P and opens subquery F up to its WHERE. P lists the columns of unique indexes; F
// lists the foreign-key constraint columns with the id of the table and of the index they
// reference.
constexpr const acp_char_t* kForeignKeysMiddle =
    "and pe.user_id=pa.user_id and pa.table_id=pd.table_id and pa.is_unique='T' and "
    "pa.index_id=pb.index_id and pb.column_id=pc.column_id) AS P INNER JOIN (select (SELECT DB_NAME FROM "
    "V$DATABASE LIMIT 1) AS FKTABLE_CAT,fe.user_name as  FKTABLE_SCHEM,fd.table_name as  FKTABLE_NAME,"
    "fc.column_name as  FK_COLUMN_NAME,fa.constraint_name as  FK_NAME,fb.constraint_col_order+1  as  "
    "KEY_SEQ,fa.referenced_table_id as  CID,fa.REFERENCED_INDEX_ID as  idxid, fa.DELETE_RULE         as  "
    "DELETE_RULE  FROM system_.sys_constraints_ fa,system_.sys_constraint_columns_ fb,"
    "system_.sys_columns_ fc,system_.sys_tables_ fd,system_.sys_users_ fe  WHERE ";
// It mirrors kForeignKeysPkSchema for the F side and is likewise always followed by
// kForeignKeysFkJoin.
constexpr const acp_char_t* kForeignKeysFkSchema =
    "fe.user_name='%s' and ";
constexpr const acp_char_t* kForeignKeysFkJoin =
    "fe.user_id=fd.user_id ";
constexpr const acp_char_t* kForeignKeysFkTable =
    "and fd.table_name='%s' ";
// Pairs each key column with the unique-index column of the same table, the same index and the
// same position. For example, a two-column key gives two rows, KEY_SEQ 1 and 2.
constexpr const acp_char_t* kForeignKeysEnd =
    "and fe.user_id = fa.user_id  and fa.table_id = fd.table_id and fa.constraint_type=0 and "
    "fa.constraint_id=fb.constraint_id and fb.column_id=fc.column_id) AS F ON (P.CID=F.CID and "
    "P.IDXID=F.IDXID and P.KEY_SEQ=F.KEY_SEQ) ";
// Positions 1, 2, 3, 12 and 9 are PKTABLE_CAT, PKTABLE_SCHEM, PKTABLE_NAME, FK_NAME and KEY_SEQ of
// the fourteen result columns.
constexpr const acp_char_t* kForeignKeysOrderByPk =
    "ORDER BY 1,2,3,12,9";
// Positions 5, 6 and 7 are the FK side's catalog, schema and table name; 12 and 9 are as above.
constexpr const acp_char_t* kForeignKeysOrderByFk =
    "ORDER BY 5,6,7,12,9";
// It takes two placeholders, the procedure catalog and owner. The two count subqueries count
// parameters of INOUT_TYPE 0 or 2 as input and 1 or 2 as output, so a parameter of type 2 is
// counted in both.
constexpr const acp_char_t* kProceduresMain =
    "select (SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS %s,d.user_name as %s,a.proc_name as "
    "PROCEDURE_NAME,(select count(*)  from system_.sys_proc_paras_ p where ( p.INOUT_TYPE = 0 or "
    "p.INOUT_TYPE = 2) AND p.proc_oid = a.proc_oid ) as NUM_INPUT_PARAMS,(select count(*)  from "
    "system_.sys_proc_paras_ p where ( p.INOUT_TYPE = 1 or p.INOUT_TYPE = 2) AND p.proc_oid = a.proc_oid "
    ") as NUM_OUTPUT_PARAMS,0  as NUM_RESULT_SETS,VARCHAR'' as REMARKS,cast( decode(a.object_type,0,1,1,"
    "2,0) as SMALLINT ) as PROCEDURE_TYPE from system_.sys_procedures_ a,system_.sys_users_ d where "
    "a.user_id=d.user_id ";
constexpr const acp_char_t* kProceduresSchema =
    " AND d.user_name  LIKE '%s'";
constexpr const acp_char_t* kProceduresName =
    " AND  a.proc_name LIKE '%s'";
constexpr const acp_char_t* kProceduresOrder =
    " order by 2,3";
// Covers only rows with object_type 1, one row each with COLUMN_NAME RETURN_VALUE and
// ORDINAL_POSITION 0. It takes six placeholders in the same order as kColumnsMain and ends without
// a trailing blank.
constexpr const acp_char_t* kProcColumnsReturn =
    "SELECT (SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS %s,d.user_name as %s,b.proc_name as "
    "PROCEDURE_NAME,VARCHAR'RETURN_VALUE' as COLUMN_NAME,cast( 5 as SMALLINT ) as COLUMN_TYPE,cast( "
    "b.return_data_type as SMALLINT ) as  DATA_TYPE,t.type_name as  TYPE_NAME,cast( "
    "decode(b.return_precision,0,              decode(b.return_data_type,                     1 , 0,     "
    "                12, 0,                     -8, 0,                     -9, 0,                     60,"
    " 0,                     61, 0,                     t.COLUMN_SIZE),              b.return_precision) "
    "as INTEGER ) as %s,cast( decode(b.return_size,0,b.return_precision,b.return_size) as INTEGER ) as "
    "%s,cast( b.return_scale as SMALLINT ) as %s,cast( t.NUM_PREC_RADIX as SMALLINT ) as %s,2 as "
    "NULLABLE,VARCHAR'RETURN_VALUE' as REMARKS,VARCHAR'' as COLUMN_DEF,t.SQL_DATA_TYPE as SQL_DATA_TYPE,"
    "t.SQL_DATETIME_SUB as SQL_DATETIME_SUB,cast( decode(b.return_size,0,b.return_precision, "
    "b.return_size) as INTEGER ) as CHAR_OCTET_LENGTH,0 as ORDINAL_POSITION,VARCHAR'' as IS_NULLABLE "
    "FROM  X$DATATYPE t,system_.sys_procedures_ b,system_.sys_users_ d WHERE b.object_type = 1 AND "
    "b.user_id=d.user_id AND t.data_type=b.return_data_type";
constexpr const acp_char_t* kProcColumnsSchema =
    " AND d.user_name  LIKE '%s'";
constexpr const acp_char_t* kProcColumnsName =
    " AND  b.proc_name LIKE '%s'";
// The parameter rows have the same eighteen columns as the return rows, so the two halves can be
// combined with UNION.
constexpr const acp_char_t* kProcColumnsParams =
    "UNION SELECT (SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS %s,d.user_name as %s,b.proc_name as "
    "PROCEDURE_NAME,a.para_name as COLUMN_NAME,cast( decode(a.inout_type,0,1,2,2,1,4,0) as SMALLINT ) as "
    "COLUMN_TYPE,cast( a.data_type as SMALLINT ) as  DATA_TYPE,t.type_name as  TYPE_NAME,cast( "
    "decode(a.precision,0,              decode(a.data_type,                     1, a.precision,          "
    "           12, a.precision,                     -8, a.precision,                     -9, "
    "a.precision,                     60, a.precision,                     61, a.precision,              "
    "       t.COLUMN_SIZE),              a.precision) as INTEGER ) as %s,cast( decode(a.size,0,"
    "a.precision,a.size) as INTEGER ) as %s,cast( a.scale as SMALLINT ) as %s,cast( t.NUM_PREC_RADIX as "
    "SMALLINT ) as %s,2 as NULLABLE,VARCHAR'' as REMARKS,a.default_val as COLUMN_DEF,t.SQL_DATA_TYPE as "
    "SQL_DATA_TYPE,t.SQL_DATETIME_SUB as SQL_DATETIME_SUB,cast( decode(a.size,0,a.precision, a.size) as "
    "INTEGER ) as CHAR_OCTET_LENGTH,a.para_order as ORDINAL_POSITION,VARCHAR'' as IS_NULLABLE FROM  "
    "X$DATATYPE t,system_.sys_proc_paras_ a,system_.sys_procedures_ b,system_.sys_users_ d WHERE "
    "a.proc_oid=b.proc_oid AND b.user_id=d.user_id AND t.data_type=a.data_type";
constexpr const acp_char_t* kProcColumnsColumn =
    " AND a.para_name LIKE '%s'";
// Position 18 is ORDINAL_POSITION. Within one procedure the return row, with position 0, sorts
// ahead of its parameters.
constexpr const acp_char_t* kProcColumnsOrder =
    " ORDER BY 2,3,18";
// The three %s placeholders are size, length and scale, and the %d receives the identifier type,
// so any type but 1 makes "1 = %d" false and the query returns no rows.
constexpr const acp_char_t* kSpecialColumnsMain =
    "SELECT 2  as SCOPE,c.column_name as COLUMN_NAME,t.sql_data_type as DATA_TYPE,t.type_name as "
    "TYPE_NAME,cast( decode(c.precision, 0,              decode(c.data_type,                     1, "
    "c.precision,                     12, c.precision,                     -8, c.precision,              "
    "       -9, c.precision,                     60, c.precision,                     61, c.precision,   "
    "                  t.COLUMN_SIZE),              c.precision) as INTEGER ) as %s,c.precision as %s,"
    "cast( c.scale as SMALLINT) as %s,1 as PSEUDO_COLUMN from system_.SYS_CONSTRAINT_COLUMNS_ a,"
    "system_.SYS_CONSTRAINTS_ b,system_.SYS_COLUMNS_ c,system_.SYS_TABLES_ d,system_.SYS_USERS_ e,"
    "X$DATATYPE t WHERE  1 = %d and a.CONSTRAINT_ID=b.CONSTRAINT_ID and b.constraint_type=3 and "
    "a.COLUMN_ID=c.COLUMN_ID and b.table_id=d.table_id and d.user_id=e.user_id";
constexpr const acp_char_t* kSpecialColumnsSchema =
    " AND e.user_name  LIKE '%s'";
// Holds the join with X$DATATYPE and the ORDER BY, which is why the builder always appends it.
constexpr const acp_char_t* kSpecialColumnsTable =
    " AND d.table_name  LIKE '%s' and c.data_type=t.data_type ORDER BY 4";
// Two placeholders, catalog and owner. The text stops inside subquery U_T, which takes tables of
// type 'T' and 'M', so the schema and table filters fall on that subquery's aliases u and t.
constexpr const acp_char_t* kTablePrivilegesMain =
    "select (SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS %s,u_t.user_name %s,u_t.table_name TABLE_NAME,"
    "u.user_name GRANTOR,u2.user_name GRANTEE,priv.priv_name PRIVILEGE,decode(obj.with_grant_option,1,"
    "'YES',0,'NO') IS_GRANTABLE from (select t.table_id table_id, t.table_name table_name, u.user_name "
    "user_name  from system_.sys_users_ u, system_.sys_tables_ t where u.user_id = t.user_id and "
    "t.table_type in ( 'T', 'M' )";
constexpr const acp_char_t* kTablePrivilegesSchema =
    " and u.user_name LIKE '%s'";
constexpr const acp_char_t* kTablePrivilegesTable =
    " and t.table_name LIKE '%s'";
// Closes U_T and joins each grant with its grantor, grantee and privilege name; it is always the
// last piece.
constexpr const acp_char_t* kTablePrivilegesEnd =
    ") U_T,system_.sys_users_ u,system_.sys_users_ u2,system_.sys_privileges_ priv,"
    "system_.sys_grant_object_ obj where obj.obj_id = u_t.table_id and u.user_id = obj.grantor_id and "
    "u2.user_id = obj.grantee_id and priv.priv_id = obj.priv_id order by 2,3,6,5";

// ---------------------------------------------------------------------------
// Result column names by ODBC version

struct ColumnNames {
  // Each field is the result name put into one %s of the query texts; the builders pass them
  // positionally, so the argument order must follow the placeholder order of each text.
  const acp_char_t* mCatalog;
  const acp_char_t* mOwner;
  // The procedure pair is used only by the Procedures and ProcedureColumns texts.
  const acp_char_t* mProcCatalog;
  const acp_char_t* mProcOwner;
  // The PK and FK pairs are used only by kForeignKeysMain.
  const acp_char_t* mPkCatalog;
  const acp_char_t* mPkOwner;
  const acp_char_t* mFkCatalog;
  const acp_char_t* mFkOwner;
  // The size, length and scale fields are used by the Columns, ProcedureColumns and SpecialColumns
  // texts; mRadix is used only by the first two.
  const acp_char_t* mSize;
  const acp_char_t* mLength;
  const acp_char_t* mScale;
  const acp_char_t* mRadix;
  // These two fields are used only by kStatisticsMain.
  const acp_char_t* mSeqInIndex;
  const acp_char_t* mCollation;
};

// Aggregate initialization by position: the strings have to stay in the field order of
// ColumnNames.
constexpr ColumnNames kOdbc2Names = {"TABLE_QUALIFIER", "TABLE_OWNER", "PROCEDURE_QUALIFIER", "PROCEDURE_OWNER",
                                     "PKTABLE_QUALIFIER", "PKTABLE_OWNER", "FKTABLE_QUALIFIER", "FKTABLE_OWNER",
                                     "PRECISION", "LENGTH", "SCALE", "RADIX", "SEQ_IN_INDEX", "COLLATION"};
constexpr ColumnNames kOdbc3Names = {"TABLE_CAT", "TABLE_SCHEM", "PROCEDURE_CAT", "PROCEDURE_SCHEM",
                                     "PKTABLE_CAT", "PKTABLE_SCHEM", "FKTABLE_CAT", "FKTABLE_SCHEM",
                                     "COLUMN_SIZE", "BUFFER_LENGTH", "DECIMAL_DIGITS", "NUM_PREC_RADIX",
                                     "ORDINAL_POSITION", "ASC_OR_DESC"};

// Without a connection, or when its version is anything but SQL_OV_ODBC3, the result is the ODBC 2
// set.
const ColumnNames& sNamesOf(ulnFnContext* aFnContext) {
  const ulnDbc* sDbc = ulnFnContextGetDbc(aFnContext);
  return sDbc != nullptr && sDbc->mOdbcVersion == static_cast<acp_sint32_t>(SQL_OV_ODBC3) ? kOdbc3Names
                                                                                            : kOdbc2Names;
}

// The client character set module that ulnMakeNullTermNameInSQL steps by; it is nullptr when the
// context has no connection.
const mtlModule* sModuleOf(ulnFnContext* aFnContext) {
  const ulnDbc* sDbc = ulnFnContextGetDbc(aFnContext);
  return sDbc != nullptr ? sDbc->mClientCharsetLangModule : nullptr;
}

// ---------------------------------------------------------------------------
// The text being built. Every append checks the room; the first text that
// does not fit posts the overflow error and fails the build.

struct Query {
  // The context on whose statement every failure of this build is posted.
  ulnFnContext* mFnContext;
  acp_char_t* mText;
  // mSize is the whole buffer including the terminator; mUsed is the count of text bytes written
  // so far, and after each successful append mText[mUsed] is the NUL.
  acp_sint32_t mSize;
  acp_sint32_t mUsed;
};

// Posts HY001 with this message text and hands back ulnError's result, which the builders pass on
// as their failure.
acp_sint32_t sOverflow(ulnFnContext* aFnContext) {
  return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "Not enougth buffer's space for query.");
}

// HY090, whose message carries the length the application gave.
acp_sint32_t sInvalidLength(ulnFnContext* aFnContext, acp_sint32_t aLength) {
  return ulnError(aFnContext, ulnErrorCode_InvalidBufferLength, aLength);
}

// An application name into aOut (aMax + 1 bytes) as SQL text; HY090 with
// the name's length when it cannot be.
acp_sint32_t sConvertName(ulnFnContext* aFnContext, acp_char_t* aOut, acp_sint32_t aMax, const acp_char_t* aName,
                          acp_sint16_t aLength) {
  // No default is passed, so an absent name becomes "" and the builders then skip its fragment.
  if (ulnMakeNullTermNameInSQL(sModuleOf(aFnContext), aOut, aMax, aName, aLength, nullptr) != 0) {
    return sInvalidLength(aFnContext, aLength);
  }
  return 0;
}

// A printed piece ending at aEnd (snprintf's count from mUsed): taken, or
// the overflow error.
acp_sint32_t sTake(Query* aQuery, acp_sint64_t aEnd) {
  // The end may reach mSize - 1 at most, which leaves one byte for the NUL. For example, with size
  // 8192 an end of 8191 is taken and 8192 is not.
  if (aEnd > aQuery->mSize - 1) {
    // Makes sure the buffer is a terminated string whichever writer produced the piece.
    aQuery->mText[aQuery->mSize - 1] = '\0';
    return sOverflow(aQuery->mFnContext);
  }
  // This cast cannot narrow, because aEnd is at most mSize - 1 at this point.
  aQuery->mUsed = static_cast<acp_sint32_t>(aEnd);
  return 0;
}

__attribute__((format(printf, 2, 3))) acp_sint32_t sPrintf(Query* aQuery, const acp_char_t* aFormat, ...) {
  va_list sArgs;
  va_start(sArgs, aFormat);
  // vsnprintf writes at most the remaining bytes including the NUL and returns the full length of
  // the piece. For example, with size 8192, used 8100 and a 150-byte piece the count is 150, the
  // end 8250 is above 8191, and sTake refuses it.
  const int sCount = std::vsnprintf(aQuery->mText + aQuery->mUsed,
                                    static_cast<std::size_t>(aQuery->mSize - aQuery->mUsed), aFormat, sArgs);
  va_end(sArgs);
  // A negative count is an output error of vsnprintf; it is posted as the same overflow.
  if (sCount < 0) {
    return sOverflow(aQuery->mFnContext);
  }
  return sTake(aQuery, static_cast<acp_sint64_t>(aQuery->mUsed) + sCount);
}

// Passing the text as a %s argument means that a percent sign in a fixed query or a filter is
// copied as it is and never read as a conversion.
acp_sint32_t sAppend(Query* aQuery, const acp_char_t* aText) { return sPrintf(aQuery, "%s", aText); }

// A name already turned into SQL text, into a format's '%s' literal.
acp_sint32_t sAppendName(Query* aQuery, const acp_char_t* aFormat, const acp_char_t* aName) {
  // ulnCatalogPrintName doubles each single quote of the name; its -1, which it gives for a name
  // longer than ULN_CATALOG_NAME_MAX, is posted here as the overflow.
  const acp_sint32_t sEnd =
      ulnCatalogPrintName(aQuery->mText, aQuery->mSize, aQuery->mUsed, aFormat, aName,
                          static_cast<acp_sint32_t>(std::strlen(aName)));
  return sEnd < 0 ? sOverflow(aQuery->mFnContext) : sTake(aQuery, sEnd);
}

// An application name through ulnAppendFormatParameter.
acp_sint32_t sAppendParam(Query* aQuery, const acp_char_t* aFormat, const acp_char_t* aName,
                          acp_sint16_t aLength) {
  // An absent, SQL_NULL_DATA, empty or all-blank name returns mUsed unchanged, so sTake records no
  // change and the fragment is skipped without error.
  const acp_sint32_t sEnd =
      ulnAppendFormatParameter(aQuery->mFnContext, aQuery->mText, aQuery->mSize, aQuery->mUsed, aFormat, aName,
                               aLength);
  if (sEnd < 0) {
    // Every -1 of ulnAppendFormatParameter is posted as HY090 with the application's length, even
    // when the reason was a lack of room.
    return sInvalidLength(aQuery->mFnContext, aLength);
  }
  return sTake(aQuery, sEnd);
}

Query sStart(ulnFnContext* aFnContext, acp_char_t* aText, acp_uint32_t aSize) {
  // Terminated at once, so the buffer holds a valid empty string even when an early step fails.
  aText[0] = '\0';
  return Query{aFnContext, aText, static_cast<acp_sint32_t>(aSize), 0};
}

// ---------------------------------------------------------------------------
// Table kinds of ulnTables, in the order their queries are joined

struct TableKind {
  // One bit per kind, 1 through 128; sTypeMask ORs them, and the builder's loop tests them in the
  // order of the array.
  acp_uint32_t mBit;
  const acp_char_t* mWords[2];  // the bare word and the word in single quotes
  // Fragments with one %s, filled through ulnCatalogPrintName with the converted schema or table
  // name.
  const acp_char_t* mSchemaFragment;
  const acp_char_t* mTableFragment;
  const acp_char_t* mQuery;
};

// The aliases a (users) and b (tables) that seven of the eight kind queries share; the synonym
// kind has its own pair because its b is SYS_SYNONYMS_.
constexpr const acp_char_t* kUserFragment = " and a.USER_NAME like '%s'";
constexpr const acp_char_t* kTableFragment = " and b.TABLE_NAME like '%s'";

// The order here is the order of the union all pieces, whatever the order of the application's
// list. The synonym schema fragment also keeps synonyms without an owner, whose TABLE_SCHEM is
// NULL.
const TableKind gTablesQuery[] = {
    {1, {"SYSTEM TABLE", "'SYSTEM TABLE'"}, kUserFragment, kTableFragment, kTablesSystemTable},
    {2, {"SYSTEM VIEW", "'SYSTEM VIEW'"}, kUserFragment, kTableFragment, kTablesSystemView},
    {4, {"TABLE", "'TABLE'"}, kUserFragment, kTableFragment, kTablesTable},
    {8, {"VIEW", "'VIEW'"}, kUserFragment, kTableFragment, kTablesView},
    {16, {"QUEUE", "'QUEUE'"}, kUserFragment, kTableFragment, kTablesQueue},
    {32, {"SYNONYM", "'SYNONYM'"}, " and (a.USER_NAME like '%s' or b.SYNONYM_OWNER_ID IS NULL)",
     " and b.SYNONYM_NAME like '%s'", kTablesSynonym},
    {64, {"MATERIALIZED VIEW", "'MATERIALIZED VIEW'"}, kUserFragment, kTableFragment, kTablesMaterializedView},
    {128, {"GLOBAL TEMPORARY", "'GLOBAL TEMPORARY'"}, kUserFragment, kTableFragment, kTablesGlobalTemporary},
};
// All eight bits of gTablesQuery, used both for a "%" item and when the list selects nothing.
constexpr acp_uint32_t kAllKinds = 0xFF;

// The same six characters that isspace accepts in the C locale; only leading blanks of an item are
// skipped, and trailing ones never matter because the comparison stops at the word's length.
bool sIsTypeSpace(acp_char_t aChar) {
  return aChar == ' ' || aChar == '\t' || aChar == '\n' || aChar == '\v' || aChar == '\f' || aChar == '\r';
}

// The kinds a converted type list selects. Each comma-separated item is
// compared, on the length of the word only, with "%" and then with the
// spellings of every kind in order; the first match counts and an item that
// matches nothing is ignored. 0 when nothing matched.
acp_uint32_t sTypeMask(const acp_char_t* aList) {
  // Traced: "VIEW,'TABLE'" gives bit 8 for the first item and, through the quoted spelling, bit 4
  // for the second, so the mask is 12.
  acp_uint32_t sMask = 0;
  const acp_char_t* sItem = aList;
  while (sItem != nullptr) {
    while (sIsTypeSpace(*sItem)) {
      ++sItem;
    }
    // "%" anywhere in the list, for example "TABLE, %", selects all kinds, and later items cannot
    // reduce that.
    if (*sItem == '%') {
      sMask = kAllKinds;
    } else {
      bool sFound = false;
      for (const TableKind& sKind : gTablesQuery) {
        for (const acp_char_t* sWord : sKind.mWords) {
          // A prefix compare: "TABLES" matches "TABLE". "TABLE" does not match "SYSTEM TABLE",
          // because the compare starts at the item's first byte. A shorter item never matches,
          // since its NUL differs from the word's next byte.
          if (std::strncmp(sItem, sWord, std::strlen(sWord)) == 0) {
            sMask |= sKind.mBit;
            sFound = true;
            break;
          }
        }
        if (sFound) {
          break;
        }
      }
    }
    // The next item starts after the next comma; the scan ends when no comma is left, so an empty
    // list or "" yields 0.
    sItem = std::strchr(sItem, ',');
    if (sItem != nullptr) {
      ++sItem;
    }
  }
  return sMask;
}

// One fixed query, alone.
acp_sint32_t sFixed(ulnFnContext* aFnContext, acp_char_t* aQuery, acp_uint32_t aSize, const acp_char_t* aText) {
  // Used for the three special cases of ulnTables, so the same overflow handling applies to the
  // fixed texts as well.
  Query sQuery = sStart(aFnContext, aQuery, aSize);
  return sAppend(&sQuery, aText);
}

// Any type outside these ranges and values is refused with HY004 by ulnCatalogQueryTypeInfo before
// anything is written.
bool sAcceptedType(acp_sint32_t aType) {
  return aType == -100 || (aType >= -9 && aType <= 12) || aType == 30 || aType == 40 || (aType >= 91 && aType <= 93) ||
         (aType >= 101 && aType <= 113) || aType == 10003 || aType == 20001 || aType == 20002;
}

}  // namespace

// ---------------------------------------------------------------------------
// Builders

acp_sint32_t ulnCatalogQueryTypeInfo(ulnFnContext* aFnContext, acp_char_t* aQuery, acp_uint32_t aSize,
                                     acp_sint16_t aDataType, acp_sint32_t* aAskedType) {
  // The 16-bit argument is widened first, so the accepted ranges and the reported type work on the
  // signed value.
  acp_sint32_t sType = aDataType;
  *aAskedType = sType;
  // Set before the type check, so on HY004 the caller holds the type as it was asked and an empty
  // query.
  aQuery[0] = '\0';
  if (!sAcceptedType(sType)) {
    return ulnError(aFnContext, ulnErrorCode_InvalidSqlType, sType);
  }
  // The mapping depends on the connection; without a connection -4 and -1 are sent as they are.
  const ulnDbc* sDbc = ulnFnContextGetDbc(aFnContext);
  if (sDbc != nullptr && sDbc->mLongDataCompat != 0) {
    // Long-data compatibility: the long types are the server's LOB types.
    sType = sType == -4 ? 30 : sType == -1 ? 40 : sType;
  }
  Query sQuery = sStart(aFnContext, aQuery, aSize);
  if (sAppend(&sQuery, kTypeInfoQuery) != 0) {
    return -1;
  }
  // Type 0 sends no WHERE, so every row of the type view is listed in the kTypeInfoOrder order.
  if (sType == 0) {
    *aAskedType = 0;
    return sAppend(&sQuery, kTypeInfoOrder);
  }
  // The server keeps one date type.
  if (sType == 9 || sType == 10 || sType == 11 || sType == 91 || sType == 92 || sType == 93) {
    sType = 9;
  }
  *aAskedType = sType;
  // Traced: 93 becomes 9, *aAskedType is 9 and the text ends in " WHERE DATA_TYPE=9". With
  // long-data compatibility on, -4 gives " WHERE DATA_TYPE=30" and *aAskedType 30.
  return sPrintf(&sQuery, kTypeInfoWhere, sType);
}

acp_sint32_t ulnCatalogQueryTables(ulnFnContext* aFnContext, acp_char_t* aQuery, acp_uint32_t aSize,
                                   const acp_char_t* aCatalog, acp_sint16_t aCatalogLength,
                                   const acp_char_t* aSchema, acp_sint16_t aSchemaLength, const acp_char_t* aTable,
                                   acp_sint16_t aTableLength, const acp_char_t* aTypes, acp_sint16_t aTypesLength) {
  aQuery[0] = '\0';
  // All four lengths are checked before anything else, so a bad length is HY090 even when a
  // special case below would have applied.
  if (ulnCheckStringLength(aCatalogLength, ULN_CATALOG_NAME_MAX) != 0) {
    return sInvalidLength(aFnContext, aCatalogLength);
  }
  if (ulnCheckStringLength(aSchemaLength, ULN_CATALOG_NAME_MAX) != 0) {
    return sInvalidLength(aFnContext, aSchemaLength);
  }
  if (ulnCheckStringLength(aTableLength, ULN_CATALOG_NAME_MAX) != 0) {
    return sInvalidLength(aFnContext, aTableLength);
  }
  if (ulnCheckStringLength(aTypesLength, ULN_CATALOG_TYPE_LIST_MAX) != 0) {
    return sInvalidLength(aFnContext, aTypesLength);
  }
  // Only the first raw byte is looked at, before any conversion, so "%" or "%X" selects the fixed
  // query. A catalog name is used for nothing else.
  if (aCatalog != nullptr && aCatalog[0] == '%') {
    return sFixed(aFnContext, aQuery, aSize, gSelectAllCatalogsSQL);
  }
  if (aSchema != nullptr && aSchema[0] == '%') {
    return sFixed(aFnContext, aQuery, aSize, gSelectAllSchemasSQL);
  }
  // The order of the checks decides: with both a catalog and a type list of "%", the catalog query
  // wins.
  if (aTypes != nullptr && aTypes[0] == '%') {
    return sFixed(aFnContext, aQuery, aSize, gSelectAllTableTypesSQL);
  }

  acp_char_t sSchema[ULN_CATALOG_NAME_MAX + 1];
  acp_char_t sTable[ULN_CATALOG_NAME_MAX + 1];
  acp_char_t sTypes[ULN_CATALOG_TYPE_LIST_MAX + 1];
  // A NULL name becomes "", which leaves out its fragment; a conversion failure has already posted
  // HY090 with that name's length.
  if (sConvertName(aFnContext, sSchema, ULN_CATALOG_NAME_MAX, aSchema, aSchemaLength) != 0 ||
      sConvertName(aFnContext, sTable, ULN_CATALOG_NAME_MAX, aTable, aTableLength) != 0 ||
      sConvertName(aFnContext, sTypes, ULN_CATALOG_TYPE_LIST_MAX, aTypes, aTypesLength) != 0) {
    return -1;
  }
  acp_uint32_t sMask = sTypeMask(sTypes);
  // No list, or a list in which no item matched, lists every kind rather than nothing.
  if (sMask == 0) {
    sMask = kAllKinds;
  }

  Query sQuery = sStart(aFnContext, aQuery, aSize);
  for (const TableKind& sKind : gTablesQuery) {
    if ((sMask & sKind.mBit) == 0) {
      continue;
    }
    // mUsed above 0 means an earlier kind's text is already in the buffer, so the separator goes
    // only between pieces.
    if (sQuery.mUsed > 0 && sAppend(&sQuery, " union all ") != 0) {
      return -1;
    }
    // Each kind gets its own copy of the schema and table filters, because the aliases and the
    // name column differ between the kinds.
    if (sAppend(&sQuery, sKind.mQuery) != 0 ||
        (sSchema[0] != '\0' && sAppendName(&sQuery, sKind.mSchemaFragment, sSchema) != 0) ||
        (sTable[0] != '\0' && sAppendName(&sQuery, sKind.mTableFragment, sTable) != 0)) {
      return -1;
    }
  }
  // Its ORDER BY applies to the whole union all.
  return sAppend(&sQuery, kTablesOrder);
}

acp_sint32_t ulnCatalogQueryColumns(ulnFnContext* aFnContext, acp_char_t* aQuery, acp_uint32_t aSize,
                                    const acp_char_t* aCatalog, acp_sint16_t aCatalogLength,
                                    const acp_char_t* aSchema, acp_sint16_t aSchemaLength,
                                    const acp_char_t* aTable, acp_sint16_t aTableLength,
                                    const acp_char_t* aColumn, acp_sint16_t aColumnLength) {
  (void)aCatalog;
  aQuery[0] = '\0';
  // The catalog's length is checked too, although the catalog name itself is not used.
  for (const acp_sint16_t sLength : {aCatalogLength, aSchemaLength, aTableLength, aColumnLength}) {
    if (ulnCheckStringLength(sLength, ULN_CATALOG_NAME_MAX) != 0) {
      return sInvalidLength(aFnContext, sLength);
    }
  }
  // HY009 only when all three patterns are absent; an empty string still counts as given and then
  // adds no filter.
  if (aSchema == nullptr && aTable == nullptr && aColumn == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_InvalidNullPointer);
  }
  const ColumnNames& n = sNamesOf(aFnContext);
  Query sQuery = sStart(aFnContext, aQuery, aSize);
  // The table pattern is appended twice: here inside the joined subquery, and again in the outer
  // WHERE through kColumnsTable.
  if (sPrintf(&sQuery, kColumnsMain, n.mCatalog, n.mOwner, n.mSize, n.mLength, n.mScale, n.mRadix) != 0 ||
      sAppendParam(&sQuery, kColumnsKeyTable, aTable, aTableLength) != 0 || sAppend(&sQuery, kColumnsJoin) != 0) {
    return -1;
  }
  // The owner join stays when the schema pattern adds no condition.
  const acp_sint32_t sBeforeSchema = sQuery.mUsed;
  if (sAppendParam(&sQuery, kColumnsSchema, aSchema, aSchemaLength) != 0 ||
      (sQuery.mUsed == sBeforeSchema && sAppend(&sQuery, kColumnsNoSchema) != 0)) {
    return -1;
  }
  // Each empty or absent pattern drops just its own condition.
  if (sAppendParam(&sQuery, kColumnsTable, aTable, aTableLength) != 0 ||
      sAppendParam(&sQuery, kColumnsColumn, aColumn, aColumnLength) != 0) {
    return -1;
  }
  return sAppend(&sQuery, kColumnsOrder);
}

acp_sint32_t ulnCatalogQueryStatistics(ulnFnContext* aFnContext, acp_char_t* aQuery, acp_uint32_t aSize,
                                       const acp_char_t* aSchema, acp_sint16_t aSchemaLength,
                                       const acp_char_t* aTable, acp_sint16_t aTableLength, acp_uint16_t aUnique) {
  // The lengths are not checked here; ulnAppendFormatParameter refuses a bad one, and it is posted
  // as HY090.
  aQuery[0] = '\0';
  // HY009 when the table name is NULL; an empty table name passes but appends no table filter and
  // so no ORDER BY.
  if (aTable == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_InvalidNullPointer);
  }
  const ColumnNames& n = sNamesOf(aFnContext);
  Query sQuery = sStart(aFnContext, aQuery, aSize);
  // The longest index expression of a hidden column shown in full.
  constexpr int kShownExpression = 40;
  // aUnique 0 puts kStatisticsUnique into the last %s; any other value puts "" there and lists
  // every index.
  if (sPrintf(&sQuery, kStatisticsMain, n.mCatalog, n.mOwner, n.mSeqInIndex, kShownExpression, n.mCollation,
              aUnique == 0 ? kStatisticsUnique : "") != 0 ||
      sAppendParam(&sQuery, kStatisticsSchema, aSchema, aSchemaLength) != 0) {
    return -1;
  }
  return sAppendParam(&sQuery, kStatisticsTable, aTable, aTableLength);
}

acp_sint32_t ulnCatalogQueryPrimaryKeys(ulnFnContext* aFnContext, acp_char_t* aQuery, acp_uint32_t aSize,
                                        const acp_char_t* aSchema, acp_sint16_t aSchemaLength,
                                        const acp_char_t* aTable, acp_sint16_t aTableLength) {
  // A NULL table is HY009, while a NULL schema only drops its condition.
  aQuery[0] = '\0';
  if (aTable == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_InvalidNullPointer);
  }
  const ColumnNames& n = sNamesOf(aFnContext);
  Query sQuery = sStart(aFnContext, aQuery, aSize);
  if (sPrintf(&sQuery, kPrimaryKeysMain, n.mCatalog, n.mOwner) != 0 ||
      sAppendParam(&sQuery, kPrimaryKeysSchema, aSchema, aSchemaLength) != 0) {
    return -1;
  }
  return sAppendParam(&sQuery, kPrimaryKeysTable, aTable, aTableLength);
}

acp_sint32_t ulnCatalogQueryForeignKeys(ulnFnContext* aFnContext, acp_char_t* aQuery, acp_uint32_t aSize,
                                        const acp_char_t* aPkSchema, acp_sint16_t aPkSchemaLength,
                                        const acp_char_t* aPkTable, acp_sint16_t aPkTableLength,
                                        const acp_char_t* aFkSchema, acp_sint16_t aFkSchemaLength,
                                        const acp_char_t* aFkTable, acp_sint16_t aFkTableLength) {
  aQuery[0] = '\0';
  // HY009 only when both tables are absent; either one alone is enough.
  if (aPkTable == nullptr && aFkTable == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_InvalidNullPointer);
  }
  const ColumnNames& n = sNamesOf(aFnContext);
  Query sQuery = sStart(aFnContext, aQuery, aSize);
  // The four name fragments are independent: each absent or empty one is skipped, and the fixed
  // joins between them keep the WHERE clauses valid.
  if (sPrintf(&sQuery, kForeignKeysMain, n.mPkCatalog, n.mPkOwner, n.mFkCatalog, n.mFkOwner) != 0 ||
      sAppendParam(&sQuery, kForeignKeysPkSchema, aPkSchema, aPkSchemaLength) != 0 ||
      sAppend(&sQuery, kForeignKeysPkJoin) != 0 ||
      sAppendParam(&sQuery, kForeignKeysPkTable, aPkTable, aPkTableLength) != 0 ||
      sAppend(&sQuery, kForeignKeysMiddle) != 0 ||
      sAppendParam(&sQuery, kForeignKeysFkSchema, aFkSchema, aFkSchemaLength) != 0 ||
      sAppend(&sQuery, kForeignKeysFkJoin) != 0 ||
      sAppendParam(&sQuery, kForeignKeysFkTable, aFkTable, aFkTableLength) != 0 ||
      sAppend(&sQuery, kForeignKeysEnd) != 0) {
    return -1;
  }
  // With an FK table given, the rows are ordered by the primary-key side; with only a PK table, by
  // the foreign-key side.
  return sAppend(&sQuery, aFkTable != nullptr ? kForeignKeysOrderByPk : kForeignKeysOrderByFk);
}

acp_sint32_t ulnCatalogQueryProcedures(ulnFnContext* aFnContext, acp_char_t* aQuery, acp_uint32_t aSize,
                                       const acp_char_t* aSchema, acp_sint16_t aSchemaLength,
                                       const acp_char_t* aProcedure, acp_sint16_t aProcedureLength) {
  // No name is required; with both patterns absent every procedure of every user is listed.
  aQuery[0] = '\0';
  const ColumnNames& n = sNamesOf(aFnContext);
  Query sQuery = sStart(aFnContext, aQuery, aSize);
  if (sPrintf(&sQuery, kProceduresMain, n.mProcCatalog, n.mProcOwner) != 0 ||
      sAppendParam(&sQuery, kProceduresSchema, aSchema, aSchemaLength) != 0 ||
      sAppendParam(&sQuery, kProceduresName, aProcedure, aProcedureLength) != 0) {
    return -1;
  }
  return sAppend(&sQuery, kProceduresOrder);
}

acp_sint32_t ulnCatalogQueryProcedureColumns(ulnFnContext* aFnContext, acp_char_t* aQuery, acp_uint32_t aSize,
                                             const acp_char_t* aSchema, acp_sint16_t aSchemaLength,
                                             const acp_char_t* aProcedure, acp_sint16_t aProcedureLength,
                                             const acp_char_t* aColumn, acp_sint16_t aColumnLength) {
  aQuery[0] = '\0';
  const ColumnNames& n = sNamesOf(aFnContext);
  // The schema and procedure patterns are appended once in each half, so both halves filter the
  // same way.
  Query sQuery = sStart(aFnContext, aQuery, aSize);
  // The return values of functions first (not filtered by the column
  // pattern), then the parameters.
  if (sPrintf(&sQuery, kProcColumnsReturn, n.mProcCatalog, n.mProcOwner, n.mSize, n.mLength, n.mScale,
              n.mRadix) != 0 ||
      sAppendParam(&sQuery, kProcColumnsSchema, aSchema, aSchemaLength) != 0 ||
      sAppendParam(&sQuery, kProcColumnsName, aProcedure, aProcedureLength) != 0 ||
      sPrintf(&sQuery, kProcColumnsParams, n.mProcCatalog, n.mProcOwner, n.mSize, n.mLength, n.mScale,
              n.mRadix) != 0 ||
      sAppendParam(&sQuery, kProcColumnsSchema, aSchema, aSchemaLength) != 0 ||
      sAppendParam(&sQuery, kProcColumnsName, aProcedure, aProcedureLength) != 0 ||
      sAppendParam(&sQuery, kProcColumnsColumn, aColumn, aColumnLength) != 0) {
    return -1;
  }
  return sAppend(&sQuery, kProcColumnsOrder);
}

acp_sint32_t ulnCatalogQuerySpecialColumns(ulnFnContext* aFnContext, acp_char_t* aQuery, acp_uint32_t aSize,
                                           acp_uint16_t aIdentifierType, const acp_char_t* aSchema,
                                           acp_sint16_t aSchemaLength, const acp_char_t* aTable,
                                           acp_sint16_t aTableLength) {
  // The lengths are checked by the conversion: an explicit length above ULN_CATALOG_SHORT_NAME_MAX
  // is HY090, and an SQL_NTS name is cut to that length.
  aQuery[0] = '\0';
  // Without a table the query would lose its join with the type view and
  // list every key column of the database: refused instead.
  if (aTable == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_InvalidNullPointer);
  }
  acp_char_t sSchema[ULN_CATALOG_SHORT_NAME_MAX + 1];
  acp_char_t sTable[ULN_CATALOG_SHORT_NAME_MAX + 1];
  if (sConvertName(aFnContext, sSchema, ULN_CATALOG_SHORT_NAME_MAX, aSchema, aSchemaLength) != 0 ||
      sConvertName(aFnContext, sTable, ULN_CATALOG_SHORT_NAME_MAX, aTable, aTableLength) != 0) {
    return -1;
  }
  const ColumnNames& n = sNamesOf(aFnContext);
  Query sQuery = sStart(aFnContext, aQuery, aSize);
  // The identifier type is compared in the server's WHERE clause and not here, so a type other
  // than 1 still sends a query that yields an empty result set.
  if (sPrintf(&sQuery, kSpecialColumnsMain, n.mSize, n.mLength, n.mScale, static_cast<int>(aIdentifierType)) != 0 ||
      (sSchema[0] != '\0' && sAppendName(&sQuery, kSpecialColumnsSchema, sSchema) != 0)) {
    return -1;
  }
  // Always appended, even for a table name that converted to "", because it carries the type join
  // and the ORDER BY.
  return sAppendName(&sQuery, kSpecialColumnsTable, sTable);
}

acp_sint32_t ulnCatalogQueryTablePrivileges(ulnFnContext* aFnContext, acp_char_t* aQuery, acp_uint32_t aSize,
                                            const acp_char_t* aSchema, acp_sint16_t aSchemaLength,
                                            const acp_char_t* aTable, acp_sint16_t aTableLength) {
  aQuery[0] = '\0';
  if (aTable == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_InvalidNullPointer);
  }
  acp_char_t sSchema[ULN_CATALOG_SHORT_NAME_MAX + 1];
  acp_char_t sTable[ULN_CATALOG_SHORT_NAME_MAX + 1];
  // Converted first, so '*' is replaced in the SQL text after quotes are removed and letters
  // upper-cased. For example, "emp*" becomes "EMP%".
  if (sConvertName(aFnContext, sSchema, ULN_CATALOG_SHORT_NAME_MAX, aSchema, aSchemaLength) != 0 ||
      sConvertName(aFnContext, sTable, ULN_CATALOG_SHORT_NAME_MAX, aTable, aTableLength) != 0) {
    return -1;
  }
  // '*' is this call's wildcard.
  for (acp_char_t* sName : {sSchema, sTable}) {
    for (acp_char_t* p = sName; *p != '\0'; ++p) {
      if (*p == '*') {
        *p = '%';
      }
    }
  }
  const ColumnNames& n = sNamesOf(aFnContext);
  Query sQuery = sStart(aFnContext, aQuery, aSize);
  // The schema fragment is skipped when the name is empty; the table fragment is always sent, and
  // an empty table name then gives LIKE ''.
  if (sPrintf(&sQuery, kTablePrivilegesMain, n.mCatalog, n.mOwner) != 0 ||
      (sSchema[0] != '\0' && sAppendName(&sQuery, kTablePrivilegesSchema, sSchema) != 0) ||
      sAppendName(&sQuery, kTablePrivilegesTable, sTable) != 0) {
    return -1;
  }
  // The closing piece of the U_T subquery and of the join; without it the text would end inside an
  // unclosed subquery.
  return sAppend(&sQuery, kTablePrivilegesEnd);
}
