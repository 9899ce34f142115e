// The LOB stage of the stand-in (see DbsrvLob.h).
#include "DbsrvLob.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

namespace dbsrv {

namespace {

// Used until property 29 sets another value through lobProperty: with it, a fetched value of 8192
// bytes travels inline and one of 8193 does not.
constexpr uint32_t kDefaultThreshold = 8192;

// One place a locator's value lives: a column of a row.
struct Target {
  std::string mDb;
  std::string mTable;
  std::string mColumn;
  int64_t mRowid = 0;
};

// Locators live in LobSession::mLocators, keyed by their number. The put fields hold one put at a
// time, so a second LobPutBegin on the same locator discards the pieces gathered by the first.
struct Locator {
  bool mClob = false;
  std::vector<Target> mTargets;  // none: the value lives in mValue
  std::string mValue;
  // Set only by lobEncodeColumn. lobPutBegin and lobTrim refuse such a locator, while lobGet and
  // lobGetSize read mValue as for any other.
  bool mReadOnly = false;  // a fetched value whose row is unknown: a copy to read
  bool mPutting = false;  // between LobPutBegin and LobPutEnd
  // Where the gathered pieces land at LobPutEnd. It is checked against the value's size at the
  // begin and again at the end.
  uint32_t mPutOffset = 0;
  std::string mPut;       // the pieces of the put in progress
  // Kept so that later LobPut pieces are dropped and LobPutEnd answers success without writing,
  // since the begin already answered the error.
  SqlError mPutError;     // a put whose begin failed (code 0: none)
};

bool isClobType(int32_t aType) { return aType == kTypeClob || aType == kTypeClobLocator; }

// Wraps a name in double quotes and doubles any quote inside it, so a table named a"b becomes
// "a""b" and cannot end the identifier early.
std::string quoted(const std::string& aName) {
  std::string s = "\"";
  for (char c : aName) {
    s += c;
    if (c == '"') s += '"';
  }
  return s + "\"";
}

// Database and table only: read and store add the quoted column themselves, and finish uses it for
// a SELECT * whose target has no column.
std::string where(const Target& t) {
  return quoted(t.mDb) + "." + quoted(t.mTable);
}

std::string hex(uint32_t aCode) {
  char s[16];
  snprintf(s, sizeof(s), "0x%08X", aCode);
  return s;
}

// The bytes of a stored value: text and blobs as they are, numbers in
// their text form, NULL empty.
std::string bytesOf(const SqlValue& v) {
  switch (v.mKind) {
    case SqlValue::kInt: return std::to_string(v.mInt);
    case SqlValue::kReal: {
      char s[40];
      // %.17g gives enough digits for the text form of a double to read back as the same value.
      snprintf(s, sizeof(s), "%.17g", v.mReal);
      return s;
    }
    case SqlValue::kText: case SqlValue::kBlob: return v.mText;
    // NULL and any other kind give an empty string, which both encoders turn into locator 0 with
    // size 0.
    default: return std::string();
  }
}

// The wire value is two 8-byte fields and a flag byte, 17 bytes, followed by aBytes only when
// aInline is set.
void putLobValue(std::vector<uint8_t>* aOut, uint64_t aLocator, uint64_t aSize, bool aInline,
                 const std::string& aBytes) {
  put64(aOut, aLocator);
  put64(aOut, aSize);
  aOut->push_back(aInline ? 1 : 0);
  if (aInline) aOut->insert(aOut->end(), aBytes.begin(), aBytes.end());
}

ReplyOp one(std::vector<uint8_t> aBytes) {
  ReplyOp r;
  r.mBytes = std::move(aBytes);
  return r;
}

}  // namespace

struct LobSession {
  sqlite3* mDb = nullptr;
  uint16_t mSessionId = 0;
  // Pre-incremented in add, so the first locator carries 1 in its low bits and 0 stays free as the
  // NULL locator.
  uint64_t mNext = 0;    // the last locator number handed out
  // Counted apart from mNext. Each marker takes the next number, so no two markers of a session
  // compare equal.
  uint64_t mMarks = 0;   // the last marker number
  bool mAutocommit = true;
  uint32_t mThreshold = kDefaultThreshold;
  std::map<uint64_t, Locator> mLocators;
  // Lines wait here until lobTakeLog swaps them out.
  std::vector<std::string> mLog;

