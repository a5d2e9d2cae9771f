/*
 * Checks how member providers turn a name into typed access to a member, using a two-level class
 * whose members are registered with the reflection registry by RegisterMembers. The registrations
 * deliberately include clashing names, one-way properties and a private base field, so each test
 * can tell from the changed storage which member was chosen. Providers are shared per name and
 * hold no target; the object is passed with each call.
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/Exceptions.h"
#include "base/reflection/MemberRegistry.h"
#include "core/tween/FloatMemberProvider.h"
#include "core/tween/StyleLengthMemberProvider.h"
#include "core/tween/TweenContext.h"
#include "core/tween/Vector3MemberProvider.h"
#include "tests/core/tween/TweenTestSupport.h"

namespace ql::tweening::membertest {

// A small hierarchy with every kind of member the resolution distinguishes.
class BaseThing {
public:
    virtual ~BaseThing() = default;
    float Secret() const { return _secret; }
    float layered = 10;

private:
    // Without this friendship the registration function could not form &BaseThing::_secret.
    friend void RegisterMembers(base::MemberTypeBuilder<BaseThing>& type);
    float _secret = 2;
};

class Thing : public BaseThing {
public:
    float alpha = 1;
    // This field and the next are both registered as "shadow". Their different start values show
    // which one a write reached.
    float shadowField = 3;
    float shadowProperty = 4;
    float writeOnly = 0;
    float derivedLayer = 20;
    engine::StyleLength height{engine::Length(5)};
};

void RegisterMembers(base::MemberTypeBuilder<BaseThing>& type) {
    // The false marks _secret as non-public, which the binding flags test depends on.
    type.Field("_secret", &BaseThing::_secret, false).Field("layered", &BaseThing::layered);
}

void RegisterMembers(base::MemberTypeBuilder<Thing>& type) {
    // Linking the base type lets a lookup on Thing reach "_secret", which Thing does not register
    // itself.
    type.Base<BaseThing>()
        .Field("alpha", &Thing::alpha)
        .Field("height", &Thing::height)
        // A property and a field of one name: the property wins.
        .Field("shadow", &Thing::shadowField)
        .Property<float>(
            "shadow", [](Thing& t) { return t.shadowProperty; },
            [](Thing& t, float v) { t.shadowProperty = v; })
        .ReadOnlyProperty<float>("readOnly", [](Thing& t) { return t.alpha; })
        .WriteOnlyProperty<float>("writeOnly", [](Thing& t, float v) { t.writeOnly = v; })
        // The derived level hides the base's member of the same name.
        .Property<float>(
            "layered", [](Thing& t) { return t.derivedLayer; },
            [](Thing& t, float v) { t.derivedLayer = v; });
}

namespace {

// Returns the exception text, or an empty string when nothing was thrown, so a missing failure
// shows up as a text mismatch. Other exception types pass through and fail the test.
std::string Failure(const std::function<void()>& call) {
    try {
        call();
    } catch (const base::InvalidOperationException& e) {
        return e.what();
    }
    return {};
}

TEST(MemberProviderTest, OneSharedProviderPerNameAndProviderType) {
    auto* first = FloatMemberProvider<Thing>::Get("alpha");
    EXPECT_EQ(FloatMemberProvider<Thing>::Get("alpha"), first);
    EXPECT_NE(static_cast<void*>(FloatMemberProvider<Thing>::Get("shadow")), static_cast<void*>(first));
    Thing t;
    // Writes through the cached provider and reads the field directly, so the getter and setter
    // cannot hide a shared mistake.
    first->SetValue(&t, 0.25f);
    EXPECT_EQ(t.alpha, 0.25f);
    EXPECT_EQ(first->Get(&t), 0.25f);
}

TEST(MemberProviderTest, ResolutionOrder) {
    Thing t;
    // Both candidates named "shadow" are checked afterwards: the property's storage becomes 9 and
    // the field keeps its 3.
    FloatMemberProvider<Thing>::Get("shadow")->SetValue(&t, 9);
    EXPECT_EQ(t.shadowProperty, 9) << "a property before a field";
    EXPECT_EQ(t.shadowField, 3);
    // The write must land in derivedLayer and leave the base's field at its initial 10.
    FloatMemberProvider<Thing>::Get("layered")->SetValue(&t, 8);
    EXPECT_EQ(t.derivedLayer, 8) << "the most derived level first";
    EXPECT_EQ(t.layered, 10);
    FloatMemberProvider<Thing>::Get("_secret")->SetValue(&t, 7);
    EXPECT_EQ(t.Secret(), 7) << "a private field of a base type";
}

TEST(MemberProviderTest, FailureTexts) {
    // A provider needs both directions, and the lack of one is reported by Get(name), before any
    // target is involved.
    EXPECT_EQ(Failure([] { FloatMemberProvider<Thing>::Get("readOnly"); }),
              "SetValue method missing for readOnly");
    EXPECT_EQ(Failure([] { FloatMemberProvider<Thing>::Get("writeOnly"); }),
              "GetValue method missing for writeOnly");
    EXPECT_EQ(Failure([] { FloatMemberProvider<Thing>::Get("missing"); }),
              "The type `Thing` does not contain a property or field named `missing` that matches the "
              "binding flags.");
    // alpha exists but is a float. The value type is part of the match, so the text is the same as
    // for an unknown name.
    EXPECT_EQ(
        Failure([] { Vector3MemberProvider<Thing>::Get("alpha"); }),
        "The type `Thing` does not contain a property or field named `alpha` that matches the binding flags.")
        << "a member of another value type does not match";
    // Nothing was cached for the failed name: it fails again.
    EXPECT_EQ(Failure([] { FloatMemberProvider<Thing>::Get("readOnly"); }),
              "SetValue method missing for readOnly");
}

TEST(MemberProviderTest, BindingFlagsSelectByVisibility) {
    // Public only: a non-public property would not match, but fields always
    // take non-public members too.
    internals::FastMember<Thing, float> secret("_secret",
                                               base::BindingFlags::Instance | base::BindingFlags::Public);
    Thing t;
    // The flags ask for public members, yet the private field is found and still holds its initial
    // 2.
    EXPECT_EQ(secret.GetValue(&t), 2);
    // alpha belongs to instances, so asking for static members finds nothing. The extra
    // parentheses keep the comma in the template arguments from splitting the macro's arguments.
    EXPECT_THROW((internals::FastMember<Thing, float>(
                     "alpha", base::BindingFlags::Static | base::BindingFlags::Public)),
                 base::InvalidOperationException);
}

TEST(MemberProviderTest, StyleLengthProviderReadsAndWritesDirectly) {
    Thing t;
    auto* p = StyleLengthMemberProvider<Thing>::Get("height");
    // The field starts as a plain length of 5, so comparing with 40 percent checks that the unit
    // is carried over along with the number.
    p->Set(&t, engine::StyleLength(engine::Length::Percent(40)));
    EXPECT_EQ(t.height.value, engine::Length::Percent(40));
    EXPECT_EQ(p->Get(&t).value, engine::Length::Percent(40));
}

TEST(MemberProviderTest, ANullTargetIsRefusedRatherThanDereferenced) {
    // The cast gives the null a type, so the overload taking a Thing pointer is chosen.
    EXPECT_THROW(FloatMemberProvider<Thing>::Get("alpha")->GetValue(static_cast<Thing*>(nullptr)),
                 base::NullReferenceException);
}

}  // namespace
}  // namespace ql::tweening::membertest
