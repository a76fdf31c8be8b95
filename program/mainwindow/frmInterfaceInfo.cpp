// The designer window of interface design mode.
#include "mainwindow/frmInterfaceInfo.h"

#include "mainwindow/core/InterfacePositionRewrite.h"
#include "mainwindow/frmMainNew.h"

#include "frame/core/identity/ProgramIdentity.h"
#include "frame/localisation/LocalisedText.h"
#include "frame/state/ProgramState.h"

#include "window/Dialogs.h"

#include <QFont>
#include <QGridLayout>
#include <QTreeWidget>

#include <cmath>

namespace mainwindow {

namespace {

// Element nodes hold their tag under this role and the root holds "root"; the value lines under an
// element hold nothing, so keyOf gives empty text for them.
constexpr int kInterfaceKeyRole = Qt::UserRole;
// The order of an element's value lines; treeClicked relies on the first four being X, Y, Width
// and Height in this order.
constexpr const char* kChildPrefixes[] = {"X: ", "Y: ", "Width: ", "Height: ", "Visible: "};

std::string keyOf(const QTreeWidgetItem* node)
{
    return node->data(0, kInterfaceKeyRole).toString().toStdString();
}

std::string interfaceNodeText(const QTreeWidgetItem* node)
{
    return node->text(0).toStdString();
}

// Sets the text only when it differs, so an unchanged value leaves the item untouched.
void setTextIfChanged(QTreeWidgetItem* node, const std::string& text)
{
    const QString wanted = QString::fromStdString(text);
    if (node->text(0) != wanted)
        node->setText(0, wanted);
}

// A control without a widget counts as not shown; isHidden looks only at the widget's own hidden
// flag, not at its parents.
bool shown(window::Control& element)
{
    QWidget* widget = element.widget();
    return widget && !widget->isHidden();
}

} // namespace

// An empty tag matches nothing. For "colorpalette" only the control with index 0 stands for the
// element, so several palette controls sharing the tag give one entry; otherwise the first control
// in the main window's order with that tag and a widget wins.
window::Control* designElementByTag(frmMainNew& main, std::string_view tag)
{
    if (tag.empty())
        return nullptr;
    for (window::Control* control : main.controls())
        if (control->widget() && control->tag() == tag && (tag != "colorpalette" || control->index() == 0))
            return control;
    return nullptr;
}

frmInterfaceInfo::frmInterfaceInfo(std::string& lastEditTag)
    : window::Form("frmInterfaceInfo"), lblAbout(*this, "lblAbout", this), TV(new QTreeWidget(this)),
      lblMouseXCaption(*this, "lblMouseXCaption", this), lblMouseX(*this, "lblMouseX", this),
      lblMouseYCaption(*this, "lblMouseYCaption", this), lblMouseY(*this, "lblMouseY", this),
      chkSave(*this, "chkSave", this), chkAlwaysShow(*this, "chkAlwaysShow", this), tmr(*this, "tmr", 500),
      lblX(*this, "lblX", this), lblY(*this, "lblY", this), lblWidth(*this, "lblWidth", this),
      lblHeight(*this, "lblHeight", this), txtX(*this, "txtX", this), txtY(*this, "txtY", this),
      txtWidth(*this, "txtWidth", this), txtHeight(*this, "txtHeight", this), lastEditTag_(lastEditTag)
{
    setCaption("Interface Info");
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    TV->setHeaderHidden(true);
    lblAbout.setWordWrap(true);
    lblMouseXCaption.setCaption("MouseX:");
    lblMouseYCaption.setCaption("MouseY:");
    lblMouseX.setCaption("0");
    lblMouseY.setCaption("0");
    chkSave.setCaption("Save All Changes to Interface.txt");
    QFont bold = chkSave.font();
    bold.setBold(true);
    chkSave.setFont(bold);
    chkAlwaysShow.setCaption("Ensure Last Selected Item is Visible");
    lblX.setCaption("X:");
    lblY.setCaption("Y:");
    lblWidth.setCaption("Width:");
    lblHeight.setCaption("Height:");
    // These labels and boxes are hidden and never added to the layout, yet treeClicked still fills
    // the boxes.
    for (QWidget* hidden : std::initializer_list<QWidget*>{&lblX, &lblY, &lblWidth, &lblHeight, &txtX, &txtY, &txtWidth,
                                                          &txtHeight})
        hidden->setVisible(false);

    auto* layout = new QGridLayout(this);
    layout->addWidget(&lblAbout, 0, 0, 1, 4);
    layout->addWidget(TV, 1, 0, 1, 4);
    layout->addWidget(&lblMouseXCaption, 2, 0);
    layout->addWidget(&lblMouseX, 2, 1);
    layout->addWidget(&lblMouseYCaption, 2, 2);
    layout->addWidget(&lblMouseY, 2, 3);
    layout->addWidget(&chkSave, 3, 0, 1, 4);
    layout->addWidget(&chkAlwaysShow, 4, 0, 1, 4);
    resize(300, 460);

    connect(TV, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node, int) { treeClicked(node); });
    // The timer runs firstTick, which turns the timer off, so it reports once for each time onLoad
    // enables it.
    connect(&tmr, &QTimer::timeout, this, [this] { firstTick(); });
}

