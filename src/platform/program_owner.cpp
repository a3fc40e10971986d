#include "platform/program_owner.h"

namespace zintu {

namespace {

struct RegisteredOwner {
    const char* name;
    ProgramOwnerReset reset;
};

// Made on first use: owners register while the globals of every file are made, in an
// order no file can rely on.
std::vector<RegisteredOwner>& registered_owners() {
    static std::vector<RegisteredOwner> owners;
    return owners;
}

} // namespace

bool register_program_owner(const char* name, ProgramOwnerReset reset) {
    registered_owners().push_back({name, reset});
    return true;
}

void reset_program_owners() {
    for (const RegisteredOwner& owner : registered_owners()) owner.reset();
}

std::vector<std::string> program_owner_names() {
    std::vector<std::string> names;
    for (const RegisteredOwner& owner : registered_owners()) names.emplace_back(owner.name);
    return names;
}

} // namespace zintu
