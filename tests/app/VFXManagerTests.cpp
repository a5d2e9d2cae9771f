/*
 * Exercises a manager that keeps a pool of particle effect copies for each named source. Binding
 * creates the copies, inactive, under a root object; asking for a name then activates one and
 * hands it out. The pool's index and the playing state of its copies decide which one that is, so
 * tests call Play on chosen copies to steer the search. When all are playing, the pool either
 * grows or takes a copy back, depending on the source. Unbinding destroys the copies and the root
 * but leaves the template.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/vfx/VFXManager.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/modules/ModuleInjector.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Shader.h"
#include "engine/Transform.h"

namespace ql {
namespace {

using engine::GameObject;
using engine::ParticleSystem;

// A template effect with a child effect, and a manager pooling sources made
// from it.
class VFXManagerTests : public ::testing::Test {
protected:
    void SetUp() override {
        ModuleInjector::ResetForTests();
        templateObject = GameObject::Create("Pop");
        effect = templateObject->AddComponent<ParticleSystem>();
        auto sparks = GameObject::Create("Sparks");
        sparks->AddComponent<ParticleSystem>();
        // The child makes the template a small hierarchy, so the tests can tell whether copying
        // and stopping reach below the top object.
        sparks->transform()->SetParent(templateObject->transform());
    }
    void TearDown() override {
        // Some tests have already unbound the manager themselves, so a repeated Unbind has to be
        // harmless.
        manager->Unbind();
        ModuleInjector::ResetForTests();
    }

    std::shared_ptr<VFXSource> Source(const char* name, int size, bool expand) {
        auto source = engine::ScriptableObject::CreateInstance<VFXSource>();
        source->SetName(name);
        source->SetContent(effect, size, expand);
        return source;
    }
    void Load(std::vector<std::shared_ptr<VFXSource>> sources) {
        // Sources must be set before binding, which builds the pools from them. The bind is
        // expected to finish without a frame being run.
        manager->SetSources(std::move(sources));
        auto bind = manager->BindAsync(nullptr);
        ASSERT_TRUE(bind.IsCompletedSuccessfully());
    }
    // FindPool gives null for an unknown name, so this is only for names that were loaded.
    VFXManager::ParticlePool& Pool(const char* id) { return *manager->FindPool(id); }

    engine::Engine engine;
    std::shared_ptr<GameObject> templateObject;
    std::shared_ptr<ParticleSystem> effect;
    std::shared_ptr<VFXManager> manager = engine::ScriptableObject::CreateInstance<VFXManager>();
};

TEST_F(VFXManagerTests, LoadPreparesInactiveCopiesUnderTheRoot) {
    Load({Source("pop", 3, false)});
    ASSERT_TRUE(manager->Root());
    EXPECT_EQ(manager->Root()->Name(), "VFXManager");
    EXPECT_TRUE(manager->Root()->IsDontDestroyOnLoad());
    const auto& copies = Pool("pop").Particles();
    ASSERT_EQ(copies.size(), 3u);
    for (const auto& copy : copies) {
        EXPECT_FALSE(copy->gameObject()->ActiveSelf());
        EXPECT_EQ(copy->transform()->Parent(), manager->Root()->transform());
        EXPECT_NE(copy, effect);
        EXPECT_EQ(copy->transform()->ChildCount(), 1u) << "child effects are copied too";
    }
}

TEST_F(VFXManagerTests, FreshPoolHandsOutInRotation) {
    Load({Source("pop", 3, false)});
    // Taken by value, so the list keeps its original order even if the pool changes.
    const auto copies = Pool("pop").Particles();
    // The index starts at 0 and moves on before a copy is chosen, so the first request gets copy 1
    // and the third wraps round to copy 0.
    EXPECT_EQ(manager->GetParticleSystem("pop"), copies[1]);
    EXPECT_EQ(manager->GetParticleSystem("pop"), copies[2]);
    EXPECT_EQ(manager->GetParticleSystem("pop"), copies[0]);
    EXPECT_TRUE(copies[1]->gameObject()->ActiveSelf());
}

TEST_F(VFXManagerTests, PlayingCopiesAreSkipped) {
    Load({Source("pop", 3, false)});
    const auto copies = Pool("pop").Particles();
    copies[1]->Play();
    // The search passes over copy 1 and stops at 2. The next one starts behind 2, finds 0 and 1
    // playing and comes back to 2, which was handed out but never played and so still counts as
    // free.
    EXPECT_EQ(manager->GetParticleSystem("pop"), copies[2]);
    copies[0]->Play();
    EXPECT_EQ(manager->GetParticleSystem("pop"), copies[2]) << "0 and 1 play, so 2 again";
}

TEST_F(VFXManagerTests, AllPlayingWithoutExpansionRecyclesTheCopyBeforeTheStart) {
    Load({Source("pop", 2, false)});
    const auto copies = Pool("pop").Particles();
    for (const auto& c : copies)
        c->Play();
    ASSERT_EQ(Pool("pop").Index(), 0);
    const auto got = manager->GetParticleSystem("pop");
    // The search starts at 1, wraps to 0 and finds nothing free, so it takes the copy just before
    // its start. The index ends at 1 although copy 0 is returned.
    EXPECT_EQ(got, copies[0]);
    EXPECT_FALSE(got->isPlaying());
    EXPECT_EQ(got->particleCount(), 0);
    auto child = got->transform()->GetChild(0)->gameObject()->GetComponent<ParticleSystem>();
    EXPECT_FALSE(child->isPlaying()) << "child effects stop too";
    EXPECT_EQ(child->particleCount(), 0);
    EXPECT_TRUE(copies[1]->isPlaying());
    EXPECT_EQ(Pool("pop").Index(), 1);
    EXPECT_EQ(Pool("pop").Particles().size(), 2u);
}

TEST_F(VFXManagerTests, AllPlayingWithExpansionInsertsANewCopy) {
    Load({Source("pop", 2, true)});
    const auto copies = Pool("pop").Particles();
    for (const auto& c : copies)
        c->Play();
    const auto got = manager->GetParticleSystem("pop");
    const auto& now = Pool("pop").Particles();
    ASSERT_EQ(now.size(), 3u);
    EXPECT_EQ(now[0], copies[0]);
    // The new copy goes in at the index, 1, and pushes the old copy 1 to place 2; it is not added
    // at the end.
    EXPECT_EQ(now[1], got);
    EXPECT_EQ(now[2], copies[1]);
    EXPECT_EQ(Pool("pop").Index(), 1);
    EXPECT_TRUE(got->gameObject()->ActiveSelf());
}

TEST_F(VFXManagerTests, UnknownNameAndDuplicateSources) {
    Load({Source("pop", 1, false)});
    EXPECT_EQ(manager->GetParticleSystem("missing"), nullptr);
    EXPECT_EQ(Pool("pop").Index(), 0);
    // This source was never loaded itself; it finds the pool because its name matches.
    auto source = Source("pop", 1, false);
    EXPECT_EQ(manager->GetParticleSystem(*source), Pool("pop").Particles()[0]);
    manager->Unbind();

    auto other = engine::ScriptableObject::CreateInstance<VFXManager>();
    other->SetSources({Source("a", 1, false), Source("a", 1, false)});
    // Two sources with one name make the task fail instead of throwing from BindAsync. The
    // exception surfaces only when the result is read.
    auto bind = other->BindAsync(nullptr);
    EXPECT_TRUE(bind.IsFaulted());
    EXPECT_THROW(bind.Result(), base::ArgumentException);
    other->Unbind();
}

TEST_F(VFXManagerTests, UnloadDestroysCopiesAndRoot) {
    Load({Source("pop", 2, false)});
    const auto copies = Pool("pop").Particles();
    auto root = manager->Root();
    manager->Unbind();
    // Destruction is checked after a frame has run. The handles taken before Unbind keep the
    // objects readable, so IsAlive can still be asked.
    engine.Step();
    EXPECT_FALSE(root->IsAlive());
    for (const auto& c : copies)
        EXPECT_FALSE(c->IsAlive());
    EXPECT_EQ(manager->Root(), nullptr);
    EXPECT_EQ(manager->FindPool("pop"), nullptr);
    EXPECT_TRUE(templateObject->IsAlive()) << "the template is content, not the pool's";
}

TEST(VFXManagerColour, BaseColorProperty) {
    EXPECT_EQ(VFXManager::DefaultColorMatProp(), engine::Shader::PropertyToID("_BaseColor"));
}

}  // namespace
}  // namespace ql
