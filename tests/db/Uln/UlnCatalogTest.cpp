// Catalog functions: without a server, the name rules, the filter fragments
// and every query text, byte for byte against the server's meta-table
// queries over a table of arguments, and the argument errors; then the
// result sets end to end through the entry points against tools/dbsrv (a
// real process with its catalog stage on SQLite).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "UlnEntry.h"
#include "UlnServerUtil.h"
#include "UlnTestUtil.h"
#include "UlnEntryW.h"
#include "ulnConnect.h"
#include "mtcl.h"
#include "ulnCatalogFunctions.h"
#include "ulnDbc.h"
#include "ulnDiagnostic.h"

namespace {

using ulntest::diagOf;

// The server's query texts, as the server expects them.
const std::string tTablesSystemTable =
    "select (SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS TABLE_CAT,a.USER_NAME as TABLE_SCHEM,"
    "b.TABLE_NAME as TABLE_NAME,VARCHAR'SYSTEM TABLE' as TABLE_TYPE,b.TABLE_NAME as REMARKS,b.MAXROW as "
    "MAXROW,c.NAME as TABLESPACE_NAME,c.TYPE as TABLESPACE_TYPE,b.PCTFREE as PCTFREE,b.PCTUSED as "
    "PCTUSED from SYSTEM_.SYS_USERS_ a,SYSTEM_.SYS_TABLES_ b,X$TABLESPACES_HEADER c where a.USER_ID = "
    "b.USER_ID and a.USER_NAME = 'SYSTEM_' and b.TBS_ID = c.ID and b.TABLE_TYPE = 'T' and b.HIDDEN ='N'";
// Each text is one table kind's branch of the Tables query, compared byte for byte, so spacing
// matters. The system-table branch above has "b.HIDDEN ='N'", while this one has "b.HIDDEN = 'N'".
const std::string tTablesSystemView =
    "select (SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS TABLE_CAT,a.USER_NAME as TABLE_SCHEM,"
    "b.TABLE_NAME as TABLE_NAME,VARCHAR'SYSTEM VIEW' as TABLE_TYPE,b.TABLE_NAME as REMARKS,b.MAXROW as "
    "MAXROW,c.NAME as TABLESPACE_NAME,c.TYPE as TABLESPACE_TYPE,b.PCTFREE as PCTFREE,b.PCTUSED as "
    "PCTUSED from SYSTEM_.SYS_USERS_ a,SYSTEM_.SYS_TABLES_ b,X$TABLESPACES_HEADER c where a.USER_ID = "
    "b.USER_ID and a.USER_NAME = 'SYSTEM_' and b.TBS_ID = c.ID and b.TABLE_TYPE = 'V' and b.HIDDEN = 'N'";
// The user-table branch leaves out the SYSTEM_ owner and temporary tables (TEMPORARY = 'N'). The
// global-temporary branch below takes the 'D' and 'P' values of the same table type 'T'.
const std::string tTablesTable =
    "select (SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS TABLE_CAT,a.USER_NAME as TABLE_SCHEM,"
    "b.TABLE_NAME as TABLE_NAME,VARCHAR'TABLE' as TABLE_TYPE,b.TABLE_NAME as REMARKS,b.MAXROW as MAXROW,"
    "c.NAME as TABLESPACE_NAME,c.TYPE as TABLESPACE_TYPE,b.PCTFREE as PCTFREE,b.PCTUSED as PCTUSED from "
    "SYSTEM_.SYS_USERS_ a,SYSTEM_.SYS_TABLES_ b,X$TABLESPACES_HEADER c where a.USER_ID = b.USER_ID and "
    "a.USER_NAME <> 'SYSTEM_' and b.TBS_ID = c.ID and b.TABLE_TYPE = 'T' and b.HIDDEN = 'N' and "
    "b.TEMPORARY = 'N'";
const std::string tTablesView =
    "select (SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS TABLE_CAT,a.USER_NAME as TABLE_SCHEM,"
    "b.TABLE_NAME as TABLE_NAME,VARCHAR'VIEW' as TABLE_TYPE,b.TABLE_NAME as REMARKS,b.MAXROW as MAXROW,"
    "c.NAME as TABLESPACE_NAME,c.TYPE as TABLESPACE_TYPE,b.PCTFREE as PCTFREE,b.PCTUSED as PCTUSED from "
    "SYSTEM_.SYS_USERS_ a,SYSTEM_.SYS_TABLES_ b,X$TABLESPACES_HEADER c where a.USER_ID = b.USER_ID and "
    "a.USER_NAME <> 'SYSTEM_' and b.TBS_ID = c.ID and b.TABLE_TYPE = 'V' and b.HIDDEN = 'N'";
// The queue branch has no owner or hidden condition, so it has no SYSTEM_ exclusion.
const std::string tTablesQueue =
    "select (SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS TABLE_CAT,a.USER_NAME as TABLE_SCHEM,"
    "b.TABLE_NAME as TABLE_NAME,VARCHAR'QUEUE' as TABLE_TYPE,b.TABLE_NAME as REMARKS,b.MAXROW as MAXROW,"
    "c.NAME as TABLESPACE_NAME,c.TYPE as TABLESPACE_TYPE,b.PCTFREE as PCTFREE,b.PCTUSED as PCTUSED from "
    "SYSTEM_.SYS_USERS_ a,SYSTEM_.SYS_TABLES_ b,X$TABLESPACES_HEADER c where a.USER_ID = b.USER_ID and "
    "b.TBS_ID = c.ID and b.TABLE_TYPE = 'Q'";
// Synonyms join their owner with a left outer join, so a synonym with no owner row still appears,
// with a null schema. For that reason a schema filter on this branch also admits a null owner id.
const std::string tTablesSynonym =
    "select (SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS TABLE_CAT,a.USER_NAME as TABLE_SCHEM,"
    "b.SYNONYM_NAME as TABLE_NAME,VARCHAR'SYNONYM' as TABLE_TYPE,b.OBJECT_NAME as REMARKS,0 as MAXROW,"
    "NULL as TABLESPACE_NAME,NULL as TABLESPACE_TYPE,0 as PCTFREE,0 as PCTUSED from "
    "SYSTEM_.SYS_SYNONYMS_ b left outer join SYSTEM_.SYS_USERS_ a on a.USER_ID = b.SYNONYM_OWNER_ID "
    "where b.SYNONYM_NAME is not null";
const std::string tTablesMaterializedView =
    "select (SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS TABLE_CAT,a.USER_NAME as TABLE_SCHEM,"
    "b.TABLE_NAME as TABLE_NAME,VARCHAR'MATERIALIZED VIEW' as TABLE_TYPE,b.TABLE_NAME as REMARKS,"
    "b.MAXROW as MAXROW,c.NAME as TABLESPACE_NAME,c.TYPE as TABLESPACE_TYPE,b.PCTFREE as PCTFREE,"
    "b.PCTUSED as PCTUSED from SYSTEM_.SYS_USERS_ a,SYSTEM_.SYS_TABLES_ b,X$TABLESPACES_HEADER c where "
    "a.USER_ID = b.USER_ID and a.USER_NAME <> 'SYSTEM_' and b.TBS_ID = c.ID and b.TABLE_TYPE = 'M' and "
    "b.HIDDEN = 'N'";
const std::string tTablesGlobalTemporary =
    "select (SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS TABLE_CAT,a.USER_NAME as TABLE_SCHEM,"
    "b.TABLE_NAME as TABLE_NAME,VARCHAR'GLOBAL TEMPORARY' as TABLE_TYPE,b.TABLE_NAME as REMARKS,b.MAXROW "
    "as MAXROW,c.NAME as TABLESPACE_NAME,c.TYPE as TABLESPACE_TYPE,b.PCTFREE as PCTFREE,b.PCTUSED as "
    "PCTUSED from SYSTEM_.SYS_USERS_ a,SYSTEM_.SYS_TABLES_ b,X$TABLESPACES_HEADER c where a.USER_ID = "
    "b.USER_ID and a.USER_NAME <> 'SYSTEM_' and b.TBS_ID = c.ID and b.TABLE_TYPE = 'T' and b.HIDDEN = "
    "'N' and b.TEMPORARY IN ('D', 'P')";
// One row with the database name and four nulls, used for a catalog pattern of "%".
const std::string tSelectAllCatalogsSQL =
    "SELECT (SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS TABLE_CAT,NULL AS TABLE_SCHEM,NULL AS TABLE_NAME,"
    "NULL AS TABLE_TYPE,NULL AS REMARKS FROM DUAL";
const std::string tSelectAllSchemasSQL =
    "SELECT NULL AS TABLE_CAT,USER_NAME AS TABLE_SCHEM,NULL AS TABLE_NAME,NULL AS TABLE_TYPE,NULL AS "
    "REMARKS FROM SYSTEM_.SYS_USERS_ ORDER BY 2";
// Seven kinds in a fixed union, sorted by kind name; GLOBAL TEMPORARY is not among them.
const std::string tSelectAllTableTypesSQL =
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
// The type-info builder appends either an ORDER BY for all types or a WHERE for one.
const std::string tTypeInfoQuery =
    "SELECT   TYPE_NAME,  ODBC_DATA_TYPE AS DATA_TYPE,  COLUMN_SIZE,  LITERAL_PREFIX,  LITERAL_SUFFIX,  "
    "CREATE_PARAM AS CREATE_PARAMS,  NULLABLE,  CASE_SENSITIVE,  SEARCHABLE,  UNSIGNED_ATTRIBUTE,  "
    "FIXED_PREC_SCALE,  AUTO_UNIQUE_VALUE,  LOCAL_TYPE_NAME,  MINIMUM_SCALE,  MAXIMUM_SCALE,  "
    "ODBC_SQL_DATA_TYPE AS SQL_DATA_TYPE,  SQL_DATETIME_SUB,  NUM_PREC_RADIX,  INTERVAL_PRECISION FROM "
    "X$DATATYPE";
// Six %s placeholders, filled in order from kOdbc2Six or kOdbc3Six. The subquery selects columns
// of type-5 constraints, which are reported with data type 3010 and type name TIMESTAMP. The text
// stops inside that subquery's WHERE, so a table filter can be added before tColumnsJoin closes
// it.
const std::string tColumnsMain =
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
// Closes the subquery and joins it by column id. It then limits the rows to the listed table kinds
// and to columns that are not hidden.
const std::string tColumnsJoin =
    ") f on f.column_id=a.column_id WHERE b.TABLE_TYPE in('T','V','Q','M','A','G','E','R') and "
    "a.table_id=b.table_id and a.data_type=t.data_type and a.IS_HIDDEN = 'F' ";
// The placeholders are, in order: the catalog and schema names, the key-position name, the %d
// width, the sort-order name, and an extra index condition. For a hidden column the default text
// replaces the name, shown as "..." when longer than the width.
const std::string tStatisticsMain =
    "select (SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS %s,e.user_name as %s,d.table_name as TABLE_NAME,"
    "cast( decode(b.IS_UNIQUE,'T',0,1) as SMALLINT) as NON_UNIQUE,VARCHAR'' as INDEX_QUALIFIER,"
    "b.INDEX_NAME as INDEX_NAME,3  as TYPE,cast( a.INDEX_COL_ORDER+1 as SMALLINT ) as %s,decode( "
    "c.IS_HIDDEN, 'T', case2( octet_length( c.DEFAULT_VAL ) > %d,                                     "
    "VARCHAR'...', c.DEFAULT_VAL ),        c.COLUMN_NAME ) as COLUMN_NAME,a.SORT_ORDER as %s,INTEGER'' "
    "as CARDINALITY,INTEGER'' as PAGES,VARCHAR'' as FILTER_CONDITION,b.index_type as INDEX_TYPE,"
    "b.index_id from system_.SYS_INDEX_COLUMNS_ a,system_.SYS_INDICES_ b,system_.SYS_COLUMNS_ c,"
    "system_.SYS_TABLES_ d,system_.SYS_USERS_ e where a.INDEX_ID = b.INDEX_ID %s and a.COLUMN_ID = "
    "c.COLUMN_ID and b.table_id = d.table_id and d.user_id = e.user_id ";
// Primary keys are constraints of type 3; the two placeholders are the catalog and schema column
// names.
const std::string tPrimaryKeysMain =
    "SELECT (SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS %s,e.user_name   as %s,d.table_name  as "
    "TABLE_NAME,c.column_name as COLUMN_NAME,cast( a.CONSTRAINT_COL_ORDER+1 as SMALLINT ) as KEY_SEQ,"
    "b.CONSTRAINT_NAME as PK_NAME,b.index_id FROM system_.SYS_CONSTRAINT_COLUMNS_ a,"
    "system_.SYS_CONSTRAINTS_        b,system_.SYS_COLUMNS_            c,system_.SYS_TABLES_             "
    "d,system_.SYS_USERS_              e WHERE a.CONSTRAINT_ID   = b.CONSTRAINT_ID   and "
    "b.constraint_type = 3   and a.COLUMN_ID       = c.COLUMN_ID   and b.table_id        = d.table_id   "
    "and d.user_id         = e.user_id ";
// P lists the columns of unique indexes and F lists the columns of type-0 constraints. They are
// joined on referenced table, index and key position. This part stops after P's WHERE, so the
// primary-key filters come first there.
const std::string tForeignKeysMain =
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
// Ends P's conditions and opens F, stopping after F's WHERE for the foreign-key filters.
const std::string tForeignKeysMiddle =
    "and pe.user_id=pa.user_id and pa.table_id=pd.table_id and pa.is_unique='T' and "
    "pa.index_id=pb.index_id and pb.column_id=pc.column_id) AS P INNER JOIN (select (SELECT DB_NAME FROM "
    "V$DATABASE LIMIT 1) AS FKTABLE_CAT,fe.user_name as  FKTABLE_SCHEM,fd.table_name as  FKTABLE_NAME,"
    "fc.column_name as  FK_COLUMN_NAME,fa.constraint_name as  FK_NAME,fb.constraint_col_order+1  as  "
    "KEY_SEQ,fa.referenced_table_id as  CID,fa.REFERENCED_INDEX_ID as  idxid, fa.DELETE_RULE         as  "
    "DELETE_RULE  FROM system_.sys_constraints_ fa,system_.sys_constraint_columns_ fb,"
    "system_.sys_columns_ fc,system_.sys_tables_ fd,system_.sys_users_ fe  WHERE ";
const std::string tForeignKeysEnd =
    "and fe.user_id = fa.user_id  and fa.table_id = fd.table_id and fa.constraint_type=0 and "
    "fa.constraint_id=fb.constraint_id and fb.column_id=fc.column_id) AS F ON (P.CID=F.CID and "
    "P.IDXID=F.IDXID and P.KEY_SEQ=F.KEY_SEQ) ";
// Inputs count parameters of INOUT_TYPE 0 or 2 and outputs count 1 or 2, so an in-out parameter
// counts in both.
const std::string tProceduresMain =
    "select (SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS %s,d.user_name as %s,a.proc_name as "
    "PROCEDURE_NAME,(select count(*)  from system_.sys_proc_paras_ p where ( p.INOUT_TYPE = 0 or "
    "p.INOUT_TYPE = 2) AND p.proc_oid = a.proc_oid ) as NUM_INPUT_PARAMS,(select count(*)  from "
    "system_.sys_proc_paras_ p where ( p.INOUT_TYPE = 1 or p.INOUT_TYPE = 2) AND p.proc_oid = a.proc_oid "
    ") as NUM_OUTPUT_PARAMS,0  as NUM_RESULT_SETS,VARCHAR'' as REMARKS,cast( decode(a.object_type,0,1,1,"
    "2,0) as SMALLINT ) as PROCEDURE_TYPE from system_.sys_procedures_ a,system_.sys_users_ d where "
    "a.user_id=d.user_id ";
// A function's return value (object_type 1) is listed as a column of type 5. The parameter part
// below is appended after it, and each part has its own six placeholders.
const std::string tProcColumnsReturn =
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
const std::string tProcColumnsParams =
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
// The %d is the identifier type, tested as "1 = %d". Type 1 lists the primary-key columns, and any
// other type makes the condition false and the result empty.
const std::string tSpecialColumnsMain =
    "SELECT 2  as SCOPE,c.column_name as COLUMN_NAME,t.sql_data_type as DATA_TYPE,t.type_name as "
    "TYPE_NAME,cast( decode(c.precision, 0,              decode(c.data_type,                     1, "
    "c.precision,                     12, c.precision,                     -8, c.precision,              "
    "       -9, c.precision,                     60, c.precision,                     61, c.precision,   "
    "                  t.COLUMN_SIZE),              c.precision) as INTEGER ) as %s,c.precision as %s,"
    "cast( c.scale as SMALLINT) as %s,1 as PSEUDO_COLUMN from system_.SYS_CONSTRAINT_COLUMNS_ a,"
    "system_.SYS_CONSTRAINTS_ b,system_.SYS_COLUMNS_ c,system_.SYS_TABLES_ d,system_.SYS_USERS_ e,"
    "X$DATATYPE t WHERE  1 = %d and a.CONSTRAINT_ID=b.CONSTRAINT_ID and b.constraint_type=3 and "
    "a.COLUMN_ID=c.COLUMN_ID and b.table_id=d.table_id and d.user_id=e.user_id";
// The subquery limits privileges to table types 'T' and 'M'. The builder adds its owner and name
// filters inside it, and tTablePrivilegesEnd closes it.
const std::string tTablePrivilegesMain =
    "select (SELECT DB_NAME FROM V$DATABASE LIMIT 1) AS %s,u_t.user_name %s,u_t.table_name TABLE_NAME,"
    "u.user_name GRANTOR,u2.user_name GRANTEE,priv.priv_name PRIVILEGE,decode(obj.with_grant_option,1,"
    "'YES',0,'NO') IS_GRANTABLE from (select t.table_id table_id, t.table_name table_name, u.user_name "
    "user_name  from system_.sys_users_ u, system_.sys_tables_ t where u.user_id = t.user_id and "
    "t.table_type in ( 'T', 'M' )";
const std::string tTablePrivilegesEnd =
    ") U_T,system_.sys_users_ u,system_.sys_users_ u2,system_.sys_privileges_ priv,"
    "system_.sys_grant_object_ obj where obj.obj_id = u_t.table_id and u.user_id = obj.grantor_id and "
    "u2.user_id = obj.grantee_id and priv.priv_id = obj.priv_id order by 2,3,6,5";

// The template with its placeholders (%s, %d) taken in order from aArgs.
std::string fill(const std::string& aTemplate, const std::vector<std::string>& aArgs) {
  // Worked: fill("a %s b %d", {"x", "1"}) gives "a x b 1".
  std::string sOut;
  size_t sNext = 0;
  for (size_t i = 0; i < aTemplate.size(); ++i) {
    // Only '%' followed by 's' or 'd' is a placeholder; the i skip passes over the letter after
    // it.
    if (aTemplate[i] == '%' && i + 1 < aTemplate.size() && (aTemplate[i + 1] == 's' || aTemplate[i + 1] == 'd')) {
      // A missing argument shows as "<missing>" in the text, so the comparison that follows also
      // fails visibly.
      sOut += sNext < aArgs.size() ? aArgs[sNext] : "<missing>";
      ++sNext;
      ++i;
    } else {
      sOut += aTemplate[i];
    }
  }
  // Too many or too few arguments fail here, and the first 60 bytes identify the template.
  EXPECT_EQ(aArgs.size(), sNext) << aTemplate.substr(0, 60);
  return sOut;
}

// Names in placeholder order for ODBC 2: catalog, schema, size, buffer length, digits and radix.
const std::vector<std::string> kOdbc2Six = {"TABLE_QUALIFIER", "TABLE_OWNER", "PRECISION", "LENGTH", "SCALE", "RADIX"};
// The same six places with their ODBC 3 names.
const std::vector<std::string> kOdbc3Six = {"TABLE_CAT", "TABLE_SCHEM", "COLUMN_SIZE", "BUFFER_LENGTH",
                                            "DECIMAL_DIGITS", "NUM_PREC_RADIX"};
// Procedure columns name their catalog and schema after the procedure.
const std::vector<std::string> kProc3Six = {"PROCEDURE_CAT", "PROCEDURE_SCHEM", "COLUMN_SIZE", "BUFFER_LENGTH",
                                            "DECIMAL_DIGITS", "NUM_PREC_RADIX"};

// Builds query texts on the base fixture's connection, statement and function context, with no
// server involved.
class UlnCatalogQuery : public ulntest::StatementFamily {
 protected:
  // The connection's ODBC version picks which column-name set the builders put into the texts.
  void odbc(acp_sint32_t aVersion) { mDbc->mOdbcVersion = aVersion; }
  // The text of the last build, up to its first zero byte.
  std::string mText;
  // Runs a builder into a buffer of aSize bytes; its result, the text in mText.
  acp_sint32_t build(const std::function<acp_sint32_t(ulnFnContext*, acp_char_t*, acp_uint32_t)>& aBuild,
                     acp_uint32_t aSize = ULN_CATALOG_QUERY_SIZE) {
    // Diagnostics are cleared first, so expectError sees only what this build posted.
    ulnDiagRecRemoveAll(&mStmt->mObj);
    // The 'x' fill makes a text left without a terminator run to aSize, which then fails the check
    // below.
    std::vector<acp_char_t> sBuffer(aSize, 'x');
    const acp_sint32_t sResult = aBuild(&mFn, sBuffer.data(), aSize);
    mText.assign(sBuffer.data(), strnlen(sBuffer.data(), aSize));
    EXPECT_LT(mText.size(), aSize) << "the text is terminated inside its buffer";
    return sResult;
  }
  // Compares the SQLSTATE and the whole message of the statement's diagnostic as diagOf reads it.
  void expectError(const char* aState, const std::string& aMessage) {
    const ulntest::Diag sDiag = diagOf(SQL_HANDLE_STMT, mStmt);
    EXPECT_EQ(aState, sDiag.mState);
    EXPECT_EQ(aMessage, sDiag.mMessage);
  }
};

#define NTS SQL_NTS
// A typed null to pass as a name argument.
const acp_char_t* const kNone = nullptr;

// ---------------------------------------------------------------------------
// Names

TEST_F(UlnCatalogQuery, NamesAreUpperCasedUnlessQuoted) {
  // Each case gives the source, the length passed and the name as it should appear in SQL.
  struct Case {
    std::string mName;
    acp_sint32_t mLength;
    std::string mSql;
  } const kCases[] = {
      {"emp", 3, "EMP"},
      {"\"emp\"", 5, "emp"},
      {"'emp'", 5, "emp"},
      {"\"emp'", 5, "\"EMP'"},            // mismatched quotes are no quoting
      {"\"\"", 2, ""},                     // just the quotes
      {"\"", 1, "\""},                     // one quote alone
      {"e_m%p1", 6, "E_M%P1"},
      {"emp_history", 3, "EMP"},           // the length counts
      {std::string("em\0p", 4), 4, "EM"},  // a NUL ends the name early
      {"'O''Brien'", 10, "O''Brien"},      // inner quotes stay (doubled only when placed in a literal)
  };
  for (const Case& c : kCases) {
    acp_char_t sOut[64];
    // A return of 0 means success, and mtclAscii treats each byte as one character.
    ASSERT_EQ(0, ulnMakeNameInSQL(&mtclAscii, sOut, c.mName.data(), c.mLength)) << c.mName;
    EXPECT_EQ(c.mSql, sOut) << c.mName;
  }
  acp_char_t sOut[8];
  // A null source gives an empty name even with a length of 5.
  EXPECT_EQ(0, ulnMakeNameInSQL(&mtclAscii, sOut, nullptr, 5));
  EXPECT_STREQ("", sOut);
  // The negative length -2, which is not SQL_NTS, is refused with -1.
  EXPECT_EQ(-1, ulnMakeNameInSQL(&mtclAscii, sOut, "emp", -2));
}

TEST_F(UlnCatalogQuery, OnlyLeadBytesOfMultiByteCharactersAreRaised) {
  // MS949: 0x81 0x61 is one character whose trailing byte is 'a'; the 'b'
  // after it is a character of its own.
  const acp_char_t sName[] = {'\x81', 'a', 'b', '\0'};
  // Eight bytes hold the three name bytes and the terminator.
  acp_char_t sOut[8];
  ASSERT_EQ(0, ulnMakeNameInSQL(&mtclMS949, sOut, sName, 3));
  EXPECT_EQ(std::string("\x81" "aB"), sOut);
  ASSERT_EQ(0, ulnMakeNameInSQL(&mtclAscii, sOut, sName, 3));
  EXPECT_EQ(std::string("\x81" "AB"), sOut) << "one byte per character in ASCII";
}

TEST_F(UlnCatalogQuery, NameLengthsResolve) {
  struct Case {
    const acp_char_t* mName;
    acp_sint32_t mLength;
    const acp_char_t* mDefault;
    acp_sint32_t mResult;
    std::string mSql;
  } const kCases[] = {
      {"emp", NTS, nullptr, 0, "EMP"},
      {"abcdefgh", NTS, nullptr, 0, "ABCDE"},  // SQL_NTS counts up to the maximum (5)
      {"abcdefgh", 5, nullptr, 0, "ABCDE"},
      {"abcdefgh", 6, nullptr, -1, ""},       // an explicit length above the maximum
      {"abcdefgh", -103, nullptr, 0, "ABC"},  // data at execution: -100 - length
      {"abcdefgh", -106, nullptr, -1, ""},
      {"emp", SQL_NULL_DATA, nullptr, -1, ""},
      {"emp", -2, nullptr, -1, ""},
      {nullptr, 3, nullptr, 0, ""},
      {nullptr, 3, "dflt_long", 0, "DFLT_"},
  };
  for (const Case& c : kCases) {
    // Six bytes: the maximum of five name bytes plus the terminator.
    acp_char_t sOut[6];
    std::memset(sOut, 0, sizeof(sOut));
    // Worked: -106 means 6 bytes, more than the maximum of 5, so it fails. A null name with a
    // default takes "dflt_long", cut to five bytes and upper-cased to "DFLT_".
    EXPECT_EQ(c.mResult, ulnMakeNullTermNameInSQL(&mtclAscii, sOut, 5, c.mName, c.mLength, c.mDefault))
        << (c.mName ? c.mName : "null") << " " << c.mLength;
    if (c.mResult == 0) {
      EXPECT_EQ(c.mSql, sOut);
    }
  }
  // A length at the maximum passes. A maximum of 0 lets any length through, and SQL_NULL_DATA
  // fails.
  EXPECT_EQ(0, ulnCheckStringLength(SQL_NTS, 10));
  EXPECT_EQ(0, ulnCheckStringLength(10, 10));
  EXPECT_EQ(-1, ulnCheckStringLength(11, 10));
  EXPECT_EQ(0, ulnCheckStringLength(5000, 0));
  EXPECT_EQ(-1, ulnCheckStringLength(SQL_NULL_DATA, 10));
}

TEST_F(UlnCatalogQuery, FragmentsTrimQuoteAndBoundTheirNames) {
  // 131 bytes is one over the fragment limit of 130, and the padded name trims down to exactly
  // 130.
  const std::string k131(131, 'n');
  const std::string k130(130, 'n');
  const std::string sPadded = "  " + k130 + "   ";
  struct Case {
    const acp_char_t* mName;
    acp_sint32_t mLength;
    acp_sint32_t mResult;  // -2: the used length plus the fragment below
    std::string mAppended;
  } const kCases[] = {
      {" emp  ", NTS, -2, " and x LIKE 'EMP'"},
      {"      ", NTS, 10, ""},                       // all blanks: nothing
      {"", NTS, 10, ""},
      {nullptr, NTS, 10, ""},
      {"emp", SQL_NULL_DATA, 10, ""},
      {"emp", -4, -1, ""},
      {"employees", -103, -2, " and x LIKE 'EMP'"},  // data-at-execution length
      {"'it''s'", NTS, -2, " and x LIKE 'it''''s'"},
      {"\"O'Brien\"", NTS, -2, " and x LIKE 'O''Brien'"},
      {sPadded.c_str(), NTS, -2, " and x LIKE '" + std::string(130, 'N') + "'"},
      {k131.c_str(), NTS, -1, ""},                   // more than 130 bytes after trimming
  };
  // Each case starts from ten used bytes, and the fragment is written after them.
  for (const Case& c : kCases) {
    acp_char_t sBuffer[512] = "0123456789";
    // Worked: " emp  " is trimmed to "emp" and upper-cased, giving the 17-byte " and x LIKE
    // 'EMP'", so the result is 10 + 17 = 27. When nothing is appended, the result is the unchanged
    // 10.
    const acp_sint32_t sResult =
        ulnAppendFormatParameter(&mFn, sBuffer, sizeof(sBuffer), 10, " and x LIKE '%s'", c.mName, c.mLength);
    // In the quote cases, the single-quoted 'it''s' loses its outer quotes, and each inner quote
    // is doubled again in the literal, giving it''''s. The double-quoted O'Brien keeps its case
    // and becomes O''Brien.
    const acp_sint32_t sExpected =
        c.mResult == -2 ? static_cast<acp_sint32_t>(10 + c.mAppended.size()) : c.mResult;
    EXPECT_EQ(sExpected, sResult) << (c.mName ? c.mName : "null");
    EXPECT_EQ("0123456789" + c.mAppended, sBuffer) << (c.mName ? c.mName : "null");
  }
}

// 24 bytes with 10 used leave room for 13 more bytes and the terminator.
TEST_F(UlnCatalogQuery, FragmentsReportAnOverflowAndStayTerminated) {
  acp_char_t sBuffer[24];
  std::memset(sBuffer, 'x', sizeof(sBuffer));
  std::memcpy(sBuffer, "0123456789", 10);
  const acp_sint32_t sResult = ulnAppendFormatParameter(&mFn, sBuffer, sizeof(sBuffer), 10, " and x LIKE '%s'", "emp",
                                                         SQL_NTS);
  // The text is cut at " and x LIKE '" and terminated in the last byte. The result is larger than
  // the 23 usable bytes, which is how an overflow is reported.
  EXPECT_GT(sResult, static_cast<acp_sint32_t>(sizeof(sBuffer)) - 1);
  EXPECT_EQ(std::string("0123456789 and x LIKE '"), std::string(sBuffer));
  // With 24 of 24 bytes used there is no room even for a terminator, and the call returns -1.
  EXPECT_EQ(-1, ulnAppendFormatParameter(&mFn, sBuffer, sizeof(sBuffer), 24, "%s", "emp", SQL_NTS)) << "no room";
  // Without a statement in the context there is nothing to append for.
  ulnFnContext sDbcContext;
  // This context is built on the connection object, not on a statement.
  ulnInitializeFnContext(&sDbcContext, ULN_FID_NONE, &mDbc->mObj, ULN_OBJ_TYPE_DBC);
  EXPECT_EQ(-1, ulnAppendFormatParameter(&sDbcContext, sBuffer, sizeof(sBuffer), 0, "%s", "emp", SQL_NTS));
}

// ---------------------------------------------------------------------------
// Query texts

std::string userLike(const std::string& aName) { return fill(" and a.USER_NAME like '%s'", {aName}); }
// The filters the Tables builder appends for a schema and for a table name.
std::string tableLike(const std::string& aName) { return fill(" and b.TABLE_NAME like '%s'", {aName}); }

TEST_F(UlnCatalogQuery, TablesTextsByArguments) {
  // Every kind's branch joined with " union all " and ordered by kind, catalog, schema and name.
  const std::string sAllKinds = tTablesSystemTable + " union all " + tTablesSystemView + " union all " + tTablesTable +
                                " union all " + tTablesView + " union all " + tTablesQueue + " union all " +
                                tTablesSynonym + " union all " + tTablesMaterializedView + " union all " +
                                tTablesGlobalTemporary + " order by 4,1,2,3";
  // Every kind with a table filter: the synonym branch filters on SYNONYM_NAME and the others on
  // TABLE_NAME.
  std::string sEveryKindOfT;
  for (const std::string* k : {&tTablesSystemTable, &tTablesSystemView, &tTablesTable, &tTablesView, &tTablesQueue,
                               &tTablesSynonym, &tTablesMaterializedView, &tTablesGlobalTemporary}) {
    sEveryKindOfT += (sEveryKindOfT.empty() ? "" : " union all ") + *k +
                     (k == &tTablesSynonym ? std::string(" and b.SYNONYM_NAME like 'T'") : tableLike("T"));
  }
  sEveryKindOfT += " order by 4,1,2,3";
  struct Case {
    const char* mWhat;
    const acp_char_t* mCatalog;
    const acp_char_t* mSchema;
    const acp_char_t* mTable;
    const acp_char_t* mTypes;
    std::string mText;
  } const kCases[] = {
      {"catalog %", "%", "SYS", "T", "TABLE", tSelectAllCatalogsSQL},
      {"schema %", "", "%x", "T", "TABLE", tSelectAllSchemasSQL},
      {"types %", nullptr, nullptr, nullptr, "%", tSelectAllTableTypesSQL},
      {"no list: every kind", nullptr, nullptr, nullptr, nullptr, sAllKinds},
      {"unknown words only: every kind", nullptr, nullptr, nullptr, "PIZZA,SYSTEM", sAllKinds},
      {"% inside the list", nullptr, nullptr, "T", "VIEW,%", sEveryKindOfT},
      {"TABLE, VIEW", nullptr, "sys", "emp", "TABLE, VIEW",
       tTablesTable + userLike("SYS") + tableLike("EMP") + " union all " + tTablesView + userLike("SYS") +
           tableLike("EMP") + " order by 4,1,2,3"},
      {"'TABLE','VIEW' selects TABLE only", nullptr, nullptr, "\"emp\"", "'TABLE','VIEW'",
       tTablesTable + tableLike("emp") + " order by 4,1,2,3"},
      {"a quoted list keeps its case", nullptr, nullptr, nullptr, "'synonym, view'",
       sAllKinds},
      {"bare words upper-cased", nullptr, "'Mixed'", nullptr, "synonym,\tglobal temporary,\nview",
       tTablesView + userLike("Mixed") + " union all " + tTablesSynonym +
           " and (a.USER_NAME like 'Mixed' or b.SYNONYM_OWNER_ID IS NULL)" + " union all " +
           tTablesGlobalTemporary + userLike("Mixed") + " order by 4,1,2,3"},
      {"a quote in a name", nullptr, nullptr, "o'brien", "SYSTEM TABLE",
       tTablesSystemTable + tableLike("O''BRIEN") + " order by 4,1,2,3"},
  };
  // "%" alone as the catalog, schema or type list selects the list of catalogs, schemas or kinds,
  // even when other arguments are given. An empty catalog string counts as none.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mWhat);
    // Kind words are trimmed of blanks, tabs and newlines and then upper-cased. Words that name no
    // kind are dropped, and a list that names none selects every kind. Branches come out in the
    // fixed kind order (VIEW, SYNONYM, GLOBAL TEMPORARY), not in list order.
    ASSERT_EQ(0, build([&](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
      return ulnCatalogQueryTables(f, q, n, c.mCatalog, NTS, c.mSchema, NTS, c.mTable, NTS, c.mTypes, NTS);
    }));
    // Each case must produce the whole text byte for byte.
    EXPECT_EQ(c.mText, mText);
  }
}

