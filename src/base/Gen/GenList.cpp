/*
 * Copies a text into a GenString, and keeps a linked list of 32-bit values with head, tail and
 * length: pushes add at either end and pop takes from the head, so it serves as a stack or a
 * queue.
 */
#include "GenList.h"

GenString::GenString(const char* text) : val(nullptr) {
  if (text == nullptr) return;
  size_t n = strlen(text);
  val = new char[n + 1];
  memcpy(val, text, n + 1);
}

Boolean GenUIntList::mPush(GenUInt* base) {
  // A null base pushes a default GenUInt; if allocation fails, the list is unchanged.
  GenUIntCons* c = new (std::nothrow) GenUIntCons{mHead, base ? *base : GenUInt()};
  if (c == nullptr) return uFalse;
  mHead = c;
  if (mTail == nullptr) mTail = c;
  ++mLength;
  return uTrue;
}

Boolean GenUIntList::mEndPush(GenUInt* base) {
  GenUIntCons* c = new (std::nothrow) GenUIntCons{nullptr, base ? *base : GenUInt()};
  if (c == nullptr) return uFalse;
  if (mTail != nullptr)
    mTail->mCdr = c;
  else
    mHead = c;
  mTail = c;
  ++mLength;
  return uTrue;
}

Boolean GenUIntList::mPop(GenUInt* base) {
  if (mHead == nullptr) return uFalse;
  GenUIntCons* c = mHead;
  mHead = c->mCdr;
  // Clearing the tail with the last cell stops mEndPush from linking onto a freed cell.
  if (mHead == nullptr) mTail = nullptr;
  if (base != nullptr) *base = c->mCar;
  delete c;
  if (mLength > 0) --mLength;
  return uTrue;
}

void GenUIntList::mFree() {
  while (mHead != nullptr) {
    GenUIntCons* c = mHead;
    mHead = c->mCdr;
    delete c;
  }
  mInit();
}
