// dbrm: the database replication manager stand-in, block "DBRM" on the IPC
// library (README.md). It takes the processes' direct connections and
// writes every DB_rqExecSql, decoded by byte offset with its own code and
// with its data in hex, to a record file. It shares no record with the
// sending side, so a fault in that side's layout shows up here. Commands on
// standard input, one per line, answered "ok ..." or "err ...".
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BkCTCP.h"
#include "DbrmApply.h"
#include "BkWorld.h"
#include "Ipc.h"
#include "Standin.h"
#include "StandinRecord.h"

namespace {

// ---------------------------------------------------------------------------
// DB_rqExecSql, byte offsets in host order (x86-64).

constexpr uint32_t kRqExecSql = 0x01000BD6;
constexpr size_t kHeadLen = 156, kCmd = 0, kTbl = 4, kTblLen = 128, kVcId = 136, kRowId = 140, kSender = 144,
                 kSqlId = 148, kDataLen = 152;
// Table description (140): name[128], rowMaxCnt, rowSize, colCnt; column
// description (144): name[128], type, size, offset, key.
constexpr size_t kTblMetaLen = 140, kColMetaLen = 144, kNameLen = 128;

uint32_t get32(const uint8_t* b, size_t off) {
  uint32_t v;
  memcpy(&v, b + off, 4);
  return v;
}
int32_t geti32(const uint8_t* b, size_t off) { return static_cast<int32_t>(get32(b, off)); }

// A text field read within its width, quoted; bytes outside printable
// ASCII, quotes and backslashes as \xHH.
std::string quoted(const uint8_t* p, size_t width) {
  size_t n = strnlen(reinterpret_cast<const char*>(p), width);
  std::string out = "\"";
  char esc[8];
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = p[i];
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
      snprintf(esc, sizeof(esc), "\\x%02X", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// ---------------------------------------------------------------------------
// State.

IpcEntity* g_ipc = nullptr;
StandinRecord g_record;
IpcConn* g_conn = nullptr;  // the last direct connection that came up
unsigned long g_count = 0;  // DB_rqExecSql received
bool g_apply = false;       // -s given: changes go into the database file

void record(const std::string& line) {
  g_record.mWrite(line);
}

std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* f, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, f);
  vsnprintf(buf, sizeof(buf), f, ap);
  va_end(ap);
  return buf;
}

void onExecSql(const IpcMsg* m) {
  const IpcMsgHead& h = m->mHead;
  const uint8_t* b = m->mBody;
  const size_t len = h.mBodyLen;
  const int32_t dataLen = geti32(b, kDataLen);
  // The data as the length says, within what arrived.
  const size_t avail = len - kHeadLen;
  const size_t shown = dataLen < 0 ? 0 : (static_cast<size_t>(dataLen) < avail ? static_cast<size_t>(dataLen) : avail);
  ++g_count;
  record(fmt("DB_rqExecSql seq=%u src=%08X dst=%08X user=%08X len=%u cmd=%d tbl=%s vcid=%u rowid=%u sender=%08X "
             "sqlid=%u dataLen=%d lenOk=%d",
             h.mSeqNum, h.mSrcID.value, h.mDestID.value, h.mUserParm, h.mBodyLen, geti32(b, kCmd),
             quoted(b + kTbl, kTblLen).c_str(), b[kVcId], get32(b, kRowId), get32(b, kSender), get32(b, kSqlId),
             dataLen, dataLen >= 0 && kHeadLen + static_cast<size_t>(dataLen) == len ? 1 : 0) +
         " data=" + standinHex(b + kHeadLen, shown));
  if (geti32(b, kCmd) == 0 && shown >= kTblMetaLen) {
    const uint8_t* t = b + kHeadLen;
    const int32_t cols = geti32(t, 136);
    record(fmt("  meta tblName=%s rowMaxCnt=%d rowSize=%d colCnt=%d", quoted(t, kNameLen).c_str(), geti32(t, 128),
               geti32(t, 132), cols));
    for (int32_t i = 0; i >= 0 && i < cols && kTblMetaLen + (static_cast<size_t>(i) + 1) * kColMetaLen <= shown; ++i) {
      const uint8_t* c = t + kTblMetaLen + static_cast<size_t>(i) * kColMetaLen;
      record(fmt("  col %d name=%s type=%d size=%d offset=%d key=%d", i, quoted(c, kNameLen).c_str(), geti32(c, 128),
                 geti32(c, 132), geti32(c, 136), geti32(c, 140)));
    }
  }
  standinSay("rq n=%lu cmd=%d sqlid=%u len=%u", g_count, geti32(b, kCmd), get32(b, kSqlId), h.mBodyLen);
  if (g_apply) {
    const std::string r = dbrmApply(b, len);
    record("  apply " + r);
    standinSay("apply n=%lu %s", g_count, r.c_str());
  }
}

void onMsg(IpcEntity*, IpcConn* conn, IpcMsg* m, void*) {
  const IpcMsgHead& h = m->mHead;
  if (conn != nullptr && conn->mPrimitive.mWith == IpcConnWith_App) g_conn = conn;
  if (h.mMsgID == kRqExecSql && h.mBodyLen >= kHeadLen) {
    onExecSql(m);
    return;
  }
  record(fmt("msg id=%08X len=%u body=", h.mMsgID, h.mBodyLen) + standinHex(m->mBody, h.mBodyLen));
  standinSay("other id=%08X len=%u", h.mMsgID, h.mBodyLen);
}

void onEvent(IpcEntity*, IpcConn* conn, IpcConnState state) {
  if (conn == nullptr || conn->mPrimitive.mWith != IpcConnWith_App) return;
  if (state == IpcConnState_CONNECTED) {
    g_conn = conn;
  } else if (conn == g_conn) {
    g_conn = nullptr;
  }
  standinSay("event state=%d peer=%08X", static_cast<int>(state), conn->mPhID.value);
}

// The read sensor of the connection's socket; NULL when it has none.
BkSensorRdFd* readSensor() {
  if (g_conn == nullptr || g_conn->mPrimitive.mChoice != IpcConnChoice_TCP || g_conn->uc.mTCP == nullptr)
    return nullptr;
  return g_conn->uc.mTCP->mSensorRdFd;
}

// ---------------------------------------------------------------------------
// Commands.

std::string command(const std::vector<std::string>& a) {
  const std::string& c = a[0];
  if (c == "count") return "ok " + std::to_string(g_count);
  if (c == "close") {
    if (g_conn == nullptr) return "err no connection";
    IpcConn* conn = g_conn;
    g_conn = nullptr;
    return ipcReqDisConn(conn, g_ipc) == ipcRtn_SUCCESS ? "ok" : "err close";
  }
  if (c == "stop" || c == "resume") {
    BkSensorRdFd* s = readSensor();
    if (s == nullptr) return "err no connection";
    BkRtn r = c == "stop" ? bkSensorRdFdDisable(s) : bkSensorRdFdEnable(s);
    return r == bkRtn_SUCCESS ? "ok" : "err sensor";
  }
  return "err unknown command";
}

}  // namespace

