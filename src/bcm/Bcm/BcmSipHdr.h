// Typed access to the IMS extension headers of a SIP message named by its
// SipMsgId: P-Visited-Network-ID, the security agreement headers, the
// charging headers, P-UE-Flow-Info and Feature-Caps.
//
// Getters read the first value of their header (value 0 as the message
// model stores it) and decode it with the IMS header grammar through one
// shared context and arena (BcmSipHdrCom.h): a getter's decoded tree and
// any text it points a caller at (the non-standard mechanism name) live
// until the next getter runs. Setters compose their value in the one
// 1024-byte set buffer and add it in front of the header's existing values,
// so that the newest value is the one a getter reads; a composition of more
// than 1023 characters is refused, never cut, and caller texts that would
// break the header line (CR, LF, stray double quotes) are refused. A setter
// that returns uFalse leaves the message unchanged.
//
// Texts written into caller fields are always NUL-terminated and never
// longer than the field. Log lines go under library bit APP.
//
// Context: the SIP thread of the process only; nothing here is re-entrant.
#ifndef BCMSIPHDR_H
#define BCMSIPHDR_H

#include "BcmSipAbnf.h"
#include "BcmType.h"
#include "SipMsgTypes.h"
#include "UType.h"

// ---------------------------------------------------------------------------
// P-Visited-Network-ID.

// Adds the value "<pVNID>" (the id between double quotes, as it stands) in
// front of the header's values. uFalse for id 0, a null pVNID, an id holding
// CR, LF or an unescaped double quote (or ending in a lone backslash), an id
// over 1021 characters, or a refusal of the message model.
Boolean bcmSipMsgSetPVisitNetID(SipMsgId msgId, const char* pVNID);
// Writes the first visited network of the first value into *pVNID (a token as
// it stands, a quoted string's bytes without the quotes; at most 127
// characters); further networks and all parameters are ignored. uTrue with
// *pVNID untouched when the header is absent. uFalse for id 0, a null
// pVNID, a failed read (pVNID untouched) or a value that does not decode
// (pVNID emptied).
Boolean bcmSipMsgGetPVisitNetID(SipMsgId msgId, CscfVNID* pVNID);

// ---------------------------------------------------------------------------
// Security-Client, Security-Server, Security-Verify.
//
// A getter judges the first mechanism of the first value (the message model
// keeps each comma-separated mechanism as a value of its own). It clears
// *pName and writes the mechanism's name; for "ipsec-3gpp" it zeroes *pParm
// and merges the members of every parameter element into it (a member of a
// later element overwrites the earlier one). uTrue exactly for
// "ipsec-3gpp" with at least one recognised parameter. Another standard name
// gives uFalse with *pParm untouched; a non-standard name gives uFalse with
// choice 2 and mOtherSecMechName pointing into a static 128-byte buffer that
// the next such getter overwrites. uFalse with both records untouched for
// id 0, a null pName or pParm, an absent header (no log line), a failed read
// or a value that does not decode.
Boolean bcmSipMsgGetSecurityClient(SipMsgId msgId, BCM_SecMechanismName* pName,
                                   BCM_SecMechParm* pParm);
Boolean bcmSipMsgGetSecurityServer(SipMsgId msgId, BCM_SecMechanismName* pName,
                                   BCM_SecMechParm* pParm);
Boolean bcmSipMsgGetSecurityVerify(SipMsgId msgId, BCM_SecMechanismName* pName,
                                   BCM_SecMechParm* pParm);
// A setter adds one value made of the standard name and the parameter text
// ("; ealg=..." first, "ealg=null" when the ealg bit is clear, then alg,
// spi-c, spi-s, port-c, port-s, prot, mod, q, each after "; "; a member whose
// value lies outside its enumeration is left out) in front of the header's
// values, for example "ipsec-3gpp; ealg=null" for an empty set. "tls" gives
// uTrue and adds nothing. uFalse, nothing added, for id 0, a null pName or
// pParm, a name that is not standard, a q text holding CR, LF or a double
// quote, or a refusal of the message model.
Boolean bcmSipMsgSetSecurityClient(SipMsgId msgId, const BCM_SecMechanismName* pName,
                                   const BCM_SecMechParm* pParm);
