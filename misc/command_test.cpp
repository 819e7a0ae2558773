/*
 * Runs the built-in console commands as a console would: looked up by name, executed with a vector
 * of arguments, their output caught by a displayer on a logger that belongs to the test. Effects
 * outside that output are observed on the process-wide loggers, to which the tests attach further
 * displayers for a while. Those loggers and the command registry are shared by the whole test
 * program, so a test that adds filters, displayers or commands takes them away again before it
 * ends. Two small command classes at the end exercise registration itself, with a taken name and
 * with a new one.
 */
#include "misc/command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "misc/displayer.h"
#include "misc/testing/capture_displayer.h"
#include "misc/log.h"

using namespace QXMISC;

namespace {

// Keeps the texts of the lines it receives.
using CCapture = CCaptureDisplayer;

typedef std::vector<std::string> TArgs;

// A logger of its own receives the output of the command under test.
class CommandTest : public ::testing::Test {
 protected:
  // The setup comes first because the tests use DebugLog, InfoLog and the other global pointers
  // directly.
  void SetUp() override {
    setupDebug(nullptr, true);
    Out.attachDisplayer(&Output);
  }
  // A missing command is reported as a test failure and answers false, so a misspelt name does not
  // end in a call through null.
  bool run(const std::string& name, const TArgs& args) {
    ICommand* c = ICommand::find(name);
    EXPECT_NE(c, nullptr) << name;
    return c && c->execute(args, Out);
  }
  CLogger Out{LogInformation};
  CCapture Output;
};

// The order is part of the expectation, since help is compared with it index by index. Bytes
// decide: "addPositive..." comes before "assert" because 'd' is below 's', and "displayFilter..."
// before "displayMemlog" because 'F' is below 'M'. A new built-in command must be entered here at
// its sorted place.
const char* const AllNames[] = {
    "addNegativeFilterDebug", "addNegativeFilterInfo", "addNegativeFilterWarning",
    "addPositiveFilterDebug", "addPositiveFilterInfo", "addPositiveFilterWarning",
    "assert",                 "displayFilterDebug",    "displayFilterInfo",
    "displayFilterWarning",   "displayMemlog",         "help",
    "removeFilterDebug",      "removeFilterInfo",      "removeFilterWarning",
    "resetFilters",           "stop"};

TEST_F(CommandTest, HelpListsEveryCommandInByteOrder) {
  ASSERT_TRUE(run("help", {}));
  ASSERT_EQ(Output.Lines.size(), sizeof(AllNames) / sizeof(AllNames[0]));
  for (size_t i = 0; i < Output.Lines.size(); ++i) {
    std::string name = AllNames[i];
    // Names are padded to 15 characters and longer ones are not cut: "help" gets 11 spaces,
    // "addNegativeFilterDebug" with its 22 characters none. The comparison comes before the
    // subtraction because 15 - 22 would wrap around to a huge unsigned count.
    std::string expected = name + std::string(name.size() < 15 ? 15 - name.size() : 0, ' ') + ": " +
                           ICommand::find(name)->getHelp() + "\n";
    EXPECT_EQ(Output.Lines[i], expected);
  }
}

// The table has a row for each built-in command. Where a command takes no arguments the usage text
// ends in a space, as the separator is printed before an empty argument help.
TEST_F(CommandTest, HelpOfOneCommand) {
  struct Case {
    const char* Name;
    const char* Help;
    const char* Usage;
  } cases[] = {
      {"help", "display help on a specific variable/commands or on all variables and commands",
       "usage: help [<variable>|<command>]"},
      {"displayMemlog", "displays the last N line of the log in memory", "usage: displayMemlog [<NbLines>]"},
      {"resetFilters", "disable all filters on Qelt loggers", "usage: resetFilters [debug|info|warning|error|assert]"},
      {"addPositiveFilterDebug", "add a positive filter on DebugLog", "usage: addPositiveFilterDebug <filterstr>"},
      {"addNegativeFilterDebug", "add a negative filter on DebugLog", "usage: addNegativeFilterDebug <filterstr>"},
      {"removeFilterDebug", "remove a filter on DebugLog", "usage: removeFilterDebug [<filterstr>]"},
      {"displayFilterDebug", "display filter on DebugLog", "usage: displayFilterDebug "},
      {"addPositiveFilterInfo", "add a positive filter on InfoLog", "usage: addPositiveFilterInfo <filterstr>"},
      {"addNegativeFilterInfo", "add a negative filter on InfoLog", "usage: addNegativeFilterInfo <filterstr>"},
      {"removeFilterInfo", "remove a filter on InfoLog", "usage: removeFilterInfo [<filterstr>]"},
      {"displayFilterInfo", "display filter on InfoLog", "usage: displayFilterInfo [d|i|w|e]"},
      {"addPositiveFilterWarning", "add a positive filter on WarningLog",
       "usage: addPositiveFilterWarning <filterstr>"},
      {"addNegativeFilterWarning", "add a negative filter on WarningLog",
       "usage: addNegativeFilterWarning <filterstr>"},
      {"removeFilterWarning", "remove a filter on WarningLog", "usage: removeFilterWarning [<filterstr>]"},
      {"displayFilterWarning", "display filter on WarningLog", "usage: displayFilterWarning "},
      {"assert", "generate a failed assert", "usage: assert "},
      {"stop", "generate a stop", "usage: stop "},
  };
  for (const Case& c : cases) {
    // Output lives as long as the test, so it is emptied before each command to make the line
    // count that of one call.
    Output.Lines.clear();
    ASSERT_TRUE(run("help", {c.Name}));
    ASSERT_EQ(Output.Lines.size(), 2u) << c.Name;
    EXPECT_EQ(Output.Lines[0], std::string(c.Help) + "\n");
    EXPECT_EQ(Output.Lines[1], std::string(c.Usage) + "\n");
    EXPECT_EQ(ICommand::find(c.Name)->getType(), 1);
  }
  Output.Lines.clear();
  EXPECT_TRUE(run("help", {"Help"}));  // names are case-sensitive
  ASSERT_EQ(Output.Lines.size(), 1u);
  EXPECT_EQ(Output.Lines[0], "command 'Help' not found\n");
}

// Covers too few arguments, too many, and words outside a listed set; "dd" shows that a word must
// match as a whole, not by its first letter.
TEST_F(CommandTest, WrongUsageAnswersFalseAndWritesNothing) {
  struct Case {
    const char* Name;
    TArgs Args;
  } cases[] = {
      {"help", {"a", "b"}},
      {"displayMemlog", {"1", "2"}},
      {"resetFilters", {"info", "debug"}},
      {"addPositiveFilterDebug", {}},
      {"addPositiveFilterDebug", {"a", "b"}},
      {"addNegativeFilterDebug", {}},
      {"removeFilterDebug", {"a", "b"}},
      {"displayFilterDebug", {"a"}},
      {"addPositiveFilterInfo", {}},
      {"addNegativeFilterInfo", {"a", "b"}},
      {"removeFilterInfo", {"a", "b"}},
      {"displayFilterInfo", {"x"}},
      {"displayFilterInfo", {"dd"}},
      {"displayFilterInfo", {"d", "i"}},
      {"addPositiveFilterWarning", {"a", "b"}},
      {"addNegativeFilterWarning", {}},
      {"removeFilterWarning", {"a", "b"}},
      {"displayFilterWarning", {"w"}},
      {"assert", {"now"}},
      {"stop", {"now"}},
  };
  // The assert and stop commands report through AssertLog and not through the logger they are
  // given, so a second displayer is needed to see that they stayed silent.
  CCapture asserts;
  AssertLog->attachDisplayer(&asserts, true);
  for (const Case& c : cases) {
    EXPECT_FALSE(run(c.Name, c.Args)) << c.Name << " with " << c.Args.size() << " arguments";
  }
  AssertLog->detachDisplayer(&asserts);
  EXPECT_TRUE(Output.Lines.empty()) << Output.all();
  EXPECT_TRUE(asserts.Lines.empty()) << asserts.all();
  // A rejected filter command changed nothing.
  DebugLog->setPosition(__LINE__, __FILE__);
  EXPECT_TRUE(DebugLog->acceptsText("anything"));
  DebugLog->unsetPosition();
}

// The filter commands of each logger change what reaches its filtered
// displayers, and only those.
TEST_F(CommandTest, FilterCommandsChangeWhatReachesTheDisplayers) {
  // Suffix completes the command names, Word is the argument resetFilters knows the logger by. The
  // logger pointers are read here, after SetUp has run.
  struct Case {
    const char* Suffix;
    const char* Word;
    CLogger* Logger;
  } cases[] = {{"Debug", "debug", DebugLog}, {"Info", "info", InfoLog}, {"Warning", "warning", WarningLog}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Suffix);
    CLogger& log = *c.Logger;
    CCapture seen;
    log.attachDisplayer(&seen);
    // True when exactly one line arrives for one printed line. The list is emptied first, so
    // earlier probes do not count.
    auto reaches = [&](const char* text) {
      seen.Lines.clear();
      log.printLine("%s", text);
      return seen.Lines.size() == 1;
    };
    ASSERT_TRUE(run(std::string("addPositiveFilter") + c.Suffix, {"apple"}));
    EXPECT_TRUE(reaches("an apple a day"));
    EXPECT_FALSE(reaches("a pear"));
    // A negative filter wins over a positive one: "an apple a day" contains both "apple" and "day"
    // and is held back, while "an apple at night" matches the positive filter alone and passes.
    ASSERT_TRUE(run(std::string("addNegativeFilter") + c.Suffix, {"day"}));
    EXPECT_FALSE(reaches("an apple a day"));
    EXPECT_TRUE(reaches("an apple at night"));

    Output.Lines.clear();
    ASSERT_TRUE(run(std::string("displayFilter") + (c.Logger == InfoLog ? "Info" : c.Suffix), {}));
    EXPECT_EQ(Output.all(), "Positive Filter(s):\n'apple'\nNegative Filter(s):\n'day'\n");

    // Without the positive filter a text no longer has to contain "apple", so "a pear" passes; the
    // negative filter "day" is still in force.
    ASSERT_TRUE(run(std::string("removeFilter") + c.Suffix, {"apple"}));
    EXPECT_TRUE(reaches("a pear"));
    EXPECT_FALSE(reaches("a day"));
    ASSERT_TRUE(run("resetFilters", {"foo"}));  // an unknown word changes nothing
    EXPECT_FALSE(reaches("a day"));
    ASSERT_TRUE(run("resetFilters", {c.Word}));
    EXPECT_TRUE(reaches("a day"));

    ASSERT_TRUE(run(std::string("addPositiveFilter") + c.Suffix, {"x"}));
    ASSERT_TRUE(run(std::string("addNegativeFilter") + c.Suffix, {"y"}));
    // Without an argument both kinds of filter go. The probe "y" would fail if either were left:
    // it lacks the "x" the positive filter asks for, and it contains the "y" the negative one
    // blocks.
    ASSERT_TRUE(run(std::string("removeFilter") + c.Suffix, {}));
    EXPECT_TRUE(reaches("y"));
    // The logger outlives this local displayer, so it must let go of it before the loop body ends.
    log.detachDisplayer(&seen);
  }
}

