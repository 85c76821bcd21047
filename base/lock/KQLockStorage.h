// KQLockStorage: the opaque room each array keeps for its lock, defined in the bottom layer so
// that the platform layer, which builds the lock in it, includes nothing above itself.  The
// arrays' public headers include it (it is installed with them), because the room is part of
// every array object's layout.
#ifndef KQ_LOCK_STORAGE_H
#define KQ_LOCK_STORAGE_H

// Room for the platform's re-entrant lock (a critical section on Windows, a recursive mutex
// elsewhere), which uses at most its first 48 bytes, and for one pointer past them: the array's
// inline storage cell, where a moved-from array keeps the address of its slot buffer.  Only the
// library reads or writes the bytes; clients never touch them.  The sizes cover every supported
// target and are checked where the lock is built.
//
// Alignment: 8 covers every lock the platform layer builds (pointer or `long` members) and is
// what the allocation operator of every supported target guarantees, so an array made with `new`
// is properly aligned.  std::max_align_t would not do: on 32-bit Windows it asks for 16 while the
// C runtime's heap, and with it operator new, hands out blocks aligned to 8 only.
struct KQLockStorage {
  alignas(8) unsigned char bytes[64]; // the platform's lock object
};

#endif // KQ_LOCK_STORAGE_H
