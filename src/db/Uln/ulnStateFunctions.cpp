// The state functions of the handle state machine. Each runs twice per call:
// at entry (ULN_STATE_ENTRY_POINT), where it may refuse the call, and at exit
// (ULN_STATE_EXIT_POINT), where it moves the handle to its new state from the
// call's return code. Transitions are drawn in ulnStateMachine.h.
#include "ulnDbc.h"
#include "ulnEnv.h"
#include "ulnError.h"
#include "ulnLock.h"
#include "ulnStateMachine.h"
#include "ulnStmt.h"

#define ULN_SOURCE "src/ul/uln/ulnStateMachine"

namespace {

// mWhere is set by ulnEnter just before the entry run and by ulnExit just before the exit run, so
// every state function tests these two to tell which of its two runs this is.
bool sAtEntry(const ulnFnContext* aFnContext) { return aFnContext->mWhere == ULN_STATE_ENTRY_POINT; }
bool sAtExit(const ulnFnContext* aFnContext) { return aFnContext->mWhere == ULN_STATE_EXIT_POINT; }

// These casts trust that the handle's object really is of the named type, so a state function may
// only use the accessor that matches the table row it is reached from.
ulnStmt* sStmt(ulnFnContext* aFnContext) { return reinterpret_cast<ulnStmt*>(aFnContext->mHandle.mObj); }
ulnDbc* sDbc(ulnFnContext* aFnContext) { return reinterpret_cast<ulnDbc*>(aFnContext->mHandle.mObj); }
ulnEnv* sEnv(ulnFnContext* aFnContext) { return reinterpret_cast<ulnEnv*>(aFnContext->mHandle.mObj); }

// Moves only the handle the call was made on; parent handles are moved directly with
// ulnObjectSetState (see ulnSFID_26, ulnSFID_71 and ulnSFID_95).
void sSetState(ulnFnContext* aFnContext, acp_uint16_t aState) {
  ulnObjectSetState(aFnContext->mHandle.mObj, aState);
}

// SQL_SUCCEEDED holds for SQL_SUCCESS and SQL_SUCCESS_WITH_INFO only, so SQL_NO_DATA,
// SQL_NEED_DATA, SQL_STILL_EXECUTING and SQL_ERROR all count as not succeeded here.
bool sSucceeded(const ulnFnContext* aFnContext) { return SQL_SUCCEEDED(aFnContext->mSqlReturn) == ACP_TRUE; }

// Execute-style exits also accept SQL_NO_DATA, so a call that returns no data still moves the
// statement on.
bool sSucceededOrNoData(const ulnFnContext* aFnContext) {
  return sSucceeded(aFnContext) || aFnContext->mSqlReturn == SQL_NO_DATA;
}

bool sPrepared(ulnFnContext* aFnContext) { return sStmt(aFnContext)->mIsPrepared != 0; }

bool sHasColumns(ulnFnContext* aFnContext) { return ulnStmtGetColumnCount(sStmt(aFnContext)) != 0; }

// The cursor opens on S5.
void sToS5AndOpen(ulnFnContext* aFnContext) {
  sSetState(aFnContext, ULN_S_S5);
  ulnCursorOpen(&sStmt(aFnContext)->mCursor);
}

// S3 or S2 by whether the statement has columns (or a result set).
void sToPrepared(ulnFnContext* aFnContext, bool aWithResult) {
  sSetState(aFnContext, aWithResult ? ULN_S_S3 : ULN_S_S2);
}

// The diagnostic is always recorded and the result of ulnError is ignored, so the caller always
// gets -1 and ulnEnter refuses the call; the argument is empty unless a message is given.
acp_sint32_t sRefuse(ulnFnContext* aFnContext, acp_uint32_t aCode, const acp_char_t* aArgument = "") {
  (void)ulnError(aFnContext, aCode, aArgument);
  return -1;
}

bool sIsCursorAttribute(acp_sint32_t aAttribute) {
  return aAttribute == SQL_ATTR_CURSOR_TYPE || aAttribute == SQL_ATTR_CONCURRENCY ||
         aAttribute == SQL_ATTR_SIMULATE_CURSOR || aAttribute == SQL_ATTR_USE_BOOKMARKS ||
         aAttribute == SQL_ATTR_CURSOR_SENSITIVITY || aAttribute == SQL_ATTR_CURSOR_SCROLLABLE;
}

// aArgs is read as the type the header's argument table gives for the function id, so these
// readers are only valid in cells of function ids whose argument has that type.
acp_sint32_t sArgInt32(ulnFnContext* aFnContext) { return *static_cast<acp_sint32_t*>(aFnContext->mArgs); }
acp_sint16_t sArgHandleType(ulnFnContext* aFnContext) { return *static_cast<acp_sint16_t*>(aFnContext->mArgs); }

// Both bounds are inclusive: sInRange(105, 101, 105) is true and sInRange(106, 101, 105) is false.
bool sInRange(acp_sint32_t aValue, acp_sint32_t aLow, acp_sint32_t aHigh) {
  return aValue >= aLow && aValue <= aHigh;
}

// Execute and execute direct from a state without a cursor.
acp_sint32_t sExecuteExit(ulnFnContext* aFnContext, bool aErrorToS1) {
  if (!sAtExit(aFnContext)) {
    return 0;
  }
  SQLRETURN sRc = aFnContext->mSqlReturn;
  if (sSucceededOrNoData(aFnContext)) {
    if (ulnStateCheckR(aFnContext) == ACP_TRUE) {
      sToS5AndOpen(aFnContext);
    } else {
      sSetState(aFnContext, ULN_S_S4);
    }
  } else if (sRc == SQL_NEED_DATA) {
    sSetState(aFnContext, ULN_S_S8);
  } else if (sRc == SQL_ERROR && aErrorToS1) {
    sSetState(aFnContext, ULN_S_S1);
  }
  return 0;
}

// More results: a result set gives S5, a row count S4; the end of the
// results returns to the prepared state or S1.
acp_sint32_t sMoreResultsExit(ulnFnContext* aFnContext, acp_uint16_t aPreparedState) {
  if (!sAtExit(aFnContext)) {
    return 0;
  }
  ulnStmt* sStatement = sStmt(aFnContext);
  if (sSucceeded(aFnContext)) {
    ulnResult* sResult = sStatement->mCurrentResult;
    // On success a current result must exist, and it must be either a result set or a row count;
    // the result-set bit is checked first, so a result carrying both bits goes to S5.
    ULN_ASSERT(sResult != NULL);
    if ((sResult->mType & ULN_RESULT_TYPE_RESULTSET) != 0) {
      sSetState(aFnContext, ULN_S_S5);
    } else {
      ULN_ASSERT((sResult->mType & ULN_RESULT_TYPE_ROWCOUNT) != 0);
      sSetState(aFnContext, ULN_S_S4);
    }
  } else if (aFnContext->mSqlReturn == SQL_NO_DATA) {
    // The cast keeps both arms of the conditional the same type as aPreparedState.
    sSetState(aFnContext, sPrepared(aFnContext) ? aPreparedState : static_cast<acp_uint16_t>(ULN_S_S1));
  }
  return 0;
}

// Never lets the call run: at entry a prepared statement gets invalid cursor state with an
// explanatory message and any other statement gets a function sequence error. The exit run does
// nothing.
acp_sint32_t sExecuteWithOpenCursorEntry(ulnFnContext* aFnContext) {
  if (!sAtEntry(aFnContext)) {
    return 0;
  }
  if (sPrepared(aFnContext)) {
    return sRefuse(aFnContext, ulnErrorCode_InvalidCursorState,
                   "Cursor is still open. SQLCloseCursor() needs to be called.");
  }
  return sRefuse(aFnContext, ulnErrorCode_FunctionSequenceError);
}

// On success the cursor opens in S5; on failure the state is kept unless aFailureToS1 is set.
acp_sint32_t sCatalogExit(ulnFnContext* aFnContext, bool aFailureToS1) {
  if (!sAtExit(aFnContext)) {
    return 0;
  }
  if (sSucceeded(aFnContext)) {
    sToS5AndOpen(aFnContext);
  } else if (aFailureToS1) {
    sSetState(aFnContext, ULN_S_S1);
  }
  return 0;
}

// A successful prepare picks S3 when ulnStateCheckR sees result sets and S2 otherwise; on failure
// the state is kept unless aFailureToS1 is set.
acp_sint32_t sPrepareExit(ulnFnContext* aFnContext, bool aFailureToS1) {
  if (!sAtExit(aFnContext)) {
    return 0;
  }
  if (sSucceeded(aFnContext)) {
    sToPrepared(aFnContext, ulnStateCheckR(aFnContext) == ACP_TRUE);
  } else if (aFailureToS1) {
    sSetState(aFnContext, ULN_S_S1);
  }
  return 0;
}

// Only a successful connect moves the connection to C4; entry and failures change nothing.
acp_sint32_t sConnectExit(ulnFnContext* aFnContext) {
  if (sAtExit(aFnContext) && sSucceeded(aFnContext)) {
    sSetState(aFnContext, ULN_S_C4);
  }
  return 0;
}

// SQL_STILL_EXECUTING goes to S11 and SQL_NEED_DATA to S8; every other code leaves the state
// unchanged.
acp_sint32_t sStillExecutingOrNeedDataExit(ulnFnContext* aFnContext) {
  if (!sAtExit(aFnContext)) {
    return 0;
  }
  if (aFnContext->mSqlReturn == SQL_STILL_EXECUTING) {
    sSetState(aFnContext, ULN_S_S11);
  } else if (aFnContext->mSqlReturn == SQL_NEED_DATA) {
    sSetState(aFnContext, ULN_S_S8);
  }
  return 0;
}

// The fetched state a need-data phase of set position or bulk operations
// returns to.
acp_uint16_t sFetchedState(ulnStmt* aStmt) {
  if (aStmt->mLastFetchFuncID == ULN_FID_FETCH || aStmt->mLastFetchFuncID == ULN_FID_FETCHSCROLL) {
    return ULN_S_S6;
  }
  ULN_ASSERT(aStmt->mLastFetchFuncID == ULN_FID_EXTENDEDFETCH);
  return ULN_S_S7;
}

}  // namespace

