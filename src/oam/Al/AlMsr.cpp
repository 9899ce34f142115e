// The measurement library's statistics segment: sizing, creation or reuse,
// layout, table lookup, printing and the lock.
#include "AlMsr.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <climits>
#include <cstring>
#include <new>

#include "AlUtil.h"
#include "Ha.h"
#include "OaUtil.h"
#include "UShm.h"
#include "USem.h"

// From AlLib.cpp: the family's construction check and log line.
OaRtn alMsrCheckMade(AlMsr* made, OaRtn built, AlMsr** out);

namespace {

// Source name that every log line of this file passes to ULOG.
constexpr const char* kSrc = "AlMsr";
// Byte sizes of the segment header, a table descriptor and a field entry as they sit in the
// segment; every offset below is built from these three plus the row data.
constexpr xui32 kHeadLen = sizeof(AlMsrShmInfo);
constexpr xui32 kTableLen = sizeof(AlMsrTableInfo);
constexpr xui32 kFieldLen = sizeof(AlMsrFieldInfo);

// Any value other than uTrue prints as "uFalse".
const char* sBool(Boolean b) { return b == uTrue ? "uTrue" : "uFalse"; }

// Copies text into a 32-byte field, cut to 31 characters, the rest zero.
void sPutName(char (&dst)[32], const char* src) {
  memset(dst, 0, sizeof(dst));
  if (src != nullptr) strncpy(dst, src, sizeof(dst) - 1);
}

// Fields of a table description, up to the ending entry.
xui32 sFieldCount(const StatTable* t) {
  // A null field list counts as 0 fields; otherwise counting stops at the first entry of type
  // SDT_DATA_TYPE_NOUSE, which is not itself counted.
  xui32 n = 0;
  if (t->mField != nullptr)
    while (t->mField[n].mType != SDT_DATA_TYPE_NOUSE) ++n;
  return n;
}

// Row size of an SPT_SHM table (0 for the others); false when a column's
// type has no size or a count is negative.
bool sRowSize(const StatTable* t, xi64* rowSize) {
  *rowSize = 0;
  // Non-SHM tables return before any column type is checked, so they cannot fail here.
  if (t->mProcType != SPT_SHM) return true;
  const xui32 n = sFieldCount(t);
  for (xui32 f = 0; f < n; ++f) {
    const StatField& fd = t->mField[f];
    const int size = alUtilSizeOfDataType(fd.mType);
    if (size < 0) {
      ULOG(L_MIN, LIBOAMA, kSrc, "alUtilSizeOfDataType() is fail");
      return false;
    }
    // A scalar column counts once and an array column counts its element number. For example, a
    // column whose type has size 2 with 8 elements adds 16, and beside a size-4 scalar the row is
    // 20 bytes.
    const xi64 count = fd.mIsArray == uTrue ? fd.mArrayElementNum : 1;
    if (count < 0) {
      ULOG(L_MIN, LIBOAMA, kSrc, "Invalid shm size(%d)", static_cast<int>(count));
      return false;
    }
    *rowSize += static_cast<xi64>(size) * count;
  }
  ULOG(L_DEB2, LIBOAMA, kSrc, "maxRowSize(%d), rowSize(%d)", static_cast<int>(t->mMaxRowCount),
       static_cast<int>(*rowSize));
  return true;
}

// Bytes of one block of the table; false as sRowSize, or for a negative row
// count in an SPT_SHM table.
bool sBlockSize(const StatTable* t, xi64* rowSize, xi64* blockSize) {
  // A block is the descriptor plus one field entry per column, so a two-column table starts at
  // kTableLen + 2 × kFieldLen before any rows.
  if (!sRowSize(t, rowSize)) return false;
  *blockSize = kTableLen + static_cast<xi64>(kFieldLen) * sFieldCount(t);
  // SPT_SHM blocks also get 4 bytes ahead of the rows plus rowSize × mMaxRowCount; rows of 20
  // bytes and 100 rows add 2,004.
  if (t->mProcType == SPT_SHM) {
    if (t->mMaxRowCount < 0) {
      ULOG(L_MIN, LIBOAMA, kSrc, "Invalid shm size(%d)", static_cast<int>(t->mMaxRowCount));
      return false;
    }
    *blockSize += 4 + *rowSize * t->mMaxRowCount;
  }
  return true;
}

// The process's virtual clusters in the HA library's order.
bool sMyClusters(HaVClust** vcs, xui32* count) {
  *vcs = nullptr;
  *count = 0;
  // Sizing uses only the count; mSetTable also uses the order, writing each table's per-cluster
  // blocks in it.
  if (haGetMyVClust(vcs, count) != haRtn_SUCCESS) {
    ULOG(L_MIN, LIBOAMA, kSrc, "haGetMyVClust() is fail");
    return false;
  }
  return true;
}

// Size of the whole segment in 64 bits.
OaRtn sSegmentSize(StatTableInfo* info, xi64* size) {
  // perCluster sums one block of every table; the segment holds the header plus that sum once per
  // virtual cluster.
  xi64 perCluster = 0;
  xui32 tables = 0;
  // The description ends at a null table array or at the first entry whose mItem is 0.
  for (const StatTable* t = info->mTable; t != nullptr && t->mItem != 0; ++t, ++tables) {
    ULOG(L_DEB2, LIBOAMA, kSrc, "procType(%d)", static_cast<int>(t->mProcType));
    ULOG(L_DEB2, LIBOAMA, kSrc, "talbeIdx(%d), field size(%d), fieldCnt(%d)", static_cast<int>(tables),
         static_cast<int>(kFieldLen), static_cast<int>(sFieldCount(t)));
    xi64 row = 0;
    xi64 block = 0;
    if (!sBlockSize(t, &row, &block)) return oaRtnFail;
    perCluster += block;
    if (perCluster > INT32_MAX) break;  // refused below; no further growth
  }
  ULOG(L_DEB2, LIBOAMA, kSrc, "shmInfo size(%d),tableInfo size(%d), tableCnt(%d)", static_cast<int>(kHeadLen),
       static_cast<int>(kTableLen), static_cast<int>(tables));
  HaVClust* vcs = nullptr;
  xui32 clusters = 0;
  if (!sMyClusters(&vcs, &clusters)) return oaRtnFail;
  ULOG(L_DEB2, LIBOAMA, kSrc, "my vClustNum(%d)", static_cast<int>(clusters));
  *size = kHeadLen + static_cast<xi64>(clusters) * perCluster;
  // Totals beyond int range are logged as -1.
  ULOG(L_DEB2, LIBOAMA, kSrc, "shered memory size(%d)", static_cast<int>(*size > INT32_MAX ? -1 : *size));
  return oaRtnSuccess;
}

// Descriptor copies in and out (blocks need not be aligned).
AlMsrTableInfo sReadTable(const char* base, xui32 off) {
  AlMsrTableInfo t;
  memcpy(&t, base + off, sizeof(t));
  // The forced terminator lets the name be logged and compared with strcmp even when the segment's
  // bytes lack one.
  t.mTableName[sizeof(t.mTableName) - 1] = '\0';
  return t;
}

void sLogHeader(const AlMsrShmInfo& h) {
  ULOG(L_DEB2, LIBOAMA, kSrc, "- print AlMsrShmInfo");
  ULOG(L_DEB2, LIBOAMA, kSrc, "- version(%s)", h.mVersion);
  ULOG(L_DEB2, LIBOAMA, kSrc, "- tableCnt(%d)", static_cast<int>(h.mTableCount));
}

void sLogTable(const AlMsrTableInfo& t) {
  ULOG(L_DEB2, LIBOAMA, kSrc, "- print AlMsrTableInfo");
  ULOG(L_DEB2, LIBOAMA, kSrc, "- item(%d)", static_cast<int>(t.mItem));
  ULOG(L_DEB2, LIBOAMA, kSrc, "- tableName(%s)", t.mTableName);
  ULOG(L_DEB2, LIBOAMA, kSrc, "- vClusterId(%d)", static_cast<int>(t.mVClustId));
  ULOG(L_DEB2, LIBOAMA, kSrc, "- procType(%d)", static_cast<int>(t.mProcType));
  ULOG(L_DEB2, LIBOAMA, kSrc, "- maxRowCount(%d)", static_cast<int>(t.mMaxRowCount));
  ULOG(L_DEB2, LIBOAMA, kSrc, "- delAfter(%d)", static_cast<int>(t.mDelAfterResponse));
  ULOG(L_DEB2, LIBOAMA, kSrc, "- nextOffset(%d)", static_cast<int>(t.mNextTableInfoOffset));
  ULOG(L_DEB2, LIBOAMA, kSrc, "- rowSize(%d)", static_cast<int>(t.mRowSize));
  ULOG(L_DEB2, LIBOAMA, kSrc, "- fieldCount(%d)", static_cast<int>(t.mFieldCount));
}

// Walks the blocks of a segment of `size` bytes, calling fn(offset, table)
// for each until it returns true; a block or field list outside the
// segment, or a next offset that does not advance, ends the walk. Returns
// whether fn stopped it.
template <class Fn>
bool sWalk(const char* base, xui32 size, Fn fn) {
  AlMsrShmInfo h;
  memcpy(&h, base, sizeof(h));
  // The version string is terminated the same way before it is logged.
  h.mVersion[sizeof(h.mVersion) - 1] = '\0';
  sLogHeader(h);
  // The offset is 64-bit, so adding a descriptor and a field list to a large 32-bit offset cannot
  // wrap before it is compared with the segment size.
  xui64 off = kHeadLen;
  // At most mTableCount blocks are visited, the count mSetTable writes into the header last.
  for (xui32 i = 0; i < h.mTableCount; ++i) {
    if (off + kTableLen > size) {
      ULOG(L_MIN, LIBOAMA, kSrc, "table info(%d) out of shm size(%u)", static_cast<int>(off), size);
      return false;
    }
    const AlMsrTableInfo t = sReadTable(base, static_cast<xui32>(off));
    sLogTable(t);
    if (off + kTableLen + static_cast<xui64>(kFieldLen) * t.mFieldCount > size) {
      ULOG(L_MIN, LIBOAMA, kSrc, "fieldCount(%u) out of shm size(%u)", t.mFieldCount, size);
      return false;
    }
    if (fn(static_cast<xui32>(off), t)) return true;
    // Without a strictly larger next offset, a damaged chain could revisit the same blocks on
    // every step.
    if (t.mNextTableInfoOffset <= off) {
      ULOG(L_MIN, LIBOAMA, kSrc, "nextOffset(%u) does not advance from (%u)", t.mNextTableInfoOffset,
           static_cast<unsigned>(off));
      return false;
    }
    off = t.mNextTableInfoOffset;
  }
  return false;
}

}  // namespace

