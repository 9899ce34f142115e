// Records and values of the HA segment: virtual clusters, virtual servers and
// virtual-cluster IP addresses (VIPs), the HA status of a virtual server and
// the HA mode of the node.
//
// The HA manager writes these records into the HA segment and every process
// of the node reads them in place, so each is a plain trivially copyable
// struct whose size and field offsets are pinned below. Integers are in the
// host's byte order; texts are NUL-terminated within their width (a reader
// never relies on that: see HaShm.h). Ids of clusters, servers, hosts and
// blocks are 8 bits, VIP ids 32 bits.
#ifndef HAREC_H
#define HAREC_H

#include <cstddef>
#include <type_traits>

#include "BkType.h"
#include "ScfgId.h"
#include "UType.h"

// Status of a virtual server. Bit 0 marks the active side, bit 1 the standby
// side; UNKNOWN is neither. Any 32-bit value can be stored.
enum HaStatus : xui32 {
  haStatus_UNKNOWN = 0,
  haStatus_ACTIVE = 1,
  haStatus_STANDBY = 2,
  haStatus_ACT_ALONE = 0x10000001,
  haStatus_SBY_ALONE = 0x10000002
};

constexpr xui32 HA_STATUS_ACT_BIT = 0x1;
constexpr xui32 HA_STATUS_SBY_BIT = 0x2;

// Mode of the node; a segment nobody has written a mode into holds 0.
enum HaMode : xui32 { haMode_Running = 1, haMode_LockedRunning = 2, haMode_Dormant = 3 };

// Widths of the record fields.
constexpr xui32 HA_NAME_LEN = 64;       // names and cluster types, with the NUL
constexpr xui32 HA_IP_LEN = 47;         // address and netmask texts, with the NUL
constexpr xui32 HA_MAX_VSERVER_PER_VCLUST = 2;
constexpr xui32 HA_MAX_VIP_PER_VCLUST = 4;
constexpr xui32 HA_MAX_BLOCK_PER_VSERVER = 256;
constexpr xui32 HA_MAX_LINKSET_PER_VIP = 2;

// Virtual cluster: a named, typed pair of virtual servers with its VIPs.
struct HaVClust {
  xVClustID mID;
  char mName[HA_NAME_LEN];
  char mType[HA_NAME_LEN];  // e.g. "OAMS" for the OAM cluster
  xuc8 mPad1[3];
  xui32 mVServerNum;  // used entries of mVServerID (at most 2)
  xVServerID mVServerID[HA_MAX_VSERVER_PER_VCLUST];
  xuc8 mPad2[2];
  xui32 mVIPNum;  // used entries of mVIPID (at most 4)
  xui32 mVIPID[HA_MAX_VIP_PER_VCLUST];
};

// Virtual server: a unit on one host that runs a set of blocks.
struct HaVServer {
  xVServerID mID;
  char mName[HA_NAME_LEN];
  xuc8 mPad1[3];
  HaStatus mStatus;  // written in place by the HA manager: read it with haShmLoadStatus
  xVClustID mVClustID;
  xHostID mHostID;
  xuc8 mPad2[2];
  xui32 mBlockNum;  // used entries of mBlockID
  xBlockID mBlockID[HA_MAX_BLOCK_PER_VSERVER];
};

// Virtual IP address of a cluster.
struct HaVIP {
  xui32 mID;
  BkIPvMode mIPvMode;
  char mIP[HA_IP_LEN];
  char mNetmask[HA_IP_LEN];
  char mName[HA_NAME_LEN];
  xuc8 mPad1[2];
  xui32 mLinkSetNum;  // used entries of mLinkSetID (at most 2)
  xui32 mLinkSetID[HA_MAX_LINKSET_PER_VIP];
  xVClustID mVClustID;
  xuc8 mPad2[3];
};

// The status word of a record that another process may be writing.
inline HaStatus haShmLoadStatus(const HaVServer* vs) { return __atomic_load_n(&vs->mStatus, __ATOMIC_ACQUIRE); }

// ---------------------------------------------------------------------------
// Layout pinned: other processes map the same bytes.
#define HA_REC_AT(T, f, off) static_assert(offsetof(T, f) == (off), #T "::" #f " offset")
static_assert(sizeof(BkIPvMode) == 4, "BkIPvMode fields are 4 bytes");
static_assert(sizeof(HaVClust) == 160, "HaVClust is 160 bytes");
HA_REC_AT(HaVClust, mName, 1);
HA_REC_AT(HaVClust, mType, 65);
HA_REC_AT(HaVClust, mVServerNum, 132);
HA_REC_AT(HaVClust, mVServerID, 136);
HA_REC_AT(HaVClust, mVIPNum, 140);
HA_REC_AT(HaVClust, mVIPID, 144);
static_assert(sizeof(HaVServer) == 336, "HaVServer is 336 bytes");
HA_REC_AT(HaVServer, mName, 1);
HA_REC_AT(HaVServer, mStatus, 68);
HA_REC_AT(HaVServer, mVClustID, 72);
HA_REC_AT(HaVServer, mHostID, 73);
HA_REC_AT(HaVServer, mBlockNum, 76);
HA_REC_AT(HaVServer, mBlockID, 80);
static_assert(sizeof(HaVIP) == 184, "HaVIP is 184 bytes");
HA_REC_AT(HaVIP, mIPvMode, 4);
HA_REC_AT(HaVIP, mIP, 8);
HA_REC_AT(HaVIP, mNetmask, 55);
HA_REC_AT(HaVIP, mName, 102);
HA_REC_AT(HaVIP, mLinkSetNum, 168);
HA_REC_AT(HaVIP, mLinkSetID, 172);
HA_REC_AT(HaVIP, mVClustID, 180);
#undef HA_REC_AT
static_assert(std::is_trivially_copyable<HaVClust>::value && std::is_trivially_copyable<HaVServer>::value &&
                  std::is_trivially_copyable<HaVIP>::value,
              "segment records are plain bytes");
static_assert(alignof(HaVClust) <= 4 && alignof(HaVServer) <= 4 && alignof(HaVIP) <= 4,
              "records are at most 4-aligned inside their slots");

#endif  // HAREC_H