// The cell's argument: none runs the call; invalid handle sets
// SQL_INVALID_HANDLE; any other code is raised and refuses an error.
acp_sint32_t ulnSFID_00(ulnFnContext* aFnContext) {
  // mUlErrorCode holds the cell's state argument, which ulnStateGetStateFunc stored just before
  // this function was chosen.
  acp_uint32_t sArg = aFnContext->mUlErrorCode;
  if (sArg == ULN_STATE_ARG_NONE) {
    return 0;
  }
  // Whether the call is refused depends on ulnError's own result: nonzero gives -1, zero lets the
  // call go on. The check runs at both entry and exit.
  return ulnError(aFnContext, sArg) != 0 ? -1 : 0;
}

// Refuses at entry without recording any diagnostic of its own; the exit run returns 0.
acp_sint32_t ulnSFID_01(ulnFnContext* aFnContext) { return sAtEntry(aFnContext) ? -1 : 0; }

acp_sint32_t ulnSFID_02(ulnFnContext* aFnContext) { return sStillExecutingOrNeedDataExit(aFnContext); }

acp_sint32_t ulnSFID_03(ulnFnContext* aFnContext) {
  if (!sAtExit(aFnContext)) {
    return 0;
  }
  ulnStmt* sStatement = sStmt(aFnContext);
  // The id of the function that left the statement waiting for data decides where it goes back to;
  // it is read with ulnBusyLoad and cleared with ulnBusyStore below.
  switch (ulnBusyLoad(&sStatement->mNeedDataFuncID)) {
    case ULN_FID_BULKOPERATIONS:
      // Bulk operations with no earlier fetch go back to S5; after a fetch they go back to the
      // fetched state.
      if (sStatement->mLastFetchFuncID == ULN_FID_NONE) {
        sSetState(aFnContext, ULN_S_S5);
      } else {
        sSetState(aFnContext, sFetchedState(sStatement));
      }
      break;
    case ULN_FID_EXECDIRECT:
      sSetState(aFnContext, ULN_S_S1);
      break;
    case ULN_FID_EXECUTE:
      sSetState(aFnContext, ulnStateCheckR(aFnContext) == ACP_TRUE ? ULN_S_S3 : ULN_S_S2);
      break;
    case ULN_FID_SETPOS:
      sSetState(aFnContext, sFetchedState(sStatement));
      break;
    // With no pending function the marker is already clear, so this case returns before the store.
    case ULN_FID_NONE:
      return 0;
    default:
      ULN_ASSERT(ulnBusyLoad(&sStatement->mNeedDataFuncID) == ULN_FID_NONE);
      break;
  }
  // The marker is cleared so that later calls do not see a need-data phase that has ended.
  ulnBusyStore(&sStatement->mNeedDataFuncID, ULN_FID_NONE);
  return 0;
}