TEST_F(UlnCatalogQuery, TablesRefusesBadLengthsAndOverlongTexts) {
  // SQL_NULL_DATA fails the length check of ulnTables (unlike a fragment).
  ASSERT_EQ(-1, build([&](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
    // SQL_NULL_DATA is -1, which is the length the message names.
    return ulnCatalogQueryTables(f, q, n, nullptr, NTS, "SYS", SQL_NULL_DATA, nullptr, NTS, nullptr, NTS);
  }));
  expectError("HY090", "Invalid string or buffer length : -1.");
  // A table length of 132 is one past the 131 that passes further down.
  ASSERT_EQ(-1, build([&](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
    return ulnCatalogQueryTables(f, q, n, nullptr, NTS, nullptr, NTS, "T", 132, nullptr, NTS);
  }));
  expectError("HY090", "Invalid string or buffer length : 132.");
  // A type list of 258 bytes is refused the same way, and the message names the length passed.
  ASSERT_EQ(-1, build([&](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
    return ulnCatalogQueryTables(f, q, n, nullptr, NTS, nullptr, NTS, nullptr, NTS, "TABLE", 258);
  }));
  expectError("HY090", "Invalid string or buffer length : 258.");

  // 131-byte names fill their buffers exactly (the stack buffers hold the
  // terminator too: checked by the sanitizer).
  const std::string sSchema(131, 's');
  const std::string sTable(131, 't');
  // 131 bytes pass for the schema through SQL_NTS and for the table through an explicit length.
  ASSERT_EQ(0, build([&](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
    return ulnCatalogQueryTables(f, q, n, nullptr, NTS, sSchema.c_str(), NTS, sTable.c_str(), 131, "TABLE", NTS);
  }));
  EXPECT_EQ(tTablesTable + userLike(std::string(131, 'S')) + tableLike(std::string(131, 'T')) + " order by 4,1,2,3",
            mText);

  // Names made of quotes double in the literals: every kind with two such
  // names no longer fits 8192 bytes.
  const std::string sQuotes(131, '\'');
  // Each of the 131 quotes becomes two in every literal, and the schema and table filters repeat
  // across all eight kind branches.
  ASSERT_EQ(-1, build([&](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
    return ulnCatalogQueryTables(f, q, n, nullptr, NTS, sQuotes.c_str(), NTS, sQuotes.c_str(), NTS, nullptr, NTS);
  }));
  expectError("HY001", "Memory allocation error. Not enougth buffer's space for query..");
}

