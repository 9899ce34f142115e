// The catalog operations: enter, build the query (ulnCatalogQuery.cpp),
// prepare and execute it in one exchange, exit; and the name helpers the
// builders share.
#include "ulnCatalogFunctions.h"

#include <cstdio>
#include <cstring>

#include "mtcl.h"
#include "ulnCommunication.h"
#include "ulnDbc.h"
#include "ulnExecute.h"
#include "ulnFnContext.h"
#include "ulnPrepare.h"
#include "ulnStateMachine.h"
#include "ulnStmt.h"
#include "ulnTraceLog.h"

// ---------------------------------------------------------------------------
// Names

acp_sint32_t ulnCheckStringLength(acp_sint32_t aLength, acp_sint32_t aMax) {
  // SQL_NTS passes as is. Any other negative length is refused, and an aMax of 0 sets no upper
  // limit: a length of 10 with a maximum of 8 gives -1.
  if (aLength == SQL_NTS) {
    return 0;
  }
  if (aLength < 0 || (aMax != 0 && aLength > aMax)) {
    return -1;
  }
  return 0;
}

// Writes the name into aOut as an SQL identifier and needs room for aLength + 1 bytes. A null name
// gives an empty string. Copying stops at an embedded NUL. Unquoted names have a..z raised to
// upper case.
acp_sint32_t ulnMakeNameInSQL(const mtlModule* aModule, acp_char_t* aOut, const acp_char_t* aName,
                              acp_sint32_t aLength) {
  if (aName == nullptr) {
    aOut[0] = '\0';
    return 0;
  }
  if (aLength < 0) {
    return -1;
  }
  // A name counts as quoted only when it is at least 2 long and starts and ends with the same
  // quote: "ab" of length 4 yields ab with its case kept. A single quote character of length 1
  // goes the unquoted way.
  if (aLength >= 2 && aName[0] == aName[aLength - 1] && (aName[0] == '"' || aName[0] == '\'')) {
    // Quoted: as written, case kept.
    acp_sint32_t i = 0;
    for (; i < aLength - 2 && aName[i + 1] != '\0'; ++i) {
      aOut[i] = aName[i + 1];
    }
    aOut[i] = '\0';
    return 0;
  }
  acp_sint32_t sLength = 0;
  for (; sLength < aLength && aName[sLength] != '\0'; ++sLength) {
    aOut[sLength] = aName[sLength];
  }
  aOut[sLength] = '\0';
  // Only the lead byte of a character may be a letter to raise: a trailing
  // byte of a multi-byte character that happens to be a..z stays.
  acp_uint8_t* sCursor = reinterpret_cast<acp_uint8_t*>(aOut);
  acp_uint8_t* const sFence = sCursor + sLength;
  while (sCursor < sFence) {
    acp_uint8_t* const sLead = sCursor;
    if (*sLead >= 'a' && *sLead <= 'z') {
      *sLead = static_cast<acp_uint8_t>(*sLead - 'a' + 'A');
    }
    // Without a character module, every byte is taken as a character of its own.
    if (aModule != nullptr) {
      (void)aModule->nextCharPtr(&sCursor, sFence);
    }
    // Progress is forced by one byte whenever nextCharPtr did not move the cursor, so the loop
    // always ends.
    if (sCursor <= sLead) {
      sCursor = sLead + 1;
    }
  }
  return 0;
}

// Resolves the length before converting. A null name uses aDefault, measured up to aMax. SQL_NTS
// is measured up to aMax. SQL_NULL_DATA is refused. A length below -100 is decoded in the ODBC
// data-at-execution form, so -105 gives 5. Other negative lengths are refused.
acp_sint32_t ulnMakeNullTermNameInSQL(const mtlModule* aModule, acp_char_t* aOut, acp_sint32_t aMax,
                                      const acp_char_t* aName, acp_sint32_t aLength, const acp_char_t* aDefault) {
  if (aName == nullptr) {
    if (aDefault == nullptr) {
      aOut[0] = '\0';
      return 0;
    }
    aName = aDefault;
    // strnlen reads at most aMax bytes, so a measured length never exceeds aMax.
    aLength = static_cast<acp_sint32_t>(strnlen(aDefault, static_cast<std::size_t>(aMax)));
  } else if (aLength == SQL_NTS) {
    aLength = static_cast<acp_sint32_t>(strnlen(aName, static_cast<std::size_t>(aMax)));
  } else if (aLength == SQL_NULL_DATA) {
    return -1;
  } else if (aLength < -100) {
    aLength = -100 - aLength;
  } else if (aLength < 0) {
    return -1;
  }
  // The output holds aMax + 1 bytes: a longer explicit (or data-at-execution)
  // length is refused rather than written past it.
  if (aLength > aMax) {
    return -1;
  }
  return ulnMakeNameInSQL(aModule, aOut, aName, aLength);
}

