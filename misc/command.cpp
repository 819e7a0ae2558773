// The command registry.
#include "misc/command.h"

#include <map>

#include "misc/debug.h"

namespace QXMISC {

namespace {

typedef std::map<std::string, ICommand*> TCommandMap;

// A plain pointer, so that it is null before any constructor of this module
// runs: commands are static objects of any translation unit.
TCommandMap* Registry = nullptr;
bool RegistryExists = false;

}  // namespace

// A refused name returns before any field is set, so the object keeps type 0 and empty texts; type
// 1 marks a registered command.
ICommand::ICommand(const char* name, const char* help, const char* argsHelp) : _Type(0) {
  if (!RegistryExists) {
    Registry = new TCommandMap;
    RegistryExists = true;
  }
  if (Registry->find(name) != Registry->end()) {
    qxStopMsg("There are 2 commands that have the same name in the project (command name '%s'), "
              "skip the second definition",
              name);
    return;
  }
  _Help = help;
  _ArgsHelp = argsHelp;
  _Name = name;
  _Type = 1;
  (*Registry)[_Name] = this;
}

ICommand::~ICommand() {
  if (RegistryExists) {
    // The search goes by address, not by name: a refused command has an empty name, and the name
    // it asked for belongs to another object that must stay in the map.
    for (TCommandMap::iterator it = Registry->begin(); it != Registry->end(); ++it) {
      if (it->second != this) continue;
      Registry->erase(it);
      // The pointer and the flag change together, so a later registration builds a new map instead
      // of using the deleted one.
      if (Registry->empty()) {
        delete Registry;
        Registry = nullptr;
        RegistryExists = false;
      }
      return;
    }
  }
  // Reached by a command that was refused at construction.
  qxStop();
}

ICommand* ICommand::find(const std::string& name) {
  if (!RegistryExists) return nullptr;
  TCommandMap::const_iterator it = Registry->find(name);
  return it == Registry->end() ? nullptr : it->second;
}

std::vector<ICommand*> ICommand::all() {
  std::vector<ICommand*> out;
  if (!RegistryExists) return out;
  for (const auto& entry : *Registry) out.push_back(entry.second);
  return out;
}

bool ICommand::registryExists() { return RegistryExists; }

}  // namespace QXMISC
