// The three transition tables and the state-function table of the handle
// state machine (see ulnStateMachine.h). A cell is {state function index,
// state argument}; rows are function ids 0..73, columns states.
#include "ulnError.h"
#include "ulnStateMachine.h"

// Index of each state function in ulnStateFuncTbl.
#define SFI_00 0
// Each SFI_nn is the slot in ulnStateFuncTbl that holds ulnSFID_nn, not the number nn itself. Up
// to SFI_52 the two are equal, because every earlier slot that has no function is still present in
// the table, filled with NI.
#define SFI_01 1
#define SFI_02 2
#define SFI_03 3
#define SFI_05 5
#define SFI_07 7
#define SFI_08 8
#define SFI_09 9
#define SFI_10 10
#define SFI_16 16
#define SFI_17 17
#define SFI_18 18
#define SFI_19 19
#define SFI_20 20
#define SFI_21 21
#define SFI_22 22
#define SFI_23 23
#define SFI_24 24
#define SFI_25 25
#define SFI_26 26
#define SFI_27 27
#define SFI_28 28
#define SFI_29 29
#define SFI_36 36
#define SFI_37 37
#define SFI_38 38
#define SFI_39 39
#define SFI_40 40
#define SFI_41 41
#define SFI_42 42
#define SFI_43 43
#define SFI_44 44
#define SFI_45 45
#define SFI_46 46
#define SFI_47 47
#define SFI_49 49
#define SFI_50 50
#define SFI_51 51
#define SFI_52 52
// From here on the suffix and the slot differ. ulnSFID_60 follows ulnSFID_52 directly in slot 53,
// so SFI_60 is 53. After three NI slots ulnSFID_65 lands in 58, and so on up to SFI_96 at 85.
// Inserting or removing an entry in ulnStateFuncTbl shifts every later slot, and these values must
// move with it.
#define SFI_60 53
#define SFI_61 54
#define SFI_65 58
#define SFI_67 60
#define SFI_68 61
#define SFI_70 63
#define SFI_71 64
#define SFI_74 67
#define SFI_75 68
#define SFI_76 69
#define SFI_77 70
#define SFI_78 71
#define SFI_82 75
#define SFI_83 76
#define SFI_84 77
#define SFI_85 78
#define SFI_90 79
#define SFI_91 80
#define SFI_94 83
#define SFI_95 84
#define SFI_96 85

// Fills the slots that have no state function. This keeps the table positional, so each SFI value
// still lands on its own function.
#define NI ulnSF_NotImplemented

ulnStateFunc* const ulnStateFuncTbl[ULN_STATE_FUNC_COUNT] = {
    /*  0 */ ulnSFID_00, ulnSFID_01, ulnSFID_02, ulnSFID_03, NI, ulnSFID_05, NI, ulnSFID_07, ulnSFID_08, ulnSFID_09,
    /* 10 */ ulnSFID_10, NI, NI, NI, NI, NI, ulnSFID_16, ulnSFID_17, ulnSFID_18, ulnSFID_19,
    /* 20 */ ulnSFID_20, ulnSFID_21, ulnSFID_22, ulnSFID_23, ulnSFID_24, ulnSFID_25, ulnSFID_26, ulnSFID_27,
    /* 28 */ ulnSFID_28, ulnSFID_29,
    /* 30 */ NI, NI, NI, NI, NI, NI, ulnSFID_36, ulnSFID_37, ulnSFID_38, ulnSFID_39,
    /* 40 */ ulnSFID_40, ulnSFID_41, ulnSFID_42, ulnSFID_43, ulnSFID_44, ulnSFID_45, ulnSFID_46, ulnSFID_47,
    /* 48 */ NI, ulnSFID_49,
    /* 50 */ ulnSFID_50, ulnSFID_51, ulnSFID_52, ulnSFID_60, ulnSFID_61, NI, NI, NI, ulnSFID_65, NI,
    /* 60 */ ulnSFID_67, ulnSFID_68, NI, ulnSFID_70, ulnSFID_71, NI, NI, ulnSFID_74, ulnSFID_75, ulnSFID_76,
    /* 70 */ ulnSFID_77, ulnSFID_78, NI, NI, NI, ulnSFID_82, ulnSFID_83, ulnSFID_84, ulnSFID_85, ulnSFID_90,
    /* 80 */ ulnSFID_91, NI, NI, ulnSFID_94, ulnSFID_95, ulnSFID_96, NI};