// Formats the name into aBuffer at offset aUsed through aFormat, whose one %s receives the name.
// Returns aUsed plus the length snprintf reports, or -1 for a bad offset or length. The name is
// cut at its first NUL.
acp_sint32_t ulnCatalogPrintName(acp_char_t* aBuffer, acp_sint32_t aSize, acp_sint32_t aUsed,
                                 const acp_char_t* aFormat, const acp_char_t* aName, acp_sint32_t aNameLength) {
  if (aNameLength < 0 || aNameLength > ULN_CATALOG_NAME_MAX || aUsed < 0 || aUsed >= aSize) {
    return -1;
  }
  // The name goes into a '...' literal: a quote of its own is doubled.
  acp_char_t sDoubled[2 * ULN_CATALOG_NAME_MAX + 1];
  acp_sint32_t sLength = 0;
  // For example, O'Brien becomes O''Brien.
  for (acp_sint32_t i = 0; i < aNameLength && aName[i] != '\0'; ++i) {
    if (aName[i] == '\'') {
      sDoubled[sLength++] = '\'';
    }
    sDoubled[sLength++] = aName[i];
  }
  sDoubled[sLength] = '\0';
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const int sCount = std::snprintf(aBuffer + aUsed, static_cast<std::size_t>(aSize - aUsed), aFormat, sDoubled);
#pragma GCC diagnostic pop
  return sCount < 0 ? -1 : aUsed + sCount;
}

// Appends one filter fragment for a statement context that has a connection, returning the new
// used length. A null name, SQL_NULL_DATA, or a name of only blanks returns aUsed unchanged, so
// that filter is left out of the query. Surrounding blanks are trimmed before conversion with the
// client character set: "  emp " gives EMP.
acp_sint32_t ulnAppendFormatParameter(ulnFnContext* aFnContext, acp_char_t* aBuffer, acp_sint32_t aSize,
                                      acp_sint32_t aUsed, const acp_char_t* aFormat, const acp_char_t* aName,
                                      acp_sint32_t aNameLength) {
  ulnDbc* sDbc = ulnFnContextGetDbc(aFnContext);
  if (aFnContext->mObjType != ULN_OBJ_TYPE_STMT || aFnContext->mHandle.mObj == nullptr || sDbc == nullptr) {
    return -1;
  }
  if (aName == nullptr) {
    return aUsed;
  }
  const acp_sint32_t sRoom = aSize - aUsed;
  if (sRoom <= 0) {
    return -1;
  }
  acp_sint32_t sLength = aNameLength;
  if (sLength == SQL_NTS) {
    // An SQL_NTS name is measured only within the room left in the buffer.
    sLength = static_cast<acp_sint32_t>(strnlen(aName, static_cast<std::size_t>(sRoom)));
  } else if (sLength == SQL_NULL_DATA) {
    return aUsed;
  } else if (sLength < -100) {
    sLength = -100 - sLength;
  } else if (sLength < 0) {
    return -1;
  }
  const acp_char_t* sStart = aName;
  while (sLength > 0 && *sStart == ' ') {
    ++sStart;
    --sLength;
  }
  while (sLength > 0 && sStart[sLength - 1] == ' ') {
    --sLength;
  }
  if (sLength == 0) {
    return aUsed;
  }
  // Longer names are refused so that sName, with its terminator, always fits.
  if (sLength > ULN_CATALOG_FRAGMENT_NAME_MAX) {
    return -1;
  }
  acp_char_t sName[ULN_CATALOG_FRAGMENT_NAME_MAX + 1];
  if (ulnMakeNameInSQL(sDbc->mClientCharsetLangModule, sName, sStart, sLength) != 0) {
    return -1;
  }
  // The length is measured again because conversion can shorten the name, by dropping quotes or
  // stopping at a NUL.
  return ulnCatalogPrintName(aBuffer, aSize, aUsed, aFormat, sName, static_cast<acp_sint32_t>(std::strlen(sName)));
}

