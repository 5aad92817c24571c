#pragma once

// Runs every module's load-time set-up, each after the modules it uses. Must
// finish before runApp starts; needs neither the settings nor an application.
void setUpModules();