// Second member of a cell when the state function gets no argument.
#define NONE ULN_STATE_ARG_NONE
// F(n) pastes n onto SFI_, so n must be written exactly as in the define name. F(08) expands to
// {SFI_08, NONE}, that is {8, NONE}, while F(90) becomes {79, NONE}.
#define F(n) {SFI_##n, NONE}
// Same cell with an explicit argument. The statement table passes error codes this way, e.g.
// FA(50, ulnErrorCode_InvalidCursorState) is {SFI_50, that code}.
#define FA(n, aArg) {SFI_##n, aArg}
// OK and the error cells that follow all select slot 0 (ulnSFID_00) and differ only in their
// argument. OK passes NONE; each of the others passes the ulnErrorCode value shown, and the
// SQLSTATE-style names match the standard ODBC state for that code.
#define OK {SFI_00, NONE}
#define IH {SFI_00, ulnErrorCode_InvalidHandle}
#define HY010 {SFI_00, ulnErrorCode_FunctionSequenceError}
#define HY011 {SFI_00, ulnErrorCode_AttributeCannotBeSetNow}
#define E24000 {SFI_00, ulnErrorCode_InvalidCursorState}
#define E08002 {SFI_00, ulnErrorCode_ConnectionNameInUse}
#define E08003 {SFI_00, ulnErrorCode_ConnectionDoesNotExist}
#define E25000 {SFI_00, ulnErrorCode_InvalidTransactionState}
#define E07005 {SFI_00, ulnErrorCode_NotCursorSpecification}

// Whole rows for function ids that do not apply to a handle type. The widths 3, 7 and 13 equal the
// column counts of the environment, connection and statement tables; a macro of the wrong width
// would not fit its table's row type.
#define IH3 {IH, IH, IH}
#define IH7 {IH, IH, IH, IH, IH, IH, IH}
#define IH13 {IH, IH, IH, IH, IH, IH, IH, IH, IH, IH, IH, IH, IH}

// Columns: E0, E1, E2.
const ulnStateTblEntry ulnStateEnvTbl[ULN_FID_MAX][3] = {
    /*  0 ALLOCHANDLE     */ {IH, F(90), OK},
    /*  1 */ IH3, /*  2 */ IH3, /*  3 */ IH3, /*  4 */ IH3, /*  5 */ IH3, /*  6 */ IH3, /*  7 */ IH3,
    /*  8 */ IH3, /*  9 */ IH3, /* 10 */ IH3, /* 11 */ IH3,
    /* 12 (no operation)  */ {IH, F(91), F(91)},
    /* 13 */ IH3, /* 14 */ IH3, /* 15 */ IH3,
    /* 16 ENDTRAN         */ {OK, OK, OK},
    /* 17 */ IH3, /* 18 */ IH3, /* 19 */ IH3, /* 20 */ IH3, /* 21 */ IH3, /* 22 */ IH3,
    /* 23 FREEHANDLE_ENV  */ {IH, F(94), HY010},
    /* 24 FREEHANDLE_DBC  */ {IH, IH, F(95)},
    /* 25 */ IH3, /* 26 */ IH3, /* 27 */ IH3, /* 28 */ IH3, /* 29 */ IH3, /* 30 */ IH3, /* 31 */ IH3,
    /* 32 */ IH3, /* 33 */ IH3, /* 34 */ IH3,
    /* 35 GETENVATTR      */ {IH, F(91), OK},
    /* 36 */ IH3, /* 37 */ IH3, /* 38 */ IH3, /* 39 */ IH3, /* 40 */ IH3, /* 41 */ IH3, /* 42 */ IH3,
    /* 43 */ IH3, /* 44 */ IH3, /* 45 */ IH3, /* 46 */ IH3, /* 47 */ IH3, /* 48 */ IH3, /* 49 */ IH3,
    /* 50 */ IH3, /* 51 */ IH3, /* 52 */ IH3, /* 53 */ IH3, /* 54 */ IH3, /* 55 */ IH3,
    /* 56 SETENVATTR      */ {IH, F(96), HY011},
    /* 57 */ IH3, /* 58 */ IH3, /* 59 */ IH3, /* 60 */ IH3, /* 61 */ IH3, /* 62 */ IH3, /* 63 */ IH3,
    /* 64 */ IH3, /* 65 */ IH3, /* 66 */ IH3, /* 67 */ IH3, /* 68 */ IH3, /* 69 */ IH3, /* 70 */ IH3,
    /* 71 */ IH3, /* 72 */ IH3, /* 73 */ IH3};

