// Encoders of the agent libraries' results and decoders of their requests:
// the report text inside the agent-manager message bodies, built and read
// item by item with gMsgMgr (OaMsgMgr.h). Each function fixes the order,
// width and limits of its items:
//
//   configuration result  mResult, mErrorCode, mErrorInfoLen, [mErrorInfo text],
//                         mParaType, then mNum and mName/mVal texts of each
//                         parameter, or mName/mVal texts of mBigPara
//   measurement result    mResult, mErrorCode, mErrorInfoLen, [mErrorInfo text],
//                         mNum, then each entry's mLen and [its text]
//   resource result       the measurement layout with mResult uTrue, error 0
//                         and no error text
//   test result           the 12-byte image
//   event                 mEventId, mThresholdVal, mIsAlarmOn, mInfoLen, [mInfo],
//                         mProcKeyLen, [mProcKey], mOccurTime (8), mVClusterId
//   trace result          the 880-byte image (address slots and padding zero),
//                         then [the error text] for register/unregister or
//                         [the detail text] for a protocol report
//   configuration request mCmdNum, mSrcFlag, mNum (<= 96), mName (32)/mVal (512)
//   measurement request   mVclust (1), mNum (<= 20), the keys (4 each), mStime (32)
//   resource request      the measurement layout; the cluster item is dropped
//   test, trace request   one image item (232, 548 bytes)
// [x] is present only when its length is not 0; a text item carries its NUL.
//
// Encoders: *bufLen is the room on entry and the bytes written on success
// (unchanged on failure). A configuration result with mResult uTrue has its
// error fields cleared in the caller's record first. Counts above the arrays
// (96 parameters, 20 values) are refused with oaRtnInvalidParm.
// Decoders: the record is not cleared; an item shorter than its field fills
// only its first L bytes; every text field read is left NUL-terminated within
// its width; bytes after the last item are ignored.
// Failures: oaRtnInvalidParm for null arguments ("invalid parameter(pResInfo=
// null)", "...(pBuffer=null)", "...(pBuffLen=null)", "...(pReqInfo=null)") or
// a zero size; oaRtnNotEnoughtMemory when an item does not fit the room, is
// longer than its field, or passes the end of the text; oaRtnFail for a count
// above its array in a request or an unknown mParaType or mTraceChoice. Items
// before a failure stay in the buffer or record.
//
// Not reentrant (one gMsgMgr); the process's one thread. Logging: source
// name "AlMsgCodec", library bit LIBOAMA.
#ifndef ALMSGCODEC_H
#define ALMSGCODEC_H

#include <cstdint>

#include "OaType.h"

OaRtn alMsgEncode(OalConfResInfo* info, uint8_t* buffer, xui32* bufLen);
OaRtn alMsgEncode(OalMsrmtResInfo* info, uint8_t* buffer, xui32* bufLen);
OaRtn alMsgEncode(OalRscmtResInfo* info, uint8_t* buffer, xui32* bufLen);
OaRtn alMsgEncode(OalTestResInfo* info, uint8_t* buffer, xui32* bufLen);
OaRtn alMsgEncode(OalEventResInfo* info, uint8_t* buffer, xui32* bufLen);
OaRtn alMsgEncode(OalTraceResInfo* info, uint8_t* buffer, xui32* bufLen);

OaRtn alMsgDecode(uint8_t* buffer, xui32 bufLen, OalConfReqInfo* info);
OaRtn alMsgDecode(uint8_t* buffer, xui32 bufLen, OalMsrmtReqInfo* info);
OaRtn alMsgDecode(uint8_t* buffer, xui32 bufLen, OalRscmtReqInfo* info);
OaRtn alMsgDecode(uint8_t* buffer, xui32 bufLen, OalTestReqInfo* info);
OaRtn alMsgDecode(uint8_t* buffer, xui32 bufLen, OalTraceReqInfo* info);

#endif  // ALMSGCODEC_H
