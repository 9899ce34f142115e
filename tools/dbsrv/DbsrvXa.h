// The XA stage of the stand-in: XaOperation (open, close, recover) and
// XaTransaction (start, end, prepare, commit, rollback, forget, heuristic
// completion) answered with XaResult, recover with the number of prepared
// branches and then one XaXid per branch.
//
// The branches live in memory per rmid, shared by every session of the
// process (a branch prepared on one session is recovered on another):
//
//   (none) --start--> ACTIVE --end--> IDLE --prepare--> PREPARED
//   IDLE --commit TMONEPHASE, rollback--> (none)
//   PREPARED --commit, rollback--> (none)
//   PREPARED --heuristic completion (XA_HEURCOM)--> HEURISTIC --forget--> (none)
//   IDLE --start TMJOIN or TMRESUME--> ACTIVE
// Anything else is XAER_PROTO; an unknown XID XAER_NOTA; start of a known
// one without TMJOIN/TMRESUME XAER_DUPID; a branch operation on an rmid the
// session has not opened XAER_PROTO. A session that ends rolls back the
// branches it left active or idle; prepared ones stay.
//
// Scripted (--session): "xacode=XAOP:CODE" answers every request of XA
// operation XAOP with CODE (the branches do not change); "xaextra=N" sends
// N more XaXid after a recover than its result announces.
#ifndef DBSRV_XA_H
#define DBSRV_XA_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "DbsrvProto.h"

namespace dbsrv {

// One "xa..." session item: false for an unknown key or a bad value.
bool xaConfigure(const std::string& aKey, const std::string& aValue);
// The request of operation aOp (kXaOperation or kXaTransaction) whose fields
// start at aData: appends its decoded fields to aLog and its replies to
// aOps. The bytes it took, or 0 for a request cut short.
size_t xaRequest(int aConnId, uint8_t aOp, const uint8_t* aData, size_t aLength, std::string* aLog,
                 std::vector<ReplyOp>* aOps);
// The session of connection aConnId ended.
void xaSessionEnd(int aConnId);

}  // namespace dbsrv

#endif  // DBSRV_XA_H
