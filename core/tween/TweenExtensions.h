/*
 * Builds tweens by pairing a provider, which knows how to read, write and interpolate a value,
 * with a TweenTarget made from the caller's pointer. The inline templates hand that pair to
 * Tween::To when only the end value is given, or to Tween::FromTo when both ends are. By-name
 * templates fetch a provider for the pointer's static type and the member name, while the style
 * scale and rotate templates take theirs from the table behind Shared(). Overload resolution does
 * much of the work, since the static types of the target and the value decide which provider is
 * used. Waits, groups, sequences and stops are forwarded to Tween unchanged.
 */
#pragma once

#include <string>

#include "core/tween/ColorMemberProvider.h"
#include "core/tween/DoubleMemberProvider.h"
#include "core/tween/FloatMemberProvider.h"
#include "core/tween/IntMemberProvider.h"
#include "core/tween/LongMemberProvider.h"
#include "core/tween/QuaternionMemberProvider.h"
#include "core/tween/StyleColorMemberProvider.h"
#include "core/tween/StyleFloatMemberProvider.h"
#include "core/tween/StyleLengthMemberProvider.h"
#include "core/tween/StyleRotateMemberProvider.h"
#include "core/tween/StyleScaleMemberProvider.h"
#include "core/tween/StyleTranslateMemberProvider.h"
#include "core/tween/Tween.h"
#include "core/tween/UIntMemberProvider.h"
#include "core/tween/ULongMemberProvider.h"
#include "core/tween/Vector2MemberProvider.h"
#include "core/tween/Vector3MemberProvider.h"
#include "core/tween/Vector4MemberProvider.h"

namespace ql::engine {
// This header uses these types only through pointers and as template arguments, so declarations
// are enough here. A caller of the templates below needs the full definition of its target type,
// because TweenTarget's constructor asks whether the type is polymorphic and whether it derives
// from engine::Object.
class Animator;
class AudioSource;
class Camera;
class CanvasGroup;
class Graphic;
class Image;
class Material;
class RectTransform;
class MaterialPropertyBlock;
class SpriteRenderer;
class Style;
class Transform;
}  // namespace ql::engine

namespace ql::tweening {

// One call to make an unstarted tween of a common member: the provider is
// a shared one (made for all the functions below when the first of them is
// used), a member provider by name or an engine-property provider by id.
// The caller chains modifiers and Play. A function that fails (unknown
// member, missing material property) makes no tween. Alpha functions tween
// a colour of (0, 0, 0, alpha) with IgnoreRGB, so only alpha moves.
// Functions on a UI rectangle transform take it as a Transform and need one.
// Main thread only.
class TweenExtensions {
public:
    using Vector2 = engine::Vector2;
    using Vector3 = engine::Vector3;
    using Vector4 = engine::Vector4;
    using Quaternion = engine::Quaternion;
    using Color = engine::Color;

    // Scene-object transforms.
    static Tween TweenLocalPosition(engine::Transform* transform, const Vector3& to,
                                    Vector3Options options = Vector3Options::None);
    // Where both ends are given, the start comes before the end, here and in the other overloads
    // of this class. Swapping them still compiles and runs the tween backwards.
    static Tween TweenLocalPosition(engine::Transform* transform, const Vector3& from, const Vector3& to,
                                    Vector3Options options = Vector3Options::None);
    static Tween TweenLocalRotation(engine::Transform* transform, const Quaternion& to);
    static Tween TweenLocalRotation(engine::Transform* transform, const Vector3& eulerAngles);
    static Tween TweenLocalScale(engine::Transform* transform, const Vector3& to);
    static Tween TweenLocalScale(engine::Transform* transform, float to);
    static Tween TweenLocalScale(engine::Transform* transform, float from, float to);
    static Tween TweenLocalScale(engine::Transform* transform, const Vector3& from, const Vector3& to);
    static Tween TweenPosition(engine::Transform* transform, const Vector3& from, const Vector3& to,
                               Vector3Options options = Vector3Options::None);
    static Tween TweenPosition(engine::Transform* transform, const Vector3& to,
                               Vector3Options options = Vector3Options::None);
    static Tween TweenRotation(engine::Transform* transform, const Quaternion& to);
    static Tween TweenLookAt(engine::Transform* transform, const Vector3& to);
    static Tween TweenLookAt(engine::Transform* transform, const Vector3& to, const Vector3& up);

