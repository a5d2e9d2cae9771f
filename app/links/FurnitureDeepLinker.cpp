/*
 * Turns a tapped tip jar into a link built from its object id and runs it through
 * InternalLinkProcessor; the cast also yields null for a null entity, giving false.
 */
#include "app/links/FurnitureDeepLinker.h"

#include "app/links/DeepLinkBuilder.h"
#include "app/links/Furniture.h"
#include "app/links/InternalLinkProcessor.h"

namespace ql {

bool FurnitureDeepLinker::DeepLink(const std::shared_ptr<Entity>& entity) {
    const auto* furniture = dynamic_cast<const Furniture*>(entity.get());
    if (!furniture || furniture->FurnitureType != FurnitureType::Tipjar)
        return false;
    return InternalLinkProcessor::TryProcess(
        DeepLinkBuilder::BuildTipJarLink(furniture->ObjectId.ToString()));
}

}  // namespace ql