// ---------------------------------------------------------------------------
// Operations

namespace {

// Prepares and executes aQuery on the statement in one exchange; the
// statement then holds the result set. The protocol context is finalised
// whatever happened.
acp_sint32_t sRunQuery(ulnFnContext* aFnContext, ulnStmt* aStmt, const acp_char_t* aQuery) {
  // The query runs on the connection's protocol context, which is initialised here and finalised
  // before return.
  ulnPtContext* sPt = &aStmt->mParentDbc->mPtContext;
  (void)ulnInitializeProtocolContext(aFnContext, sPt);
  acp_sint32_t sResult =
      ulnPrepareCore(aFnContext, sPt, aQuery, static_cast<acp_sint32_t>(std::strlen(aQuery)), ULN_PREPARE_MODE_DIRECT);
  ulnExecResetProgress(aStmt);
  // Execution follows only a successful prepare. Either step's outcome is left in aFnContext for
  // the caller.
  if (sResult == 0) {
    sResult = ulnExecuteRun(aFnContext, sPt);
  }
  (void)ulnFinalizeProtocolContext(aFnContext, sPt);
  return sResult;
}

// The common course: enter, build with aBuild into a buffer of N bytes,
// run, trace with aTrace(context, succeeded, query), exit.
template <acp_uint32_t N, typename Build, typename Trace>
SQLRETURN sCatalogRun(ulnStmt* aStmt, acp_uint32_t aFuncId, Build aBuild, Trace aTrace) {
  if (ulnObjectCheckHandle(aStmt, ULN_OBJ_TYPE_STMT) != SQL_SUCCESS) {
    return SQL_INVALID_HANDLE;
  }
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, aFuncId, ulnObjectOf(aStmt), ULN_OBJ_TYPE_STMT);
  if (ulnEnter(&sFnContext, nullptr) != 0) {
    return sFnContext.mSqlReturn;
  }
  // The query is built on the stack into N bytes. A nonzero result from aBuild skips the run.
  acp_char_t sQuery[N];
  if (aBuild(&sFnContext, sQuery, N) == 0) {
    (void)sRunQuery(&sFnContext, aStmt, sQuery);
  }
  // SQL_NO_DATA is traced like a success, at the middle level.
  const bool sOk = SQL_SUCCEEDED(sFnContext.mSqlReturn) == ACP_TRUE || sFnContext.mSqlReturn == SQL_NO_DATA;
  aTrace(&sFnContext, sOk, sQuery);
  (void)ulnExit(&sFnContext);
  return sFnContext.mSqlReturn;
}

// The catalog functions' trace: the operation, its result and the query.
template <acp_uint32_t N, typename Build>
SQLRETURN sCatalogCall(ulnStmt* aStmt, acp_uint32_t aFuncId, const acp_char_t* aName, Build aBuild) {
  // Successes are traced at the middle level and failures at the low level marked fail. Both
  // traces include the built query.
  return sCatalogRun<N>(aStmt, aFuncId, aBuild, [aName](ulnFnContext* c, bool aOk, const acp_char_t* q) {
    if (aOk) {
      ULN_TRACE_LOG(c, ULN_TRACE_LOG_MID, nullptr, 0, "%-18s| %d\n [%s]", aName, c->mSqlReturn, q);
    } else {
      ULN_TRACE_LOG(c, ULN_TRACE_LOG_LOW, nullptr, 0, "%-18s| fail: %d\n [%s]", aName, c->mSqlReturn, q);
    }
  });
}

}  // namespace

// sAsked starts as the requested type and is handed to the builder by pointer. The trace shows its
// value after the build.
SQLRETURN ulnGetTypeInfo(ulnStmt* aStmt, acp_sint16_t aDataType) {
  acp_sint32_t sAsked = aDataType;
  return sCatalogRun<ULN_CATALOG_TYPEINFO_QUERY_SIZE>(
      aStmt, ULN_FID_GETTYPEINFO,
      [&](ulnFnContext* c, acp_char_t* q, acp_uint32_t n) { return ulnCatalogQueryTypeInfo(c, q, n, aDataType, &sAsked); },
      [&](ulnFnContext* c, bool aOk, const acp_char_t* q) {
        if (aOk) {
          ULN_TRACE_LOG(c, ULN_TRACE_LOG_MID, nullptr, 0, "%-18s| [%2d]\n [%s]", "ulnGetTypeInfo", sAsked, q);
        } else {
          ULN_TRACE_LOG(c, ULN_TRACE_LOG_LOW, nullptr, 0, "%-18s| [%2d] fail\n [%s]", "ulnGetTypeInfo", sAsked, q);
        }
      });
}

