// Stand-in for a kernel header that the Debian 12 development package of
// the solid kernel (7.6.3) leaves out although its own headers include it:
// a byte array of fixed-stride elements, owning or aliasing its memory.
// Used only when the installed kernel lacks the header.
#ifndef _NCollection_AliasedArray_HeaderFile
#define _NCollection_AliasedArray_HeaderFile

#include <NCollection_DefineAlloc.hxx>
#include <NCollection_StlIterator.hxx>
#include <Standard.hxx>
#include <Standard_DimensionError.hxx>
#include <Standard_OutOfMemory.hxx>
#include <Standard_OutOfRange.hxx>
#include <Standard_TypeDef.hxx>

#include <cstring>
#include <utility>

// Holds a block of equally spaced elements whose type is named only at each access; the byte
// stride is chosen at run time. The typed templates go through value or changeValue, which check
// the index and compute the address, and then cast or copy the bytes. One ownership flag, set by
// the constructors, Move and Resize, decides whether the block is freed. Whole arrays are copied
// as raw bytes, so element types must be trivially copyable.
template <int MyAlignSize = 16>
class NCollection_AliasedArray
{
public:
    DEFINE_STANDARD_ALLOC

    explicit NCollection_AliasedArray(Standard_Integer theStride)
        : myData(NULL), myStride(theStride), mySize(0), myDeletable(Standard_False)
    {
    }

    // Owns a new block whose elements are left uninitialised; fill it with Init or the setters
    // before reading.
    NCollection_AliasedArray(Standard_Integer theStride, Standard_Integer theLength)
        : myData(NULL), myStride(theStride), mySize(theLength), myDeletable(Standard_True)
    {
        if (theLength <= 0 || myStride <= 0)
            throw Standard_RangeError("NCollection_AliasedArray, stride or length is not positive");
        myData = (Standard_Byte *)Standard::AllocateAligned(SizeBytes(), MyAlignSize);
        if (myData == NULL)
            throw Standard_OutOfMemory("NCollection_AliasedArray, allocation failed");
    }

    // Always a deep copy: copying an alias gives an array that owns its memory. An empty source
    // needs no block, so only its stride is taken.
    NCollection_AliasedArray(const NCollection_AliasedArray &theOther)
        : myData(NULL), myStride(theOther.myStride), mySize(theOther.mySize), myDeletable(Standard_False)
    {
        if (mySize != 0) {
            myDeletable = Standard_True;
            myData = (Standard_Byte *)Standard::AllocateAligned(SizeBytes(), MyAlignSize);
            if (myData == NULL)
                throw Standard_OutOfMemory("NCollection_AliasedArray, allocation failed");
            // Stride and size already match here, so Assign cannot throw and only copies the
            // bytes.
            Assign(theOther);
        }
    }

    // Takes the block without copying. The source keeps its pointer and size but no longer owns
    // the memory, so it stays readable as an alias only while the new owner keeps the block.
    NCollection_AliasedArray(NCollection_AliasedArray &&theOther) noexcept
        : myData(theOther.myData), myStride(theOther.myStride), mySize(theOther.mySize),
          myDeletable(theOther.myDeletable)
    {
        theOther.myDeletable = Standard_False;
    }

    // Aliases theLength consecutive Type_t objects starting at theBegin. The caller keeps
    // ownership and must keep them alive. The cast drops const, so the changing methods write
    // straight into the caller's data.
    template <typename Type_t>
    NCollection_AliasedArray(const Type_t &theBegin, Standard_Integer theLength)
        : myData((Standard_Byte *)&theBegin), myStride((int)sizeof(Type_t)), mySize(theLength),
          myDeletable(Standard_False)
    {
        if (theLength <= 0)
            throw Standard_RangeError("NCollection_AliasedArray, length is not positive");
    }

    Standard_Integer Stride() const { return myStride; }
    Standard_Integer Size() const { return mySize; }
    Standard_Integer Length() const { return mySize; }
    Standard_Boolean IsEmpty() const { return mySize == 0; }
    Standard_Integer Lower() const { return 0; }
    // -1 when empty, so a loop from Lower() to Upper() does not run.
    Standard_Integer Upper() const { return mySize - 1; }
    Standard_Boolean IsDeletable() const { return myDeletable; }
    Standard_Boolean IsAllocated() const { return myDeletable; }
    // Both factors are widened before multiplying: stride 16 with 200000000 elements is 3200000000
    // bytes, more than a 32-bit int holds.
    Standard_Size SizeBytes() const { return size_t(myStride) * size_t(mySize); }

    // Copies into the existing block and never reallocates, so both stride and length must match.
    // On an alias this overwrites the memory it refers to.
    NCollection_AliasedArray &Assign(const NCollection_AliasedArray &theOther)
    {
        if (&theOther == this)
            return *this;
        if (myStride != theOther.myStride || mySize != theOther.mySize)
            throw Standard_DimensionMismatch("NCollection_AliasedArray::Assign(), arrays have different sizes");
        if (myData != NULL)
            std::memcpy(myData, theOther.myData, SizeBytes());
        return *this;
    }

