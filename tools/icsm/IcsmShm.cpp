// The manager's writers of the IPC segment and the icsm command lines.
#include "IcsmShm.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "GenErr.h"

namespace {

// Table names are tried first, so a name wins over a number. Otherwise only a plain decimal string
// of one to nine digits is accepted, which keeps atoi inside int range. For example, with the host
// table "AVAIL" gives 2 and "7" gives 7, since a number is not checked against the table's length.
// "", "-1" and "0x3" all give -1.
int stateOf(const std::string& s, const char* const* names, int count) {
  for (int i = 0; i < count; ++i)
    if (s == names[i]) return i;
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 9) return -1;
  return atoi(s.c_str());
}

// A name's position in its table is the state value it stands for. The counts passed below (6, 5
// and 10) must match the lengths of these tables.
const char* const kHostStates[] = {"NULL", "INIT", "AVAIL", "INCOMP", "DISCONN", "UNAVAIL"};
const char* const kBlkStates[] = {"NULL", "INIT", "PARTIAL", "ACTIVE", "SUSP"};
const char* const kConnStates[] = {"INIT",  "CONNECTED", "LISTEN",  "CLOSE",    "ABORT",
                                   "CANCEL", "OVERFLOW", "FDMAX", "AUTH_ING", "AUTH_FAIL"};


// Compares at most the width of the name field, so a block name that fills its field without a NUL
// still matches. Returns the first matching block, or null when none matches.
const BlkInfo* blockNamed(const PlsmTopo& topo, const char* name) {
  for (const BlkInfo& b : topo.mBlks)
    if (strncmp(b.mName, name, sizeof(b.mName)) == 0) return &b;
  return nullptr;
}

// Copies at most width-1 bytes and always adds the NUL, so width must be at least 1. For example,
// with width 16 a 20-character source keeps its first 15 characters.
void copyText(char* dst, size_t width, const char* src) {
  size_t n = strnlen(src, width - 1);
  memcpy(dst, src, n);
  dst[n] = '\0';
}

}  // namespace

// The text goes through the topology's address parser, and only the physical part of the address
// is kept. On failure *ph is left untouched.
bool icsmParsePh(const std::string& s, IpcPhysicalID* ph) {
  IpcID id;
  if (plsmParseIpcID(s, &id) != uTrue) return false;
  *ph = ipcPhIDOf(id);
  return true;
}

int icsmHostState(const std::string& s) { return stateOf(s, kHostStates, 6); }
int icsmBlkState(const std::string& s) { return stateOf(s, kBlkStates, 5); }
int icsmConnState(const std::string& s) { return stateOf(s, kConnStates, 10); }

// The shell is marked as the manager and given its host before IpcShm is built from it. The
// segment is then linked back into the entity.
IcsmShm::IcsmShm(xHostID ownHost) {
  mEntity.mChoice = IpcEntityChoice_IPCSM;
  mEntity.mMyPhID.mHostID = ownHost;
  mShm = new IpcShm(&mEntity);
  mEntity.mShm = mShm;
}

// The segment is deleted only when it has an id and mRemoveOnExit is still set. mShm itself is
// deleted in every case.
IcsmShm::~IcsmShm() {
  if (mRemoveOnExit && mShm->mShmID >= 0) mShm->mDeleteShms();
  delete mShm;
}

// The array's setter takes a non-const pointer, so the record is copied first. The host id selects
// the slot.
bool IcsmShm::mSetHost(const IpcHostInfo& rec) {
  IpcHostInfo copy = rec;
  return mIsValid() && mShm->mShmHostInfoArray->mISet(&copy, rec.mHostID, nullptr, uTrue) != nullptr;
}

bool IcsmShm::mSetRdm(const IpcRdmInfo& rec) {
  // 18 KiB: not on the stack of a command.
  static IpcRdmInfo copy;
  // Because the buffer is static, calls to this method must not overlap. The channel id selects
  // the slot.
  copy = rec;
  return mIsValid() && mShm->mShmRdmInfoArray->mISet(&copy, rec.mChID, nullptr, uTrue) != nullptr;
}

bool IcsmShm::mSetLBlk(const IpcLBlkInfo& rec) {
  if (!mIsValid()) return false;
  const IpcLBlkInfoKey key = ipcShmLBlkKey(rec.mPhID.mBlkID, rec.mPhID.mInstID);
  IpcLBlkInfoShmHash* h = mShm->mShmLBlkInfoHash;
  // A lookup decides between update and insert, so an existing key is replaced rather than added
  // twice. The key holds only block and instance, without the host.
  if (h->mLookup(&key, IPC_LBLK_KEY_LEN, nullptr, nullptr, nullptr, uFalse) == uTrue)
    return h->mUpdate(&key, IPC_LBLK_KEY_LEN, &rec, nullptr, nullptr) == uTrue;
  return h->mInsert(&key, IPC_LBLK_KEY_LEN, &rec, nullptr, nullptr, nullptr) != nullptr;
}

