/*
 * Turns calls such as "fade this graphic to 0.5" into tweens on engine objects. A call pairs a
 * provider, which stands for one property, with the object wrapped in a TweenTarget, and hands
 * both with the end value to Tween::To, or with start and end values to Tween::FromTo. Providers
 * for fixed members come from one table built on first use; those for animator parameters and
 * shader properties are looked up per call, because they depend on an id or name. Convenience
 * overloads only convert their arguments and forward to a fuller overload. No function here calls
 * Play or keeps the returned Tween, so both are left to the caller.
 */
#include "core/tween/TweenExtensions.h"

#include "core/tween/AnimatorFloatProvider.h"
#include "core/tween/AnimatorIntProvider.h"
#include "core/tween/MaterialColorProvider.h"
#include "core/tween/MaterialFloatProvider.h"
#include "core/tween/MaterialPropertyBlockColorProvider.h"
#include "core/tween/MaterialPropertyBlockFloatProvider.h"
#include "core/tween/MaterialPropertyBlockProviderUtils.h"
#include "core/tween/MaterialPropertyBlockVectorProvider.h"
#include "core/tween/MaterialProviderUtils.h"
#include "core/tween/MaterialVectorProvider.h"
#include "engine/Animator.h"
#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/CanvasGroup.h"
#include "engine/Graphic.h"
#include "engine/Material.h"
#include "engine/MaterialPropertyBlock.h"
#include "engine/RectTransform.h"
#include "engine/Shader.h"
#include "engine/SpriteRenderer.h"
#include "engine/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/Style.h"