// Both pointers are checked before sSegmentSize, which reads the description and writes the size.
OaRtn AlMsr::mGetStatTableSize(StatTableInfo* pTableInfo, int* pTableSize) {
  if (pTableInfo == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pTableInfo=null)");
    return oaRtnInvalidParm;
  }
  if (pTableSize == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pTableSize=null)");
    return oaRtnInvalidParm;
  }
  xi64 size = 0;
  OaRtn rtn = sSegmentSize(pTableInfo, &size);
  if (rtn != oaRtnSuccess) return rtn;
  // The size goes back as an int, so any total above INT32_MAX fails here, including one whose
  // table sum sSegmentSize stopped adding.
  if (size > INT32_MAX) {
    ULOG(L_MIN, LIBOAMA, kSrc, "Invalid shm size(%d)", -1);
    return oaRtnFail;
  }
  *pTableSize = static_cast<int>(size);
  return oaRtnSuccess;
}

// Computes the size the description needs. An existing segment for the key is reused only when
// both its size and its version string match, returning oaRtnAlreadyExist with its contents
// untouched. Otherwise any existing segment is deleted and a fresh zeroed one is created,
// returning oaRtnSuccess. mShmPtr and mShmSize are set only on these two results.
OaRtn AlMsr::mShmOpen(int shmKey, StatTableInfo* pTableInfo) {
  if (pTableInfo == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pTableInfo=null)");
    return oaRtnInvalidParm;
  }
  int size = 0;
  if (mGetStatTableSize(pTableInfo, &size) != oaRtnSuccess) {
    ULOG(L_MIN, LIBOAMA, kSrc, "alMsrGetShmSize() is fail");
    return oaRtnFail;
  }
  void* ptr = nullptr;
  // A negative id means no segment exists for the key yet.
  int id = uShmIsExist(shmKey);
  bool fresh = id < 0;
  if (!fresh) {
    ULOG(L_DEB2, LIBOAMA, kSrc, "shmId(%d) already exists", id);
    struct shmid_ds ds;
    if (shmctl(id, IPC_STAT, &ds) != 0) {
      ULOG(L_MIN, LIBOAMA, kSrc, "shmctl() is fail");
      return oaRtnFail;
    }
    // A size mismatch skips attaching and falls through to deleting the segment.
    if (ds.shm_segsz != static_cast<size_t>(size)) {
      ULOG(L_WARN, LIBOAMA, kSrc, "different size: shm(%d),new(%d)", static_cast<int>(ds.shm_segsz), size);
    } else {
      if (uShmAttach(shmKey, static_cast<size_t>(size), &ptr) < 0) {
        ULOG(L_MIN, LIBOAMA, kSrc, "uShmAttach() is fail");
        return oaRtnFail;
      }
      ULOG(L_DEB2, LIBOAMA, kSrc, "uShmAttach() is success, shmId(%d)", id);
      AlMsrShmInfo h;
      memcpy(&h, ptr, sizeof(h));
      h.mVersion[sizeof(h.mVersion) - 1] = '\0';
      const char* want = pTableInfo->mVersion != nullptr ? pTableInfo->mVersion : "";
      // Equal versions keep the stored layout as it is; alMsrInit then skips mSetTable.
      if (strcmp(h.mVersion, want) == 0) {
        ULOG(L_DEB2, LIBOAMA, kSrc, "already exist shm ver: shm(%s),new(%s)", h.mVersion, want);
        mShmPtr = static_cast<char*>(ptr);
        mShmSize = static_cast<xui32>(size);
        return oaRtnAlreadyExist;
      }
      ULOG(L_DEB2, LIBOAMA, kSrc, "old version(%s)", h.mVersion);
      ULOG(L_DEB2, LIBOAMA, kSrc, "new version(%s)", want);
      // A segment with a different version is detached before it is deleted and recreated.
      uShmClose(ptr);
      ptr = nullptr;
    }
    // Reached both for a size mismatch and for a version mismatch.
    if (uShmDelete(id) < 0) {
      ULOG(L_MIN, LIBOAMA, kSrc, "uShmDelete() is fail");
      return oaRtnFail;
    }
    ULOG(L_DEB2, LIBOAMA, kSrc, "uShmDelete() is success, shmId(%d)", id);
  } else {
    ULOG(L_DEB2, LIBOAMA, kSrc, "create new shm");
  }
  id = uShmOpen(shmKey, static_cast<size_t>(size), &ptr);
  if (id < 0 || ptr == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "uShmOpen() is fail");
    return oaRtnFail;
  }
  ULOG(L_DEB2, LIBOAMA, kSrc, "uShmOpen() is success, shmId(%d)", id);
  // Zeroing gives every data area, its leading 4 bytes included, a start value of 0 before
  // mSetTable writes the descriptors.
  memset(ptr, 0, static_cast<size_t>(size));
  mShmPtr = static_cast<char*>(ptr);
  mShmSize = static_cast<xui32>(size);
  ULOG(L_DEB2, LIBOAMA, kSrc, "mShmPtr(%#lx)", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(ptr)));
  return oaRtnSuccess;
}

