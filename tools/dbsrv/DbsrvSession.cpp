// The session stage of the stand-in (see DbsrvSession.h).
#include "DbsrvSession.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <cctype>
#include <mutex>

#include "DbsrvExec.h"
#include "DbsrvLob.h"
#include "DbsrvProto.h"
#include "DbsrvServe.h"
#include "DbsrvSql.h"
#include "DbsrvWire.h"
#include "DbsrvXa.h"

namespace dbsrv {

// Filled by sessionConfigure. Any item sets mEnabled, which makes consume route complete messages
// to sessionAnswer instead of echo.
SessionOptions gSession;

namespace {

// Fixed codes put into ErrorResult replies. kPasswordExpires goes into the ConnectExResult only
// when expire= is set.
constexpr uint32_t kLoginRefused = 0x4106E000u;
constexpr uint32_t kWrongPassword = 0x4102D000u;
constexpr uint32_t kPasswordExpires = 0x420E1000u;
constexpr uint32_t kPropertyUnknown = 0x420DB000u;
constexpr uint32_t kNotServed = 0x41001000u;

// Property kinds as the wire carries them.
enum class Kind { kText, kU8, kU32, kU64, kNone };

// Decides only how a PropertySetV2 value is logged. Text is a 32-bit length and its bytes, and the
// integer kinds are fixed-width big-endian. Ids not listed are logged by length alone.
Kind kindOf(int aId) {
  switch (aId) {
    case 0: case 3: case 4: case 5: case 16: case 18: case 20: case 21: case 24: case 26:
      return Kind::kText;
    case 1: case 2:
      return Kind::kU64;
    case 6: case 7: case 22: case 30:
      return Kind::kU8;
    case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 19: case 23: case 25: case 29:
      return Kind::kU32;
    default:
      return Kind::kNone;
  }
}

// One mutex for both log files, so lines from connections handled at the same time stay whole.
std::mutex gLogMutex;
FILE* gLog = nullptr;
FILE* gStatementLog = nullptr;
std::atomic<int> gCloseNext{0};  // "close-next" lines not yet used

std::string upperOf(std::string s) {
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

// The statement log: what the server prepared, executed and freed, with
// whole texts and the session's count of open statements.
void statementLine(const Connection* aConn, const std::string& aLine) {
  // Writes nothing unless sessionStart opened a statement log. Each line is flushed at once, so a
  // reader of the file sees it immediately.
  if (gStatementLog == nullptr) return;
  std::lock_guard<std::mutex> sLock(gLogMutex);
  fprintf(gStatementLog, "conn=%d %s\n", aConn->mId, aLine.c_str());
  fflush(gStatementLog);
}

// Guards gSessions, the refused-login count and the session id counter.
std::mutex gStateMutex;
int gLoginsRefused = 0;
uint32_t gNextSessionID = 0;

// Per-connection state. sessionAnswer creates it empty on a connection's first message, and
// sessionEnd erases it.
struct Session {
  bool mLoggedIn = false;
  std::string mUser;
  uint32_t mLastPrepared = 0;  // what a request with statement id 0 means
  // Set at login to mFirstSessionID plus a process-wide counter, cut to 16 bits.
  uint16_t mSessionID = 0;
  // Its low 15 bits form the server-chosen part of statement ids; see the prepare case.
  uint32_t mNextStatement = 0;
  ExecSession* mExec = nullptr;  // the execution stage's side of the session
  std::map<uint32_t, std::string> mTexts;  // the statements prepared and not dropped
  std::map<int, std::vector<uint8_t>> mProperties;  // as a get answer carries them
};
// handle keeps pointers into this map without holding the lock. std::map keeps an element's
// address valid until that element is erased.
std::map<int, Session> gSessions;  // by connection id

// The scripted error of a statement whose text holds a configured text.
bool scriptedFailure(const Session* aSession, uint32_t aStmt, uint32_t* aCode) {
  // Returns the first configured failure, in configuration order, whose text occurs anywhere in
  // the statement's prepared text. A statement missing from mTexts never fails this way.
  auto t = aSession->mTexts.find(aStmt);
  if (t == aSession->mTexts.end()) return false;
  for (const auto& f : gSession.mFailures) {
    if (t->second.find(f.second) != std::string::npos) {
      *aCode = f.first;
      return true;
    }
  }
  return false;
}

void logLine(const std::string& aLine) {
  if (gLog == nullptr) return;
  std::lock_guard<std::mutex> sLock(gLogMutex);
  fprintf(gLog, "%s\n", aLine.c_str());
  fflush(gLog);
}

// A 32-bit big-endian length, then the bytes, with no terminator.
void putText32(std::vector<uint8_t>* aOut, const std::string& aText) {
  put32(aOut, static_cast<uint32_t>(aText.size()));
  aOut->insert(aOut->end(), aText.begin(), aText.end());
}

// Bounds-checked reading of a request message.
struct Reader {
  // Once a bounds check fails, mOk stays false and later reads return 0 or an empty string. A
  // handler can therefore read every field and test mOk once at the end.
  const std::vector<uint8_t>& mData;
  size_t mAt = 0;
  bool mOk = true;
  explicit Reader(const std::vector<uint8_t>& aData) : mData(aData) {}
  bool has(size_t n) {
    // Written as a subtraction, so a huge n cannot overflow the comparison. mAt never passes the
    // end, because it advances only after has() succeeds.
    if (mData.size() - mAt < n) mOk = false;
    return mOk;
  }
  uint64_t get(int aBytes) {
    if (!has(static_cast<size_t>(aBytes))) return 0;
    uint64_t v = 0;
    // Big-endian, so get(2) over the bytes 0x01 0x02 yields 258.
    for (int i = 0; i < aBytes; i++) v = v << 8 | mData[mAt++];
    return v;
  }
  uint8_t u8() { return static_cast<uint8_t>(get(1)); }
  uint16_t u16() { return static_cast<uint16_t>(get(2)); }
  uint32_t u32() { return static_cast<uint32_t>(get(4)); }
  uint64_t u64() { return get(8); }
  // n is 64-bit, so a u64 length is checked against the message before it is narrowed to size_t.
  std::string bytes(uint64_t n) {
    if (!has(n)) return std::string();
    std::string s(reinterpret_cast<const char*>(mData.data() + mAt), static_cast<size_t>(n));
    mAt += static_cast<size_t>(n);
    return s;
  }
};

// A text for the log: at most 64 characters.
std::string shown(const std::string& aText) { return aText.size() <= 64 ? aText : aText.substr(0, 64) + "..."; }

// The sum of the bytes, so that a test can tell a long value arrived whole.
unsigned long sumOf(const std::string& aText) {
  unsigned long s = 0;
  for (unsigned char c : aText) s += c;
  return s;
}

// The response message under construction: operations whose fields must lie
// in one block start a new block when they would cross one; a server
// message's text may cross.
struct Response {
  // Starts with one empty block. mCount counts operations, and sessionAnswer sends nothing while
  // it stays 0.
  std::vector<std::vector<uint8_t>> mBlocks{std::vector<uint8_t>()};
  int mCount = 0;
  void add(const std::vector<uint8_t>& aOp, bool aMayCross = false) {
    mCount++;
    // An operation that fits a fresh block never straddles two. With 32000 bytes used, a 1000-byte
    // operation starts a new block. An operation larger than a block, or one allowed to cross, is
    // split over blocks by the loop below.
    if (!aMayCross && mBlocks.back().size() + aOp.size() > kMaxPayload) mBlocks.emplace_back();
    size_t sAt = 0;
    while (sAt < aOp.size()) {
      // A block is left behind only when full, so a crossing operation fills each block to
      // kMaxPayload before the next one starts.
      if (mBlocks.back().size() == kMaxPayload) mBlocks.emplace_back();
      const size_t n = std::min(aOp.size() - sAt, kMaxPayload - mBlocks.back().size());
      mBlocks.back().insert(mBlocks.back().end(), aOp.begin() + static_cast<long>(sAt),
                            aOp.begin() + static_cast<long>(sAt + n));
      sAt += n;
    }
  }
  // An operation whose first aOp.mFixed bytes stay in one block while the
  // rest may run on (see ReplyOp).
  void addOp(const ReplyOp& aOp) {
    if (aOp.mFixed == 0) {
      add(aOp.mBytes);
      return;
    }
    // Only the fixed head has to fit. With 32700 bytes used and mFixed 100, a new block starts,
    // and the rest then runs on from there.
    if (mBlocks.back().size() + aOp.mFixed > kMaxPayload) mBlocks.emplace_back();
    add(aOp.mBytes, true);
  }
  // A list answer: the head, then entries that never cross a block (an
  // entry that does not fit the current block starts the next one).
  void addList(const std::vector<uint8_t>& aHead, const std::vector<std::vector<uint8_t>>& aEntries) {
    // A whole list counts as one operation. Entries are never split; a new block starts only
    // between entries.
    mCount++;
    if (mBlocks.back().size() + aHead.size() > kMaxPayload) mBlocks.emplace_back();
    mBlocks.back().insert(mBlocks.back().end(), aHead.begin(), aHead.end());
    for (const std::vector<uint8_t>& e : aEntries) {
      if (mBlocks.back().size() + e.size() > kMaxPayload) mBlocks.emplace_back();
      mBlocks.back().insert(mBlocks.back().end(), e.begin(), e.end());
    }
  }
};

// Type, language, a zero byte, precision, scale, flags, then each name as a one-byte length and
// its bytes.
std::vector<uint8_t> columnEntry(const ColumnInfo& c) {
  std::vector<uint8_t> e;
  put32(&e, static_cast<uint32_t>(c.mTypeId));
  put32(&e, c.mLanguage);
  e.push_back(0);
  put32(&e, c.mPrecision);
  put32(&e, static_cast<uint32_t>(c.mScale));
  e.push_back(c.mFlags);
  for (const std::string& sName : c.mNames) {
    e.push_back(static_cast<uint8_t>(sName.size()));
    e.insert(e.end(), sName.begin(), sName.end());
  }
  return e;
}

// Same as errorReply, but the truncate flag comes before the index, the order the handlers here
// pass them in.
std::vector<uint8_t> errorResult(uint8_t aOp, uint32_t aCode, const std::string& aText, bool aTruncate = false,
                                 uint32_t aIndex = 0) {
  return errorReply(aOp, aCode, aText, aIndex, aTruncate);
}

// The value bytes a PropertyGet returns when the session never set the id. The empty result for an
// unlisted id makes the get answer Unknown property.
std::vector<uint8_t> defaultProperty(int aId) {
  std::vector<uint8_t> v;
  switch (aId) {
    case 6: v.push_back(1); break;                 // autocommit on
    case 7: case 22: case 30: v.push_back(0); break;
    case 8: put32(&v, 0); break;                   // read committed
    case 9: case 10: case 12: case 23: case 25: put32(&v, 0); break;
    case 11: put32(&v, 1024); break;
    case 13: put32(&v, 600); break;
    case 14: put32(&v, 60); break;
    case 15: put32(&v, 3600); break;
    case 29: put32(&v, 8192); break;
    case 16: putText32(&v, "YYYY/MM/DD HH:MI:SS"); break;
    case 18: putText32(&v, "7.3.0.0.1"); break;
    case 20: putText32(&v, gSession.mCharset); break;
    case 21: putText32(&v, "UTF16"); break;
    default: break;
  }
  return v;
}

// A connection with its own writer is an IPC channel. A few requests are answered only there.
bool isIpc(const Connection* aConn) { return aConn->mWriter != nullptr; }

// Adds atoi of the value, so a non-number adds 0.
std::string opSet(const char* aValue, std::set<int>* aSet) {
  aSet->insert(atoi(aValue));
  return std::string();
}

// Gathers the answer to one whole message across all its requests. mClose, mSilent and mStop hold
// for the rest of the message once any request sets them.
struct Answer {
  Response mResponse;
  std::vector<uint8_t> mListHead;  // a list answer of the request just handled
  std::vector<std::vector<uint8_t>> mListEntries;
  bool mClose = false;    // end the connection after the answer
  bool mSilent = false;   // send nothing
  bool mStop = false;     // the rest of the message goes unread
};

// Decodes one request, logs it and adds its answer. false: malformed. The
// scripted faults hit only messages sent after the login message.
bool handle(Connection* aConn, Session* aSession, bool aScripted, Reader* r, Answer* aAnswer) {
  // An op byte read past the message end is 0 and clears r->mOk. The check after the switch then
  // reports the request as malformed.
  const int sOp = r->u8();
  char sLine[512];
  std::string sLog = "conn=" + std::to_string(aConn->mId) + " " + opName(sOp);
  // Appends a formatted piece to the request's log line. snprintf cuts any piece longer than 511
  // characters.
  auto add = [&](const char* aFormat, auto... aArgs) {
    snprintf(sLine, sizeof(sLine), aFormat, aArgs...);
    sLog += sLine;
  };
  std::vector<uint8_t> sReply;
  std::vector<ReplyOp> sOps;  // the execution stage's answers, when it answered
  bool sOwed = false;     // the request is owed one reply
  uint32_t sStatement = 0;
  switch (sOp) {
    case kConnectEx: {
      const std::string sDb = r->bytes(r->u16());
      const std::string sUser = r->bytes(r->u16());
      const std::string sPassword = r->bytes(r->u16());
      const uint16_t sMode = r->u16();
      add(" db=%s user=%s password=%s mode=%u", sDb.c_str(), sUser.c_str(), sPassword.c_str(), sMode);
      sOwed = true;
      bool sRefused = false;
      {
        std::lock_guard<std::mutex> sLock(gStateMutex);
        // The first refuse=N logins across all connections are refused. The count is kept under
        // the lock, so two logins cannot both take the last refusal.
        if (gLoginsRefused < gSession.mRefuseLogins) {
          gLoginsRefused++;
          sRefused = true;
        }
      }
      // Names and passwords are kept in upper case and compared so.
      bool sKnown = false;
      // Pairs were upper-cased when configured, so a login as app with pw matches user=APP:PW.
      for (const auto& u : gSession.mUsers) {
        if (u.first == upperOf(sUser) && u.second == upperOf(sPassword)) sKnown = true;
      }
      // With no configured users, only SYS with MANAGER logs in, compared exactly, so lower-case
      // sys is refused.
      if (gSession.mUsers.empty()) sKnown = sUser == "SYS" && sPassword == "MANAGER";
      if (sRefused) {
        sReply = errorResult(kConnectEx, kLoginRefused, "The server refuses new sessions now.");
        // A refused or wrong login sends the error, ends the connection and leaves the rest of the
        // message unread.
        aAnswer->mClose = aAnswer->mStop = true;
      } else if (!sKnown) {
        sReply = errorResult(kConnectEx, kWrongPassword, "Invalid user name or password.");
        aAnswer->mClose = aAnswer->mStop = true;
      } else {
        {
          std::lock_guard<std::mutex> sLock(gStateMutex);
          // With sid=100 the first login gets 100 and the second 101; the sum is cut to 16 bits.
          aSession->mSessionID = static_cast<uint16_t>(gSession.mFirstSessionID + gNextSessionID++);
        }
        aSession->mLoggedIn = true;
        aSession->mUser = upperOf(sUser);
        // The execution stage opens once per session. If it fails, the login still succeeds with
        // no mExec, and later requests take the paths that run without it.
        if (sqlEnabled() && aSession->mExec == nullptr) {
          std::string sWhy;
          aSession->mExec = execOpen(aSession->mSessionID, aSession->mUser, &sWhy);
          if (aSession->mExec == nullptr) fprintf(stderr, "dbsrv conn=%d database: %s\n", aConn->mId, sWhy.c_str());
          execBind(aSession->mExec);
        }
        sReply = {kConnectExResult};
        put32(&sReply, aSession->mSessionID);
        // With expire set, the reply carries kPasswordExpires and the day count; otherwise both
        // fields are 0.
        put32(&sReply, gSession.mExpireDays >= 0 ? kPasswordExpires : 0);
        put32(&sReply, gSession.mExpireDays >= 0 ? static_cast<uint32_t>(gSession.mExpireDays) : 0);
        put64(&sReply, 0);
        // The configured text is added now, ahead of the ConnectExResult that goes out at the end
        // of handle. It may cross blocks and is logged on its own line.
        if (!gSession.mMessage.empty()) {
          std::vector<uint8_t> sMessage{kMessage};
          putText32(&sMessage, gSession.mMessage);
          aAnswer->mResponse.add(sMessage, true);
          logLine("conn=" + std::to_string(aConn->mId) + " reply Message");
        }
      }
      break;
    }
    case kPropertySetV2: {
      const uint16_t sId = r->u16();
      const uint32_t sLength = r->u32();
      // The value is stored exactly as sent. The separate reader v only decodes it for the log, so
      // a short value logs zeros without failing the request.
      const std::string sValue = r->bytes(sLength);
      add(" id=%u", sId);
      const std::vector<uint8_t> sStored(sValue.begin(), sValue.end());
      Reader v(sStored);
      switch (kindOf(sId)) {
        case Kind::kText: {
          const std::string sText = v.bytes(v.u32());
          add(" length=%zu value=%s", sText.size(), shown(sText).c_str());
          if (sText.size() > 64) add(" sum=%lu", sumOf(sText));
          break;
        }
        case Kind::kU8: add(" value=%u", static_cast<unsigned>(v.u8())); break;
        case Kind::kU32: add(" value=%u", v.u32()); break;
        case Kind::kU64: add(" value=%llu", static_cast<unsigned long long>(v.u64())); break;
        case Kind::kNone: add(" length=%u", sLength); break;
      }
      sOwed = true;
      // An id listed by unknown= is refused, with the id as the error's index, and is not stored.
      if (gSession.mUnknownProperties.count(sId) != 0) {
        sReply = errorResult(kPropertySetV2, kPropertyUnknown, "Unknown property.", false, sId);
      } else {
        // Later PropertyGet requests return these bytes, and sessionIdleTimeout reads id 12 from
        // here.
        aSession->mProperties[sId] = sStored;
        if (aSession->mExec != nullptr) execProperty(aSession->mExec, sId, sStored);
        sReply = {kPropertySetResult};
      }
      break;
    }
    case kPropertyGet: {
      const uint16_t sId = r->u16();
      add(" id=%u", sId);
      sOwed = true;
      auto sFound = aSession->mProperties.find(sId);
      // A stored value wins over the default. A stored empty value also answers Unknown property.
      std::vector<uint8_t> sValue = sFound != aSession->mProperties.end() ? sFound->second : defaultProperty(sId);
      if (gSession.mUnknownProperties.count(sId) != 0 || sValue.empty()) {
        sReply = errorResult(kPropertyGet, kPropertyUnknown, "Unknown property.", false, sId);
      } else {
        sReply = {kPropertyGetResult};
        put16(&sReply, sId);
        sReply.insert(sReply.end(), sValue.begin(), sValue.end());
      }
      break;
    }
    case kDisconnect:
      add(" option=%u", static_cast<unsigned>(r->u8()));
      sOwed = true;
      sReply = {kDisconnectResult};
      // The session ends after this answer, and any requests after it in the message go unread.
      aAnswer->mClose = aAnswer->mStop = true;
      break;
    case kFree: {
      sStatement = r->u32();
      const uint16_t sResultSet = r->u16();
      const uint8_t sMode = r->u8();
      add(" stmt=%u rs=%u mode=%u", sStatement, sResultSet, static_cast<unsigned>(sMode));
      // Statement 0 means the last prepared statement.
      if (sStatement == 0) sStatement = aSession->mLastPrepared;
      // Only mode 1 drops the text, so only mode 1 lowers the open count in the statement log.
      if (sMode == 1) aSession->mTexts.erase(sStatement);
      statementLine(aConn, "free id=" + std::to_string(sStatement) + " mode=" + std::to_string(sMode) +
                               " open=" + std::to_string(aSession->mTexts.size()));
      // With an execution stage, that stage handles each mode. Without one, only mode 1 frees the
      // SQL stage's statement directly.
      if (aSession->mExec != nullptr) {
        execFree(aSession->mExec, sStatement, sMode);
      } else if (sMode == 1 && sqlEnabled()) {
        sqlFree(sStatement);
      }
      sOwed = true;
      sReply = {kFreeResult};
      break;
    }
    case kPrepare:
    case kPrepareByCID: {
      sStatement = r->u32();
      const uint8_t sMode = r->u8();
      const std::string sText = r->bytes(r->u32());
      add(" stmt=%u mode=%u length=%zu sum=%lu text=%s", sStatement, static_cast<unsigned>(sMode), sText.size(),
          sumOf(sText), shown(sText).c_str());
      sOwed = true;
      // A prepare by client id keeps that id, so that a cancel by the same id
      // finds the statement; the server's own ids stay above 0x8000 in the
      // session's range, away from the client's low sequence numbers.
      uint32_t sId = sStatement;
      // With session id 3 and mNextStatement 0, the server picks 0x38000. The low half then cycles
      // through 0x8000..0xFFFF.
      if (sStatement == 0) {
        sId = static_cast<uint32_t>(aSession->mSessionID) << 16 | (0x8000 + (aSession->mNextStatement++ & 0x7FFF));
      }
      // Execution state left under this id by an earlier prepare is dropped before the new text
      // takes its place.
      if (aSession->mExec != nullptr) execForget(aSession->mExec, sId);
      PrepareInfo sInfo;
      SqlError sError;
      // Set even when the prepare fails below, so a later request naming statement 0 refers to the
      // failed id.
      aSession->mLastPrepared = sId;
      // Without the SQL stage every prepare succeeds, and the reply carries whatever a
      // default-constructed PrepareInfo holds.
      if (sqlEnabled() && !sqlPrepare(sId, aSession->mUser, sText, &sInfo, &sError)) {
        sReply = errorResult(static_cast<uint8_t>(sOp), sError.mCode, sError.mText);
        add(" error=0x%08X", sError.mCode);
        // A failed prepare also removes any text kept under a reused id, so the logged open count
        // matches.
        aSession->mTexts.erase(sId);
        statementLine(aConn, "prepare id=" + std::to_string(sId) + " error open=" +
                                 std::to_string(aSession->mTexts.size()) + " text=" + sText);
        break;
      }
      aSession->mTexts[sId] = sText;
      statementLine(aConn, "prepare id=" + std::to_string(sId) + " open=" + std::to_string(aSession->mTexts.size()) +
                               " text=" + sText);
      sReply = {kPrepareResult};
      put32(&sReply, sId);
      put32(&sReply, sInfo.mStatementType);
      put16(&sReply, sInfo.mParamCount);
      put16(&sReply, sInfo.mResultSetCount);
      if (sqlEnabled()) add(" id=%u type=0x%X params=%u resultsets=%u", sId, sInfo.mStatementType,
                            sInfo.mParamCount, sInfo.mResultSetCount);
      break;
    }
    case kExecute: {
      sStatement = r->u32();
      const uint32_t sRow = r->u32();
      const uint8_t sOption = r->u8();
      add(" stmt=%u row=%u option=%u", sStatement, sRow, static_cast<unsigned>(sOption));
      // With an execution stage, its replies are collected in sOps and sOwed stays false, so
      // something goes out only if the stage or the script produced an operation.
      if (aSession->mExec != nullptr && r->mOk) {
        if (sStatement == 0) sStatement = aSession->mLastPrepared;
        statementLine(aConn, "execute id=" + std::to_string(sStatement) + " rows=" + std::to_string(sRow) + "-" +
                                 std::to_string(sRow) + " option=" + std::to_string(sOption));
        uint32_t sCode = 0;
        // Scripted failures apply only to options 1 and 2, and the error's index is the row.
        if ((sOption == 1 || sOption == 2) && scriptedFailure(aSession, sStatement, &sCode)) {
          sOps.push_back({errorResult(kExecute, sCode, "Scripted error.", false, sRow), 0});
          break;
        }
        execExecute(aSession->mExec, sStatement, sRow, sOption, &sOps);
        break;
      }
      // Without an execution stage, options 3 to 6 get no reply. Every other option gets an
      // ExecuteResult with zero counts.
      sOwed = sOption < 3 || sOption > 6;
      sReply = {kExecuteResult};
      put32(&sReply, sStatement);
      put32(&sReply, sRow);
      put16(&sReply, 0);
      put64(&sReply, 0);
      break;
    }
    case kParamDataInList: {
      sStatement = r->u32();
      const uint32_t sFrom = r->u32();
      const uint32_t sTo = r->u32();
      const uint8_t sOption = r->u8();
      // The data length is 64-bit; Reader::bytes checks it against the message before narrowing
      // it.
      const std::string sData = r->bytes(r->u64());
      add(" stmt=%u from=%u to=%u option=%u length=%zu sum=%lu", sStatement, sFrom, sTo,
          static_cast<unsigned>(sOption), sData.size(), sumOf(sData));
      if (aSession->mExec != nullptr && r->mOk) {
        if (sStatement == 0) sStatement = aSession->mLastPrepared;
        statementLine(aConn, "execute id=" + std::to_string(sStatement) + " rows=" + std::to_string(sFrom) + "-" +
                                 std::to_string(sTo) + " option=" + std::to_string(sOption));
        uint32_t sCode = 0;
        // Option 5 is never failed by script. The error's index is the first row of the range.
        if (sOption != 5 && scriptedFailure(aSession, sStatement, &sCode)) {
          sOps.push_back({errorResult(kParamDataInList, sCode, "Scripted error.", false, sFrom), 0});
          break;
        }
        execParamDataInList(aSession->mExec, sStatement, sFrom, sTo, sOption, sData, &sOps);
        break;
      }
      sOwed = true;
      sReply = {kParamDataInListResult};
      put32(&sReply, sStatement);
      put32(&sReply, sFrom);
      put32(&sReply, sTo);
      put16(&sReply, 0);
      put64(&sReply, 0);
      break;
    }
    case kParamDataIn: {
      sStatement = r->u32();
      const uint16_t sParam = r->u16();
      const std::string sData = r->bytes(r->u32());
      add(" stmt=%u param=%u length=%zu sum=%lu", sStatement, sParam, sData.size(), sumOf(sData));
      if (aSession->mExec != nullptr && r->mOk) {
        execParamDataIn(aSession->mExec, sStatement != 0 ? sStatement : aSession->mLastPrepared, sParam, sData);
      }
      // Only an IPC link has this answered.
      sOwed = isIpc(aConn);
      sReply = {kParamDataInResult};
      break;
    }
    case kParamInfoSet: {
      sStatement = r->u32();
      const uint16_t sParam = r->u16();
      const uint32_t sType = r->u32();
      const uint32_t sLanguage = r->u32();
      const uint8_t sArguments = r->u8();
      const uint32_t sPrecision = r->u32();
      const uint32_t sScale = r->u32();
      add(" stmt=%u param=%u type=%u language=%u arguments=%u precision=%d scale=%d inout=%u", sStatement, sParam,
          sType, sLanguage, static_cast<unsigned>(sArguments), static_cast<int32_t>(sPrecision),
          static_cast<int32_t>(sScale), static_cast<unsigned>(r->u8()));
      sOwed = true;
      sReply = {kParamInfoSetResult};
      break;
    }
    case kParamInfoSetList: {
      sStatement = r->u32();
      // A request in the message of a first prepare names the statement 0.
      if (sStatement == 0) sStatement = aSession->mLastPrepared;
      const uint16_t sCount = r->u16();
      add(" stmt=%u count=%u", sStatement, sCount);
      std::vector<ParamInfo> sSet;
      // Stops at the first short read, so a count beyond the message does not keep looping. Only
      // the first four parameters are logged.
      for (uint16_t i = 0; i < sCount && r->mOk; i++) {
        ParamInfo p;
        p.mNumber = r->u16();
        p.mTypeId = static_cast<int32_t>(r->u32());
        p.mLanguage = r->u32();
        p.mArguments = r->u8();
        p.mPrecision = static_cast<int32_t>(r->u32());
        p.mScale = static_cast<int32_t>(r->u32());
        const uint8_t sInOut = r->u8();
        p.mInOut = sInOut;
        if (i < 4) add(" [%u type=%d precision=%d scale=%d inout=%u]", p.mNumber, p.mTypeId, p.mPrecision, p.mScale,
                       static_cast<unsigned>(sInOut));
        sSet.push_back(p);
      }
      // Only the SQL stage keeps these types; the reply is the same either way.
      if (sqlEnabled()) sqlParamInfoSet(sStatement, sSet);
      sOwed = true;
      sReply = {kParamInfoSetListResult};
      break;
    }
    case kLobPut: {
      const uint64_t sLocator = r->u64();
      const std::string sData = r->bytes(r->u32());
      add(" locator=%llu length=%zu", static_cast<unsigned long long>(sLocator), sData.size());
      // sOwed stays false and no operations are added, so LobPut is never answered.
      if (aSession->mExec != nullptr && r->mOk) lobPut(execLob(aSession->mExec), sLocator, sData);
      break;
    }
    case kLobFree: {
      const uint64_t sLocator = r->u64();
      add(" locator=%llu", static_cast<unsigned long long>(sLocator));
      if (aSession->mExec != nullptr && r->mOk) lobFree(execLob(aSession->mExec), sLocator);
      // As with ParamDataIn, only an IPC link gets a reply.
      sOwed = isIpc(aConn);
      sReply = {kLobFreeResult};
      break;
    }
    case kLobFreeAll: {
      const uint64_t sCount = r->u64();
      add(" count=%llu", static_cast<unsigned long long>(sCount));
      std::vector<uint64_t> sLocators;
      // The client sends at most 4092; a count beyond the message stops at its end.
      for (uint64_t i = 0; i < sCount && r->mOk; i++) sLocators.push_back(r->u64());
      if (aSession->mExec != nullptr && r->mOk) lobFreeAll(execLob(aSession->mExec), sLocators);
      sOwed = isIpc(aConn);
      sReply = {kLobFreeAllResult};
      break;
    }
    case kTransaction: {
      const uint8_t sOperation = r->u8();
      add(" operation=%u", static_cast<unsigned>(sOperation));
      sOwed = true;
      // The execution stage may answer itself. If it adds nothing, a plain TransactionResult goes
      // out.
      if (aSession->mExec != nullptr) execTransaction(aSession->mExec, sOperation, &sOps);
      if (sOps.empty()) sReply = {kTransactionResult};
      break;
    }
    case kCancel:
    case kCancelByCID:
      // Comes on a link of its own, without a login.
      sStatement = r->u32();
      add(" stmt=%u", sStatement);
      // execCancel gets only the statement id, not this session's state, since a cancel comes
      // without a login.
      if (sqlEnabled() && r->mOk) add(" found=%d", execCancel(sStatement) ? 1 : 0);
      sOwed = true;
      sReply = {kCancelResult};
      break;
    case kLobPutBegin: {
      const uint64_t sLocator = r->u64();
      const uint32_t sOffset = r->u32();
      const uint32_t sSize = r->u32();
      add(" locator=%llu offset=%u size=%u", static_cast<unsigned long long>(sLocator), sOffset, sSize);
      sOwed = true;
      sReply = {kLobPutBeginResult};
      // sReply is only a fallback. If the LOB stage adds operations, those are sent instead.
      if (aSession->mExec != nullptr && r->mOk) lobPutBegin(execLob(aSession->mExec), sLocator, sOffset, sSize, &sOps);
      break;
    }
    case kLobPutEnd: {
      const uint64_t sLocator = r->u64();
      add(" locator=%llu", static_cast<unsigned long long>(sLocator));
      sOwed = true;
      sReply = {kLobPutEndResult};
      if (aSession->mExec != nullptr && r->mOk) lobPutEnd(execLob(aSession->mExec), sLocator, &sOps);
      break;
    }
    case kLobTrim: {
      const uint64_t sLocator = r->u64();
      const uint32_t sOffset = r->u32();
      add(" locator=%llu offset=%u", static_cast<unsigned long long>(sLocator), sOffset);
      sOwed = true;
      sReply = {kLobTrimResult};
      if (aSession->mExec != nullptr && r->mOk) lobTrim(execLob(aSession->mExec), sLocator, sOffset, &sOps);
      break;
    }
    case kFetchMove: {
      sStatement = r->u32();
      const uint16_t sResultSet = r->u16();
      const uint8_t sWhence = r->u8();
      // The offset is read only for the log; the reply carries no position.
      add(" stmt=%u rs=%u whence=%u offset=%lld", sStatement, sResultSet, static_cast<unsigned>(sWhence),
          static_cast<long long>(r->u64()));
      sOwed = true;
      sReply = {kFetchMoveResult};
      break;
    }
    // Requests that need a database: decoded and logged, answered with an
    // error until the stand-in has one.
    case kPlanGet:
      sStatement = r->u32();
      add(" stmt=%u", sStatement);
      sOwed = true;
      // Without an execution stage sReply stays empty, so the not-served error answers.
      if (aSession->mExec != nullptr && r->mOk) {
        execPlan(aSession->mExec, sStatement != 0 ? sStatement : aSession->mLastPrepared, &sOps);
      }
      break;
    case kColumnInfoGet: {
      sStatement = r->u32();
      // A request in the message of a first prepare names the statement 0.
      if (sStatement == 0) sStatement = aSession->mLastPrepared;
      const uint16_t sResultSet = r->u16();
      const uint16_t sColumn = r->u16();
      add(" stmt=%u rs=%u column=%u", sStatement, sResultSet, sColumn);
      sOwed = true;
      std::vector<ColumnInfo> sColumns;
      SqlError sError;
      // Without the SQL stage, the not-served error answers. A short read is reported as malformed
      // after the switch.
      if (!sqlEnabled() || !r->mOk) break;
      if (!sqlColumnInfoOf(sStatement, sResultSet, sColumn, &sColumns, &sError)) {
        sReply = errorResult(kColumnInfoGet, sError.mCode, sError.mText);
        break;
      }
      // Column 0 asks for every column and gets a list answer whose entries addList places. A
      // nonzero column gets one result carrying its single entry.
      std::vector<uint8_t> sHead{sColumn == 0 ? kColumnInfoGetListResult : kColumnInfoGetResult};
      put32(&sHead, sStatement);
      put16(&sHead, sResultSet);
      put16(&sHead, sColumn == 0 ? static_cast<uint16_t>(sColumns.size()) : sColumn);
      std::vector<std::vector<uint8_t>> sEntries;
      for (const ColumnInfo& c : sColumns) sEntries.push_back(columnEntry(c));
      if (sColumn == 0) {
        add(" columns=%zu", sColumns.size());
        aAnswer->mListHead = sHead;
        aAnswer->mListEntries = sEntries;
      } else {
        sReply = sHead;
        sReply.insert(sReply.end(), sEntries[0].begin(), sEntries[0].end());
      }
      break;
    }
    case kParamInfoGet: {
      sStatement = r->u32();
      // A request in the message of a first prepare names the statement 0.
      if (sStatement == 0) sStatement = aSession->mLastPrepared;
      const uint16_t sParam = r->u16();
      add(" stmt=%u param=%u", sStatement, sParam);
      sOwed = true;
      std::vector<ParamInfo> sParams;
      SqlError sError;
      if (!sqlEnabled() || !r->mOk) break;
      // An empty parameter list is an error as well. With no code from the SQL stage it becomes
      // kNotServed with a fixed text.
      if (!sqlParamInfo(sStatement, sParam, &sParams, &sError) || sParams.empty()) {
        sReply = errorResult(kParamInfoGet, sParams.empty() && sError.mCode == 0 ? kNotServed : sError.mCode,
                             sError.mText.empty() ? "The statement has no parameters." : sError.mText);
        break;
      }
      for (size_t i = 0; i < sParams.size(); i++) {
        const ParamInfo& p = sParams[i];
        std::vector<uint8_t> sOne{kParamInfoGetResult};
        put32(&sOne, sStatement);
        put16(&sOne, p.mNumber);
        put32(&sOne, static_cast<uint32_t>(p.mTypeId));
        put32(&sOne, p.mLanguage);
        sOne.push_back(p.mArguments);
        put32(&sOne, static_cast<uint32_t>(p.mPrecision));
        put32(&sOne, static_cast<uint32_t>(p.mScale));
        sOne.push_back(1);  // input
        sOne.push_back(1);  // nullable
        // Every parameter but the last is added now. The last goes through sReply, so a scripted
        // error or truncation replaces only that one.
        if (i + 1 < sParams.size()) {
          aAnswer->mResponse.add(sOne);
          logLine("conn=" + std::to_string(aConn->mId) + " reply ParamInfoGetResult");
        } else {
          sReply = sOne;
        }
      }
      break;
    }
    case kFetch: {
      sStatement = r->u32();
      const uint16_t sResultSet = r->u16();
      const uint16_t sRecords = r->u16();
      const uint16_t sFrom = r->u16();
      add(" stmt=%u rs=%u records=%u from=%u to=%u", sStatement, sResultSet, sRecords, sFrom, r->u16());
      // Owed a reply but none is built, so unless a script answers it, the not-served error goes
      // out.
      sOwed = true;
      break;
    }
    case kFetchV2: {
      sStatement = r->u32();
      const uint16_t sResultSet = r->u16();
      const uint32_t sRecords = r->u32();
      const uint16_t sFrom = r->u16();
      const uint16_t sTo = r->u16();
      add(" stmt=%u rs=%u records=%u from=%u to=%u reserved=%llu", sStatement, sResultSet, sRecords, sFrom, sTo,
          static_cast<unsigned long long>(r->u64()));
      // The execution stage decides what a fetch is owed.
      sOwed = aSession->mExec == nullptr;
      // Without an execution stage sOwed is true and nothing is built, which gives the not-served
      // error.
      if (aSession->mExec != nullptr && r->mOk) {
        execFetch(aSession->mExec, sStatement != 0 ? sStatement : aSession->mLastPrepared, sResultSet, sRecords,
                  sFrom, sTo, &sOps);
      }
      break;
    }
    case kLobGetSize: {
      const uint64_t sLocator = r->u64();
      add(" locator=%llu", static_cast<unsigned long long>(sLocator));
      sOwed = true;
      if (aSession->mExec != nullptr && r->mOk) lobGetSize(execLob(aSession->mExec), sLocator, &sOps);
      break;
    }
    case kLobGet: {
      const uint64_t sLocator = r->u64();
      const uint32_t sOffset = r->u32();
      const uint32_t sSize = r->u32();
      add(" locator=%llu offset=%u size=%u", static_cast<unsigned long long>(sLocator), sOffset, sSize);
      sOwed = true;
      if (aSession->mExec != nullptr && r->mOk) lobGet(execLob(aSession->mExec), sLocator, sOffset, sSize, &sOps);
      break;
    }
    case kXaOperation:
    case kXaTransaction: {
      // The XA stage parses the rest of the message and extends sLog itself. It returns the number
      // of bytes it took, and 0 marks the request as malformed.
      const size_t sTaken = xaRequest(aConn->mId, static_cast<uint8_t>(sOp), r->mData.data() + r->mAt,
                                      r->mData.size() - r->mAt, &sLog, &sOps);
      if (sTaken == 0) r->mOk = false;
      r->mAt += sTaken;
      sOwed = true;
      break;
    }
    default:
      // An unknown op makes the whole message malformed, so no request after it is read.
      r->mOk = false;
      break;
  }
  // Returning false makes sessionAnswer return before anything already gathered is sent.
  if (!r->mOk) {
    logLine("conn=" + std::to_string(aConn->mId) + " error=request op=" + std::to_string(sOp));
    return false;
  }
  logLine(sLog);
  // What the LOB stage did for the request (locators handed out by an
  // execution or a fetch, LOB operations).
  for (const std::string& l : lobTakeLog(execLob(aSession->mExec))) statementLine(aConn, l);
  // close= ends the connection with no reply and leaves the rest of the message unread, even for
  // requests that owe nothing.
  if (aScripted && gSession.mClose.count(sOp) != 0) aAnswer->mClose = aAnswer->mSilent = aAnswer->mStop = true;
  const bool sStatementRequest = sOp == kPrepare || sOp == kPrepareByCID || sOp == kExecute ||
                                 sOp == kParamDataInList || sOp == kFetchV2;
  // Each close-next armed by sessionCloseNext is used by one statement request across all
  // connections. The plain read skips the atomic decrement when none is armed, and the value
  // fetch_sub returns decides the close.
  if (aScripted && sStatementRequest && gCloseNext > 0 && gCloseNext.fetch_sub(1) > 0) {
    logLine("conn=" + std::to_string(aConn->mId) + " close-next");
    aAnswer->mClose = aAnswer->mSilent = aAnswer->mStop = true;
  }
  // silence= still builds the reply, but nothing is sent for the whole message.
  if (aScripted && gSession.mSilence.count(sOp) != 0) aAnswer->mSilent = true;
  // A request that owes nothing and got no stage operations is never answered, so scripted errors
  // and truncation cannot reach it.
  if (!sOwed && sOps.empty()) return true;
  auto sError = aScripted ? gSession.mErrors.find(sOp) : gSession.mErrors.end();
  // Truncation wins over a scripted error, which wins over stage operations, a list answer and the
  // built reply.
  if (aScripted && gSession.mTruncate.count(sOp) != 0) {
    // The length field claims 200 bytes more than the 9-byte text it carries.
    sReply = errorResult(static_cast<uint8_t>(sOp), kNotServed, "cut short", true);
  } else if (sError != gSession.mErrors.end()) {
    sReply = errorResult(static_cast<uint8_t>(sOp), sError->second, "Scripted error.");
  } else if (!sOps.empty()) {
    for (const ReplyOp& o : sOps) {
      // Each stage operation is logged by its first byte, its op code.
      logLine("conn=" + std::to_string(aConn->mId) + " reply " + opName(o.mBytes[0]));
      aAnswer->mResponse.addOp(o);
    }
    return true;
  } else if (!aAnswer->mListHead.empty()) {
    logLine("conn=" + std::to_string(aConn->mId) + " reply " + opName(aAnswer->mListHead[0]));
    aAnswer->mResponse.addList(aAnswer->mListHead, aAnswer->mListEntries);
    // Cleared so the next request in the same message does not repeat the list.
    aAnswer->mListHead.clear();
    aAnswer->mListEntries.clear();
    return true;
  } else if (sReply.empty()) {
    // An owed reply that nothing built becomes this error.
    sReply = errorResult(static_cast<uint8_t>(sOp), kNotServed, "The stand-in serves no database yet.");
  }
  logLine("conn=" + std::to_string(aConn->mId) + " reply " + opName(sReply[0]));
  aAnswer->mResponse.add(sReply);
  return true;
}

// Each block gets its own header with the session id and the next send sequence. Only the last
// block has kLastBlock, and all blocks leave in one writeOut.
bool send(Connection* aConn, const Response& aResponse, uint16_t aSessionID) {
  std::vector<uint8_t> sOut;
  for (size_t i = 0; i < aResponse.mBlocks.size(); i++) {
    const std::vector<uint8_t>& b = aResponse.mBlocks[i];
    Header h;
    h.mLength = static_cast<uint16_t>(b.size());
    h.mSequence = aConn->mSendSequence | (i + 1 == aResponse.mBlocks.size() ? kLastBlock : 0);
    h.mSessionID = aSessionID;
    aConn->mSendSequence = nextSequence(aConn->mSendSequence);
    const size_t sAt = sOut.size();
    sOut.resize(sAt + kHeaderSize + b.size());
    putHeader(h, sOut.data() + sAt);
    if (!b.empty()) memcpy(sOut.data() + sAt + kHeaderSize, b.data(), b.size());
  }
  return writeOut(aConn, sOut.data(), sOut.size());
}

}  // namespace

const char* opName(int aOp) {
  // The op code is the index, so the 82 names must stay in code order. Negative codes and codes of
  // 82 or more give Unknown.
  static const char* const sNames[] = {
      "Message", "ErrorResult", "ErrorInfo", "ErrorInfoResult", "Connect", "ConnectResult", "Disconnect",
      "DisconnectResult", "PropertyGet", "PropertyGetResult", "PropertySet", "PropertySetResult", "Prepare",
      "PrepareResult", "PlanGet", "PlanGetResult", "ColumnInfoGet", "ColumnInfoGetResult",
      "ColumnInfoGetListResult", "ColumnInfoSet", "ColumnInfoSetResult", "ParamInfoGet", "ParamInfoGetResult",
      "ParamInfoSet", "ParamInfoSetResult", "ParamInfoSetList", "ParamInfoSetListResult", "ParamDataIn",
      "ParamDataOut", "ParamDataOutList", "ParamDataInList", "ParamDataInListResult", "Execute", "ExecuteResult",
      "FetchMove", "FetchMoveResult", "Fetch", "FetchBeginResult", "FetchResult", "FetchListResult",
      "FetchEndResult", "Free", "FreeResult", "Cancel", "CancelResult", "Transaction", "TransactionResult",
      "LobGetSize", "LobGetSizeResult", "LobGet", "LobGetResult", "LobPutBegin", "LobPutBeginResult", "LobPut",
      "LobPutEnd", "LobPutEndResult", "LobFree", "LobFreeResult", "LobFreeAll", "LobFreeAllResult",
      "XaOperation", "XaXid", "XaResult", "XaTransaction", "LobGetBytePosCharLen", "LobGetBytePosCharLenResult",
      "LobGetCharPosCharLen", "LobBytePos", "LobBytePosResult", "LobCharLength", "LobCharLengthResult",
      "ParamDataInResult", "Handshake", "HandshakeResult", "PrepareByCID", "CancelByCID", "LobTrim",
      "LobTrimResult", "ConnectEx", "ConnectExResult", "FetchV2", "PropertySetV2"};
  return aOp >= 0 && aOp < static_cast<int>(sizeof(sNames) / sizeof(sNames[0])) ? sNames[aOp] : "Unknown";
}

std::vector<uint8_t> errorReply(uint8_t aOp, uint32_t aCode, const std::string& aText, uint32_t aIndex,
                                bool aTruncate) {
  // With index 2, code 0x1234 and text "ab", the bytes are 1, op, 0 0 0 2, 0 0 0x12 0x34, 0 2,
  // then a and b.
  std::vector<uint8_t> r{kErrorResult, aOp};
  put32(&r, aIndex);
  put32(&r, aCode);
  put16(&r, static_cast<uint16_t>(aText.size() + (aTruncate ? 200 : 0)));
  r.insert(r.end(), aText.begin(), aText.end());
  return r;
}

// Each item is key=value or the bare word on. Any item enables the session stage, even one that is
// then rejected.
bool sessionConfigure(const char* aItem) {
  gSession.mEnabled = true;
  std::string sItem = aItem;
  const size_t sEq = sItem.find('=');
  const std::string k = sItem.substr(0, sEq);
  const std::string v = sEq == std::string::npos ? std::string() : sItem.substr(sEq + 1);
  if (k == "on") return true;
  // Every key except on needs an equals sign.
  if (sEq == std::string::npos) return false;
  if (k == "log") {
    gSession.mLogPath = v;
  } else if (k == "user") {
    const size_t c = v.find(':');
    if (c == std::string::npos) return false;
    // Split at the first colon, so a password may contain colons. Both halves are stored
    // upper-cased.
    gSession.mUsers.emplace_back(upperOf(v.substr(0, c)), upperOf(v.substr(c + 1)));
  } else if (k == "charset") {
    // Only these three sets are accepted. The value is sent unchanged as the default of property
    // 20.
    if (v != "US7ASCII" && v != "UTF8" && v != "KSC5601") return false;
    gSession.mCharset = v;
  } else if (k == "sid") {
    // Base 0 accepts decimal, 0x hexadecimal or leading-zero octal.
    gSession.mFirstSessionID = static_cast<uint32_t>(strtoul(v.c_str(), nullptr, 0));
  } else if (k == "refuse") {
    gSession.mRefuseLogins = atoi(v.c_str());
  } else if (k == "expire") {
    gSession.mExpireDays = atol(v.c_str());
  } else if (k == "unknown") {
    opSet(v.c_str(), &gSession.mUnknownProperties);
  } else if (k == "message") {
    gSession.mMessage = v;
  } else if (k == "error") {
    const size_t c = v.find(':');
    if (c == std::string::npos) return false;
    // error=32:0x100 makes every scripted Execute answer an ErrorResult with code 0x100. A later
    // item for the same op replaces it.
    gSession.mErrors[atoi(v.substr(0, c).c_str())] = static_cast<uint32_t>(strtoul(v.c_str() + c + 1, nullptr, 0));
  } else if (k == "close") {
    opSet(v.c_str(), &gSession.mClose);
  } else if (k == "silence") {
    opSet(v.c_str(), &gSession.mSilence);
  } else if (k == "truncate") {
    opSet(v.c_str(), &gSession.mTruncate);
  } else if (k == "replication") {
    gSession.mReplications.push_back(v);
  } else if (k == "stmtlog") {
    gSession.mStatementLogPath = v;
  } else if (k == "fail") {
    const size_t c = v.find(':');
    if (c == std::string::npos || c + 1 == v.size()) return false;
    // An empty text is refused because find would match it in every statement.
    gSession.mFailures.emplace_back(static_cast<uint32_t>(strtoul(v.substr(0, c).c_str(), nullptr, 0)), v.substr(c + 1));
  } else if (k == "sql") {
    gSession.mSqlPath = v;
  } else if (k.compare(0, 2, "xa") == 0) {
    return xaConfigure(k, v);
  } else {
    return false;
  }
  return true;
}

bool sessionStart() {
  // Both logs open for append before the SQL stage starts, so a bad log path stops start-up first.
  if (!gSession.mLogPath.empty()) {
    gLog = fopen(gSession.mLogPath.c_str(), "a");
    if (gLog == nullptr) {
      fprintf(stderr, "dbsrv cannot open the request log %s\n", gSession.mLogPath.c_str());
      return false;
    }
  }
  if (!gSession.mStatementLogPath.empty()) {
    gStatementLog = fopen(gSession.mStatementLogPath.c_str(), "a");
    if (gStatementLog == nullptr) {
      fprintf(stderr, "dbsrv cannot open the statement log %s\n", gSession.mStatementLogPath.c_str());
      return false;
    }
  }
  if (gSession.mSqlPath.empty()) {
    // An init file without an SQL path is refused.
    if (!gSession.mInitFile.empty()) {
      fprintf(stderr, "dbsrv --init needs --session sql=PATH\n");
      return false;
    }
    return true;
  }
  std::vector<std::string> sUsers;
  for (const auto& u : gSession.mUsers) sUsers.push_back(u.first);
  // With no configured users, SYS is the only user handed to the SQL stage, matching the login
  // rule for SYS.
  if (sUsers.empty()) sUsers.push_back("SYS");
  std::string sMessage;
  if (!sqlStart(gSession.mSqlPath, gSession.mInitFile, sUsers, gSession.mCharset, &sMessage,
                gSession.mReplications)) {
    fprintf(stderr, "dbsrv SQL stage: %s\n", sMessage.c_str());
    return false;
  }
  return true;
}

void sessionCloseNext() {
  // Arming adds up, so arming twice closes the next two statement requests.
  gCloseNext++;
  // Tests wait for this line before they send the statement.
  printf("dbsrv close-next armed\n");
  fflush(stdout);
}

void sessionEnd(int aConnId) {
  // XA state ends even when no session exists. execClose runs after the lock is released and the
  // session erased, so other connections are not kept waiting while it closes.
  xaSessionEnd(aConnId);
  ExecSession* sExec = nullptr;
  {
    std::lock_guard<std::mutex> sLock(gStateMutex);
    auto f = gSessions.find(aConnId);
    if (f == gSessions.end()) return;
    sExec = f->second.mExec;
    gSessions.erase(f);
  }
  execClose(sExec);
}

// Only an exact 4-byte stored value of property 12 counts, decoded big-endian. No session or any
// other value gives 0.
uint32_t sessionIdleTimeout(int aConnId) {
  std::lock_guard<std::mutex> sLock(gStateMutex);
  auto f = gSessions.find(aConnId);
  if (f == gSessions.end()) return 0;
  auto p = f->second.mProperties.find(12);
  if (p == f->second.mProperties.end() || p->second.size() != 4) return 0;
  return static_cast<uint32_t>(p->second[0]) << 24 | static_cast<uint32_t>(p->second[1]) << 16 |
         static_cast<uint32_t>(p->second[2]) << 8 | p->second[3];
}

// Finds or creates the session for the connection. Each request of the message then goes to handle
// in turn, until the message ends, a request stops it or one is malformed.
bool sessionAnswer(Connection* aConn) {
  Session* sSession;
  {
    std::lock_guard<std::mutex> sLock(gStateMutex);
    sSession = &gSessions[aConn->mId];
  }
  execBind(sSession->mExec);
  Reader r(aConn->mMessage);
  Answer sAnswer;
  // Decided once per message from the state before it. A login message is never scripted, and
  // neither are requests that follow the login in the same message.
  const bool sScripted = sSession->mLoggedIn;
  while (r.mAt < aConn->mMessage.size()) {
    if (!handle(aConn, sSession, sScripted, &r, &sAnswer)) return false;
    if (sAnswer.mStop) break;
  }
  // Copied before sessionEnd may erase the session, which would leave sSession dangling.
  const uint16_t sSessionID = sSession->mSessionID;
  if (sAnswer.mClose) sessionEnd(aConn->mId);
  // Silence or an empty response sends nothing. The connection stays open unless a close was asked
  // for.
  if (sAnswer.mSilent || sAnswer.mResponse.mCount == 0) return !sAnswer.mClose;
  if (!send(aConn, sAnswer.mResponse, sSessionID)) return false;
  return !sAnswer.mClose;
}

}  // namespace dbsrv