bool IcsmShm::mSetGBlk(const IpcGBlkInfo& rec) {
  if (!mIsValid()) return false;
  const xui32 key = ipcShmGBlkKey(rec.mPhID);
  IpcGBlkInfoShmHash* h = mShm->mShmGBlkInfoHash;
  // Same update-or-insert pattern as mSetLBlk, but keyed on the whole physical address word.
  if (h->mLookup(&key, IPC_GBLK_KEY_LEN, nullptr, nullptr, nullptr, uFalse) == uTrue)
    return h->mUpdate(&key, IPC_GBLK_KEY_LEN, &rec, nullptr, nullptr) == uTrue;
  return h->mInsert(&key, IPC_GBLK_KEY_LEN, &rec, nullptr, nullptr, nullptr) != nullptr;
}

bool IcsmShm::mDelBlk(IpcPhysicalID ph) {
  if (!mIsValid()) return false;
  const xui32 gkey = ipcShmGBlkKey(ph);
  bool any = mShm->mShmGBlkInfoHash->mDelete(&gkey, IPC_GBLK_KEY_LEN) == uTrue;
  const IpcLBlkInfoKey lkey = ipcShmLBlkKey(ph.mBlkID, ph.mInstID);
  // The local delete is written first in the ||, so it runs even when the global delete already
  // succeeded. The result is true if either record was removed.
  if (ph.mHostID == mOwnHost()) any = mShm->mShmLBlkInfoHash->mDelete(&lkey, IPC_LBLK_KEY_LEN) == uTrue || any;
  return any;
}

// A single word changed in place under the container's lock.
template <typename C, typename F>
static bool underLock(C* c, F change) {
  // If the lock is not taken, the change never runs and the result is false. Unlock follows only a
  // successful lock.
  if (c->mLock() != uTrue) return false;
  const bool ok = change();
  c->mUnlock();
  return ok;
}

bool IcsmShm::mSetHostState(xui32 host, int state) {
  if (!mIsValid()) return false;
  // The result is false when the segment is not formatted, the lock fails or the host has no
  // record.
  return underLock(mShm->mShmHostInfoArray, [&] {
    IpcHostInfo* r = mShm->mFindHost(host);
    if (r != nullptr) ipcShmStore(&r->mState, state);
    return r != nullptr;
  });
}

bool IcsmShm::mSetRdmState(xui32 ch, int state) {
  if (!mIsValid()) return false;
  return underLock(mShm->mShmRdmInfoArray, [&] {
    IpcRdmInfo* r = mShm->mFindRdm(ch);
    if (r != nullptr) ipcShmStore(&r->mState, state);
    return r != nullptr;
  });
}

bool IcsmShm::mSetRdmPeer(xui32 ch, xui32 host, int connState, int blkState) {
  // host is bounded here before it indexes the per-peer arrays. ch is left to mFindRdm.
  if (!mIsValid() || host >= IPC_SHM_MAX_HOST) return false;
  return underLock(mShm->mShmRdmInfoArray, [&] {
    IpcRdmInfo* r = mShm->mFindRdm(ch);
    if (r == nullptr) return false;
    ipcShmStore(&r->mPeerHostRdmConnState[host], connState);
    ipcShmStore(&r->mPeerHostRdmBlkState[host], blkState);
    return true;
  });
}

bool IcsmShm::mSetBlkState(IpcPhysicalID ph, int state) {
  if (!mIsValid()) return false;
  bool ok = underLock(mShm->mShmGBlkInfoHash, [&] {
    IpcGBlkInfo* r = mShm->mLookupGBlk(ph);
    if (r != nullptr) ipcShmStore(&r->mState, state);
    return r != nullptr;
  });
  // The local record is touched only when the global one was found and the instance belongs to the
  // own host. The result is then the local outcome, so a missing local record returns false even
  // though the global state has already changed.
  if (ok && ph.mHostID == mOwnHost())
    ok = underLock(mShm->mShmLBlkInfoHash, [&] {
      IpcLBlkInfo* r = mShm->mLookupLBlk(ph.mBlkID, ph.mInstID);
      if (r != nullptr) ipcShmStore(&r->mState, state);
      return r != nullptr;
    });
  return ok;
}

