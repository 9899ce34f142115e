// trcb: the trace manager stand-in, block "TRCB" on the IPC library
// (README.md). It lays out and reads the MA_ bodies by byte offset with its
// own code: it shares no record with the call-trace agent, so a fault in the
// agent's layout shows up here. Commands on standard input, one per line,
// answered "ok ..." or "err ..."; every message received is printed.
#include <getopt.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "BkWorld.h"
#include "Ipc.h"
#include "Standin.h"
#include "StandinBody.h"

namespace {

// ---------------------------------------------------------------------------
// Message ids and body layouts, byte offsets in host order (x86-64).

constexpr uint32_t kRqRegElem = 0x0186081D;
constexpr uint32_t kRsRegElem = 0x0286081D;
constexpr uint32_t kRqSetTrc = 0x01860BC2;
constexpr uint32_t kRsSetTrc = 0x02860BC2;
constexpr uint32_t kRqResetTrc = 0x01860BC3;
constexpr uint32_t kRsResetTrc = 0x02860BC3;
constexpr uint32_t kNfTrcData = 0x03860820;

// Registration (192): entId, sysId, sysName[32], interest (152) at 40.
constexpr size_t kRegLen = 192, kRegEntId = 0, kRegSysId = 4, kRegSysName = 8, kRegInter = 40;
// Interest, relative to its start: keyFlag, type, dtype[8][8], scond[2][8], sdesc[2][32].
constexpr size_t kIntKeyFlag = 0, kIntType = 4, kIntDtype = 8;
// Registration answer (8): result, trcIndex.
constexpr size_t kRegAnsLen = 8;
// Set (196): jobId, count, duration, detFlag, isReqGUI, job (144) at 20, sysName[32] at 164.
constexpr size_t kSetLen = 196, kSetJobId = 0, kSetJob = 20;
// Job, relative to its start: jobIdx, method, value, mco[64], pttId[64] at 76, protocol at 140.
constexpr size_t kJobIdx = 0, kJobMethod = 4, kJobValue = 8, kJobPttId = 76, kJobProtocol = 140;
// Set answer (136): jobId, result, reason[128] at 8.
constexpr size_t kSetAnsJobId = 0, kSetAnsResult = 4, kSetAnsReason = 8;
// Reset (260): jobId, condition (224) at 4 with pttId[64] first, sysName[32] at 228.
constexpr size_t kResetLen = 260, kResetJobId = 0, kResetPttId = 4;
// Reset answer (140): jobId, regSys, result, reason[128] at 12.
constexpr size_t kResetAnsJobId = 0, kResetAnsRegSys = 4, kResetAnsResult = 8, kResetAnsReason = 12;
// Notification (936 + detail): jobId, sysName[32], trcType at 36, call record at 40
// (mask, callKey, callTime u64), eventType at 56, display texts (224) at 60,
// time (i64 s, i64 us) at 288, head (112) at 304 (prot[5], mode at 312,
// ent[32] at 316, hostname[65] at 348), brief[513] at 416, detail length
// (u16) at 930, detail at 932.
constexpr size_t kNfFixed = 936, kNfJobId = 0, kNfType = 36, kNfMask = 40, kNfKey = 44, kNfCallTime = 48,
                 kNfEvent = 56, kNfSec = 288, kNfUsec = 296, kNfProt = 304, kNfMode = 312, kNfEnt = 316,
                 kNfHost = 348, kNfBrief = 416, kNfDetLen = 930, kNfDetail = 932;

uint32_t get32(const uint8_t* b, size_t off) {
  uint32_t v;
  memcpy(&v, b + off, 4);
  return v;
}
uint64_t get64(const uint8_t* b, size_t off) {
  uint64_t v;
  memcpy(&v, b + off, 8);
  return v;
}
uint16_t get16(const uint8_t* b, size_t off) {
  uint16_t v;
  memcpy(&v, b + off, 2);
  return v;
}
void put32(uint8_t* b, size_t off, uint32_t v) { memcpy(b + off, &v, 4); }
// A text into a field of `width` bytes, cut to leave its NUL.
void putText(uint8_t* b, size_t off, size_t width, const std::string& t) {
  memset(b + off, 0, width);
  memcpy(b + off, t.data(), t.size() < width ? t.size() : width - 1);
}

// ---------------------------------------------------------------------------
// State.

IpcEntity* g_ipc = nullptr;

// How registrations are answered: the next g_refuse ones with result 0,
// then per g_silent (no answer) or with result 1 and g_index.
bool g_silent = false;
long g_refuse = 0;
int32_t g_index = 1;

// Where requests go: the last registered element, or the `to` target.
bool g_haveElem = false;
IpcPhysicalID g_elem;

std::string send(uint32_t id, const uint8_t* body, size_t len, uint32_t userParm, IpcPhysicalID dest) {
  static IpcMsg msg;
  memset(&msg.mHead, 0, sizeof(msg.mHead));
  if (len > 0) memcpy(msg.mBody, body, len);
  msg.mHead.mUserParm = userParm;
  int rdm = -1;
  IpcRtn rtn = ipcSend2Phy(id, static_cast<xui16>(len), dest, &rdm, &msg, 0, g_ipc);
  if (rtn != ipcRtn_SUCCESS) return "err send " + std::to_string(static_cast<int>(rtn));
  return "ok rdm=" + std::to_string(rdm);
}

// ---------------------------------------------------------------------------
// Received messages: one "msg" line with head and body, then the decoded
// fields of the MA_ ones the manager knows.

void onRegistration(const IpcMsg* m) {
  const uint8_t* b = m->mBody;
  const uint8_t* in = b + kRegInter;
  std::string dtype;
  for (int i = 0; i < 8; ++i) dtype += (i ? "," : "") + standinQuoted(in + kIntDtype + 8 * i, 8);
  standinSay("reg entId=%08X sysId=%u sysName=%s keyFlag=%u type=%d dtype=%s", get32(b, kRegEntId), get32(b, kRegSysId),
      standinQuoted(b + kRegSysName, 32).c_str(), get32(in, kIntKeyFlag), static_cast<int32_t>(get32(in, kIntType)),
      dtype.c_str());
  g_elem.value = m->mHead.mSrcID.value;
  g_elem.mRdmID = IPC_ADDR_RDM_NOT_SPEC;
  g_haveElem = true;
  uint8_t ans[kRegAnsLen] = {};
  if (g_refuse > 0) {
    --g_refuse;
  } else if (g_silent) {
    standinSay("regans silent");
    return;
  } else {
    put32(ans, 0, 1);
    put32(ans, 4, static_cast<uint32_t>(g_index));
  }
  std::string r = send(kRsRegElem, ans, sizeof(ans), m->mHead.mUserParm, g_elem);
  standinSay("regans result=%u index=%d %s", get32(ans, 0), static_cast<int32_t>(get32(ans, 4)), r.c_str());
}

void onMsg(IpcEntity*, IpcConn*, IpcMsg* m, void*) {
  const IpcMsgHead& h = m->mHead;
  const uint8_t* b = m->mBody;
  const size_t len = h.mBodyLen;
  standinSay("msg id=%08X src=%08X dst=%08X seq=%u user=%08X len=%u body=%s", h.mMsgID, h.mSrcID.value, h.mDestID.value,
      h.mSeqNum, h.mUserParm, h.mBodyLen, standinHex(b, len).c_str());
  switch (h.mMsgID) {
    case kRqRegElem:
      if (len >= kRegLen) onRegistration(m);
      break;
    case kRsSetTrc:
      if (len >= kSetAnsReason + 128)
        standinSay("setans jobId=%u result=%u reason=%s", get32(b, kSetAnsJobId), get32(b, kSetAnsResult),
            standinQuoted(b + kSetAnsReason, 128).c_str());
      break;
    case kRsResetTrc:
      if (len >= kResetAnsReason + 128)
        standinSay("resetans jobId=%u regSys=%u result=%u reason=%s", get32(b, kResetAnsJobId), get32(b, kResetAnsRegSys),
            get32(b, kResetAnsResult), standinQuoted(b + kResetAnsReason, 128).c_str());
      break;
    case kNfTrcData:
      if (len >= kNfFixed) {
        const size_t det = get16(b, kNfDetLen);
        // The detail as the length says, within what arrived.
        const size_t shown = det < len - kNfDetail ? det : len - kNfDetail;
        standinSay("trcdata jobId=%u type=%d mask=%u key=%08X callTime=%llu event=%u sec=%lld usec=%lld prot=%s mode=%d "
            "ent=%s host=%s brief=%s detailLen=%zu detail=%s",
            get32(b, kNfJobId), static_cast<int32_t>(get32(b, kNfType)), get32(b, kNfMask), get32(b, kNfKey),
            static_cast<unsigned long long>(get64(b, kNfCallTime)), get32(b, kNfEvent),
            static_cast<long long>(get64(b, kNfSec)), static_cast<long long>(get64(b, kNfUsec)),
            standinQuoted(b + kNfProt, 5).c_str(), static_cast<int32_t>(get32(b, kNfMode)), standinQuoted(b + kNfEnt, 32).c_str(),
            standinQuoted(b + kNfHost, 65).c_str(), standinQuoted(b + kNfBrief, 513).c_str(), det,
            standinQuoted(b + kNfDetail, shown).c_str());
      }
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Commands.

// The element requests go to; false before any registration or `to`.
bool target(IpcPhysicalID* dest) {
  *dest = g_elem;
  return g_haveElem;
}

uint32_t num(const std::string& w) { return static_cast<uint32_t>(strtoul(w.c_str(), nullptr, 0)); }
std::string text(const std::string& w) { return w == "-" ? std::string() : w; }

std::string command(const std::string& line, bool* quit) {
  std::istringstream in(line);
  std::vector<std::string> a;
  for (std::string w; in >> w;) a.push_back(w);
  if (a.empty()) return "err empty";
  const std::string& c = a[0];
  if (c == "quit") {
    *quit = true;
    return "ok";
  }
  if (c == "ping") return "ok";
  if (c == "accept" && a.size() == 2) {
    g_silent = false;
    g_index = static_cast<int32_t>(strtol(a[1].c_str(), nullptr, 0));
    return "ok";
  }
  if (c == "refuse" && a.size() == 2) {
    g_refuse = strtol(a[1].c_str(), nullptr, 0);
    return "ok";
  }
  if (c == "silent" && a.size() == 1) {
    g_silent = true;
    return "ok";
  }
  if (c == "to" && a.size() == 4) {
    g_elem = ipcPhAddr(num(a[1]), num(a[2]), num(a[3]));
    g_haveElem = true;
    return "ok";
  }
  IpcPhysicalID dest;
  if (c == "set" && a.size() >= 4 && a.size() <= 8 && a.size() != 7) {
    if (!target(&dest)) return "err no element";
    uint8_t b[kSetLen] = {};
    put32(b, kSetJobId, num(a[1]));
    uint8_t* job = b + kSetJob;
    put32(job, kJobIdx, num(a[2]));
    putText(job, kJobPttId, 64, text(a[3]));
    put32(job, kJobProtocol, a.size() > 4 ? num(a[4]) : 1);
    put32(job, kJobMethod, a.size() > 7 ? num(a[6]) : 2);
    put32(job, kJobValue, a.size() > 7 ? num(a[7]) : 10);
    return send(kRqSetTrc, b, sizeof(b), a.size() > 5 ? num(a[5]) : 0, dest);
  }
  if (c == "reset" && a.size() >= 2 && a.size() <= 4) {
    if (!target(&dest)) return "err no element";
    uint8_t b[kResetLen] = {};
    put32(b, kResetJobId, num(a[1]));
    if (a.size() > 3) putText(b, kResetPttId, 64, text(a[3]));
    return send(kRqResetTrc, b, sizeof(b), a.size() > 2 ? num(a[2]) : 0, dest);
  }
  if (c == "askreg" && a.size() <= 2) {
    if (!target(&dest)) return "err no element";
    uint8_t b[kRegLen] = {};
    put32(b, kRegEntId, g_ipc->mMyPhID.value);
    return send(kRqRegElem, b, sizeof(b), a.size() > 1 ? num(a[1]) : 0, dest);
  }
  if (c == "raw" && (a.size() == 3 || a.size() == 4)) {
    if (!target(&dest)) return "err no element";
    std::string body;
    if (a[2] != "-" && !standinUnhex(a[2], &body)) return "err hex";
    if (body.size() > IPC_MSG_TCP_BODY_MAX) return "err too long";
    return send(num(a[1]), reinterpret_cast<const uint8_t*>(body.data()), body.size(), a.size() > 3 ? num(a[3]) : 0,
                dest);
  }
  return "err unknown command";
}

IpcMsgHandler kNoRows[] = {{nullptr, 0, nullptr, nullptr}};

void usage(const char* prog) { fprintf(stderr, "usage: %s -k <store key> [-b <block>] [-i <instance>]\n", prog); }

}  // namespace

int main(int argc, char** argv) {
  std::string blk = "TRCB";
  long inst = 0, storeKey = -1;
  int c;
  while ((c = getopt(argc, argv, "b:i:k:")) != -1) {
    switch (c) {
      case 'b': blk = optarg; break;
      case 'i': inst = strtol(optarg, nullptr, 10); break;
      case 'k': storeKey = strtol(optarg, nullptr, 0); break;
      default: usage(argv[0]); return 2;
    }
  }
  if (inst < 0 || inst > 253) {
    usage(argv[0]);
    return 2;
  }
  BkWorld* world = standinWorld(argc, argv, storeKey);
  if (world == nullptr) {
    standinSay("trcb error no event world");
    return 1;
  }
  std::vector<char> name(blk.begin(), blk.end());
  name.push_back('\0');
  if (ipcInit(world, name.data(), static_cast<xInstID>(inst), kNoRows, nullptr, IpcEntityChoice_App, &g_ipc) !=
      ipcRtn_SUCCESS) {
    standinSay("trcb error ipc %s %ld", blk.c_str(), inst);
    return 1;
  }
  // Every application message comes here: no row takes any.
  ipcSetUnknownMsgMon(onMsg, g_ipc);
  bool quit = false;
  if (standinReadCommands(world, [&](const std::string& l) { return command(l, &quit); }, [&] { return quit; }) !=
      uTrue) {
    standinSay("trcb error commands");
    return 1;
  }
  standinSay("trcb ready ipc=%s/%ld pid=%d", blk.c_str(), inst, static_cast<int>(getpid()));
  bkWorldRun(world);
  ipcTerm(g_ipc);
  return 0;
}