TEST_F(UlnCatalogQuery, ColumnsTextsByOdbcVersion) {
  // Every Columns text ends with this ordering by owner, table and column position.
  const std::string sOrder = "order by c.user_name, b.table_name, a.column_order";
  struct Case {
    const char* mWhat;
    acp_sint32_t mOdbc;
    const acp_char_t* mSchema;
    const acp_char_t* mTable;
    const acp_char_t* mColumn;
    std::string mText;
  } const kCases[] = {
      {"ODBC 3, every filter", 3, "sys", "emp", "e%",
       fill(tColumnsMain, kOdbc3Six) + "and f.table_name LIKE 'EMP'" + tColumnsJoin +
           "and c.user_name LIKE 'SYS' and b.user_id=c.user_id " + "and b.table_name LIKE 'EMP' " +
           "and a.column_name LIKE 'E%' " + sOrder},
      {"ODBC 2, column only", 2, nullptr, nullptr, "id", fill(tColumnsMain, kOdbc2Six) + tColumnsJoin +
                                                          "and b.user_id=c.user_id " + "and a.column_name LIKE 'ID' " +
                                                          sOrder},
      {"a blank schema keeps the owner join", 3, "   ", "\"emp\"", nullptr,
       fill(tColumnsMain, kOdbc3Six) + "and f.table_name LIKE 'emp'" + tColumnsJoin + "and b.user_id=c.user_id " +
           "and b.table_name LIKE 'emp' " + sOrder},
  };
  // The table filter appears twice, inside the timestamp subquery and in the outer WHERE. The
  // owner join b.user_id=c.user_id is always present, and a blank schema adds no condition of its
  // own.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mWhat);
    odbc(c.mOdbc);
    ASSERT_EQ(0, build([&](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
      return ulnCatalogQueryColumns(f, q, n, nullptr, NTS, c.mSchema, NTS, c.mTable, NTS, c.mColumn, NTS);
    }));
    EXPECT_EQ(c.mText, mText);
  }
  // A catalog name with no schema, table or column is refused with HY009.
  ASSERT_EQ(-1, build([&](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
    return ulnCatalogQueryColumns(f, q, n, "cat", NTS, nullptr, NTS, nullptr, NTS, nullptr, NTS);
  }));
  expectError("HY009", "Invalid use of null pointer.");
  // 131 bytes pass the length check, but not the fragment's 130.
  const std::string s131(131, 'c');
  ASSERT_EQ(-1, build([&](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
    return ulnCatalogQueryColumns(f, q, n, nullptr, NTS, nullptr, NTS, s131.c_str(), 131, nullptr, NTS);
  }));
  expectError("HY090", "Invalid string or buffer length : 131.");
  // 132 fails the length check itself, so the message names 132 instead.
  ASSERT_EQ(-1, build([&](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
    return ulnCatalogQueryColumns(f, q, n, nullptr, NTS, nullptr, NTS, s131.c_str(), 132, nullptr, NTS);
  }));
  expectError("HY090", "Invalid string or buffer length : 132.");
}

