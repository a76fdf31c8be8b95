// The console's ring of rows. Cells are addressed by index into the text;
// the cursor's row ends at rowEnd, and reaching it breaks to the next row of
// the ring, which scrolls the top row on when it catches up with it.
#include "Qor/Tarvik/diagnostics/Console.h"

#include "Qor/Tarvik/base/Format.h"
#include "Qor/Tarvik/memory/Alloc.h"

#include <cstdarg>
#include <cstring>

namespace Qor {

Console::~Console()
{
    Done();
}

void Console::Init(const Size& size)
{
    Done();
    const int w = size.width > 0 ? size.width : 1;
    const int h = size.height > 0 ? size.height : 1;
    text = static_cast<char*>(Alloc::New(std::size_t(w) * std::size_t(h)));
    if (!text)
        return;
    width = w;
    height = h;
    Clear();
}

void Console::Done()
{
    Alloc::Delete(text);
    text = nullptr;
    width = height = 0;
    top = cursor = rowEnd = 0;
}

void Console::Clear()
{
    if (!text)
        return;
    std::memset(text, ' ', std::size_t(width) * std::size_t(height));
    top = 0;
    cursor = 0;
    rowEnd = width;
}

void Console::NewLine()
{
    if (!text)
        return;
    int row = cursor / width + 1;
    if (row >= height)
        row = 0;
    cursor = row * width;
    if (row <= top) {
        top = top + 1 >= height ? 0 : top + 1;
        std::memset(text + cursor, ' ', std::size_t(width));
    }
    rowEnd = cursor + width;
}

void Console::Put(char ch)
{
    text[cursor++] = ch;
    if (cursor >= rowEnd) {
        // The character stays in the row's last cell; the next one goes to
        // the next row.
        cursor = rowEnd - 1;
        NewLine();
    }
}

void Console::Print(const char* s)
{
    if (!text || !s)
        return;
    for (; *s; ++s) {
        if (*s == '\n')
            NewLine();
        else
            Put(*s);
    }
}

void Console::Print(char ch, int count)
{
    if (!text)
        return;
    for (int i = 0; i < count; ++i)
        Put(ch);
}

void Console::Print(int value, int cells)
{
    if (!text || cells <= 0)
        return;
    // Cells 1 to `cells` after the cursor, not past the cursor's row.
    const int room = rowEnd - cursor - 1;
    if (room <= 0)
        return;
    char* first = text + cursor + 1;
    const int shown = cells < room ? cells : room;
    // The digits are laid out against the full width, then the part beyond
    // the row is dropped.
    unsigned v = value < 0 ? 0u : unsigned(value);
    for (int i = cells - 1; i >= 0; --i) {
        const char c = v ? char('0' + v % 10) : ' ';
        v /= 10;
        if (i < shown)
            first[i] = c;
    }
}

void Console::Printf(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    const int n = VFormatInto(line, sizeof line, format, args);
    va_end(args);
    if (n >= 0)
        Print(line);
}

void Console::Bar(int n, int cells)
{
    if (n < 0)
        n = 0;
    int written = 0;
    for (; written < n / 2 && written < cells; ++written)
        Print('#', 1);
    if ((n & 1) && written < cells) {
        Print('!', 1);
        ++written;
    }
    if (written < cells)
        Print(' ', cells - written);
}

void Console::Goto(int x, int y)
{
    if (!text)
        return;
    if (x < 0)
        x = 0;
    if (x >= width)
        x = width - 1;
    if (y < 0)
        y = 0;
    const int row = (top + y) % height;
    cursor = row * width + x;
    rowEnd = row * width + width;
}

const char* Console::Row(int row) const
{
    if (!text || row < 0 || row >= height)
        return nullptr;
    return text + std::size_t((top + row) % height) * std::size_t(width);
}

int Console::CursorRow() const
{
    if (!text)
        return 0;
    return (cursor / width - top + height) % height;
}

void Console::BlitToMono(unsigned char* screen, std::size_t size) const
{
    if (!text || !screen)
        return;
    const int columns = width < kMonoRowBytes / 2 ? width : kMonoRowBytes / 2;
    for (int r = 0; r < height; ++r) {
        const char* row = Row(r);
        const std::size_t start = std::size_t(r) * kMonoRowBytes;
        for (int c = 0; c < columns; ++c) {
            const std::size_t at = start + 2 * std::size_t(c);
            if (at >= size)
                return;
            screen[at] = static_cast<unsigned char>(row[c]);
        }
    }
}

void Console::BlitToMono44(int x, int y, unsigned char* screen, std::size_t size) const
{
    if (!text || !screen || x < 0 || y < 0 || x >= kMono44LineBytes)
        return;
    const int columns = width < kMono44LineBytes - x ? width : kMono44LineBytes - x;
    for (int r = 0; r < height; ++r) {
        const char* row = Row(r);
        const std::size_t textRow = std::size_t(y) + std::size_t(r);
        for (int pixelRow = 0; pixelRow < 8; ++pixelRow) {
            const std::size_t inBank = (textRow * 2 + std::size_t(pixelRow / 4)) * kMono44LineBytes + std::size_t(x);
            // The whole scan line must lie in its bank and in the buffer.
            if (inBank + std::size_t(columns) > std::size_t(kMono44BankBytes))
                return;
            const std::size_t line = std::size_t(pixelRow % 4) * kMono44BankBytes + inBank;
            if (line + std::size_t(columns) > size)
                continue;
            for (int c = 0; c < columns; ++c)
                screen[line + std::size_t(c)] =
                    f50_font[std::size_t(static_cast<unsigned char>(row[c])) * 8 + std::size_t(pixelRow)];
        }
    }
}

} // namespace Qor
