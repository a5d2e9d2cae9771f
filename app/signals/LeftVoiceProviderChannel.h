#pragma once

namespace ql {

// Signal payload: the voice provider's channel was left.
struct LeftVoiceProviderChannel {};

}  // namespace ql
