// The script tool's recovery copies: its project and its open macro projects kept while
// unsaved, offered back at start-up.
#pragma once

// Starts the service for the window, watches the project and the macro projects and
// asks about the copies of instances that are gone. Before the command-line project opens.
void StartScriptRecovery();