// Columns: C0 .. C6. The statement-operation rows (17, 18, 25, 26, 27, 40,
// 62, 64) are never read: a statement operation's object is a statement,
// whose connection-side effects ulnSFID_26 performs.
const ulnStateTblEntry ulnStateDbcTbl[ULN_FID_MAX][7] = {
    /*  0 ALLOCHANDLE     */ {IH, IH, F(60), F(60), F(61), OK, OK},
    /*  1 */ IH7, /*  2 */ IH7, /*  3 */ IH7, /*  4 */ IH7, /*  5 */ IH7, /*  6 */ IH7, /*  7 */ IH7,
    /*  8 */ IH7,
    /*  9 CONNECT         */ {IH, IH, F(85), E08002, E08002, E08002, E08002},
    /* 10 DRIVERCONNECT   */ {IH, IH, F(68), E08002, E08002, E08002, E08002},
    /* 11 */ IH7, /* 12 */ IH7, /* 13 */ IH7, /* 14 */ IH7,
    /* 15 DISCONNECT      */ {IH, IH, E08003, F(67), F(67), F(67), E25000},
    /* 16 ENDTRAN         */ {OK, OK, OK, OK, OK, F(70), OK},
    /* 17 EXECDIRECT      */ {IH, IH, IH, IH, IH, F(70), IH},
    /* 18 EXECUTE         */ {IH, IH, IH, IH, IH, F(70), IH},
    /* 19 */ IH7, /* 20 */ IH7, /* 21 */ IH7, /* 22 */ IH7, /* 23 */ IH7,
    /* 24 FREEHANDLE_DBC  */ {IH, IH, F(71), HY010, HY010, HY010, HY010},
    /* 25 FREEHANDLE_STMT */ {IH, IH, IH, IH, IH, F(74), F(75)},
    /* 26 FREEHANDLE_DESC */ {IH, IH, IH, IH, OK, OK, OK},
    /* 27 FREESTMT        */ {IH, IH, IH, IH, IH, IH, F(76)},
    /* 28 GETCONNECTATTR  */ {IH, IH, F(77), HY010, OK, OK, OK},
    /* 29 */ IH7, /* 30 */ IH7, /* 31 */ IH7, /* 32 */ IH7, /* 33 */ IH7, /* 34 */ IH7, /* 35 */ IH7,
    /* 36 GETFUNCTIONS    */ {IH, IH, HY010, HY010, OK, OK, OK},
    /* 37 GETINFO         */ {IH, IH, F(78), E08003, OK, OK, OK},
    /* 38 */ IH7, /* 39 */ IH7,
    /* 40 GETTYPEINFO     */ {IH, IH, IH, IH, IH, F(65), IH},
    /* 41 */ IH7,
    /* 42 NATIVESQL       */ {IH, IH, E08003, E08003, OK, OK, OK},
    /* 43 */ IH7, /* 44 */ IH7, /* 45 */ IH7, /* 46 */ IH7, /* 47 */ IH7, /* 48 */ IH7, /* 49 */ IH7,
    /* 50 */ IH7, /* 51 */ IH7,
    /* 52 SETCONNECTATTR  */ {IH, IH, F(82), HY010, F(83), F(83), F(84)},
    /* 53 */ IH7, /* 54 */ IH7, /* 55 */ IH7, /* 56 */ IH7, /* 57 */ IH7, /* 58 */ IH7, /* 59 */ IH7,
    /* 60 */ IH7, /* 61 */ IH7,
    /* 62 TABLES          */ {IH, IH, IH, IH, IH, F(65), IH},
    /* 63 */ IH7,
    /* 64 COLUMNS         */ {IH, IH, IH, IH, IH, F(65), IH},
    /* 65 */ IH7, /* 66 */ IH7, /* 67 */ IH7, /* 68 */ IH7, /* 69 */ IH7, /* 70 */ IH7, /* 71 */ IH7,
    /* 72 */ IH7, /* 73 */ IH7};