SQLRETURN ulnTables(ulnStmt* aStmt, const acp_char_t* aCatalog, acp_sint16_t aCatalogLength,
                    const acp_char_t* aSchema, acp_sint16_t aSchemaLength, const acp_char_t* aTable,
                    acp_sint16_t aTableLength, const acp_char_t* aTypes, acp_sint16_t aTypesLength) {
  return sCatalogCall<ULN_CATALOG_QUERY_SIZE>(
      aStmt, ULN_FID_TABLES, "ulnTables", [&](ulnFnContext* c, acp_char_t* q, acp_uint32_t n) {
        return ulnCatalogQueryTables(c, q, n, aCatalog, aCatalogLength, aSchema, aSchemaLength, aTable,
                                     aTableLength, aTypes, aTypesLength);
      });
}

SQLRETURN ulnColumns(ulnStmt* aStmt, const acp_char_t* aCatalog, acp_sint16_t aCatalogLength,
                     const acp_char_t* aSchema, acp_sint16_t aSchemaLength, const acp_char_t* aTable,
                     acp_sint16_t aTableLength, const acp_char_t* aColumn, acp_sint16_t aColumnLength) {
  return sCatalogCall<ULN_CATALOG_QUERY_SIZE>(
      aStmt, ULN_FID_COLUMNS, "ulnColumns", [&](ulnFnContext* c, acp_char_t* q, acp_uint32_t n) {
        return ulnCatalogQueryColumns(c, q, n, aCatalog, aCatalogLength, aSchema, aSchemaLength, aTable,
                                      aTableLength, aColumn, aColumnLength);
      });
}

// The catalog and reserved arguments are ignored; only the schema, table and unique flag reach the
// builder.
SQLRETURN ulnStatistics(ulnStmt* aStmt, const acp_char_t* aCatalog, acp_sint16_t aCatalogLength,
                        const acp_char_t* aSchema, acp_sint16_t aSchemaLength, const acp_char_t* aTable,
                        acp_sint16_t aTableLength, acp_uint16_t aUnique, acp_uint16_t aReserved) {
  (void)aCatalog;
  (void)aCatalogLength;
  (void)aReserved;
  return sCatalogCall<ULN_CATALOG_QUERY_SIZE>(
      aStmt, ULN_FID_STATISTICS, "ulnStatistics", [&](ulnFnContext* c, acp_char_t* q, acp_uint32_t n) {
        return ulnCatalogQueryStatistics(c, q, n, aSchema, aSchemaLength, aTable, aTableLength, aUnique);
      });
}

SQLRETURN ulnPrimaryKeys(ulnStmt* aStmt, const acp_char_t* aCatalog, acp_sint16_t aCatalogLength,
                         const acp_char_t* aSchema, acp_sint16_t aSchemaLength, const acp_char_t* aTable,
                         acp_sint16_t aTableLength) {
  (void)aCatalog;
  (void)aCatalogLength;
  return sCatalogCall<ULN_CATALOG_QUERY_SIZE>(
      aStmt, ULN_FID_PRIMARYKEYS, "ulnPrimaryKeys", [&](ulnFnContext* c, acp_char_t* q, acp_uint32_t n) {
        return ulnCatalogQueryPrimaryKeys(c, q, n, aSchema, aSchemaLength, aTable, aTableLength);
      });
}

