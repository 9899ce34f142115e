// Plain value types of the call-model framework that the IMS header
// functions fill and the context records keep: the fixed CSCF texts, the
// charging addresses, a peer's domain address, the context id and the media
// kind of a session description.
//
// Every type here is trivially copyable and holds no pointer, so that it can
// lie in a shared-memory context record and be replicated byte for byte; the
// sizes and offsets below are part of that contract.
#ifndef BCMTYPE_H
#define BCMTYPE_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "CscfComENUM.h"
#include "UType.h"

// Texts of 128 bytes (127 characters and a NUL): a URI, a name, an IMS
// charging identity, an inter-operator identifier, a visited network id.
constexpr xui32 CSCF_TEXT_LEN = 128;
typedef char CscfURI[CSCF_TEXT_LEN];
typedef char CscfName[CSCF_TEXT_LEN];
typedef char CscfICID[CSCF_TEXT_LEN];
typedef char CscfIOI[CSCF_TEXT_LEN];
typedef char CscfVNID[CSCF_TEXT_LEN];
// The cha charging parameter: 15 characters and a NUL.
constexpr xui32 CSCF_CHA_LEN = 16;
typedef char CscfChaParm[CSCF_CHA_LEN];

// Charging function addresses: primary and secondary event charging
// function (ECF) and charging collection function (CCF).
struct CscfChrgAddr {
  CscfURI mPriEvtChrgFnc;
  CscfURI mSecEvtChrgFnc;
  CscfURI mPriChrgCollFnc;
  CscfURI mSecChrgCollFnc;
};

// Transport of a peer address.
enum B_domProtoType { domProtoType_UDP = 1, domProtoType_TCP = 2 };

// A network element's address: its domain, trust flag and transport
// address. Texts hold at most 63 characters.
struct T_domainAddr {
  char mDomain[64];
  Boolean mIsTrust;
  char mIP[64];
  B_ipVer mIPVer;
  xui16 mPort;
  B_domProtoType mProto;
};

// Id of one state-machine context of the framework (type, instance,
// cluster and creation second in the high word, the table slot in the low).
typedef xui64 BcmBcsmId;

// Media kind of a session description.
enum B_MediaType {
  MediaType_NONE = 0,
  MediaType_Audio = 1,
  MediaType_Video = 2,
  MediaType_AudioVideoMix = 3,
  MediaType_Image = 4,
  MediaType_Resv1 = 5,
  MediaType_Resv2 = 6,
  B_MediaType_Max = 7
};

// ---------------------------------------------------------------------------
// Frozen layout.
static_assert(std::is_trivially_copyable<CscfChrgAddr>::value, "CscfChrgAddr is a plain value");
static_assert(sizeof(CscfChrgAddr) == 512, "CscfChrgAddr is 512 bytes");
static_assert(offsetof(CscfChrgAddr, mSecEvtChrgFnc) == 128 &&
                  offsetof(CscfChrgAddr, mPriChrgCollFnc) == 256 &&
                  offsetof(CscfChrgAddr, mSecChrgCollFnc) == 384,
              "CscfChrgAddr layout");
static_assert(sizeof(B_domProtoType) == 4 && sizeof(B_ipVer) == 4 && sizeof(B_MediaType) == 4,
              "enumerations are stored as 32 bits");
static_assert(std::is_trivially_copyable<T_domainAddr>::value, "T_domainAddr is a plain value");
static_assert(offsetof(T_domainAddr, mIsTrust) == 64 && offsetof(T_domainAddr, mIP) == 68 &&
                  offsetof(T_domainAddr, mIPVer) == 132 && offsetof(T_domainAddr, mPort) == 136 &&
                  offsetof(T_domainAddr, mProto) == 140,
              "T_domainAddr layout");
static_assert(sizeof(T_domainAddr) == 144, "T_domainAddr is 144 bytes");
static_assert(sizeof(BcmBcsmId) == 8, "BcmBcsmId is 64 bits");

#endif  // BCMTYPE_H
