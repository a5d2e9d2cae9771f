#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/TaskFwd.h"
#include "core/modules/IModule.h"
#include "core/modules/Module.h"

namespace ql {

class AsyncContext;

enum class TranslationState : int32_t {
    Disabled = 0,     // no translation offered
    Enabled = 1,      // the original shown, a translation available
    Translating = 2,  // a request is under way
    Translated = 3,   // the translation shown
};

// A user text that can be shown translated.
class ITranslatable {
public:
    virtual ~ITranslatable() = default;

    virtual TranslationState GetTranslationState() const = 0;
    // Translated goes back to the original, Enabled starts a translation;
    // the other states do nothing.
    virtual void ToggleTranslation() = 0;
    // The translation while it is shown, else the original.
    virtual std::string TextToCopy() const = 0;
};

// Whether the toggle does anything: the menus offer it only then.
inline bool CanTranslate(const ITranslatable& text) {
    const auto state = text.GetTranslationState();
    return state == TranslationState::Enabled || state == TranslationState::Translated;
}
inline bool IsTranslated(const ITranslatable& text) {
    return text.GetTranslationState() == TranslationState::Translated;
}

// Has the feed service translate user texts; keeps nothing.
class TranslationManager final : public Module<TranslationManager>, public IModule {
public:
    TranslationManager();
    ~TranslationManager() override;

    // The server picks the target language. Send failures reach the caller.
    base::Task<std::string> Translate(std::shared_ptr<AsyncContext> context, std::string sourceText,
                                      std::string sourceLanguage);

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) override;
    void Unload() override;
};

}  // namespace ql
