#pragma once

#include "app/text/IRichTextElement.h"

namespace ql {

// The value of the root node of a parsed rich text.
class RootElement final : public IRichTextElement {};

}  // namespace ql
