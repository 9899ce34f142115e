// The registration core's operations on its binding store: taking and
// freeing binding rows, finding a binding by id or by AOR plus a key,
// keeping the AOR and PRID hashes in step with the bindings, removing stale
// unfinished bindings of a UE, storing authentication vectors, backup copies
// and filling a new binding from a REGISTER.
//
// All results are Boolean (uTrue on success); every refusal logs and leaves
// the store as it was, except that stale ids met during a search are dropped
// from the AOR entry. Returned record and value pointers point into shared
// memory (the caller changes bindings in place) and stay valid until the row
// or entry is freed. Without a running core (sipRegTables() null) every
// function refuses.
//
// Hash values: slots are not compact (an id is removed by zeroing its slot,
// a new id takes the first zero slot), an id is held once, an entry whose
// count reaches 0 is deleted. Keys are the text cut to 127 characters; the
// key length is the text length without the NUL. Slot and count changes are
// made in place without lock or notification; inserting and deleting
// entries, taking and freeing rows go through the tables' locks.
//
// Single thread (the event loop).
#ifndef SIPREGDATA_H
#define SIPREGDATA_H

#include <cstdint>

#include "SipMsgTypes.h"
#include "SipRegTypes.h"
#include "SipTrsTypes.h"
#include "UType.h"

// Search key kinds of the AOR-and-key find.
enum SipRegKeyType : int {
  sipRegKeyType_CanContact = 1,
  sipRegKeyType_Prid = 2,
  sipRegKeyType_CallId = 3,
};

// Longest MD5-KT nonce a vector may carry: its Base64 text and NUL must fit
// the binding's 128-byte nonce.
constexpr xui32 SIP_REG_MAX_KT_NONCE_LEN = 93;

// Takes the next free row of the cluster (round robin), zeroes it, sets the
// ids; *ppBindCtx = the row.
Boolean sipRegGetBindCtx(uint8_t clustId, uint8_t instId, SipRegBindCtx** ppBindCtx);
// Writes a record into the free row uid of the cluster (a used row refuses).
Boolean sipRegSetBindCtx(uint8_t clustId, int uid, const SipRegBindCtx* pBindCtx);
// By id: cluster from bits 56-63, row from 0-31; the row's stored id must be
// the whole id asked for (a row freed and taken again is refused). On
// failure *ppBindCtx must not be used.
Boolean sipRegFindBindCtx(SipRegBindId bindId, SipRegBindCtx** ppBindCtx);
// The binding of the AOR whose key of keyType equals key exactly.
Boolean sipRegFindBindCtx(uint8_t clustId, const char* aor, const char* key, int keyType,
                          SipRegBindCtx** ppBindCtx);
// Removes a binding: timers (when stopTimer), its pending transaction when
// that transaction still names it, its AOR and PRID hash entries, the
// replaced binding's flag, then the row (bindId becomes 0).
Boolean sipRegRemoveBindCtx(SipRegBindId bindId, Boolean stopTimer);
Boolean sipRegRemoveBindCtx(SipRegBindCtx* pBindCtx, Boolean stopTimer);

// The stored hash value of a key (in place).
Boolean sipRegGetAor2Bind(const char* aor, uint8_t clustId, SipRegAor2Bind** ppAor2Bind);
Boolean sipRegGetPrid2Bind(const char* prid, uint8_t clustId, SipRegPrid2Bind** ppPrid2Bind);
// Adds the id to the key's entry (creating it); refuses a sixth id.
Boolean sipRegInsertAorHash(SipRegBindId bindId, const char* aor, uint8_t clustId);
Boolean sipRegInsertPridHash(SipRegBindId bindId, const char* prid, uint8_t clustId);
// Removes the id from the key's entry; an absent entry or id is uTrue.
Boolean sipRegDeleteAorHash(SipRegBindId bindId, const char* aor, uint8_t clustId);
Boolean sipRegDeletePridHash(SipRegBindId bindId, const char* prid, uint8_t clustId);
// Enters (removes) the binding under the canonical forms of its associated
// URIs that differ from its AOR and, when the Boolean is set, under its AOR.
// Only an insertion under the AOR itself fails the call.
Boolean sipRegInsertAorsInHash(SipRegBindCtx* pBindCtx, Boolean doInsBindAor);
Boolean sipRegDeleteAorsInHash(SipRegBindCtx* pBindCtx, Boolean doDelBindAor);

// Removes the bindings of aor below Registered that share the contact (or,
// with a PRID, the PRID) of a REGISTER under another Call-ID.
Boolean sipClearAuthRegBindCtx(uint8_t clustId, const char* aor, const char* callId, const char* contact,
                               const char* prid);
// Stores one authentication vector as entry nNumItem of nNumberAuthItem.
// Refused: an index below 0, not below the count or beyond the 5 places, a
// count above 5, a vector without the parts of its algorithm or with a
// length beyond its field (a nonce above 93 bytes, whose Base64 would not
// fit the binding's nonce).
Boolean sipRegSetAuthBindCtx(SipRegBindCtx* pBindCtx, const SipAuthInfo* pAuthInfo, int nNumItem,
                             int nNumberAuthItem);
// Used rows of the cluster (its counters rebuilt first when marked).
Boolean sipRegGetBindCnt(uint8_t clustId, xui32* pBindCnt);
Boolean sipRegGetBkpCtx(const SipRegBindCtx* pBindCtx, SipRegBkpBinding* pBkpBinding);
// Builds a binding from a backup (timers, transaction, authCnt and
// replaceBindId cleared) and writes it into the free row uid. A backup whose
// id names another cluster is refused: its row could never be found by id.
Boolean sipRegSetBkpCtx(uint8_t clustId, int uid, const SipRegBkpBinding* pBkpBinding);
// Fills a row just taken from a REGISTER and enters it under its AOR. The
// stored contact lacks the Contact's expires parameter; the message keeps
// it. The caller removes the binding after a failure.
Boolean sipRegInitBindCtx(SipRegBindCtx* pBindCtx, const char* aor, const SipContactValue* pContactVal,
                          const char* canContact, const char* prid, SipMsgId msgId, SipTrsId trsId,
                          Boolean usePrid);

// The contact text of the first Contact of msgId without an expires
// parameter, into contact (SIP_REG_CONTACT_LEN bytes): the parameter is
// taken out of the message, the raw text copied, and the parameter put back.
// *pRawLen = the raw text length. uFalse when the Contact cannot be read.
Boolean sipRegReadContactText(SipMsgId msgId, char* contact, xui32* pRawLen);

// The associated-URI count and default index of a list, bounded by its 10
// places (a row may arrive by replication with anything in them).
xui32 sipRegAssocUriCnt(const SipRegAssocUriList* pList);
// The vector in use of a binding, or null when the index is outside the
// stored vectors.
const SipAuthInfo* sipRegCurrAuthInfo(const SipRegBindCtx* pBindCtx);

#endif  // SIPREGDATA_H
