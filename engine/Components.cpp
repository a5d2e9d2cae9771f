/*
 * Ties string names to getter and setter pairs for the small components. The type of builder
 * passed in picks the overload, and each overload adds properties that forward to the component's
 * public accessors. The strings are the lookup keys, so changing one breaks the code that asks for
 * it.
 */
#include "base/reflection/MemberRegistry.h"
#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/CanvasGroup.h"
#include "engine/Graphic.h"
#include "engine/SpriteRenderer.h"

// The members of the small engine components that code reaches by name.
namespace ql::engine {

void RegisterMembers(base::MemberTypeBuilder<Camera>& type) {
    // Both lambdas use the accessors, so a value written by name takes the same path as a direct
    // SetFieldOfView call.
    type.Property<float>(
        "fieldOfView", [](Camera& c) { return c.FieldOfView(); },
        [](Camera& c, float v) { c.SetFieldOfView(v); });
}

void RegisterMembers(base::MemberTypeBuilder<AudioSource>& type) {
    type.Property<float>(
            "volume", [](AudioSource& a) { return a.Volume(); },
            [](AudioSource& a, float v) { a.SetVolume(v); })
        .Property<float>(
            "pitch", [](AudioSource& a) { return a.Pitch(); },
            [](AudioSource& a, float v) { a.SetPitch(v); });
}

void RegisterMembers(base::MemberTypeBuilder<Graphic>& type) {
    type.Property<Color>(
        "color", [](Graphic& g) { return g.GetColor(); }, [](Graphic& g, const Color& v) { g.SetColor(v); });
}

void RegisterMembers(base::MemberTypeBuilder<CanvasGroup>& type) {
    type.Property<float>(
        "alpha", [](CanvasGroup& g) { return g.Alpha(); }, [](CanvasGroup& g, float v) { g.SetAlpha(v); });
}

void RegisterMembers(base::MemberTypeBuilder<SpriteRenderer>& type) {
    type.Property<Color>(
        "color", [](SpriteRenderer& s) { return s.GetColor(); },
        [](SpriteRenderer& s, const Color& v) { s.SetColor(v); });
}

}  // namespace ql::engine
