// Hosting the document: creating it inside the viewport, scrolling its views
// with the viewport's bars, closing it, and what the document reads and
// writes of the main window (its DocumentHost).
#include "mainwindow/frmMainNew.h"

#include "mainwindow/LayerDialogs.h"
#include "mainwindow/frmMainNewHost.h"
#include "mainwindow/core/ScrollArithmetic.h"

#include "document/frmDocument.h"

#include "frame/windowtools/mdlFloodPctBar.h"

#include "window/Twips.h"

namespace mainwindow {

frmMainNew::~frmMainNew()
{
    CloseDocument();
    frame::SetFloodBox(nullptr);
}

document::DocumentHost& frmMainNew::documentHost()
{
    if (!host_)
        host_ = std::make_unique<Host>(*this);
    return *host_;
}

void frmMainNew::CreateNewFromTemplate(const std::string& SkinFolder, const std::string& TemplateFolderName)
{
    const std::string templateFolder = TemplateFolderName.empty() ? SkinFolder : TemplateFolderName;
    // One document at a time: a document still open is closed first.
    CloseDocument();
    ++DocumentCount;
    auto* doc = new document::frmDocument(documentHost());
    doc->setCaption("Skin " + std::to_string(DocumentCount));
    doc->Load();
    doc->CreateDocument(SkinFolder, templateFolder, document::kNoView);
    ActiveForm = doc;

    std::array<TwipsBox, 5> boxes{};
    for (int i = 0; i < document::kViewCount; ++i) {
        const document::PaneBox& b = doc->paneBox(i);
        boxes[std::size_t(i)] = {b.left, b.top, b.width, b.height};
    }
    const ViewsExtent extent = viewsExtent(boxes, window::kTwipsPerPixel, window::kTwipsPerPixel);

    HScroll1->setVisible(false);
    VScroll1->setVisible(false);
    {
        const QSignalBlocker blockH(HScroll1), blockV(VScroll1);
        HScroll1->setRange(kScrollMinimum, scrollMaximum(extent.right, Viewport->width()));
        VScroll1->setRange(kScrollMinimum, scrollMaximum(extent.bottom, Viewport->height()));
        HScroll1->setValue(kScrollMinimum);
        VScroll1->setValue(kScrollMinimum);
    }
    doc->setParent(Viewport, Qt::Widget);
    doc->move(0, 0);
    doc->show();
    doc->MoveViews(kViewsHome, kViewsHome);
    HScroll1->setVisible(scrollBarNeeded(extent.right, Viewport->width()));
    VScroll1->setVisible(scrollBarNeeded(extent.bottom, Viewport->height()));
    ScrollViews();
}

void frmMainNew::ScrollViews()
{
    if (ActiveForm) {
        const ViewsMove to = scrollViewsTo(!HScroll1->isHidden(), HScroll1->value(), !VScroll1->isHidden(),
                                           VScroll1->value(), window::kTwipsPerPixel, window::kTwipsPerPixel);
        if (to.move)
            ActiveForm->MoveViews(to.x, to.y);
    }
    HScroll1->raise();
    VScroll1->raise();
}

void frmMainNew::CloseDocument()
{
    document::frmDocument* doc = ActiveForm;
    if (!doc)
        return;
    ActiveForm = nullptr;
    doc->Unload(window::UnloadMode::FormCode);
    doc->hide();
    // The document may be closing itself from one of its own handlers.
    doc->deleteLater();
    HScroll1->setVisible(false);
    VScroll1->setVisible(false);
}

} // namespace mainwindow
