// The localisation table's work on windows: applying the language file's
// lines to a form and its controls, and writing a form's texts back out as
// language-file lines.
//
// What a control line sets depends on the control's kind alone; the property
// written in the line is read only for list-view headers (and the form's own
// caption). Keys of headers and their properties compare with exact case,
// names of windows and controls without.
//
// The writer writes every line break of a text as "\n", whatever the text
// belongs to, so each text stays on its line and reads back as it was.
#include "frame/core/localisationtable/colLocalisationVariables.h"

#include "frame/core/language/LanguageFile.h"
#include "host/AtomicFile.h"
#include "host/BoundedRead.h"
#include "host/Numbers.h"
#include "host/Text.h"
#include "window/Form.h"
#include "window/ListView.h"

#include <cerrno>

namespace frame {

namespace {

// A line's index names the array member it is for; an index that is no
// number names none.
bool isMemberOf(const LanguageFileLine& line, const window::Control& control)
{
    if (!line.hasIndex)
        return true;
    const std::optional<std::int64_t> index = host::parseInt(line.index);
    return index && *index == control.index();
}

void applyToListView(window::ListView& view, const LanguageFileLine& line)
{
    if (line.property != "Text" && line.property != "ToolTipText")
        return;
    const int column = view.columnByKey(line.hasIndex ? line.index : std::string());
    if (column >= 0)
        view.setColumnText(column, line.value);
}

void applyToControl(window::Control& control, const LanguageFileLine& line)
{
    using window::ControlKind;
    switch (control.kind()) {
    case ControlKind::PictureBox:
        if (isMemberOf(line, control))
            control.setToolTipText(line.value);
        return;
    case ControlKind::Menu:
        control.setCaption(line.value);
        return;
    case ControlKind::TextBox:
        control.setText(line.value);
        return;
    case ControlKind::ListView:
        if (auto* view = dynamic_cast<window::ListView*>(&control))
            applyToListView(*view, line);
        return;
    case ControlKind::TabStrip:
    case ControlKind::Toolbar:
        // Their texts belong to keyed tabs and buttons, which the window
        // layer does not offer; a line for them changes nothing.
        return;
    default:
        // Labels, option buttons and every other kind: the caption, of the
        // array member the index names.
        if (isMemberOf(line, control))
            control.setCaption(line.value);
        return;
    }
}

// One line of the file being written (UTF-8 until the file is written).
void appendLine(std::string& out, std::string_view text)
{
    out.append(text);
    out.append("\r\n");
}

std::string controlPrefix(const window::Form& form, const window::Control& control)
{
    std::string prefix = form.formName() + "." + control.name();
    if (control.index() >= 0)
        prefix += "(" + std::to_string(control.index()) + ")";
    return prefix;
}

void writeToolTip(std::string& out, const window::Form& form, const window::Control& control)
{
    const std::string tip = control.toolTipText();
    if (!tip.empty())
        appendLine(out, controlPrefix(form, control) + ".ToolTipText=" + host::escapeLineBreaks(tip));
}

void writeControl(std::string& out, const window::Form& form, window::Control& control)
{
    using window::ControlKind;
    switch (control.kind()) {
    case ControlKind::PictureBox:
    case ControlKind::Slider:
        writeToolTip(out, form, control);
        return;
    case ControlKind::Menu: {
        const std::string caption = control.caption();
        if (!caption.empty() && caption != "-")
            appendLine(out, form.formName() + "." + control.name() + ".Caption=" + host::escapeLineBreaks(caption));
        return;
    }
    case ControlKind::TextBox: {
        const std::string text = control.text();
        if (!text.empty())
            appendLine(out, controlPrefix(form, control) + ".Text=" + host::escapeLineBreaks(text));
        writeToolTip(out, form, control);
        return;
    }
    case ControlKind::ListView: {
        auto* view = dynamic_cast<window::ListView*>(&control);
        if (!view)
            return;
        for (int column = 0; column < view->columnCount(); ++column) {
            const std::string text = view->columnText(column);
            if (!text.empty())
                appendLine(out, form.formName() + "." + control.name() + "(" + view->columnKey(column) + ").Text=" +
                                    host::escapeLineBreaks(text));
        }
        return;
    }
    case ControlKind::TabStrip:
    case ControlKind::Toolbar:
    case ControlKind::FileListBox:
    case ControlKind::ImageCombo:
    case ControlKind::ImageList:
    case ControlKind::StatusBar:
    case ControlKind::ComboBox:
    case ControlKind::CommonDialog:
    case ControlKind::Image:
    case ControlKind::Timer:
    case ControlKind::FolderListBox:
    case ControlKind::VScrollBar:
    case ControlKind::HScrollBar:
    case ControlKind::ListBox:
    case ControlKind::TreeView:
    case ControlKind::ProgressBar:
    case ControlKind::Shape:
        return;
    default: {
        const std::string caption = control.caption();
        if (!caption.empty())
            appendLine(out, controlPrefix(form, control) + ".Caption=" + host::escapeLineBreaks(caption));
        writeToolTip(out, form, control);
        return;
    }
    }
}

} // namespace

void colLocalisationVariables::LoadStringsForForm(window::Form& form)
{
    const auto lines = readLanguageFile(filename_);
    if (!lines)
        return;
    for (const std::string& text : *lines) {
        if (text.empty())
            continue;
        const LanguageFileLine line = cutLanguageFileLine(text, true);
        if (!host::asciiEqualNoCase(line.windowName, form.formName()))
            continue;
        if (host::asciiEqualNoCase(line.controlName, "Form")) {
            if (host::asciiEqualNoCase(line.property, "Caption"))
                form.setCaption(line.value);
            continue;
        }
        if (host::asciiEqualNoCase(line.controlName, "LocalisationVariable")) {
            Add(line.property, line.value, line.windowName);
            continue;
        }
        if (line.malformed)
            continue; // "name(" leaves no room for an index: the line names nothing
        for (window::Control* control : form.controls())
            if (host::asciiEqualNoCase(control->name(), line.controlName))
                applyToControl(*control, line);
    }
}

void colLocalisationVariables::SaveAllStringsToFile(const window::Form& form, const std::string& path, bool append) const
{
    std::string text;
    for (const auto& stored : entries_)
        appendLine(text, stored.record->FormName + ".LocalisationVariable." + stored.record->Name + "=" +
                             host::escapeLineBreaks(stored.record->Value));
    const std::string caption = form.caption();
    if (!caption.empty())
        appendLine(text, form.formName() + ".Form.Caption=" + host::escapeLineBreaks(caption));
    for (window::Control* control : form.controls())
        writeControl(text, form, *control);
    appendLine(text, "");

    // A file that stands there but cannot be read (one past the bound
    // included) is left as it is: replaced, it would lose what it holds.
    std::string bytes;
    if (int cause = 0; append && !host::readWholeFile(path, bytes, kMostLanguageFileBytes, &cause) && cause != ENOENT)
        return;
    bytes += host::utf8ToCp1252(text);
    (void)host::replaceFileAtomically(path, bytes);
}

void colLocalisationVariables::SaveAllFormsStringsToFile(const std::string& path) const
{
    for (const window::Form* form : window::Form::loadedForms())
        SaveAllStringsToFile(*form, path, true);
}

} // namespace frame
