// Execution results of a statement (row outcomes of array executions).
//
// Until the execute path lands this is the named seam of it.
#ifndef ULN_EXECUTE_H
#define ULN_EXECUTE_H

#include "acpTypes.h"

struct ulnFnContext;

// Records that parameter row aRowNumber (1-based) of the running execution
// failed on the server. The seam records nothing: no execution runs yet.
void ulnExecProcessErrorResult(ulnFnContext* aFnContext, acp_uint32_t aRowNumber);

#endif  // ULN_EXECUTE_H
