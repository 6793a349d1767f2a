// The designer's recovery copies: its project kept while unsaved, offered back at start-up.
#pragma once

// Starts the service for the window, watches the project and asks about the copies
// of instances that are gone. Before the command-line project opens.
void StartDesignerRecovery();
