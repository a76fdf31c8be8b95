// The entries of the X11 client library that the engine window uses where
// the window system's library gives nothing (a window inside another
// program's window), one QOR_X11_ENTRY line each; included where the table
// is declared and filled.
QOR_X11_ENTRY(XOpenDisplay)
QOR_X11_ENTRY(XDefaultScreen)
QOR_X11_ENTRY(XBlackPixel)
QOR_X11_ENTRY(XCreateSimpleWindow)
QOR_X11_ENTRY(XDestroyWindow)
QOR_X11_ENTRY(XMapWindow)
QOR_X11_ENTRY(XUnmapWindow)
QOR_X11_ENTRY(XResizeWindow)
QOR_X11_ENTRY(XMoveWindow)
QOR_X11_ENTRY(XGetWindowAttributes)
QOR_X11_ENTRY(XTranslateCoordinates)
QOR_X11_ENTRY(XSelectInput)
QOR_X11_ENTRY(XSendEvent)
QOR_X11_ENTRY(XSetWindowBackground)
QOR_X11_ENTRY(XClearWindow)
QOR_X11_ENTRY(XSetErrorHandler)
QOR_X11_ENTRY(XSync)
QOR_X11_ENTRY(XFlush)
QOR_X11_ENTRY(XPending)
QOR_X11_ENTRY(XNextEvent)
