// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

// Keeps `sheet` (a dialog) centred on `window` while it is open: when it is shown, and whenever
// the window moves or changes size. A window just shown is often moved once more by the window
// manager after the program placed its first sheet (the first-run guide at start), which would
// leave the sheet at the screen's corner, outside its window. Main thread; the placement ends
// with the sheet.
void keepSheetCentred(QWidget* sheet, QWidget* window);
