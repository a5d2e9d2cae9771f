#pragma once

#include <cstdint>
#include <string>

namespace fbs::crew {
struct Crew;
}

namespace ql {

// A crew as users carry it: read-only once built; a change comes as a new
// object that holders swap in.
class Crew {
public:
    explicit Crew(const fbs::crew::Crew& fbs);
    Crew(std::string id, std::string name, int32_t membersCount, int32_t maxMembers, bool isPublic);

    const std::string& Id() const { return _id; }
    const std::string& Name() const { return _name; }
    int32_t MembersCount() const { return _membersCount; }
    int32_t MaxMembers() const { return _maxMembers; }
    // The wire's open flag: anyone may join.
    bool IsPublic() const { return _isPublic; }

private:
    std::string _id;
    std::string _name;
    int32_t _membersCount = 0;
    int32_t _maxMembers = 0;
    bool _isPublic = false;
};

}  // namespace ql
