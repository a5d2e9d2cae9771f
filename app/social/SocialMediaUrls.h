#pragma once

#include "app/social/SocialMediaUrl.h"

namespace ql {

// The product's pages, built once on first use. Any thread.
class SocialMediaUrls {
public:
    static const SocialMediaUrl& Facebook();
    static const SocialMediaUrl& Instagram();
    static const SocialMediaUrl& Discord();
    static const SocialMediaUrl& Twitter();
};

}  // namespace ql
