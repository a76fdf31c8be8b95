// The program's entry procedure.
//
// Start-up runs once, before any window but a message box exists: it handles
// the command-line switches, makes sure libdapplex.so loads, finds the game
// installation and its language through the product registry, chooses the
// language file, creates the program-wide state and refuses a second
// running instance.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace frame {

// What Main decided; the process ends unless a window is left loaded.
enum class StartupOutcome {
    Uninstalled,          // "-uninstall": settings and own registrations removed
    LibraryMissing,       // the missing-library message was shown
    NoLanguageFile,       // "Language file not present, Exiting." was shown
    SecondInstance,       // another instance runs: ended without a word
    Ended,                // start-up ended without a window
    WindowsLoaded,        // a window is loaded: run the event loop
};

// The entry procedure, given the whole command line as one text.
StartupOutcome Main(const std::string& commandLine);

// Whether the command line asks for the uninstall: "-uninstall" anywhere in
// it, in any case. Main makes it before anything else and opens no window,
// so it needs no display.
bool uninstallRequested(const std::string& commandLine);

// The process's exit status when start-up leaves no window: 1 for the roads
// that end in failure (library missing, no language file), so a script that
// starts the program can tell them apart; 0 for every other end.
int exitStatusOf(StartupOutcome outcome);

// The windows Main opens once it has passed the single-instance test: by
// default the splash window, shown modally, then the interface chooser,
// loaded (it shows itself or goes on to the main window). Tests of start-up
// put something else in their place; null restores the default. Main
// reports WindowsLoaded when a form is loaded afterwards.
void setStartupWindows(std::function<void()> show);
void showStartupWindows();

// The game installation: the record whose folder is the setting
// "LastProduct" (without regard to case), else the first record; a
// "LastProduct" that no record has is kept, with the language "US". True
// with both outputs written; false, both untouched, when there is no folder
// or a library call fails.
bool FindGameInstall(std::string& path, std::string& language);

// The message shown when libdapplex.so cannot be loaded.
std::string libraryMissingMessage();

// A language code read from the registry, fit to become part of a file
// name: letters, digits, "_" and "-" only, at most 16 of them; anything else
// gives "US".
std::string safeLanguageCode(std::string_view code);

} // namespace frame
