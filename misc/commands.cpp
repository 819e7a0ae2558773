// The built-in console commands of every module: help, the memory-log dump,
// the filter commands of the debug, information and warning logs, the filter
// reset of all five loggers, and the assert and stop generators.
//
// Loggers are reached through the address of their process-wide pointer: the
// commands are built at load time, before the first message builds the
// loggers, and each `execute` builds them if needed.
#include <string>
#include <vector>

#include "misc/command.h"
#include "misc/debug.h"
#include "misc/log.h"
#include "misc/mem_displayer.h"

namespace QXMISC {

// The value does not matter, the reference does: a linker takes an object file out of a static
// library when one of its symbols is needed, and the command instances below come with it. The
// extern declaration in the header gives this const external linkage; without it the name would be
// local to this file.
const int BuiltInCommandsAnchor = 0;

namespace {

typedef std::vector<std::string> TArgs;

// The pointer is read after the setup. A plain CLogger* parameter would carry the value from
// before it, which may still be null.
CLogger& logger(CLogger** which) {
  setupDebug(nullptr, true);
  return **which;
}

}  // namespace

class helpClass : public ICommand {
 public:
  helpClass()
      : ICommand("help", "display help on a specific variable/commands or on all variables and commands",
                 "[<variable>|<command>]") {}
  bool execute(const TArgs& args, CLogger& log) override {
    if (args.empty()) {
      // The name is padded to 15 characters, so "help" is followed by 11 spaces and the colon; a
      // longer name pushes its colon to the right.
      for (ICommand* c : ICommand::all()) log.printLine("%-15s: %s", c->getName().c_str(), c->getHelp().c_str());
      return true;
    }
    if (args.size() > 1) return false;
    ICommand* c = ICommand::find(args[0]);
    // An unknown name is still correct usage: the answer is a message and true, while false is
    // kept for a wrong number of arguments.
    if (!c) {
      log.printLine("command '%s' not found", args[0].c_str());
      return true;
    }
    log.printLine("%s", c->getHelp().c_str());
    log.printLine("usage: %s %s", c->getName().c_str(), c->getArgsHelp().c_str());
    return true;
  }
};

class displayMemlogClass : public ICommand {
 public:
  displayMemlogClass()
      : ICommand("displayMemlog", "displays the last N line of the log in memory", "[<NbLines>]") {}
  bool execute(const TArgs& args, CLogger& log) override {
    if (args.size() > 1) return false;
    setupDebug(nullptr, true);
    if (!DefaultMemDisplayer) return false;
    // Recording is off during the dump, so that lines of the dump which also reach the memory
    // displayer are not added to the history being written out.
    DefaultMemDisplayer->setRecording(false);
    DefaultMemDisplayer->dumpTo(&log);
    DefaultMemDisplayer->setRecording(true);
    return true;
  }
};

class resetFiltersClass : public ICommand {
 public:
  resetFiltersClass()
      : ICommand("resetFilters", "disable all filters on Qelt loggers", "[debug|info|warning|error|assert]") {}
  bool execute(const TArgs& args, CLogger&) override {
    // The table holds the addresses of the global pointers, not their values, so it stays valid
    // when it is first built before the loggers are.
    static const struct {
      const char* Word;
      CLogger** Target;
    } Loggers[] = {{"debug", &DebugLog},
                   {"info", &InfoLog},
                   {"warning", &WarningLog},
                   {"error", &ErrorLog},
                   {"assert", &AssertLog}};
    if (args.size() > 1) return false;
    // No argument matches all five rows, a known word one of them. An unknown word matches none:
    // nothing is reset and the command still answers true.
    for (const auto& l : Loggers)
      if (args.empty() || args[0] == l.Word) logger(l.Target).resetFilters();
    return true;
  }
};

// The four filter commands every filtered logger gets.
class CFilterCommand : public ICommand {
 public:
  enum TAction { AddPositive, AddNegative, Remove, Display };
  // Runs at load time for the instances below, so it stores the address of the logger pointer and
  // leaves reading it to execute.
  CFilterCommand(const char* name, const char* help, const char* argsHelp, CLogger** target, TAction action)
      : ICommand(name, help, argsHelp), _Target(target), _Action(action) {}
  bool execute(const TArgs& args, CLogger& log) override {
    CLogger& target = logger(_Target);
    switch (_Action) {
      case AddPositive:
      // Both additions share the argument check: exactly one filter text, refused before the
      // target is changed.
      case AddNegative:
        if (args.size() != 1) return false;
        if (_Action == AddPositive)
          target.addPositiveFilter(args[0]);
        else
          target.addNegativeFilter(args[0]);
        return true;
      case Remove:
        if (args.size() > 1) return false;
        // Null stands for "no text given" and removes all filters of the target; a text removes
        // the filter of that text.
        target.removeFilter(args.empty() ? nullptr : args[0].c_str());
        return true;
      case Display:
        if (!args.empty()) return false;
        // The target supplies the filters, but the listing is written to the logger passed to
        // execute.
        target.displayFilter(log);
        return true;
    }
    // Each action returns inside the switch, so this is reached only with a value outside the
    // enumeration.
    return false;
  }

