#pragma once

#include <map>
#include <memory>

namespace ql::tweening::internals {

// One shared provider per key for each pair of key and provider types,
// made with the provider's constructor from the key on first use and kept
// for the rest of the process (never removed, never destroyed). A failing
// constructor fails Get and caches nothing. Main thread only.
template <class TKey, class TProvider>
class ProviderCache {
public:
    static TProvider* Get(const TKey& key) {
        auto& cache = Cache();
        if (auto it = cache.find(key); it != cache.end())
            return it->second.get();
        auto provider = std::unique_ptr<TProvider>(new TProvider(key));
        TProvider* result = provider.get();
        cache.emplace(key, std::move(provider));
        return result;
    }

private:
    static std::map<TKey, std::unique_ptr<TProvider>>& Cache() {
        static auto* cache = new std::map<TKey, std::unique_ptr<TProvider>>();
        return *cache;
    }
};

}  // namespace ql::tweening::internals
