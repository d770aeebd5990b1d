#pragma once

namespace varnhost
{

// Runs the message loop for `ms` milliseconds, sleeping between messages as a host's loop does.
void runMessageLoop(int ms);

} // namespace varnhost