// Columns: S0 .. S12.
#define CATALOG_ROW {IH, F(08), F(09), F(09), F(10), E24000, E24000, E24000, HY010, HY010, HY010, F(01), F(01)}
// Row macros are shared by related functions, so editing one changes every row that uses it. LOB
// calls succeed without a state function in S1 through S10 and get HY010 in S11 and S12. Column 0
// (S0) is IH in every statement row.
#define LOB_ROW {IH, OK, OK, OK, OK, OK, OK, OK, OK, OK, OK, HY010, HY010}
// Fetch functions run state function 24 in S5 and 25 in S6, and report an invalid cursor state in
// S4. Every other allocated state gets a sequence error.
#define FETCH_ROW {IH, HY010, HY010, HY010, E24000, F(24), F(25), HY010, HY010, HY010, HY010, HY010, HY010}
// Binding is accepted without a state function in S1 through S7 and refused with HY010 from S8 on.
#define BIND_ROW {IH, OK, OK, OK, OK, OK, OK, OK, HY010, HY010, HY010, HY010, HY010}
// Used by NUMPARAMS and NUMRESULTCOLS. Function 7 runs in S2 through S7 and function 1 in S11 and
// S12; S1 and S8 through S10 get a sequence error.
#define F07_ROW {IH, HY010, F(07), F(07), F(07), F(07), F(07), F(07), HY010, HY010, HY010, F(01), F(01)}

