// Small functions of the registration core shared by the receive path, the
// state machine, the response builder and the API: canonical URIs, the
// star-Contact and expires questions asked of a REGISTER, a parameter
// search among a header's values, the instance UUID of a Contact, the public
// and temporary GRUU values (RFC 5627) and the text dumps of the records.
//
// Every function fails soft: a MIN line for operational failures, a DEB2
// line for argument faults, and uFalse; none changes a binding. The dumps
// write into their own process-wide buffer and return it (the next call of
// the same function overwrites it; not reentrant); a null record gives the
// empty text. Single thread (the event loop).
//
// Temporary GRUU. The token is Base64 (standard alphabet, "=" completion)
// of AES-128-CBC, under the core's GRUU key and a fixed initial vector, of
// the text "%d|aor" (seconds since the epoch mod 10000, the AOR), the last
// block completed with zero bytes. It is read back only by this core, so
// the vector is a constant of the core. Tokens that come back from the
// network are untrusted: a decoded length of 0 or not a whole number of
// blocks is refused, the decrypted text is terminated, and the AOR copy is
// bounded to 127 characters.
#ifndef SIPREGUTIL_H
#define SIPREGUTIL_H

#include <cstdint>

#include "SipMsgTypes.h"
#include "SipRegTypes.h"
#include "UType.h"

// Buffer sizes of the GRUU makers' outputs for an AOR of up to 127
// characters and a UUID of up to 1023 (a Contact holds at most 1023).
constexpr xui32 SIP_REG_UUID_LEN = 1024;
constexpr xui32 SIP_REG_PGRUU_LEN = SIP_REG_URI_LEN + SIP_REG_UUID_LEN + 32;
constexpr xui32 SIP_REG_TGRUU_LEN = 352;

// The fixed initial vector of every temporary GRUU, both directions.
extern const unsigned char SIP_REG_TGRUU_IV[16];

// Text of an event id of any family of the binding state machine.
const char* STR_SipRegEvt(xui32 evt);

// Canonical text (scheme, user info, host; no port) of uri into canUri
// (canUriSize bytes).
Boolean sipRegUtilMakeCanonicalUri(const char* uri, char* canUri, xui16 canUriSize);
// mSTAR of the first Contact value of the message.
Boolean sipRegIsStarContact(SipMsgId msgId);
// The expiry a REGISTER asks for: the first Contact's expires parameter,
// else the Expires header (leading digits), else -1. uFalse (nothing
// written) when the message has no readable Contact.
Boolean sipRegDetermineExpires(SipMsgId msgId, int* pExpires);
// The Expires header read as a decimal number (leading digits, at most
// INT_MAX); -1 when the header is absent or starts with no digit.
// *pPresent (when given) tells whether the header is there.
int sipRegExpiresHeader(SipMsgId msgId, Boolean* pPresent);
// uTrue when one raw value of header equals param exactly (case counts).
Boolean sipRegCheckPrmFromHeader(SipMsgId msgId, const char* header, const char* param);
// The instance UUID of a Contact text into buf (bufSize bytes): the text
// after "uuid:" (or after "uuid%3A") in the +sip.instance parameter up to
// the first '>'. uFalse when there is none, when "uuid" ends the text or
// when the UUID does not fit.
Boolean sipRegUtilGetSipInsValue(const char* contact, char* buf, xui32 bufSize);
// pub-gruu="aor;gr=urn%3Auuid%3Auuid" into pGruu (pGruuSize bytes).
Boolean sipRegUtilSetPGruuValue(const char* aor, const char* uuid, char* pGruu, xui32 pGruuSize);
// temp-gruu="sip:tgruu.<token><@host of aor>;gr" into tGruu (tGruuSize
// bytes). The UUID must be given but does not enter the value.
Boolean sipRegUtilSetTGruuValue(const char* aor, const char* uuid, char* tGruu, xui32 tGruuSize);
// The AOR a temporary GRUU carries, into aor (SIP_REG_URI_LEN bytes).
Boolean sipRegUtilGetTGruuValue(const char* tGruu, char* aor);

const char* STR_SipRegTime(const SipRegTime* pTime);
const char* STR_SipRegFlags(const SipRegFlags* pFlags);
const char* STR_SipRegAssocUriList(const SipRegAssocUriList* pList);
const char* STR_SipRegAor2Bind(const SipRegAor2Bind* pAor2Bind);
const char* STR_SipRegPrid2Bind(const SipRegPrid2Bind* pPrid2Bind);
const char* STR_SipRegBindCtx(const SipRegBindCtx* pBindCtx);

// Local time "%04d-%02d-%02d %02d:%02d:%02d.%03d" of a time value into buf
// (at least 32 bytes), or "-" when its seconds are 0.
const char* sipRegTimeText(const struct timeval* tv, char* buf, xui32 bufLen);

#endif  // SIPREGUTIL_H