TEST_F(UlnCatalogQuery, KeyIndexAndProcedureTexts) {
  // A builder call, the text it must produce and the buffer size it is given; foreign keys and
  // type info use their own sizes.
  struct Case {
    const char* mWhat;
    acp_sint32_t mOdbc;
    std::function<acp_sint32_t(ulnFnContext*, acp_char_t*, acp_uint32_t)> mBuild;
    std::string mText;
    acp_uint32_t mSize;
  } const kCases[] = {
      {"statistics, unique only, ODBC 3", 3,
       [](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
         // Unique 0 puts "and b.IS_UNIQUE='T'" into the index condition. The schema is matched
         // with LIKE and the table with '='.
         return ulnCatalogQueryStatistics(f, q, n, "sys", NTS, "emp", NTS, 0);
       },
       fill(tStatisticsMain, {"TABLE_CAT", "TABLE_SCHEM", "ORDINAL_POSITION", "40", "ASC_OR_DESC",
                              "and b.IS_UNIQUE='T'"}) +
           "  and e.user_name LIKE 'SYS'" + " and d.table_name='EMP' ORDER BY 4,6,8",
       ULN_CATALOG_QUERY_SIZE},
      {"statistics, all indexes, ODBC 2", 2,
       [](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
         // Unique 1 leaves the condition empty, so every index is listed. ODBC 2 changes the
         // column names, and with no schema there is no owner filter.
         return ulnCatalogQueryStatistics(f, q, n, nullptr, NTS, "emp", NTS, 1);
       },
       fill(tStatisticsMain, {"TABLE_QUALIFIER", "TABLE_OWNER", "SEQ_IN_INDEX", "40", "COLLATION", ""}) +
           " and d.table_name='EMP' ORDER BY 4,6,8",
       ULN_CATALOG_QUERY_SIZE},
      {"primary keys", 3,
       [](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
         // Primary keys match both the owner and the table with '='.
         return ulnCatalogQueryPrimaryKeys(f, q, n, "sys", NTS, "emp", NTS);
       },
       fill(tPrimaryKeysMain, {"TABLE_CAT", "TABLE_SCHEM"}) + " and e.user_name='SYS' " +
           " and d.table_name='EMP' order by 2,3,5",
       ULN_CATALOG_QUERY_SIZE},
      {"foreign keys, both tables", 3,
       [](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
         // The primary-key filters go inside P and the foreign-key filters inside F. The joins
         // pe.user_id = pd.user_id and fe.user_id=fd.user_id are always present, and with both
         // tables given the order is 1,2,3,12,9.
         return ulnCatalogQueryForeignKeys(f, q, n, "sys", NTS, "dept", NTS, "sys", NTS, "emp", NTS);
       },
       fill(tForeignKeysMain, {"PKTABLE_CAT", "PKTABLE_SCHEM", "FKTABLE_CAT", "FKTABLE_SCHEM"}) +
           "pe.user_name='SYS' and " + "pe.user_id = pd.user_id " + "and pd.table_name='DEPT' " +
           tForeignKeysMiddle + "fe.user_name='SYS' and " + "fe.user_id=fd.user_id " +
           "and fd.table_name='EMP' " + tForeignKeysEnd + "ORDER BY 1,2,3,12,9",
       ULN_CATALOG_FK_QUERY_SIZE},
      {"foreign keys, primary-key table only, ODBC 2", 2,
       [](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
         // With only the primary-key table given, F keeps just its join, and the order becomes
         // 5,6,7,12,9.
         return ulnCatalogQueryForeignKeys(f, q, n, nullptr, NTS, "dept", NTS, nullptr, NTS, nullptr, NTS);
       },
       fill(tForeignKeysMain, {"PKTABLE_QUALIFIER", "PKTABLE_OWNER", "FKTABLE_QUALIFIER", "FKTABLE_OWNER"}) +
           "pe.user_id = pd.user_id " + "and pd.table_name='DEPT' " + tForeignKeysMiddle +
           "fe.user_id=fd.user_id " + tForeignKeysEnd + "ORDER BY 5,6,7,12,9",
       ULN_CATALOG_FK_QUERY_SIZE},
      {"procedures", 3,
       [](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
         // The schema and procedure name are upper-cased and matched with LIKE.
         return ulnCatalogQueryProcedures(f, q, n, "sys", NTS, "p%", NTS);
       },
       fill(tProceduresMain, {"PROCEDURE_CAT", "PROCEDURE_SCHEM"}) + " AND d.user_name  LIKE 'SYS'" +
           " AND  a.proc_name LIKE 'P%'" + " order by 2,3",
       ULN_CATALOG_QUERY_SIZE},
      {"procedure columns", 3,
       [](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
         // The schema and name filters go on both parts. The parameter-name filter goes only on
         // the parameter part, whose rows carry a para_name.
         return ulnCatalogQueryProcedureColumns(f, q, n, "sys", NTS, "p%", NTS, "a%", NTS);
       },
       fill(tProcColumnsReturn, kProc3Six) + " AND d.user_name  LIKE 'SYS'" + " AND  b.proc_name LIKE 'P%'" +
           fill(tProcColumnsParams, kProc3Six) + " AND d.user_name  LIKE 'SYS'" + " AND  b.proc_name LIKE 'P%'" +
           " AND a.para_name LIKE 'A%'" + " ORDER BY 2,3,18",
       ULN_CATALOG_QUERY_SIZE},
      {"special columns", 3,
       [](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
         // Identifier type 1 fills the "1 = %d" test, and the data-type join comes after the table
         // filter.
         return ulnCatalogQuerySpecialColumns(f, q, n, 1, "sys", NTS, "emp", NTS);
       },
       fill(tSpecialColumnsMain, {"COLUMN_SIZE", "BUFFER_LENGTH", "DECIMAL_DIGITS", "1"}) +
           " AND e.user_name  LIKE 'SYS'" + " AND d.table_name  LIKE 'EMP' and c.data_type=t.data_type ORDER BY 4",
       ULN_CATALOG_QUERY_SIZE},
      {"special columns, other identifier, no schema, ODBC 2", 2,
       [](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
         // Type 2 with ODBC 2 names; the quote in o'k is doubled in the literal.
         return ulnCatalogQuerySpecialColumns(f, q, n, 2, nullptr, NTS, "o'k", NTS);
       },
       fill(tSpecialColumnsMain, {"PRECISION", "LENGTH", "SCALE", "2"}) +
           " AND d.table_name  LIKE 'O''K' and c.data_type=t.data_type ORDER BY 4",
       ULN_CATALOG_QUERY_SIZE},
      {"table privileges, * as %", 3,
       [](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
         // '*' in either name becomes '%'.
         return ulnCatalogQueryTablePrivileges(f, q, n, "s*", NTS, "emp*", NTS);
       },
       fill(tTablePrivilegesMain, {"TABLE_CAT", "TABLE_SCHEM"}) + " and u.user_name LIKE 'S%'" +
           " and t.table_name LIKE 'EMP%'" + tTablePrivilegesEnd,
       ULN_CATALOG_QUERY_SIZE},
      {"type info, all", 3,
       [](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
         // Starting at -1 shows that the builder wrote 0, which stands for all types.
         acp_sint32_t sAsked = -1;
         const acp_sint32_t sResult = ulnCatalogQueryTypeInfo(f, q, n, 0, &sAsked);
         EXPECT_EQ(0, sAsked);
         return sResult;
       },
       tTypeInfoQuery + " ORDER BY ODBC_DATA_TYPE, TYPE_NAME", ULN_CATALOG_TYPEINFO_QUERY_SIZE},
      {"type info, timestamp asks for the date type", 3,
       [](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
         acp_sint32_t sAsked = -1;
         // SQL_TYPE_TIMESTAMP (93) asks for type 9, and the number asked is both reported and put
         // in the WHERE.
         const acp_sint32_t sResult = ulnCatalogQueryTypeInfo(f, q, n, 93, &sAsked);
         EXPECT_EQ(9, sAsked);
         return sResult;
       },
       tTypeInfoQuery + " WHERE DATA_TYPE=9", ULN_CATALOG_TYPEINFO_QUERY_SIZE},
      {"type info, varchar", 3,
       [](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
         acp_sint32_t sAsked = 0;
         // 12 passes through unchanged.
         return ulnCatalogQueryTypeInfo(f, q, n, 12, &sAsked);
       },
       tTypeInfoQuery + " WHERE DATA_TYPE=12", ULN_CATALOG_TYPEINFO_QUERY_SIZE},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mWhat);
    odbc(c.mOdbc);
    ASSERT_EQ(0, build(c.mBuild, c.mSize));
    EXPECT_EQ(c.mText, mText);
  }
}

