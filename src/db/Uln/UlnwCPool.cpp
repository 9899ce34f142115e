// The pool's entry operations: allocation and freeing, attributes,
// initialisation and finalisation, lending and taking back.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Ulnw.h"
#include "acpCStr.h"
#include "ulnAllocHandle.h"
#include "ulnConnectAttr.h"

namespace {

const char* const kDefaultQuery = "SELECT 1+1 FROM DUAL";

// Reads a pool counter with a sequentially consistent atomic load. The slot operations change the
// same counters with atomic adds, so reads here see whole values.
acp_sint32_t sGet(const acp_sint32_t* aCounter) { return __atomic_load_n(aCounter, __ATOMIC_SEQ_CST); }

// Stores with an atomic exchange and discards the old value. The result is a fully ordered store,
// used when Initialize, Finalize and the undo path reset the counters.
void sSetCounter(acp_sint32_t* aCounter, acp_sint32_t aValue) {
  __atomic_exchange_n(aCounter, aValue, __ATOMIC_SEQ_CST);
}

// Only SQL_SUCCESS is logged as SUCCESS; every other code is logged as ERROR. The code is returned
// unchanged, so every entry point can end with return sDone(name, rc).
SQLRETURN sDone(const char* aName, SQLRETURN aRc) {
  ulnwDebug(aName, aRc == SQL_SUCCESS ? "return SUCCESS" : "return ERROR");
  return aRc;
}

// Logs and returns false when the mutex cannot be taken, and leaves the choice to the caller.
// SetAttr, GetConnection and ReturnConnection go on anyway; GetAttr, Initialize and Finalize stop
// with SQL_ERROR.
bool sLock(SQLHDBCP aPool, const char* aName) {
  ulnwDebug(aName, "locking CPool->Lock");
  if (acpThrMutexLock(aPool->Lock) != ACP_RC_SUCCESS) {
    ulnwDebug(aName, "locking CPool->Lock failed");
    return false;
  }
  return true;
}

// The counterpart of sLock. On failure it logs and returns false, and the caller decides whether
// that changes its result.
bool sUnlock(SQLHDBCP aPool, const char* aName) {
  ulnwDebug(aName, "unlocking CPool->Lock");
  if (acpThrMutexUnlock(aPool->Lock) != ACP_RC_SUCCESS) {
    ulnwDebug(aName, "unlocking CPool->Lock failed");
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Attributes

const char* const kSetName = "SQLCPoolSetAttr";
// These two names are the first argument of every error that the attribute helpers log. Errors
// from sSetText, sGetText and sIntegerOk therefore carry the public entry point's name, not the
// helper's.
const char* const kGetName = "SQLCPoolGetAttr";

// The value of an integer attribute: the pointer-sized argument itself.
acp_sint64_t sNumber(void* aValue) { return static_cast<acp_sint64_t>(reinterpret_cast<std::intptr_t>(aValue)); }

// Describes one text attribute: where its buffer and stored length live inside the pool, its size
// limit, and the log lines that differ between attributes. With it, one set path and one get path
// serve DSN, UID, PWD and the validation query. The pointers refer to fields of the pool itself.
struct TextAttr {
  acp_char_t* mField;
  acp_sint16_t* mLength;
  // The size bound. Setting refuses a measured length above it and also needs the whole text plus
  // its terminator to fit, so at most mLimit bytes are ever copied.
  acp_sint32_t mLimit;
  const char* mTooLong;  // "... too long (given:%d, strlen:%d)" or "query is too long (%d)"
  bool mWithMeasured;    // the too-long line shows the measured length too
  const char* mShow;     // "DSN=%s (%d)" or null
  const char* mCopyFailed;
  const char* mSetName;
  const char* mGetLine;  // "... length=%d give buffer size=%d"
  const char* mGetName;
  // True only for the validation query. Setting then stores the whole text length, and getting
  // uses its own buffer check, which reports length 0 when the buffer is short.
  bool mQuery;           // the validation query's own rules
};

// Chooses the TextAttr for an attribute. Every attribute other than Dsn, Uid and Pwd falls to the
// default, the validation query, so callers must pass only the four text attributes. PWD and the
// query have mShow null, so their values are never written to the debug log.
TextAttr sTextAttr(SQLHDBCP aPool, acp_sint32_t aAttribute) {
  switch (aAttribute) {
    case ulnwCPoolAttr_Dsn:
      return {aPool->Dsn, &aPool->DsnLength, ULNW_MAX_DSN, "DSN is too long (given:%d, strlen:%d)", true,
              "DSN=%s (%d)", "failed to copy DSN", "CPoolSetDsn", "datasource length=%d give buffer size=%d",
              "CPoolGetDsn", false};
    case ulnwCPoolAttr_Uid:
      return {aPool->Uid, &aPool->UidLength, ULNW_MAX_UID, "UID is too long (given:%d, strlen:%d)", true,
              "UID=%s (%d)", "failed to copy Uid", "CPoolSetUid", "userid length=%d give buffer size=%d",
              "CPoolGetUid", false};
    case ulnwCPoolAttr_Pwd:
      return {aPool->Pwd, &aPool->PwdLength, ULNW_MAX_PWD, "PWD is too long (given:%d, strlen:%d)", true,
              nullptr, "failed to copy PWD", "CPoolSetPwd", "password length=%d give buffer size=%d",
              "CPoolGetPwd", false};
    default:
      return {aPool->ValidateQueryText, &aPool->ValidateQueryLength, ULNW_MAX_QUERY, "query is too long (%d)", false,
              nullptr, "failed to copy validation query text", "CPoolSetValidateQueryText", nullptr,
              "CPoolGetValidateQueryText", true};
  }
}

// Checks and copies a text attribute. A null value is refused and the old text is kept. The text
// is first measured with aLength as the bound; a zero or negative aLength passes a bound of 0. It
// is then measured again against mLimit to find the whole length to copy.
SQLRETURN sSetText(const TextAttr& aAttr, void* aValue, acp_sint32_t aLength) {
  if (aValue == nullptr) {
    ulnwError(kSetName, "invalid argument(s)");
    return SQL_ERROR;
  }
  const acp_char_t* sText = static_cast<const acp_char_t*>(aValue);
  acp_sint32_t sMeasured =
      static_cast<acp_sint32_t>(acpCStrLen(sText, aLength > 0 ? static_cast<acp_size_t>(aLength) : 0));
  // A text measured over the limit is refused before anything is written, so the old value stays.
  // The query's log line has a single %d, so only aLength is passed to it.
  if (sMeasured > aAttr.mLimit) {
    if (aAttr.mWithMeasured) {
      ulnwDebug(aAttr.mSetName, aAttr.mTooLong, aLength, sMeasured);
    } else {
      ulnwDebug(aAttr.mSetName, aAttr.mTooLong, aLength);
    }
    ulnwError(kSetName, "invalid argument(s)");
    return SQL_ERROR;
  }
  if (aAttr.mShow != nullptr) {
    ulnwDebug(aAttr.mSetName, aAttr.mShow, sText, aLength);
  }
  // The whole text is copied, up to its terminator, which must fit too.
  acp_size_t sWhole = acpCStrLen(sText, static_cast<acp_size_t>(aAttr.mLimit));
  // A text of mLimit characters or more leaves no room for the terminator. Unlike the refusal
  // above, this branch empties the field and zeroes its length, so the previous value is lost.
  if (sWhole >= static_cast<acp_size_t>(aAttr.mLimit)) {
    ulnwDebug(aAttr.mSetName, "%s", aAttr.mCopyFailed);
    aAttr.mField[0] = '\0';
    *aAttr.mLength = 0;
    ulnwError(kSetName, "invalid argument(s)");
    return SQL_ERROR;
  }
  // Copies the text with its terminator, sWhole + 1 bytes, which the check above keeps within
  // mLimit.
  std::memcpy(aAttr.mField, sText, sWhole + 1);
  *aAttr.mLength = static_cast<acp_sint16_t>(aAttr.mQuery ? static_cast<acp_sint32_t>(sWhole) : sMeasured);
  return SQL_SUCCESS;
}

// Returns a stored text into the caller's buffer. For the query, the buffer must be longer than
// the text. The default 20-character query needs aBufferLength of at least 21; with less, *aLength
// becomes 0 and nothing is copied.
SQLRETURN sGetText(const TextAttr& aAttr, void* aValue, acp_sint32_t aBufferLength, acp_sint32_t* aLength) {
  if (aValue == nullptr) {
    ulnwError(kGetName, "invalid argument(s)");
    return SQL_ERROR;
  }
  acp_sint32_t sStored = *aAttr.mLength;
  if (aAttr.mQuery) {
    acp_size_t sTextLength = std::strlen(aAttr.mField);
    if (aBufferLength <= 0 || static_cast<acp_size_t>(aBufferLength) <= sTextLength) {
      if (aLength != nullptr) {
        *aLength = 0;
      }
      ulnwDebug(aAttr.mGetName, "not sufficient buffer");
      ulnwError(kGetName, "invalid argument(s)");
      return SQL_ERROR;
    }
    std::memcpy(aValue, aAttr.mField, sTextLength + 1);
    if (aLength != nullptr) {
      *aLength = static_cast<acp_sint32_t>(sTextLength);
    }
    return SQL_SUCCESS;
  }
  // A login attribute with stored length 0 returns success with *aLength = 0 and writes nothing to
  // aValue, so the caller's buffer keeps its old content.
  if (sStored == 0) {
    if (aLength != nullptr) {
      *aLength = 0;
    }
    return SQL_SUCCESS;
  }
  // The buffer must hold at least the stored length and also the text plus its terminator. For
  // stored length 5 and text "abcde", aBufferLength 5 is refused and 6 is accepted.
  if (aBufferLength < sStored || aBufferLength <= static_cast<acp_sint32_t>(std::strlen(aAttr.mField))) {
    ulnwDebug(aAttr.mGetName, aAttr.mGetLine, sStored, aBufferLength);
    ulnwDebug(aAttr.mGetName, "not sufficient buffer");
    ulnwError(kGetName, "invalid argument(s)");
    return SQL_ERROR;
  }
  // Copies the whole field text with its terminator. *aLength receives the stored length, which
  // can be smaller than the copied text when a short aLength was given at set time.
  std::memcpy(aValue, aAttr.mField, std::strlen(aAttr.mField) + 1);
  if (aLength != nullptr) {
    *aLength = sStored;
  }
  return SQL_SUCCESS;
}

// Integer attributes: a value above 2147483647 is refused, negatives pass.
bool sIntegerOk(acp_sint64_t aValue) {
  // 2147483647 is the largest 32-bit signed value, so the static_cast to acp_sint32_t done by the
  // callers keeps every value this accepts, down to the lowest 32-bit value.
  if (aValue > 2147483647) {
    ulnwError(kSetName, "invalid argument(s)");
    return false;
  }
  return true;
}

// Runs under the pool mutex. For integer attributes aValue carries the number itself, read by
// sNumber; for text attributes it is a pointer to the characters.
SQLRETURN sSetAttr(SQLHDBCP aPool, acp_sint32_t aAttribute, void* aValue, acp_sint32_t aLength) {
  acp_sint64_t sValue = sNumber(aValue);
  switch (aAttribute) {
    case ulnwCPoolAttr_MinPool:
    case ulnwCPoolAttr_MaxPool:
      if (!sIntegerOk(sValue)) {
        return SQL_ERROR;
      }
      // Pool sizes are fixed once Initialize has set TotalConnection, because the slot arrays were
      // allocated from MaxPool. Finalize must run first, which zeroes TotalConnection.
      if (sGet(&aPool->TotalConnection) > 0) {
        ulnwDebug(aAttribute == ulnwCPoolAttr_MinPool ? "CPoolSetMinPool" : "CPoolSetMaxPool",
                  aAttribute == ulnwCPoolAttr_MinPool
                      ? "unable to change MinPool because CPool has been connected"
                      : "unable to change MaxPool because CPool has been connected");
        ulnwError(kSetName, "connection pool is already connected");
        return SQL_ERROR;
      }
      (aAttribute == ulnwCPoolAttr_MinPool ? aPool->MinPool : aPool->MaxPool) = static_cast<acp_sint32_t>(sValue);
      return SQL_SUCCESS;
    // Timeouts may change at any time. A new IdleTimeout reaches a connection only when the
    // management pass or ReturnConnection later calls ulnwCPoolSetConnectionIdleTimeout with it.
    case ulnwCPoolAttr_IdleTimeout:
    case ulnwCPoolAttr_ConnectionTimeout:
      if (!sIntegerOk(sValue)) {
        return SQL_ERROR;
      }
      (aAttribute == ulnwCPoolAttr_IdleTimeout ? aPool->IdleTimeout : aPool->ConnectionTimeout) =
          static_cast<acp_sint32_t>(sValue);
      return SQL_SUCCESS;
    case ulnwCPoolAttr_Dsn:
    case ulnwCPoolAttr_Uid:
    case ulnwCPoolAttr_Pwd:
    case ulnwCPoolAttr_ValidateQueryText:
      return sSetText(sTextAttr(aPool, aAttribute), aValue, aLength);
    case ulnwCPoolAttr_TraceLog:
      // Only the trace levels 0, 2, 4 and 5 are accepted. The value takes effect for logging at
      // once through ulnwTraceSet, while the DBC handles receive it only at Initialize.
      if (sValue != 0 && sValue != 2 && sValue != 4 && sValue != 5) {
        ulnwError(kSetName, "invalid argument(s)");
        return SQL_ERROR;
      }
      aPool->TraceLog = static_cast<acp_sint32_t>(sValue);
      ulnwTraceSet(aPool->TraceLog);
      return SQL_SUCCESS;
    // Any integer is accepted as the expected result. Setting ValidateResultSet to 1 enables
    // validation in ulnwCPoolValidateConnection and lets GetAttr report the value; nothing shown
    // here sets it back to 0.
    case ulnwCPoolAttr_ValidateQueryResult:
      aPool->ValidateQueryResult = static_cast<acp_sint32_t>(sValue);
      aPool->ValidateResultSet = 1;
      return SQL_SUCCESS;
    // Only TotalConnection, ConnectedConnection and InUseConnection remain. They fail with a debug
    // line but no ulnwError entry.
    default:  // the three counters
      ulnwDebug(kSetName, "this property is readonly");
      return SQL_ERROR;
  }
}

// Integer attributes are written as a single acp_sint32_t through aValue; aBufferLength and
// aLength are used only for the text attributes.
SQLRETURN sGetAttr(SQLHDBCP aPool, acp_sint32_t aAttribute, void* aValue, acp_sint32_t aBufferLength,
                   acp_sint32_t* aLength) {
  acp_sint32_t* sOut = static_cast<acp_sint32_t*>(aValue);
  switch (aAttribute) {
    case ulnwCPoolAttr_MinPool: *sOut = aPool->MinPool; return SQL_SUCCESS;
    case ulnwCPoolAttr_MaxPool: *sOut = aPool->MaxPool; return SQL_SUCCESS;
    case ulnwCPoolAttr_IdleTimeout: *sOut = aPool->IdleTimeout; return SQL_SUCCESS;
    case ulnwCPoolAttr_ConnectionTimeout: *sOut = aPool->ConnectionTimeout; return SQL_SUCCESS;
    case ulnwCPoolAttr_TraceLog: *sOut = aPool->TraceLog; return SQL_SUCCESS;
    case ulnwCPoolAttr_Dsn:
    case ulnwCPoolAttr_Uid:
    case ulnwCPoolAttr_Pwd:
    case ulnwCPoolAttr_ValidateQueryText:
      return sGetText(sTextAttr(aPool, aAttribute), aValue, aBufferLength, aLength);
    case ulnwCPoolAttr_ValidateQueryResult:
      if (aPool->ValidateResultSet == 0) {
        ulnwDebug("CPoolGetValidateQueryResult", "validation query result has not been set");
        return SQL_ERROR;
      }
      *sOut = aPool->ValidateQueryResult;
      return SQL_SUCCESS;
    // Reading any of the three counters first runs ulnwCPoolCheckLastTimestamp. When IdleTimeout
    // seconds have passed since the last stamp, that runs a management pass, so a read can close
    // or open connections before returning the count.
    case ulnwCPoolAttr_TotalConnection:
      ulnwCPoolCheckLastTimestamp(aPool);
      *sOut = sGet(&aPool->TotalConnection);
      return SQL_SUCCESS;
    case ulnwCPoolAttr_ConnectedConnection:
      ulnwCPoolCheckLastTimestamp(aPool);
      *sOut = sGet(&aPool->ConnectedConnection);
      return SQL_SUCCESS;
    // The only attribute left after the cases above is InUseConnection.
    default:
      ulnwCPoolCheckLastTimestamp(aPool);
      *sOut = sGet(&aPool->InUseConnection);
      return SQL_SUCCESS;
  }
}

// Frees the connection handles and both arrays.
void sFreeSlots(SQLHDBCP aPool, acp_sint32_t aHandles) {
  // Only the first aHandles entries are freed, and null entries are skipped. Callers pass 0 when
  // array allocation failed, i when handle i failed to allocate, and the full count on undo.
  // Nulling both arrays afterwards makes sSlotOk and sStatusOk refuse the pool until the next
  // Initialize.
  for (acp_sint32_t i = 0; i < aHandles; ++i) {
    if (aPool->Dbc[i] != nullptr) {
      (void)ulnFreeHandle(SQL_HANDLE_DBC, aPool->Dbc[i]);
    }
  }
  std::free(aPool->Dbc);
  std::free(aPool->DbcStatus);
  aPool->Dbc = nullptr;
  aPool->DbcStatus = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Allocation and freeing

SQLRETURN ulnwCPoolAllocHandle(SQLHDBCP* aPool) {
  static const char* const sName = "SQLCPoolAllocHandle";
  static const char* const sInit = "CPoolInit";
  ulnwTrace(sName, "CPool=%p *CPool=%p", static_cast<void*>(aPool),
            aPool != nullptr ? static_cast<void*>(*aPool) : nullptr);
  if (aPool == nullptr) {
    ulnwError(sName, "invalid argument(s)");
    return sDone(sName, SQL_ERROR);
  }
  ulnwDebug(sName, "allocating SQLHDBCP (size=%d)", static_cast<int>(sizeof(ulnwCPool)));
  // calloc zeroes every field: counters, lengths, MinPool, MaxPool, IdleTimeout, TraceLog, Env and
  // Dbc. The failure path relies on this when it tests Env for null.
  SQLHDBCP sPool = static_cast<SQLHDBCP>(std::calloc(1, sizeof(ulnwCPool)));
  if (sPool == nullptr) {
    ulnwError(sName, "out of memory");
    return sDone(sName, SQL_ERROR);
  }
  ulnwDebug(sName, "SQLHDBCP allocated at %p", static_cast<void*>(sPool));
  ulnwDebug(sName, "initializing CPool=%p", static_cast<void*>(sPool));
  ulnwDebug(sInit, "CPool=%p", static_cast<void*>(sPool));
  ulnwDebug(sInit, "allocating memory for lock CPool->Lock (size=%ul)", static_cast<unsigned>(sizeof(acp_thr_mutex_t)));
  // These flags record how far setup got, so the failure path undoes exactly those steps. It
  // unlocks only a mutex that was locked, and destroys only one that was created.
  bool sOk = true;
  bool sMutexMade = false;
  bool sLocked = false;
  sPool->Lock = static_cast<acp_thr_mutex_t*>(std::calloc(1, sizeof(acp_thr_mutex_t)));
  if (sPool->Lock == nullptr) {
    ulnwDebug(sInit, "out of memory");
    sOk = false;
  }
  if (sOk) {
    ulnwDebug(sInit, "allocated CPool->Lock=%p", static_cast<void*>(sPool->Lock));
    ulnwDebug(sInit, "initializing lock CPool->Lock");
    if (acpThrMutexCreate(sPool->Lock, ACP_THR_MUTEX_DEFAULT) != ACP_RC_SUCCESS) {
      ulnwDebug(sInit, "creating mutex failed");
      sOk = false;
    } else {
      sMutexMade = true;
    }
  }
  if (sOk) {
    ulnwDebug(sInit, "locking CPool->Lock");
    if (acpThrMutexLock(sPool->Lock) != ACP_RC_SUCCESS) {
      ulnwDebug(sInit, "lock mutex failed");
      sOk = false;
    } else {
      sLocked = true;
    }
  }
  if (sOk) {
    ulnwDebug(sInit, "initializing CPool(Cfg, Stat, TraceInfo)");
    // Defaults: ConnectionTimeout 5, and the default validation query expecting 2 with validation
    // enabled. MaxPool stays 0, so Initialize refuses the pool until MaxPool is set.
    sPool->ConnectionTimeout = 5;
    sPool->ValidateQueryResult = 2;
    std::memcpy(sPool->ValidateQueryText, kDefaultQuery, std::strlen(kDefaultQuery) + 1);
    sPool->ValidateQueryLength = static_cast<acp_sint16_t>(std::strlen(kDefaultQuery));
    sPool->ValidateResultSet = 1;
    ulnwDebug(sInit, "allocating CPool->Env with SQLAllocHandle");
    // Only SQL_ERROR counts as failure here, so a success-with-info result still keeps the
    // environment handle.
    if (ulnAllocHandle(SQL_HANDLE_ENV, nullptr, &sPool->Env) == SQL_ERROR) {
      ulnwDebug(sInit, "out of memory");
      sPool->Env = nullptr;
      sOk = false;
    } else {
      ulnwDebug(sInit, "allocated CPool->Env=%p", sPool->Env);
    }
  }
  // The mutex is released before cleanup because cleanup may destroy it.
  if (sLocked) {
    ulnwDebug(sInit, sOk ? "unlocking CPool->Lock" : "unlocking lock CPool->Lock");
    (void)acpThrMutexUnlock(sPool->Lock);
  }
  if (!sOk) {
    if (sPool->Env != nullptr) {
      (void)ulnFreeHandle(SQL_HANDLE_ENV, sPool->Env);
    }
    if (sPool->Lock != nullptr) {
      ulnwDebug(sInit, "deallocating memory for lock CPool->Lock");
      if (sMutexMade) {
        (void)acpThrMutexDestroy(sPool->Lock);
      }
      std::free(sPool->Lock);
    }
    std::free(sPool);
    ulnwError(sName, "SQLHDBCP initialization failed");
    return sDone(sName, SQL_ERROR);
  }
  ulnwDebug(sInit, "initialization completed");
  *aPool = sPool;
  return sDone(sName, SQL_SUCCESS);
}

SQLRETURN ulnwCPoolFreeHandle(SQLHDBCP aPool) {
  static const char* const sName = "SQLCPoolFreeHandle";
  ulnwTrace(sName, "CPool=%p", static_cast<void*>(aPool));
  if (aPool == nullptr) {
    ulnwError(sName, "invalid SQLHDBCP handle");
    return sDone(sName, SQL_ERROR);
  }
  // The pool can be freed only while TotalConnection is 0, that is before Initialize, after
  // Finalize, or after a failed Initialize undid itself. The debug line says which case applies:
  // connections still lent, or Finalize not yet called.
  if (sGet(&aPool->TotalConnection) != 0) {
    acp_sint32_t sInUse = sGet(&aPool->InUseConnection);
    ulnwDebug(sName, "%d connections are still in use", sInUse);
    ulnwDebug(sName, "%d connections still exist(s)", sGet(&aPool->ConnectedConnection));
    if (sInUse == 0) {
      ulnwDebug(sName, "function sequence error (call SQLCPoolDisconnect before freeing SQLHDBCP)");
    } else {
      ulnwDebug(sName, "function sequence error (%d connections are still in use)", sInUse);
    }
    ulnwError(sName, "operation was not possible");
    return sDone(sName, SQL_ERROR);
  }
  ulnwDebug(sName, "destroying CPool->Lock(%p)", static_cast<void*>(aPool->Lock));
  // The mutex is locked, unlocked and destroyed in that order. Any failure returns before Env,
  // Lock or the pool is freed, so the handle is left intact.
  if (acpThrMutexLock(aPool->Lock) != ACP_RC_SUCCESS || acpThrMutexUnlock(aPool->Lock) != ACP_RC_SUCCESS ||
      acpThrMutexDestroy(aPool->Lock) != ACP_RC_SUCCESS) {
    ulnwError(sName, "SQLHDBCP still in use");
    return sDone(sName, SQL_ERROR);
  }
  ulnwDebug(sName, "freeing CPool->Env with SQLFreeHandle");
  (void)ulnFreeHandle(SQL_HANDLE_ENV, aPool->Env);
  ulnwDebug(sName, "freeing CPool->Lock(%p)", static_cast<void*>(aPool->Lock));
  std::free(aPool->Lock);
  ulnwDebug(sName, "freeing CPool(%p)", static_cast<void*>(aPool));
  std::free(aPool);
  return sDone(sName, SQL_SUCCESS);
}

// ---------------------------------------------------------------------------
// Attributes

SQLRETURN ulnwCPoolSetAttr(SQLHDBCP aPool, acp_sint32_t aAttribute, void* aValue, acp_sint32_t aLength) {
  static const char* const sName = kSetName;
  ulnwTrace(sName, "CPool=%p Attribute=%d Value=%p(%d), BufferLength=%d", static_cast<void*>(aPool), aAttribute,
            aValue, static_cast<int>(sNumber(aValue)), aLength);
  if (aPool == nullptr) {
    ulnwError(sName, "invalid SQLHDBCP handle");
    return sDone(sName, SQL_ERROR);
  }
  // Attributes must lie in the range from 0 up to, but not including, ulnwCPoolAttr_Max; anything
  // else is refused before locking.
  if (aAttribute < 0 || aAttribute >= ulnwCPoolAttr_Max) {
    ulnwError(sName, "invalid attribute argument");
    return sDone(sName, SQL_ERROR);
  }
  // Setting goes on whatever the mutex answers.
  (void)sLock(aPool, sName);
  SQLRETURN sRc = sSetAttr(aPool, aAttribute, aValue, aLength);
  (void)sUnlock(aPool, sName);
  return sDone(sName, sRc);
}

SQLRETURN ulnwCPoolGetAttr(SQLHDBCP aPool, acp_sint32_t aAttribute, void* aValue, acp_sint32_t aBufferLength,
                           acp_sint32_t* aLength) {
  static const char* const sName = kGetName;
  // The value is shown as 0 because aValue is an output here.
  ulnwTrace(sName, "CPool=%p Attribute=%d Value=%p(%d) BufferLength=%d", static_cast<void*>(aPool), aAttribute, aValue,
            0, aBufferLength);
  if (aPool == nullptr) {
    ulnwError(sName, "invalid SQLHDBCP handle");
    return sDone(sName, SQL_ERROR);
  }
  // aValue is checked once for every attribute, so the writes in sGetAttr through the cast pointer
  // never meet null.
  if (aValue == nullptr) {
    ulnwError(sName, "invalid argument(s)");
    return sDone(sName, SQL_ERROR);
  }
  if (aAttribute < 0 || aAttribute >= ulnwCPoolAttr_Max) {
    ulnwError(sName, "invalid attribute argument");
    return sDone(sName, SQL_ERROR);
  }
  if (!sLock(aPool, sName)) {
    ulnwError(sName, "operation was not possible");
    return sDone(sName, SQL_ERROR);
  }
  SQLRETURN sRc = sGetAttr(aPool, aAttribute, aValue, aBufferLength, aLength);
  // An unlock failure turns the result into SQL_ERROR even though the value was already written to
  // aValue.
  if (!sUnlock(aPool, sName)) {
    ulnwError(sName, "operation was not possible");
    return sDone(sName, SQL_ERROR);
  }
  return sDone(sName, sRc);
}

// ---------------------------------------------------------------------------
// Initialisation and finalisation

SQLRETURN ulnwCPoolInitialize(SQLHDBCP aPool) {
  static const char* const sName = "SQLCPoolInitialize";
  ulnwTrace(sName, "CPool=%p", static_cast<void*>(aPool));
  if (aPool == nullptr) {
    ulnwError(sName, "invalid SQLHDBCP handle");
    return sDone(sName, SQL_ERROR);
  }
  // A second Initialize without Finalize is refused, because TotalConnection is still MaxPool.
  if (sGet(&aPool->TotalConnection) > 0) {
    ulnwError(sName, "connection pool is already connected");
    return sDone(sName, SQL_ERROR);
  }
  // MaxPool must be nonzero and at least MinPool. MinPool 3 with MaxPool 2 is refused; MinPool 0
  // with MaxPool 4 is accepted and opens no connection here.
  if (aPool->MaxPool < aPool->MinPool || aPool->MaxPool == 0) {
    ulnwError(sName, "the configuration for connection pool has conflicts (MIN_POOL=%d MAX_POOL=%d)", aPool->MinPool,
              aPool->MaxPool);
    ulnwError(sName, "operation was not possible");
    return sDone(sName, SQL_ERROR);
  }
  if (!sLock(aPool, sName)) {
    ulnwError(sName, "operation was not possible");
    return sDone(sName, SQL_ERROR);
  }
  acp_sint32_t sCount = aPool->MaxPool;
  ulnwDebug(sName, "allocating memory for DbcStatus");
  // Both arrays have MaxPool entries. calloc zeroes every DbcStatus entry, so each slot starts
  // with mIdleTimeout 0 and mTimeLent 0.
  aPool->DbcStatus = static_cast<ulnwDbcStatus*>(std::calloc(static_cast<std::size_t>(sCount), sizeof(ulnwDbcStatus)));
  ulnwDebug(sName, "allocating memory for Dbc (MaxPool=%d)", sCount);
  aPool->Dbc = static_cast<SQLHDBC*>(std::calloc(static_cast<std::size_t>(sCount), sizeof(SQLHDBC)));
  if (aPool->DbcStatus == nullptr || aPool->Dbc == nullptr) {
    ulnwError(sName, "out of memory");
    sFreeSlots(aPool, 0);
    (void)sUnlock(aPool, sName);
    return sDone(sName, SQL_ERROR);
  }
  ulnwDebug(sName, "allocating DBC handles");
  for (acp_sint32_t i = 0; i < sCount; ++i) {
    ulnwDebug(sName, "%02d allocating", i);
    // Handles are allocated from the pool's Env. When handle i fails, handles 0 to i-1 are freed
    // with the arrays, and the pool returns to its state before the call.
    if (ulnAllocHandle(SQL_HANDLE_DBC, aPool->Env, &aPool->Dbc[i]) == SQL_ERROR) {
      aPool->Dbc[i] = nullptr;
      ulnwDebug(sName, "%d SQLAllocHandle failed", i);
      ulnwTraceSqlError(sName, "SQLAllocHandle", SQL_HANDLE_ENV, aPool->Env);
      ulnwError(sName, "out of memory");
      sFreeSlots(aPool, i);
      (void)sUnlock(aPool, sName);
      return sDone(sName, SQL_ERROR);
    }
  }
  ulnwDebug(sName, "setting properties for DBC handles (idle_timeout=%d, connection_timeout=%d tracelog=%d)",
            aPool->IdleTimeout, aPool->ConnectionTimeout, aPool->TraceLog);
  // Trace level 5 is passed to the handles as 4; every other level is passed unchanged.
  acp_sint32_t sTrace = (aPool->TraceLog == 5) ? 4 : aPool->TraceLog;
  for (acp_sint32_t i = 0; i < sCount; ++i) {
    ulnDbc* sDbc = static_cast<ulnDbc*>(aPool->Dbc[i]);
    // Every handle gets idle timeout 0, matching the zeroed mIdleTimeout in its slot, and the
    // trace level follows. A failure of either setting is only logged and the loop goes on.
    if (ulnSetConnectAttr(sDbc, VUVUZURE_ATTR_IDLE_TIMEOUT, nullptr, 0) != SQL_SUCCESS) {
      ulnwDebug(sName, "%02d SQLSetConnectAttr(%p, VUVUZURE_IDLE_TIMEOUT, 0) failed", i, aPool->Dbc[i]);
      ulnwTraceSqlError(sName, "SQLSetConnectAttr", SQL_HANDLE_DBC, aPool->Dbc[i]);
    }
    if (ulnSetConnectAttr(sDbc, 2043, reinterpret_cast<void*>(static_cast<std::intptr_t>(sTrace)), 0) !=
        SQL_SUCCESS) {
      ulnwDebug(sName, "%02d SQLSetConnectAttr(%p, VUVUZURE_TRACELOG, %d) failed", i, aPool->Dbc[i], sTrace);
      ulnwTraceSqlError(sName, "SQLSetConnectAttr", SQL_HANDLE_DBC, aPool->Dbc[i]);
    }
    ulnwDebug(sName, "%02d setting idle_timeout, tracelog finished", i);
  }
  ulnwDebug(sName, "initializing statistics");
  // TotalConnection must become nonzero before the timestamp update and any management pass,
  // because both return at once while it is 0.
  sSetCounter(&aPool->TotalConnection, sCount);
  sSetCounter(&aPool->ConnectedConnection, 0);
  sSetCounter(&aPool->InUseConnection, 0);
  sSetCounter(&aPool->IdleTimeoutSet, 0);
  ulnwCPoolUpdateLastTimestamp(aPool);
  ulnwDebug(sName, "making %d connections", aPool->MinPool);
  bool sOk = true;
  // The loop stops once ConnectedConnection reaches MinPool. Each successful connect raises it
  // through ulnwCPoolChangeConnectionStatusToOpen. With MinPool 2 and MaxPool 4, slots 0 and 1 are
  // connected and slots 2 and 3 keep unconnected handles.
  for (acp_sint32_t i = 0; i < sCount && sGet(&aPool->ConnectedConnection) < aPool->MinPool; ++i) {
    ulnwDebug(sName, "%02d connecting", i);
    if (ulnwCPoolConnectConnection(aPool, i) != SQL_SUCCESS) {
      ulnwError(sName,
                "opening the minimun number of connections (%d) for connection pool failed (failed at %d). please "
                "check VUVUZURE properties file at $VUVUZURE_HOME/conf/vuvuzure.properties.",
                aPool->MinPool, i);
      ulnwError(sName, "operation was not possible");
      sOk = false;
      break;
    }
    // Every new connection must pass the validation query, and one failure aborts the whole
    // Initialize.
    if (ulnwCPoolValidateConnection(aPool, i) != SQL_SUCCESS) {
      ulnwError(sName, "validation test failed");
      sOk = false;
      break;
    }
    // The connect call above has already opened the slot, so this call returns at once for an OPEN
    // slot.
    ulnwCPoolChangeConnectionStatusToOpen(aPool, i);
    ulnwDebug(sName, "%02d total:%d connected:%d in-use:%d idletimeout:%d", i, sGet(&aPool->TotalConnection),
              sGet(&aPool->ConnectedConnection), sGet(&aPool->InUseConnection), sGet(&aPool->IdleTimeoutSet));
  }
  if (sOk) {
    ulnwDebug(sName, "statistics: total=%d connected=%d in-use=%d idle_timeout_set=%d min_pool=%d max_pool=%d",
              sGet(&aPool->TotalConnection), sGet(&aPool->ConnectedConnection), sGet(&aPool->InUseConnection),
              sGet(&aPool->IdleTimeoutSet), aPool->MinPool, aPool->MaxPool);
    // If the final unlock fails, the mutex is taken again and the pool is torn down, even though
    // every connection succeeded.
    if (sUnlock(aPool, sName)) {
      return sDone(sName, SQL_SUCCESS);
    }
    ulnwError(sName, "operation was not possible");
    (void)sLock(aPool, sName);
  }
  // Undo: the pool is as before the call.
  for (acp_sint32_t i = 0; i < sCount; ++i) {
    // Every slot that is not CLOSED is disconnected. The counters are zeroed afterwards anyway, so
    // a failed disconnect does not leave them off.
    if (aPool->DbcStatus[i].mState != ulnwSlotState_CLOSED) {
      (void)ulnwCPoolDisconnectConnection(aPool, i);
    }
  }
  sFreeSlots(aPool, sCount);
  // With the counters zeroed, FreeHandle and a new Initialize accept the pool again.
  sSetCounter(&aPool->TotalConnection, 0);
  sSetCounter(&aPool->ConnectedConnection, 0);
  sSetCounter(&aPool->InUseConnection, 0);
  sSetCounter(&aPool->IdleTimeoutSet, 0);
  (void)sUnlock(aPool, sName);
  return sDone(sName, SQL_ERROR);
}

SQLRETURN ulnwCPoolFinalize(SQLHDBCP aPool) {
  static const char* const sName = "SQLCPoolFinalize";
  ulnwTrace(sName, "CPool=%p", static_cast<void*>(aPool));
  if (aPool == nullptr) {
    ulnwError(sName, "invalid SQLHDBCP handle");
    return sDone(sName, SQL_ERROR);
  }
  // A pool that was never initialised, or is already finalised, returns success without doing
  // anything.
  if (sGet(&aPool->TotalConnection) == 0) {
    ulnwDebug(sName, "connection pool is not connected yet");
    return sDone(sName, SQL_SUCCESS);
  }
  // Lent connections are checked before locking; all of them must be returned before the pool can
  // shut down.
  if (sGet(&aPool->InUseConnection) > 0) {
    ulnwDebug(sName, "%d connections are still in use", sGet(&aPool->InUseConnection));
    ulnwError(sName, "operation was not possible");
    return sDone(sName, SQL_ERROR);
  }
  if (!sLock(aPool, sName)) {
    return sDone(sName, SQL_ERROR);
  }
  ulnwDebug(sName, "number of total connections=%d, opened connection=%d", sGet(&aPool->TotalConnection),
            sGet(&aPool->ConnectedConnection));
  ulnwDebug(sName, "disconnecting connections");
  for (acp_sint32_t i = 0; i < aPool->MaxPool; ++i) {
    // The refresh first disconnects and closes connections that the driver reports dead. The live
    // ones are then disconnected, and marking them closed afterwards brings the counters down even
    // when the disconnect failed.
    ulnwCPoolUpdateConnectionStatus(aPool, i);
    ulnwDebug(sName, "%02d %s", i, aPool->DbcStatus[i].mState == ulnwSlotState_OPEN ? "OPEN" : "CLOSED");
    if (aPool->DbcStatus[i].mState != ulnwSlotState_CLOSED) {
      (void)ulnwCPoolDisconnectConnection(aPool, i);
      ulnwCPoolChangeConnectionStatusToClosed(aPool, i);
    }
  }
  ulnwDebug(sName, "freeing Dbc handles");
  for (acp_sint32_t i = 0; i < aPool->MaxPool; ++i) {
    // Every handle is freed; a failure is only logged.
    if (ulnFreeHandle(SQL_HANDLE_DBC, aPool->Dbc[i]) != SQL_SUCCESS) {
      ulnwDebug(sName, "%d SQLFreeHandle(%p) failed", i, aPool->Dbc[i]);
      ulnwTraceSqlError(sName, "SQLFreeHandle", SQL_HANDLE_DBC, aPool->Dbc[i]);
    }
  }
  // ConnectedConnection and InUseConnection have already reached 0 through the closed transitions
  // above. Initialize resets the remaining counter, IdleTimeoutSet.
  sSetCounter(&aPool->TotalConnection, 0);
  ulnwDebug(sName, "freeing Dbc (%p)", static_cast<void*>(aPool->Dbc));
  std::free(aPool->Dbc);
  aPool->Dbc = nullptr;
  ulnwDebug(sName, "freeing Dbc status (%p)", static_cast<void*>(aPool->DbcStatus));
  std::free(aPool->DbcStatus);
  aPool->DbcStatus = nullptr;
  if (!sUnlock(aPool, sName)) {
    ulnwError(sName, "operation was not possible");
    return sDone(sName, SQL_ERROR);
  }
  return sDone(sName, SQL_SUCCESS);
}

// ---------------------------------------------------------------------------
// Lending and taking back

SQLRETURN ulnwCPoolGetConnection(SQLHDBCP aPool, SQLHDBC* aDbc) {
  static const char* const sName = "SQLCPoolGetConnection";
  ulnwTrace(sName, "CPool=%p Dbc=%p", static_cast<void*>(aPool), static_cast<void*>(aDbc));
  if (aPool == nullptr) {
    ulnwError(sName, "invalid SQLHDBCP handle");
    return sDone(sName, SQL_ERROR);
  }
  if (aDbc == nullptr) {
    ulnwError(sName, "invalid argument(s)");
    return sDone(sName, SQL_ERROR);
  }
  (void)sLock(aPool, sName);
  *aDbc = nullptr;
  ulnwDebug(sName, "total=%d connected=%d in-use=%d ", sGet(&aPool->TotalConnection),
            sGet(&aPool->ConnectedConnection), sGet(&aPool->InUseConnection));
  // *aDbc was cleared just above, so every failure from here on leaves the caller with a null
  // handle.
  if (sGet(&aPool->TotalConnection) == 0) {
    ulnwDebug(sName, "total connection=%d in-use connection=%d", sGet(&aPool->TotalConnection),
              sGet(&aPool->InUseConnection));
    ulnwError(sName, "connection pool is not connected yet");
    (void)sUnlock(aPool, sName);
    return sDone(sName, SQL_ERROR);
  }
  // When every connection is lent, the call fails without trying to connect anything.
  if (sGet(&aPool->TotalConnection) == sGet(&aPool->InUseConnection)) {
    ulnwError(sName, "all connections in connection pool are in-use");
    (void)sUnlock(aPool, sName);
    return sDone(sName, SQL_ERROR);
  }
  acp_sint32_t sTaken = -1;
  // When some connected slot is not lent, the first OPEN slot is taken without connecting.
  if (sGet(&aPool->InUseConnection) < sGet(&aPool->ConnectedConnection)) {
    for (acp_sint32_t i = 0; i < aPool->MaxPool && sTaken < 0; ++i) {
      if (aPool->DbcStatus[i].mState == ulnwSlotState_OPEN) {
        sTaken = i;
      }
    }
  }
  // Otherwise the first OPEN slot, or the first CLOSED slot that connects, is taken; lent slots
  // are skipped. A slot connected here is not run through the validation query. For example, with
  // slot 0 lent and slot 1 CLOSED, slot 1 is connected and lent.
  for (acp_sint32_t i = 0; i < aPool->MaxPool && sTaken < 0; ++i) {
    switch (aPool->DbcStatus[i].mState) {
      case ulnwSlotState_OPEN:
        sTaken = i;
        break;
      case ulnwSlotState_CLOSED:
        if (ulnwCPoolConnectConnection(aPool, i) == SQL_SUCCESS) {
          sTaken = i;
        }
        break;
      default:
        break;
    }
  }
  // This is reached only when every CLOSED slot failed to connect.
  if (sTaken < 0) {
    ulnwError(sName, "all connections in connection pool are in-use");
    (void)sUnlock(aPool, sName);
    return sDone(sName, SQL_ERROR);
  }
  *aDbc = aPool->Dbc[sTaken];
  // The slot is marked in use before the management pass, so the pass neither counts it as idle
  // nor gives it a timeout. The change also records the lend time.
  ulnwCPoolChangeConnectionStatusToInUse(aPool, sTaken);
  ulnwTrace(sName, "found open Dbc %d Dbc=%p", sTaken, *aDbc);
  // The pass may set idle timeouts on surplus open connections, or connect closed slots until
  // MinPool is reached.
  ulnwCPoolManageConnections(aPool);
  (void)sUnlock(aPool, sName);
  return sDone(sName, SQL_SUCCESS);
}

SQLRETURN ulnwCPoolReturnConnection(SQLHDBCP aPool, SQLHDBC aDbc) {
  static const char* const sName = "SQLCPoolReturnConnection";
  ulnwTrace(sName, "CPool=%p Dbc=%p", static_cast<void*>(aPool), aDbc);
  if (aPool == nullptr) {
    ulnwError(sName, "invalid SQLHDBCP handle");
    return sDone(sName, SQL_ERROR);
  }
  if (aDbc == nullptr) {
    ulnwError(sName, "invalid argument(s)");
    return sDone(sName, SQL_ERROR);
  }
  (void)sLock(aPool, sName);
  ulnwDebug(sName, "total=%d connected=%d in-use=%d", sGet(&aPool->TotalConnection),
            sGet(&aPool->ConnectedConnection), sGet(&aPool->InUseConnection));
  if (sGet(&aPool->TotalConnection) == 0) {
    ulnwError(sName, "connection pool is not connected yet");
    (void)sUnlock(aPool, sName);
    return sDone(sName, SQL_ERROR);
  }
  acp_sint32_t sIndex = -1;
  // The handle is found by comparing pointers across all MaxPool slots; a handle that is not in
  // the pool is refused.
  for (acp_sint32_t i = 0; i < aPool->MaxPool && sIndex < 0; ++i) {
    if (aPool->Dbc[i] == aDbc) {
      sIndex = i;
    }
  }
  if (sIndex < 0) {
    ulnwTrace(sName, "could not find Dbc=%p", aDbc);
    ulnwError(sName, "invalid argument(s)");
    (void)sUnlock(aPool, sName);
    return sDone(sName, SQL_ERROR);
  }
  ulnwTrace(sName, "returning connection index=%d (%p)", sIndex, aDbc);
  // Changing from in use to OPEN lowers InUseConnection. The refresh then disconnects the slot if
  // the driver reports the connection dead.
  ulnwCPoolChangeConnectionStatusToOpen(aPool, sIndex);
  ulnwCPoolUpdateConnectionStatus(aPool, sIndex);
  // When more than MinPool connections are open, the returned one gets IdleTimeout seconds. The
  // management pass then probes it and closes it once the driver reports it dead.
  if (sGet(&aPool->ConnectedConnection) > aPool->MinPool) {
    (void)ulnwCPoolSetConnectionIdleTimeout(aPool, sIndex, aPool->IdleTimeout);
  }
  ulnwCPoolManageConnections(aPool);
  (void)sUnlock(aPool, sName);
  return sDone(sName, SQL_SUCCESS);
}
