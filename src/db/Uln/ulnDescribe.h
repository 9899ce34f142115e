// Result and parameter metadata: the server's column and parameter
// information turned into IRD and IPD records, the type descriptions
// (ulnMeta) of every side, and the describe operations behind
// SQLDescribeCol, SQLDescribeParam, SQLColAttribute, SQLNumResultCols and
// SQLNumParams. Each operation first completes a deferred prepare (the
// prepare still in the connection's block is sent and answered).
//
// The callbacks run inside a read of the connection's protocol context
// with the reading call's function context as user data; they post their
// failures there and return ACI_FAILURE only for a malformed response.
#ifndef ULN_DESCRIBE_H
#define ULN_DESCRIBE_H

#include "acpTypes.h"
#include "cmi.h"
#include "ulnSql.h"
#include "ulnTypes.h"

struct ulnDbc;
struct ulnStmt;
struct ulnFnContext;
struct ulnPtContext;

// IRD description of a column the server described (locator MTYPEs never
// come from the server: assertion).
void ulnMetaBuild4Ird(ulnDbc* aDbc, ulnMeta* aMeta, acp_uint32_t aMTYPE, acp_sint32_t aPrecision,
                      acp_sint32_t aScale, acp_uint8_t aFlags);
// IPD description from a bound SQL type, column size and decimal digits.
void ulnMetaBuild4IpdByMeta(ulnMeta* aMeta, acp_uint32_t aMTYPE, acp_sint16_t aSQLType, acp_uint32_t aColumnSize,
                            acp_sint16_t aDecimalDigits);
// Defaults for a parameter bound with column size 0 (32000 bytes, NUMERIC
// 38,20, NIBBLE 254, ...); nothing for another size.
void ulnMetaAdjustIpdByMeta(ulnDbc* aDbc, ulnMeta* aMeta, acp_uint32_t aColumnSize, acp_uint32_t aMTYPE);
// After SQL_DESC_TYPE (1002), SQL_DESC_PRECISION (1005) or SQL_DESC_SCALE
// (1006) changed on IPD record aParamNumber: rebuilt with the new value.
void ulnMetaBuild4IpdByStmt(ulnStmt* aStmt, acp_uint16_t aParamNumber, acp_sint16_t aFieldId, acp_sint64_t aValue);
void ulnMetaAdjustIpdByStmt(ulnDbc* aDbc, ulnStmt* aStmt, acp_uint16_t aParamNumber, acp_uint32_t aColumnSize);
// ARD/APD description of a buffer of C-type id aCTYPE (SQL_C_* aSQLCType).
void ulnMetaBuild4ArdApd(ulnMeta* aMeta, acp_uint32_t aCTYPE, acp_sint16_t aSQLCType, acp_sint32_t aBufferLength);

// Sends a deferred prepare of aStmt and reads its answers (nothing when
// none is pending). 0 or -1.
acp_sint32_t ulnCompleteDeferredPrepare(ulnFnContext* aFnContext, ulnStmt* aStmt);

ACI_RC ulnCallbackColumnInfoGetResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                      void* aUserContext);
ACI_RC ulnCallbackColumnInfoGetListResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol,
                                          void* aServiceSession, void* aUserContext);
ACI_RC ulnCallbackParamInfoGetResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                     void* aUserContext);
// Acknowledgements of set requests: nothing to read.
ACI_RC ulnCallbackColumnInfoSetResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                      void* aUserContext);
ACI_RC ulnCallbackParamInfoSetResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                     void* aUserContext);
ACI_RC ulnCallbackParamInfoSetListResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol,
                                         void* aServiceSession, void* aUserContext);

SQLRETURN ulnDescribeCol(ulnStmt* aStmt, acp_uint16_t aColumn, acp_char_t* aName, acp_sint16_t aBufferLength,
                         acp_sint16_t* aNameLength, acp_sint16_t* aDataType, acp_sint32_t* aColumnSize,
                         acp_sint16_t* aDecimalDigits, acp_sint16_t* aNullable);
SQLRETURN ulnDescribeParam(ulnStmt* aStmt, acp_uint16_t aParam, acp_sint16_t* aDataType, acp_sint32_t* aSize,
                           acp_sint16_t* aDecimalDigits, acp_sint16_t* aNullable);
// Asks the server for the information of all parameters (number 0) and
// reads the answers. 0 or -1.
acp_sint32_t ulnDescribeParamGetIpdInfoFromServer(ulnFnContext* aFnContext, ulnPtContext* aPtContext);
SQLRETURN ulnColAttribute(ulnStmt* aStmt, acp_uint16_t aColumn, acp_uint16_t aFieldId, acp_char_t* aText,
                          acp_sint16_t aBufferLength, acp_sint16_t* aTextLength, acp_sint32_t* aNumeric);
SQLRETURN ulnNumResultCols(ulnStmt* aStmt, acp_sint16_t* aCount);
SQLRETURN ulnNumParams(ulnStmt* aStmt, acp_sint16_t* aCount);

#endif  // ULN_DESCRIBE_H