  uint64_t add(Locator aLocator) {
    // The session id in the high bits keeps one session's locators apart
    // from another's in the logs.
    const uint64_t sId = static_cast<uint64_t>(mSessionId) << 40 | ++mNext;
    mLocators.emplace(sId, std::move(aLocator));
    return sId;
  }
  Locator* find(uint64_t aLocator) {
    auto f = mLocators.find(aLocator);
    return f == mLocators.end() ? nullptr : &f->second;
  }
  void log(const std::string& aLine) { mLog.push_back(aLine); }

  // With autocommit off, the first write opens the transaction, as a
  // statement would.
  bool ensureTransaction(SqlError* aError) {
    // sqlite3_get_autocommit returns 0 while a transaction is open, so BEGIN runs only for the
    // first write after autocommit was turned off. With autocommit on, each UPDATE commits by
    // itself.
    if (mAutocommit || sqlite3_get_autocommit(mDb) == 0) return true;
    const int sRc = sqlite3_exec(mDb, "BEGIN", nullptr, nullptr, nullptr);
    if (sRc == SQLITE_OK) return true;
    *aError = sqlErrorOf(mDb, sRc);
    return false;
  }

  // The value of a locator: its first target's column, or what it holds.
  bool read(const Locator& l, std::string* aOut, SqlError* aError) {
    if (l.mTargets.empty()) {
      *aOut = l.mValue;
      return true;
    }
    // Only the first target is read. write stores the same bytes at every target, so they hold one
    // value unless something else changed one of them.
    const Target& t = l.mTargets[0];
    const std::string sSql = "SELECT " + quoted(t.mColumn) + " FROM " + where(t) + " WHERE rowid = ?";
    sqlite3_stmt* s = nullptr;
    int sRc = sqlite3_prepare_v2(mDb, sSql.c_str(), -1, &s, nullptr);
    if (sRc != SQLITE_OK) {
      *aError = sqlErrorOf(mDb, sRc);
      return false;
    }
    sqlite3_bind_int64(s, 1, t.mRowid);
    sRc = sqlite3_step(s);
    bool sOk = true;
    if (sRc == SQLITE_ROW) {
      // sqlite3_column_blob gives the raw bytes whatever the storage class, and a null pointer for
      // NULL, which becomes an empty value here.
      const void* p = sqlite3_column_blob(s, 0);
      const int n = sqlite3_column_bytes(s, 0);
      aOut->assign(p != nullptr ? static_cast<const char*>(p) : "", static_cast<size_t>(n));
    } else if (sRc == SQLITE_DONE) {
      *aError = {kErrLobLocator, "The row of the LOB locator no longer exists."};
      sOk = false;
    } else {
      *aError = sqlErrorOf(mDb, sRc);
      sOk = false;
    }
    sqlite3_finalize(s);
    return sOk;
  }

