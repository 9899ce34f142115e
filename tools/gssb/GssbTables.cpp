// Announced tables and the places of their elements (see GssbTables.h).
#include "GssbTables.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstring>

#include "UShmHandler.h"


// Keeps the System V segments of announced tables attached and turns a table id, a cluster and an
// element index into a checked byte range inside them. mAnnounce records a table and calls
// mAttach, which attaches a segment only if its size matches the announced size, with or without a
// UShmHead. mHeader finds the complete header that carries a table id. mPart reads and
// bounds-checks one cluster part's head. mFind and mCount build on mPart, and mWrite uses mFind
// and then marks the part for a rebuild. A segment stays attached until the destructor detaches
// it, or until mAttach finds a new segment id under the same key.
GssbTables::~GssbTables() {
  for (Tbl& t : mTbls)
    if (t.mSeg != nullptr) shmdt(t.mSeg);
}

std::string GssbTables::mAttach(Tbl* t) {
  // With size 0 and no flags, shmget only looks up an existing segment and never creates one. A
  // table announced before its owner makes the segment fails here and is tried again at its next
  // use.
  const int id = shmget(t->mInfo.mShmKey, 0, 0);
  if (id < 0) return std::string("no segment: ") + strerror(errno);
  // The same id means the current segment is already attached. A different id means the key now
  // names a newly made segment, so the old mapping is detached first.
  if (t->mSeg != nullptr && id == t->mShmId) return "";
  if (t->mSeg != nullptr) {
    shmdt(t->mSeg);
    t->mSeg = nullptr;
  }
  shmid_ds ds;
  if (shmctl(id, IPC_STAT, &ds) != 0) return std::string("stat: ") + strerror(errno);
  xui64 skip;
  // Worked example: with an announced size of 4096, a 4096-byte segment gives skip 0, a segment of
  // 4096 + sizeof(UShmHead) gives skip sizeof(UShmHead), and any other size is refused. This keeps
  // later offsets from reaching past the real segment.
  if (ds.shm_segsz == t->mInfo.mShmSize)
    skip = 0;
  else if (ds.shm_segsz == t->mInfo.mShmSize + sizeof(UShmHead))
    skip = sizeof(UShmHead);
  else
    return "size " + std::to_string(ds.shm_segsz) + " is not the announced " + std::to_string(t->mInfo.mShmSize);
  // Only the start is checked here; mHeader still checks that a whole header fits after the skip.
  if (t->mInfo.mTblOffset < 0 || static_cast<xui64>(t->mInfo.mTblOffset) >= t->mInfo.mShmSize)
    return "offset outside the segment";
  void* p = shmat(id, nullptr, 0);
  // shmat reports failure as (void*)-1, not as null.
  if (p == reinterpret_cast<void*>(-1)) return std::string("attach: ") + strerror(errno);
  t->mSeg = static_cast<char*>(p);
  t->mShmId = id;
  t->mSegSize = ds.shm_segsz;
  t->mSkip = skip;
  return "";
}

std::string GssbTables::mAnnounce(const GssMsgTblInfo& info) {
  // A repeat matches on key, size and offset together, so a reconnecting client reuses its entry
  // and only reattaches.
  for (Tbl& t : mTbls) {
    if (t.mInfo.mShmKey == info.mShmKey && t.mInfo.mShmSize == info.mShmSize &&
        t.mInfo.mTblOffset == info.mTblOffset)
      return mAttach(&t);
  }
  Tbl t;
  t.mInfo = info;
  mTbls.push_back(t);
  // The entry stays recorded even if mAttach fails, so a later lookup tries the attach again.
  return mAttach(&mTbls.back());
}

