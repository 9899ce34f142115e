// What the three charging senders (torqTrSendCDR, torqCallSendCDR,
// torqSubsSendCDR) share: the part of the record every context fills the
// same way, the dump and the send with its one retry.
//
// A record is built in place in the frame's one send buffer
// (BcmMain::mIpcMsg) and sent before anything else may use it: a sender
// calls torqCdrBuf, fills, then torqCdrSend, with no other IPC send in
// between. World thread only; no allocation.
#ifndef TORQCDR_H
#define TORQCDR_H

#include "BcmChrgInfo.h"
#include "BcmPcscfCTX.h"
#include "Ipc.h"
#include "UType.h"

constexpr IpcMsgID CSCF_nfChargingInfo = 0x03950E2A;
constexpr xui32 TORQ_CDR_BODY_LEN = sizeof(CSCF_ChargingInfo_NF);  // 11848

// The frame's send buffer with its head filled (message id, own physical
// source, dest, seq, user word 0, body length) and the whole body cleared;
// the body in *ppBody. NULL without a frame.
IpcMsg* torqCdrBuf(IpcPhysicalID dest, xui32 seq, CSCF_ChargingInfo_NF** ppBody);

// The fields whose source is the same for every context: type, cluster and
// instance of ctxId, system id, writer, log type, context id and direction,
// the incoming address (null: left zero), the outgoing address when ogt has
// an IP and a port, the release cause, the ICID and the charging function
// addresses (each only when not empty), the trace job.
void torqCdrFillCtx(CSCF_ChargingInfo_NF* b, B_CallTicketType type, const BcsmCtx& hdr, const SipAddress* inc,
                    const T_domainAddr& ogt, const BcmRelCauseInd& cause, const CscfICID& icid,
                    const CscfChrgAddr& chrg, const AS_TRC_CALL_ID* trc);

// The E.164 number of uri into a 128-byte field; true when written, false
// (field untouched) for an empty URI or one without a number.
bool torqCdrNumber(const char* uri, char (&field)[CSCF_TEXT_LEN]);

// torqCdrNumber of uri, taken from `done` (the field already written from
// doneUri) when uri is the same text and that conversion succeeded. A URI
// that failed is converted again, so its failure line is written for each
// field as before. Both URIs are CscfURI texts; the fields are those of one
// record, cleared by torqCdrBuf, so the copy leaves the same bytes a second
// conversion would.
bool torqCdrNumberAs(const char* uri, const char* doneUri, bool doneOk, const char (&done)[CSCF_TEXT_LEN],
                     char (&field)[CSCF_TEXT_LEN]);

// Copies text into a fixed field, cut to the field and terminated.
template <size_t N>
void torqCdrText(char (&field)[N], const char* text) {
  if (text == nullptr) return;
  size_t n = 0;
  while (n + 1 < N && text[n] != '\0') ++n;
  for (size_t i = 0; i < n; ++i) field[i] = text[i];
  field[n] = '\0';
}

// Dumps the buffer's record at DEB1 (nothing is formatted otherwise), then
// sends it; when that fails, logs at INFO and sends once more to instance
// 255 through relay 15 with the same sequence number. uTrue when one of the
// two went out, with the relay used in *pRdm and the head's destination as
// the IPC layer left it. pfx is the context's log prefix ("trCtxId",
// "callCtxId", "subsCtxId").
Boolean torqCdrSend(const char* pfx, BcmBcsmId ctxId, IpcMsg* msg, int* pRdm);

#endif  // TORQCDR_H
