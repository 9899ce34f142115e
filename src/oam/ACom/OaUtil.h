// Utilities shared by every layer of the OAM agent: texts of the agent's
// enumerations and results, the OAM address of a named block instance and
// its conversions to and from IPC physical ids, the system id, the System V
// keys of an agent process, the time text of OAM reports, and the printers
// that put OAM messages and packs into the log.
//
// Context: the process's one thread. Every text comes back in a static
// buffer shared by all functions here (the "Unknown(%d)" and address texts
// in one 128-byte buffer, the message texts in one 10,240-byte buffer): a
// caller uses or copies a text before calling any of these functions again.
// The own host id and the system id are read from the configuration store
// once they are non-zero and then kept for the life of the process.
//
// Logging: source name "OaUtil", library bit LIBOAMA; argument errors at MIN,
// printers and time failures at DEB2, "<BEGIN> %s()"/"<END> %s()" at DEB1.
#ifndef OAUTIL_H
#define OAUTIL_H

#include "IpcMsg.h"
#include "OaIfType.h"
#include "OaType.h"
#include "UType.h"

constexpr xui32 OA_UTIL_TMP_STR_SIZE = 128;     // "Unknown(%d)" and address texts
constexpr xui32 OA_UTIL_TMP_STR2_SIZE = 10240;  // message and pack texts
constexpr xui32 OA_UTIL_TIME_STR_SIZE = 15;     // "%Y%m%d%H%M%S" and its NUL

// The two shared text buffers (every text of this header lives in one of them).
extern char oaUtilTmpStr[OA_UTIL_TMP_STR_SIZE];
extern char oaUtilTmpStr2[OA_UTIL_TMP_STR2_SIZE];

// ---------------------------------------------------------------------------
// Texts. Each gives the enumerator's name; a value without one gives
// "Unknown(%d)" in the shared 128-byte buffer. Never fail.

const char* oaUtilMsgType2Str(OaMsgType type);  // 0 to 7
const char* oaUtilOaRtn2Str(OaRtn rtn);         // 0 and 256 to 264 (265 to 270 are "Unknown")
const char* oaUtilBkRtn2Str(int rtn);           // BkRtn: 0 to 7
const char* oaUtilShmRtn2Str(int rtn);          // ShmRtn of the OAM tables: 0 and 1
const char* oaUtilSvcSt2Str(OaMsgBdSvc svc);    // 0 and 1
const char* oaUtilMsgBdRet2Str(OaMsgBdRet ret); // 0 and 1
const char* oaUtilOammSt2Str(OaMsgBdOammSt st); // 0 and 1
const char* oaUtilOaIfEvent2Str(OaIfEvent event);     // 0 to 2
const char* oaUtilOaIfType2Str(OaIfType type);        // 0 to 3
const char* oaUtilOaIfStatus2Str(OaIfStatus status);  // 0 to 2
const char* oaUtilXmlType2Str(OaMsgXmlType type);     // 0, 3 to 6, 8 to 13
const char* oaUtilModId2Str(OaModId modId);           // the fifteen module ids
const char* oaUtilTCPState2Str(int state);            // BkCTCPState: 0 to 9

// ---------------------------------------------------------------------------
// Addresses.

// "ptr(%p) sys(%d) host(%d), blk(%d), inst(%d)" of the value (its address,
// then system, host, block, instance) in the shared 128-byte buffer. A null
// argument logs "invalid parameter(pBlkPhy=null)" and gives null.
const char* oaUtilBlkPhy2Str(const OaBlkPhy* blkPhy);
const char* oaUtilConnId2Str(const OaConnId* connId);  // the same text

// Block id of a block name: the configuration store's, else the private id
// of the same name (exact, case-sensitive) in the table of OAM manager blocks
// ("CMIF" 224, "FMIF" 225, "PMIF" 226, "AFSM" 227, "CPHM" 228, "NCSM" 229,
// "STSM" 230, "TRCM" 231, "TSTM" 232). oaRtnSuccess with *blkId written;
// oaRtnFail for a name known to neither (no log line); oaRtnInvalidParm for a
// null argument ("invalid parameter(blkName=null)", "...(pBlkId=null)").
OaRtn oaUtilGetBlkIdByBlkName(const char* blkName, xui8* blkId);

// Replaces a private block id by the configuration store's id of the same
// block name. oaRtnFail (byte unchanged) when the id is no private id or the
// store does not know the name; oaRtnInvalidParm for a null pointer.
OaRtn oaUtilGetBlkIdByPrivateId(xui8* blkId);

// The system id: kept once read non-zero, else the system parameter
// "SYSTEMID" as a decimal number (leading digits; text after them ignored;
// a zero value is not kept). oaRtnFail, with "oaUtilGetSystemId>
// scfgGetSysParamValue(SYSTEMID) Fail" (MIN), when the parameter cannot be
// read. sysId may be null (the id is then only read and kept).
OaRtn oaUtilGetSystemId(xui32* sysId);

