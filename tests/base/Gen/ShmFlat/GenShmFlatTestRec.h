// Fixture records with the sizes of the records the IPC and HA segments keep
// (all 4-byte aligned, as those records are), their list and hash instances,
// and small helpers of the flat-hash tests.
#ifndef GENSHMFLATTESTREC_H
#define GENSHMFLATTESTREC_H

#include <string>

#include "GenShmArray.h"
#include "GenShmFlatHash.h"
#include "ShmTestUtil.h"

namespace flatfix {

template <int Size>
struct Rec {
  xui32 mId;
  char mBody[Size - 4];
};

typedef Rec<152> HostRec;      // host record of the IPC segment
typedef Rec<18224> RelayRec;   // relay record of the IPC segment
typedef Rec<136> LBlkRec;      // local block record
typedef Rec<72> GBlkRec;       // global block record
typedef Rec<160> VClustRec;    // HA virtual cluster
typedef Rec<336> VServerRec;   // HA virtual server
typedef Rec<184> VipRec;       // HA virtual IP
static_assert(sizeof(HostRec) == 152 && sizeof(RelayRec) == 18224 && sizeof(LBlkRec) == 136 &&
                  sizeof(GBlkRec) == 72 && sizeof(VClustRec) == 160 && sizeof(VServerRec) == 336 &&
                  sizeof(VipRec) == 184 && alignof(LBlkRec) == 4,
              "fixture record sizes");

GEN_SHM_ARRAY_DECLARE(HostShmArray, HostRec);
GEN_SHM_ARRAY_DECLARE(RelayShmArray, RelayRec);
GEN_SHM_ARRAY_DECLARE(VClustShmArray, VClustRec);
GEN_SHM_ARRAY_DECLARE(VServerShmArray, VServerRec);
GEN_SHM_ARRAY_DECLARE(VipShmArray, VipRec);
GEN_SHM_FLAT_HASH_DECLARE(LBlkShmHash, LBlkRec);
GEN_SHM_FLAT_HASH_DECLARE(GBlkShmHash, GBlkRec);

template <class R>
R rec(xui32 id) {
  R r;
  memset(static_cast<void*>(&r), 0, sizeof(r));
  r.mId = id;
  return r;
}

inline std::string err() { return errorData.string; }
inline void clearErr() { errorData.string[0] = '\0'; }

// Bucket head b of a formatted hash, read through the head's own offsets.
template <class H>
xi32 bucketHead(const H* h, xui32 b) {
  return reinterpret_cast<const xi32*>(reinterpret_cast<const char*>(h) + h->mKeyBEntry)[b];
}
template <class H>
typename H::Entry* entryAt(H* h, xui32 i) {
  return reinterpret_cast<typename H::Entry*>(reinterpret_cast<char*>(h) + h->mKeyEntry) + i;
}
template <class H>
typename H::EntryList* listAt(H* h, xui32 i) {
  return reinterpret_cast<typename H::EntryList*>(reinterpret_cast<char*>(h) + h->mKeyList) + i;
}

}  // namespace flatfix

#endif  // GENSHMFLATTESTREC_H