 private:
  CLogger** _Target;
  TAction _Action;
};

// One name gives both the class and the command: addPositiveFilterDebug becomes the class
// addPositiveFilterDebugClass, registered as "addPositiveFilterDebug". The target is given as the
// plain global pointer, and the macro takes its address.
#define QX_FILTER_COMMAND(cls, help, argsHelp, target, action)                                \
  class cls##Class : public CFilterCommand {                                                  \
   public:                                                                                    \
    cls##Class() : CFilterCommand(#cls, help, argsHelp, &target, CFilterCommand::action) {}   \
  };

// Four commands for the debug and warning logs, three for the information log, whose display
// command accepts an argument and is written out below.
QX_FILTER_COMMAND(addPositiveFilterDebug, "add a positive filter on DebugLog", "<filterstr>", DebugLog, AddPositive)
QX_FILTER_COMMAND(addNegativeFilterDebug, "add a negative filter on DebugLog", "<filterstr>", DebugLog, AddNegative)
QX_FILTER_COMMAND(removeFilterDebug, "remove a filter on DebugLog", "[<filterstr>]", DebugLog, Remove)
QX_FILTER_COMMAND(displayFilterDebug, "display filter on DebugLog", "", DebugLog, Display)
QX_FILTER_COMMAND(addPositiveFilterInfo, "add a positive filter on InfoLog", "<filterstr>", InfoLog, AddPositive)
QX_FILTER_COMMAND(addNegativeFilterInfo, "add a negative filter on InfoLog", "<filterstr>", InfoLog, AddNegative)
QX_FILTER_COMMAND(removeFilterInfo, "remove a filter on InfoLog", "[<filterstr>]", InfoLog, Remove)
QX_FILTER_COMMAND(addPositiveFilterWarning, "add a positive filter on WarningLog", "<filterstr>", WarningLog,
                  AddPositive)
QX_FILTER_COMMAND(addNegativeFilterWarning, "add a negative filter on WarningLog", "<filterstr>", WarningLog,
                  AddNegative)
QX_FILTER_COMMAND(removeFilterWarning, "remove a filter on WarningLog", "[<filterstr>]", WarningLog, Remove)
QX_FILTER_COMMAND(displayFilterWarning, "display filter on WarningLog", "", WarningLog, Display)

#undef QX_FILTER_COMMAND

// Unlike the other display commands, this one may show the information log's
// filters on another logger: d, i, w or e.
class displayFilterInfoClass : public ICommand {
 public:
  displayFilterInfoClass() : ICommand("displayFilterInfo", "display filter on InfoLog", "[d|i|w|e]") {}
  bool execute(const TArgs& args, CLogger& log) override {
    static const struct {
      const char* Word;
      CLogger** Target;
    } Targets[] = {{"d", &DebugLog}, {"i", &InfoLog}, {"w", &WarningLog}, {"e", &ErrorLog}};
    if (args.size() > 1) return false;
    CLogger& info = logger(&InfoLog);
    if (args.empty()) {
      info.displayFilter(log);
      return true;
    }
    // The word is compared as a whole, so "dd" falls through to the false at the end; an unknown
    // word is wrong usage here, unlike in resetFilters.
    for (const auto& t : Targets) {
      if (args[0] != t.Word) continue;
      // The chosen logger is also brought up through logger() before use. With "i" the information
      // log prints its own filters to itself.
      info.displayFilter(logger(t.Target));
      return true;
    }
    return false;
  }
};

class assertClass : public ICommand {
 public:
  assertClass() : ICommand("assert", "generate a failed assert", "") {}
  bool execute(const TArgs& args, CLogger&) override {
    // Arguments are checked before the macro, so wrong usage raises no assert.
    if (!args.empty()) return false;
    qxAssertMsg(false, "Assert generated by the assert command");
    return true;
  }
};

class stopClass : public ICommand {
 public:
  stopClass() : ICommand("stop", "generate a stop", "") {}
  bool execute(const TArgs& args, CLogger&) override {
    if (!args.empty()) return false;
    // The report carries the position of this line and goes out through AssertLog, which is why
    // the logger parameter has no name.
    qxStopMsg("Stop generated by the stop command");
    return true;
  }
};

namespace {

// Constructing these objects is what registers the commands, and a class without an instance here
// would stay unknown to the console. Their order does not matter for help, which follows the
// sorted registry. A new command also changes the list the help test expects.
helpClass helpInstance;
displayMemlogClass displayMemlogInstance;
resetFiltersClass resetFiltersInstance;
addPositiveFilterDebugClass addPositiveFilterDebugInstance;
addNegativeFilterDebugClass addNegativeFilterDebugInstance;
removeFilterDebugClass removeFilterDebugInstance;
displayFilterDebugClass displayFilterDebugInstance;
addPositiveFilterInfoClass addPositiveFilterInfoInstance;
addNegativeFilterInfoClass addNegativeFilterInfoInstance;
removeFilterInfoClass removeFilterInfoInstance;
displayFilterInfoClass displayFilterInfoInstance;
addPositiveFilterWarningClass addPositiveFilterWarningInstance;
addNegativeFilterWarningClass addNegativeFilterWarningInstance;
removeFilterWarningClass removeFilterWarningInstance;
displayFilterWarningClass displayFilterWarningInstance;
assertClass assertInstance;
stopClass stopInstance;

}  // namespace

}  // namespace QXMISC