TEST_F(UlnCatalogQuery, LongDataCompatibilityAsksForLobTypes) {
  acp_sint32_t sAsked = 0;
  // With long-data compatibility on, -4 is asked as 30 and -1 as 40, the numbers the server lists
  // for BLOB and CLOB.
  mDbc->mLongDataCompat = 1;
  ASSERT_EQ(0, build([&](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
    return ulnCatalogQueryTypeInfo(f, q, n, -4, &sAsked);
  }, ULN_CATALOG_TYPEINFO_QUERY_SIZE));
  EXPECT_EQ(tTypeInfoQuery + " WHERE DATA_TYPE=30", mText);
  ASSERT_EQ(0, build([&](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
    return ulnCatalogQueryTypeInfo(f, q, n, -1, &sAsked);
  }, ULN_CATALOG_TYPEINFO_QUERY_SIZE));
  EXPECT_EQ(40, sAsked);
  // With it off, -1 goes into the query as it is.
  mDbc->mLongDataCompat = 0;
  ASSERT_EQ(0, build([&](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
    return ulnCatalogQueryTypeInfo(f, q, n, -1, &sAsked);
  }, ULN_CATALOG_TYPEINFO_QUERY_SIZE));
  EXPECT_EQ(tTypeInfoQuery + " WHERE DATA_TYPE=-1", mText);
}