int main(int argc, char** argv) {
  std::string path, dbPath;
  unsigned long long cap = StandinRecord::kDefaultCap;
  StandinBlock b;
  b.mName = "dbrm";
  b.mDefaultBlk = "DBRM";
  b.mMoreOpts = "rsm";
  b.mMoreUsage = " -r <record file> [-m <record cap>] [-s <database file>]";
  b.mOnOpt = [&](int opt, const char* arg) {
    if (opt == 'm') return standinParseCap(arg, &cap);
    if (opt == 's') {
      dbPath = arg;
      return true;
    }
    path = arg;
    return opt == 'r';
  };
  b.mOptsDone = [&] { return !path.empty(); };
  b.mOnMsg = onMsg;
  b.mOnStart = [&](IpcEntity* e) {
    if (!g_record.mOpen(path, cap)) {
      standinSay("dbrm error record file %s", path.c_str());
      return false;
    }
    if (!dbPath.empty()) {
      std::string err;
      if (!dbrmApplyOpen(dbPath, &err)) {
        standinSay("dbrm error database %s: %s", dbPath.c_str(), err.c_str());
        return false;
      }
      g_apply = true;
    }
    ipcSetEventMon(onEvent, e);
    return true;
  };
  b.mCommand = command;
  int rc = standinBlockMain(argc, argv, b, &g_ipc);
  g_record.mClose();
  dbrmApplyClose();
  return rc;
}
