// Whether the tests run under AddressSanitizer, which takes memory of its
// own and slows a run down: long sweeps and deadlines are sized by it.
#pragma once

namespace support {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

}  // namespace support
