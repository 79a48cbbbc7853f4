// What the command pipe's texts do: handle_ipc_command takes the text the pipe thread left in the
// command buffer and runs the first matching command of the table (pipe_command.h) on the UI
// thread. Results go to the diagnostics log or to files in the program folder
// ("widget_tree.json", "settings_tree.json", "info_tree.json", "state.json", "cache_list.json",
// screenshot*.png); nothing goes back through the pipe.
#pragma once

#include <string>

#include "viewer/app/control/pipe_command.h"
#include "viewer/app/control/state_json.h"

// The WM_IPC_COMMAND handler.
void handle_ipc_command();
// Runs one command as the handler does.
void run_ipc_command(const IpcCommand& command);

// The folder of the program with its trailing backslash.
std::wstring program_folder();
// The viewer's state as "state" writes it.
StateSnapshot take_state_snapshot();