acp_sint32_t ulnSFID_05(ulnFnContext* aFnContext) {
  if (sAtExit(aFnContext)) {
    // Runs at exit whatever the return code: a prepared statement goes to S3, any other to S1.
    sSetState(aFnContext, sPrepared(aFnContext) ? ULN_S_S3 : ULN_S_S1);
  }
  return 0;
}

// Lets the call run at entry and changes no state at exit; ulnSFID_25, 29, 37, 38, 65, 70, 74 to
// 76 and 94 behave the same way.
acp_sint32_t ulnSFID_07(ulnFnContext* aFnContext) { return (void)aFnContext, 0; }
// The three catalog variants differ only on failure: ulnSFID_08 keeps the state, while ulnSFID_09
// and ulnSFID_10 go to S1.
acp_sint32_t ulnSFID_08(ulnFnContext* aFnContext) { return sCatalogExit(aFnContext, false); }
acp_sint32_t ulnSFID_09(ulnFnContext* aFnContext) { return sCatalogExit(aFnContext, true); }
acp_sint32_t ulnSFID_10(ulnFnContext* aFnContext) { return sCatalogExit(aFnContext, true); }
// On SQL_ERROR ulnSFID_16 keeps the state, while ulnSFID_17 and ulnSFID_18 go to S1.
acp_sint32_t ulnSFID_16(ulnFnContext* aFnContext) { return sExecuteExit(aFnContext, false); }
acp_sint32_t ulnSFID_17(ulnFnContext* aFnContext) { return sExecuteExit(aFnContext, true); }
acp_sint32_t ulnSFID_18(ulnFnContext* aFnContext) { return sExecuteExit(aFnContext, true); }