  // Stores aValue at every target of the locator (or in the locator).
  bool write(Locator* l, const std::string& aValue, SqlError* aError) {
    // A locator without targets keeps its value in mValue, so pending values and copies change
    // without touching the database.
    if (l->mTargets.empty()) {
      l->mValue = aValue;
      return true;
    }
    if (!ensureTransaction(aError)) return false;
    // The loop stops at the first failing target. Targets updated before it keep the new bytes.
    for (const Target& t : l->mTargets) {
      if (!store(t, l->mClob, aValue, aError)) return false;
    }
    return true;
  }
  bool store(const Target& t, bool aClob, const std::string& aValue, SqlError* aError) {
    // Names enter only through quoted; the value and the rowid are bound, not spliced into the
    // text.
    const std::string sSql = "UPDATE " + where(t) + " SET " + quoted(t.mColumn) + " = ? WHERE rowid = ?";
    sqlite3_stmt* s = nullptr;
    int sRc = sqlite3_prepare_v2(mDb, sSql.c_str(), -1, &s, nullptr);
    if (sRc != SQLITE_OK) {
      *aError = sqlErrorOf(mDb, sRc);
      return false;
    }
    // A CLOB stays text, so that SQL on it compares and matches as text.
    if (aClob) {
      // SQLITE_TRANSIENT makes SQLite copy the bytes, so aValue need not outlive the statement.
      sqlite3_bind_text(s, 1, aValue.data(), static_cast<int>(aValue.size()), SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_blob(s, 1, aValue.data(), static_cast<int>(aValue.size()), SQLITE_TRANSIENT);
    }
    sqlite3_bind_int64(s, 2, t.mRowid);
    sRc = sqlite3_step(s);
    sqlite3_finalize(s);
    if (sRc == SQLITE_DONE) return true;
    *aError = sqlErrorOf(mDb, sRc);
    return false;
  }
};

namespace {

SqlError unknown(uint64_t aLocator) {
  return {kErrLobLocator, "Unknown LOB locator " + std::to_string(aLocator) + "."};
}

SqlError outOfRange(uint64_t aOffset, uint64_t aSize, size_t aLength) {
  return {kErrLobRange, "LOB range " + std::to_string(aOffset) + "+" + std::to_string(aSize) +
                            " outside the value of " + std::to_string(aLength) + " bytes."};
}

SqlError readOnly() {
  return {kErrLobLocator, "The LOB locator reads a copy of a value whose row the query does not name."};
}

// Every LOB error answer goes out here as one ErrorResult carrying the request's op code.
void answerError(std::vector<ReplyOp>* aReplies, uint8_t aOp, const SqlError& e) {
  aReplies->push_back(one(errorReply(aOp, e.mCode, e.mText)));
}

}  // namespace

// Allocated with new and released only by lobClose, which drops every locator of the session along
// with it.
LobSession* lobOpen(sqlite3* aDb, uint16_t aSessionId) {
  LobSession* s = new LobSession;
  s->mDb = aDb;
  s->mSessionId = aSessionId;
  return s;
}

void lobClose(LobSession* aLob) { delete aLob; }

// A null session, another property id or a value of the wrong length leaves the settings
// unchanged.
void lobProperty(LobSession* aLob, int aId, const std::vector<uint8_t>& aValue) {
  if (aLob == nullptr) return;
  if (aId == 6 && aValue.size() == 1) {
    aLob->mAutocommit = aValue[0] != 0;
  } else if (aId == 29 && aValue.size() == 4) {
    // Big-endian: the bytes 00 00 20 00 give 0x2000 = 8192.
    aLob->mThreshold = static_cast<uint32_t>(aValue[0]) << 24 | static_cast<uint32_t>(aValue[1]) << 16 |
                       static_cast<uint32_t>(aValue[2]) << 8 | aValue[3];
  }
}

std::vector<std::string> lobTakeLog(LobSession* aLob) {
  std::vector<std::string> v;
  // swap leaves the session's log empty, so each line is returned once.
  if (aLob != nullptr) v.swap(aLob->mLog);
  return v;
}

bool lobIsType(int32_t aType) {
  return aType == kTypeBlob || aType == kTypeBlobLocator || aType == kTypeClob || aType == kTypeClobLocator;
}

bool lobIsPendingParam(const ParamInfo& aParam) { return lobIsType(aParam.mTypeId) && aParam.mInOut == 4; }

void lobGetSize(LobSession* aLob, uint64_t aLocator, std::vector<ReplyOp>* aReplies) {
  std::string sLine = "lob getsize locator=" + std::to_string(aLocator);
  Locator* l = aLob->find(aLocator);
  std::string sValue;
  // Preset so that a missing locator answers the unknown error. read replaces it only when it
  // fails on a found locator.
  SqlError e = unknown(aLocator);
  if (l == nullptr || !aLob->read(*l, &sValue, &e)) {
    aLob->log(sLine + " error=" + hex(e.mCode));
    answerError(aReplies, kLobGetSize, e);
    return;
  }
  aLob->log(sLine + " size=" + std::to_string(sValue.size()));
  std::vector<uint8_t> r{kLobGetSizeResult};
  put64(&r, aLocator);
  put32(&r, static_cast<uint32_t>(sValue.size()));
  aReplies->push_back(one(r));
}

void lobGet(LobSession* aLob, uint64_t aLocator, uint32_t aOffset, uint32_t aSize, std::vector<ReplyOp>* aReplies) {
  std::string sLine = "lob get locator=" + std::to_string(aLocator) + " offset=" + std::to_string(aOffset) +
                      " size=" + std::to_string(aSize);
  Locator* l = aLob->find(aLocator);
  std::string sValue;
  SqlError e = unknown(aLocator);
  bool sOk = l != nullptr && aLob->read(*l, &sValue, &e);
  // 64-bit sums: an offset near 2^32 must not wrap into the value.
  if (sOk && static_cast<uint64_t>(aOffset) + aSize > sValue.size()) {
    e = outOfRange(aOffset, aSize, sValue.size());
    sOk = false;
  }
  if (!sOk) {
    aLob->log(sLine + " error=" + hex(e.mCode));
    answerError(aReplies, kLobGet, e);
    return;
  }
  aLob->log(sLine);
  uint32_t sAt = aOffset;
  const uint32_t sEnd = aOffset + aSize;
  // The do-while sends one piece even when aSize is 0: an empty LobGetResult at aOffset. Example:
  // offset 0 and size 70000 give pieces of 32000, 32000 and 6000 bytes at 0, 32000 and 64000.
  do {
    const uint32_t n = std::min(kLobPiece, sEnd - sAt);
    std::vector<uint8_t> r{kLobGetResult};
    put64(&r, aLocator);
    put32(&r, sAt);
    put32(&r, n);
    r.insert(r.end(), sValue.begin() + sAt, sValue.begin() + sAt + n);
    aReplies->push_back(one(r));
    sAt += n;
  } while (sAt < sEnd);
}

void lobPutBegin(LobSession* aLob, uint64_t aLocator, uint32_t aOffset, uint32_t aSize,
                 std::vector<ReplyOp>* aReplies) {
  const std::string sLine = "lob putbegin locator=" + std::to_string(aLocator) + " offset=" +
                            std::to_string(aOffset) + " size=" + std::to_string(aSize);
  Locator* l = aLob->find(aLocator);
  if (l == nullptr) {
    aLob->log(sLine + " error=" + hex(kErrLobLocator));
    answerError(aReplies, kLobPutBegin, unknown(aLocator));
    return;
  }
  // Set before the checks, so that after a failed begin the following LobPut and LobPutEnd still
  // find a put to drop and close quietly.
  l->mPutting = true;
  l->mPutOffset = aOffset;
  l->mPut.clear();
  l->mPutError = SqlError();
  std::string sValue;
  SqlError e;
  if (l->mReadOnly) {
    l->mPutError = readOnly();
  } else if (!aLob->read(*l, &sValue, &e)) {
    l->mPutError = e;
  } else if (aOffset > sValue.size()) {
    l->mPutError = outOfRange(aOffset, 0, sValue.size());
  }
  if (l->mPutError.mCode != 0) {
    aLob->log(sLine + " error=" + hex(l->mPutError.mCode));
    answerError(aReplies, kLobPutBegin, l->mPutError);
    return;
  }
  aLob->log(sLine);
  aReplies->push_back(one({kLobPutBeginResult}));
}

void lobPut(LobSession* aLob, uint64_t aLocator, const std::string& aData) {
  std::string sLine = "lob put locator=" + std::to_string(aLocator) + " length=" + std::to_string(aData.size());
  Locator* l = aLob->find(aLocator);
  if (l == nullptr || !l->mPutting) {
    aLob->log(sLine + " error=" + hex(kErrLobLocator));
    return;
  }
  // Pieces are appended in arrival order. Their places follow from mPutOffset alone.
  if (l->mPutError.mCode == 0) l->mPut += aData;
  aLob->log(sLine);
}

void lobPutEnd(LobSession* aLob, uint64_t aLocator, std::vector<ReplyOp>* aReplies) {
  const std::string sLine = "lob putend locator=" + std::to_string(aLocator);
  Locator* l = aLob->find(aLocator);
  if (l == nullptr || !l->mPutting) {
    aLob->log(sLine + " error=" + hex(kErrLobLocator));
    answerError(aReplies, kLobPutEnd,
                l == nullptr ? unknown(aLocator) : SqlError{kErrLobLocator, "No LOB put is in progress."});
    return;
  }
  // Cleared first, so every path below ends the put, a failed write included; the pieces taken
  // into sPut are then gone.
  l->mPutting = false;
  std::string sPut;
  sPut.swap(l->mPut);
  if (l->mPutError.mCode != 0) {
    // The begin's error was answered; the end closes the put quietly.
    aLob->log(sLine + " dropped");
    l->mPutError = SqlError();
    aReplies->push_back(one({kLobPutEndResult}));
    return;
  }
  std::string sValue;
  SqlError e;
  bool sOk = aLob->read(*l, &sValue, &e);
  if (sOk && l->mPutOffset > sValue.size()) {
    // The value shrank between the begin and the end.
    e = outOfRange(l->mPutOffset, sPut.size(), sValue.size());
    sOk = false;
  }
  if (sOk) {
    // Example: with value "abcd", offset 2 and pieces "XYZ", sEnd is 5, the value grows to 5 bytes
    // with a zero byte, and replace gives "abXYZ". Offset 4 gives "abcdXYZ".
    const size_t sEnd = static_cast<size_t>(l->mPutOffset) + sPut.size();
    if (sValue.size() < sEnd) sValue.resize(sEnd);
    sValue.replace(l->mPutOffset, sPut.size(), sPut);
    sOk = aLob->write(l, sValue, &e);
  }
  if (!sOk) {
    aLob->log(sLine + " error=" + hex(e.mCode));
    answerError(aReplies, kLobPutEnd, e);
    return;
  }
  aLob->log(sLine + " size=" + std::to_string(sValue.size()));
  aReplies->push_back(one({kLobPutEndResult}));
}

void lobTrim(LobSession* aLob, uint64_t aLocator, uint32_t aOffset, std::vector<ReplyOp>* aReplies) {
  const std::string sLine = "lob trim locator=" + std::to_string(aLocator) + " offset=" + std::to_string(aOffset);
  Locator* l = aLob->find(aLocator);
  std::string sValue;
  SqlError e = unknown(aLocator);
  bool sOk = l != nullptr && aLob->read(*l, &sValue, &e);
  // The value is read before the read-only check, so an unknown or unreadable locator reports that
  // error first. The read also gives the size that the offset is checked against.
  if (sOk && l->mReadOnly) {
    e = readOnly();
    sOk = false;
  } else if (sOk && aOffset > sValue.size()) {
    e = outOfRange(aOffset, 0, sValue.size());
    sOk = false;
  }
  if (sOk) {
    // An offset equal to the size leaves the bytes unchanged but still writes them back.
    sValue.resize(aOffset);
    sOk = aLob->write(l, sValue, &e);
  }
  if (!sOk) {
    aLob->log(sLine + " error=" + hex(e.mCode));
    answerError(aReplies, kLobTrim, e);
    return;
  }
  aLob->log(sLine + " size=" + std::to_string(sValue.size()));
  aReplies->push_back(one({kLobTrimResult}));
}

void lobFree(LobSession* aLob, uint64_t aLocator) {
  // Freeing an unknown locator answers nothing and only marks the log line.
  const bool sKnown = aLob->mLocators.erase(aLocator) != 0;
  aLob->log("lob free locator=" + std::to_string(aLocator) + (sKnown ? "" : " unknown"));
}

void lobFreeAll(LobSession* aLob, const std::vector<uint64_t>& aLocators) {
  std::string sList;
  size_t sUnknown = 0;
  for (uint64_t sLocator : aLocators) {
    // A locator listed twice counts as unknown on its second erase.
    if (aLob->mLocators.erase(sLocator) == 0) sUnknown++;
    sList += (sList.empty() ? "" : ",") + std::to_string(sLocator);
  }
  aLob->log("lob freeall count=" + std::to_string(aLocators.size()) + " locators=" + sList +
            (sUnknown != 0 ? " unknown=" + std::to_string(sUnknown) : ""));
}

// ---------------------------------------------------------------------------
// Execution side.

namespace {

void watchHook(void* aRow, int aOp, const char* aDb, const char* aTable, sqlite3_int64 aRowid) {
  // Deletes are ignored, since only rows that may now hold a marker matter. aRow is the LobRow
  // that watch registered.
  if (aOp == SQLITE_INSERT || aOp == SQLITE_UPDATE) static_cast<LobRow*>(aRow)->changed(aDb, aTable, aRowid);
}

}  // namespace

LobRow::LobRow(LobSession* aLob) : mLob(aLob) {}

LobRow::~LobRow() {
  // The hook belongs to the connection, so a LobRow destroyed while watching must clear it, or
  // SQLite would call watchHook with a dead pointer.
  if (mWatching) sqlite3_update_hook(mLob->mDb, nullptr, nullptr);
}

SqlValue LobRow::marker(size_t aIndex, int32_t aType) {
  // Bytes no application value starts with, unique in the process's run.
  std::string m("\0\xFF" "dbsrv-lob-marker:", 19);
  m += std::to_string(mLob->mSessionId) + ":" + std::to_string(++mLob->mMarks);
  // Bound as a blob, which is why finish compares only BLOB columns.
  mMarked.push_back({aIndex, aType, m});
  return SqlValue::ofBlob(m);
}

void LobRow::watch() {
  if (mMarked.empty() || mWatching) return;
  // The connection keeps one update hook, and this call replaces any other. With no markers, watch
  // sets none.
  sqlite3_update_hook(mLob->mDb, watchHook, this);
  mWatching = true;
}

void LobRow::changed(const char* aDb, const char* aTable, int64_t aRowid) {
  // A null database name is taken as main.
  const std::pair<std::string, std::string> t(aDb != nullptr ? aDb : "main", aTable != nullptr ? aTable : "");
  size_t i = 0;
  while (i < mTables.size() && mTables[i] != t) i++;
  if (i == mTables.size()) mTables.push_back(t);
  for (const auto& c : mChanges) {
    if (c.first == i && c.second == aRowid) return;
  }
  mChanges.emplace_back(i, aRowid);
}

bool LobRow::finish(uint32_t aRow, std::vector<uint64_t>* aLocators, SqlError* aError) {
  if (mWatching) {
    // Removed before the stores below, whose own UPDATEs would otherwise land in mChanges.
    sqlite3_update_hook(mLob->mDb, nullptr, nullptr);
    mWatching = false;
  }
  std::vector<Locator> sFound(mMarked.size());
  for (size_t m = 0; m < mMarked.size(); m++) sFound[m].mClob = isClobType(mMarked[m].mType);
  // Every written row is read back once; each column holding a marker
  // becomes a target of that marker's parameter.
  for (const auto& c : mChanges) {
    const Target sRow{mTables[c.first].first, mTables[c.first].second, std::string(), c.second};
    const std::string sSql = "SELECT * FROM " + where(sRow) + " WHERE rowid = ?";
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(mLob->mDb, sSql.c_str(), -1, &s, nullptr) != SQLITE_OK) continue;  // not a plain table
    sqlite3_bind_int64(s, 1, c.second);
    if (sqlite3_step(s) == SQLITE_ROW) {
      for (int k = 0; k < sqlite3_column_count(s); k++) {
        // Only a BLOB column can hold a marker, so the others are skipped without copying.
        if (sqlite3_column_type(s, k) != SQLITE_BLOB) continue;
        const std::string v(static_cast<const char*>(sqlite3_column_blob(s, k)),
                            static_cast<size_t>(sqlite3_column_bytes(s, k)));
        for (size_t m = 0; m < mMarked.size(); m++) {
          // One marker may match several rows and columns, and each match becomes a target of that
          // marker's locator.
          if (v == mMarked[m].mMarker) {
            Target t = sRow;
            t.mColumn = sqlite3_column_name(s, k);
            sFound[m].mTargets.push_back(t);
          }
        }
      }
    }
    sqlite3_finalize(s);
  }
  for (size_t m = 0; m < mMarked.size(); m++) {
    for (const Target& t : sFound[m].mTargets) {
      // Each target is emptied, as text for a CLOB and as a blob otherwise. The first failure
      // returns before any locator is created.
      if (!mLob->store(t, sFound[m].mClob, std::string(), aError)) return false;
    }
  }
  for (size_t m = 0; m < mMarked.size(); m++) {
    const size_t sTargets = sFound[m].mTargets.size();
    // A marker found nowhere has no targets, so its locator holds an empty value in memory.
    const uint64_t sLocator = mLob->add(std::move(sFound[m]));
    // aLocators grows with zeros, so parameters without a marker read 0. Example: marking index 2
    // on an empty vector gives {0, 0, L}.
    if (aLocators->size() <= mMarked[m].mIndex) aLocators->resize(mMarked[m].mIndex + 1, 0);
    (*aLocators)[mMarked[m].mIndex] = sLocator;
    mLob->log("lob locator=" + std::to_string(sLocator) + " param=" + std::to_string(mMarked[m].mIndex + 1) +
              " row=" + std::to_string(aRow) + " targets=" + std::to_string(sTargets));
  }
  return true;
}

bool lobParamValue(LobSession* aLob, const SqlValue& aValue, int32_t aType, SqlValue* aOut, SqlError* aError) {
  // NULL and integer 0 are both the null locator and bind NULL.
  if (aValue.mKind == SqlValue::kNull || (aValue.mKind == SqlValue::kInt && aValue.mInt == 0)) {
    *aOut = SqlValue();
    return true;
  }
  const uint64_t sLocator = static_cast<uint64_t>(aValue.mInt);
  // Only an integer can name a locator. Any other kind leaves l null and answers the unknown
  // error.
  Locator* l = aValue.mKind == SqlValue::kInt ? aLob->find(sLocator) : nullptr;
  std::string sValue;
  *aError = unknown(sLocator);
  if (l == nullptr || !aLob->read(*l, &sValue, aError)) return false;
  *aOut = sValue.empty() ? SqlValue() : isClobType(aType) ? SqlValue::ofText(sValue) : SqlValue::ofBlob(sValue);
  return true;
}

void lobEncodeResult(LobSession* aLob, int32_t aType, const SqlValue& aValue, std::vector<uint8_t>* aOut) {
  // bytesOf turns numbers into text, so a call that returned 42 yields a two-byte LOB "42".
  const std::string sBytes = bytesOf(aValue);
  if (sBytes.empty()) {
    putLobValue(aOut, 0, 0, false, std::string());
    return;
  }
  Locator l;
  l.mClob = isClobType(aType);
  l.mValue = sBytes;
  // Not read-only and without targets, so puts and trims change this copy in memory only. The
  // value is never sent inline.
  const uint64_t sLocator = aLob->add(std::move(l));
  aLob->log("lob locator=" + std::to_string(sLocator) + " param=1 size=" + std::to_string(sBytes.size()));
  putLobValue(aOut, sLocator, sBytes.size(), false, std::string());
}

void lobEncodeLocator(uint64_t aLocator, std::vector<uint8_t>* aOut) {
  putLobValue(aOut, aLocator, 0, false, std::string());
}

namespace {

// The position of the first FROM outside parentheses, quotes and comments
// of a SELECT text, or npos; also npos for SELECT DISTINCT and compound
// selects, whose rows a rowid column would change.
size_t topLevelFrom(const std::string& s) {
  size_t sFrom = std::string::npos;
  int sDepth = 0;
  std::vector<std::string> sWords;  // top-level words, upper case
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    // A quoted span runs to the next closing character. A doubled quote such as 'it''s' reads as
    // two spans, which skip the same text. An unterminated span runs past the end and ends the
    // scan.
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      const char sEnd = c == '[' ? ']' : c;
      i++;
      while (i < s.size() && s[i] != sEnd) i++;
      i++;
    } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      while (i < s.size() && s[i] != '\n') i++;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      const size_t e = s.find("*/", i + 2);
      i = e == std::string::npos ? s.size() : e + 2;
    } else if (c == '(') {
      sDepth++;
      i++;
    } else if (c == ')') {
      sDepth--;
      i++;
    } else if (isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t j = i;
      while (j < s.size() && (isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_' || s[j] == '$')) j++;
      if (sDepth == 0) {
        std::string w = s.substr(i, j - i);
        for (char& ch : w) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
        // Words are compared in upper case, so from and FROM match alike. Only the first top-level
        // FROM counts.
        if (w == "FROM" && sFrom == std::string::npos) sFrom = i;
        sWords.push_back(w);
      }
      i = j;
    } else {
      i++;
    }
  }
  // The text must start with SELECT, so a statement opening with WITH gives npos, as does SELECT
  // DISTINCT.
  if (sWords.size() < 2 || sWords[0] != "SELECT" || sWords[1] == "DISTINCT") return std::string::npos;
  for (const std::string& w : sWords) {
    // GROUP is refused along with compound selects, since a grouped row does not stand for one
    // table row.
    if (w == "UNION" || w == "INTERSECT" || w == "EXCEPT" || w == "GROUP") return std::string::npos;
  }
  return sFrom;
}

}  // namespace

