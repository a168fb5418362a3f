#pragma once
// Handlers a part of the platform installs for the whole process (the termination signals' ones,
// Xlib's handler of a lost connection) that a library may put its own in place of when it starts
// (SDL does, for both, when its video and audio start). Each such part registers how it puts its
// own back; whoever starts such a library calls KeepProcessHandlers afterwards, knowing none of
// the parts.

// Registers AKeeper: a function that puts its part's handlers back where something replaced them
// and does nothing while the part has none installed. A keeper registered again is kept once.
// Any thread.
void AddProcessHandlerKeeper(void (*AKeeper)());
// Runs every keeper registered, in the order they came. Any thread.
void KeepProcessHandlers();
