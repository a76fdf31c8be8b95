// The designer of interface design mode.
#include "mainwindow/InterfaceInfoDesigner.h"

#include "mainwindow/frmMainNew.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace mainwindow {

namespace {

// Swallows the pointer's moves and its release while an element is dragged,
// as a window system's own move of a window does.
class DragFilter : public QObject {
public:
    DragFilter(QWidget& element, QEventLoop& loop)
        : element_(element), loop_(loop), grab_(QCursor::pos() - element.mapToGlobal(QPoint(0, 0)))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove) {
            if (QWidget* parent = element_.parentWidget())
                element_.move(parent->mapFromGlobal(QCursor::pos()) - grab_);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            loop_.quit();
            return true;
        }
        return false;
    }

private:
    QWidget& element_;
    QEventLoop& loop_;
    QPoint grab_;
};

} // namespace

void dragElementWithMouse(QWidget& element)
{
    if (!(QApplication::mouseButtons() & Qt::LeftButton))
        return;
    QEventLoop loop;
    DragFilter filter(element, loop);
    qApp->installEventFilter(&filter);
    loop.exec();
    qApp->removeEventFilter(&filter);
}

InterfaceInfoDesigner::InterfaceInfoDesigner() : move_(dragElementWithMouse) {}

InterfaceInfoDesigner::~InterfaceInfoDesigner()
{
    delete form_.data();
}

frmInterfaceInfo& InterfaceInfoDesigner::formFor(frmMainNew& main)
{
    if (!form_ || form_->parentWidget() != &main) {
        delete form_.data();
        form_ = new frmInterfaceInfo(lastEditTag_);
        form_->setParent(&main, form_->windowFlags());
    }
    return *form_;
}

void InterfaceInfoDesigner::open(frmMainNew& main)
{
    frmInterfaceInfo& form = formFor(main);
    if (form.isLoaded())
        form.Unload(window::UnloadMode::FormOwner);
    form.Show(window::ShowMode::Modeless);
    if (QScreen* screen = main.screen())
        form.move(screen->availableGeometry().center() - form.rect().center());
    // The main window is raised as its load ends; the designer stays in front.
    QTimer::singleShot(0, &form, [&form] { form.raise(); });
}

void InterfaceInfoDesigner::RefreshData(frmMainNew& main)
{
    if (form_ && form_->parentWidget() == &main)
        form_->RefreshData();
}

void InterfaceInfoDesigner::showCoordinates(int x, int y)
{
    if (form_)
        form_->showCoordinates(x, y);
}

void InterfaceInfoDesigner::BeginDesignerDrag(frmMainNew& main, window::Control& element)
{
    QWidget* widget = element.widget();
    if (!widget)
        return;
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    main.lastEditObject = &element;
    lastEditTag_ = element.tag();
    move_(*widget);
    if (form_ && form_->parentWidget() == &main)
        form_->reportElement(element);
}

} // namespace mainwindow