// Success or SQL_NO_DATA goes to S4 without checking for a result set; SQL_NEED_DATA goes to S8.
acp_sint32_t ulnSFID_19(ulnFnContext* aFnContext) {
  if (sAtExit(aFnContext)) {
    if (sSucceededOrNoData(aFnContext)) {
      sSetState(aFnContext, ULN_S_S4);
    } else if (aFnContext->mSqlReturn == SQL_NEED_DATA) {
      sSetState(aFnContext, ULN_S_S8);
    }
  }
  return 0;
}

// Only full success opens the cursor in S5; SQL_NO_DATA and SQL_ERROR leave the state unchanged.
acp_sint32_t ulnSFID_20(ulnFnContext* aFnContext) {
  if (sAtExit(aFnContext)) {
    if (sSucceeded(aFnContext)) {
      sToS5AndOpen(aFnContext);
    } else if (aFnContext->mSqlReturn == SQL_NEED_DATA) {
      sSetState(aFnContext, ULN_S_S8);
    }
  }
  return 0;
}

acp_sint32_t ulnSFID_21(ulnFnContext* aFnContext) {
  // This check runs before the entry/exit test, so an unprepared statement is refused at both
  // points.
  if (!sPrepared(aFnContext)) {
    return sRefuse(aFnContext, ulnErrorCode_FunctionSequenceError);
  }
  if (!sAtExit(aFnContext)) {
    return 0;
  }
  // Every return code is mapped here: SQL_ERROR goes back to the prepared S2 whatever the result
  // sets are.
  switch (aFnContext->mSqlReturn) {
    case SQL_NEED_DATA:
      sSetState(aFnContext, ULN_S_S8);
      break;
    case SQL_ERROR:
      sSetState(aFnContext, ULN_S_S2);
      break;
    case SQL_SUCCESS:
    case SQL_SUCCESS_WITH_INFO:
    case SQL_NO_DATA:
      if (ulnStateCheckR(aFnContext) == ACP_TRUE) {
        sToS5AndOpen(aFnContext);
      } else {
        sSetState(aFnContext, ULN_S_S4);
      }
      break;
    default:
      // Any other code, SQL_STILL_EXECUTING included, is refused with -1 and leaves the state
      // unchanged.
      return sRefuse(aFnContext, ulnErrorCode_MemoryManagementError, "Unknown SQLRETURN value. Stack corruption.");
  }
  return 0;
}

// Both cells refuse at entry through sExecuteWithOpenCursorEntry.
acp_sint32_t ulnSFID_22(ulnFnContext* aFnContext) { return sExecuteWithOpenCursorEntry(aFnContext); }
acp_sint32_t ulnSFID_23(ulnFnContext* aFnContext) { return sExecuteWithOpenCursorEntry(aFnContext); }

// Success or SQL_NO_DATA moves to S6, the state after a fetch.
acp_sint32_t ulnSFID_24(ulnFnContext* aFnContext) {
  if (sAtExit(aFnContext) && sSucceededOrNoData(aFnContext)) {
    sSetState(aFnContext, ULN_S_S6);
  }
  return 0;
}

acp_sint32_t ulnSFID_25(ulnFnContext* aFnContext) { return (void)aFnContext, 0; }

