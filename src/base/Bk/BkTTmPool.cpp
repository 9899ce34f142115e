// Timer node pool: 256 size classes with their free lists, and the id table
// that names every node ever created.
#include <cstdlib>
#include <cstring>
#include <new>

#include "BkTTm.h"

namespace {
constexpr const char* SRC = "BkTTm";
// The id table is paged: an index's bits above 16 pick one of 256 pages and its low 16 bits pick a
// slot in that page, which gives 24 bits of index.
constexpr xui32 ID_PAGE_ENTRIES = 65536;

// Index of the class that holds `size` argument bytes (size 0 -> class 0).
xui64 classIndex(xui32 size) {
  // Each class spans 16 bytes: sizes 1 to 16 give class 0, 17 gives 1, and 4096 gives 255. Size 0
  // shares class 0.
  if (size == 0) return 0;
  return (static_cast<xui64>(size) + 15) / 16 - 1;
}
}  // namespace

// ---------------------------------------------------------------------------
// BkTTmNode

void BkTTmNode::mInit(BkTTmTmID tmid, BkTTmFreeList* freeList) {
  // Only the head is cleared; the argument bytes after it are left as they are. The id and owning
  // list are set after the clear so they survive it.
  memset(static_cast<void*>(this), 0, BKTTM_NODE_HEAD);
  mTmID = tmid;
  mFreeList = freeList;
}

// ---------------------------------------------------------------------------
// BkTTmIdList

BkTTmIdList::BkTTmIdList() : mIdCnt(0) {
  // Pages are allocated only when an id first falls in them.
  for (auto& page : mIdList) page = nullptr;
}

Boolean BkTTmIdList::mAllocPage(xui32 page) {
  if (page >= 256) return uFalse;
  if (mIdList[page] != nullptr) return uTrue;
  ULOG(L_DEB1, LIBBK, SRC, "id list malloc");
  // calloc makes every unused slot read as null, which mNotFound reports as an invalid node.
  BkTTmNode** p = static_cast<BkTTmNode**>(calloc(ID_PAGE_ENTRIES, sizeof(BkTTmNode*)));
  if (p == nullptr) {
    ULOG(L_CRIT, APP, SRC, "id list malloc fail");
    return uFalse;
  }
  ULOG(L_CRIT, APP, SRC, "@@@@@@@@@@@@@@@@@@@@ SIZE(%u)",
       static_cast<unsigned>(ID_PAGE_ENTRIES * sizeof(BkTTmNode*)));
  mIdList[page] = p;
  return uTrue;
}

Boolean BkTTmIdList::mReserve(xui32 count) {
  if (count == 0) return uTrue;
  // Every page touched by the next count ids is allocated, without issuing any id. For example,
  // mIdCnt 65530 with count 10 gives last 65539, which needs pages 0 and 1.
  xui64 last = static_cast<xui64>(mIdCnt) + count - 1;
  if (last >= BKTTM_MAX_NODES) return uFalse;
  for (xui64 page = mIdCnt >> 16; page <= (last >> 16); ++page)
    if (!mAllocPage(static_cast<xui32>(page))) return uFalse;
  return uTrue;
}

BkTTmTmID BkTTmIdList::mGetNewBkTTmTmID(BkTTmNode* node) {
  BkTTmTmID id;
  id.mID = 0;
  xui32 i = mIdCnt;
  if (i >= BKTTM_MAX_NODES) return id;
  if (!mAllocPage(i >> 16)) return id;
  mIdList[i >> 16][i & 0xFFFF] = node;
  mIdCnt = i + 1;
  // The index sits in the upper 24 bits and the low byte is 1, so index 3 gives 3 * 256 + 1 = 769
  // (0x301), and no id is 0.
  id.mID = i * 256u + 1u;
  return id;
}

BkTTmNode* BkTTmIdList::mNotFound(xui32 tmid) {
  xui32 index = tmid >> 8;
  if (index >= mIdCnt) {
    ULOG(L_MIN, LIBBK, SRC, "mGetBkTTmData: invalid index range tmid=%08x idCnt=%d", tmid,
         static_cast<int>(mIdCnt));
    return nullptr;
  }
  // Taking tmid >> 24 picks the same page as index >> 16.
  BkTTmNode** page = mIdList[tmid >> 24];
  if (page == nullptr) {
    ULOG(L_CRIT, APP, SRC, "mGetBkTTmData: data not found tmid=%08x, maybe memory corrupt", tmid);
    return nullptr;
  }
  BkTTmNode* node = page[index & 0xFFFF];
  if (node == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "mGetBkTTmData: invalid node ptr tmid=%08x node=%p", tmid,
         static_cast<void*>(node));
    return nullptr;
  }
  // The stored index has to match the table slot it came from.
  if (node->mTmID.u.mIndex != index) {
    ULOG(L_MIN, LIBBK, SRC, "mGetBkTTmData: Index mismatch tmid=%08x nodeid=%08x", tmid,
         node->mTmID.mID);
    return nullptr;
  }
  // When the index matches but the full value differs from the node's current id, the id is
  // reported as already deleted.
  if (node->mTmID.mID != tmid) {
    ULOG(L_MIN, LIBBK, SRC, "mGetBkTTmData: magic mismatch -> deleted already tmid=%08x nodeid=%08x",
         tmid, node->mTmID.mID);
    return nullptr;
  }
  return node;
}