void frmInterfaceInfo::onLoad()
{
    // Each step stands alone: one that fails leaves the others to run.
    frame::Localisation().LoadStringsForForm(*this);
    RefreshData();
    lblAbout.setCaption(frame::localisedText("DesignFunctions", "frmInterfaceInfo",
                                             "The following interface designing functions are now available:\r\n\r\n"
                                             "Shift + Drag components around\r\nF5 with a train skin active, refreshes "
                                             "entire Interface"));
    lblMouseX.setCaption("0");
    lblMouseY.setCaption("0");
    // Enabling the timer makes firstTick report the last edited element after the window has
    // loaded, not during onLoad.
    tmr.setEnabled(true);
}

frmMainNew* frmInterfaceInfo::owner() const
{
    return qobject_cast<frmMainNew*>(parentWidget());
}

void frmInterfaceInfo::RefreshData()
{
    // The tree is cleared first, so a repeated refresh rebuilds it rather than adding duplicates.
    TV->clear();
    frmMainNew* main = owner();
    if (!main)
        return;
    auto* root = new QTreeWidgetItem(TV, QStringList{QStringLiteral("interface")});
    root->setData(0, kInterfaceKeyRole, QStringLiteral("root"));
    for (window::Control* control : main->controls()) {
        // Controls without a widget or a tag are left out, as is every palette control but index
        // 0.
        if (!control->widget() || control->tag().empty() || (control->tag() == "colorpalette" && control->index() != 0))
            continue;
        // A tag already in the tree is kept from its first control; later controls with that tag
        // add nothing.
        if (nodeByKey(control->tag()))
            continue;
        auto* node = new QTreeWidgetItem(root, QStringList{QString::fromStdString(control->tag())});
        node->setData(0, kInterfaceKeyRole, QString::fromStdString(control->tag()));
        const QWidget* w = control->widget();
        const std::string values[] = {std::to_string(w->x()), std::to_string(w->y()), std::to_string(w->width()),
                                      std::to_string(w->height()), shown(*control) ? "True" : "False"};
        for (int c = 0; c < 5; ++c)
            new QTreeWidgetItem(node, QStringList{QString::fromStdString(kChildPrefixes[c] + values[c])});
    }
    // Elements are listed by tag text in ascending order, whatever the order of the controls.
    root->sortChildren(0, Qt::AscendingOrder);
    root->setExpanded(true);
}

QTreeWidgetItem* frmInterfaceInfo::nodeByKey(const std::string& key) const
{
    // Walks every node depth first, value lines included, and returns the first whose key matches.
    for (QTreeWidgetItemIterator it(TV); *it; ++it)
        if (keyOf(*it) == key)
            return *it;
    return nullptr;
}

