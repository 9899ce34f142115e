// Start-up of the client's data-type library and the column functions.
#ifndef MTCC_H
#define MTCC_H

#include "mtdTypes.h"

// Reference-counted start-up for a client process: the first call builds
// the language registry (default language aDefaultLanguageName, the client's
// list) and the type registry; later calls only count. 0, or -1 when a
// registry cannot be built (the count stays 0), the library lock could not
// be created (then every later call fails too; mtErrMutexCreate) or taken
// (mtErrMutexLock). Safe from several threads at once.
ACI_RC mtcInitializeForClient(const acp_char_t* aDefaultLanguageName);
// Drops one start-up; the last one frees both registries. A call at count 0
// changes nothing and returns 0. Lookups must not run concurrently with the
// last shutdown.
ACI_RC mtcFinalizeForClient();

// Binds the database and national character sets named by the host hooks
// getDBCharSet and getNationalCharSet (mtd.h; both must be set: assertion)
// to mtlDBCharSet and mtlNationalCharSet, and writes them (language and
// languageId) into the static columns of CHAR, VARCHAR and CLOB (database
// set) and NCHAR, NVARCHAR, ECHAR and EVARCHAR (national set). -1 with the
// language registry's error when a name is unknown. Not locked: the host
// runs it during its own start-up.
ACI_RC mtdModifyNls4MtdModule();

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