// Lays out the blocks, one per virtual cluster for each table, each holding its descriptor, its
// field entries and, for SPT_SHM, the data area left zeroed by mShmOpen. mShmOpen must have set
// mShmPtr first.
OaRtn AlMsr::mSetTable(StatTableInfo* pTableInfo) {
  if (pTableInfo == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pTableInfo=null)");
    return oaRtnInvalidParm;
  }
  if (mShmPtr == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "null pointer(mShmPtr)");
    return oaRtnFail;
  }
  HaVClust* vcs = nullptr;
  xui32 clusters = 0;
  if (!sMyClusters(&vcs, &clusters)) return oaRtnFail;
  // p is the absolute segment offset where the next block starts.
  xui64 p = kHeadLen;
  xui32 blocks = 0;
  for (xui32 ti = 0; pTableInfo->mTable != nullptr && pTableInfo->mTable[ti].mItem != 0; ++ti) {
    const StatTable* t = &pTableInfo->mTable[ti];
    const xui32 fields = sFieldCount(t);
    for (xui32 c = 0; c < clusters; ++c) {
      xi64 row = 0;
      xi64 block = 0;
      // The block size is recomputed for each cluster, but it is the same for every cluster of one
      // table.
      if (!sBlockSize(t, &row, &block)) return oaRtnFail;
      // The segment was sized from the same description; never write past it.
      if (p + static_cast<xui64>(block) > mShmSize) {
        ULOG(L_MIN, LIBOAMA, kSrc, "Invalid shm size(%d)", static_cast<int>(mShmSize));
        return oaRtnFail;
      }
      const xui64 start = p;
      ULOG(L_DEB2, LIBOAMA, kSrc, "printf StatField");
      for (xui32 f = 0; f < fields; ++f) {
        const StatField& fd = t->mField[f];
        ULOG(L_DEB2, LIBOAMA, kSrc, "mType (%d)", static_cast<int>(fd.mType));
        ULOG(L_DEB2, LIBOAMA, kSrc, "mIsArray(%s)", sBool(fd.mIsArray));
        ULOG(L_DEB2, LIBOAMA, kSrc, "mArrayElementNum(%d)", static_cast<int>(fd.mArrayElementNum));
        ULOG(L_DEB2, LIBOAMA, kSrc, "talbeIdx(%d), field(%d), fieldCnt(%d)", static_cast<int>(ti),
             static_cast<int>(f), static_cast<int>(fields));
        AlMsrFieldInfo fi{static_cast<xui32>(fd.mType), static_cast<xui32>(fd.mIsArray), fd.mArrayElementNum};
        // Field entries follow the descriptor directly, at start + kTableLen + kFieldLen × f.
        memcpy(mShmPtr + start + kTableLen + static_cast<xui64>(kFieldLen) * f, &fi, sizeof(fi));
      }
      ULOG(L_DEB2, LIBOAMA, kSrc, "mProcType (%d)", static_cast<int>(t->mProcType));
      p += static_cast<xui64>(block);
      AlMsrTableInfo d;
      memset(&d, 0, sizeof(d));
      d.mItem = static_cast<xui32>(t->mItem);
      sPutName(d.mTableName, t->mTableName);
      d.mVClustId = vcs[c].mID;
      d.mProcType = t->mProcType;
      d.mMaxRowCount = static_cast<xui32>(t->mMaxRowCount);
      d.mDelAfterResponse = t->mDelAfterResponse;
      // Each descriptor points at the block after it: a 100-byte block at offset kHeadLen points
      // at kHeadLen + 100. The last block's value marks the end of the laid-out data, and sWalk
      // never follows it because the table count ends the walk first.
      d.mNextTableInfoOffset = static_cast<xui32>(p);
      d.mRowSize = static_cast<xui32>(row);
      d.mFieldCount = fields;
      memcpy(mShmPtr + start, &d, sizeof(d));
      ++blocks;
    }
  }
  ULOG(L_DEB2, LIBOAMA, kSrc, "tableCnt(%d)", static_cast<int>(blocks));
  AlMsrShmInfo h;
  memset(&h, 0, sizeof(h));
  sPutName(h.mVersion, pTableInfo->mVersion);
  h.mTableCount = blocks;
  // The header is written last; sWalk reads mTableCount from it to bound its walk.
  memcpy(mShmPtr, &h, sizeof(h));
  return oaRtnSuccess;
}

