#pragma once

class App;
class SingleInstance;

// Lets the main window run the commands that later starts hand over.
void serveCommands(SingleInstance& instance, App& window);
