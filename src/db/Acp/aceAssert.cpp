// Assertion handler: report once, then abort.
#include "aceAssert.h"

#include "acpPrintf.h"
#include "acpProc.h"
#include "acpSignal.h"
#include "acpStd.h"

namespace {

// Plain process-wide state without a lock: the depth only keeps a failing
// handler from being re-entered, the done flag keeps a second failure from
// calling the handler again.
aceAssertCallback gAceAssertCallback = nullptr;
acp_sint32_t gAceAssertDepth = 0;
acp_bool_t gAceAssertCallbackDone = ACP_FALSE;

void sPrintFailure(const acp_char_t* aExpr, const acp_char_t* aFile, acp_sint32_t aLine) {
  acp_std_file_t* sErr = acpStdGetStderr();
  (void)acpFprintf(sErr, "%s:%d: Assertion failed: %s\n", aFile, aLine, aExpr);
  (void)acpStdFlush(sErr);
}

}  // namespace

void aceSetAssertCallback(aceAssertCallback aCallback) { gAceAssertCallback = aCallback; }

void aceAssert(const acp_char_t* aExpr, const acp_char_t* aFile, acp_sint32_t aLine) {
  if (gAceAssertCallbackDone == ACP_TRUE) {
    (void)acpSignalSetExceptionHandler(nullptr);
    sPrintFailure(aExpr, aFile, aLine);
    acpProcAbort();
  }
  if (gAceAssertCallback != nullptr && gAceAssertDepth <= 0) {
    gAceAssertDepth++;
    gAceAssertCallback(aExpr, aFile, aLine);
    gAceAssertDepth--;
  } else {
    sPrintFailure(aExpr, aFile, aLine);
  }
  gAceAssertCallbackDone = ACP_TRUE;
  acpProcAbort();
}
