// The shape every cscfDH accessor shares, for the tables of any T_GenShm
// segment (system parameters, failure codes): one table operation on the
// part of the segment's first cluster, mClustIds[0].
//
// Tables are named by the segment object and a pointer to its member, so
// that a segment that is not attached, or a table whose set-up made no
// object, fails like a table that does not list the cluster: null or
// uFalse with "%s> mGetVClusterIdx(%d) fail." naming the operation (cluster
// 0 without a segment). Everything else, texts, locking and notification,
// is the family's (src/base/Gen). Nothing here logs. World thread only.
#ifndef CCSHMACC_H
#define CCSHMACC_H

#include <cstring>

#include "CcGenShm.h"
#include "GenErr.h"
#include "GenShmHash.h"
#include "GenShmUId.h"

// The cluster the accessors of a segment serve; 0 without a segment.
inline xui32 ccAccVc(const T_GenShm* seg) { return seg != nullptr ? seg->mClustIds[0] : 0; }

// The table object, or null with the cluster text naming op.
template <class Seg, class T>
T* ccAccTable(Seg* seg, T* Seg::*member, const char* op) {
  T* table = seg != nullptr ? seg->*member : nullptr;
  if (table == nullptr) genErrSet("%s> mGetVClusterIdx(%d) fail.", op, static_cast<int>(ccAccVc(seg)));
  return table;
}

// -- Id tables.

// The part of the first cluster, or null with the cluster text. A changing
// operation's part starts with a change record that names no row, so a
// refused change never leaves the previous change's row in it.
template <class Seg, class E, class N>
GenShmUIdVC<E, N>* ccAccPart(Seg* seg, GenShmUId<E, N>* Seg::*member, const char* op, bool write) {
  GenShmUId<E, N>* table = ccAccTable(seg, member, op);
  GenShmUIdVC<E, N>* vc = table != nullptr ? table->mGetVC(ccAccVc(seg), op) : nullptr;
  if (vc != nullptr && write) vc->mShmChgInfo.mIndex = GEN_SHM_CLEAN_INDEX;
  return vc;
}

// The record in the used row of uid (a pointer into the segment), or null.
template <class Seg, class E, class N>
E* ccAccFind(Seg* seg, GenShmUId<E, N>* Seg::*member, xi32 uid) {
  GenShmUIdVC<E, N>* vc = ccAccPart(seg, member, "mFind", false);
  E* base = nullptr;
  if (vc == nullptr || vc->mFind(uid, &base, nullptr) != uTrue) return nullptr;
  return base;
}

template <class Seg, class E, class N>
Boolean ccAccSet(Seg* seg, GenShmUId<E, N>* Seg::*member, xi32 uid, const E* rec) {
  GenShmUIdVC<E, N>* vc = ccAccPart(seg, member, "mSet", true);
  return vc != nullptr && vc->mSet(uid, rec, nullptr) != nullptr ? uTrue : uFalse;
}

template <class Seg, class E, class N>
Boolean ccAccReset(Seg* seg, GenShmUId<E, N>* Seg::*member, xi32 uid) {
  GenShmUIdVC<E, N>* vc = ccAccPart(seg, member, "mReset", true);
  return vc != nullptr ? vc->mReset(uid) : uFalse;
}

template <class Seg, class E, class N>
Boolean ccAccModify(Seg* seg, GenShmUId<E, N>* Seg::*member, xi32 uid, const E* rec) {
  GenShmUIdVC<E, N>* vc = ccAccPart(seg, member, "mModify", true);
  return vc != nullptr ? vc->mModify(uid, rec, nullptr) : uFalse;
}

// The key field of a record a Set stores; a null record reaches the family,
// which refuses it with its own text.
template <class R, class K>
xi32 ccAccKeyOf(const R* rec, K R::*field) {
  return rec != nullptr ? static_cast<xi32>(rec->*field) : 0;
}

// -- Hash tables.

template <class Seg, class V, class N>
Boolean ccAccInsert(Seg* seg, GenShmHash<V, N>* Seg::*member, const void* key, xui32 keySize, const V* rec) {
  GenShmHash<V, N>* table = ccAccTable(seg, member, "mInsert");
  if (table == nullptr) return uFalse;
  return table->mInsert(ccAccVc(seg), key, keySize, rec, nullptr, nullptr) != nullptr ? uTrue : uFalse;
}

template <class Seg, class V, class N>
Boolean ccAccUpdate(Seg* seg, GenShmHash<V, N>* Seg::*member, const void* key, xui32 keySize, const V* rec) {
  GenShmHash<V, N>* table = ccAccTable(seg, member, "mUpdate");
  if (table == nullptr) return uFalse;
  return table->mUpdate(ccAccVc(seg), key, keySize, rec, nullptr, nullptr);
}

// The part's delete (R_..._2_::mDelete).
template <class Seg, class V, class N>
Boolean ccAccDelete(Seg* seg, GenShmHash<V, N>* Seg::*member, const void* key, xui32 keySize) {
  GenShmHash<V, N>* table = ccAccTable(seg, member, "mDelete");
  GenShmHashVC<V, N>* part = table != nullptr ? table->mGetVC(ccAccVc(seg), "mDelete") : nullptr;
  return part != nullptr ? part->mDelete(key, keySize, nullptr) : uFalse;
}

// The record of the key, or null (no text when the key is absent).
template <class Seg, class V, class N>
V* ccAccLookup(Seg* seg, GenShmHash<V, N>* Seg::*member, const void* key, xui32 keySize) {
  GenShmHash<V, N>* table = ccAccTable(seg, member, "mLookup");
  V* base = nullptr;
  if (table == nullptr || table->mLookup(ccAccVc(seg), key, keySize, &base, nullptr, nullptr, uFalse) != uTrue)
    return nullptr;
  return base;
}

// Walks the first cluster's part in table order (buckets ascending, each
// chain from its head), handing each record and its stored key to visit
// until visit returns true: that record, or null at the walk's end (no
// text) or on a failed step (its text stays). No lock.
template <class Seg, class V, class N, class Visit>
V* ccAccWalk(Seg* seg, GenShmHash<V, N>* Seg::*member, Visit visit) {
  GenShmHash<V, N>* table = ccAccTable(seg, member, "mNext");
  if (table == nullptr) return nullptr;
  const xui32 vc = ccAccVc(seg);
  table->mRewind(vc, nullptr, 0);  // an unknown cluster fails mNext too
  char* key = nullptr;
  xui32 keySize = 0;
  V* base = nullptr;
  while (table->mNext(vc, &key, &keySize, &base, nullptr, nullptr) == uTrue)
    if (visit(base, key, keySize)) return base;
  return nullptr;
}

#endif  // CCSHMACC_H
