// The execution stage of the stand-in (see DbsrvExec.h).
#include "DbsrvExec.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "DbsrvLob.h"
#include "DbsrvSql.h"
#include "DbsrvValue.h"

namespace dbsrv {

namespace {

// Rows a fetch for "any number" of rows brings, by their bytes.
constexpr size_t kChosenFetchBytes = 3 * 32752;

// A result set. Its rows are read whole at execution and the SQLite
// statement reset at once, so that an open cursor holds no read snapshot:
// every execution sees what was committed before it, as on a server with
// statement-level read consistency.
struct Cursor {
  std::vector<int32_t> mTypes;  // server type of each column
  std::vector<std::vector<SqlValue>> mRows;
  size_t mNext = 0;     // the next row to send
  bool mBegun = false;  // FetchBeginResult sent
  bool mEnded = false;  // FetchEndResult sent; the cursor is closed
  LobCursor mLob;       // where its LOB values come from
};

struct StmtState {
  std::map<uint16_t, SqlValue> mDataIn;  // values of the row in progress (data at execution)
  std::string mDataInError;              // a ParamDataIn that could not be decoded
  std::vector<Cursor> mCursors;          // result sets of the last execution
  bool mClosed = false;                  // its cursors were closed by Free
  bool mAtomic = false;                  // inside an atomic parameter set
  bool mAtomicFailed = false;
  uint32_t mAtomicRow = 0;  // the first failed row
  SqlError mAtomicError;
  uint8_t mAtomicOp = kExecute;
  uint64_t mAtomicCount = 0;
};

}  // namespace

struct ExecSession {
  uint16_t mSessionId = 0;
  std::string mUser;
  sqlite3* mDb = nullptr;
  std::atomic<bool> mCancel{false};  // watched by SLEEP_MS
  bool mAutocommit = true;
  std::string mDateFormat = "YYYY/MM/DD HH:MI:SS";
  std::map<uint32_t, StmtState> mStmts;
  LobSession* mLob = nullptr;  // the session's LOB locators
  // Under gRegistryMutex: the statement now executing or fetching, and a
  // cancel that waits for its statement.
  uint32_t mRunning = 0;
  uint32_t mCancelTarget = 0;
};

namespace {

std::mutex gRegistryMutex;
std::map<uint16_t, ExecSession*> gRegistry;

const char* const kSavepoint = "SAVEPOINT dbsrv_atomic";

// Marks aStmt as running; false when a cancel already waits for it (the
// cancel is used up).
bool beginRunning(ExecSession* s, uint32_t aStmt) {
  std::lock_guard<std::mutex> sLock(gRegistryMutex);
  if (s->mCancelTarget == aStmt) {
    s->mCancelTarget = 0;
    return false;
  }
  s->mRunning = aStmt;
  s->mCancel = false;
  return true;
}

void endRunning(ExecSession* s) {
  std::lock_guard<std::mutex> sLock(gRegistryMutex);
  if (s->mCancel) s->mCancelTarget = 0;
  s->mRunning = 0;
  s->mCancel = false;
}

SqlError cancelled() { return {kErrInterrupt, "The statement was cancelled."}; }

// The error of a failed step: an interrupt caused by a cancel is HY008.
SqlError stepError(ExecSession* s, int aRc) {
  if (s->mCancel || (aRc & 0xFF) == SQLITE_INTERRUPT) return cancelled();
  return sqlErrorOf(s->mDb, aRc);
}

bool exec(ExecSession* s, const char* aSql, SqlError* aError) {
  const int sRc = sqlite3_exec(s->mDb, aSql, nullptr, nullptr, nullptr);
  if (sRc == SQLITE_OK) return true;
  *aError = sqlErrorOf(s->mDb, sRc);
  return false;
}

// With autocommit off the first statement opens the transaction.
bool ensureTransaction(ExecSession* s, SqlError* aError) {
  if (s->mAutocommit || sqlite3_get_autocommit(s->mDb) == 0) return true;
  return exec(s, "BEGIN", aError);
}

void closeCursors(StmtState* ss) { ss->mCursors.clear(); }

ParamInfo paramOf(const SqlStatement* st, size_t aIndex) {
  if (aIndex < st->mSetInfo.size()) return st->mSetInfo[aIndex];
  if (aIndex < st->mInferred.size()) return st->mInferred[aIndex];
  ParamInfo p;
  p.mTypeId = kTypeVarchar;
  return p;
}

bool isInput(const ParamInfo& p) { return p.mInOut != 4; }
bool isOutput(const ParamInfo& p) { return p.mInOut == 4 || p.mInOut == 2; }

std::string firstKeyword(const char* aSql) {
  std::string w;
  while (aSql != nullptr && *aSql != '\0' && !isalpha(static_cast<unsigned char>(*aSql))) aSql++;
  while (aSql != nullptr && isalpha(static_cast<unsigned char>(*aSql))) w += static_cast<char>(toupper(*aSql++));
  return w;
}

struct RowOutcome {
  uint64_t mAffected = 0;
  uint16_t mResultSets = 0;
  SqlValue mCallResult;
  std::vector<uint64_t> mLobLocators;  // by parameter index: the locator of a pending LOB parameter
};

// Runs one row of parameter values (index 0 is marker 1) through every
// statement of the text; result sets become cursors.
bool runRow(ExecSession* s, uint32_t aId, SqlStatement* st, StmtState* ss, uint32_t aRow,
            const std::vector<SqlValue>& aValues, RowOutcome* aOut, SqlError* aError) {
  if (!beginRunning(s, aId)) {
    *aError = cancelled();
    return false;
  }
  struct Done {
    ExecSession* s;
    ~Done() { endRunning(s); }
  } sDone{s};
  if (!ensureTransaction(s, aError)) return false;
  closeCursors(ss);
  ss->mClosed = false;
  if (!st->mSpecial.empty()) return sqlRunSpecial(*st, aError);
  const sqlite3_int64 sBefore = sqlite3_total_changes64(s->mDb);
  uint16_t sSet = 0;
  LobRow sLob(s->mLob);
  for (size_t k = 0; k < st->mParts.size(); k++) {
    sqlite3_stmt* p = st->mParts[k];
    sqlite3_reset(p);
    sqlite3_clear_bindings(p);
    // A query handing out LOB values runs with the rowids of their rows.
    const int sColumns = sqlite3_column_count(p);
    Cursor c;
    if (sColumns > 0 && !st->mCall) {
      std::vector<ColumnInfo> sInfo;
      SqlError sIgnored;
      sqlColumnInfoOf(aId, sSet, 0, &sInfo, &sIgnored);
      for (const ColumnInfo& ci : sInfo) c.mTypes.push_back(ci.mTypeId);
    }
    sqlite3_stmt* sLobQuery = sColumns > 0 ? lobQueryPrepare(s->mDb, p, c.mTypes, &c.mLob) : nullptr;
    struct Finalize {
      sqlite3_stmt* q;
      ~Finalize() { sqlite3_finalize(q); }
    } sFinalize{sLobQuery};
    sqlite3_stmt* sRun = sLobQuery != nullptr ? sLobQuery : p;
    const int sCount = sqlite3_bind_parameter_count(p);
    for (int j = 0; j < sCount; j++) {
      const size_t sIndex = static_cast<size_t>(st->mFirstParam[k]) + static_cast<size_t>(j);
      SqlValue v = sIndex < aValues.size() ? aValues[sIndex] : SqlValue();
      const ParamInfo sParam = paramOf(st, sIndex);
      if (lobIsPendingParam(sParam)) {
        v = sLob.marker(sIndex, sParam.mTypeId);
      } else if (lobIsType(sParam.mTypeId) && !lobParamValue(s->mLob, v, sParam.mTypeId, &v, aError)) {
        return false;
      }
      const int32_t sTarget = sIndex < st->mInferred.size() ? st->mInferred[sIndex].mTypeId : kTypeVarchar;
      valueBind(sRun, j + 1, valueForColumn(sTarget, v, s->mDateFormat));
    }
    sLob.watch();
    if (st->mCall) {
      const int sRc = sqlite3_step(p);
      if (sRc != SQLITE_ROW) {
        *aError = stepError(s, sRc);
        sqlite3_reset(p);
        return false;
      }
      aOut->mCallResult = valueOfColumn(p, 0);
      sqlite3_reset(p);
      continue;
    }
    int sRc;
    while ((sRc = sqlite3_step(sRun)) == SQLITE_ROW) {
      if (sColumns == 0) continue;
      std::vector<SqlValue> sRow;
      for (int i = 0; i < sColumns; i++) sRow.push_back(valueOfColumn(sRun, i));
      c.mRows.push_back(std::move(sRow));
      if (sLobQuery != nullptr) lobQueryRow(sLobQuery, sColumns, &c.mLob);
    }
    if (sRc != SQLITE_DONE) {
      *aError = stepError(s, sRc);
      sqlite3_reset(p);
      closeCursors(ss);
      return false;
    }
    sqlite3_reset(p);
    if (sColumns > 0) {
      sSet++;
      ss->mCursors.push_back(std::move(c));
      continue;
    }
    const std::string w = firstKeyword(sqlite3_sql(p));
    if (w == "CREATE" || w == "DROP" || w == "ALTER") sqlRefreshCatalog(s->mUser);
  }
  aOut->mAffected = static_cast<uint64_t>(sqlite3_total_changes64(s->mDb) - sBefore);
  aOut->mResultSets = sSet;
  return sLob.finish(aRow, &aOut->mLobLocators, aError);
}

// ParamDataOutList of a row when the statement has output parameters: the
// call's result for marker 1, an input-output parameter's own value, NULL
// for the other outputs.
bool outputs(ExecSession* s, uint32_t aId, const SqlStatement* st, uint32_t aRow, const std::vector<SqlValue>& aValues,
             const RowOutcome& aOutcome, std::vector<ReplyOp>* aReplies, SqlError* aError) {
  std::vector<uint8_t> sData;
  bool sAny = false;
  for (size_t i = 0; i < st->mParams; i++) {
    const ParamInfo p = paramOf(st, i);
    if (!isOutput(p) && !(st->mCall && i == 0)) continue;
    sAny = true;
    // LOB parameters get a locator: the one of the written row, or one
    // over the value a call returned.
    if (lobIsPendingParam(p)) {
      if (st->mCall && i == 0) {
        lobEncodeResult(s->mLob, p.mTypeId, aOutcome.mCallResult, &sData);
      } else {
        lobEncodeLocator(i < aOutcome.mLobLocators.size() ? aOutcome.mLobLocators[i] : 0, &sData);
      }
      continue;
    }
    const SqlValue v = st->mCall && i == 0 ? aOutcome.mCallResult : p.mInOut == 2 && i < aValues.size() ? aValues[i]
                                                                                                     : SqlValue();
    std::string sWhy;
    if (!valueEncode(p.mTypeId, v, s->mDateFormat, &sData, &sWhy)) {
      *aError = {kErrValue, sWhy};
      return false;
    }
  }
  if (!sAny) return true;
  ReplyOp r;
  r.mBytes = {kParamDataOutList};
  put32(&r.mBytes, aId);
  put32(&r.mBytes, aRow);
  put32(&r.mBytes, static_cast<uint32_t>(sData.size()));
  r.mBytes.insert(r.mBytes.end(), sData.begin(), sData.end());
  r.mFixed = 13;
  aReplies->push_back(r);
  return true;
}

void error(std::vector<ReplyOp>* aReplies, uint8_t aOp, uint32_t aRow, const SqlError& e) {
  ReplyOp r;
  r.mBytes = errorReply(aOp, e.mCode, e.mText.size() > 2000 ? e.mText.substr(0, 2000) : e.mText, aRow);
  aReplies->push_back(r);
}

void rowResult(std::vector<ReplyOp>* aReplies, uint8_t aOp, uint32_t aId, uint32_t aFrom, uint32_t aTo,
               uint16_t aResultSets, uint64_t aAffected) {
  ReplyOp r;
  r.mBytes = {aOp};
  put32(&r.mBytes, aId);
  put32(&r.mBytes, aFrom);
  if (aOp == kParamDataInListResult) put32(&r.mBytes, aTo);
  put16(&r.mBytes, aResultSets);
  put64(&r.mBytes, aAffected);
  aReplies->push_back(r);
}

// The rest of an atomic set is skipped after its first failure; the failure
// is answered when the set ends.
void atomicRow(ExecSession* s, uint32_t aId, SqlStatement* st, StmtState* ss, uint32_t aRow, uint8_t aOp,
               const std::vector<SqlValue>& aValues, const SqlError* aDecodeError, std::vector<ReplyOp>* aReplies) {
  if (ss->mAtomicFailed) return;
  RowOutcome o;
  SqlError e;
  if (aDecodeError != nullptr) {
    e = *aDecodeError;
  } else if (runRow(s, aId, st, ss, aRow, aValues, &o, &e) &&
             outputs(s, aId, st, aRow, aValues, o, aReplies, &e)) {
    // The row's own answer waits for the end of the set; its output values
    // and LOB locators go now, as the client writes the LOBs after the set.
    ss->mAtomicCount += o.mAffected;
    return;
  }
  ss->mAtomicFailed = true;
  ss->mAtomicRow = aRow;
  ss->mAtomicError = e;
  ss->mAtomicOp = aOp;
}

StmtState* stateOf(ExecSession* s, uint32_t aStmt) { return &s->mStmts[aStmt]; }

SqlError notPrepared() { return {kErrSyntax, "The statement is not prepared."}; }

}  // namespace

ExecSession* execOpen(uint16_t aSessionId, const std::string& aUser, std::string* aMessage) {
  auto s = std::make_unique<ExecSession>();
  s->mSessionId = aSessionId;
  s->mUser = aUser;
  s->mDb = sqlOpenSession(&s->mCancel, aMessage);
  if (s->mDb == nullptr) return nullptr;
  s->mLob = lobOpen(s->mDb, aSessionId);
  std::lock_guard<std::mutex> sLock(gRegistryMutex);
  gRegistry[aSessionId] = s.get();
  return s.release();
}

void execClose(ExecSession* aSession) {
  if (aSession == nullptr) return;
  {
    std::lock_guard<std::mutex> sLock(gRegistryMutex);
    auto f = gRegistry.find(aSession->mSessionId);
    if (f != gRegistry.end() && f->second == aSession) gRegistry.erase(f);
  }
  for (auto& st : aSession->mStmts) closeCursors(&st.second);
  lobClose(aSession->mLob);
  sqlCloseSession(aSession->mDb);
  delete aSession;
}

void execBind(ExecSession* aSession) { sqlUseDb(aSession != nullptr ? aSession->mDb : nullptr); }

LobSession* execLob(ExecSession* aSession) { return aSession != nullptr ? aSession->mLob : nullptr; }

void execProperty(ExecSession* s, int aId, const std::vector<uint8_t>& aValue) {
  lobProperty(s->mLob, aId, aValue);
  if (aId == 6 && aValue.size() == 1) {
    s->mAutocommit = aValue[0] != 0;
    SqlError sIgnored;
    if (s->mAutocommit && sqlite3_get_autocommit(s->mDb) == 0) exec(s, "COMMIT", &sIgnored);
  } else if (aId == 16 && aValue.size() >= 4) {
    const size_t n = static_cast<size_t>(aValue[0]) << 24 | static_cast<size_t>(aValue[1]) << 16 |
                     static_cast<size_t>(aValue[2]) << 8 | aValue[3];
    if (n <= aValue.size() - 4) s->mDateFormat.assign(aValue.begin() + 4, aValue.begin() + 4 + static_cast<long>(n));
  }
}

void execForget(ExecSession* s, uint32_t aStmt) {
  auto f = s->mStmts.find(aStmt);
  if (f == s->mStmts.end()) return;
  closeCursors(&f->second);
  s->mStmts.erase(f);
}

void execExecute(ExecSession* s, uint32_t aStmt, uint32_t aRow, uint8_t aOption, std::vector<ReplyOp>* aReplies) {
  SqlStatement* st = sqlStatement(aStmt);
  const bool sAnswers = aOption == 1 || aOption == 2 || aOption == 7;
  if (st == nullptr) {
    if (sAnswers) error(aReplies, kExecute, aRow, notPrepared());
    return;
  }
  StmtState* ss = stateOf(s, aStmt);
  SqlError e;
  switch (aOption) {
    case 3: case 4:
      return;
    case 6:
      // A savepoint outside a transaction opens one that its release commits.
      ss->mAtomic = true;
      ss->mAtomicFailed = false;
      ss->mAtomicCount = 0;
      if (!ensureTransaction(s, &e) || !exec(s, kSavepoint, &e)) {
        ss->mAtomicFailed = true;
        ss->mAtomicRow = aRow;
        ss->mAtomicError = e;
        ss->mAtomicOp = kExecute;
        ss->mAtomic = false;
      }
      return;
    case 7: {
      if (ss->mAtomicFailed) {
        if (ss->mAtomic) {
          exec(s, "ROLLBACK TO dbsrv_atomic", &e);
          exec(s, "RELEASE dbsrv_atomic", &e);
        }
        error(aReplies, ss->mAtomicOp, ss->mAtomicRow, ss->mAtomicError);
      } else if (!ss->mAtomic) {
        error(aReplies, kExecute, aRow, {kErrProtocol, "No atomic parameter set is open."});
      } else if (!exec(s, "RELEASE dbsrv_atomic", &e)) {
        error(aReplies, kExecute, aRow, e);
      } else {
        rowResult(aReplies, kExecuteResult, aStmt, aRow, aRow, 0, ss->mAtomicCount);
      }
      ss->mAtomic = ss->mAtomicFailed = false;
      ss->mAtomicCount = 0;
      return;
    }
    default:
      break;
  }
  // Options 1, 2 and 5: one row from the values that came by ParamDataIn.
  std::vector<SqlValue> sValues(st->mParams);
  for (const auto& v : ss->mDataIn) {
    if (v.first >= 1 && v.first <= sValues.size()) sValues[v.first - 1] = v.second;
  }
  ss->mDataIn.clear();
  const std::string sDecode = ss->mDataInError;
  ss->mDataInError.clear();
  if (aOption == 5) {
    const SqlError sBad{kErrValue, sDecode};
    atomicRow(s, aStmt, st, ss, aRow, kExecute, sValues, sDecode.empty() ? nullptr : &sBad, aReplies);
    return;
  }
  if (aOption != 1 && aOption != 2) {
    error(aReplies, kExecute, aRow, {kErrProtocol, "Unknown execute option " + std::to_string(aOption) + "."});
    return;
  }
  if (!sDecode.empty()) {
    error(aReplies, kExecute, aRow, {kErrValue, sDecode});
    return;
  }
  RowOutcome o;
  if (!runRow(s, aStmt, st, ss, aRow, sValues, &o, &e) || !outputs(s, aStmt, st, aRow, sValues, o, aReplies, &e)) {
    error(aReplies, kExecute, aRow, e);
    return;
  }
  rowResult(aReplies, kExecuteResult, aStmt, aRow, aRow, o.mResultSets, o.mAffected);
}

void execParamDataIn(ExecSession* s, uint32_t aStmt, uint16_t aParam, const std::string& aData) {
  SqlStatement* st = sqlStatement(aStmt);
  if (st == nullptr) return;  // the Execute that follows answers it
  StmtState* ss = stateOf(s, aStmt);
  const ParamInfo p = paramOf(st, aParam >= 1 ? aParam - 1u : 0u);
  size_t sAt = 0;
  SqlValue v;
  std::string sWhy;
  if (!valueDecode(p.mTypeId, reinterpret_cast<const uint8_t*>(aData.data()), aData.size(), &sAt, &v, &sWhy)) {
    ss->mDataInError = "parameter " + std::to_string(aParam) + ": " + sWhy;
    return;
  }
  ss->mDataIn[aParam] = v;
}

void execParamDataInList(ExecSession* s, uint32_t aStmt, uint32_t aFrom, uint32_t aTo, uint8_t aOption,
                         const std::string& aData, std::vector<ReplyOp>* aReplies) {
  SqlStatement* st = sqlStatement(aStmt);
  if (st == nullptr) {
    error(aReplies, kParamDataInList, aFrom, notPrepared());
    return;
  }
  StmtState* ss = stateOf(s, aStmt);
  // LOB parameters written after the execution carry no data either, yet
  // each row of the range is one to run.
  bool sInputs = false;
  for (size_t i = 0; i < st->mParams; i++) {
    sInputs = sInputs || isInput(paramOf(st, i)) || lobIsPendingParam(paramOf(st, i));
  }
  if (!sInputs && aTo != aFrom) {
    // Rows without data: the range alone would say how often to run.
    error(aReplies, kParamDataInList, aFrom, {kErrProtocol, "Rows without parameter data."});
    return;
  }
  const auto* sData = reinterpret_cast<const uint8_t*>(aData.data());
  size_t sAt = 0;
  // A run of rows with one affected count and result-set count, answered
  // together.
  bool sRun = false;
  uint32_t sRunFrom = 0, sRunTo = 0;
  RowOutcome sRunOutcome;
  auto flush = [&]() {
    if (sRun) rowResult(aReplies, kParamDataInListResult, aStmt, sRunFrom, sRunTo, sRunOutcome.mResultSets,
                        sRunOutcome.mAffected);
    sRun = false;
  };
  for (uint32_t r = aFrom; r <= aTo && r >= aFrom; r++) {
    std::vector<SqlValue> sValues(st->mParams);
    std::string sWhy;
    bool sDecoded = true;
    for (size_t i = 0; i < st->mParams && sDecoded; i++) {
      const ParamInfo p = paramOf(st, i);
      if (!isInput(p) || lobIsPendingParam(p)) continue;
      sDecoded = valueDecode(p.mTypeId, sData, aData.size(), &sAt, &sValues[i], &sWhy);
      if (!sDecoded) sWhy = "row " + std::to_string(r) + " parameter " + std::to_string(i + 1) + ": " + sWhy;
    }
    if (!sDecoded) {
      // The rows after it cannot be found in the data any more.
      const SqlError e{kErrValue, sWhy};
      if (aOption == 5) {
        atomicRow(s, aStmt, st, ss, r, kParamDataInList, sValues, &e, aReplies);
        return;
      }
      flush();
      error(aReplies, kParamDataInList, r, e);
      return;
    }
    if (aOption == 5) {
      atomicRow(s, aStmt, st, ss, r, kParamDataInList, sValues, nullptr, aReplies);
      continue;
    }
    RowOutcome o;
    SqlError e;
    if (!runRow(s, aStmt, st, ss, r, sValues, &o, &e) || !outputs(s, aStmt, st, r, sValues, o, aReplies, &e)) {
      flush();
      error(aReplies, kParamDataInList, r, e);
      continue;
    }
    if (sRun && o.mAffected == sRunOutcome.mAffected && o.mResultSets == sRunOutcome.mResultSets) {
      sRunTo = r;
      continue;
    }
    flush();
    sRun = true;
    sRunFrom = sRunTo = r;
    sRunOutcome = o;
  }
  flush();
}

void execFetch(ExecSession* s, uint32_t aStmt, uint16_t aResultSet, uint32_t aCount, uint16_t aFrom, uint16_t aTo,
               std::vector<ReplyOp>* aReplies) {
  auto f = s->mStmts.find(aStmt);
  // The first fetch travels with every direct execution: after one that
  // failed or made no result set it is not answered.
  if (f == s->mStmts.end() || (f->second.mCursors.empty() && !f->second.mClosed)) return;
  if (aResultSet >= f->second.mCursors.size()) {
    error(aReplies, kFetchV2, 0, {kErrCursor, "The statement has no open cursor."});
    return;
  }
  Cursor& c = f->second.mCursors[aResultSet];
  auto marker = [&](uint8_t aOp) {
    ReplyOp r;
    r.mBytes = {aOp};
    put32(&r.mBytes, aStmt);
    put16(&r.mBytes, aResultSet);
    aReplies->push_back(r);
  };
  if (!c.mBegun) {
    marker(kFetchBeginResult);
    c.mBegun = true;
  }
  if (c.mEnded) {
    marker(kFetchEndResult);
    return;
  }
  const int sColumns = static_cast<int>(c.mTypes.size());
  const int sFirst = aFrom == 0 || aTo == 0 ? 1 : std::max<int>(1, aFrom);
  const int sLast = aFrom == 0 || aTo == 0 ? sColumns : std::min<int>(sColumns, aTo);
  size_t sBytes = 0;
  uint32_t sRows = 0;
  while (aCount == 0 ? sBytes < kChosenFetchBytes : sRows < aCount) {
    if (c.mNext >= c.mRows.size()) {
      c.mEnded = true;
      break;
    }
    const size_t sRowIndex = c.mNext++;
    const std::vector<SqlValue>& sValues = c.mRows[sRowIndex];
    std::vector<uint8_t> sRow;
    for (int i = sFirst; i <= sLast; i++) {
      std::string sWhy;
      if (lobIsType(c.mTypes[i - 1])) {
        lobEncodeColumn(s->mLob, c.mLob, sRowIndex, i - 1, c.mTypes[i - 1], sValues[i - 1], &sRow);
        continue;
      }
      if (!valueEncode(c.mTypes[i - 1], sValues[i - 1], s->mDateFormat, &sRow, &sWhy)) {
        // The rows before the failure stand; the cursor closes.
        error(aReplies, kFetchV2, 0, {kErrValue, "column " + std::to_string(i) + ": " + sWhy});
        c.mEnded = true;
        c.mRows.clear();
        return;
      }
    }
    ReplyOp r;
    r.mBytes = {kFetchResult};
    put32(&r.mBytes, static_cast<uint32_t>(sRow.size()));
    r.mBytes.insert(r.mBytes.end(), sRow.begin(), sRow.end());
    r.mFixed = 5;
    aReplies->push_back(r);
    sBytes += sRow.size() + 5;
    sRows++;
  }
  if (c.mNext >= c.mRows.size()) c.mEnded = true;
  if (c.mEnded) {
    c.mRows.clear();
    marker(kFetchEndResult);
  }
}

void execFree(ExecSession* s, uint32_t aStmt, uint8_t aMode) {
  auto f = s->mStmts.find(aStmt);
  if (f != s->mStmts.end() && !f->second.mCursors.empty()) {
    closeCursors(&f->second);
    f->second.mClosed = true;
  }
  if (aMode == 1) {
    if (f != s->mStmts.end()) s->mStmts.erase(f);
    sqlFree(aStmt);
  }
}

void execTransaction(ExecSession* s, uint8_t aOperation, std::vector<ReplyOp>* aReplies) {
  if (aOperation != 1 && aOperation != 2) {
    error(aReplies, kTransaction, 0, {kErrProtocol, "Unknown transaction operation."});
    return;
  }
  if (sqlite3_get_autocommit(s->mDb) != 0) return;  // nothing open
  SqlError e;
  if (!exec(s, aOperation == 1 ? "COMMIT" : "ROLLBACK", &e)) error(aReplies, kTransaction, 0, e);
}

void execPlan(ExecSession* s, uint32_t aStmt, std::vector<ReplyOp>* aReplies) {
  SqlStatement* st = sqlStatement(aStmt);
  if (st == nullptr) {
    error(aReplies, kPlanGet, 0, notPrepared());
    return;
  }
  std::string sPlan;
  for (sqlite3_stmt* p : st->mParts) {
    const std::string sSql = std::string("EXPLAIN QUERY PLAN ") + sqlite3_sql(p);
    sqlite3_stmt* sExplain = nullptr;
    if (sqlite3_prepare_v2(s->mDb, sSql.c_str(), -1, &sExplain, nullptr) != SQLITE_OK) {
      error(aReplies, kPlanGet, 0, sqlErrorOf(s->mDb, sqlite3_errcode(s->mDb)));
      return;
    }
    while (sqlite3_step(sExplain) == SQLITE_ROW) {
      const unsigned char* sDetail = sqlite3_column_text(sExplain, 3);
      char sLine[64];
      snprintf(sLine, sizeof(sLine), "%d %d ", sqlite3_column_int(sExplain, 0), sqlite3_column_int(sExplain, 1));
      sPlan += sLine + std::string(sDetail != nullptr ? reinterpret_cast<const char*>(sDetail) : "") + "\n";
    }
    sqlite3_finalize(sExplain);
  }
  ReplyOp r;
  r.mBytes = {kPlanGetResult};
  put32(&r.mBytes, aStmt);
  put32(&r.mBytes, static_cast<uint32_t>(sPlan.size()));
  r.mBytes.insert(r.mBytes.end(), sPlan.begin(), sPlan.end());
  r.mFixed = 9;
  aReplies->push_back(r);
}

bool execCancel(uint32_t aStmt) {
  std::lock_guard<std::mutex> sLock(gRegistryMutex);
  auto f = gRegistry.find(static_cast<uint16_t>(aStmt >> 16));
  if (f == gRegistry.end()) return false;
  ExecSession* s = f->second;
  if (s->mRunning == aStmt) {
    s->mCancel = true;
    sqlite3_interrupt(s->mDb);
  } else {
    s->mCancelTarget = aStmt;
  }
  return true;
}

void execCancelAll() {
  std::lock_guard<std::mutex> sLock(gRegistryMutex);
  for (auto& r : gRegistry) {
    r.second->mCancel = true;
    sqlite3_interrupt(r.second->mDb);
  }
}

}  // namespace dbsrv