// Finds the block of an SPT_SHM table matching item, name and cluster. It returns a pointer to
// that block's data area: the 4 leading bytes followed by the rows.
OaRtn AlMsr::mGetShmStatTable(unsigned item, char* pTableName, xVClustID vClust, char** pptr) {
  if (pTableName == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pTableName=null)");
    return oaRtnInvalidParm;
  }
  if (pptr == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pptr=null)");
    return oaRtnInvalidParm;
  }
  if (mShmPtr == nullptr || mShmSize < kHeadLen) {
    ULOG(L_MIN, LIBOAMA, kSrc, "null pointer(mShmPtr)");
    return oaRtnFail;
  }
  char* found = nullptr;
  sWalk(mShmPtr, mShmSize, [&](xui32 off, const AlMsrTableInfo& t) {
    // Stored names are cut to 31 characters, so a requested name longer than that never matches.
    if (t.mProcType != SPT_SHM || t.mItem != item || t.mVClustId != vClust || strcmp(t.mTableName, pTableName) != 0)
      return false;
    // The data area starts right after the block's field entries.
    const xui64 data = static_cast<xui64>(off) + kTableLen + static_cast<xui64>(kFieldLen) * t.mFieldCount;
    // The rows handed out must lie inside the segment too.
    if (data + 4 + static_cast<xui64>(t.mRowSize) * t.mMaxRowCount > mShmSize) {
      ULOG(L_MIN, LIBOAMA, kSrc, "data area out of shm size(%u)", mShmSize);
      // A match whose data area lies outside the segment is skipped, and the walk goes on to later
      // blocks.
      return false;
    }
    ULOG(L_DEB2, LIBOAMA, kSrc, "offset(%d)", static_cast<int>(data));
    found = mShmPtr + data;
    ULOG(L_DEB2, LIBOAMA, kSrc, "found shmPtr(%#lx), appPtr(%#lx)",
         static_cast<unsigned long>(reinterpret_cast<uintptr_t>(mShmPtr)),
         static_cast<unsigned long>(reinterpret_cast<uintptr_t>(found)));
    return true;
  });
  // found stays null when no block matched or when the walk ended at a damaged block.
  if (found == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "not found shm ptr");
    return oaRtnFail;
  }
  *pptr = found;
  return oaRtnSuccess;
}

