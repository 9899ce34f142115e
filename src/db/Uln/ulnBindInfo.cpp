// Seam of the parameter-binding bookkeeping: see ulnBindInfo.h.
#include "ulnBindInfo.h"

acp_sint32_t ulnBindAdjustStmtInfo(ulnStmt* aStmt) {
  (void)aStmt;
  return 0;
}
