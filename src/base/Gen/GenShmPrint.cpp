// Printers of the id-table and hash-table heads (one line each, for logs of
// the table owners).
#include <cstdio>
#include <cstring>

#include "GenShm.h"
#include "GenShmFlatHash.h"

char* GenShmUId2Head2Str(const GenShmUId2Head* pHead, GenShmHeadText* buff) {
  static GenShmHeadText text;
  // The text goes to the caller's buffer when one is given, else to a function-static buffer, so a
  // later call without a buffer overwrites the string returned here.
  char* out = (buff != nullptr ? buff : &text)->mText;
  // A null head prints "NULL" and is never dereferenced.
  if (pHead == nullptr) {
    snprintf(out, GenShmHeadText::SIZE, "NULL");
    return out;
  }
  // snprintf cuts the line at GenShmHeadText::SIZE; the offset is cast to unsigned long to match
  // %lu.
  snprintf(out, GenShmHeadText::SIZE,
           "TblID[%u] ClustID[%u] MaxEleNum[%u] MinEleIndex[%i] MaxEleIndex[%i] HoldNum[%u] LastEle[%u] "
           "ArrayOffset[%lu] ObjSize[%u] EntrySize[%u] NeedRebuild[%s]",
           pHead->mTblId, pHead->mClustId, pHead->mMaxEleNum, pHead->mMinEleIndex, pHead->mMaxEleIndex,
           pHead->mHoldNum, pHead->mLastEle, static_cast<unsigned long>(pHead->mArrayOffset), pHead->mObjSize,
           pHead->mEntrySize, pHead->mNeedRebuild == uTrue ? "uTrue" : "uFalse");
  return out;
}

char* GenShmHash2Head2Str(const GenShmHash2Head* pHead, GenShmHeadText* buff) {
  static GenShmHeadText text;
  // This static is separate from the id-table printer's, so a hash-head text and an id-head text
  // held at once do not overwrite each other.
  char* out = (buff != nullptr ? buff : &text)->mText;
  if (pHead == nullptr) {
    snprintf(out, GenShmHeadText::SIZE, "NULL");
    return out;
  }
  snprintf(out, GenShmHeadText::SIZE,
           "TblID[%u] ClustID[%u] MaxEleNum[%u] KeyLen[%u] MethodChoice[%i] BucketOffest[%lu] MaxBucketNum[%u] "
           "MaxEntPerBucket[%u] HoldNum[%u] LastUsedKey[%u] EntryOffset[%lu] ObjSize[%u] EntrySize[%u] "
           "NeedRebuild[%s]",
           pHead->mTblId, pHead->mClustId, pHead->mMaxEleNum, pHead->mKeyLen, static_cast<int>(pHead->mMethodChoice),
           static_cast<unsigned long>(pHead->mBucketOffset), pHead->mMaxBucketNum, pHead->mMaxEntPerBucket,
           pHead->mHoldNum, pHead->mLastUsedKey, static_cast<unsigned long>(pHead->mEntryOffset), pHead->mObjSize,
           pHead->mEntrySize, pHead->mNeedRebuild == uTrue ? "uTrue" : "uFalse");
  return out;
}

Boolean genshmflat::sPutObj(GenShmPrintBuf* pb, const char* typeName, const void* obj, xui32 size) {
  // The room asked for is the type name's length plus 32; when it is lacking, uFalse is returned
  // and nothing is dumped.
  if (!pb->mMember(strlen(typeName) + 32, "mObj", "(%s)mObj Hex Dump Size = %4d\n", typeName, static_cast<int>(size)))
    return uFalse;
  char text[2100];
  // Objects of 2048 bytes or more get a note instead of a dump, e.g. size 4096 prints " Size(4096)
  // is too big(>= 2048)".
  if (size >= 2048)
    snprintf(text, sizeof(text), " Size(%d) is too big(>= 2048)\n", static_cast<int>(size));
  else
    snprintf(text, sizeof(text), "%s\n", genUtilGetHexDump(obj, size, uFalse));
  return pb->mAppend(text, "mObj");
}
