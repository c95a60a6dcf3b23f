#pragma once
// The command line of both programs: --version and --help are answered, and anything the
// program does not take is refused, before any window, file or connection exists, so that
// asking a program what it is never starts it.
#include <optional>

enum class Program { Tracker, Agent };

// Exit code for a command line the program does not take, as command-line programs use it.
constexpr int kUsageExitCode = 2;

// Reads argv. The exit code when the program must end now (0 after --version or --help,
// kUsageExitCode with a message on stderr after an unknown option or argument); nothing when it
// goes on to start. Qt's own options (-platform, -style, ...) are let through for the
// application to take, and everything from --webEngineArgs on for the browser.
std::optional<int> AnswerCommandLine(Program program, int argc, const char *const *argv);