bool IcsmShm::mSetBlkCh(IpcPhysicalID ph, xui32 ch, int connState) {
  // ch is bounded before it indexes mRdmChState. The global-then-local order is the same as in
  // mSetBlkState.
  if (!mIsValid() || ch >= IPC_SHM_MAX_RDM) return false;
  bool ok = underLock(mShm->mShmGBlkInfoHash, [&] {
    IpcGBlkInfo* r = mShm->mLookupGBlk(ph);
    if (r != nullptr) ipcShmStore(&r->mRdmChState[ch], connState);
    return r != nullptr;
  });
  if (ok && ph.mHostID == mOwnHost())
    ok = underLock(mShm->mShmLBlkInfoHash, [&] {
      IpcLBlkInfo* r = mShm->mLookupLBlk(ph.mBlkID, ph.mInstID);
      if (r != nullptr) ipcShmStore(&r->mRdmChState[ch], connState);
      return r != nullptr;
    });
  return ok;
}

// Writes hosts first, then the own host's relay channels, then instances. It stops at the first
// failing write, with err naming the record and the errorData text. Records already written stay
// in place.
bool IcsmShm::mFill(const PlsmTopo& topo, std::string* err) {
  if (!mIsValid()) {
    *err = "segment not formatted";
    return false;
  }
  const BlkInfo* icrd = blockNamed(topo, "ICRD");
  const BlkInfo* icsm = blockNamed(topo, "ICSM");
  // Without an "ICRD" block there are no channels, so no relay ports and no relay records. The
  // count is capped at the segment's relay limit.
  xui32 channels = icrd != nullptr ? icrd->mMaxInst : 0;
  if (channels > IPC_SHM_MAX_RDM) channels = IPC_SHM_MAX_RDM;

  for (const HostInfo& h : topo.mHosts) {
    IpcHostInfo rec;
    memset(&rec, 0, sizeof(rec));
    rec.mHostID = h.mID;
    rec.mMaxRdmNum = static_cast<xui8>(channels);
    copyText(rec.mHostName, sizeof(rec.mHostName), h.mName);
    // The first IPC link set of the host gives its address. With none, the address stays empty
    // from the memset.
    for (const LinkSet& ls : topo.mLinkSets)
      if (ls.mHostID == h.mID && (ls.mType & SCFG_LINKSET_TYPE_IPC) != 0) {
        copyText(rec.mHostIPAddr, sizeof(rec.mHostIPAddr), ls.mHostIP);
        break;
      }
    rec.mState = IpcHostState_AVAIL;
    rec.mSmPort = icsm != nullptr ? icsm->mPort[0] : 0;
    // icrd cannot be null here, because channels is non-zero only when it was found.
    for (xui32 c = 0; c < channels; ++c) rec.mRdmPort[c] = icrd->mPort[c];
    if (!mSetHost(rec)) {
      *err = std::string("host ") + std::to_string(h.mID) + ": " + errorData.string;
      return false;
    }
  }
  // Static for the same stack-size reason as in mSetRdm. The memset on each pass clears the
  // previous channel's peer states.
  static IpcRdmInfo rdm;
  for (xui32 c = 0; c < channels; ++c) {
    memset(&rdm, 0, sizeof(rdm));
    rdm.mHostID = mOwnHost();
    rdm.mChID = static_cast<xui8>(c);
    rdm.mState = IpcBlkState_ACTIVE;
    for (const HostInfo& h : topo.mHosts) {
      // The own host gets no peer entry. Hosts whose id lies beyond the peer arrays are skipped
      // rather than indexed.
      if (h.mID == mOwnHost() || h.mID >= IPC_SHM_MAX_HOST) continue;
      rdm.mPeerHostRdmConnState[h.mID] = IpcConnState_CONNECTED;
      rdm.mPeerHostRdmBlkState[h.mID] = IpcBlkState_ACTIVE;
    }
    if (!mSetRdm(rdm)) {
      *err = std::string("relay ") + std::to_string(c) + ": " + errorData.string;
      return false;
    }
  }
  for (const BlkSts& s : topo.mInsts) {
    IpcGBlkInfo g;
    memset(&g, 0, sizeof(g));
    g.mPhID = ipcPhIDOf(s.mIpcID);
    g.mPort = s.mPort;
    g.mState = IpcBlkState_ACTIVE;
    for (xui32 c = 0; c < channels; ++c) g.mRdmChState[c] = IpcConnState_CONNECTED;
    if (!mSetGBlk(g)) {
      *err = std::string("instance ") + ipcID2Str(s.mIpcID) + ": " + errorData.string;
      return false;
    }
    // Every instance gets a global record, but only the own host's instances get a local one,
    // copying port, state and channel states.
    if (s.mIpcID.ipcid_s.mHostID != mOwnHost()) continue;
    IpcLBlkInfo l;
    memset(&l, 0, sizeof(l));
    l.mPhID = g.mPhID;
    l.mPort = g.mPort;
    l.mState = g.mState;
    memcpy(l.mRdmChState, g.mRdmChState, sizeof(l.mRdmChState));
    if (!mSetLBlk(l)) {
      *err = std::string("instance ") + ipcID2Str(s.mIpcID) + ": " + errorData.string;
      return false;
    }
  }
  return true;
}