// Logs the header, every descriptor and every field entry. The callback never stops the walk, so
// all blocks up to mTableCount, or up to the first damaged one, are printed. Success is returned
// whenever the segment is mapped.
OaRtn AlMsr::mPrintShmTable() {
  if (mShmPtr == nullptr || mShmSize < kHeadLen) {
    ULOG(L_MIN, LIBOAMA, kSrc, "null pointer(mShmPtr)");
    return oaRtnFail;
  }
  ULOG(L_DEB2, LIBOAMA, kSrc, "mShmPtr(%#lx)", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(mShmPtr)));
  ULOG(L_DEB2, LIBOAMA, kSrc, "size AlMsrShmInfo(%ld)", static_cast<long>(kHeadLen));
  ULOG(L_DEB2, LIBOAMA, kSrc, "size AlMsrTalbeInfo(%ld)", static_cast<long>(kTableLen));
  ULOG(L_DEB2, LIBOAMA, kSrc, "size StatField(%ld)", static_cast<long>(kFieldLen));
  sWalk(mShmPtr, mShmSize, [&](xui32 off, const AlMsrTableInfo& t) {
    for (xui32 f = 0; f < t.mFieldCount; ++f) {
      AlMsrFieldInfo fi;
      // sWalk has already checked that this block's field list lies inside the segment.
      memcpy(&fi, mShmPtr + off + kTableLen + static_cast<xui64>(kFieldLen) * f, sizeof(fi));
      ULOG(L_DEB2, LIBOAMA, kSrc, "- printf StatField");
      ULOG(L_DEB2, LIBOAMA, kSrc, "- mType (%d)", static_cast<int>(fi.mType));
      // Only a stored flag of exactly 1 prints as uTrue.
      ULOG(L_DEB2, LIBOAMA, kSrc, "- mIsArray(%s)", sBool(static_cast<Boolean>(fi.mIsArray == 1)));
      ULOG(L_DEB2, LIBOAMA, kSrc, "- mArrayElementNum(%d)", static_cast<int>(fi.mArrayElementNum));
    }
    return false;
  });
  return oaRtnSuccess;
}

