// The text designer.
#include "document/frmTextDesigner.h"

#include "document/core/ViewIndex.h"
#include "document/frmDocument.h"

#include "frame/localisation/LocalisedText.h"

#include "window/Dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace document {

namespace {

constexpr const char* kTextDesignerForm = "frmTextDesigner";
constexpr std::uint32_t kNoBackColour = 0xFFFFFFFFu; // -1

QString cssColour(std::uint32_t colour)
{
    return QStringLiteral("#%1%2%3")
        .arg(colour & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((colour >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((colour >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

// A click on a swatch: the box has no clicked signal of its own.
class SwatchClick : public QObject {
public:
    SwatchClick(QWidget& swatch, std::function<void()> onClick) : QObject(&swatch), onClick_(std::move(onClick))
    {
        swatch.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            onClick_();
        return false;
    }

private:
    std::function<void()> onClick_;
};

} // namespace

// The parts get the cloning frame, the three mirror options, the note and both buttons, with
// "&Close" as a caption; the order of the member initialisers follows the declaration order in the
// header, so every control exists before parts_ is built from them.
frmTextDesigner::frmTextDesigner(LayerDialogOwner& owner)
    : window::Form(kTextDesignerForm), txtText(*this, "txtText", this), picForeColor(*this, "picForeColor", this),
      picBackColor(*this, "picBackColor", this), chkBackColor(*this, "chkBackColor", this),
      fraQuickFont(*this, "fraQuickFont", this), chkBold(*this, "chkBold", &fraQuickFont),
      chkItalic(*this, "chkItalic", &fraQuickFont), chkUnderline(*this, "chkUnderline", &fraQuickFont),
      chkStrikethrough(*this, "chkStrikethrough", &fraQuickFont), cmdFonts(*this, "cmdFonts", this),
      fraCloningOptions(*this, "fraCloningOptions", this),
      optnMirror([this](int index) { return new window::OptionButton(*this, "optnMirror", &fraCloningOptions, index); }),
      lblMirrorNote(*this, "lblMirrorNote", this), cmdok(*this, "cmdok", this), cmdCancel(*this, "cmdCancel", this),
      owner_(owner), parts_(*this, owner, {fraCloningOptions, optnMirror, lblMirrorNote, cmdok, cmdCancel}, "&Close")
{
    parts_.setUpWindow("Text Designer");
    txtText.setCaption("Type your text here");
    txtText.setMinimumSize(420, 64);
    picForeColor.setFixedSize(32, 24);
    picBackColor.setFixedSize(32, 24);
    chkBackColor.setCaption("Use Background Color");
    fraQuickFont.setCaption("Quick Font Options");
    // The style buttons are checkable push buttons, not check boxes: a click flips the checked
    // state and styleClick turns that into a font change.
    window::CommandButton* styles[] = {&chkBold, &chkItalic, &chkUnderline, &chkStrikethrough};
    const char* letters[] = {"B", "I", "U", "S"};
    for (int i = 0; i < 4; ++i) {
        styles[i]->setCaption(letters[i]);
        styles[i]->setCheckable(true);
        styles[i]->setFixedWidth(32);
        connect(styles[i], &QPushButton::clicked, this, [this, i] { styleClick(i); });
    }
    cmdFonts.setCaption("More &Font Options");
    parts_.setUpControls();

    auto* colours = new QHBoxLayout;
    colours->addWidget(&picForeColor);
    colours->addWidget(&picBackColor);
    colours->addWidget(&chkBackColor);
    colours->addStretch(1);
    auto* quick = new QHBoxLayout(&fraQuickFont);
    for (auto* style : styles)
        quick->addWidget(style);
    quick->addWidget(&cmdFonts);
    auto* cloning = new QVBoxLayout(&fraCloningOptions);
    // Three mirror options, indices 0 to 2; ok() stores the chosen index in MirrorStyle and adds a
    // clone only for 1 and 2.
    for (int i = 0; i < 3; ++i)
        cloning->addWidget(&optnMirror(i));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(&lblMirrorNote);
    buttons->addStretch(1);
    buttons->addWidget(&cmdok);
    buttons->addWidget(&cmdCancel);
    auto* all = new QVBoxLayout(this);
    all->addWidget(&txtText);
    all->addLayout(colours);
    all->addWidget(&fraQuickFont);
    all->addWidget(&fraCloningOptions);
    all->addLayout(buttons);

    // The filters are parented to the swatches, so they are deleted with them and need no owner
    // here.
    new SwatchClick(picForeColor, [this] { chooseForeColour(); });
    new SwatchClick(picBackColor, [this] { chooseBackColour(); });
    connect(&cmdFonts, &QPushButton::clicked, this, [this] { moreFontOptions(); });
    connect(&cmdok, &QPushButton::clicked, this, [this] { ok(); });
    connect(&cmdCancel, &QPushButton::clicked, this, [this] { closeAndReset(); });
    // Applying the default font here puts it into the text box and sets the style buttons to match
    // before the dialog is first shown.
    setFont(font_);
}

frmTextDesigner::~frmTextDesigner() = default;

void frmTextDesigner::onLoad()
{
    // Black text on white is the starting colour pair; showTextColours then copies it into the
    // text box's style sheet.
    parts_.loadTexts();
    picForeColor.setBackColour(0x000000);
    picBackColor.setBackColour(0xFFFFFF);
    showTextColours();
    parts_.finishLoad(kTextDesignerForm, {{&cmdFonts, "tipcmdFonts"},
                                {&chkBackColor, "tipchkBackColor"},
                                {&chkBold, "tipchkBold"},
                                {&chkItalic, "tipchkItalic"},
                                {&chkUnderline, "tipchkUnderline"},
                                {&chkStrikethrough, "tipchkStrikethrough"},
                                {&cmdok, "tipcmdok"}});
}

void frmTextDesigner::onUnload(bool&)
{
    parts_.unload();
}

void frmTextDesigner::onActivate()
{
    txtText.setFocus();
    // The buttons are brought back into line on every activation, so they show font_ even if they
    // were left out of step since the last use.
    bringStyleButtonsIntoLine();
}

void frmTextDesigner::setFont(const window::FontSpec& font)
{
    font_ = font;
    txtText.setFont(window::toQFont(font_));
    bringStyleButtonsIntoLine();
}

// The text box previews the swatches' colours, not the background check box: the background colour
// is shown whether or not it will be used.
void frmTextDesigner::showTextColours()
{
    txtText.setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: %2; }")
                              .arg(cssColour(picForeColor.backColour()), cssColour(picBackColor.backColour())));
}

void frmTextDesigner::bringStyleButtonsIntoLine()
{
    // styleClick returns at once while this flag is set, so moving the buttons to match the font
    // can never toggle the font again.
    aligningButtons_ = true;
    chkBold.setChecked(font_.bold);
    chkItalic.setChecked(font_.italic);
    chkUnderline.setChecked(font_.underline);
    chkStrikethrough.setChecked(font_.strikeout);
    aligningButtons_ = false;
}

void frmTextDesigner::styleClick(int which)
{
    if (aligningButtons_)
        return;
    // A copy is changed and passed to setFont, which stores it and re-checks all four buttons; for
    // example, which = 2 flips underline only and leaves bold, italic and strikeout as they were.
    window::FontSpec font = font_;
    bool* attributes[] = {&font.bold, &font.italic, &font.underline, &font.strikeout};
    // Anything outside 0 to 3 is ignored and the font stays as it was.
    if (which < 0 || which > 3)
        return;
    *attributes[which] = !*attributes[which];
    setFont(font);
}

void frmTextDesigner::moreFontOptions()
{
    // Only name, points, bold and italic go to the font dialog and come back from it; underline
    // and strikeout are kept from font_ and stay under the control of the U and S buttons.
    window::FontSpec offered{font_.name, font_.points, font_.bold, font_.italic};
    const auto chosen = window::dialogs().chooseFont({offered, foreColour(), ""});
    // A cancelled font dialog gives no value and leaves the font unchanged.
    if (!chosen)
        return;
    window::FontSpec font = font_;
    font.bold = chosen->font.bold;
    font.italic = chosen->font.italic;
    font.points = chosen->font.points;
    font.name = chosen->font.name;
    setFont(font);
}

void frmTextDesigner::chooseForeColour()
{
    // The owner's colour chooser opens on the swatch's current colour; a cancel gives no value,
    // and swatch and preview stay as they were.
    if (const auto colour = owner_.chooseColour(picForeColor.backColour())) {
        picForeColor.setBackColour(*colour);
        showTextColours();
    }
}

void frmTextDesigner::chooseBackColour()
{
    if (const auto colour = owner_.chooseColour(picBackColor.backColour())) {
        picBackColor.setBackColour(*colour);
        showTextColours();
    }
}

void frmTextDesigner::SetupAddBox()
{
    parts_.startAdd();
    // Forgetting the edited layer means an OK after an add can never write into a layer left over
    // from an earlier edit.
    edited_ = nullptr;
}

void frmTextDesigner::ReadValuesFromLayer(clsFontProperties& layer)
{
    Load();
    window::FontSpec font;
    // An empty font name or a size of zero or less keeps the dialog's current value: a layer with
    // FontSize 0 on a dialog at Arial 12 is shown at 12 points.
    font.name = layer.FontName.empty() ? font_.name : layer.FontName;
    font.points = layer.FontSize > 0 ? layer.FontSize : font_.points;
    font.bold = layer.FontBold;
    font.italic = layer.FontItalic;
    font.underline = layer.FontUnderline;
    font.strikeout = layer.FontStrikethru;
    setFont(font);
    // A layer without a background colour leaves the swatch at the colour it had before, so the
    // user still has a colour to start from when ticking the box.
    if (layer.BackColor != kNoBackColour)
        picBackColor.setBackColour(layer.BackColor);
    picForeColor.setBackColour(layer.FontColor);
    showTextColours();
    txtText.setCaption(layer.LayerText);
    chkBackColor.setChecked(layer.UseBackColor);
    // The layer is remembered for ok(), which writes into it only if the skin's font list still
    // holds it.
    edited_ = &layer;
    parts_.startEdit();
}

void frmTextDesigner::writeValuesToLayer(clsFontProperties& layer) const
{
    // The swatch's background colour is written even when the check box is clear; UseBackColor
    // alone says whether it is used.
    layer.LayerText = txtText.caption();
    layer.FontBold = font_.bold;
    layer.FontItalic = font_.italic;
    layer.FontSize = float(font_.points);
    layer.FontName = font_.name;
    layer.FontStrikethru = font_.strikeout;
    layer.FontUnderline = font_.underline;
    layer.FontColor = foreColour();
    layer.BackColor = backColour();
    layer.UseBackColor = chkBackColor.isChecked();
}

void frmTextDesigner::ok()
{
    // Any OK marks the skin unsaved, even an edit whose layer is no longer in the list.
    owner_.skin().Saved = false;
    frmDocument* doc = owner_.ActiveForm();
    if (parts_.mode() == LayerDialogMode::Add) {
        clsFontLayers& list = owner_.skin().FontList;
        // The clone option is read before the layers are added; 1 and 2 add a clone on the
        // opposite view, any other value adds a single layer.
        const int option = parts_.chosenCloneOption();
        clsFontProperties* layer = list.Add("", txtText.caption(), "");
        writeValuesToLayer(*layer);
        if (doc) {
            layer->DisplayView = std::int16_t(doc->LastViewSelect);
            doc->LastFontLayer = layer;
        }
        // The new layer and its clone both record the same option, and each points at the other
        // through LinkedLayer.
        layer->MirrorStyle = float(option);
        if (option == 1 || option == 2) {
            clsFontProperties* clone = list.Add("", txtText.caption(), "");
            writeValuesToLayer(*clone);
            if (doc)
                clone->DisplayView = std::int16_t(GetOppositeView(doc->LastViewSelect));
            clone->MirrorStyle = float(option);
            layer->LinkedLayer = clone;
            clone->LinkedLayer = layer;
        }
    } else if (edited_ && owner_.skin().FontList.contains(edited_)) {
        // The clone, if any, gets the same text, font and colours as the layer, while the clone's
        // own view and mirror style are left as they were.
        clsFontProperties* layer = edited_;
        writeValuesToLayer(*layer);
        if (doc)
            doc->LastFontLayer = layer;
        if (clsFontProperties* clone = layer->LinkedLayer) {
            writeValuesToLayer(*clone);
            if (doc)
                doc->UpdateFontLayerPos(layer->DisplayView, layer->X, layer->Y, layer);
        }
        // The edited text shows at once, clone or not.
        if (doc)
            doc->RepaintAllViews();
    }
    // OK hides the dialog in both modes without unloading it, so the next use starts with this
    // text and font.
    Hide();
}

void frmTextDesigner::closeAndReset()
{
    // Only the text goes back to the localised prompt; font and colours stay for the next use.
    txtText.setCaption(frame::localisedText("TypeYourTextHere", kTextDesignerForm, "Type your text here"));
    Hide();
}

} // namespace document
