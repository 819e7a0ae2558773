// Console commands: named objects that register themselves in one registry per
// module when they are constructed and leave it when they are destroyed.
//
// The engine's console (not part of this library) looks a command up by name,
// splits its command line into arguments and calls `execute` with them and the
// logger that receives the output.  A false answer means wrong usage (wrong
// number of arguments, or a word outside the listed ones); the command then
// writes nothing.
//
// The registry is an ordered map keyed by name (byte order, so "help" lists
// upper-case names first).  It is created by the first registration, deleted
// with its last command, and not locked: commands register at load time and
// run on the console's thread.  It does not own the commands.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace QXMISC {

class CLogger;

class ICommand {
 public:
  // Registers the command.  A name already taken is refused with a stop
  // ("There are 2 commands that have the same name in the project ..."); the
  // refused command stays unregistered and keeps empty texts.
  ICommand(const char* name, const char* help, const char* argsHelp);
  // Unregisters the command; a stop when it is not registered.
  virtual ~ICommand();
  virtual bool execute(const std::vector<std::string>& args, CLogger& log) = 0;

  const std::string& getName() const { return _Name; }
  const std::string& getHelp() const { return _Help; }
  const std::string& getArgsHelp() const { return _ArgsHelp; }
  int32_t getType() const { return _Type; }

  // The registered command of that exact name, or null.
  static ICommand* find(const std::string& name);
  // Every registered command, in name order.
  static std::vector<ICommand*> all();
  // Whether the registry exists (it does while any command is registered).
  static bool registryExists();

  ICommand(const ICommand&) = delete;
  ICommand& operator=(const ICommand&) = delete;

 protected:
  std::string _Help;
  std::string _ArgsHelp;
  int32_t _Type;
  std::string _Name;
};

// Referenced by code that every module links, so that the built-in commands
// (help, displayMemlog, the filter commands, assert, stop) are always present.
extern const int BuiltInCommandsAnchor;

}  // namespace QXMISC
