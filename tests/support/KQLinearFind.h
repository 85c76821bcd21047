// The documented result of CKQStringArray::FindString as a scan from the front over a plain copy
// of the elements.  Header-only and free of any test framework, so that the GoogleTest checks
// (KQSearchModel.h) and the differential fuzzer share one model of the search.
#ifndef KQ_LINEAR_FIND_H
#define KQ_LINEAR_FIND_H

#include <vector>

#include "KQResultCodes.h"
#include "KQString.h"

namespace kqtest {

// The first element equal to `text` unit for unit (noCase 0), or without regard to case
// (CompareNoCase() == 0, equal lowered forms); KQ_NO_INDEX when there is none.  O(n).
inline unsigned LinearFind(const std::vector<CKQString>& items, const CKQString& text, int noCase) {
  for (unsigned i = 0; i < items.size(); ++i) {
    if (noCase != 0 ? items[i].CompareNoCase(text) == 0 : items[i].Compare(text) == 0) {
      return i;
    }
  }
  return KQ_NO_INDEX;
}

} // namespace kqtest

#endif // KQ_LINEAR_FIND_H
