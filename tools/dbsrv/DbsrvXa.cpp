// The XA stage of the stand-in (see DbsrvXa.h).
#include "DbsrvXa.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace dbsrv {

namespace {

// Op codes of the two reply kinds this stage builds: one XaResult per request, and one XaXid per
// branch after a recover.
constexpr uint8_t kXaXid = 61;
constexpr uint8_t kXaResult = 62;
// 21 bytes of request fields: XA op (1), rmid (4), flags (8), argument (8); XaTransaction adds a
// 152-byte XID of three 8-byte fields (format, gtrid length, bqual length) and 128 data bytes.
constexpr size_t kOperationFields = 1 + 4 + 8 + 8;
constexpr size_t kXidBytes = 24 + 128;

// XA return codes carried in XaResult; the negative ones are the XAER errors, sent as their 32-bit
// two's complement.
constexpr int32_t kOk = 0, kHeurCom = 7, kRmErr = -3, kNota = -4, kInval = -5, kProto = -6, kDupId = -8;
// TM flag bits tested in the request's 8-byte flags field.
constexpr uint64_t kJoin = 0x00200000u, kResume = 0x08000000u, kOnePhase = 0x40000000u;

enum class State { kActive, kIdle, kPrepared, kHeuristic };

struct Branch {
  std::string mKey;            // format, lengths and the named bytes: what makes two XIDs one
  std::vector<uint8_t> mXid;   // the 152 bytes as the client sent them
  State mState = State::kActive;
  int mConn = 0;               // the session that started it
};

struct ResourceManager {
  // Sessions that sent open for this rmid; branch operations and recover require the requesting
  // session to be in this set.
  std::set<int> mOpenedBy;
  std::vector<Branch> mBranches;  // in the order they were started
};

std::mutex gXaMutex;
std::map<uint32_t, ResourceManager> gRms;
std::map<int, int32_t> gCodes;  // xacode=XAOP:CODE
int gExtra = 0;                  // xaextra=N

// Big-endian unsigned read of aBytes bytes, at most 8.
uint64_t get(const uint8_t* aAt, int aBytes) {
  uint64_t v = 0;
  for (int i = 0; i < aBytes; i++) v = v << 8 | aAt[i];
  return v;
}

// Six bytes: XaResult, the echoed XA op, then the 4-byte code.
std::vector<uint8_t> result(uint8_t aXaOp, int32_t aCode) {
  std::vector<uint8_t> sOut = {kXaResult, aXaOp};
  put32(&sOut, static_cast<uint32_t>(aCode));
  return sOut;
}

Branch* find(ResourceManager* aRm, const std::string& aKey) {
  for (Branch& b : aRm->mBranches) {
    if (b.mKey == aKey) return &b;
  }
  return nullptr;
}

// Removes only the first branch with that key and keeps the rest in start order, the order recover
// reports them in.
void erase(ResourceManager* aRm, const std::string& aKey) {
  for (size_t i = 0; i < aRm->mBranches.size(); i++) {
    if (aRm->mBranches[i].mKey == aKey) {
      aRm->mBranches.erase(aRm->mBranches.begin() + static_cast<long>(i));
      return;
    }
  }
}

int32_t branchOp(int aConnId, ResourceManager* aRm, uint8_t aXaOp, uint64_t aFlags, const uint8_t* aXid) {
  // The lengths are checked as signed values, so a length of 2^63 or more reads negative and is
  // refused as XAER_INVAL like any gtrid outside 1..64 or bqual outside 0..64.
  const int64_t sGtrid = static_cast<int64_t>(get(aXid + 8, 8));
  const int64_t sBqual = static_cast<int64_t>(get(aXid + 16, 8));
  if (sGtrid < 1 || sGtrid > 64 || sBqual < 0 || sBqual > 64) return kInval;
  // The key is the three length fields plus only the gtrid+bqual bytes they name: with gtrid 3 and
  // bqual 2 it is the first 29 bytes, so data bytes past that do not tell two XIDs apart.
  const std::string sKey(reinterpret_cast<const char*>(aXid), 24 + static_cast<size_t>(sGtrid + sBqual));
  // Checked after the XID bounds, so a malformed XID gets XAER_INVAL even on an rmid this session
  // has not opened.
  if (aRm->mOpenedBy.count(aConnId) == 0) return kProto;
  Branch* b = find(aRm, sKey);
  if (aXaOp == 3) {  // start
    if ((aFlags & (kJoin | kResume)) != 0) {
      if (b == nullptr) return kNota;
      if (b->mState != State::kIdle) return kProto;
      b->mState = State::kActive;
      return kOk;
    }
    // A new branch starts ACTIVE and records this connection, which close and xaSessionEnd look
    // at.
    if (b != nullptr) return kDupId;
    Branch sNew;
    sNew.mKey = sKey;
    sNew.mXid.assign(aXid, aXid + kXidBytes);
    sNew.mConn = aConnId;
    aRm->mBranches.push_back(sNew);
    return kOk;
  }
  if (b == nullptr) return kNota;
  switch (aXaOp) {
    case 4:  // end
      if (b->mState != State::kActive) return kProto;
      b->mState = State::kIdle;
      return kOk;
    case 5:  // prepare
      if (b->mState != State::kIdle) return kProto;
      b->mState = State::kPrepared;
      return kOk;
    case 6:  // commit
      // With TMONEPHASE the branch commits straight from IDLE; without it the branch must be
      // PREPARED.
      if ((aFlags & kOnePhase) != 0 ? b->mState != State::kIdle : b->mState != State::kPrepared) return kProto;
      erase(aRm, sKey);
      return kOk;
    case 7:  // rollback
      if (b->mState == State::kActive || b->mState == State::kHeuristic) return kProto;
      erase(aRm, sKey);
      return kOk;
    case 8:  // forget
      if (b->mState != State::kHeuristic) return kProto;
      erase(aRm, sKey);
      return kOk;
    case 128:  // heuristic completion
      if (b->mState != State::kPrepared) return kProto;
      b->mState = State::kHeuristic;
      // The transition succeeds but the reply carries XA_HEURCOM, and the branch stays until
      // forget.
      return kHeurCom;
    default:
      // Op codes 1, 2 and 9 belong to XaOperation; sent as XaTransaction they land here as
      // XAER_RMERR.
      return kRmErr;
  }
}

}  // namespace