// aArgs is the parent connection. C5 drops to C4 only when no statements remain. C6 with
// autocommit 1 goes to C5 while statements remain, otherwise to C4; for example, C6 with 2
// statements left gives C5. Any other state is kept.
acp_sint32_t ulnSFID_26(ulnFnContext* aFnContext) {
  if (!sAtExit(aFnContext)) {
    return 0;
  }
  ulnDbc* sParent = static_cast<ulnDbc*>(aFnContext->mArgs);
  acp_uint16_t sState = ulnObjectGetState(&sParent->mObj);
  if (sState == ULN_S_C5) {
    if (ulnDbcGetStmtCount(sParent) == 0) {
      ulnObjectSetState(&sParent->mObj, ULN_S_C4);
    }
  } else if (sState == ULN_S_C6 && sParent->mAttrAutoCommit == 1) {
    ulnObjectSetState(&sParent->mObj, ulnDbcGetStmtCount(sParent) != 0 ? ULN_S_C5 : ULN_S_C4);
  }
  return 0;
}

acp_sint32_t ulnSFID_27(ulnFnContext* aFnContext) {
  // Only the SQL_CLOSE option moves the state, and whatever the return code: a prepared statement
  // goes to S2 here and to S3 in ulnSFID_28, any other to S1. Other options leave the state
  // unchanged.
  if (sAtExit(aFnContext) && *static_cast<acp_uint16_t*>(aFnContext->mArgs) == SQL_CLOSE) {
    sSetState(aFnContext, sPrepared(aFnContext) ? ULN_S_S2 : ULN_S_S1);
  }
  return 0;
}

acp_sint32_t ulnSFID_28(ulnFnContext* aFnContext) {
  if (sAtExit(aFnContext) && *static_cast<acp_uint16_t*>(aFnContext->mArgs) == SQL_CLOSE) {
    sSetState(aFnContext, sPrepared(aFnContext) ? ULN_S_S3 : ULN_S_S1);
  }
  return 0;
}

acp_sint32_t ulnSFID_29(ulnFnContext* aFnContext) { return (void)aFnContext, 0; }

acp_sint32_t ulnSFID_36(ulnFnContext* aFnContext) {
  // Only SQL_ATTR_ROW_NUMBER is refused, with the cell's own error code; every other attribute
  // runs.
  if (sAtEntry(aFnContext) && sArgInt32(aFnContext) == SQL_ATTR_ROW_NUMBER) {
    return sRefuse(aFnContext, aFnContext->mUlErrorCode);
  }
  return 0;
}

acp_sint32_t ulnSFID_37(ulnFnContext* aFnContext) { return (void)aFnContext, 0; }
acp_sint32_t ulnSFID_38(ulnFnContext* aFnContext) { return (void)aFnContext, 0; }
// ulnSFID_39 returns a prepared statement to S2 when the results run out, ulnSFID_40 to S3.
acp_sint32_t ulnSFID_39(ulnFnContext* aFnContext) { return sMoreResultsExit(aFnContext, ULN_S_S2); }
acp_sint32_t ulnSFID_40(ulnFnContext* aFnContext) { return sMoreResultsExit(aFnContext, ULN_S_S3); }

// SQL_ERROR falls back to S3 or S2 by the column count and SQL_NEED_DATA moves to S9; success
// leaves the state unchanged.
acp_sint32_t ulnSFID_41(ulnFnContext* aFnContext) {
  if (sAtExit(aFnContext)) {
    if (aFnContext->mSqlReturn == SQL_ERROR) {
      sToPrepared(aFnContext, sHasColumns(aFnContext));
    } else if (aFnContext->mSqlReturn == SQL_NEED_DATA) {
      sSetState(aFnContext, ULN_S_S9);
    }
  }
  return 0;
}

// Success goes to S5 with the cursor open when the statement has columns and to S4 without them;
// SQL_NEED_DATA goes to S9 and SQL_ERROR goes back to S3 or S2.
acp_sint32_t ulnSFID_42(ulnFnContext* aFnContext) {
  if (sAtExit(aFnContext)) {
    if (sSucceeded(aFnContext)) {
      if (sHasColumns(aFnContext)) {
        sToS5AndOpen(aFnContext);
      } else {
        sSetState(aFnContext, ULN_S_S4);
      }
    } else if (aFnContext->mSqlReturn == SQL_NEED_DATA) {
      sSetState(aFnContext, ULN_S_S9);
    } else if (aFnContext->mSqlReturn == SQL_ERROR) {
      sToPrepared(aFnContext, sHasColumns(aFnContext));
    }
  }
  return 0;
}

// ulnSFID_43 and ulnSFID_44 keep the state on failure; ulnSFID_45 goes to S1.
acp_sint32_t ulnSFID_43(ulnFnContext* aFnContext) { return sPrepareExit(aFnContext, false); }
acp_sint32_t ulnSFID_44(ulnFnContext* aFnContext) { return sPrepareExit(aFnContext, false); }
acp_sint32_t ulnSFID_45(ulnFnContext* aFnContext) { return sPrepareExit(aFnContext, true); }

