// Whether this build runs under the address sanitizer, or this process under
// valgrind: both watch every read and allocation of the process, and take no
// address-space limit.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VAXO_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VAXO_UNDER_ASAN 1
#endif
#endif

#ifdef VAXO_UNDER_ASAN
constexpr bool kUnderSanitizers = true;
#else
constexpr bool kUnderSanitizers = false;
#endif

// Whether this process runs under valgrind's memcheck (validate --memcheck,
// ./x test --valgrind), whose allocator takes no address-space limit either:
// it preloads its own.
bool under_valgrind();