sqlite3_stmt* lobQueryPrepare(sqlite3* aDb, sqlite3_stmt* aPart, const std::vector<int32_t>& aTypes,
                              LobCursor* aCursor) {
  const int sColumns = sqlite3_column_count(aPart);
  LobCursor c;
  c.mTable.assign(static_cast<size_t>(sColumns), -1);
  c.mColumn.assign(static_cast<size_t>(sColumns), std::string());
  for (int i = 0; i < sColumns && static_cast<size_t>(i) < aTypes.size(); i++) {
    const char* sDb = sqlite3_column_database_name(aPart, i);
    const char* sTable = sqlite3_column_table_name(aPart, i);
    const char* sColumn = sqlite3_column_origin_name(aPart, i);
    // A column qualifies only with a LOB type and origin metadata. An expression has no origin
    // table, so its values stay copies.
    if (!lobIsType(aTypes[static_cast<size_t>(i)]) || sDb == nullptr || sTable == nullptr || sColumn == nullptr) {
      continue;
    }
    const std::pair<std::string, std::string> t(sDb, sTable);
    size_t k = 0;
    while (k < c.mTables.size() && c.mTables[k] != t) k++;
    // Each table is listed once, so two LOB columns of one table share one rowid column.
    if (k == c.mTables.size()) c.mTables.push_back(t);
    c.mTable[static_cast<size_t>(i)] = static_cast<int>(k);
    c.mColumn[static_cast<size_t>(i)] = sColumn;
  }
  if (c.mTables.empty()) return nullptr;
  const std::string sText = sqlite3_sql(aPart);
  const size_t sFrom = topLevelFrom(sText);
  if (sFrom == std::string::npos) return nullptr;
  std::string sRowids;
  // Only the table name qualifies rowid, not the database.
  for (const auto& t : c.mTables) sRowids += ", " + quoted(t.second) + ".rowid";
  // Example: "SELECT a, b FROM t WHERE x = ?" with the one table t becomes "SELECT a, b ,
  // "t".rowid FROM t WHERE x = ?".
  const std::string sAugmented = sText.substr(0, sFrom) + sRowids + " " + sText.substr(sFrom);
  sqlite3_stmt* q = nullptr;
  // A table known by an alias, or twice, fails here: its values go as copies.
  if (sqlite3_prepare_v2(aDb, sAugmented.c_str(), -1, &q, nullptr) != SQLITE_OK || q == nullptr ||
      sqlite3_column_count(q) != sColumns + static_cast<int>(c.mTables.size()) ||
      sqlite3_bind_parameter_count(q) != sqlite3_bind_parameter_count(aPart)) {
    // The checks demand exactly one added column per table and an unchanged parameter count, so
    // the caller's bindings still fit. sqlite3_finalize on a null statement does nothing, which
    // covers a failed prepare.
    sqlite3_finalize(q);
    return nullptr;
  }
  *aCursor = std::move(c);
  return q;
}

