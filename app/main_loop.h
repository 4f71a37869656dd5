#pragma once
// One pass of the process's 250 ms main loop and the end of an instance, apart from the entry
// so that they can run on their own.
class Orlavex;
class SoundCardManager;

// What the loop remembers between passes.
struct MainLoopState {
    bool visible_written = false;  // last value written to the instance's visibility parameter
    char name_copy[32] = {};       // last instance name handed to the instance's name parameter
};

// Keeps the instance's visibility and name parameters in step with the window and the engine.
void sync_instance_params(Orlavex* current, MainLoopState& state);

// Ends the instance after its quit request: under instance_end_mutex the route is asked to stop
// (under the manager's instance mutex) and waited for, at most wait_ms; then the application
// is torn down and current becomes null. Returns whether the route reached its disabled state.
bool end_instance(SoundCardManager& manager, Orlavex*& current, int wait_ms);
