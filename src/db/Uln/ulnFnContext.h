// The function context: the record of one call of the call-level interface,
// on the caller's stack. Every operation builds one (ulnInitializeFnContext),
// passes ulnEnter, does its work recording failures as diagnostics (which
// set the context's return code), passes ulnExit and returns the context's
// return code.
#ifndef ULN_FN_CONTEXT_H
#define ULN_FN_CONTEXT_H

#include "acpTypes.h"
#include "ulnObject.h"
#include "ulnSql.h"

struct ulnFnContext;
struct ulnEnv;
struct ulnDbc;
struct ulnStmt;
struct ulnDesc;

// A state function (ulnStateMachine.h): 0 go on, -1 refuse or fail.
typedef acp_sint32_t ulnStateFunc(ulnFnContext* aFnContext);

// Phase of the call.
enum ulnFnContextWhere : acp_uint32_t {
  ULN_STATE_ENTRY_POINT = 0,
  ULN_STATE_EXIT_POINT = 1,
  ULN_STATE_NOWHERE = 2
};

// The state argument that means "no error".
constexpr acp_uint32_t ULN_STATE_ARG_NONE = 0x52000000;

// Execution flag: the server reported a per-row error.
constexpr acp_uint32_t ULN_FN_FLAG_ROW_ERROR = 2;

struct ulnFnHandle {
  ulnObject* mObj;
};

struct ulnFnContext {
  ulnFnHandle mHandle;
  acp_uint32_t mObjType;
  acp_uint32_t mFuncID;
  acp_uint32_t mWhere;
  ulnStateFunc* mStateFunc;
  acp_uint32_t mUlErrorCode;   // the state argument of the chosen cell
  acp_uint32_t mFlag;
  SQLRETURN mSqlReturn;
  void* mArgs;
  acp_uint8_t mIsLocked;
  acp_uint8_t mRetryAfterRefusal;  // connect: the second attempt after native error 266350
};

// Context for operation aFuncId on aObject (may be NULL) of type aObjType;
// resets the return code kept in the object's diagnostic header.
void ulnInitializeFnContext(ulnFnContext* aFnContext, acp_uint32_t aFuncId, ulnObject* aObject,
                            acp_uint32_t aObjType);

inline SQLRETURN ulnFnContextGetSqlReturn(const ulnFnContext* aFnContext) { return aFnContext->mSqlReturn; }
void ulnFnContextSetSqlReturn(ulnFnContext* aFnContext, SQLRETURN aRc);

// The connection of the context's object: itself, a statement's parent, a
// descriptor's connection (directly or through its statement); NULL for an
// environment or when there is none.
ulnDbc* ulnFnContextGetDbc(ulnFnContext* aFnContext);
ulnDbc* ulnObjectGetDbc(ulnObject* aObject);

#endif  // ULN_FN_CONTEXT_H