void lobQueryRow(sqlite3_stmt* aQuery, int aColumns, LobCursor* aCursor) {
  std::vector<int64_t> sRowids;
  for (size_t k = 0; k < aCursor->mTables.size(); k++) {
    const int sAt = aColumns + static_cast<int>(k);
    // A rowid that is not an integer, such as the NULL of an outer join's missing row, becomes
    // kNoRowid, and that row's values go as copies.
    sRowids.push_back(sqlite3_column_type(aQuery, sAt) == SQLITE_INTEGER ? sqlite3_column_int64(aQuery, sAt)
                                                                         : LobCursor::kNoRowid);
  }
  // One entry per call, so rows must be recorded in fetch order for aRow in lobEncodeColumn to
  // find its rowids.
  aCursor->mRowids.push_back(std::move(sRowids));
}

void lobEncodeColumn(LobSession* aLob, const LobCursor& aCursor, size_t aRow, int aColumn, int32_t aType,
                     const SqlValue& aValue, std::vector<uint8_t>* aOut) {
  const std::string sBytes = bytesOf(aValue);
  if (sBytes.empty()) {
    putLobValue(aOut, 0, 0, false, std::string());
    return;
  }
  Locator l;
  l.mClob = isClobType(aType);
  const size_t c = static_cast<size_t>(aColumn);
  // A column outside mTable, one without a table, or a row never recorded falls back to a
  // read-only copy.
  const int sTable = c < aCursor.mTable.size() ? aCursor.mTable[c] : -1;
  const int64_t sRowid = sTable >= 0 && aRow < aCursor.mRowids.size()
                             ? aCursor.mRowids[aRow][static_cast<size_t>(sTable)]
                             : LobCursor::kNoRowid;
  if (sRowid != LobCursor::kNoRowid) {
    const auto& t = aCursor.mTables[static_cast<size_t>(sTable)];
    // This locator keeps no bytes. Every get, put and trim reads the row again by its rowid.
    l.mTargets.push_back({t.first, t.second, aCursor.mColumn[c], sRowid});
  } else {
    l.mValue = sBytes;
    l.mReadOnly = true;
  }
  // Inline depends on size alone, copy or not. With the default 8192, a 9000-byte value goes out
  // with flag 0 and is read with LobGet.
  const bool sInline = sBytes.size() <= aLob->mThreshold;
  const uint64_t sLocator = aLob->add(std::move(l));
  aLob->log("lob locator=" + std::to_string(sLocator) + " column=" + std::to_string(aColumn + 1) +
            " size=" + std::to_string(sBytes.size()) + " inline=" + (sInline ? "1" : "0") +
            (sRowid != LobCursor::kNoRowid ? "" : " copy"));
  putLobValue(aOut, sLocator, sBytes.size(), sInline, sBytes);
}

}  // namespace dbsrv
