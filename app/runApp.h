#pragma once

// Answers --help and --version and returns. Otherwise initialises the settings, creates the
// application from the whole command line, selects the Fusion style, creates the main window and
// runs the event loop. Returns the loop's result. When a Veldra of this user runs already, hands it
// the command of this start ("--capture", or "show" the window) instead and returns 0, or 1 when it
// did not take it. Catches nothing: a failure stops start-up at the step where it happens.
int runApp(int& argc, char** argv);
