// What the window layer knows of the display: its pixel format and the size
// of the monitor that shows a window. Tests replace either.
#pragma once

#include <cstdint>
#include <optional>

#include <QSize>

class QWidget;

namespace window {

struct PixelFormat {
    int bitsPerPixel = 32;
    std::uint32_t redMask = 0x00FF0000u;
    std::uint32_t greenMask = 0x0000FF00u;
    std::uint32_t blueMask = 0x000000FFu;
};

// Surfaces here are always 32-bit; the format is what the display reports.
PixelFormat displayPixelFormat();
void overrideDisplayPixelFormat(std::optional<PixelFormat> format);

// Width and height in pixels of the full rectangle (not the work area) of the
// monitor holding the larger part of `window` (the primary one for none).
QSize monitorSize(const QWidget* window);
void overrideMonitorSize(std::optional<QSize> size);

} // namespace window
