// Byte-wise trie: maps raw byte-string keys (at most mMaxKeyLen bytes) to
// small byte-string values (at most mMaxValueLen bytes) and gives every
// stored key a value id through which its value can be fetched again.
//
// The trie is built of 256-way planes indexed by the next key byte. A key
// sits as a value in the first cell where its prefix is unique; a plane is
// added only where two keys share a prefix. Planes and value records live in
// two growable id tables, so every link is an id, never a pointer, and a
// stored value stays at one address while it is stored. Failures leave their
// reason in errorData.string; the trie never logs.
#ifndef GENTRIE_H
#define GENTRIE_H

#include "GenUId.h"
#include "UType.h"

class GenTrie;

enum GenTrieCellType : int {
  genTrieCellTypePlane = 1,  // mKey is a child plane id
  genTrieCellTypeValue = 2   // mKey is a value id
};

// Text of a cell type; unknown values give "GenTrieCellType(<n>)".
const char* genTrieCellType2Str(GenTrieCellType type);

struct GenTrieCell {
  GenTrieCellType mType;
  xi32 mKey;
  Boolean mIsUsed;  // uFalse: empty, whatever the other fields hold
};

// One stored key.
class GenTrieValue {
 public:
  xi32 mID;
  unsigned char* mKey;    // mMaxKeyLen bytes, owned by the value table entry
  xui32 mKeyLen;
  unsigned char* mValue;  // mMaxValueLen bytes, owned by the value table entry
  xui32 mValLen;

  // Gives the record its two zero-filled buffers.
  void mInit(xui32 maxKeyLen, xui32 maxValueLen);
};

// One 256-way node. The steps below walk down from this plane at `depth`
// with the rest of the key.
class GenTriePlane {
 public:
  xi32 mID;
  xui32 mUsedNum;  // used cells, mThis included
  GenTrieCell mCells[256];
  GenTrieCell mThis;  // the key that ends exactly at this plane

  void mInit(xi32 id);
  // Finds or makes the cell for a new key and hands out a fresh value record.
  Boolean mGetTrieValue(const unsigned char* rest, xui32 len, GenTrie* trie, GenTrieValue** value, xui32 depth);
  // The value id stored for the key.
  Boolean mFindValID(const unsigned char* rest, xui32 len, GenTrie* trie, xi32* valID, xui32 depth);
  // Removes the key; *isReleased tells whether this plane was released.
  Boolean mReset(const unsigned char* rest, xui32 len, GenTrie* trie, Boolean* isReleased, xui32 depth);
};

typedef GenUId<GenTriePlane> GenTriePlaneUID;
typedef GenUIdEntry<GenTriePlane> GenTriePlaneUIDEntry;
typedef GenUId<GenTrieValue> GenTrieValueUID;
typedef GenUIdEntry<GenTrieValue> GenTrieValueUIDEntry;

// New-entry hook of the value table: allocates the entry's buffers.
void genTrieValueNewFn(void* entry, void* userArg);

class GenTrie {
 public:
  GenTriePlaneUID* mPlanes;  // plane id 0 is the root
  GenTrieValueUID* mValues;
  Boolean mIsValid;
  xui32 mMaxKeyLen;
  xui32 mMaxValueLen;
  xui32 mMaxPlaneNum;  // initial plane entries and grow step
  xui32 mMaxValueNum;  // initial value entries and grow step

  GenTrie(xui32 maxKeyLen, xui32 maxValueLen, xui32 planeNum, xui32 valueNum);
  ~GenTrie();
  GenTrie(const GenTrie&) = delete;
  GenTrie& operator=(const GenTrie&) = delete;

  // Inserts a new key; a key already stored fails. The value id is written
  // to *rIdx before the value is copied, so rIdx may point into `val`.
  Boolean mSet(const void* key, xui32 keyLen, const void* val, xui32 valLen, xui32* rIdx = nullptr);
  // *val points at the stored value inside the trie.
  Boolean mFind(const void* key, xui32 keyLen, void** val, xui32* valLen);
  Boolean mFind(xui32 valID, void** val, xui32* valLen);
  Boolean mReset(const void* key, xui32 keyLen);
  // Empties the trie and makes the root again; ids are not rewound.
  void mClean();
  GenTriePlane* mGetRoot();
  Boolean mSetRoot();

  // Allocation and lookup of planes and value records by id (used by the
  // plane steps).
  GenTrieValue* mNewValue();
  GenTriePlane* mNewPlane();
  GenTriePlane* mPlaneById(xi32 id);
  GenTrieValue* mValueById(xi32 id);

 private:
  bool mHasRoot();
  void mForgetHits();

  // Keys found lately, by a hash of length and end bytes: a table of names
  // asks for the same few keys again and again, and a hit costs one
  // compare instead of a walk. Emptied by every change of the trie.
  static constexpr xui32 kHitSlots = 64;
  GenTrieValue* mHit[kHitSlots];
};

#endif  // GENTRIE_H
