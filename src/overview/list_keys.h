#pragma once
// Lists whose highlighted entry is what the window acts on: moving the
// highlight with the keys does what a click on the entry does, so the entry
// shown as chosen and the one the window uses never part ways.
#include <QObject>
#include <functional>

class QListWidget;

// After an arrow, page, Home or End key has moved the list's current entry,
// `clicked` runs with the new current row (the list's own handling of the key
// comes first).
void clickOnKeyMoves(QListWidget* list, std::function<void(int row)> clicked);