namespace ql::tweening {

namespace {

// The zero red, green and blue are fillers, not a colour to reach. Each caller therefore also
// passes ColorOptions::IgnoreRGB; without it the tween would be given black as its goal.
engine::Color AlphaOnly(float alpha) {
    return {0, 0, 0, alpha};
}

// x and y become Lengths built from a bare number, while z goes through as a plain float: (10, 20,
// 5) gives Length(10), Length(20) and 5.
engine::StyleTranslate PixelTranslate(const engine::Vector3& v) {
    return engine::StyleTranslate(engine::Translate(engine::Length(v.x), engine::Length(v.y), v.z));
}

}  // namespace

// The table is a function-local static, so the providers are fetched at the first tween that needs
// one and not during static initialization, where the order between source files is not fixed.
// Later calls return the same table.
const TweenExtensions::SharedProviders& TweenExtensions::Shared() {
    // The entries are matched to the fields of SharedProviders by position, not by the member name
    // in the string. A new entry must go in at the same place as its field: several neighbours
    // come from the same provider template, such as the run of Vector2 ones, so a swap can compile
    // and then animate the wrong property.
    static const SharedProviders shared{
        Vector3MemberProvider<engine::Transform>::Get("localPosition"),
        QuaternionMemberProvider<engine::Transform>::Get("localRotation"),
        Vector3MemberProvider<engine::Transform>::Get("localScale"),
        Vector3MemberProvider<engine::Transform>::Get("position"),
        QuaternionMemberProvider<engine::Transform>::Get("rotation"),
        Vector3MemberProvider<engine::RectTransform>::Get("anchoredPosition3D"),
        Vector2MemberProvider<engine::RectTransform>::Get("anchoredPosition"),
        Vector2MemberProvider<engine::RectTransform>::Get("anchorMin"),
        Vector2MemberProvider<engine::RectTransform>::Get("anchorMax"),
        Vector2MemberProvider<engine::RectTransform>::Get("offsetMin"),
        Vector2MemberProvider<engine::RectTransform>::Get("offsetMax"),
        Vector2MemberProvider<engine::RectTransform>::Get("sizeDelta"),
        Vector2MemberProvider<engine::RectTransform>::Get("pivot"),
        FloatMemberProvider<engine::Camera>::Get("fieldOfView"),
        FloatMemberProvider<engine::AudioSource>::Get("volume"),
        FloatMemberProvider<engine::AudioSource>::Get("pitch"),
        ColorMemberProvider<engine::Graphic>::Get("color"),
        FloatMemberProvider<engine::CanvasGroup>::Get("alpha"),
        ColorMemberProvider<engine::SpriteRenderer>::Get("color"),
        ColorMemberProvider<engine::Material>::Get("color"),
        StyleTranslateMemberProvider<engine::Style>::Get("translate"),
        StyleRotateMemberProvider<engine::Style>::Get("rotate"),
        StyleScaleMemberProvider<engine::Style>::Get("scale"),
        StyleFloatMemberProvider<engine::Style>::Get("opacity"),
        ColorMemberProvider<engine::Image>::Get("tintColor"),
    };
    return shared;
}

Tween TweenExtensions::TweenLocalPosition(engine::Transform* t, const Vector3& to, Vector3Options options) {
    return Tween::To(Shared().transformLocalPosition, TweenTarget(t), to, options);
}
// The start value comes before the end value, as in the other overloads here that take both. The
// overload above passes no start value at all.
Tween TweenExtensions::TweenLocalPosition(engine::Transform* t, const Vector3& from, const Vector3& to,
                                          Vector3Options options) {
    return Tween::FromTo(Shared().transformLocalPosition, TweenTarget(t), from, to, options);
}
Tween TweenExtensions::TweenLocalRotation(engine::Transform* t, const Quaternion& to) {
    return Tween::To(Shared().transformLocalRotation, TweenTarget(t), to);
}
// The angles are turned into one quaternion before the tween is made, so the goal is an
// orientation and not an amount of turning: 370 degrees about an axis names the same orientation
// as 10.
Tween TweenExtensions::TweenLocalRotation(engine::Transform* t, const Vector3& eulerAngles) {
    // The engine's conversion takes the degrees themselves.
    return TweenLocalRotation(t, Quaternion::Euler(eulerAngles));
}
Tween TweenExtensions::TweenLocalScale(engine::Transform* t, const Vector3& to) {
    return Tween::To(Shared().transformLocalScale, TweenTarget(t), to);
}
// Uniform scale: 2 becomes (2, 2, 2).
Tween TweenExtensions::TweenLocalScale(engine::Transform* t, float to) {
    return TweenLocalScale(t, Vector3(to, to, to));
}
// The two numbers are a start and an end, not two axes: 0 and 1 run from (0, 0, 0) to (1, 1, 1).
Tween TweenExtensions::TweenLocalScale(engine::Transform* t, float from, float to) {
    return TweenLocalScale(t, Vector3(from, from, from), Vector3(to, to, to));
}
Tween TweenExtensions::TweenLocalScale(engine::Transform* t, const Vector3& from, const Vector3& to) {
    return Tween::FromTo(Shared().transformLocalScale, TweenTarget(t), from, to);
}
// Uses the provider of "position", where TweenLocalPosition uses that of "localPosition"; under a
// moved parent the same numbers mean different places.
Tween TweenExtensions::TweenPosition(engine::Transform* t, const Vector3& from, const Vector3& to,
                                     Vector3Options options) {
    return Tween::FromTo(Shared().transformPosition, TweenTarget(t), from, to, options);
}
Tween TweenExtensions::TweenPosition(engine::Transform* t, const Vector3& to, Vector3Options options) {
    return Tween::To(Shared().transformPosition, TweenTarget(t), to, options);
}
Tween TweenExtensions::TweenRotation(engine::Transform* t, const Quaternion& to) {
    return Tween::To(Shared().transformRotation, TweenTarget(t), to);
}
Tween TweenExtensions::TweenLookAt(engine::Transform* t, const Vector3& to) {
    return TweenLookAt(t, to, Vector3::Up());
}
// The goal rotation is worked out once, at the call, from these two vectors alone. Moving the
// transform or changing the vectors afterwards does not alter it.
Tween TweenExtensions::TweenLookAt(engine::Transform* t, const Vector3& to, const Vector3& up) {
    return TweenRotation(t, Quaternion::LookRotation(to, up));
}

// From here to TweenPivot the parameter is a Transform, but the providers address members of
// RectTransform. The caller has to pass an object that really is a RectTransform; the signature
// does not check it.
Tween TweenExtensions::TweenAnchorPosition3D(engine::Transform* t, const Vector3& to,
                                             Vector3Options options) {
    return Tween::To(Shared().rectTransformAnchoredPosition3D, TweenTarget(t), to, options);
}
// A separate two-component provider, not the 3D one with z left out, which is why it takes
// Vector2Options.
Tween TweenExtensions::TweenAnchorPosition(engine::Transform* t, const Vector2& to, Vector2Options options) {
    return Tween::To(Shared().rectTransformAnchoredPosition, TweenTarget(t), to, options);
}
Tween TweenExtensions::TweenAnchorMin(engine::Transform* t, const Vector2& to, Vector2Options options) {
    return Tween::To(Shared().rectTransformAnchorMin, TweenTarget(t), to, options);
}
Tween TweenExtensions::TweenAnchorMax(engine::Transform* t, const Vector2& to, Vector2Options options) {
    return Tween::To(Shared().rectTransformAnchorMax, TweenTarget(t), to, options);
}
Tween TweenExtensions::TweenOffsetMin(engine::Transform* t, const Vector2& to, Vector2Options options) {
    return Tween::To(Shared().rectTransformOffsetMin, TweenTarget(t), to, options);
}
Tween TweenExtensions::TweenOffsetMax(engine::Transform* t, const Vector2& to, Vector2Options options) {
    return Tween::To(Shared().rectTransformOffsetMax, TweenTarget(t), to, options);
}
Tween TweenExtensions::TweenSizeDelta(engine::Transform* t, const Vector2& to, Vector2Options options) {
    return Tween::To(Shared().rectTransformSizeDelta, TweenTarget(t), to, options);
}
Tween TweenExtensions::TweenPivot(engine::Transform* t, const Vector2& to, Vector2Options options) {
    return Tween::To(Shared().rectTransformPivot, TweenTarget(t), to, options);
}

Tween TweenExtensions::TweenFieldOfView(engine::Camera* target, float to) {
    return Tween::To(Shared().cameraFieldOfView, TweenTarget(target), to);
}
// The provider depends on the parameter id, so it cannot sit in the shared table and is asked for
// at each call. The animator itself is passed only as the target.
Tween TweenExtensions::TweenFloat(engine::Animator* target, int id, float to) {
    return Tween::To(AnimatorFloatProvider::Get(id), TweenTarget(target), to);
}
// The name goes to the provider class as it is, unlike the material overloads below, which first
// turn a name into an id.
Tween TweenExtensions::TweenFloat(engine::Animator* target, const std::string& name, float to) {
    return Tween::To(AnimatorFloatProvider::Get(name), TweenTarget(target), to);
}
// Integer tweens offer the caller no options; both overloads fix IntOptions::None.
Tween TweenExtensions::TweenInteger(engine::Animator* target, int id, int to) {
    return Tween::To(AnimatorIntProvider::Get(id), TweenTarget(target), to, IntOptions::None);
}
Tween TweenExtensions::TweenInteger(engine::Animator* target, const std::string& name, int to) {
    return Tween::To(AnimatorIntProvider::Get(name), TweenTarget(target), to, IntOptions::None);
}
// The value is passed on without clamping, so keeping it in a sensible range is up to the caller.
Tween TweenExtensions::TweenVolume(engine::AudioSource* target, float to) {
    return Tween::To(Shared().audioSourceVolume, TweenTarget(target), to);
}
Tween TweenExtensions::TweenPitch(engine::AudioSource* target, float to) {
    return Tween::To(Shared().audioSourcePitch, TweenTarget(target), to);
}
// Graphics are faded through the same colour provider as TweenColor. For 0.5 the goal is (0, 0, 0,
// 0.5), and IgnoreRGB marks the alpha as the only part that counts.
Tween TweenExtensions::TweenAlpha(engine::Graphic* graphic, float to) {
    return Tween::To(Shared().graphicColor, TweenTarget(graphic), AlphaOnly(to), ColorOptions::IgnoreRGB);
}
Tween TweenExtensions::TweenColor(engine::Graphic* graphic, const Color& to, ColorOptions options) {
    return Tween::To(Shared().graphicColor, TweenTarget(graphic), to, options);
}
// A canvas group has a float alpha of its own, so neither a filler colour nor IgnoreRGB is needed.
Tween TweenExtensions::TweenAlpha(engine::CanvasGroup* group, float to) {
    return Tween::To(Shared().canvasGroupAlpha, TweenTarget(group), to);
}
Tween TweenExtensions::TweenAlpha(engine::SpriteRenderer* renderer, float to) {
    return Tween::To(Shared().spriteColor, TweenTarget(renderer), AlphaOnly(to), ColorOptions::IgnoreRGB);
}
Tween TweenExtensions::TweenColor(engine::SpriteRenderer* renderer, const Color& to, ColorOptions options) {
    return Tween::To(Shared().spriteColor, TweenTarget(renderer), to, options);
}
// Uses the material's "color" member. The overloads with an id or a name reach a chosen shader
// property instead.
Tween TweenExtensions::TweenColor(engine::Material* material, const Color& to, ColorOptions options) {
    return Tween::To(Shared().materialColor, TweenTarget(material), to, options);
}
Tween TweenExtensions::TweenAlpha(engine::Material* material, float to) {
    return Tween::To(Shared().materialColor, TweenTarget(material), AlphaOnly(to), ColorOptions::IgnoreRGB);
}
// The template argument picks the kind of provider, and with it the value type, for this property.
// It has to fit the type of the end value, as it does in the colour and vector versions.
Tween TweenExtensions::TweenFloat(engine::Material* material, int id, float to) {
    return Tween::To(MaterialProviderUtils::GetProvider<MaterialFloatProvider>(material, id),
                     TweenTarget(material), to);
}
// The name is resolved to an id here, once per call. Code that starts many tweens on one property
// can keep the id and call the overload above.
Tween TweenExtensions::TweenFloat(engine::Material* material, const std::string& name, float to) {
    return TweenFloat(material, engine::Shader::PropertyToID(name), to);
}
Tween TweenExtensions::TweenColor(engine::Material* material, int id, const Color& to, ColorOptions options) {
    return Tween::To(MaterialProviderUtils::GetProvider<MaterialColorProvider>(material, id),
                     TweenTarget(material), to, options);
}
Tween TweenExtensions::TweenColor(engine::Material* material, const std::string& name, const Color& to,
                                  ColorOptions options) {
    return TweenColor(material, engine::Shader::PropertyToID(name), to, options);
}
Tween TweenExtensions::TweenVector(engine::Material* material, int id, const Vector4& to,
                                   Vector4Options options) {
    return Tween::To(MaterialProviderUtils::GetProvider<MaterialVectorProvider>(material, id),
                     TweenTarget(material), to, options);
}
Tween TweenExtensions::TweenVector(engine::Material* material, const std::string& name, const Vector4& to,
                                   Vector4Options options) {
    return TweenVector(material, engine::Shader::PropertyToID(name), to, options);
}
// The tween's target is the block, not a renderer. Nothing here hands the block to a renderer, so
// applying the changed values remains the caller's job.
Tween TweenExtensions::TweenFloat(engine::MaterialPropertyBlock* block, int id, float to) {
    return Tween::To(
        MaterialPropertyBlockProviderUtils::GetProvider<MaterialPropertyBlockFloatProvider>(block, id),
        TweenTarget(block), to);
}
Tween TweenExtensions::TweenFloat(engine::MaterialPropertyBlock* block, const std::string& name, float to) {
    return TweenFloat(block, engine::Shader::PropertyToID(name), to);
}
Tween TweenExtensions::TweenColor(engine::MaterialPropertyBlock* block, int id, const Color& to,
                                  ColorOptions options) {
    return Tween::To(
        MaterialPropertyBlockProviderUtils::GetProvider<MaterialPropertyBlockColorProvider>(block, id),
        TweenTarget(block), to, options);
}
Tween TweenExtensions::TweenColor(engine::MaterialPropertyBlock* block, const std::string& name,
                                  const Color& to, ColorOptions options) {
    return TweenColor(block, engine::Shader::PropertyToID(name), to, options);
}
Tween TweenExtensions::TweenVector(engine::MaterialPropertyBlock* block, int id, const Vector4& to,
                                   Vector4Options options) {
    return Tween::To(
        MaterialPropertyBlockProviderUtils::GetProvider<MaterialPropertyBlockVectorProvider>(block, id),
        TweenTarget(block), to, options);
}
Tween TweenExtensions::TweenVector(engine::MaterialPropertyBlock* block, const std::string& name,
                                   const Vector4& to, Vector4Options options) {
    return TweenVector(block, engine::Shader::PropertyToID(name), to, options);
}
Tween TweenExtensions::TweenAlpha(engine::Image* image, float to) {
    return Tween::To(Shared().imageTintColor, TweenTarget(image), AlphaOnly(to), ColorOptions::IgnoreRGB);
}
// Both ends are packed the same way: a fade from 1 to 0 runs from (0, 0, 0, 1) to (0, 0, 0, 0),
// with the colour part ignored at both.
Tween TweenExtensions::TweenAlpha(engine::Image* image, float from, float to) {
    return Tween::FromTo(Shared().imageTintColor, TweenTarget(image), AlphaOnly(from), AlphaOnly(to),
                         ColorOptions::IgnoreRGB);
}

Tween TweenExtensions::TweenTranslate(engine::Style* style, const engine::StyleTranslate& to) {
    return Tween::To(Shared().styleTranslate, TweenTarget(style), to);
}
// For plain numbers; a caller that needs lengths built in another way makes the StyleTranslate
// itself and uses the overload above.
Tween TweenExtensions::TweenTranslate(engine::Style* style, const Vector3& to) {
    return TweenTranslate(style, PixelTranslate(to));
}
Tween TweenExtensions::TweenTranslate(engine::Style* style, const engine::StyleTranslate& from,
                                      const engine::StyleTranslate& to) {
    return Tween::FromTo(Shared().styleTranslate, TweenTarget(style), from, to);
}
// Both ends go through the same conversion, so they always carry the same kind of length.
Tween TweenExtensions::TweenTranslate(engine::Style* style, const Vector3& from, const Vector3& to) {
    return TweenTranslate(style, PixelTranslate(from), PixelTranslate(to));
}
// The style's opacity is a StyleFloat and not a bare float, so the number is wrapped to match the
// provider's value type.
Tween TweenExtensions::TweenOpacity(engine::Style* style, float to) {
    return Tween::To(Shared().styleOpacity, TweenTarget(style), engine::StyleFloat(to));
}
Tween TweenExtensions::TweenOpacity(engine::Style* style, float from, float to) {
    return Tween::FromTo(Shared().styleOpacity, TweenTarget(style), engine::StyleFloat(from),
                         engine::StyleFloat(to));
}

}  // namespace ql::tweening