bool xaConfigure(const std::string& aKey, const std::string& aValue) {
  if (aKey == "xacode") {
    const size_t c = aValue.find(':');
    if (c == std::string::npos) return false;
    // XAOP is read as decimal and CODE with base 0, so "6:-3" and "6:0x10" both work; a later item
    // for the same XAOP replaces the earlier one.
    gCodes[atoi(aValue.substr(0, c).c_str())] = static_cast<int32_t>(strtol(aValue.c_str() + c + 1, nullptr, 0));
    return true;
  }
  if (aKey == "xaextra") {
    gExtra = atoi(aValue.c_str());
    return gExtra >= 0;
  }
  return false;
}

size_t xaRequest(int aConnId, uint8_t aOp, const uint8_t* aData, size_t aLength, std::string* aLog,
                 std::vector<ReplyOp>* aOps) {
  // 21 bytes for XaOperation, 173 for XaTransaction.
  const size_t sNeed = aOp == kXaTransaction ? kOperationFields + kXidBytes : kOperationFields;
  if (aLength < sNeed) return 0;
  const uint8_t sXaOp = aData[0];
  const uint32_t sRmid = static_cast<uint32_t>(get(aData + 1, 4));
  const uint64_t sFlags = get(aData + 5, 8);
  const uint64_t sArgument = get(aData + 13, 8);
  char sLine[256];
  snprintf(sLine, sizeof(sLine), " xa=%u rmid=%u flags=%llu argument=%llu", static_cast<unsigned>(sXaOp), sRmid,
           static_cast<unsigned long long>(sFlags), static_cast<unsigned long long>(sArgument));
  *aLog += sLine;
  const uint8_t* sXid = aData + kOperationFields;
  if (aOp == kXaTransaction) {
    snprintf(sLine, sizeof(sLine), " format=%lld gtrid=%lld bqual=%lld",
             static_cast<long long>(get(sXid, 8)), static_cast<long long>(get(sXid + 8, 8)),
             static_cast<long long>(get(sXid + 16, 8)));
    *aLog += sLine;
  }

  std::lock_guard<std::mutex> sLock(gXaMutex);
  // operator[] creates an empty resource manager for any rmid not seen before, so open on a new
  // rmid needs no set-up.
  ResourceManager* sRm = &gRms[sRmid];
  int32_t sCode = kOk;
  std::vector<const Branch*> sPrepared;
  if (aOp == kXaTransaction) {
    sCode = branchOp(aConnId, sRm, sXaOp, sFlags, sXid);
  } else if (sXaOp == 1) {  // open
    sRm->mOpenedBy.insert(aConnId);
  } else if (sXaOp == 2) {  // close
    for (const Branch& b : sRm->mBranches) {
      // Close is refused while this session has an ACTIVE branch on the rmid; its IDLE or PREPARED
      // branches do not block it.
      if (b.mConn == aConnId && b.mState == State::kActive) sCode = kProto;
    }
    if (sCode == kOk) sRm->mOpenedBy.erase(aConnId);
  } else if (sXaOp == 9) {  // recover
    if (sRm->mOpenedBy.count(aConnId) == 0) {
      sCode = kProto;
    } else {
      for (const Branch& b : sRm->mBranches) {
        // The pointers into mBranches stay valid because nothing changes the vector while the lock
        // is held.
        if (b.mState == State::kPrepared || b.mState == State::kHeuristic) sPrepared.push_back(&b);
      }
      // The result is the number of PREPARED and HEURISTIC branches, whichever session started
      // them.
      sCode = static_cast<int32_t>(sPrepared.size());
    }
  } else {
    sCode = kInval;
  }
  auto sScripted = gCodes.find(sXaOp);
  if (sScripted != gCodes.end()) {
    // The scripted code replaces whatever the operation produced, and a scripted recover then
    // sends no XaXid at all.
    sCode = sScripted->second;
    sPrepared.clear();
  }
  snprintf(sLine, sizeof(sLine), " result=%d", sCode);
  *aLog += sLine;

  ReplyOp sResult;
  sResult.mBytes = result(sXaOp, sCode);
  aOps->push_back(sResult);
  if (sXaOp == 9 && aOp == kXaOperation && sScripted == gCodes.end()) {
    // With 2 branches found and xaextra=1, three XaXid follow, the third named extra002.
    for (size_t i = 0; i < sPrepared.size() + static_cast<size_t>(gExtra); i++) {
      ReplyOp sXidOp;
      sXidOp.mBytes.push_back(kXaXid);
      if (i < sPrepared.size()) {
        sXidOp.mBytes.insert(sXidOp.mBytes.end(), sPrepared[i]->mXid.begin(), sPrepared[i]->mXid.end());
      } else {
        // An XID nobody prepared, numbered after the real ones.
        put64(&sXidOp.mBytes, 0x5854);
        // gtrid length 8 and bqual length 0 cover the eight characters of the name written below;
        // each extra XaXid has the same 153 bytes as a real one.
        put64(&sXidOp.mBytes, 8);
        put64(&sXidOp.mBytes, 0);
        char sData[128] = {};
        snprintf(sData, sizeof(sData), "extra%03zu", i);
        sXidOp.mBytes.insert(sXidOp.mBytes.end(), sData, sData + sizeof(sData));
      }
      aOps->push_back(sXidOp);
    }
  }
  // The request's bytes are consumed even when the code is an error.
  return sNeed;
}

void xaSessionEnd(int aConnId) {
  std::lock_guard<std::mutex> sLock(gXaMutex);
  for (auto& r : gRms) {
    ResourceManager& sRm = r.second;
    sRm.mOpenedBy.erase(aConnId);
    // i advances only when nothing was erased, since an erase shifts the next branch into slot i;
    // PREPARED and HEURISTIC branches stay for another session to recover.
    for (size_t i = 0; i < sRm.mBranches.size();) {
      const Branch& b = sRm.mBranches[i];
      if (b.mConn == aConnId && (b.mState == State::kActive || b.mState == State::kIdle)) {
        sRm.mBranches.erase(sRm.mBranches.begin() + static_cast<long>(i));
      } else {
        i++;
      }
    }
  }
}

}  // namespace dbsrv
