// The caption bar switch through the window layer.
#include "frame/windowtools/mdlTitleBar.h"

#include "window/WindowState.h"

namespace frame {

void ShowTitleBar(QWidget& window, bool show)
{
    window::setCaptionBar(window, show);
}

} // namespace frame
