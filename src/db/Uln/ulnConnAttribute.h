// Connection attributes the server refused, and switching them off.
//
// When the server answers a property get or set with a code whose upper 20
// bits are 0x420DB (it does not know the property), the connection stops
// using the matching attribute for the rest of the session instead of
// failing: the property id and the attribute id go into two small growable
// id sets that are emptied at the start of every connect.
#ifndef ULN_CONN_ATTRIBUTE_H
#define ULN_CONN_ATTRIBUTE_H

#include "acpTypes.h"

struct ulnFnContext;
struct ulnDbc;

// Attribute ids (rows of the attribute table) this unit names.
constexpr acp_sint32_t ULN_CONN_ATTR_TXN_ISOLATION = 13;
constexpr acp_sint32_t ULN_CONN_ATTR_LOB_CACHE_THRESHOLD = 71;
constexpr acp_sint32_t ULN_CONN_ATTR_MAX = 80;

// Server properties this unit names.
constexpr acp_sint32_t ULN_PROPERTY_ISOLATION_LEVEL = 8;
constexpr acp_sint32_t ULN_PROPERTY_LOB_CACHE_THRESHOLD = 29;
constexpr acp_sint32_t ULN_PROPERTY_30 = 30;

struct ulnConnAttrArr {
  acp_sint32_t* mArr;        // refused attribute ids
  acp_uint32_t mCnt;
  acp_uint32_t mSize;        // capacity in bytes
  acp_sint32_t* mPropArr;    // refused property ids
  acp_uint32_t mPropCnt;
  acp_uint32_t mPropSize;    // capacity in bytes
};

// No storage, counts 0.
void ulnConnAttrArrInit(ulnConnAttrArr* aArr);
// Counts 0, storage kept (start of every connect).
void ulnConnAttrArrReInit(ulnConnAttrArr* aArr);
// Frees the storage.
void ulnConnAttrArrFinal(ulnConnAttrArr* aArr);
// Insert once; storage starts at 8 ids and doubles. On allocation failure
// both sets are freed and emptied and the call fails (-1).
acp_sint32_t ulnConnAttrArrAddId(ulnConnAttrArr* aArr, acp_sint32_t aId);
acp_sint32_t ulnConnAttrArrAddPropertyId(ulnConnAttrArr* aArr, acp_sint32_t aPropertyId);
// 0 when present, -1 when absent or empty.
acp_sint32_t ulnConnAttrArrHasId(ulnConnAttrArr* aArr, acp_sint32_t aId);
acp_sint32_t ulnConnAttrArrHasPropertyId(ulnConnAttrArr* aArr, acp_sint32_t aPropertyId);

// The server refused property aPropertyId on aDbc: 29 sets the LOB cache
// threshold to 0 and switches attribute 71 off; 8 sets the isolation to 0
// and switches attribute 13 off; 30 changes nothing; each then enters the
// refused property set. Any other property posts HY000 "Incompatible
// property : [UNKNOWN]. Upgrade server." and fails. A failed insertion
// posts HY001 with "ulnSetConnectAttrOff". 0 or -1.
acp_sint32_t ulnSetConnectAttrOff(ulnFnContext* aFnContext, ulnDbc* aDbc, acp_sint32_t aPropertyId);

#endif  // ULN_CONN_ATTRIBUTE_H
