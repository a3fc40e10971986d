#pragma once
// Program-wide state has single owners: one struct, one global instance. Each owner is
// defined through ZINTU_PROGRAM_OWNER beside its declaration, which also registers how
// to put it back; reset_program_state() (src/app/program.cpp) puts back every
// registered owner, so no list of owners is kept by hand.
//
//     ZINTU_PROGRAM_OWNER(UiState, ui);                        // back to UiState{}
//     ZINTU_PROGRAM_OWNER(RegisterTable, register_table, initial_register_table);
//
// The arguments after the name, if any, are the owner's start value.
#include <string>
#include <vector>

namespace zintu {

using ProgramOwnerReset = void (*)();

// Called by ZINTU_PROGRAM_OWNER while the program's globals are made; returns true.
bool register_program_owner(const char* name, ProgramOwnerReset reset);

// Puts every registered owner back to its start value.
void reset_program_owners();

// The registered owners' names, in the order they are put back.
std::vector<std::string> program_owner_names();

} // namespace zintu

#define ZINTU_PROGRAM_OWNER(Type, name, ...)                                            \
    Type name{__VA_ARGS__};                                                             \
    [[maybe_unused]] static const bool name##_is_a_program_owner =                      \
        ::zintu::register_program_owner(#name, [] { name = Type{__VA_ARGS__}; })
