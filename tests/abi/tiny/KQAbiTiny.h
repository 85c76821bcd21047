// A small library built three ways for the type-level ABI check's own test: as recorded
// (KQAbiTiny::Get returns int), with the return type changed (KQ_ABI_TINY_RESULT=long: the same
// symbols, a changed interface) and with a function added (KQ_ABI_TINY_ADDED).
#ifndef KQ_ABI_TINY_H
#define KQ_ABI_TINY_H

#ifndef KQ_ABI_TINY_RESULT
#define KQ_ABI_TINY_RESULT int
#endif

// A value and its read.
class __attribute__((visibility("default"))) KQAbiTiny {
public:
  KQ_ABI_TINY_RESULT Get() const;
  int m_value = 0;
};

// The value of `tiny`, through a free function.
__attribute__((visibility("default"))) KQ_ABI_TINY_RESULT KQAbiTinyValue(const KQAbiTiny& tiny);

#ifdef KQ_ABI_TINY_ADDED
// A function the recorded library does not have.
__attribute__((visibility("default"))) int KQAbiTinyAdded();
#endif

#endif // KQ_ABI_TINY_H
