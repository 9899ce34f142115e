// Start-up of the client's data-type library and the column functions.
#ifndef MTCC_H
#define MTCC_H

#include "mtdTypes.h"

// Column initialisation entry point. In the client it changes nothing and
// returns 0: the type modules fill the column fields they own themselves.
// Callers treat a non-zero result as failure.
ACI_RC mtcInitializeColumn(mtcColumn* aColumn, const mtdModule* aModule, acp_uint32_t aArguments,
                           acp_sint32_t aPrecision, acp_sint32_t aScale);

// 1 when the columns agree in type (type id and language id), argument count,
// precision and scale; 0 at the first difference. Other fields (module,
// offset, size, ...) are not compared.
acp_uint32_t mtcIsSameType(const mtcColumn* aColumn1, const mtcColumn* aColumn2);

// 1 when both values are NULL for the module, or when their actual sizes
// are equal and their bytes are equal; else 0. Null arguments: assertion.
acp_uint32_t mtcIsSamePhysicalImageByModule(const mtdModule* aModule, const void* aValue1, const void* aValue2);

// Does nothing.
void mtcDestroyForClient();

#endif  // MTCC_H
