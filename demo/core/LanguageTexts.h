// The English texts of the language file "Brantel Dapplex_US.lang": every
// message key that a window asks for by window name and key, and the
// captions and tips of the windows' controls. The table is the one list of
// keys; the generator writes it and the tests check the written file
// against it.
#pragma once

#include <string>
#include <vector>

namespace demo {

struct LanguageLine {
    const char* window;   // "global" for texts shared by all windows
    const char* control;  // "LocalisationVariable", "Form" or a control, with "(index)" where needed
    const char* property; // the key of a message text, or "Caption", "ToolTipText", "Text"
    const char* text;     // may hold line breaks; %APPTITLE% stands for the program title
};

const std::vector<LanguageLine>& languageLines();

// The file's lines, "window.control.property=text", in table order; a line
// break of a text is written as the two characters "\n", which the program's
// reader turns back into CR LF.
std::vector<std::string> languageFileLines();

} // namespace demo
