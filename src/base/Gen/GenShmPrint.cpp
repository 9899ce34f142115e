// Printer of the id-table head (one line, for logs of the table owners).
#include <cstdio>

#include "GenShm.h"

char* GenShmUId2Head2Str(const GenShmUId2Head* pHead, char* buff) {
  static char text[512];
  char* out = buff != nullptr ? buff : text;
  if (pHead == nullptr) {
    snprintf(out, 512, "NULL");
    return out;
  }
  snprintf(out, 512,
           "TblID[%u] ClustID[%u] MaxEleNum[%u] MinEleIndex[%i] MaxEleIndex[%i] HoldNum[%u] LastEle[%u] "
           "ArrayOffset[%lu] ObjSize[%u] EntrySize[%u] NeedRebuild[%s]",
           pHead->mTblId, pHead->mClustId, pHead->mMaxEleNum, pHead->mMinEleIndex, pHead->mMaxEleIndex,
           pHead->mHoldNum, pHead->mLastEle, static_cast<unsigned long>(pHead->mArrayOffset), pHead->mObjSize,
           pHead->mEntrySize, pHead->mNeedRebuild == uTrue ? "uTrue" : "uFalse");
  return out;
}
