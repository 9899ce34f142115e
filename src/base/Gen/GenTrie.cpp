/*
 * Implements the byte-wise trie: GenTrie checks its arguments and hands each key, from root plane
 * 0 at depth 0, to the iterative plane walks that insert, look up or remove it. Planes and value
 * records come from two id tables. mSetRoot claims plane id 0 as the root. Value buffers are
 * attached by the value table's new-entry hook or, failing that, later by mNewValue. A key is
 * stored as a value cell at the shallowest depth where no other key shares its prefix, and an
 * insert that meets another key there pushes that key one plane down per shared byte. A small
 * cache of recently found records speeds mFind and is emptied before each insert, removal and
 * clean.
 */
#include "GenTrie.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "GenErr.h"

const char* genTrieCellType2Str(GenTrieCellType type) {
  switch (type) {
    case genTrieCellTypePlane: return "genTrieCellTypePlane";
    case genTrieCellTypeValue: return "genTrieCellTypeValue";
  }
  // For an unknown value the text is written into one static buffer, so each such call overwrites
  // the text the previous one returned.
  static char unknown[40];
  snprintf(unknown, sizeof(unknown), "GenTrieCellType(%d)", static_cast<int>(type));
  return unknown;
}

namespace {

// Marks the cell used; once mIsUsed is set, mType decides whether mKey is read as a plane id or a
// value id.
inline void setCell(GenTrieCell& c, GenTrieCellType type, xi32 key) {
  c.mType = type;
  c.mKey = key;
  c.mIsUsed = uTrue;
}

// A value cell at depth d holding V matches the rest r (n bytes) when V is
// exactly the key: its length is d + n and its bytes after the path agree.
inline bool sameKey(const GenTrieValue* v, const unsigned char* r, xui32 n, xui32 d) {
  if (v->mKeyLen != d + n) return false;
  // The cell V sits in was chosen by r[0], which equals V's byte at depth d, so only the bytes
  // after it are compared; with n of 1 the length check alone decides. Example: V = "abc" in root
  // cell 'a' (d 0) against rest "abd" (n 3): both lengths are 3, then "bc" and "bd" differ.
  return n <= 1 || memcmp(v->mKey + d + 1, r + 1, n - 1) == 0;
}

// Allocates whichever of the two buffers is missing; false when one of them
// cannot be had.
bool giveBuffers(GenTrieValue* v, xui32 maxKeyLen, xui32 maxValueLen) {
  // A zero maximum still gets one byte, since calloc of zero bytes may give null, which would read
  // as failure here.
  if (v->mKey == nullptr) v->mKey = static_cast<unsigned char*>(calloc(maxKeyLen ? maxKeyLen : 1, 1));
  if (v->mValue == nullptr) v->mValue = static_cast<unsigned char*>(calloc(maxValueLen ? maxValueLen : 1, 1));
  // A buffer that was obtained stays in place when the other fails, so a later call only allocates
  // the missing one.
  if (v->mKey != nullptr && v->mValue != nullptr) return true;
  int e = errno;
  genErrSet("memory allocation fail. mKey(%p) = calloc(%u)  mValue(%p) = calloc(%u) fail. err(%u:%s)",
            static_cast<void*>(v->mKey), maxKeyLen, static_cast<void*>(v->mValue), maxValueLen,
            static_cast<unsigned>(e), strerror(e));
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
void GenTrieValue::mInit(xui32 maxKeyLen, xui32 maxValueLen) {
  mKey = nullptr;
  mValue = nullptr;
  mKeyLen = 0;
  mValLen = 0;
  // The result is not checked here: a failure leaves a null buffer, which the GenTrie constructor
  // and mNewValue test for.
  giveBuffers(this, maxKeyLen, maxValueLen);
}

void genTrieValueNewFn(void* entry, void* userArg) {
  // userArg is taken as the value table itself, whose mUserPtr is read as the owning GenTrie for
  // the size limits; with any of them null the entry is left untouched.
  GenTrieValueUID* table = static_cast<GenTrieValueUID*>(userArg);
  if (entry == nullptr || table == nullptr || table->mUserPtr == nullptr) return;
  GenTrie* trie = static_cast<GenTrie*>(table->mUserPtr);
  static_cast<GenTrieValueUIDEntry*>(entry)->mBase.mInit(trie->mMaxKeyLen, trie->mMaxValueLen);
}

void GenTriePlane::mInit(xi32 id) {
  mID = id;
  mUsedNum = 0;
  // Every cell starts empty; the type and key written here only count once mIsUsed is set.
  for (GenTrieCell& c : mCells) {
    c.mType = genTrieCellTypeValue;
    c.mKey = 0;
    c.mIsUsed = uFalse;
  }
  mThis.mType = genTrieCellTypeValue;
  mThis.mKey = 0;
  mThis.mIsUsed = uFalse;
}

// The steps walk iteratively, one plane per key byte, so a long key cannot
// exhaust the stack.
Boolean GenTriePlane::mGetTrieValue(const unsigned char* r, xui32 n, GenTrie* trie, GenTrieValue** value,
                                    xui32 d) {
  GenTriePlane* plane = this;
  // Where a stored key V had to move down: its cell in an existing plane and
  // the first plane made for the split. The cell is turned into a link only
  // when the insert succeeds, so a failure leaves the trie as it was.
  GenTrieCell* splitCell = nullptr;
  GenTriePlane* firstNew = nullptr;
  GenTrieValue* v = nullptr;
  // Each pass either ends (new value placed, or an error) or moves one byte down, through an
  // existing plane link or through a new plane that takes over the stored key V found in the way.
  for (;;) {
    GenTrieCell* c = (n == 0) ? &plane->mThis : &plane->mCells[r[0]];
    // n of 0 means the key ends at this plane, so only mThis can hold it, and a used mThis is this
    // very key.
    if (n == 0 && c->mIsUsed == uTrue) {
      genErrSet("already used value");
      break;
    }
    // An empty cell takes the new key; mUsedNum is raised only on this success path.
    if (c->mIsUsed != uTrue) {
      v = trie->mNewValue();
      if (v == nullptr) break;
      setCell(*c, genTrieCellTypeValue, v->mID);
      ++plane->mUsedNum;
      break;
    }
    if (c->mType == genTrieCellTypePlane) {
      GenTriePlane* next = trie->mPlaneById(c->mKey);
      if (next == nullptr) {
        genErrSet("get next plane(%u) fail", static_cast<unsigned>(c->mKey));
        break;
      }
      plane = next;
    } else if (c->mType == genTrieCellTypeValue) {
      GenTrieValue* held = trie->mValueById(c->mKey);
      if (held == nullptr) {
        genErrSet("invalid value ID(%u)", static_cast<unsigned>(c->mKey));
        break;
      }
      // Same bytes and length is a duplicate; anything else needs V pushed one plane down.
      if (sameKey(held, r, n, d)) {
        genErrSet("already used value");
        break;
      }
      GenTriePlane* p = trie->mNewPlane();
      if (p == nullptr) break;
      // V moves one byte deeper: into mThis when its length is d + 1, so it ends at the new plane,
      // else into the cell of its next byte. Example: inserting "ac" over V = "ab" at the root (d
      // 0) puts V in cell 'b' of the new plane, and the walk goes on there with rest "c".
      if (held->mKeyLen == d + 1)
        setCell(p->mThis, genTrieCellTypeValue, held->mID);
      else
        setCell(p->mCells[held->mKey[d + 1]], genTrieCellTypeValue, held->mID);
      p->mUsedNum = 1;
      if (splitCell == nullptr) {
        splitCell = c;
        firstNew = p;
      } else {
        setCell(*c, genTrieCellTypePlane, p->mID);  // c lies in a plane made for this insert
      }
      plane = p;
    } else {
      genErrSet("unknown cell type [%u]", static_cast<unsigned>(c->mType));
      break;
    }
    ++r;
    --n;
    ++d;
  }
  if (v != nullptr) {
    if (splitCell != nullptr) setCell(*splitCell, genTrieCellTypePlane, firstNew->mID);
    *value = v;
    return uTrue;
  }
  // Release the planes made for this insert; the split cell still holds V.
  char text[sizeof(errorData.string)];
  // The text is saved and put back so the plane resets below cannot change the reason reported for
  // the failed insert.
  memcpy(text, errorData.string, sizeof(text));
  // Each new plane holds V's cell and at most one plane link, to the next new plane, so following
  // that link releases the whole chain.
  for (GenTriePlane* p = firstNew; p != nullptr;) {
    GenTriePlane* next = nullptr;
    for (GenTrieCell& c : p->mCells)
      if (c.mIsUsed == uTrue && c.mType == genTrieCellTypePlane) next = trie->mPlaneById(c.mKey);
    trie->mPlanes->mReset(p->mID);
    p = next;
  }
  memcpy(errorData.string, text, sizeof(text));
  return uFalse;
}

Boolean GenTriePlane::mFindValID(const unsigned char* r, xui32 n, GenTrie* trie, xi32* valID, xui32 d) {
  GenTriePlane* plane = this;
  for (;;) {
    // A key ending at this plane can only be in mThis, and there it must be a value.
    if (n == 0) {
      if (plane->mThis.mIsUsed != uTrue) {
        genErrSet("not used key");
        return uFalse;
      }
      if (plane->mThis.mType != genTrieCellTypeValue) {
        genErrSet("this cell have invalid type[%u]", static_cast<unsigned>(plane->mThis.mType));
        return uFalse;
      }
      *valID = plane->mThis.mKey;
      return uTrue;
    }
    const GenTrieCell& c = plane->mCells[r[0]];
    if (c.mIsUsed != uTrue) {
      genErrSet("not used key");
      return uFalse;
    }
    if (c.mType == genTrieCellTypePlane) {
      GenTriePlane* next = trie->mPlaneById(c.mKey);
      if (next == nullptr) {
        genErrSet("get next plane(%u) fail", static_cast<unsigned>(c.mKey));
        return uFalse;
      }
      plane = next;
      ++r;
      --n;
      ++d;
      continue;
    }
    if (c.mType == genTrieCellTypeValue) {
      GenTrieValue* v = trie->mValueById(c.mKey);
      if (v == nullptr) {
        genErrSet("invalid value ID(%u)", static_cast<unsigned>(c.mKey));
        return uFalse;
      }
      // A value cell only shares the prefix walked so far, so the full length and the rest of the
      // key are compared before it counts as a match.
      if (!sameKey(v, r, n, d)) {
        genErrSet("not used key");
        return uFalse;
      }
      *valID = v->mID;
      return uTrue;
    }
    genErrSet("unknown cell type [%u]", static_cast<unsigned>(c.mType));
    return uFalse;
  }
}

Boolean GenTriePlane::mReset(const unsigned char* r, xui32 n, GenTrie* trie, Boolean* isReleased, xui32 d) {
  // The planes walked through, each with the cell that leads further down.
  std::vector<std::pair<GenTriePlane*, GenTrieCell*>> path;
  GenTriePlane* plane = this;
  GenTrieCell* target = nullptr;
  while (target == nullptr) {
    GenTrieCell* c = (n == 0) ? &plane->mThis : &plane->mCells[r[0]];
    if (c->mIsUsed != uTrue) {
      genErrSet("not used key");
      return uFalse;
    }
    if (c->mType == genTrieCellTypePlane && n == 0) {  // a plane link in mThis: drop its id
      trie->mPlanes->mReset(c->mKey);
      target = c;
      break;
    }
    if (c->mType == genTrieCellTypePlane) {
      GenTriePlane* next = trie->mPlaneById(c->mKey);
      if (next == nullptr) {
        genErrSet("get next plane(%u) fail", static_cast<unsigned>(c->mKey));
        return uFalse;
      }
      path.emplace_back(plane, c);
      plane = next;
      ++r;
      --n;
      ++d;
      continue;
    }
    if (c->mType != genTrieCellTypeValue) {
      genErrSet("unknown cell type [%u]", static_cast<unsigned>(c->mType));
      return uFalse;
    }
    // At n of 0 the cell is mThis, which only holds the key ending here, so no compare is needed.
    if (n != 0) {
      GenTrieValue* v = trie->mValueById(c->mKey);
      if (v == nullptr) {
        genErrSet("invalid value ID(%u)", static_cast<unsigned>(c->mKey));
        return uFalse;
      }
      if (!sameKey(v, r, n, d)) {
        genErrSet("not used key");
        return uFalse;
      }
    }
    // Removal never pulls a lone remaining key back up a plane; lookups still find it deeper
    // because sameKey compares the whole key.
    trie->mValues->mReset(c->mKey);
    target = c;
  }
  target->mIsUsed = uFalse;
  --plane->mUsedNum;
  // Empty planes release themselves and free their cell in the plane above.
  bool released = false;
  // Walks back up the recorded path, releasing each plane whose count reached zero and clearing
  // its link in the parent, and stops at the first plane that still has used cells. Example: with
  // "ab" and "ac" under root cell 'a', removing "ab" leaves that plane at 1 and stops; removing
  // "ac" then releases it and drops the root to its sentinel count of 1.
  for (;;) {
    released = (plane->mUsedNum == 0);
    if (released) trie->mPlanes->mReset(plane->mID);
    if (path.empty()) break;
    GenTriePlane* parent = path.back().first;
    GenTrieCell* link = path.back().second;
    path.pop_back();
    if (!released) {
      plane = nullptr;
      break;
    }
    link->mIsUsed = uFalse;
    --parent->mUsedNum;
    plane = parent;
  }
  // plane is set to nullptr when the walk stopped below the starting plane, so *isReleased is true
  // only when the starting plane itself was released.
  if (isReleased != nullptr) *isReleased = (plane == this && released) ? uTrue : uFalse;
  return uTrue;
}

// ---------------------------------------------------------------------------
GenTrie::GenTrie(xui32 maxKeyLen, xui32 maxValueLen, xui32 planeNum, xui32 valueNum)
    : mPlanes(nullptr),
      mValues(nullptr),
      mIsValid(uFalse),
      mMaxKeyLen(maxKeyLen),
      mMaxValueLen(maxValueLen),
      mMaxPlaneNum(planeNum),
      mMaxValueNum(valueNum) {
  mForgetHits();
  // maxValueLen may be zero; giveBuffers then still gives each entry one byte.
  if (maxKeyLen == 0 || planeNum == 0 || valueNum == 0) {
    genErrSet("invalid input. maxKeyLen(%u) planeNum(%u) valueNum(%u)", maxKeyLen, planeNum, valueNum);
    return;
  }
  // errno is cleared so a failed table reports the error it raised, or ENOMEM when it raised none.
  errno = 0;
  mPlanes = new (std::nothrow) GenTriePlaneUID(0, planeNum, nullptr, static_cast<xi32>(planeNum));
  if (mPlanes == nullptr || mPlanes->mIsValid != uTrue) {
    int e = errno ? errno : ENOMEM;
    genErrSet("new GenTrieePlaneUID() fail. err(%u:%s)", static_cast<unsigned>(e), strerror(e));
    return;
  }
  errno = 0;
  // genTrieValueNewFn is the table's new-entry hook, which sizes each entry's buffers from this
  // trie's limits.
  mValues = new (std::nothrow)
      GenTrieValueUID(0, valueNum, nullptr, static_cast<xi32>(valueNum), genTrieValueNewFn, this, nullptr);
  if (mValues == nullptr || mValues->mIsValid != uTrue) {
    int e = errno ? errno : ENOMEM;
    genErrSet("new GenTrieValueUID() fail. err(%u:%s)", static_cast<unsigned>(e), strerror(e));
    return;
  }
  // An entry without its buffers must never receive a key.
  for (xui32 i = 0; i < mValues->mMaxBucketNum; ++i) {
    const GenTrieValue& v = mValues->mEntry[i]->mBase;
    if (v.mKey == nullptr || v.mValue == nullptr) return;  // the hook left its text
  }
  // mIsValid is set only when both tables, every entry's buffers and the root are in place.
  if (mSetRoot() != uTrue) return;
  mIsValid = uTrue;
}

GenTrie::~GenTrie() {
  // Buffers are freed through the entries before the tables are deleted, while those entries can
  // still be reached.
  if (mValues != nullptr) {
    for (xui32 i = 0; i < mValues->mMaxBucketNum; ++i) {
      GenTrieValue& v = mValues->mEntry[i]->mBase;
      free(v.mKey);
      free(v.mValue);
      v.mKey = nullptr;
      v.mValue = nullptr;
    }
  }
  delete mValues;
  delete mPlanes;
  mValues = nullptr;
  mPlanes = nullptr;
  mIsValid = uFalse;
}

bool GenTrie::mHasRoot() {
  // Plane entry 0 must be in use, since every key walk starts from it.
  if (mPlanes != nullptr && mValues != nullptr && mPlanes->mMaxBucketNum > 0 && mPlanes->mEntry != nullptr &&
      mPlanes->mEntry[0]->mIsUsed == uTrue)
    return true;
  genErrSet("this MemoryMap(%p) is invalid. No have root plane", static_cast<void*>(this));
  return false;
}

GenTriePlane* GenTrie::mGetRoot() {
  GenTriePlane* root = (mPlanes != nullptr) ? mPlaneById(0) : nullptr;
  if (root == nullptr) genErrSet("get root plane fail");
  return root;
}

Boolean GenTrie::mSetRoot() {
  mForgetHits();
  GenTriePlane* root = nullptr;
  // Asks the plane table for id 0 specifically, so the root always has that id.
  if (mPlanes == nullptr || mPlanes->mPreISet(0, &root, nullptr, nullptr, uFalse) != uTrue) {
    genErrSet("set root plane fail (%u).", 0u);
    return uFalse;
  }
  root->mInit(0);
  // The sentinel keeps the root from ever becoming empty.
  setCell(root->mThis, genTrieCellTypeValue, -1);
  root->mUsedNum = 1;
  return uTrue;
}

GenTrieValue* GenTrie::mNewValue() {
  mForgetHits();
  xi32 id = 0;
  GenTrieValue* v = nullptr;
  if (mValues->mPreSet(&id, &v, nullptr, nullptr) != uTrue) {
    genErrSet("new assign value fail");
    return nullptr;
  }
  // An entry made by a growth whose hook found no memory gets its buffers
  // now, or is given back.
  if (v->mKey == nullptr || v->mValue == nullptr) {
    if (!giveBuffers(v, mMaxKeyLen, mMaxValueLen)) {
      mValues->mReset(id);
      genErrSet("new assign value fail");
      return nullptr;
    }
  }
  // mID is stamped on every hand-out, so the record carries the id its cell will point at.
  v->mID = id;
  return v;
}

GenTriePlane* GenTrie::mNewPlane() {
  xi32 id = 0;
  GenTriePlane* p = nullptr;
  if (mPlanes->mPreSet(&id, &p, nullptr, nullptr) != uTrue) {
    genErrSet("new assign plane fail");
    return nullptr;
  }
  // A reused entry may hold old cells, so mInit empties it and records its id.
  p->mInit(id);
  return p;
}

GenTriePlane* GenTrie::mPlaneById(xi32 id) {
  GenTriePlane* p = nullptr;
  // Null when the table does not find the id; callers then set their own error text.
  if (mPlanes->mFind(id, &p, nullptr) != uTrue) return nullptr;
  return p;
}

GenTrieValue* GenTrie::mValueById(xi32 id) {
  GenTrieValue* v = nullptr;
  if (mValues->mFind(id, &v, nullptr) != uTrue) return nullptr;
  return v;
}

Boolean GenTrie::mSet(const void* key, xui32 keyLen, const void* val, xui32 valLen, xui32* rIdx) {
  mForgetHits();
  if (key == nullptr || keyLen == 0) {
    genErrSet("invalid null input . key(%p) keyLen(%u)", key, keyLen);
    return uFalse;
  }
  if (valLen != 0 && val == nullptr) {
    genErrSet("invalid input. valLen(%u) != 0 && val(%p) == 0", valLen, val);
    return uFalse;
  }
  // Both buffers were sized to these maxima, so longer input would run past them.
  if (keyLen > mMaxKeyLen || valLen > mMaxValueLen) {
    genErrSet("keyLen(%u) over maxKeyLen(%u) or valLen(%u) over maxValueLen(%u)", keyLen, mMaxKeyLen, valLen,
              mMaxValueLen);
    return uFalse;
  }
  if (!mHasRoot()) return uFalse;
  GenTrieValue* v = nullptr;
  // The walk links the key's cell before its bytes are written below; nothing reads the record in
  // between.
  if (mPlaneById(0)->mGetTrieValue(static_cast<const unsigned char*>(key), keyLen, this, &v, 0) != uTrue)
    return uFalse;
  // The id goes out first: a caller may point rIdx into the value it stores.
  if (rIdx != nullptr) *rIdx = static_cast<xui32>(v->mID);
  v->mKeyLen = keyLen;
  memcpy(v->mKey, key, keyLen);
  v->mValLen = valLen;
  // memmove copes with val overlapping the record's own buffer; an empty value copies nothing.
  if (valLen != 0) memmove(v->mValue, val, valLen);
  return uTrue;
}

namespace {
// Needs n of at least 1 and slots a power of two. Example: "ab" gives 2*131 + 97*31 + 98*7 + 98 =
// 4053, and 4053 & 63 = 21.
inline xui32 hitSlot(const unsigned char* k, xui32 n, xui32 slots) {
  return (n * 131u + k[0] * 31u + k[n - 1] * 7u + k[n / 2]) & (slots - 1);
}
}  // namespace

void GenTrie::mForgetHits() { memset(mHit, 0, sizeof(mHit)); }

Boolean GenTrie::mFind(const void* key, xui32 keyLen, void** val, xui32* valLen) {
  if (key == nullptr || keyLen == 0 || val == nullptr || valLen == nullptr) {
    genErrSet("invalid null input . key(%p) keyLen(%u) val(%p) valLen(%p)", key, keyLen, static_cast<void*>(val),
              static_cast<void*>(valLen));
    return uFalse;
  }
  if (keyLen > mMaxKeyLen) {
    genErrSet("keyLen(%u) over maxKeyLen(%u)", keyLen, mMaxKeyLen);
    return uFalse;
  }
  if (!mHasRoot()) return uFalse;
  const unsigned char* k = static_cast<const unsigned char*>(key);
  // A reference to the slot, so a successful walk below refills it.
  GenTrieValue*& hit = mHit[hitSlot(k, keyLen, kHitSlots)];
  // Two keys can share a slot, so the cached record's whole key is compared; a mismatch falls
  // through to the walk.
  if (hit != nullptr && hit->mKeyLen == keyLen && memcmp(hit->mKey, k, keyLen) == 0) {
    *val = hit->mValue;
    *valLen = hit->mValLen;
    return uTrue;
  }
  xi32 id = 0;
  if (mPlaneById(0)->mFindValID(k, keyLen, this, &id, 0) != uTrue) return uFalse;
  GenTrieValue* v = mValueById(id);
  if (v == nullptr) {
    genErrSet("find value fail. valID(%u)", static_cast<unsigned>(id));
    return uFalse;
  }
  hit = v;
  *val = v->mValue;
  *valLen = v->mValLen;
  return uTrue;
}

Boolean GenTrie::mFind(xui32 valID, void** val, xui32* valLen) {
  if (val == nullptr || valLen == nullptr) {
    genErrSet("invalid null input, val(%p) valLen(%p)", static_cast<void*>(val), static_cast<void*>(valLen));
    return uFalse;
  }
  if (mValues == nullptr) {
    genErrSet("this MemoryMap(%p) is invalid. No have root plane", static_cast<void*>(this));
    return uFalse;
  }
  GenTrieValue* v = nullptr;
  // Goes straight to the value table by id, with no key compare and no root check, and returns
  // whatever record the table holds under that id.
  if (mValues->mFind(static_cast<xi32>(valID), &v, nullptr) != uTrue) return uFalse;
  *val = v->mValue;
  *valLen = v->mValLen;
  return uTrue;
}

Boolean GenTrie::mReset(const void* key, xui32 keyLen) {
  mForgetHits();
  if (key == nullptr || keyLen == 0) {
    genErrSet("invalid null input . key(%p) keyLen(%u)", key, keyLen);
    return uFalse;
  }
  if (keyLen > mMaxKeyLen) {
    genErrSet("keyLen(%u) over maxKeyLen(%u)", keyLen, mMaxKeyLen);
    return uFalse;
  }
  if (!mHasRoot()) return uFalse;
  // The released flag goes unused: the root's sentinel keeps its count above zero, so the root is
  // never released.
  Boolean released = uFalse;
  return mPlaneById(0)->mReset(static_cast<const unsigned char*>(key), keyLen, this, &released, 0);
}

void GenTrie::mClean() {
  mForgetHits();
  if (mPlanes == nullptr || mValues == nullptr) return;
  mPlanes->mClean();
  mValues->mClean();
  // The root plane 0 and its sentinel are made again after both tables are cleaned.
  mSetRoot();
}