std::string IcsmShm::mCommand(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  // Words are split on whitespace. Each command needs its exact word count and valid arguments;
  // anything else falls through to "err unknown command".
  for (std::string t; in >> t;) w.push_back(t);
  if (w.empty()) return "err empty";
  const std::string& c = w[0];
  // Base 0 means "0x1f" gives 31 and a leading 0 reads as octal. "12a" fails because not all of it
  // is consumed, and "-3" fails because it is negative.
  auto num = [](const std::string& s, long* v) {
    char* end = nullptr;
    *v = strtol(s.c_str(), &end, 0);
    return !s.empty() && end != nullptr && *end == '\0' && *v >= 0;
  };
  long a = 0, b = 0;
  IpcPhysicalID ph;
  if (c == "ping" && w.size() == 1) return "ok";
  if (c == "host" && w.size() == 3 && num(w[1], &a)) {
    const int st = icsmHostState(w[2]);
    if (st < 0) return "err bad state";
    return mSetHostState(static_cast<xui32>(a), st) ? "ok" : std::string("err ") + errorData.string;
  }
  if (c == "rdm" && w.size() == 3 && num(w[1], &a)) {
    const int st = icsmBlkState(w[2]);
    if (st < 0) return "err bad state";
    return mSetRdmState(static_cast<xui32>(a), st) ? "ok" : std::string("err ") + errorData.string;
  }
  if (c == "peer" && w.size() == 5 && num(w[1], &a) && num(w[2], &b)) {
    const int cs = icsmConnState(w[3]);
    const int bs = icsmBlkState(w[4]);
    if (cs < 0 || bs < 0) return "err bad state";
    return mSetRdmPeer(static_cast<xui32>(a), static_cast<xui32>(b), cs, bs) ? "ok" : "err no such relay or host";
  }
  if (c == "blk" && w.size() == 3 && icsmParsePh(w[1], &ph)) {
    const int st = icsmBlkState(w[2]);
    if (st < 0) return "err bad state";
    return mSetBlkState(ph, st) ? "ok" : "err no such instance";
  }
  if (c == "ch" && w.size() == 4 && icsmParsePh(w[1], &ph) && num(w[2], &a)) {
    const int st = icsmConnState(w[3]);
    if (st < 0) return "err bad state";
    return mSetBlkCh(ph, static_cast<xui32>(a), st) ? "ok" : "err no such instance or channel";
  }
  // The port is optional and defaults to 0, within 0..65535. Unlike mFill, the channel states stay
  // zero from the memset. The local record is written only for the own host, and its failure is
  // reported too.
  if (c == "add" && (w.size() == 3 || w.size() == 4) && icsmParsePh(w[1], &ph)) {
    const int st = icsmBlkState(w[2]);
    long port = 0;
    if (st < 0 || (w.size() == 4 && (!num(w[3], &port) || port > 65535))) return "err bad state or port";
    IpcGBlkInfo g;
    memset(&g, 0, sizeof(g));
    g.mPhID = ph;
    g.mPort = static_cast<xui16>(port);
    g.mState = static_cast<IpcBlkState>(st);
    bool ok = mSetGBlk(g);
    if (ok && ph.mHostID == mOwnHost()) {
      IpcLBlkInfo l;
      memset(&l, 0, sizeof(l));
      l.mPhID = ph;
      l.mPort = g.mPort;
      l.mState = g.mState;
      ok = mSetLBlk(l);
    }
    return ok ? "ok" : std::string("err ") + errorData.string;
  }
  if (c == "del" && w.size() == 2 && icsmParsePh(w[1], &ph)) return mDelBlk(ph) ? "ok" : "err no such instance";
  return "err unknown command";
}
