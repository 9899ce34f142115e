// The tests-only store viewer of the site tests: attaches, as a reader, to
// the P-CSCF context store of a running process (the key and the sizes
// from the site's configuration store, as the process computes them) and
// prints every used binding, call and subscription context of the
// clusters served on this host. Never part of the product.
//
//   torq_site_view [cluster id]
//
// (every cluster served on this host, or only the one named). One line per
// context, then a closing count line:
//
//   bind id=0x<id> state=<BcmPRegState> registered=<0|1> ipsec=<SecState> call=0x<id> subs=0x<id>
//        aor=<text> contact=<text>
//   call id=0x<id> pic=<B_bcsmPic> dir=<0|1> bind=0x<id> legs=0x<term>,0x<orig> from=<text> to=<text>
//   subs id=0x<id> pic=<B_bcsmPic> bind=0x<id> event=<text>
//   end bind=<n> call=<n> subs=<n>
//
// (each context on one line). Exit 0 after the count line; 1 when no store
// could be attached (one "fail ..." line). The store is never deleted: the
// process exits holding it, so a segment is never removed under a running
// or a killed instance whose mate will attach it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "BcmPcscfCTX.h"
#include "Ha.h"
#include "Scfg.h"

namespace {

// A text field of a record, printed no further than its size.
template <size_t N>
int len(const char (&text)[N]) {
  size_t n = 0;
  while (n < N && text[n] != '\0') ++n;
  return static_cast<int>(n);
}

}  // namespace

int main(int argc, char** argv) {
  const long only = argc > 1 ? strtol(argv[1], nullptr, 0) : -1;
  if (scfgOpen() != scfgRtnSucc) {
    printf("fail scfgOpen\n");
    return 1;
  }
  haOpen();
  // A store that does not exist must not hold the viewer for a minute.
  BcmPcscfCtxMgr::sMaxRetryCnt = 2;
  if (bcmPcscfCTXOpen() != uTrue || BcmPcscfCtxMgr::sInstance == nullptr) {
    printf("fail bcmPcscfCTXOpen\n");
    fflush(stdout);
    _exit(1);
  }
  BcmPcscfCtxMgr* store = BcmPcscfCtxMgr::sInstance;
  unsigned binds = 0, calls = 0, subs = 0;
  for (xui32 c = 0; c < store->mParam.mClustNum && c < 2; ++c) {
    const xui32 clust = store->mParam.mClustIDs[c];
    if (only >= 0 && clust != static_cast<xui32>(only)) continue;
    BcmPBindCTX_* b = nullptr;
    xi32 uid = 0;
    store->mBindCtxMgr->mRewind(clust);
    while (store->mBindCtxMgr->mNext(clust, &b, &uid, nullptr) == uTrue) {
      if (b->mUsed != uTrue) continue;  // a row the context has not taken yet
      ++binds;
      printf("bind id=0x%lx state=%u registered=%u ipsec=%u call=0x%lx subs=0x%lx aor=%.*s contact=%.*s\n",
             static_cast<unsigned long>(b->mBindId), static_cast<unsigned>(b->mBindState),
             static_cast<unsigned>(b->mFlags.mRegistered), static_cast<unsigned>(b->mIPSecState),
             static_cast<unsigned long>(b->mCallBcsm), static_cast<unsigned long>(b->mSubsCtxId), len(b->mAor),
             b->mAor, len(b->mContact), b->mContact);
    }
    BcmPCallCTX_* call = nullptr;
    store->mCallCtxMgr->mRewind(clust);
    while (store->mCallCtxMgr->mNext(clust, &call, &uid, nullptr) == uTrue) {
      if (call->mUsed != uTrue) continue;
      ++calls;
      printf("call id=0x%lx pic=%u dir=%u bind=0x%lx legs=0x%lx,0x%lx from=%.*s to=%.*s\n",
             static_cast<unsigned long>(call->mBcsm.mCtxId), static_cast<unsigned>(call->mBcsm.mBcsmPic),
             static_cast<unsigned>(call->mBcsm.mBcsmDir), static_cast<unsigned long>(call->mUserBindId),
             static_cast<unsigned long>(call->mLegId[0]), static_cast<unsigned long>(call->mLegId[1]),
             len(call->mCallingURI), call->mCallingURI, len(call->mCalledURI), call->mCalledURI);
    }
    BcmPSubsCTX_* s = nullptr;
    store->mSubsCtxMgr->mRewind(clust);
    while (store->mSubsCtxMgr->mNext(clust, &s, &uid, nullptr) == uTrue) {
      if (s->mUsed != uTrue) continue;
      ++subs;
      printf("subs id=0x%lx pic=%u bind=0x%lx event=%.*s\n", static_cast<unsigned long>(s->mBcsm.mCtxId),
             static_cast<unsigned>(s->mBcsm.mBcsmPic), static_cast<unsigned long>(s->mUserBindId), len(s->mEvent),
             s->mEvent);
    }
  }
  printf("end bind=%u call=%u subs=%u\n", binds, calls, subs);
  fflush(stdout);
  _exit(0);
}