// Builds the library object, creates its semaphore, then opens the segment. A fresh segment is
// laid out by mSetTable, while a reused one with the same version keeps its contents. Any failure
// after construction deletes the object and leaves *ppNewEntity untouched.
OaRtn alMsrInit(BkWorld* pBk, AlNotifyCb ntfyCb, AlUserPtr userPtr, OaMsgFmt* pMsg, key_t shmKey, key_t semKey,
                StatTableInfo* pTableInfo, AlMsr** ppNewEntity) {
  ULOG(L_DEB1, LIBOAMA, kSrc, "<BEGIN> %s()", "alMsrInit");
  if (pBk == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pBk=null)");
    return oaRtnInvalidParm;
  }
  if (pMsg == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pMsg=null)");
    return oaRtnInvalidParm;
  }
  if (pTableInfo == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pTableInfo=null)");
    return oaRtnInvalidParm;
  }
  OaRtn built = oaRtnAllocErr;
  AlMsr* made = new (std::nothrow) AlMsr(pBk, ntfyCb, userPtr, pMsg, &built);
  AlMsr* lib = nullptr;
  // alMsrCheckMade puts the object into lib only on success; any other result is reported as
  // oaRtnAllocErr.
  if (alMsrCheckMade(made, built, &lib) != oaRtnSuccess) return oaRtnAllocErr;
  lib->mSemId = uSemCreate(semKey, 1);
  if (lib->mSemId < 0) {
    ULOG(L_MIN, LIBOAMA, kSrc, "mSemCreate() is fail(%d)", static_cast<int>(lib->mSemId));
    delete lib;
    return oaRtnFail;
  }
  OaRtn rtn = lib->mShmOpen(shmKey, pTableInfo);
  if (rtn == oaRtnSuccess) {
    ULOG(L_DEB3, LIBOAMA, kSrc, "mShmOpen() is success");
    OaRtn set = lib->mSetTable(pTableInfo);
    if (set != oaRtnSuccess) {
      ULOG(L_MIN, LIBOAMA, kSrc, "mSetTable() is fail(%s)", oaUtilOaRtn2Str(set));
      rtn = oaRtnFail;
    }
  } else if (rtn == oaRtnAlreadyExist) {
    ULOG(L_DEB3, LIBOAMA, kSrc, "already exist shm");
    // A reused segment counts as success; mSetTable is not run, so the statistics already stored
    // are kept.
    rtn = oaRtnSuccess;
  } else {
    ULOG(L_MIN, LIBOAMA, kSrc, "mShmOpen() is fail(%s)", oaUtilOaRtn2Str(rtn));
  }
  if (rtn != oaRtnSuccess) {
    // Nothing is handed out: give back the mapping and the semaphore count.
    if (lib->mShmPtr != nullptr) uShmClose(lib->mShmPtr);
    uSemClose(lib->mSemId);
    delete lib;
    return rtn;
  }
  *ppNewEntity = lib;
  ULOG(L_DEB1, LIBOAMA, kSrc, "<END> %s()", "alMsrInit");
  return oaRtnSuccess;
}

