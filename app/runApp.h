#pragma once

// Initialises the settings, creates the application from the whole command
// line, selects the Fusion style, creates the main window and runs the event
// loop. Returns the loop's result. Catches nothing: a failure stops start-up at
// the step where it happens.
int runApp(int& argc, char** argv);