const GenTableInfo* GssbTables::mHeader(xui32 tblId, Tbl** tbl, xui64* start, xui64* room, std::string* why) {
  bool any = false;
  for (Tbl& t : mTbls) {
    // Unattached tables are retried here, and one that still cannot attach is skipped. `any` stays
    // false only when no table had a usable segment, which picks the message below.
    if (t.mSeg == nullptr && !mAttach(&t).empty()) continue;
    any = true;
    // s counts from the segment start: the creation head, if any, plus the announced offset. room,
    // the segment size minus s, bounds every part offset in mPart.
    const xui64 s = t.mSkip + static_cast<xui64>(t.mInfo.mTblOffset);
    if (s + sizeof(GenTableInfo) > t.mSegSize) continue;
    const GenTableInfo* h = reinterpret_cast<const GenTableInfo*>(t.mSeg + s);
    // A header not yet marked complete may still be half written by its owner, so its id is not
    // used.
    if (h->mLoadIsComplete() != uTrue || h->mTblId != tblId) continue;
    *tbl = &t;
    *start = s;
    *room = t.mSegSize - s;
    return h;
  }
  *why = any ? "table " + std::to_string(tblId) + " not announced (or not formatted yet)"
             : "no announced table has a segment";
  return nullptr;
}

std::string GssbTables::mPart(xui32 tblId, xui32 clustId, Part* g) {
  Tbl* t = nullptr;
  xui64 start = 0, room = 0;
  std::string why;
  const GenTableInfo* hdr = mHeader(tblId, &t, &start, &room, &why);
  if (hdr == nullptr) return why;
  // The part count comes from another process and is clamped so the loop never reads past the
  // fixed mVClusterInfo array.
  const xui32 cnt = hdr->mVClusterCnt < MAX_VCLUSTER_PER_TBL ? hdr->mVClusterCnt : MAX_VCLUSTER_PER_TBL;
  for (xui32 i = 0; i < cnt; ++i) {
    const VClusterInfo& vc = hdr->mVClusterInfo[i];
    if (vc.mVClusterId != clustId) continue;
    // A part must start after the table header and lie wholly within room. The size is compared
    // with room minus the offset so that no sum can overflow. For example, with room 1000, offset
    // 900 and size 200, 200 > 100 and the part is refused.
    if (vc.mOffset < static_cast<xi64>(sizeof(GenTableInfo)) || static_cast<xui64>(vc.mOffset) > room ||
        vc.mSize > room - static_cast<xui64>(vc.mOffset))
      return "part of cluster " + std::to_string(clustId) + " outside its segment";
    g->mOffset = start + static_cast<xui64>(vc.mOffset);
    g->mStart = t->mSeg + g->mOffset;
    g->mSize = vc.mSize;
    // Id and hash parts keep their count, entry size and offset array in different heads; both are
    // reduced to the same Part fields.
    if (hdr->mShmType == genShmType_UId) {
      if (g->mSize < sizeof(GenShmUId2Head)) return "part smaller than its head";
      GenShmUId2Head* h = reinterpret_cast<GenShmUId2Head*>(g->mStart);
      g->mCount = h->mMaxEleNum;
      g->mEntrySize = h->mEntrySize;
      g->mArrayOffset = h->mArrayOffset;
      g->mRebuild = &h->mNeedRebuild;
    } else if (hdr->mShmType == genShmType_Hash) {
      if (g->mSize < sizeof(GenShmHash2Head)) return "part smaller than its head";
      GenShmHash2Head* h = reinterpret_cast<GenShmHash2Head*>(g->mStart);
      g->mCount = h->mMaxEleNum;
      g->mEntrySize = h->mEntrySize;
      g->mArrayOffset = h->mEntryOffset;
      g->mRebuild = &h->mNeedRebuild;
    } else {
      return "table kind " + std::to_string(static_cast<unsigned>(hdr->mShmType)) + " has no element places";
    }
    if (g->mEntrySize == 0) return "element size 0";
    // The array holds one 8-byte offset per element. Dividing the bytes left by 8 checks the count
    // without multiplying: a part of 1000 bytes with its array at 200 holds at most 100 offsets.
    if (g->mArrayOffset < 0 || static_cast<xui64>(g->mArrayOffset) > g->mSize ||
        (g->mSize - static_cast<xui64>(g->mArrayOffset)) / 8 < g->mCount)
      return "offset array outside its part";
    return "";
  }
  return "table " + std::to_string(tblId) + " has no part of cluster " + std::to_string(clustId);
}

