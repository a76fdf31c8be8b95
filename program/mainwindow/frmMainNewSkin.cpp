// The skin engine: applying an interface folder to the main window.
//
// The version gate comes first; a refused interface changes nothing of the
// layout but gives the window a caption and a close button drawn by itself,
// so it can still be moved and closed, and stops the chooser from loading it
// by itself again. Every line is applied on its own: a bad number leaves that
// place or size as it was, a missing bitmap leaves the element without a
// picture and at its size (it stays clickable and never shrinks on a second
// application). Sizes and places are bounded (interfaceSide, interfacePlace).
#include "mainwindow/frmMainNew.h"

#include "frame/localisation/LocalisedText.h"
#include "frame/core/identity/ProgramIdentity.h"
#include "frame/windowtools/mdlFloodPctBar.h"
#include "frame/pictures/PictureLoading.h"
#include "frame/windowtools/mdlTitleBar.h"

#include "window/Dialogs.h"
#include "window/Fonts.h"
#include "window/Settings.h"

#include "host/Paths.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <map>
#include <utility>

namespace mainwindow {

namespace {

constexpr int kStepFrameCount = 3;
constexpr int kButtonFrameCount = 4;
constexpr int kCloseButton = 8; // "close" in kButtonTags


void applyVisibility(QWidget& element, Visibility visibility)
{
    if (visibility == Visibility::Hide)
        element.setVisible(false);
    else if (visibility == Visibility::Show)
        element.setVisible(true);
}

// Moves an element to the value's first two fields, each only when it is a
// number.
void moveToFields(window::Control& element, const std::vector<std::string>& fields)
{
    QWidget& w = *element.widget();
    const auto x = numberField(fieldAt(fields, 0));
    const auto y = numberField(fieldAt(fields, 1));
    element.Move(x ? interfacePlace(*x) : w.x(), y ? interfacePlace(*y) : w.y(), w.width(), w.height());
}

// The caption of a window whose interface was refused: the program's title on
// a dark strip.
window::Picture captionPicture(int width, int height)
{
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    image.fill(QColor(0x2b, 0x33, 0x3d));
    QPainter painter(&image);
    painter.setPen(QColor(0xf0, 0xf0, 0xf0));
    painter.setFont(window::toQFont({"Arial", 9.0, true}));
    painter.drawText(QRect(6, 0, image.width() - 6, image.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     QString::fromUtf8(frame::kProgramTitle));
    painter.end();
    return window::Picture::fromQImage(image);
}

// The close button beside it: a white cross on red, in the four frames of a
// skinned button (up, under the pointer, pressed, unused).
window::Picture closeButtonPicture(int side)
{
    QImage image(4 * side, side, QImage::Format_RGB32);
    const QColor faces[] = {QColor(0xb0, 0x30, 0x30), QColor(0xd8, 0x48, 0x48), QColor(0x80, 0x20, 0x20),
                            QColor(0xb0, 0x30, 0x30)};
    QPainter painter(&image);
    for (int frame = 0; frame < 4; ++frame) {
        const QRect face(frame * side, 0, side, side);
        painter.fillRect(face, faces[frame]);
        painter.setPen(QPen(Qt::white, std::max(2, side / 8)));
        const int inset = side / 4;
        const QRect cross = face.adjusted(inset, inset, -inset, -inset);
        painter.drawLine(cross.topLeft(), cross.bottomRight());
        painter.drawLine(cross.topRight(), cross.bottomLeft());
    }
    painter.end();
    return window::Picture::fromQImage(image);
}

// Gives an element its picture at the size of one of the picture's frames
// (its size stays without a picture); it is cleared with its picture once,
// at its new size.
void setPictureSized(window::PictureBox& element, const window::Picture& picture, int frames)
{
    if (picture.empty())
        element.setPicture(picture);
    else
        element.setPictureAndSize(picture, picture.width() / frames, picture.height());
}

} // namespace

// Each bitmap of the folder is read once in one application, however many
// elements and steps of it take the picture; pictures are shared, never
// changed.
class InterfaceBitmaps {
public:
    explicit InterfaceBitmaps(std::string folder) : folder_(std::move(folder)) {}
    const window::Picture& operator()(const std::string& name)
    {
        const auto [at, added] = read_.try_emplace(name);
        if (added)
            at->second = frame::LoadPictureIfExists(folder_ + name + ".bmp");
        return at->second;
    }

private:
    std::string folder_;
    std::map<std::string, window::Picture> read_;
};

std::string frmMainNew::interfaceFolder(const std::string& skinname) const
{
    return host::withTrailingSlash(AppPath) + "Interfaces/" + skinname + "/";
}

void frmMainNew::Skin(const std::string& skinname)
{
    if (skinname.empty()) {
        frame::ShowTitleBar(*this, true);
        return;
    }
    const std::string folder = interfaceFolder(skinname);
    const auto lines = readInterfaceFile(folder);
    if (!lines || !interfaceVersionAccepted(interfaceVersionText(*lines))) {
        refuseInterface();
        return;
    }
    // The progress display draws only with a picture of this interface.
    frame::SetFloodPicture({});
    InterfaceBitmaps bitmaps(folder);
    for (const std::string& text : *lines)
        if (const auto line = classifyInterfaceLine(text))
            applyInterfaceLine(bitmaps, *line);

    for (int i = 0; i < kStepCount; ++i)
        step(i).setPicture(bitmaps(std::string(kStepTags[i])));
    RenderAllSkinnedSteps();
    tbFlood->setPicture(bitmaps("percentbar"));
    background_ = bitmaps("background");
    update();
    frame::ShowTitleBar(*this, false);
}

void frmMainNew::refuseInterface()
{
    const std::string text = frame::localisedText("InterfaceInvalidVersion", "frmMainNew",
                                                  std::string("This interface does not fit this version of ") +
                                                      frame::kProgramTitle + " and cannot be used.");
    window::dialogs().messageBox({text, frame::kProgramTitle, window::MessageButtons::Ok, window::MessageIcon::Exclamation});
    // The built-in layout stays, without border. Its title strip and close
    // button have no pictures, so they are drawn here: a caption the user
    // sees (drag it to move the window, right-click it to return to the
    // chooser) and a close button, whether or not a window manager frames
    // windows.
    const int captionHeight = std::max(picTopSide->height(), 16);
    picTopSide->Move(0, 0, width(), captionHeight);
    picTopSide->setPicture(captionPicture(width(), captionHeight));
    picTopSide->setVisible(true);
    window::PictureBox& close = button(kCloseButton);
    close.Move(width() - captionHeight, 0, captionHeight, captionHeight);
    close.setPicture(closeButtonPicture(captionHeight));
    close.setVisible(true);
    close.raise();
    // Loading it by itself at the next start would only bring the user back
    // here: the chooser is shown instead.
    window::saveSetting(frame::kProgramTitle, frame::kSettingsSection, "AlwaysLoad", "0");
}

void frmMainNew::applyInterfaceLine(InterfaceBitmaps& bitmaps, const InterfaceLine& line)
{
    const std::vector<std::string> fields = splitFields(line.value);
    switch (line.key.element) {
    case InterfaceElement::Version:
    case InterfaceElement::Author:
        return;
    case InterfaceElement::Resolution:
        if (const auto size = resolutionValue(line.value))
            resize(interfaceSide(size->first), interfaceSide(size->second));
        return;
    case InterfaceElement::Viewport:
        moveToFields(*Viewport, fields);
        setPictureSized(*Viewport, bitmaps("viewport"), 1);
        fitScrollBars();
        return;
    case InterfaceElement::Title:
        setPictureSized(*picTopSide, bitmaps("title"), 1);
        picTopSide->lower();
        return;
    case InterfaceElement::PercentBar: {
        const window::Picture picture = bitmaps("percentbar");
        setPictureSized(*tbFlood, picture, 2);
        frame::SetFloodPicture(picture);
        moveToFields(*tbFlood, fields);
        return;
    }
    case InterfaceElement::ColorPalette:
        LayoutColorPalette(line.value, kKeepPosition, kKeepPosition);
        return;
    case InterfaceElement::BackColor:
    case InterfaceElement::ForeColor: {
        window::PictureBox& swatch = line.key.element == InterfaceElement::BackColor ? *picBackColor : *picForeColor;
        const auto x = numberField(fieldAt(fields, 0)), y = numberField(fieldAt(fields, 1));
        const auto w = numberField(fieldAt(fields, 2)), h = numberField(fieldAt(fields, 3));
        swatch.Move(x ? interfacePlace(*x) : swatch.x(), y ? interfacePlace(*y) : swatch.y(),
                    w ? swatchSide(*w) : swatch.width(), h ? swatchSide(*h) : swatch.height());
        applyVisibility(swatch, visibilityField(fieldAt(fields, 4)));
        if (&swatch == picForeColor)
            swatch.raise();
        return;
    }
    case InterfaceElement::Step:
        SkinStep(bitmaps, line.key.index, line.value);
        return;
    case InterfaceElement::Button:
        SkinButton(bitmaps, line.key.index, line.value);
        return;
    }
}

void frmMainNew::fitScrollBars()
{
    const int w = Viewport->width(), h = Viewport->height();
    HScroll1->setGeometry(0, h - HScroll1->height(), w - VScroll1->width(), HScroll1->height());
    VScroll1->setGeometry(w - VScroll1->width(), 0, VScroll1->width(), h - HScroll1->height());
}

void frmMainNew::SkinStep(InterfaceBitmaps& bitmaps, int index, const std::string& value)
{
    const std::vector<std::string> fields = splitFields(value);
    window::PictureBox& panel = step(index);
    const auto x = numberField(fieldAt(fields, 0)), y = numberField(fieldAt(fields, 1));
    if (x && y) {
        setPictureSized(panel, bitmaps(std::string(kStepTags[index])), kStepFrameCount);
        panel.Move(interfacePlace(*x), interfacePlace(*y), panel.width(), panel.height());
        applyVisibility(panel, visibilityField(fieldAt(fields, 2)));
    }
    picTopSide->lower();
}

void frmMainNew::SkinButton(InterfaceBitmaps& bitmaps, int index, const std::string& value)
{
    const std::vector<std::string> fields = splitFields(value);
    window::PictureBox& b = button(index);
    const auto x = numberField(fieldAt(fields, 0)), y = numberField(fieldAt(fields, 1));
    if (x && y) {
        setPictureSized(b, bitmaps(std::string(kButtonTags[index])), kButtonFrameCount);
        b.Move(interfacePlace(*x), interfacePlace(*y), b.width(), b.height());
        applyVisibility(b, visibilityField(fieldAt(fields, 2)));
    }
    picTopSide->lower();
}

} // namespace mainwindow
