// Conversions between the framework's plain address records and the SIP
// message model's URIs and addresses, four text functions on URIs, and the
// printers of the two address records.
//
//   T_addrInfo   a party split into user part, domain and phone-context
//                (texts of 64 bytes: at most 63 characters each); the form
//                in which numbers travel to the routing controller.
//   T_domainAddr a peer's domain, IP address, port and transport.
//   SipUri, SipAddress  the message model's records (host text of 65 bytes,
//                user part and phone-context of 129).
//
// A party with a domain becomes a sip URI of user part at domain; a party
// without one becomes a tel URI of its number (which the message model keeps
// in the host text).
//
// Results. Every function checks its pointer arguments first: a null one
// gives uFalse (or the empty text) with a DEB2 line naming it. A part that
// does not fit its destination field is an error, never cut: MIN line
// "<fn> : buffer overflow. need(len) > buff(size)", uFalse, and the parts
// copied before it stay in the output (nothing is rolled back). Only the
// IP texts of the address records and the numbers of bcmUtilGetE164Num are
// cut to their destination.
//
// Static buffers. The printers, bcmUtilGetUserName and bcmUtilGetTrf return
// a static buffer of the function, overwritten by its next call; a caller
// that needs two results at once copies the first.
//
// Context: the SIP thread of the process only; log lines go under library
// bit APP.
#ifndef BCMUTILCONV_H
#define BCMUTILCONV_H

#include "BcmType.h"
#include "CcNrcApp.h"
#include "SipMsgTypes.h"
#include "UType.h"

// ---------------------------------------------------------------------------
// Address records.

// The IP text (cut to 64 characters, copied as it is: an IPv6 zone "%eth0"
// stays), the port, and host type sipHostType_IPv6 for ipVer_v6, else
// sipHostType_IPv4, into *pSipAddr. A null argument changes nothing (MIN
// line "<fn> null input. pSipAddr(..) ip(..)").
void bcmUtilSetSipAddress(SipAddress* pSipAddr, const char* ip, xui16 port, B_ipVer ipVer);
// mIP (cut to 64 characters), mPort and the host type by mIPVer as above
// into *pSipAddr; the domain, trust flag and transport are not used.
Boolean bcmUtilDomAddr2SipAddr(const T_domainAddr* pDomAddr, SipAddress* pSipAddr);
// Clears *pDomAddr, then mIP = the host text (cut to 63 characters), mPort =
// the port, mIPVer = ipVer_v6 for an IPv6 host, else ipVer_v4. The domain
// stays empty, the trust flag uFalse, the transport 0.
Boolean bcmUtilSipAddr2DomAddr(const SipAddress* pSipAddr, T_domainAddr* pDomAddr);

// ---------------------------------------------------------------------------
// URIs and parties.

// Decodes the URI text (MIN "<fn> : URI(..) Decode fail" and uFalse when it
// is no URI), then bcmUtilSipUri2Addr.
Boolean bcmUtilUri2Addr(const CscfURI* pUri, T_addrInfo* pAddr);
// Empties the three texts of *pAddr, then: sip, sips, pres and im URIs give
// the user part and the host; a tel URI gives its number as the user part
// and no domain; any other scheme gives nothing. The phone-context parameter,
// when present, goes into mPhoneContext. Each part holds at most 63
// characters.
Boolean bcmUtilSipUri2Addr(const SipUri* pUri, T_addrInfo* pAddr);
// Clears the display name, user part, port and bit_mask of *pUri (its other
// parts stay as they were, unflagged), then writes a sip URI (host =
// mDomain, user part = mUserInfo) or, with an empty mDomain, a tel URI (host
// = mUserInfo), host type sipHostType_Domain in both cases, and the
// phone-context parameter when mPhoneContext is not empty.
Boolean bcmUtilAddr2SipUri(const T_addrInfo* pAddr, SipUri* pUri);
// The URI text of a party into the 128 bytes of *pUri: Request-URI form
// (with the phone-context parameter) when isReqURI is uTrue, else the
// canonical form without port (scheme, user part and host).
Boolean bcmUtilAddr2Uri(const T_addrInfo* pAddr, CscfURI* pUri, Boolean isReqURI);

// ---------------------------------------------------------------------------
// Text functions.

// The number part of a URI text: the user part of a sip or sips URI, the
// number of a tel URI, taken as it is (no test for digits or "+"), cut to
// buffSize - 1 characters. uFalse, buff untouched, for a text that does not
// decode ("FAIL sipMsgDecode2SipUri(uri:..) rtn(..)"), another scheme ("..
// NOT SUPPORTED"), a null or empty uri, a null buff or a buffSize of 0.
Boolean bcmUtilGetE164Num(const char* uri, char* buff, xui16 buffSize);
// uTrue when the text holds two "!" at different places, the mark of a
// wildcarded public identity; uFalse otherwise and for a null or empty text.
Boolean bcmUtilIsWCard(const char* puid);
// Everything after the first ":" (user part, host and parameters of a sip
// URI), at most 127 characters, in a static buffer of 128 bytes; the empty
// text when there is no ":" or no text.
const char* bcmUtilGetUserName(const char* uri);
// The address of a transit and roaming function carried as the
// "g.3gpp.trf" feature value in the text (a Feature-Caps value): the text
// after the first ":" behind the tag; when the value is in angle brackets,
// cut before the ">". Static buffer of 256 bytes; the empty text when the
// tag, the ":" or a needed ">" is missing. Logs its steps at MIN.
const char* bcmUtilGetTrf(const char* uri);

// ---------------------------------------------------------------------------
// Printers (static buffers of 256 bytes; a null record gives "").

// "userinfo:.. domain:.. phone-context:..".
const char* STR_T_addrInfo(const T_addrInfo* pAddr);
// "Domain(..)Trust(..)IP(..)IPVer(..)Port(..)Protocol(..)"; an IP version or
// transport outside its enumeration prints as the empty text.
const char* STR_T_domainAddr(const T_domainAddr* pAddr);

#endif  // BCMUTILCONV_H
