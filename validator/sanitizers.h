// Whether this build runs under the address sanitizer, whose allocator and
// shadow memory rule out address-space limits.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VALIDATOR_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VALIDATOR_UNDER_ASAN 1
#endif
#endif

#ifdef VALIDATOR_UNDER_ASAN
constexpr bool kUnderSanitizers = true;
#else
constexpr bool kUnderSanitizers = false;
#endif

// Whether this process runs under valgrind (validate --memcheck), whose
// allocator takes no address-space limit either: it preloads its own.
bool under_valgrind();