    // UI rectangle transforms.
    static Tween TweenAnchorPosition3D(engine::Transform* transform, const Vector3& to,
                                       Vector3Options options = Vector3Options::None);
    static Tween TweenAnchorPosition(engine::Transform* transform, const Vector2& to,
                                     Vector2Options options = Vector2Options::None);
    static Tween TweenAnchorMin(engine::Transform* transform, const Vector2& to,
                                Vector2Options options = Vector2Options::None);
    static Tween TweenAnchorMax(engine::Transform* transform, const Vector2& to,
                                Vector2Options options = Vector2Options::None);
    static Tween TweenOffsetMin(engine::Transform* transform, const Vector2& to,
                                Vector2Options options = Vector2Options::None);
    static Tween TweenOffsetMax(engine::Transform* transform, const Vector2& to,
                                Vector2Options options = Vector2Options::None);
    static Tween TweenSizeDelta(engine::Transform* transform, const Vector2& to,
                                Vector2Options options = Vector2Options::None);
    static Tween TweenPivot(engine::Transform* transform, const Vector2& to,
                            Vector2Options options = Vector2Options::None);

    // Other engine components.
    static Tween TweenFieldOfView(engine::Camera* target, float to);
    static Tween TweenFloat(engine::Animator* target, int id, float to);
    // For an Animator pointer this overload wins over the template TweenFloat(T*, name, float),
    // because a non-template is preferred when the conversions are equal. A pointer to a class
    // derived from Animator matches the template exactly instead, and the name is then taken as a
    // member name. Convert such a pointer to engine::Animator* to get here.
    static Tween TweenFloat(engine::Animator* target, const std::string& name, float to);
    static Tween TweenInteger(engine::Animator* target, int id, int to);
    // No template shares the name TweenInteger, so a pointer to a derived class converts and still
    // lands here. Integer members of arbitrary objects go through TweenInt.
    static Tween TweenInteger(engine::Animator* target, const std::string& name, int to);
    static Tween TweenVolume(engine::AudioSource* target, float to);
    static Tween TweenPitch(engine::AudioSource* target, float to);
    // With `to` at 0.5 the end colour is (0, 0, 0, 0.5). The zeros must stay ignored by the tween,
    // otherwise the graphic would fade to black while its alpha changes.
    static Tween TweenAlpha(engine::Graphic* graphic, float to);
    static Tween TweenColor(engine::Graphic* graphic, const Color& to,
                            ColorOptions options = ColorOptions::None);
    static Tween TweenAlpha(engine::CanvasGroup* group, float to);
    static Tween TweenAlpha(engine::SpriteRenderer* renderer, float to);
    static Tween TweenColor(engine::SpriteRenderer* renderer, const Color& to,
                            ColorOptions options = ColorOptions::None);
    static Tween TweenColor(engine::Material* material, const Color& to,
                            ColorOptions options = ColorOptions::None);
    static Tween TweenAlpha(engine::Material* material, float to);
    static Tween TweenFloat(engine::Material* material, int id, float to);
    // The same preference as for Animator applies: a Material pointer with a name and one float
    // comes here, not to the by-name member template.
    static Tween TweenFloat(engine::Material* material, const std::string& name, float to);
    static Tween TweenColor(engine::Material* material, int id, const Color& to,
                            ColorOptions options = ColorOptions::None);
    static Tween TweenColor(engine::Material* material, const std::string& name, const Color& to,
                            ColorOptions options = ColorOptions::None);
    static Tween TweenVector(engine::Material* material, int id, const Vector4& to,
                             Vector4Options options = Vector4Options::None);
    // Reached only when the value does not match a template better. A Vector2 or Vector3 passed
    // with a Material pointer and a name is an exact match for the member templates, so the name
    // would then be looked up as a member of Material. Pass a Vector4 to address a material
    // property.
    static Tween TweenVector(engine::Material* material, const std::string& name, const Vector4& to,
                             Vector4Options options = Vector4Options::None);
    static Tween TweenFloat(engine::MaterialPropertyBlock* block, int id, float to);
    static Tween TweenFloat(engine::MaterialPropertyBlock* block, const std::string& name, float to);
    static Tween TweenColor(engine::MaterialPropertyBlock* block, int id, const Color& to,
                            ColorOptions options = ColorOptions::None);
    static Tween TweenColor(engine::MaterialPropertyBlock* block, const std::string& name, const Color& to,
                            ColorOptions options = ColorOptions::None);
    static Tween TweenVector(engine::MaterialPropertyBlock* block, int id, const Vector4& to,
                             Vector4Options options = Vector4Options::None);
    static Tween TweenVector(engine::MaterialPropertyBlock* block, const std::string& name, const Vector4& to,
                             Vector4Options options = Vector4Options::None);
    // An Image pointer selects this overload even where it could convert to another accepted type,
    // since an exact match outranks a pointer conversion.
    static Tween TweenAlpha(engine::Image* image, float to);
    static Tween TweenAlpha(engine::Image* image, float from, float to);