TEST_F(CommandTest, ResetFiltersWithoutArgumentsReachesEveryLogger) {
  CLogger* all[] = {DebugLog, InfoLog, WarningLog, ErrorLog, AssertLog};
  // The filters are set directly on the loggers because error and assert have no filter commands
  // of their own.
  for (CLogger* l : all) l->addNegativeFilter("blocked");
  ASSERT_TRUE(run("resetFilters", {}));
  for (CLogger* l : all) EXPECT_TRUE(l->acceptsText("blocked")) << l->getKind();
}

// With a word, the listing goes to the named logger and the logger passed to the command stays
// empty; the filters listed are those of InfoLog in each case.
TEST_F(CommandTest, DisplayFilterInfoChoosesTheTargetLogger) {
  InfoLog->addPositiveFilter("kept");
  struct Case {
    const char* Word;
    CLogger* Target;
  } cases[] = {{"d", DebugLog}, {"i", InfoLog}, {"w", WarningLog}, {"e", ErrorLog}};
  for (const Case& c : cases) {
    CCapture seen;
    // The second argument attaches the displayer past the filters. In the "i" case InfoLog prints
    // its own listing, whose heading lines do not contain "kept" and would otherwise be held back.
    c.Target->attachDisplayer(&seen, true);
    Output.Lines.clear();
    EXPECT_TRUE(run("displayFilterInfo", {c.Word}));
    c.Target->detachDisplayer(&seen);
    EXPECT_TRUE(Output.Lines.empty()) << c.Word;
    EXPECT_EQ(seen.all(), "Positive Filter(s):\n'kept'\nNegative Filter(s):\n") << c.Word;
  }
  // The filter sits on a process-wide logger and would hide information lines from later tests.
  InfoLog->resetFilters();
}