Boolean bcmSipMsgSetSecurityServer(SipMsgId msgId, const BCM_SecMechanismName* pName,
                                   const BCM_SecMechParm* pParm);
Boolean bcmSipMsgSetSecurityVerify(SipMsgId msgId, const BCM_SecMechanismName* pName,
                                   const BCM_SecMechParm* pParm);
// Builds a parameter set: zeroes *pParm, then stores each member whose bit is
// in bit_mask (other bits are ignored; values are not range-checked). The q
// text keeps at most 5 characters. Nothing happens for a null pParm.
void bcmSetSecMechParm(BCM_SecMechParm* pParm, xui32 bit_mask, const char* q, xi32 alg, xi32 prot,
                       xi32 mod, xi32 ealg, xui32 spi_c, xui32 spi_s, xui32 port_c, xui32 port_s);
// uTrue exactly when both names are standard and the same; a non-standard
// name equals nothing, not even the same text. uFalse for a null argument.
Boolean bcmCmpSecMechanismName(const BCM_SecMechanismName* pName1,
                               const BCM_SecMechanismName* pName2);
// uTrue when the masks are identical and every present member is equal (q
// compared as a number narrowed to float, so "0.1" equals "0.100" and "1"
// equals "1.0"). uFalse for a null argument.
Boolean bcmCmpSecMechParm(const BCM_SecMechParm* pParm1, const BCM_SecMechParm* pParm2);

// ---------------------------------------------------------------------------
// P-Charging-Function-Addresses and P-Charging-Vector.

// Adds "ecf=..;ecf=..;ccf=..;ccf=.." made of the non-empty fields (primary
// and secondary ECF, then primary and secondary CCF; values unquoted) in
// front of the header's values. uFalse for id 0, a null pAddr, a field
// holding CR, LF or a double quote, all four fields empty (the message
// model refuses the empty value) or a refusal of the model.
Boolean bcmSipMsgSetPChrgFnAddr(SipMsgId msgId, const CscfChrgAddr* pAddr);
// Reads the first value: each ccf goes to the primary CCF when it is still
// empty, else the secondary, else it is ignored; ecf likewise; other
// parameters are skipped. Values are copied as text (a quoted string without
// its quotes, an IPv6 reference without its brackets), at most 127
// characters. uTrue when the header was present and decoded. uFalse with
// *pAddr untouched for id 0, a null pAddr, an absent header or a failed
// read; uFalse with the four fields emptied for a value that does not
// decode.
Boolean bcmSipMsgGetPChrgFnAddr(SipMsgId msgId, CscfChrgAddr* pAddr);
// Adds icid-value="<pICID>" and, each only when given and not empty,
// ;icid-generated-at=<pICIDAddr>, ;orig-ioi="<pOrigIOI>",
// ;term-ioi="<pTermIOI>", ;cha="<pCha>" in front of the header's values
// (P-Charging-Vector is a single header: the model refuses a second one).
// uFalse for id 0, a null pICID, a quoted text holding CR, LF or an
// unescaped double quote, an address holding CR, LF or a double quote, a
// value over 1023 characters or a refusal of the model.
Boolean bcmSipMsgSetPChrgVector(SipMsgId msgId, const char* pICID, const char* pICIDAddr,
                                const char* pOrigIOI, const char* pTermIOI, const char* pCha);