const ulnStateTblEntry ulnStateStmtTbl[ULN_FID_MAX][13] = {
    /*  0 */ IH13,
    /*  1 BINDCOL         */ BIND_ROW,
    /*  2 BINDPARAMETER   */ BIND_ROW,
    /*  3 */ IH13,
    /*  4 BULKOPERATIONS  */ {IH, HY010, HY010, HY010, E24000, F(02), F(02), HY010, F(03), F(03), F(03), HY010, HY010},
    /*  5 CANCEL          */ {IH, OK, OK, OK, OK, OK, OK, OK, F(03), F(03), F(03), HY010, HY010},
    /*  6 CLOSECURSOR     */ {IH, E24000, E24000, E24000, E24000, F(05), F(05), F(05), HY010, HY010, HY010, HY010, HY010},
    /*  7 COLATTRIBUTE    */ {IH, HY010, OK, F(07), E24000, F(07), F(07), F(07), HY010, HY010, HY010, F(01), F(01)},
    /*  8 */ IH13, /*  9 */ IH13, /* 10 */ IH13, /* 11 */ IH13, /* 12 */ IH13,
    /* 13 DESCRIBECOL     */ {IH, HY010, E07005, F(07), E24000, F(07), F(07), F(07), HY010, HY010, HY010, F(01), F(01)},
    /* 14 DESCRIBEPARAM   */ {IH, HY010, F(07), F(07), OK, HY010, HY010, HY010, HY010, HY010, HY010, F(01), F(01)},
    /* 15 */ IH13, /* 16 */ IH13,
    /* 17 EXECDIRECT      */ {IH, F(16), F(17), F(17), F(18), E24000, E24000, E24000, HY010, HY010, HY010, F(01), OK},
    /* 18 EXECUTE         */ {IH, HY010, F(19), F(20), F(21), F(22), F(23), F(22), HY010, HY010, HY010, F(01), F(01)},
    /* 19 FETCH           */ FETCH_ROW,
    /* 20 FETCHSCROLL     */ FETCH_ROW,
    /* 21 EXTENDEDFETCH   */ FETCH_ROW,
    /* 22 FOREIGNKEYS     */ CATALOG_ROW,
    /* 23 */ IH13, /* 24 */ IH13,
    /* 25 FREEHANDLE_STMT */ {IH, F(26), F(26), F(26), F(26), F(26), F(26), F(26), F(26), F(26), F(26), F(26), F(26)},
    /* 26 */ IH13,
    /* 27 FREESTMT        */ {IH, OK, OK, OK, F(27), F(28), F(28), F(28), HY010, HY010, HY010, HY010, HY010},
    /* 28 */ IH13, /* 29 */ IH13,
    /* 30 GETDATA         */ {IH, HY010, HY010, HY010, E24000, E24000, F(29), F(29), HY010, HY010, HY010, F(01), F(01)},
    /* 31 */ IH13, /* 32 */ IH13, /* 33 */ IH13, /* 34 */ IH13, /* 35 */ IH13, /* 36 */ IH13, /* 37 */ IH13,
    /* 38 GETSTMTATTR     */ {IH, FA(36, ulnErrorCode_InvalidCursorState), FA(36, ulnErrorCode_InvalidCursorState),
                              FA(36, ulnErrorCode_InvalidCursorState), FA(36, ulnErrorCode_InvalidCursorState),
                              FA(36, ulnErrorCode_InvalidCursorState), F(37), F(38), HY010, HY010, HY010, HY010,
                              HY010},
    /* 39 */ IH13,
    /* 40 GETTYPEINFO     */ CATALOG_ROW,
    /* 41 MORERESULTS     */ {IH, OK, OK, OK, F(39), F(40), F(40), F(40), HY010, HY010, HY010, F(01), F(01)},
    /* 42 */ IH13,
    /* 43 NUMPARAMS       */ F07_ROW,
    /* 44 NUMRESULTCOLS   */ F07_ROW,
    /* 45 PARAMDATA       */ {IH, HY010, HY010, HY010, HY010, HY010, HY010, HY010, F(41), HY010, F(42), F(01), F(01)},
    /* 46 PREPARE         */ {IH, F(43), F(44), F(44), F(45), E24000, E24000, E24000, HY010, HY010, HY010, F(01), F(01)},
    /* 47 PRIMARYKEYS     */ CATALOG_ROW,
    /* 48 PROCEDURECOLUMNS*/ CATALOG_ROW,
    /* 49 PROCEDURES      */ CATALOG_ROW,
    /* 50 PUTDATA         */ {IH, HY010, HY010, HY010, HY010, HY010, HY010, HY010, HY010, F(46), F(47), F(01), F(01)},
    /* 51 ROWCOUNT        */ {IH, HY010, HY010, HY010, OK, OK, OK, OK, HY010, HY010, HY010, HY010, HY010},
    /* 52 */ IH13, /* 53 */ IH13, /* 54 */ IH13, /* 55 */ IH13, /* 56 */ IH13,
    /* 57 SETPOS          */ {IH, HY010, HY010, HY010, E24000, E24000, F(49), F(49), HY010, HY010, HY010, HY010, HY010},
    /* 58 SETSTMTATTR     */ {IH, OK, FA(50, ulnErrorCode_AttributeCannotBeSetNow),
                              FA(50, ulnErrorCode_AttributeCannotBeSetNow), FA(50, ulnErrorCode_InvalidCursorState),
                              FA(50, ulnErrorCode_InvalidCursorState), FA(50, ulnErrorCode_InvalidCursorState),
                              FA(50, ulnErrorCode_InvalidCursorState), F(51), F(51), F(51), F(51), F(51)},
    /* 59 SPECIALCOLUMNS  */ CATALOG_ROW,
    /* 60 STATISTICS      */ CATALOG_ROW,
    /* 61 TABLEPRIVILEGES */ CATALOG_ROW,
    /* 62 TABLES          */ CATALOG_ROW,
    /* 63 */ IH13,
    /* 64 COLUMNS         */ CATALOG_ROW,
    /* 65 BINDFILETOCOL   */ BIND_ROW,
    /* 66 BINDFILETOPARAM */ BIND_ROW,
    /* 67 GETLOB          */ LOB_ROW,
    /* 68 PUTLOB          */ LOB_ROW,
    /* 69 GETLOBLENGTH    */ LOB_ROW,
    /* 70 FREELOB         */ LOB_ROW,
    /* 71 GETPLAN         */ {IH, OK, OK, OK, OK, OK, OK, OK, OK, OK, OK, OK, OK},
    /* 72 */ IH13,
    /* 73 TRIMLOB         */ LOB_ROW};