TEST_F(UlnCatalogQuery, ArgumentErrors) {
  // Each case is one refused call with the SQLSTATE and message it must post. Unknown types give
  // HY004 and a missing table gives HY009. A 41-byte explicit name for special columns or table
  // privileges, or a fragment's bad length, gives HY090 naming the length.
  struct Case {
    const char* mWhat;
    std::function<acp_sint32_t(ulnFnContext*, acp_char_t*, acp_uint32_t)> mBuild;
    const char* mState;
    std::string mMessage;
  } const kCases[] = {
      {"type info 999",
       [](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
         acp_sint32_t sAsked = 0;
         return ulnCatalogQueryTypeInfo(f, q, n, 999, &sAsked);
       },
       "HY004", "Invalid SQL data type : 999."},
      {"type info 14",
       [](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
         acp_sint32_t sAsked = 0;
         return ulnCatalogQueryTypeInfo(f, q, n, 14, &sAsked);
       },
       "HY004", "Invalid SQL data type : 14."},
      {"statistics without a table",
       [](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
         return ulnCatalogQueryStatistics(f, q, n, "S", NTS, nullptr, NTS, 0);
       },
       "HY009", "Invalid use of null pointer."},
      {"primary keys without a table",
       [](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
         return ulnCatalogQueryPrimaryKeys(f, q, n, "S", NTS, nullptr, NTS);
       },
       "HY009", "Invalid use of null pointer."},
      {"foreign keys without tables",
       [](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
         return ulnCatalogQueryForeignKeys(f, q, n, "S", NTS, nullptr, NTS, "S", NTS, kNone, NTS);
       },
       "HY009", "Invalid use of null pointer."},
      {"special columns without a table",
       [](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
         return ulnCatalogQuerySpecialColumns(f, q, n, 1, "S", NTS, nullptr, NTS);
       },
       "HY009", "Invalid use of null pointer."},
      {"special columns, explicit length 41",
       [](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
         const std::string s(41, 'x');
         // An explicit 41 is refused, while SQL_NTS would cut the name at 40, as the end of this
         // test shows.
         return ulnCatalogQuerySpecialColumns(f, q, n, 1, nullptr, NTS, s.c_str(), 41);
       },
       "HY090", "Invalid string or buffer length : 41."},
      {"table privileges, explicit length 41",
       [](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
         const std::string s(41, 'x');
         return ulnCatalogQueryTablePrivileges(f, q, n, s.c_str(), 41, "T", NTS);
       },
       "HY090", "Invalid string or buffer length : 41."},
      {"table privileges without a table",
       [](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
         return ulnCatalogQueryTablePrivileges(f, q, n, "S", NTS, nullptr, NTS);
       },
       "HY009", "Invalid use of null pointer."},
      {"a fragment's bad length",
       [](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
         return ulnCatalogQueryPrimaryKeys(f, q, n, "S", -7, "T", NTS);
       },
       "HY090", "Invalid string or buffer length : -7."},
  };
  // Each refusal returns -1 before any text is relied on.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mWhat);
    ASSERT_EQ(-1, build(c.mBuild));
    expectError(c.mState, c.mMessage);
  }
  // An SQL_NTS name is cut at 40 bytes instead.
  const std::string s60(60, 'x');
  ASSERT_EQ(0, build([&](ulnFnContext* f, acp_char_t* q, acp_uint32_t n) {
    return ulnCatalogQueryTablePrivileges(f, q, n, nullptr, NTS, s60.c_str(), NTS);
  }));
  // Forty upper-cased X's followed by the ')' that closes the privilege subquery.
  EXPECT_NE(std::string::npos, mText.find(" and t.table_name LIKE '" + std::string(40, 'X') + "')"));
}

TEST_F(UlnCatalogQuery, TypeInfoAcceptsTheServerTypesOnly) {
  // These numbers are accepted, 0 among them, which stands for all types.
  for (const acp_sint16_t sType : {-100, -9, 0, 12, 30, 40, 91, 93, 101, 113, 10003, 20001, 20002}) {
    acp_char_t sQuery[ULN_CATALOG_TYPEINFO_QUERY_SIZE];
    acp_sint32_t sAsked = 0;
    EXPECT_EQ(0, ulnCatalogQueryTypeInfo(&mFn, sQuery, sizeof(sQuery), sType, &sAsked)) << sType;
  }
  // Neighbours of the accepted numbers are refused: 13 next to 12, 29 and 31 around 30, 39 and 41
  // around 40, and -101 and -99 around -100.
  for (const acp_sint16_t sType : {-101, -99, -10, 13, 29, 31, 39, 41, 90, 94, 100, 114, 10002, 20000, 20003}) {
    acp_char_t sQuery[ULN_CATALOG_TYPEINFO_QUERY_SIZE];
    acp_sint32_t sAsked = 0;
    EXPECT_EQ(-1, ulnCatalogQueryTypeInfo(&mFn, sQuery, sizeof(sQuery), sType, &sAsked)) << sType;
    // Every refusal posts HY004.
    EXPECT_EQ("HY004", diagOf(SQL_HANDLE_STMT, mStmt).mState);
  }
}

// The trace record of a refused SQLGetTypeInfo names the type and the
// (empty) query. The client reads the trace settings at its start: in a
// child.
TEST(UlnCatalogTrace, RefusedTypeInfoIsTraced) {
  // mkdtemp replaces the six X's with a unique suffix and creates the directory.
  char sTemplate[] = "/tmp/uln_catalog_trace_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(sTemplate));
  const std::string sDir = sTemplate;
  // Setting the trace variables in the child, before its first handle exists, puts them in effect
  // when the client reads them. The parent sees only the child's result.
  const int sResult = ulntest::inChild([&]() {
    setenv("VUVUZURE_CLI_TRCLOG_FILE", (sDir + "/cli").c_str(), 1);
    setenv("VUVUZURE_CLI_TRCLOG_LEVEL", "Low", 1);
    ulnEnv* sEnv = nullptr;
    ulnDbc* sDbc = nullptr;
    ulnStmt* sStmt = nullptr;
    ULN_CHILD_CHECK(ulnAllocHandle(SQL_HANDLE_ENV, nullptr, reinterpret_cast<void**>(&sEnv)) == SQL_SUCCESS);
    ULN_CHILD_CHECK(ulnAllocHandle(SQL_HANDLE_DBC, sEnv, reinterpret_cast<void**>(&sDbc)) == SQL_SUCCESS);
    // The connection is put straight into state C4, connected in ODBC's state table, so a
    // statement can be allocated without a server.
    ulntest::setState(sDbc, ULN_S_C4);
    ULN_CHILD_CHECK(ulnAllocHandle(SQL_HANDLE_STMT, sDbc, reinterpret_cast<void**>(&sStmt)) == SQL_SUCCESS);
    // Type 999 is refused on the client, with no server connected.
    ULN_CHILD_CHECK(ulnGetTypeInfo(sStmt, 999) == SQL_ERROR);
    std::string sText;
    // Every file in the directory is read, since the trace file's name is not fixed here.
    for (const auto& sEntry : std::filesystem::directory_iterator(sDir)) {
      std::ifstream sIn(sEntry.path());
      sText += std::string(std::istreambuf_iterator<char>(sIn), std::istreambuf_iterator<char>());
    }
    // The record names the function, the type in brackets and "fail", followed by an empty query
    // in brackets.
    ULN_CHILD_CHECK(sText.find("ulnGetTypeInfo    | [999] fail\n []") != std::string::npos);
    return 0;
  });
  // The directory is removed after the child has ended, whatever its result.
  std::filesystem::remove_all(sDir);
  EXPECT_EQ(0, sResult);
}

// ---------------------------------------------------------------------------
// End to end through dbsrv

const char* const kSchema =
    "CREATE TABLE DEPT (DEPTNO INTEGER PRIMARY KEY, DNAME VARCHAR(20) NOT NULL);\n"
    "CREATE TABLE EMP (EMPNO NUMERIC(10) NOT NULL, ENAME VARCHAR(30), DEPTNO INTEGER, HIRED DATE, "
    "CONSTRAINT EMP_PK PRIMARY KEY (EMPNO), FOREIGN KEY (DEPTNO) REFERENCES DEPT (DEPTNO) ON DELETE CASCADE);\n"
    "CREATE UNIQUE INDEX EMP_NAME_UK ON EMP (ENAME) INDEXTYPE IS BTREE;\n"
    "CREATE INDEX EMP_DEPT_IX ON EMP (DEPTNO DESC) INDEXTYPE IS BTREE;\n"
    "CREATE TABLE \"O'BRIEN\" (X INTEGER);\n";

using Rows = std::vector<std::vector<std::string>>;