    // UI element styles.
    static Tween TweenTranslate(engine::Style* style, const engine::StyleTranslate& to);
    static Tween TweenTranslate(engine::Style* style, const Vector3& to);
    static Tween TweenTranslate(engine::Style* style, const engine::StyleTranslate& from,
                                const engine::StyleTranslate& to);
    static Tween TweenTranslate(engine::Style* style, const Vector3& from, const Vector3& to);
    static Tween TweenOpacity(engine::Style* style, float to);
    static Tween TweenOpacity(engine::Style* style, float from, float to);
    // Any target type, but with the shared providers of the UI style: the
    // target must be a style.
    template <class T>
    static Tween TweenScale(T* target, const engine::StyleScale& to) {
        // The provider is typed on engine::Style, while T is whatever the caller passes, so a
        // wrong type is not caught at compile time. TweenTarget::As hands over the pointer when T
        // is exactly engine::Style, or by dynamic cast when both types are engine objects.
        // Otherwise the provider's typed GetValue and SetValue receive null.
        return Tween::To(Shared().styleScale, TweenTarget(target), to);
    }
    template <class T>
    static Tween TweenScale(T* target, const engine::StyleScale& from, const engine::StyleScale& to) {
        return Tween::FromTo(Shared().styleScale, TweenTarget(target), from, to);
    }
    // From the scale (from, from, 1) to (to, to, 1).
    template <class T>
    static Tween TweenScale(T* target, float from, float to) {
        // The values are wrapped in StyleScale explicitly so that the call resolves to the
        // StyleScale overload above. Passing the floats on would select this same function again
        // and recurse without end. With from 0.5 and to 2 the tween runs from (0.5, 0.5, 1) to (2,
        // 2, 1), so z stays at 1.
        return TweenScale(target, engine::StyleScale(engine::Scale(Vector3(from, from, 1))),
                          engine::StyleScale(engine::Scale(Vector3(to, to, 1))));
    }
    template <class T>
    static Tween TweenRotate(T* target, const engine::StyleRotate& to) {
        // The same condition on T holds as for TweenScale, because this shared provider is typed
        // on engine::Style too.
        return Tween::To(Shared().styleRotate, TweenTarget(target), to);
    }

