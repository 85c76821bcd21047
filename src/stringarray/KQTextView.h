// Views of the texts callers pass to the string array.
//
// A zero-terminated char16_t text becomes a std::u16string_view; a null pointer is the empty
// text, as every member taking such a text has always treated it.  Internal to the library.
#ifndef KQ_TEXT_VIEW_H
#define KQ_TEXT_VIEW_H

#include <string_view>

namespace kq {

// The view of the zero-terminated `text`; empty for nullptr.  O(length).
inline std::u16string_view ViewOf(const char16_t* text) noexcept {
  return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

} // namespace kq

#endif // KQ_TEXT_VIEW_H
