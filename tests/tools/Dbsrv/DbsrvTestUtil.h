// tools/dbsrv as a real process with its SQL stage on a WAL database file
// in a private temp directory, and a client that speaks to it through the
// product's communication layer (cmi: handshake, blocks, split transfers;
// cmb: the fixed-size fields) in the client's request layouts. Requests go
// out as one message; the answer message comes back as a list of decoded
// operations. Every file and the process go when the fixture ends.
#ifndef DBSRV_TEST_UTIL_H
#define DBSRV_TEST_UTIL_H

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "cmbBlockCodec.h"
#include "cmi.h"

namespace dbsrvtest {

// Operation codes used here.
enum : uint8_t {
  kErrorResult = 1, kDisconnect = 6, kDisconnectResult = 7, kPropertySetResult = 11, kPrepare = 12,
  kPrepareResult = 13, kPlanGet = 14, kPlanGetResult = 15, kColumnInfoGet = 16, kColumnInfoGetListResult = 18,
  kParamInfoSetList = 25, kParamInfoSetListResult = 26, kParamDataIn = 27, kParamDataOutList = 29,
  kParamDataInList = 30, kParamDataInListResult = 31, kExecute = 32, kExecuteResult = 33,
  kFetchBeginResult = 37, kFetchResult = 38, kFetchEndResult = 40, kFree = 41, kFreeResult = 42, kCancel = 43,
  kCancelResult = 44, kTransaction = 45, kTransactionResult = 46, kPrepareByCID = 74, kCancelByCID = 75,
  kConnectEx = 78, kConnectExResult = 79, kFetchV2 = 80, kPropertySetV2 = 81,
  kLobGetSize = 47, kLobGetSizeResult = 48, kLobGet = 49, kLobGetResult = 50, kLobPutBegin = 51,
  kLobPutBeginResult = 52, kLobPut = 53, kLobPutEnd = 54, kLobPutEndResult = 55, kLobFree = 56, kLobFreeResult = 57,
  kLobFreeAll = 58, kLobFreeAllResult = 59, kLobTrim = 76, kLobTrimResult = 77
};

// Server type ids.
enum : int32_t {
  kChar = 1, kVarchar = 12, kNumeric = 2, kSmallint = 5, kInteger = 4, kBigint = -5, kDouble = 8, kDate = 9,
  kNvarchar = -9
};

// Big-endian helpers for building values.
inline void be(std::vector<uint8_t>* aOut, uint64_t v, int aBytes) {
  for (int i = aBytes - 1; i >= 0; i--) aOut->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline uint64_t beGet(const uint8_t* p, int aBytes) {
  uint64_t v = 0;
  for (int i = 0; i < aBytes; i++) v = v << 8 | p[i];
  return v;
}

// Wire values of the parameter and column forms.
inline std::vector<uint8_t> wVarchar(const std::string& s) {
  std::vector<uint8_t> v;
  be(&v, s.size(), 2);
  v.insert(v.end(), s.begin(), s.end());
  return v;
}
inline std::vector<uint8_t> wInteger(int32_t x) {
  std::vector<uint8_t> v;
  be(&v, static_cast<uint32_t>(x), 4);
  return v;
}
inline std::vector<uint8_t> wBigint(int64_t x) {
  std::vector<uint8_t> v;
  be(&v, static_cast<uint64_t>(x), 8);
  return v;
}
// NUMERIC of a non-negative integer written in decimal: base-100 digits
// of 0.d1d2... x 100^E, exponent byte 0x80 | (64 + E); zero is 0x80 alone.
inline std::vector<uint8_t> wUnsignedNumeric(std::string d) {
  if (d == "0") return {1, 0x80};
  if (d.size() % 2 == 1) d.insert(d.begin(), '0');
  const int e = static_cast<int>(d.size() / 2);
  while (d.size() >= 2 && d.compare(d.size() - 2, 2, "00") == 0) d.resize(d.size() - 2);
  std::vector<uint8_t> v{static_cast<uint8_t>(1 + d.size() / 2), static_cast<uint8_t>(0x80 | (64 + e))};
  for (size_t i = 0; i < d.size(); i += 2) v.push_back(static_cast<uint8_t>((d[i] - '0') * 10 + (d[i + 1] - '0')));
  return v;
}
// The packed date: year, month << 10 | day << 5 | hour, minute << 26 |
// second << 20 | microsecond.
inline std::vector<uint8_t> wDate(int y, int mo, int d, int h, int mi, int s, int us) {
  std::vector<uint8_t> v;
  be(&v, static_cast<uint16_t>(y), 2);
  be(&v, static_cast<uint64_t>(mo << 10 | d << 5 | h), 2);
  be(&v, static_cast<uint64_t>(mi) << 26 | static_cast<uint64_t>(s) << 20 | static_cast<uint64_t>(us), 4);
  return v;
}
inline std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> aParts) {
  std::vector<uint8_t> v;
  for (const auto& p : aParts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

struct Server {
  pid_t mPid = -1;
  int mStdin = -1;
  int mStdout = -1;
  int mPort = 0;
  std::string mDir, mDb, mLog, mErr, mStatementLog;

  // aDb: the database file of another server (a second instance), else
  // one of its own.
  bool start(const std::vector<std::string>& aSession = {}, std::vector<std::string> aExtra = {},
             const std::string& aDb = "") {
    char sTemplate[64];
    snprintf(sTemplate, sizeof(sTemplate), "/tmp/dbsrv_exec_%d_XXXXXX", getpid());
    if (mkdtemp(sTemplate) == nullptr) return false;
    mDir = sTemplate;
    mDb = aDb.empty() ? mDir + "/db.sqlite" : aDb;
    mLog = mDir + "/requests.log";
    mErr = mDir + "/stderr.log";
    mStatementLog = mDir + "/statements.log";
    std::vector<std::string> sArgs = {DBSRV_PATH, "-a", "127.0.0.1", "-q", "--session", "log=" + mLog,
                                      "--session", "stmtlog=" + mStatementLog,
                                      "--session", "sql=" + mDb, "--session", "user=SYS:MANAGER",
                                      "--session", "user=APP:PW"};
    for (const std::string& s : aSession) sArgs.insert(sArgs.end(), {"--session", s});
    sArgs.insert(sArgs.end(), aExtra.begin(), aExtra.end());
    int sIn[2], sOut[2];
    if (pipe2(sIn, O_CLOEXEC) != 0 || pipe2(sOut, O_CLOEXEC) != 0) return false;
    mPid = fork();
    if (mPid == 0) {
      dup2(sIn[0], STDIN_FILENO);
      dup2(sOut[1], STDOUT_FILENO);
      const int sErr = open(mErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (sErr >= 0) dup2(sErr, STDERR_FILENO);
      std::vector<char*> sArgv;
      for (auto& a : sArgs) sArgv.push_back(const_cast<char*>(a.c_str()));
      sArgv.push_back(nullptr);
      execv(sArgv[0], sArgv.data());
      _exit(127);
    }
    close(sIn[0]);
    close(sOut[1]);
    mStdin = sIn[1];
    mStdout = sOut[0];
    std::string sLine;
    char c;
    while (read(mStdout, &c, 1) == 1 && c != '\n') sLine += c;
    return sscanf(sLine.c_str(), "dbsrv ready port=%d", &mPort) == 1 && mPort > 0;
  }
  // Ends the process (closing its stdin) and removes its files.
  void stop() {
    if (mPid > 0) {
      close(mStdin);
      mStdin = -1;
      reap();
    }
    if (mDir.empty()) return;
    // The server ran clean under the sanitizers it was built with.
    const std::string sErrors = errors();
    for (const char* sBad : {"AddressSanitizer", "LeakSanitizer", "runtime error:"}) {
      EXPECT_EQ(std::string::npos, sErrors.find(sBad)) << sErrors;
    }
    // The database, its WAL files and the logs.
    if (DIR* d = opendir(mDir.c_str())) {
      while (dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) unlink((mDir + "/" + e->d_name).c_str());
      }
      closedir(d);
    }
    EXPECT_EQ(0, rmdir(mDir.c_str()));
    mDir.clear();
  }
  // Ends the process at once, as a crash would; its files stay until stop.
  void kill() {
    if (mPid <= 0) return;
    ::kill(mPid, SIGKILL);
    reap();
  }
  // A line on standard input, and the line it answers on standard output.
  std::string command(const std::string& aLine) {
    const std::string s = aLine + "\n";
    if (write(mStdin, s.data(), s.size()) != static_cast<ssize_t>(s.size())) return std::string();
    std::string sLine;
    char c;
    while (read(mStdout, &c, 1) == 1 && c != '\n') sLine += c;
    return sLine;
  }
  std::string errors() const {
    std::ifstream sIn(mErr);
    return std::string(std::istreambuf_iterator<char>(sIn), std::istreambuf_iterator<char>());
  }
  // Whether standard error holds aText within aMillis: a line the server
  // prints after an event the client saw may come a moment later.
  bool errorsHave(const std::string& aText, int aMillis = 5000) const {
    for (int i = 0; i <= aMillis / 20; ++i) {
      if (errors().find(aText) != std::string::npos) return true;
      usleep(20000);
    }
    return false;
  }
  std::vector<std::string> log(const std::string& aPath = "") const {
    std::vector<std::string> sLines;
    std::ifstream sIn(aPath.empty() ? mLog : aPath);
    std::string s;
    while (std::getline(sIn, s)) sLines.push_back(s);
    return sLines;
  }
  ~Server() { stop(); }

 private:
  void reap() {
    int sStatus = 0;
    waitpid(mPid, &sStatus, 0);
    close(mStdout);
    if (mStdin >= 0) close(mStdin);
    mStdin = mStdout = -1;
    mPid = -1;
  }
};

// One decoded operation of an answer. mNums holds its fixed fields in wire
// order; mData the long value (error text, row bytes, output values, plan).
struct Reply {
  uint8_t mOp = 0;
  std::vector<uint64_t> mNums;
  std::vector<uint8_t> mData;
};

constexpr acp_time_t kWait = 10000000;

struct Client {
  cmnLink* mLink = nullptr;
  cmiProtocolContext mCtx;
  uint32_t mSessionID = 0;

  bool connect(const Server& aServer) {
    cmiMakeCmBlockNull(&mCtx);
    mCtx.mReadBlock = nullptr;
    if (cmiAllocLink(&mLink, CMN_LINK_TYPE_PEER_CLIENT, CMN_LINK_IMPL_TCP) != ACI_SUCCESS ||
        cmiAllocCmBlock(&mCtx, CMP_MODULE_DB, mLink, nullptr) != ACI_SUCCESS) {
      return false;
    }
    cmnLinkConnectArg sArg = {};
    sArg.mTarget = "127.0.0.1";
    sArg.mPort = static_cast<acp_uint16_t>(aServer.mPort);
    return cmiConnect(&mCtx, &sArg, kWait, 13) == ACI_SUCCESS;
  }
  bool login(const Server& aServer, const std::string& aUser = "SYS", const std::string& aPassword = "MANAGER") {
    if (!connect(aServer)) return false;
    op(kConnectEx);
    str16("mydb");
    str16(aUser);
    str16(aPassword);
    u16(0);
    const std::vector<Reply> r = exchange();
    if (r.size() != 1 || r[0].mOp != kConnectExResult) return false;
    mSessionID = static_cast<uint32_t>(r[0].mNums[0]);
    return true;
  }
  void close() {
    if (mLink == nullptr) return;
    if (mCtx.mReadBlock != nullptr) {
      if (mCtx.mWriteBlock != nullptr) mCtx.mWriteBlock->mCursor = mCtx.mWriteBlock->mDataSize = 16;
      (void)cmiFreeCmBlock(&mCtx);
    }
    EXPECT_EQ(ACI_SUCCESS, cmiFreeLink(mLink));
    mLink = nullptr;
  }
  ~Client() { close(); }

  // Request fields through the block codec; a field that finds the block
  // full sends it on as a non-last block.
  template <typename F>
  void field(F aWrite) {
    acp_bool_t sDone = ACP_FALSE;
    ASSERT_EQ(ACI_SUCCESS, aWrite(&sDone));
    if (sDone) return;
    ASSERT_EQ(ACI_SUCCESS, cmiSend(&mCtx, ACP_FALSE));
    ASSERT_EQ(ACI_SUCCESS, aWrite(&sDone));
    ASSERT_TRUE(sDone);
  }
  void op(uint8_t v) { field([&](acp_bool_t* d) { return cmbBlockWriteUChar(mCtx.mWriteBlock, v, d); }); }
  void u8(uint8_t v) { op(v); }
  void u16(uint16_t v) { field([&](acp_bool_t* d) { return cmbBlockWriteUShort(mCtx.mWriteBlock, v, d); }); }
  void u32(uint32_t v) { field([&](acp_bool_t* d) { return cmbBlockWriteUInt(mCtx.mWriteBlock, v, d); }); }
  void u64(uint64_t v) { field([&](acp_bool_t* d) { return cmbBlockWriteULong(mCtx.mWriteBlock, v, d); }); }
  void bytes(const std::vector<uint8_t>& b) {
    if (!b.empty()) {
      ASSERT_EQ(ACI_SUCCESS, cmiSplitWrite(&mCtx, b.size(), b.data()));
    }
  }
  void str16(const std::string& s) {
    u16(static_cast<uint16_t>(s.size()));
    bytes(std::vector<uint8_t>(s.begin(), s.end()));
  }

  // The client's request layouts.
  void prepare(uint32_t aStmt, const std::string& aText, bool aByCid = false) {
    op(aByCid ? kPrepareByCID : kPrepare);
    u32(aStmt);
    u8(aByCid ? 1 : 0);
    u32(static_cast<uint32_t>(aText.size()));
    bytes(std::vector<uint8_t>(aText.begin(), aText.end()));
  }
  // Parameters: {server type, wire in/out (1 in, 4 out, 2 in-out)}.
  void paramInfo(uint32_t aStmt, const std::vector<std::pair<int32_t, uint8_t>>& aParams) {
    op(kParamInfoSetList);
    u32(aStmt);
    u16(static_cast<uint16_t>(aParams.size()));
    for (size_t i = 0; i < aParams.size(); i++) {
      u16(static_cast<uint16_t>(i + 1));
      u32(static_cast<uint32_t>(aParams[i].first));
      u32(0);
      u8(0);
      u32(0);
      u32(0);
      u8(aParams[i].second);
    }
  }
  void execute(uint32_t aStmt, uint32_t aRow, uint8_t aOption) {
    op(kExecute);
    u32(aStmt);
    u32(aRow);
    u8(aOption);
  }
  void dataInList(uint32_t aStmt, uint32_t aFrom, uint32_t aTo, uint8_t aOption, const std::vector<uint8_t>& aRows) {
    op(kParamDataInList);
    u32(aStmt);
    u32(aFrom);
    u32(aTo);
    u8(aOption);
    u64(aRows.size());
    bytes(aRows);
  }
  void dataIn(uint32_t aStmt, uint16_t aParam, const std::vector<uint8_t>& aValue) {
    op(kParamDataIn);
    u32(aStmt);
    u16(aParam);
    u32(static_cast<uint32_t>(aValue.size()));
    bytes(aValue);
  }
  void fetch(uint32_t aStmt, uint32_t aCount, uint16_t aResultSet = 0) {
    op(kFetchV2);
    u32(aStmt);
    u16(aResultSet);
    u32(aCount);
    u16(0);
    u16(0);
    u64(0);
  }
  void free(uint32_t aStmt, uint8_t aMode) {
    op(kFree);
    u32(aStmt);
    u16(65535);
    u8(aMode);
  }
  void transaction(uint8_t aOperation) {
    op(kTransaction);
    u8(aOperation);
  }
  void property(uint16_t aId, const std::vector<uint8_t>& aValue) {
    op(kPropertySetV2);
    u16(aId);
    u32(static_cast<uint32_t>(aValue.size()));
    bytes(aValue);
  }

  // Sends what was written as one message and reads the whole answer.
  std::vector<Reply> exchange() {
    std::vector<Reply> sOut;
    EXPECT_EQ(ACI_SUCCESS, cmiSend(&mCtx, ACP_TRUE));
    if (cmiRecvNext(&mCtx, kWait) != ACI_SUCCESS) return sOut;
    for (;;) {
      cmbBlock* b = mCtx.mReadBlock;
      if (b->mCursor == b->mDataSize) {
        if ((mCtx.mReadHeader.mSequenceNo & CMP_HEADER_LAST_BLOCK) != 0) break;
        if (cmiRecvNext(&mCtx, kWait) != ACI_SUCCESS) break;
        continue;
      }
      Reply r;
      r.mOp = rd(1);
      switch (r.mOp) {
        case kErrorResult: {
          r.mNums = {rd(1), rd(4), rd(4)};
          const size_t n = rd(2);
          r.mData = split(n);
          break;
        }
        case kConnectExResult: r.mNums = {rd(4), rd(4), rd(4), rd(8)}; break;
        case kPrepareResult: r.mNums = {rd(4), rd(4), rd(2), rd(2)}; break;
        case kExecuteResult: r.mNums = {rd(4), rd(4), rd(2), rd(8)}; break;
        case kParamDataInListResult: r.mNums = {rd(4), rd(4), rd(4), rd(2), rd(8)}; break;
        case kFetchBeginResult: case kFetchEndResult: r.mNums = {rd(4), rd(2)}; break;
        case kFetchResult: r.mData = split(rd(4)); break;
        case kParamDataOutList: {
          r.mNums = {rd(4), rd(4)};
          r.mData = split(rd(4));
          break;
        }
        case kPlanGetResult: {
          r.mNums = {rd(4)};
          r.mData = split(rd(4));
          break;
        }
        case kColumnInfoGetListResult: {
          r.mNums = {rd(4), rd(2), rd(2)};
          for (uint64_t c = 0; c < r.mNums[2]; c++) {
            if (mCtx.mReadBlock->mCursor == mCtx.mReadBlock->mDataSize) {
              EXPECT_EQ(ACI_SUCCESS, cmiRecvNext(&mCtx, kWait));
            }
            r.mData.push_back(static_cast<uint8_t>(rd(4)));  // the low byte of each column's type
            for (int k = 0; k < 14; k++) (void)rd(1);
            for (int k = 0; k < 7; k++) split(rd(1));
          }
          break;
        }
        case kLobGetSizeResult: r.mNums = {rd(8), rd(4)}; break;
        case kLobGetResult: {
          r.mNums = {rd(8), rd(4)};
          const size_t n = rd(4);
          // The client reads a piece in place: it must not run into the next block.
          EXPECT_LE(mCtx.mReadBlock->mCursor + n, mCtx.mReadBlock->mDataSize) << "a LOB piece crossed a block";
          r.mData = split(n);
          break;
        }
        case kPropertySetResult: case kParamInfoSetListResult: case kFreeResult: case kCancelResult:
        case kTransactionResult: case kDisconnectResult: case kLobPutBeginResult: case kLobPutEndResult:
        case kLobFreeResult: case kLobFreeAllResult: case kLobTrimResult:
          break;
        default:
          ADD_FAILURE() << "unexpected operation " << static_cast<int>(r.mOp);
          return sOut;
      }
      sOut.push_back(r);
    }
    return sOut;
  }

 private:
  uint64_t rd(int aBytes) {
    acp_bool_t sDone = ACP_FALSE;
    uint64_t v = 0;
    switch (aBytes) {
      case 1: { acp_uint8_t x = 0; EXPECT_EQ(ACI_SUCCESS, cmbBlockReadUChar(mCtx.mReadBlock, &x, &sDone)); v = x; break; }
      case 2: { acp_uint16_t x = 0; EXPECT_EQ(ACI_SUCCESS, cmbBlockReadUShort(mCtx.mReadBlock, &x, &sDone)); v = x; break; }
      case 4: { acp_uint32_t x = 0; EXPECT_EQ(ACI_SUCCESS, cmbBlockReadUInt(mCtx.mReadBlock, &x, &sDone)); v = x; break; }
      default: { acp_uint64_t x = 0; EXPECT_EQ(ACI_SUCCESS, cmbBlockReadULong(mCtx.mReadBlock, &x, &sDone)); v = x; }
    }
    EXPECT_TRUE(sDone) << "a fixed field crossed a block";
    return v;
  }
  std::vector<uint8_t> split(uint64_t n) {
    std::vector<uint8_t> v(static_cast<size_t>(n));
    if (n > 0) {
      EXPECT_EQ(ACI_SUCCESS, cmiSplitRead(&mCtx, n, v.data(), kWait));
    }
    return v;
  }
};

// Operation codes of an answer, in order.
inline std::vector<int> opsOf(const std::vector<Reply>& aReplies) {
  std::vector<int> v;
  for (const Reply& r : aReplies) v.push_back(r.mOp);
  return v;
}

inline std::string text(const Reply& r) { return std::string(r.mData.begin(), r.mData.end()); }

}  // namespace dbsrvtest

#endif  // DBSRV_TEST_UTIL_H