// Any failure other than a bad parameter becomes oaRtnFail. A null pptr is caught by
// mGetShmStatTable and passed through as oaRtnInvalidParm.
OaRtn alMsrGetShmStatTable(AlMsr* pEntity, unsigned item, char* pTableName, xVClustID vClust, char** pptr) {
  if (pEntity == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pEntity=null)");
    return oaRtnInvalidParm;
  }
  if (pTableName == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pTableName=null)");
    return oaRtnInvalidParm;
  }
  OaRtn rtn = pEntity->mGetShmStatTable(item, pTableName, vClust, pptr);
  if (rtn == oaRtnInvalidParm) return rtn;
  if (rtn != oaRtnSuccess) {
    ULOG(L_MIN, LIBOAMA, kSrc, "mGetShmStatTable() is fail(%s)", oaUtilOaRtn2Str(rtn));
    return oaRtnFail;
  }
  return oaRtnSuccess;
}

OaRtn alMsrPrintShmTable(AlMsr* pEntity) {
  if (pEntity == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pEntity=null)");
    return oaRtnInvalidParm;
  }
  OaRtn rtn = pEntity->mPrintShmTable();
  if (rtn != oaRtnSuccess) ULOG(L_MIN, LIBOAMA, kSrc, "mPrintShmTable() is fail(%s)", oaUtilOaRtn2Str(rtn));
  return rtn;
}

namespace {

// Shared body of alMsrSemLock and alMsrSemUnlock: it applies op to the object's semaphore id and
// turns a negative result into oaRtnFail.
OaRtn sSemOp(AlMsr* pEntity, int (*op)(int), const char* failText) {
  if (pEntity == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pEntity=null)");
    return oaRtnInvalidParm;
  }
  if (op(pEntity->mSemId) < 0) {
    ULOG(L_MIN, LIBOAMA, kSrc, "%s", failText);
    return oaRtnFail;
  }
  return oaRtnSuccess;
}

}  // namespace

OaRtn alMsrSemLock(AlMsr* pEntity) { return sSemOp(pEntity, uSemLock, "uSemLock() is fail"); }

OaRtn alMsrSemUnlock(AlMsr* pEntity) { return sSemOp(pEntity, uSemUnlock, "uSemUnLock() is fail"); }