void frmInterfaceInfo::ModifyComponentDetails(const std::string& TagName, int X, int Y, int Width, int Height,
                                              bool Visible)
{
    QTreeWidgetItem* node = nodeByKey(TagName);
    if (!node)
        return;
    // Only with "Ensure Last Selected Item is Visible" ticked is the node selected and scrolled
    // into view.
    if (chkAlwaysShow.value() != 0) {
        TV->setCurrentItem(node);
        TV->scrollToItem(node);
    }
    node->setExpanded(true);
    const std::string values[] = {std::to_string(X), std::to_string(Y), std::to_string(Width), std::to_string(Height),
                                  Visible ? "True" : "False"};
    // Bounded by the child count, so a node with fewer value lines is updated only as far as it
    // goes.
    for (int c = 0; c < 5 && c < node->childCount(); ++c)
        setTextIfChanged(node->child(c), kChildPrefixes[c] + values[c]);
    // With "Save All Changes" ticked, each reported change is written to the interface file at
    // once.
    if (chkSave.value() != 0)
        SaveComponentPosition(node);
}

void frmInterfaceInfo::reportElement(window::Control& element)
{
    const QWidget* w = element.widget();
    if (!w)
        return;
    ModifyComponentDetails(element.tag(), w->x(), w->y(), w->width(), w->height(), shown(element));
}

void frmInterfaceInfo::SaveComponentPosition(QTreeWidgetItem* node)
{
    frmMainNew* main = owner();
    // The element is looked up by the last edited tag, and only its x and y are written, under the
    // node's text as the element's name.
    window::Control* element = main ? designElementByTag(*main, lastEditTag_) : nullptr;
    // Without an owner, a matching element or its widget, nothing is written and no message is
    // shown.
    if (!element || !element->widget())
        return;
    const InterfaceRewriteResult result =
            saveInterfacePosition(main->interfaceFolder(main->CurrentInterfaceName), interfaceNodeText(node),
                                  element->widget()->x(), element->widget()->y());
    // Any result other than Written shows a message that names the element; the interface file is
    // reported as unchanged.
    if (result == InterfaceRewriteResult::Written)
        return;
    window::dialogs().messageBox({frame::localisedText("PlaceNotWritten", "frmInterfaceInfo",
                                                       "Interface.txt was not changed: the new place of this element "
                                                       "could not be written:") +
                                          "\r\n" + interfaceNodeText(node),
                                  frame::kProgramTitle, window::MessageButtons::Ok, window::MessageIcon::Exclamation});
}

void frmInterfaceInfo::firstTick()
{
    tmr.setEnabled(false);
    frmMainNew* main = owner();
    if (!main)
        return;
    if (window::Control* element = designElementByTag(*main, lastEditTag_))
        reportElement(*element);
}

void frmInterfaceInfo::showCoordinates(int x, int y)
{
    lblMouseX.setCaption(std::to_string(x));
    lblMouseY.setCaption(std::to_string(y));
}

void frmInterfaceInfo::treeClicked(QTreeWidgetItem* node)
{
    // A null click or the root clears the four boxes; only the root has no parent in the tree.
    if (!node || keyOf(node) == "root" || !node->parent()) {
        for (window::TextBox* box : {&txtX, &txtY, &txtWidth, &txtHeight})
            box->setCaption("");
        return;
    }
    // A value line has an empty key, so a click on it fills the boxes from its element node; a
    // click on an element node uses that node itself.
    QTreeWidgetItem* element = keyOf(node).empty() ? node->parent() : node;
    window::TextBox* boxes[] = {&txtX, &txtY, &txtWidth, &txtHeight};
    for (int c = 0; c < 4 && c < element->childCount(); ++c) {
        const std::string text = interfaceNodeText(element->child(c));
        const std::size_t colon = text.find(": ");
        // The text after ": " is used, so "Width: 40" gives "40"; a line without it gives an empty
        // box.
        boxes[c]->setCaption(colon == std::string::npos ? std::string() : text.substr(colon + 2));
    }
}

} // namespace mainwindow
