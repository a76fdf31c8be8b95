/*
 * Supplies the help page as one fixed HTML text held in a raw string literal. It takes no input,
 * so every call returns the same bytes. generateProgramFolder writes it with writeBytes under
 * kHelpFile. The bytes therefore go out unchanged, in the UTF-8 that the page's meta tag declares,
 * and skip the Windows-1252 conversion that writeText applies. Because the program folder compares
 * before replacing, later builds leave the file and its time alone.
 */
#include "demo/core/HelpPage.h"

namespace demo {

// Returns a new string by value on each call. The page's steps, keys and window names are plain
// text in the literal and are not read from the layouts or the identity constants, so a change to
// those has to be made here as well.
std::string helpPage()
{
    // The delimiter is the bare `)"`, so the page must never contain a closing parenthesis
    // directly followed by a double quote. The text starts right after the opening parenthesis and
    // ends with a line feed just before the delimiter. Its lines therefore end in LF, not CR LF.
    return R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Brantel Dapplex help</title>
<style>
body { font-family: sans-serif; max-width: 46em; margin: 2em auto; line-height: 1.45; color: #1c232b; }
h1 { color: #00806f; } h2 { border-bottom: 2px solid #00aa96; padding-bottom: 0.2em; }
kbd { border: 1px solid #889; border-radius: 3px; padding: 0 0.3em; background: #f3f5f7; }
td, th { padding: 0.2em 0.8em 0.2em 0; text-align: left; vertical-align: top; }
</style>
</head>
<body>
<h1>Brantel Dapplex</h1>
<p>Brantel Dapplex paints liveries for the locomotives and cars of the Brantel games. You choose a
template, click colours onto its regions in five linked views, place logos and lines of text,
and save the result into a game as a new content item that the game loads like any other.</p>

<h2>Starting</h2>
<p>At the start the program shows its splash picture and then the interface chooser, which lists
the screen layouts (interfaces) that fit your monitor. Pick one and press <b>Load</b>. Tick
<b>Always load this interface</b> to skip the chooser next time; the main window's title strip
menu (right click) leads back to it with <b>Return to Interface Selector</b>.</p>

<h2>The five steps</h2>
<table>
<tr><th>1</th><td><b>Create or open.</b> <i>New</i> starts a skin from a template: choose a base skin and
one of its templates. <i>Open</i> reopens a skin saved earlier in a game.</td></tr>
<tr><th>2</th><td><b>Paint.</b> Pick colours from the palette: the left mouse button chooses the primary colour,
the right button the secondary. Click a region in any view with the left or right button to paint it;
the same region changes in all five views. <i>Fill</i> paints every region at once and cannot be undone.
Hold <kbd>Ctrl</kbd> and click a view to pick up its colour. <kbd>Space</kbd> shows the template's regions.</td></tr>
<tr><th>3</th><td><b>Text.</b> <i>Add Text</i> opens the text designer: type the text, choose its font and colours,
and optionally a clone on the opposite side. Drag a text on its view to place it; double-click it to edit it.</td></tr>
<tr><th>4</th><td><b>Logos.</b> <i>Add Logo</i> opens the logo library. Magenta parts of a logo are transparent.
<i>Browse</i> copies a bitmap of your own into the library.</td></tr>
<tr><th>5</th><td><b>Save.</b> Choose the game, the skin's name, its company, origin and eras. The first save into a
game offers to install the Dapplex content into it.</td></tr>
</table>

<h2>Palettes</h2>
<p>Right-click a colour swatch to load, save or reset the palette. Palettes are kept in the
<code>palettes</code> folder beside the program.</p>

<h2>Keys</h2>
<table>
<tr><td><kbd>Ctrl</kbd>+<kbd>Z</kbd></td><td>undo the last paint</td></tr>
<tr><td><kbd>Ctrl</kbd>+<kbd>Y</kbd></td><td>redo</td></tr>
<tr><td><kbd>Space</kbd></td><td>show the template's regions instead of the paint, and back</td></tr>
<tr><td>arrow keys</td><td>move the selected text or logo by one pixel</td></tr>
<tr><td><kbd>Delete</kbd></td><td>delete the selected text or logo</td></tr>
<tr><td><kbd>F1</kbd></td><td>this help</td></tr>
<tr><td><kbd>F5</kbd></td><td>read the logo library or the skin list again</td></tr>
</table>

<h2>Interface authors</h2>
<p>Started with <code>-interfaceinfo</code>, the program shows the Interface Info window: drag any element of
the main window with <kbd>Shift</kbd> and the left button, press <kbd>F5</kbd> to apply the interface again,
and tick <b>Save All Changes to Interface.txt</b> to write the new places back.</p>
</body>
</html>
)";
}

} // namespace demo
