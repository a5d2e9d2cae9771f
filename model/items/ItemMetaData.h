#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace flatbuffers {
class FlatBufferBuilder;
template <typename T>
struct Offset;
}  // namespace flatbuffers

namespace fbs::item {
struct ItemMetadata;
struct NFIItemMetadata;
struct NFITemplateMetadata;
struct NFTMetadata;
}  // namespace fbs::item

namespace ql {

class HashBuilder;

// A token-backed item. The server requires TokenId: writing one without it
// throws FlatBufferCheckException.
struct NFTMetadata {
    std::string Contract;
    std::optional<std::string> TokenId;

    flatbuffers::Offset<fbs::item::NFTMetadata> Serialize(flatbuffers::FlatBufferBuilder& builder) const;
    friend bool operator==(const NFTMetadata&, const NFTMetadata&) = default;
};

// One numbered instance of a numbered item. The server requires StackId:
// writing one without it throws FlatBufferCheckException.
struct NFIItemMetadata {
    std::optional<std::string> StackId;
    int32_t Number = 0;

    flatbuffers::Offset<fbs::item::NFIItemMetadata> Serialize(flatbuffers::FlatBufferBuilder& builder) const;
    friend bool operator==(const NFIItemMetadata&, const NFIItemMetadata&) = default;
};

// Marks the template numbered items are made from; only its presence counts.
struct NFITemplateMetadata {
    friend bool operator==(const NFITemplateMetadata&, const NFITemplateMetadata&) = default;
};

// The optional extra data of one owned item: each part is present only when
// the server sent it.
class ItemMetaData {
public:
    explicit ItemMetaData(const fbs::item::ItemMetadata& table);
    ItemMetaData(std::optional<NFTMetadata> nft, std::optional<NFITemplateMetadata> nfiTemplate,
                 std::optional<NFIItemMetadata> nfi);

    const std::optional<NFTMetadata>& NFTData() const { return _nft; }
    const std::optional<NFITemplateMetadata>& NfiTemplateMetadata() const { return _nfiTemplate; }
    const std::optional<NFIItemMetadata>& NFIItemData() const { return _nfi; }

    // The numbered instance's stack id; null without one.
    const std::string* StackId() const;

    // The present parts; RemoteRenderMetadata and DescriptorInfoOverride are
    // never written.
    flatbuffers::Offset<fbs::item::ItemMetadata> Serialize(flatbuffers::FlatBufferBuilder& builder) const;
    // No table (offset 0) without the marker, an empty table with it.
    static flatbuffers::Offset<fbs::item::NFITemplateMetadata> CreateNFITemplateMetadata(
        const std::optional<NFITemplateMetadata>& marker, flatbuffers::FlatBufferBuilder& builder);

    // The present parts in the order NFT, template, NFI.
    void AppendHash(HashBuilder& hash) const;

    friend bool operator==(const ItemMetaData&, const ItemMetaData&) = default;

private:
    std::optional<NFTMetadata> _nft;
    std::optional<NFITemplateMetadata> _nfiTemplate;
    std::optional<NFIItemMetadata> _nfi;
};

// The hash step of each part, for callers that fold metadata into their own
// hash of an outfit or an entity.
class MetaDataHashExtensions {
public:
    static void AppendHash(HashBuilder& hash, const NFTMetadata& nft);
    static void AppendHash(HashBuilder& hash, const NFITemplateMetadata& marker);
    static void AppendHash(HashBuilder& hash, const NFIItemMetadata& nfi);
};

}  // namespace ql
