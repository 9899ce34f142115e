// The call gates of the call-level interface and the handle state machine.
//
// Every operation on a handle passes ulnEnter before its work and ulnExit
// after it. ulnEnter checks the handle type, takes the handle's lock (held
// for the whole call), clears the handle's old diagnostics and asks the
// state table whether the call may run; ulnExit runs the same cell's state
// function again to move the handle to its new state, then clears the busy
// mark and releases the lock (also when the exit transition fails).
//
// States (ODBC), with the roads this client takes:
//
//   environment  E1 --alloc dbc (F90)--> E2 --free last dbc (F95)--> E1
//                (freed only in E1)
//   connection   C2 --connect (F85/F68)--> C4 --alloc stmt (F61)--> C5
//                C5 --free last stmt (F26)--> C4 --disconnect (F67)--> C2
//                (freed only in C2; C3 and C6 are never entered)
//   statement    S1 --prepare--> S2 (no result set) / S3 (result set)
//                S1..S4 --execute--> S4 (no cursor) / S5 (cursor open) / S8 (need data)
//                S8 --param data--> S9 --put data--> S10 --param data--> S4/S5
//                S5 --fetch--> S6;  S5..S7 --close--> S3 (prepared) / S1
//
// The tables: one row per function id (0..73) and one cell per state; a cell
// is a state function index into ulnStateFuncTbl and a state argument (a
// client error code, or ULN_STATE_ARG_NONE). Descriptors are never looked
// up: their calls always run.
//
// Arguments of ulnEnter that the state functions read (aArgs):
//   ULN_FID_ALLOCHANDLE                 acp_sint16_t*  handle type to allocate
//   ULN_FID_FREEHANDLE_DBC              ulnEnv*        the parent environment
//   ULN_FID_FREEHANDLE_STMT             ulnDbc*        the parent connection
//   ULN_FID_FREESTMT                    acp_uint16_t*  option
//   ULN_FID_PUTDATA                     acp_sint32_t*  length or indicator
//   ULN_FID_GET/SETCONNECTATTR, ULN_FID_GETSTMTATTR, ULN_FID_SETSTMTATTR,
//   ULN_FID_SETENVATTR, ULN_FID_GETINFO acp_sint32_t*  attribute / information id
//
// Threads: a connection's calls and those of its statements and descriptors
// run one at a time (one shared lock); different connections run in
// parallel; the environment lock is taken before a connection's. A cancel of
// a statement that waits for no data runs without the lock. With
// FORCE_UNLOCK=1 a disconnect, end of transaction or statement free takes
// the lock from whoever holds it and then waits until no call on the
// connection is inside (ulnLock.h): the call it was taken from ends with its
// own result first.
#ifndef ULN_STATE_MACHINE_H
#define ULN_STATE_MACHINE_H

#include "ulnFnContext.h"

struct ulnStmt;

constexpr acp_uint32_t ULN_STATE_FUNC_COUNT = 87;

struct ulnStateTblEntry {
  acp_uint32_t mFuncIndex;   // index into ulnStateFuncTbl
  acp_uint32_t mStateArg;    // client error code or ULN_STATE_ARG_NONE
};

extern ulnStateFunc* const ulnStateFuncTbl[ULN_STATE_FUNC_COUNT];
extern const ulnStateTblEntry ulnStateEnvTbl[ULN_FID_MAX][3];
extern const ulnStateTblEntry ulnStateDbcTbl[ULN_FID_MAX][7];
extern const ulnStateTblEntry ulnStateStmtTbl[ULN_FID_MAX][13];

// 0: the call may run (the handle is locked, unless it is the unlocked
// cancel, and marked busy with the function id); -1: refused, the context's
// return code says why and nothing is held.
acp_sint32_t ulnEnter(ulnFnContext* aFnContext, void* aArgs);
// 0, or -1 when the exit transition failed; always gives back what ulnEnter
// took (the unlocked cancel leaves the busy mark as it is).
acp_sint32_t ulnExit(ulnFnContext* aFnContext);
// When the statement's deferred-prepare marker is set: the cell is looked up
// again for the current state and the marker cleared.
void ulnUpdateDeferredState(ulnFnContext* aFnContext, ulnStmt* aStmt);
// The state function of the cell for the handle's type and state (argument
// stored in the context), without calling it.
ulnStateFunc* ulnStateGetStateFunc(ulnFnContext* aFnContext);
// True when the statement has a result set.
acp_bool_t ulnStateCheckR(ulnFnContext* aFnContext);
acp_bool_t ulnStateCheckLastResult();

// The state functions (index in ulnStateFuncTbl in the comment of the table).
acp_sint32_t ulnSFID_00(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_01(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_02(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_03(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_05(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_07(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_08(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_09(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_10(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_16(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_17(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_18(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_19(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_20(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_21(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_22(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_23(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_24(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_25(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_26(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_27(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_28(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_29(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_36(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_37(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_38(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_39(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_40(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_41(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_42(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_43(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_44(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_45(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_46(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_47(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_49(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_50(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_51(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_52(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_60(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_61(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_65(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_67(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_68(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_70(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_71(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_74(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_75(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_76(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_77(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_78(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_82(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_83(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_84(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_85(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_90(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_91(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_94(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_95(ulnFnContext* aFnContext);
acp_sint32_t ulnSFID_96(ulnFnContext* aFnContext);
acp_sint32_t ulnSF_NotImplemented(ulnFnContext* aFnContext);

#endif  // ULN_STATE_MACHINE_H
