// The shape the save dialog's two choosers share: a list with OK and Cancel
// below it in one column, centred on the owner, without minimise and
// maximise buttons. OK is the default button and can be pressed only while
// the chooser's rule allows (`canChoose`); it and a double click on the list
// hand back the chooser's `choice` in the Tag and hide the form. Cancel,
// Escape and the close box hand back the empty text.
#pragma once

#include "window/Form.h"
#include "window/StandardControls.h"

#include <string>

namespace skinprojects {

class ListChooser : public window::Form {
    Q_OBJECT
protected:
    explicit ListChooser(std::string formName);

    // Lays out and connects the chooser's controls once they stand: `above`,
    // when given, goes over the list; the form is `width` pixels wide.
    void setUpChooser(const std::string& caption, window::ListBox& list, window::CommandButton& ok,
                      window::CommandButton& cancel, int width, QWidget* above = nullptr);

    // Whether OK may be pressed now, and what it hands back.
    virtual bool canChoose() const = 0;
    virtual std::string choice() const = 0;
    // Enables OK by `canChoose`; the list's changes call it, and so may
    // code that changes the list.
    void updateOk();

    void onLoad() override;
    void onQueryUnload(bool& cancel, window::UnloadMode mode) override;

private:
    void choose();

    window::CommandButton* ok_ = nullptr;
    window::CommandButton* cancel_ = nullptr;
};

} // namespace skinprojects
