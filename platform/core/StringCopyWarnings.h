#pragma once
// GCC 12, optimising, takes some copies inside std::basic_string (char_traits::copy, inlined into
// a concatenation such as `"(" + text` or an assignment of a short literal) for overlapping or
// out-of-bounds accesses and warns inside libstdc++'s own code: -Wrestrict, -Wstringop-overflow,
// -Wstringop-overread, -Warray-bounds at char_traits.h and stl_algobase.h (GCC bugs 105329 and
// 105651, fixed in later releases). A statement that draws one goes between these two lines;
// nothing else is silenced, and no other compiler is touched.

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#define GCC12_STRING_COPY_WARNINGS_OFF                          \
  _Pragma("GCC diagnostic push")                                \
  _Pragma("GCC diagnostic ignored \"-Wrestrict\"")              \
  _Pragma("GCC diagnostic ignored \"-Wstringop-overflow\"")     \
  _Pragma("GCC diagnostic ignored \"-Wstringop-overread\"")     \
  _Pragma("GCC diagnostic ignored \"-Warray-bounds\"")
#define GCC12_STRING_COPY_WARNINGS_ON _Pragma("GCC diagnostic pop")
#else
#define GCC12_STRING_COPY_WARNINGS_OFF
#define GCC12_STRING_COPY_WARNINGS_ON
#endif