// SetUp writes kSchema to a temporary init file, starts dbsrv on a SQLite database named after it,
// and connects as SYS. TearDown disconnects, stops the server, checks its error output and removes
// the files.
class UlnCatalogServer : public ulntest::Family {
 protected:
  void SetUp() override {
    Family::SetUp();
    char sPath[64];
    // The 64-byte buffer holds the prefix with the pid and the six X's that mkstemp replaces.
    snprintf(sPath, sizeof(sPath), "/tmp/uln_catalog_%d_XXXXXX", getpid());
    const int fd = mkstemp(sPath);
    ASSERT_GE(fd, 0);
    mInit = sPath;
    ASSERT_EQ(static_cast<ssize_t>(strlen(kSchema)), write(fd, kSchema, strlen(kSchema)));
    close(fd);
    mDb = mInit + ".db";
    // The database path goes in as sql=..., and --init runs the schema script.
    ASSERT_TRUE(mServer.start({"sql=" + mDb}, {"--init", mInit}));
    const std::string sConn = "DSN=127.0.0.1;PORT_NO=" + mServer.portText() + ";UID=SYS;PWD=MANAGER;TIMEOUT=5";
    // Each catalog call below goes through this connection to the started server.
    ASSERT_EQ(SQL_SUCCESS, ulnDriverConnect(mDbc, sConn.c_str(), SQL_NTS, nullptr, 0, nullptr));
    mStmt = newStmt();
  }
  void TearDown() override {
    // Disconnect is called only when connected, since SetUp may have stopped before connecting.
    if (mDbc != nullptr && mDbc->mIsConnected != 0) (void)ulnDisconnect(mDbc);
    Family::TearDown();
    mServer.stop();
    // The server's error output must hold no AddressSanitizer report.
    EXPECT_EQ(std::string::npos, mServer.errors().find("ERROR: AddressSanitizer"));
    unlink(mInit.c_str());
    unlink(mDb.c_str());
    // SQLite's -wal and -shm side files are removed along with the database.
    unlink((mDb + "-wal").c_str());
    unlink((mDb + "-shm").c_str());
  }
  // Every row of the statement's result set, each column as text (NULL as
  // "-"), the cursor closed afterwards; only columns aFirst.. of each row.
  Rows rows(SQLUSMALLINT aFirst = 1) {
    // Each column is read as SQL_C_CHAR into 512 bytes. The loop must end on SQL_NO_DATA, and
    // closing the cursor lets the next catalog call reuse the statement.
    Rows sRows;
    SQLSMALLINT sCount = 0;
    EXPECT_EQ(SQL_SUCCESS, SQLNumResultCols(mStmt, &sCount));
    SQLRETURN sRc;
    while ((sRc = SQLFetch(mStmt)) == SQL_SUCCESS || sRc == SQL_SUCCESS_WITH_INFO) {
      std::vector<std::string> sRow;
      // aFirst lets a caller skip the leading columns.
      for (SQLUSMALLINT c = aFirst; c <= static_cast<SQLUSMALLINT>(sCount); ++c) {
        char sText[512];
        SQLLEN sIndicator = 0;
        EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(mStmt, c, SQL_C_CHAR, sText, sizeof(sText), &sIndicator)));
        // A NULL column shows as "-".
        sRow.push_back(sIndicator == SQL_NULL_DATA ? "-" : std::string(sText));
      }
      sRows.push_back(sRow);
    }
    // Any other return ends the loop early and fails here, with the diagnostic message.
    EXPECT_EQ(SQL_NO_DATA, sRc) << diagOf(SQL_HANDLE_STMT, mStmt).mMessage;
    EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(mStmt, SQL_CLOSE));
    return sRows;
  }
  // Columns aColumns (1-based) of every row.
  Rows pick(const Rows& aRows, std::initializer_list<size_t> aColumns) {
    // Picks columns by 1-based number from each row.
    Rows sOut;
    for (const auto& r : aRows) {
      std::vector<std::string> sRow;
      // A column past the row's end shows as "?", so a short row fails visibly.
      for (size_t c : aColumns) sRow.push_back(c - 1 < r.size() ? r[c - 1] : "?");
      sOut.push_back(sRow);
    }
    return sOut;
  }
  // Returns the column's header name and, when asked, its SQL type from SQLDescribeCol.
  std::string columnName(SQLUSMALLINT aColumn, SQLSMALLINT* aType = nullptr) {
    SQLCHAR sName[64] = {};
    SQLSMALLINT sLength = 0, sType = 0, sDigits = 0, sNullable = 0;
    SQLULEN sSize = 0;
    EXPECT_EQ(SQL_SUCCESS,
              SQLDescribeCol(mStmt, aColumn, sName, sizeof(sName), &sLength, &sType, &sSize, &sDigits, &sNullable));
    if (aType != nullptr) *aType = sType;
    return reinterpret_cast<char*>(sName);
  }
  // ODBC takes non-const SQLCHAR pointers, so literals are cast.
  SQLCHAR* text(const char* aText) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(aText)); }

  // The server started in SetUp and stopped in TearDown.
  ulntest::SessionServer mServer;
  std::string mInit;
  std::string mDb;
  ulnStmt* mStmt = nullptr;
};

TEST_F(UlnCatalogServer, TablesByKindPatternAndSpecialCase) {
  // The schema has no views, so the three tables come back, each with "mydb" as its catalog.
  ASSERT_EQ(SQL_SUCCESS, SQLTables(mStmt, nullptr, 0, nullptr, 0, nullptr, 0, text("TABLE, VIEW"), SQL_NTS));
  EXPECT_EQ((Rows{{"mydb", "SYS", "DEPT", "TABLE"}, {"mydb", "SYS", "EMP", "TABLE"}, {"mydb", "SYS", "O'BRIEN", "TABLE"}}),
            pick(rows(), {1, 2, 3, 4}));

  // No list: every kind (the synonym kind is there, and empty).
  ASSERT_EQ(SQL_SUCCESS, SQLTables(mStmt, nullptr, 0, text("sys"), SQL_NTS, text("%E%"), SQL_NTS, nullptr, 0));
  // %E% matches all three table names.
  EXPECT_EQ((Rows{{"DEPT", "TABLE"}, {"EMP", "TABLE"}, {"O'BRIEN", "TABLE"}}), pick(rows(), {3, 4}));

  // A quote in a name is a character of the name, not the literal's end.
  ASSERT_EQ(SQL_SUCCESS, SQLTables(mStmt, nullptr, 0, nullptr, 0, text("o'brien"), SQL_NTS, nullptr, 0));
  // o'brien is upper-cased and its quote doubled in the literal, so it finds the table O'BRIEN.
  EXPECT_EQ((Rows{{"O'BRIEN", "TABLE"}}), pick(rows(), {3, 4}));
  // The quotes of this name are doubled as well, so the whole text stays one literal naming no
  // table, and no rows come back.
  ASSERT_EQ(SQL_SUCCESS, SQLTables(mStmt, nullptr, 0, nullptr, 0, text("x' or '1'='1"), SQL_NTS, nullptr, 0));
  EXPECT_TRUE(rows().empty());

  ASSERT_EQ(SQL_SUCCESS, SQLTables(mStmt, text("%"), SQL_NTS, nullptr, 0, nullptr, 0, nullptr, 0));
  // A catalog "%" gives one row with the database name and four nulls.
  EXPECT_EQ((Rows{{"mydb", "-", "-", "-", "-"}}), rows());
  ASSERT_EQ(SQL_SUCCESS, SQLTables(mStmt, nullptr, 0, text("%"), SQL_NTS, nullptr, 0, nullptr, 0));
  // A schema "%" lists both users, sorted by ORDER BY 2.
  EXPECT_EQ((Rows{{"SYS"}, {"SYSTEM_"}}), pick(rows(), {2}));
  ASSERT_EQ(SQL_SUCCESS, SQLTables(mStmt, nullptr, 0, nullptr, 0, nullptr, 0, text("%"), SQL_NTS));
  // A type list "%" gives the seven kinds sorted by name.
  EXPECT_EQ((Rows{{"MATERIALIZED VIEW"}, {"QUEUE"}, {"SYNONYM"}, {"SYSTEM TABLE"}, {"SYSTEM VIEW"}, {"TABLE"},
                  {"VIEW"}}),
            pick(rows(), {4}));

  // A 131-byte name fills its buffer exactly; it matches nothing.
  const std::string s131(131, 'a');
  // The schema goes through SQL_NTS and the table with an explicit length of 131.
  ASSERT_EQ(SQL_SUCCESS, SQLTables(mStmt, nullptr, 0, text(s131.c_str()), SQL_NTS, text(s131.c_str()), 131,
                                   nullptr, 0));
  EXPECT_TRUE(rows().empty());
}

TEST_F(UlnCatalogServer, ColumnsDescribeTheTableInOrder) {
  mDbc->mOdbcVersion = SQL_OV_ODBC3;
  // ODBC 3 names are used for the headers.
  ASSERT_EQ(SQL_SUCCESS, SQLColumns(mStmt, nullptr, 0, text("SYS"), SQL_NTS, text("emp"), SQL_NTS, nullptr, 0));
  SQLSMALLINT sType = 0;
  // Column 7 is COLUMN_SIZE. Column 5 is DATA_TYPE, cast to SMALLINT in the query.
  EXPECT_EQ("COLUMN_SIZE", columnName(7));
  EXPECT_EQ("DATA_TYPE", columnName(5, &sType));
  EXPECT_EQ(SQL_SMALLINT, sType);
  // The picked columns are schema, table, column, data type, type name, size, NULLABLE and
  // ORDINAL_POSITION. EMPNO is NOT NULL, so its NULLABLE is 0, and positions count from 1
  // (column_order + 1).
  EXPECT_EQ((Rows{{"SYS", "EMP", "EMPNO", "2", "NUMERIC", "10", "0", "1"},
                  {"SYS", "EMP", "ENAME", "12", "VARCHAR", "30", "1", "2"},
                  {"SYS", "EMP", "DEPTNO", "4", "INTEGER", "10", "1", "3"},
                  {"SYS", "EMP", "HIRED", "9", "DATE", "30", "1", "4"}}),
            pick(rows(), {2, 3, 4, 5, 6, 7, 11, 17}));

  // ODBC 2 names; a column pattern over every table.
  mDbc->mOdbcVersion = SQL_OV_ODBC2;
  ASSERT_EQ(SQL_SUCCESS, SQLColumns(mStmt, nullptr, 0, nullptr, 0, nullptr, 0, text("DEPT%"), SQL_NTS));
  // ODBC 2 renames the catalog column and the size column.
  EXPECT_EQ("TABLE_QUALIFIER", columnName(1));
  EXPECT_EQ("PRECISION", columnName(7));
  // DEPT% matches DEPTNO in both tables but not DNAME.
  EXPECT_EQ((Rows{{"DEPT", "DEPTNO"}, {"EMP", "DEPTNO"}}), pick(rows(), {3, 4}));

  // 131 bytes pass the length check but not the 130 of a fragment.
  const std::string s131(131, 'c');
  EXPECT_EQ(SQL_ERROR, SQLColumns(mStmt, nullptr, 0, nullptr, 0, text(s131.c_str()), SQL_NTS, nullptr, 0));
  EXPECT_EQ("HY090", diagOf(SQL_HANDLE_STMT, mStmt).mState);
}

