// cdrm: the charging block stand-in, one instance of block "CDRM" on the
// IPC library (README.md). It takes the P-CSCF's charging records, checks
// each record's head and the fields the P-CSCF always writes the same way,
// records every message it gets decoded and in hex, and answers nothing:
// the records are notifications. Bodies are read by byte offset with its
// own table (CdrmBody.h), never with the process's records.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CdrmBody.h"
#include "Ipc.h"
#include "Standin.h"
#include "StandinPeer.h"

namespace {

IpcEntity* g_ipc = nullptr;
std::string g_recordPath;
unsigned long long g_recordCap = StandinRecord::kDefaultCap;
unsigned long g_count = 0;  // charging records received

// No answers to shape: the peer gives the record file and the addresses.
StandinPeer g_peer("cdrm", {});

const char* ticketName(uint64_t t) {
  static const char* const names[] = {"EVENT", "START", "INTERIM", "STOP", "ATTEMPT", "CANCEL"};
  return t >= kTicketEvent && t <= kTicketCancel ? names[t - kTicketEvent] : "?";
}

// Every text of a layout, nested ones too, holds its NUL.
bool textsEnded(const StandinLayout& l, const uint8_t* b) {
  for (uint32_t i = 0; i < l.mNum; ++i) {
    const StandinField& f = l.mFields[i];
    for (uint32_t e = 0; e < f.mRepeat; ++e) {
      const uint8_t* p = b + f.mOffset + e * f.mSize;
      if (f.mKind == standinKind_Text && memchr(p, 0, f.mSize) == nullptr) return false;
      if (f.mKind == standinKind_Rec && !textsEnded(*f.mSub, p)) return false;
    }
  }
  return true;
}

bool allZero(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

// The checks of a charging record: "ok" or the failed ones joined by
// commas: len (not 11,848 bytes; nothing of the body is checked then), src
// (not a physical address: the P-CSCF sends from its own), user (a user
// word that is not 0), type (a record type outside 1..6), loc (a writer
// other than the P-CSCF), log (another log type than the sub-call), nul (a
// text without its NUL), zero (server capabilities or application servers
// that this system never writes).
std::string checkRecord(const IpcMsg* m) {
  const IpcMsgHead& h = m->mHead;
  const uint8_t* b = m->mBody;
  const StandinLayout& l = kCdrChargingInfo;
  std::string bad;
  auto fail = [&](const char* what) { bad += (bad.empty() ? "" : ",") + std::string(what); };
  const bool whole = h.mBodyLen == l.mSize;
  if (!whole) fail("len");
  if (h.mSrcID.mChoice != IpcAddrChoice_Physical) fail("src");
  if (h.mUserParm != 0) fail("user");
  if (whole) {
    const uint64_t type = standinNum(l, b, h.mBodyLen, "mCallTicketType");
    if (type < kTicketEvent || type > kTicketCancel) fail("type");
    if (standinNum(l, b, h.mBodyLen, "mCdrLoc") != kCdrLocPCscf) fail("loc");
    if (standinNum(l, b, h.mBodyLen, "mCallLogType") != kCallLogSubCall) fail("log");
    if (!textsEnded(l, b)) fail("nul");
    // From the server capabilities to the end of the application servers,
    // where the trace job begins.
    uint32_t from = 0, to = 0;
    const StandinField* f = nullptr;
    if (standinFind(l, "mScInfo", &from, &f) && standinFind(l, "mTrcJob", &to, &f) && !allZero(b + from, to - from))
      fail("zero");
  }
  return bad.empty() ? "ok" : bad;
}

void onMsg(IpcEntity*, IpcConn*, IpcMsg* m, void*) {
  const IpcMsgHead& h = m->mHead;
  g_peer.mHeard(h);
  if (h.mMsgID != kCdrNfChargingInfo) {
    g_peer.mRecordMsg("in", "msg", h, "id", nullptr, m->mBody);
    standinSay("got msg id=%08X seq=%u len=%u", h.mMsgID, h.mSeqNum, h.mBodyLen);
    return;
  }
  ++g_count;
  const std::string check = checkRecord(m);
  g_peer.mRecordMsg("in", "CSCF_nfChargingInfo", h, check, &kCdrChargingInfo, m->mBody);
  const StandinLayout& l = kCdrChargingInfo;
  const uint8_t* b = m->mBody;
  const size_t len = h.mBodyLen;
  const std::string method = standinText(l, b, len, "mSIPMethod");
  standinSay("cdr seq=%u type=%s ctx=%016llX dir=%llu method=%s status=%llu check=%s", h.mSeqNum,
             len >= 4 ? ticketName(standinNum(l, b, len, "mCallTicketType")) : "?",
             static_cast<unsigned long long>(standinNum(l, b, len, "mCtxId")),
             static_cast<unsigned long long>(standinNum(l, b, len, "mCallDir")),
             standinQuoted(reinterpret_cast<const uint8_t*>(method.data()), method.size()).c_str(),
             static_cast<unsigned long long>(standinNum(l, b, len, "mSIPResponse")), check.c_str());
}

std::string command(const std::vector<std::string>& w) {
  if (w[0] == "count" && w.size() == 1) return "ok " + std::to_string(g_count);
  return "err unknown command";
}

}  // namespace

int main(int argc, char** argv) {
  StandinBlock b;
  b.mName = "cdrm";
  b.mDefaultBlk = "CDRM";
  b.mMoreOpts = "rm";
  b.mMoreUsage = " [-r <record file>] [-m <record cap>]";
  b.mOnOpt = [](int opt, const char* arg) {
    if (opt == 'm') return standinParseCap(arg, &g_recordCap);
    g_recordPath = arg;
    return opt == 'r';
  };
  b.mOnMsg = onMsg;
  b.mOnStart = [](IpcEntity* e) {
    g_peer.mStart(e);
    return g_recordPath.empty() || g_peer.mOpenRecord(g_recordPath, g_recordCap);
  };
  b.mCommand = command;
  return standinBlockMain(argc, argv, b, &g_ipc);
}