acp_sint32_t ulnSFID_46(ulnFnContext* aFnContext) {
  if (sAtExit(aFnContext)) {
    if (sSucceeded(aFnContext)) {
      // Success moves to S10; SQL_ERROR falls back to S3 or S2 by the column count, and other
      // codes leave the state unchanged.
      sSetState(aFnContext, ULN_S_S10);
    } else if (aFnContext->mSqlReturn == SQL_ERROR) {
      sToPrepared(aFnContext, sHasColumns(aFnContext));
    }
  }
  return 0;
}

acp_sint32_t ulnSFID_47(ulnFnContext* aFnContext) {
  if (sAtEntry(aFnContext)) {
    // A length of SQL_NULL_DATA is refused at entry; at exit SQL_ERROR falls back to S3 or S2 by
    // the column count.
    if (sArgInt32(aFnContext) == SQL_NULL_DATA) {
      return sRefuse(aFnContext, ulnErrorCode_PutDataNullAfterPieces);
    }
  } else if (sAtExit(aFnContext) && aFnContext->mSqlReturn == SQL_ERROR) {
    sToPrepared(aFnContext, sHasColumns(aFnContext));
  }
  return 0;
}

acp_sint32_t ulnSFID_49(ulnFnContext* aFnContext) { return sStillExecutingOrNeedDataExit(aFnContext); }

acp_sint32_t ulnSFID_50(ulnFnContext* aFnContext) {
  // Only cursor attributes are checked. The cell's code is raised when it is one of the two
  // expected codes; any other cell code raises a memory management error tagged "SFID_50". Other
  // attributes run.
  if (sAtEntry(aFnContext) && sIsCursorAttribute(sArgInt32(aFnContext))) {
    acp_uint32_t sArg = aFnContext->mUlErrorCode;
    if (sArg == ulnErrorCode_AttributeCannotBeSetNow || sArg == ulnErrorCode_InvalidCursorState) {
      return sRefuse(aFnContext, sArg);
    }
    return sRefuse(aFnContext, ulnErrorCode_MemoryManagementError, "SFID_50");
  }
  return 0;
}

acp_sint32_t ulnSFID_51(ulnFnContext* aFnContext) {
  if (!sAtEntry(aFnContext)) {
    return 0;
  }
  // Always refuses at entry: a prepared statement setting a cursor attribute gets attribute cannot
  // be set now, anything else gets a function sequence error.
  if (sPrepared(aFnContext) && sIsCursorAttribute(sArgInt32(aFnContext))) {
    return sRefuse(aFnContext, ulnErrorCode_AttributeCannotBeSetNow);
  }
  return sRefuse(aFnContext, ulnErrorCode_FunctionSequenceError);
}

// Success or SQL_NO_DATA moves to S7.
acp_sint32_t ulnSFID_52(ulnFnContext* aFnContext) {
  if (sAtExit(aFnContext) && sSucceededOrNoData(aFnContext)) {
    sSetState(aFnContext, ULN_S_S7);
  }
  return 0;
}

acp_sint32_t ulnSFID_60(ulnFnContext* aFnContext) {
  if (!sAtEntry(aFnContext)) {
    return 0;
  }
  // Environment and connection handle types run. Statement and descriptor types get connection
  // does not exist. Any other type is reported as an invalid option with the type as an integer
  // argument and refused with -1.
  acp_sint16_t sType = sArgHandleType(aFnContext);
  if (sType == SQL_HANDLE_ENV || sType == SQL_HANDLE_DBC) {
    return 0;
  }
  if (sType == SQL_HANDLE_STMT || sType == SQL_HANDLE_DESC) {
    return sRefuse(aFnContext, ulnErrorCode_ConnectionDoesNotExist);
  }
  (void)ulnError(aFnContext, ulnErrorCode_InvalidAttrOption, static_cast<acp_sint32_t>(sType));
  return -1;
}

// A failed statement allocation leaves the connection as it was: C5 claims a
// statement that does not exist.
acp_sint32_t ulnSFID_61(ulnFnContext* aFnContext) {
  if (!sAtExit(aFnContext)) {
    return 0;
  }
  // Only a statement allocation moves the connection, to C5 on success. The other known types run
  // untouched, and an unknown type is refused with -1.
  acp_sint16_t sType = sArgHandleType(aFnContext);
  if (sType == SQL_HANDLE_STMT) {
    if (sSucceeded(aFnContext)) {
      sSetState(aFnContext, ULN_S_C5);
    }
    return 0;
  }
  if (sType == SQL_HANDLE_ENV || sType == SQL_HANDLE_DBC || sType == SQL_HANDLE_DESC) {
    return 0;
  }
  (void)ulnError(aFnContext, ulnErrorCode_InvalidAttrOption, static_cast<acp_sint32_t>(sType));
  return -1;
}

