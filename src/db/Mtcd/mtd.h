// Registry of the client's data-type modules and the slot functions that
// modules share.
//
// mtdInitialize builds the registry once (the client's start-up does it
// under its lock, mtcc.h); the lookups, slot functions and helpers below take
// no lock and must not run concurrently with the last mtdFinalize.
//
// Failures record one code with aciSetErrorCode (mtdTypes.h) and return -1;
// an argument text such as "(type=%u)" is formatted into a 1024-byte buffer
// and passed as the message's single "%s" argument. Conditions that only a
// caller's programming error produces end in aceAssert.
#ifndef MTD_H
#define MTD_H

#include "mtdTypes.h"

// ---------------------------------------------------------------------------
// Registry state (process-wide; written by mtdInitialize and mtdFinalize only)

// The client's 27 modules in registry order, null-terminated.
extern mtdModule* const mtdInternalModule[];
// Entry n is module number n; a null pointer follows the last module.
extern mtdModule* mtdAllModule[MTD_MAX_DATATYPE_CNT];
extern acp_uint32_t mtdNumberOfModules;
extern acp_uint32_t mtdNumberOfModulesByName;

// ---------------------------------------------------------------------------
// Building and freeing

// Registers mtdInternalModule, then aGroupCount further null-terminated
// lists of aGroups, in order: each module's `initialize` slot gets its
// number. Builds the by-id table (index id & 0x3F; a later module with the
// same index replaces an earlier one) and the by-name table (one entry per
// name, sorted in mtcStrMatch order). 0, or -1 when a table cannot be
// allocated (no table is then kept). More than 127 modules: assertion.
ACI_RC mtdInitialize(mtdModule*** aGroups, acp_uint32_t aGroupCount);
// Frees the by-id and by-name tables (each when present). Always 0.
ACI_RC mtdFinalize();
// Stores aNo into the module's `no`. Always 0.
ACI_RC mtdInitializeModule(mtdModule* aModule, acp_uint32_t aNo);
// The `initialize` slot of most modules: stores aNo into the module's `no`,
// then initialises its static column with no type arguments, precision 0
// and scale 0. 0, or -1 when either step fails.
ACI_RC mtdInitializeModuleAndColumn(mtdModule* aModule, acp_uint32_t aNo);
template <mtdModule* aModule>
ACI_RC mtdInitializeFor(acp_uint32_t aNo) {
  return mtdInitializeModuleAndColumn(aModule, aNo);
}

// ---------------------------------------------------------------------------
// Lookups (0 with *aModule set, or -1 with mtErrModuleNotFound)

// Number below mtdNumberOfModules; else "(no=%u)".
ACI_RC mtdModuleByNo(const mtdModule** aModule, acp_uint32_t aNo);
// The by-id entry at aId & 0x3F is stored into *aModule first, also when it
// is not the answer; it is the answer when its `id` equals aId. Else
// "(type=%u)" with aId printed unsigned.
ACI_RC mtdModuleById(const mtdModule** aModule, acp_uint32_t aId);
// Byte-exact (case-sensitive) lower-bound search of the sorted names. On a
// miss *aModule may hold the module at the probe position; the error text is
// "(Name=\"%s\")" with at most 255 bytes of the name.
ACI_RC mtdModuleByName(const mtdModule** aModule, const void* aName, acp_uint32_t aLength);
acp_uint32_t mtdGetNumberOfModules();
acp_uint8_t mtdGetDefaultIndexTypeID(const mtdModule* aModule);
// 1 when aIndexType is one of the module's eight index types, else 0.
acp_uint32_t mtdIsUsableIndexType(const mtdModule* aModule, acp_uint32_t aIndexType);

// NULL image by type id: *aValue = the module's staticNull, *aSize = its
// actual size. Lookup errors as mtdModuleById.
ACI_RC mtdAssignNullValueById(acp_uint32_t aId, const void** aValue, acp_uint32_t* aSize);
// *aIsNull = 1 when the module's isNull slot says NULL, else 0.
ACI_RC mtdCheckNullValueById(acp_uint32_t aId, const void* aValue, acp_bool_t* aIsNull);

