// SPDX-License-Identifier: MIT
#pragma once

class QApplication;
class QWidget;

// Keeps `sheet` (a dialog) centred on `window` while it is open: when it is shown, and whenever
// the window moves or changes size. A window just shown is often moved once more by the window
// manager after the program placed its first sheet (the first-run guide at start), which would
// leave the sheet at the screen's corner, outside its window. Main thread; the placement ends
// with the sheet. Calling it again for the same sheet places it again.
// The placement also keeps the sheet within its window's height: a sheet taller than its window
// would cover the window's title bar and run past its bottom. Both are measured with the frames
// the window manager draws around them (title bars included); until a frame is drawn, a typical
// one stands in, and the sheet is placed again once the real one is known.
void keepSheetCentred(QWidget* sheet, QWidget* window);

// Tells the placement that `sheet` scrolls what it holds: it may be made as low as its window
// (down to its minimum height), and is given its size hint's height again where there is room.
void sheetScrollsInside(QWidget* sheet);

// From now on every dialog shown over a window (a QDialog with a parent: sheets, questions,
// messages, file dialogs) is kept centred on that window as keepSheetCentred() keeps a sheet.
// Called once by installDesignSystem().
void placeDialogsOnTheirWindows(QApplication& app);