TEST_F(CommandTest, DisplayMemlogDumpsTheMemoryLog) {
  qxInfo("a line for the memory log");
  ASSERT_TRUE(run("displayMemlog", {}));
  std::string dump = Output.all();
  size_t history = dump.find("----------------------------------------- display MemDisplayer history -------\n");
  size_t line = dump.find("a line for the memory log");
  size_t stack = dump.find("----------------------------------------- display MemDisplayer callstack -----\n");
  size_t end = dump.find("----------------------------------------- end of MemDisplayer display --------\n");
  ASSERT_NE(history, std::string::npos);
  // A text that is not found gives npos, the largest size_t, so a missing line or call stack
  // heading fails one of the next two comparisons. A missing end mark would pass them, which is
  // why it has its own check.
  EXPECT_LT(history, line);
  EXPECT_LT(line, stack);
  EXPECT_LT(stack, end);
  EXPECT_NE(end, std::string::npos);
  // The optional line count is accepted; the dump is not recorded into itself.
  size_t before = Output.Lines.size();
  // Output is not emptied between the two dumps, so two dumps of equal length double the count: 40
  // lines after the first would be 80 after the second.
  ASSERT_TRUE(run("displayMemlog", {"5"}));
  EXPECT_EQ(Output.Lines.size(), before * 2);
}