// The address of the value image: aValue itself when bit 0 of aFlag is set;
// any other flag is a programming error (assertion).
const void* mtdValueForModule(const mtcColumn* aColumn, const void* aValue, acp_uint32_t aFlag,
                              const void* aDefaultNull);
void* mtdValueForModule(const mtcColumn* aColumn, void* aValue, acp_uint32_t aFlag, const void* aDefaultNull);

// ---------------------------------------------------------------------------
// Character sets of the character modules

// Host hooks returning NUL-terminated character-set names; set by the host
// before mtdModifyNls4MtdModule runs (nothing in the client sets them).
extern const acp_char_t* (*getDBCharSet)();
extern const acp_char_t* (*getNationalCharSet)();

// ---------------------------------------------------------------------------
// Shared slot functions (signatures of mtdTypes.h)

// Records mtErrIsTrueNotApplicable; -1.
ACI_RC mtdIsTrueNA(acp_bool_t* aResult, const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag);
// Records mtErrNotApplicable; -1.
ACI_RC mtdGetPrecisionNA(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag, acp_sint32_t* aPrecision,
                         acp_sint32_t* aScale);
// Records mtErrNotApplicable; -1.
ACI_RC mtdValueFromOracleDefault(mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,
                                 acp_uint32_t aValueSize, const void* aOracleValue, acp_sint32_t aOracleLength,
                                 ACI_RC* aResult);
// *aCanonized = aValue; 0.
ACI_RC mtdCanonizeDefault(const mtcColumn* aCanon, void** aCanonized, mtcEncryptInfo* aCanonInfo,
                          const mtcColumn* aColumn, void* aValue, mtcEncryptInfo* aColumnInfo,
                          mtcTemplate* aTemplate);
// Empty NUL-terminated text, length 0, result -1; returns 0.
ACI_RC mtdEncodeNA(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize, acp_uint8_t* aCompileFmt,
                   acp_uint32_t aCompileFmtLen, acp_uint8_t* aText, acp_uint32_t* aTextLen, ACI_RC* aRet);
// The column module's `value` slot over the text at value offset 0 with
// buffer size *aValueSize; the format is not used.
ACI_RC mtdDecodeDefault(mtcTemplate* aTemplate, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueSize,
                        acp_uint8_t* aCompileFmt, acp_uint32_t aCompileFmtLen, acp_uint8_t* aText,
                        acp_uint32_t aTextLen, ACI_RC* aRet);
// *aRet = 0; 0.
ACI_RC mtdCompileFmtDefault(mtcColumn* aColumn, acp_uint8_t* aCompiledFmt, acp_uint32_t* aCompiledFmtLen,
                            acp_uint8_t* aFormat, acp_uint32_t aFormatLen, ACI_RC* aRet);
// Nothing; 0.
ACI_RC mtdMakeColumnInfoDefault(void* aStmt, void* aTemplate, acp_uint32_t aIdx);
// 1.0.
acp_double_t mtdSelectivityNA(void* aColumnMax, void* aColumnMin, void* aValueMax, void* aValueMin);
// 1/3.
acp_double_t mtdSelectivityDefault(void* aColumnMax, void* aColumnMin, void* aValueMax, void* aValueMin);
// 0.
acp_uint32_t mtdHeaderSizeDefault();
// 0 (never NULL).
acp_bool_t mtdIsNullDefault(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag);
// Assertion: never called for LIST or NUMBER.
ACI_RC mtdStoredValue2MtdValueNA(acp_uint32_t aColumnSize, void* aDestValue, acp_uint32_t aDestValueOffset,
                                 acp_uint32_t aLength, const void* aValue);
// Record mtErrNotApplicable, then assertion.
acp_uint32_t mtdNullValueSizeNA();
acp_uint32_t mtdHeaderSizeNA();

// Records aCode with one argument text formatted by aFormat (at most 1023
// characters). Used by the lookups and modules.
void mtdSetErrorWithText(acp_uint32_t aCode, const acp_char_t* aFormat, ...);

#endif  // MTD_H