// ---------------------------------------------------------------------------
// BkTTmFreeList

void BkTTmFreeList::mInit(BkTTmMemPool* pool, xui32 maxArgSize, xui32 growPercent) {
  mPool = pool;
  // The size is rounded up to a multiple of 16, so 20 becomes 32. Each node of the class then
  // takes that many bytes plus the head.
  mMaxArgSize = (maxArgSize + 15) / 16 * 16;
  mNodeSize = mMaxArgSize + BKTTM_NODE_HEAD;
  mGrowPercent = growPercent;
  mFreeList = nullptr;
  mFreeCnt = 0;
  mAllocatedNodeCnt = 0;
  mGrowCnt = 0;
}

Boolean BkTTmFreeList::mGrow(xui32 growCount) {
  // A growth of 0 means growPercent of the nodes already allocated, plus one. With 10 percent, 0
  // nodes grow by 1 and 200 nodes grow by 21.
  if (growCount == 0) growCount = mAllocatedNodeCnt * mGrowPercent / 100 + 1;
  ULOG(L_MIN, LIBBK, SRC, "mGrow: curAlloc=%d growCount=%d", static_cast<int>(mAllocatedNodeCnt),
       static_cast<int>(growCount));
  if (mPool == nullptr) return uFalse;
  BkTTmIdList& ids = mPool->mIdList;
  // Every node needs an id: refuse a growth that the 24-bit index cannot name.
  if (static_cast<xui64>(ids.mIdCnt) + growCount > BKTTM_MAX_NODES) {
    ULOG(L_CRIT, APP, SRC, "mGrow: node limit reached idCnt=%u growCount=%u max=%u", ids.mIdCnt,
         growCount, BKTTM_MAX_NODES);
    return uFalse;
  }
  size_t bytes = static_cast<size_t>(growCount) * mNodeSize;
  char* block = static_cast<char*>(malloc(bytes));
  if (block == nullptr) {
    ULOG(L_CRIT, APP, SRC, "mempool grow malloc fail");
    return uFalse;
  }
  ULOG(L_CRIT, APP, SRC, "@@@@@@@@@@@@@@@@@@@@ SIZE(%u)", static_cast<unsigned>(bytes));
  // The id pages come first, so that no node of the block is left without an id.
  if (!ids.mReserve(growCount)) {
    // The block is given back unused, so a failed growth leaves the class as it was.
    free(block);
    return uFalse;
  }
  // mReserve has already checked the limit and created the pages, so each node here gets the next
  // id in order before going onto the free list.
  for (xui32 i = 0; i < growCount; ++i) {
    BkTTmNode* node = reinterpret_cast<BkTTmNode*>(block + static_cast<size_t>(i) * mNodeSize);
    BkTTmTmID id = ids.mGetNewBkTTmTmID(node);
    node->mInit(id, this);
    mInsertToList(node);
  }
  // The counts change only after every node of the block is on the list.
  mAllocatedNodeCnt += growCount;
  ++mGrowCnt;
  return uTrue;
}

void BkTTmFreeList::mPrint(xui32 lev, const char* pFile, int line, int idx) {
  if (!(g_logLev & lev)) return;
  uLogGen(lev, pFile, line,
          "BkTTmFreeList: idx=%d this=%p pool=%p maxarg=%d nodeSize=%d growPer=%d mFreeList=%p "
          "freecnt=%d alloccnt=%d growCnt=%d",
          idx, static_cast<void*>(this), static_cast<void*>(mPool), static_cast<int>(mMaxArgSize),
          static_cast<int>(mNodeSize), static_cast<int>(mGrowPercent),
          static_cast<void*>(mFreeList), static_cast<int>(mFreeCnt),
          static_cast<int>(mAllocatedNodeCnt), static_cast<int>(mGrowCnt));
}

// ---------------------------------------------------------------------------
// BkTTmMemPool

BkTTmMemPool::BkTTmMemPool(xui32 maxArgSize, xui32 growPercent)
    : mMaxArgSize(0), mList(nullptr), mNodeCnt(0) {
  // Rounding in 64 bits keeps a size near 2^32 from wrapping. With 4096 this gives 256 classes,
  // where class i holds up to 16 * (i + 1) bytes.
  mMaxArgSize = static_cast<xui32>((static_cast<xui64>(maxArgSize) + 15) / 16 * 16);
  mNodeCnt = mMaxArgSize / 16;
  // A maximum of 0 leaves no classes and mList null, so mAllocSlow and mGrow refuse every request.
  if (mNodeCnt == 0) return;
  size_t bytes = sizeof(BkTTmFreeList) * mNodeCnt;
  // The memory is raw, and each class is set up by mInit instead of a constructor.
  mList = static_cast<BkTTmFreeList*>(malloc(bytes));
  if (mList == nullptr) {
    ULOG(L_CRIT, APP, SRC, "mempool grow malloc fail");
    return;
  }
  ULOG(L_CRIT, APP, SRC, "@@@@@@@@@@@@@@@@@@@@ SIZE(%u)", static_cast<unsigned>(bytes));
  for (xui32 i = 0; i < mNodeCnt; ++i) mList[i].mInit(this, 16 * (i + 1), growPercent);
}

