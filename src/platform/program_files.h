#pragma once
// The files the programs bring with them (the help text and its index, the reset file):
// looked for in the current folder first, as the debugger always has, then in the
// folder an installed program keeps them in, share/zintu beside its bin folder.
#include <string>

namespace zintu {

// The folder the installed files are in, found from where the running program is;
// empty when there is none (a program run from its build folder).
std::string installed_files_folder();

// The name as find_file_name gives it when it stands in the current folder (or names
// a path), else the installed file of that name, else the name unchanged.
std::string find_program_file(const std::string& name);

} // namespace zintu
