// Database protocol blocks as a link delivers them: each block is its
// 16-byte header and the payload the header announces, blocks end to end.
// Every block's header is parsed on a link whose header kind the first
// block fixes (as on a fresh link); the payload is then read operation by
// operation with the module's read functions, an operation continuing in
// the next block after its repeated id, as the client reads a message of
// the earlier format. The module is the one a version 6 header names, the
// db module under version 7 headers. Every armed argument is finalized
// once, also when a read fails; the blocks an operation spans are kept
// until it is finalized, as the client holds them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzTargets.h"
#include "aciErrorMgr.h"
#include "cmbError.h"
#include "cmbPool.h"
#include "cmi.h"
#include "cmnLink.h"
#include "cmpHeader.h"
#include "cmpModule.h"
#include "cmtVariable.h"

namespace {

constexpr size_t kMaxBlocks = 16;

struct Env {
  cmbPool* mPool = nullptr;
  cmnLink* mLink = nullptr;
  Env() {
    const char* failed = nullptr;
    // The communication module as the client starts it (counted, so a
    // target in the same process that starts it too makes no second set of
    // pools): the shared block pools the links take their blocks from, the
    // variables' piece pool, the protocol modules, the error texts.
    if (cmiInitialize(0) != ACI_SUCCESS) failed = "communication module";
    else if (cmbPoolGetSharedPool(&mPool, CMB_POOL_IMPL_LOCAL) != ACI_SUCCESS) failed = "block pool";
    else if (cmnLinkAlloc(&mLink, CMN_LINK_TYPE_PEER_CLIENT, CMN_LINK_IMPL_UNIX) != ACI_SUCCESS) failed = "link";
    if (failed != nullptr) {
      fprintf(stderr, "cmp_block: no %s\n", failed);
      abort();
    }
  }
};

Env* sEnv() {
  static Env* s = new Env();
  return s;
}

struct Reader {
  Env* mEnv;
  std::vector<cmbBlock*> mBlocks;
  cmpModule* mModule = nullptr;
  cmiProtocol mProtocol;
  cmpMarshalState mState = {0, 0};

  explicit Reader(Env* env) : mEnv(env) {
    memset(static_cast<void*>(&mProtocol), 0, sizeof(mProtocol));
    mProtocol.mFinalizeFunction = cmpArgNULL;
  }
  ~Reader() {
    (void)cmiFinalizeProtocol(&mProtocol);
    for (cmbBlock* b : mBlocks) mEnv->mPool->mOp->mFreeBlock(mEnv->mPool, b);
  }

  // Reads the operations of one block; false ends the message.
  bool mBlock(cmbBlock* b, const cmpHeader& h) {
    if (mModule == nullptr) {
      const acp_uint32_t id =
          mEnv->mLink->mHeaderKind == CMN_LINK_HEADER_KIND_V7 ? static_cast<acp_uint32_t>(CMP_MODULE_DB) : h.mA6.mModuleID;
      if (id >= CMP_MODULE_MAX) return false;
      mModule = gCmpModuleClient[id];
    }
    if (b->mCursor >= b->mDataSize) return true;  // an empty block: the operation goes on in the next
    bool continued = mState.mStep != 0;
    while (b->mCursor < b->mDataSize) {
      const acp_uint8_t op = b->mData[b->mCursor++];
      if (!continued) {
        if (op >= mModule->mOpMax || mModule->mReadFunction[op] == nullptr) return false;
        if (cmiInitializeProtocol(&mProtocol, mModule, op) != ACI_SUCCESS) return false;
      } else if (op != mProtocol.mOpID) {
        return false;
      }
      continued = false;
      if (mModule->mReadFunction[mProtocol.mOpID](b, &mProtocol, &mState) != ACI_SUCCESS) {
        mState.mStep = 0;
        return false;
      }
      if (mState.mStep != 0) return true;  // continues in the next block
      (void)cmiFinalizeProtocol(&mProtocol);
    }
    return true;
  }
};

}  // namespace

int fuzzOne_cmp_block(const uint8_t* data, size_t size) {
  Env* env = sEnv();
  env->mLink->mHeaderKind = CMN_LINK_HEADER_KIND_UNKNOWN;  // a fresh link
  Reader r(env);
  size_t off = 0;
  while (size - off >= CMP_HEADER_SIZE && r.mBlocks.size() < kMaxBlocks) {
    const size_t payload = (static_cast<size_t>(data[off + 2]) << 8) | data[off + 3];
    const size_t want = payload + CMP_HEADER_SIZE;
    cmbBlock* b = nullptr;
    if (env->mPool->mOp->mAllocBlock(env->mPool, &b) != ACI_SUCCESS) break;
    r.mBlocks.push_back(b);
    // The link reads the header first and the payload only when the header
    // passes: a payload the block cannot hold meets the header check alone.
    size_t len = want > b->mBlockSize ? CMP_HEADER_SIZE : want;
    if (len > size - off) break;  // the link would wait for the rest
    memcpy(b->mData, data + off, len);
    b->mDataSize = static_cast<acp_uint16_t>(len);
    b->mCursor = 0;
    off += len;
    cmpHeader h;
    cmpHeaderInitialize(&h);
    if (cmpHeaderRead(reinterpret_cast<cmnLinkPeer*>(env->mLink), &h, b) != ACI_SUCCESS) break;
    // A compressed payload is unpacked by the link layer before this reader.
    if ((h.mFlag & CMP_HEADER_FLAG_COMPRESSED) != 0) break;
    if (!r.mBlock(b, h)) break;
  }
  return 0;
}