    NCollection_AliasedArray &Move(NCollection_AliasedArray &theOther)
    {
        // Without this check a self-move would free the block and then keep the dangling pointer.
        if (&theOther == this)
            return *this;
        if (myDeletable)
            Standard::FreeAligned(myData);
        myStride = theOther.myStride;
        mySize = theOther.mySize;
        myDeletable = theOther.myDeletable;
        myData = theOther.myData;
        theOther.myDeletable = Standard_False;
        return *this;
    }

    // Unlike most containers, copy assignment does not adapt the size; a mismatch throws as in
    // Assign.
    NCollection_AliasedArray &operator=(const NCollection_AliasedArray &theOther) { return Assign(theOther); }
    NCollection_AliasedArray &operator=(NCollection_AliasedArray &&theOther) { return Move(theOther); }

    // New length; the first elements are kept when asked.
    void Resize(Standard_Integer theLength, Standard_Boolean theToCopyData)
    {
        if (theLength <= 0)
            throw Standard_RangeError("NCollection_AliasedArray::Resize, length is not positive");
        // An alias resized to its own length therefore stays an alias; any other length makes it
        // an owner of new memory.
        if (mySize == theLength)
            return;
        const Standard_Integer anOldLen = mySize;
        const Standard_Byte *anOldData = myData;
        const Standard_Boolean anOldOwned = myDeletable;
        mySize = theLength;
        // When nothing is to be kept, the old block is freed before the new one is allocated, so
        // the two never exist together.
        if (!theToCopyData && myDeletable) {
            Standard::FreeAligned(myData);
            anOldData = NULL;
        }
        myData = (Standard_Byte *)Standard::AllocateAligned(SizeBytes(), MyAlignSize);
        if (myData == NULL)
            throw Standard_OutOfMemory("NCollection_AliasedArray, allocation failed");
        myDeletable = Standard_True;
        if (!theToCopyData)
            return;
        // Only the common part is copied: with stride 12, going from 10 elements to 4 copies 48
        // bytes; going from 10 to 20 copies 120 and leaves the other 120 uninitialised.
        const size_t aLenCopy = size_t(Min(anOldLen, theLength)) * size_t(myStride);
        std::memcpy(myData, anOldData, aLenCopy);
        // Freed only after the copy has read it; memory that was merely aliased is left to its
        // owner.
        if (anOldOwned)
            Standard::FreeAligned((Standard_Address)anOldData);
    }

    ~NCollection_AliasedArray()
    {
        if (myDeletable)
            Standard::FreeAligned(myData);
    }

    const Standard_Byte *value(Standard_Integer theIndex) const
    {
        Standard_OutOfRange_Raise_if(theIndex < 0 || theIndex >= mySize, "NCollection_AliasedArray::value(), out of range index");
        // With stride 12, index 3 starts at byte 36.
        return myData + size_t(myStride) * size_t(theIndex);
    }

    Standard_Byte *changeValue(Standard_Integer theIndex)
    {
        Standard_OutOfRange_Raise_if(theIndex < 0 || theIndex >= mySize, "NCollection_AliasedArray::changeValue(), out of range index");
        return myData + size_t(myStride) * size_t(theIndex);
    }

    // Writes one Type_t at each stride step; if the stride is larger, the remaining bytes of each
    // element stay as they were.
    template <typename Type_t>
    void Init(const Type_t &theValue)
    {
        for (Standard_Integer anIter = 0; anIter < mySize; ++anIter)
            ChangeValue<Type_t>(anIter) = theValue;
    }

    // Type_t is not checked against the stride: it must fit within an element and suit its
    // alignment. The reference is invalid once Resize replaces the block.
    template <typename Type_t>
    const Type_t &Value(Standard_Integer theIndex) const
    {
        return *reinterpret_cast<const Type_t *>(value(theIndex));
    }

    template <typename Type_t>
    void Value(Standard_Integer theIndex, Type_t &theValue) const
    {
        theValue = *reinterpret_cast<const Type_t *>(value(theIndex));
    }

    template <typename Type_t>
    Type_t &ChangeValue(Standard_Integer theIndex)
    {
        return *reinterpret_cast<Type_t *>(changeValue(theIndex));
    }

    template <typename Type_t>
    const Type_t &Value2(Standard_Integer theIndex) const
    {
        return *reinterpret_cast<const Type_t *>(value(theIndex));
    }

    template <typename Type_t>
    void SetValue2(Standard_Integer theIndex, const Type_t &theValue)
    {
        // A byte copy, so the element's address need not be aligned for Type_t.
        std::memcpy(changeValue(theIndex), &theValue, sizeof(Type_t));
    }

    template <typename Type_t>
    Type_t &ChangeValue2(Standard_Integer theIndex)
    {
        return *reinterpret_cast<Type_t *>(changeValue(theIndex));
    }

    template <typename Type_t>
    const Type_t &First() const { return Value<Type_t>(0); }
    template <typename Type_t>
    Type_t &ChangeFirst() { return ChangeValue<Type_t>(0); }
    // On an empty array the index becomes -1, which fails the range check in value.
    template <typename Type_t>
    const Type_t &Last() const { return Value<Type_t>(mySize - 1); }
    template <typename Type_t>
    Type_t &ChangeLast() { return ChangeValue<Type_t>(mySize - 1); }

protected:
    Standard_Byte *myData;
    Standard_Integer myStride;
    Standard_Integer mySize;
    // True only when this array must free myData; at most one array may have it set for the same
    // block.
    Standard_Boolean myDeletable;
};

#endif
