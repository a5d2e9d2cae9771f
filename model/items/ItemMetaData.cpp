/*
 * Copies the optional metadata of an item out of a FlatBuffers table, writes it back and folds it
 * into a hash. The three parts, NFT, template and numbered instance, are independent, and a part
 * that is absent on reading stays absent on writing. Once constructed, the object no longer refers
 * to the buffer it was read from.
 */
#include "model/items/ItemMetaData.h"

#include "core/HashBuilder.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

// The accessor gives null for a field that was not sent. Keeping that as no value holds it apart
// from an empty string, and str() copies the text out of the buffer.
std::optional<std::string> OptionalString(const flatbuffers::String* value) {
    if (!value)
        return std::nullopt;
    return value->str();
}

}  // namespace

flatbuffers::Offset<fbs::item::NFTMetadata> NFTMetadata::Serialize(
    flatbuffers::FlatBufferBuilder& builder) const {
    // Strings must be finished before the table that holds them is started, as FlatBuffers does
    // not allow nesting. A missing token id gives offset 0, which leaves the field out and makes
    // the Required check below fail.
    const auto tokenId = TokenId ? builder.CreateString(*TokenId) : 0;
    const auto contract = builder.CreateString(Contract);
    const auto table = fbs::item::CreateNFTMetadata(builder, tokenId, contract);
    // The schema leaves token_id unmarked so that a server table without it
    // still verifies; what we send must carry it.
    builder.Required(table, fbs::item::NFTMetadata::VT_TOKEN_ID);
    return table;
}

flatbuffers::Offset<fbs::item::NFIItemMetadata> NFIItemMetadata::Serialize(
    flatbuffers::FlatBufferBuilder& builder) const {
    const auto stackId = StackId ? builder.CreateString(*StackId) : 0;
    // The number is unsigned on the wire and signed here. This cast and the one in the
    // ItemMetaData constructor undo each other: -1 goes out as 4294967295 and comes back as -1.
    const auto table = fbs::item::CreateNFIItemMetadata(builder, stackId, static_cast<uint32_t>(Number));
    builder.Required(table, fbs::item::NFIItemMetadata::VT_STACK_ID);
    return table;
}

ItemMetaData::ItemMetaData(const fbs::item::ItemMetadata& table) {
    // A missing contract becomes an empty string and is written back as one, while a missing token
    // id stays missing.
    if (const auto* nft = table.nft_metadata())
        _nft = NFTMetadata{nft->contract() ? nft->contract()->str() : std::string(),
                           OptionalString(nft->token_id())};
    if (table.nfi_template_metadata())
        _nfiTemplate = NFITemplateMetadata{};
    if (const auto* nfi = table.nfi_metadata())
        _nfi = NFIItemMetadata{OptionalString(nfi->stack_id()), static_cast<int32_t>(nfi->item_number())};
}

ItemMetaData::ItemMetaData(std::optional<NFTMetadata> nft, std::optional<NFITemplateMetadata> nfiTemplate,
                           std::optional<NFIItemMetadata> nfi)
    : _nft(std::move(nft)), _nfiTemplate(nfiTemplate), _nfi(std::move(nfi)) {}

const std::string* ItemMetaData::StackId() const {
    // The pointer leads into this object, so it must not outlive the object or a change to it.
    // Null covers both no numbered part and a numbered part without an id.
    return _nfi && _nfi->StackId ? &*_nfi->StackId : nullptr;
}

flatbuffers::Offset<fbs::item::ItemMetadata> ItemMetaData::Serialize(
    flatbuffers::FlatBufferBuilder& builder) const {
    // The parts are written before the builder below opens the outer table, because tables cannot
    // be nested while being built. A part left at offset 0 adds no field.
    const auto nft = _nft ? _nft->Serialize(builder) : 0;
    const auto nfiTemplate = CreateNFITemplateMetadata(_nfiTemplate, builder);
    const auto nfi = _nfi ? _nfi->Serialize(builder) : 0;
    fbs::item::ItemMetadataBuilder table(builder);
    table.add_nfi_metadata(nfi);
    table.add_nfi_template_metadata(nfiTemplate);
    table.add_nft_metadata(nft);
    return table.Finish();
}

flatbuffers::Offset<fbs::item::NFITemplateMetadata> ItemMetaData::CreateNFITemplateMetadata(
    const std::optional<NFITemplateMetadata>& marker, flatbuffers::FlatBufferBuilder& builder) {
    if (!marker)
        return 0;
    fbs::item::NFITemplateMetadataBuilder table(builder);
    return table.Finish();
}

void ItemMetaData::AppendHash(HashBuilder& hash) const {
    // An absent part adds nothing, so metadata without parts leaves the hash as it was.
    if (_nft)
        MetaDataHashExtensions::AppendHash(hash, *_nft);
    if (_nfiTemplate)
        MetaDataHashExtensions::AppendHash(hash, *_nfiTemplate);
    if (_nfi)
        MetaDataHashExtensions::AppendHash(hash, *_nfi);
}

void MetaDataHashExtensions::AppendHash(HashBuilder& hash, const NFTMetadata& nft) {
    hash.AddString(nft.Contract)
        .AddString(nft.TokenId ? std::optional<std::string_view>(*nft.TokenId) : std::nullopt);
}

void MetaDataHashExtensions::AppendHash(HashBuilder& hash, const NFITemplateMetadata&) {
    // The template has no fields to hash, so a constant stands for its presence.
    hash.AddBool(true);
}

void MetaDataHashExtensions::AppendHash(HashBuilder& hash, const NFIItemMetadata& nfi) {
    hash.AddString(nfi.StackId ? std::optional<std::string_view>(*nfi.StackId) : std::nullopt)
        .AddInt(nfi.Number);
}

}  // namespace ql