TEST_F(UlnCatalogServer, KeysIndexesAndSpecialColumns) {
  mDbc->mOdbcVersion = SQL_OV_ODBC3;
  // EMP's key is EMPNO, at key position 1.
  ASSERT_EQ(SQL_SUCCESS, SQLPrimaryKeys(mStmt, nullptr, 0, nullptr, 0, text("EMP"), SQL_NTS));
  EXPECT_EQ((Rows{{"SYS", "EMP", "EMPNO", "1"}}), pick(rows(), {2, 3, 4, 5}));
  // DEPT's key is SQLite's rowid: listed all the same.
  ASSERT_EQ(SQL_SUCCESS, SQLPrimaryKeys(mStmt, nullptr, 0, text("SYS"), SQL_NTS, text("DEPT"), SQL_NTS));
  // DEPT's key column is DEPTNO, at key position 1.
  EXPECT_EQ((Rows{{"DEPT", "DEPTNO", "1"}}), pick(rows(), {3, 4, 5}));

  // Unique only (0): both rows have NON_UNIQUE 0 and sort order "A", so they are sorted here
  // before comparing.
  ASSERT_EQ(SQL_SUCCESS, SQLStatistics(mStmt, nullptr, 0, nullptr, 0, text("EMP"), SQL_NTS, 0, 0));
  Rows sUnique = pick(rows(), {4, 9, 10});
  std::sort(sUnique.begin(), sUnique.end());
  EXPECT_EQ((Rows{{"0", "EMPNO", "A"}, {"0", "ENAME", "A"}}), sUnique);
  // All indexes (1): three rows, including the descending EMP_DEPT_IX with NON_UNIQUE 1 and sort
  // order "D".
  ASSERT_EQ(SQL_SUCCESS, SQLStatistics(mStmt, nullptr, 0, nullptr, 0, text("EMP"), SQL_NTS, 1, 0));
  const Rows sAll = pick(rows(), {4, 6, 9, 10});
  EXPECT_EQ(3u, sAll.size());
  EXPECT_NE(sAll.end(), std::find(sAll.begin(), sAll.end(), std::vector<std::string>{"1", "EMP_DEPT_IX", "DEPTNO", "D"}));

  // Cascade is stored as server rule 1, which the query's decode maps to 0.
  ASSERT_EQ(SQL_SUCCESS, SQLForeignKeys(mStmt, nullptr, 0, nullptr, 0, text("DEPT"), SQL_NTS, nullptr, 0, nullptr, 0,
                                        nullptr, 0));
  // PK table, PK column, FK table, FK column, key sequence, delete rule
  // (cascade).
  EXPECT_EQ((Rows{{"DEPT", "DEPTNO", "EMP", "DEPTNO", "1", "0"}}), pick(rows(), {3, 4, 7, 8, 9, 11}));

  // Identifier type 1 lists the primary-key column EMPNO with type 2, NUMERIC.
  ASSERT_EQ(SQL_SUCCESS, SQLSpecialColumns(mStmt, 1, nullptr, 0, nullptr, 0, text("EMP"), SQL_NTS, 0, 0));
  EXPECT_EQ((Rows{{"EMPNO", "2", "NUMERIC"}}), pick(rows(), {2, 3, 4}));
  // Type 2 turns the condition into "1 = 2", so no rows come back.
  ASSERT_EQ(SQL_SUCCESS, SQLSpecialColumns(mStmt, 2, nullptr, 0, nullptr, 0, text("EMP"), SQL_NTS, 0, 0));
  EXPECT_TRUE(rows().empty());
  // No table name is refused with HY009 before the query is built.
  EXPECT_EQ(SQL_ERROR, SQLSpecialColumns(mStmt, 1, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0));
  EXPECT_EQ("HY009", diagOf(SQL_HANDLE_STMT, mStmt).mState);

  // Procedures do not exist on this server: its answer is posted.
  EXPECT_EQ(SQL_ERROR, SQLProcedures(mStmt, nullptr, 0, nullptr, 0, nullptr, 0));
  // The server's own SQLSTATE is what gets posted.
  EXPECT_EQ("42S02", diagOf(SQL_HANDLE_STMT, mStmt).mState);
  // The statement is usable again after the failure.
  ASSERT_EQ(SQL_SUCCESS, SQLPrimaryKeys(mStmt, nullptr, 0, nullptr, 0, text("EMP"), SQL_NTS));
  // One row: EMP's single key column.
  EXPECT_EQ(1u, rows().size());
}

TEST_F(UlnCatalogServer, TypeInformation) {
  // Type 0 lists every type, ordered by ODBC type and then by name.
  ASSERT_EQ(SQL_SUCCESS, SQLGetTypeInfo(mStmt, 0));
  EXPECT_EQ("DATA_TYPE", columnName(2));
  EXPECT_EQ((Rows{{"BIGINT", "-5"}, {"CHAR", "1"}, {"NUMERIC", "2"}, {"INTEGER", "4"}, {"SMALLINT", "5"},
                  {"REAL", "7"}, {"DOUBLE", "8"}, {"VARCHAR", "12"}, {"BLOB", "30"}, {"CLOB", "40"},
                  {"DATE", "93"}}),
            pick(rows(), {1, 2}));
  ASSERT_EQ(SQL_SUCCESS, SQLGetTypeInfo(mStmt, SQL_TYPE_TIMESTAMP));
  // The timestamp request finds the DATE row (93), with quotes as literal prefix and suffix,
  // SQL_DATA_TYPE 9 and subcode 3.
  EXPECT_EQ((Rows{{"DATE", "93", "'", "'", "9", "3"}}), pick(rows(), {1, 2, 4, 5, 16, 17}));
  ASSERT_EQ(SQL_SUCCESS, SQLGetTypeInfo(mStmt, SQL_VARCHAR));
  // VARCHAR's column size is 32000.
  EXPECT_EQ((Rows{{"VARCHAR", "12", "32000"}}), pick(rows(), {1, 2, 3}));
  ASSERT_EQ(SQL_SUCCESS, SQLGetTypeInfo(mStmt, -4));  // no long binary type without long-data compatibility
  EXPECT_TRUE(rows().empty());
  // Type 999 is refused on the client with HY004 and this exact message.
  EXPECT_EQ(SQL_ERROR, SQLGetTypeInfo(mStmt, 999));
  const ulntest::Diag sDiag = diagOf(SQL_HANDLE_STMT, mStmt);
  EXPECT_EQ("HY004", sDiag.mState);
  EXPECT_EQ("Invalid SQL data type : 999.", sDiag.mMessage);
}

TEST_F(UlnCatalogServer, WideNamesReachTheServerConverted) {
  const SQLWCHAR sTable[] = {'e', 'm', 'p', 0};
  // The lower-case wide name is converted and upper-cased, so it finds EMP.
  ASSERT_EQ(SQL_SUCCESS, SQLPrimaryKeysW(mStmt, nullptr, 0, nullptr, 0, const_cast<SQLWCHAR*>(sTable), SQL_NTS));
  EXPECT_EQ((Rows{{"EMP", "EMPNO"}}), pick(rows(), {3, 4}));
  // For the wide call, the length 3 counts wide characters.
  ASSERT_EQ(SQL_SUCCESS, SQLTablesW(mStmt, nullptr, 0, nullptr, 0, const_cast<SQLWCHAR*>(sTable), 3, nullptr, 0));
  EXPECT_EQ((Rows{{"EMP", "TABLE"}}), pick(rows(), {3, 4}));

  // Lengths that are not character counts keep their meaning: SQL_NULL_DATA
  // adds no condition through a fragment and fails the length checks of
  // SQLTablesW and SQLColumnsW; another negative length is HY090 naming it.
  const SQLWCHAR sOther[] = {'x', 0};
  // SQL_NULL_DATA on the schema adds no schema condition, so EMP's key is still found.
  ASSERT_EQ(SQL_SUCCESS, SQLPrimaryKeysW(mStmt, nullptr, 0, const_cast<SQLWCHAR*>(sOther), SQL_NULL_DATA,
                                         const_cast<SQLWCHAR*>(sTable), SQL_NTS))
      << diagOf(SQL_HANDLE_STMT, mStmt).mMessage;
  EXPECT_EQ((Rows{{"EMP", "EMPNO"}}), pick(rows(), {3, 4}));
  // SQLTablesW checks the schema's length and refuses -1.
  EXPECT_EQ(SQL_ERROR, SQLTablesW(mStmt, nullptr, 0, const_cast<SQLWCHAR*>(sOther), SQL_NULL_DATA,
                                  const_cast<SQLWCHAR*>(sTable), 3, nullptr, 0));
  EXPECT_EQ("Invalid string or buffer length : -1.", diagOf(SQL_HANDLE_STMT, mStmt).mMessage);
  EXPECT_EQ(SQL_ERROR, SQLColumnsW(mStmt, nullptr, 0, nullptr, 0, const_cast<SQLWCHAR*>(sTable), SQL_NTS,
                                   const_cast<SQLWCHAR*>(sOther), SQL_NULL_DATA));
  EXPECT_EQ("Invalid string or buffer length : -1.", diagOf(SQL_HANDLE_STMT, mStmt).mMessage);
  // -7 is refused with HY090, and the message names -7 as it was passed.
  EXPECT_EQ(SQL_ERROR, SQLPrimaryKeysW(mStmt, nullptr, 0, const_cast<SQLWCHAR*>(sOther), -7,
                                       const_cast<SQLWCHAR*>(sTable), SQL_NTS));
  EXPECT_EQ("HY090", diagOf(SQL_HANDLE_STMT, mStmt).mState);
  EXPECT_EQ("Invalid string or buffer length : -7.", diagOf(SQL_HANDLE_STMT, mStmt).mMessage);
}

}  // namespace
