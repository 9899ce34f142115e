// Column and parameter binding and the bind information of parameters.
//
// ulnBindCol puts a record into the statement's ARD; ulnBindParameter one
// into the IPD (what the parameter is in the database) and one into the APD
// (where its value lives). Before an execution ulnParamProcess_INFOs turns
// each APD/IPD pair into bind information (the MTYPE the value travels as,
// precision, scale, character set, direction, type arguments and the index
// of the builder that writes one value) through ulnBindInfoMap (24 C-type
// rows x 28 IPD MTYPE columns), and sends the whole list to the server only
// when something differs from what was sent last. A rebinding reuses its
// record with its bind information, so equal arguments send nothing.
//
// Stored directions: 1 input, 2 output, 3 input-output (4 unset); the wire
// carries gUlnParamTypeMap[direction] = {99, 1, 4, 2}.
//
// Runs under the statement's lock (the call gates take it).
#ifndef ULN_BIND_H
#define ULN_BIND_H

#include "acpTypes.h"
#include "ulnSql.h"

struct ulnStmt;
struct ulnDesc;
struct ulnDescRec;
struct ulnDbc;
struct ulnMeta;
struct ulnBindInfo;
struct ulnFnContext;
struct ulnPtContext;

constexpr acp_uint32_t ULN_BIND_PARAMDATA_IN_FUNC_MAX = 51;

struct ulnBindInfoMapCell {
  acp_uint32_t mMTYPE;         // MTYPE sent; ULN_MTYPE_MAX: not bindable
  acp_uint32_t mBuilderIndex;  // into the parameter builder array
};

extern const acp_uint8_t gUlnParamTypeMap[4];

// The cell of (C-type id, IPD MTYPE); {28, 0} outside the table.
ulnBindInfoMapCell ulnBindInfoMap(acp_uint32_t aCTYPE, acp_uint32_t aMTYPE);
// MTYPE to send; 28 for ids out of range or a pair that is not bindable.
acp_uint32_t ulnBindInfoGetMTYPEtoSet(acp_uint32_t aCTYPE, acp_uint32_t aMTYPE);
// Bytes after conversion of aCount bytes of (C type, IPD MTYPE) on aDbc.
acp_uint32_t ulnBindConvSize(ulnDbc* aDbc, acp_uint32_t aCTYPE, acp_uint32_t aMTYPE, acp_uint32_t aCount);

SQLRETURN ulnBindCol(ulnStmt* aStmt, acp_uint16_t aColumnNumber, acp_sint16_t aTargetType, void* aTargetValue,
                     acp_sint32_t aBufferLength, acp_sint32_t* aStrLenOrInd);
// Fills the already arranged ARD record and adds it. 0 or -1.
acp_sint32_t ulnBindColBody(ulnFnContext* aFnContext, ulnDescRec* aDescRec, acp_sint16_t aTargetType,
                            void* aTargetValue, acp_sint32_t aBufferLength, acp_sint32_t* aStrLenOrInd);
SQLRETURN ulnBindParameter(ulnStmt* aStmt, acp_uint16_t aParamNumber, const acp_char_t* aParamName,
                           acp_sint16_t aInputOutputType, acp_sint16_t aValueType, acp_sint16_t aParameterType,
                           acp_uint32_t aColumnSize, acp_sint16_t aDecimalDigits, void* aParameterValue,
                           acp_sint32_t aBufferLength, acp_sint32_t* aStrLenOrInd);
acp_sint32_t ulnBindParamBody(ulnFnContext* aFnContext, acp_uint16_t aParamNumber, const acp_char_t* aParamName,
                              acp_sint16_t aInputOutputType, acp_sint16_t aValueType, acp_sint16_t aParameterType,
                              acp_uint32_t aColumnSize, acp_sint16_t aDecimalDigits, void* aParameterValue,
                              acp_sint32_t aBufferLength, acp_sint32_t* aStrLenOrInd);
acp_sint32_t ulnBindParamApdPart(ulnFnContext* aFnContext, ulnDescRec** aDescRecApd, acp_uint16_t aParamNumber,
                                 acp_sint16_t aValueType, acp_uint32_t aDirection, void* aParameterValue,
                                 acp_sint32_t aBufferLength, acp_sint32_t* aStrLenOrInd);
// Record aNumber of aDesc ready to be filled: the existing one unlinked and
// reinitialised (keeping its bind information) or a new one. 0 or -1.
acp_sint32_t ulnBindArrangeNewDescRec(ulnDesc* aDesc, acp_uint16_t aNumber, ulnDescRec** aRec);
// Parameter-row size estimate and direction masks; sets the rebuild flag.
acp_sint32_t ulnBindAdjustStmtInfo(ulnStmt* aStmt);
// New bind information of a pair: *aChanged set when a sent field differs.
// -1 for a pair the map does not bind.
acp_sint32_t ulnBindInfoBuild4Param(const ulnMeta* aApdMeta, const ulnMeta* aIpdMeta, acp_uint32_t aDirection,
                                    ulnBindInfo* aBindInfo, acp_bool_t* aChanged);
acp_uint8_t ulnBindInfoCmParamInOutType(const ulnBindInfo* aBindInfo);
acp_uint16_t ulnBindCalcNumberOfParamsToSend(ulnStmt* aStmt);
// The application's length or indicator of a record (SQL_NTS when none).
acp_sint32_t ulnBindGetUserIndLenValue(const acp_sint32_t* aIndicatorPtr, const acp_sint32_t* aOctetLengthPtr);
// Bind information of every parameter, sent as one list when it changed.
// 0 or -1 (the diagnostic names row aRowNumber + 1 and the parameter).
acp_sint32_t ulnParamProcess_INFOs(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint32_t aRowNumber);

#endif  // ULN_BIND_H
