// Session descriptions in SIP messages of the message model: set, change,
// read and recognise the body, and classify a session description by its
// media lines.
//
// Content types are compared exactly as the message model gives them
// (letter case matters): "application/sdp" and
// "application/vnd.3gpp.mcptt-info+xml" bodies are read as they are;
// "multipart/mixed" with a "boundary" parameter is read whole (boundary
// lines and part headers included), not split. A body is copied only when
// it is shorter than the caller's buffer, and then always terminated; it is
// never cut. Log lines go under library bit APP.
//
// Context: the SIP thread of the process only; nothing here keeps state.
#ifndef BCMSIPSDP_H
#define BCMSIPSDP_H

#include "BcmType.h"
#include "SipMsgTypes.h"
#include "UType.h"

// The boundary of a multipart body holds at most 70 characters; a buffer for
// it needs one more byte.
constexpr xui32 BCM_SDP_BOUNDARY_LEN = 71;

// Adds Content-Type "application/sdp", sets the body to pSDP and adds
// Content-Length with its length, each in front of the existing values.
// uFalse for id 0, a null pSDP or a refusal of the model (a step that
// already succeeded is not undone, so a message that already has a
// Content-Type or Content-Length keeps it and the new body).
Boolean bcmSipMsgSetSdpBody(SipMsgId msgId, const char* pSDP);
// The same with the existing Content-Type and Content-Length values
// replaced instead of added.
Boolean bcmSipMsgChgSdpBody(SipMsgId msgId, const char* pSDP);
// Copies the body of a message with a recognised content type into pBuff
// (maxBuffLen bytes; the body must be shorter) and terminates it; stores
// its length in *pRealSize when pRealSize is not null. uFalse, nothing
// copied, for id 0, a null pBuff, maxBuffLen 0, another content type, a
// multipart body without a boundary, a body that does not fit, or a failed
// read.
Boolean bcmSipMsgGetSdpBody(SipMsgId msgId, char* pBuff, xui32 maxBuffLen, xui32* pRealSize);
// The same; for a multipart body it also copies the boundary, without
// surrounding double quotes, into pBound (BCM_SDP_BOUNDARY_LEN bytes); a
// boundary longer than 70 characters, or a null pBound there, gives uFalse.
Boolean bcmSipMsgGetSdpBody_ORVEX(SipMsgId msgId, char* pBuff, xui32 maxBuffLen, char* pBound,
                                  xui32* pRealSize);
// uTrue when the Content-Type is application/sdp, or multipart/mixed with a
// boundary, and the body can be read (an empty body counts).
Boolean bcmSipMsgIsSdpBody(SipMsgId msgId);
// Classifies a NUL-terminated session description: MediaType_Image for an
// "m=image" line met before the decision; else by the first "m=audio" and
// the first "m=video" line, each determined by a static payload type
// (0..95) on its media line or by an "a=rtpmap" line of its dynamic first
// payload type (96..127): both determined gives MediaType_Video when both
// ports are non-zero, else MediaType_Audio; one determined gives
// MediaType_Audio; none (or no media line, or a null text) MediaType_NONE.
// sdpLen serves only the NONE log line.
B_MediaType bcmSipMsgGetMediaType(const char* sdp, xui32 sdpLen);
// The position after the next line feed of a text, or of its NUL when no
// line feed follows; null for a null text.
const char* fn_getNextLine(const char* ptr);

#endif  // BCMSIPSDP_H
