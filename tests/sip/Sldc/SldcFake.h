// The fake distributor of the client's tests and benchmarks: plain sockets
// driven step by step (pump), a site topology with the distributor's blocks,
// and free port ranges.
#ifndef SLDCFAKE_H
#define SLDCFAKE_H

#include <memory>
#include <string>
#include <vector>

#include "BkCTCPTestUtil.h"
#include "SldWire.h"
#include "SldcEntity.h"

namespace sldctest {

// One frame the fake received: the head and the body bytes.
struct Frame {
  int mLink;  // -1 hub, else the LP slot
  SldMsgHeader mHead;
  std::string mBody;
  xi32 type() const { return sldRawInt(mHead.mMsgType); }
  xui32 wireLen() const { return SLD_HEAD_LEN + static_cast<xui32>(mBody.size()); }
};

// The distributor's side of one accepted link.
struct Link {
  int mSlot;  // -1 hub, else the LP slot
  bkt::Fd mFd;
  std::string mIn;
  bool mClosed = false;
};

// A distributor on plain sockets: listens on 127.0.0.1 at the hub port and
// the LP ports, cuts frames by their head alone, answers PrcInfo with a
// PrcInfoRes from mResSrc and Watchdogs with a Watchdog unless told not to.
class FakeSld {
 public:
  bool listen(unsigned short hub, unsigned short lpBase, int lpNum) {
    mListen.clear();
    mListen.emplace_back(-1, listenOn(hub));
    for (int i = 0; i < lpNum; ++i) mListen.emplace_back(i, listenOn(static_cast<unsigned short>(lpBase + i)));
    for (auto& l : mListen)
      if (!l.second.ok()) return false;
    return true;
  }

  // Accepts, reads and answers whatever is there; never waits.
  void pump() {
    for (auto& l : mListen) {
      for (;;) {
        int fd = accept4(l.second.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) break;
        auto link = std::make_unique<Link>();
        link->mSlot = l.first;
        link->mFd.reset(fd);
        mLinks.push_back(std::move(link));
      }
    }
    for (auto& lk : mLinks) {
      if (lk->mClosed) continue;
      char buf[65536];
      for (;;) {
        ssize_t n = recv(lk->mFd.fd, buf, sizeof(buf), 0);
        if (n > 0) {
          lk->mIn.append(buf, static_cast<size_t>(n));
          continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          lk->mClosed = true;
          lk->mFd.reset();
        }
        break;
      }
      size_t off = 0;  // cut at an offset, erased once: fast readers for benchmarks
      while (lk->mIn.size() - off >= SLD_HEAD_LEN) {
        Frame f;
        f.mLink = lk->mSlot;
        memcpy(&f.mHead, lk->mIn.data() + off, SLD_HEAD_LEN);
        if (lk->mIn.size() - off < SLD_HEAD_LEN + static_cast<size_t>(f.mHead.mLen)) break;
        const xi32 type = f.type();
        ++mFrameCnt;
        if (mKeepFrames || type == sldMsgTypePrcInfo || type == sldMsgTypeWatchdog)
          f.mBody = lk->mIn.substr(off + SLD_HEAD_LEN, f.mHead.mLen);
        off += SLD_HEAD_LEN + static_cast<size_t>(f.mHead.mLen);
        if (mKeepFrames) mFrames.push_back(f);
        if (type == sldMsgTypePrcInfo && mAnswerPrcInfo) send(*lk, head(sldMsgTypePrcInfoRes, f.mBody));
        if (type == sldMsgTypeWatchdog && mAnswerWatchdog[f.mLink + 1]) send(*lk, head(sldMsgTypeWatchdog, ""));
      }
      lk->mIn.erase(0, off);
    }
  }

  // A frame of the type with the body, version 1.2, from mResSrc.
  std::string head(xi32 type, const std::string& body, xui8 patch = SLD_PATCH_NUM) const {
    std::string f = sldFrame(type, mResSrc, SldPrcAddr{0, 0}, body);
    f[offsetof(SldMsgVersion, mPatch)] = static_cast<char>(patch);
    return f;
  }

  static bool send(Link& lk, const std::string& bytes) { return lk.mFd.ok() && bkt::writeAll(lk.mFd.fd, bytes); }

  // The newest open link of a slot (-1 hub).
  Link* link(int slot) {
    for (auto it = mLinks.rbegin(); it != mLinks.rend(); ++it)
      if ((*it)->mSlot == slot && !(*it)->mClosed) return it->get();
    return nullptr;
  }
  int accepted(int slot) const {
    int n = 0;
    for (const auto& lk : mLinks) n += lk->mSlot == slot ? 1 : 0;
    return n;
  }
  std::vector<Frame> frames(xi32 type) const {
    std::vector<Frame> out;
    for (const Frame& f : mFrames)
      if (f.type() == type) out.push_back(f);
    return out;
  }
  // Closes every link of the slot (the client sees the peer go).
  void drop(int slot) {
    for (auto& lk : mLinks)
      if (lk->mSlot == slot && !lk->mClosed) {
        lk->mClosed = true;
        lk->mFd.reset();
      }
  }