    // Any member by name.
    template <class T>
    static Tween TweenFloat(T* target, const std::string& name, float to) {
        // Provider and target are both made with the same T, so TweenTarget::As matches on the
        // exact type without a cast between classes. T is the pointer's static type: for a derived
        // object held by a base pointer, the provider is the base's. Lifetime is tracked only if T
        // derives from engine::Object, as the target arrives as a plain pointer; other objects
        // must outlive the tween or have it stopped first.
        return Tween::To(FloatMemberProvider<T>::Get(name), TweenTarget(target), to);
    }
    // The non-template TweenFloat overloads take a single value, so a call with two floats comes
    // here even for an Animator, Material or MaterialPropertyBlock pointer. The name then means a
    // member of that class, not an engine property.
    template <class T>
    static Tween TweenFloat(T* target, const std::string& name, float from, float to) {
        return Tween::FromTo(FloatMemberProvider<T>::Get(name), TweenTarget(target), from, to);
    }
    // The type of `to` picks the provider, not the type of the member. A plain float goes to
    // FloatMemberProvider in the overload above, so a StyleFloat member has to be given a
    // StyleFloat value to arrive here.
    template <class T>
    static Tween TweenFloat(T* target, const std::string& name, const engine::StyleFloat& to) {
        return Tween::To(StyleFloatMemberProvider<T>::Get(name), TweenTarget(target), to);
    }
    template <class T>
    static Tween TweenFloat(T* target, const std::string& name, const engine::StyleFloat& from,
                            const engine::StyleFloat& to) {
        return Tween::FromTo(StyleFloatMemberProvider<T>::Get(name), TweenTarget(target), from, to);
    }
    template <class T>
    static Tween TweenDouble(T* target, const std::string& name, double to) {
        return Tween::To(DoubleMemberProvider<T>::Get(name), TweenTarget(target), to);
    }
    // The options are passed on to Tween::To, whereas the float and double functions offer none,
    // since only integer results need a rounding rule.
    template <class T>
    static Tween TweenInt(T* target, const std::string& name, int to, IntOptions options = IntOptions::None) {
        return Tween::To(IntMemberProvider<T>::Get(name), TweenTarget(target), to, options);
    }
    // Intermediate values are truncated unless RoundUp is set: 2.3 is written as 2 with None and
    // as 3 with RoundUp. A negative argument wraps before any provider sees it, so -1 becomes
    // 4294967295.
    template <class T>
    static Tween TweenUInt(T* target, const std::string& name, std::uint32_t to,
                           UIntOptions options = UIntOptions::None) {
        return Tween::To(UIntMemberProvider<T>::Get(name), TweenTarget(target), to, options);
    }
    // Use this for 64-bit members: an end value such as 3000000000 does not fit the int parameter
    // of TweenInt where int has 32 bits.
    template <class T>
    static Tween TweenLong(T* target, const std::string& name, std::int64_t to,
                           LongOptions options = LongOptions::None) {
        return Tween::To(LongMemberProvider<T>::Get(name), TweenTarget(target), to, options);
    }
    // Negative arguments wrap here as well: -1 becomes 18446744073709551615.
    template <class T>
    static Tween TweenULong(T* target, const std::string& name, std::uint64_t to,
                            ULongOptions options = ULongOptions::None) {
        return Tween::To(ULongMemberProvider<T>::Get(name), TweenTarget(target), to, options);
    }
    template <class T>
    static Tween TweenColor(T* target, const std::string& name, const Color& to,
                            ColorOptions options = ColorOptions::None) {
        return Tween::To(ColorMemberProvider<T>::Get(name), TweenTarget(target), to, options);
    }
    // Chosen when the value is a StyleColor. A Color value goes to the overload above and its
    // ColorMemberProvider, so the argument's type has to agree with the member's.
    template <class T>
    static Tween TweenColor(T* target, const std::string& name, const engine::StyleColor& to,
                            ColorOptions options = ColorOptions::None) {
        return Tween::To(StyleColorMemberProvider<T>::Get(name), TweenTarget(target), to, options);
    }
    // The three member overloads of TweenVector differ only in the value type, which selects the
    // provider for two, three or four components. Pass a value of the same vector type as the
    // member.
    template <class T>
    static Tween TweenVector(T* target, const std::string& name, const Vector2& to,
                             Vector2Options options = Vector2Options::None) {
        return Tween::To(Vector2MemberProvider<T>::Get(name), TweenTarget(target), to, options);
    }
    template <class T>
    static Tween TweenVector(T* target, const std::string& name, const Vector3& to,
                             Vector3Options options = Vector3Options::None) {
        return Tween::To(Vector3MemberProvider<T>::Get(name), TweenTarget(target), to, options);
    }
    template <class T>
    static Tween TweenVector(T* target, const std::string& name, const Vector4& to,
                             Vector4Options options = Vector4Options::None) {
        return Tween::To(Vector4MemberProvider<T>::Get(name), TweenTarget(target), to, options);
    }
    template <class T>
    static Tween TweenQuaternion(T* target, const std::string& name, const Quaternion& to) {
        // The options are fixed to None, so callers cannot choose any for a quaternion member.
        return Tween::To(QuaternionMemberProvider<T>::Get(name), TweenTarget(target), to,
                         QuaternionOptions::None);
    }
    template <class T>
    static Tween TweenLength(T* target, const std::string& name, const engine::StyleLength& to) {
        return Tween::To(StyleLengthMemberProvider<T>::Get(name), TweenTarget(target), to);
    }
    template <class T>
    static Tween TweenLength(T* target, const std::string& name, const engine::StyleLength& from,
                             const engine::StyleLength& to) {
        return Tween::FromTo(StyleLengthMemberProvider<T>::Get(name), TweenTarget(target), from, to);
    }
    // From `from` to `to` pixels.
    template <class T>
    static Tween TweenLength(T* target, const std::string& name, float from, float to) {
        // As in TweenScale, the explicit StyleLength values lead to the StyleLength overload
        // above; plain floats would call this function again. A call with 0 and 100 becomes a
        // tween from Length(0) to Length(100).
        return TweenLength(target, name, engine::StyleLength(engine::Length(from)),
                           engine::StyleLength(engine::Length(to)));
    }