// Address of a named block instance: block id as oaUtilGetBlkIdByBlkName;
// host = hostId, or the own host id when hostId is 0 (host 0 when the store
// cannot tell, asked again next time); system = the low 8 bits of sysId, or
// the system id when sysId is exactly 255; instance = the low 8 bits of
// blkInfo->mInstId. Writes *out only on success. oaRtnInvalidParm for a null
// argument ("invalid parameter(pBlkInfo=null)", "...(pRet=null)"); oaRtnFail
// for an unknown block or an unreadable system id ("oaUtilGetSystemId()
// fail", DEB2).
OaRtn oaUtilBlkInfo2BlkPhy(const OaIfBlkInfo* blkInfo, OaBlkPhy* out, xui32 sysId, xui8 hostId);

// Address of the management interface block "OMIF", instance 0, on the own
// host in the own system (the configuration store must know "OMIF").
OaRtn oaUtilGetOmifConnId(OaBlkPhy* out);

// IPC physical id of a connection id: instance, block and host copied, relay
// channel 15 and choice physical (top byte 0x0F); the system id is dropped.
// oaRtnSuccess; oaRtnInvalidParm for a null argument.
OaRtn oaUtilConnId2IpcId(const OaConnId* connId, IpcPhysicalID* out);

// Connection id of an IPC physical id: host, block and instance copied;
// system = the low 8 bits of sysId, or the system id when sysId is 255
// (oaRtnFail when it cannot be read, *out unchanged). oaRtnInvalidParm for a
// null argument.
OaRtn oaUtilIpcId2ConnId(const IpcPhysicalID* ipcId, OaConnId* out, xui32 sysId);

// ---------------------------------------------------------------------------
// Keys and time.

// System V keys of one agent process: (prefix << 16, in 32 bits) + blkId x 256
// + instId, with the prefix "OAMA_SHMKEY_PREFIX" (shared memory) or
// "OAMA_SEMKEY_PREFIX" (semaphores) of the configuration store; the prefix's
// upper 16 bits are lost. oaRtnFail for a null key ("invalid NULL input"),
// an instId of 100 or more ("oaUtilGetShmKey> invalid instId(%d)") or a
// failing lookup ("scfgGetShmKey() is fail(%d)"); *key written on success only.
OaRtn oaUtilGetShmKey(xui8 blkId, xui8 instId, int* key);
OaRtn oaUtilGetSemKey(xui8 blkId, xui8 instId, int* key);

// Local time of `seconds` as "%Y%m%d%H%M%S" in buf (bufLen >= 15).
// oaRtnInvalidParm for a null buffer ("invalid parameter(pBuff=null)");
// oaRtnFail when the time cannot be converted ("get localtime() fail") or the
// text does not fit ("get strftime() fail"), both DEB2.
OaRtn oaUtilTime2Str(xui64 seconds, char* buf, xui32 bufLen);

// The reverse, as local time (daylight saving decided by the time zone);
// text after the fourteen digits is ignored. oaRtnFail ("strptime() fail :
// time=%s", DEB2) for a text that does not match or a time that cannot be
// represented; seconds written on success only.
OaRtn oaUtilStr2Time(const char* text, xui64& seconds);

// ---------------------------------------------------------------------------
// Message printers. `availLen` is how many bytes at `msg` may be read, head
// included (a whole OaMsgFmt when not given): a body is read and dumped only
// up to the smaller of mBodySize and what is available, and a body head is
// printed only when it lies wholly inside that.

// "Fmt.mType(%s)\n", "Fmt.mDstId(%s)\n", "Fmt.mSrcId(%s)\n", "Fmt.mBodySize(%d)\n"
// and "Fmt.mBody.mBuff(%s)" with the hexadecimal dump of the body, in the
// shared 10,240-byte buffer; null for a null message or one shorter than its
// 24-byte head.
const char* oaUtilMsgFmt2Str(const OaMsgFmt* msg, xui32 availLen = sizeof(OaMsgFmt));

// "Header.mMsgNum(%d) Header.mMsgSize(%d) Header.mSeqId:fsn(%d), bsn(%d) " in
// the shared 10,240-byte buffer; null for a null header.
const char* oaUtilMsgPack2Str(const OaMsgPackHeader* pack);

// At DEB2 only: "pack.mMsgNum:%d", "pack.mMsgSize:%d", "pack.mSeqId:fsn(%d),
// bsn(%d)". Returns 0.
int oaUtilPrintMsgPack(const OaMsgPackHeader* pack);

// At DEB2 only: the header lines ("msg.mType:%s", "msg.mSrcId(blk:%s,
// mod:%s)", "msg.mDstId(blk:%s, mod:%s)", "msg.mBodySize:%d"), the body dump
// ("msg.mBody.mBuffer:%s") and, with withBody uTrue and a non-empty body, the
// body head's fields by message type. Returns 0.
int oaUtilPrintMsgFmt(const OaMsgFmt* msg, Boolean withBody, xui32 availLen = sizeof(OaMsgFmt));

#endif  // OAUTIL_H
