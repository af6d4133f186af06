#pragma once
// What the maintenance windows (code maintenance, wrong-bar removal) share.
#include <QString>

class QWidget;
namespace rt {
class StoreWriteGuard;
}

// Name, caption, fixed size in twips and font (新細明體, or the CJK font at
// hand) of a maintenance window, which is deleted when closed.
void setUpMaintenanceWindow(QWidget* w, const char* name, const QString& caption, double width, double height);
// When another command holds the store, says so under `title` and returns
// true.
bool refuseWhenBusy(const rt::StoreWriteGuard& guard, const QString& title);
