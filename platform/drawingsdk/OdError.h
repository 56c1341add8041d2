#pragma once
#include "OdString.h"

// Result codes of the drawing database.
enum OdResult {
    eOk = 0,
    eNotInitializedYet,
    eNullObjectId,
    eNotThatKindOfClass,
    eInvalidIndex,
    eInvalidInput,
    eKeyNotFound,
    eDuplicateRecordName,
    eWasErased,
    eNotOpenForWrite,
    eCantOpenFile,
    eFileWriteError,
    eInvalidExtents,
    eNotApplicable,
};

// Failure of a database operation: a code and a readable description.
class OdError
{
public:
    explicit OdError(OdResult code);
    OdError(OdResult code, const OdString &detail);

    OdResult code() const { return m_code; }
    OdString description() const { return m_description; }

private:
    OdResult m_code;
    OdString m_description;
};

// The fixed text of a result code.
OdString odResultText(OdResult code);

// Raised when an object is opened as a class it is not.
class OdError_NotThatKindOfClass : public OdError
{
public:
    OdError_NotThatKindOfClass() : OdError(eNotThatKindOfClass) {}
};
