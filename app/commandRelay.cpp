/*
 * Passes each command name received by the instance to the window and turns the outcome into the
 * answer sent back. The handler holds window by reference, so window must be alive whenever a
 * command arrives.
 */
#include "app/commandRelay.h"

#include "app/singleInstance.h"
#include "ui/mainPanel.h"

void serveCommands(SingleInstance& instance, App& window) {
    instance.setHandler([&window](const QString& name) {
        switch (window.runCommand(name)) {
        case App::CommandOutcome::started:
            return SingleInstance::Answer::done;
        case App::CommandOutcome::declined:
            return SingleInstance::Answer::declined;
        case App::CommandOutcome::unknown:
            break;
        }
        return SingleInstance::Answer::unknown;
    });
}