    // Waits, collections and stopping.
    static Tween TweenWait(const TweenTarget& target, float duration = 1) {
        // The parameter is a TweenTarget rather than a T*, so a shared pointer converts directly
        // and its lifetime is tracked through a weak link, even for objects that are not engine
        // objects.
        return Tween::Wait(target, duration);
    }
    static Tween TweenGroup(const TweenTarget& target) { return Tween::Group(target); }
    static Tween TweenSequence(const TweenTarget& target) { return Tween::Sequence(target); }
    // Targets match by identity, the address of the complete object for polymorphic types, so a
    // base pointer finds tweens started through a derived one. For other types the address is used
    // as given, and a base pointer with a different address does not match. For an untracked
    // target, stop its tweens before the object is destroyed.
    static void TweenStop(const TweenTarget& target, int id = 0, bool executeCallbacks = true) {
        Tween::Stop(target, id, executeCallbacks);
    }

private:
    // The shared providers of the common members, made together on first use.
    struct SharedProviders {
        // The table holds plain pointers and owns nothing. Each provider must stay alive as long
        // as a tween may use it, because tweens do not keep their provider alive. The fields have
        // no default values, so a field added here must also be set where Shared() fills the
        // table.
        Vector3MemberProvider<engine::Transform>* transformLocalPosition;
        QuaternionMemberProvider<engine::Transform>* transformLocalRotation;
        Vector3MemberProvider<engine::Transform>* transformLocalScale;
        Vector3MemberProvider<engine::Transform>* transformPosition;
        QuaternionMemberProvider<engine::Transform>* transformRotation;
        // These are typed on RectTransform although the public functions take a Transform. A
        // target recorded as a Transform reaches a RectTransform provider only through the dynamic
        // cast in TweenTarget::As, which yields null for a transform of another kind.
        Vector3MemberProvider<engine::RectTransform>* rectTransformAnchoredPosition3D;
        Vector2MemberProvider<engine::RectTransform>* rectTransformAnchoredPosition;
        Vector2MemberProvider<engine::RectTransform>* rectTransformAnchorMin;
        Vector2MemberProvider<engine::RectTransform>* rectTransformAnchorMax;
        Vector2MemberProvider<engine::RectTransform>* rectTransformOffsetMin;
        Vector2MemberProvider<engine::RectTransform>* rectTransformOffsetMax;
        Vector2MemberProvider<engine::RectTransform>* rectTransformSizeDelta;
        Vector2MemberProvider<engine::RectTransform>* rectTransformPivot;
        FloatMemberProvider<engine::Camera>* cameraFieldOfView;
        FloatMemberProvider<engine::AudioSource>* audioSourceVolume;
        FloatMemberProvider<engine::AudioSource>* audioSourcePitch;
        ColorMemberProvider<engine::Graphic>* graphicColor;
        // Alpha is a float member of its own here, so this provider involves no colour, unlike
        // graphicColor, spriteColor and materialColor.
        FloatMemberProvider<engine::CanvasGroup>* canvasGroupAlpha;
        ColorMemberProvider<engine::SpriteRenderer>* spriteColor;
        ColorMemberProvider<engine::Material>* materialColor;
        // The style providers work on the style wrapper types, not on plain vectors or floats,
        // which is why TweenScale wraps its floats first.
        StyleTranslateMemberProvider<engine::Style>* styleTranslate;
        StyleRotateMemberProvider<engine::Style>* styleRotate;
        StyleScaleMemberProvider<engine::Style>* styleScale;
        StyleFloatMemberProvider<engine::Style>* styleOpacity;
        ColorMemberProvider<engine::Image>* imageTintColor;
    };
    // The const reference protects the pointers from being replaced, not the providers behind
    // them, whose GetValue and SetValue are non-const and remain callable.
    static const SharedProviders& Shared();
};

}  // namespace ql::tweening