BkTTmNode* BkTTmMemPool::mAllocSlow(xui32 argSize) {
  xui64 idx = classIndex(argSize);
  if (idx >= mNodeCnt) {
    ULOG(L_CRIT, APP, SRC,
         "BkTTmMemPool::mAlloc: size too large max=%d request=%d size=%d idx=%d mNodeCnt=%d",
         static_cast<int>(mMaxArgSize), static_cast<int>(argSize),
         static_cast<int>((static_cast<xui64>(argSize) + 15) / 16 * 16), static_cast<int>(idx),
         static_cast<int>(mNodeCnt));
    return nullptr;
  }
  if (mList == nullptr) {
    ULOG(L_CRIT, APP, SRC, "BkTTmMemPool::mAlloc: no size classes");
    return nullptr;
  }
  BkTTmFreeList& cls = mList[idx];
  // An empty class grows once by its default percentage. What mGrow returns is not checked here.
  if (cls.mFreeList == nullptr) cls.mGrow(0);
  return cls.mAlloc();
}

Boolean BkTTmMemPool::mGrow(xui32 argSize, xui32 growCount) {
  // For example, size 20 gives class 1. The test against mMaxArgSize also catches sizes where
  // adding 15 would wrap.
  xui32 idx = (argSize + 15u) / 16u - 1u;  // unsigned: size 0 wraps and is refused
  if (argSize > mMaxArgSize || idx >= mNodeCnt) {
    ULOG(L_CRIT, APP, SRC, "BkTTmMemPool::mGrow: size too large max=%d request=%d",
         static_cast<int>(mMaxArgSize), static_cast<int>(argSize));
    return uFalse;
  }
  if (mList == nullptr) {
    ULOG(L_CRIT, APP, SRC, "BkTTmMemPool::mGrow: no size classes");
    return uFalse;
  }
  ULOG(L_MIN, LIBBK, SRC,
       "<%s> : BkTTmMemPool Grow. argSize(%u) idx(%u) growCount(%u) currentCount(%u)", "mGrow",
       argSize, idx, growCount, mList[idx].mAllocatedNodeCnt);
  // A growCount of 0 makes the class grow by its percentage.
  return mList[idx].mGrow(growCount);
}

void BkTTmMemPool::mPrint(xui32 lev, const char* pFile, int line, Boolean detail) {
  if (!(g_logLev & lev)) return;
  uLogGen(lev, pFile, line, "BkTTmMemPool: this=%p maxarg=%d list=%p cnt=%d",
          static_cast<void*>(this), static_cast<int>(mMaxArgSize), static_cast<void*>(mList),
          static_cast<int>(mNodeCnt));
  xui64 used = 0, nodes = 0, bytes = 0, freeNodes = 0, freeBytes = 0, grows = 0;
  for (xui32 i = 0; mList != nullptr && i < mNodeCnt; ++i) {
    BkTTmFreeList& cls = mList[i];
    // Classes that never grew are left out of both the totals and the detail lines.
    if (cls.mAllocatedNodeCnt == 0) continue;
    ++used;
    if (detail) cls.mPrint(lev, pFile, line, static_cast<int>(i));
    nodes += cls.mAllocatedNodeCnt;
    bytes += static_cast<xui64>(cls.mAllocatedNodeCnt) * cls.mNodeSize;
    freeNodes += cls.mFreeCnt;
    freeBytes += static_cast<xui64>(cls.mFreeCnt) * cls.mNodeSize;
    grows += cls.mGrowCnt;
  }
  uLogGen(lev, pFile, line,
          "BkTTmMemPool: totallist=%d usedlist=%d allocCount=%d allocSize=%.3fMB "
          "avgSize=%dbytes freeCount=%d freeSize=%.3fMB growCnt=%d",
          static_cast<int>(mNodeCnt), static_cast<int>(used), static_cast<int>(nodes),
          static_cast<double>(bytes) / 1048576.0, nodes ? static_cast<int>(bytes / nodes) : 0,
          static_cast<int>(freeNodes), static_cast<double>(freeBytes) / 1048576.0,
          static_cast<int>(grows));
  // The percentages are printed only when some node exists, which keeps them from dividing by
  // zero.
  if (nodes != 0)
    uLogGen(lev, pFile, line, "BkTTmMemPool: freePercent(cnt:%d%% space:%d%%)",
            static_cast<int>(freeNodes * 100 / nodes),
            static_cast<int>(bytes ? freeBytes * 100 / bytes : 0));
}