acp_sint32_t ulnSFID_65(ulnFnContext* aFnContext) { return (void)aFnContext, 0; }

acp_sint32_t ulnSFID_67(ulnFnContext* aFnContext) {
  if (sAtEntry(aFnContext)) {
    // Disconnect is refused at entry while any statement of the connection is in a state numbered
    // S8 or higher; this relies on the numeric order of the state constants. A successful exit
    // moves the connection to C2.
    ulnDbc* sConnection = sDbc(aFnContext);
    // mStmtList is a circular list whose head is its own sentinel; an empty list runs no
    // iterations.
    for (acp_list_node_t* sNode = sConnection->mStmtList.mNext; sNode != &sConnection->mStmtList;
         sNode = sNode->mNext) {
      if (ulnObjectGetState(&static_cast<ulnStmt*>(sNode->mObj)->mObj) >= ULN_S_S8) {
        return sRefuse(aFnContext, ulnErrorCode_FunctionSequenceError);
      }
    }
  } else if (sAtExit(aFnContext) && sSucceeded(aFnContext)) {
    sSetState(aFnContext, ULN_S_C2);
  }
  return 0;
}

// ulnSFID_68 and ulnSFID_85 both move a successfully connected handle to C4.
acp_sint32_t ulnSFID_68(ulnFnContext* aFnContext) { return sConnectExit(aFnContext); }
acp_sint32_t ulnSFID_70(ulnFnContext* aFnContext) { return (void)aFnContext, 0; }

acp_sint32_t ulnSFID_71(ulnFnContext* aFnContext) {
  if (sAtExit(aFnContext)) {
    // aArgs is the parent environment. Once it has no connections left it returns to E1, whatever
    // the return code.
    ulnEnv* sParent = static_cast<ulnEnv*>(aFnContext->mArgs);
    if (ulnEnvGetDbcCount(sParent) == 0) {
      ulnObjectSetState(&sParent->mObj, ULN_S_E1);
    }
  }
  return 0;
}

acp_sint32_t ulnSFID_74(ulnFnContext* aFnContext) { return (void)aFnContext, 0; }
acp_sint32_t ulnSFID_75(ulnFnContext* aFnContext) { return (void)aFnContext, 0; }
acp_sint32_t ulnSFID_76(ulnFnContext* aFnContext) { return (void)aFnContext, 0; }

acp_sint32_t ulnSFID_77(ulnFnContext* aFnContext) {
  if (!sAtEntry(aFnContext)) {
    return 0;
  }
  acp_sint32_t sAttr = sArgInt32(aFnContext);
  // Only the listed ids and inclusive ranges run; for example, 103 passes through sInRange(103,
  // 101, 105), while 106 matches nothing and is refused.
  if (sAttr == 0 || sAttr == 4 || sInRange(sAttr, 101, 105) || sInRange(sAttr, 108, 114) || sAttr == 121 ||
      sAttr == 201 || sAttr == 1209 || sInRange(sAttr, 2003, 2014) || sInRange(sAttr, 2028, 2030) ||
      sAttr == 2041 || sAttr == 2042 || sAttr == 2044 || sAttr == 2048 || sAttr == 10014) {
    return 0;
  }
  return sRefuse(aFnContext, ulnErrorCode_ConnectionDoesNotExist);
}

acp_sint32_t ulnSFID_78(ulnFnContext* aFnContext) {
  if (!sAtEntry(aFnContext)) {
    return 0;
  }
  acp_sint32_t sInfo = sArgInt32(aFnContext);
  // Only these two information ids run; any other is refused with connection does not exist.
  if (sInfo == SQL_ODBC_VER || sInfo == SQL_DRIVER_ODBC_VER) {
    return 0;
  }
  return sRefuse(aFnContext, ulnErrorCode_ConnectionDoesNotExist);
}

acp_sint32_t ulnSFID_82(ulnFnContext* aFnContext) {
  if (sAtEntry(aFnContext)) {
    acp_sint32_t sAttr = sArgInt32(aFnContext);
    // Only these two ids are refused; every other attribute runs.
    if (sAttr == 106 || sAttr == 107) {
      return sRefuse(aFnContext, ulnErrorCode_ConnectionDoesNotExist);
    }
  }
  return 0;
}

