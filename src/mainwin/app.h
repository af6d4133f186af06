#pragma once
// Program entry: sets up the application and runs the main window.
int lunvaraMain(int argc, char** argv);

class QString;
// Takes the program folder for this program. When another program runs on
// it, says so and returns false: the program then ends.
bool claimProgramFolder(const QString& folder);
