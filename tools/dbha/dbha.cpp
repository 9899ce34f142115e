// dbha: the database HA monitor stand-in, block "DBHA" on the IPC library
// (README.md). It records the clients' DB_rqDbmOp and, on command, sends
// them DB_rsDbmOp status events, laid out by byte offset with its own code:
// it shares no record with the client, so a fault in the client's layout
// shows up here. Commands on standard input, one per line, answered "ok ..."
// or "err ...".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BkWorld.h"
#include "Ipc.h"
#include "Standin.h"

namespace {

// DB_rqDbmOp and DB_rsDbmOp: a 32-byte body in host order (x86-64), the
// event type at 0; for a status event the host index (16 bits) at 16, the
// new state at 20 and the old state at 24; for a service event the state at
// 16.
constexpr uint32_t kRqDbmOp = 0x01000BC6;
constexpr uint32_t kRsDbmOp = 0x02000BC6;
constexpr size_t kBodyLen = 32, kType = 0, kHostIdx = 16, kCurStatus = 20, kOldStatus = 24, kConnState = 16;

uint32_t get32(const uint8_t* b, size_t off) {
  uint32_t v;
  memcpy(&v, b + off, 4);
  return v;
}
void put32(uint8_t* b, size_t off, uint32_t v) { memcpy(b + off, &v, 4); }
void put16(uint8_t* b, size_t off, uint16_t v) { memcpy(b + off, &v, 2); }

IpcEntity* g_ipc = nullptr;

// Where events go: the client that asked last, or the `to` target.
bool g_haveClient = false;
IpcPhysicalID g_client;

std::string send(uint32_t id, const uint8_t* body, size_t len) {
  if (!g_haveClient) return "err no client";
  static IpcMsg msg;
  memset(&msg.mHead, 0, sizeof(msg.mHead));
  if (len > 0) memcpy(msg.mBody, body, len);
  int rdm = -1;
  IpcRtn rtn = ipcSend2Phy(id, static_cast<xui16>(len), g_client, &rdm, &msg, 0, g_ipc);
  if (rtn != ipcRtn_SUCCESS) return "err send " + std::to_string(static_cast<int>(rtn));
  return "ok rdm=" + std::to_string(rdm);
}

void onMsg(IpcEntity*, IpcConn*, IpcMsg* m, void*) {
  const IpcMsgHead& h = m->mHead;
  standinSay("msg id=%08X src=%08X dst=%08X seq=%u len=%u body=%s", h.mMsgID, h.mSrcID.value, h.mDestID.value,
             h.mSeqNum, h.mBodyLen, standinHex(m->mBody, h.mBodyLen).c_str());
  if (h.mMsgID != kRqDbmOp || h.mBodyLen < 4) return;
  g_client.value = h.mSrcID.value;
  g_client.mRdmID = IPC_ADDR_RDM_NOT_SPEC;
  g_haveClient = true;
  standinSay("rq type=%u client=%08X", get32(m->mBody, kType), g_client.value);
}

uint32_t num(const std::string& w) { return static_cast<uint32_t>(strtoul(w.c_str(), nullptr, 0)); }

std::string command(const std::vector<std::string>& a) {
  const std::string& c = a[0];
  if (c == "to" && a.size() == 4) {
    g_client = ipcPhAddr(num(a[1]), num(a[2]), num(a[3]));
    g_haveClient = true;
    return "ok";
  }
  if (c == "status" && a.size() == 4) {
    uint8_t b[kBodyLen] = {};
    put32(b, kType, 1);
    put16(b, kHostIdx, static_cast<uint16_t>(num(a[1])));
    put32(b, kCurStatus, num(a[2]));
    put32(b, kOldStatus, num(a[3]));
    return send(kRsDbmOp, b, sizeof(b));
  }
  if (c == "event" && a.size() == 3) {
    uint8_t b[kBodyLen] = {};
    put32(b, kType, num(a[1]));
    put32(b, kConnState, num(a[2]));
    return send(kRsDbmOp, b, sizeof(b));
  }
  if (c == "raw" && a.size() == 3) {
    std::string body;
    if (a[2] != "-" && !standinUnhex(a[2], &body)) return "err hex";
    if (body.size() > IPC_MSG_TCP_BODY_MAX) return "err too long";
    return send(num(a[1]), reinterpret_cast<const uint8_t*>(body.data()), body.size());
  }
  return "err unknown command";
}

}  // namespace

int main(int argc, char** argv) {
  StandinBlock b;
  b.mName = "dbha";
  b.mDefaultBlk = "DBHA";
  b.mMoreOpts = "";
  b.mMoreUsage = "";
  b.mOnMsg = onMsg;
  b.mCommand = command;
  return standinBlockMain(argc, argv, b, &g_ipc);
}
