// Preparing statements: the text is cut (multi-statement mode), converted
// to the database character set with its escape clauses rewritten, and
// sent as a prepare request with a column-information request; the prepare
// result fills the statement's identity and counts.
//
// A keyset-driven query is prepared in two exchanges: first the keyset
// column text ("SELECT _PROWID," + the select list ...) with its column
// information, kept as the backup IRD that describes the row-set query,
// then the keyset query ("SELECT _PROWID " + FROM ...), which is the one
// executed. A failed first exchange falls back to a static cursor on the
// given text (01S02 instead of its diagnostics).
//
// With deferred prepare on, the requests stay in the connection's block
// and leave with the next flush; the describe operations flush first.
//
// The scanners work on byte positions (0-based, -1 for not found) and stop
// at the given length; keywords compare ASCII case-insensitively. The
// builders write the texts positioned and bulk operations and the sensitive
// fetch send into the statement's buffers.
#ifndef ULN_PREPARE_H
#define ULN_PREPARE_H

#include "acpTypes.h"
#include "cmi.h"
#include "ulnSql.h"

struct ulnStmt;
struct ulnFnContext;
struct ulnPtContext;
struct ulnEscape;
struct ulnCharSet;

constexpr acp_uint8_t ULN_PREPARE_MODE_DIRECT = 1;
constexpr acp_uint8_t ULN_PREPARE_MODE_BY_NAME = 8;

typedef acp_sint32_t (*ulnPrepDoTextFunc)(ulnFnContext* aFnContext, ulnEscape* aEscape, ulnCharSet* aCharSet,
                                          const acp_char_t* aText, acp_sint32_t aLength);
// By the connection's NCHAR-literal-replace setting: ulnPrepDoText,
// ulnPrepDoTextNchar.
extern const ulnPrepDoTextFunc ulnPrepareReplaceMap[2];

// SQLPrepare (aByName NULL) and prepare by name.
SQLRETURN ulnPrepare(ulnStmt* aStmt, const acp_char_t* aText, acp_sint32_t aLength, const acp_char_t* aByName);
acp_sint32_t ulnPrepareCore(ulnFnContext* aFnContext, ulnPtContext* aPtContext, const acp_char_t* aText,
                            acp_sint32_t aLength, acp_uint8_t aMode);
// HY009 for a null text, HY090 for a length below 1 other than SQL_NTS (or
// an empty SQL_NTS text). 0 or -1.
acp_sint32_t ulnPrepCheckArgs(ulnFnContext* aFnContext, const acp_char_t* aText, acp_sint32_t aLength);
// Cuts the next statement off *aRest: *aText and *aLength the statement,
// *aRest NULL when nothing remains. -1 without a rest.
acp_sint32_t ulnPrepParseQueryStr(ulnFnContext* aFnContext, const acp_char_t** aText, acp_sint32_t* aLength,
                                  const acp_char_t** aRest, acp_sint32_t* aRestLength);
acp_sint32_t ulnPrepDoText(ulnFnContext* aFnContext, ulnEscape* aEscape, ulnCharSet* aCharSet,
                           const acp_char_t* aText, acp_sint32_t aLength);
acp_sint32_t ulnPrepDoTextNchar(ulnFnContext* aFnContext, ulnEscape* aEscape, ulnCharSet* aCharSet,
                                const acp_char_t* aText, acp_sint32_t aLength);
void ulnPrepPreDowngrade(ulnFnContext* aFnContext);
void ulnPrepPostDowngrade(ulnFnContext* aFnContext);
ACI_RC ulnCallbackPrepareResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                void* aUserContext);

// Scanners.
acp_sint32_t ulnPrepIndexOfNonWhitespaceAndComment(const acp_char_t* aText, acp_sint32_t aLength,
                                                   acp_sint32_t aStart);
acp_sint32_t ulnPrepIndexOfSelect(const acp_char_t* aText, acp_sint32_t aLength);
acp_bool_t ulnPrepIsSelect(const acp_char_t* aText, acp_sint32_t aLength);
acp_sint32_t ulnPrepIndexOfFrom(const acp_char_t* aText, acp_sint32_t aLength, acp_sint32_t aStart);
acp_sint32_t ulnPrepIndexOfFromEnd(const acp_char_t* aText, acp_sint32_t aLength, acp_sint32_t aStart);
acp_sint32_t ulnPrepIndexOfIdEnd(const acp_char_t* aText, acp_sint32_t aLength, acp_sint32_t aStart);
acp_sint32_t ulnPrepIndexOfNonSpace(const acp_char_t* aText, acp_sint32_t aLength, acp_sint32_t aStart);
// 0 with *aIsCreate 1 for CREATE [OR ...] PROCEDURE/FUNCTION texts; -1 for
// a null text or negative length.
acp_sint32_t ulnPrepIsCreateOfProcOrFunc(const acp_char_t* aText, acp_sint32_t aLength, acp_bool_t* aIsCreate);

// Builders. The first two write into aBuffer (aCapacity bytes, NUL
// included) and fail when SELECT / FROM is missing or the text does not fit.
acp_sint32_t ulnPrepBuildSelectForChkErr(acp_char_t* aBuffer, acp_uint32_t aCapacity, acp_uint32_t* aLength,
                                         const acp_char_t* aText, acp_sint32_t aTextLength);
acp_sint32_t ulnPrepBuildSelectForKeyset(acp_char_t* aBuffer, acp_uint32_t aCapacity, acp_uint32_t* aLength,
                                         const acp_char_t* aText, acp_sint32_t aTextLength);
acp_sint32_t ulnPrepBuildSelectBaseForRowset(ulnFnContext* aFnContext, const acp_char_t* aText,
                                             acp_sint32_t aLength);
acp_sint32_t ulnPrepBuildSelectForRowset(ulnFnContext* aFnContext, acp_uint32_t aRowCount);
// aIgnore: NULL, or one flag per result column (1 leaves it out).
acp_sint32_t ulnPrepBuildUpdateQstr(ulnFnContext* aFnContext, const acp_uint32_t* aIgnore);
acp_sint32_t ulnPrepBuildDeleteQstr(ulnFnContext* aFnContext);
acp_sint32_t ulnPrepBuildInsertQstr(ulnFnContext* aFnContext, const acp_uint32_t* aIgnore);
acp_sint32_t ulnPrepBackupColumnInfo(ulnFnContext* aFnContext);

#endif  // ULN_PREPARE_H
