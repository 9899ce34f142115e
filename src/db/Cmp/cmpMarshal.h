// The one marshal loop of every operation: a field-kind table lists the
// wire kind and the argument-record offset of each field in wire order, and
// the loop moves them with the block codec as the resumable marshal state
// machine prescribes (cmpModule.h): mStep 0 on entry starts the operation
// (mStep := field count), field n - k + 1 moves while mStep is k, an
// incomplete field returns 0 with mStep unchanged, a codec failure returns
// -1 with mStep at the failing field, a step above the field count is a
// program error (asserted "0" at aSource). An operation without fields
// returns 0 at once with mStep 0.
#ifndef CMP_MARSHAL_H
#define CMP_MARSHAL_H

#include "cmbBlock.h"
#include "cmpModule.h"

enum cmpFieldKind : acp_uint8_t {
  CMP_FIELD_KIND_UCHAR,
  CMP_FIELD_KIND_USHORT,
  CMP_FIELD_KIND_UINT,
  CMP_FIELD_KIND_SINT,
  CMP_FIELD_KIND_ULONG,
  CMP_FIELD_KIND_SLONG,
  CMP_FIELD_KIND_VARIABLE,
  CMP_FIELD_KIND_COLLECTION,
  CMP_FIELD_KIND_ANY
};

// One wire field: its kind and the offset of its member in the record.
struct cmpField {
  cmpFieldKind mKind;
  acp_uint32_t mOffset;
};

// The fields of one operation in wire order (none: mFields null, mCount 0).
struct cmpFieldList {
  const cmpField* mFields;
  acp_uint32_t mCount;
};

// The field-kind tables of the modules, indexed by operation id.
extern const cmpFieldList gCmpFieldsBASEClient[CMP_OP_BASE_MAX_VER1];
extern const cmpFieldList gCmpFieldsDBClient[CMP_OP_DB_MAX];
extern const cmpFieldList gCmpFieldsRPClient[CMP_OP_RP_MAX_VER1];

// Moves the fields of aList between aBlock and the record at aArg (a
// member of the cmiProtocol argument union). Write: byte strings, any-values
// and collections resume with aState->mRemain. Read: values gather their own
// pieces. 0 or -1 (the codec's error code is set).
ACI_RC cmpMarshalWrite(const acp_char_t* aSource, cmbBlock* aBlock, void* aArg, const cmpFieldList* aList,
                       cmpMarshalState* aState);
ACI_RC cmpMarshalRead(const acp_char_t* aSource, cmbBlock* aBlock, void* aArg, const cmpFieldList* aList,
                      cmpMarshalState* aState);

// Initializes (finalizes) the Variable, Collection and Any members of the
// record at aArg, in record order; the first failure returns -1.
ACI_RC cmpArgInitializeFields(void* aArg, const cmpFieldList* aList);
ACI_RC cmpArgFinalizeFields(void* aArg, const cmpFieldList* aList);

#endif  // CMP_MARSHAL_H
