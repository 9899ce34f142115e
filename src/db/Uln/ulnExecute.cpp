// Seam of the execution results: see ulnExecute.h.
#include "ulnExecute.h"

void ulnExecProcessErrorResult(ulnFnContext* aFnContext, acp_uint32_t aRowNumber) {
  (void)aFnContext;
  (void)aRowNumber;
}