  bool mAnswerPrcInfo = true;
  bool mAnswerWatchdog[1 + SLDC_MAX_LP] = {true, true, true, true, true, true, true, true, true,
                                            true, true, true, true, true, true, true, true};
  SldPrcAddr mResSrc = {2, 0};
  bool mKeepFrames = true;  // else only counted
  size_t mFrameCnt = 0;
  std::vector<Frame> mFrames;
  std::vector<std::unique_ptr<Link>> mLinks;

 private:
  static bkt::Fd listenOn(unsigned short port) {
    bkt::Fd s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    int on = 1;
    setsockopt(s.fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_storage ss;
    socklen_t len;
    bkt::fillLoopback(AF_INET, port, &ss, &len);
    if (bind(s.fd, reinterpret_cast<sockaddr*>(&ss), len) != 0 || ::listen(s.fd, 16) != 0) return bkt::Fd();
    return s;
  }
  std::vector<std::pair<int, bkt::Fd>> mListen;
};

// The test site: this host (1) with its IPC address 127.0.0.1, the P-CSCF
// block TORQ in cluster 1, the distributor GAXL and its LP block FYRD with
// lpNum instances in cluster 2 (VIP 127.0.0.1), and `params` as extra lines.
inline std::string siteTopology(int lpNum, const std::string& params, const char* sldBlk = "GAXL",
                                const char* lpBlk = "FYRD") {
  return std::string("host 1 @local subsys=1,2\n") +
         "subsys 1 CSCF blocks=7\n"
         "subsys 2 SLD blocks=20,21\n"
         "block 7 TORQ maxinst=2\n"
         "block 20 " + sldBlk + " maxinst=1\n"
         "block 21 " + lpBlk + " maxinst=" + std::to_string(lpNum) + "\n"
         "inst 1 7 0\n"
         "inst 1 20 0\n"
         "linkset 1 ipc-lan 1 0x6 127.0.0.1\n"
         "vserver 1 vs-torq 1 subsys=1\n"
         "vserver 2 vs-sld 1 subsys=2\n"
         "vcluster 1 vc-torq type=ACT_STBY vservers=1\n"
         "vcluster 2 vc-sld type=ACT_STBY vservers=2\n"
         "vip 1 vip-torq 1 127.0.0.1\n"
         "vip 2 vip-sld 2 127.0.0.1\n" + params;
}

// A hub port and lpNum following LP ports, all free right now.
inline bool freePorts(int lpNum, unsigned short* hub, unsigned short* lpBase) {
  for (int tries = 0; tries < 50; ++tries) {
    *hub = bkt::freePort();
    *lpBase = bkt::freePort();
    if (*lpBase + lpNum > 65535 || *lpBase == *hub) continue;
    bool ok = true;
    std::vector<bkt::Fd> held;
    for (int i = 0; i < lpNum && ok; ++i) {
      unsigned short p = static_cast<unsigned short>(*lpBase + i);
      if (p == *hub) ok = false;
      bkt::Fd s(socket(AF_INET, SOCK_STREAM, 0));
      sockaddr_storage ss;
      socklen_t len;
      bkt::fillLoopback(AF_INET, p, &ss, &len);
      if (bind(s.fd, reinterpret_cast<sockaddr*>(&ss), len) != 0) ok = false;
    }
    if (ok) return true;
  }
  return false;
}

// The creation record of a P-CSCF instance 0 served by GAXL in cluster 2.
inline SldcInitInfo pcscfInfo(BkWorld* world, SldcMsgHandler onMsg, SldcEventHandler onEvent, void* user) {
  SldcInitInfo info;
  memset(&info, 0, sizeof(info));
  info.mWorld = world;
  info.mType = sldPrcTypeSIPFS;
  info.mIMSEntType = sldIMSEntityPCSCF;
  snprintf(info.mMyBlk.mBlkName, sizeof(info.mMyBlk.mBlkName), "TORQ");
  snprintf(info.mSIPLD.mBlkName, sizeof(info.mSIPLD.mBlkName), "GAXL");
  info.mSIPLD.mVCID = 2;
  info.mMsgHandler = onMsg;
  info.mEventHandler = onEvent;
  info.mUserPtr = user;
  return info;
}

}  // namespace sldctest

#endif  // SLDCFAKE_H