std::string GssbTables::mFind(xui32 tblId, xui32 clustId, xui32 index, Place* out) {
  Part g;
  std::string why = mPart(tblId, clustId, &g);
  if (!why.empty()) return why;
  if (index >= g.mCount)
    return "index " + std::to_string(index) + " past the table (" + std::to_string(g.mCount) + " elements)";
  xi64 at;
  // memcpy reads the offset without assuming that the array is aligned inside the segment.
  memcpy(&at, g.mStart + g.mArrayOffset + 8 * static_cast<xi64>(index), sizeof(at));
  // The offset counts from the part start, and the whole entry must fit in the part, in the same
  // overflow-free form as in mPart.
  if (at < 0 || static_cast<xui64>(at) > g.mSize || g.mEntrySize > g.mSize - static_cast<xui64>(at))
    return "element " + std::to_string(index) + " outside its part";
  out->mOffset = static_cast<xi64>(g.mOffset + static_cast<xui64>(at));
  out->mSize = g.mEntrySize;
  out->mAddr = g.mStart + at;
  out->mRebuild = g.mRebuild;
  return "";
}

std::string GssbTables::mCount(xui32 tblId, xui32 clustId, xui32* count) {
  Part g;
  std::string why = mPart(tblId, clustId, &g);
  if (why.empty()) *count = g.mCount;
  return why;
}

std::string GssbTables::mWrite(const GssMsgPieceInfo& p, const char* data) {
  Place at;
  std::string why = mFind(p.mTblId, p.mClustId, p.mEleId, &at);
  if (!why.empty()) return why;
  // Only a piece whose offset and size equal this host's place is written, so a mate with another
  // layout cannot write across elements.
  if (p.mOffset != at.mOffset || p.mSize != at.mSize)
    return "place offset=" + std::to_string(p.mOffset) + " size=" + std::to_string(p.mSize) +
           " is not element " + std::to_string(p.mEleId) + " here (offset=" + std::to_string(at.mOffset) +
           " size=" + std::to_string(at.mSize) + ")";
  memcpy(at.mAddr, data, at.mSize);
  // The part's counters and chains no longer match its elements: its owner
  // derives them again (mRebuild) before it serves the part.
  __atomic_store_n(reinterpret_cast<int*>(at.mRebuild), static_cast<int>(uTrue), __ATOMIC_RELEASE);
  return "";
}

std::vector<std::pair<xui32, xui32>> GssbTables::mParts() {
  std::vector<std::pair<xui32, xui32>> all;
  // Reads the headers directly, attaching missing segments and skipping incomplete headers as
  // mHeader does. Each pair is (cluster id, table id).
  for (Tbl& t : mTbls) {
    if (t.mSeg == nullptr && !mAttach(&t).empty()) continue;
    const xui64 s = t.mSkip + static_cast<xui64>(t.mInfo.mTblOffset);
    if (s + sizeof(GenTableInfo) > t.mSegSize) continue;
    const GenTableInfo* h = reinterpret_cast<const GenTableInfo*>(t.mSeg + s);
    if (h->mLoadIsComplete() != uTrue) continue;
    const xui32 cnt = h->mVClusterCnt < MAX_VCLUSTER_PER_TBL ? h->mVClusterCnt : MAX_VCLUSTER_PER_TBL;
    for (xui32 i = 0; i < cnt; ++i) all.push_back({h->mVClusterInfo[i].mVClusterId, h->mTblId});
  }
  return all;
}

std::vector<std::pair<xui32, xui32>> GssbTables::mParts(xui32 tblId) {
  std::vector<std::pair<xui32, xui32>> some;
  // Filters the full list, so it repeats every attach attempt that mParts() makes.
  for (const auto& p : mParts())
    if (p.second == tblId) some.push_back(p);
  return some;
}
