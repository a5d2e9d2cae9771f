/*
 * Reports one or several missing item descriptors through one exception type, with the ids both in
 * the message and in DescriptorId.
 */
#pragma once

#include <string>
#include <vector>

#include "base/Exceptions.h"

namespace ql {

// Content named an item descriptor that the client does not have.
class MissingDescriptorException : public base::Exception {
public:
    explicit MissingDescriptorException(std::string descriptorId)
        : base::Exception("Missing descriptor for item " + descriptorId),
          DescriptorId(std::move(descriptorId)) {}
    // The ids "a" and "b" give the DescriptorId "a, b" and the message "Missing descriptor for
    // item a, b"; an empty list gives an empty DescriptorId.
    explicit MissingDescriptorException(const std::vector<std::string>& descriptorIds)
        : MissingDescriptorException(Join(descriptorIds)) {}

    std::string DescriptorId;

private:
    static std::string Join(const std::vector<std::string>& ids) {
        std::string joined;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (i)
                joined += ", ";
            joined += ids[i];
        }
        return joined;
    }
};

}  // namespace ql
