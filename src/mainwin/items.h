#pragma once
#include <QString>

// A stock as a stock-box item: the code as stored (six characters) followed
// by the name without trailing blanks.
QString stockItemText(int index);