// Reads the first value into the outputs that are not null: the ICID, the
// generating address, the IOIs (at most 127 characters each) and cha (at
// most 15); a later parameter of a kind overwrites an earlier one. uTrue,
// outputs untouched, when the header is absent. uFalse for id 0 or a failed
// read (outputs untouched) and for a value that does not decode (outputs
// emptied).
Boolean bcmSipMsgGetPChrgVector(SipMsgId msgId, CscfICID* pICID, CscfName* pICIDAddr,
                                CscfIOI* pOrigIOI, CscfIOI* pTermIOI, CscfChaParm* pChaParm);

// ---------------------------------------------------------------------------
// P-UE-Flow-Info (registered by the application without options, so a
// header line's value is one raw text).

// Splits an address text into IP and port: "[ip]:port" (the one character
// after "]" is skipped whatever it is; "[ip]" alone gives an empty port) or
// "ip:port" (a run of colons is one separator, colons at either end are
// ignored, fields after the second are ignored; an empty text or one of
// colons only writes nothing). The caller's text is never changed; at most
// 255 of its characters are looked at. Each output holds 128 bytes and
// receives at most 127 characters. uFalse, outputs untouched, only for a
// bracketed text without "]" or a null argument.
Boolean getAddrIP_PORT(const char* addr, char* mIP, char* mPort);
// Reads the first value and takes the last src parameter of the last audio
// flow into mAIP/mAPort and that of the last video flow into mVIP/mVPort,
// each split as getAddrIP_PORT does; msrc and dst are passed over. Outputs
// for which nothing is found stay as they were; each output holds 128
// bytes. mSIP and mSPort are a third address output that no flow fills:
// they are left as the caller gave them. PrmFlag does not change the
// reading. uTrue whether or not an address was found; uFalse, outputs
// untouched, when the header cannot be read (absent included) or does not
// decode, or for a null output of the audio or video pair.
Boolean bcmSipMsgGetLOUEIP(SipMsgId msgId, char* mAIP, char* mVIP, char* mSIP, CscfURI* mAPort,
                           CscfURI* mVPort, CscfURI* mSPort, xui32 PrmFlag);

// ---------------------------------------------------------------------------
// Feature-Caps.

// The inter-operator traffic leg written into a TRF URI as its iotl
// parameter.
enum BcmIotlValue {
  homea_homeb = 1,     // "homeA-homeB"
  homeb_visitedb = 2,  // "homeB-visitedB"
  visiteda_homea = 3,  // "visitedA-homeA"
  homea_visiteda = 4,  // "homeA-visitedA"
  visiteda_homeb = 5,  // "visitedA-homeB"
  other_Iotl = 6       // no lr and no iotl
};
// Reads the first value into the outputs that are not null (128 bytes each):
// the loopback, TRF, home-visited and ICSI reference indicators (a quoted
// value without its quotes; at most 127 characters; a later indicator of a
// kind overwrites an earlier one). uTrue, outputs untouched, when the header
// cannot be read (absent included); uTrue with the outputs emptied and then
// filled when it decodes; uFalse with the outputs emptied when it does not.
Boolean bcmSipMsgGetFeatureCaps(SipMsgId msgId, char* TrfUrl, char* LoopBackUri, char* VisitedUri,
                                char* micsiUri);
// Adds, in front of the header's values, "*;+g.3gpp.loopback=\"<pLoopback>\""
// when pLoopback is given and not empty; otherwise "*;+g.3gpp.trf=\"..\""
// with pTrf as it stands when it contains "sip:" (case matters), else
// "<sip:pTrf;lr;iotl=..>" for IotlValue 1 to 5 and "<sip:pTrf>" for any
// other, followed by ";+g.3gpp.home-visited=\"<pVisited>\"" when pVisited is
// given and not empty. uFalse for id 0, a null pTrf (also with a loopback),
// a used text holding CR, LF or an unescaped double quote, a value over 1023
// characters or a refusal of the model.
Boolean bcmSipMsgSetFeatureCaps(SipMsgId msgId, const char* pTrf, const char* pVisited,
                                const char* pLoopback, BcmIotlValue IotlValue);

#endif  // BCMSIPHDR_H
