/*
 * Defines the value read, its free-function wrapper and, when built with it, the added function.
 */
#include "KQAbiTiny.h"

KQ_ABI_TINY_RESULT KQAbiTiny::Get() const { return m_value; }

KQ_ABI_TINY_RESULT KQAbiTinyValue(const KQAbiTiny& tiny) { return tiny.Get(); }

#ifdef KQ_ABI_TINY_ADDED
int KQAbiTinyAdded() { return 1; }
#endif
