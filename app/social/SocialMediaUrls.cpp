#include "app/social/SocialMediaUrls.h"

namespace ql {

// The product's own pages; the in-app links use each network's app scheme
// (a page by numeric id, a user by name, an invite by code, a user by
// screen name).
SocialMediaUrl SocialMediaUrl::Facebook() {
    return {"https://www.facebook.com/quillmar", "fb://page/104861567931282", "com.facebook.katana"};
}
SocialMediaUrl SocialMediaUrl::Instagram() {
    return {"https://www.instagram.com/quillmar", "instagram://user?username=quillmar",
            "com.instagram.android"};
}
SocialMediaUrl SocialMediaUrl::Discord() {
    return {"https://discord.gg/quillmar", "discord://invite/quillmar", "com.discord"};
}
SocialMediaUrl SocialMediaUrl::Twitter() {
    return {"https://twitter.com/quillmar", "twitter://user?screen_name=quillmar", "com.twitter.android"};
}

const SocialMediaUrl& SocialMediaUrls::Facebook() {
    static const SocialMediaUrl url = SocialMediaUrl::Facebook();
    return url;
}
const SocialMediaUrl& SocialMediaUrls::Instagram() {
    static const SocialMediaUrl url = SocialMediaUrl::Instagram();
    return url;
}
const SocialMediaUrl& SocialMediaUrls::Discord() {
    static const SocialMediaUrl url = SocialMediaUrl::Discord();
    return url;
}
const SocialMediaUrl& SocialMediaUrls::Twitter() {
    static const SocialMediaUrl url = SocialMediaUrl::Twitter();
    return url;
}

}  // namespace ql
