#pragma once
// The process-wide running flag: true at start, cleared by whatever ends the run
// (the window's close or quit request, a failed start-up step). Nothing sets it
// back. It lives here, below the application, so the game window can clear it;
// the application exposes it as QZ2::Application::running. Main thread only.
namespace QZ2 {

struct RunningFlag {
    static inline bool running = true;
};

} // namespace QZ2