// Uses the larger foreign-key buffer size; both catalog arguments are ignored.
SQLRETURN ulnForeignKeys(ulnStmt* aStmt, const acp_char_t* aPkCatalog, acp_sint16_t aPkCatalogLength,
                         const acp_char_t* aPkSchema, acp_sint16_t aPkSchemaLength, const acp_char_t* aPkTable,
                         acp_sint16_t aPkTableLength, const acp_char_t* aFkCatalog, acp_sint16_t aFkCatalogLength,
                         const acp_char_t* aFkSchema, acp_sint16_t aFkSchemaLength, const acp_char_t* aFkTable,
                         acp_sint16_t aFkTableLength) {
  (void)aPkCatalog;
  (void)aPkCatalogLength;
  (void)aFkCatalog;
  (void)aFkCatalogLength;
  return sCatalogCall<ULN_CATALOG_FK_QUERY_SIZE>(
      aStmt, ULN_FID_FOREIGNKEYS, "ulnForeignKeys", [&](ulnFnContext* c, acp_char_t* q, acp_uint32_t n) {
        return ulnCatalogQueryForeignKeys(c, q, n, aPkSchema, aPkSchemaLength, aPkTable, aPkTableLength, aFkSchema,
                                          aFkSchemaLength, aFkTable, aFkTableLength);
      });
}

SQLRETURN ulnProcedures(ulnStmt* aStmt, const acp_char_t* aCatalog, acp_sint16_t aCatalogLength,
                        const acp_char_t* aSchema, acp_sint16_t aSchemaLength, const acp_char_t* aProcedure,
                        acp_sint16_t aProcedureLength) {
  (void)aCatalog;
  (void)aCatalogLength;
  return sCatalogCall<ULN_CATALOG_QUERY_SIZE>(
      aStmt, ULN_FID_PROCEDURES, "ulnProcedures", [&](ulnFnContext* c, acp_char_t* q, acp_uint32_t n) {
        return ulnCatalogQueryProcedures(c, q, n, aSchema, aSchemaLength, aProcedure, aProcedureLength);
      });
}

SQLRETURN ulnProcedureColumns(ulnStmt* aStmt, const acp_char_t* aCatalog, acp_sint16_t aCatalogLength,
                              const acp_char_t* aSchema, acp_sint16_t aSchemaLength, const acp_char_t* aProcedure,
                              acp_sint16_t aProcedureLength, const acp_char_t* aColumn,
                              acp_sint16_t aColumnLength) {
  (void)aCatalog;
  (void)aCatalogLength;
  return sCatalogCall<ULN_CATALOG_QUERY_SIZE>(
      aStmt, ULN_FID_PROCEDURECOLUMNS, "ulnProcedureColumns", [&](ulnFnContext* c, acp_char_t* q, acp_uint32_t n) {
        return ulnCatalogQueryProcedureColumns(c, q, n, aSchema, aSchemaLength, aProcedure, aProcedureLength,
                                               aColumn, aColumnLength);
      });
}

// Catalog, scope and nullable are ignored; the identifier type, schema and table are passed on.
SQLRETURN ulnSpecialColumns(ulnStmt* aStmt, acp_uint16_t aIdentifierType, const acp_char_t* aCatalog,
                            acp_sint16_t aCatalogLength, const acp_char_t* aSchema, acp_sint16_t aSchemaLength,
                            const acp_char_t* aTable, acp_sint16_t aTableLength, acp_uint16_t aScope,
                            acp_uint16_t aNullable) {
  (void)aCatalog;
  (void)aCatalogLength;
  (void)aScope;
  (void)aNullable;
  return sCatalogCall<ULN_CATALOG_QUERY_SIZE>(
      aStmt, ULN_FID_SPECIALCOLUMNS, "ulnSpecialColumns", [&](ulnFnContext* c, acp_char_t* q, acp_uint32_t n) {
        return ulnCatalogQuerySpecialColumns(c, q, n, aIdentifierType, aSchema, aSchemaLength, aTable,
                                             aTableLength);
      });
}

SQLRETURN ulnTablePrivileges(ulnStmt* aStmt, const acp_char_t* aCatalog, acp_sint16_t aCatalogLength,
                             const acp_char_t* aSchema, acp_sint16_t aSchemaLength, const acp_char_t* aTable,
                             acp_sint16_t aTableLength) {
  (void)aCatalog;
  (void)aCatalogLength;
  return sCatalogCall<ULN_CATALOG_QUERY_SIZE>(
      aStmt, ULN_FID_TABLEPRIVILEGES, "ulnTablePrivileges", [&](ulnFnContext* c, acp_char_t* q, acp_uint32_t n) {
        return ulnCatalogQueryTablePrivileges(c, q, n, aSchema, aSchemaLength, aTable, aTableLength);
      });
}