TEST_F(CommandTest, AssertAndStopReportThroughTheirOwnSites) {
  struct Case {
    const char* Name;
    const char* Line;
  } cases[] = {{"assert", "\"false\" Assert generated by the assert command\n"},
               {"stop", "STOP Stop generated by the stop command\n"}};
  for (const Case& c : cases) {
    CCapture asserts;
    AssertLog->attachDisplayer(&asserts);
    // The command still answers true: execution goes on after the report.
    EXPECT_TRUE(run(c.Name, {}));
    AssertLog->detachDisplayer(&asserts);
    // Stops the test here if nothing arrived, since the checks below read element 0.
    ASSERT_EQ(asserts.Lines.size(), 1u) << c.Name;
    EXPECT_EQ(asserts.Lines[0], c.Line);
    // Checked before the next line builds a std::string from it, which must not be done with a
    // null pointer. The position expected is that of the macro inside the command.
    ASSERT_NE(asserts.Infos[0].SourceFile, nullptr);
    EXPECT_NE(std::string(asserts.Infos[0].SourceFile).find("commands.cpp"), std::string::npos);
    EXPECT_EQ(asserts.Infos[0].Kind, LogAssert);
  }
}

// Asks for a name that a built-in command already holds.
class CDuplicateHelp : public ICommand {
 public:
  CDuplicateHelp() : ICommand("help", "another help", "none") {}
  bool execute(const TArgs&, CLogger&) override { return true; }
};

// The capital Z (0x5A) sorts before the lower-case letters (from 0x61), which puts this command
// ahead of the built-in ones.
class CExtra : public ICommand {
 public:
  CExtra() : ICommand("Zextra", "an extra command", "") {}
  bool execute(const TArgs&, CLogger&) override { return true; }
};

TEST_F(CommandTest, DuplicateNameIsRefusedWithAStop) {
  ICommand* original = ICommand::find("help");
  CCapture asserts;
  AssertLog->attachDisplayer(&asserts);
  {
    CDuplicateHelp second;
    EXPECT_EQ(ICommand::find("help"), original);
    EXPECT_EQ(second.getName(), "");
    EXPECT_EQ(second.getHelp(), "");
    EXPECT_EQ(second.getArgsHelp(), "");
  }  // destroying the unregistered command is a stop as well
  AssertLog->detachDisplayer(&asserts);
  // One stop comes from the constructor, which refuses the name, and one from the destructor,
  // which does not find the object in the registry.
  ASSERT_EQ(asserts.Lines.size(), 2u);
  EXPECT_EQ(asserts.Lines[0],
            "STOP There are 2 commands that have the same name in the project (command name 'help'), skip the "
            "second definition\n");
  EXPECT_EQ(asserts.Lines[1], "STOP\n");
  // The refused object's destruction must not take the entry of the command that holds the name.
  EXPECT_EQ(ICommand::find("help"), original);
}

TEST_F(CommandTest, ACommandLeavesTheRegistryWithItsDestruction) {
  {
    CExtra extra;
    EXPECT_EQ(ICommand::find("Zextra"), &extra);
    ASSERT_TRUE(run("help", {}));
    EXPECT_EQ(Output.Lines[0], "Zextra         : an extra command\n");  // upper case sorts first
  }
  EXPECT_EQ(ICommand::find("Zextra"), nullptr);
  // The count is back to the built-in commands, so no test command has been left behind.
  EXPECT_EQ(ICommand::all().size(), sizeof(AllNames) / sizeof(AllNames[0]));
}

}  // namespace
