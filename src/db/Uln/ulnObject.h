// Handles of the call-level interface: the common object header, the
// object and descriptor types, the function ids of the operations and the
// handle states.
//
// A handle is a pointer to an object that begins with ulnObject. The object
// type is checked by every call (ulnEnter); a destroyed object gets the type
// ULN_OBJ_TYPE_DESTROYED so that a stale handle is refused as invalid for as
// long as its memory is not reused.
#ifndef ULN_OBJECT_H
#define ULN_OBJECT_H

#include <cstddef>

#include "aceAssert.h"
#include "acpList.h"
#include "acpTypes.h"
#include "ulnDiagnostic.h"
#include "ulnLock.h"
#include "uluMemory.h"

// Internal invariants stop the process with the condition, the unit's
// source path (ULN_SOURCE, defined by each unit) and the line.
#define ULN_ASSERT(aExpr)                          \
  do {                                             \
    if (!(aExpr)) {                                \
      aceAssert(#aExpr, ULN_SOURCE, __LINE__);     \
    }                                              \
  } while (0)

enum ulnObjType : acp_uint32_t {
  ULN_OBJ_TYPE_MIN = 0,
  ULN_OBJ_TYPE_ENV = 1,
  ULN_OBJ_TYPE_DBC = 2,
  ULN_OBJ_TYPE_STMT = 3,
  ULN_OBJ_TYPE_DESC = 4,
  ULN_OBJ_TYPE_MAX = 5,
  ULN_OBJ_TYPE_DESTROYED = 6
};

enum ulnDescType : acp_uint32_t {
  ULN_DESC_TYPE_NODESC = 0,
  ULN_DESC_TYPE_APD = 1,
  ULN_DESC_TYPE_ARD = 2,
  ULN_DESC_TYPE_IRD = 3,
  ULN_DESC_TYPE_IPD = 4,
  ULN_DESC_TYPE_MAX = 5
};

// Function ids of the operations that pass the gates (ulnStateMachine.h).
// Ids 3, 8, 11, 12, 29, 31, 33, 34, 39, 53, 55, 63 and 72 name no operation.
enum ulnFunctionId : acp_uint32_t {
  ULN_FID_ALLOCHANDLE = 0,
  ULN_FID_BINDCOL = 1,
  ULN_FID_BINDPARAMETER = 2,
  ULN_FID_BULKOPERATIONS = 4,
  ULN_FID_CANCEL = 5,
  ULN_FID_CLOSECURSOR = 6,
  ULN_FID_COLATTRIBUTE = 7,
  ULN_FID_CONNECT = 9,
  ULN_FID_DRIVERCONNECT = 10,
  ULN_FID_DESCRIBECOL = 13,
  ULN_FID_DESCRIBEPARAM = 14,
  ULN_FID_DISCONNECT = 15,
  ULN_FID_ENDTRAN = 16,
  ULN_FID_EXECDIRECT = 17,
  ULN_FID_EXECUTE = 18,
  ULN_FID_FETCH = 19,
  ULN_FID_FETCHSCROLL = 20,
  ULN_FID_EXTENDEDFETCH = 21,
  ULN_FID_FOREIGNKEYS = 22,
  ULN_FID_FREEHANDLE_ENV = 23,
  ULN_FID_FREEHANDLE_DBC = 24,
  ULN_FID_FREEHANDLE_STMT = 25,
  ULN_FID_FREEHANDLE_DESC = 26,
  ULN_FID_FREESTMT = 27,
  ULN_FID_GETCONNECTATTR = 28,
  ULN_FID_GETDATA = 30,
  ULN_FID_GETDESCREC = 32,
  ULN_FID_GETENVATTR = 35,
  ULN_FID_GETFUNCTIONS = 36,
  ULN_FID_GETINFO = 37,
  ULN_FID_GETSTMTATTR = 38,
  ULN_FID_GETTYPEINFO = 40,
  ULN_FID_MORERESULTS = 41,
  ULN_FID_NATIVESQL = 42,
  ULN_FID_NUMPARAMS = 43,
  ULN_FID_NUMRESULTCOLS = 44,
  ULN_FID_PARAMDATA = 45,
  ULN_FID_PREPARE = 46,
  ULN_FID_PRIMARYKEYS = 47,
  ULN_FID_PROCEDURECOLUMNS = 48,
  ULN_FID_PROCEDURES = 49,
  ULN_FID_PUTDATA = 50,
  ULN_FID_ROWCOUNT = 51,
  ULN_FID_SETCONNECTATTR = 52,
  ULN_FID_SETDESCFIELD = 54,
  ULN_FID_SETENVATTR = 56,
  ULN_FID_SETPOS = 57,
  ULN_FID_SETSTMTATTR = 58,
  ULN_FID_SPECIALCOLUMNS = 59,
  ULN_FID_STATISTICS = 60,
  ULN_FID_TABLEPRIVILEGES = 61,
  ULN_FID_TABLES = 62,
  ULN_FID_COLUMNS = 64,
  ULN_FID_BINDFILETOCOL = 65,
  ULN_FID_BINDFILETOPARAM = 66,
  ULN_FID_GETLOB = 67,
  ULN_FID_PUTLOB = 68,
  ULN_FID_GETLOBLENGTH = 69,
  ULN_FID_FREELOB = 70,
  ULN_FID_GETPLAN = 71,
  ULN_FID_TRIMLOB = 73,
  ULN_FID_NONE = 74,   // idle busy mark, empty pending function
  ULN_FID_MAX = 74     // rows of the state tables
};

// Handle states. Environment E0..E2, connection C0..C6, statement S0..S12.
enum ulnState : acp_uint16_t {
  ULN_S_E0 = 0, ULN_S_E1 = 1, ULN_S_E2 = 2,
  ULN_S_C0 = 0, ULN_S_C1 = 1, ULN_S_C2 = 2, ULN_S_C3 = 3, ULN_S_C4 = 4, ULN_S_C5 = 5, ULN_S_C6 = 6,
  ULN_S_S0 = 0, ULN_S_S1 = 1, ULN_S_S2 = 2, ULN_S_S3 = 3, ULN_S_S4 = 4, ULN_S_S5 = 5, ULN_S_S6 = 6,
  ULN_S_S7 = 7, ULN_S_S8 = 8, ULN_S_S9 = 9, ULN_S_S10 = 10, ULN_S_S11 = 11, ULN_S_S12 = 12
};

// Descriptor header states: who allocated the descriptor.
constexpr acp_uint16_t ULN_DESC_ALLOCATED_BY_STMT = 1;
constexpr acp_uint16_t ULN_DESC_ALLOCATED_BY_USER = 2;

struct ulnObject {
  acp_list_node_t mList;         // in the parent's child list; mObj = the object
  acp_uint32_t mType;            // ulnObjType
  acp_uint32_t mDescType;        // ulnDescType; 0 for non-descriptors
  acp_uint16_t mState;           // ulnState (descriptors: allocation kind)
  acp_uint32_t mExecFuncID;      // busy mark: ULN_FID_NONE when idle (atomic)
  uluChunkPool* mPool;
  uluMemory* mMemory;            // the object itself lives here
  ulnLock* mLock;                // own (env, dbc) or the connection's
  ulnCond* mCond;                // connections only
  ulnDiagHeader mDiagHeader;
  acp_sint32_t mSqlErrorRecordNumber;  // next record of the old-style error call
};

// Fills the header (aType strictly between the bounds; a NULL object, pool
// or memory is an internal fault): unlinked, idle, no lock or condition yet,
// record number 1.
void ulnObjectInitialize(ulnObject* aObject, acp_uint32_t aType, acp_uint32_t aDescType, acp_uint16_t aState,
                         uluChunkPool* aPool, uluMemory* aMemory);
acp_sint32_t ulnObjectGetSqlErrorRecordNumber(ulnObject* aObject);
void ulnObjectSetSqlErrorRecordNumber(ulnObject* aObject, acp_sint32_t aNumber);

inline acp_uint32_t ulnObjectGetType(const ulnObject* aObject) {
  return __atomic_load_n(&aObject->mType, __ATOMIC_ACQUIRE);
}
inline void ulnObjectSetType(ulnObject* aObject, acp_uint32_t aType) {
  __atomic_store_n(&aObject->mType, aType, __ATOMIC_RELEASE);
}
// A handle as the application gave it, checked before anything reads it as
// an object of its type (its sub-statement, its XA switch, its parent):
// every handle object begins with ulnObject, so its type is the one field
// that may be read from any of them.
//
// ulnObjectIsHandleOf: true when aHandle is an object of type aType (a
// freed one has the type ULN_OBJ_TYPE_DESTROYED). A value that cannot be an
// object (null, in the first page of the address space, or not aligned for
// the header) is none and is not read; otherwise only the type is read.
// Changes nothing.
//
// ulnObjectCheckHandle: SQL_SUCCESS when ulnObjectIsHandleOf holds;
// otherwise SQL_INVALID_HANDLE, the result the call must give, after
// setting it as the return code of a live object of another type (no
// record is made, nothing else is touched).
acp_bool_t ulnObjectIsHandleOf(const void* aHandle, acp_uint32_t aType);
// The header of a handle object: the handle itself, taken as it is
// (whatever it points at, null included) without touching it; the gate of
// the call checks it.
template <typename T>
inline ulnObject* ulnObjectOf(T* aHandle) {
  static_assert(offsetof(T, mObj) == 0, "a handle object begins with its header");
  return reinterpret_cast<ulnObject*>(aHandle);
}
SQLRETURN ulnObjectCheckHandle(void* aHandle, acp_uint32_t aType);

inline acp_uint16_t ulnObjectGetState(const ulnObject* aObject) { return aObject->mState; }
inline void ulnObjectSetState(ulnObject* aObject, acp_uint16_t aState) { aObject->mState = aState; }

// Texts of the enums ("ULN_OBJ_TYPE_DBC", "ULN_FID_EXECUTE", ...); values
// they do not know print as "0x%08X".
const acp_char_t* STR_ulnObjType(acp_uint32_t aType);
const acp_char_t* STR_ulnFunctionId(acp_uint32_t aFuncId);

#endif  // ULN_OBJECT_H
