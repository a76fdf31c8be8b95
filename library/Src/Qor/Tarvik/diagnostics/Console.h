// A scrolling text screen kept in memory: a ring of rows that text is printed
// to, with the oldest row shown first, and that can be copied into a
// character screen or drawn into a four-bank graphics screen of the caller.
//
// Invariants:
// - the text is width × height cells from Qor::Alloc, row after row; the
//   top row is the oldest row of the ring, and the row after the last row
//   is row 0;
// - the cursor always lies on a cell of the text (while there is one); every
//   print writes only into the cursor's row and the rows the ring moves on
//   to, never past the text;
// - both copies write only into the caller's buffer, within the size given.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"

#include <cstddef>
#include <cstdint>

namespace Qor {

class QOR_API Console {
public:
    struct Size {
        int width;
        int height;
    };

    // The character screen of BlitToMono: 80 columns, a character and an
    // attribute byte each.
    static constexpr int kMonoRowBytes = 160;
    // The graphics screen of BlitToMono44: four banks of 8 KB, 90 bytes a
    // scan line, two scan lines of each bank per text row.
    static constexpr int kMono44BankBytes = 8192;
    static constexpr int kMono44LineBytes = 90;
    static constexpr std::size_t kMono44Bytes = 4 * std::size_t(kMono44BankBytes);

    static const unsigned char f50_font[256 * 8];

    Console() = default;
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Width and height from `size` (each at least 1), then Clear.
    void Init(const Size& size);
    void Done();
    void Clear();
    void Print(const char* text);
    void Print(char ch, int count);
    // The decimal value right-aligned in the `width` cells after the cursor
    // (cut at the end of the row); the cursor stays.
    void Print(int value, int width);
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // n / 2 "#", a "!" when n is odd, blanks up to `width` characters.
    void Bar(int n, int width);
    void Goto(int x, int y);

    void BlitToMono(unsigned char* screen, std::size_t size) const;
    void BlitToMono44(int x, int y, unsigned char* screen, std::size_t size) const;

    int Width() const { return width; }
    int Height() const { return height; }
    // The text of row `row` counted from the top row (width characters, not
    // NUL-ended), or null outside the console.
    const char* Row(int row) const;
    int CursorColumn() const { return width ? cursor % width : 0; }
    int CursorRow() const;

private:
    void Put(char ch);
    void NewLine();

    int width = 0;
    int height = 0;
    char* text = nullptr;
    int top = 0;
    // Cell index of the cursor and the end of its row.
    int cursor = 0;
    int rowEnd = 0;
};

} // namespace Qor
