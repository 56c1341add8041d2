/*
 * Turns result codes into readable text and builds the error object from them, so that a thrown
 * error carries both its code and a description.
 */
#include "OdError.h"

OdString odResultText(OdResult code)
{
    switch (code) {
    case eOk: return L"No error";
    case eNotInitializedYet: return L"Not initialized yet";
    case eNullObjectId: return L"Null object Id";
    case eNotThatKindOfClass: return L"Not that kind of class";
    case eInvalidIndex: return L"Invalid index";
    case eInvalidInput: return L"Invalid input";
    case eKeyNotFound: return L"Key not found";
    case eDuplicateRecordName: return L"Duplicate record name";
    case eWasErased: return L"Object was erased";
    case eNotOpenForWrite: return L"Not opened for write";
    case eCantOpenFile: return L"Can't open file";
    case eFileWriteError: return L"File write error";
    case eInvalidExtents: return L"Invalid extents";
    case eNotApplicable: return L"Not applicable";
    }
    return L"Unknown error";
}

OdError::OdError(OdResult code) : m_code(code), m_description(odResultText(code)) {}

// The detail follows the code's text after a colon: eCantOpenFile with "a.dwg" is described as
// "Can't open file: a.dwg". An empty detail leaves the plain text, without a dangling colon.
OdError::OdError(OdResult code, const OdString &detail)
    : m_code(code), m_description(detail.isEmpty() ? odResultText(code)
                                                   : OdString(odResultText(code).str() + L": " + detail.str()))
{
}