acp_sint32_t ulnSFID_83(ulnFnContext* aFnContext) {
  if (sAtEntry(aFnContext)) {
    acp_sint32_t sAttr = sArgInt32(aFnContext);
    // The two lists raise different codes and are tested in this order; ids outside both lists
    // run.
    if (sAttr == 110 || sAttr == 2005 || sAttr == 2007 || sInRange(sAttr, 2028, 2031) || sAttr == 2041) {
      return sRefuse(aFnContext, ulnErrorCode_ConnectionNameInUse);
    }
    if (sAttr == 112 || sAttr == 2022 || sAttr == 2025) {
      return sRefuse(aFnContext, ulnErrorCode_AttributeCannotBeSetNow);
    }
  }
  return 0;
}

acp_sint32_t ulnSFID_84(ulnFnContext* aFnContext) {
  if (sAtEntry(aFnContext)) {
    acp_sint32_t sAttr = sArgInt32(aFnContext);
    // As in ulnSFID_83 but with other lists: 110 and 2007 raise connection name in use, the second
    // list raises attribute cannot be set now.
    if (sAttr == 110 || sAttr == 2007) {
      return sRefuse(aFnContext, ulnErrorCode_ConnectionNameInUse);
    }
    if (sAttr == 112 || sAttr == 121 || sAttr == 201 || sAttr == 2004 || sAttr == 2005 || sAttr == 2022 ||
        sAttr == 2025 || sInRange(sAttr, 2028, 2031) || sAttr == 2041) {
      return sRefuse(aFnContext, ulnErrorCode_AttributeCannotBeSetNow);
    }
  }
  return 0;
}

acp_sint32_t ulnSFID_85(ulnFnContext* aFnContext) { return sConnectExit(aFnContext); }

// A failed connection allocation leaves the environment in E1: in E2 without
// a connection it could never be freed.
acp_sint32_t ulnSFID_90(ulnFnContext* aFnContext) {
  // The handle type is read at both points. At entry an environment runs, a connection needs a
  // nonzero ODBC version on the environment, and any other type is refused as an invalid handle.
  // At exit only a successful connection allocation moves the environment to E2.
  acp_sint16_t sType = sArgHandleType(aFnContext);
  if (sAtEntry(aFnContext)) {
    if (sType == SQL_HANDLE_ENV) {
      return 0;
    }
    if (sType == SQL_HANDLE_DBC) {
      return ulnEnvGetOdbcVersion(sEnv(aFnContext)) != 0 ? 0
                                                         : sRefuse(aFnContext, ulnErrorCode_FunctionSequenceError);
    }
    (void)ulnError(aFnContext, ulnErrorCode_InvalidHandle);
    return -1;
  }
  if (sAtExit(aFnContext) && sType == SQL_HANDLE_DBC && sSucceeded(aFnContext)) {
    sSetState(aFnContext, ULN_S_E2);
  }
  return 0;
}

acp_sint32_t ulnSFID_91(ulnFnContext* aFnContext) {
  // Refused while the environment's ODBC version is 0.
  if (sAtEntry(aFnContext) && ulnEnvGetOdbcVersion(sEnv(aFnContext)) == 0) {
    return sRefuse(aFnContext, ulnErrorCode_FunctionSequenceError);
  }
  return 0;
}

acp_sint32_t ulnSFID_94(ulnFnContext* aFnContext) { return (void)aFnContext, 0; }

acp_sint32_t ulnSFID_95(ulnFnContext* aFnContext) {
  if (sAtExit(aFnContext)) {
    // Same as ulnSFID_71: an environment with no connections left returns to E1.
    ulnEnv* sParent = static_cast<ulnEnv*>(aFnContext->mArgs);
    if (ulnEnvGetDbcCount(sParent) == 0) {
      ulnObjectSetState(&sParent->mObj, ULN_S_E1);
    }
  }
  return 0;
}

acp_sint32_t ulnSFID_96(ulnFnContext* aFnContext) {
  // Setting SQL_ATTR_ODBC_VERSION always runs; every other attribute is refused while the
  // environment's version is 0.
  if (sAtEntry(aFnContext) && sArgInt32(aFnContext) != SQL_ATTR_ODBC_VERSION &&
      ulnEnvGetOdbcVersion(sEnv(aFnContext)) == 0) {
    return sRefuse(aFnContext, ulnErrorCode_FunctionSequenceError);
  }
  return 0;
}

// Lets the call run and changes no state at either point.
acp_sint32_t ulnSF_NotImplemented(ulnFnContext* aFnContext) { return (void)aFnContext, 0; }
