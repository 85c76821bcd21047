// CKQObject, the abstract base of every array (the room each array keeps for its lock,
// KQLockStorage, comes from KQLockStorage.h).
//
// CKQObject is defined entirely in this header and is not exported: it carries the error state
// (one CKQError) and declares the virtual operations common to all arrays.
#ifndef KQ_OBJECT_H
#define KQ_OBJECT_H

#include "KQError.h"
#include "KQLockStorage.h"

// The abstract base of the arrays: their error state and their common virtual operations.
class CKQObject {
public:
  // A fresh error state (code 0); copies carry the error state along.
  CKQObject() = default;
  CKQObject(const CKQObject&) = default;
  CKQObject& operator=(const CKQObject&) = default;
  virtual ~CKQObject() = default;

  // Does nothing in every array; returns 0.
  virtual int Dump() = 0;

  // The error state: the code recorded by the last operation that recorded one.
  CKQError& GetErrorState() { return m_error; }
  const CKQError& GetErrorState() const { return m_error; }

protected:
  // @name For derived classes
  // @{
  CKQError m_error; // the code recorded by the last operation that recorded one
  // @}
};

#endif // KQ_OBJECT_H
